#include "filter/plot3d/FilterConvertPlot3d.h"

#include "filter/plot3d/Plot3dInputReader.h"

#include <cstdio>

namespace glim
{
namespace filter
{

int32_t FilterConvertPlot3d::convert()
{
    if ( !info || !info->param ) return 255;
    Run run;
    bool ran = this->setUp( run );
    const int32_t N = info->m_nblocks;
    for ( int32_t b = 0; ran && b < N; ++b )
    {
        info->m_block = b;
        std::printf( "\r%80s\r", " " );
        std::printf( "Converting block %i of %i => ", b + 1, N );
        std::fflush( stdout );
        ran = this->pass( run, 0 );
    }
    this->finish( run );
    // The grid of every block is held only while the blocks are converted.
    if ( Plot3dInputReader* reader = dynamic_cast<Plot3dInputReader*>( run.reader ) ) reader->release();
    return ran && run.results == N ? 0 : 255;
}

} // end of namespace filter
} // end of namespace glim
