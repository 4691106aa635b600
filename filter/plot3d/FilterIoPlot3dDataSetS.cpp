/*
 * Loads PLOT3D solution files, where each block is a record of four numbers followed by a record
 * of five arrays. The header pass derives the byte offset of each block from the grid's point
 * counts; a block load checks its own step's file again, goes to the block and reads both records.
 * The grid and then the headers must have been read first.
 */
#include "filter/plot3d/FilterIoPlot3dDataSet.h"

#include "filter/log/FilterLogger.h"

#include <cinttypes>

namespace glim
{
namespace filter
{

int32_t Plot3dDataSet::read_solution_headers( const FilterParam& param, const Plot3dSection& section )
{
    const int32_t N = this->blockCount();
    std::vector<int32_t> table;
    FilterIoFileReader file;
    if ( !this->readStepHeaders( param, section, 3, table, "solution", file ) ) return 255;

    const int32_t size = Plot3dNumberSize( section.precision );
    const bool markers = section.binary != 0 && section.use_bytecount != 0;
    solution.assign( size_t( N ), Plot3dSolutionBlock() );
    solution_offsets.assign( size_t( N ), 0 );
    int64_t offset = Plot3dHeaderBytes( section, N, 3 );
    for ( int32_t b = 0; b < N; ++b )
    {
        Plot3dSolutionBlock& block = solution[size_t( b )];
        for ( int a = 0; a < 3; ++a ) block.dims[a] = table[size_t( b ) * 3 + a];
        block.npoints = blocks[size_t( b )].npoints;
        solution_offsets[size_t( b )] = offset;
        // Four header numbers and five arrays, in two records with 8 bytes of markers each: 1000
        // points of 4 bytes take 5004 * 4 + 16 = 20032 bytes.
        offset += ( 5 * block.npoints + 4 ) * size + ( markers ? 16 : 0 );
    }
    if ( !FileHolds( file, section, offset ) ) return 255;
    return 0;
}

int32_t Plot3dDataSet::read_solution_block( const FilterParam& param, const Plot3dSection& section, int64_t s, int32_t b,
                                            const Plot3dBlockTarget& target )
{
    FilterLogger& log = FilterLogger::instance();
    if ( b < 0 || b >= this->blockCount() || size_t( b ) >= solution.size() ) return 255;
    std::vector<int32_t> table;
    FilterIoFileReader file;
    if ( !this->readHeader( file, Plot3dStepFileName( param, section, s ), section, 3, table, "solution" ) ) return 255;
    int64_t before = 0;
    // The four header numbers of earlier blocks count too: blocks of 10 and 20 points put 54 + 104
    // = 158 numbers before block 2.
    for ( int32_t e = 0; e < b; ++e ) before += 4 + 5 * solution[size_t( e )].npoints;
    if ( !this->goToBlock( file, solution_offsets[size_t( b )], before, section.precision ) ) return 255;
    Plot3dSolutionBlock& block = solution[size_t( b )];
    float header[4] = { 0, 0, 0, 0 };
    if ( !file.openRecord() || !file.readValues( section.precision, header, 4 ) || !file.closeRecord() )
    {
        log.log( FilterLogger::Error, "Failed to read solution block header (mach,alpha,reyn,time\n" );
        return 255;
    }
    // These describe the step last loaded for the block, and they are already replaced if reading
    // the arrays then fails.
    block.mach = header[0];
    block.alpha = header[1];
    block.reyn = header[2];
    block.time = header[3];
    if ( !file.openRecord() || !this->readColumns( file, section.precision, block.npoints, 5, target ) || !file.closeRecord() )
    {
        log.log( FilterLogger::Error, "Failed to read solution block data\n" );
        return 255;
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
