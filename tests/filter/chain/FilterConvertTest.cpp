/*
 * Runs whole conversions through the driver and compares them with figures that SourceMesh works
 * out from the same mesh. A parameter file goes to loadGlimFilter, which calls a reader holding
 * the mesh in memory and leaves one result per element type in `results`. Some tests then hand
 * such a result to a second driver and ask it for single steps and subvolumes. Order matters: the
 * division is preset before the load, and a result is moved out before its driver is destroyed.
 * Failures are checked by return code and by the text of the error log.
 */
#include "filter/chain/FilterConvert.h"
#include "filter/driver/GlimFilter.h"
#include "filter/vtk/VtkInputReader.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/chain/MeshReader.h"
#include "tests/filter/chain/SourceMesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Copies the whole array, so comparing the vector checks its length along with its contents: a
// buffer left larger than the gathered data fails the comparison.
template <typename T>
std::vector<T> Entries( const FilterArray<T>& array )
{
    return std::vector<T>( array.get(), array.get() + array.size() );
}

// The search resumes one character after the start of the last hit, so overlapping hits count too:
// "aa" is found twice in "aaa".
size_t Count( const std::string& text, const std::string& what )
{
    size_t n = 0;
    for ( size_t at = text.find( what ); at != std::string::npos; at = text.find( what, at + 1 ) ) ++n;
    return n;
}

// A driver whose UCD binary entry reads the mesh from memory.
struct Driver
{
    // The raw pointer is taken before the reader moves into the table, and the table into the
    // filter. `reader` therefore stays usable for its counters as long as `filter` lives. The
    // reader keeps only a reference to the mesh, so the mesh has to outlive the driver.
    Driver( const SourceMesh& mesh, MeshReader::Failure failure = MeshReader::Never, int32_t failing_step = 0 )
    {
        InputReaderTable table = InputReaderTable::Unbuilt();
        auto owned = std::make_unique<MeshReader>( mesh, failure, failing_step );
        reader = owned.get();
        table.set( InputKind::UcdBinary, std::move( owned ) );
        filter = std::make_unique<GlimFilter>( std::move( table ) );
    }
    // Reads the steps of a result, as the server does.
    void take( std::unique_ptr<GlimFilterInfo> result )
    {
        // `info` is a raw pointer, so the old model has to be deleted before it is overwritten;
        // release() then leaves the result to the driver. The caller's unique_ptr, often an entry
        // of another driver's `results`, is null afterwards.
        delete filter->info;
        filter->info = result.release();
    }
    MeshReader* reader;
    std::unique_ptr<GlimFilter> filter;
};

class ConversionChainTest : public FilterLogFixture
{
protected:
    // A parameter file for steps 3 to 5 of the mesh; `volumes` above 1 presets the division the
    // file's n_division can set.
    std::string paramFile( const std::string& extra = "" ) const
    {
        // Each call writes the same mesh.param, so a later call within a test replaces the
        // contents behind a path returned earlier.
        return this->write( "mesh.param", "in_dir=" + m_dir + "\nin_prefix=mesh_\nstart_step=3\nend_step=5\n" + extra );
    }

    // Has to run before loadGlimFilter. n_division is cleared, so a count above 1 must come from
    // the parameter file, while division_type is 2 for several subvolumes and 1 for a single one.
    static void Preset( GlimFilter& filter, int volumes )
    {
        filter.info->param->division_type = volumes > 1 ? 2 : 1;
        filter.info->param->n_division = 0;
    }

    // A driver that reads the steps of the mesh's result, converted into `volumes` subvolumes.
    void stepsOf( Driver& steps, int volumes, const std::string& param )
    {
        // The converting driver gets its own reader that never fails, even when the one in `steps`
        // is set to fail, so the result is complete and the counters in `steps.reader` start at
        // zero. The result is moved out because `convert` ends with this function. A failed ASSERT
        // leaves only this helper, not the calling test.
        Driver convert( mesh );
        Preset( *convert.filter, volumes );
        ASSERT_EQ( convert.filter->loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        steps.take( std::move( convert.filter->results[0] ) );
    }

    // 12 cells over 4 x 3 x 3 = 36 nodes, with two value kinds per node. Three subvolumes get 4
    // cells each and two get 6, so no division here leaves a remainder for the last one.
    SourceMesh mesh = SourceMesh::Grid( 3, 2, 2 );
};

// Checks the result right after the conversion, then moves it to a second driver and reads it back
// step by step. Both halves use one undivided and one divided model.
TEST_F( ConversionChainTest, ResultsHoldEachSubvolumeAndEveryStepOfTheMesh )
{
    for ( int volumes : { 1, 3 } )
    {
        SCOPED_TRACE( volumes );
        Driver driver( mesh );
        Preset( *driver.filter, volumes );
        const std::string param = this->paramFile( "n_division=" + std::to_string( volumes ) + "\n" );
        ASSERT_EQ( driver.filter->loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        ASSERT_EQ( driver.filter->results.size(), 1u );
        // The geometry is read once and each of the steps 3, 4 and 5 once, whatever the number of
        // subvolumes: dividing the model must not multiply the reads.
        EXPECT_EQ( driver.reader->geometries, 1 );
        EXPECT_EQ( driver.reader->steps, 3 );
        GlimFilterInfo& result = *driver.filter->results[0];
        ASSERT_EQ( result.m_nvolumes, volumes );

        std::vector<uint32_t> connections, ids, counts;
        for ( int p = 0; p < volumes; ++p )
        {
            // Connections are laid end to end in subvolume order, and the counts tell where each
            // run ends. The node numbers start again at 0 in each subvolume, so equal numbers from
            // two runs can mean different nodes.
            const SourceMesh::Subvolume s = mesh.subvolume( p, volumes );
            connections.insert( connections.end(), s.connections.begin(), s.connections.end() );
            ids.push_back( uint32_t( p ) );
            counts.push_back( uint32_t( s.connections.size() ) );
            EXPECT_EQ( result.m_nodes_per_subvolume[size_t( p )], s.nodes.size() );
            // The leaves are the last entries of the tree, in subvolume order: with three
            // subvolumes, subvolume 0 has the third entry from the end and subvolume 2 the final
            // one.
            const TreeNode& leaf = result.m_tree[size_t( result.m_tree_size - volumes + p )];
            for ( int a = 0; a < 3; ++a )
            {
                EXPECT_EQ( leaf.min[a], s.min[a] );
                EXPECT_EQ( leaf.max[a], s.max[a] );
            }
        }
        EXPECT_EQ( result.m_subvolume_connect, connections );
        EXPECT_EQ( result.m_subvolume_nconnect, counts );
        EXPECT_EQ( result.m_subvolume_ids, ids );
        // The coordinate and value buffers have room for one subvolume at a time, so after the
        // load they hold what was gathered last: the last subvolume at end step 5.
        const SourceMesh::Subvolume last = mesh.subvolume( volumes - 1, volumes );
        EXPECT_EQ( Entries( result.m_gathered_coords ), last.coords );
        EXPECT_EQ( Entries( result.m_values ), mesh.values( last, 5 ) );
        EXPECT_EQ( result.m_nvalues, int64_t( mesh.values( last, 5 ).size() ) );
        for ( int64_t step = 3; step <= 5; ++step )
            for ( int32_t k = 0; k < mesh.kinds; ++k )
            {
                // Ranges lie step after step with the kinds side by side: step 4, kind 1 is slot
                // (4 - 3) * 2 + 1 = 3. They cover all nodes of the model, not those of one
                // subvolume.
                const size_t slot = size_t( ( step - 3 ) * mesh.kinds + k );
                EXPECT_EQ( result.m_value_min[slot], mesh.minimum( step, k ) );
                EXPECT_EQ( result.m_value_max[slot], mesh.maximum( step, k ) );
            }

        // Per step and subvolume, as the server asks for them, in any order.
        Driver steps( mesh );
        // `result` still refers to this object, but `steps` owns it now and each read below
        // replaces its values. The checks on the converted state therefore have to come before
        // this line.
        steps.take( std::move( driver.filter->results[0] ) );
        // The order goes back from 4 to 3, skips ahead to 5 and repeats it, while the subvolumes
        // run from last to first, so no read can count on following its natural predecessor.
        for ( int32_t step : { 4, 3, 5, 5 } )
            for ( int p = volumes - 1; p >= 0; --p )
            {
                // The trace joins both numbers: 42 stands for step 4, subvolume 2.
                SCOPED_TRACE( step * 10 + p );
                ASSERT_EQ( steps.filter->loadMpiSubvolume( step, 0 ), 0 );
                ASSERT_EQ( steps.filter->readStepValue( step, p, 0 ), 0 );
                EXPECT_EQ( Entries( steps.filter->info->m_values ), mesh.values( mesh.subvolume( p, volumes ), step ) );
                EXPECT_EQ( steps.filter->info->m_nvalues, int64_t( steps.filter->info->m_values.size() ) );
            }
        // The stored result already has the connections and node lists, so serving steps must not
        // read the geometry again.
        EXPECT_EQ( steps.reader->geometries, 0 );
    }
}

TEST_F( ConversionChainTest, TheModelBoxIsTheBoxOfTheCoordinatesTheSubvolumesHold )
{
    const SourceMesh apart = SourceMesh::Grid( 2, 2, 1, 2 );
    Driver driver( apart );
    Preset( *driver.filter, 2 );
    const std::string param = this->paramFile( "n_division=2\n" );
    ASSERT_EQ( driver.filter->loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
    const GlimFilterInfo& result = *driver.filter->results[0];
    const SourceMesh::Subvolume a = apart.subvolume( 0, 2 ), b = apart.subvolume( 1, 2 );
    for ( int k = 0; k < 3; ++k )
    {
        const float lo = std::min( a.min[k], b.min[k] ), hi = std::max( a.max[k], b.max[k] );
        EXPECT_EQ( result.m_min[k], lo );
        EXPECT_EQ( result.m_max[k], hi );
        EXPECT_EQ( result.m_out_min[k], lo );
        EXPECT_EQ( result.m_out_max[k], hi );
        EXPECT_EQ( result.m_tree[0].min[k], lo );
        EXPECT_EQ( result.m_tree[0].max[k], hi );
    }
    EXPECT_LT( result.m_max[0], 100.0f ); // the unused nodes lie far outside
}

// Whichever stage fails, the load returns 255, leaves no partial result and logs the record of
// that stage.
TEST_F( ConversionChainTest, AChainThatEndsEarlyFailsTheLoadWithTheRecordOfWhatFailed )
{
    struct Case
    {
        MeshReader::Failure failure;
        const char* record;
    };
    for ( const Case& c : { Case{ MeshReader::AtPrepare, "The AVS UCD binary input could not be opened.\n" },
                            Case{ MeshReader::AtGeometry, "read_ucdbin_geom error.\n" },
                            Case{ MeshReader::AtStep, "read_ucdbin_data error.\n" } } )
    {
        SCOPED_TRACE( c.record );
        // The step number matters only for AtStep. Step 4 lies inside the range 3 to 5, so the
        // results must stay empty although step 3 can be read.
        Driver driver( mesh, c.failure, 4 );
        Preset( *driver.filter, 1 );
        const std::string param = this->paramFile();
        EXPECT_EQ( driver.filter->loadGlimFilter( param.c_str() ), 255 );
        EXPECT_TRUE( driver.filter->results.empty() );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
    }
    Driver driver( mesh );
    // The two codes differ: a null path gives 255, while a parameter file that cannot be read
    // gives -1 and a record of its own.
    EXPECT_EQ( driver.filter->loadGlimFilter( nullptr ), 255 );
    EXPECT_EQ( driver.filter->loadGlimFilter( this->path( "missing" ).c_str() ), -1 );
    EXPECT_NE( this->errorLog().find( "read_filter_param error.\n" ), std::string::npos );
}

// Each case adds one line to the parameter file that decides the input kind. The choice is checked
// first on the parsed block alone, then through a driver whose table has no reader set, so a wrong
// kind and a wrong record show up as separate failures.
TEST_F( ConversionChainTest, InputKindsWithoutAReaderFailWithARecordThatNamesThem )
{
    struct Case
    {
        const char* key;
        InputKind kind;
        const char* record;
    };
    for ( const Case& c : { Case{ "stl_ascii_file=a.stl", InputKind::Stl, "STL input is not read by this build.\n" },
                            Case{ "stl_bin_file=a.stl", InputKind::Stl, "STL input is not read by this build.\n" },
                            Case{ "plot3d_config_file=a.cfg", InputKind::Plot3d, "PLOT3D input is not read by this build.\n" },
                            Case{ "vtk_file=a.vtk", InputKind::VtkLegacy, "VTK legacy input is not read by this build.\n" },
                            Case{ "field_file=a.fld", InputKind::AvsField, "AVS field input is not read by this build.\n" },
                            Case{ "multi_element_type=1", InputKind::MultiElementUcd,
                                  "multi-element AVS UCD input is not read by this build.\n" },
                            Case{ "ucd_inp=list.inp", InputKind::UcdAscii, "AVS UCD ascii input is not read by this build.\n" },
                            Case{ "in_suffix=.bin", InputKind::UcdBinary, "AVS UCD binary input is not read by this build.\n" } } )
    {
        SCOPED_TRACE( c.key );
        // Without VTK input the driver has no converter for it and ends the process instead.
        if ( c.kind == InputKind::VtkLegacy && !VtkInputBuilt() ) continue;
        const std::string param = this->paramFile( std::string( c.key ) + "\n" );
        FilterParam block;
        ASSERT_EQ( read_filter_param( param, block ), 0 );
        EXPECT_EQ( InputKindOf( block ), c.kind );
        GlimFilter filter( InputReaderTable::Unbuilt() );
        Preset( filter, 1 );
        EXPECT_EQ( filter.loadGlimFilter( param.c_str() ), 255 );
        EXPECT_TRUE( filter.results.empty() );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
    }
}

// A failed read must clear the values, so that those of another step are not taken for the ones
// asked for. The failure must also stay confined to its step: step 5 still reads afterwards from
// the same driver.
TEST_F( ConversionChainTest, AStepWhoseValuesCannotBeReadFailsAndLeavesNoValues )
{
    Driver driver( mesh, MeshReader::AtStep, 4 );
    Preset( *driver.filter, 1 );
    const std::string param = this->paramFile();
    ASSERT_EQ( driver.filter->loadGlimFilter( param.c_str() ), 255 );

    // The first driver yields no result because its conversion fails. This one gets a result
    // converted by a working reader and meets the failure only when step 4 is asked for.
    Driver steps( mesh, MeshReader::AtStep, 4 );
    this->stepsOf( steps, 1, param );
    GlimFilter& filter = *steps.filter;

    EXPECT_NE( filter.loadMpiSubvolume( 4, 0 ), 0 );
    EXPECT_TRUE( filter.info->m_values.empty() );
    EXPECT_EQ( filter.readStepValue( 4, 0, 0 ), 255 );
    EXPECT_TRUE( filter.info->m_values.empty() );
    EXPECT_EQ( filter.info->m_nvalues, 0 );
    EXPECT_NE( this->errorLog().find( "[Error] read value data[step_loop=4,read_elem_type=0].\n" ), std::string::npos );
    EXPECT_NE( this->errorLog().find( "[Error] read value data[step_loop=4,n_subvolume=0,read_elem_type=0].\n" ),
               std::string::npos );
    // Steps outside the converted range have no slot for their ranges.
    for ( int32_t step : { 2, 6 } )
    {
        // The range is 3 to 5, so step 2 would give a negative slot and step 6 one past the last.
        // Both have to be refused before the range arrays are indexed.
        EXPECT_EQ( filter.readValue( step, 0 ), 255 );
        EXPECT_TRUE( filter.info->m_values.empty() );
    }
    // The other steps still read.
    EXPECT_EQ( filter.loadMpiSubvolume( 5, 0 ), 0 );
    EXPECT_EQ( filter.readStepValue( 5, 0, 0 ), 0 );
    EXPECT_EQ( Entries( filter.info->m_values ), mesh.values( mesh.subvolume( 0, 1 ), 5 ) );
}

TEST_F( ConversionChainTest, StepLoadsParseTheParameterFileOnlyWhenItChanged )
{
    const std::string param = this->paramFile();
    Driver steps( mesh );
    this->stepsOf( steps, 1, param );
    GlimFilter& filter = *steps.filter;
    const std::string parsed = "NEW:param->input_format";
    // Counted after the conversion, so that records it has already written do not enter the
    // comparison.
    const size_t before = Count( this->infoLog(), parsed );
    for ( int32_t step : { 3, 4, 5, 3 } ) ASSERT_EQ( filter.loadMpiSubvolume( step, 0 ), 0 );
    EXPECT_EQ( Count( this->infoLog(), parsed ), before + 1 );
    // Reading an earlier step starts the reader over, a later one continues.
    EXPECT_EQ( steps.reader->restarts, 2 );

    // A changed file is parsed again and its values hold.
    this->write( "mesh.param", "in_dir=" + m_dir + "\nin_prefix=mesh_\nstart_step=3\nend_step=4\n" );
    EXPECT_EQ( filter.loadMpiSubvolume( 5, 0 ), 255 );
    EXPECT_EQ( Count( this->infoLog(), parsed ), before + 2 );
    EXPECT_EQ( filter.loadMpiSubvolume( 4, 0 ), 0 );
    EXPECT_EQ( Count( this->infoLog(), parsed ), before + 2 );
}

// Gathering leaves the values of one subvolume in m_values, in place of those of the whole model.
// A second gathering, even of the same subvolume, therefore cannot start from that buffer and has
// to read the step again.
TEST_F( ConversionChainTest, ASecondGatheringReadsTheModelValuesAgain )
{
    const std::string param = this->paramFile( "n_division=2\n" );
    Driver steps( mesh );
    this->stepsOf( steps, 2, param );
    GlimFilter& filter = *steps.filter;
    ASSERT_EQ( filter.loadMpiSubvolume( 3, 0 ), 0 );
    for ( int p : { 0, 1, 1 } )
    {
        ASSERT_EQ( filter.readStepValue( 3, p, 0 ), 0 );
        EXPECT_EQ( Entries( filter.info->m_values ), mesh.values( mesh.subvolume( p, 2 ), 3 ) );
    }
    // Step 4 is gathered without a loadMpiSubvolume for it; readStepValue has to notice that the
    // step changed.
    ASSERT_EQ( filter.readStepValue( 4, 0, 0 ), 0 );
    EXPECT_EQ( Entries( filter.info->m_values ), mesh.values( mesh.subvolume( 0, 2 ), 4 ) );
    // No such subvolume: nothing gathered.
    ASSERT_EQ( filter.readStepValue( 4, 2, 0 ), 0 );
    EXPECT_TRUE( filter.info->m_values.empty() );
    EXPECT_EQ( filter.info->m_nvalues, 0 );
    // Index 7 is far beyond the two subvolumes, yet counts as owned: the answer does not depend on
    // the number of subvolumes.
    EXPECT_TRUE( filter.isOwnedSubvolume( 7 ) );
}

TEST_F( ConversionChainTest, TheInformationLogHoldsTheBoxesAndTheRangesOfEveryStep )
{
    const std::string param = this->paramFile( "n_division=2\n" );
    Driver driver( mesh );
    Preset( *driver.filter, 2 );
    ASSERT_EQ( driver.filter->loadGlimFilter( param.c_str() ), 0 );
    const std::string log = this->infoLog();
    const SourceMesh::Subvolume s = mesh.subvolume( 1, 2 );
    char corner[128];
    // The log numbers subvolumes from 1, so index 1 appears as 0002, whereas the step headings
    // checked below count from 0 and not from start_step.
    std::snprintf( corner, sizeof corner, "min-max 0002:\n %20.8f,%20.8f,%20.8f\n", s.min[0], s.min[1], s.min[2] );
    EXPECT_NE( log.find( " all min-max\n" ), std::string::npos ) << log;
    EXPECT_NE( log.find( corner ), std::string::npos ) << log;
    for ( int i = 0; i < 3; ++i ) EXPECT_EQ( Count( log, " step:" + std::to_string( i ) + "\n" ), 1u );
    char range[128];
    std::snprintf( range, sizeof range, " [5] maxv : %20.12f, minv : %20.12f\n", mesh.maximum( 5, 1 ), mesh.minimum( 5, 1 ) );
    EXPECT_NE( log.find( range ), std::string::npos ) << log;
    EXPECT_NE( log.find( ">>>>>>>>>>>> Return of convert chain here!!!" ), std::string::npos );
    // One flag line per step and kind: 3 steps times 2 kinds.
    EXPECT_EQ( Count( log, "flag :  " ), 6u );
}

TEST( CellTypeNameTest, NamesTheTypesTheServerAsksFor )
{
    const std::vector<std::pair<int, const char*>> names = {
        { 2, "triangle" },   { 3, "quadratic" },  { 4, "unknown" },   { 5, "pyramid" },
        { 6, "prism" },      { 7, "hexahedra" },  { 9, "triangle2" }, { 10, "quadratic2" },
        { 11, "quadratic tetrahedra" }, { 14, "quadratic hexahedra" }, { 0, "unknown" }, { -3, "unknown" } };
    for ( const auto& n : names )
    {
        // The longest name, "quadratic tetrahedra", has 20 characters, which with the terminating
        // zero fills the buffer exactly. A longer name needs larger buffers at the callers too.
        char buffer[21];
        EXPECT_STREQ( cellTypeName( int8_t( n.first ), buffer ), n.second );
    }
}

} // end of namespace

namespace
{

// Multi-type input: the model's triangles (the first three nodes of each cell) and its hexahedra, one
// type per pass.
class TwoTypeReader : public MeshReader
{
public:
    using MeshReader::MeshReader;

    int32_t prepare( GlimFilterInfo& info ) override
    {
        info.m_types[2] = info.m_types[7] = int32_t( mesh.cells.size() );
        info.m_multi_element = 1;
        return 0;
    }

    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override
    {
        types.push_back( type );
        const int32_t r = MeshReader::readGeometry( info, type );
        // The base call sets only the count of type 7, so both counts are set again to keep the
        // two types present in either pass.
        info.m_types[2] = info.m_types[7] = int32_t( mesh.cells.size() );
        if ( r != 0 || type != 2 ) return r;
        const size_t E = mesh.cells.size();
        for ( size_t e = 0; e < E; ++e )
        {
            info.m_elem_types[e] = 2;
            // The base has made room for 8 node numbers per cell, so 3 per cell fit into the front
            // of the same array. The numbers are 1-based, as in the base.
            for ( int c = 0; c < 3; ++c ) info.m_connections[3 * e + size_t( c )] = mesh.cells[e][size_t( c )] + 1;
        }
        // The length in use has to shrink with the cells: for 12 cells it drops from 96 to 36, and
        // the old numbers behind it no longer count.
        info.m_connectsize = int64_t( 3 * E );
        info.m_element_type = 2;
        info.m_elemcoms = 3;
        return 0;
    }

    std::vector<int32_t> types;
};

TEST_F( ConversionChainTest, MultiTypeInputGivesOneResultPerTypeInTypeOrder )
{
    InputReaderTable table = InputReaderTable::Unbuilt();
    auto owned = std::make_unique<TwoTypeReader>( mesh );
    TwoTypeReader* reader = owned.get();
    table.set( InputKind::MultiElementUcd, std::move( owned ) );
    GlimFilter filter( std::move( table ) );
    Preset( filter, 1 );
    const std::string param = this->paramFile( "multi_element_type=1\n" );
    ::testing::internal::CaptureStdout();
    const int32_t result = filter.loadGlimFilter( param.c_str() );
    // The capture ends before the first ASSERT, since an early return would otherwise leave
    // standard output captured for the tests that follow.
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ( result, 0 ) << this->errorLog();
    EXPECT_EQ( reader->types, ( std::vector<int32_t>{ 2, 7 } ) );
    ASSERT_EQ( filter.results.size(), 2u );
    const size_t E = mesh.cells.size();
    EXPECT_EQ( filter.results[0]->m_element_type, 2 );
    EXPECT_EQ( filter.results[0]->m_subvolume_nconnect, std::vector<uint32_t>{ uint32_t( 3 * E ) } );
    EXPECT_EQ( filter.results[1]->m_element_type, 7 );
    EXPECT_EQ( filter.results[1]->m_subvolume_connect, mesh.subvolume( 0, 1 ).connections );
    // Types without elements are listed with a zero. Type 2 has cells, so the list goes from 1
    // straight to 3.
    EXPECT_NE( out.find( " m_types[0]:0\n m_types[1]:0\n m_types[3]:0\n" ), std::string::npos ) << out;
    EXPECT_NE( out.find( " m_types[15]:0\n" ), std::string::npos ) << out;
}

} // end of namespace
