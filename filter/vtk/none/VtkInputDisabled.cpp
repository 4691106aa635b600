// The build without VTK input: the same interface, every operation refuses input format 5.
#include "filter/vtk/VtkInput.h"

#include "filter/log/FilterLogger.h"

#include <cstdio>

namespace glim
{
namespace filter
{

class FilterIoVtk
{
};

namespace
{

const char* const NotEnabled = "VTK Not enabled in this build\n";

} // end of namespace

bool VtkInputBuilt() { return false; }

VtkInput::VtkInput( FilterParam& param, GlimFilterInfo& info ): m_param( param ), m_info( info ) {}

VtkInput::~VtkInput() {}

int32_t VtkInput::open()
{
    GLIM_FILTER_LOG( FilterLogger::Error, "VTK Not enabled in this build.\n" );
    return 255;
}

int32_t VtkInput::countCellTypes() { return this->open(); }

int32_t VtkInput::readDimensions( int64_t ) { return this->readGeometry(); }

int32_t VtkInput::readStructuredCoordinates() { return 255; }

int32_t VtkInput::readUnstructuredGeometry( int32_t ) { return this->readGeometry(); }

int32_t VtkInput::readGeometry()
{
    GLIM_FILTER_LOG( FilterLogger::Error, m_param.struct_grid ? "VTK not enabled in this build.\n"
                                                              : "VTK Not enabled in this build.\n" );
    return 255;
}

int32_t VtkInput::readStep( int64_t ) { GLIM_FILTER_ABORT( NotEnabled ); }

int32_t VtkCountCellTypes( FilterParam&, GlimFilterInfo& )
{
    std::fprintf( stderr, "[Error] %s", NotEnabled );
    std::fflush( stderr );
    GLIM_FILTER_ABORT( NotEnabled );
}

int32_t VtkReadStepValues( FilterParam&, GlimFilterInfo&, int64_t ) { GLIM_FILTER_ABORT( NotEnabled ); }

} // end of namespace filter
} // end of namespace glim
