/*
 * Checks CalculateTotalVolume on small meshes whose total is known by hand. The meshes vary the
 * node value type, the number of cells and the cell kind, and the degenerate inputs must give
 * exactly zero.
 */
#include "server/particle/CellByCellParticleGenerator.h"

#include "tests/server/particle/ParticleTestFixture.h"

#include <gtest/gtest.h>

using glim::CellByCellParticleGenerator;
using glim::VolumeObjectBase;

namespace
{

// Two tetrahedra of volumes 1/6 and 1/3 over five nodes.
const std::vector<float> TwoTetraCoords = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -2 };
// The second cell lists nodes 2 and 1 swapped because its apex lies at z = -2, below the shared
// face; this keeps both cells in the same orientation. Its base area 1/2 times height 2 over 3
// gives 1/3.
const std::vector<unsigned int> TwoTetraConnections = { 0, 1, 2, 3, 0, 2, 1, 4 };

// The geometry is the same for each T, so the result must not depend on the value type.
template <typename T>
double TwoTetraVolume()
{
    glim::UnstructuredVolumeObject v;
    // Exactly one value per node: a wider read would run past the end (caught under the sanitizer).
    particle_test::MakeVolume<T>( v, VolumeObjectBase::Tetrahedra, TwoTetraCoords, TwoTetraConnections,
                                  std::vector<T>( 5, T( 1 ) ) );
    return CellByCellParticleGenerator::CalculateTotalVolume( &v );
}

} // namespace

TEST( TotalVolume, TwoTetrahedraOfEveryValueType )
{
    const double results[] = { TwoTetraVolume<float>(),          TwoTetraVolume<double>(),
                               TwoTetraVolume<char>(),           TwoTetraVolume<unsigned char>(),
                               TwoTetraVolume<short>(),          TwoTetraVolume<unsigned short>(),
                               TwoTetraVolume<int>(),            TwoTetraVolume<unsigned int>(),
                               TwoTetraVolume<long long>(),      TwoTetraVolume<unsigned long long>() };
    // 1/6 + 1/3 = 0.5, with a relative tolerance of 1e-5.
    for ( double r : results ) EXPECT_NEAR( r, 0.5, 0.5 * 1e-5 );
}

TEST( TotalVolume, ManyCellsSumInDouble )
{
    glim::UnstructuredVolumeObject v;
    particle_test::TetraGrid( v, 10 );
    // The total is 1 however finely the grid is divided, so the errors of many small terms must
    // not build up.
    EXPECT_NEAR( CellByCellParticleGenerator::CalculateTotalVolume( &v ), 1.0, 1e-5 );
}

TEST( TotalVolume, NothingToSumGivesZero )
{
    glim::UnstructuredVolumeObject points;
    particle_test::MakeVolume<float>( points, VolumeObjectBase::Point, { 0, 0, 0, 1, 1, 1 }, { 0, 1 }, { 0, 0 } );
    // Points have no extent, so two valid cells still add exactly nothing.
    EXPECT_EQ( CellByCellParticleGenerator::CalculateTotalVolume( &points ), 0.0 );

    glim::UnstructuredVolumeObject empty;
    particle_test::MakeVolume<float>( empty, VolumeObjectBase::Tetrahedra, {}, {}, {} );
    EXPECT_EQ( CellByCellParticleGenerator::CalculateTotalVolume( &empty ), 0.0 );
    // A null volume is accepted and counts as empty.
    EXPECT_EQ( CellByCellParticleGenerator::CalculateTotalVolume( nullptr ), 0.0 );
}

TEST( TotalVolume, PlanarKindsSumTheirAreas )
{
    // Two triangles split a 2 by 2 square in the plane z = 0. Each has area 2, so the total is 4,
    // an area rather than a volume.
    glim::UnstructuredVolumeObject v;
    particle_test::MakeVolume<float>( v, VolumeObjectBase::Triangle, { 0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0 },
                                      { 0, 1, 2, 1, 3, 2 }, { 0, 0, 0, 0 } );
    EXPECT_NEAR( CellByCellParticleGenerator::CalculateTotalVolume( &v ), 4.0, 1e-5 );
}
