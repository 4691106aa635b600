/*
 * Builds both maps' default ramps on construction, so lookups have filled tables from the start.
 */
#include "core/visual/TransferFunction.h"

namespace qiv
{

TransferFunction::TransferFunction( uint64_t resolution ): m_color_map( resolution ), m_opacity_map( resolution )
{
    m_color_map.create();
    m_opacity_map.create();
}

TransferFunction::~TransferFunction()
{
}

} // end of namespace qiv
