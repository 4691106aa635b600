/*
 * Turns a data set into particle files in one pass. The run first fixes the output prefix, then
 * loads the data set named on the command line or, failing that, in the parameter file, and lays
 * the file's settings over the arguments. Generation then creates the synthesizer, derives the
 * sampling step and subpixel level, and takes the time steps in turn: load, dispatch jobs,
 * generate, write, release. Argument, list and slots are shared with the caller and change along
 * the way, so order matters: coordinate expressions must be set before the slots, and all settings
 * before the synthesizer.
 */
#include "server/app/BatchMode.h"

#include "server/app/Argument.h"
#include "server/app/ParameterFileReader.h"
#include "server/app/PointObjectWriter.h"
#include "server/app/Server.h"
#include "server/app/SubpixelLevelEstimate.h"
#include "server/data/FilterInformationList.h"
#include "server/data/SubvolumeFileNames.h"
#include "server/particle/ClockMilliseconds.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include "core/utility/File.h"
#include "core/visual/Camera.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace
{

// The two halves go around the input path; run and applyParameterFile print the same message.
const char* const MissingDataSet = "Error: parameter file (";
const char* const MissingDataSetEnd = ")  doesn't exist";

// The sum is taken in float and only the halving in double; -1 and 3 give 1.
float Centre( float min, float max )
{
    return static_cast<float>( static_cast<double>( min + max ) * 0.5 );
}

// Used on the box's half extents to get the radius of a pillar that encloses it: 3 and 4 give 5.
float Distance( float dx, float dy )
{
    return std::sqrt( dx * dx + dy * dy );
}

// Each set key replaces its default, in key order.
void ApplyKeys( const ParameterFileReader& reader, const char* const* keys, int count, float* p )
{
    // keys[i] belongs to p[i], so a key table must follow the parameter order of its shape, and p
    // must hold at least count values.
    for ( int i = 0; i < count; ++i )
    {
        if ( reader.isSet( keys[i] ) ) p[i] = reader.getFloat( keys[i] );
    }
}

// Starts from the current expressions, so a key that is not set keeps its axis as it was. Applying
// the same file twice gives the same result, which the two load paths rely on.
void ApplyCoordinateKeys( const ParameterFileReader& reader, Argument& argument )
{
    std::string x = argument.xExpression();
    std::string y = argument.yExpression();
    std::string z = argument.zExpression();
    if ( reader.isSet( "COORD1_SYNTH" ) ) x = reader.getString( "COORD1_SYNTH" );
    if ( reader.isSet( "COORD2_SYNTH" ) ) y = reader.getString( "COORD2_SYNTH" );
    if ( reader.isSet( "COORD3_SYNTH" ) ) z = reader.getString( "COORD3_SYNTH" );
    argument.setCoordinateExpressions( x, y, z );
}

} // end of namespace

BatchMode::BatchMode( Argument& argument, Server& server, TransferFunctionSynthesizerCreator& creator,
                      qiv::Camera& camera, std::unique_ptr<FilterInformationList>& list, GeneratorSlots& slots ):
    m_argument( argument ), m_server( server ), m_creator( creator ), m_camera( camera ), m_list( list ),
    m_slots( slots ), m_loaded( false ), m_failed_subvolumes( 0 ), m_estimate_ms( 0 ), m_generate_ms( 0 ),
    m_write_ms( 0 )
{
}

BatchMode::~BatchMode() {}

bool BatchMode::OutputPrefix( const std::string& pout, bool given, std::string& prefix )
{
    const qiv::File file( pout );
    std::string directory = file.pathName();
    std::error_code error;
    // With the error code argument a path that cannot be examined gives false instead of an
    // exception.
    if ( !std::filesystem::is_directory( directory, error ) )
    {
        std::cerr << directory << " : " << "The directory does not exist" << std::endl;
        return false;
    }
    // The separator is added only when missing, so that the file name does not run into the
    // directory name.
    if ( directory.empty() || directory.back() != '/' ) directory += qiv::File::Separator();
    // Without -pout the sets go into the working directory, named from the step part on.
    if ( file.fileName().empty() && given )
    {
        std::cerr << "Error \"-pout\" : " << "Prefix does not exist" << std::endl;
        return false;
    }
    prefix = directory + file.fileName();
    return true;
}

std::string BatchMode::OutputName( const std::string& prefix, int32_t step, int32_t number, int32_t count )
{
    // Large enough for any input: three numbers of at most 11 characters, three underscores and
    // the end mark take 37 bytes.
    char part[64];
    // The widths are minimums. Step 3, number 1 of 8 gives "_00003_0000001_0000008"; a longer
    // number is printed in full.
    std::snprintf( part, sizeof( part ), "_%05d_%07d_%07d", step, number, count );
    return prefix + part;
}

// Fills in defaults that enclose the whole data box, then lets the file's keys replace single
// values. A file with only CROP_TYPE therefore crops nothing inside the box, and one with an added
// radius keeps the box centre.
bool BatchMode::ReadCropRegion( const ParameterFileReader& reader, const float min[3], const float max[3],
                                CropRegion& region )
{
    if ( !reader.isSet( "CROP_TYPE" ) ) return false;
    const int type = reader.getInt( "CROP_TYPE" );
    // Shapes with fewer than six parameters leave the rest at 0.
    float p[CropRegion::NumberOfParameters] = { 0, 0, 0, 0, 0, 0 };
    static const char* const BoxKeys[] = { "CROP_CXMIN", "CROP_CYMIN", "CROP_CZMIN",
                                           "CROP_CXMAX", "CROP_CYMAX", "CROP_CZMAX" };
    static const char* const SphereKeys[] = { "CROP_SCENTERX", "CROP_SCENTERY", "CROP_SCENTERZ", "CROP_SRADIUS" };
    static const char* const PillarKeys[] = { "CROP_PCENTERX", "CROP_PCENTERY", "CROP_PCENTERZ", "CROP_PRADIUS",
                                              "CROP_PHEIGHT" };
    const float cx = Centre( min[0], max[0] );
    const float cy = Centre( min[1], max[1] );
    const float cz = Centre( min[2], max[2] );
    switch ( type )
    {
    case CropRegion::Box:
        for ( int i = 0; i < 3; ++i )
        {
            // Minimum corner in 0 to 2, maximum corner in 3 to 5, matching the order of BoxKeys.
            p[i] = min[i];
            p[3 + i] = max[i];
        }
        ApplyKeys( reader, BoxKeys, 6, p );
        break;
    case CropRegion::Sphere:
    {
        const float dx = max[0] - cx;
        const float dy = max[1] - cy;
        const float dz = max[2] - cz;
        p[0] = cx;
        p[1] = cy;
        p[2] = cz;
        // Half the box diagonal, so the sphere passes through the corners: a cube from 0 to 2
        // gives centre 1 and radius about 1.732.
        p[3] = std::sqrt( dx * dx + dy * dy + dz * dz );
        ApplyKeys( reader, SphereKeys, 4, p );
        break;
    }
    case CropRegion::PillarZ:
        // A pillar is given by the centre of its base, radius and height. The base lies on the low
        // face of its axis, here min z, and the height is the full extent in z.
        p[0] = cx;
        p[1] = cy;
        p[2] = min[2];
        p[3] = Distance( max[0] - cx, max[1] - cy );
        p[4] = max[2] - min[2];
        ApplyKeys( reader, PillarKeys, 5, p );
        break;
    // Same layout with the axis along x: the base sits at min x and the radius comes from the y
    // and z half extents.
    case CropRegion::PillarX:
        p[0] = min[0];
        p[1] = cy;
        p[2] = cz;
        p[3] = Distance( max[1] - cy, max[2] - cz );
        p[4] = max[0] - min[0];
        ApplyKeys( reader, PillarKeys, 5, p );
        break;
    // Along y: the base sits at min y and the radius comes from x and z.
    case CropRegion::PillarY:
        p[0] = cx;
        p[1] = min[1];
        p[2] = cz;
        p[3] = Distance( max[0] - cx, max[2] - cz );
        p[4] = max[1] - min[1];
        ApplyKeys( reader, PillarKeys, 5, p );
        break;
    default:
        return false;
    }
    // Reached only for a known shape, which is what keeps region untouched on a false return.
    region.setType( type );
    region.setParameters( p );
    return true;
}

int BatchMode::run()
{
    // Done first because setUpDataSet already writes a file under m_prefix.
    if ( !OutputPrefix( m_argument.outputPrefix(), m_argument.hasOption( "pout" ), m_prefix ) ) return 1;
    if ( !this->loadFromCommandLine() ) return 1;
    // Comes before the parameter file, so that SERVER_LATENCY can still replace the -1.0.
    if ( !m_argument.hasOption( "L" ) ) m_argument.setLatencyThreshold( -1.0 );
    if ( !this->applyParameterFile() ) return 1;
    // Still unset when the command line gave no usable data set and there was no readable
    // parameter file to name one.
    if ( !m_loaded )
    {
        std::cerr << MissingDataSet << m_server.inputPath() << MissingDataSetEnd << std::endl;
        return 1;
    }
    return this->generate();
}

// True does not mean loaded: without a list, or with one that has no files, it returns true with
// m_loaded unset and leaves the load to applyParameterFile. False means that setting up a data set
// that was found failed.
bool BatchMode::loadFromCommandLine()
{
    m_list = m_server.load();
    if ( !m_server.isFilterMode() ) m_argument.setInputName( m_server.inputPath() );
    if ( !m_list ) return true;
    // Must come before setUpDataSet, which prints the step range, and before generate, which loops
    // over it.
    if ( m_argument.hasStepRange() ) m_list->clampSteps( m_argument.firstStep(), m_argument.lastStep() );
    if ( !m_argument.parameterFile().empty() )
    {
        // Only the coordinate keys are taken here, because the slots made below copy the
        // expressions into their set-up. The other keys wait for applyParameterFile.
        ParameterFileReader reader;
        if ( reader.read( m_argument.parameterFile() ) ) ApplyCoordinateKeys( reader, m_argument );
    }
    if ( m_list->files().empty() ) return true;
    if ( !this->setUpDataSet( true ) ) return false;
    m_loaded = true;
    return true;
}

// Lays the file's settings over the arguments and loads the data set if that has not happened yet.
// Which side wins differs by key: -plimit beats PARTICLE_LIMIT, while the resolution, latency and
// job number keys replace the command line's values.
bool BatchMode::applyParameterFile()
{
    if ( m_argument.parameterFile().empty() ) return true;
    ParameterFileReader reader;
    // A file that cannot be read is reported by the reader; the run goes on without it.
    if ( !reader.read( m_argument.parameterFile() ) ) return true;

    if ( reader.isSet( "PARTICLE_LIMIT" ) && !m_argument.hasOption( "plimit" ) )
        m_argument.setParticleLimit( reader.getInt( "PARTICLE_LIMIT" ) );
    // Starting from the present sizes lets a file set only one of the two.
    int64_t width = m_argument.viewerWidth();
    int64_t height = m_argument.viewerHeight();
    if ( reader.isSet( "RESOLUTION_WIDTH" ) ) width = reader.getInt( "RESOLUTION_WIDTH" );
    if ( reader.isSet( "RESOLUTION_HEIGHT" ) ) height = reader.getInt( "RESOLUTION_HEIGHT" );
    m_argument.setViewerSize( width, height );
    // Before the slots are made below.
    ApplyCoordinateKeys( reader, m_argument );

    if ( !m_loaded )
    {
        // Looked at only when nothing is loaded, so a data set from the command line takes
        // precedence. Of the two names, the filter parameter file is preferred.
        const std::string filter = reader.getString( "FILTER_PARAMETER_FILENAME" );
        const std::string gvi = reader.getString( "GVI_PATH_SERVER" );
        if ( !filter.empty() ) m_argument.setFilterFile( filter );
        else if ( !gvi.empty() ) m_argument.setInputName( gvi );
        else
        {
            std::cerr << "Error: not found Parameter Filename in pa." << std::endl;
            return false;
        }
        // The server is asked again now that the arguments name an input.
        m_list = m_server.load();
        if ( !m_server.isFilterMode() ) m_argument.setInputName( m_server.inputPath() );
        if ( !m_list )
        {
            std::cerr << MissingDataSet << m_server.inputPath() << MissingDataSetEnd << std::endl;
            return false;
        }
        if ( m_argument.hasStepRange() ) m_list->clampSteps( m_argument.firstStep(), m_argument.lastStep() );
        if ( m_list->files().empty() )
        {
            std::cerr << "Error: gvifile doesn't exist" << std::endl;
            return false;
        }
        if ( !this->setUpDataSet( false ) ) return false;
        m_loaded = true;
    }

    // From here m_list is set and has files: either the first load succeeded or the block above
    // did. The crop defaults need its bounds.
    CropRegion region = m_argument.cropRegion();
    if ( ReadCropRegion( reader, m_list->minCoord(), m_list->maxCoord(), region ) ) m_argument.setCropRegion( region );
    if ( reader.isSet( "SERVER_LATENCY" ) ) m_argument.setLatencyThreshold( reader.getFloat( "SERVER_LATENCY" ) );
    if ( reader.isSet( "SERVER_JOB_NUMBER" ) ) m_argument.setJobsPerCommunication( reader.getInt( "SERVER_JOB_NUMBER" ) );
    // Must precede generate, which has the creator build the synthesizer.
    m_creator.setParameterFile( reader );
    return true;
}

// Needs a list with at least one file, since front() is used below; both callers check that first.
// False only when the box file cannot be written.
bool BatchMode::setUpDataSet( bool from_command_line )
{
    const FilterInformationList& list = *m_list;
    // Slots of an earlier load refer to that list's files and cannot be kept.
    m_slots.clear();
    for ( const std::unique_ptr<FilterInformationFile>& file : list.files() )
    {
        std::unique_ptr<GeneratorSlot> slot( new GeneratorSlot() );
        // A plain pointer to a file the list owns, so the list has to outlive the slots.
        slot->setInformationFile( file.get() );
        slot->setCoordinateSynthesis( m_argument.xExpression(), m_argument.yExpression(), m_argument.zExpression() );
        // Slots keep the order of list.files(); generateJob uses one index for both.
        m_slots.push_back( std::move( slot ) );
    }
    m_creator.setNumberOfComponents( *list.files().front() );

    if ( from_command_line )
        std::cout << " start step = " << list.startStep() << " end step = " << list.endStep();
    std::cout << " time step = " << list.stepCount() << " subvolume division = " << list.subvolumeCount() << std::endl;

    if ( m_argument.hasOption( "pout" ) )
    {
        const std::string path = m_prefix + "_gvi_coords_minmax.txt";
        FILE* f = std::fopen( path.c_str(), "w" );
        bool ok = f != nullptr;
        if ( ok )
        {
            const float* a = list.minCoord();
            const float* b = list.maxCoord();
            ok = std::fprintf( f, "%f %f %f %f %f %f\n", a[0], a[1], a[2], b[0], b[1], b[2] ) > 0;
            // The close comes first in the expression so that it runs even after a failed print.
            // Its result counts too, since buffered output may reach the disk only then.
            ok = std::fclose( f ) == 0 && ok;
        }
        if ( !ok )
        {
            std::cerr << "Error: cannot write " << path << ": " << std::strerror( errno ) << std::endl;
            return false;
        }
    }
    // Without component ranges the creator keeps the range it had.
    if ( !list.componentRanges().empty() )
        m_creator.setRange( list.componentRanges().front().first, list.componentRanges().front().second );
    return true;
}

// Runs the clamped step range. A write error or a missing split file stops it at once; failed
// subvolumes are only counted and turn the exit code to 1 at the end.
int BatchMode::generate()
{
    FilterInformationList& list = *m_list;
    // Owned by this function; the arguments only borrow the pointer while the steps run.
    std::unique_ptr<TransferFunctionSynthesizer> synthesizer( m_creator.createSynthesizer() );
    m_argument.setSynthesizer( synthesizer.get() );
    synthesizer->removeUnusedTransferFunctions();

    // The window size, like the sampling step below, is set ahead of the estimate, which is handed
    // the camera and the arguments.
    m_camera.setWindowSize( static_cast<uint64_t>( m_argument.viewerWidth() ),
                            static_cast<uint64_t>( m_argument.viewerHeight() ) );
    m_argument.setSamplingStep( computeSamplingStep( list ) );
    SubpixelLevelEstimate estimate;
    const double t0 = glim::ClockMilliseconds();
    m_argument.setSubpixelLevel( estimate.estimate( m_argument, list, m_camera ) );
    m_estimate_ms = glim::ClockMilliseconds() - t0;
    std::cout << "subpixel level = " << m_argument.subpixelLevel() << std::endl;
    std::cout << "sampling_step = " << m_argument.samplingStep() << std::endl;

    // The dispatcher needs the list before the first dispatchStep.
    m_dispatcher.setList( m_list.get() );
    bool ok = true;
    // 64-bit, so that an end step of INT_MAX still ends.
    for ( int64_t s = list.startStep(); ok && s <= list.endStep(); ++s )
    {
        const int32_t step = static_cast<int32_t>( s );
        ok = m_argument.join() ? this->joinStep( step ) : this->divideStep( step );
    }
    // The synthesizer is deleted on return, so the borrowed pointer is cleared first.
    m_argument.setSynthesizer( nullptr );
    // Where a run's time goes: the estimate and the generations import, the writers write.
    std::printf( "batch time[ms]: estimate %.3f generate %.3f write %.3f\n", m_estimate_ms, m_generate_ms,
                 m_write_ms );
    std::fflush( stdout );
    // The error itself was printed where it happened, so no second message is needed.
    if ( !ok ) return 1;
    if ( m_failed_subvolumes > 0 )
    {
        std::cerr << "Error: " << m_failed_subvolumes << " subvolume generation(s) failed; their particles are missing."
                  << std::endl;
        return 1;
    }
    return 0;
}

// Queues one step's jobs by giving the same step as first and last. Call it after loadStep and
// before the dispatch loop that draws the jobs.
void BatchMode::dispatchStep( int32_t step )
{
    const FilterInformationList& list = *m_list;
    const CropRegion& crop = m_argument.cropRegion();
    if ( crop.isEnabled() )
    {
        // With a crop region the dispatcher also gets each subvolume's bounds and the region's
        // corners.
        m_dispatcher.dispatchCropped( step, step, list.subvolumeCount(), list.subvolumeMinCoords(),
                                      list.subvolumeMaxCoords(), m_argument.latencyThreshold(),
                                      m_argument.jobsPerCommunication(), crop.minCorner(), crop.maxCorner() );
    }
    else
    {
        m_dispatcher.dispatchAll( step, step, list.subvolumeCount(), m_argument.latencyThreshold(),
                                  m_argument.jobsPerCommunication() );
    }
}

// Runs one job and turns its exceptions into results. Null with missing set ends the run; null
// without it lets the caller go on to the next job. The slot is returned even when generation
// fails, so that the caller can release it.
glim::PointObject* BatchMode::generateJob( int32_t step, int32_t subvolume, GeneratorSlot*& slot, bool& missing )
{
    int32_t local = 0;
    // Job numbers count through all files of the list; local is the number within the file that
    // was found.
    const int index = m_list->subvolumeToFile( subvolume, local );
    slot = nullptr;
    // A subvolume that belongs to no file gives null with slot still null, which is why the
    // callers test slot before releasing.
    if ( index < 0 || static_cast<size_t>( index ) >= m_slots.size() ) return nullptr;
    const FilterInformationFile& file = *m_list->files()[static_cast<size_t>( index )];
    slot = m_slots[static_cast<size_t>( index )].get();
    // Set before the generation, which receives the arguments and not the file name.
    m_argument.setCurrentSubvolumeFile(
        glim::SubvolumeFileNames::SplitFileName( file.path(), step, local, file.subvolumeCount() ) );
    const double t0 = glim::ClockMilliseconds();
    try
    {
        glim::PointObject* result = slot->generateSubvolume( m_argument, m_camera, step, local );
        // The success path adds its time here because it returns from inside the try; the failure
        // paths add theirs after the handlers.
        m_generate_ms += glim::ClockMilliseconds() - t0;
        return result;
    }
    catch ( const MissingSubvolumeFile& )
    {
        // Already reported on standard output; a data set with files missing ends the run.
        missing = true;
    }
    catch ( const std::runtime_error& e )
    {
        std::cerr << e.what();
        // Counted, not fatal: the remaining subvolumes are still generated.
        ++m_failed_subvolumes;
    }
    m_generate_ms += glim::ClockMilliseconds() - t0;
    return nullptr;
}

bool BatchMode::write( glim::PointObject& object, const std::string& name )
{
    // The subpixel level goes into the object as its point size, so it must be set before the
    // writer runs.
    object.setSize( static_cast<float>( m_argument.subpixelLevel() ) );
    const double t0 = glim::ClockMilliseconds();
    // The constructor does the writing, so the time is taken around it and the outcome is asked
    // for afterwards.
    const PointObjectWriter writer( &object, name );
    m_write_ms += glim::ClockMilliseconds() - t0;
    if ( !writer.failed() ) return true;
    std::cerr << "Error: " << writer.failure() << std::endl;
    return false;
}

// Collects all the step's particles in memory and writes them once. Failed subvolumes are left out
// and the rest is still written; a missing split file means no set is written for this step.
bool BatchMode::joinStep( int32_t step )
{
    m_list->loadStep( step );
    glim::PointObject joined;
    joined.clear();
    this->dispatchStep( step );
    int32_t job_step = 0;
    int32_t subvolume = 0;
    bool missing = false;
    while ( !missing && m_dispatcher.dispatch( 0, job_step, subvolume ) )
    {
        GeneratorSlot* slot = nullptr;
        const glim::PointObject* result = this->generateJob( job_step, subvolume, slot, missing );
        // Added before the slot is released below, as the result must not be used after that.
        if ( result && result->numberOfVertices() > 0 ) joined.add( *result );
        if ( slot ) slot->releaseObject();
    }
    bool ok = !missing;
    if ( ok )
    {
        std::printf( "  %" PRIu64 " perticles generated\n", joined.numberOfVertices() );
        std::fflush( stdout );
        // Always number 1 of 1, as the whole step is a single set.
        ok = this->write( joined, OutputName( m_prefix, step, 1, 1 ) );
    }
    // Reached on the error paths too, so each loadStep has its release.
    m_list->releaseStep();
    return ok;
}

// Writes each result as soon as it is generated, so only one subvolume's particles are needed at a
// time. Sets written before an error stay on disk.
bool BatchMode::divideStep( int32_t step )
{
    m_list->loadStep( step );
    this->dispatchStep( step );
    int32_t job_step = 0;
    int32_t subvolume = 0;
    bool ok = true;
    while ( ok && m_dispatcher.dispatch( 0, job_step, subvolume ) )
    {
        GeneratorSlot* slot = nullptr;
        bool missing = false;
        glim::PointObject* result = this->generateJob( job_step, subvolume, slot, missing );
        // A null result without missing keeps ok true, so a failed subvolume leaves a gap in the
        // numbering and the loop goes on.
        ok = !missing;
        if ( result )
        {
            std::printf( "  %" PRIu64 " perticles generated\n", result->numberOfVertices() );
            std::fflush( stdout );
            // Subvolumes count from 0 and file numbers from 1: subvolume 0 of 8 is written as
            // number 1, the last as 8.
            ok = this->write( *result, OutputName( m_prefix, job_step, subvolume + 1, m_list->subvolumeCount() ) );
        }
        // After the write, which still reads the result.
        if ( slot ) slot->releaseObject();
    }
    m_list->releaseStep();
    return ok;
}
