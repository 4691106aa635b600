/*
 * Loads a transfer function from a QIVML document into point lists or tables, and writes it back.
 * Reading settles the resolution first, because the later steps size their tables from it, then
 * chooses one of two layouts: a colour map and an opacity map together, or rows of four numbers
 * from a named file or the element's own text. Writing builds the element tree from parent to
 * child, preferring points over a table for each map, and saves the document last. Errors are
 * reported where they occur and end the operation with false.
 */
#include "core/qivml/QIVMLTransferFunction.h"

#include "core/qivml/ByteValue.h"
#include "core/qivml/ColorMapTag.h"
#include "core/qivml/ColorMapValueTag.h"
#include "core/qivml/DataArrayTag.h"
#include "core/qivml/OpacityMapTag.h"
#include "core/qivml/OpacityMapValueTag.h"
#include "core/qivml/RootDocument.h"
#include "core/qivml/SetDataPlacement.h"
#include "core/qivml/TransferFunctionTag.h"
#include "core/utility/File.h"
#include "core/utility/Message.h"
#include "core/utility/Tokenizer.h"
#include "core/xml/FileText.h"
#include "core/xml/XMLDocument.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

namespace
{

// Used by readRows, which has no tag object at hand to ask for the element name.
const char* const TransferFunctionName = "TransferFunction";

// An opacity as atof reads it; beyond the float range it gives the infinity it rounds to.
float Real( const std::string& text )
{
    // The range tests come before the cast because converting a double outside the float range is
    // undefined: 1e39 returns infinity here and never reaches the cast.
    const double value = std::atof( text.c_str() );
    if ( value > FLT_MAX ) return HUGE_VALF;
    if ( value < -FLT_MAX ) return -HUGE_VALF;
    return static_cast<float>( value );
}


} // end of namespace

namespace qiv
{

// Placement starts as inline and reading does not change it, so a function loaded from external
// arrays is written inline unless setDataPlacement is called first. The outcome of the read is
// kept in m_is_success, as a constructor cannot return it.
QIVMLTransferFunction::QIVMLTransferFunction( const std::string& filename ):
    m_data_placement( qivml::Inline ), m_resolution( 0 ), m_min_value( 0.0f ), m_max_value( 0.0f )
{
    m_is_success = this->read( filename );
}

const char* QIVMLTransferFunction::className() const
{
    return "qiv::QIVMLTransferFunction";
}

QIVMLTransferFunction::~QIVMLTransferFunction() {}

bool QIVMLTransferFunction::read( const std::string& filename )
{
    // Recorded before anything can fail, so the name is set even after an unsuccessful read.
    m_file_name = filename;

    XMLDocument document;
    if ( !qivml::ReadRootDocument( filename, &document, &m_root_tag, QIV_MESSAGE_SITE ) ) return false;

    qivml::TransferFunctionTag transfer_function_tag;
    if ( !transfer_function_tag.read( m_root_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", transfer_function_tag.name().c_str() );
        return false;
    }
    if ( !transfer_function_tag.hasResolution() )
    {
        QIV_ERROR( "'resolution' is not specified in <%s>.", transfer_function_tag.name().c_str() );
        return false;
    }
    // Bounded like every table resolution: a larger one only asks for memory (a negative one reads
    // as a huge count).
    if ( transfer_function_tag.resolution() > MaxResolution )
    {
        QIV_ERROR( "'resolution' is negative or too large in <%s>.", transfer_function_tag.name().c_str() );
        return false;
    }
    // Stored only after the bound check, which keeps the later products small: at most 65536 * 3 =
    // 196608 colour bytes and 65536 * 4 = 262144 row values.
    m_resolution = transfer_function_tag.resolution();
    // Each end of the range is optional by itself; a missing one leaves the member as it was, 0
    // after construction.
    if ( transfer_function_tag.hasMinValue() ) m_min_value = transfer_function_tag.minValue();
    if ( transfer_function_tag.hasMaxValue() ) m_max_value = transfer_function_tag.maxValue();

    const TiXmlNode* node = transfer_function_tag.node();
    qivml::ColorMapTag color_map_tag;
    qivml::OpacityMapTag opacity_map_tag;
    // Both maps are looked up before either is read, because the pair decides the layout: both
    // present are read as maps, one alone is an error, and none means the values come as rows.
    const bool has_color_map = color_map_tag.isExisted( node );
    const bool has_opacity_map = opacity_map_tag.isExisted( node );

    if ( has_color_map && has_opacity_map )
    {
        return this->readColorMap( node ) && this->readOpacityMap( node );
    }
    if ( has_color_map )
    {
        QIV_ERROR( "Cannot find <%s>.", opacity_map_tag.name().c_str() );
        return false;
    }
    if ( has_opacity_map )
    {
        QIV_ERROR( "Cannot find <%s>.", color_map_tag.name().c_str() );
        return false;
    }

    // Reached only without map elements. A file name takes precedence over text inside the
    // element, which is then not looked at.
    if ( transfer_function_tag.hasFile() )
    {
        // Taken as written: a relative name is relative to the working directory.
        const std::string& rows = transfer_function_tag.file();
        std::string text;
        const FileText::Status status = FileText::Load( rows, &text );
        if ( status == FileText::NoMemory )
        {
            QIV_ERROR( "Cannot allocate memory for %s.", rows.c_str() );
            return false;
        }
        if ( status != FileText::Read )
        {
            QIV_ERROR( "Cannot open %s.", rows.c_str() );
            return false;
        }
        // Rows in a file are split at any of the six standard white-space characters, while rows
        // inside the element, below, are split at spaces and newlines only.
        return this->readRows( text, " \t\n\r\f\v" );
    }

    // The rows must be the very first child: an element without children, or one that starts with
    // a comment or another element, is refused even if text follows.
    const TiXmlNode* first = node->FirstChild();
    if ( !first || !first->ToText() )
    {
        QIV_ERROR( "No values in <%s>", transfer_function_tag.name().c_str() );
        return false;
    }
    return this->readRows( first->ValueStr(), " \n" );
}

// Fills either m_color_points or m_colors from the colour map. If there is at least one point
// element, the points are used and a data array beside them is ignored.
bool QIVMLTransferFunction::readColorMap( const TiXmlNode* transfer_function )
{
    qivml::ColorMapTag color_map_tag;
    if ( !color_map_tag.read( transfer_function ) )
    {
        QIV_ERROR( "Cannot read <%s>.", color_map_tag.name().c_str() );
        return false;
    }
    const TiXmlNode* color_map = color_map_tag.node();

    qivml::ColorMapValueTag point_tag;
    if ( point_tag.isExisted( color_map ) )
    {
        const char* name = point_tag.name().c_str();
        // Visits the siblings with the point's name in document order, so the list keeps the order
        // of the file; no sorting takes place here.
        for ( const TiXmlNode* child = color_map->FirstChild( name ); child; child = child->NextSibling( name ) )
        {
            // A point without all its attributes fails the file: it must not take the previous one's.
            if ( !point_tag.read( child->ToElement() ) )
            {
                QIV_ERROR( "Cannot read <%s>.", point_tag.name().c_str() );
                return false;
            }
            m_color_points.push_back( ColorMap::Point{ point_tag.value(), point_tag.color() } );
        }
        return true;
    }

    qivml::DataArrayTag data_array;
    // An empty table needs no element: the writer leaves it out.
    if ( m_resolution == 0 && !data_array.isExisted( color_map ) )
    {
        m_colors.release();
        return true;
    }
    // Three bytes per entry: a resolution of 256 asks for 768 values.
    if ( !data_array.read<unsigned char>( color_map, static_cast<size_t>( m_resolution * 3 ), &m_colors ) )
    {
        QIV_ERROR( "Cannot read <%s> for <%s>.", data_array.name().c_str(), color_map_tag.name().c_str() );
        return false;
    }
    return true;
}

// Works like readColorMap, with the same precedence of points over a table, but its table holds
// one float per entry, so a resolution of 256 asks for 256 values.
bool QIVMLTransferFunction::readOpacityMap( const TiXmlNode* transfer_function )
{
    qivml::OpacityMapTag opacity_map_tag;
    if ( !opacity_map_tag.read( transfer_function ) )
    {
        QIV_ERROR( "Cannot read <%s>.", opacity_map_tag.name().c_str() );
        return false;
    }
    const TiXmlNode* opacity_map = opacity_map_tag.node();

    qivml::OpacityMapValueTag point_tag;
    if ( point_tag.isExisted( opacity_map ) )
    {
        const char* name = point_tag.name().c_str();
        for ( const TiXmlNode* child = opacity_map->FirstChild( name ); child; child = child->NextSibling( name ) )
        {
            if ( !point_tag.read( child->ToElement() ) )
            {
                QIV_ERROR( "Cannot read <%s>.", point_tag.name().c_str() );
                return false;
            }
            m_opacity_points.push_back( OpacityMap::Point{ point_tag.value(), point_tag.opacity() } );
        }
        return true;
    }

    qivml::DataArrayTag data_array;
    // As with the colours, a resolution of 0 accepts a missing array and releases the old table;
    // with any other resolution the array has to be read.
    if ( m_resolution == 0 && !data_array.isExisted( opacity_map ) )
    {
        m_opacities.release();
        return true;
    }
    if ( !data_array.read<float>( opacity_map, static_cast<size_t>( m_resolution ), &m_opacities ) )
    {
        QIV_ERROR( "Cannot read <%s> for <%s>.", data_array.name().c_str(), opacity_map_tag.name().c_str() );
        return false;
    }
    return true;
}

// Rows of opacity, red, green and blue, one per table entry. Rows missing at the end fail the read
// rather than leave entries that the file never gave.
bool QIVMLTransferFunction::readRows( const std::string& text, const char* delimiters )
{
    // The first pass only counts, so short input fails before either table is touched. A
    // resolution of 256 needs 1024 values; counting stops there, and surplus values are ignored.
    const uint64_t needed = m_resolution * 4;
    uint64_t given = 0;
    Tokenizer counter( text, delimiters );
    while ( given < needed && !counter.isLast() )
    {
        counter.token();
        ++given;
    }
    if ( given < needed )
    {
        QIV_ERROR( "Only %" PRIu64 " of %" PRIu64 " values are given in <%s>.", given, needed, TransferFunctionName );
        return false;
    }

    float* opacities = m_opacities.allocate( m_resolution );
    unsigned char* colors = m_colors.allocate( m_resolution * 3 );
    // A fresh tokenizer starts again at the first value. It must use the same text and delimiters
    // as the counter, since the count is what guarantees four tokens for each pass of the loop.
    Tokenizer tokenizer( text, delimiters );
    for ( uint64_t i = 0; i < m_resolution; ++i )
    {
        // Each token() call consumes one value, so these four statements must stay in the order
        // opacity, red, green, blue. Entry 2 takes values 8 to 11 and fills opacities[2] and
        // colors[6] to colors[8].
        opacities[i] = Real( tokenizer.token() );
        colors[3 * i] = qivml::ByteValue( tokenizer.token() );
        colors[3 * i + 1] = qivml::ByteValue( tokenizer.token() );
        colors[3 * i + 2] = qivml::ByteValue( tokenizer.token() );
    }
    return true;
}

bool QIVMLTransferFunction::write( const std::string& filename )
{
    m_file_name = filename;
    // External array files are resolved against the folder of the document.
    const std::string directory = File( filename ).pathName();

    XMLDocument document;
    qivml::QIVMLTag root_tag;
    if ( !qivml::BeginRootDocument( " Generated by qiv::QIVMLTransferFunction::write() ", &document, &root_tag, QIV_MESSAGE_SITE ) ) return false;

    qivml::TransferFunctionTag transfer_function_tag;
    transfer_function_tag.setResolution( m_resolution );
    // The range is left out only when both ends are within 1e-6 of zero, matching the reader's
    // convention that 0 to 0 means none. A range of 0 to 1 is written with both ends.
    if ( !( std::fabs( m_min_value ) < 1.0e-6f && std::fabs( m_max_value ) < 1.0e-6f ) )
    {
        transfer_function_tag.setRange( m_min_value, m_max_value );
    }
    // Must precede the maps, which are inserted under this tag's node.
    if ( !transfer_function_tag.write( root_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", transfer_function_tag.name().c_str() );
        return false;
    }

    qivml::ColorMapTag color_map_tag;
    if ( !color_map_tag.write( transfer_function_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", color_map_tag.name().c_str() );
        return false;
    }
    // Points win if both forms are held; the table is then not written.
    if ( !m_color_points.empty() )
    {
        for ( const ColorMap::Point& point : m_color_points )
        {
            qivml::ColorMapValueTag point_tag;
            point_tag.setValue( point.value, point.color );
            if ( !point_tag.write( color_map_tag.node() ) )
            {
                QIV_ERROR( "Cannot write <%s>.", color_map_tag.name().c_str() );
                return false;
            }
        }
    }
    else
    {
        qivml::DataArrayTag data_array;
        // The suffixes "cmap" here and "omap" below tell the two external files of one document
        // apart.
        qivml::SetDataPlacement( &data_array, m_data_placement, filename, "cmap" );
        if ( !data_array.write<unsigned char>( color_map_tag.node(), m_colors, directory ) )
        {
            QIV_ERROR( "Cannot write <%s> for <%s>.", data_array.name().c_str(), color_map_tag.name().c_str() );
            return false;
        }
    }

    qivml::OpacityMapTag opacity_map_tag;
    if ( !opacity_map_tag.write( transfer_function_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", opacity_map_tag.name().c_str() );
        return false;
    }
    if ( !m_opacity_points.empty() )
    {
        for ( const OpacityMap::Point& point : m_opacity_points )
        {
            qivml::OpacityMapValueTag point_tag;
            point_tag.setValue( point.value, point.opacity );
            if ( !point_tag.write( opacity_map_tag.node() ) )
            {
                QIV_ERROR( "Cannot write <%s>.", opacity_map_tag.name().c_str() );
                return false;
            }
        }
    }
    else
    {
        qivml::DataArrayTag data_array;
        qivml::SetDataPlacement( &data_array, m_data_placement, filename, "omap" );
        if ( !data_array.write<float>( opacity_map_tag.node(), m_opacities, directory ) )
        {
            QIV_ERROR( "Cannot write <%s> for <%s>.", data_array.name().c_str(), opacity_map_tag.name().c_str() );
            return false;
        }
    }

    // The tree reaches the named file only here, so a failure in any step above returns without
    // writing the document.
    return document.write( filename );
}

} // end of namespace qiv
