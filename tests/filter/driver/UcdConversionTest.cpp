/*
 * Converts small UCD meshes from a parameter file to a finished result and compares counts, tables
 * and values with what the source mesh computes directly. Each input row is written into the
 * fixture's directory as one text series or as one binary file per step, then loaded by a filter.
 * The single result is moved to a second filter, which reads the steps again out of order. A
 * separate case leaves out the last step file and expects a failed load, no result and an error
 * record.
 */
#include "filter/driver/GlimFilter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/filter/chain/SourceMesh.h"
#include "tests/filter/driver/UcdFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Copying into a vector lets EXPECT_EQ compare length and contents at once and print both sides
// when they differ.
template <typename T>
std::vector<T> Entries( const FilterArray<T>& array )
{
    return std::vector<T>( array.get(), array.get() + array.size() );
}

struct Input
{
    const char* name;
    bool text;
    // "data" puts the geometry in the first block alone, "data_geom" repeats it in every block.
    std::string cycle;  // text series
    // With 10 the nodes are numbered 10, 20, 30 and the cells refer to them by those ids, so a
    // reader that takes an id for a position gives wrong connections.
    uint32_t id_step;   // text series: node ids
    // When set, each record has its byte length as a 4-byte integer before and after it.
    bool markers;       // binary
    bool geometry;      // binary: every step file holds the geometry
    // 1 writes a record per node with all its kinds, 2 a record per kind with all the nodes.
    int32_t layout;     // binary value layout
};

// googletest finds this overload by argument-dependent lookup and shows the row's name instead of
// the raw bytes of the struct.
void PrintTo( const Input& input, std::ostream* out ) { *out << input.name; }

// From a filter parameter file to the finished result and its steps, for UCD text and binary input.
class UcdConversionTest : public FilterLogFixture, public ::testing::WithParamInterface<Input>
{
protected:
    static constexpr int Steps = 3;

    // Writes the input of steps 1 .. Steps and the parameter file that names it.
    std::string writeInput( const SourceMesh& mesh, int volumes ) const
    {
        const Input& input = GetParam();
        std::string param = "in_dir=" + m_dir + "\nstart_step=1\nend_step=" + std::to_string( Steps ) + "\nn_division=" +
                            std::to_string( volumes ) + "\n";
        if ( input.text )
        {
            WriteUcdList( mesh, this->path( "series.inp" ), Steps, input.cycle, input.id_step );
            // Only the bare file name goes here; in_dir above carries the directory.
            param += "ucd_inp=series.inp\n";
        }
        else
        {
            const UcdBinaryWriter writer( mesh, input.markers, input.geometry, input.layout );
            for ( int s = 1; s <= Steps; ++s )
            {
                char name[64];
                // The name has to agree with in_prefix, format and in_suffix below: step 2 is
                // mesh_002.bin.
                std::snprintf( name, sizeof name, "mesh_%03d.bin", s );
                // The file of step 1 holds the geometry whatever the row says; later files repeat
                // it only if the row asks for it.
                writer.write( this->path( name ), s, s == 1 );
            }
            param += "in_prefix=mesh_\nin_suffix=.bin\nformat=%03d\n";
        }
        return this->write( "mesh.param", param );
    }
};

TEST_P( UcdConversionTest, ConvertsEverySubvolumeAndReadsEveryStepAgain )
{
    const SourceMesh mesh = SourceMesh::Grid( 4, 3, 2 );
    for ( int volumes : { 1, 3 } )
    {
        SCOPED_TRACE( volumes );
        const std::string param = this->writeInput( mesh, volumes );
        GlimFilter filter;
        // The parameter file written above has no line for the division type, so it is set on the
        // object before loading.
        filter.info->param->division_type = volumes > 1 ? 2 : 1;
        // Zeroed so that the subvolume count checked below has to come from the n_division line of
        // the file.
        filter.info->param->n_division = 0;
        // One type is expected because both writers give every cell the same one: "hex" in text, 7
        // in binary.
        EXPECT_EQ( filter.count_cellTypes( param.c_str() ), 1 );
        ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << this->errorLog();
        ASSERT_EQ( filter.results.size(), 1u );
        std::unique_ptr<GlimFilterInfo> result = std::move( filter.results[0] );
        ASSERT_EQ( result->m_nvolumes, volumes );
        EXPECT_EQ( result->m_nnodes, int64_t( mesh.nodes.size() ) );
        EXPECT_EQ( result->m_nelements, int64_t( mesh.cells.size() ) );
        EXPECT_EQ( result->m_nkinds, mesh.kinds );

        // The result keeps the connections of its subvolumes in one flat list, in subvolume order,
        // and m_subvolume_nconnect tells how long each share is.
        std::vector<uint32_t> connections;
        for ( int p = 0; p < volumes; ++p )
        {
            const SourceMesh::Subvolume s = mesh.subvolume( p, volumes );
            connections.insert( connections.end(), s.connections.begin(), s.connections.end() );
            EXPECT_EQ( result->m_nodes_per_subvolume[size_t( p )], s.nodes.size() );
            EXPECT_EQ( result->m_subvolume_nconnect[size_t( p )], s.connections.size() );
        }
        EXPECT_EQ( result->m_subvolume_connect, connections );
        // After a load the gathered coordinates and the values hold the last subvolume, the values
        // at the last step.
        const SourceMesh::Subvolume last = mesh.subvolume( volumes - 1, volumes );
        EXPECT_EQ( Entries( result->m_gathered_coords ), last.coords );
        EXPECT_EQ( Entries( result->m_values ), mesh.values( last, Steps ) );
        for ( int step = 1; step <= Steps; ++step )
            for ( int32_t k = 0; k < mesh.kinds; ++k )
            {
                // Steps count from 1 and are the outer index: with three kinds, step 2 and kind 1
                // use slot ( 2 - 1 ) * 3 + 1 = 4.
                const size_t slot = size_t( ( step - 1 ) * mesh.kinds + k );
                EXPECT_EQ( result->m_value_min[slot], mesh.minimum( step, k ) ) << step << " " << k;
                EXPECT_EQ( result->m_value_max[slot], mesh.maximum( step, k ) ) << step << " " << k;
            }

        // The server's step loads: a driver of its own per result, steps in any order.
        GlimFilter steps;
        // The driver comes with an info of its own, which is freed before the pointer is replaced.
        // After release() the unique_ptr no longer deletes the result.
        delete steps.info;
        steps.info = result.release();
        // Going back from 3 to 1 and reading 3 twice shows that a step load does not depend on the
        // one before it.
        for ( int step : { 2, 3, 1, 3 } )
            for ( int p = 0; p < volumes; ++p )
            {
                SCOPED_TRACE( step * 10 + p );
                ASSERT_EQ( steps.loadMpiSubvolume( step, 0 ), 0 ) << this->errorLog();
                ASSERT_EQ( steps.readStepValue( step, p, 0 ), 0 ) << this->errorLog();
                EXPECT_EQ( Entries( steps.info->m_values ), mesh.values( mesh.subvolume( p, volumes ), step ) );
            }
    }
}

// Between them the rows use both cycles, plain and spaced ids, and each binary flag and layout in
// both settings. The lambda turns the row name into the test name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P( Inputs, UcdConversionTest,
                          ::testing::Values( Input{ "TextGeometryOnce", true, "data", 1, false, false, 1 },
                                             Input{ "TextGeometryEveryStep", true, "data_geom", 10, false, false, 1 },
                                             Input{ "BinaryPerNode", false, "", 1, false, true, 1 },
                                             Input{ "BinaryMarkedPerSlot", false, "", 1, true, false, 2 } ),
                          []( const ::testing::TestParamInfo<Input>& info ) { return std::string( info.param.name ); } );

TEST_F( FilterLogFixture, AMissingStepFileFailsTheConversionAndItsStepLoad )
{
    const SourceMesh mesh = SourceMesh::Grid( 2, 1, 1 );
    const UcdBinaryWriter writer( mesh, false, true, 1 );
    // Steps 1 and 2 are written while end_step asks for 3, so mesh_003.bin is the one file that is
    // missing.
    writer.write( this->path( "mesh_001.bin" ), 1, true );
    writer.write( this->path( "mesh_002.bin" ), 2, false );
    const std::string param =
        this->write( "mesh.param", "in_dir=" + m_dir + "\nin_prefix=mesh_\nin_suffix=.bin\nformat=%03d\nstart_step=1\nend_step=3\n" );
    GlimFilter filter;
    EXPECT_EQ( filter.loadGlimFilter( param.c_str() ), 255 );
    // The steps that could be read must not leave a partial result behind.
    EXPECT_TRUE( filter.results.empty() );
    EXPECT_NE( this->errorLog().find( "read_ucdbin_data error.\n" ), std::string::npos ) << this->errorLog();
}

} // end of namespace
