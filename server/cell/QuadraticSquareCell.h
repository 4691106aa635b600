#ifndef GLIM_CELL_QUADRATIC_SQUARE_CELL_H
#define GLIM_CELL_QUADRATIC_SQUARE_CELL_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/SquareCell.h"
#include "server/cell/SurfaceCellGeometry.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cstdint>

namespace glim
{

// Eight-node quadrangle of a surface mesh (corners as in the four-node kind, then the midpoints of
// edges 0-1, 1-2, 2-3, 3-0). The surface may be curved; the area is that of the corner quadrangle.
template <typename T>
class QuadraticSquareCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::QuadraticSquare;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    explicit QuadraticSquareCell( const UnstructuredVolumeObject* volume ): CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::QuadraticSquareCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        float* n = this->m_interpolation_functions;
        n[0] = ( 2.0f * t - ( 2.0f * s + 1.0f ) ) * ( 1.0f - s ) * t;
        n[1] = ( 1.0f - 2.0f * s - 2.0f * t ) * ( 1.0f - t ) * ( 1.0f - s );
        n[2] = ( 2.0f * s - 1.0f - 2.0f * t ) * ( 1.0f - t ) * s;
        n[3] = ( 2.0f * s - 3.0f + 2.0f * t ) * t * s;
        n[4] = 4.0f * ( 1.0f - s ) * t * ( 1.0f - t );
        n[5] = 4.0f * s * ( 1.0f - s ) * ( 1.0f - t );
        n[6] = 4.0f * s * t * ( 1.0f - t );
        n[7] = 4.0f * s * t * ( 1.0f - s );
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        float* ds = this->m_differential_functions;
        float* dt = ds + 8;
        float* du = ds + 16;

        ds[0] = -t * ( 2.0f * t - 2.0f * s - 1.0f ) - 2.0f * t * ( 1.0f - s );
        ds[1] = -( 1.0f - t ) * ( 1.0f - 2.0f * s - 2.0f * t ) - 2.0f * ( 1.0f - t ) * ( 1.0f - s );
        ds[2] = 2.0f * s * ( 1.0f - t ) + ( 2.0f * s - 1.0f - 2.0f * t ) * ( 1.0f - t );
        ds[3] = t * ( 2.0f * s - 3.0f + 2.0f * t ) + 2.0f * s * t;
        ds[4] = -4.0f * t * ( 1.0f - t );
        ds[5] = 4.0f * ( 1.0f - 2.0f * s ) * ( 1.0f - t );
        ds[6] = 4.0f * t * ( 1.0f - t );
        ds[7] = 4.0f * t * ( 1.0f - s ) - 4.0f * s * t;

        dt[0] = 2.0f * t * ( 1.0f - s ) + ( 1.0f - s ) * ( 2.0f * t - 2.0f * s - 1.0f );
        dt[1] = -( 1.0f - s ) * ( 1.0f - 2.0f * s - 2.0f * t ) - 2.0f * ( 1.0f - s ) * ( 1.0f - t );
        dt[2] = -s * ( 2.0f * s - 1.0f - 2.0f * t ) - 2.0f * s * ( 1.0f - t );
        dt[3] = s * ( 2.0f * s - 3.0f + 2.0f * t ) + 2.0f * s * t;
        dt[4] = ( 4.0f - 8.0f * t ) * ( 1.0f - s );
        dt[5] = -4.0f * s * ( 1.0f - s );
        dt[6] = 4.0f * s - 8.0f * s * t;
        dt[7] = 4.0f * s - 4.0f * s * s;

        for ( int i = 0; i < 8; ++i ) du[i] = 0.0f;
    }

    // A surface cell has no reference point of its own: the current point stays.
    void setReferencePoint() override {}

    // The point of the (curved) surface nearest to the global point, from the square's centre.
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        return SurfaceCellGeometry::GlobalToLocal( *this, global, qiv::Vector3<float>( 0.5f, 0.5f, 0.0f ) );
    }

    // The four-node kind's sampler: (u1, u2, 0) unfolded, mapped by the node sum.
    qiv::Vector3<float> randomSampling() const override
    {
        float u[2];
        this->drawUniforms( u, 2 );
        const qiv::Vector3<float> local( u[0], u[1], 0.0f );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // Area of the corner quadrangle; the midside nodes do not enter.
    float volume() const override { return SquareCell<T>::CornerArea( this->m_vertices ); }

    // The surface normal at the current local point.
    qiv::Vector3<float> gradient() override { return SurfaceCellGeometry::Normal( *this ); }
};

#define GLIM_EXTERN_CELL( T ) extern template class QuadraticSquareCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
