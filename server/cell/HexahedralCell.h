#ifndef GLIM_CELL_HEXAHEDRAL_CELL_H
#define GLIM_CELL_HEXAHEDRAL_CELL_H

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

// Eight-node trilinear hexahedron over the unit cube. Nodes 0-3 lie on the face u = 1, nodes 4-7 on
// u = 0, node k + 4 below node k.
template <typename T>
class HexahedralCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::Hexahedra;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit HexahedralCell( const UnstructuredVolumeObject* volume ):
        CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::HexahedralCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float ms = 1.0f - s;
        const float mt = 1.0f - t;
        const float mu = 1.0f - u;
        float* n = this->m_interpolation_functions;
        n[0] = ms * mt * u;
        n[1] = s * mt * u;
        n[2] = s * t * u;
        n[3] = ms * t * u;
        n[4] = ms * mt * mu;
        n[5] = s * mt * mu;
        n[6] = s * t * mu;
        n[7] = ms * t * mu;
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        const float s = local.x();
        const float t = local.y();
        const float u = local.z();
        const float ms = 1.0f - s;
        const float mt = 1.0f - t;
        const float mu = 1.0f - u;
        float* ds = this->m_differential_functions;
        float* dt = ds + 8;
        float* du = ds + 16;

        ds[0] = -mt * u;
        ds[1] = mt * u;
        ds[2] = t * u;
        ds[3] = -t * u;
        ds[4] = -mt * mu;
        ds[5] = mt * mu;
        ds[6] = t * mu;
        ds[7] = -t * mu;

        dt[0] = -ms * u;
        dt[1] = -s * u;
        dt[2] = s * u;
        dt[3] = ms * u;
        dt[4] = -ms * mu;
        dt[5] = -s * mu;
        dt[6] = s * mu;
        dt[7] = ms * mu;

        du[0] = ms * mt;
        du[1] = s * mt;
        du[2] = s * t;
        du[3] = ms * t;
        du[4] = -ms * mt;
        du[5] = -s * mt;
        du[6] = -s * t;
        du[7] = -ms * t;
    }

    void setReferencePoint() override { CubeCentre( *this ); }

    qiv::Vector3<float> randomSampling() const override
    {
        const qiv::Vector3<float> global = CubeSampling( const_cast<HexahedralCell&>( *this ) );
        this->setGlobalPointOnly( global );
        return global;
    }

    float volume() const override { return CubeVolume( const_cast<HexahedralCell&>( *this ) ); }

    // The three pieces below serve the quadratic hexahedron too, through its own shape functions.

    static void CubeCentre( CellBase<T>& cell ) { cell.setLocalPoint( qiv::Vector3<float>( 0.5f, 0.5f, 0.5f ) ); }

    // A uniform point of the unit cube, positioned and mapped; the caller stores the global point.
    static qiv::Vector3<float> CubeSampling( CellBase<T>& cell )
    {
        float r[3];
        cell.drawUniforms( r, 3 );
        const qiv::Vector3<float> local( r[0], r[1], r[2] );
        cell.setLocalPoint( local );
        return cell.localToGlobal( local );
    }

    // Mean of |det J| at the midpoints of the 27 subcubes: exact where det J is constant. Leaves the
    // cell at the last of them.
    static float CubeVolume( CellBase<T>& cell )
    {
        const float h = 1.0f / 3.0f;
        const float c0 = -h / 2.0f + h;
        const float c1 = c0 + h;
        const float c2 = c1 + h;
        const float c[3] = { c0, c1, c2 };
        float sum = 0.0f;
        for ( int k = 0; k < 3; ++k )
        {
            for ( int j = 0; j < 3; ++j )
            {
                for ( int i = 0; i < 3; ++i )
                {
                    cell.setLocalPoint( qiv::Vector3<float>( c[i], c[j], c[k] ) );
                    sum = sum + std::fabs( Determinant( cell.jacobianMatrix() ) );
                }
            }
        }
        return sum / 27.0f;
    }

    static float Determinant( const qiv::Matrix33<float>& j )
    {
        return j( 0, 0 ) * ( j( 1, 1 ) * j( 2, 2 ) - j( 1, 2 ) * j( 2, 1 ) ) -
               j( 0, 1 ) * ( j( 1, 0 ) * j( 2, 2 ) - j( 1, 2 ) * j( 2, 0 ) ) +
               j( 0, 2 ) * ( j( 1, 0 ) * j( 2, 1 ) - j( 1, 1 ) * j( 2, 0 ) );
    }
};

#define GLIM_EXTERN_CELL( T ) extern template class HexahedralCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
