/*
 * Converts a small structured field and checks the hexahedra, coordinates and boxes made from it.
 * GridReader supplies only dimensions, field type and values; the conversion has to build the
 * cells itself. For a uniform field it also computes the coordinates, while for an irregular one
 * it calls back readGridCoordinates. The fixture keeps the driver alive after the load, so the
 * reader's counter can still be read.
 */
#include "filter/chain/InputReader.h"
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// A structured field of d1 x d2 x d3 nodes read the way a field reader fills the model: uniform
// (coordinates computed from the extents) or irregular (coordinates read once the cells are divided).
class GridReader : public InputReader
{
public:
    GridReader( std::array<int64_t, 3> dims, bool irregular ): dims( dims ), irregular( irregular ) {}

    // Sets no connections, element type or coordinates, only what they can be derived from: 3 x 2
    // x 2 nodes give 12 nodes and 2 * 1 * 1 = 2 cells.
    int32_t readGeometry( GlimFilterInfo& info, int32_t ) override
    {
        FilterParam& p = *info.param;
        p.ndim = 3;
        p.dim1 = dims[0];
        p.dim2 = dims[1];
        p.dim3 = dims[2];
        p.nspace = 3;
        p.veclen = 1;
        p.field = irregular ? "irregular" : "uniform";
        info.m_nnodes = dims[0] * dims[1] * dims[2];
        info.m_nelements = ( dims[0] - 1 ) * ( dims[1] - 1 ) * ( dims[2] - 1 );
        info.m_ncomponents = info.m_nnodecomponents = 1;
        info.m_nkinds = info.m_nnodekinds = 1;
        return 0;
    }

    // Node (i, j, k) of the irregular field.
    static std::array<float, 3> At( int64_t i, int64_t j, int64_t k )
    {
        // The x spacing grows with i (10, 11, 14) and z falls as k rises, so neither even spacing
        // nor taking the first and last node as corners gives the right box.
        return { 10.0f + float( i * i ), -5.0f + 0.5f * float( j ), -3.0f - float( k ) };
    }

    int32_t readGridCoordinates( GlimFilterInfo& info ) override
    {
        ++coordinate_reads;
        // Writes into m_coords without allocating, so the caller must have made room for three
        // floats per node. i runs fastest, the same order as the node numbers in the cells.
        float* xyz = info.m_coords.get();
        for ( int64_t k = 0; k < dims[2]; ++k )
            for ( int64_t j = 0; j < dims[1]; ++j )
                for ( int64_t i = 0; i < dims[0]; ++i, xyz += 3 )
                {
                    const std::array<float, 3> p = At( i, j, k );
                    std::copy( p.begin(), p.end(), xyz );
                }
        return 0;
    }

    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t ) override
    {
        const int64_t index = step - info.param->start_step;
        // With one kind per node, the node number is the value index and the step index is the
        // range slot. Node 11 at step 2 gets 2011.
        for ( int64_t n = 0; n < info.m_nnodes; ++n ) info.m_values[size_t( n )] = float( step * 1000 + n );
        info.m_value_min[size_t( index )] = float( step * 1000 );
        info.m_value_max[size_t( index )] = float( step * 1000 + info.m_nnodes - 1 );
        return 0;
    }

    std::array<int64_t, 3> dims;
    bool irregular;
    int coordinate_reads = 0;
};

class GridConversionTest : public FilterLogFixture
{
protected:
    // Returns null unless there is exactly one result. The load is checked with EXPECT because
    // ASSERT needs a function that returns void, so callers have to test the pointer themselves.
    std::unique_ptr<GlimFilterInfo> convert( bool irregular, const std::string& extra = "" )
    {
        InputReaderTable table = InputReaderTable::Unbuilt();
        auto owned = std::make_unique<GridReader>( std::array<int64_t, 3>{ 3, 2, 2 }, irregular );
        reader = owned.get();
        table.set( InputKind::AvsField, std::move( owned ) );
        filter = std::make_unique<GlimFilter>( std::move( table ) );
        filter->info->param->division_type = 1;
        const std::string param = this->write( "grid.param", "in_dir=" + m_dir + "\nfield_file=grid.fld\nstart_step=1\nend_step=2\n" + extra );
        EXPECT_EQ( filter->loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        if ( filter->results.size() != 1 ) return nullptr;
        return std::move( filter->results[0] );
    }

    GridReader* reader = nullptr;
    std::unique_ptr<GlimFilter> filter;
};

TEST_F( GridConversionTest, CellsOfAGridBecomeHexahedraOverItsNodes )
{
    std::unique_ptr<GlimFilterInfo> result = this->convert( false );
    ASSERT_TRUE( result );
    EXPECT_EQ( result->m_element_type, 7 );
    // Cells (0,0,0) and (1,0,0) of the 3 x 2 x 2 grid; every node is used, so local numbers are global.
    EXPECT_EQ( result->m_subvolume_connect, ( std::vector<uint32_t>{ 0, 1, 4, 3, 6, 7, 10, 9, 1, 2, 5, 4, 7, 8, 11, 10 } ) );
    // 36 floats are the 12 nodes with three coordinates each. Node 5 is (2, 1, 0), because 2 + 3 *
    // 1 = 5, and node 11 is the far corner (2, 1, 1).
    const std::vector<float> coords( result->m_gathered_coords.get(), result->m_gathered_coords.get() + 36 );
    EXPECT_EQ( std::vector<float>( coords.begin() + 3 * 5, coords.begin() + 3 * 6 ), ( std::vector<float>{ 2, 1, 0 } ) );
    EXPECT_EQ( std::vector<float>( coords.begin() + 3 * 11, coords.end() ), ( std::vector<float>{ 2, 1, 1 } ) );
    for ( int a = 0; a < 3; ++a ) EXPECT_EQ( result->m_min[a], 0.0f );
    EXPECT_EQ( result->m_max, ( std::array<float, 3>{ 2, 1, 1 } ) );
    EXPECT_EQ( reader->coordinate_reads, 0 );
    EXPECT_EQ( result->m_value_max[1], 2011.0f );
}

TEST_F( GridConversionTest, AnIrregularFieldHandsOnTheBoxOfItsCoordinates )
{
    std::unique_ptr<GlimFilterInfo> result = this->convert( true );
    ASSERT_TRUE( result );
    EXPECT_EQ( reader->coordinate_reads, 1 );
    // The corners mix indices because z falls with k: the lowest point is (10, -5, -4) at k = 1,
    // the highest (14, -4.5, -3) at k = 0.
    const std::array<float, 3> lo = GridReader::At( 0, 0, 1 ), hi = GridReader::At( 2, 1, 0 );
    EXPECT_EQ( result->m_min, lo );
    EXPECT_EQ( result->m_max, hi );
    EXPECT_EQ( result->m_out_min, lo );
    EXPECT_EQ( result->m_out_max, hi );
    // With a single subvolume the root is entry 0 and the only leaf entry 1.
    const TreeNode& leaf = result->m_tree[1];
    for ( int a = 0; a < 3; ++a )
    {
        EXPECT_EQ( leaf.min[a], lo[a] );
        EXPECT_EQ( leaf.max[a], hi[a] );
    }
    const std::array<float, 3> last = GridReader::At( 2, 1, 1 );
    EXPECT_EQ( std::vector<float>( result->m_gathered_coords.get() + 33, result->m_gathered_coords.get() + 36 ),
               std::vector<float>( last.begin(), last.end() ) );
}

} // end of namespace
