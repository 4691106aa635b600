// PLOT3D files built byte by byte: record framing, block offsets, the checks against the grid and
// the conversion of the smallest grid.
#include "filter/driver/GlimFilter.h"
#include "filter/plot3d/FilterIoFileReader.h"
#include "filter/plot3d/FilterIoPlot3d.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/plot3d/Plot3dFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace glim::filter;
using plot3d_test::Bytes;

namespace
{

using Dims = std::array<int32_t, 3>;

// The product is taken in 32 bits, which is ample for the few points of these grids.
int32_t Points( const Dims& d ) { return d[0] * d[1] * d[2]; }

// Files of a few blocks with markers (unless said), a block count and numbers that count up.
struct Layout
{
    // The order of these four fields matters: BrokenGridsFailWithTheirRecords builds layouts by
    // position, as bytes, markers, dbl, dims.
    Bytes bytes;
    bool markers = true;
    bool dbl = true;
    std::vector<Dims> dims = { Dims{ 2, 2, 2 }, Dims{ 2, 2, 2 } };

    // The dimensions of all blocks share one record. A function file adds its variable count after
    // each block's three numbers, passed as extra; a negative extra adds nothing. Two blocks
    // therefore take 24 bytes of payload without it and 32 with it.
    std::string table( int32_t extra = -1 ) const
    {
        std::vector<int32_t> t;
        for ( const Dims& d : dims )
        {
            t.insert( t.end(), d.begin(), d.end() );
            if ( extra >= 0 ) t.push_back( extra );
        }
        return bytes.record( bytes.ints( t ), markers );
    }
    // One int in a record of its own: 12 bytes with markers, 4 without.
    std::string count( int32_t n ) const { return bytes.record( bytes.ints( { n } ), markers ); }
    std::vector<double> run( int64_t n, double from ) const
    {
        std::vector<double> v( static_cast<size_t>( n ) );
        for ( int64_t i = 0; i < n; ++i ) v[size_t( i )] = from + double( i );
        return v;
    }
    // Each block's coordinates are one record, x of all points first, then y, then z, and they
    // start again from 0. A block of 2 x 2 x 2 has x 0..7, y 8..15 and z 16..23.
    std::string grid() const
    {
        std::string s = this->count( int32_t( dims.size() ) ) + this->table();
        for ( const Dims& d : dims ) s += bytes.record( bytes.reals( this->run( 3 * Points( d ), 0 ), dbl ), markers );
        return s;
    }
    // blocks_said goes into the count record alone, while the table and the data follow dims, so a
    // wrong count can be written over otherwise consistent blocks. Each block has two records:
    // four header numbers, then five variables of all points, one variable after another from 100.
    std::string solution( int32_t blocks_said ) const
    {
        std::string s = this->count( blocks_said ) + this->table();
        for ( const Dims& d : dims )
        {
            s += bytes.record( bytes.reals( { 0.5, 1, 2, 3 }, dbl ), markers );
            s += bytes.record( bytes.reals( this->run( 5 * Points( d ), 100 ), dbl ), markers );
        }
        return s;
    }
    // Unlike a solution, a block here is a single record without header numbers. Variable v of
    // point i is 1000 + v * points + i.
    std::string function( int32_t nvars ) const
    {
        std::string s = this->count( int32_t( dims.size() ) ) + this->table( nvars );
        for ( const Dims& d : dims ) s += bytes.record( bytes.reals( this->run( nvars * Points( d ), 1000 ), dbl ), markers );
        return s;
    }
};

// Shared steps of the tests. The data files have to be written before the reader is set up or a
// conversion is run, because both read the headers from the test directory. setUpFiles always
// writes the same two names, case.conf and case.param, so a later call replaces the earlier
// configuration.
class Plot3dFilesTest : public FilterLogFixture
{
protected:
    // A configuration of the sections given (each "prefix.suffix"), binary double with markers
    // unless `extra` lines say otherwise, and a parameter file for steps first..last.
    std::string setUpFiles( const std::string& extra, bool solution, bool function, int first = 0, int last = 0 )
    {
        std::string conf = "coordinate_file_prefix=g\ncoordinate_file_suffix=xyz\ncoordinate_read_mode=Binary\n";
        if ( solution ) conf += "solution_file_prefix=q\nsolution_file_suffix=bin\nsolution_read_mode=Binary\n";
        if ( function ) conf += "function_file_prefix=f\nfunction_file_suffix=fun\nfunction_read_mode=Binary\n";
        // The extra lines come last so that they can override the ones above, as
        // "coordinate_read_mode=ascii" does with Binary.
        this->write( "case.conf", conf + extra );
        return this->write( "case.param", "in_dir=" + m_dir + "\nplot3d_config_file=case.conf\nstart_step=" + std::to_string( first ) +
                                              "\nend_step=" + std::to_string( last ) + "\n" );
    }

    // The reader set up on the parameter file: 0, or its failure.
    int32_t setUpReader( const std::string& param, GlimFilterInfo& info, FilterIoPlot3d& reader )
    {
        EXPECT_EQ( read_filter_param( param, *info.param ), 0 );
        reader.info = &info;
        return reader.read_plot3d_setup();
    }
};

} // end of namespace

// The smallest grid: records of 12, 20 and 200 bytes, one result of 8 nodes and one hexahedron.
TEST_F( Plot3dFilesTest, ASingleDoubleBlockWithMarkersConvertsIntoOneHexahedron )
{
    Layout l;
    l.dims = { Dims{ 2, 2, 2 } };
    const std::string grid = l.grid();
    // With 4-byte markers on both sides: the count is 4 + 4 + 4, the table 4 + 12 + 4 and the
    // coordinates 4 + 24 * 8 + 4.
    ASSERT_EQ( grid.size(), 12u + 20u + 200u );
    this->write( "g.xyz", grid );
    this->write( "f.fun", l.function( 1 ) );
    const std::string param = this->setUpFiles( "", false, true );
    GlimFilter filter;
    filter.info->param->division_type = 1;
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    ASSERT_EQ( filter.results.size(), 1u );
    EXPECT_EQ( filter.results[0]->m_nnodes, 8 );
    EXPECT_EQ( filter.results[0]->m_nelements, 1 );
    EXPECT_EQ( filter.results[0]->m_nkinds, 1 );
    EXPECT_EQ( filter.results[0]->m_value_min[0], 1000.0f );
    EXPECT_EQ( filter.results[0]->m_value_max[0], 1007.0f );
    // Three coordinates for each of the 8 nodes.
    EXPECT_EQ( filter.results[0]->m_gathered_ncoords, 24 );
}

// Checks the offsets kept by the reader against sums done by hand, then the values that are read
// from them.
TEST_F( Plot3dFilesTest, BinaryBlocksAreEnteredAtTheirOffsets )
{
    Layout l;
    this->write( "g.xyz", l.grid() );
    this->write( "q.bin", l.solution( 2 ) );
    this->write( "f.fun", l.function( 2 ) );
    GlimFilterInfo info;
    FilterIoPlot3d reader( &info );
    ASSERT_EQ( this->setUpReader( this->setUpFiles( "", true, true ), info, reader ), 0 ) << this->errorLog();
    // The count record takes 12 bytes and the table 4 + 24 + 4 = 32, so block 0 starts at 44. Its
    // header record takes 4 + 32 + 4 = 40 and its variables 4 + 5 * 8 * 8 + 4 = 328, which puts
    // block 1 at 44 + 368 = 412.
    EXPECT_EQ( reader.data.solution_offsets, ( std::vector<int64_t>{ 44, 412 } ) );
    EXPECT_EQ( reader.data.function_offsets, ( std::vector<int64_t>{ 12 + 16 * 2 + 8, 52 + 2 * 8 * 8 + 8 } ) );
    EXPECT_EQ( info.m_nblocks, 2 );
    std::vector<plot3d_test::BlockRead> blocks;
    ASSERT_TRUE( plot3d_test::ReadBlocks( info, 0, blocks ) ) << this->errorLog();
    // Block 1's row 3: five solution values, then two function values.
    const std::vector<float>& v = blocks[1].values;
    ASSERT_EQ( blocks[1].kinds, 7 );
    // Rows hold all slots of one point. Point 3 has 100 + 3 in the first solution variable and 8
    // more in each next one, as a block has 8 points; the function variables likewise start at
    // 1000 + 3.
    const float row3[7] = { 103, 111, 119, 127, 135, 1003, 1011 };
    for ( int k = 0; k < 7; ++k ) EXPECT_EQ( v[3 * 7 + k], row3[k] ) << k;
    // Slot 6 is the second function variable, whose 8 values run from 1000 + 8 to 1000 + 15.
    EXPECT_EQ( blocks[1].min[6], 1008.0f );
    EXPECT_EQ( blocks[1].max[6], 1015.0f );
}

// Files that do not fit the grid or the configuration fail with a record, never with a guess.
TEST_F( Plot3dFilesTest, FilesThatDisagreeWithTheGridFail )
{
    Layout l;
    Layout other = l;
    // Block 0 still agrees with the grid, so the failure has to name block 1.
    other.dims[1] = Dims{ 2, 2, 3 };
    struct Case
    {
        const char* name;
        std::string solution;
        std::string function;
        std::string extra;
        const char* record;
    };
    // The grid always has two blocks of 2 x 2 x 2. The short solution is cut to 400 bytes of the
    // 780 it needs: 12 for the count, 32 for the table and 368 for each block.
    const Case cases[] = {
        { "block count", l.solution( 3 ), "", "", "ERROR: Number of blocks not matching: 2 != 3 \n" },
        { "solution dimensions", other.solution( 2 ), "", "", "Block 1 of the solution file " },
        { "function dimensions", "", other.function( 1 ), "", "Block 1 of the function file " },
        { "fewer solution variables", l.solution( 2 ), "", "solution_num_vars=4\n",
          "A PLOT3D solution holds 5 variables, not the 4 of solution_num_vars.\n" },
        { "more solution variables", l.solution( 2 ), "", "solution_num_vars=2000000000\n",
          "A PLOT3D solution holds 5 variables, not the 2000000000 of solution_num_vars.\n" },
        { "short solution", l.solution( 2 ).substr( 0, 400 ), "", "", "its blocks need 780.\n" },
        // The leading record length is taken for the count.
        { "markers said but absent", l.solution( 2 ), "", "solution_mode_usebytecount=0\n",
          "ERROR: Number of blocks not matching: 2 != 4 \n" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        // Records of the previous case must go first, or they could satisfy the search below.
        std::remove( this->path( "error.0000" ).c_str() );
        this->write( "g.xyz", l.grid() );
        // A file left by an earlier case does not matter, since the configuration names only the
        // sections that this case fills.
        if ( !c.solution.empty() ) this->write( "q.bin", c.solution );
        if ( !c.function.empty() ) this->write( "f.fun", c.function );
        GlimFilterInfo info;
        FilterIoPlot3d reader( &info );
        EXPECT_EQ( this->setUpReader( this->setUpFiles( c.extra, !c.solution.empty(), !c.function.empty() ), info, reader ), 255 );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
        // The conversion fails as a whole.
        GlimFilter filter;
        filter.info->param->division_type = 1;
        // Reuses the case.param that setUpFiles wrote for the reader above, so it has to come
        // after that call.
        EXPECT_EQ( filter.loadGlimFilter( this->path( "case.param" ).c_str() ), 255 );
        EXPECT_TRUE( filter.results.empty() );
    }
}

// Each case breaks the grid file or misstates its layout; the setup must return 255, leave the
// expected record and keep no blocks.
TEST_F( Plot3dFilesTest, BrokenGridsFailWithTheirRecords )
{
    Layout l;
    const std::string grid = l.grid();
    Layout text_layout;
    struct Case
    {
        const char* name;
        std::string grid;
        std::string extra;
        const char* record;
    };
    // In the first case six ints make 24 bytes but the leading marker says 20. Where the first
    // block's blanking is absent, its coordinates start at 44 + 4 = 48 and end at 48 + 192 = 240,
    // as the marker says; reading 8 blanking ints of 4 bytes goes on to 272, into the next block.
    // 65536 x 65536 x 2 is 2^33 points, too many for 32 bits. The cut text holds 3 of the 24
    // numbers of its first block.
    const Case cases[] = {
        { "record length 4 short", l.count( 2 ) + l.bytes.record( l.bytes.ints( { 2, 2, 2, 2, 2, 2 } ), true, -4 ), "",
          "Incorrect FBLOCK size, verify _mode_usebytecount settings\n" },
        { "coordinates cut", grid.substr( 0, grid.size() - 50 ), "", "Failed to read coordinates\n" },
        { "blanking absent", Layout{ l.bytes, true, true, { Dims{ 2, 2, 2 } } }.grid(), "coordinate_mode_iblanks=1\n",
          "Failed to read Iblank information\n" },
        { "blanking of the first block absent", Layout{ l.bytes, true, true, { Dims{ 2, 2, 2 }, Dims{ 2, 2, 3 } } }.grid(),
          "coordinate_mode_iblanks=1\n", "##ERROR: !! FBLOCK: SIZE INCORRECT !!( End at 272, but expected:240)\n" },
        { "count beyond the file", l.count( 1000000000 ) + l.table() , "", "names 1000000000 blocks" },
        { "negative dimension", l.count( 1 ) + l.bytes.record( l.bytes.ints( { 2, -2, 2 } ), true ), "", "has 2 x -2 x 2 points" },
        { "dimensions beyond 32-bit nodes", l.count( 1 ) + l.bytes.record( l.bytes.ints( { 65536, 65536, 2 } ), true ), "",
          "has 65536 x 65536 x 2 points" },
        { "no block count", grid, "coordinate_mode_useblockcount=0\n", "Incorrect FBLOCK size" },
        { "text cut", "2\n2 2 2 2 2 2\n1 2 3", "coordinate_read_mode=ascii\n",
          "##ERROR: filter_io_readBuffer - Expected 24 objects of size 8, but was only able to read 3 \n" },
        // Blanks enough for the numbers asked, but the file ends: a failure, not zeros.
        { "text cut after the first array", "1\n2 2 2\n1 2 3 4 5 6 7 8" + std::string( 40, ' ' ), "coordinate_read_mode=ascii\n",
          "##WARN: break at index 0 in filter_io_readBuffer_ASCII\n" },
        { "text word", "1\n2 2 2\n1 2 3 x 5 6 7 8" + std::string( 40, ' ' ), "coordinate_read_mode=ascii\n",
          "##WARN: break at index 3 in filter_io_readBuffer_ASCII\n" },
        { "text count", "two\n", "coordinate_read_mode=ascii\n", "##ERROR: readTuple - Expected 1 object of type %d" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        std::remove( this->path( "error.0000" ).c_str() );
        this->write( "g.xyz", c.grid );
        GlimFilterInfo info;
        FilterIoPlot3d reader( &info );
        EXPECT_EQ( this->setUpReader( this->setUpFiles( c.extra, false, false ), info, reader ), 255 );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
        // A failed setup leaves no blocks behind, even where the headers were good and only the
        // coordinates were cut.
        EXPECT_TRUE( reader.data.blocks.empty() );
    }
    GlimFilterInfo info;
    FilterIoPlot3d reader( &info );
    // Replaces only the configuration; the case.param written in the last round of the loop still
    // points to it.
    this->write( "case.conf", "solution_file_prefix=q\n" );
    ASSERT_EQ( read_filter_param( this->path( "case.param" ), *info.param ), 0 );
    EXPECT_EQ( reader.read_plot3d_setup(), 255 );
    EXPECT_NE( this->errorLog().find( "Cannot work without a coordinate data file\n" ), std::string::npos );
    // A reader without an info must fail with a record instead of reaching through the null
    // pointer.
    FilterIoPlot3d unbound( nullptr );
    EXPECT_EQ( unbound.read_plot3d_setup(), 255 );
    EXPECT_NE( this->errorLog().find( "Could not read plot3d config.\n" ), std::string::npos );
}

// The step argument is an index counted from start_step, not the step number itself.
TEST_F( Plot3dFilesTest, StepFilesAreNamedFromPrefixStepAndSuffix )
{
    FilterParam param;
    param.in_dir = ".";
    Plot3dSection section;
    section.reset( Plot3dSection::Solution );
    std::snprintf( section.file_prefix, sizeof section.file_prefix, "q" );
    std::snprintf( section.file_suffix, sizeof section.file_suffix, "bin" );
    // With a single step the name carries no number.
    param.start_step = param.end_step = 0;
    EXPECT_EQ( Plot3dStepFileName( param, section, 0 ), "./q.bin" );
    param.start_step = 3;
    param.end_step = 5;
    // Index 1 from start step 3 is step 4, written with six digits.
    EXPECT_EQ( Plot3dStepFileName( param, section, 1 ), "./q000004.bin" );
}

// With the block-count flag every step's file must be there when the headers are read.
TEST_F( Plot3dFilesTest, EveryStepFileIsCheckedWhenTheHeadersAreRead )
{
    Layout l;
    this->write( "g.xyz", l.grid() );
    this->write( "q000001.bin", l.solution( 2 ) );
    GlimFilterInfo info;
    FilterIoPlot3d reader( &info );
    // Steps 1 to 2 are configured but only the file of step 1 exists, so the setup itself fails,
    // before any values are asked for.
    EXPECT_EQ( this->setUpReader( this->setUpFiles( "", true, false, 1, 2 ), info, reader ), 255 );
    EXPECT_NE( this->errorLog().find( "##filter_io_reader cannot open data file " + m_dir + "/q000002.bin \n" ), std::string::npos )
        << this->errorLog();
    EXPECT_NE( this->errorLog().find( "Failed to open solution step file\n" ), std::string::npos );
    this->write( "q000002.bin", l.solution( 2 ) );
    // The same reader and info are set up again after the failure, so nothing left from the first
    // attempt may get in the way.
    EXPECT_EQ( this->setUpReader( this->path( "case.param" ), info, reader ), 0 ) << this->errorLog();
}

// A field type other than irregular keeps the box of all blocks while the blocks are set up; the
// conversion is the same.
TEST_F( Plot3dFilesTest, AnyFieldTypeConvertsTheBlocksWithTheirPoints )
{
    Layout l;
    l.dims = { Dims{ 2, 2, 2 }, Dims{ 3, 2, 2 } };
    this->write( "g.xyz", l.grid() );
    this->write( "f.fun", l.function( 1 ) );
    for ( const char* type : { "irregular", "curvilinear" } )
    {
        SCOPED_TRACE( type );
        const std::string param = this->setUpFiles( std::string( "coordinate_field_type=" ) + type + "\n", false, true );
        GlimFilter filter;
        filter.info->param->division_type = 1;
        ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        ASSERT_EQ( filter.results.size(), 2u );
        const GlimFilterInfo& r = *filter.results[1];
        // 3 x 2 x 2 points make 12 nodes and 2 x 1 x 1 cells.
        EXPECT_EQ( r.m_nnodes, 12 );
        EXPECT_EQ( r.m_nelements, 2 );
        // Block 1's points count on from 0: x 0..11, y 12..23, z 24..35.
        EXPECT_EQ( r.m_out_min[0], 0.0f );
        EXPECT_EQ( r.m_out_max[0], 11.0f );
        // This tells the block's own box from one around both blocks: block 0 has z 16..23, so a
        // common box would start at 16.
        EXPECT_EQ( r.m_out_min[2], 24.0f );
        EXPECT_EQ( r.m_out_max[2], 35.0f );
        EXPECT_EQ( r.m_value_min[0], 1000.0f );
        EXPECT_EQ( r.m_value_max[0], 1011.0f );
    }
}

// A step load reads the headers again and refuses files that no longer fit the converted block.
TEST_F( Plot3dFilesTest, AStepOfFilesThatChangedSinceTheConversionFails )
{
    Layout l;
    this->write( "g.xyz", l.grid() );
    this->write( "f.fun", l.function( 2 ) );
    const std::string param = this->setUpFiles( "", false, true );
    GlimFilter filter;
    filter.info->param->division_type = 1;
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    // The filter holds its info as a raw pointer, so the old one is deleted before it is
    // overwritten, and release() hands over the converted block without leaving a second owner.
    delete filter.info;
    filter.info = filter.results[1].release();
    ASSERT_EQ( filter.readStepValue( 0, 0, 0 ), 0 ) << this->errorLog();
    EXPECT_EQ( filter.info->m_nvalues, 16 );
    // Here the values lie variable after variable, not in rows by point: index 8 is variable 1 of
    // point 0, hence 1000 + 8. In rows it would be point 4 of variable 0, 1004.
    EXPECT_EQ( filter.info->m_values[8], 1008.0f );
    // The grid stays as it was and only the variable count goes from 2 to 3, which is enough for
    // the step to be refused.
    this->write( "f.fun", l.function( 3 ) );
    EXPECT_EQ( filter.readStepValue( 0, 0, 0 ), 255 );
    // The values of the earlier successful read are dropped, so they cannot be taken for those of
    // the failed one.
    EXPECT_TRUE( filter.info->m_values.empty() );
    EXPECT_NE( this->errorLog().find( "Block 1 of the PLOT3D files has 8 points and 3 values a point; it was converted with 8 and 2.\n" ),
               std::string::npos )
        << this->errorLog();
}
