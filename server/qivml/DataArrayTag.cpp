/*
 * Binds the core library's DataArray element to these files' own data-array functions and message
 * site: the calls below pass Functions and QIV_MESSAGE_SITE to the base class, which does the
 * work.
 */
#include "server/qivml/DataArrayTag.h"

namespace glim
{

namespace qivml
{

DataArrayTag::DataArrayTag() {}

DataArrayTag::~DataArrayTag() {}

bool DataArrayTag::find( const TiXmlNode* parent )
{
    return this->findElement( QIV_MESSAGE_SITE, parent );
}

bool DataArrayTag::read( const TiXmlNode* parent, size_t n, qiv::AnyValueArray* values )
{
    // A failed search ends the call here, so values stays untouched.
    return this->findElement( QIV_MESSAGE_SITE, parent ) && this->read_data( n, values );
}

bool DataArrayTag::read_data( size_t n, qiv::AnyValueArray* values )
{
    return this->readData<Functions>( QIV_MESSAGE_SITE, n, values );
}

bool DataArrayTag::write( TiXmlNode* parent, const qiv::AnyValueArray& values, const std::string& directory )
{
    return this->writeData<Functions>( QIV_MESSAGE_SITE, parent, values, directory );
}

} // end of namespace qivml

} // end of namespace glim
