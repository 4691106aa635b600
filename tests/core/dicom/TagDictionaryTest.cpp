/*
 * Checks the DICOM tag dictionary, one flat vector, against the per-group tables it is filled from
 * and against a layout written out by hand. The layout gives each group's place in the vector, and
 * several tests use those positions directly, so a row added to a table shifts the expected
 * numbers of the groups behind it. Other tests walk the whole vector for rules that span groups,
 * such as unique tags and permitted VRs. Single rows are looked up by group and element and
 * compared by VR and name.
 */
#include "core/dicom/GroupTagTable.h"
#include "core/dicom/TagDictionary.h"
#include "core/dicom/VR.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using qiv::dcm::Tag;
using qiv::dcm::TheTagDictionary;

// Returns a reference because the capacity check needs the dictionary's own vector and find()
// hands out pointers into it.
const std::vector<Tag>& tags()
{
    return TheTagDictionary.tags();
}

struct GroupLayout
{
    uint16_t group;
    std::size_t rows;
    // Equals the sum of the row counts before it: group 0018 starts at 126 + 34 = 160.
    std::size_t first;
    // The largest element number, which need not belong to the last row: group 3008 peaks at 0251
    // but ends with a row no higher than 013A.
    uint16_t highest;
};

// Build order, row counts, first positions and highest elements of the 44 groups.
const GroupLayout Layout[] = {
    { 0x0008, 126, 0, 0x9237 },     { 0x0010, 34, 126, 0x4000 },   { 0x0018, 459, 160, 0xA003 },
    { 0x0020, 57, 619, 0x9238 },    { 0x0028, 81, 676, 0x9235 },   { 0x0032, 27, 757, 0x4000 },
    { 0x0038, 22, 784, 0x4000 },    { 0x003A, 26, 806, 0x0223 },   { 0x0040, 175, 832, 0xDB73 },
    { 0x0050, 9, 1007, 0x0020 },    { 0x0054, 78, 1016, 0x1401 },  { 0x0060, 8, 1094, 0x3020 },
    { 0x0070, 38, 1102, 0x0103 },   { 0x0088, 8, 1140, 0x0912 },   { 0x0100, 5, 1148, 0x0426 },
    { 0x0400, 16, 1153, 0x0550 },   { 0x2000, 22, 1169, 0x0510 },  { 0x2010, 27, 1191, 0x0520 },
    { 0x2020, 10, 1218, 0x0111 },   { 0x2030, 3, 1228, 0x0020 },   { 0x2040, 10, 1231, 0x0082 },
    { 0x2050, 4, 1241, 0x0500 },    { 0x2100, 11, 1245, 0x0500 },  { 0x2110, 5, 1256, 0x0099 },
    { 0x2120, 4, 1261, 0x0070 },    { 0x2130, 10, 1265, 0x00C0 },  { 0x3002, 20, 1275, 0x0034 },
    { 0x3004, 23, 1295, 0x0074 },   { 0x3006, 47, 1318, 0x00C8 },  { 0x3008, 78, 1365, 0x0251 },
    { 0x300A, 232, 1443, 0x02E2 },  { 0x300C, 26, 1675, 0x00F0 },  { 0x300E, 5, 1701, 0x0008 },
    { 0x4000, 1, 1706, 0x0000 },    { 0x4008, 28, 1707, 0x4000 },  { 0x4FFE, 2, 1735, 0x0001 },
    { 0x5200, 3, 1737, 0x9230 },    { 0x5400, 8, 1740, 0x1010 },   { 0x7FE0, 2, 1748, 0x0010 },
    { 0xFFFA, 2, 1750, 0xFFFA },    { 0xFFFC, 1, 1752, 0xFFFC },   { 0xFFFE, 3, 1753, 0xE0DD },
    { 0x0002, 10, 1756, 0x0102 },   { 0x0004, 19, 1766, 0x1600 },
};

// Scans from the front, as the vector is not sorted by group and cannot be searched by halving.
// Returns nullptr when the tag is absent; HoldsEachTagOnce makes sure that the first match is the
// sole one.
const Tag* find( uint16_t group, uint16_t element )
{
    for ( const Tag& tag : tags() )
    {
        if ( tag.group() == group && tag.element() == element )
        {
            return &tag;
        }
    }
    return nullptr;
}

struct ExpectedRow
{
    uint16_t group;
    uint16_t element;
    int32_t vr;
    const char* name;
};

// A missing tag ends this function through ASSERT_NE, before the null pointer is used. The rows
// after it then go unchecked, while the calling test carries on.
void expectRows( std::initializer_list<ExpectedRow> rows )
{
    for ( const ExpectedRow& r : rows )
    {
        SCOPED_TRACE( r.name );
        const Tag* tag = find( r.group, r.element );
        ASSERT_NE( tag, nullptr );
        EXPECT_EQ( tag->vr(), r.vr );
        EXPECT_EQ( tag->name(), r.name );
    }
}

// The size is the last group's start plus its rows, 1766 + 19. An equal capacity shows that the
// room was set aside in one go; growing step by step would normally leave spare room. Adding a row
// to a table changes both numbers.
TEST( TagDictionary, IsAllocatedOnceForAllItsTags )
{
    EXPECT_EQ( tags().size(), 1785u );
    EXPECT_EQ( tags().capacity(), 1785u );
}

TEST( TagDictionary, GroupsStandInBuildOrderWithTheirCountsAndHighestElements )
{
    // Both arrays are walked with the same index, so unequal lengths must stop the test here.
    ASSERT_EQ( std::size( qiv::dcm::GroupTagTables ), std::size( Layout ) );
    for ( std::size_t i = 0; i < std::size( Layout ); ++i )
    {
        const GroupLayout& g = Layout[i];
        SCOPED_TRACE( g.group );
        const qiv::dcm::GroupTagTable& table = qiv::dcm::GroupTagTables[i];
        // Fatal because the inner loop reads g.rows rows of this table and would run past the end
        // of a shorter one.
        ASSERT_EQ( table.size, g.rows );
        uint16_t highest = 0;
        for ( std::size_t j = 0; j < g.rows; ++j )
        {
            // Every row is copied into the dictionary at its group's place.
            const Tag& tag = tags()[g.first + j];
            const qiv::dcm::TagTableEntry& row = table.rows[j];
            EXPECT_EQ( row.group, g.group );
            EXPECT_EQ( tag.group(), row.group );
            EXPECT_EQ( tag.element(), row.element );
            EXPECT_EQ( tag.vr(), row.vr );
            EXPECT_EQ( tag.name(), row.name );
            highest = std::max( highest, row.element );
        }
        EXPECT_EQ( highest, g.highest );
    }
    // The last of the 44 groups has to end exactly where the vector does, so no rows follow the
    // known groups.
    EXPECT_EQ( Layout[43].first + Layout[43].rows, tags().size() );
}

TEST( TagDictionary, EveryGroupButTheItemGroupsOpensWithItsLength )
{
    std::size_t lengths = 0;
    for ( const GroupLayout& g : Layout )
    {
        SCOPED_TRACE( g.group );
        const Tag& first = tags()[g.first];
        const bool items = g.group == 0xFFFC || g.group == 0xFFFE;
        // Comparing with !items tests both directions: an ordinary group must open with a length
        // row, and FFFC and FFFE must not.
        EXPECT_EQ( first.element() == 0 && first.vr() == qiv::dcm::vr::UL && first.name() == "Group Length", !items );
    }
    for ( const Tag& tag : tags() )
    {
        lengths += tag.name() == "Group Length";
    }
    // 44 groups less the two exceptions. Counting over the whole vector also rules out a second
    // length row further inside a group.
    EXPECT_EQ( lengths, 42u );
}

TEST( TagDictionary, RowsAscendWithinGroupsExceptTheTreatmentRecordTail )
{
    for ( const GroupLayout& g : Layout )
    {
        SCOPED_TRACE( g.group );
        std::size_t end = g.first + g.rows;
        // Group 3008 covers positions 1365 to 1442. Its first 66 rows ascend up to 1430, and the
        // 12 rows from 1431 on form a second ascending run, checked here on its own.
        if ( g.group == 0x3008 )
        {
            // (3008,0100) to (3008,013A) stand after (3008,0251); (3008,013C) keeps its place.
            end = 1431;
            EXPECT_EQ( tags()[1430].element(), 0x0251 );
            EXPECT_EQ( tags()[1431].element(), 0x0100 );
            for ( std::size_t p = 1431; p < 1443; ++p )
            {
                EXPECT_GE( tags()[p].element(), 0x0100 );
                EXPECT_LE( tags()[p].element(), 0x013A );
                // The first row of the tail follows 0251 and is lower than it, so the comparison
                // starts with the second.
                if ( p > 1431 )
                {
                    EXPECT_LT( tags()[p - 1].element(), tags()[p].element() );
                }
            }
            const auto c = std::find_if( tags().begin() + 1365, tags().begin() + 1431,
                                         []( const Tag& t ) { return t.element() == 0x013C; } );
            // Must hold before the neighbours are read. The one after c exists because position
            // 1430, the last one searched, holds 0251 and so cannot be the match.
            ASSERT_NE( c, tags().begin() + 1431 );
            EXPECT_EQ( ( c - 1 )->element(), 0x00E0 );
            EXPECT_EQ( ( c + 1 )->element(), 0x0140 );
        }
        // Starts at the second row, so a group with a single row, such as 4000, has nothing to
        // compare.
        for ( std::size_t p = g.first + 1; p < end; ++p )
        {
            EXPECT_LT( tags()[p - 1].element(), tags()[p].element() ) << "position " << p;
        }
    }
    // The file-meta and directory groups come last, so the dictionary is not sorted by group.
    EXPECT_EQ( tags()[1755].group(), 0xFFFE );
    EXPECT_EQ( tags()[1756].group(), 0x0002 );
}

TEST( TagDictionary, HoldsEachTagOnce )
{
    std::set<std::pair<uint16_t, uint16_t>> seen;
    for ( const Tag& tag : tags() )
    {
        // The second member of emplace's result is false when the pair was already in the set, so
        // a repeated tag fails at its second occurrence.
        EXPECT_TRUE( seen.emplace( tag.group(), tag.element() ).second ) << std::hex << tag.group() << "," << tag.element();
    }
}

TEST( TagDictionary, RowsThatKeepTheirOwnVRsAndSpellings )
{
    struct Case
    {
        std::size_t position;
        uint16_t group;
        uint16_t element;
        int32_t vr;
        const char* name;
    };
    namespace vr = qiv::dcm::vr;
    // Fixes absolute positions as well as contents, from the very first row to the last at 1784.
    const Case cases[] = {
        { 0, 0x0008, 0x0000, vr::UL, "Group Length" },
        { 126, 0x0010, 0x0000, vr::UL, "Group Length" },
        { 1752, 0xFFFC, 0xFFFC, vr::OB, "Data Set Trailing Padding" },
        { 1753, 0xFFFE, 0xE000, vr::None, "Item Sequence Item" },
        { 1754, 0xFFFE, 0xE00D, vr::None, "Item Delimitation Item" },
        { 1755, 0xFFFE, 0xE0DD, vr::None, "Sequence Delimitation Item" },
        { 1784, 0x0004, 0x1600, vr::UL, "Number of References" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.position );
        const Tag& tag = tags()[c.position];
        EXPECT_EQ( tag.group(), c.group );
        EXPECT_EQ( tag.element(), c.element );
        EXPECT_EQ( tag.vr(), c.vr );
        EXPECT_EQ( tag.name(), c.name );
    }

    // Names are compared letter by letter, so a respelled table row has to be changed here too.
    // Pixel Data is OB in the dictionary, while the separate PixelDataTag constant is OW.
    expectRows( {
        { 0x0008, 0x0054, vr::AE, "RetrieveAE Title" },
        { 0x0018, 0x101B, vr::LO, "Hardcopy Device Manfuacturer's Model Name" },
        { 0x0028, 0x0106, vr::US, "Smallest Image Pixel Value" },
        { 0x0028, 0x3002, vr::US, "LUT Descriptor" },
        { 0x0040, 0xA160, vr::UT, "Text Value" },
        { 0x5400, 0x1010, vr::OB, "Waveform Data" },
        { 0x7FE0, 0x0010, vr::OB, "Pixel Data" },
    } );
}

TEST( TagDictionary, EnhancedMRRowsEndTheAcquisitionGroup )
{
    // Group 0018 runs up to (0018,9239), then closes with (0018,A001) to (0018,A003).
    EXPECT_EQ( tags()[615].element(), 0x9239 );
    // The element number jumps from 9239 to A001 between neighbours. The group starts at 160 and
    // has 459 rows, which makes 618 its last position.
    EXPECT_EQ( tags()[616].element(), 0xA001 );
    EXPECT_EQ( tags()[617].element(), 0xA002 );
    EXPECT_EQ( tags()[618].element(), 0xA003 );
}

TEST( TagDictionary, OnlyTextValueIsUnlimitedTextAndNoRowIsUnknown )
{
    std::vector<std::pair<uint16_t, uint16_t>> ut;
    for ( const Tag& tag : tags() )
    {
        // The two bounds rely on the VR codes being numbers that run from None up to UT.
        EXPECT_GE( tag.vr(), qiv::dcm::vr::None );
        EXPECT_LE( tag.vr(), qiv::dcm::vr::UT );
        EXPECT_NE( tag.vr(), qiv::dcm::vr::UN );
        // Holds in both directions: each FFFE row has no VR, and a row of another group must have
        // one.
        EXPECT_EQ( tag.vr() == qiv::dcm::vr::None, tag.group() == 0xFFFE );
        if ( tag.vr() == qiv::dcm::vr::UT )
        {
            ut.emplace_back( tag.group(), tag.element() );
        }
    }
    // Comparing the whole list shows that (0040,A160) is present and that no other row uses UT.
    EXPECT_EQ( ut, ( std::vector<std::pair<uint16_t, uint16_t>>{ { 0x0040, 0xA160 } } ) );
}

// A spot check by tag instead of position, so these rows may move within the dictionary without
// failing here.
TEST( TagDictionary, SampleRowsMatchThePublicDictionary )
{
    namespace vr = qiv::dcm::vr;
    expectRows( {
        { 0x0002, 0x0010, vr::UI, "Transfer Syntax UID" },
        { 0x0008, 0x0016, vr::UI, "SOP Class UID" },
        { 0x0008, 0x0020, vr::DA, "Study Date" },
        { 0x0008, 0x0060, vr::CS, "Modality" },
        { 0x0008, 0x0070, vr::LO, "Manufacturer" },
        { 0x0010, 0x0010, vr::PN, "Patient's Name" },
        { 0x0010, 0x0030, vr::DA, "Patient's Birth Date" },
        { 0x0010, 0x0040, vr::CS, "Patient's Sex" },
        { 0x0018, 0x0050, vr::DS, "Slice Thickness" },
        { 0x0018, 0x0087, vr::DS, "Magnetic Field Strength" },
        { 0x0018, 0x0088, vr::DS, "Spacing Between Slices" },
        { 0x0018, 0x1030, vr::LO, "Protocol Name" },
        { 0x0018, 0x9005, vr::SH, "Pulse Sequence Name" },
        { 0x0020, 0x000D, vr::UI, "Study Instance UID" },
        { 0x0020, 0x0013, vr::IS, "Instance Number" },
        { 0x0020, 0x0032, vr::DS, "Image Position (Patient)" },
        { 0x0020, 0x0037, vr::DS, "Image Orientation (Patient)" },
        { 0x0028, 0x0002, vr::US, "Samples per Pixel" },
        { 0x0028, 0x0004, vr::CS, "Photometric Interpretation" },
        { 0x0028, 0x0010, vr::US, "Rows" },
        { 0x0028, 0x0011, vr::US, "Columns" },
        { 0x0028, 0x0030, vr::DS, "Pixel Spacing" },
        { 0x0028, 0x0100, vr::US, "Bits Allocated" },
        { 0x0028, 0x1050, vr::DS, "Window Center" },
        { 0x0028, 0x1052, vr::DS, "Rescale Intercept" },
        { 0x0040, 0xA040, vr::CS, "Value Type" },
        { 0x0054, 0x0081, vr::US, "Number of Slices" },
        { 0x3006, 0x0020, vr::SQ, "Structure Set ROI Sequence" },
        { 0x300A, 0x00B0, vr::SQ, "Beam Sequence" },
    } );
}

// The constant stands apart from the dictionary's row for the same tag, which has the VR OB and a
// name. Code that swaps one for the other changes both.
TEST( PixelDataTag, IsOtherWordWithoutName )
{
    EXPECT_EQ( qiv::dcm::PixelDataTag.group(), 0x7FE0 );
    EXPECT_EQ( qiv::dcm::PixelDataTag.element(), 0x0010 );
    EXPECT_EQ( qiv::dcm::PixelDataTag.vr(), qiv::dcm::vr::OW );
    EXPECT_TRUE( qiv::dcm::PixelDataTag.name().empty() );
    // Copying a constant tag has to carry over its group and VR.
    const Tag copy( qiv::dcm::PixelDataTag );
    EXPECT_EQ( copy.group(), 0x7FE0 );
    EXPECT_EQ( copy.vr(), qiv::dcm::vr::OW );
}

} // namespace
