#ifndef GLIM_FILTER_MODEL_TREE_NODE_H
#define GLIM_FILTER_MODEL_TREE_NODE_H

#include <cstdint>

namespace glim
{
namespace filter
{

// One node of the subvolume tree: node 0 is the root with the model box, the last nodes are the
// subvolumes' leaves.
struct TreeNode
{
    float max[3];
    float min[3];
    int32_t child_count; // 8 for an inner octree node, else 0
    int32_t children[8];
    int32_t parent; // -1 for the root
};

} // end of namespace filter
} // end of namespace glim

#endif
