#include "core/qivml/QIVMLObjectUnstructuredVolume.h"

#include "core/qivml/CellTag.h"
#include "core/qivml/ConnectionTag.h"
#include "core/qivml/CoordTag.h"
#include "core/qivml/DataArrayTag.h"
#include "core/qivml/NodeTag.h"
#include "core/qivml/RootDocument.h"
#include "core/qivml/SetDataPlacement.h"
#include "core/qivml/UnstructuredVolumeObjectTag.h"
#include "core/qivml/ValueTag.h"
#include "core/utility/File.h"
#include "core/utility/Message.h"
#include "core/xml/XMLDocument.h"

#include <cinttypes>

namespace
{

// A count read from a file is sign-extended: anything above the signed range was negative.
bool IsValidCount( uint64_t count )
{
    return count <= static_cast<uint64_t>( INT64_MAX );
}

// Values of an array of count x width entries; false when the product overflows.
bool ValueCount( uint64_t count, uint64_t width, size_t* n )
{
    uint64_t product = 0;
    if ( __builtin_mul_overflow( count, width, &product ) || product > static_cast<uint64_t>( INT64_MAX ) )
    {
        return false;
    }
    *n = static_cast<size_t>( product );
    return true;
}

} // end of namespace

namespace qiv
{

QIVMLObjectUnstructuredVolume::QIVMLObjectUnstructuredVolume():
    m_data_placement( qivml::Inline ),
    m_has_label( false ),
    m_veclen( 0 ),
    m_nnodes( 0 ),
    m_ncells( 0 ),
    m_has_min_value( false ),
    m_has_max_value( false ),
    m_min_value( 0.0 ),
    m_max_value( 0.0 )
{
}

const char* QIVMLObjectUnstructuredVolume::className() const
{
    return "qiv::QIVMLObjectUnstructuredVolume";
}

QIVMLObjectUnstructuredVolume::~QIVMLObjectUnstructuredVolume() {}

uint64_t QIVMLObjectUnstructuredVolume::NumberOfCellNodes( const std::string& cell_type )
{
    if ( cell_type == "tetrahedra" ) return 4;
    if ( cell_type == "quadratic tetrahedra" ) return 10;
    if ( cell_type == "hexahedra" ) return 8;
    if ( cell_type == "quadratic hexahedra" ) return 20;
    if ( cell_type == "pyramid" ) return 5;
    if ( cell_type == "point" ) return 1;
    return 0;
}

bool QIVMLObjectUnstructuredVolume::read( const std::string& filename )
{
    m_file_name = filename;

    XMLDocument document;
    if ( !qivml::ReadRootDocument( filename, &document, &m_root_tag, QIV_MESSAGE_SITE ) ) return false;

    if ( !m_object_tag.read( m_root_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", m_object_tag.name().c_str() );
        return false;
    }

    qivml::UnstructuredVolumeObjectTag volume_tag;
    if ( !volume_tag.read( m_object_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", volume_tag.name().c_str() );
        return false;
    }
    if ( !volume_tag.hasCellType() )
    {
        QIV_ERROR( "'cell_type' is not specified in <%s>.", volume_tag.name().c_str() );
        return false;
    }
    m_cell_type = volume_tag.cellType();

    qivml::NodeTag node_tag;
    if ( !node_tag.read( volume_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", node_tag.name().c_str() );
        return false;
    }
    if ( !node_tag.hasNNodes() )
    {
        QIV_ERROR( "'nnodes' is not specified in <%s>.", node_tag.name().c_str() );
        return false;
    }
    if ( !IsValidCount( node_tag.nnodes() ) )
    {
        QIV_ERROR( "'nnodes' is negative or too large in <%s>.", node_tag.name().c_str() );
        return false;
    }
    m_nnodes = node_tag.nnodes();

    qivml::ValueTag value_tag;
    if ( !value_tag.read( node_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", value_tag.name().c_str() );
        return false;
    }
    m_has_label = value_tag.hasLabel();
    if ( m_has_label ) m_label = value_tag.label();
    if ( !value_tag.hasVeclen() )
    {
        QIV_ERROR( "'veclen' is not specified in <%s>.", value_tag.name().c_str() );
        return false;
    }
    if ( !IsValidCount( value_tag.veclen() ) )
    {
        QIV_ERROR( "'veclen' is negative or too large in <%s>.", value_tag.name().c_str() );
        return false;
    }
    m_veclen = value_tag.veclen();
    m_has_min_value = value_tag.hasMinValue();
    m_has_max_value = value_tag.hasMaxValue();
    if ( m_has_min_value ) m_min_value = value_tag.minValue();
    if ( m_has_max_value ) m_max_value = value_tag.maxValue();

    size_t nvalues = 0;
    qivml::DataArrayTag value_array;
    if ( !ValueCount( m_veclen, m_nnodes, &nvalues ) )
    {
        QIV_ERROR( "Too many values for <%s>.", value_tag.name().c_str() );
        QIV_ERROR( "Cannot read <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }
    if ( !value_array.read( value_tag.node(), nvalues, &m_values ) )
    {
        QIV_ERROR( "Cannot read <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }

    qivml::CoordTag coord_tag;
    if ( !coord_tag.read( node_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", coord_tag.name().c_str() );
        return false;
    }
    size_t ncoords = 0;
    qivml::DataArrayTag coord_array;
    if ( !ValueCount( m_nnodes, 3, &ncoords ) )
    {
        QIV_ERROR( "Too many values for <%s>.", coord_tag.name().c_str() );
        QIV_ERROR( "Cannot read <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }
    if ( !coord_array.read<float>( coord_tag.node(), ncoords, &m_coords ) )
    {
        QIV_ERROR( "Cannot read <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }

    qivml::CellTag cell_tag;
    if ( !cell_tag.read( volume_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", cell_tag.name().c_str() );
        return false;
    }
    if ( !cell_tag.hasNCells() )
    {
        QIV_ERROR( "'ncells' is not specified in <%s>.", cell_tag.name().c_str() );
        return false;
    }
    if ( !IsValidCount( cell_tag.ncells() ) )
    {
        QIV_ERROR( "'ncells' is negative or too large in <%s>.", cell_tag.name().c_str() );
        return false;
    }
    m_ncells = cell_tag.ncells();

    qivml::ConnectionTag connection_tag;
    if ( !connection_tag.read( cell_tag.node() ) )
    {
        QIV_ERROR( "Cannot read <%s>.", connection_tag.name().c_str() );
        return false;
    }
    size_t nconnections = 0;
    qivml::DataArrayTag connection_array;
    if ( !ValueCount( NumberOfCellNodes( m_cell_type ), m_ncells, &nconnections ) )
    {
        QIV_ERROR( "Too many values for <%s>.", connection_tag.name().c_str() );
        QIV_ERROR( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }
    if ( !connection_array.read<unsigned int>( connection_tag.node(), nconnections, &m_connections ) )
    {
        QIV_ERROR( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }
    // A connection outside the node range would send the cells reading past the coordinates.
    for ( uint64_t i = 0; i < m_connections.size(); ++i )
    {
        if ( m_connections[i] >= m_nnodes )
        {
            QIV_ERROR( "Connection %" PRIu64 " refers to node %u, but there are %" PRIu64 " nodes.", i,
                       m_connections[i], m_nnodes );
            QIV_ERROR( "Cannot read <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
            return false;
        }
    }

    return true;
}

bool QIVMLObjectUnstructuredVolume::write( const std::string& filename )
{
    m_file_name = filename;
    const std::string directory = File( filename ).pathName();

    XMLDocument document;
    qivml::QIVMLTag root_tag;
    if ( !qivml::BeginRootDocument( " Generated by qiv::QIVMLObjectStructuredVolume::write() ", &document, &root_tag, QIV_MESSAGE_SITE ) ) return false;

    qivml::ObjectTag object_tag;
    object_tag.setType( "UnstructuredVolumeObject" );
    if ( !object_tag.write( root_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", object_tag.name().c_str() );
        return false;
    }

    qivml::UnstructuredVolumeObjectTag volume_tag;
    volume_tag.setCellType( m_cell_type );
    if ( !volume_tag.write( object_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", volume_tag.name().c_str() );
        return false;
    }

    qivml::NodeTag node_tag;
    node_tag.setNNodes( m_nnodes );
    if ( !node_tag.write( volume_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", node_tag.name().c_str() );
        return false;
    }

    qivml::ValueTag value_tag;
    value_tag.setVeclen( m_veclen );
    if ( m_has_label ) value_tag.setLabel( m_label );
    if ( m_has_min_value ) value_tag.setMinValue( m_min_value );
    if ( m_has_max_value ) value_tag.setMaxValue( m_max_value );
    if ( !value_tag.write( node_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", value_tag.name().c_str() );
        return false;
    }

    qivml::DataArrayTag value_array;
    qivml::SetDataPlacement( &value_array, m_data_placement, filename, "value" );
    if ( !value_array.write( value_tag.node(), m_values, directory ) )
    {
        QIV_ERROR( "Cannot write <%s> for <%s>.", value_array.name().c_str(), value_tag.name().c_str() );
        return false;
    }

    qivml::CoordTag coord_tag;
    if ( !coord_tag.write( node_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", coord_tag.name().c_str() );
        return false;
    }
    qivml::DataArrayTag coord_array;
    qivml::SetDataPlacement( &coord_array, m_data_placement, filename, "coord" );
    if ( !coord_array.write<float>( coord_tag.node(), m_coords, directory ) )
    {
        QIV_ERROR( "Cannot write <%s> for <%s>.", coord_array.name().c_str(), coord_tag.name().c_str() );
        return false;
    }

    qivml::CellTag cell_tag;
    cell_tag.setNCells( m_ncells );
    if ( !cell_tag.write( volume_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", cell_tag.name().c_str() );
        return false;
    }

    qivml::ConnectionTag connection_tag;
    if ( !connection_tag.write( cell_tag.node() ) )
    {
        QIV_ERROR( "Cannot write <%s>.", connection_tag.name().c_str() );
        return false;
    }
    qivml::DataArrayTag connection_array;
    qivml::SetDataPlacement( &connection_array, m_data_placement, filename, "connect" );
    if ( !connection_array.write<unsigned int>( connection_tag.node(), m_connections, directory ) )
    {
        QIV_ERROR( "Cannot write <%s> for <%s>.", connection_array.name().c_str(), connection_tag.name().c_str() );
        return false;
    }

    return document.write( filename );
}

} // end of namespace qiv
