#include "filter/vtk/VtkInputReader.h"

#include "filter/vtk/FilterIoVtk.h"

namespace glim
{
namespace filter
{

namespace
{

// The chain's reader over FilterIoVtk. The data set stays open between the calls on one model, so a
// file serving every step is read by VTK once.
class VtkInputReader : public InputReader
{
public:
    int32_t prepare( GlimFilterInfo& info ) override
    {
        if ( !info.param ) return 255;
        FilterIoVtk& io = this->io( info );
        io.vtk_open_dataset();
        if ( info.param->struct_grid == 0 ) return io.vtk_count_cell_types();
        return io.dataSet() ? 0 : 255;
    }

    int32_t countElementTypes( GlimFilterInfo& info, int32_t& count ) override
    {
        if ( this->prepare( info ) != 0 ) return 255;
        count = 1;
        if ( info.param->struct_grid == 0 && info.m_multi_element != 0 )
        {
            count = 0;
            for ( int32_t n : info.m_types ) count += n != 0 ? 1 : 0;
        }
        return 0;
    }

    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override
    {
        if ( !info.param ) return 255;
        FilterIoVtk& io = this->io( info );
        if ( info.param->struct_grid != 0 ) return io.vtk_read_dims( info.param->start_step );
        return io.vtk_read_unstructured_geom( type );
    }

    int32_t readGridCoordinates( GlimFilterInfo& info ) override
    {
        if ( !info.param ) return 255;
        return this->io( info ).vtk_read_structured_coords();
    }

    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override
    {
        if ( !info.param ) return 255;
        FilterIoVtk& io = this->io( info );
        if ( info.param->struct_grid != 0 ) return io.vtk_read_structured_step( step );
        return io.vtk_read_unstructured_step( step, type );
    }

private:
    // The reader of this model and parameter block; a new one when either is another.
    FilterIoVtk& io( GlimFilterInfo& info )
    {
        if ( !m_io || m_info != &info || m_param != info.param.get() )
        {
            m_io.reset( new FilterIoVtk( *info.param, info ) );
            m_info = &info;
            m_param = info.param.get();
        }
        return *m_io;
    }

    std::unique_ptr<FilterIoVtk> m_io;
    const GlimFilterInfo* m_info = nullptr;
    const FilterParam* m_param = nullptr;
};

} // end of namespace

bool VtkInputBuilt() { return true; }

std::unique_ptr<InputReader> MakeVtkInputReader() { return std::make_unique<VtkInputReader>(); }

} // end of namespace filter
} // end of namespace glim
