/*
 * Writes a model's bounding box and its element counts by type to the log at Information level.
 * Both functions only read the model, so the box and m_types must be filled before they are
 * called.
 */
#include "filter/model/ModelLog.h"

#include "filter/log/FilterLogger.h"

namespace glim
{
namespace filter
{

void LogNodeBox( const GlimFilterInfo& info )
{
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| max -> %8.2f, %8.2f, %8.2f\n", info.m_max[0], info.m_max[1],
                     info.m_max[2] );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| min -> %8.2f, %8.2f, %8.2f\n", info.m_min[0], info.m_min[1],
                     info.m_min[2] );
}

void LogElementTypeCounts( const GlimFilterInfo& info )
{
    // Each code is used directly as an index into m_types, which is not range-checked, so a new
    // row needs a code below ElementTypeSlots. Types with no elements are printed too, as 0.
    static const struct
    {
        const char* label;
        int code;
    } rows[] = { { "Trai    (type 2)", 2 },  { "Quad    (type 3)", 3 },  { "Tetra   (type 4)", 4 },
                 { "Pyramid (type 5)", 5 },  { "Prism   (type 6)", 6 },  { "Hexa    (type 7)", 7 },
                 { "Trai2   (type 9)", 9 },  { "Quad2   (type10)", 10 }, { "Tetra2  (type11)", 11 },
                 { "Pyramid2(type12)", 12 }, { "Prism2  (type13)", 13 }, { "Hexa2   (type14)", 14 } };
    for ( const auto& row : rows )
        GLIM_FILTER_LOG( FilterLogger::Information, "|||| %s  : %10d\n", row.label, info.m_types[row.code] );
}

} // end of namespace filter
} // end of namespace glim
