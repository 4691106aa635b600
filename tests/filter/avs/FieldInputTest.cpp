/*
 * Tests the reading of field input through FilterIoAvs on small files written by each test: first
 * the header, then coordinates and geometry, then the values of single steps. A test reads a
 * header into info, where the reader leaves sizes and file tables, and the later reads work from
 * these, so read_filter_fld has to come before a coordinate or value read. The calls return 0 on
 * success and 255 on failure, and many failing cases are also told apart by their record in the
 * error log. The same info serves several headers in a row, so state left by one is present when
 * the next is read.
 */
#include "filter/avs/FieldInputReader.h"
#include "filter/avs/FilterIoAvs.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Holds one info for the length of a test. Readers may be made anew for each call, since what was
// read and the files kept open stay in info.
class FieldInputTest : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        // m_dir is filled in by the base class, so this call has to come before in_dir is set.
        FilterLogFixture::SetUp();
        info.param->in_dir = m_dir;
        info.param->field_file = "f.fld";
    }

    FilterParam& param() { return *info.param; }

    // Replaces f.fld and reads it into the shared info, returning the reader's code. The helper
    // itself releases no buffers and closes no files of an earlier read, which is why some tests
    // do so between two headers.
    int32_t header( const std::string& text )
    {
        this->write( "f.fld", text );
        return FilterIoAvs( &info ).read_filter_fld();
    }

    // The lead bytes stand for content that skip has to pass over. They are 0x7f rather than 0, so
    // a float read from them comes out near 3.4e38 and shows at once.
    template <typename T>
    void binary( const std::string& name, const std::vector<T>& values, size_t lead = 0 )
    {
        std::string bytes( lead, '\x7f' );
        bytes.append( reinterpret_cast<const char*>( values.data() ), values.size() * sizeof( T ) );
        this->write( name, bytes );
    }

    // Ranges for `steps` step indices of the model's kinds.
    void ranges( int steps )
    {
        // One entry per step and kind, so a header must have set m_nkinds before this is called.
        ASSERT_TRUE( info.m_value_max.allocate( int64_t( steps ) * info.m_nkinds ) );
        ASSERT_TRUE( info.m_value_min.allocate( int64_t( steps ) * info.m_nkinds ) );
    }

    std::vector<float> values() const { return std::vector<float>( info.m_values.get(), info.m_values.get() + info.m_values.size() ); }
    std::vector<float> coords() const { return std::vector<float>( info.m_coords.get(), info.m_coords.get() + info.m_coords.size() ); }

    GlimFilterInfo info;
};

// ---- header ----

TEST_F( FieldInputTest, HeaderFieldsAndSizes )
{
    ASSERT_EQ( this->header( "# AVS field\nndim=2\ndim1=3\ndim2=4\nnspace=2\nveclen=1\ndata=float\nfield=uniform\n"
                             "min_ext=1 2 3\nmax_ext = 1 2 3\n" ),
               0 )
        << this->errorLog();
    EXPECT_EQ( param().nstep, 1 );
    EXPECT_EQ( param().data, "float" );
    EXPECT_EQ( param().field, "uniform" );
    EXPECT_EQ( param().min_ext, ( std::array<float, 3>{ 1, 2, 3 } ) );
    // Spaces around "=" shift the words of the other two numbers.
    EXPECT_EQ( param().max_ext, ( std::array<float, 3>{ 1, 0, 1 } ) );
    // 3 x 4 nodes give 2 x 3 = 6 elements of 4 nodes each, hence 24 entries of connectivity.
    EXPECT_EQ( info.m_nnodes, 12 );
    EXPECT_EQ( info.m_nelements, 6 );
    EXPECT_EQ( info.m_element_type, 3 );
    EXPECT_EQ( info.m_elemcoms, 4 );
    EXPECT_EQ( info.m_connectsize, 24 );
    EXPECT_EQ( info.m_nkinds, 1 );
    EXPECT_NE( this->infoLog().find( "param->dim2     : 4\n" ), std::string::npos );

    ASSERT_EQ( this->header( "ndim=3\ndim1=2\ndim2=3\ndim3=4\nveclen=2\n" ), 0 );
    // With three dimensions: 2 x 3 x 4 = 24 nodes, 1 x 2 x 3 = 6 elements of 8 nodes, 48 entries.
    EXPECT_EQ( info.m_nnodes, 24 );
    EXPECT_EQ( info.m_nelements, 6 );
    EXPECT_EQ( info.m_element_type, 7 );
    EXPECT_EQ( info.m_connectsize, 48 );
    EXPECT_EQ( info.m_nkinds, 2 );
    EXPECT_EQ( info.m_ncomponents, 2 );
}

TEST_F( FieldInputTest, StepTablesFromLoopsAndEndsOfSteps )
{
    // A DO block serves every later step.
    ASSERT_EQ( this->header( "nstep=3\nndim=3\nnspace=3\nveclen=1\nDO\nvariable 1 file=v.dat filetype=binary skip=4 close=0\n"
                             "EOT\nENDDO\n" ),
               0 )
        << this->errorLog();
    // The one record written between DO and ENDDO must appear in each of the three steps, with
    // offset 0 and stride 1 filled in where the line gives none.
    ASSERT_EQ( param().stepf.size(), 3u );
    for ( const StepFiles& step : param().stepf )
    {
        ASSERT_EQ( step.value.size(), 1u );
        const StepFileRecord& r = step.value[0];
        EXPECT_EQ( r.fname, "v.dat" );
        EXPECT_EQ( r.ftype, "binary" );
        EXPECT_EQ( r.skip, 4 );
        EXPECT_EQ( r.offset, 0 );
        EXPECT_EQ( r.stride, 1 );
        EXPECT_EQ( r.close, 0 );
    }
    EXPECT_EQ( param().valuefile, "v.dat" );
    EXPECT_EQ( param().valuetype, "binary" );
    EXPECT_EQ( param().valueskip, 4 );
    EXPECT_NE( this->infoLog().find( "do_step            : 0\n" ), std::string::npos );

    // Without nstep, the EOT lines count the steps and each fills its own.
    ASSERT_EQ( this->header( "ndim=3\nveclen=1\nvariable 1 file=a filetype=binary\nEOT\nvariable 1 file=b filetype=binary stride=2\n"
                             "EOT\n" ),
               0 );
    // The previous header set nstep to 3 on the same param, so the 2 has to come from counting
    // this header's EOT lines.
    EXPECT_EQ( param().nstep, 2 );
    ASSERT_EQ( param().stepf.size(), 2u );
    EXPECT_EQ( param().stepf[0].value[0].fname, "a" );
    EXPECT_EQ( param().stepf[1].value[0].fname, "b" );
    EXPECT_EQ( param().stepf[1].value[0].stride, 2 );

    ASSERT_EQ( this->header( "ndim=3\nnspace=3\ncoord 2 file=y.txt filetype=text-ascii skip=1 offset=2 stride=3\n" ), 0 );
    EXPECT_EQ( param().coordfile[1], "y.txt" );
    EXPECT_EQ( param().coordtype[1], "text-ascii" );
    EXPECT_EQ( param().coordskip[1], 1 );
    EXPECT_EQ( param().coordstride[1], 3 );
    EXPECT_EQ( param().stepf[0].coord[1].offset, 2 );

    // A table made before the nspace and veclen lines gets their records all the same.
    ASSERT_EQ( this->header( "nstep=2\nveclen=1\nndim=3\nnspace=3\nveclen=2\ncoord 3 file=z filetype=binary\n"
                             "variable 2 file=v filetype=binary\nEOT\n" ),
               0 )
        << this->errorLog();
    ASSERT_EQ( param().stepf.size(), 2u );
    EXPECT_EQ( param().stepf[1].coord.size(), 3u );
    EXPECT_EQ( param().stepf[1].value.size(), 2u );
    EXPECT_EQ( param().stepf[0].coord[2].fname, "z" );
    EXPECT_EQ( param().stepf[0].value[1].fname, "v" );
}

TEST_F( FieldInputTest, RefusedHeaders )
{
    struct Case
    {
        const char* text;
        const char* record;
    };
    // The record names the value that was refused. 2000 x 2000 x 2000 is 8000000000 nodes, beyond
    // a 32-bit count although each dimension is small; skip=99999999999 is likewise beyond 32
    // bits.
    const Case cases[] = {
        { "ndim=1\n", "Not support dimension : 1\n" },
        { "ndim=3\nvariable 1 file=v filetype=ascii\n", "Not support file_type=ascii .\n" },
        { "ndim=3\nvariable 1 file=v filetype=unformatted\n", "Not support file_type=unformatted .\n" },
        // Component numbers outside the table.
        { "ndim=3\nnspace=3\nveclen=1\ncoord 4 file=x filetype=binary\n", "coordinate number 4" },
        { "ndim=3\nnspace=3\nveclen=2\nvariable 0 file=x filetype=binary\n", "variable number 0" },
        { "ndim=3\nnspace=3\nveclen=2\nvariable 3 file=x filetype=binary\n", "variable number 3" },
        { "ndim=3\nnspace=2\nveclen=1\ncoord 3 file=x filetype=binary\n", "coordinate number 3" },
        // Counts that are no counts.
        { "ndim=3\ndim1=-4\n", "\"dim1=-4\"" },
        { "ndim=3\ndim2=0\n", "\"dim2=0\"" },
        { "nstep=x\nndim=3\n", "\"nstep=x\"" },
        { "ndim=3\nnspace=4\n", "\"nspace=4\"" },
        { "ndim=3\nveclen=1\nvariable 1 file=v filetype=binary skip=-1\n", "skip=-1" },
        { "ndim=3\nveclen=1\nvariable 1 file=v filetype=binary stride=0\n", "stride=0" },
        { "ndim=3\nveclen=1\nvariable 1 file=v filetype=binary skip=99999999999\n", "skip=99999999999" },
        { "ndim=3\ndim1=2000\ndim2=2000\ndim3=2000\n", "A grid of 2000 x 2000 x 2000 nodes is not read.\n" },
        // A table no header needs is memory that cannot be had.
        { "nstep=2000000000\nndim=3\nveclen=1000\n", "can not allocate memory(sf).\n" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.text );
        // Without this, a record left by an earlier case could satisfy the search below.
        std::remove( this->path( "error.0000" ).c_str() );
        EXPECT_EQ( this->header( c.text ), 255 );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
    }
    param().field_file = "missing.fld";
    // A field file that cannot be opened is reported on standard output, so the test captures that
    // instead of searching the log.
    testing::internal::CaptureStdout();
    EXPECT_EQ( FilterIoAvs( &info ).read_filter_fld(), 255 );
    EXPECT_EQ( testing::internal::GetCapturedStdout(), "Can't open file : " + m_dir + "/missing.fld\n" );
}

// ---- coordinates ----

TEST_F( FieldInputTest, CoordinateLayouts )
{
    // A 3 x 2 x 2 grid: node (i, j, k) at (i + 10, 2j - 1, -k) for the rectilinear one, and one
    // distinct point per node for the irregular one.
    const std::vector<float> ax = { 10, 11, 12 }, ay = { -1, 1 }, az = { 0, -1 };
    // All lists run with i fastest, then j, then k. rect and xyz hold x, y, z per node, the order
    // expected in m_coords, while irr keeps each coordinate apart for the text columns.
    std::vector<float> rect, irr[3], xyz;
    for ( int k = 0; k < 2; ++k )
        for ( int j = 0; j < 2; ++j )
            for ( int i = 0; i < 3; ++i )
            {
                rect.insert( rect.end(), { ax[i], ay[j], az[k] } );
                const float p[3] = { float( i * i ) + 0.5f * j, float( j ) - 0.25f * k, float( k * 3 ) + 0.125f * i };
                for ( int a = 0; a < 3; ++a )
                {
                    irr[a].push_back( p[a] );
                    xyz.push_back( p[a] );
                }
            }
    const std::string grid = "ndim=3\ndim1=3\ndim2=2\ndim3=2\nnspace=3\nveclen=1\ndata=float\n";
    struct Case
    {
        const char* name;
        std::string lines;
        const std::vector<float>* expected;
    };
    // x: binary with 8 bytes ahead and every second float; y: text with one line and one number
    // passed over; z: as it stands.
    std::vector<float> x2;
    // Gives 10 -99 11 -99 12 -99, from which stride=2 takes 10, 11 and 12; a -99 in the result
    // would show that the stride was not applied.
    for ( float v : ax ) x2.insert( x2.end(), { v, -99.0f } );
    this->binary( "x.bin", x2, 8 );
    // skip=1 passes over the title line and offset=1 over the 7, leaving -1 and 1. The tab and the
    // blank line only separate numbers.
    this->write( "y.txt", "header line\n 7\t-1\n\n 1 \n" );
    this->binary( "z.bin", az );
    this->binary( "xyz.bin", xyz );
    this->binary( "xyz2.bin", xyz );
    std::string columns = "x y z\n";
    // In text, skip counts lines and offset counts numbers: after the title line, offsets 0, 1 and
    // 2 start at x, y and z of the first node, and stride=3 goes down the rows.
    for ( size_t n = 0; n < irr[0].size(); ++n )
        columns += std::to_string( irr[0][n] ) + " " + std::to_string( irr[1][n] ) + " " + std::to_string( irr[2][n] ) + "\n";
    this->write( "columns.txt", columns );
    const Case cases[] = {
        { "rectilinear axes", grid + "field=rectilinear\ncoord 1 file=x.bin filetype=binary skip=8 stride=2\n"
                                    "coord 2 file=y.txt filetype=text-ascii skip=1 offset=1\ncoord 3 file=z.bin filetype=binary\n",
          &rect },
        { "interleaved", grid + "field=irregular\ncoord 1 file=xyz.bin filetype=binary skip=0 stride=3\n"
                              "coord 2 file=xyz.bin filetype=binary skip=4 stride=3\ncoord 3 file=xyz.bin filetype=binary skip=8 stride=3\n",
          &xyz },
        // The same bytes under two names are read coordinate by coordinate: the strided reading
        // must agree with the one that reads the file whole.
        { "strided", grid + "field=irregular\ncoord 1 file=xyz.bin filetype=binary skip=0 stride=3\n"
                          "coord 2 file=xyz2.bin filetype=binary skip=4 stride=3\ncoord 3 file=xyz.bin filetype=binary skip=8 stride=3 close=0\n",
          &xyz },
        { "text columns", grid + "field=irregular\ncoord 1 file=columns.txt filetype=text-ascii skip=1 stride=3\n"
                               "coord 2 file=columns.txt filetype=text-ascii skip=1 offset=1 stride=3\n"
                               "coord 3 file=columns.txt filetype=text-ascii skip=1 offset=2 stride=3\n",
          &xyz },
    };
    // Chunks of 5 values: every file is read in several.
    param().blocksize = 5;
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.name );
        ASSERT_EQ( this->header( c.lines ), 0 ) << this->errorLog();
        info.m_coords.release();
        ASSERT_EQ( FilterIoAvs( &info ).read_coord_files(), 0 ) << this->errorLog();
        const std::vector<float> got = this->coords();
        ASSERT_EQ( got.size(), c.expected->size() );
        for ( size_t n = 0; n < got.size(); ++n ) EXPECT_NEAR( got[n], ( *c.expected )[n], 1e-5f ) << n;
        // The box is computed again from the coordinates read, since m_min and m_max have to agree
        // with them exactly; n % 3 is the axis.
        float lo[3] = { 1e30f, 1e30f, 1e30f }, hi[3] = { -1e30f, -1e30f, -1e30f };
        for ( size_t n = 0; n < got.size(); ++n )
        {
            lo[n % 3] = std::min( lo[n % 3], got[n] );
            hi[n % 3] = std::max( hi[n % 3], got[n] );
        }
        for ( int a = 0; a < 3; ++a )
        {
            EXPECT_EQ( info.m_min[a], lo[a] );
            EXPECT_EQ( info.m_max[a], hi[a] );
        }
        // No coordinate file may stay open, not even the one whose line says close=0 in the
        // strided case.
        for ( const FilterFile& f : info.m_coord_files ) EXPECT_FALSE( f );
    }
}

TEST_F( FieldInputTest, TwoDimensionalFieldsLieInTheirPlane )
{
    this->binary( "x.bin", std::vector<short>{ 1, 2, 3 } );
    this->binary( "y.bin", std::vector<short>{ -4, 4 } );
    ASSERT_EQ( this->header( "ndim=2\ndim1=3\ndim2=2\nnspace=2\ndata=short\nfield=rectilinear\n"
                             "coord 1 file=x.bin filetype=binary\ncoord 2 file=y.bin filetype=binary\n" ),
               0 );
    ASSERT_TRUE( info.m_coords.allocate( 18 ) );
    // Marks all 6 x 3 entries, so a z that the reader left as it was would show as 7 where the
    // plane has 0. The header names no third coordinate here.
    for ( size_t n = 0; n < 18; ++n ) info.m_coords[n] = 7.0f;
    ASSERT_EQ( FilterIoAvs( &info ).read_coord_files(), 0 ) << this->errorLog();
    EXPECT_EQ( this->coords(), ( std::vector<float>{ 1, -4, 0, 2, -4, 0, 3, -4, 0, 1, 4, 0, 2, 4, 0, 3, 4, 0 } ) );

    // A flat grid ignores dim3: an interleaved file is read for its nodes only.
    this->binary( "xyz.bin", std::vector<float>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } );
    // 2 x 2 nodes need 12 floats, all the file has; counting dim3=9 would ask for 36 nodes and 108
    // floats.
    ASSERT_EQ( this->header( "ndim=2\ndim1=2\ndim2=2\ndim3=9\nnspace=3\ndata=float\nfield=irregular\n"
                             "coord 1 file=xyz.bin filetype=binary skip=0 stride=3\ncoord 2 file=xyz.bin filetype=binary skip=4 stride=3\n"
                             "coord 3 file=xyz.bin filetype=binary skip=8 stride=3\n" ),
               0 );
    info.m_coords.release();
    ASSERT_EQ( FilterIoAvs( &info ).read_coord_files(), 0 ) << this->errorLog();
    EXPECT_EQ( this->coords(), ( std::vector<float>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } ) );
}

TEST_F( FieldInputTest, ShortOrUnreadableCoordinatesFail )
{
    // 3 x 2 x 2 makes 12 nodes, so the expected counts are 3 for a rectilinear x axis, 12 for a
    // coordinate in a file of its own and 36 for an interleaved file.
    const std::string grid = "ndim=3\ndim1=3\ndim2=2\ndim3=2\nnspace=3\nveclen=1\n";
    this->binary( "x3.bin", std::vector<float>{ 1, 2, 3 } );
    this->binary( "x2.bin", std::vector<float>{ 1, 2 } );
    this->binary( "n11.bin", std::vector<float>( 11, 1.0f ) );
    this->binary( "i3.bin", std::vector<int32_t>{ 1, 2, 3 } );
    this->write( "short.txt", "1\n2\n" );
    struct Case
    {
        std::string lines;
        const char* record;
    };
    // With x3.bin, skip=4 drops the first float and stride=2 reaches only the first and third, so
    // both leave 2 of 3. The text with skip=3 has just two lines, and passing its end is reported
    // as a file that cannot be opened.
    const Case cases[] = {
        // A rectilinear axis holds its own nodes only: three floats are the x axis, two are not.
        { "data=float\nfield=rectilinear\ncoord 1 file=x2.bin filetype=binary\n", "x2.bin holds 2 of its 3 values" },
        { "data=float\nfield=rectilinear\ncoord 1 file=x3.bin filetype=binary skip=4\n", "x3.bin holds 2 of its 3 values" },
        { "data=float\nfield=rectilinear\ncoord 1 file=x3.bin filetype=binary stride=2\n", "x3.bin holds 2 of its 3 values" },
        { "data=float\nfield=irregular\ncoord 1 file=n11.bin filetype=binary\n", "n11.bin holds 11 of its 12 values" },
        { "data=float\nfield=irregular\ncoord 1 file=n11.bin filetype=binary stride=3\ncoord 2 file=n11.bin filetype=binary skip=4 stride=3\n"
          "coord 3 file=n11.bin filetype=binary skip=8 stride=3\n",
          "n11.bin holds 11 of its 36 values" },
        { "data=float\nfield=rectilinear\ncoord 1 file=short.txt filetype=text-ascii\n", "short.txt holds 2 of its 3 values" },
        { "data=float\nfield=rectilinear\ncoord 1 file=short.txt filetype=text-ascii skip=3\n", "can not open " },
        { "data=float\nfield=rectilinear\ncoord 1 file=none.bin filetype=binary\n", "can not open " },
        // "integer" is a value type only.
        { "data=integer\nfield=rectilinear\ncoord 1 file=i3.bin filetype=binary\n", "Coordinates of data type integer are not read" },
        { "data=float\nfield=irregular\n", "lists no files for its 3 coordinates" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.lines );
        ASSERT_EQ( this->header( grid + c.lines ), 0 ) << this->errorLog();
        // Removed after the header read, so the record found below comes from read_coord_files.
        std::remove( this->path( "error.0000" ).c_str() );
        EXPECT_EQ( FilterIoAvs( &info ).read_coord_files(), 255 );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
        for ( const FilterFile& f : info.m_coord_files ) EXPECT_FALSE( f );
    }
    // "int" reads coordinates as 32-bit integers.
    ASSERT_EQ( this->header( grid + "data=int\nfield=rectilinear\ncoord 1 file=i3.bin filetype=binary\n"
                                    "coord 2 file=i3.bin filetype=binary\ncoord 3 file=i3.bin filetype=binary skip=4\n" ),
               0 );
    ASSERT_EQ( FilterIoAvs( &info ).read_coord_files(), 0 ) << this->errorLog();
    // Entries 33 to 35 are the last node, i = 2, j = 1, k = 1: x is the third value 3, y the
    // second value 2, and z, whose axis starts 4 bytes in at 2, has 3 as its second.
    EXPECT_EQ( std::vector<float>( info.m_coords.get() + 33, info.m_coords.get() + 36 ), ( std::vector<float>{ 3, 2, 3 } ) );
}

TEST_F( FieldInputTest, GeometryFile )
{
    // 644 bytes of records with a title, three dimensions, then x, y and z of every node.
    std::string bytes( 644, '\0' );
    std::memcpy( &bytes[160], "a title", 7 );
    const int32_t dims[3] = { 2, 2, 1 };
    bytes.append( reinterpret_cast<const char*>( dims ), sizeof dims );
    const std::vector<float> x = { 0, 1, 0, 1, 5 }, y = { 0, 0, 1, 1, 5 }, z = { 2, 2, 2, 3, -5 };
    for ( const std::vector<float>* axis : { &x, &y, &z } )
        bytes.append( reinterpret_cast<const char*>( axis->data() ), 4 * 4 );
    this->write( "grid.geom", bytes );
    param().geom_file = "grid.geom";
    ASSERT_EQ( this->header( "ndim=2\ndim1=2\ndim2=2\nfield=irregular\n" ), 0 );
    ASSERT_TRUE( info.m_ids.allocate( 4 ) );
    ASSERT_EQ( FilterIoAvs( &info ).read_geom_file(), 0 ) << this->errorLog();
    EXPECT_EQ( info.m_title, "a title" );
    // The file has the axes one after another, the result has them per node: x 0 1 0 1, y 0 0 1 1
    // and z 2 2 2 3 become (0, 0, 2), (1, 0, 2), (0, 1, 2) and (1, 1, 3).
    EXPECT_EQ( this->coords(), ( std::vector<float>{ 0, 0, 2, 1, 0, 2, 0, 1, 2, 1, 1, 3 } ) );
    EXPECT_EQ( std::vector<int32_t>( info.m_ids.get(), info.m_ids.get() + 4 ), ( std::vector<int32_t>{ 1, 2, 3, 4 } ) );
    EXPECT_EQ( info.m_min, ( std::array<float, 3>{ 0, 0, 2 } ) );
    EXPECT_EQ( info.m_max, ( std::array<float, 3>{ 1, 1, 3 } ) );

    // The box spans the file's nodes, at most the model's and at least node 0, whatever the
    // dimensions multiply to.
    struct Span
    {
        std::array<int32_t, 3> dims;
        float max_x, max_z;
    };
    // The first product exceeds even 64 bits and is held to the model's 4 nodes, so z reaches 3.
    // The second is -2 and leaves node 0 alone, with x 0 and z 2. The third is 2 nodes, with x up
    // to 1 and z still 2.
    for ( const Span& c : { Span{ { 2147483647, 2147483647, 2147483647 }, 1, 3 }, Span{ { -1, 2, 1 }, 0, 2 }, Span{ { 1, 2, 1 }, 1, 2 } } )
    {
        std::string other = bytes;
        std::memcpy( &other[644], c.dims.data(), 12 );
        this->write( "grid.geom", other );
        ASSERT_EQ( FilterIoAvs( &info ).read_geom_file(), 0 ) << this->errorLog();
        EXPECT_EQ( info.m_max[0], c.max_x ) << c.dims[0];
        EXPECT_EQ( info.m_max[2], c.max_z ) << c.dims[0];
    }

    // Every coordinate of every node must be there.
    this->write( "grid.geom", bytes.substr( 0, bytes.size() - 1 ) );
    // One byte short leaves 47 of the 48 coordinate bytes, which is 11 whole floats.
    EXPECT_EQ( FilterIoAvs( &info ).read_geom_file(), 255 );
    EXPECT_NE( this->errorLog().find( "grid.geom holds 11 of its 12 values" ), std::string::npos ) << this->errorLog();
    // The cut at 650 falls inside the dimensions, which end at byte 656.
    this->write( "grid.geom", bytes.substr( 0, 650 ) );
    EXPECT_EQ( FilterIoAvs( &info ).read_geom_file(), 255 );
    param().geom_file = "none.geom";
    EXPECT_EQ( FilterIoAvs( &info ).read_geom_file(), 255 );
    EXPECT_NE( this->errorLog().find( "can not open " + m_dir + "/none.geom.\n" ), std::string::npos );
}

// ---- values ----

TEST_F( FieldInputTest, PerStepValueFiles )
{
    ASSERT_EQ( this->header( "ndim=2\ndim1=2\ndim2=2\nveclen=1\n" ), 0 );
    param().in_prefix = "p";
    param().in_suffix = ".bin";
    param().start_step = 5;
    // Three slots for steps 5, 6 and 7: a step's slot is its number less start_step, so step 7 has
    // its range in entry 2.
    this->ranges( 3 );
    // The name is the prefix, the step number in five digits and the suffix; the values begin
    // after 244 bytes.
    this->binary( "p00007.bin", std::vector<float>{ 3, -1, 4, 1 }, 244 );
    ASSERT_EQ( FilterIoAvs( &info ).read_variables_per_step( 7 ), 0 ) << this->errorLog();
    EXPECT_EQ( this->values(), ( std::vector<float>{ 3, -1, 4, 1 } ) );
    EXPECT_EQ( info.m_value_max[2], 4.0f );
    EXPECT_EQ( info.m_value_min[2], -1.0f );

    // 15 bytes of values are three whole floats and a rest that does not count, hence 3 != 4.
    this->write( "p00006.bin", this->ReadFile( this->path( "p00007.bin" ) ).substr( 0, 244 + 15 ) );
    EXPECT_EQ( FilterIoAvs( &info ).read_variables_per_step( 6 ), 255 );
    EXPECT_NE( this->errorLog().find( "[FilterIoAvs::read_variables_per_step] read error 3 != 4 .\n" ), std::string::npos );
    EXPECT_EQ( FilterIoAvs( &info ).read_variables_per_step( 5 ), 255 );
    EXPECT_NE( this->errorLog().find( "can not open " + m_dir + "/p00005.bin.\n" ), std::string::npos );
    // A step whose range has no slot, and a file of one value per node for two kinds.
    EXPECT_EQ( FilterIoAvs( &info ).read_variables_per_step( 8 ), 255 );
    // Step 4 would fall at slot -1 and step 8 above at slot 3, outside the three allocated.
    EXPECT_EQ( FilterIoAvs( &info ).read_variables_per_step( 4 ), 255 );
    info.m_nkinds = 2;
    EXPECT_EQ( FilterIoAvs( &info ).read_variables_per_step( 7 ), 255 );
}

TEST_F( FieldInputTest, ValueFilesKeptOpenBetweenSteps )
{
    // Two steps of two kinds: kind 0 as bytes in one file (8 bytes ahead of each step), kind 1 as
    // text with two header lines, one number passed over and every second number taken.
    this->binary( "k0.bin", std::vector<double>{ 1, 2, 3, 4 }, 8 );
    // skip counts from where the previous step ended, so the file needs 8 bytes ahead of the
    // second step as well: 8 + 32 + 8 + 32 bytes. The temporary vector lives until the end of the
    // statement, long enough for its bytes to be copied.
    this->write( "k0b.bin", this->ReadFile( this->path( "k0.bin" ) ) + std::string( 8, '\0' ) +
                                std::string( reinterpret_cast<const char*>( std::vector<double>{ 5, 6, 7, 8 }.data() ), 32 ) );
    // For step 0, two lines and the 99 are passed over, then 10, 20, 30 and 40 are taken and each
    // -1 is left out. Step 1 repeats the layout, but its last number 80 ends the file without a
    // -1, so nothing may be required behind the last number taken.
    this->write( "k1.txt", "title\nunits\n 99 10 -1 20 -1\n 30 -1 40 -1\n"
                           "title\nunits\n 99 50 -1 60 -1 70\t-1 80\n" );
    ASSERT_EQ( this->header( "nstep=2\nndim=2\ndim1=2\ndim2=2\nveclen=2\ndata=double\nDO\n"
                             "variable 1 file=k0b.bin filetype=binary skip=8 close=0\n"
                             "variable 2 file=k1.txt filetype=text-ascii skip=2 offset=1 stride=2 close=0\nEOT\nENDDO\n" ),
               0 )
        << this->errorLog();
    // -1 says that no step has been read yet.
    info.m_last_step = -1;
    // Smaller than the 4 values of a kind, so one step takes more than one chunk.
    param().blocksize = 3;
    this->ranges( 2 );
    // Values read here lie node by node with the kinds side by side: node 0 has 1 and 10, node 1
    // has 2 and 20.
    const std::vector<float> step0 = { 1, 10, 2, 20, 3, 30, 4, 40 }, step1 = { 5, 50, 6, 60, 7, 70, 8, 80 };
    FilterIoAvs avs( &info );
    ASSERT_EQ( avs.read_variables_3( 0 ), 0 ) << this->errorLog();
    EXPECT_EQ( this->values(), step0 );
    EXPECT_TRUE( info.m_value_files[0] && info.m_value_files[1] );
    ASSERT_EQ( avs.read_variables_3( 1 ), 0 ) << this->errorLog();
    EXPECT_EQ( this->values(), step1 );
    // Two kinds per step put step 1 at entries 2 and 3: the largest of 5 to 8 and the smallest of
    // 50 to 80.
    EXPECT_EQ( info.m_value_max[2], 8.0f );
    EXPECT_EQ( info.m_value_min[3], 50.0f );
    EXPECT_EQ( info.m_last_step, 1 );
    // An earlier step starts over; a later one asked for first passes over the steps before it.
    ASSERT_EQ( avs.read_variables_3( 0 ), 0 );
    EXPECT_EQ( this->values(), step0 );
    avs.close_value_files();
    ASSERT_EQ( avs.read_variables_3( 1 ), 0 );
    EXPECT_EQ( this->values(), step1 );

    // Closing after each step reads every step from the top of its file.
    ASSERT_EQ( this->header( "nstep=2\nndim=2\ndim1=2\ndim2=2\nveclen=1\ndata=integer\n"
                             "variable 1 file=i.bin filetype=binary\nEOT\nvariable 1 file=i.bin filetype=binary skip=16\nEOT\n" ),
               0 );
    // skip=16 passes over the first four 32-bit integers. It counts from the top because the file
    // was closed after step 0; counted from where step 0 ended, it would lead to the end of the
    // file.
    this->binary( "i.bin", std::vector<int32_t>{ 1, 2, 3, 4, -5, -6, -7, -8 } );
    avs.close_value_files();
    info.m_values.release();
    this->ranges( 2 );
    ASSERT_EQ( avs.read_variables_3( 0 ), 0 ) << this->errorLog();
    ASSERT_EQ( avs.read_variables_3( 1 ), 0 ) << this->errorLog();
    EXPECT_EQ( this->values(), ( std::vector<float>{ -5, -6, -7, -8 } ) );
    EXPECT_FALSE( info.m_value_files[0] );
}

TEST_F( FieldInputTest, ShortOrMissingValuesFail )
{
    this->binary( "f3.bin", std::vector<float>{ 1, 2, 3 } );
    // Seven floats: step 0 takes four and step 1 finds three.
    this->binary( "f8.bin", std::vector<float>{ 1, 2, 3, 4, 5, 6, 7 } );
    this->binary( "i4.bin", std::vector<int32_t>{ 1, 2, 3, 4 } );
    this->write( "t3.txt", "1 2 3\n" );
    this->write( "t1.txt", "1\n" );
    struct Case
    {
        std::string lines;
        int32_t index;
        const char* record;
    };
    const Case cases[] = {
        { "data=float\nvariable 1 file=f3.bin filetype=binary\n", 0, "[FilterIoAvs::read_variables_3] read error 3 != 4 .\n" },
        // The second step lies half past the end of a file kept open.
        { "nstep=2\ndata=float\nDO\nvariable 1 file=f8.bin filetype=binary close=0\nEOT\nENDDO\n", 1,
          "[FilterIoAvs::read_variables_3] read error 3 != 4 .\n" },
        // "int" is a coordinate type only.
        { "data=int\nvariable 1 file=i4.bin filetype=binary\n", 0, "[FilterIoAvs::read_variables_3] read error 0 != 4 .\n" },
        { "data=float\nvariable 1 file=t3.txt filetype=text-ascii\n", 0, "t3.txt holds 3 of the 4 values" },
        { "data=float\nvariable 1 file=t1.txt filetype=text-ascii skip=2\n", 0, "can not open " },
        { "data=float\nvariable 1 file=none.bin filetype=binary\n", 0, "can not open " },
        // Step indices beyond the header's table.
        { "data=float\nvariable 1 file=i4.bin filetype=binary\n", 1, "Step index 1 is not among the 1 steps" },
        { "data=float\nvariable 1 file=i4.bin filetype=binary\n", -1, "Step index -1 is not among the 1 steps" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.lines );
        ASSERT_EQ( this->header( "ndim=2\ndim1=2\ndim2=2\nveclen=1\n" + c.lines ), 0 ) << this->errorLog();
        // Each case starts with no open files and no step read, whatever the previous one left.
        info.m_value_files.clear();
        info.m_last_step = -1;
        // Slots for two steps, so that index 1 is refused for the one-step header and not for want
        // of a slot.
        this->ranges( 2 );
        std::remove( this->path( "error.0000" ).c_str() );
        FilterIoAvs avs( &info );
        EXPECT_EQ( avs.read_variables_3( c.index ), 255 );
        EXPECT_NE( this->errorLog().find( c.record ), std::string::npos ) << this->errorLog();
        for ( const FilterFile& f : info.m_value_files ) EXPECT_FALSE( f );
        // A failed step must not count as read, even when step 0 was passed over on the way to
        // step 1; a later call would otherwise take it as the place to read on from.
        EXPECT_EQ( info.m_last_step, -1 );
    }
}

} // end of namespace
