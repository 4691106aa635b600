#ifndef GLIM_FILTER_VTK_FILTER_IO_VTK_H
#define GLIM_FILTER_VTK_FILTER_IO_VTK_H

#include "filter/model/GlimFilterInfo.h"
#include "filter/param/FilterParam.h"

#include <vtkSmartPointer.h>

#include <cstdint>
#include <string>
#include <vector>

class vtkDataArray;
class vtkDataReader;
class vtkDataSet;
class vtkDataSetAttributes;

namespace glim
{
namespace filter
{

// Element type code of a VTK cell type; the process ends with the abort record when there is none.
int32_t vtk_to_ucd_type( int32_t vtk_type );
// VTK cell type of an element type code (pixel for quadrilaterals, voxel for hexahedra, code - 100
// above 100); the process ends with the abort record when there is none.
int32_t ucd_to_vtk_type( int32_t element_type );
// Position in the cell's VTK point list of the k-th node in the filter's node order: pixels and
// voxels number their corners row by row, quadrilaterals and hexahedra go round.
int32_t VtkNodeOrder( int32_t vtk_type, int32_t k );

// The cells of a data set as plain arrays: VTK's own for an unstructured grid, else a copy.
struct CellView
{
    bool built = false;
    int64_t ncells = 0;
    const long long* offsets = nullptr; // ncells + 1 entries into conn
    const long long* conn = nullptr;
    const unsigned char* types = nullptr;
    std::vector<long long> own_offsets, own_conn;
    std::vector<unsigned char> own_types;
};

// Reads VTK legacy files through VTK's legacy readers into the model: structured points,
// rectilinear and structured grids as a structured grid, poly data and unstructured grids by element
// type. At most one reader is active; the data set and its arrays belong to it.
class FilterIoVtk
{
public:
    FilterIoVtk( FilterParam& param, GlimFilterInfo& model );
    virtual ~FilterIoVtk();
    FilterIoVtk( const FilterIoVtk& ) = delete;
    FilterIoVtk& operator=( const FilterIoVtk& ) = delete;

    int32_t vtk_open_dataset();
    int32_t vtk_count_cell_types();
    int32_t vtk_read_dims( int64_t step );
    int32_t vtk_read_structured_coords();
    int32_t vtk_read_point_values( int32_t& offset, int32_t veclen );
    int32_t vtk_read_cell_values( int32_t& offset, int32_t veclen );
    int32_t vtk_read_structured_step( int64_t step );
    int32_t vtk_read_unstructured_geom( int32_t element_type );
    int32_t vtk_read_unstructured_info( int64_t step, int32_t vtk_type );
    int32_t vtk_read_unstructured_values( FilterArray<float>* values, int32_t element_type );
    int32_t vtk_read_unstructured_step( int64_t step, int32_t element_type );

    vtkDataSet* dataSet() const { return m_data_set; }
    int32_t cellTypeCount() const { return m_cell_type_count; }
    int32_t pointComponentCount() const { return m_point_component_count; }
    int32_t cellComponentCount() const { return m_cell_component_count; }

private:
    bool buildStepName( int64_t step );
    void releaseReader();
    // Reads the work path with the reader of the kind, unless the active reader read that very file.
    bool readFile( int32_t kind );
    void noteAttributes();
    void buildCellView();
    // Marks the points that the cells of the element type (every cell for -1) use: 0, or 255 with a
    // record of the first cell that names a point outside the data set. The marks are kept for the
    // data set, so a step of the file the geometry read does not walk the cells again.
    int32_t markUsedPoints( int32_t element_type, const std::vector<char>*& used );
    void copyPoints( float* xyz, int64_t npoints ) const;
    const CellView& cells()
    {
        this->buildCellView();
        return m_cells;
    }
    // The cell array averaged onto the points: per point and component the mean over the cells that
    // use the point.
    std::vector<double> cellMeans( vtkDataArray* a );
    bool valuesFit( const FilterArray<float>* values, int32_t veclen ) const;
    // The per-component ranges of the array into the step's slots from first_kind on.
    void storeRanges( vtkDataArray* a, int32_t first_kind );

    FilterParam* m_param;
    GlimFilterInfo* m_model;
    std::string m_input_directory;
    vtkDataSet* m_data_set = nullptr;
    vtkSmartPointer<vtkDataReader> active_data_reader;
    std::string m_read_path; // the file the active reader read
    int32_t m_cell_type_count = 0;
    vtkDataSetAttributes* m_point_data = nullptr;
    vtkDataSetAttributes* m_cell_data = nullptr;
    int32_t m_point_array_count = 0, m_point_component_count = 0;
    int64_t m_point_tuple_count = 0;
    int32_t m_cell_array_count = 0, m_cell_component_count = 0;
    int64_t m_cell_tuple_count = 0;
    int64_t m_step = 0; // the step of the data set read last
    CellView m_cells;
    std::vector<int64_t> m_point_cell_count; // cells of each point, empty until needed
    std::vector<char> m_used;                // points used by the cells of m_used_type, when m_used_known
    bool m_used_known = false;
    int32_t m_used_type = -1;
    int32_t m_sole_type = -1; // the element type of every cell, when the geometry found one
};

} // end of namespace filter
} // end of namespace glim

#endif
