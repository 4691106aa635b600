#include "core/xml/XMLDocument.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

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
    // Only a regular file: the parser sizes its buffer by seeking to the end, which a directory
    // answers with a meaningless huge offset.
    struct stat status;
    if ( file && ( ::fstat( ::fileno( file ), &status ) != 0 || !S_ISREG( status.st_mode ) ) )
    {
        std::fclose( file );
        file = nullptr;
    }
    if ( !file )
    {
        this->SetError( TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
        return false;
    }

    // The data-array readers rely on runs of white space in text being reduced to one blank.
    TiXmlBase::SetCondenseWhiteSpace( true );
    bool loaded = false;
    try
    {
        loaded = this->LoadFile( file );
    }
    catch ( const std::bad_alloc& )
    {
        this->Clear();
        this->SetError( TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
    }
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
