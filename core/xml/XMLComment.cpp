/*
 * Hands the text to TinyXML's comment node and adds a class name.
 */
#include "core/xml/XMLComment.h"

namespace qiv
{

XMLComment::XMLComment( const std::string& text ): TiXmlComment( text.c_str() ) {}

XMLComment::~XMLComment() {}

const char* XMLComment::className() const
{
    return "qiv::XMLComment";
}

} // end of namespace qiv
