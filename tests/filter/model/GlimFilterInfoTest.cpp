/*
 * Checks the ownership rules of the filter's model: what a copy duplicates, what reset, release
 * and releaseStepWork empty or keep, and how nodes are summed over owned subvolumes. Member names
 * stand in macro lists, and each test expands a list with a check of its own, so one list serves
 * several tests. FilledInfo builds equal models on each call, which lets a test change one and
 * compare it with an untouched second one. The last cases cover component labels and the node
 * tables.
 */
#include "filter/model/GlimFilterInfo.h"

#include "tests/filter/DistinctValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using glim::filter::ComponentLabel;
using glim::filter::FilterArray;
using glim::filter::FilterParam;
using glim::filter::GlimFilterInfo;

// The arrays a copy duplicates, each with the count that sizes it.
#define COPIED_ARRAYS( X )                                                                                       \
    X( m_tree, i.m_tree_size )                                                                                   \
    X( m_ids, i.m_nnodes ) X( m_coords, i.m_nnodes * 3 ) X( m_elem_ids, i.m_nelements )                          \
    X( m_materials, i.m_nelements ) X( m_elem_types, i.m_nelements ) X( m_connections, i.m_connectsize )         \
    X( m_elem_base, i.m_nelements ) X( m_values, i.m_nvalues ) X( m_comp_names, i.m_ncomponents )                \
    X( m_comp_units, i.m_ncomponents ) X( m_veclens, i.m_ncomponents ) X( m_nullflag, i.m_nkinds )               \
    X( m_nulldata, i.m_nkinds ) X( m_elems_per_subvolume, i.m_nvolumes ) X( m_conns_per_subvolume, i.m_nvolumes ) \
    X( m_nodes_per_subvolume, i.m_nvolumes ) X( m_type2_table, i.m_nvolumes )                                    \
    X( m_subvolume_num, i.m_nelements ) X( m_nodeflag, i.m_nnodes ) X( m_nodes_trans, i.m_nnodes )               \
    X( m_node_leaf, i.m_nnodes ) X( m_subvolume_nodes, i.m_subvolume_nodes_size )                                \
    X( m_subvolume_trans, i.m_subvolume_nodes_size ) X( m_subvolume_elems, i.m_subvolume_elems_size )            \
    X( m_gathered_coords, i.m_gathered_ncoords ) X( m_gathered_connections, i.m_gathered_nconnections )          \
    X( m_value_max, i.m_nsteps * i.m_nkinds ) X( m_value_min, i.m_nsteps * i.m_nkinds )                          \
    X( mt_nullflag, i.m_nsteps * i.m_nkinds ) X( mt_nulldata, i.m_nsteps * i.m_nkinds )                          \
    X( m_node_nelems, i.m_nnodes ) X( m_node_elem_start, i.m_nnodes ) X( m_node_elems, i.m_node_elems_size )     \
    X( m_vol_num.first, i.param->out_num ) X( m_vol_num.last, i.param->out_num )                                 \
    X( m_vol_num.count, i.param->out_num ) X( m_block_node_offset, i.m_nvolumes )                                \
    X( m_elems_per_multivolume, 16 ) X( m_conns_per_multivolume, 16 ) X( m_nodes_per_multivolume, 16 )           \
    X( m_multivolume_nodes, 5 )

// What reset empties; release empties these and the rest.
#define RESET_ARRAYS( X )                                                                                          \
    X( m_tree ) X( m_ids ) X( m_coords ) X( m_elem_ids ) X( m_materials ) X( m_elem_types ) X( m_connections )     \
    X( m_connections_old ) X( m_elem_base ) X( m_values ) X( m_comp_names ) X( m_comp_units ) X( m_veclens )       \
    X( m_nullflag ) X( m_nulldata ) X( m_elems_per_subvolume ) X( m_conns_per_subvolume ) X( m_nodes_per_subvolume ) \
    X( m_type2_table ) X( m_subvolume_num ) X( m_nodeflag ) X( m_nodes_trans ) X( m_node_leaf ) X( m_subvolume_nodes ) \
    X( m_subvolume_trans ) X( m_subvolume_elems ) X( m_gathered_coords ) X( m_gathered_connections ) X( m_value_max ) \
    X( m_value_min ) X( mt_nullflag ) X( mt_nulldata ) X( m_node_nelems ) X( m_node_elem_start ) X( m_node_elems )  \
    X( m_elems_per_multivolume ) X( m_conns_per_multivolume ) X( m_nodes_per_multivolume ) X( m_multivolume_nodes )

// These outlive a pass: reset must leave them byte for byte, and release empties them too.
#define KEPT_BY_RESET( X ) X( m_vol_num.first ) X( m_vol_num.last ) X( m_vol_num.count ) X( m_block_node_offset )

// What releaseStepWork must empty. The gathered connections go, while the gathered coordinates are
// in the list below.
#define STEP_WORK_ARRAYS( X )                                                                                    \
    X( m_node_leaf ) X( m_ids ) X( m_coords ) X( m_connections ) X( m_connections_old ) X( m_elem_base )          \
    X( mt_nullflag ) X( mt_nulldata ) X( m_subvolume_num ) X( m_nodeflag ) X( m_nodes_trans ) X( m_type2_table ) \
    X( m_gathered_connections ) X( m_subvolume_trans ) X( m_subvolume_elems )

// What releaseStepWork must leave byte for byte, among it the values, their ranges and the
// per-subvolume counts.
#define KEPT_BY_STEP_WORK( X )                                                                                    \
    X( m_tree ) X( m_elem_ids ) X( m_materials ) X( m_elem_types ) X( m_values ) X( m_comp_names ) X( m_comp_units ) \
    X( m_veclens ) X( m_nullflag ) X( m_nulldata ) X( m_elems_per_subvolume ) X( m_conns_per_subvolume )          \
    X( m_nodes_per_subvolume ) X( m_subvolume_nodes ) X( m_gathered_coords ) X( m_value_max ) X( m_value_min )    \
    X( m_node_nelems ) X( m_node_elem_start ) X( m_node_elems ) X( m_block_node_offset )                          \
    X( m_elems_per_multivolume ) X( m_multivolume_nodes )

// Scalars a copy carries that no array size depends on.
#define COPIED_SCALARS( X )                                                                                      \
    X( m_element_type ) X( m_path ) X( m_path2 ) X( m_title ) X( m_step_no ) X( m_step_time ) X( m_elemcoms )     \
    X( m_nnodecomponents ) X( m_nelemcomponents ) X( m_nnodekinds ) X( m_nelemkinds ) X( m_desctype )             \
    X( m_datatype ) X( mype ) X( numpe ) X( mype_geom ) X( numpe_geom ) X( mype_spare ) X( numpe_spare )          \
    X( mype_div ) X( numpe_div ) X( mpidiv_s ) X( mpidiv_v ) X( m_big_endian ) X( m_last_step ) X( m_types )      \
    X( m_filesize ) X( m_headfoot ) X( m_multi_element ) X( m_ucd_cycle ) X( m_ucdbin ) X( m_block ) X( m_nblocks ) \
    X( m_max ) X( m_min ) X( m_out_min ) X( m_out_max ) X( m_element_type_num ) X( m_subvolume_connect )          \
    X( m_subvolume_nconnect ) X( m_subvolume_ids ) X( m_gathered_values )

// A byte pattern of its own for every array, so that a copy taken from the wrong array shows.
template <typename T>
void Fill( FilterArray<T>& array, int64_t count, int& seed )
{
    // ASSERT macros return from the function they stand in and need it to return void, so the
    // array and the seed are handed back by reference.
    ASSERT_TRUE( array.allocate( count ) );
    unsigned char* bytes = reinterpret_cast<unsigned char*>( array.get() );
    ++seed;
    // The bytes count up from seed * 37, cut to 8 bits: seed 2 gives 74, 75, 76 and seed 3 gives
    // 111, 112, 113. As 37 is odd, the first byte repeats only after 256 seeds.
    for ( size_t b = 0; b < array.size() * sizeof( T ); ++b ) bytes[b] = static_cast<unsigned char>( seed * 37 + b );
}

// Every array present and sized by its count, every scalar set; the same model on every call.
std::unique_ptr<GlimFilterInfo> FilledInfo()
{
    auto info = std::make_unique<GlimFilterInfo>();
    GlimFilterInfo& i = *info;
    // The counts must be set before COPIED_ARRAYS is expanded below, because its size expressions
    // read them from this object.
    i.m_tree_size = 2;
    i.m_nnodes = 5;
    i.m_nelements = 3;
    i.m_connectsize = 12;
    i.m_nvalues = 7;
    i.m_ncomponents = 2;
    i.m_nkinds = 4;
    i.m_nvolumes = 2;
    i.m_nsteps = 3;
    i.m_subvolume_nodes_size = 6;
    i.m_subvolume_elems_size = 3;
    i.m_gathered_ncoords = 15;
    i.m_gathered_nconnections = 8;
    i.m_node_elems_size = 12;
    // Sizes the three m_vol_num arrays, so it has to be set before the fill as well.
    i.param->out_num = 2;
    i.param->in_dir = "/model";
    // Starting from the same seed on each call, in the same list order, is what makes two filled
    // models equal.
    int seed = 0;
#define DISTINCT( name ) Distinct( i.name, seed );
    COPIED_SCALARS( DISTINCT )
#undef DISTINCT
#define FILL( name, count ) Fill( i.name, count, seed );
    COPIED_ARRAYS( FILL )
#undef FILL
    for ( int t = 0; t < 16; ++t ) i.m_nodes_per_multivolume[t] = t == 2 ? 2 : t == 7 ? 3 : 0;
    // Filled apart from the list because a copy is expected to leave this array behind.
    Fill( i.m_connections_old, i.m_connectsize, seed );
    i.m_subvolume_elem_lists.resize( 2 );
    // One list with entries and one without, so both states are present when the model is copied,
    // reset or released.
    i.m_subvolume_elem_lists[1].allocate( 3 );
    i.m_value_files.resize( 4 );
    i.m_coord_files.resize( 3 );
    // /dev/null can be opened for reading without a test file, which gives the model live handles;
    // the other slots stay closed.
    i.m_value_files[1].open( "/dev/null", "rb" );
    i.m_coord_files[2].open( "/dev/null", "rb" );
    i.m_ucd_inp_file.open( "/dev/null", "rb" );
    // Not zero, so that the zero expected after a copy or a reset shows something.
    i.m_read_count = 4;
    return info;
}

// Sizes are compared first, so memcmp does not run past the shorter block. Bytes are compared
// rather than values because a fill pattern read as a float may be a NaN, which is not equal to
// itself.
template <typename T>
bool SameBytes( const FilterArray<T>& a, const FilterArray<T>& b )
{
    return a.size() == b.size() && std::memcmp( a.get(), b.get(), a.size() * sizeof( T ) ) == 0;
}

TEST( GlimFilterInfoTest, AFreshModelAndItsCopyHoldNoArrays )
{
    const GlimFilterInfo fresh;
    const GlimFilterInfo copy( fresh );
    for ( const GlimFilterInfo* i : { &fresh, &copy } )
    {
// The stringized name makes a failure tell which member of the list was not empty.
#define ABSENT( name ) EXPECT_TRUE( i->name.empty() ) << #name;
        RESET_ARRAYS( ABSENT )
        KEPT_BY_RESET( ABSENT )
#undef ABSENT
        EXPECT_EQ( i->m_ucdbin, 1 );
        // An assertion, because the next line reads through the pointer.
        ASSERT_NE( i->param, nullptr );
        EXPECT_EQ( i->param->format, "%05d" );
    }
    // A copy gets a parameter object of its own, so changing one model's parameters does not reach
    // the other.
    EXPECT_NE( copy.param.get(), fresh.param.get() );
    // The copy takes the node table of its input format, the UCD one for the default format.
    EXPECT_EQ( fresh.m_nodes_per_type, nullptr );
    EXPECT_EQ( copy.m_nodes_per_type, glim::filter::UcdNodesPerType );
}

// The source is destroyed before the copy is read: a block the two shared would be read after it
// was freed, and the sanitizer build reports it.
TEST( GlimFilterInfoTest, ACopyOwnsBlocksOfItsOwnWithTheSourcesContents )
{
    auto source = FilledInfo();
    // Built independently of the source, so it is still there to compare with once the source is
    // gone.
    const auto expected = FilledInfo();
    std::vector<const void*> source_blocks;
// The addresses are only compared, not read through. They prove separate blocks because the copy
// is made while the source still holds its own.
#define BLOCK( name, count ) source_blocks.push_back( source->name.get() );
    COPIED_ARRAYS( BLOCK )
#undef BLOCK
    auto copy = std::make_unique<GlimFilterInfo>( *source );
    const FilterParam* source_param = source->param.get();
    source.reset();

    const GlimFilterInfo& i = *expected;
    // Walks source_blocks in step with the list. Both expansions use COPIED_ARRAYS, so entry b
    // belongs to the same array in each.
    size_t b = 0;
#define COPIED( name, count )                                                                                  \
    EXPECT_NE( copy->name.get(), source_blocks[b++] ) << #name;                                                 \
    EXPECT_EQ( copy->name.size(), static_cast<size_t>( count ) ) << #name;                                      \
    EXPECT_TRUE( SameBytes( copy->name, expected->name ) ) << #name;
    // For m_multivolume_nodes the list expects 5 entries, which is the sum 2 + 3 of the counts
    // that FilledInfo puts in m_nodes_per_multivolume.
    COPIED_ARRAYS( COPIED )
#undef COPIED
#define SAME( name ) EXPECT_EQ( copy->name, expected->name ) << #name;
    COPIED_SCALARS( SAME )
    SAME( m_tree_size ) SAME( m_nnodes ) SAME( m_nelements ) SAME( m_connectsize ) SAME( m_nvalues )
    SAME( m_ncomponents ) SAME( m_nkinds ) SAME( m_nvolumes ) SAME( m_nsteps ) SAME( m_subvolume_nodes_size )
    SAME( m_subvolume_elems_size ) SAME( m_gathered_ncoords ) SAME( m_gathered_nconnections ) SAME( m_node_elems_size )
#undef SAME
    EXPECT_NE( copy->param.get(), source_param );
    // The directory set by FilledInfo shows that the new parameter object has the source's
    // contents and not just defaults.
    EXPECT_EQ( copy->param->in_dir, "/model" );
    EXPECT_EQ( copy->m_nodes_per_type, glim::filter::UcdNodesPerType );

    // Open files, the division's lists, the renumbering scratch and the read count stay behind.
    EXPECT_TRUE( copy->m_connections_old.empty() );
    EXPECT_TRUE( copy->m_value_files.empty() );
    EXPECT_TRUE( copy->m_coord_files.empty() );
    EXPECT_FALSE( copy->m_ucd_inp_file );
    EXPECT_TRUE( copy->m_subvolume_elem_lists.empty() );
    EXPECT_EQ( copy->m_read_count, 0 );
}

TEST( GlimFilterInfoTest, ACopyIsSizedByTheCountFieldsNotByTheBlocks )
{
    auto source = FilledInfo();
    // The source block still has its 7 values, yet a count of zero must give the copy none.
    source->m_nvalues = 0;
    source->m_nnodes = 8; // more than the per-node blocks hold: the copy's tail is zero
    source->param->input_format = glim::filter::FilterParam::VtkInput;
    const GlimFilterInfo copy( *source );
    EXPECT_TRUE( copy.m_values.empty() );
    ASSERT_EQ( copy.m_ids.size(), 8u );
    // The 5 ids the source really holds come first; the 3 entries after them are zero.
    EXPECT_EQ( std::memcmp( copy.m_ids.get(), source->m_ids.get(), 5 * sizeof( int32_t ) ), 0 );
    for ( size_t n = 5; n < 8; ++n ) EXPECT_EQ( copy.m_ids[n], 0 );
    // Three coordinates for each of 8 nodes, although the source block was filled for 5 nodes and
    // holds 15.
    EXPECT_EQ( copy.m_coords.size(), 24u );
    // The table follows the input format in the parameters, here changed from the default to VTK.
    EXPECT_EQ( copy.m_nodes_per_type, glim::filter::VtkNodesPerType );

    source->param->input_format = glim::filter::FilterParam::StlAsciiInput;
    source->param.reset();
    const GlimFilterInfo without_param( *source );
    // With no parameters there is no out_num to size the m_vol_num arrays and no input format to
    // choose a node table, so the copy has neither.
    EXPECT_EQ( without_param.param, nullptr );
    EXPECT_EQ( without_param.m_nodes_per_type, nullptr );
    EXPECT_TRUE( without_param.m_vol_num.first.empty() );
}

TEST( GlimFilterInfoTest, ResetEmptiesAPassAndKeepsWhatOutlivesIt )
{
    auto info = FilledInfo();
    const auto expected = FilledInfo();
    const FilterParam* param = info->param.get();
    // Moved away from its initial 1, so that the check below shows reset restoring it and not
    // merely leaving it alone.
    info->m_ucdbin = 0;
    ASSERT_EQ( info->reset(), 0 );
#define ABSENT( name ) EXPECT_TRUE( info->name.empty() ) << #name;
    // Checks the arrays of one pass, then those that must survive it against the untouched model.
    RESET_ARRAYS( ABSENT )
#undef ABSENT
#define KEPT( name ) EXPECT_TRUE( SameBytes( info->name, expected->name ) ) << #name;
    KEPT_BY_RESET( KEPT )
#undef KEPT
    EXPECT_EQ( info->m_nnodes, 0 );
    EXPECT_EQ( info->m_nkinds, 0 );
    EXPECT_EQ( info->m_nvalues, 0 );
    EXPECT_EQ( info->m_tree_size, 0 );
    EXPECT_EQ( info->m_subvolume_nodes_size, 0 );
    EXPECT_EQ( info->m_read_count, 0 );
    EXPECT_EQ( info->m_ucdbin, 1 );
    EXPECT_TRUE( info->m_value_files.empty() );
    EXPECT_TRUE( info->m_coord_files.empty() );
    EXPECT_TRUE( info->m_subvolume_connect.empty() );
    // A capacity of zero means the storage was given back; clear() alone would keep it.
    EXPECT_EQ( info->m_subvolume_connect.capacity(), 0u );
    EXPECT_EQ( info->m_subvolume_ids.capacity(), 0u );
    // Left for the next pass.
    EXPECT_EQ( info->m_nvolumes, 2 );
    EXPECT_EQ( info->m_nsteps, 3 );
    // This count stays at 12 although m_connections is now empty, so after a reset it does not
    // tell the length of that array.
    EXPECT_EQ( info->m_connectsize, 12 );
    EXPECT_EQ( info->m_types, expected->m_types );
    EXPECT_EQ( info->m_out_max, expected->m_out_max );
    EXPECT_EQ( info->m_gathered_values, expected->m_gathered_values );
    EXPECT_EQ( info->m_subvolume_elem_lists.size(), 2u );
    // The text series stays open across a reset, unlike the value and coordinate files, whose
    // vectors are emptied.
    EXPECT_TRUE( info->m_ucd_inp_file );
    // Compares the pointer, so the parameter object must be the same one and not an equal
    // replacement.
    EXPECT_EQ( info->param.get(), param );
}

TEST( GlimFilterInfoTest, ReleaseFreesEveryArray )
{
    auto info = FilledInfo();
    ASSERT_EQ( info->release(), 0 );
#define ABSENT( name ) EXPECT_TRUE( info->name.empty() ) << #name;
    // Unlike reset, release empties both lists, including the arrays meant to outlive a pass.
    RESET_ARRAYS( ABSENT )
    KEPT_BY_RESET( ABSENT )
#undef ABSENT
    EXPECT_TRUE( info->m_subvolume_elem_lists.empty() );
    // The parameters are not an array and stay with the model.
    EXPECT_NE( info->param, nullptr );
}

TEST( GlimFilterInfoTest, ReleaseStepWorkKeepsTheGatheredDataAndTheTables )
{
    auto info = FilledInfo();
    const auto expected = FilledInfo();
    ASSERT_EQ( info->releaseStepWork(), 0 );
#define ABSENT( name ) EXPECT_TRUE( info->name.empty() ) << #name;
    STEP_WORK_ARRAYS( ABSENT )
#undef ABSENT
#define KEPT( name ) EXPECT_TRUE( SameBytes( info->name, expected->name ) ) << #name;
    KEPT_BY_STEP_WORK( KEPT )
#undef KEPT
    EXPECT_TRUE( info->m_coord_files.empty() );
    EXPECT_EQ( info->m_value_files.size(), 4u );
    EXPECT_EQ( info->m_gathered_values, expected->m_gathered_values );
    EXPECT_EQ( info->m_subvolume_connect, expected->m_subvolume_connect );
    // The node count stays at 5 although the ids and coordinates it sized are gone.
    EXPECT_EQ( info->m_nnodes, 5 );
}

TEST( GlimFilterInfoTest, OwnedCountsSumTheOwnedSubvolumes )
{
    const struct
    {
        // Zero kinds count as one value per node: the second row gives 22 * 1 = 22, where the
        // first gives 22 * 3 = 66.
        int32_t nkinds;
        // Decides which node count the values use. With 0 they cover every subvolume, as in the
        // fourth row, where 12 nodes are owned but 22 * 3 = 66 values are counted.
        int32_t mype;
        // Together with numpe_div this selects the owned subvolumes; mype plays no part in that
        // count.
        int32_t mype_div;
        int32_t numpe_div;
        // May differ from the two entries of the table: 3 still sums both, 0 sums none.
        int32_t nvolumes;
        int64_t total;
        uint64_t owned;
        int64_t values;
    } cases[] = {
        { 3, 0, 0, 1, 2, 22, 22, 66 },
        { 0, 0, 0, 1, 2, 22, 22, 22 },
        { 3, 1, 1, 2, 2, 22, 12, 36 },  // a second rank of two owns subvolume 1 only
        { 3, 0, 1, 2, 2, 22, 12, 66 },  // rank 0 counts every subvolume
        { 2, 1, 0, 0, 2, 22, 0, 0 },    // no ranks: nothing is owned
        { 2, 0, 0, 1, 3, 22, 22, 44 },  // a count beyond the table sums what the table holds
        { 2, 0, 0, 1, 0, 0, 0, 0 },
    };
    for ( const auto& c : cases )
    {
        GlimFilterInfo info;
        // Each case has the same two subvolumes of 10 and 12 nodes, which gives the total of 22
        // and the share of 12 for the second rank.
        ASSERT_TRUE( info.m_nodes_per_subvolume.allocate( 2 ) );
        info.m_nodes_per_subvolume[0] = 10;
        info.m_nodes_per_subvolume[1] = 12;
        info.m_nkinds = c.nkinds;
        info.mype = c.mype;
        info.mype_div = c.mype_div;
        info.numpe_div = c.numpe_div;
        info.m_nvolumes = c.nvolumes;
        EXPECT_EQ( info.totalSubvolumeNodes(), c.total );
        EXPECT_EQ( info.ownedSubvolumeNodes(), c.owned );
        EXPECT_EQ( info.ownedValueCount(), c.values );
    }
    // A subvolume count without its table sums to zero instead of reading an empty array.
    GlimFilterInfo no_table;
    no_table.m_nvolumes = 2;
    EXPECT_EQ( no_table.totalSubvolumeNodes(), 0 );
}

TEST( GlimFilterInfoTest, ComponentLabelsAreBlankPaddedAndBounded )
{
    ComponentLabel label;
    ASSERT_TRUE( glim::filter::SetComponentLabel( label, "VARIABLES" ) );
    // The 9 letters are followed by 7 blanks to fill 16 characters. The label has no terminating
    // zero, so the string is built from its iterators.
    EXPECT_EQ( std::string( label.begin(), label.end() ), "VARIABLES       " );
    // Exactly 16 characters still fit, with no padding.
    ASSERT_TRUE( glim::filter::SetComponentLabel( label, "exactly16chars.." ) );
    // One character more is refused, not cut, and the label keeps the text it had, as the next
    // check shows.
    EXPECT_FALSE( glim::filter::SetComponentLabel( label, "seventeen chars.." ) );
    EXPECT_EQ( std::string( label.begin(), label.end() ), "exactly16chars.." );
}

TEST( GlimFilterInfoTest, NodesPerTypeReadsTheTableOfTheInput )
{
    GlimFilterInfo info;
    // Before a table is chosen, every type asked for here has zero nodes and nothing is read
    // through the null pointer.
    EXPECT_EQ( info.nodesOfType( 4 ), 0 );
    info.m_nodes_per_type = glim::filter::UcdNodesPerType;
    EXPECT_EQ( info.nodesOfType( 4 ), 4 );
    EXPECT_EQ( info.nodesOfType( 14 ), 20 );
    // 15 and -1 give zero rather than a read outside the table, so callers can pass a type number
    // straight from a file.
    EXPECT_EQ( info.nodesOfType( 15 ), 0 );
    EXPECT_EQ( info.nodesOfType( -1 ), 0 );
    info.m_nodes_per_type = glim::filter::VtkNodesPerType;
    EXPECT_EQ( info.nodesOfType( 12 ), 8 );
    // The same number means different things in the two tables: 15 has no nodes under UCD and
    // three under VTK.
    EXPECT_EQ( info.nodesOfType( 15 ), 3 );
    EXPECT_EQ( info.nodesOfType( 16 ), 0 );
}

} // end of namespace
