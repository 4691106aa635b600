// Particles per second of uniform and of Metropolis sampling on a volume of 1,000,000 tetrahedra. The same source is
// built against the serial samplers (bench_particle_serial) and the OpenMP ones (bench_particle_omp,
// threads from OMP_NUM_THREADS); bench_particle_speedup runs both and prints the speedup table.

#include "bench/ParticleBenchVolume.h"
#include "core/visual/Camera.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "server/particle/SamplerRandom.h"
#include "server/object/CropRegion.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace
{

using namespace particle_bench;

// About two particles per cell: subpixel level 4 on a 512 x 512 window. Argument 1 gives each thread
// its own streams of the samplers' generator and of the cells' random points (the OpenMP build's
// default); argument 0 pins both to the shared generators under their locks. No effect in the serial
// build.
template <typename Sampler>
void RunSampler( benchmark::State& state )
{
    glim::SamplerRandom::SetThreadStreams( state.range( 0 ) != 0 );
    glim::UnstructuredVolumeObject& volume = Volume();
    qiv::Camera camera;
    camera.setWindowSize( 512, 512 );
    const CropRegion crop;
    const glim::TransferFunction tf = Ramp();
    uint64_t particles = 0;
    for ( auto _ : state )
    {
        const auto synthesizer = MakeSynthesizer();
        Sampler sampler( &camera, &volume, 4, 1.0f, tf, synthesizer.get(), crop, 1.0f, false );
        particles += sampler.numberOfVertices();
        benchmark::DoNotOptimize( sampler.coords().data() );
    }
    state.SetItemsProcessed( static_cast<int64_t>( particles ) );
    state.counters["particles"] = benchmark::Counter( static_cast<double>( particles ) / state.iterations() );
#ifdef _OPENMP
    state.counters["threads"] = omp_get_max_threads();
#else
    state.counters["threads"] = 1;
#endif
    glim::SamplerRandom::SetThreadStreams( false );
}

void BM_UniformSampling( benchmark::State& state ) { RunSampler<glim::CellByCellUniformSampling>( state ); }
BENCHMARK( BM_UniformSampling )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMillisecond )->UseRealTime()->MinTime( 2.0 );

// The same volume and density through the Metropolis chains: one more opacity per particle and the
// acceptance draws. Argument 1 as above.
void BM_MetropolisSampling( benchmark::State& state ) { RunSampler<glim::CellByCellMetropolisSampling>( state ); }
BENCHMARK( BM_MetropolisSampling )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMillisecond )->UseRealTime()->MinTime( 2.0 );

// The same volume and density placed by rejection against the largest cell density: a first pass over
// the cells, then several candidates per particle. Argument 1 as above.
void BM_RejectionSampling( benchmark::State& state ) { RunSampler<glim::CellByCellRejectionSampling>( state ); }
BENCHMARK( BM_RejectionSampling )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMillisecond )->UseRealTime()->MinTime( 2.0 );

} // namespace

BENCHMARK_MAIN();
