/*
 * Turns one subvolume into a particle object. generate() derives the data path from the
 * information file and generateFromFile() takes it from the argument; both give the imported
 * volume to sample(), which sets its bounds and lets runSampling() pick the sampler. The result is
 * held in m_result, and each run deletes the previous one before it does anything else. An
 * information file must be set before either call, and failures are reported as
 * std::runtime_error.
 */
#include "server/generator/PointObjectGenerator.h"

#include "core/utility/File.h"
#include "server/app/Argument.h"
#include "server/data/FilterInformationFile.h"
#include "server/data/UnstructuredVolumeImporter.h"
#include "server/particle/CellByCellMetropolisSampling.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/CellByCellUniformSampling.h"
#include "server/function/TransferFunction.h"
#include "server/object/ValueTypes.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace
{

void PrintBox( const qiv::Vector3<float>& min, const qiv::Vector3<float>& max )
{
    std::cout << "min:" << min[0] << " " << min[1] << " " << min[2] << ", max:" << max[0] << " " << max[1] << " "
              << max[2] << std::endl;
}

// The volume of a sound import; a failed one is an error, never an empty volume that samples to
// zero particles.
glim::UnstructuredVolumeObject* Imported( glim::UnstructuredVolumeImporter* importer )
{
    // The importer is itself the volume object. Holding it here means that it is deleted when
    // requireSuccess() throws, and otherwise passes to the caller.
    std::unique_ptr<glim::UnstructuredVolumeImporter> owned( importer );
    owned->requireSuccess();
    return owned.release();
}

// A sampler of the kind run on the volume. A value type the sampler does not take leaves it without
// particles after its diagnostic: that is a failed generation, not an empty one.
template <typename Sampler>
glim::PointObject* Sample( const Argument& argument, const qiv::Camera& camera, glim::UnstructuredVolumeObject* volume,
                           uint64_t subpixel_level, float sampling_step, const glim::TransferFunction& transfer_function )
{
    // Constructing the sampler does the sampling, and the sampler is itself the point object that
    // is returned. The unique pointer frees it if the type test below throws.
    std::unique_ptr<Sampler> sampler( new Sampler( &camera, volume, subpixel_level, sampling_step, transfer_function,
                                                   argument.synthesizer(), argument.cropRegion(),
                                                   argument.particleDensity(), argument.isBatch() ) );
    // Starts as false, so a value type for which the visitor does not call the lambda also counts
    // as refused.
    bool taken = false;
    // The tag carries the array's runtime value type as a compile-time type, which lets the
    // sampler class be asked whether it takes that type.
    glim::VisitValueType( volume->values(), [&]( auto tag ) {
        taken = Sampler::template TakesValueType<typename decltype( tag )::Type>();
    } );
    if ( !taken )
    {
        const qiv::AnyValueArray& values = volume->values();
        // The array may have no type information, in which case the message says "unknown".
        throw std::runtime_error( std::string( "Cannot sample the subvolume: unsupported data type '" ) +
                                  ( values.typeInfo() ? values.typeInfo()->typeName() : "unknown" ) + "'." );
    }
    return sampler.release();
}

} // end of namespace

namespace glim
{

PointObjectGenerator::PointObjectGenerator(): m_result( nullptr ), m_information_file( nullptr ), m_coordinate_synthesis() {}

PointObjectGenerator::~PointObjectGenerator()
{
    this->releaseResult();
}

void PointObjectGenerator::releaseResult()
{
    // Deleting null is harmless, so this may run before any result exists. Resetting the pointer
    // keeps the next run or the destructor from deleting the same object twice.
    delete m_result;
    m_result = nullptr;
}

void PointObjectGenerator::generate( const Argument& argument, const qiv::Camera& camera, uint64_t subpixel_level,
                                     float sampling_step, int time_step, int subvolume )
{
    // The old result goes first, so a run that throws leaves no result rather than that of an
    // earlier request.
    this->releaseResult();
    const FilterInformationFile& file = this->requireInformationFile();
    UnstructuredVolumeObject* volume =
        this->importSubvolume( BasePath( file.path() ), file.fileType(), time_step, subvolume );
    this->sample( volume, argument, camera, subpixel_level, sampling_step );
}

void PointObjectGenerator::generateFromFile( const Argument& argument, const qiv::Camera& camera,
                                             uint64_t subpixel_level, float sampling_step )
{
    this->releaseResult();
    const std::string& path = argument.currentSubvolumeFile();
    // The struct keyword is needed because the function stat has the same name as the type.
    struct stat status;
    // This only tests that the path can be looked up; whether its content is usable is left to the
    // import.
    if ( ::stat( path.c_str(), &status ) != 0 )
    {
        // One missing file must not end a server that serves other requests: the caller decides.
        const std::string message = "Error. read failed:" + path;
        std::cout << message << std::endl;
        throw std::runtime_error( message );
    }
    // Called only for its exception: sample() needs the information file for the bounds, and a
    // missing one is better found before the import is done.
    this->requireInformationFile();
    this->sample( this->importFile( path ), argument, camera, subpixel_level, sampling_step );
}

// Takes ownership of the imported volume, which lives only until this call returns or throws.
void PointObjectGenerator::sample( UnstructuredVolumeObject* imported, const Argument& argument,
                                   const qiv::Camera& camera, uint64_t subpixel_level, float sampling_step )
{
    // This must stay the first statement, so that each exception below frees the volume.
    std::unique_ptr<UnstructuredVolumeObject> volume( imported );
    if ( !volume ) throw std::runtime_error( "PointObjectGenerator: the import gave no volume" );
    const FilterInformationFile& file = this->requireInformationFile();

    // The volume receives the address of a member of this generator, so it must not outlive the
    // generator; here it ends with the call.
    volume->setCoordinateSynthesis( &m_coordinate_synthesis );
    // The bounds come from the information file and are set before the output and the sampling, so
    // that both work with them.
    SetInformationFileBounds( *volume, file );

    std::cout << *volume << std::endl;
    PrintBox( volume->minObjectCoord(), volume->maxObjectCoord() );
    PrintBox( volume->minExternalCoord(), volume->maxExternalCoord() );

    // A failure leaves no result; the volume goes with the unique pointer either way.
    m_result = runSampling( argument, camera, volume.get(), subpixel_level, sampling_step );
}

// Returns a new object that the caller owns, or throws; it does not touch m_result itself.
PointObject* PointObjectGenerator::runSampling( const Argument& argument, const qiv::Camera& camera,
                                                UnstructuredVolumeObject* volume, uint64_t subpixel_level,
                                                float sampling_step )
{
    // The samplers take a glim::TransferFunction, so one is assembled from the argument's two
    // maps. The setters also bring each map's own resolution, which replaces the default of 256.
    // Nothing but the maps is carried over.
    TransferFunction transfer_function;
    transfer_function.setColorMap( argument.transferFunction().colorMap() );
    transfer_function.setOpacityMap( argument.transferFunction().opacityMap() );

    std::cout << std::endl << "CPU - ";
    const char method = argument.samplingMethod();
    // The letters are case-sensitive: 'm' selects Metropolis sampling, while 'M' ends in the
    // default branch.
    switch ( method )
    {
    case 'm':
        std::cout << "Metropolis sampling" << std::endl;
        return Sample<CellByCellMetropolisSampling>( argument, camera, volume, subpixel_level, sampling_step,
                                                     transfer_function );
    case 'r':
        std::cout << "Rejection sampling" << std::endl;
        return Sample<CellByCellRejectionSampling>( argument, camera, volume, subpixel_level, sampling_step,
                                                    transfer_function );
    case 'u':
        std::cout << "Uniform sampling" << std::endl;
        return Sample<CellByCellUniformSampling>( argument, camera, volume, subpixel_level, sampling_step,
                                                  transfer_function );
    default:
    {
        // A request's letter must not end the server: the caller answers it as a failed generation.
        const std::string message = std::string( "Unknown sampling method:" ) + method;
        std::cout << message << std::endl;
        throw std::runtime_error( message );
    }
    }
}

// Gives the common prefix of the data files: the directory, a separator and the file name without
// its last extension. The name "flow.v2.dat" becomes "flow.v2", and a name without a dot is used
// whole.
std::string PointObjectGenerator::BasePath( const std::string& information_file_path )
{
    const qiv::File file( information_file_path );
    const std::string& name = file.fileName();
    // Only the final extension goes, so data-set names with dots keep their prefix.
    const std::string::size_type dot = name.rfind( '.' );
    return file.pathName( false ) + qiv::File::Separator() + ( dot == std::string::npos ? name : name.substr( 0, dot ) );
}

// Overwrites the volume's value range and both of its boxes with those of the information file.
// Object and external coordinates get the same box.
void PointObjectGenerator::SetInformationFileBounds( UnstructuredVolumeObject& volume, const FilterInformationFile& file )
{
    volume.setMinMaxValues( static_cast<double>( file.minValue() ), static_cast<double>( file.maxValue() ) );
    const qiv::Vector3<float> min( file.minCoord()[0], file.minCoord()[1], file.minCoord()[2] );
    const qiv::Vector3<float> max( file.maxCoord()[0], file.maxCoord()[1], file.maxCoord()[2] );
    volume.setMinMaxObjectCoords( min, max );
    volume.setMinMaxExternalCoords( min, max );
}

UnstructuredVolumeObject* PointObjectGenerator::importSubvolume( const std::string& base_path, int32_t file_type,
                                                                 int time_step, int subvolume )
{
    // The importer receives the prefix, the file type and both indices, and Imported() checks the
    // outcome.
    return Imported( new UnstructuredVolumeImporter( base_path, file_type, time_step, subvolume ) );
}

UnstructuredVolumeObject* PointObjectGenerator::importFile( const std::string& path )
{
    // Here the path names the subvolume's file directly, so no type or index is passed.
    return Imported( new UnstructuredVolumeImporter( path ) );
}

// Throws instead of returning null, so callers can use the reference without a test of their own.
const FilterInformationFile& PointObjectGenerator::requireInformationFile() const
{
    if ( !m_information_file ) throw std::runtime_error( "PointObjectGenerator: no information file is set" );
    return *m_information_file;
}

} // end of namespace glim
