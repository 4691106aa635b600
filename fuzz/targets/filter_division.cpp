// A small model built from the bytes (nodes, elements, connections that may name no node, node ids,
// a grid) is renumbered, divided (runs or an octree), counted and gathered as a conversion does. A
// model that gets through must come out whole: every element in one subvolume, ascending node lists
// inside the model, local connections inside their subvolume, values for every gathered node.
#include "filter/division/FilterDivision.h"
#include "filter/division/FilterWrite.h"
#include "filter/division/SubvolumeCounting.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

using namespace glim::filter;

// Bytes taken in order; zeros once the input ends.
class Bytes
{
public:
    Bytes( const uint8_t* data, size_t size ): m_data( data ), m_size( size ) {}
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    float coordinate()
    {
        const uint8_t b = this->next();
        // The top value stands for a coordinate that is not a number.
        return b == 255 ? __builtin_nanf( "" ) : ( static_cast<float>( b ) - 128.0f ) / 16.0f;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Require( bool ok )
{
    if ( !ok ) std::abort();
}

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    glim_fuzz::DropFilterLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    Bytes in( data, size );
    const uint8_t flags = in.next();
    const bool octree = flags & 1, structured = flags & 2, flat = flags & 4, nodesearch = flags & 8;
    GlimFilterInfo info;
    info.numpe = info.numpe_div = info.numpe_geom = 1;
    FilterParam& p = *info.param;
    p.division_type = octree ? 8 : 1;
    p.n_layer = in.next() % 3;
    p.n_layer_given = 1;
    p.component = static_cast<int8_t>( in.next() ) % 4;

    if ( structured )
    {
        p.struct_grid = 1;
        p.ndim = flat ? 2 : 3;
        p.dim1 = in.next() % 6;
        p.dim2 = in.next() % 6;
        p.dim3 = flat ? 1 : in.next() % 6;
        info.m_nnodes = p.dim1 * p.dim2 * p.dim3;
        // The element count may disagree with the grid: the division must refuse it.
        info.m_nelements = in.next() % 64;
        info.m_elemcoms = flat ? 4 : 8;
        Require( info.m_elem_base.allocate( info.m_nelements ) );
    }
    else
    {
        info.m_nnodes = in.next() % 48;
        info.m_elemcoms = in.next() % 9;
        info.m_nelements = in.next() % 32;
        info.m_connectsize = info.m_nelements * info.m_elemcoms - in.next() % 2;
        Require( info.m_connections.allocate( info.m_connectsize ) );
        // Node numbers, a few past the model; with node ids, ids as they are.
        for ( int64_t c = 0; c < info.m_connectsize; ++c )
            info.m_connections[c] = nodesearch ? in.next() : in.next() % ( info.m_nnodes + 3 );
        if ( nodesearch )
        {
            Require( info.m_ids.allocate( info.m_nnodes ) );
            for ( int64_t n = 0; n < info.m_nnodes; ++n ) info.m_ids[n] = static_cast<int8_t>( in.next() );
            if ( connect_osrt( &info ) != 0 ) return 0;
        }
    }
    // Runs of elements only while every run holds one: fewer elements end the process by design.
    const int32_t wanted = 1 + in.next() % 8;
    p.n_division = info.m_nelements > 0 && wanted > info.m_nelements ? static_cast<int32_t>( info.m_nelements ) : wanted;

    Require( info.m_coords.allocate( 3 * info.m_nnodes ) );
    for ( int64_t c = 0; c < 3 * info.m_nnodes; ++c ) info.m_coords[c] = in.coordinate();
    info.m_ncomponents = 2;
    info.m_nkinds = 3;
    Require( info.m_veclens.allocate( 2 ) );
    info.m_veclens[0] = 1;
    info.m_veclens[1] = 2;
    Require( info.m_values.allocate( 3 * info.m_nnodes ) );
    for ( int64_t v = 0; v < 3 * info.m_nnodes; ++v ) info.m_values[v] = static_cast<float>( v );

    auto division = create_division( p.division_type, &info );
    info.m_nvolumes = division->count_volumes();
    const float min[3] = { -8, -8, -8 }, max[3] = { 8, 8, 8 };
    if ( division->create_tree_struct( min, max ) != 0 ) return 0;
    Require( info.m_subvolume_num.allocate( info.m_nelements ) );
    Require( info.m_elems_per_subvolume.allocate( info.m_nvolumes ) );
    const int32_t distributed = !structured ? division->distribution_unstructure()
                                : flat      ? division->distribution_structure_2d()
                                            : division->distribution_structure_3d();
    if ( distributed != 0 ) return 0;
    if ( count_subvolumes( false, &info ) != 0 ) return 0;
    FilterWrite write( &info, division.get() );
    if ( write.write_geom() != 0 ) return 0;

    int64_t elements = 0;
    size_t node_at = 0, connect_at = 0;
    for ( int32_t i = 0; i < info.m_nvolumes; ++i )
    {
        elements += info.m_elems_per_subvolume[i];
        const uint32_t nodes = info.m_nodes_per_subvolume[i];
        for ( uint32_t j = 0; j < nodes; ++j )
        {
            const uint32_t g = info.m_subvolume_nodes[node_at + j];
            Require( g < info.m_nnodes && ( j == 0 || g > info.m_subvolume_nodes[node_at + j - 1] ) );
            Require( info.m_subvolume_trans[node_at + j] == j + 1 );
        }
        Require( info.m_subvolume_nconnect[i] == ( nodes > 0 ? info.m_conns_per_subvolume[i] : 0u ) );
        for ( uint32_t c = 0; c < info.m_subvolume_nconnect[i]; ++c )
            Require( info.m_subvolume_connect[connect_at + c] < nodes );
        node_at += nodes;
        connect_at += info.m_subvolume_nconnect[i];
    }
    Require( elements == info.m_nelements && connect_at == info.m_subvolume_connect.size() );

    if ( write.write_qivml_step( 0 ) != 0 ) std::abort();
    int64_t last = 0;
    for ( int32_t i = 0; i < info.m_nvolumes; ++i ) last = info.m_nodes_per_subvolume[i];
    const int64_t slots = p.component == 0 ? 1 : p.component == 1 ? 2 : 3;
    Require( static_cast<int64_t>( info.m_gathered_values.size() ) == slots * last );
    return 0;
}
