// Lookups of the colour and opacity maps: one or more per sampled particle.
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// The seed is fixed, so both lookup benchmarks see the same 4096 values in every run. The
// remainder 0 maps to -0.1, 50000 to 0.5 and 99999 to just under 1.1. Part of the lookups
// therefore falls outside the maps' range of 0 to 1 on either side.
std::vector<float> Inputs()
{
    std::vector<float> xs( 4096 );
    uint32_t s = 2463534242u;
    for ( float& x : xs )
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = static_cast<float>( s % 100000u ) / 100000.0f * 1.2f - 0.1f;
    }
    return xs;
}

void BM_OpacityMapAt( benchmark::State& state )
{
    qiv::OpacityMap map( 256, 0.0f, 1.0f );
    map.addPoint( 0.3f, 0.2f );
    map.addPoint( 0.7f, 0.9f );
    map.create();
    const std::vector<float> xs = Inputs();
    for ( auto _ : state )
    {
        // The looked-up value is not used, so without DoNotOptimize the compiler could drop the
        // call being timed.
        for ( float x : xs ) benchmark::DoNotOptimize( map.at( x ) );
    }
    state.SetItemsProcessed( state.iterations() * static_cast<int64_t>( xs.size() ) );
}
BENCHMARK( BM_OpacityMapAt );

void BM_ColorMapAt( benchmark::State& state )
{
    qiv::ColorMap map( 256, 0.0f, 1.0f );
    map.create();
    const std::vector<float> xs = Inputs();
    for ( auto _ : state )
    {
        for ( float x : xs ) benchmark::DoNotOptimize( map.at( x ) );
    }
    state.SetItemsProcessed( state.iterations() * static_cast<int64_t>( xs.size() ) );
}
BENCHMARK( BM_ColorMapAt );

void BM_ColorMapCreate( benchmark::State& state )
{
    for ( auto _ : state )
    {
        // Construction and destruction belong to the measured time here, unlike in the two lookup
        // benchmarks.
        qiv::ColorMap map( 256, 0.0f, 1.0f );
        map.create();
        benchmark::DoNotOptimize( map.table().data() );
    }
}
BENCHMARK( BM_ColorMapCreate );

// A transfer function sampled from expressions: one point per table entry, on the entries' own
// sample values, 65536 of each.
template <typename Map, typename AddPoint>
void CreateSampled( benchmark::State& state, AddPoint add )
{
    const uint64_t n = 65536;
    Map sampled( n, -1.0f, 1.0f );
    // Both ends of the range are sample values, so n points span n - 1 steps: 2 / 65535.
    const float step = 2.0f / static_cast<float>( n - 1 );
    float x = -1.0f;
    // The points are built once, outside the timed loop. Only handing them over and building the
    // table is measured.
    for ( uint64_t i = 0; i < n; ++i, x += step ) add( sampled, x, i );
    for ( auto _ : state )
    {
        Map map( n, -1.0f, 1.0f );
        map.setPoints( sampled.points() );
        map.create();
        benchmark::DoNotOptimize( map.table().data() );
    }
    state.SetItemsProcessed( state.iterations() * static_cast<int64_t>( n ) );
}

void BM_OpacityMapCreateSampled65536( benchmark::State& state )
{
    CreateSampled<qiv::OpacityMap>( state, []( qiv::OpacityMap& m, float x, uint64_t i ) {
        // The opacity climbs from 0 to 0.99 and drops back every 100 points, so neighbouring
        // points differ.
        m.addPoint( x, static_cast<float>( i % 100 ) / 100.0f );
    } );
}
BENCHMARK( BM_OpacityMapCreateSampled65536 )->Unit( benchmark::kMillisecond );

void BM_ColorMapCreateSampled65536( benchmark::State& state )
{
    CreateSampled<qiv::ColorMap>( state, []( qiv::ColorMap& m, float x, uint64_t i ) {
        // The casts keep the low 8 bits: point 258 gets 2, 1 and 128.
        m.addPoint( x, static_cast<unsigned char>( i ), static_cast<unsigned char>( i >> 8 ), 128 );
    } );
}
BENCHMARK( BM_ColorMapCreateSampled65536 )->Unit( benchmark::kMillisecond );

} // end of anonymous namespace

BENCHMARK_MAIN();
