#ifndef GLIM_FILTER_VTK_VTK_INPUT_READER_H
#define GLIM_FILTER_VTK_VTK_INPUT_READER_H

#include "filter/chain/InputReader.h"

#include <memory>

namespace glim
{
namespace filter
{

// True in the build that reads VTK legacy files. A program links one of the two builds of this
// header (glim_filter_vtk or glim_filter_vtk_none), so nothing is decided at run time.
bool VtkInputBuilt();

// The reader of VTK legacy input (input_format 5) for the chain and the driver. In the build without
// VTK input it refuses: counting the element types writes "[Error] VTK Not enabled in this build" to
// standard error and ends the process with the abort record, so does a step load; the geometry fails
// with a record.
std::unique_ptr<InputReader> MakeVtkInputReader();

} // end of namespace filter
} // end of namespace glim

#endif
