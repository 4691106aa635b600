#ifndef GLIM_CELL_SQUARE_CELL_H
#define GLIM_CELL_SQUARE_CELL_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/SurfaceCellGeometry.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cstdint>

namespace glim
{

// Four-node bilinear quadrangle of a surface mesh over the unit square of (s, t): node 0 at (0, 1),
// then (0, 0), (1, 0), (1, 1). u plays no part.
template <typename T>
class SquareCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Square;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    explicit SquareCell( const UnstructuredVolumeObject* volume ): CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::SquareCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float st = s * t;
        float* n = this->m_interpolation_functions;
        n[0] = t - st;
        n[1] = static_cast<float>( 1.0 - static_cast<double>( s ) - static_cast<double>( t ) + static_cast<double>( st ) );
        n[2] = s - st;
        n[3] = st;
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        float* d = this->m_differential_functions;
        d[0] = -t;
        d[1] = t - 1.0f;
        d[2] = 1.0f - t;
        d[3] = t;
        d[4] = 1.0f - s;
        d[5] = s - 1.0f;
        d[6] = -s;
        d[7] = s;
        for ( int i = 8; i < 12; ++i ) d[i] = 0.0f;
    }

    // A surface cell has no reference point of its own: the current point stays.
    void setReferencePoint() override {}

    // The point of the surface nearest to the global point, from the square's centre.
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        return SurfaceCellGeometry::GlobalToLocal( *this, global, qiv::Vector3<float>( 0.5f, 0.5f, 0.0f ) );
    }

    // Two uniforms taken as (s, t, 0) without folding: uniform on the reference square, and in area on
    // a parallelogram only.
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

    float volume() const override { return CornerArea( this->m_vertices ); }

    // The surface normal at the current local point.
    qiv::Vector3<float> gradient() override { return SurfaceCellGeometry::Normal( *this ); }

    // The corner quadrangle as the triangles (0, 1, 2) and (0, 2, 3); shared with the eight-node kind.
    static float CornerArea( const qiv::Vector3<float>* v )
    {
        const qiv::Vector3<float> a = v[1] - v[0];
        const qiv::Vector3<float> b = v[2] - v[0];
        const qiv::Vector3<float> c = v[3] - v[0];
        const double ab = SurfaceCellGeometry::Cross( a, b ).length();
        const double bc = SurfaceCellGeometry::Cross( b, c ).length();
        return static_cast<float>( 0.5 * ( ab + bc ) );
    }
};

#define GLIM_EXTERN_CELL( T ) extern template class SquareCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
