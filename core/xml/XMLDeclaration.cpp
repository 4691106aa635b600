/*
 * Passes version, encoding and standalone on to TinyXML's declaration node in that order, and adds
 * a class name.
 */
#include "core/xml/XMLDeclaration.h"

namespace qiv
{

XMLDeclaration::XMLDeclaration( const std::string& version, const std::string& encoding,
                                const std::string& standalone ):
    TiXmlDeclaration( version, encoding, standalone )
{
}

XMLDeclaration::~XMLDeclaration() {}

const char* XMLDeclaration::className() const
{
    return "qiv::XMLDeclaration";
}

} // end of namespace qiv
