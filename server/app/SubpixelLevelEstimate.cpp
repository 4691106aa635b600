/*
 * Chooses a subpixel level by weighing each subvolume's cell volume with the particle density the
 * camera gives for its file. measure() does the costly import once and keeps the volumes, while
 * estimate() recomputes the densities and sums at every call and passes the total to
 * SubpixelLevelOf(). The kept volumes hold file indices, so reset() must come between two
 * different lists.
 */
#include "server/app/SubpixelLevelEstimate.h"

#include "server/app/Argument.h"
#include "server/app/GeneratorSlot.h"
#include "server/data/FilterInformationList.h"
#include "server/data/UnstructuredVolumeImporter.h"
#include "server/generator/PointObjectGenerator.h"
#include "server/particle/CellByCellParticleGenerator.h"

#include <cmath>
#include <memory>

float computeSamplingStep( const FilterInformationList& list )
{
    const float dx = list.maxCoord()[0] - list.minCoord()[0];
    const float dy = list.maxCoord()[1] - list.minCoord()[1];
    const float dz = list.maxCoord()[2] - list.minCoord()[2];
    const float xy = dx > dy ? dx : dy;
    const float side = xy > dz ? xy : dz;
    // A box of 2 x 5 x 3 gives 0.5.
    return static_cast<float>( static_cast<double>( side ) * 0.1 );
}

uint64_t SubpixelLevelOf( int32_t particle_limit, float q )
{
    float level = std::sqrt( static_cast<float>( particle_limit ) / q );
    // Not a number or not positive: there is nothing to scale by.
    if ( !std::isfinite( level ) || !( level > 0.0f ) ) return 1;
    if ( level < 1.0f ) level = 1.0f;
    if ( level > 12.0f ) level = 12.0f;
    // Adding a half before the cut rounds to nearest: a limit of 900000 with q = 40000 gives
    // sqrt(22.5) = 4.74, so 5.
    return static_cast<uint64_t>( level + 0.5f );
}

SubpixelLevelEstimate::SubpixelLevelEstimate(): m_measured( false ), m_sum( 0.0 ), m_total( 0.0 ) {}

void SubpixelLevelEstimate::reset()
{
    m_measured = false;
    m_measures.clear();
}

void SubpixelLevelEstimate::measure( FilterInformationList& list )
{
    m_measures.clear();
    const int32_t step = list.startStep();
    list.loadStep( step );
    for ( int32_t i = 0; i < list.subvolumeCount(); ++i )
    {
        int32_t local = 0;
        const int f = list.subvolumeToFile( i, local );
        // No file holds this subvolume. Otherwise local has been filled in for the importer.
        if ( f < 0 ) continue;
        const FilterInformationFile& file = *list.files()[static_cast<size_t>( f )];
        if ( !file.isSubvolumeAssigned( i, 0, 1 ) ) continue;
        std::unique_ptr<glim::UnstructuredVolumeObject> volume( createSubvolumeImporter( file, step, local ) );
        if ( !volume ) continue;
        // A subvolume that cannot be read adds nothing, as one that cannot be built.
        const auto* importer = dynamic_cast<const glim::UnstructuredVolumeImporter*>( volume.get() );
        if ( importer && !importer->failure().empty() ) continue;
        m_measures.push_back( { static_cast<size_t>( f ), glim::CellByCellParticleGenerator::CalculateTotalVolume( volume.get() ) } );
    }
    list.releaseStep();
    // Set even if no subvolume counted, so an empty result is not measured again.
    m_measured = true;
}

uint64_t SubpixelLevelEstimate::estimate( const Argument& argument, FilterInformationList& list,
                                          const qiv::Camera& camera )
{
    if ( !m_measured ) this->measure( list );

    // The density reads only the volume's boxes, which are its information file's: one per file.
    std::vector<float> densities( list.files().size(), 0.0f );
    std::vector<bool> known( list.files().size(), false );
    m_sum = 0.0;
    m_total = 0.0;
    for ( const Measure& m : m_measures )
    {
        // Subvolumes of one file share its density, computed at the first of them.
        if ( !known[m.file] )
        {
            glim::UnstructuredVolumeObject placed;
            glim::PointObjectGenerator::SetInformationFileBounds( placed, *list.files()[m.file] );
            densities[m.file] = glim::CellByCellParticleGenerator::CalculateMaximumParticleDensity(
                camera, placed, 1.0f, argument.samplingStep() );
            known[m.file] = true;
        }
        m_total += m.volume;
        m_sum += static_cast<double>( densities[m.file] ) * m.volume;
    }
    // Volumes 2 and 3 with densities 10 and 20 give a sum of 80, a total of 5 and q = 80; a limit
    // of 2000 then gives level 5. Without any volume, 0 / 0 is not a number and the level is 1.
    const float q = static_cast<float>( ( m_sum / m_total ) * m_total );
    return SubpixelLevelOf( argument.particleLimit(), q );
}
