/*
 * Runs a conversion from a parameter file and later serves single steps of the converted model. A
 * conversion parses the parameters, chooses a converter by input format and deep-copies each
 * result through a sink. Step reading restores the parameter block, prepares the reader of the
 * input kind and fills info->m_values with the whole model's values; gathering then replaces them
 * with those of one subvolume. The calls share info and m_model_values, the flag that tells
 * whole-model values from gathered ones. Steps read in ascending order spare the reader a restart.
 */
#include "filter/driver/GlimFilter.h"

#include "filter/division/FilterDivision.h"
#include "filter/division/FilterWrite.h"
#include "filter/log/FilterLogger.h"
#include "filter/plot3d/FilterConvertPlot3d.h"
#include "filter/vtk/VtkInputReader.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// The text goes in as an argument, so a percent sign in it is not taken for a conversion.
void Error( const char* text ) { FilterLogger::instance().log( FilterLogger::Error, "%s", text ); }

// What tells a changed parameter file from the one parsed before.
std::string FileStamp( const std::string& path )
{
    struct stat s;
    // An empty stamp stands for a file that could not be examined; restoreParameters never accepts
    // it as a match.
    if ( ::stat( path.c_str(), &s ) != 0 ) return std::string();
    char text[160];
    // Device and inode notice a file replaced by another, size and modification time one edited in
    // place. The nanoseconds are padded to nine digits, so 5 ns after second 1700000000 reads
    // 1700000000.000000005.
    std::snprintf( text, sizeof text, "%ju:%ju:%jd:%jd.%09ld", uintmax_t( s.st_dev ), uintmax_t( s.st_ino ),
                   intmax_t( s.st_size ), intmax_t( s.st_mtim.tv_sec ), long( s.st_mtim.tv_nsec ) );
    return text;
}

} // end of namespace

#define GLIM_FILTER_TRACE( ... ) GLIM_FILTER_LOG( FilterLogger::Information, __VA_ARGS__ )

GlimFilter::GlimFilter(): GlimFilter( MakeInputReaders() ) {}

GlimFilter::GlimFilter( InputReaderTable readers ): info( new GlimFilterInfo ), m_readers( std::move( readers ) ) {}

GlimFilter::~GlimFilter()
{
    // A caller may have exchanged info since construction, so this deletes what it points to now;
    // with owns_info cleared the object is left to the caller.
    if ( owns_info ) delete info;
}

std::unique_ptr<FilterConvert> GlimFilter::createConverter( int32_t input_format, GlimFilterInfo* working )
{
    // The build without VTK input has no converter for it.
    if ( input_format == FilterParam::VtkInput && !VtkInputBuilt() ) return nullptr;
    // The sink captures this driver, so a converter must not outlive it. Each result is copied as
    // it arrives, which leaves the working info free for the next type or block.
    ResultSink sink = [this]( GlimFilterInfo& result ) { this->addInfo( &result ); };
    // Multi-block input runs the chain once per block.
    if ( input_format == FilterParam::Plot3dInput ) return std::make_unique<FilterConvertPlot3d>( working, m_readers, std::move( sink ) );
    return std::make_unique<FilterConvert>( working, m_readers, std::move( sink ) );
}

// Other formats leave the table pointer as it was. The method can be const because it writes
// through info, not to the driver itself.
void GlimFilter::setNodesPerType() const
{
    if ( info->param->input_format == FilterParam::AvsInput )
        info->m_nodes_per_type = UcdNodesPerType;
    else if ( info->param->input_format == FilterParam::VtkInput )
        info->m_nodes_per_type = VtkNodesPerType;
}

// Always parses the file, even an unchanged one. Results are appended, so those of an earlier call
// stay until the caller takes them out.
int32_t GlimFilter::loadGlimFilter( const char* path )
{
    if ( !path ) return 255;
    GLIM_FILTER_TRACE( "[file:%s] %d : loadGlimFilter start.[filename=%s]\n", __FILE__, __LINE__, path );
    if ( !this->readParameters( path ) ) return -1;
    info->m_big_endian = 0;
    GLIM_FILTER_TRACE( "#### %s endian\n", info->m_big_endian ? "Big" : "Little" );
    std::unique_ptr<FilterConvert> converter = this->createConverter( info->param->input_format, info );
    // The abort ends the process, so the code below can count on a converter.
    if ( !converter ) GLIM_FILTER_ABORT( "FilterConvert can not create." );
    this->setNodesPerType();
    const int32_t result = converter->convert();
    converter.reset();
    // The conversion worked on info itself, so whatever m_values holds now must not pass for a
    // step read by readValue.
    m_model_values = false;
    GLIM_FILTER_TRACE( "[file:%s] %d : loadGlimFilter end.\n", __FILE__, __LINE__ );
    return result;
}

int32_t GlimFilter::count_cellTypes( const char* path )
{
    if ( !path ) return 255;
    GLIM_FILTER_TRACE( "[file:%s] %d : count_cellTypes start.[filename=%s]\n", __FILE__, __LINE__, path );
    if ( !this->readParameters( path ) ) return -1;
    info->m_big_endian = 0;
    this->setNodesPerType();
    int32_t count = 1;
    const int32_t format = info->param->input_format;
    if ( format == FilterParam::Plot3dInput || format == FilterParam::VtkInput )
    {
        // The count travels through the argument; any nonzero status of the reader is reported as
        // 255.
        if ( m_readers[InputKindOf( *info->param )].countElementTypes( *info, count ) != 0 ) return 255;
    }
    GLIM_FILTER_TRACE( "[file:%s] %d : count_cellTypes end.\n", __FILE__, __LINE__ );
    return count;
}

bool GlimFilter::readParameters( const std::string& path )
{
    if ( !info->param ) info->param = std::make_unique<FilterParam>();
    // Taken before the parse: if the file is changed meanwhile, the older stamp no longer matches
    // and the next restore parses again.
    const std::string stamp = FileStamp( path );
    if ( read_filter_param( path, *info->param ) != 0 )
    {
        Error( "read_filter_param error.\n" );
        return false;
    }
    // Copied only after a successful parse, so a failed one leaves the earlier copy with its own
    // path and stamp. Later changes to info's block do not reach the copy.
    m_parsed = std::make_unique<FilterParam>( *info->param );
    m_parsed_path = path;
    m_parsed_stamp = stamp;
    return true;
}

bool GlimFilter::restoreParameters()
{
    // A copy, because parsing or restoring overwrites the block that holds this string.
    const std::string path = info->param->param_path;
    const std::string stamp = FileStamp( path );
    // Without the test for an empty stamp, two failed stat calls would compare equal and a
    // vanished file would count as unchanged.
    if ( m_parsed && path == m_parsed_path && !stamp.empty() && stamp == m_parsed_stamp )
    {
        // The file has not changed: the block it gave is restored rather than parsed again.
        *info->param = *m_parsed;
        return true;
    }
    // What was read under the old parameters is read afresh.
    info->m_read_count = 0;
    // The zero read count makes readValue take its restart branch even when the step asked for is
    // a later one.
    return this->readParameters( path );
}

int32_t GlimFilter::readValue( int32_t step, int32_t type )
{
    if ( !info || !info->param ) return 255;
    GLIM_FILTER_TRACE( "[file:%s] %d : readValue start.[step_loop=%d, read_elem_type=%d]\n", __FILE__, __LINE__, step, type );
    // Cleared before the parameters are touched, so the early return of -1 also leaves no values
    // behind.
    m_model_values = false;
    info->m_values.release();
    info->m_nvalues = 0;
    if ( !this->restoreParameters() ) return -1;
    FilterParam& param = *info->param;
    FilterLogger& log = FilterLogger::instance();
    this->setNodesPerType();

    // Stays 255 until the step has been read. Every failed check below breaks out of the
    // single-pass loop, and the common tail then releases m_values, so no partly filled array is
    // left.
    int32_t result = 255;
    const InputKind kind = InputKindOf( param );
    InputReader& reader = m_readers[kind];
    info->m_multi_element = param.mult_element_type;
    do
    {
        // Runs for each step read, so a reader's prepare has to bear repetition.
        if ( reader.prepare( *info ) != 0 )
        {
            if ( !param.ucd_inp.empty() )
                Error( "read_ucd_inp_file error.\n" );
            else
                GLIM_FILTER_LOG( FilterLogger::Error, "The %s input could not be opened.\n", InputKindName( kind ) );
            break;
        }
        log.log( FilterLogger::Information, "filter_convert::struct_grid      : %d\n", param.struct_grid );
        log.log( FilterLogger::Information, "filter_convert::input_format      : %d\n", param.input_format );

        // The type handed to the reader: the caller's own, except for unstructured VTK input of a
        // single element type, where the model's type replaces it.
        int32_t slot = type;
        if ( param.struct_grid == 0 )
        {
            if ( info->m_multi_element != 0 )
            {
                // Checked before type serves as an index into m_types; the UCD codes end at 14.
                if ( type < 0 || type > 14 )
                {
                    GLIM_FILTER_LOG( FilterLogger::Error, "Element type %d is not read.\n", type );
                    break;
                }
                if ( info->m_types[type] == 0 )
                {
                    std::printf( "[Error] Not find read elementtype[%d]. m_types[%d]=%d\n", type, type, 0 );
                    GLIM_FILTER_LOG( FilterLogger::Error, "The input holds no element of type %d.\n", type );
                    break;
                }
            }
            else if ( param.input_format == FilterParam::VtkInput )
                slot = info->m_element_type;
        }

        if ( step < param.start_step || step > param.end_step )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "Step %d is not among the steps %" PRId64 " to %" PRId64 ".\n", step,
                             param.start_step, param.end_step );
            break;
        }
        // Counted from the first step: with start_step 10, step 12 has index 2.
        const int32_t index = static_cast<int32_t>( step - param.start_step );
        // A reader only moves forward. After index 2 was read, index 3 continues from there, while
        // index 2 or 1 starts again from the beginning.
        if ( info->m_read_count == 0 || info->m_last_step >= index )
        {
            info->m_nsteps = static_cast<int32_t>( param.end_step - param.start_step + 1 );
            info->m_last_step = -1;
            if ( param.struct_grid != 0 )
            {
                // Clearing first makes every entry new; resize alone would keep the entries
                // already there.
                info->m_value_files.clear();
                info->m_value_files.resize( info->m_nkinds > 0 ? size_t( info->m_nkinds ) : 0 );
            }
            reader.restart( *info );
        }
        // One range per step and kind: 5 steps of 3 kinds need 15 entries in both tables. The
        // product is formed in 64 bits so that it can not overflow.
        const int64_t ranges = int64_t( info->m_nsteps ) * info->m_nkinds;
        if ( info->m_value_max.size() < size_t( ranges ) || info->m_value_min.size() < size_t( ranges ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The value ranges of the model do not cover %d steps.\n", info->m_nsteps );
            break;
        }

        info->m_read_count += 1;
        log.log( FilterLogger::Information, ":::: time_step %d start.\n", step );
        if ( !info->m_values.allocate( int64_t( info->m_nkinds ) * info->m_nnodes ) )
        {
            Error( "can not allocate memory(values).\n" );
            break;
        }
        log.log( FilterLogger::Information, "|||| read variable data start.\n" );
        if ( kind == InputKind::AvsField || kind == InputKind::Plot3d ) info->m_step_no = step;
        if ( reader.readStep( *info, step, slot ) != 0 )
        {
            switch ( kind )
            {
            case InputKind::AvsField: Error( "read_variables_per_step error.\n" ); break;
            case InputKind::MultiElementUcd:
                GLIM_FILTER_LOG( FilterLogger::Error, "read unstructure multi error.[element_type_num=%d]\n", slot );
                break;
            case InputKind::UcdAscii:
            case InputKind::UcdBinary: Error( "read_ucdbin_data error.\n" ); break;
            default: GLIM_FILTER_LOG( FilterLogger::Error, "The values of step %d could not be read.\n", step ); break;
            }
            break;
        }
        // Set only after a successful read; the restart test of the next call compares with it.
        info->m_last_step = index;
        log.log( FilterLogger::Information, "|||| read variable data end.\n" );
        result = 0;
    } while ( false );

    if ( result != 0 )
        info->m_values.release();
    else
    {
        // Together with the step number this lets readStepValue use the values without reading
        // them again.
        m_model_values = true;
        m_model_step = step;
    }
    log.log( FilterLogger::Information, ":::: time_step %d end.\n", step );
    GLIM_FILTER_TRACE( "[file:%s] %d : readValue end.\n", __FILE__, __LINE__ );
    return result;
}

int32_t GlimFilter::loadMpiSubvolume( int32_t step, int32_t type )
{
    if ( !info ) return 255;
    GLIM_FILTER_TRACE( "[file:%s] %d : loadMpiSubvolume start.[step_loop=%d, read_elem_type=%d]\n", __FILE__, __LINE__, step,
                       type );
    // Also drops gathered values, which readValue leaves alone.
    this->freeValue();
    const int32_t result = this->readValue( step, type );
    if ( result != 0 )
        GLIM_FILTER_LOG( FilterLogger::Error, "[Error] read value data[step_loop=%d,read_elem_type=%d].\n", step, type );
    GLIM_FILTER_TRACE( "[file:%s] %d : loadMpiSubvolume end.\n", __FILE__, __LINE__ );
    return result;
}

int32_t GlimFilter::readStepValue( int32_t step, int32_t subvolume, int32_t type )
{
    if ( !info || !info->param ) return 255;
    GLIM_FILTER_TRACE( "[file:%s] %d : readStepValue start.[step_loop=%d, n_subvolume=%d, read_elem_type=%d]\n", __FILE__,
                       __LINE__, step, subvolume, type );
    // Gathered values of an earlier call, or another step, are not the model's values of this step.
    if ( !info->m_values || !m_model_values || m_model_step != step )
    {
        // A parameter error, -1 from readValue, becomes 255 here.
        if ( this->readValue( step, type ) != 0 )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "[Error] read value data[step_loop=%d,n_subvolume=%d,read_elem_type=%d].\n",
                             step, subvolume, type );
            return 255;
        }
    }
    // The writer gets a plain pointer to the division, which is therefore declared first and
    // destroyed last.
    std::unique_ptr<FilterDivision> division = create_division( info->param->division_type, info );
    FilterWrite write( info, division.get(), false );
    const int32_t N = info->m_nvolumes;
    // Nodes of the owned subvolumes before the wanted one. With 100, 80 and 60 nodes, subvolume 2
    // gets offset 180, or 100 when subvolume 1 is not owned.
    uint64_t offset = 0;
    int32_t gathered = 0;
    bool found = false;
    for ( int32_t i = 0; i < N && i <= subvolume; ++i )
    {
        // If the wanted subvolume itself is skipped here, found stays false and the call ends with
        // 0 and no values.
        if ( !write.ownsSubvolume( i ) ) continue;
        if ( info->m_nodes_per_subvolume.size() <= size_t( i ) )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The model does not count the nodes of subvolume %d.\n", i );
            gathered = 255;
            break;
        }
        const uint32_t nodes = info->m_nodes_per_subvolume[size_t( i )];
        if ( i == subvolume )
        {
            found = true;
            // The writer is given the subvolume number counted from 1, while the loop counts from
            // 0.
            gathered = write.write_qivml_value( step, i + 1, N, nodes, offset );
            if ( gathered != 0 ) Error( "write_qivml_value error.\n" );
            break;
        }
        offset += nodes;
    }
    // The whole-model values are given up below, so another subvolume of the same step needs a new
    // read, which restarts the reader because the step is not a later one.
    m_model_values = false;
    info->releaseStepWork();
    info->m_values.release();
    info->m_nvalues = 0;
    if ( gathered == 0 && found && !info->m_gathered_values.empty() )
    {
        if ( info->m_values.allocate( int64_t( info->m_gathered_values.size() ) ) )
        {
            std::memcpy( info->m_values.get(), info->m_gathered_values.data(), info->m_gathered_values.size() * sizeof( float ) );
            info->m_nvalues = int64_t( info->m_gathered_values.size() );
        }
        else
        {
            Error( "can not allocate memory(values).\n" );
            gathered = 255;
        }
    }
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    std::vector<float>().swap( info->m_gathered_values );
    FilterLogger::instance().log( FilterLogger::Information, ":::: time_step %d end.\n", step );
    GLIM_FILTER_TRACE( "[file:%s] %d : readStepValue end.\n", __FILE__, __LINE__ );
    return gathered == 0 ? 0 : 255;
}

void GlimFilter::freeValue()
{
    m_model_values = false;
    if ( !info ) return;
    info->m_values.release();
    info->m_nvalues = 0;
    std::vector<float>().swap( info->m_gathered_values );
}

bool GlimFilter::isOwnedSubvolume( int32_t subvolume ) const
{
    if ( !info || !info->param ) return false;
    std::unique_ptr<FilterDivision> division = create_division( info->param->division_type, info );
    return FilterWrite( info, division.get() ).ownsSubvolume( subvolume );
}

size_t GlimFilter::addInfo( const GlimFilterInfo* src )
{
    // A null source adds nothing, and the unchanged count is returned.
    if ( src ) results.push_back( std::make_unique<GlimFilterInfo>( *src ) );
    return results.size();
}

char* cellTypeName( int8_t type, char* buffer )
{
    const char* name = "unknown";
    switch ( type )
    {
    case 2: name = "triangle"; break;
    case 3: name = "quadratic"; break;
    case 5: name = "pyramid"; break;
    case 6: name = "prism"; break;
    case 7: name = "hexahedra"; break;
    case 9: name = "triangle2"; break;
    case 10: name = "quadratic2"; break;
    case 11: name = "quadratic tetrahedra"; break;
    case 14: name = "quadratic hexahedra"; break;
    default: break;
    }
    // The copy has no bound: the longest name, "quadratic tetrahedra", takes 20 characters and the
    // terminator, hence the 21 bytes asked of the caller.
    std::strcpy( buffer, name );
    return buffer;
}

} // end of namespace filter
} // end of namespace glim
