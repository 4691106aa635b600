/*
 * Compares what the VTK input reader puts into a GlimFilterInfo with what VTK's own reader found
 * in the same files, and checks how bad input is refused. Expected loads the reference, and Input
 * makes the reader's calls in the chain's order: opening, geometry, then steps. Parameters and
 * info are shared between these calls: opening settles the data set type, and the geometry gives
 * the node and kind counts that size the value arrays, which must exist before a step is read.
 * Other tests use small handwritten files or go through the whole driver.
 */
#include "filter/driver/GlimFilter.h"
#include "filter/vtk/FilterIoVtk.h"
#include "filter/vtk/VtkInputReader.h"

#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

const std::string DataDir = std::string( GLIM_TEST_DATA_DIR ) + "/filter_vtk";

struct Array
{
    std::string name;
    int ncomp = 0;
    int64_t ntuples = 0;
    // One low and high pair per component, so a three-component array has three.
    std::vector<std::pair<double, double>> ranges;
    std::vector<double> values; // tuple after tuple
};

// What VTK's own reader found in a fixture (written beside it by make_fixtures.py).
struct Expected
{
    // Stays -1 if the reference cannot be opened or has no kind line, which the fixture test
    // checks first.
    int kind = -1;
    int dims[3] = { 0, 0, 0 };
    std::vector<std::array<double, 3>> points;
    std::vector<std::pair<int, std::vector<int64_t>>> cells;
    std::vector<Array> point_arrays, cell_arrays;

    // Reads line by line, the first word telling what follows. Lines tagged a, r and v go to the
    // list named by the last pointarrays or cellarrays line, and r and v to the last array in it.
    // The file has to keep this order, as arrays is null before the first such line.
    explicit Expected( const std::string& path )
    {
        std::ifstream in( path );
        std::string line;
        std::vector<Array>* arrays = nullptr;
        while ( std::getline( in, line ) )
        {
            std::istringstream s( line );
            std::string tag;
            s >> tag;
            if ( tag == "kind" ) s >> kind;
            else if ( tag == "dims" ) s >> dims[0] >> dims[1] >> dims[2];
            else if ( tag == "p" )
            {
                std::array<double, 3> x;
                s >> x[0] >> x[1] >> x[2];
                points.push_back( x );
            }
            else if ( tag == "c" )
            {
                // The type and the number of points come first, then that many ids, counted from
                // 0.
                int type = 0, n = 0;
                s >> type >> n;
                std::vector<int64_t> ids( n );
                for ( auto& id : ids ) s >> id;
                cells.emplace_back( type, ids );
            }
            else if ( tag == "pointarrays" ) arrays = &point_arrays;
            else if ( tag == "cellarrays" ) arrays = &cell_arrays;
            else if ( tag == "a" )
            {
                arrays->emplace_back();
                s >> arrays->back().name >> arrays->back().ncomp >> arrays->back().ntuples;
            }
            else if ( tag == "r" )
            {
                double lo, hi;
                s >> lo >> hi;
                arrays->back().ranges.emplace_back( lo, hi );
            }
            else if ( tag == "v" )
            {
                // Takes numbers until the line ends and appends them, so an array may be spread
                // over several v lines.
                double v;
                while ( s >> v ) arrays->back().values.push_back( v );
            }
        }
    }

    // Each component is a kind of its own: a vector of three and a scalar make four kinds.
    int components() const
    {
        int n = 0;
        for ( const auto* list : { &point_arrays, &cell_arrays } )
            for ( const Array& a : *list ) n += a.ncomp;
        return n;
    }

    // Value of kind k at point p: point arrays as they are, cell arrays as the mean over the cells
    // that use the point.
    double value( int64_t p, int k ) const
    {
        // k is reduced by the size of each array passed over. With a point array of 3 components
        // and a cell array of 1, k = 3 becomes component 0 of the cell array.
        for ( const Array& a : point_arrays )
        {
            if ( k < a.ncomp ) return a.values[p * a.ncomp + k];
            k -= a.ncomp;
        }
        for ( const Array& a : cell_arrays )
        {
            if ( k < a.ncomp )
            {
                // Cells of every type enter the mean, not just those of the element type being
                // read. For a point that no cell uses, 0.0 / 0 gives NaN.
                double sum = 0.0;
                int n = 0;
                for ( size_t i = 0; i < cells.size(); ++i )
                    for ( int64_t id : cells[i].second )
                        if ( id == p )
                        {
                            sum += a.values[i * a.ncomp + k];
                            ++n;
                        }
                return sum / n;
            }
            k -= a.ncomp;
        }
        // A kind beyond the arrays gives NaN, which equals nothing, so a comparison with it fails.
        return NAN;
    }

    // Uses the ranges stored in the reference and does not work them out from the point means that
    // value() gives for cell arrays.
    std::pair<double, double> range( int k ) const
    {
        for ( const auto* list : { &point_arrays, &cell_arrays } )
            for ( const Array& a : *list )
            {
                if ( k < a.ncomp ) return a.ranges[k];
                k -= a.ncomp;
            }
        return { NAN, NAN };
    }
};

class VtkInputTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        // m_info.param owns the parameters and m_param just points to them, so replacing them
        // later would leave m_param dangling.
        m_info.param.reset( new FilterParam() );
        m_param = m_info.param.get();
        m_param->input_format = FilterParam::VtkInput;
        m_param->in_dir = DataDir;
    }

    // The arrays the chain gives the reader before a step is read; values start at `fill`.
    void prepareValues( float fill )
    {
        // The geometry has to be read first, as its counts give the size: 6 nodes with 2 kinds
        // need 12 values.
        ASSERT_TRUE( m_info.m_values.allocate( m_info.m_nnodes * m_info.m_nkinds ) );
        for ( size_t i = 0; i < m_info.m_values.size(); ++i ) m_info.m_values[i] = fill;
        ASSERT_TRUE( m_info.m_value_min.allocate( m_info.m_nkinds ) );
        ASSERT_TRUE( m_info.m_value_max.allocate( m_info.m_nkinds ) );
    }

    void expectRanges( const Expected& e )
    {
        for ( int k = 0; k < m_info.m_nkinds; ++k )
        {
            // The reference is double and the filter keeps float, so it is rounded once before
            // comparing; otherwise a value such as 0.1 would differ from its own float.
            EXPECT_EQ( m_info.m_value_min[k], static_cast<float>( e.range( k ).first ) ) << "kind " << k;
            EXPECT_EQ( m_info.m_value_max[k], static_cast<float>( e.range( k ).second ) ) << "kind " << k;
        }
    }

    GlimFilterInfo m_info;
    FilterParam* m_param = nullptr;
};

// Each name ends in the four characters ".vtk", which the suite's name generator cuts off, and the
// test adds ".expected" to it to find the reference.
const char* const Fixtures[] = { "structured_points_42.vtk", "structured_points_51.vtk", "structured_grid_42.vtk",
                                 "structured_grid_51.vtk",   "structured_grid_51_bin.vtk", "flat_grid_42.vtk",
                                 "flat_grid_51.vtk",         "rectilinear_grid_42.vtk",  "rectilinear_grid_51.vtk",
                                 "poly_data_42.vtk",         "poly_data_51.vtk",         "mixed_grid_42.vtk",
                                 "mixed_grid_51.vtk",        "mixed_grid_51_bin.vtk",    "tetra_grid_42.vtk",
                                 "tetra_grid_51.vtk" };

// Element type code of a VTK cell type, and the filter's node order of its points.
int CodeOf( int vtk_type )
{
    // Pixel (8) and quad (9) share code 3, voxel (11) and hexahedron (12) share code 7. For a type
    // outside the table at() throws, which fails the test.
    static const std::map<int, int> codes = { { 1, 0 }, { 3, 1 }, { 5, 2 }, { 8, 3 }, { 9, 3 }, { 10, 4 },
                                              { 11, 7 }, { 12, 7 }, { 13, 6 }, { 14, 5 } };
    return codes.at( vtk_type );
}

std::vector<int64_t> InFilterOrder( int vtk_type, const std::vector<int64_t>& ids )
{
    // VTK numbers pixels and voxels row by row, while the filter goes round the face, so the last
    // two points of a face change places: 10, 11, 12, 13 becomes 10, 11, 13, 12. A voxel has this
    // in both of its faces.
    if ( vtk_type == 8 ) return { ids[0], ids[1], ids[3], ids[2] };
    if ( vtk_type == 11 ) return { ids[0], ids[1], ids[3], ids[2], ids[4], ids[5], ids[7], ids[6] };
    return ids;
}

// The calls the chain makes, in its order, on one reader.
class Input
{
public:
    // param and info are held by reference and must outlive this object.
    Input( FilterParam& param, GlimFilterInfo& info ): m_io( param, info ), m_param( param ), m_info( info ) {}
    int32_t open() { return m_io.vtk_open_dataset(); }
    int32_t countCellTypes() { return m_io.vtk_count_cell_types(); }
    int32_t readDimensions( int64_t step ) { return m_io.vtk_read_dims( step ); }
    int32_t readGeometry()
    {
        // A structured set has struct_grid at 1 once it is opened, so open() has to come first for
        // it. Unstructured sets are read for the one type in m_element_type; structured ones need
        // their dimensions before the coordinates.
        if ( m_param.struct_grid == 0 ) return m_io.vtk_read_unstructured_geom( m_info.m_element_type );
        if ( m_io.vtk_read_dims( m_param.start_step ) != 0 ) return 255;
        return m_io.vtk_read_structured_coords();
    }
    int32_t readStep( int64_t step )
    {
        // Makes the same choice as readGeometry, so struct_grid must not change between the two
        // calls.
        if ( m_param.struct_grid != 0 ) return m_io.vtk_read_structured_step( step );
        return m_io.vtk_read_unstructured_step( step, m_info.m_element_type );
    }

private:
    FilterIoVtk m_io;
    FilterParam& m_param;
    GlimFilterInfo& m_info;
};

} // end of namespace

// Adds a file name as parameter to the VTK fixture, so a failure names the file it belongs to.
class VtkFixtureTest : public VtkInputTest, public ::testing::WithParamInterface<const char*>
{
};

// Every fixture, as VTK's writers wrote it, reads as VTK's own reader reads it: kind, grid,
// points, cells by element type, and every value (cell arrays averaged onto the points).
TEST_P( VtkFixtureTest, ReadsWhatVtkReads )
{
    const Expected e( DataDir + "/" + GetParam() + ".expected" );
    // Stops if the reference was not read, before its first point is used below.
    ASSERT_GE( e.kind, 0 );
    m_param->field_file = GetParam();
    Input input( *m_param, m_info );
    ASSERT_EQ( input.open(), 0 );
    EXPECT_EQ( m_param->datasettype, e.kind );
    EXPECT_EQ( m_info.m_path, DataDir + "/" + GetParam() );
    const int64_t npoints = static_cast<int64_t>( e.points.size() );

    // For kinds 0 to 2 the cells follow from the grid's dimensions. A third dimension of 1 or less
    // makes the grid flat, with quadrilaterals in place of hexahedra.
    if ( e.kind <= 2 )
    {
        EXPECT_EQ( m_param->struct_grid, 1 );
        const bool flat = e.dims[2] <= 1;
        // Before the coordinates the box is the grid's index space.
        ASSERT_EQ( input.readDimensions( 0 ), 0 );
        // Indices start at 0, so 5 points along an axis give a range of 0 to 4, and a flat grid
        // has 0 to 0 on the third axis.
        for ( int a = 0; a < 3; ++a )
        {
            EXPECT_EQ( m_info.m_min[a], 0.0f );
            EXPECT_EQ( m_info.m_max[a], a == 2 && flat ? 0.0f : static_cast<float>( e.dims[a] - 1 ) );
        }
        EXPECT_EQ( m_param->nspace, flat ? 2 : 3 );
        ASSERT_EQ( input.readGeometry(), 0 );
        EXPECT_EQ( m_param->ndim, flat ? 2 : 3 );
        EXPECT_EQ( m_param->dim1, e.dims[0] );
        EXPECT_EQ( m_param->dim2, e.dims[1] );
        EXPECT_EQ( m_param->dim3, flat ? 1 : e.dims[2] );
        EXPECT_EQ( m_info.m_nnodes, npoints );
        EXPECT_EQ( m_info.m_nelements, static_cast<int64_t>( e.cells.size() ) );
        EXPECT_EQ( m_info.m_element_type, flat ? QuadrilateralElement : HexahedronElement );
        EXPECT_EQ( m_info.m_connectsize, m_info.m_elemcoms * m_info.m_nelements );
        // min_ext and max_ext still hold the index space after the coordinates are read, while
        // m_min and m_max have moved on to the box of the points, checked further down.
        EXPECT_EQ( m_param->min_ext[2], 0.0f );
        EXPECT_EQ( m_param->max_ext[0], static_cast<float>( e.dims[0] - 1 ) );
    }
    else
    {
        EXPECT_EQ( m_param->struct_grid, 0 );
        ASSERT_EQ( input.countCellTypes(), 0 );
        // Two tallies are needed because the codes are coarser than the VTK types: a file with a
        // pixel and a quad has one code but two types, and it still counts as mixed.
        std::map<int, int> per_code;
        std::map<int, int> vtk_types;
        for ( const auto& cell : e.cells )
        {
            ++per_code[CodeOf( cell.first )];
            ++vtk_types[cell.first];
        }
        // count() is asked first because operator[] would insert a zero entry for an absent code,
        // and rbegin() below would then give the last slot instead of the highest code present.
        for ( int code = 0; code < ElementTypeSlots; ++code )
            EXPECT_EQ( m_info.m_types[code], per_code.count( code ) ? per_code[code] : 0 ) << "code " << code;
        EXPECT_EQ( m_info.m_element_type, per_code.rbegin()->first );
        EXPECT_EQ( m_info.m_multi_element, vtk_types.size() > 1 ? 1 : 0 );
        EXPECT_EQ( m_param->mult_element_type, vtk_types.size() > 1 ? 1 : 0 );
        // The types stand in the file's cell order and are not grouped by code.
        for ( size_t i = 0; i < e.cells.size(); ++i )
            EXPECT_EQ( m_info.m_elem_types[i], CodeOf( e.cells[i].first ) );
    }

    // The box of every point used by a cell (every point, in these fixtures).
    std::array<double, 3> lo = e.points[0], hi = e.points[0];
    for ( const auto& x : e.points )
        for ( int a = 0; a < 3; ++a )
        {
            lo[a] = std::min( lo[a], x[a] );
            hi[a] = std::max( hi[a], x[a] );
        }

    // Lists the element types to read in turn: the single one of a structured set, or the slots
    // that counted a cell. The lambda is called on the spot so that the list can be const, and it
    // runs before the loop changes m_element_type.
    const std::vector<int> codes = [&] {
        std::vector<int> c;
        for ( int code = 0; code < ElementTypeSlots; ++code )
            if ( e.kind <= 2 ? code == m_info.m_element_type : m_info.m_types[code] > 0 ) c.push_back( code );
        return c;
    }();
    for ( int code : codes )
    {
        SCOPED_TRACE( "element type " + std::to_string( code ) );
        if ( e.kind > 2 )
        {
            // The caller picks the type, and the read then replaces the connections with those of
            // that type alone.
            m_info.m_element_type = static_cast<int8_t>( code );
            ASSERT_EQ( input.readGeometry(), 0 );
            std::vector<uint32_t> connections;
            // Takes the cells of this type in file order, with their points in the filter's order
            // and numbered from 1: a pixel of 0, 1, 2, 3 gives 1, 2, 4, 3.
            for ( const auto& cell : e.cells )
                if ( CodeOf( cell.first ) == code )
                    for ( int64_t id : InFilterOrder( cell.first, cell.second ) )
                        connections.push_back( static_cast<uint32_t>( id + 1 ) );
            ASSERT_EQ( m_info.m_connectsize, static_cast<int64_t>( connections.size() ) );
            EXPECT_EQ( std::vector<uint32_t>( m_info.m_connections.get(), m_info.m_connections.get() + connections.size() ),
                       connections );
            EXPECT_EQ( m_info.m_nelements, m_info.m_types[code] );
            // The points are not thinned out: the whole set stays, including points that no cell
            // of this type uses.
            for ( int64_t j = 0; j < npoints; ++j ) EXPECT_EQ( m_info.m_ids[j], j + 1 );
        }
        for ( int64_t j = 0; j < npoints; ++j )
            for ( int a = 0; a < 3; ++a ) ASSERT_EQ( m_info.m_coords[3 * j + a], static_cast<float>( e.points[j][a] ) );
        for ( int a = 0; a < 3; ++a )
        {
            // lo and hi span the whole file, so the same box is expected for each element type.
            EXPECT_EQ( m_info.m_min[a], static_cast<float>( lo[a] ) );
            EXPECT_EQ( m_info.m_max[a], static_cast<float>( hi[a] ) );
        }

        EXPECT_EQ( m_info.m_nkinds, e.components() );
        EXPECT_EQ( m_param->veclen, e.components() );
        // A mark in the values tells a point that the step read left alone from one it wrote.
        const float untouched = -12345.0f;
        prepareValues( untouched );
        ASSERT_EQ( input.readStep( 0 ), 0 );
        // In a structured set the whole grid is used. Otherwise a point gets values if a cell of
        // the current type names it, and the others must keep the mark.
        std::vector<bool> used( npoints, e.kind <= 2 );
        for ( const auto& cell : e.cells )
            if ( CodeOf( cell.first ) == code )
                for ( int64_t id : cell.second ) used[id] = true;
        // Values run point after point with the kinds side by side: with 3 kinds, point 2 starts
        // at index 6.
        for ( int64_t j = 0; j < npoints; ++j )
            for ( int k = 0; k < m_info.m_nkinds; ++k )
                ASSERT_EQ( m_info.m_values[j * m_info.m_nkinds + k],
                           used[j] ? static_cast<float>( e.value( j, k ) ) : untouched )
                    << "point " << j << " kind " << k;
        // The ranges belong to the arrays and not to the points written, so they are the same for
        // each element type.
        expectRanges( e );
    }
    EXPECT_EQ( errorLog(), "" );
}

INSTANTIATE_TEST_SUITE_P( Fixtures, VtkFixtureTest, ::testing::ValuesIn( Fixtures ),
                          []( const ::testing::TestParamInfo<const char*>& info ) {
                              // googletest takes letters, digits and underscores in these names
                              // but no point, so tetra_grid_42.vtk becomes tetra_grid_42.
                              std::string name = info.param;
                              name = name.substr( 0, name.size() - 4 );
                              return name;
                          } );

// The name of a step in a series: six digits and a point before the suffix; vtk_file wins.
TEST_F( VtkInputTest, StepFilesOfASeriesAndTheOneFile )
{
    std::filesystem::copy_file( DataDir + "/tetra_grid_51.vtk", path( "run_000007.vtk" ) );
    m_param->in_dir = m_dir;
    m_param->in_prefix = "run_";
    m_param->in_suffix = "vtk";
    m_param->start_step = m_param->end_step = 7;
    int32_t count = 0;
    ASSERT_EQ( MakeVtkInputReader()->countElementTypes( m_info, count ), 0 );
    EXPECT_EQ( count, 1 );
    EXPECT_EQ( m_info.m_path, m_dir + "/run_000007.vtk" );
    EXPECT_EQ( m_info.m_types[TetrahedronElement], 3 );
    EXPECT_EQ( m_info.m_multi_element, 0 );

    // The prefix is still set, so the path shows which name wins. No such file exists; opening
    // still records the path it tried and leaves the type at -1.
    m_param->field_file = "same.vtk";
    FilterIoVtk io( *m_param, m_info );
    io.vtk_open_dataset();
    EXPECT_EQ( m_info.m_path, m_dir + "/same.vtk" );
    EXPECT_EQ( m_param->datasettype, -1 );
    EXPECT_NE( errorLog().find( "Dataset type of ( " + m_dir + "/same.vtk) is unknown \n" ), std::string::npos );

    // With neither name there is no path to build, and the old m_path has to stay as it was.
    m_param->field_file.clear();
    m_param->in_prefix.clear();
    m_info.m_path = "kept";
    io.vtk_open_dataset();
    EXPECT_EQ( m_info.m_path, "kept" );
    EXPECT_NE( errorLog().find( "no input filename.\n" ), std::string::npos );
}

TEST( VtkCellTypeTable, BothWaysAndTheFiltersNodeOrder )
{
    // The index is the VTK cell type. Entries of -1 have no element type and are left out of the
    // loop, since converting such types ends the process, as the death test below shows for
    // several of them.
    const int expected[] = { -1, 0, -1, 1, -1, 2, -1, -1, 3, 3, 4, 7, 7, 6, 5, -1 };
    for ( int t = 0; t < 16; ++t )
    {
        if ( expected[t] >= 0 ) { EXPECT_EQ( vtk_to_ucd_type( t ), expected[t] ) << t; }
    }
    // The way back is not an inverse: codes 3 and 7 stand for two VTK types each and give 8 and
    // 11, so a quad, type 9, comes back as 8. The separate code 112 gives 12.
    const int reverse[] = { 1, 3, 5, 8, 10, 14, 13, 11 };
    for ( int code = 0; code < 8; ++code ) EXPECT_EQ( ucd_to_vtk_type( code ), reverse[code] );
    EXPECT_EQ( ucd_to_vtk_type( 112 ), 12 );
    // Both orders swap pairs and so undo themselves, which lets one table serve in either
    // direction. A pixel has four nodes, so k stops at 3 for it.
    const int pixel[] = { 0, 1, 3, 2 }, voxel[] = { 0, 1, 3, 2, 4, 5, 7, 6 };
    for ( int k = 0; k < 8; ++k )
    {
        if ( k < 4 ) { EXPECT_EQ( VtkNodeOrder( 8, k ), pixel[k] ); }
        EXPECT_EQ( VtkNodeOrder( 11, k ), voxel[k] );
        EXPECT_EQ( VtkNodeOrder( 12, k ), k );
    }
}

using VtkInputDeathTest = VtkInputTest;

// Cell types without an element type, element types without a cell type, and no data set end the
// process with status 1 and their records.
TEST_F( VtkInputDeathTest, UnconvertibleTypesAndNoDataSetEndTheProcess )
{
    const struct
    {
        int cell_type;
        // At most 10, the number of points written to the file, as the cell names 0 to points - 1.
        int points;
    } cases[] = { { 7, 4 }, { 4, 3 }, { 6, 4 }, { 2, 2 }, { 15, 10 } };
    for ( const auto& c : cases )
    {
        std::ostringstream text;
        text << "# vtk DataFile Version 4.2\nbad\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 10 float\n";
        for ( int i = 0; i < 10; ++i ) text << i << " 0 0\n";
        // A cell is written as its point count followed by the ids, so the list is one longer than
        // the points: 4 points give "CELLS 1 5" and "4 0 1 2 3".
        text << "CELLS 1 " << c.points + 1 << "\n" << c.points;
        for ( int i = 0; i < c.points; ++i ) text << " " << i;
        text << "\nCELL_TYPES 1\n" << c.cell_type << "\n";
        write( "bad.vtk", text.str() );
        m_param->in_dir = m_dir;
        m_param->field_file = "bad.vtk";
        std::filesystem::remove( path( "error.0000" ) );
        // The empty pattern matches whatever goes to stderr; the message is checked in the log
        // instead.
        EXPECT_EXIT( FilterIoVtk( *m_param, m_info ).vtk_count_cell_types(), ::testing::ExitedWithCode( 1 ), "" );
        const std::string log = errorLog();
        EXPECT_NE( log.find( "This version of GLIM filter can not convert VTK cell type " + std::to_string( c.cell_type ) +
                             " to UCD element type\n" ),
                   std::string::npos )
            << log;
        EXPECT_NE( log.find( " ##!! Error: UCD TYPE NOT FOUND. !!## | Aborting at line " ), std::string::npos ) << log;
    }

    std::filesystem::remove( path( "error.0000" ) );
    EXPECT_EXIT( ucd_to_vtk_type( QuadraticHexahedronElement ), ::testing::ExitedWithCode( 1 ), "" );
    EXPECT_NE( errorLog().find( " ##!! Error: Can not convert unknown UCD element type to VTK cell type\n. !!## | Aborting" ),
               std::string::npos );

    std::filesystem::remove( path( "error.0000" ) );
    // in_dir is still m_dir from the loop above, and the file is not written there.
    m_param->field_file = "missing.vtk";
    EXPECT_EXIT( FilterIoVtk( *m_param, m_info ).vtk_count_cell_types(), ::testing::ExitedWithCode( 1 ), "" );
    EXPECT_NE( errorLog().find( "\n:::READ:::ERROR Could not get dataset in " + m_dir + "/missing.vtk \n" ),
               std::string::npos );
}

// A file whose cells name points that do not exist, or whose cell has the wrong number of points
// for its type, fails instead of handing on connections outside the node range.
TEST_F( VtkInputTest, CellsOutsideThePointsFail )
{
    // cells describes one cell: offsets 0 and 4 give it the ids at positions 0 to 3. 4294967298 is
    // 2^32 + 2, which cut to 32 bits would be the valid point 2, so the id has to be checked at
    // its full width.
    const struct
    {
        const char* name;
        const char* cells;
        const char* message;
    } cases[] = {
        { "past the last point", "OFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 99\n", "uses point 99 of 4 points" },
        { "negative", "OFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 -5\n", "uses point -5 of 4 points" },
        { "beyond 32 bits", "OFFSETS vtktypeint64\n0 4\nCONNECTIVITY vtktypeint64\n0 1 2 4294967298\n",
          "uses point 4294967298 of 4 points" },
        { "too few points", "OFFSETS vtktypeint64\n0 3\nCONNECTIVITY vtktypeint64\n0 1 2\n", "has 3 points; its type has 4" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        // The CELLS line gives the number of offsets, one more than the cells, and the number of
        // ids: 2 and 4, or 2 and 3 for the cell with too few points.
        const std::string text = std::string( "# vtk DataFile Version 5.1\nbad\nASCII\nDATASET UNSTRUCTURED_GRID\n"
                                              "POINTS 4 float\n0 0 0 1 0 0 0 1 0 0 0 1\nCELLS 2 " ) +
                                 ( std::string( c.name ) == "too few points" ? "3" : "4" ) + "\n" + c.cells +
                                 "CELL_TYPES 1\n10\n";
        write( "bad.vtk", text );
        std::filesystem::remove( path( "error.0000" ) );
        m_param->in_dir = m_dir;
        m_param->field_file = "bad.vtk";
        // A new info with its own copy of the parameters keeps a failed case from affecting the
        // next.
        GlimFilterInfo info;
        info.param.reset( new FilterParam( *m_param ) );
        Input input( *info.param, info );
        // Counting succeeds, as the cell's type is valid; its points are refused when the geometry
        // is read.
        ASSERT_EQ( input.countCellTypes(), 0 );
        info.m_element_type = TetrahedronElement;
        EXPECT_EQ( input.readGeometry(), 255 );
        EXPECT_NE( errorLog().find( c.message ), std::string::npos ) << errorLog();
    }
}

// A step whose file holds another number of points than the geometry fails, and so does a value
// array too small for the step.
TEST_F( VtkInputTest, AStepThatDoesNotFitTheGeometryFails )
{
    // Two steps of one series whose files differ in their number of points, 6 and 21.
    std::filesystem::copy_file( DataDir + "/tetra_grid_51.vtk", path( "s_000001.vtk" ) );
    std::filesystem::copy_file( DataDir + "/mixed_grid_51.vtk", path( "s_000002.vtk" ) );
    m_param->in_dir = m_dir;
    m_param->in_prefix = "s_";
    m_param->in_suffix = "vtk";
    m_param->start_step = 1;
    m_param->end_step = 2;
    Input input( *m_param, m_info );
    ASSERT_EQ( input.countCellTypes(), 0 );
    ASSERT_EQ( input.readGeometry(), 0 );
    prepareValues( 0.0f );
    EXPECT_EQ( input.readStep( 1 ), 0 );
    EXPECT_EQ( input.readStep( 2 ), 255 );
    EXPECT_NE( errorLog().find( "holds 21 points; the geometry has 6" ), std::string::npos ) << errorLog();
    // The failed step leaves the geometry's counts as they were.
    EXPECT_EQ( m_info.m_nnodes, 6 );
    EXPECT_EQ( m_info.m_ids[5], 6 );
    EXPECT_EQ( input.readStep( 1 ), 0 );

    // Six nodes need at least six values even with one kind, so three are too few.
    m_info.m_values.allocate( 3 );
    EXPECT_EQ( input.readStep( 1 ), 255 );
    EXPECT_NE( errorLog().find( "do not fit the value array" ), std::string::npos ) << errorLog();
}

// Through the driver and the whole chain: one result per element type of a mixed grid, and a step's
// values read again for each.
TEST_F( VtkInputTest, TheDriverConvertsEveryElementTypeOfAFile )
{
    EXPECT_TRUE( VtkInputBuilt() );
    const std::string param =
        write( "mixed.param", "in_dir=" + DataDir + "\nvtk_file=mixed_grid_51.vtk\nstart_step=0\nend_step=0\n" );
    const Expected e( DataDir + "/mixed_grid_51.vtk.expected" );
    std::map<int, int64_t> per_code;
    for ( const auto& cell : e.cells ) ++per_code[CodeOf( cell.first )];
    GlimFilter filter;
    // The same filter counts first and converts afterwards, so counting must leave it usable.
    EXPECT_EQ( filter.count_cellTypes( param.c_str() ), static_cast<int32_t>( per_code.size() ) );
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    ASSERT_EQ( filter.loadGlimFilter( param.c_str() ), 0 ) << errorLog();
    ASSERT_EQ( filter.results.size(), per_code.size() );
    // The map goes through its codes in ascending order, so the results are expected in that order
    // too.
    size_t r = 0;
    for ( const auto& [code, cells] : per_code )
    {
        SCOPED_TRACE( "element type " + std::to_string( code ) );
        const GlimFilterInfo& result = *filter.results[r++];
        EXPECT_EQ( result.m_element_type, code );
        EXPECT_EQ( result.m_types[code], cells );
        EXPECT_EQ( result.m_nkinds, e.components() );
    }

    // The tetrahedra's result reads its step again: the values of the points its cells use.
    const auto tetra = std::find_if( filter.results.begin(), filter.results.end(),
                                     []( const auto& r ) { return r->m_element_type == TetrahedronElement; } );
    ASSERT_NE( tetra, filter.results.end() );
    GlimFilter steps;
    // The new filter's own info is deleted and replaced by the released result, which the first
    // filter then no longer owns. Its emptied entry in results is not used again.
    delete steps.info;
    steps.info = tetra->release();
    ASSERT_EQ( steps.readValue( 0, TetrahedronElement ), 0 ) << errorLog();
    const GlimFilterInfo& m = *steps.info;
    // The array covers the whole file's points, so the file's point id indexes it without
    // renumbering.
    ASSERT_EQ( m.m_values.size(), static_cast<size_t>( m.m_nnodes * m.m_nkinds ) );
    // Counts the comparisons, since the loops would pass in silence if no cell were of type 10. A
    // point shared by several cells is compared once for each.
    int checked = 0;
    for ( const auto& cell : e.cells )
        if ( cell.first == 10 )
            for ( int64_t p : cell.second )
                for ( int k = 0; k < m.m_nkinds; ++k, ++checked )
                {
                    EXPECT_EQ( m.m_values[p * m.m_nkinds + k], static_cast<float>( e.value( p, k ) ) ) << p << " " << k;
                }
    EXPECT_GT( checked, 0 );
}

// A structured set's cell array whose tuple count is not the cell count is passed over: its kind keeps
// what it held, the point array's kind is read.
TEST_F( VtkInputTest, AStructuredCellArrayOfAnotherLengthIsSkipped )
{
    // The 2 x 2 x 2 grid has 8 points and 1 cell, but its cell array brings 3 tuples.
    write( "short.vtk", "# vtk DataFile Version 4.2\nx\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 2 2 2\n"
                        "ORIGIN 0 0 0\nSPACING 1 1 1\nPOINT_DATA 8\nSCALARS t float 1\nLOOKUP_TABLE default\n"
                        "0 1 2 3 4 5 6 7\nCELL_DATA 3\nSCALARS p float 1\nLOOKUP_TABLE default\n5 6 7\n" );
    m_param->in_dir = m_dir;
    m_param->field_file = "short.vtk";
    Input input( *m_param, m_info );
    ASSERT_EQ( input.open(), 0 );
    ASSERT_EQ( input.readGeometry(), 0 );
    // The array that will be skipped still counts as a kind, so the point values stand at the even
    // indices.
    ASSERT_EQ( m_info.m_nkinds, 2 );
    prepareValues( -9.0f );
    // prepareValues fills the values but not the ranges, so kind 1 gets its mark here.
    m_info.m_value_min[1] = m_info.m_value_max[1] = -9.0f;
    ASSERT_EQ( input.readStep( 0 ), 0 );
    for ( int64_t j = 0; j < 8; ++j )
    {
        // The file gives the point array as 0 to 7, so point j holds the value j.
        EXPECT_EQ( m_info.m_values[2 * j], static_cast<float>( j ) );
        EXPECT_EQ( m_info.m_values[2 * j + 1], -9.0f );
    }
    EXPECT_EQ( m_info.m_value_max[0], 7.0f );
    EXPECT_EQ( m_info.m_value_min[1], -9.0f );
    EXPECT_EQ( m_info.m_value_max[1], -9.0f );
}
