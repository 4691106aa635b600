#ifndef GLIM_CELL_PYRAMIDAL_CELL_H
#define GLIM_CELL_PYRAMIDAL_CELL_H

#include "core/numeric/Matrix33.h"
#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cmath>
#include <cstdint>

namespace glim
{

// Five-node pyramid: the apex (node 0) at (0, 0, 1) of (p, q, r), then the base counter-clockwise seen
// from the apex at (-1/2, -1/2, 0), (1/2, -1/2, 0), (1/2, 1/2, 0), (-1/2, 1/2, 0). At height r the
// cross-section is |p|, |q| <= (1 - r) / 2.
template <typename T>
class PyramidalCell : public CellBase<T>
{
    typedef CellBase<T> Base;

public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Pyramid;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit PyramidalCell( const UnstructuredVolumeObject* volume ):
        Base( volume, NumberOfNodes ),
        m_edge_length_a( 0.0f ),
        m_edge_length_b( 0.0f ),
        m_height( 0.0f )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::PyramidalCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        float big_p;
        float big_q;
        const float rest = Scaled( local, big_p, big_q );
        const double quarter = static_cast<double>( rest / 4.0f );
        float* n = this->m_interpolation_functions;
        n[0] = local.z();
        n[1] = static_cast<float>( quarter * static_cast<double>( ( 1.0f - big_p ) * ( 1.0f - big_q ) ) );
        n[2] = static_cast<float>( quarter * static_cast<double>( ( 1.0f + big_p ) * ( 1.0f - big_q ) ) );
        n[3] = static_cast<float>( quarter * static_cast<double>( ( 1.0f + big_p ) * ( 1.0f + big_q ) ) );
        n[4] = static_cast<float>( quarter * static_cast<double>( ( 1.0f - big_p ) * ( 1.0f + big_q ) ) );
    }

    // The blocks by p and by q hold half the exact derivatives; the gradient is unchanged by it (each
    // Jacobian row and its value sum scale alike), only its determinant test sees a quarter of det J.
    // The block by r is exact at constant p and q: -1/4 +- PQ/4 for the base nodes.
    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        float big_p;
        float big_q;
        Scaled( local, big_p, big_q );
        const float pq = big_p * big_q / 4.0f;
        float* dp = this->m_differential_functions;
        float* dq = dp + 5;
        float* dr = dp + 10;

        dp[0] = 0.0f;
        dp[1] = ( big_q - 1.0f ) / 4.0f;
        dp[2] = ( 1.0f - big_q ) / 4.0f;
        dp[3] = ( 1.0f + big_q ) / 4.0f;
        dp[4] = -( 1.0f + big_q ) / 4.0f;

        dq[0] = 0.0f;
        dq[1] = ( big_p - 1.0f ) / 4.0f;
        dq[2] = -( 1.0f + big_p ) / 4.0f;
        dq[3] = ( 1.0f + big_p ) / 4.0f;
        dq[4] = ( 1.0f - big_p ) / 4.0f;

        dr[0] = 1.0f;
        dr[1] = -0.25f + pq;
        dr[2] = -0.25f - pq;
        dr[3] = -0.25f + pq;
        dr[4] = -0.25f - pq;
    }

    void bind( const uint32_t index, const uint64_t component = 0 ) override
    {
        Base::bind( index, component );
        const qiv::Vector3<float>* v = this->m_vertices;
        const qiv::Vector3<float> ea = v[2] - v[1];
        const qiv::Vector3<float> eb = v[4] - v[1];
        const qiv::Vector3<float> d = v[0] - v[1];
        m_edge_length_a = static_cast<float>( ea.length() );
        m_edge_length_b = static_cast<float>( eb.length() );
        qiv::Vector3<float> n = ea.cross( eb );
        n.normalize();
        m_height = std::fabs( n.dot( d ) );
    }

    // On the axis a fifth of the way up, not at the centroid (0, 0, 1/4).
    void setReferencePoint() override { this->setLocalPoint( qiv::Vector3<float>( 0.0f, 0.0f, 0.2f ) ); }

    // Newton iteration as the base's, but on the exact Jacobian: with the halved rows of the table the
    // steps in p and q come out twice too long and the iteration swings about the answer for ever.
    qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global ) override
    {
        const double tolerance = static_cast<double>( 1.0e-6f );
        qiv::Vector3<float> p( 0.25f, 0.25f, 0.25f );
        for ( int step = 0; step < 100; ++step )
        {
            this->setLocalPoint( p );
            const qiv::Vector3<float> x = this->localToGlobal( p );
            const qiv::Vector3<float> r( global.x() - x.x(), global.y() - x.y(), global.z() - x.z() );
            qiv::Matrix33<float> j = this->jacobianMatrix();
            for ( int c = 0; c < 3; ++c )
            {
                j( 0, c ) = 2.0f * j( 0, c );
                j( 1, c ) = 2.0f * j( 1, c );
            }
            qiv::Matrix33<float> a = j.transposed();
            a.invert();
            const qiv::Vector3<float> d = Base::Product( a, r );
            const double length = std::sqrt( static_cast<double>( d.x() * d.x() ) + static_cast<double>( d.y() * d.y() ) +
                                              static_cast<double>( d.z() * d.z() ) );
            if ( length < tolerance ) break;
            p.set( p.x() + d.x(), p.y() + d.y(), p.z() + d.z() );
        }
        return p;
    }

    qiv::Vector3<float> randomSampling() const override
    {
        float u[3];
        this->drawUniforms( u, 3 );
        const qiv::Vector3<float> local = Fold( u[0], u[1], u[2] );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // The exact volume of the cell, a cone from the apex over the bilinear base: |S . (x_0 - c)| / 3
    // with S the vector area of the base (half the cross product of its diagonals) and c the mean of
    // the base nodes. For a rectangular base this is a x b x h / 3; a sheared or tapered base is not
    // taken for a rectangle. Changes no point.
    float volume() const override
    {
        const qiv::Vector3<float>* v = this->m_vertices;
        double d1[3];
        double d2[3];
        double apex[3];
        for ( int c = 0; c < 3; ++c )
        {
            d1[c] = static_cast<double>( v[3][c] ) - v[1][c];
            d2[c] = static_cast<double>( v[4][c] ) - v[2][c];
            const double centre =
                ( ( static_cast<double>( v[1][c] ) + v[2][c] ) + ( static_cast<double>( v[3][c] ) + v[4][c] ) ) / 4.0;
            apex[c] = static_cast<double>( v[0][c] ) - centre;
        }
        const double sx = 0.5 * ( d1[1] * d2[2] - d1[2] * d2[1] );
        const double sy = 0.5 * ( d1[2] * d2[0] - d1[0] * d2[2] );
        const double sz = 0.5 * ( d1[0] * d2[1] - d1[1] * d2[0] );
        return static_cast<float>( std::fabs( sx * apex[0] + sy * apex[1] + sz * apex[2] ) / 3.0 );
    }

    float edgeLengthA() const { return m_edge_length_a; }
    float edgeLengthB() const { return m_edge_length_b; }
    float height() const { return m_height; }

    // Three uniforms of [0, 1) to a uniform point of the reference pyramid. The cube splits into six
    // pyramids with its centre as apex, one per face; the axis of the largest offset from the centre
    // picks the pyramid, whose constant-Jacobian map puts both faces of an axis onto the reference one.
    static qiv::Vector3<float> Fold( const float u1, const float u2, const float u3 )
    {
        const double d1 = static_cast<double>( u1 ) - 0.5;
        const double d2 = static_cast<double>( u2 ) - 0.5;
        const double d3 = static_cast<double>( u3 ) - 0.5;
        const double a1 = std::fabs( d1 );
        const double a2 = std::fabs( d2 );
        const double a3 = std::fabs( d3 );
        double dm;
        double dp;
        double dq;
        if ( a2 >= a1 && a2 > a3 )
        {
            dm = a2;
            dp = d3;
            dq = d1;
        }
        else if ( a1 >= a3 && a1 > a2 )
        {
            dm = a1;
            dp = d2;
            dq = d3;
        }
        else
        {
            dm = a3;
            dp = d1;
            dq = d2;
        }
        const float r = 2.0f * static_cast<float>( 0.5 - dm );
        return qiv::Vector3<float>( static_cast<float>( dp ), static_cast<float>( dq ), r );
    }

private:
    // P = 2p / (1 - r) and Q = 2q / (1 - r), without the division where 1 - r is 0; returns 1 - r.
    static float Scaled( const qiv::Vector3<float>& local, float& big_p, float& big_q )
    {
        const float rest = 1.0f - local.z();
        if ( rest == 0.0f )
        {
            big_p = 2.0f * local.x();
            big_q = 2.0f * local.y();
        }
        else
        {
            big_p = 2.0f * local.x() / rest;
            big_q = 2.0f * local.y() / rest;
        }
        return rest;
    }

    float m_edge_length_a;
    float m_edge_length_b;
    float m_height;
};

#define GLIM_EXTERN_CELL( T ) extern template class PyramidalCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
