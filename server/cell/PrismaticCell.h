#ifndef GLIM_CELL_PRISMATIC_CELL_H
#define GLIM_CELL_PRISMATIC_CELL_H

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

// Six-node linear prism: (s, t) on the triangle s, t >= 0, s + t <= 1, u in [0, 1]. Nodes 0-2 form the
// face u = 1, nodes 3-5 the face u = 0, node k + 3 below node k.
template <typename T>
class PrismaticCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Prism;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit PrismaticCell( const UnstructuredVolumeObject* volume ):
        CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::PrismaticCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float w = 1.0f - s - t;
        const float mu = 1.0f - u;
        float* n = this->m_interpolation_functions;
        n[0] = w * u;
        n[1] = s * u;
        n[2] = t * u;
        n[3] = w * mu;
        n[4] = s * mu;
        n[5] = t * mu;
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float w = 1.0f - s - t;
        const float mu = 1.0f - u;
        float* ds = this->m_differential_functions;
        float* dt = ds + 6;
        float* du = ds + 12;

        ds[0] = -u;
        ds[1] = u;
        ds[2] = 0.0f;
        ds[3] = -mu;
        ds[4] = mu;
        ds[5] = 0.0f;

        dt[0] = -u;
        dt[1] = 0.0f;
        dt[2] = u;
        dt[3] = -mu;
        dt[4] = 0.0f;
        dt[5] = mu;

        du[0] = w;
        du[1] = s;
        du[2] = t;
        du[3] = -w;
        du[4] = -s;
        du[5] = -t;
    }

    // The midpoint of the edge from node 3 to node 0, not the centroid.
    void setReferencePoint() override { this->setLocalPoint( qiv::Vector3<float>( 0.0f, 0.0f, 0.5f ) ); }

    qiv::Vector3<float> randomSampling() const override
    {
        float r[3];
        this->drawUniforms( r, 3 );
        const qiv::Vector3<float> local = Fold( r[0], r[1], r[2] );
        this->positionAt( local );
        const qiv::Vector3<float> global = this->localToGlobal( local );
        this->setGlobalPointOnly( global );
        return global;
    }

    // Mean of |det J| / 2 over nine points; exact where det J is constant (triangular faces that are
    // translates of each other), an approximation otherwise. Leaves the cell at the last point.
    float volume() const override
    {
        static const float Triangle[3][2] = { { 0.3f, 0.3f }, { 0.6f, 0.3f }, { 0.3f, 0.6f } };
        static const float Height[3] = { 0.2f, 0.5f, 0.8f };
        float sum = 0.0f;
        for ( int k = 0; k < 3; ++k )
        {
            for ( int i = 0; i < 3; ++i )
            {
                this->positionAt( qiv::Vector3<float>( Triangle[i][0], Triangle[i][1], Height[k] ) );
                const qiv::Matrix33<float> j = this->jacobianMatrix();
                const float det = j( 0, 0 ) * ( j( 1, 1 ) * j( 2, 2 ) - j( 1, 2 ) * j( 2, 1 ) ) -
                                  j( 0, 1 ) * ( j( 1, 0 ) * j( 2, 2 ) - j( 1, 2 ) * j( 2, 0 ) ) +
                                  j( 0, 2 ) * ( j( 1, 0 ) * j( 2, 1 ) - j( 1, 1 ) * j( 2, 0 ) );
                sum = sum + std::fabs( det * 0.5f );
            }
        }
        return sum / 9.0f;
    }

    // Three uniforms of [0, 1) to a uniform point of the reference prism: a pair beyond the diagonal is
    // reflected across s + t = 1, so (u1, u2) goes to (1 - u2, 1 - u1); a sum of exactly 1 stays.
    static qiv::Vector3<float> Fold( const float u1, const float u2, const float u3 )
    {
        if ( u1 + u2 > 1.0f ) return qiv::Vector3<float>( 1.0f - u2, 1.0f - u1, u3 );
        return qiv::Vector3<float>( u1, u2, u3 );
    }
};

#define GLIM_EXTERN_CELL( T ) extern template class PrismaticCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
