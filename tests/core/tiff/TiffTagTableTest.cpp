/*
 * Pins the contents of a table that pairs TIFF tag numbers with short descriptions, and of a
 * companion list of field type names. One test fixes which tags are present and in what order, the
 * next the wording of chosen rows and the style of the rest, and the third that descriptions do
 * not repeat. Each walks the table afresh, so a new row has to satisfy all three.
 */
#include "core/tiff/TiffTagTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using qiv::TiffTagTable;

TEST( TiffTagTable, HoldsTheTagsInAscendingOrder )
{
    // TIFF 6.0 from 254 to 341, ColorResponseUnit, and the fax, sub-IFD and JPEG-table extensions.
    const std::vector<uint16_t> expected = {
        254, 255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 269, 270, 271, 272, 273, 274, 277, 278, 279, 280, 281,
        282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 296, 297, 300, 301, 305, 306, 315, 316, 317,
        318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 330, 332, 333, 334, 336, 337, 338, 339, 340, 341, 347,
    };
    std::vector<uint16_t> tags;
    for ( const qiv::TiffTagTableEntry& row : TiffTagTable )
    {
        tags.push_back( row.tag );
    }
    EXPECT_EQ( tags, expected );

    // A failed EXPECT_EQ does not end the test, so after a mismatch this loop still names each gap
    // number that has wrongly gained a row.
    const std::set<uint16_t> present( tags.begin(), tags.end() );
    for ( uint16_t absent : { 260, 261, 267, 268, 275, 276, 294, 295, 298, 299, 302, 303, 304, 307, 308, 309, 310,
                              311, 312, 313, 314, 329, 331, 335, 342, 343, 344, 345, 346 } )
    {
        EXPECT_EQ( present.count( absent ), 0u ) << absent;
    }
}

TEST( TiffTagTable, FixedRowsKeepTheirText )
{
    const std::map<uint16_t, std::string> fixed = {
        { 254, "subfile data descriptor" },   { 256, "image width in pixels" },
        { 273, "offsets to data strips" },    { 279, "bytes counts for strips" },
        { 292, "32 flag bits" },              { 293, "32 flag bits" },
        { 305, "name & release" },            { 320, "RGB map for pallette image" },
        { 322, "rows/data tile" },            { 323, "cols/data tile" },
        { 336, "dot range" },                 { 340, "variable MinSampleValue" },
        { 341, "variable MaxSampleValue" },   { 347, "JPEG table stream" },
    };
    // The loop visits only rows that exist, so a fixed tag missing from the table would go
    // unnoticed without this count.
    std::size_t seen = 0;
    for ( const qiv::TiffTagTableEntry& row : TiffTagTable )
    {
        const auto it = fixed.find( row.tag );
        if ( it == fixed.end() )
        {
            // The others are short lower-case phrases.
            SCOPED_TRACE( row.tag );
            EXPECT_FALSE( row.description.empty() );
            EXPECT_LE( row.description.size(), 40u );
            for ( char c : row.description )
            {
                // The cast is needed because std::isupper is undefined for negative values other
                // than EOF, which a plain char may hold.
                EXPECT_FALSE( std::isupper( static_cast<unsigned char>( c ) ) ) << row.description;
            }
            continue;
        }
        EXPECT_EQ( row.description, it->second ) << row.tag;
        ++seen;
    }
    EXPECT_EQ( seen, fixed.size() );
}

TEST( TiffTagTable, OnlyTheTwoFaxOptionTagsShareADescription )
{
    std::map<std::string, std::vector<uint16_t>> by_text;
    for ( const qiv::TiffTagTableEntry& row : TiffTagTable )
    {
        // Tags are collected in table order, so the comparison with 292, 293 below depends on
        // order too.
        by_text[row.description].push_back( row.tag );
    }
    for ( const auto& [text, tags] : by_text )
    {
        if ( text == "32 flag bits" )
        {
            EXPECT_EQ( tags, ( std::vector<uint16_t>{ 292, 293 } ) );
        }
        else
        {
            EXPECT_EQ( tags.size(), 1u ) << text;
        }
    }
}

TEST( TiffDataTypeNames, NameTheFieldTypesInNumericOrder )
{
    // A name's index is its TIFF field type code: "NoType" fills 0, "Short" sits at 3 and "Double"
    // at 12. A name inserted in the middle would shift those after it.
    const std::vector<std::string> names( std::begin( qiv::TiffDataTypeNames ), std::end( qiv::TiffDataTypeNames ) );
    EXPECT_EQ( names, ( std::vector<std::string>{ "NoType", "Byte", "Ascii", "Short", "Long", "Rational", "SByte",
                                                  "Undefined", "SShort", "SLong", "SRational", "Float", "Double" } ) );
}

} // namespace
