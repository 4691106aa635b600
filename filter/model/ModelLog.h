#ifndef GLIM_FILTER_MODEL_MODEL_LOG_H
#define GLIM_FILTER_MODEL_MODEL_LOG_H

#include "filter/model/GlimFilterInfo.h"

namespace glim
{
namespace filter
{

// The level-1 lines that readers write after a geometry: the box ("|||| max -> ...", "|||| min -> ...")
// and the element count of each type that the table names (codes 2 to 7 and 9 to 14).
void LogNodeBox( const GlimFilterInfo& info );
void LogElementTypeCounts( const GlimFilterInfo& info );

} // end of namespace filter
} // end of namespace glim

#endif
