/*
 * Performs the opening steps shared by the QIVML formats: loading a file and locating its root, or
 * starting a new tree. Both functions report through the caller's site and return false at the
 * first failure.
 */
#include "core/qivml/RootDocument.h"

#include "core/xml/QIVMLTag.h"
#include "core/xml/XMLComment.h"
#include "core/xml/XMLDeclaration.h"
#include "core/xml/XMLDocument.h"

namespace qiv
{

namespace qivml
{

bool ReadRootDocument( const std::string& filename, XMLDocument* document, QIVMLTag* root_tag,
                       const MessageSite& site )
{
    if ( !document->read( filename ) )
    {
        site.error().print( "%s", document->ErrorDesc() );
        return false;
    }
    if ( !root_tag->read( document ) )
    {
        site.error().print( "Cannot read <%s>.", root_tag->name().c_str() );
        return false;
    }
    return true;
}

bool BeginRootDocument( const std::string& comment, XMLDocument* document, QIVMLTag* root_tag,
                        const MessageSite& site )
{
    // Insertion order is document order, and XML requires the declaration to come before
    // everything else.
    document->InsertEndChild( XMLDeclaration( "1.0", "", "" ) );
    document->InsertEndChild( XMLComment( comment ) );
    if ( !root_tag->write( document ) )
    {
        site.error().print( "Cannot write <%s>.", root_tag->name().c_str() );
        return false;
    }
    return true;
}

} // end of namespace qivml

} // end of namespace qiv
