/*
 * Supplies the core format's own parts for reading and writing an unstructured volume, while the
 * shared sequence lives in the readDocument and writeDocument templates. CoreSteps is the policy
 * handed to both: it names the array element type, gives the nodes per cell and forwards array
 * transfers to the tag.
 */
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"

#include "core/qivml/DataArrayTag.h"
#include "core/qivml/UnstructuredVolumeDocument.h"

namespace qiv
{

namespace
{

// The core library's own element and cell table.
struct CoreSteps
{
    typedef qivml::DataArrayTag ArrayTag;

    static uint64_t NodesPerCell( const std::string& cell_type )
    {
        return QIVMLObjectUnstructuredVolume::NumberOfCellNodes( cell_type );
    }
    // The message site goes unused here because the tag's read is called without one.
    template <typename Array>
    static bool Read( const qivml::MessageSite&, ArrayTag& tag, const TiXmlNode* parent, size_t n, Array* values )
    {
        return tag.read( parent, n, values );
    }
    template <typename Array>
    static bool Write( ArrayTag& tag, TiXmlNode* parent, const Array& values, const std::string& directory )
    {
        return tag.write( parent, values, directory );
    }
};

} // end of namespace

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

// The match is exact and case-sensitive, so "Tetrahedra" gives 0, as does an empty word.
uint64_t QIVMLObjectUnstructuredVolume::NumberOfCellNodes( const std::string& cell_type )
{
    if ( cell_type == "tetrahedra" ) return 4;
    // Quadratic cells add one node per edge: 4 corners + 6 edges = 10 here, and 8 + 12 = 20 for
    // the hexahedra.
    if ( cell_type == "quadratic tetrahedra" ) return 10;
    if ( cell_type == "hexahedra" ) return 8;
    if ( cell_type == "quadratic hexahedra" ) return 20;
    if ( cell_type == "pyramid" ) return 5;
    if ( cell_type == "point" ) return 1;
    return 0;
}

bool QIVMLObjectUnstructuredVolume::read( const std::string& filename )
{
    return this->readDocument<CoreSteps>( QIV_MESSAGE_SITE, filename );
}

bool QIVMLObjectUnstructuredVolume::write( const std::string& filename )
{
    return this->writeDocument<CoreSteps>( QIV_MESSAGE_SITE, filename );
}

} // end of namespace qiv
