#ifndef GLIM_FILTER_DIVISION_SUBVOLUME_COUNTING_H
#define GLIM_FILTER_DIVISION_SUBVOLUME_COUNTING_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <functional>

namespace glim
{
namespace filter
{

// Operations of the conversion on a model: set-up of the component tables of structured input, the
// renumbering of connections from node ids to node positions, the counting of one subvolume's (or
// one element type's) elements, distinct nodes and connections with the list of its nodes, the
// per-node element lists, the growth of the subvolume node arrays and the coordinates of grids.
// Every operation returns 0, or 255 (with a level-0 record where the cause is the model's).

// Counts of one subvolume or one element type.
struct SubvolumeCount
{
    int64_t elements = 0;
    int64_t nodes = 0;
    int64_t connections = 0;
};

// A grid of cells rather than a list of elements.
inline bool IsStructured( const FilterParam& param )
{
    return param.struct_grid != 0 || param.input_format == FilterParam::Plot3dInput;
}

// The corner nodes of a grid cell in quadrilateral (4) or hexahedron (8) order, 0-based, from the
// cell's lowest corner o, the nodes along i (d1) and the nodes of one layer (s = d1 x d2).
inline int32_t GridCellCorners( int64_t o, int64_t d1, int64_t s, bool three_d, int64_t corners[8] )
{
    const int64_t face[4] = { o, o + 1, o + d1 + 1, o + d1 };
    for ( int c = 0; c < 4; ++c )
    {
        corners[c] = face[c];
        corners[c + 4] = face[c] + s;
    }
    return three_d ? 8 : 4;
}

// Structured input: every element becomes a hexahedron of material 1 when avsucd is set; every
// component gets veclen, no null value and the labels "VARIABLES" and "variables".
int32_t set_etc( GlimFilterInfo* info );

// Replaces every connection entry (a node id) by the 1-based position of the first node with that id.
// An id of 0 or less, an id that no node has, or a node id of 0 or less fails the model and leaves
// the connections as they were.
int32_t connect_osrt( GlimFilterInfo* info );

// Counts the subvolume of tree record `record` and appends its nodes (ascending, with local numbers
// 1, 2, ... in m_subvolume_trans) at node_offset, and its elements at elem_offset of
// m_subvolume_elems. by_type: elements of several types, selected by m_subvolume_num; their element
// indices are not listed. The node arrays grow through realloc_work when they are short; their
// capacity is m_subvolume_nodes_size. The caller advances the offsets by the counts.
int32_t count_in_subvolume( int64_t record, SubvolumeCount& count, int64_t node_offset, int64_t elem_offset,
                            bool by_type, GlimFilterInfo* info );

// The same for the elements of one type (multi-element input), with its level-1 records.
int32_t count_in_elements( int32_t type, SubvolumeCount& count, int64_t node_offset, GlimFilterInfo* info );

// m_nodes_trans of the `count` nodes listed from `offset` := their local numbers.
int32_t set_node_in_subvolume( int64_t count, int64_t offset, GlimFilterInfo* info );

// For every node the 1-based numbers of the elements that use it: m_node_nelems (how many),
// m_node_elem_start (where its list starts) and m_node_elems (the lists, node after node).
int32_t set_element_in_node( GlimFilterInfo* info );

// Resizes m_subvolume_nodes and m_subvolume_trans to `capacity` entries, keeping their contents, and
// sets m_subvolume_nodes_size. On failure both keep their old size.
int32_t realloc_work( int64_t capacity, GlimFilterInfo* info );

// Reads the geometry of one input; 0 or a reader's failure.
using GeometryReader = std::function<int32_t()>;

// Coordinates of a structured grid: computed for a uniform field, else read by read_geometry (only
// when other_rank is 0).
int32_t read_struct_grid( int32_t other_rank, GlimFilterInfo* info, const GeometryReader& read_geometry );

// After a distribution: the per-subvolume tables and the node and element lists of every owned
// subvolume, counted in turn with count_in_subvolume; the division's element lists, m_subvolume_num
// and the node flags are released afterwards and the node arrays shrunk to what is used.
int32_t count_subvolumes( bool by_type, GlimFilterInfo* info );

} // end of namespace filter
} // end of namespace glim

#endif
