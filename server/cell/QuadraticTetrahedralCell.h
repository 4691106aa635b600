#ifndef GLIM_CELL_QUADRATIC_TETRAHEDRAL_CELL_H
#define GLIM_CELL_QUADRATIC_TETRAHEDRAL_CELL_H

#include "core/numeric/Matrix33.h"
#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/TetrahedralCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cmath>

namespace glim
{

// Ten-node quadratic tetrahedron over s, t, u >= 0, s + t + u <= 1. Unlike the linear kind the origin
// is node 0; nodes 1, 2, 3 sit at (1, 0, 0), (0, 0, 1), (0, 1, 0), then the midpoints of the edges
// 0-1, 0-2, 0-3, 1-2, 2-3, 1-3. Curved edges make the map non-affine, so the base's Newton inverse,
// node sum and Jacobian gradient serve it.
template <typename T>
class QuadraticTetrahedralCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::QuadraticTetrahedra;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit QuadraticTetrahedralCell( const UnstructuredVolumeObject* volume ): CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::QuadraticTetrahedralCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float d = ( ( 1.0f - s ) - t ) - u;
        const float h = ( ( 0.5f - s ) - t ) - u;
        float* n = this->m_interpolation_functions;
        n[0] = h * ( 2.0f * d );
        n[1] = ( s - 0.5f ) * ( 2.0f * s );
        n[2] = ( u - 0.5f ) * ( 2.0f * u );
        n[3] = ( t - 0.5f ) * ( 2.0f * t );
        n[4] = ( 4.0f * s ) * d;
        n[5] = ( 4.0f * u ) * d;
        n[6] = ( 4.0f * t ) * d;
        n[7] = ( u * s ) * 4.0f;
        n[8] = ( u * t ) * 4.0f;
        n[9] = ( t * s ) * 4.0f;
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float e = ( ( s + t ) + u ) * 4.0f - 3.0f;
        float* ds = this->m_differential_functions;
        float* dt = ds + 10;
        float* du = ds + 20;

        ds[0] = e;
        ds[1] = 4.0f * s - 1.0f;
        ds[2] = 0.0f;
        ds[3] = 0.0f;
        ds[4] = 4.0f * ( ( ( 1.0f - 2.0f * s ) - t ) - u );
        ds[5] = -4.0f * u;
        ds[6] = -4.0f * t;
        ds[7] = 4.0f * u;
        ds[8] = 0.0f;
        ds[9] = 4.0f * t;

        dt[0] = e;
        dt[1] = 0.0f;
        dt[2] = 0.0f;
        dt[3] = 4.0f * t - 1.0f;
        dt[4] = -4.0f * s;
        dt[5] = -4.0f * u;
        dt[6] = 4.0f * ( ( ( 1.0f - s ) - 2.0f * t ) - u );
        dt[7] = 0.0f;
        dt[8] = 4.0f * u;
        dt[9] = 4.0f * s;

        du[0] = e;
        du[1] = 0.0f;
        du[2] = 4.0f * u - 1.0f;
        du[3] = 0.0f;
        du[4] = -4.0f * s;
        du[5] = 4.0f * ( ( ( 1.0f - s ) - t ) - 2.0f * u );
        du[6] = -4.0f * t;
        du[7] = 4.0f * s;
        du[8] = 4.0f * t;
        du[9] = 0.0f;
    }

    void setReferencePoint() override { this->setLocalPoint( qiv::Vector3<float>( 0.25f, 0.25f, 0.25f ) ); }

    // Uniform in the reference tetrahedron; in a curved cell the global density follows |det J|.
    qiv::Vector3<float> randomSampling() const override
    {
        float r[3];
        this->drawUniforms( r, 3 );
        const qiv::Vector3<float> local = TetrahedralCell<T>::FoldIntoTetrahedron( r[0], r[1], r[2] );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // The edge midpoints cut the reference tetrahedron into eight pieces of volume 1/48: the centroid
    // rule on each, exact for straight edges. Leaves the cell at the last centroid.
    float volume() const override
    {
        static const float Centroids[8][3] = { { 0.125f, 0.125f, 0.125f }, { 0.625f, 0.125f, 0.125f },
                                               { 0.125f, 0.125f, 0.625f }, { 0.125f, 0.625f, 0.125f },
                                               { 0.25f, 0.125f, 0.25f },   { 0.375f, 0.25f, 0.125f },
                                               { 0.125f, 0.25f, 0.375f },  { 0.25f, 0.375f, 0.25f } };
        float sum = 0.0f;
        for ( int i = 0; i < 8; ++i )
        {
            this->positionAt( qiv::Vector3<float>( Centroids[i][0], Centroids[i][1], Centroids[i][2] ) );
            const qiv::Matrix33<float> j = this->jacobianMatrix();
            const float det = j( 0, 0 ) * ( j( 1, 1 ) * j( 2, 2 ) - j( 2, 1 ) * j( 1, 2 ) ) -
                              j( 0, 1 ) * ( j( 1, 0 ) * j( 2, 2 ) - j( 2, 0 ) * j( 1, 2 ) ) +
                              j( 0, 2 ) * ( j( 1, 0 ) * j( 2, 1 ) - j( 2, 0 ) * j( 1, 1 ) );
            sum = sum + std::fabs( det );
        }
        return sum / 48.0f;
    }
};

#define GLIM_EXTERN_CELL( T ) extern template class QuadraticTetrahedralCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
