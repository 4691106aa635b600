#ifndef QIV_UTILITY_NAME_TABLES_H
#define QIV_UTILITY_NAME_TABLES_H

namespace qiv
{

// Names of the object, cell, grid and value kinds, indexed by kind; index 0 is "unknown".
inline constexpr const char* ObjectTypeNames[] = { "unknown", "data", "geometry", "data_geometry" };

inline constexpr const char* CellTypeNames[] = { "unknown", "point", "line", "triangle", "quadrangle", "tetrahedra",
                                                 "tetrahedra2", "pyramid", "prism", "hexahedra", "hexahedra2" };

inline constexpr const char* GridTypeNames[] = { "unknown", "uniform", "rectilinear", "irregular" };

inline constexpr const char* ValueTypeNames[] = { "unknown", "byte", "short", "integer", "float", "double" };

} // end of namespace qiv

#endif
