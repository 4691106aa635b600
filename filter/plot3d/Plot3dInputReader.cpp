#include "filter/plot3d/Plot3dInputReader.h"

#include "filter/log/FilterLogger.h"

#include <new>

namespace glim
{
namespace filter
{

namespace
{

// Tables sized by a file's counts are bounded by the file's size, yet may not fit in memory.
template <typename Read>
int32_t Guarded( Read read )
{
    try
    {
        return read();
    }
    catch ( const std::bad_alloc& )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Memory allocation error, pointer is null at:\n" );
        return 255;
    }
}

} // end of namespace

int32_t Plot3dInputReader::prepare( GlimFilterInfo& info )
{
    m_reader = std::make_unique<FilterIoPlot3d>( &info );
    // A converted block has its nodes: a step needs only the headers, not the grid again.
    FilterIoPlot3d& reader = *m_reader;
    const int32_t result =
        Guarded( [&]() { return info.m_nnodes == 0 ? reader.read_plot3d_setup() : reader.read_plot3d_headers(); } );
    if ( result != 0 ) m_reader.reset();
    return result;
}

int32_t Plot3dInputReader::countElementTypes( GlimFilterInfo& info, int32_t& count )
{
    count = 1;
    FilterIoPlot3d reader( &info );
    if ( Guarded( [&]() { return reader.read_plot3d_config() != 0 ? 255 : reader.read_plot3d_data( false ); } ) != 0 )
    {
        count = 0;
        return 255;
    }
    return 0;
}

FilterIoPlot3d* Plot3dInputReader::prepared( GlimFilterInfo& info )
{
    if ( m_reader && m_reader->info == &info ) return m_reader.get();
    GLIM_FILTER_LOG( FilterLogger::Error, "The PLOT3D files have not been read for this model.\n" );
    return nullptr;
}

int32_t Plot3dInputReader::readGeometry( GlimFilterInfo& info, int32_t /*type*/ )
{
    FilterIoPlot3d* reader = this->prepared( info );
    return reader ? reader->setup_plot3d_block() : 255;
}

int32_t Plot3dInputReader::readGridCoordinates( GlimFilterInfo& info )
{
    FilterIoPlot3d* reader = this->prepared( info );
    return reader ? Guarded( [&]() { return reader->read_block_coordinates(); } ) : 255;
}

int32_t Plot3dInputReader::readStep( GlimFilterInfo& info, int32_t step, int32_t /*type*/ )
{
    FilterIoPlot3d* reader = this->prepared( info );
    return reader ? Guarded( [&]() { return reader->plot3d_getBlockValuesForTstep( step ); } ) : 255;
}

} // end of namespace filter
} // end of namespace glim
