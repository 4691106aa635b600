#ifndef GLIM_CELL_QUADRATIC_HEXAHEDRAL_CELL_H
#define GLIM_CELL_QUADRATIC_HEXAHEDRAL_CELL_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/object/ValueTypes.h"
#include "server/cell/HexahedralCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <cstdint>

namespace glim
{

// Twenty-node serendipity hexahedron over the unit cube: the corners in the order of the trilinear
// hexahedron, then the midpoints of the four edges of u = 1, the four of u = 0 and the four joining
// them. Reference point, sampler and volume rule are the trilinear hexahedron's.
template <typename T>
class QuadraticHexahedralCell : public CellBase<T>
{
public:
    // The kind this class samples; its node count comes from the kind table.
    static constexpr CellTypes::CellType Type = CellTypes::QuadraticHexahedra;
    static constexpr uint64_t NumberOfNodes = CellKindNodes( Type );

    // N is the kind's own node count, not the volume's cell type: a volume of another kind must not
    // make the shape functions write past the arrays.
    explicit QuadraticHexahedralCell( const UnstructuredVolumeObject* volume ):
        CellBase<T>( volume, NumberOfNodes )
    {
        this->updateInterpolationFunctions( this->m_local_point );
        this->updateDifferentialFunctions( this->m_local_point );
    }

    const char* className() const override { return "glim::QuadraticHexahedralCell"; }

    void updateInterpolationFunctions( const qiv::Vector3<float>& local ) override
    {
        Factors f( local );
        float* n = this->m_interpolation_functions;
        // Unrolled, the tables below become constants.
#pragma GCC unroll 8
        for ( int i = 0; i < 8; ++i )
        {
            const float a = f.l[0][Corners[i][0]];
            const float b = f.l[1][Corners[i][1]];
            const float c = f.l[2][Corners[i][2]];
            n[i] = a * b * c * ( 2.0f * ( a + b + c ) - 5.0f );
        }
#pragma GCC unroll 12
        for ( int e = 0; e < 12; ++e )
        {
            const Edge& g = Edges[e];
            n[8 + e] = f.q[g.axis] * f.l[g.b][g.kb] * f.l[g.c][g.kc];
        }
    }

    void updateDifferentialFunctions( const qiv::Vector3<float>& local ) override
    {
        Factors f( local );
        float* d[3] = { this->m_differential_functions, this->m_differential_functions + 20,
                        this->m_differential_functions + 40 };
#pragma GCC unroll 8
        for ( int i = 0; i < 8; ++i )
        {
            const int ks = Corners[i][0];
            const int kt = Corners[i][1];
            const int ku = Corners[i][2];
            const float a = f.l[0][ks];
            const float b = f.l[1][kt];
            const float c = f.l[2][ku];
            d[0][i] = Sign[ks] * b * c * ( 4.0f * a + 2.0f * b + 2.0f * c - 5.0f );
            d[1][i] = Sign[kt] * a * c * ( 2.0f * a + 4.0f * b + 2.0f * c - 5.0f );
            d[2][i] = Sign[ku] * a * b * ( 2.0f * a + 2.0f * b + 4.0f * c - 5.0f );
        }
#pragma GCC unroll 12
        for ( int e = 0; e < 12; ++e )
        {
            const Edge& g = Edges[e];
            const float lb = f.l[g.b][g.kb];
            const float lc = f.l[g.c][g.kc];
            d[g.axis][8 + e] = f.dq[g.axis] * lb * lc;
            d[g.b][8 + e] = Sign[g.kb] * f.q[g.axis] * lc;
            d[g.c][8 + e] = Sign[g.kc] * f.q[g.axis] * lb;
        }
    }

    void setReferencePoint() override { HexahedralCell<T>::CubeCentre( *this ); }

    // Over the twenty nodes the map follows curved edges, so the points fill the curved cell.
    qiv::Vector3<float> randomSampling() const override
    {
        const qiv::Vector3<float> global =
            HexahedralCell<T>::CubeSampling( const_cast<QuadraticHexahedralCell&>( *this ) );
        this->setGlobalPointOnly( global );
        return global;
    }

    // An approximation for a cell with curved edges.
    float volume() const override
    {
        return HexahedralCell<T>::CubeVolume( const_cast<QuadraticHexahedralCell&>( *this ) );
    }

private:
    // Per axis: the linear factors l(x, 0) = 1 - x and l(x, 1) = x, the edge factor 4x(1 - x) and its
    // derivative.
    struct Factors
    {
        explicit Factors( const qiv::Vector3<float>& p )
        {
            for ( int a = 0; a < 3; ++a )
            {
                const float x = p[a];
                l[a][0] = 1.0f - x;
                l[a][1] = x;
                q[a] = 4.0f * x * ( 1.0f - x );
                dq[a] = 4.0f * ( 1.0f - 2.0f * x );
            }
        }
        float l[3][2];
        float q[3];
        float dq[3];
    };

    // Corner positions (s, t, u), each 0 or 1.
    static constexpr unsigned char Corners[8][3] = { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 },
                                                     { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };

    // Edge nodes 8-19: the axis the edge runs along, the two other axes b and c, and the coordinate
    // (0 or 1) that both ends of the edge share on each of them.
    struct Edge
    {
        unsigned char axis, b, kb, c, kc;
    };
    static constexpr Edge Edges[12] = {
        { 0, 1, 0, 2, 1 }, { 1, 2, 1, 0, 1 }, { 0, 1, 1, 2, 1 }, { 1, 2, 1, 0, 0 }, // u = 1
        { 0, 1, 0, 2, 0 }, { 1, 2, 0, 0, 1 }, { 0, 1, 1, 2, 0 }, { 1, 2, 0, 0, 0 }, // u = 0
        { 2, 0, 0, 1, 0 }, { 2, 0, 1, 1, 0 }, { 2, 0, 1, 1, 1 }, { 2, 0, 0, 1, 1 }  // joining the faces
    };

    static constexpr float Sign[2] = { -1.0f, 1.0f };
};

#define GLIM_EXTERN_CELL( T ) extern template class QuadraticHexahedralCell<T>;
GLIM_FOR_EACH_VALUE_TYPE( GLIM_EXTERN_CELL )
#undef GLIM_EXTERN_CELL

} // end of namespace glim

#endif
