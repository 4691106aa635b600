/*
 * Checks the ordered map from two-letter DICOM codes to VR values against literal expectations and
 * against the tables VRTable, VRCodeNames and VRDescriptions. The tests share the one global
 * dictionary and only read it, so they can run in any order. A VR's number doubles as the row
 * index into those tables, and its encoding and element type index the name tables, so renumbering
 * or reordering one side breaks the link that these tests hold together.
 */
#include "core/dicom/VRDictionary.h"

#include <gtest/gtest.h>

#include <iterator>

#include <string>
#include <vector>

namespace
{

using qiv::dcm::TheVRDictionary;
using qiv::dcm::VR;

TEST( VRDictionary, HoldsEveryTableCodeInByteOrder )
{
    // FD sorts before FL and UN before US whatever their VR numbers.
    const std::vector<std::string> expected = { "", "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT",
                                                "OB", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "US" };
    std::vector<std::string> codes;
    for ( const auto& entry : TheVRDictionary.entries() )
    {
        codes.push_back( entry.first );
    }
    EXPECT_EQ( codes, expected );
}

TEST( VRDictionary, EntriesCarryTheirRowValues )
{
    struct Case
    {
        const char* code;
        int32_t number;
        int32_t encoding;
        int32_t element_type;
    };
    // The last two columns read through the name tables: "FL" has encoding 2, "Explicit", and
    // element type 6, "float", while "AT" has type 3, "unsigned int".
    const Case cases[] = {
        { "", 0, 0, 8 },   { "AE", 1, 2, 8 },  { "AT", 3, 2, 3 },  { "DA", 5, 2, 8 },  { "FL", 8, 2, 6 },
        { "FD", 9, 2, 7 }, { "OB", 13, 3, 9 }, { "OW", 14, 3, 9 }, { "SL", 17, 2, 2 }, { "SQ", 18, 3, 9 },
        { "SS", 19, 2, 4 }, { "UL", 23, 2, 3 }, { "US", 24, 2, 5 }, { "UN", 25, 3, 9 },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.code );
        const auto it = TheVRDictionary.entries().find( c.code );
        // This must stop the test, because the lines below dereference the iterator.
        ASSERT_NE( it, TheVRDictionary.entries().end() );
        EXPECT_EQ( it->second.number(), c.number );
        EXPECT_EQ( it->second.encoding(), c.encoding );
        EXPECT_EQ( it->second.elementType(), c.element_type );
    }
}

TEST( VRDictionary, AgreesWithTheTablesItWasBuiltFrom )
{
    ASSERT_EQ( TheVRDictionary.entries().size(), 26u );
    for ( const auto& [code, vr] : TheVRDictionary.entries() )
    {
        SCOPED_TRACE( code );
        // The number is signed and is about to index VRTable, so both bounds must hold before the
        // row is read.
        ASSERT_GE( vr.number(), 0 );
        ASSERT_LE( vr.number(), 25 );
        const qiv::dcm::VRTableEntry& row = qiv::dcm::VRTable[vr.number()];
        EXPECT_EQ( row.code, code );
        EXPECT_EQ( row.number, vr.number() );
        EXPECT_EQ( row.encoding, vr.encoding() );
        EXPECT_EQ( row.element_type, vr.elementType() );
        EXPECT_EQ( vr.reserved(), 0 );
        // Number 25 belongs to "UN", which VRCodeNames does not contain, so the comparison ends at
        // 24.
        if ( vr.number() < 25 )
        {
            EXPECT_EQ( qiv::dcm::VRCodeNames[vr.number()], code );
        }
        // Only the VRs whose explicit elements carry reserved bytes and a 32-bit length are custom;
        // nothing in the dictionary is implicit.
        const bool custom = code == "OB" || code == "OW" || code == "SQ" || code == "UN";
        // Traced: the empty code gives 0, "OB" gives 3 and "AE" gives 2. A result of 1 would mean
        // implicit.
        EXPECT_EQ( vr.encoding(), code.empty() ? 0 : custom ? 3 : 2 );
    }
}

TEST( VRDictionary, UTIsNamedOnlyByItsDescription )
{
    EXPECT_EQ( TheVRDictionary.entries().count( "UT" ), 0u );
    for ( const std::string& code : qiv::dcm::VRCodeNames )
    {
        EXPECT_NE( code, "UT" );
        EXPECT_NE( code, "UN" );
    }
    // Descriptions run one past the dictionary's highest number, 25, so no entry's number leads to
    // index 26.
    EXPECT_EQ( qiv::dcm::VRDescriptions[25], "Unknown (*)" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[26], "Unlimited Text (*)" );
}

TEST( VRDictionary, NameTablesKeepTheirSpellings )
{
    EXPECT_EQ( qiv::dcm::VRDescriptions[0], "None" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[5], "Data (8 bytes fixed)" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[8], "Floating Point Single (4 bytes fixed)" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[15], "Person Name (64 chars max. per component group)" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[17], "Singled Long (4 bytes fixed)" );
    EXPECT_EQ( qiv::dcm::VRDescriptions[24], "Unsigned short (2 bytes fixed)" );
    // Copying into a vector makes the comparison cover the length and order too, and order matters
    // because the position is the stored number.
    const std::vector<std::string> encodings( std::begin( qiv::dcm::VREncodingNames ),
                                              std::end( qiv::dcm::VREncodingNames ) );
    EXPECT_EQ( encodings, ( std::vector<std::string>{ "Unknown", "Implicit", "Explicit", "Explicit (custum)" } ) );
    const std::vector<std::string> types( std::begin( qiv::dcm::ElementTypeNames ), std::end( qiv::dcm::ElementTypeNames ) );
    EXPECT_EQ( types, ( std::vector<std::string>{ "char", "unsigned char", "int", "unsigned int", "short",
                                                  "unsigned short", "float", "double", "string", "other" } ) );
}

// A default VR differs from the dictionary's entry for the empty code: both have number 0 and type
// 8, but the default has encoding 1 where the entry has 0.
TEST( VR, DefaultIsImplicitStringWithoutNumberAndCopiesKeepAllFields )
{
    const VR none;
    EXPECT_EQ( none.number(), 0 );
    EXPECT_EQ( none.encoding(), 1 );
    EXPECT_EQ( none.elementType(), 8 );
    EXPECT_EQ( none.reserved(), 0 );

    const VR us( 24, 2, 5 );
    VR copy( us );
    EXPECT_EQ( copy.number(), 24 );
    EXPECT_EQ( copy.encoding(), 2 );
    EXPECT_EQ( copy.elementType(), 5 );
    // Assigning over 24, 2, 5 shows that no field of the old value survives.
    copy = none;
    EXPECT_EQ( copy.number(), 0 );
    EXPECT_EQ( copy.encoding(), 1 );
    EXPECT_EQ( copy.elementType(), 8 );
    EXPECT_EQ( copy.reserved(), 0 );
}

} // namespace
