/*
 * Drives a conversion from input to finished model. Each pass reads a geometry, divides it into
 * subvolumes, writes geometry and information file, then reads and writes the steps one by one and
 * hands the model to the sink. Input with several element types takes a pass per type, other input
 * a single one. The stages share one GlimFilterInfo, which they fill and overwrite in turn, while
 * Run carries what lasts from pass to pass. The first stage that fails ends the conversion, though
 * results already given to the sink stay given.
 */
#include "filter/chain/FilterConvert.h"

#include "filter/division/SubvolumeCounting.h"
#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace glim
{
namespace filter
{

namespace
{

constexpr float Largest = std::numeric_limits<float>::max();

// The text goes in as an argument of "%s", so a percent sign in it is not taken for a format.
void Info( const char* text ) { FilterLogger::instance().log( FilterLogger::Information, "%s", text ); }
void Error( const char* text ) { FilterLogger::instance().log( FilterLogger::Error, "%s", text ); }

// The record that says which geometry could not be read.
void GeometryFailed( InputKind kind, const GlimFilterInfo& info )
{
    switch ( kind )
    {
    case InputKind::AvsField:
    case InputKind::Plot3d: Error( "read_filter_fld error.\n" ); break;
    case InputKind::Stl:
        Error( info.param->input_format == FilterParam::StlAsciiInput ? "stl_ascii_read_geom error in filter_convert .\n"
                                                                      : "stl_bin_read_geom error in filter_convert .\n" );
        break;
    case InputKind::VtkLegacy:
        if ( info.param->struct_grid != 0 )
            Error( "vtk_read_dims error.\n" );
        else
            GLIM_FILTER_LOG( FilterLogger::Error, "vtk_read_structured_points error.[element_type_num=%d]\n",
                             info.m_element_type_num );
        break;
    case InputKind::MultiElementUcd:
        GLIM_FILTER_LOG( FilterLogger::Error, "read unstructure multi error.[element_type_num=%d]\n", info.m_element_type_num );
        break;
    // Text and binary UCD share one record, so the binary wording also appears for a text list.
    case InputKind::UcdAscii:
    case InputKind::UcdBinary: Error( "read_ucdbin_geom error.\n" ); break;
    }
}

// The record that says which step's values could not be read.
void StepFailed( InputKind kind, const GlimFilterInfo& info, int32_t step )
{
    switch ( kind )
    {
    case InputKind::AvsField: Error( "read_variables_per_step error.\n" ); break;
    case InputKind::MultiElementUcd:
        GLIM_FILTER_LOG( FilterLogger::Error, "read unstructure multi error.[element_type_num=%d]\n", info.m_element_type_num );
        break;
    case InputKind::UcdAscii:
    case InputKind::UcdBinary: Error( "read_ucdbin_data error.\n" ); break;
    // Takes the kinds without a record of their own here: Plot3d, Stl and VtkLegacy.
    default: GLIM_FILTER_LOG( FilterLogger::Error, "The values of step %d could not be read.\n", step ); break;
    }
}

// The record is a complete message, not an array name, and is logged on failure only, so calls
// joined by || report the first array that could not be had.
template <typename T>
bool Allocate( FilterArray<T>& array, int64_t n, const char* record )
{
    if ( array.allocate( n ) ) return true;
    Error( record );
    return false;
}

} // end of namespace

// Just stores its arguments. A null info is caught in convert, and an empty sink is allowed.
FilterConvert::FilterConvert( GlimFilterInfo* info, const InputReaderTable& readers, ResultSink sink ):
    info( info ), readers( readers ), sink( std::move( sink ) )
{
}

// Returns 0 when every pass succeeded and at least one result was produced, otherwise 255. Once
// setUp has been tried, finish runs whether or not the work succeeded.
int32_t FilterConvert::convert()
{
    if ( !info || !info->param ) return 255;
    Run run;
    bool ran = this->setUp( run );
    if ( ran )
    {
        // Multi-type input runs one pass per type present, in type order.
        const bool by_type = info->param->struct_grid == 0 && info->m_multi_element != 0;
        // With elements of types 3 and 7 present, the passes run for 3 and 7 and the search then
        // runs off the end of the slots. Other input leaves the loop after its first pass, with
        // type 0 or, for VTK, the model's element type.
        for ( int32_t type = 0; ran; ++type )
        {
            if ( by_type )
            {
                // The bound is tested before m_types is read, since the last types may be absent.
                while ( type < ElementTypeSlots && info->m_types[type] == 0 )
                {
                    std::printf( " m_types[%d]:%d\n", type, 0 );
                    ++type;
                }
                // Reached when no further type is present. This is a normal end, so ran stays
                // true.
                if ( type >= ElementTypeSlots ) break;
                info->m_element_type_num = type;
                if ( run.kind == InputKind::VtkLegacy )
                {
                    char prefix[8];
                    std::snprintf( prefix, sizeof prefix, "%02d-", type );
                    // Built from the saved prefix rather than the current one, so that type 7
                    // after type 3 gives "07-" and not "07-03-" in front of the caller's prefix.
                    info->param->out_prefix = prefix + run.vtk_prefix;
                    info->m_element_type = static_cast<int8_t>( type );
                }
            }
            else if ( run.kind == InputKind::VtkLegacy )
                type = info->m_element_type;
            ran = this->pass( run, type );
            if ( !by_type ) break;
        }
    }
    // If no type is present, the loop ends without a pass and without a failure; this turns that
    // case into an error.
    if ( ran && run.results == 0 )
    {
        Error( "The input holds no element type to convert.\n" );
        ran = false;
    }
    this->finish( run );
    return ran ? 0 : 255;
}

// Brings info to a known state, creates the division and the writer, and lets the reader prepare
// the input. The reset comes first because what follows, from the process numbers to the reader's
// findings, is stored in info.
bool FilterConvert::setUp( Run& run )
{
    FilterParam& param = *info->param;
    info->reset();
    info->m_types.fill( 0 );
    // The conversion runs as process 0 of 1 for each of the process roles.
    info->mype = info->mype_geom = info->mype_spare = info->mype_div = 0;
    info->numpe = info->numpe_geom = info->numpe_spare = info->numpe_div = 1;
    info->mpidiv_v = info->mpidiv_s = 1;
    // readGeometry reports a text read only if this has become 0 by then.
    info->m_ucdbin = 1;
    run.first_pass = true;
    FilterLogger& log = FilterLogger::instance();
    log.rank = info->mype;
    Info( "\n\n" );
    log.log( FilterLogger::Information, "#### numpe   : %3d, mype   : %3d\n", info->numpe, info->mype );

    run.division = create_division( param.division_type, info );
    // The writer keeps working with the division it is given here, so the division must be created
    // first and outlive it.
    run.write = std::make_unique<FilterWrite>( info, run.division.get() );

    info->m_multi_element = param.mult_element_type;
    log.log( FilterLogger::Information, "filter_convert::struct_grid      : %d\n", param.struct_grid );
    log.log( FilterLogger::Information, "filter_convert::input_format      : %d\n", param.input_format );

    run.kind = InputKindOf( param );
    run.reader = &readers[run.kind];
    run.multi_ucd = run.kind == InputKind::MultiElementUcd;
    // Saved because convert overwrites out_prefix in each pass by type. It applies to VTK input
    // without a structured grid, and is left empty when that input isn't multi-element.
    if ( run.kind == InputKind::VtkLegacy && param.struct_grid == 0 )
        run.vtk_prefix = param.mult_element_type != 0 ? param.out_prefix : std::string();
    if ( run.reader->prepare( *info ) != 0 )
    {
        // A list name in the parameters selects the record about the list, whichever kind of input
        // failed.
        if ( !param.ucd_inp.empty() )
            Error( "read_ucd_inp_file error.\n" );
        else
            GLIM_FILTER_LOG( FilterLogger::Error, "The %s input could not be opened.\n", InputKindName( run.kind ) );
        return false;
    }
    info->m_element_type_num = 0;
    return true;
}

// The text flag only picks the wording of the records; how the data is read is up to the reader.
bool FilterConvert::readGeometry( Run& run, int32_t type )
{
    const FilterParam& param = *info->param;
    const bool ucd = run.kind == InputKind::UcdAscii || run.kind == InputKind::UcdBinary;
    const bool text = ucd && !param.ucd_inp.empty() && info->m_multi_element == 0 && info->m_ucdbin == 0;
    if ( ucd )
    {
        GLIM_FILTER_LOG( FilterLogger::Information, "|||| param->ucd_inp : %s, info->m_multi_element : %d\n",
                         param.ucd_inp.c_str(), info->m_multi_element );
        Info( text ? "||   read ucd ascii data start.\n" : "||   read ucd binary data start.\n" );
    }
    if ( run.reader->readGeometry( *info, type ) != 0 )
    {
        GeometryFailed( run.kind, *info );
        return false;
    }
    if ( ucd ) Info( text ? "||   read ucd ascii data  end.\n" : "||   read ucd binary data end.\n" );
    return true;
}

// Carries one geometry from reading to the sink. The order is fixed by the data: the division
// needs the coordinates, the writers need the subvolumes, the information file needs the final
// boxes, and its value part needs the steps.
bool FilterConvert::pass( Run& run, int32_t type )
{
    FilterParam& param = *info->param;
    FilterLogger& log = FilterLogger::instance();
    if ( !this->readGeometry( run, type ) ) return false;

    info->m_nvolumes = run.division->count_volumes();
    // Both ends are included, so steps 5 to 7 make 3.
    const int64_t nsteps = param.end_step - param.start_step + 1;
    // Steps are handed to readers and writers as 32-bit numbers, so both ends must fit as well as
    // their count.
    if ( nsteps < 1 || nsteps > std::numeric_limits<int32_t>::max() || param.start_step < std::numeric_limits<int32_t>::min() ||
         param.end_step > std::numeric_limits<int32_t>::max() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The steps %" PRId64 " to %" PRId64 " cannot be converted.\n", param.start_step,
                         param.end_step );
        return false;
    }
    info->m_nsteps = static_cast<int32_t>( nsteps );
    info->m_last_step = -1;
    log.log( FilterLogger::Information, "#### m_nsteps         = %d, m_nvolumes  = %d\n", info->m_nsteps, info->m_nvolumes );
    log.log( FilterLogger::Information, "#### m_ncomponents    = %d, m_nkinds    = %d\n", info->m_ncomponents, info->m_nkinds );
    log.log( FilterLogger::Information, "#### m_nnodecomponents= %d, m_nnodekinds= %d\n", info->m_nnodecomponents,
             info->m_nnodekinds );
    log.log( FilterLogger::Information, "#### m_nelemcomponents= %d, m_nelemkinds= %d\n", info->m_nelemcomponents,
             info->m_nelemkinds );
    // Checked after the counts are logged, so the log shows them even when the division yields no
    // subvolume.
    if ( info->m_nvolumes < 1 )
    {
        Error( "count_volumes error.\n" );
        return false;
    }

    // Only the first pass renumbers: later passes keep the renumbered connections.
    if ( run.first_pass && param.struct_grid == 0 && param.nodesearch != 0 )
    {
        if ( connect_osrt( info ) != 0 )
        {
            Error( "connect_osrt error.\n" );
            return false;
        }
        param.nodesearch = 0;
    }
    // Cleared whether or not connect_osrt ran, so a nodesearch flag that turns up in a later pass
    // has no effect here.
    run.first_pass = false;

    // Must precede divide, which builds its tree from the box and coordinates set up here.
    if ( param.struct_grid != 0 && !this->setUpGrid( run ) ) return false;

    log.log( FilterLogger::Information, "  total number of grids       : %10" PRId64 "\n", info->m_nnodes );
    log.log( FilterLogger::Information, "  total number of elements    : %10" PRId64 "\n", info->m_nelements );
    log.log( FilterLogger::Information, "  total number of sub-volumes : %10d\n", info->m_nvolumes );
    log.log( FilterLogger::Information, "  total number of steps       : %10d\n", info->m_nsteps );
    static const char* const corners[6] = { "  min.x                       : %f\n", "  min.y                       : %f\n",
                                            "  min.z                       : %f\n", "  max.x                       : %f\n",
                                            "  max.y                       : %f\n", "  max.z                       : %f\n" };
    // This is the box before setSubvolumeBoxes replaces it. For an irregular 3D grid it still
    // counts grid positions and not real coordinates.
    for ( int a = 0; a < 3; ++a ) log.log( FilterLogger::Information, corners[a], info->m_min[a] );
    for ( int a = 0; a < 3; ++a ) log.log( FilterLogger::Information, corners[3 + a], info->m_max[a] );

    if ( !this->divide( run ) ) return false;

    // Swapping with an empty vector gives the memory back, which clear() would not have to do. The
    // writers below must not expect these three lists.
    std::vector<uint32_t>().swap( info->m_subvolume_connect );
    std::vector<uint32_t>().swap( info->m_subvolume_nconnect );
    std::vector<uint32_t>().swap( info->m_subvolume_ids );
    // File types 1 and 2 are the aggregate layouts of the subvolume files.
    const int file_type = param.file_type == 1 || param.file_type == 2 ? param.file_type : 0;
    log.log( FilterLogger::Information, "|||| output (file_type=%d) start.\n", file_type );
    const int32_t geometry = file_type == 1   ? run.write->write_geom_aggregate()
                             : file_type == 2 ? run.write->write_geom_step_aggregate()
                                              : run.write->write_geom();
    if ( geometry != 0 ) return false;
    log.log( FilterLogger::Information, "|||| output (file_type=%d) end.\n", file_type );

    // Has to come before the information file, which is given m_min and m_max.
    this->setSubvolumeBoxes();

    Info( "|||| output gvi file start.\n" );
    // Grid blocks are merged into one information file.
    const bool blocks = param.input_format == FilterParam::Plot3dInput;
    if ( ( blocks ? run.write->write_gvi_multi( info->m_min.data(), info->m_max.data() )
                  : run.write->write_gvi( info->m_min.data(), info->m_max.data() ) ) != 0 )
    {
        Error( "write_gvi error.\n" );
        return false;
    }
    // Keeps the box that went into the information file apart from m_min and m_max, which the next
    // pass sets anew.
    info->m_out_min = info->m_min;
    info->m_out_max = info->m_max;
    Info( "|||| output gvi file end.\n" );

    if ( !this->readSteps( run, type ) ) return false;

    // Waits until the last step has been read, since the value ranges are gathered step by step.
    if ( ( blocks ? run.write->write_gvi_value_multi() : run.write->write_gvi_value() ) != 0 )
    {
        Error( "write_gvi_value error.\n" );
        return false;
    }
    log.log( FilterLogger::Information, "param->file_type %d\n", param.file_type );
    log.log( FilterLogger::Information, "mpidiv_v         %d\n", info->mpidiv_v );
    return this->handOn( run );
}

bool FilterConvert::setUpGrid( Run& run )
{
    FilterParam& param = *info->param;
    const int64_t nnodes = info->m_nnodes;
    const int64_t nelements = info->m_nelements;
    // Emptied before resizing, so that entries left from an earlier grid are replaced by new ones
    // and not kept.
    info->m_coord_files.clear();
    info->m_coord_files.resize( 3 );
    info->m_value_files.clear();
    info->m_value_files.resize( info->m_nkinds > 0 ? static_cast<size_t>( info->m_nkinds ) : 0 );
    info->m_element_type = param.ndim == 2 ? 3 : 7;
    // The limit is tested before the multiplication, so nnodes * 3 cannot overflow.
    if ( nnodes < 0 || nnodes > std::numeric_limits<int64_t>::max() / 3 ||
         !Allocate( info->m_coords, nnodes * 3, "can not allocate memory(m_coords).\n" ) )
        return false;
    if ( ( param.nodesearch != 0 || param.avsucd != 0 || param.datasettype == 3 ) &&
         !Allocate( info->m_ids, nnodes, "can not allocate memory(info->m_ids).\n" ) )
        return false;
    if ( !Allocate( info->m_elem_base, nelements, "can not allocate memory(connections).\n" ) ) return false;
    if ( param.avsucd != 0 || param.datasettype == 3 )
    {
        if ( !Allocate( info->m_elem_ids, nelements, "can not allocate memory(m_elem_ids).\n" ) ||
             !Allocate( info->m_materials, nelements, "can not allocate memory(m_materials).\n" ) ||
             !Allocate( info->m_elem_types, nelements, "can not allocate memory(m_elem_types).\n" ) )
            return false;
    }
    const char* nulls = "can not allocate memory(nulldatas).\n";
    if ( !Allocate( info->m_comp_names, info->m_ncomponents, nulls ) ||
         !Allocate( info->m_comp_units, info->m_ncomponents, nulls ) ||
         !Allocate( info->m_veclens, info->m_ncomponents, nulls ) || !Allocate( info->m_nullflag, info->m_nkinds, nulls ) ||
         !Allocate( info->m_nulldata, info->m_nkinds, nulls ) )
        return false;
    // Without components the array may be empty, so the first entry is set only where there is
    // one.
    if ( info->m_veclens ) info->m_veclens[0] = 1;
    // Runs once the label, unit and null arrays exist.
    if ( set_etc( info ) != 0 )
    {
        Error( "set_etc error.\n" );
        return false;
    }
    InputReader* reader = run.reader;
    GlimFilterInfo* model = info;
    // Nothing is read at this point; read_struct_grid receives the call and decides when to make
    // it. The lambda holds copies of the two pointers, so it does not depend on these local
    // variables.
    const GeometryReader coordinates = [reader, model]() { return reader->readGridCoordinates( *model ); };
    // An irregular grid in 2D takes the other branch and has its coordinates read straight away.
    if ( param.ndim == 3 && param.field.find( "irregular" ) != std::string::npos )
    {
        // Integer coordinates first, so the division sees the grid; the coordinate files replace
        // them once the cells are distributed.
        const int64_t d1 = param.dim1, d2 = param.dim2, d3 = param.dim3;
        // The loops below write three floats for each of d1 * d2 * d3 nodes into an array sized
        // for nnodes, so the two must agree.
        if ( d1 < 1 || d2 < 1 || d3 < 1 || d1 * d2 * d3 != nnodes )
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "The grid of %" PRId64 " x %" PRId64 " x %" PRId64 " does not hold %" PRId64 " nodes.\n",
                             d1, d2, d3, nnodes );
            return false;
        }
        info->m_min = { 0.0f, 0.0f, 0.0f };
        // A grid of 10 x 20 x 5 spans 0 to 9, 0 to 19 and 0 to 4.
        info->m_max = { float( d1 - 1 ), float( d2 - 1 ), float( d3 - 1 ) };
        float* xyz = info->m_coords.get();
        // The first dimension runs fastest, so node (i, j, k) is number i + d1 * (j + d2 * k). In
        // a 10 x 20 x 5 grid, (3, 2, 1) is node 223.
        for ( int64_t k = 0; k < d3; ++k )
            for ( int64_t j = 0; j < d2; ++j )
                for ( int64_t i = 0; i < d1; ++i, xyz += 3 )
                {
                    xyz[0] = float( i );
                    xyz[1] = float( j );
                    xyz[2] = float( k );
                }
        run.irregular = true;
    }
    else
    {
        if ( read_struct_grid( info->mype_geom, info, coordinates ) != 0 )
        {
            Error( "can not read struct grid.).\n" );
            return false;
        }
        // The box is taken from the parameter block, not measured on the coordinates.
        // setSubvolumeBoxes later puts the measured one in its place.
        for ( int a = 0; a < 3; ++a )
        {
            info->m_min[a] = param.min_ext[a];
            info->m_max[a] = param.max_ext[a];
        }
    }
    return true;
}

// Builds the tree over the model box, assigns the elements to subvolumes and counts what each one
// holds. The tree comes first, as the distribution works on it.
bool FilterConvert::divide( Run& run )
{
    const FilterParam& param = *info->param;
    if ( run.division->create_tree_struct( info->m_min.data(), info->m_max.data() ) != 0 )
    {
        Error( "create_tree_struct error.\n" );
        return false;
    }
    // From here on the pass has no node ids, so later stages must not read m_ids.
    info->m_ids.release();
    if ( !Allocate( info->m_subvolume_num, info->m_nelements, "can not allocate memory(m_subvolume_num).\n" ) ||
         !Allocate( info->m_elems_per_subvolume, info->m_nvolumes, "can not allocate memory(m_subvolume_num).\n" ) )
        return false;
    // Structured cells are distributed by a routine for their dimension, other elements by the
    // general one.
    if ( IsStructured( param ) )
    {
        const int32_t r = param.ndim == 2 ? run.division->distribution_structure_2d() : run.division->distribution_structure_3d();
        if ( r != 0 )
        {
            Error( "distribution_structure error.\n" );
            return false;
        }
    }
    else if ( run.division->distribution_unstructure() != 0 )
    {
        Error( "distribution_unstructure error.\n" );
        return false;
    }
    info->m_node_leaf.release();
    // The tree and the distribution were made on grid positions, so overwriting m_coords any
    // earlier would mix two coordinate systems. The boxes measured afterwards use the real
    // coordinates.
    if ( run.irregular )
    {
        InputReader* reader = run.reader;
        GlimFilterInfo* model = info;
        if ( read_struct_grid( info->mype_geom, info, [reader, model]() { return reader->readGridCoordinates( *model ); } ) != 0 )
        {
            Error( "can not read struct grid.).\n" );
            return false;
        }
    }
    // Several types in one pass are counted element by element.
    const bool by_type = param.mult_element_type != 0 && !run.multi_ucd;
    // Multi-element UCD is left out because its reader supplies one type per pass, so there is
    // nothing to tell apart.
    return count_subvolumes( by_type, info ) == 0;
}

// Measures the box of each owned subvolume on its nodes, stores it in the subvolume's leaf, and
// joins the boxes into that of the model. Needs the final coordinates and the node lists from
// divide.
void FilterConvert::setSubvolumeBoxes()
{
    const int64_t N = info->m_nvolumes;
    const float* xyz = info->m_coords.get();
    const uint32_t* nodes = info->m_subvolume_nodes.get();
    float model_min[3] = { Largest, Largest, Largest };
    float model_max[3] = { -Largest, -Largest, -Largest };
    bool any = false;
    // The node lists of the owned subvolumes lie end to end. A subvolume that is not owned has no
    // stretch there, so skipping it must not move the offset.
    uint64_t offset = 0;
    for ( int64_t i = 0; i < N; ++i )
    {
        if ( !info->ownsSubvolume( i ) ) continue;
        // The leaves are the last N nodes of the tree: with 15 nodes and 8 subvolumes, subvolume 0
        // is node 7 and subvolume 7 is node 14.
        TreeNode& leaf = info->m_tree[static_cast<size_t>( info->m_tree_size - N + i )];
        float lo[3] = { Largest, Largest, Largest };
        float hi[3] = { -Largest, -Largest, -Largest };
        const uint32_t count = info->m_nodes_per_subvolume[static_cast<size_t>( i )];
        for ( uint32_t j = 0; j < count; ++j )
        {
            // Node numbers are 0-based here, with three floats per node.
            const float* p = xyz + size_t( nodes[offset + j] ) * 3;
            for ( int a = 0; a < 3; ++a )
            {
                lo[a] = std::min( lo[a], p[a] );
                hi[a] = std::max( hi[a], p[a] );
            }
        }
        offset += count;
        for ( int a = 0; a < 3; ++a )
        {
            leaf.min[a] = lo[a];
            leaf.max[a] = hi[a];
        }
        // An empty subvolume keeps an inverted box in its leaf, with min above max, and does not
        // count toward the model's box.
        if ( count == 0 ) continue;
        any = true;
        for ( int a = 0; a < 3; ++a )
        {
            model_min[a] = std::min( model_min[a], lo[a] );
            model_max[a] = std::max( model_max[a], hi[a] );
        }
    }
    // With no nodes at all the earlier model box stays, rather than an inverted one.
    if ( !any ) return;
    // The model box handed on spans the coordinates that the subvolumes hold.
    TreeNode& root = info->m_tree[0];
    for ( int a = 0; a < 3; ++a )
    {
        // The root of the tree and the model take the same box.
        info->m_min[a] = root.min[a] = model_min[a];
        info->m_max[a] = root.max[a] = model_max[a];
    }
}

// Reads the steps one after another into the same m_values and has each written or gathered before
// the next one replaces it. The range and null arrays, in contrast, have room for every step.
bool FilterConvert::readSteps( Run& run, int32_t type )
{
    const FilterParam& param = *info->param;
    // One entry per step and kind, so 4 steps of 3 kinds take 12.
    const int64_t slots = int64_t( info->m_nsteps ) * info->m_nkinds;
    if ( !Allocate( info->m_value_max, slots, "can not allocate memory(m_value_min).\n" ) ||
         !Allocate( info->m_value_min, slots, "can not allocate memory(m_value_min).\n" ) ||
         !Allocate( info->mt_nulldata, slots, "can not allocate memory(mt_nulldata).\n" ) ||
         !Allocate( info->mt_nullflag, slots, "can not allocate memory(mt_nullflag).\n" ) )
        return false;
    const int64_t nnodes = info->m_nnodes;
    // Rules out an overflow of nodes times kinds before the product is used; the test for kinds
    // above 0 also avoids a division by zero.
    if ( info->m_nkinds < 0 || nnodes < 0 || ( info->m_nkinds > 0 && nnodes > std::numeric_limits<int64_t>::max() / info->m_nkinds ) ||
         !Allocate( info->m_values, nnodes * info->m_nkinds, "can not allocate memory(values).\n" ) )
        return false;
    Info( "|||| m_nelemcomponents.\n" );
    // Element values are brought onto the nodes through these lists, so they are built once, ahead
    // of the first step.
    if ( info->m_nelemcomponents > 0 )
    {
        if ( !Allocate( info->m_node_nelems, nnodes, "can not allocate memory(m_node_nelems).\n" ) ||
             !Allocate( info->m_node_elem_start, nnodes, "can not allocate memory(m_node_elem_start).\n" ) )
            return false;
        if ( set_element_in_node( info ) != 0 )
        {
            Error( "set_element_in_node error.\n" );
            return false;
        }
    }
    FilterLogger& log = FilterLogger::instance();
    // The counter is 64 bits wide so that the loop also ends when end_step is the largest 32-bit
    // number.
    for ( int64_t s = param.start_step; s <= param.end_step; ++s )
    {
        const int32_t step = static_cast<int32_t>( s );
        log.log( FilterLogger::Information, ":::: time_step %d start.\n", step );
        Info( "|||| read variable data start.\n" );
        // Without this, a value that the reader leaves unset would carry over from the step
        // before. There is no array to clear when the model has no kinds.
        if ( info->m_values ) std::memset( info->m_values.get(), 0, info->m_values.size() * sizeof( float ) );
        // For these two kinds the step number is also passed on inside info.
        if ( run.kind == InputKind::AvsField || run.kind == InputKind::Plot3d ) info->m_step_no = step;
        if ( run.reader->readStep( *info, step, type ) != 0 )
        {
            StepFailed( run.kind, *info, step );
            return false;
        }
        Info( "|||| read variable data end.\n" );
        // Has to happen inside the loop, as the next step overwrites m_values.
        const int32_t gathered = param.file_type == 1   ? run.write->write_value_per_vol( step )
                                 : param.file_type == 2 ? run.write->write_value_step_aggregate( step )
                                                        : run.write->write_qivml_step( step );
        if ( gathered != 0 ) return false;
        log.log( FilterLogger::Information, ":::: time_step %d end.\n", step );
    }
    return true;
}

// Swaps the working values of the last step for the values gathered over the steps, then gives the
// model to the sink.
bool FilterConvert::handOn( Run& run )
{
    info->releaseStepWork();
    // Released before the gathered values are copied, so the old array and both copies of the new
    // one are not held together.
    info->m_values.release();
    const std::vector<float>& gathered = info->m_gathered_values;
    // Stays 0, with m_values released, when nothing was gathered.
    info->m_nvalues = 0;
    if ( !gathered.empty() )
    {
        if ( !Allocate( info->m_values, static_cast<int64_t>( gathered.size() ), "can not allocate memory(values).\n" ) )
            return false;
        std::memcpy( info->m_values.get(), gathered.data(), gathered.size() * sizeof( float ) );
        info->m_nvalues = static_cast<int64_t>( gathered.size() );
    }
    // Frees the gathered copy before the sink runs. The reference above names this same vector, so
    // it is empty from here on.
    std::vector<float>().swap( info->m_gathered_values );
    // The sink sees the shared model itself. In a conversion by type the next pass overwrites it,
    // so the sink must take what it needs during the call.
    if ( sink ) sink( *info );
    // Counted even without a sink, so that convert does not report an input without element types.
    ++run.results;
    if ( info->param->struct_grid != 0 || info->m_multi_element == 0 )
        GLIM_FILTER_LOG( FilterLogger::Information, "[file:%s] %d : >>>>>>>>>>>> Return of convert chain here!!!\n", __FILE__,
                         __LINE__ );
    return true;
}

// The writer was given a plain pointer to the division, so it goes first. This also runs after a
// failed setUp, where resetting a pointer that was not set does nothing.
void FilterConvert::finish( Run& run )
{
    run.write.reset();
    run.division.reset();
}

} // end of namespace filter
} // end of namespace glim
