/*
 * Checks that a UCD model mixing element types is split into one mesh per type, each with its own
 * renumbered nodes and its own values. The expected points, cells and values are parsed from a
 * text file into maps keyed by step and then by type code, and the ascending order of those maps
 * is also the order in which the types must be delivered. Two tests drive the reader directly,
 * first counting the types and then reading each one. The others run the whole conversion from a
 * parameter file and look at its results and error records.
 */
#include "filter/avs/FilterIoAvs.h"
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_ucd_multi";

// One type of VTK's per-type extraction of one step: its points by original node position, and the
// original positions of each cell's nodes.
struct Extracted
{
    struct Point
    {
        // Kept as float because the tests compare coordinates for exact equality; the two values
        // are double and compared within a tolerance.
        std::array<float, 3> xyz;
        double temp;
        double pressure; // element values averaged over the whole model
    };
    // Iterating gives ascending original positions, the order the local numbering is checked
    // against, and the size is the node count of the type.
    std::map<int64_t, Point> points;
    // Each node list is stored sorted, so a cell is compared by which nodes it uses, not by their
    // order within the element.
    std::vector<std::vector<int64_t>> cells;
};

// expected.txt: per step, per type code.
std::map<int, std::map<int, Extracted>> ReadExpected()
{
    std::map<int, std::map<int, Extracted>> steps;
    // If the file cannot be opened the loop reads no lines and the map stays empty, which the step
    // count check in SetUp turns into a failure.
    std::ifstream in( DataDir + "/expected.txt" );
    std::string line, word;
    int step = 0;
    // Set by the latest "type" line and used by the "point" and "cell" lines after it, so those
    // must not come first. The pointer stays valid while further steps and types are added,
    // because std::map does not move its elements on insertion.
    Extracted* type = nullptr;
    while ( std::getline( in, line ) )
    {
        std::istringstream words( line );
        words >> word;
        if ( word == "step" ) words >> step;
        else if ( word == "type" )
        {
            int code = 0;
            words >> code;
            type = &steps[step][code];
        }
        else if ( word == "point" )
        {
            int64_t id = 0;
            double x, y, z;
            Extracted::Point p;
            words >> id >> x >> y >> z >> p.temp >> p.pressure;
            p.xyz = { float( x ), float( y ), float( z ) };
            type->points[id] = p;
        }
        else if ( word == "cell" )
        {
            std::vector<int64_t> ids;
            int64_t id;
            while ( words >> id ) ids.push_back( id );
            std::sort( ids.begin(), ids.end() );
            type->cells.push_back( ids );
        }
    }
    return steps;
}

// The tolerance is relative with a floor: an expected 2000 may be off by 0.02, while a magnitude
// of 1 or less may be off by 0.00001, so values near zero are not held to a vanishing limit.
void ExpectNear( double actual, double expected ) { EXPECT_NEAR( actual, expected, 1e-5 * std::max( 1.0, std::fabs( expected ) ) ); }

class UcdMultiInputTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        expected = ReadExpected();
        // A fatal failure in SetUp keeps the test body from running, so the tests can look up
        // steps without handling a missing data file.
        ASSERT_EQ( expected.size(), 2u );
    }

    std::string paramFile() const
    {
        return this->write( "multi.param",
                            "in_dir=" + DataDir + "\nucd_inp=mixed.inp\nstart_step=1\nend_step=2\nmulti_element_type=1\n" );
    }

    std::map<int, std::map<int, Extracted>> expected;
};

} // namespace

// Tetrahedra and hexahedra sharing a face, with a triangle surface, node ids that are not 1 .. n and
// a node in no element: each type keeps its own nodes (the types share nodes, so their node counts
// add up to more than the model's), in ascending order, and the values of every step.
TEST_F( UcdMultiInputTest, EachTypeKeepsItsNodesAndTheirValuesAsVtkExtractsThem )
{
    GlimFilterInfo info;
    info.param->in_dir = DataDir;
    info.param->ucd_inp = "mixed.inp";
    info.param->start_step = 1;
    info.param->end_step = 2;
    info.param->mult_element_type = 1;
    // The reader is used here without loadGlimFilter, so the multi-type flag and the table of
    // nodes per type are set by hand before the first read.
    info.m_multi_element = 1;
    info.m_nodes_per_type = UcdNodesPerType;
    info.numpe = info.numpe_div = info.numpe_geom = 1;
    FilterIoAvs avs( &info );
    ASSERT_EQ( avs.read_elementtypes(), 0 ) << this->errorLog();
    // At this point m_nnodes counts the whole model. read_unstructure_multi later replaces it with
    // the count of one type, so the comparison with all_nodes has to be made before the second
    // loop.
    EXPECT_EQ( info.m_nnodes, 15 );
    // The node lists of the types lie end to end in m_multivolume_nodes, in ascending code. This
    // is where the current type's list starts; it grows by G once that type is checked.
    int64_t offset = 0;
    int64_t all_nodes = 0;
    for ( const auto& [code, type] : expected.at( 1 ) )
    {
        SCOPED_TRACE( code );
        EXPECT_EQ( info.m_types[code], int32_t( type.cells.size() ) );
        EXPECT_EQ( info.m_elems_per_multivolume[code], int32_t( type.cells.size() ) );
        EXPECT_EQ( info.m_nodes_per_multivolume[code], int32_t( type.points.size() ) );
        all_nodes += info.m_nodes_per_multivolume[code];
    }
    EXPECT_GT( all_nodes, info.m_nnodes );

    for ( const auto& [code, type] : expected.at( 1 ) )
    {
        SCOPED_TRACE( code );
        ASSERT_EQ( avs.read_unstructure_multi( code ), 0 ) << this->errorLog();
        const int64_t G = int64_t( type.points.size() ), F = int64_t( type.cells.size() );
        ASSERT_EQ( info.m_nnodes, G );
        ASSERT_EQ( info.m_nelements, F );
        EXPECT_EQ( info.m_element_type, code );
        // Local node i is model node `position[i]`, ascending.
        std::vector<int64_t> position( G );
        auto point = type.points.begin();
        for ( int64_t i = 0; i < G; ++i, ++point )
        {
            position[i] = info.m_multivolume_nodes[offset + i];
            ASSERT_EQ( position[i], point->first );
            // Node ids are renumbered from 1 to G within the type, so the model's own ids do not
            // show up here.
            EXPECT_EQ( info.m_ids[i], i + 1 );
            for ( int a = 0; a < 3; ++a ) EXPECT_EQ( info.m_coords[3 * i + a], point->second.xyz[a] );
        }
        const int32_t per = info.m_elemcoms;
        for ( int64_t e = 0; e < F; ++e )
        {
            EXPECT_EQ( info.m_elem_ids[e], e + 1 );
            std::vector<int64_t> nodes;
            for ( int32_t k = 0; k < per; ++k )
            {
                const uint32_t local = info.m_connections[e * per + k];
                // Connections count the type's nodes from 1, so local node 3 is position[2]. The
                // check has to be fatal and come first, since 0 or a number above G would index
                // outside position.
                ASSERT_TRUE( local >= 1 && local <= uint32_t( G ) );
                nodes.push_back( position[local - 1] );
            }
            std::sort( nodes.begin(), nodes.end() );
            EXPECT_EQ( nodes, type.cells[e] ) << "element " << e;
        }

        info.m_nsteps = 2;
        // The value buffer holds one step of two components and is reused by the second step,
        // while the ranges need 2 steps times 2 components, 4 entries. G differs between types,
        // hence an allocation per type.
        ASSERT_TRUE( info.m_values.allocate( G * 2 ) && info.m_value_min.allocate( 4 ) && info.m_value_max.allocate( 4 ) );
        for ( int step : { 1, 2 } )
        {
            SCOPED_TRACE( step );
            ASSERT_EQ( avs.read_unstructer_multi_value( code, step ), 0 ) << this->errorLog();
            const Extracted& values = expected.at( step ).at( code );
            double lo[2] = { 1e30, 1e30 }, hi[2] = { -1e30, -1e30 };
            for ( int64_t i = 0; i < G; ++i )
            {
                const Extracted::Point& p = values.points.at( position[i] );
                // The reader interleaves the components by node: node 3 has its temp at index 6
                // and its pressure at 7.
                ExpectNear( info.m_values[2 * i], p.temp );
                ExpectNear( info.m_values[2 * i + 1], p.pressure );
                lo[0] = std::min( lo[0], p.temp ), hi[0] = std::max( hi[0], p.temp );
                lo[1] = std::min( lo[1], p.pressure ), hi[1] = std::max( hi[1], p.pressure );
            }
            for ( int k = 0; k < 2; ++k )
            {
                // Ranges of all steps stay side by side, so the pressure range of step 2 is entry
                // 2 * 1 + 1 = 3 and reading step 2 must not disturb entries 0 and 1.
                ExpectNear( info.m_value_min[2 * ( step - 1 ) + k], lo[k] );
                ExpectNear( info.m_value_max[2 * ( step - 1 ) + k], hi[k] );
            }
        }
        offset += G;
    }
}

// Through the conversion chain: one result per type present, in ascending code, each read step by
// step as the server does.
TEST_F( UcdMultiInputTest, TheConversionGivesOneResultPerTypeInAscendingCode )
{
    const std::string param = this->paramFile();
    GlimFilter filter;
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    const std::map<int, Extracted>& types = expected.at( 1 );
    ASSERT_EQ( filter.results.size(), types.size() );
    size_t r = 0;
    for ( const auto& [code, type] : types )
    {
        SCOPED_TRACE( code );
        const int64_t G = int64_t( type.points.size() );
        GlimFilter steps;
        delete steps.info;
        // The default info is deleted before its pointer is overwritten, as nothing else here
        // would free it. release() then leaves the entry in results empty, so only steps refers to
        // this result.
        steps.info = filter.results[r++].release();
        GlimFilterInfo& result = *steps.info;
        EXPECT_EQ( result.m_element_type, code );
        EXPECT_EQ( result.m_nelements, int64_t( type.cells.size() ) );
        ASSERT_EQ( result.m_gathered_ncoords, 3 * G );
        // The gathered nodes, found by their coordinates among VTK's points.
        std::vector<int64_t> original( G, -1 );
        // Exact comparison works because the expected coordinates were narrowed to float on
        // reading. A gathered node without a match keeps -1 and is caught by the ASSERT_GE in the
        // value loop.
        for ( int64_t j = 0; j < G; ++j )
            for ( const auto& [id, p] : type.points )
                if ( p.xyz[0] == result.m_gathered_coords[3 * j] && p.xyz[1] == result.m_gathered_coords[3 * j + 1] &&
                     p.xyz[2] == result.m_gathered_coords[3 * j + 2] )
                    original[j] = id;
        // Step 2 comes before step 1, so a load that relied on the steps arriving in order would
        // show up.
        for ( int step : { 2, 1 } )
        {
            SCOPED_TRACE( step );
            ASSERT_EQ( steps.readStepValue( step, 0, code ), 0 ) << this->errorLog();
            ASSERT_EQ( result.m_nvalues, 2 * G );
            for ( int64_t j = 0; j < G; ++j )
            {
                ASSERT_GE( original[j], 0 ) << "gathered node " << j;
                const Extracted::Point& p = expected.at( step ).at( code ).points.at( original[j] );
                // Gathered values are grouped by component, all G temps and then all G pressures,
                // unlike the interleaved layout the reader fills.
                ExpectNear( result.m_values[j], p.temp );
                ExpectNear( result.m_values[G + j], p.pressure );
            }
        }
    }
}

namespace
{

// A list of steps 1 and 2 (cycle "data") over 14 nodes with a tetrahedron and an element of `kind`;
// step 2 holds `step2_nodes` node value lines.
std::string TwoTypeList( const std::string& kind, int kind_nodes, int step2_nodes )
{
    // Only step 1 carries nodes and elements; step 2 adds nothing but a value block.
    std::ostringstream list;
    list << "2\ndata\nstep1\n14 2 1 0 0\n";
    for ( int n = 1; n <= 14; ++n ) list << n << " " << n * 0.5 << " " << ( n % 3 ) << " " << ( n % 5 ) << "\n";
    list << "1 0 tet 1 2 3 4\n2 0 " << kind;
    // The second element takes nodes 2 to kind_nodes + 1: a hexahedron of 8 uses 2 to 9, and a
    // pyramid of 13 uses 2 to 14, the last node there is. More than 13 would name a node that does
    // not exist.
    for ( int k = 1; k <= kind_nodes; ++k ) list << " " << k + 1;
    list << "\n";
    for ( int step = 1; step <= 2; ++step )
    {
        if ( step == 2 ) list << "step2\n";
        list << "1 0\n1 1\ntemp, K\n";
        // The value is node plus step, so node 3 has 4 in step 1 and 5 in step 2. With fewer than
        // 14 lines for step 2 the text simply ends early, while the header still declares 14
        // nodes.
        for ( int n = 1; n <= ( step == 2 ? step2_nodes : 14 ); ++n ) list << n << " " << n + step << "\n";
    }
    return list.str();
}

} // namespace

// What cannot be split or read ends the conversion with the records that say so; the results of the
// types before it stay with the caller.
TEST_F( UcdMultiInputTest, ATypeThatCannotBeSplitOrAStepThatCannotBeReadEndsTheConversion )
{
    const struct
    {
        const char* name;
        std::string list;
        // Types are converted in ascending code: the tetrahedra, code 4, are finished before the
        // pyramids, code 12, fail, which leaves 1 result. The short step already stops the
        // tetrahedra, which leaves 0.
        size_t results;
        // Each record is searched for as an exact substring, spelling included; the order of the
        // records is not checked.
        std::vector<std::string> records;
    } cases[] = {
        { "quadratic pyramids", TwoTypeList( "pyr2", 13, 14 ), 1,
          { "Unkown element type : 12\n", "write_ucdbin error.\n", "read unstructure multi error.[element_type_num=12]\n" } },
        { "a step shorter than the geometry", TwoTypeList( "hex", 8, 10 ), 0,
          { "read_ucdbin_data error.\n", "read unstructure multi error.[element_type_num=4]\n" } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        // Both cases run in the same directory, so the log is removed first; otherwise records
        // left by one case could satisfy the next.
        std::filesystem::remove( this->path( "error.0000" ) );
        this->write( "list.inp", c.list );
        const std::string param = this->write(
            "list.param", "in_dir=" + m_dir + "\nucd_inp=list.inp\nstart_step=1\nend_step=2\nmulti_element_type=1\n" );
        GlimFilter filter;
        filter.info->param->division_type = 1;
        EXPECT_EQ( filter.loadGlimFilter( param.c_str() ), 255 );
        EXPECT_EQ( filter.results.size(), c.results );
        for ( const std::string& record : c.records )
            EXPECT_NE( this->errorLog().find( record ), std::string::npos ) << record << this->errorLog();
    }
}

// Binary files take the same road: hexahedra and tetrahedra sharing their corners split into two
// types, the tetrahedra keeping only the nodes they use.
TEST_F( UcdMultiInputTest, BinaryFilesOfTwoTypesSplitByType )
{
    GlimFilterInfo info;
    info.param->in_dir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_ucd/mixed";
    info.param->in_prefix = "ucd";
    info.param->in_suffix = ".bin";
    info.param->format = "%05d";
    info.param->start_step = info.param->end_step = 1;
    info.param->mult_element_type = 1;
    info.m_multi_element = 1;
    info.m_nodes_per_type = UcdNodesPerType;
    FilterIoAvs avs( &info );
    ASSERT_EQ( avs.read_elementtypes(), 0 ) << this->errorLog();
    // Ten tetrahedra on the bottom layer's 12 nodes and 5 top corners; five hexahedra on all 24 nodes.
    const struct
    {
        int code;
        int64_t elements, nodes;
    } types[] = { { 4, 10, 17 }, { 7, 5, 24 } };
    for ( const auto& t : types )
    {
        SCOPED_TRACE( t.code );
        EXPECT_EQ( info.m_nodes_per_multivolume[t.code], t.nodes );
        ASSERT_EQ( avs.read_unstructure_multi( t.code ), 0 ) << this->errorLog();
        EXPECT_EQ( info.m_nnodes, t.nodes );
        EXPECT_EQ( info.m_nelements, t.elements );
        // The hexahedra use 24 nodes but the tetrahedra only 17, so a tetrahedron connection left
        // at a whole-model number above 17 fails here.
        for ( int64_t i = 0; i < info.m_connectsize; ++i )
            ASSERT_TRUE( info.m_connections[i] >= 1 && info.m_connections[i] <= uint32_t( t.nodes ) );
    }
    // 17 + 24 nodes: a corner used by both types is listed once for each, and the lists of both
    // types are still there after the last read.
    EXPECT_EQ( info.m_multivolume_nodes.size(), 41u );
}

// A model of geometry alone (no node values) converts: each type gives its nodes and elements and
// no values, and a step load of a result gathers none.
TEST_F( UcdMultiInputTest, AModelWithoutValuesConvertsToGeometryAlone )
{
    const std::string param =
        this->write( "bare.param", "in_dir=" + std::string( GLIM_TEST_DATA_DIR ) +
                                       "/filter_ucd/mixed\nin_prefix=ucd\nin_suffix=.bin\nformat=%05d\n"
                                       "start_step=1\nend_step=1\nmulti_element_type=1\n" );
    GlimFilter filter;
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    const struct
    {
        int code;
        int64_t elements, nodes;
    } types[] = { { 4, 10, 17 }, { 7, 5, 24 } };
    // Results come in ascending code, so r indexes results and types alike; the size check is
    // fatal because the loop reads two entries.
    ASSERT_EQ( filter.results.size(), 2u );
    for ( size_t r = 0; r < 2; ++r )
    {
        SCOPED_TRACE( types[r].code );
        GlimFilter steps;
        delete steps.info;
        steps.info = filter.results[r].release();
        GlimFilterInfo& result = *steps.info;
        EXPECT_EQ( result.m_element_type, types[r].code );
        EXPECT_EQ( result.m_nkinds, 0 );
        EXPECT_EQ( result.m_nelements, types[r].elements );
        EXPECT_EQ( result.m_gathered_ncoords, 3 * types[r].nodes );
        EXPECT_EQ( result.m_nvalues, 0 );
        // Having nothing to gather is not an error: the load must still return 0 and leave
        // m_nvalues at 0.
        ASSERT_EQ( steps.readStepValue( 1, 0, types[r].code ), 0 ) << this->errorLog();
        EXPECT_EQ( result.m_nvalues, 0 );
    }
}
