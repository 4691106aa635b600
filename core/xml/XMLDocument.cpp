#include "core/xml/XMLDocument.h"

#include <cstdio>

namespace qiv
{

XMLDocument::XMLDocument() {}

XMLDocument::~XMLDocument() {}

const char* XMLDocument::className() const
{
    return "qiv::XMLDocument";
}

bool XMLDocument::read( const std::string& filename )
{
    m_file_name = filename;
    this->Clear();
    this->ClearError();

    FILE* file = std::fopen( filename.c_str(), "r" );
    if ( !file )
    {
        this->SetError( TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
        return false;
    }

    // The data-array readers rely on runs of white space in text being reduced to one blank.
    TiXmlBase::SetCondenseWhiteSpace( true );
    const bool loaded = this->LoadFile( file );
    std::fclose( file );
    return loaded && !this->Error();
}

bool XMLDocument::write( const std::string& filename ) const
{
    FILE* file = std::fopen( filename.c_str(), "w" );
    if ( !file ) return false;

    this->Print( file, 0 );
    // A full disk shows only in the error flag or at the final flush.
    const bool written = std::ferror( file ) == 0;
    const bool closed = std::fclose( file ) == 0;
    return written && closed;
}

const std::string& XMLDocument::fileName() const
{
    return m_file_name;
}

const char* XMLDocument::ErrorDesc() const
{
    if ( this->Error() && this->ErrorId() == TIXML_ERROR_OPENING_FILE ) return "Failed to open file.";
    return TiXmlDocument::ErrorDesc();
}

} // end of namespace qiv
