/*
 * Turns an STL file, text or binary, into a triangle model and fills in placeholder values for its
 * steps. ReadStlGeometry runs one of the two readers, which put nine floats per facet into
 * m_coords and set facet_count and m_box; setup_stl_geom then builds ids, connections and limits
 * from these three. Both calls must therefore be made on the same FilterIoStl. ReadStlStep works
 * on the finished model alone and needs its node count.
 */
#include "filter/stl/FilterIoStl.h"

#include "filter/log/FilterLogger.h"
#include "filter/model/FilterFile.h"
#include "filter/model/ModelLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

// Lines of a text file, read in large blocks; a line of any length comes back whole, without its
// line feed.
class LineReader
{
public:
    explicit LineReader( std::FILE* file ): m_file( file ), m_buffer( 1 << 16 ) {}

    // The view points into m_buffer and holds only until the next call, which may move or
    // reallocate the bytes.
    bool next( std::string_view& line )
    {
        for ( ;; )
        {
            // Taken anew in every round, because fill may have shifted or reallocated the buffer.
            const char* begin = m_buffer.data() + m_begin;
            const char* end = m_buffer.data() + m_end;
            if ( const void* feed = std::memchr( begin, '\n', static_cast<size_t>( end - begin ) ) )
            {
                const char* stop = static_cast<const char*>( feed );
                line = std::string_view( begin, static_cast<size_t>( stop - begin ) );
                m_begin += static_cast<size_t>( stop - begin ) + 1;
                return true;
            }
            if ( m_eof )
            {
                // A last line without a line feed is still handed out; only the call after it
                // returns false.
                if ( m_begin == m_end ) return false;
                line = std::string_view( begin, m_end - m_begin );
                m_begin = m_end;
                return true;
            }
            this->fill();
        }
    }

    // The buffer and the end flag are reset along with the file; otherwise a second pass would
    // start with leftovers or end at once.
    void rewind()
    {
        std::rewind( m_file );
        m_begin = m_end = 0;
        m_eof = false;
    }

private:
    void fill()
    {
        // The unread start of a line moves to the front, so that the rest of it lands right
        // behind.
        if ( m_begin > 0 )
        {
            std::memmove( m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin );
            m_end -= m_begin;
            m_begin = 0;
        }
        // The buffer is full only when a single unfinished line takes all of it. Without more room
        // fread would be asked for 0 bytes, and its 0 would pass for the end of the file.
        if ( m_end == m_buffer.size() ) m_buffer.resize( m_buffer.size() * 2 );
        const size_t n = std::fread( m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file );
        m_end += n;
        // A read error gives 0 bytes as well and is treated like the end of the file.
        if ( n == 0 ) m_eof = true;
    }

    // Borrowed: the caller keeps the file open for as long as lines are read, and closes it.
    std::FILE* m_file;
    std::vector<char> m_buffer;
    // The bytes from m_begin up to m_end have been read from the file but not yet handed out.
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_eof = false;
};

// What a line is to the readers. NoKeyword and BlankLine differ outside a facet, where the first
// fails the read and the second is passed over.
enum LineCode
{
    NoKeyword = 0,
    VertexLine = 1,
    FacetLine = 2,
    EndLoopLine = 3,
    EndFacetLine = 4,
    OuterLoopLine = 5,
    SolidLine = 6,
    EndSolidLine = 7,
    BlankLine = 8
};

// The carriage return counts as a blank, so lines ending in CR LF parse like the others.
bool IsBlank( char c ) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view SkipBlanks( std::string_view line )
{
    size_t i = 0;
    while ( i < line.size() && IsBlank( line[i] ) ) ++i;
    return line.substr( i );
}

// The code of a line, by the first keyword it begins with (after its indent) in table order; `rest`
// is what follows the keyword.
LineCode CodeOf( std::string_view line, std::string_view& rest )
{
    // No keyword is the beginning of another, so the table order does not change the result. The
    // match is exact: lower case, and a single blank inside "facet normal" and "outer loop".
    static const struct
    {
        std::string_view word;
        LineCode code;
    } keywords[] = { { "vertex", VertexLine },   { "facet normal", FacetLine }, { "endloop", EndLoopLine },
                     { "endfacet", EndFacetLine }, { "outer loop", OuterLoopLine }, { "solid", SolidLine },
                     { "endsolid", EndSolidLine } };
    line = SkipBlanks( line );
    for ( const auto& k : keywords )
    {
        if ( line.size() >= k.word.size() && line.compare( 0, k.word.size(), k.word ) == 0 )
        {
            rest = line.substr( k.word.size() );
            return k.code;
        }
    }
    // rest is left as it was for these two codes and must not be used.
    return ( line.empty() || line[0] == '#' ) ? BlankLine : NoKeyword;
}

// Three finite numbers separated by blanks; anything after the third is ignored.
bool ParseVertex( std::string_view text, float* xyz )
{
    const char* p = text.data();
    const char* end = p + text.size();
    for ( int k = 0; k < 3; ++k )
    {
        while ( p < end && IsBlank( *p ) ) ++p;
        // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
        if ( p < end && *p == '+' ) ++p;
        const auto r = std::from_chars( p, end, xyz[k] );
        // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
        if ( r.ec != std::errc() || !std::isfinite( xyz[k] ) ) return false;
        p = r.ptr;
        // A number must end at a blank or at the end of the line: "1.0x" is refused, not read as
        // 1.0.
        if ( p < end && !IsBlank( *p ) ) return false;
    }
    return true;
}

// Where an error line quotes the input: a bounded piece of it.
int QuoteLength( std::string_view line ) { return static_cast<int>( std::min<size_t>( line.size(), 80 ) ); }

enum class FacetResult
{
    Read,
    Failed
};

// The vertices of one facet, up to its "endfacet": exactly three.
FacetResult ReadFacet( LineReader& lines, float* coords, int64_t facet )
{
    // The caller has already consumed the "facet normal" line, and the normal on it is not used.
    // coords must have room for nine floats.
    std::string_view line;
    std::string_view rest;
    int vertices = 0;
    while ( lines.next( line ) )
    {
        switch ( CodeOf( line, rest ) )
        {
        case VertexLine:
            // Tested before parsing, since a fourth vertex would be written past the facet's nine
            // floats.
            if ( vertices == 3 )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Facet %lld has more than three vertices\n",
                                 static_cast<long long>( facet ) );
                return FacetResult::Failed;
            }
            if ( !ParseVertex( rest, coords + 3 * vertices ) )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Bad vertex in facet %lld: %.*s\n", static_cast<long long>( facet ),
                                 QuoteLength( line ), line.data() );
                return FacetResult::Failed;
            }
            ++vertices;
            break;
        case EndFacetLine:
            if ( vertices == 3 ) return FacetResult::Read;
            GLIM_FILTER_LOG( FilterLogger::Error, "Facet %lld has %d vertices, not three\n", static_cast<long long>( facet ),
                             vertices );
            return FacetResult::Failed;
        case EndSolidLine: GLIM_FILTER_LOG( FilterLogger::Error, "Unexpected 'endsolid'\n" ); return FacetResult::Failed;
        // Loop lines, blank lines and even unknown words are passed over inside a facet; only the
        // caller, between facets, objects to unknown words.
        default: break;
        }
    }
    GLIM_FILTER_LOG( FilterLogger::Error, "Unexpected end of file\n" );
    return FacetResult::Failed;
}

} // namespace

bool FilterIoStl::Box::add( const float* xyz, int64_t n )
{
    if ( n <= 0 ) return true;
    // The first node seeds the box, so the initial limits of an empty Box never count as a point.
    if ( nodes == 0 )
    {
        for ( int a = 0; a < 3; ++a ) lo[a] = hi[a] = xyz[a];
    }
    // Four nodes a round in three vectors of four lanes, lane j of vector c keeping axis (4c + j) mod
    // 3: a scalar walk would cost as much as reading the file. c - c is 0 for every finite number and
    // NaN for infinities and NaN.
    typedef float Lanes __attribute__( ( vector_size( 16 ) ) );
    typedef int32_t Mask __attribute__( ( vector_size( 16 ) ) );
    // Twelve floats are four nodes: vector 0 holds x y z x, vector 1 y z x y and vector 2 z x y z.
    // The pattern repeats after each round, so every lane keeps its axis.
    Lanes l[3], h[3];
    for ( int c = 0; c < 3; ++c )
        for ( int j = 0; j < 4; ++j )
        {
            l[c][j] = lo[( 4 * c + j ) % 3];
            h[c][j] = hi[( 4 * c + j ) % 3];
        }
    // A lane stays at -1 until one of its values is not finite, and at 0 from then on.
    Mask finite = { -1, -1, -1, -1 };
    const int64_t total = 3 * n;
    int64_t i = 0;
    for ( ; i + 12 <= total; i += 12 )
    {
        for ( int c = 0; c < 3; ++c )
        {
            Lanes v;
            // memcpy, because xyz need not be aligned to 16 bytes.
            std::memcpy( &v, xyz + i + 4 * c, sizeof v );
            finite &= ( v - v ) == 0.0f;
            // A comparison with NaN is false and keeps the old limit, so a NaN shows up in finite
            // only.
            l[c] = v < l[c] ? v : l[c];
            h[c] = v > h[c] ? v : h[c];
        }
    }
    bool all_finite = ( finite[0] & finite[1] & finite[2] & finite[3] ) != 0;
    // Each axis is spread over four of the twelve lanes, which are folded back into one limit.
    for ( int c = 0; c < 3; ++c )
        for ( int j = 0; j < 4; ++j )
        {
            const int a = ( 4 * c + j ) % 3;
            lo[a] = std::min( lo[a], l[c][j] );
            hi[a] = std::max( hi[a], h[c][j] );
        }
    // The last 0 to 3 nodes. i is a multiple of 12, so the axis starts at x again: 5 nodes are 15
    // floats, 12 taken above and 3 here.
    for ( int a = 0; i < total; ++i, a = ( a + 1 ) % 3 )
    {
        const float v = xyz[i];
        all_finite &= ( v - v ) == 0.0f;
        lo[a] = v < lo[a] ? v : lo[a];
        hi[a] = v > hi[a] ? v : hi[a];
    }
    // Counted even when a value was not finite. setup_stl_geom compares the count with the model's
    // nodes to see whether the box covers them.
    nodes += n;
    return all_finite;
}

// The constant that ReadStlStep gives to each node. It is built from its bits with memcpy, as
// reading an integer through a float pointer would break the aliasing rules.
float StlNodeValue()
{
    const uint32_t bits = 0x00800000u;
    float value;
    std::memcpy( &value, &bits, sizeof value );
    return value;
}

int32_t FilterIoStl::stl_ascii_read_geom()
{
    if ( !this->ready() ) return 255;
    const std::string path = info->param->in_dir + "/" + info->param->geom_file;
    FilterFile file;
    if ( !file.open( path, "rb" ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: Can't open the STL ASCII input file: %s\n", path.c_str() );
        GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The stl_ascii_read function did not execute correctly:%i   .\n", 0 );
        return 255;
    }
    LineReader lines( file.get() );
    std::string_view line;
    std::string_view rest;

    // First pass: the facets up to the end of the solid, to size the coordinates once.
    int64_t counted = 0;
    // Counts "facet normal" lines without looking at what follows them; the second pass does the
    // checking.
    while ( lines.next( line ) )
    {
        const LineCode code = CodeOf( line, rest );
        if ( code == EndSolidLine ) break;
        if ( code == FacetLine ) ++counted;
    }
    // From here on a failed read leaves no facets, and setup_stl_geom refuses to build from an
    // older result.
    facet_count = 0;
    m_box = Box();
    if ( counted == 0 || counted > FacetLimit )
    {
        if ( counted == 0 ) GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The STL file holds no facet: %s\n", path.c_str() );
        else
            GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The STL file holds more than %lld facets: %s\n",
                             static_cast<long long>( FacetLimit ), path.c_str() );
        GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The stl_ascii_read function did not execute correctly:%i   .\n", 0 );
        return 255;
    }
    // Three vertices of three coordinates per facet.
    if ( !info->m_coords.allocate( 9 * counted ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "ERROR: Allocating memory for the coordinates array size in function stl_ascii_read_geom %lld\n",
                         static_cast<long long>( 52 * counted ) );
        GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The stl_ascii_read function did not execute correctly:%i   .\n", 0 );
        return 255;
    }
    lines.rewind();
    GLIM_FILTER_LOG( FilterLogger::Information, "Preliminary facet Count :%lld   .\n", static_cast<long long>( counted ) );

    // Second pass: the facets themselves; the first "endsolid" ends the data.
    int64_t read = 0;
    bool failed = false;
    while ( !failed && lines.next( line ) )
    {
        const LineCode code = CodeOf( line, rest );
        if ( code == EndSolidLine ) break;
        if ( code == FacetLine )
        {
            // The file may have changed between the passes.
            if ( read == counted ) failed = true;
            else if ( ReadFacet( lines, info->m_coords.get() + 9 * read, read ) == FacetResult::Read ) ++read;
            else failed = true;
        }
        else if ( code == NoKeyword )
        {
            // A bare "facet" without "normal" ends up here too. Known keywords outside a facet,
            // such as "solid" or a stray "endloop", are passed over.
            GLIM_FILTER_LOG( FilterLogger::Information, " Bad STL command in facet  %.*s.\n", QuoteLength( line ),
                             line.data() );
            failed = true;
        }
    }
    // Without a failure, no facet read means that the file changed after the first pass had
    // counted some.
    if ( failed || read == 0 )
    {
        if ( !failed ) GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The STL file holds no facet: %s\n", path.c_str() );
        GLIM_FILTER_LOG( FilterLogger::Error, "ERROR: The stl_ascii_read function did not execute correctly:%lld   .\n",
                         static_cast<long long>( 9 * read ) );
        info->m_coords.release();
        return 255;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "Extracted %lld facets %lld .\n", static_cast<long long>( read ),
                     static_cast<long long>( counted ) );
    // Only the facets read are kept, so counts never run past the coordinates.
    if ( read < counted ) info->m_coords.resize( 9 * read );
    // The result can be ignored: ParseVertex has already refused every number that is not finite.
    m_box.add( info->m_coords.get(), 3 * read );
    facet_count = static_cast<int32_t>( read );
    return 0;
}

int32_t FilterIoStl::stl_bin_read_geom()
{
    if ( !this->ready() ) return 255;
    const std::string path = info->param->in_dir + "/" + info->param->geom_file;
    FilterFile file;
    struct stat status;
    // The facet count is checked against st_size below, which tells the length of the data only
    // for a regular file.
    if ( !file.open( path, "rb" ) || ::fstat( fileno( file.get() ), &status ) != 0 || !S_ISREG( status.st_mode ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can't STL Binary input: %s\n", path.c_str() );
        return 255;
    }
    facet_count = 0;
    m_box = Box();
    const int64_t size = static_cast<int64_t>( status.st_size );
    unsigned char head[84];
    if ( size < 84 || std::fread( head, 1, sizeof head, file.get() ) != sizeof head )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The STL binary file is shorter than its 84-byte header: %s\n", path.c_str() );
        return 255;
    }
    uint32_t count;
    // The count follows 80 bytes of free text: 80 + 4 = 84.
    std::memcpy( &count, head + 80, 4 );
    const bool swap = info->m_big_endian != 0;
    if ( swap ) count = __builtin_bswap32( count );
    // The text may fill all 80 bytes without a terminating zero, hence the bounded length.
    GLIM_FILTER_LOG( FilterLogger::Information, "Header : %.*s\n", static_cast<int>( strnlen( reinterpret_cast<const char*>( head ), 80 ) ),
                     reinterpret_cast<const char*>( head ) );
    GLIM_FILTER_LOG( FilterLogger::Information, "Number of facets : %u \n", count );
    const int64_t n = count;
    // Keeps a false count from sizing the allocation: a file of 284 bytes has room for (284 - 84)
    // / 50 = 4 facets. Bytes behind the last facet are accepted.
    if ( n == 0 || n > FacetLimit || n > ( size - 84 ) / 50 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The STL binary file's facet count %lld does not fit its %lld bytes (84 + 50 per facet, at least one): %s\n",
                         static_cast<long long>( n ), static_cast<long long>( size ), path.c_str() );
        return 255;
    }
    if ( !info->m_coords.allocate( 9 * n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Error, allocating memory for the coordinates array size %lld\n",
                         static_cast<long long>( 52 * n ) );
        return 255;
    }

    float* coords = info->m_coords.get();
    // 20000 records of 50 bytes limit the buffer to 1000000 bytes; a smaller file gets just what
    // it needs.
    const int64_t per_block = 20000;
    std::vector<unsigned char> block( static_cast<size_t>( std::min( n, per_block ) * 50 ) );
    for ( int64_t first = 0; first < n; first += per_block )
    {
        const int64_t facets = std::min( per_block, n - first );
        // Counted in whole records, so a file cut inside a facet fails like one cut between two.
        if ( std::fread( block.data(), 50, static_cast<size_t>( facets ), file.get() ) != static_cast<size_t>( facets ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The STL binary file ends inside facet %lld: %s\n",
                             static_cast<long long>( first ), path.c_str() );
            info->m_coords.release();
            return 255;
        }
        float* out = coords + 9 * first;
        // The 12 bytes before the vertices and the 2 after them are dropped. Facet 2 of a block
        // comes from bytes 112 to 147 and goes to floats 18 to 26.
        for ( int64_t f = 0; f < facets; ++f ) std::memcpy( out + 9 * f, block.data() + 50 * f + 12, 36 );
        if ( swap )
        {
            // Must come before the box is widened, which would otherwise compare and test numbers
            // in the wrong byte order.
            uint32_t* words = reinterpret_cast<uint32_t*>( out );
            for ( int64_t i = 0; i < 9 * facets; ++i ) words[i] = __builtin_bswap32( words[i] );
        }
        if ( !m_box.add( out, 3 * facets ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The STL binary file holds a coordinate that is not a finite number: %s\n",
                             path.c_str() );
            info->m_coords.release();
            return 255;
        }
    }
    // Set only after the last block, so that every failure above leaves it at 0.
    facet_count = static_cast<int32_t>( n );
    return 0;
}

int32_t FilterIoStl::setup_stl_geom()
{
    if ( !this->ready() ) return 255;
    const int64_t n = facet_count;
    // Guards the walks below, which take nine floats for each facet from m_coords.
    if ( n <= 0 || n > FacetLimit || info->m_coords.size() < static_cast<size_t>( 9 * n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "setup_stl_geom: %lld facets, but %zu coordinates read.\n",
                         static_cast<long long>( n ), info->m_coords.size() );
        return 255;
    }
    // Corners shared between facets are not merged: each facet brings three nodes of its own.
    const int64_t nnodes = 3 * n;
    FilterParam& param = *info->param;
    param.mult_element_type = 0;
    info->m_nnodes = nnodes;
    info->m_nelements = n;
    info->m_elemcoms = 3;
    info->m_element_type = TriangleElement;
    info->m_nkinds = 1;
    info->m_connectsize = nnodes;
    if ( !info->m_nullflag.allocate( 1 ) || !info->m_nulldata.allocate( 1 ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_nullflag).\n" );
        return 255;
    }

    GLIM_FILTER_LOG( FilterLogger::Information, "Try to allocate %lld (m_ids).\n", static_cast<long long>( nnodes ) );
    if ( !info->m_ids.allocate( nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory for m_ids in function setup_stl_geom .\n" );
        return 255;
    }
    // The reads widen the box as they go; coordinates placed by anyone else are walked here.
    if ( m_box.nodes != nnodes )
    {
        m_box = Box();
        m_box.add( info->m_coords.get(), nnodes );
    }
    for ( int axis = 0; axis < 3; ++axis )
    {
        info->m_min[axis] = m_box.lo[axis];
        info->m_max[axis] = m_box.hi[axis];
    }
    int32_t* ids = info->m_ids.get();
    // Node ids count from 1 and connections use the same numbers, so facet f has nodes 3f + 1 to
    // 3f + 3, facet 0 being 1, 2, 3. Element ids count from 0.
    for ( int64_t i = 0; i < nnodes; ++i ) ids[i] = static_cast<int32_t>( i + 1 );

    if ( !info->m_elem_ids.allocate( n ) || !info->m_materials.allocate( n ) || !info->m_elem_types.allocate( n ) ||
         !info->m_connections.allocate( nnodes ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Can not allocate memory for m_connections in function setup_stl_geom.\n" );
        return 255;
    }
    int32_t* elem_ids = info->m_elem_ids.get();
    int8_t* elem_types = info->m_elem_types.get();
    uint32_t* connections = info->m_connections.get();
    for ( int64_t f = 0; f < n; ++f ) elem_ids[f] = static_cast<int32_t>( f );
    // memset can set the type because each element type is a single byte.
    std::memset( elem_types, TriangleElement, static_cast<size_t>( n ) );
    for ( int64_t i = 0; i < nnodes; ++i ) connections[i] = static_cast<uint32_t>( i + 1 );
    // Cleared first, so that counts from an earlier model do not remain beside the triangles.
    info->m_types.fill( 0 );
    info->m_types[TriangleElement] = static_cast<int32_t>( n );
    GLIM_FILTER_LOG( FilterLogger::Information, "NUMBER OF FACETS: %lld\n", static_cast<long long>( n ) );
    param.nodesearch = 0;

    LogNodeBox( *info );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| m_nelements       : %10lld\n", static_cast<long long>( n ) );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| m_connectsize     : %10lld\n", static_cast<long long>( nnodes ) );
    LogElementTypeCounts( *info );
    return 0;
}

int32_t ReadStlGeometry( GlimFilterInfo& info )
{
    if ( !info.param ) return 255;
    FilterIoStl stl( &info );
    // Any format other than StlAsciiInput is read as binary.
    const bool ascii = info.param->input_format == FilterParam::StlAsciiInput;
    GLIM_FILTER_LOG( FilterLogger::Information, ascii ? "INPUT IS STL ASCII.\n" : "INPUT IS STL BINARY.\n" );
    if ( ( ascii ? stl.stl_ascii_read_geom() : stl.stl_bin_read_geom() ) != 0 ) return 255;
    GLIM_FILTER_LOG( FilterLogger::Information, "INPUT IS STL.\n" );
    return stl.setup_stl_geom();
}

int32_t ReadStlStep( GlimFilterInfo& info, int32_t step )
{
    GLIM_FILTER_LOG( FilterLogger::Information, "ENTER STL BRANCH.\n" );
    const int64_t nnodes = info.m_nnodes;
    // At least one kind, so the array is never sized 0 for a model with nodes.
    const int64_t nkinds = std::max<int64_t>( info.m_nkinds, 1 );
    if ( nnodes <= 0 || !info.param ) return 255;
    // An array that is large enough is used again, so later steps need no new memory.
    if ( info.m_values.size() < static_cast<size_t>( nnodes * nkinds ) && !info.m_values.allocate( nnodes * nkinds ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(values).\n" );
        return 255;
    }
    std::fill( info.m_values.get(), info.m_values.get() + nnodes * nkinds, StlNodeValue() );
    // Ranges are stored step after step, nkinds entries each: with start_step 5 and one kind, step
    // 7 has slot 2.
    const int64_t slot = nkinds * ( step - info.param->start_step );
    // A step before start_step, or arrays too short for it, leaves the ranges alone; the values
    // are filled all the same and the call succeeds.
    if ( slot >= 0 && info.m_value_min.size() >= static_cast<size_t>( slot + nkinds ) &&
         info.m_value_max.size() >= static_cast<size_t>( slot + nkinds ) )
    {
        // All nodes hold the same number, so it is both the minimum and the maximum.
        std::fill( info.m_value_min.get() + slot, info.m_value_min.get() + slot + nkinds, StlNodeValue() );
        std::fill( info.m_value_max.get() + slot, info.m_value_max.get() + slot + nkinds, StlNodeValue() );
    }
    return 0;
}

} // end of namespace filter
} // end of namespace glim
