#ifndef GLIM_CELL_QUADRATIC_TRIANGLE_CELL_H
#define GLIM_CELL_QUADRATIC_TRIANGLE_CELL_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/SurfaceCellGeometry.h"
#include "server/cell/TriangleCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cstdint>

namespace glim
{

// Six-node quadratic triangle of a surface mesh: corners 0-2 as in the linear triangle, then the
// midpoints of edges 0-1, 1-2 and 2-0. The surface may be curved; the area is that of the corners.
template <typename T>
class QuadraticTriangleCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::QuadraticTriangle;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    explicit QuadraticTriangleCell( const UnstructuredVolumeObject* volume ): CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::QuadraticTriangleCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float l = 1.0f - s - t;
        float* n = this->m_interpolation_functions;
        n[0] = ( 0.5f - s - t ) * ( 2.0f * l );
        n[1] = ( s - 0.5f ) * ( 2.0f * s );
        n[2] = ( t - 0.5f ) * ( 2.0f * t );
        n[3] = 4.0f * s * l;
        n[4] = 4.0f * s * t;
        n[5] = 4.0f * t * l;
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        float* ds = this->m_differential_functions;
        float* dt = ds + 6;
        float* du = ds + 12;
        const float corner = 4.0f * s + 4.0f * t - 3.0f;

        ds[0] = corner;
        ds[1] = 4.0f * s - 1.0f;
        ds[2] = 0.0f;
        ds[3] = 4.0f * ( 1.0f - 2.0f * s - t );
        ds[4] = 4.0f * t;
        ds[5] = -4.0f * t;

        dt[0] = corner;
        dt[1] = 0.0f;
        dt[2] = 4.0f * t - 1.0f;
        dt[3] = -4.0f * s;
        dt[4] = 4.0f * s;
        dt[5] = 4.0f * ( 1.0f - s - 2.0f * t );

        for ( int i = 0; i < 6; ++i ) du[i] = 0.0f;
    }

    // A surface cell has no reference point of its own: the current point stays.
    void setReferencePoint() override {}

    // The point of the (curved) surface nearest to the global point, from the triangle's centroid.
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        return SurfaceCellGeometry::GlobalToLocal( *this, global, qiv::Vector3<float>( 1.0f / 3.0f, 1.0f / 3.0f, 0.0f ) );
    }

    // The base map, the node sum over the current functions, is kept.
    qiv::Vector3<float> randomSampling() const override
    {
        float u[2];
        this->drawUniforms( u, 2 );
        const qiv::Vector3<float> local = TriangleCell<T>::Fold( u[0], u[1] );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // Area of the straight corner triangle; the midside nodes do not enter.
    float volume() const override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        return static_cast<float>( SurfaceCellGeometry::HalfCrossLength( v[1] - v[0], v[2] - v[0] ) );
    }

    // The surface normal at the current local point.
    qiv::Vector3<float> gradient() override { return SurfaceCellGeometry::Normal( *this ); }
};

#define GLIM_EXTERN_CELL( T ) extern template class QuadraticTriangleCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
