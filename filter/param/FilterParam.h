#ifndef GLIM_FILTER_PARAM_FILTER_PARAM_H
#define GLIM_FILTER_PARAM_FILTER_PARAM_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// One input file of one step of an AVS field, as the field header lists it.
struct StepFileRecord
{
    std::string fname; // relative to in_dir
    std::string ftype; // "binary"; a type holding "ascii" selects text reading
    int32_t skip = 0;
    int32_t offset = 0;
    int64_t stride = 1;
    int8_t close = 1; // 1: close after this step, else continue in the open file at the next step
};

// The files of one step: one record per coordinate (nspace) and one per value (veclen).
struct StepFiles
{
    std::vector<StepFileRecord> coord;
    std::vector<StepFileRecord> value;
};

// The parameter block of the conversion filter: what read_filter_param takes from a filter parameter
// file, and the AVS field header values that the field reader adds. Texts are strings, so a long
// path is kept whole.
class FilterParam
{
public:
    enum InputFormat
    {
        AvsInput = 0,
        StlAsciiInput = 2,
        StlBinaryInput = 3,
        Plot3dInput = 4,
        VtkInput = 5
    };

    enum
    {
        // Deepest octree the division builds.
        LayerLimit = 8,
        DefaultBlockSize = 1024000
    };

    std::string in_dir;
    std::string in_prefix;
    std::string in_suffix;
    std::string out_dir;
    std::string out_prefix;
    std::string out_suffix;
    std::string field_file; // AVS field header, or the VTK legacy file
    std::string geom_file;  // structured geometry file, or the STL file
    std::string format;     // step number in per-step file names; see StepFormat
    std::string ucd_inp;
    std::string tmp_dir;
    int64_t start_step = 0;
    int64_t end_step = 0;
    int64_t n_layer = 0;
    int64_t elem_ave = 0;
    int64_t component = -1; // -1: all components
    int64_t out_num = 0;
    int8_t file_type = 0;
    int64_t nstep = 0;
    int64_t ndim = 0;
    int64_t dim1 = 0;
    int64_t dim2 = 0;
    int64_t dim3 = 0;
    int64_t nspace = 0;
    int64_t veclen = 0;
    std::string data;  // AVS field value type ("float", ...)
    std::string field; // "uniform", "rectilinear" or "irregular"
    std::array<std::string, 3> coordfile;
    std::array<std::string, 3> coordtype;
    std::array<int64_t, 3> coordskip = { { 0, 0, 0 } };
    std::array<int64_t, 3> coordstride = { { 1, 1, 1 } };
    std::string valuefile;
    std::string valuetype;
    int64_t valueskip = 0;
    int8_t avsucd = 0;
    int8_t struct_grid = 0;
    int8_t n_layer_given = 0;
    int8_t nodesearch = 0;
    int8_t headfoot = 0;
    int8_t mult_element_type = 0;
    int8_t temp_delete = 1;
    int32_t mpi_volume_div = -1;
    int32_t mpi_step_div = -1;
    int8_t mpi_div = 2;
    int64_t blocksize = DefaultBlockSize;
    std::array<float, 3> min_ext = { { 0.0f, 0.0f, 0.0f } };
    std::array<float, 3> max_ext = { { 0.0f, 0.0f, 0.0f } };
    std::vector<StepFiles> stepf; // empty: no table
    int32_t input_format = AvsInput;
    std::string plot3d_config_file;
    int32_t datasettype = -1;
    int8_t write_files = 0;
    std::string param_path; // the file last read; the block is re-read from it
    int32_t division_type = -1;
    int32_t n_division = 0;

    FilterParam();
    // Copies every field; the step table only when nstep, nspace and veclen are all positive.
    FilterParam( const FilterParam& other );
    FilterParam& operator=( const FilterParam& other );
    virtual ~FilterParam();

    // The values read_filter_param starts from on every call.
    void resetReadable();

    // in_dir + "/" + in_prefix + the step in `format` + in_suffix; empty when `format` is not a
    // step-number format.
    std::optional<std::string> stepFileName( int64_t step ) const;
};

// Reads a filter parameter file into the block: 0, or 255 when the file cannot be opened, its
// step-number format is not one StepFormat accepts, or end_step < start_step. The path is taken by
// value, so that the block can be re-read from its own param_path.
int32_t read_filter_param( std::string path, FilterParam& param );

} // end of namespace filter
} // end of namespace glim

#endif
