/*
 * Checks the work a cell does once per particle: it must allocate no memory, and draws from
 * several threads must share one generator sequence without losing or repeating a step. The global
 * allocation operators are replaced here and add to a counter while a flag is up. An allocation
 * test builds its volume and cell first, clears the counter, raises the flag, runs the bind,
 * sample and evaluate loop, and lowers the flag before it checks the count. The threaded test
 * leaves the flag down and compares the drawn triples with a generator run on its own.
 */
#include "server/cell/TetrahedralCell.h"

#include "tests/server/cell/CellKindCases.h"
#include "tests/server/cell/CellTestVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// Counts allocations while a test asks for it: the per-particle path of a cell must make none.
namespace
{
std::atomic<long> g_allocations( 0 );
// Starts down, so that building volumes and the test framework's own work go uncounted. Both
// variables are atomic because operator new may run on several threads at once.
std::atomic<bool> g_counting( false );

// A request for zero bytes is passed on as one, because operator new must return a non-null
// pointer there while malloc may return null. The count rises before malloc is tried, so a failed
// request counts too.
void* CountedAllocate( std::size_t size )
{
    if ( g_counting.load() ) ++g_allocations;
    if ( void* p = std::malloc( size ? size : 1 ) ) return p;
    throw std::bad_alloc();
}
} // namespace

// These replacements hold for the whole program the test is linked into. Memory now comes from
// malloc, so every matching delete has to hand it to free.
void* operator new( std::size_t size ) { return CountedAllocate( size ); }
void* operator new[]( std::size_t size ) { return CountedAllocate( size ); }
void* operator new( std::size_t size, const std::nothrow_t& ) noexcept
{
    try
    {
        return CountedAllocate( size );
    }
    catch ( ... )
    {
        return nullptr;
    }
}
void* operator new[]( std::size_t size, const std::nothrow_t& tag ) noexcept { return operator new( size, tag ); }
void operator delete( void* p, const std::nothrow_t& ) noexcept { std::free( p ); }
void operator delete[]( void* p, const std::nothrow_t& ) noexcept { std::free( p ); }
void operator delete( void* p ) noexcept { std::free( p ); }
void operator delete[]( void* p ) noexcept { std::free( p ); }
void operator delete( void* p, std::size_t ) noexcept { std::free( p ); }
void operator delete[]( void* p, std::size_t ) noexcept { std::free( p ); }

namespace
{

using glim_test::MakeVolume;
using qiv::Vector3;

TEST( CellPerParticleTest, BindSampleScalarGradientAllocateNothing )
{
    glim::UnstructuredVolumeObject v;
    MakeVolume<double>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1 },
                        { 0, 1, 2, 3, 1, 2, 3, 4 }, { 1, 2, 3, 4, 5 } );
    glim::TetrahedralCell<double> cell( &v );
    float sum = 0.0f;
    g_allocations = 0;
    g_counting = true;
    for ( uint32_t i = 0; i < 1000; ++i )
    {
        cell.bind( i % 2 );
        const Vector3<float> x = cell.randomSampling();
        sum += x.x() + cell.scalar() + cell.gradient().y() + cell.averagedScalar() + cell.volume();
        cell.setLocalPoint( Vector3<float>( 0.1f, 0.2f, 0.3f ) );
    }
    // Lowered before the expectations, which may allocate for their own messages.
    g_counting = false;
    EXPECT_EQ( 0, g_allocations.load() );
    // A NaN survives every later addition and is unequal to itself, so one NaN result in the loop
    // fails this line.
    EXPECT_TRUE( sum == sum );
}

// Draws from several threads: every generator step is taken exactly once, so together the threads
// hold exactly the first steps of the sequence, and each call's three numbers are consecutive.
TEST( CellPerParticleTest, ConcurrentDrawsShareOneSequence )
{
    glim_test::FreshGenerator<unsigned short> fresh;
    glim::UnstructuredVolumeObject v;
    MakeVolume<unsigned short>( v, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
                                { 0, 1, 2, 3 }, { 1, 2, 3, 4 } );
    const int threads = 4;
    const int draws = 5000;
    // Sized before the threads start, with one list for each, so no two threads write to the same
    // element.
    std::vector<std::vector<float>> got( threads );
    std::vector<std::thread> pool;
    for ( int t = 0; t < threads; ++t )
    {
        // The index t is captured by value because the loop changes it while the thread runs; what
        // is captured by reference stays alive until the join below.
        pool.emplace_back( [&, t]() {
            glim::TetrahedralCell<unsigned short> cell( &v );
            cell.bind( 0 );
            float u[3];
            for ( int i = 0; i < draws; ++i )
            {
                cell.drawUniforms( u, 3 );
                got[t].insert( got[t].end(), u, u + 3 );
            }
        } );
    }
    for ( std::thread& th : pool ) th.join();

    glim::Xorshift128 g;
    std::vector<float> expect( 3 * threads * draws );
    for ( float& e : expect ) e = g.uniform();
    // Each call's three numbers are three consecutive steps starting at a multiple of 3: as sorted
    // lists of triples, the threads' draws and the reference sequence agree.
    typedef std::array<float, 3> Triple;
    std::vector<Triple> drawn;
    std::vector<Triple> reference;
    for ( int t = 0; t < threads; ++t )
    {
        for ( int i = 0; i < draws; ++i ) drawn.push_back( { got[t][3 * i], got[t][3 * i + 1], got[t][3 * i + 2] } );
    }
    for ( int k = 0; k < threads * draws; ++k ) reference.push_back( { expect[3 * k], expect[3 * k + 1], expect[3 * k + 2] } );
    // Which thread gets which triple varies between runs, so sorting removes the order. Duplicates
    // stay in the lists, so a step taken twice or skipped still shows.
    std::sort( drawn.begin(), drawn.end() );
    std::sort( reference.begin(), reference.end() );
    EXPECT_TRUE( drawn == reference );
}

// Every kind of the property tables, over two cells of a placed volume.
TEST( CellPerParticleTest, EveryKindAllocatesNothingPerParticle )
{
    for ( const celltest::KindCase& kind : celltest::KindCases() )
    {
        const size_t n = kind.nodes.size();
        std::vector<celltest::Vec> coords = celltest::Mapped( kind.nodes, celltest::Skewed() );
        // The second copy of the nodes goes behind the first, so cell 0 uses nodes 0 to n - 1 and
        // cell 1 nodes n to 2n - 1, with none shared.
        for ( const celltest::Vec& p : celltest::Mapped( kind.nodes, celltest::Mirrored() ) ) coords.push_back( p );
        std::vector<unsigned int> connections( 2 * n );
        std::vector<double> values( 2 * n );
        for ( size_t i = 0; i < 2 * n; ++i )
        {
            connections[i] = static_cast<unsigned int>( i );
            values[i] = 0.5 * static_cast<double>( i );
        }
        auto volume = celltest::MakeVolume<double>( kind.type, coords, connections, values );
        auto cell = celltest::MakeCell<double>( kind.type, volume.get() );
        float sum = 0.0f;
        g_allocations = 0;
        g_counting = true;
        for ( uint32_t i = 0; i < 200; ++i )
        {
            cell->bind( i % 2 );
            const Vector3<float> x = cell->randomSampling();
            sum += x.x() + cell->scalar() + cell->gradient().y() + cell->averagedScalar() + cell->volume();
            cell->setLocalPoint( kind.referencePoint );
        }
        g_counting = false;
        EXPECT_EQ( 0, g_allocations.load() ) << kind.name;
        EXPECT_TRUE( sum == sum ) << kind.name;
    }
}

} // namespace
