/*
 * Turns the text of a field header into the parameter block and the grid sizes of the model.
 * HeaderReader goes through the file twice: the first pass finds the number of steps, the second
 * takes the keys and stores the file records step by step, and a DO loop is then unrolled by
 * copying its records to the later steps. The step table is made once its sizes are known or a
 * file line needs it, and enlarged if nspace or veclen comes later. Finally set_field_sizes sets
 * the model's sizes or, when the header is read again, compares them.
 */
#include "filter/avs/FilterIoAvs.h"
#include "filter/log/FilterLogger.h"
#include "filter/model/ElementType.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

namespace
{

// More records than this in one step table is no header anyone writes; it is refused as memory
// that cannot be had rather than taken from the machine.
constexpr int64_t StepRecordLimit = int64_t( 1 ) << 20;

// Runs of separators count as one and give no empty words, so a line of separators alone yields an
// empty list.
std::vector<std::string> Split( const std::string& line, const char* separators )
{
    std::vector<std::string> words;
    size_t at = 0;
    while ( ( at = line.find_first_not_of( separators, at ) ) != std::string::npos )
    {
        const size_t end = line.find_first_of( separators, at );
        words.push_back( line.substr( at, end == std::string::npos ? std::string::npos : end - at ) );
        if ( end == std::string::npos ) break;
        at = end;
    }
    return words;
}

// With the equals sign as a separator, "nstep=5" and "nstep = 5" both split into the key and its
// value.
const char* const KeySeparators = " =\t\n\r";
// Words of coordinate, variable and extent lines.
const char* const WordSeparators = " \t\n\r";

bool Contains( const std::string& text, const char* part ) { return text.find( part ) != std::string::npos; }

// Reads a line of any length and keeps its newline. A last line without a newline is still
// returned; false means that the file ended with nothing left.
bool ReadLine( std::FILE* file, std::string& line )
{
    line.clear();
    int c;
    while ( ( c = std::fgetc( file ) ) != EOF )
    {
        line.push_back( static_cast<char>( c ) );
        if ( c == '\n' ) break;
    }
    return !line.empty();
}

// The hash sign counts only in the first column. ReadLine keeps the newline, so an empty line is
// one that starts with it.
bool Comment( const std::string& line ) { return line.empty() || line[0] == '\n' || line[0] == '#'; }

// A whole decimal integer in [low, high].
bool Integer( const std::string& word, int64_t low, int64_t high, int64_t& value )
{
    if ( word.empty() ) return false;
    // strtoll reports overflow only through errno and does not reset it, so an earlier error has
    // to be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll( word.c_str(), &end, 10 );
    // Text after the digits, as in "5x", is refused, and value keeps its old content on any
    // failure.
    if ( errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high ) return false;
    value = v;
    return true;
}

// A missing word gives 0, so a line with too few numbers still fills its array.
float Number( const std::vector<std::string>& words, size_t i )
{
    return i < words.size() ? std::strtof( words[i].c_str(), nullptr ) : 0.0f;
}

// Always returns false so that callers can log and fail in one statement. The line end is cut off
// to keep it out of the quoted text.
bool Refuse( const std::string& line )
{
    std::string text = line;
    while ( !text.empty() && ( text.back() == '\n' || text.back() == '\r' ) ) text.pop_back();
    GLIM_FILTER_LOG( FilterLogger::Error, "The field header line \"%s\" cannot be read.\n", text.c_str() );
    return false;
}

// Writes one line for each of the six fields of a record; the index counts from 0, although the
// header numbers its components from 1.
void LogRecord( int32_t step, const char* list, int32_t index, const StepFileRecord& r )
{
    FilterLogger& log = FilterLogger::instance();
    const char* const names[6] = { "fname ", "ftype ", "skip  ", "offset", "stride", "close " };
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %s\n", step, list, index, names[0], r.fname.c_str() );
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %s\n", step, list, index, names[1], r.ftype.c_str() );
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %d\n", step, list, index, names[2], r.skip );
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %d\n", step, list, index, names[3], r.offset );
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %" PRId64 "\n", step, list, index, names[4], r.stride );
    log.log( FilterLogger::Information, "param->stepf[%3d].%s[%2d].%s: %d\n", step, list, index, names[5], r.close );
}

// Reads a header into a parameter block.
class HeaderReader
{
public:
    // A header read again for a step load logs nothing: its records stand in the log of the conversion.
    HeaderReader( FilterIoAvs& avs, FilterParam& param, bool log ): avs( avs ), p( param ), m_log( log ) {}

    // The second pass keeps m_step at the step being described. For nstep=5 and a loop of DO, one
    // variable line, EOT and ENDDO, the variable goes to step 0, EOT moves on to step 1, and steps
    // 1 to 4 are filled by copying step 0 at the end.
    int32_t read( std::FILE* file )
    {
        // The step count has to be known before the first file line, because the table is made
        // with that size.
        this->countSteps( file );
        std::rewind( file );
        // nstep is not reset here: the first pass has just set it.
        this->startValues();
        std::string line;
        while ( ReadLine( file, line ) )
        {
            if ( Comment( line ) ) continue;
            // Tested on the whole line before any key is parsed, so the unsupported types end the
            // reading wherever they stand.
            if ( Contains( line, "filetype=ascii" ) )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Not support file_type=ascii .\n" );
                return 255;
            }
            if ( Contains( line, "filetype=unformatted" ) )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Not support file_type=unformatted .\n" );
                return 255;
            }
            // Key and file lines are taken out first, so a file name that contains EOT or DO is
            // not mistaken for a marker.
            if ( Contains( line, "=" ) )
            {
                if ( !this->keyLine( line ) ) return 255;
                continue;
            }
            // ENDDO contains DO and must be passed over before that test. Otherwise, in a loop
            // with one EOT line, the loop start would move to the step after the described one,
            // and its unfilled records would be copied.
            if ( Contains( line, "ENDDO" ) ) continue;
            if ( Contains( line, "EOT" ) )
            {
                // Lines after the EOT of the last step are not read.
                if ( ++m_step >= p.nstep ) break;
            }
            else if ( Contains( line, "DO" ) )
                m_do_step = m_step;
        }
        if ( m_log ) this->logFields();
        // Steps after the loop's first one get its records, replacing whatever they held. With an
        // empty table or a loop at the last step nothing is copied.
        if ( m_do_step >= 0 )
            for ( size_t s = static_cast<size_t>( m_do_step ) + 1; s < p.stepf.size(); ++s ) p.stepf[s] = p.stepf[m_do_step];
        // Runs after the copying, so copied steps show their final records. Only the first four
        // steps are logged, which bounds the log for long series.
        for ( size_t s = 0; m_log && s < p.stepf.size() && s < 4; ++s )
        {
            for ( size_t a = 0; a < p.stepf[s].coord.size(); ++a )
                LogRecord( int32_t( s ), "coord", int32_t( a ), p.stepf[s].coord[a] );
            for ( size_t k = 0; k < p.stepf[s].value.size(); ++k )
                LogRecord( int32_t( s ), "value", int32_t( k ), p.stepf[s].value[k] );
        }
        return 0;
    }

    // The parameter block must be the one avs works on: allocate has avs build the table there,
    // and this class then fills it through p.
    FilterIoAvs& avs;
    FilterParam& p;

private:
    // The first pass: the step count, from the nstep key or the EOT lines before the loop.
    void countSteps( std::FILE* file )
    {
        // A header with neither an nstep line nor an EOT line describes a single step.
        p.nstep = 1;
        int64_t eot = 0;
        std::string line;
        while ( ReadLine( file, line ) )
        {
            if ( Comment( line ) ) continue;
            if ( Contains( line, "=" ) )
            {
                const std::vector<std::string> words = Split( line, KeySeparators );
                if ( !words.empty() && Contains( words[0], "nstep" ) )
                {
                    int64_t n = 0;
                    // A bad value leaves the count at 1 here and gives no message; the second pass
                    // meets the same line and refuses it.
                    if ( words.size() > 1 && Integer( words[1], 1, std::numeric_limits<int32_t>::max(), n ) ) p.nstep = n;
                    m_steps_known = true;
                    return;
                }
                continue;
            }
            if ( Contains( line, "ENDDO" ) ) return;
            if ( Contains( line, "EOT" ) )
            {
                // Every EOT line closes one step, so the count so far is the number of steps. An
                // nstep line that follows before any DO replaces it.
                p.nstep = ++eot;
                m_steps_known = true;
            }
            else if ( Contains( line, "DO" ) )
                return;
        }
    }

    // Clears what an earlier reading left. The empty step table matters most, since allocate keeps
    // a table that exists and would not fit it to new sizes.
    void startValues()
    {
        p.ndim = p.dim1 = p.dim2 = p.dim3 = 1;
        p.nspace = p.veclen = 1;
        p.data.clear();
        p.field.clear();
        for ( int a = 0; a < 3; ++a )
        {
            p.coordfile[a].clear();
            p.coordtype[a].clear();
            p.coordskip[a] = 0;
            p.coordstride[a] = 1;
        }
        p.valuefile.clear();
        p.valuetype.clear();
        p.valueskip = 0;
        p.min_ext = { { 0.0f, 0.0f, 0.0f } };
        p.max_ext = { { 0.0f, 0.0f, 0.0f } };
        p.stepf.clear();
    }

    // Makes the table at the first call and accepts an existing one afterwards, so it can be
    // called for every line.
    bool allocate()
    {
        if ( !p.stepf.empty() ) return true;
        return avs.allocate_step_files() == 0;
    }

    // A table made before its nspace or veclen line was read gets records for them too.
    bool grow()
    {
        // Without a table there is nothing to enlarge; it will be made with the new sizes.
        if ( p.stepf.empty() ) return true;
        int64_t records = 0;
        // The sum cannot overflow, as both counts were limited to 32 bits when they were read.
        // Four steps with three coordinates and two values come to 20 records.
        if ( __builtin_mul_overflow( int64_t( p.stepf.size() ), p.nspace + p.veclen, &records ) || records > StepRecordLimit )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(sf).\n" );
            return false;
        }
        for ( StepFiles& files : p.stepf )
        {
            // The lists only grow. Records already filled keep their content, and a smaller count
            // removes nothing.
            if ( files.coord.size() < size_t( p.nspace ) ) files.coord.resize( size_t( p.nspace ) );
            if ( files.value.size() < size_t( p.veclen ) ) files.value.resize( size_t( p.veclen ) );
        }
        return true;
    }

    // Takes the word after the key. If it is missing, malformed or out of range, the field keeps
    // its value and the caller refuses the line.
    bool count( const std::vector<std::string>& words, int64_t low, int64_t high, int64_t& field )
    {
        return words.size() > 1 && Integer( words[1], low, high, field );
    }

    // Keys are matched by substring and the first test that fits decides. A key that fits none is
    // accepted and ignored.
    bool keyLine( const std::string& line )
    {
        const std::vector<std::string> words = Split( line, KeySeparators );
        if ( words.empty() ) return true;
        const std::string& key = words[0];
        constexpr int64_t Int32 = std::numeric_limits<int32_t>::max();
        bool ok = true;
        if ( Contains( key, "nstep" ) )
            ok = this->count( words, 1, Int32, p.nstep );
        else if ( Contains( key, "ndim" ) )
        {
            // Any 32-bit number passes here; set_field_sizes later refuses everything but 2 and 3.
            ok = this->count( words, std::numeric_limits<int32_t>::min(), Int32, p.ndim );
            m_ndim_read = true;
        }
        else if ( Contains( key, "dim1" ) )
            ok = this->count( words, 1, Int32, p.dim1 );
        else if ( Contains( key, "dim2" ) )
            ok = this->count( words, 1, Int32, p.dim2 );
        else if ( Contains( key, "dim3" ) )
            ok = this->count( words, 1, Int32, p.dim3 );
        else if ( Contains( key, "nspace" ) )
            ok = this->count( words, 1, 3, p.nspace ) && this->grow();
        else if ( Contains( key, "veclen" ) )
        {
            ok = this->count( words, 1, Int32, p.veclen ) && this->grow();
            m_veclen_read = true;
        }
        else if ( Contains( key, "data" ) )
            p.data = words.size() > 1 ? words[1] : std::string();
        else if ( Contains( key, "field" ) )
            p.field = words.size() > 1 ? words[1] : std::string();
        else if ( Contains( key, "min_ext" ) || Contains( key, "max_ext" ) )
        {
            // The first number is the key's value word, the other two the line's second and third
            // words between spaces.
            std::array<float, 3>& ext = Contains( key, "min_ext" ) ? p.min_ext : p.max_ext;
            const std::vector<std::string> spaced = Split( line, WordSeparators );
            ext[0] = Number( words, 1 );
            ext[1] = Number( spaced, 1 );
            ext[2] = Number( spaced, 2 );
        }
        else if ( Contains( key, "coord" ) || Contains( key, "variable" ) )
        {
            // A file line needs a record to write to, so the table is made now even if some sizes
            // have not been read. Its failure is already logged, hence the return without Refuse.
            if ( !this->allocate() ) return false;
            ok = this->fileLine( line, words, Contains( key, "coord" ) );
        }
        if ( !ok ) return Refuse( line );
        // Once steps, ndim and veclen are known the table is made without waiting for a file line.
        // If nspace comes later, grow adds the records it needs.
        if ( m_steps_known && m_ndim_read && m_veclen_read && !this->allocate() ) return false;
        return true;
    }

    // A coordinate or variable line: the component number, then name=value words.
    bool fileLine( const std::string& line, const std::vector<std::string>& words, bool coord )
    {
        // The table keeps the length it was made with, while another nstep line can still raise
        // the count that ends the reading. The step is therefore checked against the table itself.
        if ( m_step < 0 || m_step >= static_cast<int64_t>( p.stepf.size() ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The field header describes step %" PRId64 " of a table of %zu steps.\n",
                             m_step, p.stepf.size() );
            return false;
        }
        StepFiles& files = p.stepf[static_cast<size_t>( m_step )];
        std::vector<StepFileRecord>& records = coord ? files.coord : files.value;
        int64_t n = 0;
        // Coordinates stop at 3 because coordfile and its companions have three entries.
        const int64_t limit = coord ? std::min<int64_t>( 3, p.nspace ) : p.veclen;
        // Components are numbered from 1. The list may be longer than the limit after a smaller
        // count was read, so the number must fit both.
        if ( words.size() < 2 || !Integer( words[1], 1, std::min<int64_t>( limit, int64_t( records.size() ) ), n ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The %s number %s is not one of the %zu of the step table.\n",
                             coord ? "coordinate" : "variable", words.size() > 1 ? words[1].c_str() : "",
                             std::min<size_t>( size_t( limit ), records.size() ) );
            return false;
        }
        StepFileRecord& r = records[static_cast<size_t>( n - 1 )];
        constexpr int64_t Int32 = std::numeric_limits<int32_t>::max();
        // Split at white space only, so that name and value stay together in one word. Fields that
        // the line does not name keep what the record held.
        for ( const std::string& word : Split( line, WordSeparators ) )
        {
            // The first equals sign divides the word, so a file name may contain others. Words
            // without one, such as the key and the number, are passed over.
            const size_t eq = word.find( '=' );
            if ( eq == std::string::npos ) continue;
            const std::string name = word.substr( 0, eq + 1 );
            const std::string value = word.substr( eq + 1 );
            int64_t v = 0;
            if ( name == "file=" )
                r.fname = value;
            else if ( name == "filetype=" )
                r.ftype = value;
            else if ( name == "skip=" )
            {
                // The range makes the cast below exact. On failure keyLine logs the whole line, so
                // nothing is logged here.
                if ( !Integer( value, 0, Int32, v ) ) return false;
                r.skip = static_cast<int32_t>( v );
            }
            else if ( name == "offset=" )
            {
                if ( !Integer( value, 0, Int32, v ) ) return false;
                r.offset = static_cast<int32_t>( v );
            }
            else if ( name == "stride=" )
            {
                // A stride of 0 would not advance from one value to the next, so the smallest one
                // is 1, for adjacent values.
                if ( !Integer( value, 1, Int32, v ) ) return false;
                r.stride = v;
            }
            else if ( name == "close=" )
            {
                if ( !Integer( value, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max(), v ) ) return false;
                r.close = static_cast<int8_t>( v );
            }
        }
        if ( coord )
        {
            const size_t a = static_cast<size_t>( n - 1 );
            // These single fields are overwritten by each line for the same component, so after a
            // header with several steps they describe the last line read.
            p.coordfile[a] = r.fname;
            p.coordtype[a] = r.ftype;
            p.coordskip[a] = r.skip;
            p.coordstride[a] = r.stride;
        }
        else
        {
            // There is one set of value fields for all variables: the last variable line decides,
            // whatever its number.
            p.valuefile = r.fname;
            p.valuetype = r.ftype;
            p.valueskip = r.skip;
        }
        return true;
    }

    // Called before the loop is unrolled; do_step is logged as -1 when the header has no loop.
    void logFields() const
    {
        FilterLogger& log = FilterLogger::instance();
        const int32_t I = FilterLogger::Information;
        log.log( I, "param->nstep    : %" PRId64 "\n", p.nstep );
        log.log( I, "param->ndim     : %" PRId64 "\n", p.ndim );
        log.log( I, "param->dim1     : %" PRId64 "\n", p.dim1 );
        log.log( I, "param->dim2     : %" PRId64 "\n", p.dim2 );
        log.log( I, "param->dim3     : %" PRId64 "\n", p.dim3 );
        log.log( I, "param->nspace   : %" PRId64 "\n", p.nspace );
        log.log( I, "param->veclen   : %" PRId64 "\n", p.veclen );
        log.log( I, "param->data     : %s\n", p.data.c_str() );
        log.log( I, "param->field    : %s\n", p.field.c_str() );
        for ( int a = 0; a < 3; ++a )
        {
            log.log( I, "param->coordfile   : %s\n", p.coordfile[a].c_str() );
            log.log( I, "param->coordtype   : %s\n", p.coordtype[a].c_str() );
            log.log( I, "param->coordskip   : %" PRId64 "\n", p.coordskip[a] );
            log.log( I, "param->coordstride : %" PRId64 "\n", p.coordstride[a] );
        }
        log.log( I, "param->valuefile   : %s\n", p.valuefile.c_str() );
        log.log( I, "param->valuetype   : %s\n", p.valuetype.c_str() );
        log.log( I, "param->valueskip   : %" PRId64 "\n", p.valueskip );
        log.log( I, "do_step            : %" PRId64 "\n", m_do_step );
        for ( int a = 0; a < 3; ++a ) log.log( I, "param->min_ext[%d]  : %f\n", a, double( p.min_ext[a] ) );
        for ( int a = 0; a < 3; ++a ) log.log( I, "param->max_ext[%d]  : %f\n", a, double( p.max_ext[a] ) );
    }

    bool m_log;
    // Set by the first pass when an nstep line or an EOT line gave the count, not when it fell
    // back to 1.
    bool m_steps_known = false;
    // Records that the line was met, since the starting value of ndim cannot be told from one that
    // was read.
    bool m_ndim_read = false;
    bool m_veclen_read = false;
    // Index of the step that file lines are stored in, raised by each EOT line.
    int64_t m_step = 0;
    // Step at which the latest DO line stood, or -1 without one.
    int64_t m_do_step = -1;
};

} // end of namespace

// Builds the step table from nstep, nspace and veclen and replaces any table already there,
// records included.
int32_t FilterIoAvs::allocate_step_files()
{
    if ( !this->ready() ) return 255;
    FilterParam& p = *info->param;
    int64_t per_step = 0, records = 0;
    // The order of the tests matters: the product is formed only after the sum is known to fit.
    // 100 steps with three coordinates and one value need 400 records, far below the limit of
    // 1048576.
    if ( p.nstep < 1 || p.nspace < 0 || p.veclen < 0 || __builtin_add_overflow( p.nspace, p.veclen, &per_step ) ||
         __builtin_mul_overflow( p.nstep, per_step, &records ) || records > StepRecordLimit )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(sf).\n" );
        return 255;
    }
    try
    {
        // One step is sized first and then copied for all of them, so every step starts with the
        // same default records.
        StepFiles files;
        files.coord.resize( static_cast<size_t>( p.nspace ) );
        files.value.resize( static_cast<size_t>( p.veclen ) );
        p.stepf.assign( static_cast<size_t>( p.nstep ), files );
    }
    catch ( const std::bad_alloc& )
    {
        // An empty table is how the reader recognises that none was made, so nothing partial may
        // remain.
        p.stepf.clear();
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(sf).\n" );
        return 255;
    }
    return 0;
}

// The flag decides two things: true logs the fields and sets the model's sizes, false skips that
// log and only compares the sizes. Errors are logged either way.
int32_t FilterIoAvs::read_field_header( bool set_sizes )
{
    if ( !this->ready() ) return 255;
    FilterParam& p = *info->param;
    const std::string path = p.in_dir + "/" + p.field_file;
    FilterFile file;
    if ( !file.open( path, "r" ) )
    {
        std::printf( "Can't open file : %s\n", path.c_str() );
        return 255;
    }
    HeaderReader reader( *this, p, set_sizes );
    if ( reader.read( file.get() ) != 0 ) return 255;
    file.close();
    return this->set_field_sizes( set_sizes );
}

// Works from the dimensions the header left in the parameter block. In a two-dimensional field
// dim3 is ignored.
int32_t FilterIoAvs::set_field_sizes( bool set )
{
    const FilterParam& p = *info->param;
    if ( p.ndim != 2 && p.ndim != 3 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Not support dimension : %d\n", static_cast<int>( p.ndim ) );
        return 255;
    }
    const bool three = p.ndim == 3;
    // Each dimension is at least 1 and below 2^31, so the first product fits in 64 bits and only
    // the third factor needs the check. The -1 sends an overflow into the refusal below.
    int64_t nodes = p.dim1 * p.dim2;
    if ( three && __builtin_mul_overflow( nodes, p.dim3, &nodes ) ) nodes = -1;
    // Node numbers of the connections are 32-bit.
    if ( nodes < 1 || nodes > std::numeric_limits<int32_t>::max() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "A grid of %" PRId64 " x %" PRId64 " x %" PRId64 " nodes is not read.\n", p.dim1,
                         p.dim2, three ? p.dim3 : int64_t( 1 ) );
        return 255;
    }
    // Elements are the cells between the nodes: 4 x 3 x 2 nodes give 3 * 2 * 1 = 6 hexahedra and
    // 48 connection entries, and 4 x 3 nodes give 6 quadrilaterals and 24 entries. An axis with a
    // single node gives no elements.
    const int64_t elements = ( p.dim1 - 1 ) * ( p.dim2 - 1 ) * ( three ? p.dim3 - 1 : 1 );
    const int32_t per_element = three ? 8 : 4;
    if ( !set )
    {
        // The converted model was cut to this grid and these values.
        if ( nodes != info->m_nnodes || p.veclen != info->m_nkinds || elements != info->m_nelements )
        {
            GLIM_FILTER_LOG( FilterLogger::Error,
                             "The field header %s/%s no longer describes the converted grid of %" PRId64 " nodes and %d values.\n",
                             p.in_dir.c_str(), p.field_file.c_str(), info->m_nnodes, info->m_nkinds );
            return 255;
        }
        return 0;
    }
    // Reached only after the checks above have passed, so a refused header leaves the model's
    // sizes as they were.
    info->m_nnodes = nodes;
    info->m_nelements = elements;
    info->m_element_type = static_cast<int8_t>( three ? HexahedronElement : QuadrilateralElement );
    info->m_elemcoms = per_element;
    info->m_connectsize = elements * per_element;
    // Each of the veclen values counts as a kind of its own with one component, so both numbers
    // are equal.
    info->m_ncomponents = info->m_nkinds = static_cast<int32_t>( p.veclen );
    info->m_desctype = 1;
    info->m_datatype = 1;
    return 0;
}

int32_t FilterIoAvs::read_filter_fld() { return this->read_field_header( true ); }

// Rebuilds the parameter block and its step table but leaves the model's sizes alone, and fails if
// the header no longer matches them.
int32_t FilterIoAvs::reread_filter_fld() { return this->read_field_header( false ); }

} // end of namespace filter
} // end of namespace glim
