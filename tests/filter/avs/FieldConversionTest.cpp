/*
 * Runs whole conversions of small generated fields and compares the result with numbers computed
 * here. A test writes value files, a header and a parameter file into the fixture's directory,
 * converts them into one subvolume, then loads single steps through the same GlimFilter object.
 * Coordinates and values are looked up through m_subvolume_nodes, which gives the zero-based grid
 * number of each node in the subvolume, so the comparison does not depend on the order in which
 * the nodes are kept. Later cases in a test overwrite f.fld and f.param, while the value files
 * stay in use.
 */
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/avs/OneSubvolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Fields converted into one subvolume by the driver, then loaded step by step as the server does.
class FieldConversionTest : public FilterLogFixture
{
protected:
    template <typename T>
    void binary( const std::string& name, const std::vector<T>& values )
    {
        this->write( name, std::string( reinterpret_cast<const char*>( values.data() ), values.size() * sizeof( T ) ) );
    }

    // Two kinds over steps 1 and 2, each kind in one file kept open between the steps: kind k of
    // node n at step s is 100 s + 10 k + n.
    std::string valueLines( int64_t nnodes )
    {
        for ( int k = 0; k < 2; ++k )
        {
            // Step 2 follows step 1 directly in the same file. With close=0 the second step is
            // read on from where the first one ended: for 12 nodes, kind 1 holds 110 to 121 and
            // then 210 to 221.
            std::vector<float> v;
            for ( int s = 1; s <= 2; ++s )
                for ( int64_t n = 0; n < nnodes; ++n ) v.push_back( Value( s, k, n ) );
            this->binary( "kind" + std::to_string( k ) + ".bin", v );
        }
        return "DO\nvariable 1 file=kind0.bin filetype=binary close=0\nvariable 2 file=kind1.bin filetype=binary close=0\nEOT\nENDDO\n";
    }

    // What the value lines need to be read before them.
    static constexpr const char* Head = "nstep=2\nveclen=2\ndata=float\n";

    // For a fixed step and kind it grows with n, so node 0 has the smallest value and the last
    // node the largest, which check uses for the expected ranges.
    static float Value( int s, int k, int64_t n ) { return float( 100 * s + 10 * k + n ); }

    // Converts the field and checks every node's coordinates, both steps' values and the box.
    void check( const std::string& header, const std::vector<std::array<float, 3>>& nodes )
    {
        this->write( "f.fld", header );
        const std::string param = this->write( "f.param", "in_dir=" + m_dir + "\nfield_file=f.fld\nstart_step=1\nend_step=2\n" );
        GlimFilter loads;
        // An ASSERT in this helper leaves check only; the calling test goes on with its next case.
        ASSERT_TRUE( ConvertIntoOneSubvolume( param, loads ) ) << this->errorLog();
        GlimFilterInfo& result = *loads.info;
        const int64_t nnodes = int64_t( nodes.size() );
        ASSERT_EQ( result.m_nodes_per_subvolume[0], nnodes );
        // The expected box starts at a real node rather than at 0: for the bent grid, whose
        // largest x is -10, a start at 0 would give a wrong upper bound.
        std::array<float, 3> lo = nodes[0], hi = nodes[0];
        for ( int64_t i = 0; i < nnodes; ++i )
        {
            const std::array<float, 3>& want = nodes[size_t( result.m_subvolume_nodes[size_t( i )] )];
            for ( int a = 0; a < 3; ++a )
            {
                EXPECT_EQ( result.m_gathered_coords[size_t( 3 * i + a )], want[a] ) << i << " " << a;
                lo[a] = std::min( lo[a], want[a] );
                hi[a] = std::max( hi[a], want[a] );
            }
        }
        // The box handed on is that of the coordinates.
        EXPECT_EQ( result.m_min, lo );
        EXPECT_EQ( result.m_max, hi );
        for ( int s = 1; s <= 2; ++s )
            for ( int k = 0; k < 2; ++k )
            {
                // Ranges lie step by step, kind within step: step 2, kind 1 is entry 2 * 1 + 1 =
                // 3, and its maximum for 12 nodes is 221.
                EXPECT_EQ( result.m_value_min[size_t( 2 * ( s - 1 ) + k )], Value( s, k, 0 ) );
                EXPECT_EQ( result.m_value_max[size_t( 2 * ( s - 1 ) + k )], Value( s, k, nnodes - 1 ) );
            }
        // The header read again by each load leaves no records of its own.
        const auto headers = [this]() {
            // One header read is counted per nstep record; ++at moves past the match so that the
            // next search does not find it again.
            const std::string log = this->infoLog();
            size_t count = 0;
            for ( size_t at = 0; ( at = log.find( "param->nstep    :", at ) ) != std::string::npos; ++at ) ++count;
            return count;
        };
        const size_t converted = headers();
        EXPECT_GT( converted, 0u );
        // Covers a jump past step 1, a return to an earlier step and a plain advance.
        for ( int s : { 2, 1, 2 } )
        {
            SCOPED_TRACE( s );
            ASSERT_EQ( loads.loadMpiSubvolume( s, 0 ), 0 ) << this->errorLog();
            ASSERT_EQ( loads.readStepValue( s, 0, 0 ), 0 ) << this->errorLog();
            // Loaded values lie kind by kind, all nodes of kind 0 first, so kind k of place i is
            // at k * nnodes + i.
            ASSERT_EQ( result.m_nvalues, 2 * nnodes );
            for ( int k = 0; k < 2; ++k )
                for ( int64_t i = 0; i < nnodes; ++i )
                    EXPECT_EQ( result.m_values[size_t( k * nnodes + i )], Value( s, k, result.m_subvolume_nodes[size_t( i )] ) );
            loads.freeValue();
        }
        EXPECT_EQ( headers(), converted );
    }
};

TEST_F( FieldConversionTest, UniformRectilinearAndIrregularFields )
{
    // All four fields below have 12 nodes, 2 x 2 x 3 or 4 x 3, so these value files serve each of
    // them.
    const std::string values = this->valueLines( 12 );
    std::vector<std::array<float, 3>> nodes;

    // Extents all 0: the nodes of a 2 x 2 x 3 lattice lie at their indices.
    for ( int k = 0; k < 3; ++k )
        for ( int j = 0; j < 2; ++j )
            for ( int i = 0; i < 2; ++i ) nodes.push_back( { float( i ), float( j ), float( k ) } );
    {
        SCOPED_TRACE( "uniform" );
        this->check( std::string( Head ) + "ndim=3\ndim1=2\ndim2=2\ndim3=3\nnspace=3\nfield=uniform\n" + values, nodes );
    }

    // Axes that start away from the origin.
    const std::vector<float> ax = { 5, 6 }, ay = { -3, -2.5f }, az = { 7, 8, 10 };
    this->binary( "x.bin", ax );
    this->binary( "y.bin", ay );
    this->binary( "z.bin", az );
    nodes.clear();
    for ( int k = 0; k < 3; ++k )
        for ( int j = 0; j < 2; ++j )
            for ( int i = 0; i < 2; ++i ) nodes.push_back( { ax[i], ay[j], az[k] } );
    {
        SCOPED_TRACE( "rectilinear" );
        this->check( std::string( Head ) + "ndim=3\ndim1=2\ndim2=2\ndim3=3\nnspace=3\nfield=rectilinear\ncoord 1 file=x.bin filetype=binary\n"
                     "coord 2 file=y.bin filetype=binary\ncoord 3 file=z.bin filetype=binary\n" +
                         values,
                     nodes );
    }

    // A bent grid, all of whose coordinates are negative, interleaved in one file.
    std::vector<float> xyz;
    nodes.clear();
    for ( int k = 0; k < 3; ++k )
        for ( int j = 0; j < 2; ++j )
            for ( int i = 0; i < 2; ++i )
            {
                nodes.push_back( { -10.0f - i - 0.25f * k, -1.0f - j * ( 1.0f + 0.5f * i ), -20.0f + k - 0.125f * j } );
                xyz.insert( xyz.end(), nodes.back().begin(), nodes.back().end() );
            }
    this->binary( "xyz.bin", xyz );
    {
        SCOPED_TRACE( "irregular" );
        // In a binary line skip counts bytes and stride counts values: skip 0, 4 and 8 start at x,
        // y and z of the first node, and stride 3 leads to the next node's.
        this->check( std::string( Head ) + "ndim=3\ndim1=2\ndim2=2\ndim3=3\nnspace=3\nfield=irregular\ncoord 1 file=xyz.bin filetype=binary skip=0 stride=3\n"
                     "coord 2 file=xyz.bin filetype=binary skip=4 stride=3\ncoord 3 file=xyz.bin filetype=binary skip=8 stride=3\n" +
                         values,
                     nodes );
    }

    // A flat irregular field of 4 x 3 nodes from the geometry file.
    std::string geom( 644, '\0' );
    const int32_t dims[3] = { 4, 3, 1 };
    geom.append( reinterpret_cast<const char*>( dims ), sizeof dims );
    nodes.clear();
    std::vector<float> axes[3];
    for ( int j = 0; j < 3; ++j )
        for ( int i = 0; i < 4; ++i )
        {
            nodes.push_back( { 2.0f * i + 0.5f * j, -1.0f * j, 3.0f } );
            for ( int a = 0; a < 3; ++a ) axes[a].push_back( nodes.back()[a] );
        }
    // Unlike xyz.bin the geometry file is not interleaved: 12 x, then 12 y, then 12 z, at 48 bytes
    // each, after the 644 bytes and the three dimensions.
    for ( const std::vector<float>& axis : axes ) geom.append( reinterpret_cast<const char*>( axis.data() ), 4 * axis.size() );
    this->write( "grid.geom", geom );
    {
        SCOPED_TRACE( "flat" );
        this->write( "f.fld", std::string( Head ) + "ndim=2\ndim1=4\ndim2=3\nnspace=3\nfield=irregular\n" + values );
        const std::string keys = "in_dir=" + m_dir + "\nfield_file=f.fld\ngeom_file=grid.geom\nstart_step=1\nend_step=2\n";
        this->write( "f.param", keys );
        GlimFilter loads;
        ASSERT_TRUE( ConvertIntoOneSubvolume( this->path( "f.param" ), loads ) ) << this->errorLog();
        const GlimFilterInfo& result = *loads.info;
        EXPECT_EQ( result.m_element_type, 3 );
        // The box follows from the node formula: x reaches 2 * 3 + 0.5 * 2 = 7, y runs from -2 to
        // 0 and z stays 3.
        EXPECT_EQ( result.m_min, ( std::array<float, 3>{ 0, -2, 3 } ) );
        EXPECT_EQ( result.m_max, ( std::array<float, 3>{ 7, 0, 3 } ) );
    }
}

TEST_F( FieldConversionTest, AStepThatCannotBeReadFailsTheConversion )
{
    // The second step of kind 1 is one value short.
    this->valueLines( 4 );
    const std::string kind1 = ReadFile( this->path( "kind1.bin" ) );
    // The file holds 8 floats in 32 bytes; cutting the last 4 bytes leaves step 1 whole and 3 of
    // the 4 values of step 2.
    this->write( "kind1.bin", kind1.substr( 0, kind1.size() - 4 ) );
    this->write( "f.fld", "ndim=2\ndim1=2\ndim2=2\nnspace=2\nfield=uniform\nnstep=2\nveclen=2\ndata=float\nDO\n"
                          "variable 1 file=kind0.bin filetype=binary close=0\nvariable 2 file=kind1.bin filetype=binary close=0\nEOT\nENDDO\n" );
    const std::string param = this->write( "f.param", "in_dir=" + m_dir + "\nfield_file=f.fld\nstart_step=1\nend_step=2\n" );
    GlimFilter convert;
    convert.info->param->division_type = 1;
    EXPECT_NE( convert.loadGlimFilter( param.c_str() ), 0 );
    EXPECT_TRUE( convert.results.empty() );
    EXPECT_NE( this->errorLog().find( "[FilterIoAvs::read_variables_3] read error 3 != 4 .\n" ), std::string::npos ) << this->errorLog();
    EXPECT_NE( this->errorLog().find( "read_variables_per_step error.\n" ), std::string::npos );

    // A header that no longer holds the converted grid refuses a later step load.
    this->valueLines( 4 );
    GlimFilter loads;
    ASSERT_TRUE( ConvertIntoOneSubvolume( param, loads ) ) << this->errorLog();
    // This header describes 2 x 3 = 6 nodes against the 4 converted. Each value file still holds 8
    // floats, enough for a step of 6 nodes, so the refusal does not come from a short file.
    this->write( "f.fld", "ndim=2\ndim1=2\ndim2=3\nnspace=2\nfield=uniform\nveclen=2\ndata=float\n"
                          "variable 1 file=kind0.bin filetype=binary\nvariable 2 file=kind1.bin filetype=binary\n" );
    EXPECT_NE( loads.loadMpiSubvolume( 1, 0 ), 0 );
    EXPECT_NE( this->errorLog().find( "no longer describes the converted grid of 4 nodes and 2 values" ), std::string::npos )
        << this->errorLog();
}

} // end of namespace
