#ifndef GLIM_CELL_CELL_KIND_H
#define GLIM_CELL_CELL_KIND_H

#include <cstdint>

namespace glim
{

// The numbers of the cell kinds, as files and requests give them. VolumeObjectBase takes its
// enumerators from here, so this header needs nothing above it and the volume object can read the table.
struct CellTypes
{
    enum CellType
    {
        UnknownCellType = 0,
        Point = 1,
        Triangle = 3,
        Tetrahedra = 4,
        Pyramid = 5,
        Prism = 6,
        Hexahedra = 8,
        QuadraticTriangle = 9,
        QuadraticTetrahedra = 10,
        Square = 11,
        QuadraticSquare = 12,
        QuadraticHexahedra = 20
    };
};

// Solid kinds have a value gradient of their own; surface kinds take their plane's normal. A point
// volume has no cell class at all, so no sampler takes it.
enum class CellShape
{
    Point,
    Surface,
    Solid
};

struct CellKind
{
    CellTypes::CellType type;
    uint64_t nodes;
    CellShape shape;
    const char* name;
};

// The one table of kinds. The class of each kind names its number (server/cell/CellFactory.h makes them).
inline constexpr CellKind CellKinds[] = {
    { CellTypes::Point, 1, CellShape::Point, "point" },
    { CellTypes::Triangle, 3, CellShape::Surface, "triangle" },
    { CellTypes::Tetrahedra, 4, CellShape::Solid, "tetrahedra" },
    { CellTypes::Pyramid, 5, CellShape::Solid, "pyramid" },
    { CellTypes::Prism, 6, CellShape::Solid, "prism" },
    { CellTypes::Hexahedra, 8, CellShape::Solid, "hexahedra" },
    { CellTypes::QuadraticTriangle, 6, CellShape::Surface, "triangle2" },
    { CellTypes::QuadraticTetrahedra, 10, CellShape::Solid, "quadratic tetrahedra" },
    { CellTypes::Square, 4, CellShape::Surface, "quadratic" },
    { CellTypes::QuadraticSquare, 8, CellShape::Surface, "quadratic2" },
    { CellTypes::QuadraticHexahedra, 20, CellShape::Solid, "quadratic hexahedra" },
};

inline constexpr uint64_t NumberOfCellKinds = sizeof( CellKinds ) / sizeof( CellKinds[0] );

// The row of a kind; NumberOfCellKinds for a number that names no kind. The constant lookups below go
// by row, not by pointer: the sanitizer build cannot compare table addresses in constant expressions.
constexpr uint64_t CellKindIndex( const int type )
{
    for ( uint64_t i = 0; i < NumberOfCellKinds; ++i )
    {
        if ( CellKinds[i].type == type ) return i;
    }
    return NumberOfCellKinds;
}

// Null for a number that names no kind.
constexpr const CellKind* FindCellKind( const int type )
{
    const uint64_t i = CellKindIndex( type );
    return i < NumberOfCellKinds ? &CellKinds[i] : nullptr;
}

// The most nodes a cell of any kind has.
constexpr uint64_t MostCellNodes()
{
    uint64_t most = 0;
    for ( const CellKind& kind : CellKinds )
    {
        if ( kind.nodes > most ) most = kind.nodes;
    }
    return most;
}

// Nodes per cell of a kind; 0 for a number that names no kind.
constexpr uint64_t CellKindNodes( const int type )
{
    const uint64_t i = CellKindIndex( type );
    return i < NumberOfCellKinds ? CellKinds[i].nodes : 0;
}

constexpr bool IsSolidCellType( const int type )
{
    const uint64_t i = CellKindIndex( type );
    return i < NumberOfCellKinds && CellKinds[i].shape == CellShape::Solid;
}

// The kinds that have a cell class: every kind but Point.
constexpr bool HasCellClass( const int type )
{
    const uint64_t i = CellKindIndex( type );
    return i < NumberOfCellKinds && CellKinds[i].shape != CellShape::Point;
}

} // end of namespace glim

#endif
