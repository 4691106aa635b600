#ifndef GLIM_CELL_TRIANGLE_CELL_H
#define GLIM_CELL_TRIANGLE_CELL_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/SurfaceCellGeometry.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cstdint>
#include <cstdio>

namespace glim
{

// Three-node linear triangle of a surface mesh: corners at (0, 0), (1, 0), (0, 1) of (s, t); u plays
// no part. Its measure is the area and its gradient the surface normal, whatever the node values are.
template <typename T>
class TriangleCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Triangle;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit TriangleCell( const UnstructuredVolumeObject* volume ): CellBase<T>( volume, NumberOfNodes )
    {
        // Every construction of a linear triangle cell writes this one fixed line.
        std::fputs( "Triangle AAAA\n", stdout );
        std::fflush( stdout );
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::TriangleCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        float* n = this->m_interpolation_functions;
        n[0] = 1.0f - s - t;
        n[1] = s;
        n[2] = t;
    }

    // The derivatives are constant.
    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        (void)local;
        static const float table[9] = { -1.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
        float* d = this->m_differential_functions;
        for ( int i = 0; i < 9; ++i ) d[i] = table[i];
    }

    // A surface cell has no reference point of its own: the current point stays.
    void setReferencePoint() override {}

    // The affine map inverted in the least-squares sense: the point of the triangle's plane nearest to
    // the global point. A degenerate triangle gives (0, 0, 0).
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        double a[3];
        double b[3];
        double r[3];
        for ( int c = 0; c < 3; ++c )
        {
            a[c] = static_cast<double>( v[1][c] ) - v[0][c];
            b[c] = static_cast<double>( v[2][c] ) - v[0][c];
            r[c] = static_cast<double>( global[c] ) - v[0][c];
        }
        const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
        const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
        const double ar = a[0] * r[0] + a[1] * r[1] + a[2] * r[2];
        const double br = b[0] * r[0] + b[1] * r[1] + b[2] * r[2];
        const double det = aa * bb - ab * ab;
        if ( !( det > 1.0e-12 * ( aa * bb ) ) ) return qiv::Vector3<float>( 0.0f, 0.0f, 0.0f );
        return qiv::Vector3<float>( static_cast<float>( ( bb * ar - ab * br ) / det ),
                                    static_cast<float>( ( aa * br - ab * ar ) / det ), 0.0f );
    }

    // Evaluates its argument; neither reads nor changes the current point.
    qiv::Vector3<float> localToGlobal( const qiv::Vector3<float>& local ) const override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        float r[3];
        for ( int c = 0; c < 3; ++c )
        {
            const float x0 = v[0][c];
            r[c] = x0 + ( local.x() * ( v[1][c] - x0 ) + local.y() * ( v[2][c] - x0 ) );
        }
        return qiv::Vector3<float>( r[0], r[1], r[2] );
    }

    qiv::Vector3<float> randomSampling() const override
    {
        float u[2];
        this->drawUniforms( u, 2 );
        const qiv::Vector3<float> local = Fold( u[0], u[1] );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // Area of the corner triangle.
    float volume() const override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        return static_cast<float>( SurfaceCellGeometry::HalfCrossLength( v[1] - v[0], v[2] - v[0] ) );
    }

    // The corner cross product: the unnormalised normal, whose length is twice the area.
    qiv::Vector3<float> gradient() override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        return SurfaceCellGeometry::Cross( v[1] - v[0], v[2] - v[0] );
    }

    // Two uniforms of [0, 1) to a uniform point of the reference triangle: a pair beyond the diagonal
    // is reflected through the square's centre; a sum of exactly 1 stays.
    static qiv::Vector3<float> Fold( const float u1, const float u2 )
    {
        if ( u1 + u2 > 1.0f ) return qiv::Vector3<float>( 1.0f - u1, 1.0f - u2, 0.0f );
        return qiv::Vector3<float>( u1, u2, 0.0f );
    }
};

#define GLIM_EXTERN_CELL( T ) extern template class TriangleCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
