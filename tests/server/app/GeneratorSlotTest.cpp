/*
 * Checks how a GeneratorSlot picks its generator from the first information file it is given, and
 * how it owns the particle object between generations. createSubvolumeImporter is tested on its
 * own against data sets written to disk. The last test runs the whole path: the argument names a
 * subvolume file, generateSubvolume turns it into particles, and a missing file ends in an
 * exception with no result left in the slot.
 */
#include "server/app/GeneratorSlot.h"

#include "server/data/FilterInformationFile.h"
#include "server/data/UnstructuredVolumeImporter.h"
#include "server/generator/GlimPointObjectGenerator.h"
#include "tests/server/app/CommandLineWords.h"
#include "tests/server/app/TetDataSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{

using app_test::TetDataSet;

// An information file that says it holds a conversion filter.
class FilterBackedFile : public FilterInformationFile
{
public:
    bool hasFilter() const override { return true; }
};

class GeneratorSlotTest : public DataTestDirectory
{
protected:
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one. The caller gets an object even when reading failed.
    std::unique_ptr<FilterInformationFile> read( const std::string& gvi )
    {
        std::unique_ptr<FilterInformationFile> file( new FilterInformationFile() );
        EXPECT_EQ( 0, file->read( gvi ) );
        return file;
    }
};

} // end of namespace

TEST_F( GeneratorSlotTest, TheFirstFileChoosesTheGenerator )
{
    FilterBackedFile filtered;
    FilterInformationFile plain;
    GeneratorSlot slot;
    // Before a file is set there is no generator, and releaseObject has to cope with that too.
    EXPECT_EQ( nullptr, slot.generator() );
    slot.releaseObject();

    GeneratorSlot plain_slot;
    plain_slot.setInformationFile( &plain );
    // The null check comes first because dynamic_cast of a null pointer also gives null, which
    // would let the next line pass for the wrong reason.
    ASSERT_NE( nullptr, plain_slot.generator() );
    EXPECT_EQ( nullptr, dynamic_cast<glim::GlimPointObjectGenerator*>( plain_slot.generator() ) );

    slot.setCoordinateSynthesis( "x", "y", "z" );
    slot.setInformationFile( &filtered );
    glim::PointObjectGenerator* first = slot.generator();
    EXPECT_NE( nullptr, dynamic_cast<glim::GlimPointObjectGenerator*>( first ) );
    // A later file keeps the generator; only the file changes.
    slot.setInformationFile( &plain );
    EXPECT_EQ( first, slot.generator() );
    EXPECT_EQ( &plain, slot.informationFile() );
    // Without a result, releasing does nothing.
    slot.releaseObject();
    EXPECT_EQ( nullptr, slot.generator()->result() );

    // With a generator present, a change must reach it as well as the slot. An empty z expression
    // stays empty, and the time step stays 0.
    slot.setCoordinateSynthesis( "x+1", "y*2", "" );
    EXPECT_EQ( "x+1", slot.xExpression() );
    EXPECT_EQ( "y*2", slot.generator()->coordinateSynthesis().yExpression() );
    EXPECT_EQ( "", slot.generator()->coordinateSynthesis().zExpression() );
    EXPECT_EQ( 0, slot.generator()->coordinateSynthesis().timeStep() );

    EXPECT_TRUE( GeneratorSlot::ReadsSubvolumeFiles( filtered ) );
    EXPECT_FALSE( GeneratorSlot::ReadsSubvolumeFiles( plain ) );
    for ( int32_t type : { 1, 2 } )
    {
        // plain has no filter, so here the file type alone decides; with its initial type the
        // answer above was false.
        plain.setFileType( type );
        EXPECT_TRUE( GeneratorSlot::ReadsSubvolumeFiles( plain ) );
    }
    // No conversion filter behind a file that only says it is filter-backed: no volume.
    EXPECT_EQ( nullptr, createSubvolumeImporter( filtered, 0, 0 ) );
}

TEST_F( GeneratorSlotTest, ImporterNamesTheSubvolumeFileOfItsLayout )
{
    TetDataSet set;
    set.subvolumes = 4;
    set.startStep = 12;
    set.endStep = 12;
    set.write( path( "split" ), "vol" );
    // The dot inside the base name matters: cutting run.v2.gvi at the first dot would look for
    // files of a set named run.
    set.write( path( "aggregate" ), "run.v2", 1 );
    struct Case
    {
        std::string gvi;
        std::string cwd;
    };
    // A path without a directory names files in ".".
    const Case cases[] = { { path( "split/vol.gvi" ), "" }, { "vol.gvi", path( "split" ) },
                           { path( "aggregate/run.v2.gvi" ), "" } };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.gvi );
        if ( !c.cwd.empty() ) std::filesystem::current_path( c.cwd );
        std::unique_ptr<FilterInformationFile> file = read( c.gvi );
        for ( int32_t local = 0; local < 4; ++local )
        {
            // Step 12 is passed as the step number, not as an index into the single step of the
            // set, while local counts from 0. The caller owns the returned object.
            std::unique_ptr<glim::UnstructuredVolumeObject> volume( createSubvolumeImporter( *file, 12, local ) );
            ASSERT_NE( nullptr, volume );
            const auto& importer = dynamic_cast<const glim::UnstructuredVolumeImporter&>( *volume );
            EXPECT_EQ( "", importer.failure() );
            EXPECT_EQ( uint64_t( set.cellsPerSubvolume() ), volume->numberOfCells() );
            // The data set's range and box, not the subvolume's own.
            EXPECT_EQ( double( file->minValue() ), volume->minValue() );
            EXPECT_EQ( double( file->maxValue() ), volume->maxValue() );
            EXPECT_EQ( file->maxCoord()[0], volume->maxObjectCoord().x() );
            EXPECT_EQ( file->maxCoord()[0], volume->maxExternalCoord().x() );
            EXPECT_TRUE( volume->hasMinMaxExternalCoords() );
        }
        std::filesystem::current_path( m_cwd );
    }
}

TEST_F( GeneratorSlotTest, GenerationsReplaceTheResultAndAMissingFileIsItsOwnError )
{
    TetDataSet set;
    const std::string gvi = set.write( path( "" ), "tets" );
    std::unique_ptr<FilterInformationFile> file = read( gvi );
    app_test::ParsedArgument parsed( {} );
    Argument& argument = parsed.argument;
    argument.setSubpixelLevel( 3 );
    argument.setSamplingStep( 0.5f );
    const qiv::Camera camera;

    GeneratorSlot slot;
    slot.setInformationFile( file.get() );
    // The file name and the indices given to generateSubvolume have to agree: step 0 and subvolume
    // 2 in both.
    argument.setCurrentSubvolumeFile( TetDataSet::SplitName( path( "tets" ), 0, 2, 3 ) );
    glim::PointObject* first = slot.generateSubvolume( argument, camera, 0, 2 );
    ASSERT_NE( nullptr, first );
    ASSERT_GT( first->numberOfVertices(), 0u );
    // Particle p has its coordinates at 3*p to 3*p+2. All must lie in cell 2, which shows that the
    // requested subvolume was read.
    for ( uint64_t p = 0; p < first->numberOfVertices(); ++p ) ASSERT_TRUE( set.inCell( 2, &first->coords()[3 * p] ) );
    // The second generation on the slot frees the first result (the sanitizer build sees a leak or a
    // double free otherwise).
    argument.setCurrentSubvolumeFile( TetDataSet::SplitName( path( "tets" ), 0, 0, 3 ) );
    // first dangles after this call and must not be used again.
    glim::PointObject* second = slot.generateSubvolume( argument, camera, 0, 0 );
    ASSERT_NE( nullptr, second );
    EXPECT_EQ( second, slot.generator()->result() );
    EXPECT_EQ( 0, slot.generator()->coordinateSynthesis().timeStep() );

    const std::string missing = path( "tets_00000_0000009_0000003.qivml" );
    argument.setCurrentSubvolumeFile( missing );
    testing::internal::CaptureStdout();
    try
    {
        slot.generateFromFile( argument, camera, 0 );
        ADD_FAILURE() << "no error for a missing file";
    }
    catch ( const MissingSubvolumeFile& e )
    {
        EXPECT_EQ( "Error. read failed:" + missing, std::string( e.what() ) );
    }
    EXPECT_EQ( "Error. read failed:" + missing + "\n", testing::internal::GetCapturedStdout() );
    // The failed generation leaves no result behind, not even the second one, so the release below
    // has nothing to free.
    EXPECT_EQ( nullptr, slot.generator()->result() );
    slot.releaseObject();
}
