/*
 * Holds the conversion settings: their defaults, their copying and the building of a step's input
 * file name. Copying goes through the assignment operator, so the rule for the step table is kept
 * in one place.
 */
#include "filter/param/FilterParam.h"

#include "filter/param/StepFormat.h"

namespace glim
{
namespace filter
{

FilterParam::FilterParam()
{
    this->resetReadable();
}

// The members are default-constructed first and then assigned, so both ways of copying give the
// same result.
FilterParam::FilterParam( const FilterParam& other )
{
    *this = other;
}

// Members are listed by hand; one added to the class but not here would silently keep its old
// value in the target.
FilterParam& FilterParam::operator=( const FilterParam& other )
{
    if ( this == &other ) return *this;
    // Member-wise copy, then the step table by its own rule: a table whose counts are not all
    // positive describes nothing and is not carried over.
    in_dir = other.in_dir;
    in_prefix = other.in_prefix;
    in_suffix = other.in_suffix;
    out_dir = other.out_dir;
    out_prefix = other.out_prefix;
    out_suffix = other.out_suffix;
    field_file = other.field_file;
    geom_file = other.geom_file;
    format = other.format;
    ucd_inp = other.ucd_inp;
    tmp_dir = other.tmp_dir;
    start_step = other.start_step;
    end_step = other.end_step;
    n_layer = other.n_layer;
    elem_ave = other.elem_ave;
    component = other.component;
    out_num = other.out_num;
    file_type = other.file_type;
    nstep = other.nstep;
    ndim = other.ndim;
    dim1 = other.dim1;
    dim2 = other.dim2;
    dim3 = other.dim3;
    nspace = other.nspace;
    veclen = other.veclen;
    data = other.data;
    field = other.field;
    coordfile = other.coordfile;
    coordtype = other.coordtype;
    coordskip = other.coordskip;
    coordstride = other.coordstride;
    valuefile = other.valuefile;
    valuetype = other.valuetype;
    valueskip = other.valueskip;
    avsucd = other.avsucd;
    struct_grid = other.struct_grid;
    n_layer_given = other.n_layer_given;
    nodesearch = other.nodesearch;
    headfoot = other.headfoot;
    mult_element_type = other.mult_element_type;
    temp_delete = other.temp_delete;
    mpi_volume_div = other.mpi_volume_div;
    mpi_step_div = other.mpi_step_div;
    mpi_div = other.mpi_div;
    blocksize = other.blocksize;
    min_ext = other.min_ext;
    max_ext = other.max_ext;
    // One count of 0 is enough to drop the table: nstep 10, nspace 3 and veclen 0 leave stepf
    // empty, though the three counts themselves are still copied.
    const bool table = !other.stepf.empty() && other.nstep > 0 && other.nspace > 0 && other.veclen > 0;
    if ( table ) stepf = other.stepf;
    else stepf.clear();
    input_format = other.input_format;
    plot3d_config_file = other.plot3d_config_file;
    datasettype = other.datasettype;
    write_files = other.write_files;
    param_path = other.param_path;
    division_type = other.division_type;
    n_division = other.n_division;
    return *this;
}

FilterParam::~FilterParam() = default;

// Covers only part of the members. The field description, such as nstep, the dimensions, veclen
// and stepf, keeps its values, so calling this on a used object does not make it equal to a new
// one.
void FilterParam::resetReadable()
{
    in_dir = ".";
    out_dir = ".";
    format = "%05d";
    tmp_dir = "..";
    in_prefix.clear();
    in_suffix.clear();
    field_file.clear();
    geom_file.clear();
    out_prefix.clear();
    out_suffix.clear();
    ucd_inp.clear();
    param_path.clear();
    plot3d_config_file.clear();
    start_step = 0;
    end_step = 0;
    n_layer = 0;
    elem_ave = 0;
    out_num = 0;
    file_type = 0;
    avsucd = 0;
    struct_grid = 0;
    n_layer_given = 0;
    nodesearch = 0;
    headfoot = 0;
    mult_element_type = 0;
    temp_delete = 1;
    // Not 0, because 0 is a valid component index; GlimFilterInfo::valueSlots takes a negative one
    // as all slots.
    component = -1;
    mpi_volume_div = -1;
    mpi_step_div = -1;
    mpi_div = 2;
    blocksize = DefaultBlockSize;
    input_format = AvsInput;
}

std::optional<std::string> FilterParam::stepFileName( int64_t step ) const
{
    // The format is parsed on each call, so a changed format takes effect at once. One that does
    // not parse gives no name at all, which callers must check for.
    const std::optional<StepFormat> step_format = StepFormat::Parse( format );
    if ( !step_format ) return std::nullopt;
    // With in_dir ".", in_prefix "run_", in_suffix ".inp" and "%05d", step 12 gives
    // "./run_00012.inp". The slash is added even when in_dir already ends in one.
    return in_dir + "/" + in_prefix + step_format->expand( step ) + in_suffix;
}

} // end of namespace filter
} // end of namespace glim
