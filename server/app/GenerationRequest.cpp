/*
 * Answers one viewer request for the particles of a time step. serve copies the settings into the
 * shared Argument, builds the synthesizer, lists the jobs and sends a header reply; it then takes
 * jobs from the dispatcher until none is left or the viewer's stream breaks, and finish adds the
 * histogram totals and closes the exchange. The messages share the one reply object of the
 * Context, so a field set for one message stays until something changes it. A failed subvolume
 * gets an empty reply and marks the request as failed, which the final reply reports.
 */
#include "server/app/GenerationRequest.h"

#include "server/app/Argument.h"
#include "server/app/SubpixelLevelEstimate.h"
#include "server/data/FilterInformationList.h"
#include "server/data/GlimJobDispatcher.h"
#include "server/data/SubvolumeFileNames.h"
#include "server/protocol/ClientMessage.h"
#include "server/protocol/ServerMessage.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"
#include "server/transfer/ParticleTransferServer.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace
{

// The match is case-sensitive, so 'M' counts as unknown. serve asks once and keeps the answer in
// m_known_method, which generateJob checks before it starts a generator.
bool KnownSamplingMethod( char method )
{
    return method == 'm' || method == 'r' || method == 'u';
}

// A table's bins after the sums already taken; bins beyond the sums are not counted.
void AddTables( const qiv::ValueArray<glim::FrequencyTable>& tables, std::vector<uint64_t>& sums )
{
    // The position runs on across the tables: with tables of 4 bins, bin 2 of the second table is
    // added to sums[6]. It is not realigned where a table begins, so a table with fewer bins than
    // the others would shift the ones behind it.
    size_t at = 0;
    for ( uint64_t t = 0; t < tables.size(); ++t )
    {
        const glim::FrequencyTable& table = tables[t];
        for ( uint64_t b = 0; b < table.numberOfBins() && at < sums.size(); ++b, ++at ) sums[at] += table.binCount( b );
    }
}

} // end of namespace

// The Context is copied, but its members are references, so the objects behind them must outlive
// the request.
GenerationRequest::GenerationRequest( const Context& context ):
    m_context( context ), m_synthesizer( nullptr ), m_failed( false ), m_known_method( true ), m_viewer_gone( false )
{
}

GenerationRequest::~GenerationRequest()
{
    // The Argument only borrows the synthesizer. Its pointer is cleared before the delete so that
    // it does not dangle, and only when it still points to this request's synthesizer, so that one
    // set by somebody else stays.
    if ( m_context.argument.synthesizer() == m_synthesizer ) m_context.argument.setSynthesizer( nullptr );
    delete m_synthesizer;
}

void GenerationRequest::applySettings()
{
    const ClientMessage& request = m_context.request;
    Argument& argument = m_context.argument;
    argument.setSamplingMethod( request.samplingMethod() );
    // The region is edited as a copy and written back. Starting from the current one keeps
    // whatever the type and the parameters do not cover.
    CropRegion crop = argument.cropRegion();
    crop.setType( request.cropType() );
    crop.setParameters( request.cropParameters() );
    argument.setCropRegion( crop );
    argument.setParticleLimit( request.particleLimit() );
    argument.setParticleDensity( request.particleDensity() );
}

// Relies on applySettings for the crop region and on serve for the latency threshold, and must run
// before the header reply, which carries the subvolume count set here.
void GenerationRequest::dispatchJobs()
{
    const ClientMessage& request = m_context.request;
    const Argument& argument = m_context.argument;
    const FilterInformationList& list = m_context.list;
    GlimJobDispatcher& dispatcher = m_context.dispatcher;
    dispatcher.setList( &list );
    const CropRegion& crop = argument.cropRegion();
    if ( crop.isEnabled() )
    {
        dispatcher.dispatchCropped( request.step(), request.step(), list.subvolumeCount(), list.subvolumeMinCoords(),
                                    list.subvolumeMaxCoords(), argument.latencyThreshold(),
                                    argument.jobsPerCommunication(), crop.minCorner(), crop.maxCorner() );
        // The number of selected subvolumes is known only after dispatchCropped has compared the
        // boxes with the crop corners. The viewer must be told this number, not the list's total,
        // because only selected subvolumes get a reply.
        m_context.reply.setSubvolumeCount( dispatcher.selectedCount() );
    }
    else
    {
        dispatcher.dispatchAll( request.step(), request.step(), list.subvolumeCount(), argument.latencyThreshold(),
                                argument.jobsPerCommunication() );
        m_context.reply.setSubvolumeCount( list.subvolumeCount() );
    }
}

bool GenerationRequest::sendReply()
{
    ServerMessage& reply = m_context.reply;
    // The size is taken afresh for each message, so callers must have set the particles and
    // histograms before they call sendReply.
    reply.setMessageSize( static_cast<int32_t>( reply.byteSize() ) );
    // Once a reply could not go out the viewer's stream is torn: nothing more is sent to it.
    if ( !m_viewer_gone && m_context.transfer.send( reply ) != 0 ) m_viewer_gone = true;
    return !m_viewer_gone;
}

void GenerationRequest::serve()
{
    const ClientMessage& request = m_context.request;
    ServerMessage& reply = m_context.reply;
    Argument& argument = m_context.argument;
    FilterInformationList& list = m_context.list;

    reply.setStatusCode( ServerMessage::GenerateCode );
    reply.setTimeStep( request.step() );
    reply.setLevelIndex( request.levelIndex() );
    reply.setRepeatLevel( request.repeatLevel() );
    this->applySettings();

    try
    {
        m_context.creator.setRequest( request );
        // The pointer goes into the member before removeUnusedTransferFunctions runs, so if that
        // call throws, the handler below still finds the object to delete.
        m_synthesizer = m_context.creator.createSynthesizer();
        m_synthesizer->removeUnusedTransferFunctions();
    }
    catch ( const std::exception& e )
    {
        // No synthesizer, nothing to sample with: the request fails before its header.
        std::cerr << e.what() << std::endl;
        delete m_synthesizer;
        // Without this the destructor would delete the same object again.
        m_synthesizer = nullptr;
        reply.setServerStatus( 1 );
        reply.setStatusCode( ServerMessage::LeaveCode );
        reply.setParticles( 0, nullptr, nullptr, nullptr );
        this->sendReply();
        // The reply object belongs to the caller and outlives this request, so the error status is
        // taken back once it has been sent.
        reply.setServerStatus( 0 );
        return;
    }
    argument.setSynthesizer( m_synthesizer );

    // The request's names are taken in full, while the colour and opacity names come from the
    // synthesizer's maps after the unused functions were removed. These lists can therefore differ
    // in length.
    for ( const NamedTransferFunctionParameter& f : request.transferFunctions() ) m_request_names.push_back( f.name() );
    for ( const auto& entry : m_synthesizer->transferFunctionMapColor() ) m_color_names.push_back( entry.first );
    for ( const auto& entry : m_synthesizer->transferFunctionMapOpacity() ) m_opacity_names.push_back( entry.first );

    // This has to come before dispatchJobs, which hands the threshold to the dispatcher.
    if ( !argument.hasOption( "L" ) ) argument.setLatencyThreshold( -1.0 );
    this->dispatchJobs();

    // The step goes into the Argument first because the estimate on the next line receives that
    // Argument. GeneratorSlot later passes both values to the generator.
    argument.setSamplingStep( computeSamplingStep( list ) );
    argument.setSubpixelLevel( m_context.estimate.estimate( argument, list, m_context.camera ) );

    reply.setParticles( 0, nullptr, nullptr, nullptr );
    reply.setHistogramFlag( 0 );
    this->sendReply();

    const int32_t functions = static_cast<int32_t>( m_request_names.size() );
    reply.allocateHistograms( functions );
    // One block of HistogramBins counters per requested function, so three functions need 3 *
    // HistogramBins. The cast comes before the product so that it is computed in size_t.
    m_color_sums.assign( static_cast<size_t>( functions ) * ServerMessage::HistogramBins, 0 );
    m_opacity_sums.assign( static_cast<size_t>( functions ) * ServerMessage::HistogramBins, 0 );

    m_known_method = KnownSamplingMethod( argument.samplingMethod() );
    if ( !m_known_method )
    {
        // A letter no sampler answers to fails the request; every subvolume still gets its reply.
        std::cout << "Unknown sampling method:" << argument.samplingMethod() << std::endl;
        m_failed = true;
    }

    list.loadStep( request.step() );
    int32_t step = 0;
    int32_t subvolume = 0;
    // Leaving the loop early still leads to finish: sendReply then sends nothing, but the status
    // is reset and the histograms are released.
    while ( m_context.dispatcher.dispatch( 0, step, subvolume ) )
    {
        if ( !this->serveJob( step, subvolume ) ) break;
    }
    this->finish();
}

// Finds the information file that holds the subvolume, generates through that file's slot and
// checks the result before its histograms count. Failures leave as exceptions for serveJob to
// catch; a null return means the sampling method is unknown, which serve has already recorded as a
// failure.
glim::PointObject* GenerationRequest::generateJob( int32_t step, int32_t subvolume, GeneratorSlot*& slot )
{
    const FilterInformationList& list = m_context.list;
    Argument& argument = m_context.argument;
    int32_t local = 0;
    const int f = list.subvolumeToFile( subvolume, local );
    if ( f < 0 || static_cast<size_t>( f ) >= m_context.slots.size() || !m_context.slots[static_cast<size_t>( f )] )
        throw std::runtime_error( "Error: subvolume " + std::to_string( subvolume ) + " has no information file.\n" );
    const FilterInformationFile& file = *list.files()[static_cast<size_t>( f )];
    // Handed out before the steps below can throw, so that serveJob can release the slot's result
    // even when a check rejects it.
    slot = m_context.slots[static_cast<size_t>( f )].get();
    // Must be set before generateSubvolume, since generateFromFile takes its path from the
    // Argument.
    argument.setCurrentSubvolumeFile(
        glim::SubvolumeFileNames::SplitFileName( file.path(), step, local, file.subvolumeCount() ) );
    if ( !m_known_method ) return nullptr;

    const ClientMessage& request = m_context.request;
    slot->setCoordinateSynthesis( request.xSynthesis(), request.ySynthesis(), request.zSynthesis() );
    glim::PointObject* object = slot->generateSubvolume( argument, m_context.camera, step, local );
    if ( !object ) throw std::runtime_error( "Error: the generation of subvolume " + std::to_string( subvolume ) +
                                             " gave no particles.\n" );
    const uint64_t n = object->numberOfVertices();
    // Three values per particle must still be countable in an int32_t. The largest n allowed is
    // 715827882, which gives 2147483646 values; one more particle would give 2147483649, above
    // INT32_MAX.
    if ( n > static_cast<uint64_t>( INT32_MAX ) / 3 )
        throw std::runtime_error( "Error: subvolume " + std::to_string( subvolume ) +
                                  " has more particles than a reply can carry.\n" );
    // The reply receives bare pointers and one count, so an array shorter than 3 * n would be read
    // past its end.
    if ( object->coords().size() != 3 * n || object->normals().size() != 3 * n || object->colors().size() != 3 * n )
        throw std::runtime_error( "Error: the particles of subvolume " + std::to_string( subvolume ) +
                                  " lack normals or colours.\n" );
    // Added only after the checks, so a rejected subvolume leaves no trace in the totals.
    this->addHistograms( *object );
    return object;
}

void GenerationRequest::addHistograms( const glim::PointObject& object )
{
    AddTables( object.colorFrequencyTables(), m_color_sums );
    AddTables( object.opacityFrequencyTables(), m_opacity_sums );
}

bool GenerationRequest::serveJob( int32_t step, int32_t subvolume )
{
    GeneratorSlot* slot = nullptr;
    glim::PointObject* object = nullptr;
    try
    {
        object = this->generateJob( step, subvolume, slot );
    }
    catch ( const std::exception& e )
    {
        // One subvolume lost, the rest still served; the final reply says so.
        std::cerr << e.what();
        object = nullptr;
        m_failed = true;
    }
    ServerMessage& reply = m_context.reply;
    reply.setVariableRange( m_synthesizer->variableRange() );
    m_context.list.releaseStep();

    // The particles go out from the generator's own arrays: no copy before the socket.
    const int32_t count = object ? static_cast<int32_t>( object->numberOfVertices() ) : 0;
    std::printf( "  %" PRIu64 " perticles generated\n", static_cast<uint64_t>( count ) );
    std::fflush( stdout );
    if ( count > 0 )
        reply.setParticles( count, object->coords().data(), object->normals().data(), object->colors().data() );
    else
        reply.setParticles( 0, nullptr, nullptr, nullptr );
    const bool sent = this->sendReply();
    // The reply must drop its pointers before releaseObject, because they point into arrays that
    // the generator holds.
    reply.setParticles( 0, nullptr, nullptr, nullptr );
    // Only one subvolume's particles are held at a time.
    if ( slot ) slot->releaseObject();
    return sent;
}

void GenerationRequest::finish()
{
    ServerMessage& reply = m_context.reply;
    reply.setColorHistograms( static_cast<int32_t>( m_color_names.size() ), m_color_sums.data(), m_request_names,
                              m_color_names );
    reply.setOpacityHistograms( static_cast<int32_t>( m_opacity_names.size() ), m_opacity_sums.data(),
                                m_request_names, m_opacity_names );
    // Set by a lost subvolume or an unknown sampling method. The earlier replies went out with
    // GenerateCode, so the viewer learns of the failure only here.
    if ( m_failed )
    {
        reply.setStatusCode( ServerMessage::LeaveCode );
        reply.setServerStatus( 1 );
        reply.setHistogramFlag( 0 );
        std::cout << "!!!!!!!!!!!! Send serverStatus = 1 " << std::endl;
        m_failed = false;
    }
    reply.setHistogramFlag( 1 );
    reply.setSubpixelLevel( static_cast<int32_t>( static_cast<uint32_t>( m_context.argument.subpixelLevel() ) ) );
    reply.setParticles( 0, nullptr, nullptr, nullptr );
    this->sendReply();

    reply.setServerStatus( 0 );
    // Released only after the send, which still needs the histograms.
    reply.releaseHistograms();
}
