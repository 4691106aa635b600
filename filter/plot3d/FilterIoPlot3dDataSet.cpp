/*
 * Names step files, checks their headers against the grid and turns a block's column arrays into
 * rows of points. Header loads go through readStepHeaders to readHeader; a block load calls
 * readHeader, goToBlock and readColumns in that order on one reader, each going on from where the
 * last one left it. The grid must be known first, because readHeader sizes and checks its table by
 * blocks. m_chunk is scratch space kept between reads until release gives it back.
 */
#include "filter/plot3d/FilterIoPlot3dDataSet.h"

#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace glim
{
namespace filter
{

// s is an index counted from start_step, not a step number: with start_step 10, s 2 gives 000012.
std::string Plot3dStepFileName( const FilterParam& param, const Plot3dSection& section, int64_t s )
{
    std::string name = param.in_dir + "/" + section.file_prefix;
    if ( param.start_step + param.end_step > 0 )
    {
        char step[32];
        std::snprintf( step, sizeof step, "%06" PRId64, param.start_step + s );
        name += step;
    }
    return name + "." + section.file_suffix;
}

namespace
{

// Rows from column chunks of `part` values each; the common column counts (points, solutions) get
// loops of their own width.
template <int Width>
void Interleave( const float* columns, int64_t part, int32_t count, float* row, size_t stride )
{
    // A positive Width makes the inner loop's bound a compile-time constant; Width 0 takes it from
    // count.
    const int32_t width = Width > 0 ? Width : count;
    // Columns lie part values apart, so a short last chunk is packed too: with part 64, value 2 of
    // column 1 is columns[66].
    for ( int64_t i = 0; i < part; ++i, row += stride )
        for ( int32_t j = 0; j < width; ++j ) row[j] = columns[size_t( j ) * size_t( part ) + size_t( i )];
}

} // end of namespace

int64_t Plot3dHeaderBytes( const Plot3dSection& section, int64_t N, int32_t per_block )
{
    const bool markers = section.binary != 0 && section.use_bytecount != 0;
    // With markers every record is 8 bytes longer. A block count and 2 blocks of 4 integers then
    // take 12 + 32 + 8 = 52 bytes.
    const int64_t count = section.use_blockcount != 0 ? ( markers ? 12 : 4 ) : 0;
    return count + 4 * per_block * N + ( markers ? 8 : 0 );
}

bool Plot3dDataSet::readHeader( FilterIoFileReader& file, const std::string& path, const Plot3dSection& section,
                                int32_t per_block, std::vector<int32_t>& table, const char* what )
{
    FilterLogger& log = FilterLogger::instance();
    if ( !file.open( path, section.binary != 0, section.big_endian != 0, section.use_bytecount != 0 ) )
    {
        log.log( FilterLogger::Error, "Failed to open %s step file\n", what );
        return false;
    }
    const int32_t N = this->blockCount();
    if ( section.use_blockcount != 0 )
    {
        int32_t count = 0;
        if ( !file.openRecord() || !file.readCount( count ) || !file.closeRecord() )
        {
            log.log( FilterLogger::Error, "Failed to read %s file block counts\n", what );
            return false;
        }
        if ( count != N )
        {
            log.log( FilterLogger::Error, "ERROR: Number of blocks not matching: %i != %i \n", N, count );
            return false;
        }
    }
    // Sized by the grid's block count, which a count in the step file has had to match.
    table.assign( size_t( N ) * size_t( per_block ), 0 );
    if ( !file.openRecord() || !file.readInts( table.data(), int64_t( table.size() ) ) || !file.closeRecord() )
    {
        log.log( FilterLogger::Error, "Failed to read %s block dimensions of %s\n", what, path.c_str() );
        return false;
    }
    for ( int32_t b = 0; b < N; ++b )
    {
        // Only the first three integers of an entry are compared; the fourth one of a function
        // file, its variable count, is left to the callers.
        const int32_t* d = table.data() + size_t( b ) * per_block;
        const int32_t* g = blocks[size_t( b )].dims;
        if ( d[0] != g[0] || d[1] != g[1] || d[2] != g[2] )
        {
            log.log( FilterLogger::Error, "Block %d of the %s file %s has %d x %d x %d points, the grid %d x %d x %d.\n", b, what,
                     path.c_str(), d[0], d[1], d[2], g[0], g[1], g[2] );
            return false;
        }
    }
    return true;
}

bool Plot3dDataSet::readStepHeaders( const FilterParam& param, const Plot3dSection& section, int32_t per_block,
                                     std::vector<int32_t>& table, const char* what, FilterIoFileReader& file )
{
    const int64_t checked = section.use_blockcount != 0 && check_every_step ? nsteps : 1;
    // Backwards, so that step 0 is read last: its table and its open file are what the caller goes
    // on with.
    for ( int64_t s = checked - 1; s >= 0; --s )
        if ( !this->readHeader( file, Plot3dStepFileName( param, section, s ), section, per_block, table, what ) ) return false;
    return true;
}

bool FileHolds( const FilterIoFileReader& file, const Plot3dSection& section, int64_t end )
{
    if ( section.binary == 0 || end <= file.size() ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "The file %s holds %" PRId64 " bytes; its blocks need %" PRId64 ".\n", file.name().c_str(),
                     file.size(), end );
    return false;
}

// The two positions count from different places: offset from the start of the file, text_numbers
// from the end of the block table, where readHeader left the reader.
bool Plot3dDataSet::goToBlock( FilterIoFileReader& file, int64_t offset, int64_t text_numbers, int32_t precision )
{
    if ( file.binary() )
    {
        if ( file.seek( offset ) ) return true;
        GLIM_FILTER_LOG( FilterLogger::Error, "The block at %" PRId64 " lies past the end of %s.\n", offset, file.name().c_str() );
        return false;
    }
    // Text has no offsets: the blocks before are read past number by number.
    return file.skipNumbers( precision, text_numbers );
}

bool Plot3dDataSet::readColumns( FilterIoFileReader& file, int32_t precision, int64_t npoints, int32_t count,
                                 const Plot3dBlockTarget& target )
{
    // A block without variables succeeds and leaves the target, its ranges included, untouched.
    if ( count <= 0 ) return true;
    if ( !file.holds( precision, npoints * count ) ) return false;
    const size_t stride = size_t( target.stride );
    std::vector<float> lo( size_t( count ), std::numeric_limits<float>::max() );
    std::vector<float> hi( size_t( count ), -std::numeric_limits<float>::max() );
    if ( file.binary() )
    {
        // A chunk of every column in turn, then the rows they make written in one pass: the rows
        // are walked once, not once per column.
        const int64_t part_size = std::max<int64_t>( 64, 5 * int64_t( FilterIoFileReader::Chunk ) / count );
        const int64_t size = Plot3dNumberSize( precision );
        const int64_t base = file.tell();
        // The buffer holds about five Chunks whatever the count: 5 columns get one Chunk each, 3
        // columns five thirds. With very many columns the floor of 64 values per column makes it
        // grow instead.
        m_chunk.resize( size_t( part_size * count ) );
        for ( int64_t done = 0; done < npoints; done += part_size )
        {
            const int64_t part = std::min( part_size, npoints - done );
            for ( int32_t j = 0; j < count; ++j )
            {
                float* chunk = m_chunk.data() + size_t( j ) * size_t( part );
                // Value done of column j lies j * npoints + done numbers after base: with 1000
                // points of 4 bytes, j 2 and done 500 it is base + 10000. A single column is
                // contiguous and needs no seek.
                if ( ( count > 1 && !file.seek( base + ( j * npoints + done ) * size ) ) ||
                     !file.readValues( precision, chunk, part ) )
                    return false;
                WidenRange( chunk, part, lo[size_t( j )], hi[size_t( j )] );
            }
            float* row = target.rows + size_t( done ) * stride + target.first;
            switch ( count )
            {
            case 3: Interleave<3>( m_chunk.data(), part, count, row, stride ); break;
            case 5: Interleave<5>( m_chunk.data(), part, count, row, stride ); break;
            default: Interleave<0>( m_chunk.data(), part, count, row, stride ); break;
            }
        }
        if ( count > 1 && !file.seek( base + count * npoints * size ) ) return false;
    }
    else
    {
        m_chunk.resize( FilterIoFileReader::Chunk );
        for ( int32_t j = 0; j < count; ++j )
        {
            // Set outside the chunk loop, so the row pointer runs on from one chunk of the column
            // to the next.
            float* row = target.rows + target.first + j;
            for ( int64_t done = 0; done < npoints; )
            {
                const int64_t part = std::min<int64_t>( npoints - done, FilterIoFileReader::Chunk );
                if ( !file.readValues( precision, m_chunk.data(), part, done ) ) return false;
                WidenRange( m_chunk.data(), part, lo[size_t( j )], hi[size_t( j )] );
                for ( int64_t i = 0; i < part; ++i, row += stride ) *row = m_chunk[size_t( i )];
                done += part;
            }
        }
    }
    // target.min decides for both arrays, so min and max must be given together. A block without
    // points gets 0 to 0 instead of the inverted start values.
    for ( int32_t j = 0; target.min && j < count; ++j )
    {
        target.min[j] = npoints > 0 ? lo[size_t( j )] : 0.0f;
        target.max[j] = npoints > 0 ? hi[size_t( j )] : 0.0f;
    }
    return true;
}

void Plot3dDataSet::release()
{
    blocks.clear();
    solution.clear();
    solution_offsets.clear();
    function.clear();
    function_offsets.clear();
    has_box = false;
    // read_grid comes through here as well, so nsteps has to be set after the grid is read and
    // before the headers of several steps are checked.
    nsteps = 0;
    // clear would keep the capacity; swapping with an empty vector gives the memory back.
    std::vector<float>().swap( m_chunk );
}

} // end of namespace filter
} // end of namespace glim
