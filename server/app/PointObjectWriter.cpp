/*
 * Turns a point object into a text header and three raw binary arrays, all during construction.
 * write() works out the particle count and the length of the arrays, then passes the four files
 * one after another to writeFile(), stopping at the first failure. Source bytes go out through
 * WriteAll(), and what an array lacks is made up by WriteFill(), so the array lengths agree with
 * the count in the header. The names kept in m_written let a late failure take back the earlier
 * files.
 */
#include "server/app/PointObjectWriter.h"

#include "server/object/PointObject.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{

const char Separator = '/';

// write() until every byte is out; false with errno set otherwise.
bool WriteAll( int fd, const unsigned char* p, uint64_t n )
{
    // A call may take fewer bytes than asked, so pointer and count advance by what it took. With n
    // at 0 the pointer is not used, so an empty array may pass null.
    while ( n > 0 )
    {
        const size_t chunk = static_cast<size_t>( std::min<uint64_t>( n, uint64_t( 1 ) << 30 ) );
        const ssize_t done = ::write( fd, p, chunk );
        if ( done < 0 )
        {
            if ( errno == EINTR ) continue;
            return false;
        }
        // Nothing taken would repeat without end and sets no errno, so it becomes an I/O error
        // that the caller can report.
        if ( done == 0 )
        {
            errno = EIO;
            return false;
        }
        p += done;
        n -= static_cast<uint64_t>( done );
    }
    return true;
}

// The bytes of a pattern repeated n times over, in chunks; zeros without a pattern.
bool WriteFill( int fd, uint64_t n, const unsigned char* pattern, size_t pattern_size )
{
    if ( n == 0 ) return true;
    const size_t unit = pattern ? pattern_size : 1;
    // The chunk length is a multiple of the pattern length, so each chunk starts at the pattern's
    // first byte: for 3 bytes, 65536 / 3 = 21845 repeats give 65535 bytes.
    std::vector<unsigned char> chunk( static_cast<size_t>( std::min<uint64_t>( n, ( 65536 / unit ) * unit ) ), 0 );
    if ( pattern )
    {
        for ( size_t i = 0; i < chunk.size(); ++i ) chunk[i] = pattern[i % pattern_size];
    }
    while ( n > 0 )
    {
        const uint64_t m = std::min<uint64_t>( n, chunk.size() );
        if ( !WriteAll( fd, chunk.data(), m ) ) return false;
        n -= m;
    }
    return true;
}

} // end of namespace

PointObjectWriter::PointObjectWriter( const glim::PointObject* object, const std::string& prefix ):
    m_object( object ), m_prefix( prefix ), m_written_count( 0 )
{
    this->write();
}

PointObjectWriter::~PointObjectWriter() {}

// "out/run1" gives "run1"; a prefix without a separator comes back whole.
std::string PointObjectWriter::BaseOf( const std::string& prefix )
{
    const std::string::size_type last = prefix.rfind( Separator );
    return last == std::string::npos ? prefix : prefix.substr( last + 1 );
}

std::string PointObjectWriter::Header( uint64_t nvertices, const std::string& base, float size )
{
    char count[32];
    std::snprintf( count, sizeof( count ), "%" PRIu64, nvertices );
    char size_text[512];
    std::snprintf( size_text, sizeof( size_text ), "%f\n", static_cast<double>( size ) );
    return std::string( "<QIVML>\n"
                        "<Object type=\"PointObject\">\n"
                        "<PointObject>\n"
                        "<Vertex nvertices=\"" ) +
           count +
           "\">\n"
           "<Coord>\n"
           "<DataArray type=\"float\" format=\"binary\" file=\"" +
           base +
           "_coords.dat\"/>\n"
           "</Coord>\n"
           "<Color>\n"
           "<DataArray type=\"uchar\" format=\"binary\" file=\"" +
           base +
           "_colors.dat\"/>\n"
           "</Color>\n"
           "<Normal>\n"
           "<DataArray type=\"float\" format=\"binary\" file=\"" +
           base +
           "_normals.dat\"/>\n"
           "</Normal>\n"
           "<Size>\n"
           "<DataValue>\n" +
           size_text +
           "</DataValue>\n"
           "</Size>\n"
           "</Vertex>\n"
           "</PointObject>\n"
           "</Object>\n"
           "</QIVML>\n";
}

void PointObjectWriter::write()
{
    const qiv::ValueArray<float>& coords = m_object->coords();
    const qiv::ValueArray<unsigned char>& colors = m_object->colors();
    const qiv::ValueArray<float>& normals = m_object->normals();
    const qiv::ValueArray<float>& sizes = m_object->sizes();
    // Whole particles only: one or two trailing coordinate values are not written.
    const uint64_t n = coords.size() / 3;
    // One size serves the whole set: the first entry, or 1 when the object has none.
    const float size = sizes.size() > 0 ? sizes[0] : 1.0f;

    const std::string header = Header( n, BaseOf( m_prefix ), size );
    if ( !this->writeFile( m_prefix + ".qivml", header.data(), header.size(), 1, nullptr, header.size() ) ) return;

    if ( !this->writeFile( m_prefix + "_coords.dat", coords.data(), 3 * n * sizeof( float ), sizeof( float ),
                           "write coord", 3 * n * sizeof( float ) ) )
        return;

    // Every particle gets a colour: one colour for all repeats it, a short array ends in black, as
    // when point objects are joined.
    const bool single_color = colors.size() == 3 && n > 1;
    // Rounded down to whole colours: 4 particles with 7 colour bytes keep min(7, 12) / 3 * 3 = 6,
    // and the other 6 bytes become zeros. A single colour counts as 0 own bytes, so the fill
    // writes all of them.
    const uint64_t own_colors = single_color ? 0 : std::min<uint64_t>( colors.size(), 3 * n ) / 3 * 3;
    if ( !this->writeFile( m_prefix + "_colors.dat", colors.data(), 3 * n, 1, "write color", own_colors,
                           single_color ? colors.data() : nullptr ) )
        return;

    // Missing normals are filled with zero bytes, which read back as 0.0f.
    const uint64_t own_normals = std::min<uint64_t>( normals.size(), 3 * n ) * sizeof( float );
    this->writeFile( m_prefix + "_normals.dat", normals.data(), 3 * n * sizeof( float ), sizeof( float ),
                     "write normal", own_normals );
}

// Writes the first available_bytes from data and fills up to bytes with the repeated colour or
// zeros. A null label suppresses the count line.
bool PointObjectWriter::writeFile( const std::string& name, const void* data, uint64_t bytes,
                                   uint64_t element_size, const char* label, uint64_t available_bytes,
                                   const unsigned char* repeat )
{
    const int fd = ::open( name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666 );
    if ( fd < 0 )
    {
        m_failure = "cannot create " + name + ": " + std::strerror( errno );
    }
    else
    {
        // Recorded before any byte is written, so a half-written file is removed too. A file that
        // could not be opened is not recorded and stays untouched.
        m_written[m_written_count++] = name;
        const uint64_t own = std::min( available_bytes, bytes );
        bool ok = WriteAll( fd, static_cast<const unsigned char*>( data ), own ) &&
                  WriteFill( fd, bytes - own, repeat, 3 );
        // Saved now because close() may overwrite errno.
        int error = ok ? 0 : errno;
        // Errors of delayed writes (a full disk over NFS, say) show at close.
        if ( ::close( fd ) != 0 && ok )
        {
            ok = false;
            error = errno;
        }
        if ( ok )
        {
            // The count is of values, not particles: 10 particles print 30 for the coordinates.
            if ( label ) std::printf( "%" PRIu64 "%s\n", bytes / element_size, label );
            return true;
        }
        m_failure = "cannot write " + name + ": " + std::strerror( error );
    }
    for ( int i = 0; i < m_written_count; ++i ) ::unlink( m_written[i].c_str() );
    m_written_count = 0;
    return false;
}
