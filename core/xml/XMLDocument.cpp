/*
 * Loads a file into the TinyXML tree and prints the tree back to a file. Reading goes through
 * fixed stages: load the bytes, refuse text that is not UTF-8, unify the line ends, then parse. A
 * failure at any stage ends up in the library's error state, and m_not_text tells ErrorDesc which
 * of the general errors was a refused encoding.
 */
#include "core/xml/XMLDocument.h"

#include "core/xml/FileText.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace qiv
{

XMLDocument::XMLDocument(): m_not_text( false ) {}

XMLDocument::~XMLDocument() {}

const char* XMLDocument::className() const
{
    return "qiv::XMLDocument";
}

bool XMLDocument::read( const std::string& filename )
{
    m_file_name = filename;
    m_not_text = false;
    this->Clear();
    this->ClearError();

    std::string text;
    const FileText::Status status = FileText::Load( filename, &text );
    if ( status == FileText::CannotOpen || status == FileText::CannotRead )
    {
        this->SetError( TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
        return false;
    }
    if ( status == FileText::NoMemory )
    {
        this->SetError( TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
        return false;
    }
    if ( !IsWellFormedText( text ) )
    {
        m_not_text = true;
        this->SetError( TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
        return false;
    }

    // The data-array readers rely on runs of white space in text being reduced to one blank.
    TiXmlBase::SetCondenseWhiteSpace( true );
    try
    {
        // Line ends as the library reads files: CR LF and a lone CR become LF.
        size_t out = 0;
        // The text is compacted in place, which works because out never passes i. The five
        // characters a, CR, LF, CR, b become a, LF, LF, b: the CR LF pair is taken in one step and
        // the lone CR in another, so out ends at 4.
        for ( size_t i = 0; i < text.size(); ++i )
        {
            if ( text[i] == '\r' )
            {
                text[out++] = '\n';
                if ( i + 1 < text.size() && text[i + 1] == '\n' ) ++i;
            }
            else
            {
                text[out++] = text[i];
            }
        }
        text.resize( out );
        this->Parse( text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN );
    }
    catch ( const std::bad_alloc& )
    {
        this->Clear();
        this->SetError( TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN );
    }
    return !this->Error();
}

bool XMLDocument::IsWellFormedText( const std::string& text )
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>( text.data() );
    const unsigned char* const end = p + text.size();
    while ( p != end )
    {
        const unsigned char lead = *p++;
        if ( lead == 0 ) return false;
        if ( lead < 0x80 ) continue;
        int more = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if ( ( lead & 0xE0 ) == 0xC0 )
        {
            more = 1;
            code = lead & 0x1F;
            least = 0x80;
        }
        else if ( ( lead & 0xF0 ) == 0xE0 )
        {
            more = 2;
            code = lead & 0x0F;
            least = 0x800;
        }
        else if ( ( lead & 0xF8 ) == 0xF0 )
        {
            more = 3;
            code = lead & 0x07;
            least = 0x10000;
        }
        else
        {
            return false;
        }
        // Checked before the loop so that the continuation bytes can be read without passing the
        // end.
        if ( end - p < more ) return false;
        for ( int i = 0; i < more; ++i, ++p )
        {
            if ( ( *p & 0xC0 ) != 0x80 ) return false;
            code = ( code << 6 ) | ( *p & 0x3F );
        }
        // The bytes E2 82 AC give 2, then 130, then 8364 (U+20AC), which is above least. C0 80
        // gives 0, below its least of 0x80, and is refused as overlong.
        if ( code < least || code > 0x10FFFF || ( code >= 0xD800 && code <= 0xDFFF ) ) return false;
    }
    return true;
}

bool XMLDocument::write( const std::string& filename ) const
{
    FILE* file = std::fopen( filename.c_str(), "w" );
    if ( !file ) return false;

    this->Print( file, 0 );
    // A full disk shows only in the error flag or at the final flush.
    const bool written = std::ferror( file ) == 0;
    // Kept apart from the test above so that the file is closed even after a failed print.
    const bool closed = std::fclose( file ) == 0;
    return written && closed;
}

const std::string& XMLDocument::fileName() const
{
    return m_file_name;
}

const char* XMLDocument::ErrorDesc() const
{
    // Running out of memory also sets TIXML_ERROR, so the flag is needed to pick the encoding
    // message.
    if ( this->Error() && this->ErrorId() == TIXML_ERROR_OPENING_FILE ) return "Failed to open file.";
    if ( this->Error() && this->ErrorId() == TIXML_ERROR && m_not_text ) return "The file is not well-formed UTF-8 text.";
    return TiXmlDocument::ErrorDesc();
}

} // end of namespace qiv
