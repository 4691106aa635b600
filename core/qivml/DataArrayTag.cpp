/*
 * Reads and writes the data-array element for untyped arrays, through base-class templates that
 * take Functions as their set of data-array calls. A read first finds the element under the
 * parent, and only then does read_data fill the array.
 */
#include "core/qivml/DataArrayTag.h"

namespace qiv
{

namespace qivml
{

DataArrayTag::DataArrayTag() {}

DataArrayTag::~DataArrayTag() {}

bool DataArrayTag::read( const TiXmlNode* parent, size_t n, AnyValueArray* values )
{
    return this->findElement( QIV_MESSAGE_SITE, parent ) && this->read_data( n, values );
}

bool DataArrayTag::read_data( size_t n, AnyValueArray* values )
{
    return this->readData<Functions>( QIV_MESSAGE_SITE, n, values );
}

bool DataArrayTag::write( TiXmlNode* parent, const AnyValueArray& values, std::string directory )
{
    if ( values.size() == 0 ) return true;
    return this->writeData<Functions>( QIV_MESSAGE_SITE, parent, values, directory );
}

} // end of namespace qivml

} // end of namespace qiv
