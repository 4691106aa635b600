#ifndef GLIM_TESTS_PARTICLE_SHARED_GENERATORS_H
#define GLIM_TESTS_PARTICLE_SHARED_GENERATORS_H

#include "server/particle/SamplerRandom.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace particle_test
{

// Pins the samplers and the cells to their shared generators for one test (thread streams off); the
// switch comes back after it.
class SharedGenerators
{
public:
    SharedGenerators(): m_streams( glim::SamplerRandom::ThreadStreams() ) { glim::SamplerRandom::SetThreadStreams( false ); }
    ~SharedGenerators() { glim::SamplerRandom::SetThreadStreams( m_streams ); }
    SharedGenerators( const SharedGenerators& ) = delete;
    SharedGenerators& operator=( const SharedGenerators& ) = delete;

private:
    bool m_streams;
};

// Runs the parallel loops of one test on several threads in the OpenMP build, whatever the machine
// or OMP_NUM_THREADS gives, so that the merge of the threads' results is exercised.
class SeveralThreads
{
public:
    explicit SeveralThreads( const int threads = 4 )
    {
#ifdef _OPENMP
        m_previous = omp_get_max_threads();
        omp_set_num_threads( threads );
#else
        (void)threads;
#endif
    }
    ~SeveralThreads()
    {
#ifdef _OPENMP
        omp_set_num_threads( m_previous );
#endif
    }
    SeveralThreads( const SeveralThreads& ) = delete;
    SeveralThreads& operator=( const SeveralThreads& ) = delete;

private:
    int m_previous = 1;
};

} // namespace particle_test

#endif
