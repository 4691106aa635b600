#ifndef GLIM_CELL_TETRAHEDRAL_CELL_H
#define GLIM_CELL_TETRAHEDRAL_CELL_H

#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"

#include <cmath>
#include <type_traits>

namespace glim
{

// Four-node linear tetrahedron. Nodes 0, 1, 2 sit at the local unit points, node 3 at the origin; the
// map from local to global coordinates is affine, so the inverse and the volume are closed forms.
template <typename T>
class TetrahedralCell final : public CellBase<T>
{
    typedef CellBase<T> Base;

public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Tetrahedra;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is fixed at 4 rather than taken from the volume's cell type: a volume of another kind must
    // not make the shape functions write past the arrays.
    explicit TetrahedralCell( const UnstructuredVolumeObject* volume ): Base( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::TetrahedralCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        float* n = this->m_interpolation_functions;
        n[0] = s;
        n[1] = t;
        n[2] = u;
        n[3] = ( ( 1.0f - s ) - t ) - u;
    }

    // The derivatives are constant.
    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        (void)local;
        float* d = this->m_differential_functions;
        for ( int i = 0; i < 12; ++i ) d[i] = Derivatives[i];
    }

    // The derivatives were written at construction and never change: only the point and the weights.
    void setLocalPoint( const qiv::Vector3<float>& local ) override
    {
        this->m_local_point = local;
        this->updateInterpolationFunctions( local );
    }

    void setReferencePoint() override { this->setLocalPoint( qiv::Vector3<float>( 0.25f, 0.25f, 0.25f ) ); }

    float scalar() override { return this->scalarOver( std::integral_constant<uint64_t, NumberOfNodes>() ); }

    float averagedScalar() override
    {
        return this->averagedScalarOver( std::integral_constant<uint64_t, NumberOfNodes>() );
    }

    // With constant derivatives the gradient is the same at every point: computed once per bind or
    // change of the values.
    qiv::Vector3<float> gradient() override
    {
        if ( m_gradient_generation != this->valuesGeneration() )
        {
            m_gradient = this->gradientOfConstantDerivatives();
            m_gradient_generation = this->valuesGeneration();
        }
        return m_gradient;
    }

    // Direct inverse of the affine map; no singularity test (a degenerate cell gives non-finite numbers).
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        const float* v = this->m_vertices_vec;
        qiv::Matrix33<float> m( v[0] - v[9], v[3] - v[9], v[6] - v[9], v[1] - v[10], v[4] - v[10], v[7] - v[10],
                                v[2] - v[11], v[5] - v[11], v[8] - v[11] );
        m.invert();
        const qiv::Vector3<float> d( global.x() - v[9], global.y() - v[10], global.z() - v[11] );
        return Base::Product( m, d );
    }

    // Evaluates its argument; neither reads nor changes the current point.
    qiv::Vector3<float> localToGlobal( const qiv::Vector3<float>& local ) const override { return this->map( local ); }

    qiv::Vector3<float> randomSampling() const override
    {
        float u[3];
        this->drawUniforms( u, 3 );
        // Read one float at a time: the draws were stored one by one, and a wider load over them would
        // wait for the stores to retire instead of being forwarded.
        const volatile float* drawn = u;
        const qiv::Vector3<float> p = FoldIntoTetrahedron( drawn[0], drawn[1], drawn[2] );
        const_cast<TetrahedralCell*>( this )->setLocalPoint( p );
        const qiv::Vector3<float> x = this->map( p );
        this->m_global_point = x;
        return x;
    }

    // The factor is 0.166666, not 1/6: every volume comes out about 4 parts in a million low, as the
    // particle counts that depend on it expect.
    float volume() const override
    {
        const float* v = this->m_vertices_vec;
        const float ax = v[3] - v[0], ay = v[4] - v[1], az = v[5] - v[2];
        const float bx = v[6] - v[0], by = v[7] - v[1], bz = v[8] - v[2];
        const float cx3 = v[9] - v[0], cy3 = v[10] - v[1], cz3 = v[11] - v[2];
        const float cx = ay * bz - az * by;
        const float cy = az * bx - ax * bz;
        const float cz = ax * by - ay * bx;
        const float triple = ( cx * cx3 + cy * cy3 ) + cz * cz3;
        return std::fabs( triple ) * 0.166666f;
    }

    // Folds a uniform point of the unit cube into a uniform point of the reference tetrahedron: the
    // cube splits into four corner tetrahedra, reflected onto the reference one, and a central one of
    // twice their volume, mapped with the factor 1/2.
    static qiv::Vector3<float> FoldIntoTetrahedron( const float u1, const float u2, const float u3 )
    {
        if ( ( u2 + u1 ) + u3 <= 1.0f ) return qiv::Vector3<float>( u1, u2, u3 );
        if ( ( u1 - u2 ) + u3 >= 1.0f ) return qiv::Vector3<float>( 1.0f - u3, 1.0f - u1, u2 );
        if ( ( u2 + u1 ) - u3 >= 1.0f ) return qiv::Vector3<float>( 1.0f - u1, 1.0f - u2, u3 );
        if ( ( u2 - u1 ) + u3 >= 1.0f ) return qiv::Vector3<float>( 1.0f - u3, u1, 1.0f - u2 );
        const float h1 = 0.5f * u1;
        const float h2 = 0.5f * u2;
        const float h3 = 0.5f * u3;
        return qiv::Vector3<float>( ( ( h1 - h2 ) - h3 ) + 0.5f, ( ( h2 - h1 ) - h3 ) + 0.5f, ( h3 - ( h2 + h1 ) ) + 0.5f );
    }

private:
    // By s, by t, by u, of nodes 0 to 3.
    static constexpr float Derivatives[12] = { 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, -1.0f };

    // The general gradient's sums, in its order, with the constant derivatives put in: the products by 1
    // and -1, which are exact, fold away, and those by 0 stay (0 times an infinite value is a NaN, and
    // the zero's sign can decide that of a zero sum), so the result is the general one bit for bit.
    qiv::Vector3<float> gradientOfConstantDerivatives() const
    {
        const T* s = this->m_scalars;
        const float* v = this->m_vertices_vec;
        const auto sum = [&]( const int r, const auto& term ) {
            const float* d = Derivatives + 4 * r;
            return ( ( ( 0.0f + term( d[0], 0 ) ) + term( d[1], 1 ) ) + term( d[2], 2 ) ) + term( d[3], 3 );
        };
        const auto value = [&]( const float d, const int i ) { return detail::CellValue<T>::Product( d, s[i] ); };
        qiv::Matrix33<float> j;
        // Unrolled, so that every derivative is a constant where it is used.
#pragma GCC unroll 3
        for ( int r = 0; r < 3; ++r )
        {
#pragma GCC unroll 3
            for ( int c = 0; c < 3; ++c )
            {
                j( r, c ) = sum( r, [&]( const float d, const int i ) { return d * v[3 * i + c]; } );
            }
        }
        return Base::GradientFrom( j, sum( 0, value ), sum( 1, value ), sum( 2, value ) );
    }

    qiv::Vector3<float> map( const qiv::Vector3<float>& p ) const
    {
        // Each coordinate in registers: an array returned as a vector is read back with a wide load that
        // cannot be forwarded from its three narrow stores.
        const float* v = this->m_vertices_vec;
        const auto along = [&]( const int c ) {
            const float x3 = v[9 + c];
            return x3 + ( ( ( p.x() * ( v[c] - x3 ) + 0.0f ) + p.y() * ( v[3 + c] - x3 ) ) + p.z() * ( v[6 + c] - x3 ) );
        };
        return qiv::Vector3<float>( along( 0 ), along( 1 ), along( 2 ) );
    }

    qiv::Vector3<float> m_gradient = qiv::Vector3<float>( 0.0f, 0.0f, 0.0f );
    // The values generation m_gradient was computed for; none at first.
    uint64_t m_gradient_generation = UINT64_MAX;
};

} // end of namespace glim

#endif
