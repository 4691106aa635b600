#ifndef GLIM_FILTER_VTK_VTK_INPUT_H
#define GLIM_FILTER_VTK_VTK_INPUT_H

#include "filter/model/GlimFilterInfo.h"
#include "filter/param/FilterParam.h"

#include <cstdint>
#include <memory>

namespace glim
{
namespace filter
{

class FilterIoVtk;

// True in the build that reads VTK legacy files; the program links one of the two builds of this
// interface (glim_filter_vtk or glim_filter_vtk_none), so nothing is decided at run time.
bool VtkInputBuilt();

// One VTK legacy data set (input_format 5) under conversion into `info`. The file is read once and
// kept while its path stays the same. Every operation returns 0, or 255 with a level-0 record.
// In the build without VTK input the operations refuse: see each.
class VtkInput
{
public:
    VtkInput( FilterParam& param, GlimFilterInfo& info );
    ~VtkInput();
    VtkInput( const VtkInput& ) = delete;
    VtkInput& operator=( const VtkInput& ) = delete;

    // Opens the data set of start_step and finds its kind (param.datasettype, param.struct_grid).
    int32_t open();
    // Element-type counts of the cells (m_types, m_elem_types, m_element_type, the multi-element
    // flags); opens the data set when none is open. No data set ends the process.
    int32_t countCellTypes();
    // Grid counts of a structured data set of the step. Without VTK: 255, "VTK not enabled in this
    // build.\n".
    int32_t readDimensions( int64_t step );
    // Coordinates and real box of the structured data set read last. Without VTK: 255.
    int32_t readStructuredCoordinates();
    // Geometry of the cells of one element type of an unstructured data set. Without VTK: 255,
    // "VTK Not enabled in this build.\n".
    int32_t readUnstructuredGeometry( int32_t element_type );
    // The geometry step of a conversion: the dimensions and coordinates of start_step for a
    // structured data set, else the cells of m_element_type.
    int32_t readGeometry();
    // One step's values into m_values (node-major, m_nkinds per node) and their ranges into
    // m_value_min/m_value_max. Without VTK the process ends with the abort record.
    int32_t readStep( int64_t step );

private:
    std::unique_ptr<FilterIoVtk> m_io;
    FilterParam& m_param;
    GlimFilterInfo& m_info;
};

// The driver's element-type count: opens the block's data set and counts its cell types. Without
// VTK: "[Error] VTK Not enabled in this build\n" on standard error, then the abort record.
int32_t VtkCountCellTypes( FilterParam& param, GlimFilterInfo& info );

// The driver's per-step value load: opens the data set, counts the cell types of an unstructured
// one and reads the step's values. Without VTK: the abort record.
int32_t VtkReadStepValues( FilterParam& param, GlimFilterInfo& info, int64_t step );

} // end of namespace filter
} // end of namespace glim

#endif
