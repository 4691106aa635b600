/*
 * Reads and writes an unstructured volume by walking a fixed tree of elements: root, object,
 * volume, then the nodes with their values and coordinates, then the cells with their connections.
 * Both directions visit that tree in the same order, parent before child, since each tag is looked
 * up or inserted under its parent's node(). The Steps parameter supplies the array element, its
 * transfer and the connections per cell, while the volume's members hold the data in between.
 * Reading turns the counts into array lengths through the two helpers first, so no array is
 * requested with a wrapped length. The first failure prints a message and returns false.
 */
#ifndef QIV_QIVML_UNSTRUCTURED_VOLUME_DOCUMENT_H
#define QIV_QIVML_UNSTRUCTURED_VOLUME_DOCUMENT_H

#include "core/numeric/IndexScan.h"
#include "core/qivml/CellTag.h"
#include "core/qivml/ConnectionTag.h"
#include "core/qivml/CoordTag.h"
#include "core/qivml/NodeTag.h"
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "core/qivml/RootDocument.h"
#include "core/qivml/SetDataPlacement.h"
#include "core/qivml/UnstructuredVolumeObjectTag.h"
#include "core/qivml/ValueTag.h"
#include "core/utility/File.h"
#include "core/xml/XMLDocument.h"

#include <cinttypes>

// The steps of reading and writing an unstructured-volume document, for the formats that run them
// with their own data-array element and cell table. Steps gives
//   ArrayTag                                         the DataArray element class
//   NodesPerCell( cell type text )                   connections per cell
//   Read( site, tag, parent, n, array )              n values of the element under parent into array
//   Write( tag, parent, array, directory )           the element with the array under parent

namespace qiv
{

namespace unstructured_volume_document
{

// A count read from a file is sign-extended: anything above the signed range was negative.
inline bool IsValidCount( uint64_t count )
{
    // Text such as -1 arrives as 18446744073709551615 and is refused, while 9223372036854775807 is
    // the largest count that passes.
    return count <= static_cast<uint64_t>( INT64_MAX );
}

// Values of an array of count x width entries; false when the product overflows.
inline bool ValueCount( uint64_t count, uint64_t width, size_t* n )
{
    uint64_t product = 0;
    // The second test catches products that fit 64 unsigned bits but not the signed range: 2^62 x
    // 3 does not wrap, yet it exceeds INT64_MAX. On failure *n keeps its old value, so callers
    // must check the result before using it. A zero factor succeeds with zero values.
    if ( __builtin_mul_overflow( count, width, &product ) || product > static_cast<uint64_t>( INT64_MAX ) )
    {
        return false;
    }
    *n = static_cast<size_t>( product );
    return true;
}

} // end of namespace unstructured_volume_document

// Fills the members as the elements are parsed, so after a false return those read before the
// failure keep their new values. The caller should use the volume only when this returns true.
template <typename Steps>
bool QIVMLObjectUnstructuredVolume::readDocument( const qivml::MessageSite& site, const std::string& filename )
{
    m_file_name = filename;

    XMLDocument document;
    if ( !qivml::ReadRootDocument( filename, &document, &m_root_tag, site ) ) return false;

    if ( !m_object_tag.read( m_root_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", m_object_tag.name().c_str() );
        return false;
    }

    qivml::UnstructuredVolumeObjectTag volume_tag;
    if ( !volume_tag.read( m_object_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", volume_tag.name().c_str() );
        return false;
    }
    // The tag's read() succeeds even without the attribute, so its presence has to be asked for
    // separately. The word is needed further down, where it decides how many connections a cell
    // has.
    if ( !volume_tag.hasCellType() )
    {
        site.error().print( "'cell_type' is not specified in <%s>.", volume_tag.name().c_str() );
        return false;
    }
    m_cell_type = volume_tag.cellType();

    qivml::NodeTag node_tag;
    if ( !node_tag.read( volume_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", node_tag.name().c_str() );
        return false;
    }
    if ( !node_tag.hasNNodes() )
    {
        site.error().print( "'nnodes' is not specified in <%s>.", node_tag.name().c_str() );
        return false;
    }
    // This must come before m_nnodes is stored, because the count sizes the value and coordinate
    // arrays and later serves as the upper bound for the connections.
    if ( !unstructured_volume_document::IsValidCount( node_tag.nnodes() ) )
    {
        site.error().print( "'nnodes' is negative or too large in <%s>.", node_tag.name().c_str() );
        return false;
    }
    m_nnodes = node_tag.nnodes();

    qivml::ValueTag value_tag;
    if ( !value_tag.read( node_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", value_tag.name().c_str() );
        return false;
    }
    // Label and range are optional: when one is absent its flag becomes false and the member
    // itself is left as it was, so test the flag before using the member. The vector length has no
    // such fallback and its absence ends the read.
    m_has_label = value_tag.hasLabel();
    if ( m_has_label ) m_label = value_tag.label();
    if ( !value_tag.hasVeclen() )
    {
        site.error().print( "'veclen' is not specified in <%s>.", value_tag.name().c_str() );
        return false;
    }
    if ( !unstructured_volume_document::IsValidCount( value_tag.veclen() ) )
    {
        site.error().print( "'veclen' is negative or too large in <%s>.", value_tag.name().c_str() );
        return false;
    }
    m_veclen = value_tag.veclen();
    m_has_min_value = value_tag.hasMinValue();
    m_has_max_value = value_tag.hasMaxValue();
    if ( m_has_min_value ) m_min_value = value_tag.minValue();
    if ( m_has_max_value ) m_max_value = value_tag.maxValue();

    // Each node carries veclen values, so 8 nodes with a vector length of 3 ask for 24 values.
    size_t nvalues = 0;
    typename Steps::ArrayTag value_array;
    if ( !unstructured_volume_document::ValueCount( m_veclen, m_nnodes, &nvalues ) )
    {
        // The first message gives the reason and the second the place. The second is the same as
        // after a failed Steps::Read, so both failures name the array and its parent alike.
        site.error().print( "Too many values for <%s>.", value_tag.name().c_str() );
        site.error().print( "Cannot read <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }
    if ( !Steps::Read( site, value_array, value_tag.node(), nvalues, &m_values ) )
    {
        site.error().print( "Cannot read <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }

    // Coordinates are a sibling of the values: the search starts from the node element again, not
    // from the value element.
    qivml::CoordTag coord_tag;
    if ( !coord_tag.read( node_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", coord_tag.name().c_str() );
        return false;
    }
    // Three coordinates per node, whatever the vector length is: 8 nodes need 24 numbers.
    size_t ncoords = 0;
    typename Steps::ArrayTag coord_array;
    if ( !unstructured_volume_document::ValueCount( m_nnodes, 3, &ncoords ) )
    {
        site.error().print( "Too many values for <%s>.", coord_tag.name().c_str() );
        site.error().print( "Cannot read <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }
    if ( !Steps::Read( site, coord_array, coord_tag.node(), ncoords, &m_coords ) )
    {
        site.error().print( "Cannot read <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }

    // Cells sit beside the nodes under the volume element, so the parent goes back up one level
    // here.
    qivml::CellTag cell_tag;
    if ( !cell_tag.read( volume_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", cell_tag.name().c_str() );
        return false;
    }
    if ( !cell_tag.hasNCells() )
    {
        site.error().print( "'ncells' is not specified in <%s>.", cell_tag.name().c_str() );
        return false;
    }
    if ( !unstructured_volume_document::IsValidCount( cell_tag.ncells() ) )
    {
        site.error().print( "'ncells' is negative or too large in <%s>.", cell_tag.name().c_str() );
        return false;
    }
    m_ncells = cell_tag.ncells();

    qivml::ConnectionTag connection_tag;
    if ( !connection_tag.read( cell_tag.node() ) )
    {
        site.error().print( "Cannot read <%s>.", connection_tag.name().c_str() );
        return false;
    }
    // The length is the connections per cell times the cells: if Steps gives 4 for the cell type,
    // 10 cells need 40 connections. This relies on m_cell_type and m_ncells having been set above.
    size_t nconnections = 0;
    typename Steps::ArrayTag connection_array;
    if ( !unstructured_volume_document::ValueCount( Steps::NodesPerCell( m_cell_type ), m_ncells, &nconnections ) )
    {
        site.error().print( "Too many values for <%s>.", connection_tag.name().c_str() );
        site.error().print( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }
    if ( !Steps::Read( site, connection_array, connection_tag.node(), nconnections, &m_connections ) )
    {
        site.error().print( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }
    // A connection outside the node range would send the cells reading past the coordinates.
    const bool outside = AnyIndexAtLeast( m_connections.data(), m_connections.size(), m_nnodes );
    // The loop runs only when the scan reported a hit, and its job is to find the first offender
    // for the message. Valid indices run from 0 to m_nnodes - 1: with 8 nodes, 7 passes and 8 is
    // reported. With no nodes, any connection at all is refused.
    for ( uint64_t i = 0; outside && i < m_connections.size(); ++i )
    {
        if ( m_connections[i] >= m_nnodes )
        {
            site.error().print( "Connection %" PRIu64 " refers to node %u, but there are %" PRIu64 " nodes.", i,
                       m_connections[i], m_nnodes );
            site.error().print( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
            return false;
        }
    }

    return true;
}

// Builds the XML tree in memory and saves it in the last statement, so a failure on the way
// returns before the document is saved. Only the members are consulted; nothing here checks that
// the array lengths agree with the counts.
template <typename Steps>
bool QIVMLObjectUnstructuredVolume::writeDocument( const qivml::MessageSite& site, const std::string& filename )
{
    m_file_name = filename;
    const std::string directory = File( filename ).pathName();

    XMLDocument document;
    qivml::QIVMLTag root_tag;
    if ( !qivml::BeginRootDocument( " Generated by qiv::QIVMLObjectStructuredVolume::write() ", &document, &root_tag, site ) ) return false;

    // A parent has to be written before its children, because each child is inserted under the
    // node() of the tag written before it.
    qivml::ObjectTag object_tag;
    object_tag.setType( "UnstructuredVolumeObject" );
    if ( !object_tag.write( root_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", object_tag.name().c_str() );
        return false;
    }

    qivml::UnstructuredVolumeObjectTag volume_tag;
    volume_tag.setCellType( m_cell_type );
    if ( !volume_tag.write( object_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", volume_tag.name().c_str() );
        return false;
    }

    qivml::NodeTag node_tag;
    node_tag.setNNodes( m_nnodes );
    if ( !node_tag.write( volume_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", node_tag.name().c_str() );
        return false;
    }

    // The vector length is set unconditionally because ValueTag::write() refuses to go on without
    // it. The optional attributes are passed on only when their flags are set, so one that was
    // absent stays absent in the output.
    qivml::ValueTag value_tag;
    value_tag.setVeclen( m_veclen );
    if ( m_has_label ) value_tag.setLabel( m_label );
    if ( m_has_min_value ) value_tag.setMinValue( m_min_value );
    if ( m_has_max_value ) value_tag.setMaxValue( m_max_value );
    if ( !value_tag.write( node_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", value_tag.name().c_str() );
        return false;
    }

    typename Steps::ArrayTag value_array;
    // The placement is set on the array tag before Steps::Write receives it. The three arrays pass
    // the same filename and differ in the last word, which keeps them apart.
    qivml::SetDataPlacement( &value_array, m_data_placement, filename, "value" );
    if ( !Steps::Write( value_array, value_tag.node(), m_values, directory ) )
    {
        site.error().print( "Cannot write <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }

    qivml::CoordTag coord_tag;
    if ( !coord_tag.write( node_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", coord_tag.name().c_str() );
        return false;
    }
    typename Steps::ArrayTag coord_array;
    qivml::SetDataPlacement( &coord_array, m_data_placement, filename, "coord" );
    if ( !Steps::Write( coord_array, coord_tag.node(), m_coords, directory ) )
    {
        site.error().print( "Cannot write <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }

    // Inserted under the volume, level with the nodes, which is where readDocument() looks for it.
    qivml::CellTag cell_tag;
    cell_tag.setNCells( m_ncells );
    if ( !cell_tag.write( volume_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", cell_tag.name().c_str() );
        return false;
    }

    qivml::ConnectionTag connection_tag;
    if ( !connection_tag.write( cell_tag.node() ) )
    {
        site.error().print( "Cannot write <%s>.", connection_tag.name().c_str() );
        return false;
    }
    typename Steps::ArrayTag connection_array;
    qivml::SetDataPlacement( &connection_array, m_data_placement, filename, "connect" );
    if ( !Steps::Write( connection_array, connection_tag.node(), m_connections, directory ) )
    {
        site.error().print( "Cannot write <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }

    // Saving can still fail after every element was built, so its result is the result of the
    // whole write.
    return document.write( filename );
}

} // end of namespace qiv

#endif
