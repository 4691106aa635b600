#ifndef GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_DATA_SET_H
#define GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_DATA_SET_H

#include "filter/param/FilterParam.h"
#include "filter/plot3d/FilterIoFileReader.h"
#include "filter/plot3d/FilterIoPlot3dConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// One grid block: its points and, once its coordinates have been read, their box and where its
// x, y and z arrays start in the grid file.
struct Plot3dCoordinateBlock
{
    int32_t dims[3] = { 0, 0, 0 };
    int64_t npoints = 0;
    int64_t position = 0;
    float min[3] = { 0, 0, 0 };
    float max[3] = { 0, 0, 0 };
};

// One block of a solution file as its header describes it.
struct Plot3dSolutionBlock
{
    int32_t dims[3] = { 0, 0, 0 };
    int64_t npoints = 0;
    float mach = 0, alpha = 0, reyn = 0, time = 0;
};

// One block of a function file as its header describes it.
struct Plot3dFunctionBlock
{
    int32_t dims[3] = { 0, 0, 0 };
    int64_t npoints = 0;
    int32_t nvars = 0;
};

// Where a block's values go: rows of `stride` floats, one per point, from slot `first`; the range
// of variable j of the block into min[j], max[j] (unless they are null).
struct Plot3dBlockTarget
{
    float* rows = nullptr;
    int32_t stride = 0;
    int32_t first = 0;
    float* min = nullptr;
    float* max = nullptr;
};

// The grid of a PLOT3D data set and the headers of its solution and function files. Every file is
// checked against the grid: block counts, and block dimensions that must equal the grid's; binary
// files must be long enough for the blocks their headers describe.
class Plot3dDataSet
{
public:
    int32_t nsteps = 0;
    // With a block count, the headers of every step's file are checked, else only the first one's:
    // a step load checks the file it reads when it reads it.
    bool check_every_step = true;
    int8_t iblanks = 0;
    std::vector<Plot3dCoordinateBlock> blocks;
    float min[3] = { 0, 0, 0 };
    float max[3] = { 0, 0, 0 };
    bool has_box = false;
    std::vector<Plot3dSolutionBlock> solution;
    std::vector<int64_t> solution_offsets;
    std::vector<Plot3dFunctionBlock> function;
    std::vector<int64_t> function_offsets;

    int32_t blockCount() const { return static_cast<int32_t>( blocks.size() ); }

    // The grid file: block count, dimensions and, with `coordinates`, every block's coordinates
    // read through for their boxes (with their log lines) and the places of its arrays. 0, or 255
    // with a record.
    int32_t read_grid( const std::string& path, const Plot3dSection& section, bool coordinates );
    // Block b's coordinates from the grid file read before, x, y, z point after point into xyz.
    int32_t read_block_coordinates( int32_t b, float* xyz );
    // The block counts of every step's solution file and the block table of the first.
    int32_t read_solution_headers( const FilterParam& param, const Plot3dSection& section );
    // The same for function files, with every block's number of variables.
    int32_t read_function_headers( const FilterParam& param, const Plot3dSection& section );
    // Block b of the solution file of step index s: its header numbers and its five arrays.
    int32_t read_solution_block( const FilterParam& param, const Plot3dSection& section, int64_t s, int32_t b,
                                 const Plot3dBlockTarget& target );
    // Block b of the function file of step index s: its nvars arrays.
    int32_t read_function_block( const FilterParam& param, const Plot3dSection& section, int64_t s, int32_t b,
                                 const Plot3dBlockTarget& target );
    void release();

private:
    // Opens a step file and reads its block count (when the section has one) and its block table
    // of `per_block` integers per block, which must agree with the grid. The reader is left after
    // the table.
    bool readHeader( FilterIoFileReader& file, const std::string& path, const Plot3dSection& section, int32_t per_block,
                     std::vector<int32_t>& table, const char* what );
    // Every step's file (with a block count and check_every_step; else the first one) read by
    // readHeader; the table is that of the first step, and the reader is left in its file.
    bool readStepHeaders( const FilterParam& param, const Plot3dSection& section, int32_t per_block, std::vector<int32_t>& table,
                          const char* what, FilterIoFileReader& file );
    // Places the reader at a block: a seek to its offset in binary files; in text files the
    // text_numbers numbers before it are read past.
    bool goToBlock( FilterIoFileReader& file, int64_t offset, int64_t text_numbers, int32_t precision );
    // Reads `count` arrays of the block's points into the target, chunk by chunk.
    bool readColumns( FilterIoFileReader& file, int32_t precision, int64_t npoints, int32_t count,
                      const Plot3dBlockTarget& target );
    std::vector<float> m_chunk;
    std::string m_grid_path;
    Plot3dSection m_grid_section;
};

// Bytes of the block count (when the section has one) and the block table of `per_block`
// integers per block that open a binary solution or function file of N blocks.
int64_t Plot3dHeaderBytes( const Plot3dSection& section, int64_t N, int32_t per_block );

// A binary file must reach to the end of its last block; false with a record.
bool FileHolds( const FilterIoFileReader& file, const Plot3dSection& section, int64_t end );

// The file of step index s of a solution or function section: "%s/%s%06ld.%s", or "%s/%s.%s"
// when start_step + end_step <= 0.
std::string Plot3dStepFileName( const FilterParam& param, const Plot3dSection& section, int64_t s );

} // end of namespace filter
} // end of namespace glim

#endif
