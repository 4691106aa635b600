#ifndef GLIM_CELL_CELL_FACTORY_H
#define GLIM_CELL_CELL_FACTORY_H

#include "server/cell/CellBase.h"
#include "server/cell/CellKind.h"
#include "server/cell/HexahedralCell.h"
#include "server/cell/PrismaticCell.h"
#include "server/cell/PyramidalCell.h"
#include "server/cell/QuadraticHexahedralCell.h"
#include "server/cell/QuadraticSquareCell.h"
#include "server/cell/QuadraticTetrahedralCell.h"
#include "server/cell/QuadraticTriangleCell.h"
#include "server/cell/SquareCell.h"
#include "server/cell/TetrahedralCell.h"
#include "server/cell/TriangleCell.h"
#include "server/object/UnstructuredVolumeObject.h"

namespace glim
{

template <template <typename> class... Cells>
struct CellClassList
{
};

// How each kind of the table is made: its class, which names its kind.
typedef CellClassList<TriangleCell, TetrahedralCell, PyramidalCell, PrismaticCell, HexahedralCell,
                      QuadraticTriangleCell, QuadraticTetrahedralCell, SquareCell, QuadraticSquareCell,
                      QuadraticHexahedralCell>
    CellClasses;

namespace detail
{

template <typename T>
CellBase<T>* MakeCellOf( const int, const UnstructuredVolumeObject*, CellClassList<> )
{
    return nullptr;
}

template <typename T, template <typename> class First, template <typename> class... Rest>
CellBase<T>* MakeCellOf( const int type, const UnstructuredVolumeObject* volume, CellClassList<First, Rest...> )
{
    static_assert( HasCellClass( First<T>::Type ), "a cell class names a kind of the table" );
    if ( First<T>::Type == type ) return new First<T>( volume );
    return MakeCellOf<T>( type, volume, CellClassList<Rest...>() );
}

} // end of namespace detail

// A cell object of the kind numbered type over the volume, or null for a number that has no class.
template <typename T>
CellBase<T>* CreateCell( const int type, const UnstructuredVolumeObject* volume )
{
    return detail::MakeCellOf<T>( type, volume, CellClasses() );
}

// The same for the volume's own kind.
template <typename T>
CellBase<T>* CreateCell( const UnstructuredVolumeObject* volume )
{
    return CreateCell<T>( volume->cellType(), volume );
}

// The same for the solid kinds only: null for a surface kind too.
template <typename T>
CellBase<T>* CreateSolidCell( const UnstructuredVolumeObject* volume )
{
    return IsSolidCellType( volume->cellType() ) ? CreateCell<T>( volume ) : nullptr;
}

} // end of namespace glim

#endif
