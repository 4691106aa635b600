/*
 * Reads and writes one subvolume document by handing the inherited readDocument and writeDocument
 * a set of steps, SplitSteps, as their template argument. These steps name the data-array tag,
 * look up the nodes per cell, and read or write an array. The constructor reads at once, so an
 * object is judged by its success flag.
 */
#include "server/data/SPLITTypeSubvolume.h"

#include "core/qivml/UnstructuredVolumeDocument.h"
#include "core/utility/File.h"
#include "server/data/DataRoot.h"
#include "server/data/ElementTypes.h"
#include "server/qivml/DataArrayTag.h"

namespace glim
{

namespace
{

// Static members only: the type is passed as a template argument and no object of it is made here.
struct SplitSteps
{
    typedef qivml::DataArrayTag ArrayTag;

    static uint64_t NodesPerCell( const std::string& cell_type ) { return SPLITTypeSubvolume::NodesPerCell( cell_type ); }

    // An external file is opened only inside the data root: a subvolume file must not reach elsewhere.
    template <typename Array>
    static bool Read( const qiv::qivml::MessageSite& site, ArrayTag& tag, const TiXmlNode* parent, size_t n,
                      Array* values )
    {
        // The tag must be found first, since the path tested next is the one it holds. Inline data
        // has an empty file name and skips the root test.
        if ( !tag.find( parent ) ) return false;
        if ( !tag.file().empty() && !DataRoot::Contains( tag.externalPath() ) )
        {
            site.error().print( "'%s' is not a file inside the data root.", tag.externalPath().c_str() );
            return false;
        }
        return tag.read_data( n, values );
    }

    template <typename Array>
    static bool Write( ArrayTag& tag, TiXmlNode* parent, const Array& values, const std::string& directory )
    {
        // The size test comes first, so an empty array counts as written and tag.write is not
        // reached.
        return values.size() == 0 || tag.write( parent, values, directory );
    }
};

} // end of namespace

SPLITTypeSubvolume::SPLITTypeSubvolume( const std::string& filename )
{
    // A virtual call made in a constructor does not reach a derived class, so this is the read
    // below even for a derived object.
    m_is_success = this->read( filename );
}

SPLITTypeSubvolume::~SPLITTypeSubvolume() {}

bool SPLITTypeSubvolume::read( const std::string& filename )
{
    return this->readDocument<SplitSteps>( QIV_MESSAGE_SITE, filename );
}

bool SPLITTypeSubvolume::write( const std::string& filename )
{
    return this->writeDocument<SplitSteps>( QIV_MESSAGE_SITE, filename );
}

uint64_t SPLITTypeSubvolume::NodesPerCell( const std::string& cell_type )
{
    const CellKind* kind = FindCellKindNamed( cell_type );
    return kind ? kind->nodes : 0;
}

bool SPLITTypeSubvolume::CheckFileExtension( const std::string& filename )
{
    // Case matters beyond the four spellings: "a.XML" passes, "a.Xml" does not.
    const std::string extension = qiv::File( filename ).extension();
    return extension == "qivml" || extension == "QIVML" || extension == "xml" || extension == "XML";
}

} // end of namespace glim
