#ifndef GLIM_FILTER_DIVISION_FILTER_DIVISION_OCTREE_H
#define GLIM_FILTER_DIVISION_FILTER_DIVISION_OCTREE_H

#include "filter/division/FilterDivision.h"

namespace glim
{
namespace filter
{

// Divides the model box into an octree of n_layer levels (0 to 8); each box of the deepest level is
// one subvolume, and an element belongs to the box that holds its first node (a cell of a grid: its
// lowest corner). The tree is breadth first: the children of node k are nodes 8k + 1 .. 8k + 8.
// Child j of a box takes, per axis, the lower or the upper half:
//   j:  0 1 2 3 4 5 6 7
//   x:  l u u l l u u l
//   y:  l l u u u u l l
//   z:  l l l l u u u u
class FilterDivisionOctree : public FilterDivision
{
public:
    using FilterDivision::FilterDivision;

    int32_t distribution_structure_3d() override;
    int32_t distribution_structure_2d() override;
    int32_t distribution_unstructure() override;
    // With n_layer not given and elem_ave positive, first picks the smallest depth whose leaves hold
    // elem_ave elements or fewer on average.
    int32_t count_volumes() override;
    int32_t create_tree_struct( const float min[3], const float max[3] ) override;

    // The tree index of the leaf a point falls into, n_layer levels down from the root; a coordinate
    // equal to a midpoint goes to the lower half. The tree must be built.
    int64_t locate( const float point[3] ) const;

private:
    // Checks that the tree fits n_layer and the coordinates the model, and makes a fresh leaf cache;
    // false with a level-0 record.
    bool prepare() const;
    int32_t distributeGrid( bool three_d );
};

// Nodes of an octree `levels` deep: 1 + 8 + ... + 8^levels; -1 outside 0 .. 8.
int64_t OctreeSize( int64_t levels );

// Builds the tree of `levels` levels over the box [min, max] into tree and tree_size. Only the nodes
// of that depth are allocated. 0, or 255 with a level-0 record.
int32_t build_octree( int64_t levels, const float min[3], const float max[3], int64_t& tree_size,
                      FilterArray<TreeNode>& tree );

} // end of namespace filter
} // end of namespace glim

#endif
