/*
 * Loads PLOT3D function files, in which each block brings its own number of variables. The header
 * pass turns the table of step 0 into variable counts and byte offsets; a block load opens the
 * file of its own step, checks that the counts are still the same and reads the arrays at the
 * stored offset. The grid must be read before the headers, and the headers before a block.
 */
#include "filter/plot3d/FilterIoPlot3dDataSet.h"

#include "filter/log/FilterLogger.h"

#include <cinttypes>
#include <climits>

namespace glim
{
namespace filter
{

int32_t Plot3dDataSet::read_function_headers( const FilterParam& param, const Plot3dSection& section )
{
    FilterLogger& log = FilterLogger::instance();
    const int32_t N = this->blockCount();
    std::vector<int32_t> table;
    FilterIoFileReader file;
    if ( !this->readStepHeaders( param, section, 4, table, "function", file ) ) return 255;

    const int32_t size = Plot3dNumberSize( section.precision );
    const bool markers = section.binary != 0 && section.use_bytecount != 0;
    function.assign( size_t( N ), Plot3dFunctionBlock() );
    function_offsets.assign( size_t( N ), 0 );
    int64_t offset = Plot3dHeaderBytes( section, N, 4 );
    for ( int32_t b = 0; b < N; ++b )
    {
        Plot3dFunctionBlock& block = function[size_t( b )];
        for ( int a = 0; a < 3; ++a ) block.dims[a] = table[size_t( b ) * 4 + a];
        block.nvars = table[size_t( b ) * 4 + 3];
        // read_grid holds the points to INT32_MAX. With at most INT32_MAX / 2 variables the
        // product below stays under 2^61 and cannot overflow.
        block.npoints = blocks[size_t( b )].npoints;
        // The variables of a block become value slots; their count must leave room for the rest.
        if ( block.nvars < 0 || block.nvars > INT32_MAX / 2 || block.npoints * block.nvars > file.numbersLeft( section.precision ) )
        {
            log.log( FilterLogger::Error, "Block %d of the function file %s has %d variables, which the file cannot hold.\n", b,
                     file.name().c_str(), block.nvars );
            return 255;
        }
        // Taken before the block's own size is added, so it points at the record's opening marker,
        // which openRecord expects.
        function_offsets[size_t( b )] = offset;
        // 1000 points with 3 variables of 4 bytes take 12000 bytes, or 12008 with markers.
        offset += block.npoints * block.nvars * size + ( markers ? 8 : 0 );
    }
    if ( !FileHolds( file, section, offset ) ) return 255;
    return 0;
}

int32_t Plot3dDataSet::read_function_block( const FilterParam& param, const Plot3dSection& section, int64_t s, int32_t b,
                                            const Plot3dBlockTarget& target )
{
    FilterLogger& log = FilterLogger::instance();
    // The size test also refuses a call made before read_function_headers has filled the table.
    if ( b < 0 || b >= this->blockCount() || size_t( b ) >= function.size() ) return 255;
    std::vector<int32_t> table;
    FilterIoFileReader file;
    if ( !this->readHeader( file, Plot3dStepFileName( param, section, s ), section, 4, table, "function" ) ) return 255;
    int64_t before = 0;
    // Runs over all blocks, not just those before b: offsets from step 0 fit this file only while
    // the counts agree. before adds up the numbers a text file has to skip.
    for ( int32_t e = 0; e < this->blockCount(); ++e )
    {
        // Every step holds the variables the first one announced.
        if ( table[size_t( e ) * 4 + 3] != function[size_t( e )].nvars )
        {
            log.log( FilterLogger::Error, "Block %d of the function file %s has %d variables, the first step %d.\n", e,
                     file.name().c_str(), table[size_t( e ) * 4 + 3], function[size_t( e )].nvars );
            return 255;
        }
        if ( e < b ) before += function[size_t( e )].npoints * function[size_t( e )].nvars;
    }
    if ( !this->goToBlock( file, function_offsets[size_t( b )], before, section.precision ) ) return 255;
    const Plot3dFunctionBlock& block = function[size_t( b )];
    log.log( FilterLogger::Information, "#### Read function block  %i step %i  into m_values[]\n", b, int( s ) );
    if ( !file.openRecord() || !this->readColumns( file, section.precision, block.npoints, block.nvars, target ) ||
         !file.closeRecord() )
    {
        log.log( FilterLogger::Error, "Failed to read function block\n" );
        return 255;
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
