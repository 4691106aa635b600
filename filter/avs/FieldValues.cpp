/*
 * Reads the values of one step of a structured field into the model, interleaved by node, and
 * records each kind's lowest and highest value. One path takes a whole step from its own file; the
 * other walks the value files listed in the field header, one handle per kind. Those handles stay
 * in the model between calls, and m_last_step holds the step index they have reached, so the two
 * must change together. Both paths first go through the same check of array sizes.
 */
#include "filter/avs/FieldFiles.h"
#include "filter/avs/FilterIoAvs.h"
#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <string>

namespace glim
{
namespace filter
{

namespace
{

// The values and the value ranges of step index s hold every node and kind.
bool StepArrays( GlimFilterInfo& info, int64_t s )
{
    const int64_t n = info.m_nnodes, K = info.m_nkinds;
    // K is known to be at least 1 before it divides, and the division keeps n * K below from
    // overflowing.
    if ( n < 1 || K < 1 || s < 0 || n > std::numeric_limits<int64_t>::max() / K )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "No values of step index %" PRId64 " are read for %" PRId64 " nodes and %" PRId64 " kinds.\n",
                         s, n, K );
        return false;
    }
    if ( info.m_values.size() < static_cast<size_t>( n * K ) && !info.m_values.allocate( n * K ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(values).\n" );
        return false;
    }
    // Ranges take K slots per step and must have been sized beforehand: with K = 3, step index 2
    // needs 9 slots and owns 6 to 8.
    const size_t ranges = static_cast<size_t>( ( s + 1 ) * K );
    if ( info.m_value_max.size() < ranges || info.m_value_min.size() < ranges )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The value ranges of the model do not cover step index %" PRId64 ".\n", s );
        return false;
    }
    return true;
}

// Needs at least one node, which StepArrays has ensured, as the first value seeds both bounds.
void SetRange( GlimFilterInfo& info, const float* values, int64_t slot )
{
    float lo = values[0], hi = values[0];
    for ( int64_t i = 1; i < info.m_nnodes; ++i )
    {
        lo = std::min( lo, values[i] );
        hi = std::max( hi, values[i] );
    }
    info.m_value_max[size_t( slot )] = hi;
    info.m_value_min[size_t( slot )] = lo;
}

} // end of namespace

// Resetting the index to -1 makes the next read_variables_3 begin at step index 0, matching the
// closed files.
void FilterIoAvs::close_value_files()
{
    for ( FilterFile& file : info->m_value_files ) file.close();
    info->m_last_step = -1;
}

int32_t FilterIoAvs::read_variables_per_step( int32_t step )
{
    if ( !this->ready() ) return 255;
    const FilterParam& p = *info->param;
    const int64_t n = info->m_nnodes;
    if ( info->m_nkinds != 1 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "A per-step value file holds one value per node; the field has %d.\n", info->m_nkinds );
        return 255;
    }
    // Step numbers become indices here: with start_step 10, step 12 is index 2, and step 9 gives
    // -1 and is refused.
    if ( !StepArrays( *info, int64_t( step ) - p.start_step ) ) return 255;
    const std::optional<std::string> path = p.stepFileName( step );
    FilterFile file;
    if ( !path || !file.open( *path, "rb" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not open %s.\n", path ? path->c_str() : p.format.c_str() );
        return 255;
    }
    // Three 80-byte records, an integer and a record ahead of the values.
    int64_t got = 0;
    // The head is read only to get past it. A file shorter than this leaves got at 0 and fails the
    // count test below, since n is at least 1.
    unsigned char head[244];
    if ( std::fread( head, 1, sizeof head, file.get() ) == sizeof head )
        got = ReadFieldBinary( file.get(), FieldType(), 1, n, info->m_big_endian != 0, p.blocksize, info->m_values.get() );
    if ( got != n )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "[FilterIoAvs::read_variables_per_step] read error %d != %d .\n", int( got ), int( n ) );
        return 255;
    }
    SetRange( *info, info->m_values.get(), step - p.start_step );
    return 0;
}

int32_t FilterIoAvs::read_variables_3( int32_t s )
{
    if ( !this->ready() ) return 255;
    const FilterParam& p = *info->param;
    const int64_t n = info->m_nnodes;
    const int32_t K = info->m_nkinds;
    if ( s < 0 || static_cast<size_t>( s ) >= p.stepf.size() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Step index %d is not among the %zu steps of the field header.\n", s, p.stepf.size() );
        return 255;
    }
    if ( !StepArrays( *info, s ) ) return 255;
    if ( info->m_value_files.size() < size_t( K ) ) info->m_value_files.resize( size_t( K ) );
    // An earlier step is read from the top of its files: the kept files are past it.
    if ( s <= info->m_last_step ) this->close_value_files();
    // With m_last_step 1 and s = 4, indices 2 and 3 are passed over and 4 is stored; after a close
    // this starts at 0.
    const int32_t first = info->m_last_step + 1;
    // Checked for every step on the way before any file moves, so this failure leaves handles and
    // m_last_step in agreement.
    for ( int32_t e = first; e <= s; ++e )
        if ( p.stepf[size_t( e )].value.size() < size_t( K ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Step index %d of the field header lists %zu value files for %d kinds.\n", e,
                             p.stepf[size_t( e )].value.size(), K );
            return 255;
        }
    // Holds one kind at a time, because a record's values are consecutive while m_values
    // interleaves the kinds.
    FilterArray<float> buffer;
    if ( !buffer.allocate( n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(values).\n" );
        return 255;
    }
    FieldType type;
    // Text records do not need the type. A binary record of the wanted step with an unknown type
    // leaves got at 0 and fails.
    const bool known = ValueType( p.data, type );
    const int64_t size = known ? type.size : 1;
    for ( int32_t k = 0; k < K; ++k )
        for ( int32_t e = first; e <= s; ++e )
        {
            const StepFileRecord& r = p.stepf[size_t( e )].value[size_t( k )];
            FilterFile& file = info->m_value_files[size_t( k )];
            const std::string path = p.in_dir + "/" + r.fname;
            const bool text = IsTextRecord( r );
            if ( !OpenRecordFile( file, path, r ) )
            {
                // Some kinds may already have advanced, so m_last_step no longer fits all handles;
                // closing them all restores a common start.
                this->close_value_files();
                return 255;
            }
            int64_t got = 0;
            if ( text )
            {
                FieldTextReader reader( file.get() );
                // Numbers of an earlier step are counted but not stored, hence the null target.
                got = reader.numbers( r.offset, r.stride, n, e == s ? buffer.get() : nullptr );
                if ( got != n )
                    GLIM_FILTER_LOG( FilterLogger::Error, "The text value file %s holds %" PRId64 " of the %" PRId64 " values of a step.\n",
                                     path.c_str(), got, n );
            }
            else if ( e < s )
            {
                int64_t bytes = 0;
                // With 4-byte values, n = 1000 and a skip of 16, this moves 4016 bytes on. An
                // overflowing sum counts as a failed read.
                got = !__builtin_mul_overflow( size, n, &bytes ) && !__builtin_add_overflow( bytes, int64_t( r.skip ), &bytes ) &&
                              SkipForward( file.get(), bytes )
                          ? n
                          : 0;
            }
            else if ( known && SkipForward( file.get(), r.skip ) )
                got = ReadFieldBinary( file.get(), type, 1, n, info->m_big_endian != 0, p.blocksize, buffer.get() );
            if ( got != n )
            {
                if ( !text )
                    GLIM_FILTER_LOG( FilterLogger::Error, "[FilterIoAvs::read_variables_3] read error %d != %d .\n", int( got ), int( n ) );
                this->close_value_files();
                return 255;
            }
            if ( e == s )
            {
                // Slot example: K = 3, s = 2 and k = 1 give 7.
                SetRange( *info, buffer.get(), int64_t( k ) + int64_t( K ) * s );
                // Kind k of node i lands at i * K + k, so with K = 3 kind 1 fills 1, 4, 7 and so
                // on.
                float* row = info->m_values.get() + k;
                for ( int64_t i = 0; i < n; ++i, row += K ) *row = buffer[size_t( i )];
            }
            if ( r.close == 1 ) file.close();
        }
    // Set only once every kind has reached s, since the next call continues all files from here.
    info->m_last_step = s;
    return 0;
}

} // end of namespace filter
} // end of namespace glim
