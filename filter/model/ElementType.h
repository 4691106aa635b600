#ifndef GLIM_FILTER_MODEL_ELEMENT_TYPE_H
#define GLIM_FILTER_MODEL_ELEMENT_TYPE_H

#include <cstdint>

namespace glim
{
namespace filter
{

// Element type codes of the filter (the UCD numbering).
enum ElementType : int8_t
{
    PointElement = 0,
    LineElement = 1,
    TriangleElement = 2,
    QuadrilateralElement = 3,
    TetrahedronElement = 4,
    PyramidElement = 5,
    PrismElement = 6,
    HexahedronElement = 7,
    QuadraticLineElement = 8,
    QuadraticTriangleElement = 9,
    QuadraticQuadrilateralElement = 10,
    QuadraticTetrahedronElement = 11,
    QuadraticPyramidElement = 12,
    QuadraticPrismElement = 13,
    QuadraticHexahedronElement = 14
};

// Slots of the per-type tables (m_types and the multi-element counts).
constexpr int ElementTypeSlots = 16;

// Nodes of an element by UCD element type 0 to 14.
constexpr int32_t UcdNodesPerTypeCount = 15;
extern const int32_t UcdNodesPerType[UcdNodesPerTypeCount];

// Nodes of a cell by VTK cell type 0 to 15 (0 where the type has no fixed count).
constexpr int32_t VtkNodesPerTypeCount = 16;
extern const int32_t VtkNodesPerType[VtkNodesPerTypeCount];

// The entry of `type` in one of the two tables above; 0 for no table or a type outside it.
int32_t NodesPerType( const int32_t* table, int64_t type );

} // end of namespace filter
} // end of namespace glim

#endif
