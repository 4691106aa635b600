/*
 * Reads the grid file, which the solution and function files are later checked against. read_grid
 * takes the block table and, when asked, runs once through the coordinates to get boxes and file
 * positions without keeping the points. read_block_coordinates then opens the same file again and
 * fetches one block from its stored position. The path, the section and has_box link the two, so
 * the second works only after a read_grid with coordinates has succeeded.
 */
#include "filter/plot3d/FilterIoPlot3dDataSet.h"

#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace glim
{
namespace filter
{

int32_t Plot3dDataSet::read_grid( const std::string& path, const Plot3dSection& section, bool coordinates )
{
    FilterLogger& log = FilterLogger::instance();
    // Drops the old grid together with the solution and function tables, whose offsets were worked
    // out from it.
    this->release();
    iblanks = section.has_iblanks;
    log.log( FilterLogger::Information, "=====================================================\n" );
    log.log( FilterLogger::Information, "==========       Reading Grid File    G    ==========\n" );
    log.log( FilterLogger::Information, "=====================================================\n" );
    FilterIoFileReader file;
    if ( !file.open( path, section.binary != 0, section.big_endian != 0, section.use_bytecount != 0 ) )
    {
        log.log( FilterLogger::Error, "Failed to open grid file\n" );
        return 255;
    }
    // A file without a block count holds a single block.
    int32_t N = 1;
    if ( section.use_blockcount != 0 &&
         ( !file.openRecord() || !file.readCount( N ) || !file.closeRecord() ) )
    {
        log.log( FilterLogger::Error, "Failed to read grid file block dimensions\n" );
        return 255;
    }
    // Every block takes three dimensions in the file: a count beyond that is no count.
    if ( N < 1 || N > file.numbersLeft( Plot3dInt32 ) / 3 )
    {
        log.log( FilterLogger::Error, "The grid file %s names %d blocks, which it cannot hold.\n", path.c_str(), N );
        return 255;
    }
    // The count has just been checked against the file's size, so a false one cannot ask for a
    // huge table.
    std::vector<int32_t> dims( size_t( N ) * 3 );
    if ( !file.openRecord() || !file.readInts( dims.data(), int64_t( dims.size() ) ) || !file.closeRecord() )
    {
        log.log( FilterLogger::Error, "Failed to read block dimensions\n" );
        return 255;
    }
    blocks.resize( size_t( N ) );
    for ( int32_t b = 0; b < N; ++b )
    {
        Plot3dCoordinateBlock& block = blocks[size_t( b )];
        int64_t points = 1;
        bool fits = true;
        // All three dimensions are stored even after one has failed, because the log line below
        // prints them. Three 32-bit factors can pass 64 bits, hence the checked product; 2000 x
        // 2000 x 1000 fits there, but its 4000000000 points exceed INT32_MAX and are refused.
        for ( int a = 0; a < 3; ++a )
        {
            block.dims[a] = dims[size_t( b ) * 3 + a];
            fits = fits && block.dims[a] >= 1 && !__builtin_mul_overflow( points, int64_t( block.dims[a] ), &points );
        }
        // Node numbers of a block are 32-bit.
        if ( !fits || points > INT32_MAX )
        {
            log.log( FilterLogger::Error, "Block %d of the grid file has %d x %d x %d points.\n", b, block.dims[0], block.dims[1],
                     block.dims[2] );
            this->release();
            return 255;
        }
        block.npoints = points;
    }
    // has_box stays false on this path, so read_block_coordinates refuses to run.
    if ( !coordinates ) return 0;

    m_chunk.resize( FilterIoFileReader::Chunk );
    for ( int32_t b = 0; b < N; ++b )
    {
        Plot3dCoordinateBlock& block = blocks[size_t( b )];
        const int64_t p = block.npoints;
        bool read = file.openRecord() && file.holds( section.precision, 3 * p );
        // Read through for the box; the model takes the points block by block later, from the file
        // again, so that the grid is held once, in the model.
        block.position = file.tell();
        // The position just taken lies behind the record's opening, so a later read seeks there
        // without calling openRecord. The axes are stored one after another, and this loop passes
        // from one to the next without a seek.
        for ( int a = 0; read && a < 3; ++a )
        {
            float lo = std::numeric_limits<float>::max();
            float hi = -std::numeric_limits<float>::max();
            for ( int64_t done = 0; read && done < p; )
            {
                const int64_t part = std::min<int64_t>( p - done, FilterIoFileReader::Chunk );
                read = file.readValues( section.precision, m_chunk.data(), part, done );
                if ( read ) WidenRange( m_chunk.data(), part, lo, hi );
                // Advancing after a failed read does no harm, as read ends both loops.
                done += part;
            }
            block.min[a] = lo;
            block.max[a] = hi;
        }
        if ( !read )
        {
            log.log( FilterLogger::Error, "Failed to read coordinates\n" );
            this->release();
            return 255;
        }
        // Blanked points are converted like the others.
        if ( iblanks != 0 && !file.skipNumbers( Plot3dInt32, p ) )
        {
            log.log( FilterLogger::Error, "Failed to read Iblank information\n" );
            this->release();
            return 255;
        }
        // The iblank integers belong to the same record as the coordinates and have to be passed
        // before it is closed.
        if ( !file.closeRecord() )
        {
            log.log( FilterLogger::Error, "Failed to read coordinates\n" );
            this->release();
            return 255;
        }
    }
    file.close();
    // Kept only once every block has been read; read_block_coordinates opens the file again with
    // them.
    m_grid_path = path;
    m_grid_section = section;

    // Starts inverted. There is at least one block, so the loop below replaces these values.
    for ( int a = 0; a < 3; ++a )
    {
        min[a] = std::numeric_limits<float>::max();
        max[a] = -std::numeric_limits<float>::max();
    }
    for ( const Plot3dCoordinateBlock& block : blocks )
    {
        log.log( FilterLogger::Information, "## block =>[ min_x:%+.5lf   min_y:%+.5lf   min_z:%+.5lf]   \n", double( block.min[0] ),
                 double( block.min[1] ), double( block.min[2] ) );
        log.log( FilterLogger::Information, "## block =>[ max_x:%+.5lf   max_y:%+.5lf   max_z:%+.5lf]   \n", double( block.max[0] ),
                 double( block.max[1] ), double( block.max[2] ) );
        for ( int a = 0; a < 3; ++a )
        {
            min[a] = std::min( min[a], block.min[a] );
            max[a] = std::max( max[a], block.max[a] );
        }
    }
    log.log( FilterLogger::Information, "## All blocks  =>[ min_x:%+.5lf   min_y:%+.5lf   min_z:%+.5lf] \t \n", double( min[0] ),
             double( min[1] ), double( min[2] ) );
    log.log( FilterLogger::Information, "## All blocks  =>[ max_x:%+.5lf   max_y:%+.5lf   max_z:%+.5lf] \t \n", double( max[0] ),
             double( max[1] ), double( max[2] ) );
    // Set last, so that an earlier return leaves it false and the positions unused.
    has_box = true;
    return 0;
}

int32_t Plot3dDataSet::read_block_coordinates( int32_t b, float* xyz )
{
    // has_box vouches for the block positions, the path and the section, which are set only by a
    // full coordinate read.
    if ( !has_box || b < 0 || b >= this->blockCount() ) return 255;
    const Plot3dSection& section = m_grid_section;
    const Plot3dCoordinateBlock& block = blocks[size_t( b )];
    FilterIoFileReader file;
    if ( !file.open( m_grid_path, section.binary != 0, section.big_endian != 0, section.use_bytecount != 0 ) ||
         !file.seekTo( block.position ) )
        return 255;
    // min and max stay null, so no ranges are written. Point i goes to xyz[3 * i] and the two
    // slots after it, which means that xyz must hold 3 * npoints floats.
    Plot3dBlockTarget target;
    target.rows = xyz;
    target.stride = 3;
    // x, y and z follow each other: they are the three columns of the points' rows.
    return this->readColumns( file, section.precision, block.npoints, 3, target ) ? 0 : 255;
}

} // end of namespace filter
} // end of namespace glim
