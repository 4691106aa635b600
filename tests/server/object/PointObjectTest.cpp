/*
 * Pins down how a particle object starts, clears and takes in another one through add(). Fill()
 * builds objects whose coordinates, normals and colours tell from their values which object and
 * particle they came from, and Array() and Values() convert between standard vectors and the
 * object's arrays. The tests then separate two paths of add(): an empty target shares the source's
 * arrays, while a target with particles gets joined arrays with the source's entries behind its
 * own. Where one side lacks normals, sizes or colours, the tables of expected results state what
 * has to fill the gap.
 */
#include "server/object/PointObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using qiv::Vector3;

// The element type is deduced from the vector, so callers write Array( xyz ) for floats and bytes
// alike.
template <typename T>
qiv::ValueArray<T> Array( const std::vector<T>& v )
{
    return qiv::ValueArray<T>( v );
}

// Copies the elements into a vector, so that a whole array can be compared in one EXPECT_EQ and is
// printed in full on a mismatch.
template <typename T>
std::vector<T> Values( const qiv::ValueArray<T>& a )
{
    return std::vector<T>( a.data(), a.data() + a.size() );
}

// n particles at (base + i, base + i, base + i) with normals and colours filled with `mark`.
void Fill( glim::PointObject& p, int n, float base, float mark, bool normals = true, bool colors = true )
{
    // With n = 2 and base = 10 the coordinates become 10, 10, 10, 11, 11, 11, while normals and
    // colours hold six copies of the mark.
    std::vector<float> xyz;
    std::vector<float> nrm;
    std::vector<unsigned char> rgb;
    for ( int i = 0; i < n; ++i )
    {
        for ( int k = 0; k < 3; ++k )
        {
            xyz.push_back( base + static_cast<float>( i ) );
            nrm.push_back( mark );
            rgb.push_back( static_cast<unsigned char>( mark ) );
        }
    }
    p.setCoords( Array( xyz ) );
    // A part that is switched off is not set at all, which leaves the object without that array
    // instead of with zeros.
    if ( normals ) p.setNormals( Array( nrm ) );
    if ( colors ) p.setColors( Array( rgb ) );
    // The box is derived from the coordinates, so this has to follow setCoords(). For n = 2 and
    // base = 10 it runs from 10 to 11 on each axis.
    p.updateMinMaxCoords();
}

TEST( PointObjectTest, NewAndCleared )
{
    glim::PointObject p;
    EXPECT_STREQ( "glim::PointObject", p.className() );
    EXPECT_EQ( glim::ObjectBase::Geometry, p.objectType() );
    EXPECT_EQ( glim::GeometryObjectBase::Point, p.geometryType() );
    EXPECT_EQ( 0u, p.numberOfVertices() );
    // A new object already holds one size of 1, whereas clear() further down leaves no size at
    // all.
    EXPECT_EQ( std::vector<float>{ 1.0f }, Values( p.sizes() ) );
    EXPECT_EQ( 0u, p.colorFrequencyTables().size() );
    EXPECT_EQ( 0u, p.opacityFrequencyTables().size() );
    Fill( p, 2, 0, 1 );
    p.clear();
    EXPECT_EQ( 0u, p.coords().size() );
    EXPECT_EQ( 0u, p.normals().size() );
    EXPECT_EQ( 0u, p.colors().size() );
    EXPECT_EQ( 0u, p.sizes().size() );

    p.setSize( 2.0f );
    // Keeps a second handle on the size array. The next setSize() must put a new array in place
    // and not write into this one, or the held value would turn from 2 into 3.
    qiv::ValueArray<float> held = p.sizes();
    p.setSize( 3.0f );
    EXPECT_EQ( std::vector<float>{ 3.0f }, Values( p.sizes() ) );
    EXPECT_EQ( std::vector<float>{ 2.0f }, Values( held ) );
}

TEST( PointObjectTest, AddToAnEmptyObjectShares )
{
    glim::PointObject q;
    Fill( q, 2, 5, 7 );
    // Wider than the particles, which lie between 5 and 6, so that a copied external box can be
    // told from one computed anew.
    q.setMinMaxExternalCoords( Vector3<float>( -9, -9, -9 ), Vector3<float>( 9, 9, 9 ) );
    glim::PointObject p;
    p.add( q );
    EXPECT_EQ( q.coords().data(), p.coords().data() );
    EXPECT_EQ( q.normals().data(), p.normals().data() );
    EXPECT_EQ( q.colors().data(), p.colors().data() );
    EXPECT_EQ( q.sizes().data(), p.sizes().data() );
    // Equal addresses mean one storage: a write through q shows up in p.
    q.coords()[0] = 42.0f;
    EXPECT_EQ( 42.0f, p.coords()[0] );
    EXPECT_EQ( q.minObjectCoord(), p.minObjectCoord() );
    EXPECT_EQ( q.maxObjectCoord(), p.maxObjectCoord() );
    EXPECT_EQ( Vector3<float>( -9, -9, -9 ), p.minExternalCoord() );
}

TEST( PointObjectTest, AddConcatenatesAndUnitesTheBoxes )
{
    glim::PointObject p;
    glim::PointObject q;
    Fill( p, 3, 0, 1 );
    Fill( q, 2, 10, 2 );
    qiv::ValueArray<glim::FrequencyTable> tables( 2 );
    p.setColorFrequencyTables( tables );
    // Taken before the call, to show afterwards that add() left the source's storage where it was.
    const float* q_coords = q.coords().data();
    p.add( q );
    EXPECT_EQ( 5u, p.numberOfVertices() );
    EXPECT_EQ( 15u, p.coords().size() );
    EXPECT_EQ( 15u, p.normals().size() );
    EXPECT_EQ( 15u, p.colors().size() );
    // Both objects carry the default size 1, and equal single sizes stay a single size.
    EXPECT_EQ( std::vector<float>{ 1.0f }, Values( p.sizes() ) );
    // Index 9 is the first float of q's first particle: p's three particles fill the indices 0 to
    // 8.
    EXPECT_EQ( 10.0f, p.coords()[9] );
    EXPECT_EQ( 2.0f, p.normals()[14] );
    EXPECT_EQ( 1, p.colors()[8] );
    EXPECT_EQ( 2, p.colors()[9] );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), p.minObjectCoord() );
    // The last of q's two particles lies at 10 + 1 = 11, and p's box starts at 0, so the united
    // box spans 0 to 11.
    EXPECT_EQ( Vector3<float>( 11, 11, 11 ), p.maxObjectCoord() );
    EXPECT_EQ( p.minObjectCoord(), p.minExternalCoord() );
    EXPECT_EQ( p.maxObjectCoord(), p.maxExternalCoord() );
    // Q unchanged, tables untouched.
    EXPECT_EQ( q_coords, q.coords().data() );
    EXPECT_EQ( 6u, q.coords().size() );
    EXPECT_EQ( tables.data(), p.colorFrequencyTables().data() );
    EXPECT_EQ( 0u, p.opacityFrequencyTables().size() );
    EXPECT_EQ( 0u, q.colorFrequencyTables().size() );
}

TEST( PointObjectTest, AddFillsMissingNormalsWithZeros )
{
    {
        glim::PointObject p;
        glim::PointObject q;
        Fill( p, 3, 0, 1, false );
        Fill( q, 2, 10, 2 );
        p.add( q );
        // Three particles of p without normals give nine zeros, followed by q's six values of 2.
        std::vector<float> expect( 9, 0.0f );
        expect.insert( expect.end(), 6, 2.0f );
        EXPECT_EQ( expect, Values( p.normals() ) );
    }
    {
        glim::PointObject p;
        glim::PointObject q;
        Fill( p, 1, 0, 1 );
        Fill( q, 2, 10, 2, false );
        p.add( q );
        std::vector<float> expect( 3, 1.0f );
        expect.insert( expect.end(), 6, 0.0f );
        EXPECT_EQ( expect, Values( p.normals() ) );
    }
    {
        glim::PointObject p;
        glim::PointObject q;
        Fill( p, 1, 0, 1, false );
        Fill( q, 2, 10, 2, false );
        p.add( q );
        // With no normals on either side there is nothing to line up, so no zeros are made.
        EXPECT_EQ( 0u, p.normals().size() );
    }
}

TEST( PointObjectTest, AddMergesSizes )
{
    // In each row p has three particles and q has two. Sizes { 1 } and { 2 } differ and are spread
    // to one per particle, 1, 1, 1, 2, 2, while equal single sizes stay one entry.
    const struct
    {
        std::vector<float> p, q, expect;
    } cases[] = {
        { { 1 }, { 2 }, { 1, 1, 1, 2, 2 } },
        { { 2 }, { 2 }, { 2 } },
        { { 1, 2, 3 }, { 4, 5 }, { 1, 2, 3, 4, 5 } },
        { { 1, 2, 3 }, { 7 }, { 1, 2, 3, 7, 7 } },
        { { 4 }, { 5, 6 }, { 4, 4, 4, 5, 6 } },
        { {}, { 1 }, { 1 } },
    };
    for ( const auto& c : cases )
    {
        glim::PointObject p;
        glim::PointObject q;
        Fill( p, 3, 0, 1 );
        Fill( q, 2, 10, 2 );
        p.setSizes( Array( c.p ) );
        q.setSizes( Array( c.q ) );
        p.add( q );
        EXPECT_EQ( c.expect, Values( p.sizes() ) );
    }
}

TEST( PointObjectTest, MergedColoursNeverShorterThanCoordinates )
{
    typedef std::vector<unsigned char> Bytes;
    const struct
    {
        Bytes p, q, expect;
    } cases[] = {
        // No colours on one side: black for its particles.
        { {}, { 1, 2, 3, 4, 5, 6 }, { 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6 } },
        { { 9, 9, 9, 8, 8, 8 }, {}, { 9, 9, 9, 8, 8, 8, 0, 0, 0, 0, 0, 0 } },
        { {}, {}, Bytes( 12, 0 ) },
        // A single colour covers its side.
        { { 7, 7, 7 }, { 1, 2, 3, 4, 5, 6 }, { 7, 7, 7, 7, 7, 7, 1, 2, 3, 4, 5, 6 } },
        { { 7, 8, 9 }, { 7, 8, 9 }, { 7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9 } },
        // A partial array: black where it holds no complete colour.
        { { 5, 5, 5, 6 }, { 1, 2, 3, 4, 5, 6 }, { 5, 5, 5, 0, 0, 0, 1, 2, 3, 4, 5, 6 } },
    };
    for ( const auto& c : cases )
    {
        glim::PointObject p;
        glim::PointObject q;
        // Coordinates and normals only: the colours come from the table row, and two particles a
        // side make twelve colour bytes in the merged array.
        Fill( p, 2, 0, 1, true, false );
        Fill( q, 2, 10, 2, true, false );
        p.setColors( Array( c.p ) );
        q.setColors( Array( c.q ) );
        p.add( q );
        EXPECT_EQ( c.expect, Values( p.colors() ) );
    }

    // First particles shared from an object without colours still get a colour each.
    glim::PointObject q;
    Fill( q, 2, 10, 2, true, false );
    glim::PointObject p;
    p.add( q );
    // Two particles at three bytes each. The colours are made for p alone, and the coordinates are
    // still the shared ones.
    EXPECT_EQ( Bytes( 6, 0 ), Values( p.colors() ) );
    EXPECT_EQ( q.coords().data(), p.coords().data() );
}

} // namespace
