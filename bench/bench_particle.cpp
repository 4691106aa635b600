// Particles per second of uniform and of Metropolis sampling on a volume of 1,000,000 tetrahedra. The same source is
// built against the serial samplers (bench_particle_serial) and the OpenMP ones (bench_particle_omp,
// threads from OMP_NUM_THREADS); bench_particle_speedup runs both and prints the speedup table.

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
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

// 50 x 50 x 80 cubes, five tetrahedra each, over [0, 1] x [0, 1] x [0, 1.6]; q1 runs from 0 to 1.
void BuildVolume( glim::UnstructuredVolumeObject& volume )
{
    const uint64_t nx = 50, ny = 50, nz = 80;
    const uint64_t px = nx + 1, py = ny + 1, pz = nz + 1;
    const uint64_t nnodes = px * py * pz;
    qiv::ValueArray<float> coords( 3 * nnodes );
    qiv::AnyValueArray values;
    float* v = static_cast<float*>( values.allocate<float>( nnodes ) );
    uint64_t n = 0;
    for ( uint64_t k = 0; k < pz; ++k )
    {
        for ( uint64_t j = 0; j < py; ++j )
        {
            for ( uint64_t i = 0; i < px; ++i, ++n )
            {
                const float x = 0.02f * i, y = 0.02f * j, z = 0.02f * k;
                coords[3 * n] = x;
                coords[3 * n + 1] = y;
                coords[3 * n + 2] = z;
                v[n] = ( x + y + z ) / 3.6f;
            }
        }
    }
    const uint64_t ncells = 5 * nx * ny * nz;
    qiv::ValueArray<unsigned int> connections( 4 * ncells );
    const int tets[5][4] = { { 0, 1, 3, 4 }, { 1, 2, 3, 6 }, { 1, 4, 5, 6 }, { 3, 4, 6, 7 }, { 1, 3, 4, 6 } };
    uint64_t c = 0;
    for ( uint64_t k = 0; k < nz; ++k )
    {
        for ( uint64_t j = 0; j < ny; ++j )
        {
            for ( uint64_t i = 0; i < nx; ++i )
            {
                const auto id = [&]( uint64_t a, uint64_t b, uint64_t d ) {
                    return static_cast<unsigned int>( ( ( k + d ) * py + ( j + b ) ) * px + ( i + a ) );
                };
                const unsigned int corner[8] = { id( 0, 0, 0 ), id( 1, 0, 0 ), id( 1, 1, 0 ), id( 0, 1, 0 ),
                                                 id( 0, 0, 1 ), id( 1, 0, 1 ), id( 1, 1, 1 ), id( 0, 1, 1 ) };
                for ( const auto& t : tets )
                {
                    for ( int a = 0; a < 4; ++a ) connections[c++] = corner[t[a]];
                }
            }
        }
    }
    volume.setVeclen( 1 );
    volume.setNumberOfNodes( nnodes );
    volume.setNumberOfCells( ncells );
    volume.setCellType( glim::VolumeObjectBase::Tetrahedra );
    volume.setCoords( coords );
    volume.setConnections( connections );
    volume.setValues( values );
    volume.updateMinMaxCoords();
}

glim::TransferFunction Ramp()
{
    glim::TransferFunction f( 2 );
    qiv::ColorMap c{ qiv::ValueArray<unsigned char>( std::vector<unsigned char>{ 0, 100, 200, 255, 0, 50 } ) };
    c.setRange( 0.0f, 1.0f );
    qiv::OpacityMap o{ qiv::ValueArray<float>( std::vector<float>{ 0.0f, 1.0f } ) };
    o.setRange( 0.0f, 1.0f );
    f.setColorMap( c );
    f.setOpacityMap( o );
    return f;
}

std::unique_ptr<TransferFunctionSynthesizer> MakeSynthesizer()
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    s->setTransferFunctionMapColor( { { "T", Ramp() } } );
    s->setTransferFunctionMapOpacity( { { "T", Ramp() } } );
    s->setColorVariableNames( { { "T", "T_var_c" } } );
    s->setOpacityVariableNames( { { "T", "T_var_o" } } );
    s->setVariableExpressions( { { "T_var_c", "q1" }, { "T_var_o", "q1" } } );
    s->setColorTransferFunctionSynthesis( "T" );
    s->setOpacityTransferFunctionSynthesis( "T" );
    s->setComponentVariables( { { "q1", 0 } } );
    s->removeUnusedVariables();
    s->initialize();
    return s;
}

glim::UnstructuredVolumeObject& Volume()
{
    static glim::UnstructuredVolumeObject volume;
    static bool built = false;
    if ( !built )
    {
        BuildVolume( volume );
        built = true;
    }
    return volume;
}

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
