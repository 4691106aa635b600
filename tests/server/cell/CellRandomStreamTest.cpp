/*
 * Tests that a generator installed through a scope object supplies the random numbers of cells on
 * the installing thread, in place of the shared generator kept for each value type. The first two
 * tests keep plain generators that start in the same state as the one under test and step them
 * alongside, so equal numbers show which source a draw came from. Scopes nest: the end of one
 * brings back what was installed before it. The last test judges sampled points by their
 * statistics instead.
 */
#include "server/cell/CellRandomStream.h"
#include "server/cell/TetrahedralCell.h"
#include "server/cell/Xorshift128.h"

#include "tests/server/cell/CellTestVolume.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

using glim::CellRandomStream;
using glim::Xorshift128;
using glim_test::MakeVolume;

// Nodes on the three axes and then the origin: with this order the global point equals the local
// one.
const std::vector<float> UnitTet = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };

// A state well away from the published seeds.
Xorshift128 Stepped( int n )
{
    Xorshift128 g;
    for ( int i = 0; i < n; ++i ) g.next();
    return g;
}

std::vector<float> Draws( const glim::CellBase<float>& cell, int n )
{
    std::vector<float> u( static_cast<size_t>( n ) );
    cell.drawUniforms( u.data(), n );
    return u;
}

TEST( CellRandomStreamTest, InstalledStreamReplacesTheSharedGeneratorOnlyWhileInstalled )
{
    glim_test::FreshGenerator<float> fresh_float;
    glim_test::FreshGenerator<double> fresh_double;
    glim::UnstructuredVolumeObject vf;
    glim::UnstructuredVolumeObject vd;
    MakeVolume<float>( vf, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    MakeVolume<double>( vd, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cf( &vf );
    glim::TetrahedralCell<double> cd( &vd );
    cf.bind( 0 );
    cd.bind( 0 );
    // With a stream already installed on this thread, the comparison with the shared generator
    // below would mean nothing.
    ASSERT_EQ( nullptr, CellRandomStream::Current() );

    Xorshift128 shared;
    EXPECT_EQ( shared.uniform(), Draws( cf, 1 )[0] );

    Xorshift128 stream = Stepped( 1000 );
    // Copied before the scope opens, since draws advance the installed generator itself.
    Xorshift128 expected = stream;
    Xorshift128 inner = Stepped( 2000 );
    Xorshift128 expected_inner = inner;
    {
        const CellRandomStream::Scope scope( &stream );
        EXPECT_EQ( &stream, CellRandomStream::Current() );
        // Every value type draws from the one installed stream, in turn.
        for ( float u : Draws( cf, 3 ) ) EXPECT_EQ( expected.uniform(), u );
        float d[2];
        cd.drawUniforms( d, 2 );
        for ( float u : d ) EXPECT_EQ( expected.uniform(), u );
        {
            const CellRandomStream::Scope nested( &inner );
            for ( float u : Draws( cf, 2 ) ) EXPECT_EQ( expected_inner.uniform(), u );
        }
        EXPECT_EQ( &stream, CellRandomStream::Current() );
        // Five numbers were drawn from the outer stream before the nested scope, so this is its
        // sixth.
        EXPECT_EQ( expected.uniform(), Draws( cf, 1 )[0] );
        // Null installs nothing: the shared generator for the scope's life.
        {
            const CellRandomStream::Scope none( nullptr );
            EXPECT_EQ( shared.uniform(), Draws( cf, 1 )[0] );
        }
    }
    EXPECT_EQ( nullptr, CellRandomStream::Current() );
    // The shared sequences went on where they were, untouched by the stream's draws.
    for ( float u : Draws( cf, 4 ) ) EXPECT_EQ( shared.uniform(), u );
    // The double draws so far came from the installed stream, so double's own generator still
    // stands at its first step.
    Xorshift128 shared_double;
    float d[1];
    cd.drawUniforms( d, 1 );
    EXPECT_EQ( shared_double.uniform(), d[0] );
}

TEST( CellRandomStreamTest, StreamBelongsToTheThreadThatInstalledIt )
{
    glim_test::FreshGenerator<float> fresh;
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    Xorshift128 stream = Stepped( 500 );
    const Xorshift128 untouched = stream;
    const CellRandomStream::Scope scope( &stream );
    std::vector<float> other;
    std::thread t( [&]() {
        glim::TetrahedralCell<float> cell( &v );
        cell.bind( 0 );
        EXPECT_EQ( nullptr, CellRandomStream::Current() );
        other = Draws( cell, 3 );
    } );
    t.join();
    Xorshift128 shared;
    for ( float u : other ) EXPECT_EQ( shared.uniform(), u );
    // Copies are stepped rather than the generators: equal next outputs show that the worker's
    // draws left the stream where it was.
    Xorshift128 check = stream;
    Xorshift128 original = untouched;
    EXPECT_EQ( original.next(), check.next() );
}

// A point drawn from a stream is as uniform over the tetrahedron as one from the shared generator:
// every barycentric coordinate has mean 1/4, and 7/8 of the volume lies where the first one is below
// 1/2.
TEST( CellRandomStreamTest, PointsFromAStreamAreUniform )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<float>( v, glim::VolumeObjectBase::Tetrahedra, UnitTet, { 0, 1, 2, 3 }, { 0, 0, 0, 0 } );
    glim::TetrahedralCell<float> cell( &v );
    cell.bind( 0 );
    const Xorshift128 seeds[] = { Stepped( 7 ), Stepped( 100003 ) };
    for ( const Xorshift128& seed : seeds )
    {
        Xorshift128 stream = seed;
        const CellRandomStream::Scope scope( &stream );
        const int n = 200000;
        double sum[4] = { 0, 0, 0, 0 };
        int below = 0;
        for ( int i = 0; i < n; ++i )
        {
            const qiv::Vector3<float> p = cell.randomSampling();
            // On this tetrahedron x, y and z are the weights of nodes 0, 1 and 2, and what is left
            // to 1 is the weight of node 3.
            const double b[4] = { p.x(), p.y(), p.z(), 1.0 - p.x() - p.y() - p.z() };
            for ( int k = 0; k < 4; ++k ) sum[k] += b[k];
            if ( b[0] < 0.5 ) ++below;
            ASSERT_GE( b[3], -1.0e-6 );
        }
        // Standard errors: 0.00043 for a mean, 0.00074 for the fraction.
        for ( int k = 0; k < 4; ++k ) EXPECT_NEAR( 0.25, sum[k] / n, 0.003 ) << k;
        // The part where a weight is at least 1/2 is the same shape at half size, so it has
        // (1/2)^3 = 1/8 of the volume and 7/8 remains.
        EXPECT_NEAR( 0.875, static_cast<double>( below ) / n, 0.004 );
    }
}

} // namespace
