#include "server/generator/GlimPointObjectGenerator.h"

#include "server/data/FilterInformationFile.h"

#include <cstdio>
#include <stdexcept>

namespace glim
{

GlimPointObjectGenerator::GlimPointObjectGenerator(): PointObjectGenerator() {}

GlimPointObjectGenerator::~GlimPointObjectGenerator() {}

void GlimPointObjectGenerator::generate( const Argument& argument, const qiv::Camera& camera, uint64_t subpixel_level,
                                         float sampling_step, int time_step, int subvolume )
{
    this->releaseResult();
    const FilterInformationFile& file = this->requireInformationFile();
    UnstructuredVolumeObject* volume = this->importFromFilter( file, time_step, subvolume );
    if ( !volume )
    {
        throw std::runtime_error( "GlimPointObjectGenerator: the information file '" + file.path() +
                                  "' holds no conversion filter" );
    }
    try
    {
        this->sample( volume, argument, camera, subpixel_level, sampling_step );
    }
    catch ( const std::runtime_error& e )
    {
        std::fprintf( stderr, "[%s::%d] runtime_error::%s \n", "GlimPointObjectGenerator", 63, e.what() );
        throw;
    }
}

UnstructuredVolumeObject* GlimPointObjectGenerator::importFromFilter( const FilterInformationFile&, int, int )
{
    // No information file holds a conversion filter in this build.
    return nullptr;
}

} // end of namespace glim
