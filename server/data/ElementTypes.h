#ifndef GLIM_DATA_ELEMENT_TYPES_H
#define GLIM_DATA_ELEMENT_TYPES_H

#include "server/cell/CellKind.h"

#include <string>

namespace glim
{

// The element-type codes of information files, as the conversion filter numbers its element types,
// and the cell kind each stands for; names and nodes per cell come from the kind table.
struct ElementType
{
    int code;
    CellTypes::CellType type;
};

inline constexpr ElementType ElementTypes[] = {
    { 2, CellTypes::Triangle },          { 3, CellTypes::Square },
    { 4, CellTypes::Tetrahedra },        { 5, CellTypes::Pyramid },
    { 6, CellTypes::Prism },             { 7, CellTypes::Hexahedra },
    { 9, CellTypes::QuadraticTriangle }, { 10, CellTypes::QuadraticSquare },
    { 11, CellTypes::QuadraticTetrahedra }, { 14, CellTypes::QuadraticHexahedra },
};

// UnknownCellType for a code that is not in the table.
constexpr CellTypes::CellType CellTypeOfElementType( const int code )
{
    for ( const ElementType& e : ElementTypes )
    {
        if ( e.code == code ) return e.type;
    }
    return CellTypes::UnknownCellType;
}

// The kind whose name is exactly the text (the cell-type texts of subvolume files); null otherwise.
inline const CellKind* FindCellKindNamed( const std::string& text )
{
    for ( const CellKind& kind : CellKinds )
    {
        if ( text == kind.name ) return &kind;
    }
    return nullptr;
}

} // end of namespace glim

#endif
