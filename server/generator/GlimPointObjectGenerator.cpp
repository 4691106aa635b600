/*
 * Generates particles from a subvolume that a conversion filter holds, instead of importing it by
 * file path. generate() drops the old result, imports through importFromFilter() and passes the
 * volume to the base's sample(), which owns it from then on and stores the new result. A missing
 * filter or a failed import throws before sampling starts.
 */
#include "server/generator/GlimPointObjectGenerator.h"

#include "server/data/FilterInformationFile.h"
#include "server/data/GlimFilterInformationFile.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <cstdio>
#include <memory>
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
        // sample() takes ownership of the volume at once, so the handler below must not delete it.
        this->sample( volume, argument, camera, subpixel_level, sampling_step );
    }
    catch ( const std::runtime_error& e )
    {
        std::fprintf( stderr, "[%s::%d] runtime_error::%s \n", "GlimPointObjectGenerator", 63, e.what() );
        // The bare throw passes the same exception on, so the message is logged here and the
        // caller still sees the failure.
        throw;
    }
}

UnstructuredVolumeObject* GlimPointObjectGenerator::importFromFilter( const FilterInformationFile& file, int time_step,
                                                                     int subvolume )
{
    // The cast gives null for an information file of another class, which is treated like one
    // without a filter; generate() turns both into an exception.
    const GlimFilterInformationFile* filter_file = dynamic_cast<const GlimFilterInformationFile*>( &file );
    if ( !filter_file || !filter_file->getFilter() ) return nullptr;
    std::unique_ptr<UnstructuredVolumeImporter> importer( new UnstructuredVolumeImporter( filter_file, time_step, subvolume ) );
    // Throws when the import failed; the unique pointer then deletes the importer, which is itself
    // the volume object.
    importer->requireSuccess();
    return importer.release();
}

} // end of namespace glim
