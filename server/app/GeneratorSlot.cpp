/*
 * Binds one information file to a generator and produces the particles of single subvolumes from
 * it. The kind of file decides both the generator class and the way in: generateSubvolume goes
 * either to generate, which passes the step and local index, or to generateFromFile, which uses
 * the path in the Argument. Both go through prepare first, and the generator keeps the result
 * until releaseObject or the next generation. createSubvolumeImporter makes the same choice by
 * kind of file, but returns a volume instead of particles.
 */
#include "server/app/GeneratorSlot.h"

#include "server/app/Argument.h"
#include "server/data/FilterInformationFile.h"
#include "server/data/GlimFilterInformationFile.h"
#include "server/data/SubvolumeFileNames.h"
#include "server/data/UnstructuredVolumeImporter.h"
#include "server/generator/GlimPointObjectGenerator.h"

#include <iostream>
#include <sys/stat.h>

GeneratorSlot::GeneratorSlot(): m_information_file( nullptr ) {}

GeneratorSlot::~GeneratorSlot() {}

void GeneratorSlot::setInformationFile( FilterInformationFile* file )
{
    m_information_file = file;
    // A generator that exists is kept, so a slot that began with a plain file does not switch to
    // the filter-backed class when a later file holds a filter.
    if ( !m_generator && file ) m_generator = makeGenerator( *file );
}

void GeneratorSlot::setCoordinateSynthesis( const std::string& x, const std::string& y, const std::string& z )
{
    m_x_expression = x;
    m_y_expression = y;
    m_z_expression = z;
    // Before the first information file there is no generator, and the texts are only stored.
    // setInformationFile does not pass them on, so it has to be called first.
    if ( m_generator ) m_generator->setCoordinateSynthesis( CoordinateSynthesis( 0, x, y, z ) );
}

glim::PointObjectGenerator& GeneratorSlot::prepare( int step )
{
    if ( !m_generator ) throw std::runtime_error( "GeneratorSlot: no information file is set" );
    // The earlier result goes first, so pointers returned by a previous generation on this slot
    // must no longer be used.
    m_generator->releaseResult();
    m_generator->setInformationFile( m_information_file );
    // Replaces the time step 0 that setCoordinateSynthesis gave, so the expressions are evaluated
    // for the step being generated.
    m_generator->coordinateSynthesis().setTimeStep( step );
    return *m_generator;
}

glim::PointObject* GeneratorSlot::generate( const Argument& argument, const qiv::Camera& camera, int step, int local )
{
    glim::PointObjectGenerator& generator = this->prepare( step );
    generator.generate( argument, camera, argument.subpixelLevel(), argument.samplingStep(), step, local );
    return generator.result();
}

glim::PointObject* GeneratorSlot::generateFromFile( const Argument& argument, const qiv::Camera& camera, int step )
{
    glim::PointObjectGenerator& generator = this->prepare( step );
    const std::string& path = argument.currentSubvolumeFile();
    struct stat status;
    // Checked before the generator starts, so that a missing file gets its own exception type. By
    // now prepare has dropped the earlier result, so the slot is left without one.
    if ( ::stat( path.c_str(), &status ) != 0 )
    {
        const std::string message = "Error. read failed:" + path;
        std::cout << message << std::endl;
        throw MissingSubvolumeFile( message );
    }
    generator.generateFromFile( argument, camera, argument.subpixelLevel(), argument.samplingStep() );
    return generator.result();
}

bool GeneratorSlot::ReadsSubvolumeFiles( const FilterInformationFile& file )
{
    // The filter is asked about first, so a filter-backed file counts here whatever its type
    // number.
    return file.hasFilter() || file.fileType() == 1 || file.fileType() == 2;
}

glim::PointObject* GeneratorSlot::generateSubvolume( const Argument& argument, const qiv::Camera& camera, int step,
                                                     int local )
{
    if ( m_information_file && ReadsSubvolumeFiles( *m_information_file ) )
        return this->generate( argument, camera, step, local );
    return this->generateFromFile( argument, camera, step );
}

void GeneratorSlot::releaseObject()
{
    if ( m_generator ) m_generator->releaseResult();
}

std::unique_ptr<glim::PointObjectGenerator> makeGenerator( const FilterInformationFile& file )
{
    // Must agree with createSubvolumeImporter, which also lets hasFilter decide before the file
    // type.
    if ( file.hasFilter() ) return std::unique_ptr<glim::PointObjectGenerator>( new glim::GlimPointObjectGenerator() );
    return std::unique_ptr<glim::PointObjectGenerator>( new glim::PointObjectGenerator() );
}

glim::UnstructuredVolumeObject* createSubvolumeImporter( const FilterInformationFile& file, int step, int local )
{
    glim::UnstructuredVolumeImporter* importer = nullptr;
    if ( file.hasFilter() )
    {
        // The filter's memory is read through the filter-backed information file; a file that only
        // says it holds a filter yields no volume.
        const GlimFilterInformationFile* filter_file = dynamic_cast<const GlimFilterInformationFile*>( &file );
        if ( !filter_file ) return nullptr;
        importer = new glim::UnstructuredVolumeImporter( filter_file, step, local );
    }
    else if ( file.fileType() == 1 || file.fileType() == 2 )
    {
        importer = new glim::UnstructuredVolumeImporter( glim::SubvolumeFileNames::BasePath( file.path() ),
                                                         file.fileType(), step, local );
    }
    else
    {
        importer = new glim::UnstructuredVolumeImporter(
            glim::SubvolumeFileNames::SplitFileName( file.path(), step, local, file.subvolumeCount() ) );
    }
    // Applied after construction in each branch, so the bounds come from the information file
    // whichever source was read.
    glim::PointObjectGenerator::SetInformationFileBounds( *importer, file );
    return importer;
}
