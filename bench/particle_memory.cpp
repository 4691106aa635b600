// Peak memory of one generation of 1,000,000 tetrahedra with each sampler, against the volume plus the
// particles it makes. Built against the serial samplers (bench_particle_memory_serial) and the OpenMP
// ones (bench_particle_memory_omp, threads from OMP_NUM_THREADS). Two figures: the peak of the bytes
// allocated through operator new and in mappings of their own (every array but the node values, which
// are counted from the volume), and the growth of the process's maximum resident size, which each
// sampler measures in a fresh process.
// Usage: bench_particle_memory_* [u|m|r] (all three, each in its own child process, when none is given).

#include "bench/ParticleBenchVolume.h"
#include "core/numeric/MappedStorage.h"
#include "core/visual/Camera.h"
#include "server/object/CropRegion.h"
#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace
{

std::atomic<int64_t> g_live( 0 );
std::atomic<int64_t> g_peak( 0 );

__attribute__( ( noinline ) ) void* Allocate( const size_t n )
{
    // The size sits in front of the block, 16 bytes to keep the alignment of new.
    void* p = std::malloc( n + 16 );
    if ( !p ) throw std::bad_alloc();
    *static_cast<size_t*>( p ) = n;
    // Mapped arrays are counted here too: each is followed at once by the new of its share block.
    const int64_t live = g_live.fetch_add( static_cast<int64_t>( n ) ) + static_cast<int64_t>( n ) +
                         static_cast<int64_t>( qiv::MappedStorage::LiveBytes() );
    int64_t peak = g_peak.load();
    while ( live > peak && !g_peak.compare_exchange_weak( peak, live ) )
    {
    }
    return static_cast<char*>( p ) + 16;
}

__attribute__( ( noinline ) ) void Free( void* p )
{
    if ( !p ) return;
    char* block = static_cast<char*>( p ) - 16;
    g_live.fetch_sub( static_cast<int64_t>( *reinterpret_cast<size_t*>( block ) ) );
    std::free( block );
}

long MaxResidentKiB()
{
    rusage usage;
    getrusage( RUSAGE_SELF, &usage );
    return usage.ru_maxrss;
}

uint64_t VolumeBytes( const glim::UnstructuredVolumeObject& v )
{
    return v.coords().size() * sizeof( float ) + v.connections().size() * sizeof( unsigned int ) +
           v.values().size() * sizeof( float );
}

template <typename Sampler>
int Measure( const char* name )
{
    glim::UnstructuredVolumeObject& volume = particle_bench::Volume();
    qiv::Camera camera;
    camera.setWindowSize( 512, 512 );
    const CropRegion crop;
    const glim::TransferFunction tf = particle_bench::Ramp();
    const auto synthesizer = particle_bench::MakeSynthesizer();
    const long rss_before = MaxResidentKiB();
    const int64_t live_before = g_live.load() + static_cast<int64_t>( qiv::MappedStorage::LiveBytes() );
    g_peak.store( live_before );
    uint64_t particles = 0;
    {
        Sampler sampler( &camera, &volume, 4, 1.0f, tf, synthesizer.get(), crop, 1.0f, false );
        particles = sampler.numberOfVertices();
    }
    const double peak = static_cast<double>( g_peak.load() - live_before );
    const double rss = 1024.0 * static_cast<double>( MaxResidentKiB() - rss_before );
    const double held = static_cast<double>( VolumeBytes( volume ) );
    const double made = 27.0 * static_cast<double>( particles );
#ifdef _OPENMP
    const int threads = omp_get_max_threads();
#else
    const int threads = 1;
#endif
    const double MiB = 1024.0 * 1024.0;
    std::printf( "%-10s %7d %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f\n", name, threads, held / MiB, made / MiB,
                 peak / MiB, rss / MiB, ( held + peak ) / ( held + made ), ( held + rss ) / ( held + made ) );
    return 0;
}

int Run( const char letter )
{
    // The volume is built before the figures are taken: it is what the generation reads, not what it makes.
    particle_bench::Volume();
    switch ( letter )
    {
    case 'm': return Measure<glim::CellByCellMetropolisSampling>( "metropolis" );
    case 'r': return Measure<glim::CellByCellRejectionSampling>( "rejection" );
    default: return Measure<glim::CellByCellUniformSampling>( "uniform" );
    }
}

} // namespace

void* operator new( size_t n ) { return Allocate( n ); }
void* operator new[]( size_t n ) { return Allocate( n ); }
void operator delete( void* p ) noexcept { Free( p ); }
void operator delete[]( void* p ) noexcept { Free( p ); }
void operator delete( void* p, size_t ) noexcept { Free( p ); }
void operator delete[]( void* p, size_t ) noexcept { Free( p ); }

int main( int argc, char** argv )
{
    if ( argc > 1 ) return Run( argv[1][0] );
    std::printf( "Peak memory of one generation, 1,000,000 tetrahedra (MiB); ratios: (volume + peak) / (volume + particles)\n" );
    std::printf( "%-10s %7s %10s %10s %10s %10s %8s %8s\n", "sampler", "threads", "volume", "particles", "peak new",
                 "peak rss", "ratio", "rss" );
    std::fflush( stdout );
    for ( const char* letter : { "u", "m", "r" } )
    {
        // A fresh process each: the maximum resident size only grows.
        const pid_t child = fork();
        if ( child == 0 )
        {
            execl( "/proc/self/exe", argv[0], letter, static_cast<char*>( nullptr ) );
            _exit( 127 );
        }
        int status = 0;
        waitpid( child, &status, 0 );
        if ( !WIFEXITED( status ) || WEXITSTATUS( status ) != 0 ) return 1;
    }
    return 0;
}
