// VTK legacy files through the filter's VTK input: whatever is read must give connections inside the
// node range, coordinates and values of the sizes the counts give. Inputs with cell types the filter
// cannot convert end the process by design, so they are passed over before the count.
#include "filter/vtk/FilterIoVtk.h"
#include "fuzz/common/FuzzFiles.h"

#include <vtkDataSet.h>
#include <vtkObject.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace glim::filter;

namespace
{

bool Convertible( vtkDataSet* ds )
{
    for ( vtkIdType i = 0; i < ds->GetNumberOfCells(); ++i )
    {
        const int t = ds->GetCellType( i );
        if ( t < 0 || t >= VtkNodesPerTypeCount || t == 0 || t == 2 || t == 4 || t == 6 || t == 7 || t == 15 ) return false;
    }
    return true;
}

} // end of namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    vtkObject::GlobalWarningDisplayOff();
    // Logs go into a directory that does not exist, so they are dropped.
    const std::string logs = glim_fuzz::ScratchDirectory() + "/no-logs/log";
    setenv( "FILTER_LOGFILE", logs.c_str(), 1 );
    setenv( "FILTER_ERRFILE", logs.c_str(), 1 );
    glim_fuzz::WriteScratchFile( "input.vtk", data, size );
    GlimFilterInfo info;
    info.param.reset( new FilterParam() );
    FilterParam& param = *info.param;
    param.input_format = FilterParam::VtkInput;
    param.in_dir = glim_fuzz::ScratchDirectory();
    param.field_file = "input.vtk";
    FilterIoVtk io( param, info );
    io.vtk_open_dataset();
    if ( !io.dataSet() ) return 0;
    if ( param.struct_grid )
    {
        if ( io.vtk_read_dims( 0 ) != 0 || io.vtk_read_structured_coords() != 0 ) return 0;
        if ( info.m_coords.size() != static_cast<size_t>( 3 * info.m_nnodes ) ) std::abort();
        if ( !info.m_values.allocate( info.m_nnodes * info.m_nkinds ) ) return 0;
        io.vtk_read_structured_step( 0 );
        return 0;
    }
    if ( !Convertible( io.dataSet() ) || io.vtk_count_cell_types() != 0 ) return 0;
    for ( int code = 0; code < 8; ++code )
    {
        if ( info.m_types[code] == 0 || io.vtk_read_unstructured_geom( code ) != 0 ) continue;
        if ( info.m_coords.size() != static_cast<size_t>( 3 * info.m_nnodes ) ) std::abort();
        for ( size_t i = 0; i < info.m_connections.size(); ++i )
            if ( info.m_connections[i] < 1 || info.m_connections[i] > info.m_nnodes ) std::abort();
        if ( !info.m_values.allocate( info.m_nnodes * info.m_nkinds ) ) continue;
        io.vtk_read_unstructured_step( 0, code );
    }
    return 0;
}
