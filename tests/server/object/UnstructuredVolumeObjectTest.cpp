/*
 * Exercises an unstructured volume from its empty state through printing, range and box
 * computation to validation. MakeTwoTetrahedra() supplies a small sound volume, and the tests
 * print it, give it a bounding box or damage it in one place and look at the answer. The box,
 * value range and index scans are compared with simple loops or known positions over many lengths,
 * since a scan that works in blocks can go wrong at a block's edge or in the remainder. Validation
 * is checked both for the text it returns and for what it writes to standard error.
 */
#include "server/object/UnstructuredVolumeObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using qiv::Vector3;

// Two tetrahedra over five nodes, one float value per node.
void MakeTwoTetrahedra( glim::UnstructuredVolumeObject& v )
{
    // The origin, the three unit points and (1, 1, 1). The two cells share the face of nodes 1, 2
    // and 3.
    const float xyz[] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1 };
    const unsigned int conn[] = { 0, 1, 2, 3, 1, 2, 3, 4 };
    qiv::AnyValueArray values;
    float* p = static_cast<float*>( values.allocate<float>( 5 ) );
    // Gives -1, 0, 1, 2, 3, so the least and greatest values differ from the 0 that an empty
    // volume prints.
    for ( int i = 0; i < 5; ++i ) p[i] = static_cast<float>( i ) - 1.0f;
    v.setVeclen( 1 );
    v.setNumberOfNodes( 5 );
    v.setNumberOfCells( 2 );
    v.setCellType( glim::VolumeObjectBase::Tetrahedra );
    v.setCoords( qiv::ValueArray<float>( xyz, 15 ) );
    v.setConnections( qiv::ValueArray<unsigned int>( conn, 8 ) );
    v.setValues( values );
}

TEST( UnstructuredVolumeObjectTest, VirtualOperations )
{
    glim::UnstructuredVolumeObject v;
    EXPECT_STREQ( "glim::UnstructuredVolumeObject", v.className() );
    EXPECT_EQ( glim::ObjectBase::Volume, v.objectType() );
    EXPECT_EQ( glim::VolumeObjectBase::Unstructured, v.volumeType() );
    EXPECT_EQ( 4, v.gridType() );
    EXPECT_EQ( glim::VolumeObjectBase::UnknownCellType, v.cellType() );
    EXPECT_EQ( 0u, v.numberOfNodes() );
    EXPECT_EQ( 0u, v.numberOfCells() );
}

TEST( UnstructuredVolumeObjectTest, CellTypeNames )
{
    // The type number is not always the node count: 9 has 6 nodes, 11 has 4 and 12 has 8. Numbers
    // in the gaps, past the end and below zero give the unknown name and 0 nodes.
    const struct
    {
        int type;
        const char* name;
        uint64_t nodes;
    } cases[] = {
        { 0, "unknown cell type", 0 }, { 1, "point", 1 },       { 2, "unknown cell type", 0 },
        { 3, "triangle", 3 },          { 4, "tetrahedra", 4 },  { 5, "pyramid", 5 },
        { 6, "prism", 6 },             { 7, "unknown cell type", 0 }, { 8, "hexahedra", 8 },
        { 9, "triangle2", 6 },         { 10, "quadratic tetrahedra", 10 }, { 11, "quadratic", 4 },
        { 12, "quadratic2", 8 },       { 13, "unknown cell type", 0 }, { 20, "quadratic hexahedra", 20 },
        { 21, "unknown cell type", 0 }, { -1, "unknown cell type", 0 },
    };
    for ( const auto& c : cases )
    {
        EXPECT_EQ( c.name, glim::UnstructuredVolumeObject::cellTypeName( c.type ) ) << c.type;
        EXPECT_EQ( c.nodes, glim::UnstructuredVolumeObject::NumberOfCellNodes( c.type ) ) << c.type;
    }
}

TEST( UnstructuredVolumeObjectTest, PrintsSummaryAndComputesTheRangeOnce )
{
    glim::UnstructuredVolumeObject empty;
    std::ostringstream e;
    // The printed text ends without a line break, so the one at the end of the expected string is
    // the one added here.
    e << empty << "\n";
    EXPECT_EQ( "Object type:  unstructured volume object\nCell type:  unknown cell type\nNumber of nodes:  0\n"
               "Number of cells:  0\nMin. value:  0\nMax. value:  0\n",
               e.str() );

    glim::UnstructuredVolumeObject v;
    MakeTwoTetrahedra( v );
    // The range is still missing here and present after printing: the output operator computes it
    // and stores it in the volume.
    EXPECT_FALSE( v.hasMinMaxValues() );
    std::ostringstream a;
    a << v;
    EXPECT_TRUE( v.hasMinMaxValues() );
    EXPECT_EQ( "Object type:  unstructured volume object\nCell type:  tetrahedra\nNumber of nodes:  5\n"
               "Number of cells:  2\nMin. value:  -1\nMax. value:  3",
               a.str() );
    // Once set, the range is not recomputed.
    v.values().dataAs<float>()[0] = -50.0f;
    std::ostringstream b;
    b << v;
    // A second scan would print -50 as the least value in place of -1.
    EXPECT_EQ( a.str(), b.str() );
}

TEST( UnstructuredVolumeObjectTest, BoundingBoxFromNodesKeepsTheFileExternalBox )
{
    glim::UnstructuredVolumeObject v;
    MakeTwoTetrahedra( v );
    // Set before the update, as a reader would do. The object box must then come from the nodes, 0
    // to 1, while this wider box stays.
    v.setMinMaxExternalCoords( Vector3<float>( -2, -2, -2 ), Vector3<float>( 2, 2, 2 ) );
    v.updateMinMaxCoords();
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), v.minObjectCoord() );
    EXPECT_EQ( Vector3<float>( 1, 1, 1 ), v.maxObjectCoord() );
    EXPECT_EQ( Vector3<float>( -2, -2, -2 ), v.minExternalCoord() );

    glim::UnstructuredVolumeObject w;
    MakeTwoTetrahedra( w );
    w.updateMinMaxCoords();
    // Without an external box set beforehand, the update fills it from the object box.
    EXPECT_EQ( Vector3<float>( 1, 1, 1 ), w.maxExternalCoord() );

    // No nodes: nothing to read, the default boxes stay.
    glim::UnstructuredVolumeObject none;
    none.updateMinMaxCoords();
    EXPECT_FALSE( none.hasMinMaxObjectCoords() );
}

// The box scan runs four triples at a time: every count, with the extremes of each axis at every
// position, gives the box a plain scan gives; a trailing partial triple is no node.
TEST( UnstructuredVolumeObjectTest, BoxOfEveryNodeCountAndExtremePosition )
{
    // Up to 11 nodes covers no full block, one and two blocks of four, each with remainders; 11 is
    // two blocks and three nodes over.
    for ( uint64_t nodes = 1; nodes <= 11; ++nodes )
    {
        for ( uint64_t at = 0; at < nodes; ++at )
        {
            for ( int axis = 0; axis < 3; ++axis )
            {
                // Two floats more than the nodes need, which make the partial triple at the end.
                std::vector<float> xyz( 3 * nodes + 2, 0.5f );
                // Runs through 0, 0.5, 1, 0.25, 0.75 and repeats, so the fill stays within 0 and 1
                // and the extremes set below stand out.
                for ( uint64_t i = 0; i < 3 * nodes; ++i ) xyz[i] = 0.25f * float( ( i * 7 ) % 5 );
                xyz[3 * nodes] = -100; // not a node
                xyz[3 * nodes + 1] = 100;
                xyz[3 * at + axis] = -9;
                // The greatest value goes to the mirrored node on the next axis. Where both nodes
                // coincide, as with 3 nodes and at = 1, the axes still differ and neither write
                // covers the other.
                xyz[3 * ( nodes - 1 - at ) + ( axis + 1 ) % 3] = 9;
                // The reference box starts from node 0 and visits whole nodes only, so the -100
                // and 100 behind them never enter it.
                Vector3<float> lo( xyz[0], xyz[1], xyz[2] );
                Vector3<float> hi( lo );
                for ( uint64_t n = 1; n < nodes; ++n )
                {
                    for ( int k = 0; k < 3; ++k )
                    {
                        lo[k] = std::min( lo[k], xyz[3 * n + k] );
                        hi[k] = std::max( hi[k], xyz[3 * n + k] );
                    }
                }
                glim::UnstructuredVolumeObject v;
                // No node count is set in this test; the coordinate array alone has to tell how
                // many nodes there are.
                v.setCoords( qiv::ValueArray<float>( xyz ) );
                v.updateMinMaxCoords();
                EXPECT_EQ( lo, v.minObjectCoord() ) << nodes << " " << at << " " << axis;
                EXPECT_EQ( hi, v.maxObjectCoord() ) << nodes << " " << at << " " << axis;
            }
        }
    }
}

// The value range of one float per node, against the plain loop (the first least and greatest value
// met win) bit for bit: every count with the extremes at every position, signed zeros in either
// order, a first NaN (which stays) and later NaNs (which never win).
TEST( UnstructuredVolumeObjectTest, FloatRangeIsThePlainLoopsBitForBit )
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> cases;
    // Lengths up to 19 let the extremes fall at the start, inside and in the tail of a scan done
    // in blocks.
    for ( size_t n = 1; n <= 19; ++n )
    {
        for ( size_t at = 0; at < n; ++at )
        {
            std::vector<float> v( n );
            for ( size_t i = 0; i < n; ++i ) v[i] = 0.5f * float( ( i * 7 ) % 5 ) + 1.0f;
            v[at] = -3;
            // In the middle of an odd length both positions are the same. The -3 is kept there,
            // and the greatest value then comes from the fill, which reaches 0.5 * 4 + 1 = 3.
            v[n - 1 - at] = at == n - 1 - at ? -3 : 8;
            cases.push_back( v );
        }
    }
    // Among ones the two zeros tie for the least value. Neither is less than the other, so the one
    // met first, at index 3, must be reported with its sign.
    std::vector<float> zeros( 17, 1.0f );
    zeros[3] = 0.0f;
    zeros[12] = -0.0f;
    cases.push_back( zeros );
    std::swap( zeros[3], zeros[12] );
    cases.push_back( zeros );
    // Turns the ones into -1, so the zeros now tie for the greatest value and the other comparison
    // is tested.
    for ( float& z : zeros ) z = -z;
    cases.push_back( zeros );
    cases.push_back( { -0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } );
    // Comparisons with NaN are false, so a NaN taken as the start value is never replaced and
    // comes back as both ends of the range.
    cases.push_back( { nan, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } );
    // The -1 stands behind the second NaN: the scan has to go on past it and give -1 and 9.
    cases.push_back( { 1, 2, nan, 3, 4, 5, 6, 7, 8, 9, nan, -1, 2 } );
    for ( const std::vector<float>& v : cases )
    {
        float lo = v[0];
        float hi = v[0];
        for ( float x : v )
        {
            if ( x < lo ) lo = x;
            if ( x > hi ) hi = x;
        }
        glim::UnstructuredVolumeObject o;
        o.setVeclen( 1 );
        o.setNumberOfNodes( v.size() );
        qiv::AnyValueArray values;
        // allocate() returns the array's own storage, which is filled through the pointer before
        // the array is handed to the volume.
        std::copy( v.begin(), v.end(), static_cast<float*>( values.allocate<float>( v.size() ) ) );
        o.setValues( values );
        o.updateMinMaxValues();
        // Widened to double as the volume reports them. The bytes are compared because == takes 0
        // and -0 as equal and a NaN as unequal to itself.
        const double want[2] = { lo, hi };
        const double got[2] = { o.minValue(), o.maxValue() };
        EXPECT_EQ( 0, std::memcmp( want, got, sizeof( want ) ) ) << v.size() << ": " << got[0] << " " << got[1];
    }
}

TEST( UnstructuredVolumeObjectTest, ValidateAcceptsASoundVolume )
{
    glim::UnstructuredVolumeObject v;
    MakeTwoTetrahedra( v );
    EXPECT_EQ( "", v.validationError() );
    EXPECT_TRUE( v.validate() );
}

TEST( UnstructuredVolumeObjectTest, ValidateRejectsBrokenVolumes )
{
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    typedef void ( *Break )( glim::UnstructuredVolumeObject& );
    // Each row spoils one property of the sound volume. Three cells need 12 indices where 8 exist,
    // and veclen 2 needs 10 values where 5 exist. The two huge counts wrap in 64 bits:
    // 0x4000000000000001 * 4 comes out as 4, which 8 indices would cover, so comparing the bare
    // product would let that count pass.
    const struct
    {
        const char* what;
        Break apply;
        const char* words;
    } cases[] = {
        { "unknown kind", []( glim::UnstructuredVolumeObject& v ) { v.setCellType( glim::VolumeObjectBase::CellType( 7 ) ); },
          "unknown cell type" },
        { "index outside the nodes", []( glim::UnstructuredVolumeObject& v ) { v.connections()[5] = 5; },
          "connection index 5 of cell 1" },
        { "short connections", []( glim::UnstructuredVolumeObject& v ) { v.setNumberOfCells( 3 ); }, "connection array" },
        { "short coordinates", []( glim::UnstructuredVolumeObject& v ) { v.setCoords( qiv::ValueArray<float>( 14 ) ); },
          "coordinate array" },
        { "short values", []( glim::UnstructuredVolumeObject& v ) { v.setVeclen( 2 ); }, "value array" },
        { "no value type", []( glim::UnstructuredVolumeObject& v ) { v.setValues( qiv::AnyValueArray() ); },
          "element type" },
        { "veclen 0", []( glim::UnstructuredVolumeObject& v ) { v.setVeclen( 0 ); }, "veclen" },
        { "overflowing cell count",
          []( glim::UnstructuredVolumeObject& v ) { v.setNumberOfCells( 0x4000000000000001ull ); }, "cells" },
        { "overflowing node count",
          []( glim::UnstructuredVolumeObject& v ) { v.setNumberOfNodes( 0x6000000000000000ull ); }, "coordinate array" },
    };
    for ( const auto& c : cases )
    {
        glim::UnstructuredVolumeObject v;
        MakeTwoTetrahedra( v );
        c.apply( v );
        const std::string error = v.validationError();
        EXPECT_NE( std::string::npos, error.find( c.words ) ) << c.what << ": " << error;
        // validate() reports on standard error; the capture lets the test compare that line with
        // the text of validationError().
        testing::internal::CaptureStderr();
        EXPECT_FALSE( v.validate() ) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( "Invalid unstructured volume: " + error ) ) << c.what;
    }
}

// The index scan runs eight entries at a time: an index outside the nodes is found at every position,
// the last in range is not one.
TEST( UnstructuredVolumeObjectTest, ValidateFindsAnIndexOutsideAtEveryPosition )
{
    // One to six tetrahedra give 4 to 24 indices, so the scan ends both on a full block of eight
    // and with four entries left over.
    for ( uint64_t cells = 1; cells <= 6; ++cells )
    {
        for ( uint64_t at = 0; at < 4 * cells; ++at )
        {
            glim::UnstructuredVolumeObject v;
            MakeTwoTetrahedra( v );
            // With five nodes, 4 is the last valid index and 5 the first one outside, which tests
            // the comparison right at its limit.
            std::vector<unsigned int> conn( 4 * cells, 4 );
            conn[at] = 5;
            v.setNumberOfCells( cells );
            v.setConnections( qiv::ValueArray<unsigned int>( conn ) );
            // Four indices make a cell, so position 13 has to be reported as cell 3.
            EXPECT_NE( std::string::npos, v.validationError().find( "connection index 5 of cell " + std::to_string( at / 4 ) ) )
                << cells << " " << at;
            // The same position with the highest valid index must pass, so the report came from
            // the value and not from the place.
            conn[at] = 4;
            v.setConnections( qiv::ValueArray<unsigned int>( conn ) );
            EXPECT_EQ( "", v.validationError() );
        }
    }
}

// A bound the reader has already held the indices to leaves the scan out only when it is within the
// node count; the count checks still run.
TEST( UnstructuredVolumeObjectTest, ValidateTrustsOnlyAKnownBoundWithinTheNodes )
{
    glim::UnstructuredVolumeObject v;
    MakeTwoTetrahedra( v );
    // The last index is 5, one past the five nodes, so the result shows whether the scan ran.
    const unsigned int conn[] = { 0, 1, 2, 3, 1, 2, 3, 5 };
    v.setConnections( qiv::ValueArray<unsigned int>( conn, 8 ) );
    // A bound of 5 is within the five nodes, so the indices are not read and the 5 goes
    // unreported. A bound of 6 would allow an index 5, so there the scan runs and finds it.
    EXPECT_EQ( "", v.validationError( 5 ) );
    EXPECT_NE( std::string::npos, v.validationError( 6 ).find( "connection index 5 of cell 1" ) );
    EXPECT_NE( std::string::npos, v.validationError().find( "connection index 5 of cell 1" ) );
    v.setNumberOfCells( 3 );
    // Three cells need 12 indices and the array holds 8; this check comes from the counts and does
    // not depend on the bound.
    EXPECT_NE( std::string::npos, v.validationError( 5 ).find( "connection array holds 8 indices" ) );
}

} // namespace
