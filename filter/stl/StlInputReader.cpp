#include "filter/stl/StlInputReader.h"

#include "filter/stl/FilterIoStl.h"

namespace glim
{
namespace filter
{

int32_t StlInputReader::readGeometry( GlimFilterInfo& info, int32_t /*type*/ ) { return ReadStlGeometry( info ); }

int32_t StlInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ ) { return ReadStlStep( info, step ); }

} // end of namespace filter
} // end of namespace glim
