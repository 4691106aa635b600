/*
 * Forwards each conversion step to one owned FilterIoVtk, choosing the structured or unstructured
 * path by param.struct_grid, which opening the data set determines; results travel through the
 * shared param and info.
 */
#include "filter/vtk/VtkInput.h"

#include "filter/vtk/FilterIoVtk.h"

namespace glim
{
namespace filter
{

bool VtkInputBuilt() { return true; }

VtkInput::VtkInput( FilterParam& param, GlimFilterInfo& info ):
    m_io( new FilterIoVtk( param, info ) ), m_param( param ), m_info( info )
{
}

// Defined here because unique_ptr needs the complete FilterIoVtk to delete it, and the header only
// forward-declares that class.
VtkInput::~VtkInput() {}

int32_t VtkInput::open() { return m_io->vtk_open_dataset(); }

int32_t VtkInput::countCellTypes() { return m_io->vtk_count_cell_types(); }

int32_t VtkInput::readDimensions( int64_t step ) { return m_io->vtk_read_dims( step ); }

int32_t VtkInput::readStructuredCoordinates() { return m_io->vtk_read_structured_coords(); }

int32_t VtkInput::readUnstructuredGeometry( int32_t element_type )
{
    return m_io->vtk_read_unstructured_geom( element_type );
}

int32_t VtkInput::readGeometry()
{
    if ( !m_io->dataSet() && m_io->vtk_open_dataset() != 0 ) return 255;
    if ( m_param.struct_grid )
    {
        // Dimensions come first, since the coordinates are taken from the data set read last.
        if ( m_io->vtk_read_dims( m_param.start_step ) != 0 ) return 255;
        return m_io->vtk_read_structured_coords();
    }
    return m_io->vtk_read_unstructured_geom( m_info.m_element_type );
}

int32_t VtkInput::readStep( int64_t step )
{
    if ( m_param.struct_grid ) return m_io->vtk_read_structured_step( step );
    return m_io->vtk_read_unstructured_step( step, m_info.m_element_type );
}

int32_t VtkCountCellTypes( FilterParam& param, GlimFilterInfo& info )
{
    // The reader lives only for this call; the counts outlast it in info.
    VtkInput input( param, info );
    if ( input.open() != 0 ) return 255;
    return input.countCellTypes();
}

int32_t VtkReadStepValues( FilterParam& param, GlimFilterInfo& info, int64_t step )
{
    VtkInput input( param, info );
    if ( input.open() != 0 ) return 255;
    // Must precede readStep, which passes the m_element_type set by this count; structured data
    // skips it.
    if ( !param.struct_grid && input.countCellTypes() != 0 ) return 255;
    return input.readStep( step );
}

} // end of namespace filter
} // end of namespace glim
