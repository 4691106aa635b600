/*
 * Builds the small inputs that particle tests share and isolates their random numbers. MakeVolume
 * turns plain lists into a volume, and WorkedTetrahedron and TetraGrid feed it their geometry and
 * field. Ramp supplies the transfer function that MakeSynthesizer wires to an expression over q1.
 * The two guard classes save the generator states shared across the process, restart them, and put
 * them back on leaving scope, so a guard has to be made before the first draw of a test.
 */
#ifndef GLIM_TESTS_PARTICLE_TEST_FIXTURE_H
#define GLIM_TESTS_PARTICLE_TEST_FIXTURE_H

#include "core/visual/Camera.h"
#include "server/cell/CellBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/SamplerRandom.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "tests/server/ValueTypeCases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace particle_test
{

// Fills a volume from plain lists; values are component-major.
template <typename T>
void MakeVolume( glim::UnstructuredVolumeObject& v, glim::VolumeObjectBase::CellType type,
                 const std::vector<float>& coords, const std::vector<unsigned int>& connections,
                 const std::vector<T>& values, uint64_t veclen = 1 )
{
    qiv::AnyValueArray a;
    T* p = static_cast<T*>( a.allocate<T>( values.size() ) );
    for ( size_t i = 0; i < values.size(); ++i ) p[i] = values[i];
    // Zero for a type without a node count, which then gives zero cells instead of a division by
    // zero. For tetrahedra, 4 connections / 4 nodes = 1 cell; a remainder is dropped, so
    // connections should hold whole cells.
    const uint64_t nodes = glim::UnstructuredVolumeObject::NumberOfCellNodes( type );
    v.setVeclen( veclen );
    // Three floats per node. The values list must hold this many entries times veclen, which
    // nothing here checks.
    v.setNumberOfNodes( coords.size() / 3 );
    v.setNumberOfCells( nodes ? connections.size() / nodes : 0 );
    v.setCellType( type );
    v.setCoords( qiv::ValueArray<float>( coords ) );
    v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
    v.setValues( a );
    // The box is taken from the node coordinates, so this has to follow setCoords; the modelview
    // scale and the densities depend on it.
    v.updateMinMaxCoords();
}

// The worked tetrahedron: its box is [-1, 1]^3, its field q1 = (x + 1) / 2 (0, 1, 0, 0 at the nodes).
inline void WorkedTetrahedron( glim::UnstructuredVolumeObject& v )
{
    // Three edges of length 2 meet at right angles in node 0, so the cell's volume is 8 / 6, a
    // sixth of its box.
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, { -1, -1, -1, 1, -1, -1, -1, 1, -1, -1, -1, 1 },
                       { 0, 1, 2, 3 }, { 0.0f, 1.0f, 0.0f, 0.0f } );
}

// A grid of n x n x n cubes over [0, 1]^3, each split into six tetrahedra, with q1 = (x + y + z) / 3.
inline void TetraGrid( glim::UnstructuredVolumeObject& v, unsigned int n )
{
    std::vector<float> coords;
    std::vector<float> values;
    const unsigned int m = n + 1;
    for ( unsigned int k = 0; k < m; ++k )
    {
        for ( unsigned int j = 0; j < m; ++j )
        {
            for ( unsigned int i = 0; i < m; ++i )
            {
                // n must be at least 1, as 0 / 0 would make the coordinates NaN.
                const float x = static_cast<float>( i ) / n;
                const float y = static_cast<float>( j ) / n;
                const float z = static_cast<float>( k ) / n;
                coords.insert( coords.end(), { x, y, z } );
                // The field is linear, running from 0 at the origin to 1 at (1, 1, 1), so linear
                // interpolation inside a tetrahedron gives it back up to rounding.
                values.push_back( ( x + y + z ) / 3.0f );
            }
        }
    }
    // Must match the loops above, where i runs fastest and k slowest. For n = 2, m is 3: id(1, 2,
    // 0) = 7 and id(0, 0, 1) = 9.
    const auto id = [m]( unsigned int i, unsigned int j, unsigned int k ) { return ( k * m + j ) * m + i; };
    std::vector<unsigned int> connections;
    for ( unsigned int k = 0; k < n; ++k )
    {
        for ( unsigned int j = 0; j < n; ++j )
        {
            for ( unsigned int i = 0; i < n; ++i )
            {
                // Corners 0 to 3 go round the lower face and 4 to 7 lie above them in the same
                // order; the table below relies on this numbering.
                const unsigned int c[8] = { id( i, j, k ),         id( i + 1, j, k ),     id( i + 1, j + 1, k ),
                                            id( i, j + 1, k ),     id( i, j, k + 1 ),     id( i + 1, j, k + 1 ),
                                            id( i + 1, j + 1, k + 1 ), id( i, j + 1, k + 1 ) };
                // Six tetrahedra around the diagonal 0-6.
                const int t[6][4] = { { 0, 1, 2, 6 }, { 0, 2, 3, 6 }, { 0, 3, 7, 6 },
                                      { 0, 7, 4, 6 }, { 0, 4, 5, 6 }, { 0, 5, 1, 6 } };
                // Each cube is cut alike, so neighbours agree on the diagonal of their common
                // face: 1-6 on the face towards larger x is 0-7 of the next cube. The six also
                // share one orientation; keep both properties if the table changes. For n = 2 this
                // yields 8 * 6 = 48 cells.
                for ( const auto& tet : t )
                {
                    for ( int a = 0; a < 4; ++a ) connections.push_back( c[tet[a]] );
                }
            }
        }
    }
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, coords, connections, values );
}

// A ramp over [0, 1]: opacity e and colour (0, 100, 200) to (255, 0, 50).
inline glim::TransferFunction Ramp()
{
    glim::TransferFunction f( 2 );
    // Three bytes per entry, so six bytes match the two opacities.
    qiv::ColorMap c{ qiv::ValueArray<unsigned char>( std::vector<unsigned char>{ 0, 100, 200, 255, 0, 50 } ) };
    c.setRange( 0.0f, 1.0f );
    qiv::OpacityMap o{ qiv::ValueArray<float>( std::vector<float>{ 0.0f, 1.0f } ) };
    o.setRange( 0.0f, 1.0f );
    f.setColorMap( c );
    f.setOpacityMap( o );
    return f;
}

// One transfer function "T" over the expression given, for colour and opacity alike.
inline std::unique_ptr<TransferFunctionSynthesizer> MakeSynthesizer( const std::string& expression = "q1" )
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    // The names form a chain: function T reads T_var_c or T_var_o, each variable stands for the
    // expression, and q1 in it is component 0 of the volume. A name changed in one call must
    // change in the others.
    s->setTransferFunctionMapColor( { { "T", Ramp() } } );
    s->setTransferFunctionMapOpacity( { { "T", Ramp() } } );
    s->setColorVariableNames( { { "T", "T_var_c" } } );
    s->setOpacityVariableNames( { { "T", "T_var_o" } } );
    s->setVariableExpressions( { { "T_var_c", expression }, { "T_var_o", expression } } );
    s->setColorTransferFunctionSynthesis( "T" );
    s->setOpacityTransferFunctionSynthesis( "T" );
    s->setComponentVariables( { { "q1", 0 } } );
    s->removeUnusedVariables();
    // Comes last, once the whole chain has been set.
    s->initialize();
    return s;
}

// The same window as the default in the density tests, so their parameters can be compared
// exactly.
inline qiv::Camera Camera512()
{
    qiv::Camera camera;
    camera.setWindowSize( 512, 512 );
    return camera;
}

// Both generators from their published seeds for one test; the previous states come back after it.
class FreshGenerators
{
public:
    // The members are copies, taken before the body overwrites the generators. This guard covers
    // the float cells only; cells of another value type need FreshTypedGenerators.
    FreshGenerators(): m_sampler( glim::SamplerRandom::State() ), m_cells( glim::CellBase<float>::RandomGenerator() )
    {
        glim::SamplerRandom::SetState( glim::Xorshift128() );
        glim::CellBase<float>::RandomGenerator() = glim::Xorshift128();
    }
    // Runs on an early return from a failed ASSERT as well, so later tests still find the earlier
    // states.
    ~FreshGenerators()
    {
        glim::SamplerRandom::SetState( m_sampler );
        glim::CellBase<float>::RandomGenerator() = m_cells;
    }

private:
    glim::Xorshift128 m_sampler;
    glim::Xorshift128 m_cells;
};

// The draws still to come from a generator, for comparing two states.
inline std::vector<uint32_t> Upcoming( glim::Xorshift128 state )
{
    // The state came in by value, so these draws leave the generator it was copied from where it
    // was.
    std::vector<uint32_t> words;
    for ( int i = 0; i < 4; ++i ) words.push_back( state.next() );
    return words;
}

// Both generators a typed sampler draws from start at the published seeds for one test, then come back.
template <typename T>
class FreshTypedGenerators
{
public:
    // T must be the value type of the cells under test, since the cell generator is reached
    // through CellBase<T>.
    FreshTypedGenerators():
        m_sampler( glim::SamplerRandom::State() ), m_cells( glim::CellBase<T>::RandomGenerator() )
    {
        glim::SamplerRandom::SetState( glim::Xorshift128() );
        glim::CellBase<T>::RandomGenerator() = glim::Xorshift128();
    }
    ~FreshTypedGenerators()
    {
        glim::SamplerRandom::SetState( m_sampler );
        glim::CellBase<T>::RandomGenerator() = m_cells;
    }

private:
    glim::Xorshift128 m_sampler;
    glim::Xorshift128 m_cells;
};

typedef valuetypes::AllButFloat NonFloatTypes;

} // namespace particle_test

#endif
