// PLOT3D files written by a script from the format's record layout, read by our reader and by VTK's
// multi-block PLOT3D reader: both must see the same blocks, points and values.
#include "filter/driver/GlimFilter.h"
#include "filter/param/FilterParam.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/plot3d/Plot3dFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace glim::filter;
using plot3d_test::BlockRead;

namespace
{

const std::string Script = std::string( GLIM_TEST_DATA_DIR ) + "/filter_plot3d/plot3d_oracle.py";

bool VtkPython() { return std::system( "timeout 60 /usr/bin/python3 -c 'import vtk' >/dev/null 2>&1" ) == 0; }

// What VTK read, by step and block: dimensions and named arrays.
struct VtkBlock
{
    int dims[3] = { 0, 0, 0 };
    std::map<std::string, std::vector<double>> arrays;
};
using VtkRead = std::map<std::pair<int, int>, VtkBlock>;

VtkRead ReadVtkDump( const std::string& path )
{
    VtkRead read;
    std::ifstream in( path );
    std::string line;
    VtkBlock* block = nullptr;
    while ( std::getline( in, line ) )
    {
        std::istringstream words( line );
        std::string what;
        words >> what;
        if ( what == "block" )
        {
            int step = 0, b = 0;
            words >> step >> b;
            block = &read[{ step, b }];
            words >> block->dims[0] >> block->dims[1] >> block->dims[2];
        }
        else if ( what == "array" && block )
        {
            std::string name;
            size_t n = 0;
            words >> name >> n;
            std::vector<double>& values = block->arrays[name];
            values.resize( n );
            for ( double& v : values ) words >> v;
        }
    }
    return read;
}

// Agreement within single precision.
void ExpectSingle( float ours, double theirs, const std::string& what )
{
    EXPECT_NEAR( ours, theirs, 2e-7 * std::max( 1.0, std::fabs( theirs ) ) ) << what;
}

struct OracleCase
{
    const char* spec;
    int blocks;
};

class Plot3dOracleTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        if ( !VtkPython() ) GTEST_SKIP() << "VTK's Python bindings are not at /usr/bin/python3";
    }

    // Writes the cases and VTK's reading of them into the test directory.
    void writeCases( const std::vector<OracleCase>& cases )
    {
        std::string command = "timeout 120 /usr/bin/python3 " + Script + " " + m_dir;
        for ( const OracleCase& c : cases ) command += std::string( " '" ) + c.spec + "'";
        ASSERT_EQ( std::system( command.c_str() ), 0 ) << command;
    }

    static std::string NameOf( const char* spec ) { return std::string( spec ).substr( 5, std::string( spec ).find( ',' ) - 5 ); }
};

} // end of namespace

// Both precisions, markers on and off, both byte orders, text, block counts and blanking: every
// block's dimensions, points, Density, Momentum, StagnationEnergy and function values as VTK reads them.
TEST_F( Plot3dOracleTest, EveryEncodingReadsTheBlocksVtkReads )
{
    const std::vector<OracleCase> cases = {
        { "name=dm,double=1,markers=1", 2 },
        { "name=fm,double=0,markers=1", 2 },
        { "name=dn,double=1,markers=0", 2 },
        { "name=fnbig,double=0,markers=0,big=1", 2 },
        { "name=dmbig,double=1,markers=1,big=1,iblanks=1,steps=1-2", 2 },
        { "name=fmblank,double=0,markers=1,iblanks=1,nvars=3", 2 },
        { "name=single,blockcount=0,markers=1", 1 },
        { "name=singlebare,blockcount=0,markers=0,double=0,iblanks=1", 1 },
        { "name=text,binary=0,steps=1-2", 2 },
        { "name=textf,binary=0,double=0,iblanks=1,blocks=2x2x2/3x2x2/2x3x2", 3 },
        { "name=qonly,nvars=0", 2 },
        { "name=fonly,solution=0,nvars=3", 2 },
    };
    this->writeCases( cases );
    for ( const OracleCase& c : cases )
    {
        const std::string name = NameOf( c.spec );
        SCOPED_TRACE( name );
        const VtkRead vtk = ReadVtkDump( this->path( name + ".vtk.txt" ) );
        GlimFilterInfo info;
        ASSERT_EQ( read_filter_param( this->path( name + ".param" ), *info.param ), 0 );
        for ( int64_t step = info.param->start_step; step <= info.param->end_step; ++step )
        {
            std::vector<BlockRead> blocks;
            ASSERT_TRUE( plot3d_test::ReadBlocks( info, int32_t( step ), blocks ) ) << this->errorLog();
            ASSERT_EQ( int( blocks.size() ), c.blocks );
            for ( int b = 0; b < c.blocks; ++b )
            {
                SCOPED_TRACE( "step " + std::to_string( step ) + " block " + std::to_string( b ) );
                const auto found = vtk.find( { int( step ), b } );
                ASSERT_NE( found, vtk.end() );
                const VtkBlock& theirs = found->second;
                const BlockRead& ours = blocks[size_t( b )];
                for ( int a = 0; a < 3; ++a ) EXPECT_EQ( ours.dims[a], theirs.dims[a] );
                const size_t n = size_t( ours.dims[0] * ours.dims[1] * ours.dims[2] );
                const std::vector<double>& points = theirs.arrays.at( "Points" );
                ASSERT_EQ( points.size(), 3 * n );
                for ( size_t i = 0; i < 3 * n; ++i ) ExpectSingle( ours.coords[i], points[i], "point " + std::to_string( i ) );

                // Slots: Density, Momentum x, y, z, StagnationEnergy, then the function's variables.
                std::vector<std::pair<const std::vector<double>*, int>> slots; // array, component count
                const int32_t h = theirs.arrays.count( "Density" ) ? 5 : 0;
                if ( h )
                {
                    slots.push_back( { &theirs.arrays.at( "Density" ), 1 } );
                    for ( int k = 0; k < 3; ++k ) slots.push_back( { &theirs.arrays.at( "Momentum" ), 3 } );
                    slots.push_back( { &theirs.arrays.at( "StagnationEnergy" ), 1 } );
                }
                for ( int v = 0; theirs.arrays.count( "Function" + std::to_string( v ) ); ++v )
                    slots.push_back( { &theirs.arrays.at( "Function" + std::to_string( v ) ), 1 } );
                ASSERT_EQ( ours.kinds, int32_t( slots.size() ) );
                for ( size_t k = 0; k < slots.size(); ++k )
                {
                    const int component = slots[k].second == 3 ? int( k ) - 1 : 0;
                    double lo = INFINITY, hi = -INFINITY;
                    for ( size_t i = 0; i < n; ++i )
                    {
                        const double v = ( *slots[k].first )[i * slots[k].second + component];
                        lo = std::min( lo, v );
                        hi = std::max( hi, v );
                        ExpectSingle( ours.values[i * slots.size() + k], v, "slot " + std::to_string( k ) + " point " + std::to_string( i ) );
                    }
                    ExpectSingle( ours.min[k], lo, "minimum of slot " + std::to_string( k ) );
                    ExpectSingle( ours.max[k], hi, "maximum of slot " + std::to_string( k ) );
                }
            }
        }
    }
}

// The whole conversion: one result per block with its nodes, cells and ranges, and a step read again
// later from the files gives the values VTK reads, component after component.
TEST_F( Plot3dOracleTest, ConversionGivesOneResultPerBlockAndStepsReadAgain )
{
    const OracleCase c = { "name=conv,double=1,markers=1,big=1,steps=3-5,blocks=3x4x2/2x3x5", 2 };
    this->writeCases( { c } );
    const VtkRead vtk = ReadVtkDump( this->path( "conv.vtk.txt" ) );
    GlimFilter filter;
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    const std::string param = this->path( "conv.param" );
    ASSERT_EQ( filter.count_cellTypes( param.c_str() ), 1 ) << this->errorLog();
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    ASSERT_EQ( filter.results.size(), 2u );
    const int64_t cells[2] = { 2 * 3 * 1, 1 * 2 * 4 };
    for ( int b = 0; b < 2; ++b )
    {
        SCOPED_TRACE( b );
        GlimFilterInfo& r = *filter.results[size_t( b )];
        const VtkBlock& first = vtk.at( { 3, b } );
        const int64_t n = int64_t( first.dims[0] ) * first.dims[1] * first.dims[2];
        EXPECT_EQ( r.m_block, b );
        EXPECT_EQ( r.m_nblocks, 2 );
        EXPECT_EQ( r.m_nnodes, n );
        EXPECT_EQ( r.m_nelements, cells[b] );
        EXPECT_EQ( r.m_element_type, 7 );
        ASSERT_EQ( r.m_nkinds, 7 );
        EXPECT_EQ( r.m_nsteps, 3 );
        // The box handed on is the block's own, from its points.
        const std::vector<double>& points = first.arrays.at( "Points" );
        for ( int a = 0; a < 3; ++a )
        {
            double lo = INFINITY, hi = -INFINITY;
            for ( int64_t i = 0; i < n; ++i )
            {
                lo = std::min( lo, points[size_t( 3 * i + a )] );
                hi = std::max( hi, points[size_t( 3 * i + a )] );
            }
            ExpectSingle( r.m_out_min[size_t( a )], lo, "box" );
            ExpectSingle( r.m_out_max[size_t( a )], hi, "box" );
        }
        // The range of function variable 1 at step index 1 lies in slot 6 + 7.
        const std::vector<double>& f1 = vtk.at( { 4, b } ).arrays.at( "Function1" );
        ExpectSingle( r.m_value_min[13], *std::min_element( f1.begin(), f1.end() ), "range slot 13" );
        ExpectSingle( r.m_value_max[13], *std::max_element( f1.begin(), f1.end() ), "range slot 13" );
    }

    // Block 1's steps from the files again, as the server asks for them.
    delete filter.info;
    filter.info = filter.results[1].release();
    for ( int32_t step : { 5, 3, 4 } )
    {
        SCOPED_TRACE( step );
        ASSERT_EQ( filter.loadMpiSubvolume( step, 0 ), 0 ) << this->errorLog();
        ASSERT_EQ( filter.readStepValue( step, 0, 0 ), 0 ) << this->errorLog();
        const VtkBlock& theirs = vtk.at( { step, 1 } );
        const size_t n = 30;
        ASSERT_EQ( filter.info->m_nvalues, int64_t( 7 * n ) );
        const float* v = filter.info->m_values.get();
        for ( size_t i = 0; i < n; ++i )
        {
            ExpectSingle( v[0 * n + i], theirs.arrays.at( "Density" )[i], "Density" );
            for ( size_t k = 0; k < 3; ++k ) ExpectSingle( v[( 1 + k ) * n + i], theirs.arrays.at( "Momentum" )[3 * i + k], "Momentum" );
            ExpectSingle( v[4 * n + i], theirs.arrays.at( "StagnationEnergy" )[i], "StagnationEnergy" );
            ExpectSingle( v[5 * n + i], theirs.arrays.at( "Function0" )[i], "Function0" );
            ExpectSingle( v[6 * n + i], theirs.arrays.at( "Function1" )[i], "Function1" );
        }
    }

    // A step file that is gone fails the read; nothing is served in its place. The other steps still
    // read: a step load needs the first step's headers and its own file.
    std::filesystem::remove( this->path( "convq000004.q" ) );
    EXPECT_NE( filter.readStepValue( 4, 0, 0 ), 0 );
    EXPECT_TRUE( filter.info->m_values.empty() );
    EXPECT_NE( this->errorLog().find( "##filter_io_reader cannot open data file " ), std::string::npos ) << this->errorLog();
    EXPECT_EQ( filter.readStepValue( 5, 0, 0 ), 0 ) << this->errorLog();
    EXPECT_EQ( filter.info->m_nvalues, 7 * 30 );
}
