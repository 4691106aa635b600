// The build without VTK input: the same interface, refusing input format 5.
#include "filter/vtk/VtkInputReader.h"

#include "filter/log/FilterLogger.h"

#include <cstdio>

namespace glim
{
namespace filter
{

namespace
{

const char* const NotEnabled = "VTK Not enabled in this build\n";

class DisabledVtkInputReader : public InputReader
{
public:
    // Reached only by a step load: no converter of this build runs the chain for VTK input.
    int32_t prepare( GlimFilterInfo& ) override { GLIM_FILTER_ABORT( NotEnabled ); }

    int32_t countElementTypes( GlimFilterInfo&, int32_t& ) override
    {
        std::fprintf( stderr, "[Error] %s", NotEnabled );
        std::fflush( stderr );
        GLIM_FILTER_ABORT( NotEnabled );
    }

    int32_t readGeometry( GlimFilterInfo& info, int32_t ) override
    {
        const bool structured = info.param && info.param->struct_grid != 0;
        GLIM_FILTER_LOG( FilterLogger::Error, structured ? "VTK not enabled in this build.\n" : "VTK Not enabled in this build.\n" );
        return 255;
    }

    int32_t readGridCoordinates( GlimFilterInfo& ) override { return 255; }

    int32_t readStep( GlimFilterInfo&, int32_t, int32_t ) override { GLIM_FILTER_ABORT( NotEnabled ); }
};

} // end of namespace

bool VtkInputBuilt() { return false; }

std::unique_ptr<InputReader> MakeVtkInputReader() { return std::make_unique<DisabledVtkInputReader>(); }

} // end of namespace filter
} // end of namespace glim
