/*
 * Checks the start values of a parameter block and what copying it carries over. One field list
 * drives both the filling and the comparing, so the two cannot drift apart. The step table stands
 * outside that list because a copy takes it only when nstep, nspace and veclen are all positive.
 */
#include "filter/param/FilterParam.h"

#include "tests/filter/DistinctValues.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using glim::filter::FilterParam;
using glim::filter::StepFileRecord;
using glim::filter::StepFiles;

// Every field but the step table.
#define FILTER_PARAM_FIELDS( X )                                                                                  \
    X( in_dir ) X( in_prefix ) X( in_suffix ) X( out_dir ) X( out_prefix ) X( out_suffix ) X( field_file )         \
    X( geom_file ) X( format ) X( ucd_inp ) X( tmp_dir ) X( start_step ) X( end_step ) X( n_layer ) X( elem_ave )  \
    X( component ) X( out_num ) X( file_type ) X( nstep ) X( ndim ) X( dim1 ) X( dim2 ) X( dim3 ) X( nspace )       \
    X( veclen ) X( data ) X( field ) X( coordfile ) X( coordtype ) X( coordskip ) X( coordstride ) X( valuefile )  \
    X( valuetype ) X( valueskip ) X( avsucd ) X( struct_grid ) X( n_layer_given ) X( nodesearch ) X( headfoot )    \
    X( mult_element_type ) X( temp_delete ) X( mpi_volume_div ) X( mpi_step_div ) X( mpi_div ) X( blocksize )      \
    X( min_ext ) X( max_ext ) X( input_format ) X( plot3d_config_file ) X( datasettype ) X( write_files )          \
    X( param_path ) X( division_type ) X( n_division )

// Counts that differ from every default, then a table of nstep x (nspace, veclen) records.
std::unique_ptr<FilterParam> FilledParam()
{
    auto p = std::make_unique<FilterParam>();
    // One seed runs through all the fields and starts at 0 on each call, so two calls give equal
    // blocks. The copy test relies on this for its expected values.
    int seed = 0;
#define DISTINCT( name ) Distinct( p->name, seed );
    FILTER_PARAM_FIELDS( DISTINCT )
#undef DISTINCT
    p->nstep = 2;
    // The list above also fills the counts, so they are set afterwards to match the table: 2
    // steps, each with 3 coord records and 1 value record.
    p->nspace = 3;
    p->veclen = 1;
    for ( int s = 0; s < 2; ++s )
    {
        StepFiles files{ std::vector<StepFileRecord>( 3 ), std::vector<StepFileRecord>( 1 ) };
        // The marks depend on the step, so mixed-up steps show: step 1 has "coord1" and skip 5.
        files.coord[2].fname = "coord" + std::to_string( s );
        files.value[0].skip = 4 + s;
        files.value[0].close = 0;
        p->stepf.push_back( files );
    }
    return p;
}

TEST( FilterParamTest, ConstructionGivesTheDocumentedStartValues )
{
    const FilterParam p;
    EXPECT_EQ( p.in_dir, "." );
    EXPECT_EQ( p.out_dir, "." );
    EXPECT_EQ( p.format, "%05d" );
    EXPECT_EQ( p.component, -1 );
    EXPECT_EQ( p.temp_delete, 1 );
    EXPECT_EQ( p.mpi_div, 2 );
    EXPECT_EQ( p.mpi_volume_div, -1 );
    EXPECT_EQ( p.blocksize, 1024000 );
    EXPECT_EQ( p.datasettype, -1 );
    EXPECT_EQ( p.division_type, -1 );
    EXPECT_EQ( p.n_division, 0 );
    EXPECT_EQ( p.write_files, 0 );
    // The outer parentheses keep the commas of the type and the braces from splitting the macro's
    // arguments.
    EXPECT_EQ( p.coordstride, ( std::array<int64_t, 3>{ { 1, 1, 1 } } ) );
    EXPECT_TRUE( p.stepf.empty() );
}

TEST( FilterParamTest, ACopyHoldsEveryFieldAndItsOwnStepTable )
{
    auto source = FilledParam();
    const auto expected = FilledParam();
    FilterParam copy( *source );
    // The source goes before the comparison, so a copy that still leaned on its storage would be
    // caught. The expected values come from a second, independent block.
    source.reset();
// The field name is printed with a failure, since all these checks share one source line.
#define SAME( name ) EXPECT_EQ( copy.name, expected->name ) << #name;
    FILTER_PARAM_FIELDS( SAME )
#undef SAME
    ASSERT_EQ( copy.stepf.size(), 2u );
    EXPECT_EQ( copy.stepf[1].coord[2].fname, "coord1" );
    EXPECT_EQ( copy.stepf[1].value[0].skip, 5 );
    EXPECT_EQ( copy.stepf[1].value[0].close, 0 );
    // Stride was not set when filling, so this is the record's own start value.
    EXPECT_EQ( copy.stepf[1].value[0].stride, 1 );

    FilterParam assigned;
    assigned = copy;
    EXPECT_EQ( assigned.stepf.size(), 2u );
    EXPECT_EQ( assigned.param_path, expected->param_path );
}

TEST( FilterParamTest, AStepTableWithoutPositiveCountsIsNotCopied )
{
    for ( int zeroed = 0; zeroed < 3; ++zeroed )
    {
        auto source = FilledParam();
        // The pointers let each pass zero a different count while the other two stay positive; one
        // zero must be enough to drop the table.
        int64_t* counts[] = { &source->nstep, &source->nspace, &source->veclen };
        *counts[zeroed] = 0;
        const FilterParam copy( *source );
        EXPECT_TRUE( copy.stepf.empty() ) << zeroed;
        // The source keeps its two steps; only the copy goes without.
        EXPECT_EQ( source->stepf.size(), 2u );
    }
}

} // end of namespace
