// Lookups of the colour and opacity maps: one or more per sampled particle.
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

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
        qiv::ColorMap map( 256, 0.0f, 1.0f );
        map.create();
        benchmark::DoNotOptimize( map.table().data() );
    }
}
BENCHMARK( BM_ColorMapCreate );

} // end of anonymous namespace

BENCHMARK_MAIN();
