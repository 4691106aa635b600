#ifndef GLIM_TESTS_PARTICLE_SHARED_GENERATORS_H
#define GLIM_TESTS_PARTICLE_SHARED_GENERATORS_H

#include "server/particle/SamplerRandom.h"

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

} // namespace particle_test

#endif
