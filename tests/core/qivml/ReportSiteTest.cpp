/*
 * Makes reading and writing steps of the QIVML tags and file classes fail on purpose and checks
 * what they print to stderr. One table drives it: each case runs a single operation that must
 * return false, then the captured text must hold the message, the source file and the function of
 * the class that was called. The inputs are a small parsed document whose elements lack
 * attributes, a file with the wrong root, a path that does not exist, and null nodes for failed
 * insertions.
 */
#include "QivmlTestDirectory.h"

#include "core/qivml/ColorMapTag.h"
#include "core/qivml/ColorMapValueTag.h"
#include "core/qivml/ConnectionTag.h"
#include "core/qivml/CoordTag.h"
#include "core/qivml/NodeTag.h"
#include "core/qivml/ObjectTag.h"
#include "core/qivml/OpacityMapTag.h"
#include "core/qivml/OpacityMapValueTag.h"
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "core/qivml/QIVMLTransferFunction.h"
#include "core/qivml/TransferFunctionTag.h"
#include "core/qivml/ValueTag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Adds nothing to the scratch directory fixture; its name becomes the suite name, which is also
// part of the directory's name.
class ReportSiteTest : public QivmlTestDirectory
{
};

// Shared reading and writing steps report in the name of the element or format that called them:
// the message names that class's own source file and operation, never the helper's.
TEST_F( ReportSiteTest, MessagesNameTheCallingOperation )
{
    // Serves both kinds of failing read. Maps has no ColorMap, OpacityMap, Coord, Node or
    // TransferFunction child, and its two points lack g and a. Passing the document itself makes
    // the OpacityMapValue search fail, because that element is a child of Maps and not of the
    // document.
    TiXmlDocument document;
    document.Parse( "<Maps><ColorMapValue s=\"1\" r=\"2\" b=\"3\" /><OpacityMapValue s=\"1\" /></Maps>" );
    const TiXmlNode* maps = document.FirstChild( "Maps" );
    // Well-formed XML with a root other than QIVML, so the file opens and the failure comes from
    // the search for the root.
    put( "other.xml", "<?xml version=\"1.0\" ?>\n<Other/>\n" );
    const std::string other = path( "other.xml" );

    // label only marks the case in the trace. run performs the operation and returns its success;
    // message, file and function must all appear in what it prints.
    struct Case
    {
        const char* label;
        std::function<bool()> run;
        const char* message;
        const char* file;
        const char* function;
    };
    // The lambdas capture by reference, so document, maps and other have to stay alive until the
    // loop below has run them.
    const Case cases[] = {
        { "colour map find", [&] { return qiv::qivml::ColorMapTag().read( maps ); }, "Cannot find <ColorMap>.",
          "core/qivml/ColorMapTag.cpp (", "qiv::qivml::ColorMapTag::read(" },
        { "opacity map find", [&] { return qiv::qivml::OpacityMapTag().read( maps ); }, "Cannot find <OpacityMap>.",
          "core/qivml/OpacityMapTag.cpp (", "qiv::qivml::OpacityMapTag::read(" },
        { "coord find", [&] { return qiv::qivml::CoordTag().read( maps ); }, "Cannot find <Coord>.",
          "core/qivml/CoordTag.cpp (", "qiv::qivml::CoordTag::read(" },
        { "connection insert", [&] { return qiv::qivml::ConnectionTag().write( nullptr ); },
          "Cannot insert <Connection>.", "core/qivml/ConnectionTag.cpp (", "qiv::qivml::ConnectionTag::write(" },
        { "colour point attribute", [&] { return qiv::qivml::ColorMapValueTag().read( maps ); },
          "'g' is not specified in <ColorMapValue>.", "core/qivml/ColorMapValueTag.cpp (",
          "qiv::qivml::ColorMapValueTag::read(" },
        { "colour point insert", [&] { return qiv::qivml::ColorMapValueTag().write( nullptr ); },
          "Cannot insert <ColorMapValue>.", "core/qivml/ColorMapValueTag.cpp (",
          "qiv::qivml::ColorMapValueTag::write(" },
        { "opacity point attribute", [&] { return qiv::qivml::OpacityMapValueTag().read( maps ); },
          "'a' is not specified in <OpacityMapValue>.", "core/qivml/OpacityMapValueTag.cpp (",
          "qiv::qivml::OpacityMapValueTag::read(" },
        { "opacity point find", [&] { return qiv::qivml::OpacityMapValueTag().read( &document ); },
          "Cannot find <OpacityMapValue>.", "core/qivml/OpacityMapValueTag.cpp (",
          "qiv::qivml::OpacityMapValueTag::read(" },
        { "node find", [&] { return qiv::qivml::NodeTag().read( maps ); }, "Cannot find <Node>.",
          "core/qivml/NodeTag.cpp (", "qiv::qivml::NodeTag::read(" },
        { "transfer function element find", [&] { return qiv::qivml::TransferFunctionTag().read( maps ); },
          "Cannot find <TransferFunction>.", "core/qivml/TransferFunctionTag.cpp (",
          "qiv::qivml::TransferFunctionTag::read(" },
        { "value attribute", [&] { return qiv::qivml::ValueTag().write( &document ); },
          "'veclen' is not specified in <Value>.", "core/qivml/ValueTag.cpp (", "qiv::qivml::ValueTag::write(" },
        { "object insert", [&] {
              // With a type set, write( nullptr ) gets as far as the insertion, and that is the
              // failure expected here.
              qiv::qivml::ObjectTag tag;
              tag.setType( "UnstructuredVolumeObject" );
              return tag.write( nullptr );
          },
          "Cannot insert <Object>.", "core/qivml/ObjectTag.cpp (", "qiv::qivml::ObjectTag::write(" },
        { "transfer function file", [&] { return qiv::QIVMLTransferFunction( path( "none.xml" ) ).succeeded(); },
          "Failed to open file.", "core/qivml/QIVMLTransferFunction.cpp (", "qiv::QIVMLTransferFunction::read(" },
        { "transfer function root", [&] { return qiv::QIVMLTransferFunction( other ).succeeded(); },
          "Cannot read <QIVML>.", "core/qivml/QIVMLTransferFunction.cpp (", "qiv::QIVMLTransferFunction::read(" },
        { "volume root", [&] { return qiv::QIVMLObjectUnstructuredVolume().read( other ); }, "Cannot read <QIVML>.",
          "core/qivml/QIVMLObjectUnstructuredVolume.cpp (", "qiv::QIVMLObjectUnstructuredVolume::read(" },
    };
    for ( const Case& c : cases )
    {
        SCOPED_TRACE( c.label );
        ::testing::internal::CaptureStderr();
        // The operation runs here, not when the table is built, so its output falls inside the
        // capture.
        EXPECT_FALSE( c.run() );
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE( std::string::npos, err.find( c.message ) ) << err;
        EXPECT_NE( std::string::npos, err.find( c.file ) ) << err;
        EXPECT_NE( std::string::npos, err.find( c.function ) ) << err;
        // The checks above would still pass if a report named the helper as well as the caller;
        // these two rule that out.
        EXPECT_EQ( std::string::npos, err.find( "ElementTag" ) ) << err;
        EXPECT_EQ( std::string::npos, err.find( "RootDocument" ) ) << err;
    }
}

} // end of namespace
