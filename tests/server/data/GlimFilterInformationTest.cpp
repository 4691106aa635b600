/*
 * Checks the filter-backed information classes: a parameter file is converted, its results become
 * GlimFilterInformationFile objects held by GlimFilterInformationList, and
 * UnstructuredVolumeImporter turns one step and subvolume into a volume. The first tests hand Make
 * a result filled by hand, to see which header it derives and which results it refuses. The later
 * ones go through list.load, mostly with the readers of MemoryDrivers, whose counter shows how
 * often a step is read. The fixture writes the parameter files with the step files they name, and
 * clears the data root afterwards.
 */
#include "filter/model/GlimFilterInfo.h"
#include "server/data/GlimFilterInformationFile.h"
#include "server/data/GlimFilterInformationList.h"
#include "server/data/GlimObjectUnstructuredVolume.h"
#include "server/data/UnstructuredVolumeImporter.h"
#include "tests/filter/FilterLogFixture.h"
#include "tests/server/data/FilterInputInMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using glim::filter::FilterParam;
using glim::filter::GlimFilterInfo;

namespace
{

// The cast from the untyped pointer is not checked, so the array must hold floats, and size() must
// count values, not bytes.
std::vector<float> Floats( const qiv::AnyValueArray& values )
{
    const float* p = static_cast<const float*>( values.data() );
    return std::vector<float>( p, p + values.size() );
}

template <typename T>
std::vector<T> Entries( const qiv::ValueArray<T>& array )
{
    return std::vector<T>( array.data(), array.data() + array.size() );
}

// A wrong index throws std::out_of_range and a file of another class std::bad_cast, which fails
// the test at once. The reference points to a file of the list, so it must not be used after the
// next load.
const GlimFilterInformationFile& FileOf( const FilterInformationList& list, size_t i )
{
    return dynamic_cast<const GlimFilterInformationFile&>( *list.files().at( i ) );
}

class GlimFilterInformationTest : public FilterLogFixture
{
protected:
    void TearDown() override
    {
        // The variable belongs to the whole process; left set, it would confine the loads of later
        // tests.
        unsetenv( "GLIM_DATA_ROOT" );
        FilterLogFixture::TearDown();
    }

    // A parameter file for steps 1 and 2 of the meshes, with the step files it names.
    std::string paramFile( const std::string& name, const std::string& extra = "", const std::string& in_dir = "" )
    {
        const std::string dir = in_dir.empty() ? m_dir : in_dir;
        const std::string path = this->write( name, "in_dir=" + dir + "\nin_prefix=mesh_\nin_suffix=.dat\nstart_step=1\nend_step=2\n" + extra );
        // The file is read back so that stepFileName builds the names, and the step files are
        // created just where the conversion will look. Their content does not matter, because
        // MemoryInputReader only opens them.
        FilterParam param;
        EXPECT_EQ( glim::filter::read_filter_param( path, param ), 0 );
        for ( int64_t step : { 1, 2 } ) std::ofstream( *param.stepFileName( step ) ) << "step\n";
        return path;
    }

    // MemoryDrivers just stores the address of reads, so it can be taken here although reads is
    // declared later and gets its 0 after this member.
    GlimFilterInformationList list{ MemoryDrivers( &reads ) };
    int reads = 0;
};

// A result as a conversion leaves it: two subvolumes, two steps of two slots.
std::unique_ptr<GlimFilterInfo> HandFilledResult()
{
    auto r = std::make_unique<GlimFilterInfo>();
    r->param->file_type = 0;
    r->param->out_num = 3;
    r->param->start_step = 4;
    r->param->end_step = 5;
    r->param->division_type = 1;
    // 2^32 + 7 does not fit the header's 32-bit count; the low 32 bits are kept, so nodeCount()
    // gives 7.
    r->m_nnodes = ( int64_t( 1 ) << 32 ) + 7;
    r->m_nelements = 11;
    r->m_element_type = -2;
    r->m_element_type_num = 7;
    r->m_nkinds = 2;
    r->m_nvolumes = 2;
    // Three records for two subvolumes: the leaves are records 1 and 2. Record i runs from 10 * i
    // + a to 10 * i + a + 5 on axis a, so on x the first leaf starts at 10 and the second ends at
    // 25, and a wrong record shows at once.
    r->m_tree_size = 3;
    r->m_tree.allocate( 3 );
    for ( int i = 0; i < 3; ++i )
        for ( int a = 0; a < 3; ++a )
        {
            r->m_tree[size_t( i )].min[a] = float( 10 * i + a );
            r->m_tree[size_t( i )].max[a] = float( 10 * i + a + 5 );
        }
    r->m_out_min = { -1, -2, -3 };
    r->m_out_max = { 1, 2, 3 };
    // Step by step, then slot by slot: step 4 has (0.5, 1.5) and (1, 9), step 5 has (2, 3) and
    // (-4, 2).
    const float lo[] = { 0.5f, 1.0f, 2.0f, -4.0f }, hi[] = { 1.5f, 9.0f, 3.0f, 2.0f };
    r->m_value_min.allocate( 4 );
    r->m_value_max.allocate( 4 );
    for ( size_t i = 0; i < 4; ++i )
    {
        r->m_value_min[i] = lo[i];
        r->m_value_max[i] = hi[i];
    }
    for ( auto* table : { &r->m_elems_per_subvolume, &r->m_conns_per_subvolume, &r->m_nodes_per_subvolume } )
    {
        table->allocate( 2 );
        ( *table )[0] = 3;
        ( *table )[1] = 8;
    }
    r->m_subvolume_nodes.allocate( 5 );
    r->m_subvolume_nodes_size = 5;
    // Of the two subvolumes just number 0 is held, which isSubvolumeHeld has to tell apart from 1.
    r->m_subvolume_ids = { 0 };
    return r;
}

} // end of namespace

TEST_F( GlimFilterInformationTest, TheHeaderComesFromTheResultTheFileHolds )
{
    std::unique_ptr<GlimFilterInfo> r = HandFilledResult();
    // Kept before the result is moved away, to show below that the file holds this very object and
    // not a copy.
    const GlimFilterInfo* held = r.get();
    std::string why;
    auto file = GlimFilterInformationFile::Make( std::move( r ), "/data/run.param", {}, why );
    ASSERT_TRUE( file ) << why;
    EXPECT_EQ( file->nodeCount(), 7 );
    EXPECT_EQ( file->elementCount(), 11 );
    EXPECT_EQ( file->elementType(), -2 );
    EXPECT_EQ( file->fileType(), 0 );
    EXPECT_EQ( file->dataFileCount(), 3 );
    EXPECT_EQ( file->componentCount(), 2 );
    EXPECT_EQ( file->startStep(), 4 );
    EXPECT_EQ( file->endStep(), 5 );
    EXPECT_EQ( file->stepCount(), 2 );
    EXPECT_EQ( file->subvolumeCount(), 2 );
    for ( int a = 0; a < 3; ++a )
    {
        EXPECT_EQ( file->minCoord()[a], -1.0f - a );
        EXPECT_EQ( file->maxCoord()[a], 1.0f + a );
        // The leaves are the last two records of the tree.
        EXPECT_EQ( file->subvolumeMinCoords().at( 0 )[a], float( 10 + a ) );
        EXPECT_EQ( file->subvolumeMaxCoords().at( 1 )[a], float( 20 + a + 5 ) );
    }
    const std::vector<FilterInformationFile::Range> ranges{ { 0.5f, 1.5f }, { 1.0f, 9.0f }, { 2.0f, 3.0f }, { -4.0f, 2.0f } };
    EXPECT_EQ( file->valueRanges(), ranges );
    EXPECT_EQ( file->minValue(), -4.0f );
    EXPECT_EQ( file->maxValue(), 9.0f );
    EXPECT_EQ( file->path(), "/data/run.param" );
    EXPECT_EQ( file->elementTypeNumber(), 7 );
    EXPECT_EQ( file->nodesOfSubvolume( 1 ), 8u );
    // An index past the last subvolume gives 0 instead of a read beyond the two table entries.
    EXPECT_EQ( file->nodesOfSubvolume( 2 ), 0u );
    EXPECT_EQ( file->subvolumeNodesSize(), 5 );

    EXPECT_TRUE( file->hasFilter() );
    EXPECT_TRUE( file->hasFilterInfo( 0 ) );
    ASSERT_NE( file->getFilter(), nullptr );
    EXPECT_EQ( file->getFilter()->info, held );
    EXPECT_EQ( file->subvolumeNodes(), held->m_subvolume_nodes.get() );
    // The division_type of the parameter block, set to 1 in HandFilledResult.
    EXPECT_EQ( file->filterParameterValue(), 1 );
    EXPECT_TRUE( file->isSubvolumeAssigned( 5, 0, 1 ) );
    EXPECT_TRUE( file->isSubvolumeHeld( 0 ) );
    EXPECT_FALSE( file->isSubvolumeHeld( 1 ) );
    EXPECT_FALSE( file->isSubvolumeHeld( -1 ) );

    // A loader holds no driver; a plain information file has no division.
    GlimFilterInformationFile loader;
    EXPECT_FALSE( loader.hasFilter() );
    EXPECT_FALSE( loader.hasFilterInfo( 0 ) );
    // A plain FilterInformationFile would accept this, as 0 % 1 is 0, and its loadStep returns 0.
    // A loader without a result refuses both.
    EXPECT_FALSE( loader.isSubvolumeAssigned( 0, 0, 1 ) );
    EXPECT_EQ( loader.loadStep( 4 ), -1 );
    EXPECT_EQ( loader.filterParameterValue(), -1 );
    EXPECT_EQ( FilterInformationFile().filterParameterValue(), -1 );
}

// The components are the slots the subvolumes hold: a chosen component gives its own slots and
// their ranges step by step, as the files written of the same result do.
TEST_F( GlimFilterInformationTest, AChosenComponentIsDescribedByItsOwnSlots )
{
    typedef FilterInformationFile::Range Range;
    // Entry step * 2 + slot, so slot 0 has entries 0 and 2, and slot 1 has entries 1 and 3.
    const std::vector<Range> every{ { 0.5f, 1.5f }, { 1.0f, 9.0f }, { 2.0f, 3.0f }, { -4.0f, 2.0f } };
    // veclens gives the slots of each component: component 1 of { 1, 1 } is slot 1, while
    // component 0 of { 2 } covers both slots. -1 selects everything, and an index past the last
    // component does the same instead of failing.
    const struct
    {
        const char* name;
        std::vector<int32_t> veclens;
        int64_t component;
        std::vector<Range> ranges;
        float min, max;
    } cases[] = {
        { "the second scalar", { 1, 1 }, 1, { every[1], every[3] }, -4.0f, 9.0f },
        { "the first scalar", { 1, 1 }, 0, { every[0], every[2] }, 0.5f, 3.0f },
        { "a vector of both slots", { 2 }, 0, every, -4.0f, 9.0f },
        { "no such component", { 1, 1 }, 2, every, -4.0f, 9.0f },
        { "every component", { 1, 1 }, -1, every, -4.0f, 9.0f },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        std::unique_ptr<GlimFilterInfo> r = HandFilledResult();
        r->m_ncomponents = int32_t( c.veclens.size() );
        r->m_veclens.allocate( c.veclens.size() );
        for ( size_t i = 0; i < c.veclens.size(); ++i ) r->m_veclens[i] = c.veclens[i];
        r->param->component = c.component;
        std::string why;
        auto file = GlimFilterInformationFile::Make( std::move( r ), "/data/run.param", {}, why );
        ASSERT_TRUE( file ) << why;
        // The ranges span two steps, so half of them belong to one step: 2 / 2 = 1 for a chosen
        // scalar, 4 / 2 = 2 for both slots. The count is of slots, so a single vector of two slots
        // also gives 2.
        EXPECT_EQ( file->componentCount(), int32_t( c.ranges.size() / 2 ) );
        EXPECT_EQ( file->valueRanges(), c.ranges );
        EXPECT_EQ( file->minValue(), c.min );
        EXPECT_EQ( file->maxValue(), c.max );
    }
}

TEST_F( GlimFilterInformationTest, AResultThatDoesNotHoldWhatItsHeaderNeedsGivesNoFile )
{
    // Starting point is a result with 2 subvolumes, 3 tree records and 2 * 2 = 4 ranges. A node
    // table of 1, a tree size of 1 or 4 and a maximum table of 2 do not cover what the header
    // takes from them, and an end step of 2^33 does not fit an int32. In the last case component 1
    // is chosen while m_veclens is not filled, so its first slot cannot be worked out.
    const struct
    {
        const char* name;
        std::function<void( GlimFilterInfo& )> spoil;
    } cases[] = {
        { "no parameter block", []( GlimFilterInfo& r ) { r.param.reset(); } },
        { "a short node table", []( GlimFilterInfo& r ) { r.m_nodes_per_subvolume.allocate( 1 ); } },
        { "fewer tree records than subvolumes", []( GlimFilterInfo& r ) { r.m_tree_size = 1; } },
        { "a tree shorter than its size", []( GlimFilterInfo& r ) { r.m_tree_size = 4; } },
        { "ranges of one step", []( GlimFilterInfo& r ) { r.m_value_max.allocate( 2 ); } },
        { "steps beyond 32 bits", []( GlimFilterInfo& r ) { r.param->end_step = int64_t( 1 ) << 33; } },
        { "a chosen component of unknown length",
          []( GlimFilterInfo& r )
          {
              r.m_ncomponents = 2;
              r.param->component = 1;
          } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        std::unique_ptr<GlimFilterInfo> r = HandFilledResult();
        c.spoil( *r );
        std::string why;
        EXPECT_FALSE( GlimFilterInformationFile::Make( std::move( r ), "x.param", {}, why ) );
        // With no file returned, this text is what tells the caller the cause, so it must be
        // filled in for each refusal.
        EXPECT_FALSE( why.empty() );
    }
}

TEST_F( GlimFilterInformationTest, AParameterFileGivesOneFilePerElementTypeInConversionOrder )
{
    const std::string single = this->paramFile( "tets.param" );
    ASSERT_EQ( list.load( single ), 1 ) << this->errorLog();
    EXPECT_TRUE( list.anyFilterMode() );
    const GlimFilterInformationFile& tets = FileOf( list, 0 );
    EXPECT_TRUE( tets.hasFilter() );
    EXPECT_EQ( tets.filterParameterValue(), 1 );
    EXPECT_TRUE( tets.isSubvolumeAssigned( 0, 0, 1 ) );
    EXPECT_EQ( tets.subvolumeCount(), 1 );
    EXPECT_EQ( tets.nodeCount(), 5 );
    EXPECT_EQ( tets.elementCount(), 2 );
    EXPECT_EQ( tets.elementType(), 4 );
    EXPECT_EQ( tets.componentCount(), FilterMeshes::Kinds );
    EXPECT_EQ( tets.startStep(), 1 );
    EXPECT_EQ( tets.stepCount(), 2 );
    EXPECT_EQ( tets.path(), single );
    // Index 1 is step 2, since the run starts at 1. Values grow by 10 per node and the sine adds
    // at most 0.25, so node 0 has the minimum: 4000 + 200 + 2 = 4202.
    EXPECT_EQ( tets.valueRange( 1, 2 ).first, FilterMeshes::Value( 4, 2, 0, 2 ) );
    EXPECT_EQ( list.subvolumeCount(), 1 );
    EXPECT_EQ( list.maxCoord()[0], 1.0f );

    const std::string multi = this->paramFile( "multi.param", "multi_element_type=1\n" );
    // One parameter file now gives two entries, type 4 before type 7. Both carry the same path, so
    // a path alone does not identify an entry. The totals cover both meshes: 5 + 8 = 13 nodes, and
    // x reaches 3 through the hexahedron.
    ASSERT_EQ( list.load( multi ), 2 ) << this->errorLog();
    EXPECT_EQ( FileOf( list, 0 ).elementType(), 4 );
    EXPECT_EQ( FileOf( list, 1 ).elementType(), 7 );
    EXPECT_EQ( FileOf( list, 1 ).elementTypeNumber(), 7 );
    for ( size_t i = 0; i < 2; ++i ) EXPECT_EQ( list.files()[i]->path(), multi );
    EXPECT_EQ( list.nodeCount(), 13 );
    EXPECT_EQ( list.subvolumeCount(), 2 );
    EXPECT_EQ( list.maxCoord()[0], 3.0f );
}

TEST_F( GlimFilterInformationTest, ListsOfParameterFilesAndNamesThatAreNone )
{
    fs::create_directories( this->path( "lists" ) );
    const std::string good = this->paramFile( "lists/good.param" );
    // The step files of this one are never written: its conversion fails.
    const std::string bad = this->write( "lists/bad.param", "in_dir=" + m_dir + "/nowhere\nin_prefix=mesh_\nstart_step=1\nend_step=2\n" );
    // Four lines with CR LF ends: a failing conversion, a missing file, a name that is too short
    // and a good file. The first three are passed over and the load returns 1, whereas bad.param
    // given to load directly returns -1 below.
    const std::string gvl = this->write( "lists/data.gvl", "#GLIM FILTER FILES\r\nbad.param\r\nmissing.param\r\nab\r\ngood.param\r\n" );
    ASSERT_EQ( list.load( gvl ), 1 ) << this->errorLog();
    EXPECT_EQ( list.files()[0]->path(), ( fs::absolute( this->path( "lists" ) ) / "good.param" ).string() );

    // Upper-case letters make it a parameter file, not a list.
    const std::string upper = this->paramFile( "lists/run.GVL" );
    EXPECT_EQ( list.load( upper ), 1 );
    EXPECT_EQ( list.files()[0]->path(), upper );

    // The list still holds run.GVL when the first of these is loaded, so an empty list shows that
    // a failed load drops the old files. other.gvl is refused for its header, although its line
    // has the form of a parameter file name.
    for ( const std::string& none :
          { bad, this->write( "other.gvl", "#GLIM GVI FILES\ngood.param\n" ), this->path( "lists" ), std::string( "a.p" ),
            this->path( "missing.param" ) } )
    {
        SCOPED_TRACE( none );
        EXPECT_EQ( list.load( none ), -1 );
        EXPECT_TRUE( list.files().empty() );
        EXPECT_EQ( list.subvolumeCount(), 0 );
    }
}

TEST_F( GlimFilterInformationTest, SubvolumesHoldTheValuesThatWereGatheredComponentAfterComponent )
{
    // first and slots name the part of the four slots that the subvolume should hold. Component 0
    // is the scalar in slot 0 and component 1 the vector in slots 1 to 3; -1, and 5, which lies
    // past the last component, give all four.
    const struct
    {
        int component;
        int32_t first, slots;
    } cases[] = { { -1, 0, 4 }, { 0, 0, 1 }, { 1, 1, 3 }, { 5, 0, 4 } };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.component );
        const std::string param = this->paramFile( "c.param", "component=" + std::to_string( c.component ) + "\n" );
        ASSERT_EQ( list.load( param ), 1 ) << this->errorLog();
        const GlimFilterInformationFile& file = FileOf( list, 0 );
        // The importer takes the step number itself, here 2, and not an index counted from
        // start_step.
        glim::UnstructuredVolumeImporter volume( &file, 2, 0 );
        ASSERT_TRUE( volume.succeeded() ) << volume.failure();
        EXPECT_EQ( volume.veclen(), uint64_t( c.slots ) );
        EXPECT_EQ( volume.numberOfNodes(), 5u );
        EXPECT_EQ( volume.numberOfCells(), 2u );
        EXPECT_EQ( volume.cellType(), glim::VolumeObjectBase::Tetrahedra );
        // For component 1 these are the five values of slot 1, then those of slot 2 and slot 3, 15
        // in all.
        EXPECT_EQ( Floats( volume.values() ), FilterMeshes::Gathered( 4, 2, c.first, c.slots ) );
        std::vector<float> coords;
        for ( const auto& p : FilterMeshes::Tetrahedra().nodes ) coords.insert( coords.end(), p.begin(), p.end() );
        EXPECT_EQ( Entries( volume.coords() ), coords );
        // Counted from 0 again, although the reader hands connections over counted from 1.
        EXPECT_EQ( Entries( volume.connections() ), ( std::vector<unsigned int>{ 0, 1, 2, 3, 1, 2, 3, 4 } ) );
    }

    const std::string multi = this->paramFile( "multi.param", "multi_element_type=1\n" );
    ASSERT_EQ( list.load( multi ), 2 );
    glim::UnstructuredVolumeImporter hexahedron( &FileOf( list, 1 ), 1, 0 );
    ASSERT_TRUE( hexahedron.succeeded() ) << hexahedron.failure();
    EXPECT_EQ( hexahedron.cellType(), glim::VolumeObjectBase::Hexahedra );
    // 8 nodes * 4 slots = 32 values, computed with type 7 because this is the second file of the
    // list.
    EXPECT_EQ( Floats( hexahedron.values() ), FilterMeshes::Gathered( 7, 1, 0, 4 ) );
    EXPECT_EQ( Entries( hexahedron.connections() ), ( std::vector<unsigned int>{ 0, 1, 2, 3, 4, 5, 6, 7 } ) );
}

TEST_F( GlimFilterInformationTest, ValuesThatCannotBeReadFailTheSubvolume )
{
    ASSERT_EQ( list.load( this->paramFile( "p.param" ) ), 1 );
    const GlimFilterInformationFile& file = FileOf( list, 0 );
    // The run has steps 1 and 2 and the single subvolume 0, so step 3 and subvolume 1 are the
    // first numbers out of range.
    const struct
    {
        const char* name;
        int step, subvolume;
    } cases[] = { { "a step the data set does not hold", 3, 0 }, { "a subvolume past the last", 2, 1 } };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE( c.name );
        glim::UnstructuredVolumeImporter volume( &file, c.step, c.subvolume );
        // The constructor does not throw: the volume stays empty and failure() holds the text,
        // which requireSuccess turns into std::runtime_error. A caller that asks neither
        // succeeded() nor requireSuccess() would go on with an empty volume.
        EXPECT_FALSE( volume.succeeded() );
        EXPECT_NE( volume.failure().find( "could not be read" ), std::string::npos ) << volume.failure();
        EXPECT_EQ( volume.numberOfNodes(), 0u );
        EXPECT_EQ( volume.values().size(), 0u );
        EXPECT_THROW( volume.requireSuccess(), std::runtime_error );
    }
    // Built directly for the same missing subvolume, this object comes out empty as well, without
    // an exception.
    const glim::GlimObjectUnstructuredVolume past( &file, 2, 1 );
    EXPECT_EQ( past.nnodes(), 0u );
    EXPECT_EQ( past.ncells(), 0u );
    EXPECT_EQ( past.connections().size(), 0u );
    EXPECT_STREQ( past.className(), "glim::GlimObjectUnstructuredVolume" );

    // No information file: nothing to import, and no failure.
    glim::UnstructuredVolumeImporter none( static_cast<const GlimFilterInformationFile*>( nullptr ), 1, 0 );
    // Success with zero nodes: succeeded() alone does not prove that there is something to draw.
    EXPECT_TRUE( none.succeeded() );
    EXPECT_EQ( none.numberOfNodes(), 0u );
}

// Geometry alone converts, but a subvolume without node values has nothing to sample: it fails
// and says why.
TEST_F( GlimFilterInformationTest, ASubvolumeWithoutNodeValuesFailsAndSaysWhy )
{
    const std::string param =
        this->write( "bare.param", "in_dir=" + std::string( GLIM_TEST_DATA_DIR ) +
                                       "/filter_ucd/mixed\nin_prefix=ucd\nin_suffix=.bin\nformat=%05d\n"
                                       "start_step=1\nend_step=1\nmulti_element_type=1\n" );
    // A list without the memory drivers, because MemoryInputReader would give each node four
    // slots. This mesh is read from the files in the test data directory.
    GlimFilterInformationList bare;
    ASSERT_EQ( bare.load( param ), 2 ) << this->errorLog();
    EXPECT_EQ( bare.componentCount(), 0 );
    glim::UnstructuredVolumeImporter volume( &FileOf( bare, 0 ), 1, 0 );
    // The load succeeded with two files and 0 components; the lack of values becomes a failure at
    // the import of a subvolume.
    EXPECT_FALSE( volume.succeeded() );
    EXPECT_NE( volume.failure().find( "subvolume 0 holds no node values" ), std::string::npos ) << volume.failure();
}

TEST_F( GlimFilterInformationTest, CellTypeTextsOfTheFiltersElementTypes )
{
    const std::pair<int, const char*> cases[] = { { 4, "tetrahedra" }, { 1, "unknown" },          { 2, "triangle" },
                                                  { 7, "hexahedra" },  { 11, "quadratic tetrahedra" }, { 14, "quadratic hexahedra" },
                                                  { 12, "unknown" },   { -3, "unknown" } };
    // 1, 12 and -3 have no text of their own and give unknown instead of an error.
    for ( const auto& c : cases ) EXPECT_EQ( glim::GlimObjectUnstructuredVolume::CellTypeText( c.first ), c.second ) << c.first;
}

TEST_F( GlimFilterInformationTest, AStepIsReadOncePerRequestAndFile )
{
    ASSERT_EQ( list.load( this->paramFile( "multi.param", "multi_element_type=1\n" ) ), 2 );
    // As a generation request goes: load the step, then per subvolume import and release.
    for ( int step : { 2, 1, 2 } )
    {
        SCOPED_TRACE( step );
        // Not 0 even in the first round, since the conversion has already read the steps to find
        // their ranges; so differences are compared.
        const int before = reads;
        list.loadStep( step );
        // One read for each of the two files. Step 2 comes round again after step 1 and must then
        // be read anew, with the values of step 1 replaced.
        EXPECT_EQ( reads, before + 2 );
        for ( size_t i = 0; i < 2; ++i )
        {
            glim::UnstructuredVolumeImporter volume( &FileOf( list, i ), step, 0 );
            ASSERT_TRUE( volume.succeeded() ) << volume.failure();
            EXPECT_EQ( Floats( volume.values() ), FilterMeshes::Gathered( i == 0 ? 4 : 7, step, 0, 4 ) );
            // Called after file 0 while file 1 is still to be imported. The count below stays at
            // before + 2, so this release must not make file 1 read its step again.
            list.releaseStep();
        }
        EXPECT_EQ( reads, before + 2 );
    }
    // Released after the request: a later import reads the step again.
    const int before = reads;
    glim::UnstructuredVolumeImporter again( &FileOf( list, 0 ), 2, 0 );
    ASSERT_TRUE( again.succeeded() );
    // Without loadStep the import reads the step by itself, for its own file alone: + 1, not + 2.
    EXPECT_EQ( reads, before + 1 );
    EXPECT_EQ( Floats( again.values() ), FilterMeshes::Gathered( 4, 2, 0, 4 ) );
}

TEST_F( GlimFilterInformationTest, TheDataRootConfinesTheFilesAParameterFileNames )
{
    const std::string root = this->path( "root" ), outside = this->path( "outside" );
    fs::create_directories( root + "/in" );
    fs::create_directories( outside );
    // The link, and the path with .. used below, both start with the text of root but end in
    // outside, so comparing text would not be enough.
    fs::create_directory_symlink( outside, root + "/link" );
    setenv( "GLIM_DATA_ROOT", root.c_str(), 1 );

    EXPECT_EQ( list.load( this->paramFile( "root/inside.param", "", root + "/in" ) ), 1 ) << this->errorLog();
    for ( const std::string& dir : { outside, root + "/link", root + "/../outside" } )
    {
        SCOPED_TRACE( dir );
        // The parameter file lies inside the root and the step files exist; the load fails because
        // in_dir leads out of the root.
        EXPECT_EQ( list.load( this->paramFile( "root/out.param", "", dir ) ), -1 );
    }
    // The parameter file itself, and list lines, must be inside too.
    const std::string out_param = this->paramFile( "outside/p.param", "", root + "/in" );
    // Here the step files lie inside and the parameter file outside. paramFile expects
    // read_filter_param to accept it with the root already set, so the refusal has to come from
    // load.
    EXPECT_EQ( list.load( out_param ), -1 );
    // 0 and not -1: the list lies inside the root and has a valid header, but its one line is
    // dropped.
    EXPECT_EQ( list.load( this->write( "root/l.gvl", "#GLIM FILTER FILES\n" + out_param + "\n" ) ), 0 );
}
