#include "filter/division/FilterWrite.h"

#include "filter/log/FilterLogger.h"

namespace glim
{
namespace filter
{

int32_t FilterWrite::filesNotWritten() const
{
    GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume files (write_files) are not written by this build.\n" );
    return 255;
}

int32_t FilterWrite::write_qivml_xmls( int32_t /*step*/, int32_t /*id*/, int32_t /*nvolumes*/, int64_t /*nelems*/,
                                       int64_t /*nnodes*/ )
{
    if ( !this->ready() ) return 255;
    return this->writesFiles() ? this->filesNotWritten() : 0;
}

int32_t FilterWrite::write_qivml_xmls_multi( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes )
{
    return this->write_qivml_xmls( step, id, nvolumes, nelems, nnodes );
}

int32_t FilterWrite::write_value_file( int32_t /*step*/, int32_t /*id*/, int32_t /*nvolumes*/, int64_t nnodes,
                                       uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    if ( this->writesFiles() ) return this->filesNotWritten();
    return this->gather_values( nullptr, info->m_nkinds, info->param->component, nnodes, node_offset );
}

int32_t FilterWrite::write_value_components( int32_t /*step*/, int32_t /*id*/, int32_t /*nvolumes*/, int64_t nnodes,
                                             uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    if ( this->writesFiles() ) return this->filesNotWritten();
    // Multi-block values are gathered slot by slot, every slot.
    return this->gather_values( nullptr, info->m_nkinds, -1, nnodes, node_offset );
}

} // end of namespace filter
} // end of namespace glim
