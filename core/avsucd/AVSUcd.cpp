/*
 * Reads one time step of an AVS UCD text file into flat arrays and writes such data back as a
 * single-step file. Reading peeks at the first data line to choose between two layouts, rewinds,
 * and then takes nodes, elements, component descriptions and node values strictly in file order
 * from one shared line reader. Each stage depends on counts stored by the ones before it, so they
 * can't be reordered. Counts and ids are checked before they size or index an array. The first
 * failure leaves a text that is reported once at the top.
 */
#include "core/avsucd/AVSUcd.h"

#include "core/utility/File.h"
#include "core/utility/Message.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{

// Lines are read into a 512-byte buffer: at most 511 characters before the line feed.
const size_t MaxLineLength = 511;

// The carriage return is a separator so that the last token of a CRLF line comes out without it.
// Names are split at commas instead, which keeps spaces inside a name or unit.
const char* const Separators = " \n\r";
const char* const NameSeparators = ",\n\r";

// A run of separators counts as one, so no token is ever empty: "1  0 tet\r" gives three tokens. A
// blank line gives an empty vector, which callers must test before using the first token.
std::vector<std::string> Split( const std::string& line, const char* separators )
{
    std::vector<std::string> tokens;
    std::string::size_type begin = line.find_first_not_of( separators );
    while ( begin != std::string::npos )
    {
        const std::string::size_type end = line.find_first_of( separators, begin );
        tokens.push_back( line.substr( begin, end == std::string::npos ? std::string::npos : end - begin ) );
        begin = end == std::string::npos ? end : line.find_first_not_of( separators, end );
    }
    return tokens;
}

// A leading decimal number as atoi reads it (0 when there is none); out-of-range texts saturate
// instead of being undefined.
long long Integer( const std::string& token )
{
    return std::strtoll( token.c_str(), nullptr, 10 );
}

// A real as atof reads it, narrowed to float; beyond the float range it gives the infinity it rounds to.
float Real( const std::string& token )
{
    const double value = std::atof( token.c_str() );
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined. A text such as 1e39 becomes infinity; a NaN fails both tests and stays a NaN.
    if ( value > FLT_MAX ) return HUGE_VALF;
    if ( value < -FLT_MAX ) return -HUGE_VALF;
    return static_cast<float>( value );
}

// The attribute makes the compiler check the arguments against the format. It stands on a
// declaration of its own because GCC does not take it in this place on a definition.
std::string Format( const char* format, ... ) __attribute__( ( format( printf, 1, 2 ) ) );

std::string Format( const char* format, ... )
{
    // Longer messages are cut at 255 characters; vsnprintf still ends them with a zero byte.
    char buffer[256];
    va_list args;
    va_start( args, format );
    std::vsnprintf( buffer, sizeof( buffer ), format, args );
    va_end( args );
    return buffer;
}

// A count given by the file: negative counts are refused, and so is any count of entries that the
// file is too short to hold (each entry needs at least one byte), so that a bad count can never make
// us allocate more than the file could fill.
bool CheckEntries( uint64_t count, uint64_t width, uint64_t file_size, const char* what, std::string* failure )
{
    // The product is checked for overflow because a wrapped one could be small and pass the size
    // test. For a 100-byte file, 40 nodes of width 3 need 120 entries and are refused.
    uint64_t entries = 0;
    if ( __builtin_mul_overflow( count, width, &entries ) || entries > file_size )
    {
        *failure = Format( "The file is too short for %" PRIu64 " %s.", count, what );
        return false;
    }
    return true;
}

// Has to run before a count is cast to uint64_t, where -1 would turn into the largest value there
// is.
bool CheckCount( long long value, const char* what, std::string* failure )
{
    if ( value < 0 )
    {
        *failure = Format( "Negative number of %s (%lld).", what, value );
        return false;
    }
    return true;
}

// Node ids are 1-based; anything else would index outside the arrays.
bool CheckNodeID( long long id, uint64_t nnodes, const char* where, std::string* failure )
{
    // The order matters: only after the first test is the cast of id valid. The last test keeps id
    // - 1 within the unsigned int in which connections are stored.
    if ( id < 1 || static_cast<uint64_t>( id ) > nnodes || static_cast<uint64_t>( id ) - 1 > UINT32_MAX )
    {
        *failure = Format( "Node id %lld in %s is out of range 1 to %" PRIu64 ".", id, where, nnodes );
        return false;
    }
    return true;
}

// Ties the word used in the file to the element type and its node count. Reading looks a row up by
// word and writing by type, so both directions follow the same table.
struct ElementWord
{
    const char* word;
    qiv::AVSUcd::ElementType type;
    uint64_t nnodes;
};

const ElementWord ElementWords[] = { { "tet", qiv::AVSUcd::Tetrahedra, 4 },
                                     { "tet2", qiv::AVSUcd::Tetrahedra2, 10 },
                                     { "hex", qiv::AVSUcd::Hexahedra, 8 },
                                     { "hex2", qiv::AVSUcd::Hexahedra2, 20 } };

// The match is exact and case-sensitive. Gives null for an unknown word, otherwise a pointer into
// the static table that stays valid.
const ElementWord* FindElementWord( const std::string& word )
{
    for ( const ElementWord& e : ElementWords )
    {
        if ( word == e.word ) return &e;
    }
    return nullptr;
}

// Gives null when the type has no row, as for UnknownElementType before any element was read.
const ElementWord* FindElementType( qiv::AVSUcd::ElementType type )
{
    for ( const ElementWord& e : ElementWords )
    {
        if ( type == e.type ) return &e;
    }
    return nullptr;
}

// Only a '#' in the very first column counts; after a leading space the line is data.
bool IsComment( const std::string& line )
{
    return !line.empty() && line[0] == '#';
}

} // end of namespace

namespace qiv
{

// Lines of the file, each at most 511 characters (carriage returns kept). A longer line is refused
// rather than cut, since its rest would be read as a line of its own.
class AVSUcd::LineReader
{
public:
    // The stream is borrowed: read() opens and closes it, and it must outlive this reader. The
    // size serves as the upper limit for counts in CheckEntries.
    LineReader( std::FILE* file, uint64_t size ): m_file( file ), m_size( size ), m_number( 0 ), m_too_long( false ) {}

    // False at the end of the file or at a line that is too long (see tooLong).
    bool next( std::string* line )
    {
        line->clear();
        // After an overlong line the stream stands in the middle of it, so reading stays stopped
        // until rewind().
        if ( m_too_long ) return false;
        // The unlocked call avoids a lock per character; it is allowed because no other thread
        // uses this stream. The end of the file counts as no line only if it comes first, so a
        // last line without a line feed is still delivered.
        int c = getc_unlocked( m_file );
        if ( c == EOF ) return false;
        // Counted before the text is read, so an overlong line is reported under its own number.
        // Comments and blank lines count too.
        ++m_number;
        while ( c != EOF && c != '\n' )
        {
            // Tested before appending: 511 characters pass, and a 512th before the line feed stops
            // the reading.
            if ( line->size() == MaxLineLength )
            {
                m_too_long = true;
                return false;
            }
            line->push_back( static_cast<char>( c ) );
            c = getc_unlocked( m_file );
        }
        return true;
    }

    // The next line that is not a comment.
    bool nextData( std::string* line )
    {
        // Used for the header line only. The sections after it are read with next(), so a '#' line
        // there is taken as data.
        while ( this->next( line ) )
        {
            if ( !IsComment( *line ) ) return true;
        }
        return false;
    }

    // The text for a read that ran out of lines: the given one, unless a long line stopped it.
    std::string endFailure( const char* text ) const
    {
        // A long line looks like the end of the file to the callers, so its message takes the
        // place of theirs.
        if ( m_too_long ) return Format( "Line %" PRIu64 " is longer than %zu characters.", m_number, MaxLineLength );
        return text;
    }

    bool tooLong() const { return m_too_long; }
    uint64_t size() const { return m_size; }
    uint64_t number() const { return m_number; }

    void rewind()
    {
        // Also clears the stream's end-of-file mark; the line count restarts so that messages keep
        // naming real lines.
        std::rewind( m_file );
        m_number = 0;
        m_too_long = false;
    }

private:
    std::FILE* m_file;
    uint64_t m_size;
    uint64_t m_number;
    bool m_too_long;
};

// Step and component ids start at 0, so the constructor loads the first of each. A failed read
// doesn't throw; it shows in m_is_success only.
AVSUcd::AVSUcd( const std::string& filename ):
    m_nsteps( 0 ),
    m_cycle_type( UnknownCycleType ),
    m_element_type( UnknownElementType ),
    m_step_id( 0 ),
    m_nnodes( 0 ),
    m_nelements( 0 ),
    m_nvalues_per_node( 0 ),
    m_ncomponents( 0 ),
    m_component_id( 0 )
{
    m_is_success = this->read( filename );
}

const char* AVSUcd::className() const
{
    return "qiv::AVSUcd";
}

AVSUcd::~AVSUcd()
{
    m_values.release();
    m_connections.release();
    m_coords.release();
}

bool AVSUcd::CheckFileExtension( const std::string& filename )
{
    // Compares the name only, without opening the file. All-lower and all-upper spellings pass,
    // mixed ones such as "Ucd" don't.
    const std::string extension = File( filename ).extension();
    return extension == "ucd" || extension == "UCD" || extension == "inp" || extension == "INP";
}

bool AVSUcd::read( const std::string& filename )
{
    m_file_name = filename;
    // Cleared first, so that the early return for a file that can't be opened counts as a failure
    // too.
    m_is_success = false;

    std::FILE* file = std::fopen( filename.c_str(), "rb" );
    if ( !file )
    {
        QIV_ERROR( "Cannot open %s.", filename.c_str() );
        return false;
    }
    struct stat status;
    // If the size can't be found it is taken as 0, and CheckEntries then refuses any count above
    // zero.
    const uint64_t size = ::fstat( ::fileno( file ), &status ) == 0 ? static_cast<uint64_t>( status.st_size ) : 0;

    LineReader lines( file, size );
    std::string failure;
    std::string line;

    // One token on the first line that is not a comment: the step count of the multi-step layout.
    bool multi_step = false;
    if ( lines.nextData( &line ) )
    {
        // A lone "3" means the multi-step layout, "8 1 1 0 0" the single-step one. A blank line
        // also goes to the multi-step reader, which reports the missing step count. A file without
        // data lines keeps the default, and the single-step reader reports its end.
        multi_step = Split( line, Separators ).size() < 2;
    }
    else if ( lines.tooLong() )
    {
        failure = lines.endFailure( "" );
    }

    bool read = false;
    if ( failure.empty() )
    {
        // The peek consumed the header, and the chosen reader has to see that line again.
        lines.rewind();
        read = multi_step ? this->readMultiStep( lines, &failure ) : this->readSingleStep( lines, &failure );
    }
    // Closed ahead of the result check, so the success and failure paths share it.
    std::fclose( file );

    if ( !read )
    {
        QIV_ERROR( "%s: %s", filename.c_str(), failure.c_str() );
        // Counts and arrays filled before the failure are left as they are, so callers must look
        // at the success flag before using them.
        m_is_success = false;
        return false;
    }
    m_is_success = true;
    return true;
}

bool AVSUcd::readSingleStep( LineReader& lines, std::string* failure )
{
    m_nsteps = 1;
    // A lone step brings its own geometry and values, which is what this cycle type stands for.
    m_cycle_type = DataGeometry;
    m_step_id = 0;
    m_step_comment.clear();

    std::string line;
    if ( !lines.nextData( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in skipping header comments." );
        return false;
    }
    const std::vector<std::string> tokens = Split( line, Separators );
    // Further numbers on the header line are allowed and ignored.
    if ( tokens.size() < 3 )
    {
        *failure = "The header line does not give the numbers of nodes, elements and values per node.";
        return false;
    }
    const long long nnodes = Integer( tokens[0] );
    const long long nelements = Integer( tokens[1] );
    const long long nvalues = Integer( tokens[2] );
    if ( !CheckCount( nnodes, "nodes", failure ) || !CheckCount( nelements, "elements", failure ) ||
         !CheckCount( nvalues, "values per node", failure ) )
    {
        return false;
    }
    m_nnodes = static_cast<uint64_t>( nnodes );
    m_nelements = static_cast<uint64_t>( nelements );
    m_nvalues_per_node = static_cast<uint64_t>( nvalues );

    // The && chain stops at the first failure, whose text is kept. The order is that of the file,
    // and each call leaves the reader at the start of the next section. Ids are checked against
    // m_nnodes, and readValues needs the vector lengths from readComponents.
    return this->readNodes( lines, failure ) && this->readElements( lines, failure ) &&
           this->readComponents( lines, failure ) && this->readValues( lines, failure );
}

bool AVSUcd::readMultiStep( LineReader& lines, std::string* failure )
{
    std::string line;
    if ( !lines.nextData( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in skipping header comments." );
        return false;
    }
    std::vector<std::string> tokens = Split( line, Separators );
    // A blank line gives no token to convert; it gets its own message below, where the count check
    // is skipped.
    const long long nsteps = tokens.empty() ? 0 : Integer( tokens[0] );
    if ( tokens.empty() || !CheckCount( nsteps, "steps", failure ) )
    {
        if ( tokens.empty() ) *failure = "The step count is missing.";
        return false;
    }
    m_nsteps = static_cast<uint64_t>( nsteps );

    if ( !lines.next( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in reading cycle type." );
        return false;
    }
    tokens = Split( line, Separators );
    const std::string cycle = tokens.empty() ? std::string() : tokens[0];
    if ( cycle == "data" ) m_cycle_type = Data;
    else if ( cycle == "geom" ) m_cycle_type = Geometry;
    else if ( cycle == "data_geom" ) m_cycle_type = DataGeometry;
    else m_cycle_type = UnknownCycleType;

    // With a single step nothing changes from step to step, so any cycle type is accepted, even an
    // unknown one. With several, each step must hold both geometry and values, because only the
    // wanted step's section is read.
    if ( m_nsteps != 1 && m_cycle_type != DataGeometry )
    {
        if ( m_cycle_type == Data ) *failure = "Cycle type \"data\" is not supported.";
        else if ( m_cycle_type == Geometry ) *failure = "Cycle type \"geom\" is not supported.";
        else *failure = "Unknown cycle type.";
        return false;
    }

    // The id counts from 0 and the labels from 1, so id 0 looks for "step1".
    const std::string label = "step" + std::to_string( static_cast<unsigned int>( m_step_id + 1 ) );
    for ( ;; )
    {
        if ( !lines.next( &line ) )
        {
            *failure = lines.endFailure( "Unexpected EOF in seeking target step." );
            return false;
        }
        tokens = Split( line, Separators );
        // Lines of earlier steps are passed over without being checked. The whole first token has
        // to match, so "step10" is not taken for "step1".
        if ( !tokens.empty() && tokens[0] == label ) break;
    }
    // Only the second token is kept, so the comment ends at its first space.
    m_step_comment = tokens.size() > 1 ? tokens[1] : std::string();

    if ( !lines.next( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in reading nnodes and nelements." );
        return false;
    }
    tokens = Split( line, Separators );
    if ( tokens.size() < 2 )
    {
        *failure = "The step does not give the numbers of nodes and elements.";
        return false;
    }
    const long long nnodes = Integer( tokens[0] );
    const long long nelements = Integer( tokens[1] );
    if ( !CheckCount( nnodes, "nodes", failure ) || !CheckCount( nelements, "elements", failure ) ) return false;
    m_nnodes = static_cast<uint64_t>( nnodes );
    m_nelements = static_cast<uint64_t>( nelements );

    if ( !this->readNodes( lines, failure ) || !this->readElements( lines, failure ) ) return false;

    // In this layout the number of values follows the elements, whereas the single-step header
    // gives it at the start.
    if ( !lines.next( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in reading nvalues per node." );
        return false;
    }
    tokens = Split( line, Separators );
    if ( tokens.empty() )
    {
        *failure = "The step does not give the number of values per node.";
        return false;
    }
    const long long nvalues = Integer( tokens[0] );
    if ( !CheckCount( nvalues, "values per node", failure ) ) return false;
    m_nvalues_per_node = static_cast<uint64_t>( nvalues );

    return this->readComponents( lines, failure ) && this->readValues( lines, failure );
}

bool AVSUcd::readNodes( LineReader& lines, std::string* failure )
{
    // Must come before the allocation, whose size it bounds by the length of the file.
    if ( !CheckEntries( m_nnodes, 3, lines.size(), "nodes", failure ) ) return false;
    float* coords = m_coords.allocate( m_nnodes * 3 );
    // Ids may repeat or be left out, since only their range is checked. Nodes that no line names
    // keep the coordinates 0, 0, 0.
    std::fill( coords, coords + m_nnodes * 3, 0.0f );

    std::string line;
    for ( uint64_t i = 0; i < m_nnodes; ++i )
    {
        if ( !lines.next( &line ) )
        {
            *failure = lines.endFailure( "Unexpected EOF in reading node coordinates." );
            return false;
        }
        const std::vector<std::string> tokens = Split( line, Separators );
        if ( tokens.size() < 4 )
        {
            *failure = Format( "Line %" PRIu64 " does not hold a node id and three coordinates.", lines.number() );
            return false;
        }
        const long long id = Integer( tokens[0] );
        if ( !CheckNodeID( id, m_nnodes, "a node line", failure ) ) return false;
        // Stored by id and not by line order: id 3 goes to entries 6 to 8. A repeated id
        // overwrites the earlier one.
        float* p = coords + 3 * ( static_cast<uint64_t>( id ) - 1 );
        p[0] = Real( tokens[1] );
        p[1] = Real( tokens[2] );
        p[2] = Real( tokens[3] );
    }
    return true;
}

bool AVSUcd::readElements( LineReader& lines, std::string* failure )
{
    // Without an element the first element line would be taken from the component section.
    if ( m_nelements == 0 )
    {
        *failure = "The file has no elements.";
        return false;
    }

    std::string line;
    // The first element line is read ahead of the loop because its type sets the node count, and
    // with it the array size.
    if ( !lines.next( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in reading first line of connections." );
        return false;
    }
    std::vector<std::string> tokens = Split( line, Separators );
    // The type is the third token, after two leading numbers. The size test guards the access and
    // treats a short line as an unknown type.
    const ElementWord* element = tokens.size() >= 3 ? FindElementWord( tokens[2] ) : nullptr;
    if ( !element )
    {
        *failure = "Unknown element type.";
        return false;
    }
    m_element_type = element->type;
    // Copied, because tokens is replaced with each further line.
    const std::string word = tokens[2];
    const uint64_t nodes_per_element = element->nnodes;

    if ( !CheckEntries( m_nelements, nodes_per_element, lines.size(), "elements", failure ) ) return false;
    unsigned int* connections = m_connections.allocate( m_nelements * nodes_per_element );
    std::fill( connections, connections + m_nelements * nodes_per_element, 0u );

    for ( uint64_t e = 0; e < m_nelements; ++e )
    {
        // Element 0 uses the tokens already read above; reading again here would skip it.
        if ( e > 0 )
        {
            if ( !lines.next( &line ) )
            {
                *failure = lines.endFailure( "Unexpected EOF in reading connections." );
                return false;
            }
            tokens = Split( line, Separators );
            if ( tokens.size() < 3 || tokens[2] != word )
            {
                *failure = "Multi-element type is not supported.";
                return false;
            }
        }
        // Outside the block above so that the first line is checked too. A "tet" line needs 3 + 4
        // = 7 tokens; extra ones are ignored.
        if ( tokens.size() < 3 + nodes_per_element )
        {
            *failure = Format( "Line %" PRIu64 " does not hold the %" PRIu64 " node ids of a \"%s\" element.",
                               lines.number(), nodes_per_element, word.c_str() );
            return false;
        }
        for ( uint64_t k = 0; k < nodes_per_element; ++k )
        {
            const long long id = Integer( tokens[3 + k] );
            if ( !CheckNodeID( id, m_nnodes, "an element line", failure ) ) return false;
            // Elements are stored in file order, and their own ids are not looked at. The node ids
            // become 0-based: "1 0 tet 1 2 3 4" gives 0, 1, 2, 3.
            connections[e * nodes_per_element + k] = static_cast<unsigned int>( id - 1 );
        }
    }
    return true;
}

bool AVSUcd::readComponents( LineReader& lines, std::string* failure )
{
    std::string line;
    if ( !lines.next( &line ) )
    {
        *failure = lines.endFailure( "Unexpected EOF in reading ncomponents per node" );
        return false;
    }
    const std::vector<std::string> tokens = Split( line, Separators );
    const long long ncomponents = tokens.empty() ? 0 : Integer( tokens[0] );
    if ( !CheckCount( ncomponents, "components", failure ) ) return false;
    // Without a component there is no vector length to read the values by.
    if ( ncomponents == 0 )
    {
        *failure = "The file has no node data component.";
        return false;
    }
    // The subtraction can't wrap: a blank line gave a count of 0 and was refused above, so there
    // is at least one token here.
    if ( tokens.size() - 1 < static_cast<uint64_t>( ncomponents ) )
    {
        *failure = Format( "The component line gives %zu of %lld vector lengths.", tokens.size() - 1, ncomponents );
        return false;
    }
    m_ncomponents = static_cast<uint64_t>( ncomponents );
    for ( uint64_t c = 0; c < m_ncomponents; ++c )
    {
        const long long veclen = Integer( tokens[1 + c] );
        // A length of zero would leave a component without values in the array that readValues
        // sizes by it.
        if ( veclen < 1 )
        {
            *failure = Format( "Vector length %lld of component %" PRIu64 " is not positive.", veclen, c + 1 );
            return false;
        }
        m_veclens.push_back( static_cast<uint64_t>( veclen ) );
    }

    for ( uint64_t c = 0; c < m_ncomponents; ++c )
    {
        if ( !lines.next( &line ) )
        {
            *failure = lines.endFailure( "Unexpected EOF in reading component name and unit" );
            return false;
        }
        // Spaces next to the comma are kept: "velocity, m/s" gives the unit " m/s". A missing unit
        // becomes an empty string, so both lists stay as long as the number of components.
        const std::vector<std::string> texts = Split( line, NameSeparators );
        m_component_names.push_back( texts.size() > 0 ? texts[0] : std::string() );
        m_component_units.push_back( texts.size() > 1 ? texts[1] : std::string() );
    }
    return true;
}

bool AVSUcd::readValues( LineReader& lines, std::string* failure )
{
    // The veclens are each below the file size, so neither sum nor index can overflow.
    uint64_t skip = 0;
    // A value line holds all components one after another, and only the one at m_component_id is
    // kept. With lengths 1 and 3 and component 1, skip is 1 and the values are tokens 2 to 4. The
    // id must be below the number of components.
    for ( uint64_t c = 0; c < m_component_id; ++c ) skip += m_veclens[c];
    const uint64_t veclen = m_veclens[m_component_id];

    if ( !CheckEntries( m_nnodes, veclen, lines.size(), "node values", failure ) ) return false;
    float* values = m_values.allocate( m_nnodes * veclen );
    // As with the coordinates, nodes that no line names keep zeros.
    std::fill( values, values + m_nnodes * veclen, 0.0f );

    std::string line;
    for ( uint64_t i = 0; i < m_nnodes; ++i )
    {
        if ( !lines.next( &line ) )
        {
            *failure = lines.endFailure( "Unexpected EOF in reading node values." );
            return false;
        }
        const std::vector<std::string> tokens = Split( line, Separators );
        // The line only has to reach the end of the wanted component; later ones may be absent.
        if ( tokens.size() < 1 + skip + veclen )
        {
            *failure = Format( "Line %" PRIu64 " does not hold a node id and %" PRIu64 " values.", lines.number(),
                               skip + veclen );
            return false;
        }
        const long long id = Integer( tokens[0] );
        if ( !CheckNodeID( id, m_nnodes, "a value line", failure ) ) return false;
        const uint64_t node = static_cast<uint64_t>( id ) - 1;
        // Component-major: component k of node n at k x nnodes + n.
        for ( uint64_t k = 0; k < veclen; ++k )
        {
            // With 8 nodes, component 2 of node 3 goes to 2 * 8 + 3 = 19.
            values[k * m_nnodes + node] = Real( tokens[1 + skip + k] );
        }
    }
    return true;
}

// Replaces an existing file as soon as it is opened, even if writeBody then refuses the data.
// Afterwards the success flag tells about this write and no longer about the read.
bool AVSUcd::write( const std::string& filename )
{
    m_file_name = filename;

    std::FILE* file = std::fopen( filename.c_str(), "wb" );
    if ( !file )
    {
        QIV_ERROR( "Cannot open %s.", filename.c_str() );
        return false;
    }
    std::string failure;
    bool written = this->writeBody( file, &failure );
    // The print calls in writeBody are not checked one by one; the stream remembers an error, so
    // one look at the end covers them.
    if ( written && ( std::ferror( file ) != 0 ) )
    {
        failure = "Cannot write the file.";
        written = false;
    }
    // Closing flushes the buffer, so a full disk may show up only here. fclose comes first in the
    // condition so that it runs even after a failure, and the second test keeps the earlier
    // message.
    if ( std::fclose( file ) != 0 && written )
    {
        failure = "Cannot write the file.";
        written = false;
    }
    if ( !written )
    {
        QIV_ERROR( "%s: %s", filename.c_str(), failure.c_str() );
        m_is_success = false;
        return false;
    }
    m_is_success = true;
    return true;
}

// Only the component that was read is held, so only that one is written: one value line per node
// with its id and all of its values, which reads back into the same arrays.
bool AVSUcd::writeBody( std::FILE* file, std::string* failure ) const
{
    const ElementWord* element = FindElementType( m_element_type );
    if ( !element )
    {
        *failure = "Unknown element type.";
        return false;
    }
    const bool has_component = m_component_id < m_veclens.size();
    // Without a component the header states 0 values per node, in step with the missing value
    // section.
    const uint64_t veclen = has_component ? m_veclens[m_component_id] : 0;
    // Takes the smaller of the stated count and what the array holds, so the loops below never
    // read past its end. The elements are treated alike.
    const uint64_t nnodes = m_coords.size() / 3 < m_nnodes ? m_coords.size() / 3 : m_nnodes;
    const uint64_t nelements =
        m_connections.size() / element->nnodes < m_nelements ? m_connections.size() / element->nnodes : m_nelements;

    // Five numbers on the first line make read() recognise the single-step layout, so data from a
    // multi-step file comes out as a single step.
    std::fprintf( file, "%" PRIu64 " %" PRIu64 " %" PRIu64 " 0 0\n", nnodes, nelements, veclen );
    for ( uint64_t i = 0; i < nnodes; ++i )
    {
        std::fprintf( file, "%" PRIu64 " %f %f %f\n", i + 1, static_cast<double>( m_coords[3 * i] ),
                      static_cast<double>( m_coords[3 * i + 1] ), static_cast<double>( m_coords[3 * i + 2] ) );
    }
    for ( uint64_t e = 0; e < nelements; ++e )
    {
        std::fprintf( file, "%" PRIu64 " 0 %s", e + 1, element->word );
        for ( uint64_t k = 0; k < element->nnodes; ++k )
        {
            // Widened before 1 is added, because the largest unsigned int would otherwise wrap to
            // 0.
            std::fprintf( file, " %" PRIu64, static_cast<uint64_t>( m_connections[e * element->nnodes + k] ) + 1 );
        }
        std::fprintf( file, "\n" );
    }

    if ( !has_component )
    {
        std::fprintf( file, "0\n" );
        return true;
    }
    // The vector length is that of the held component alone, so its values follow the node id
    // directly and reading needs no skip.
    std::fprintf( file, "1 %" PRIu64 "\n", veclen );
    const std::string name = m_component_id < m_component_names.size() ? m_component_names[m_component_id] : "";
    const std::string unit = m_component_id < m_component_units.size() ? m_component_units[m_component_id] : "";
    std::fprintf( file, "%s,%s\n", name.c_str(), unit.c_str() );
    // If the array is too short for all nodes, zeros are written, so that the file still has a
    // full line for each node.
    const bool has_values = m_values.size() >= veclen * m_nnodes;
    for ( uint64_t i = 0; i < nnodes; ++i )
    {
        std::fprintf( file, "%" PRIu64, i + 1 );
        for ( uint64_t k = 0; k < veclen; ++k )
        {
            // The stride is m_nnodes, as readValues laid the array out, and not the possibly
            // smaller nnodes of the loop.
            const float v = has_values ? m_values[k * m_nnodes + i] : 0.0f;
            std::fprintf( file, " %f", static_cast<double>( v ) );
        }
        std::fprintf( file, "\n" );
    }
    return true;
}

} // end of namespace qiv
