#ifndef GLIM_FUZZ_UCD_MODEL_H
#define GLIM_FUZZ_UCD_MODEL_H

#include "filter/division/SubvolumeCounting.h"
#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace glim_fuzz
{

// Log records go to a directory that does not exist, so they are dropped.
inline void DropFilterLogs( const std::string& scratch )
{
    const std::string logs = scratch + "/no_logs/filter";
    setenv( "FILTER_LOGFILE", logs.c_str(), 1 );
    setenv( "FILTER_ERRFILE", logs.c_str(), 1 );
}

// A geometry that a UCD reader accepted: arrays as long as their counts, connections that are node
// positions of the model (ids for text input until they are renumbered).
inline void CheckUcdGeometry( const glim::filter::GlimFilterInfo& info, bool positions )
{
    using namespace glim::filter;
    const uint64_t nnodes = static_cast<uint64_t>( info.m_nnodes );
    if ( info.m_nnodes < 1 || info.m_ids.size() < nnodes || info.m_coords.size() < 3 * nnodes ) std::abort();
    if ( info.m_elem_types.size() < static_cast<uint64_t>( info.m_nelements ) ) std::abort();
    if ( info.m_connections.size() < static_cast<uint64_t>( info.m_connectsize ) ) std::abort();
    int64_t connections = 0;
    for ( int64_t e = 0; e < info.m_nelements; ++e ) connections += NodesPerType( UcdNodesPerType, info.m_elem_types[e] );
    if ( connections != info.m_connectsize ) std::abort();
    for ( int64_t k = 0; positions && k < info.m_connectsize; ++k )
        if ( info.m_connections[k] < 1 || info.m_connections[k] > nnodes ) std::abort();
    if ( int64_t( info.m_nnodekinds ) + info.m_nelemkinds != info.m_nkinds ) std::abort();
    if ( info.m_veclens.size() < static_cast<uint64_t>( info.m_ncomponents ) ||
         info.m_nullflag.size() < static_cast<uint64_t>( info.m_nkinds ) )
        std::abort();
}

// Readies the model for its steps as the conversion does; false when the conversion would stop.
inline bool PrepareUcdSteps( glim::filter::GlimFilterInfo& info )
{
    using namespace glim::filter;
    info.m_nodes_per_type = UcdNodesPerType;
    info.numpe = info.numpe_geom = info.numpe_div = info.numpe_spare = 1;
    if ( info.param->nodesearch )
    {
        if ( connect_osrt( &info ) != 0 ) return false;
        info.param->nodesearch = 0;
    }
    info.m_nsteps = static_cast<int32_t>( info.param->end_step - info.param->start_step + 1 );
    const int64_t ranges = int64_t( info.m_nsteps ) * info.m_nkinds;
    if ( !info.m_value_max.allocate( ranges ) || !info.m_value_min.allocate( ranges ) ||
         !info.mt_nullflag.allocate( ranges ) || !info.mt_nulldata.allocate( ranges ) ||
         !info.m_values.allocate( info.m_nnodes * info.m_nkinds ) )
        return false;
    if ( info.m_nelemcomponents <= 0 ) return true;
    return info.m_node_nelems.allocate( info.m_nnodes ) && info.m_node_elem_start.allocate( info.m_nnodes ) &&
           set_element_in_node( &info ) == 0;
}

} // end of namespace glim_fuzz

#endif
