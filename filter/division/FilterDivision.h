#ifndef GLIM_FILTER_DIVISION_FILTER_DIVISION_H
#define GLIM_FILTER_DIVISION_FILTER_DIVISION_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <memory>

namespace glim
{
namespace filter
{

// Splits a model into subvolumes: how many there are, which subvolume each element belongs to, the
// element list of every subvolume and the subvolume tree (root: the model box; the last m_nvolumes
// nodes: one leaf per subvolume). The plain division gives each subvolume a run of consecutive
// elements; its leaves are tree nodes 1 .. m_nvolumes.
//
// Before a distribution the caller allocates m_subvolume_num (one entry per element) and a zeroed
// m_elems_per_subvolume (one entry per subvolume); structured grids also need m_elem_base. A
// distribution writes each element's leaf into m_subvolume_num, the counts, and the lists.
class FilterDivision
{
public:
    explicit FilterDivision( GlimFilterInfo* info ): info( info ) {}
    virtual ~FilterDivision() = default;

    FilterDivision( const FilterDivision& ) = delete;
    FilterDivision& operator=( const FilterDivision& ) = delete;

    // The cells of a structured grid of dim1 x dim2 x dim3 nodes, i fastest, then j, then k.
    virtual int32_t distribution_structure_3d();
    // The cells of a structured grid of dim1 x dim2 nodes.
    virtual int32_t distribution_structure_2d();
    virtual int32_t distribution_unstructure();
    // Sets m_nvolumes and returns it; 0 when it cannot be set.
    virtual int32_t count_volumes();
    virtual int32_t create_tree_struct( const float min[3], const float max[3] );

    GlimFilterInfo* info; // not owned

protected:
    bool ready() const { return info && info->param; }

    // The cells of the grid along i, j, k (1 along k for a flat grid); false with a level-0 record
    // when they do not give the model's element count or the per-element arrays are too short.
    bool structuredCells( bool three_d, int64_t cells[3] ) const;
    // False with a level-0 record when the arrays a distribution fills are missing or too short.
    bool distributionArrays() const;
    // From the leaves in m_subvolume_num: the element lists, in element order, and the counts.
    // first_leaf: the tree index of the leaf of subvolume 0.
    int32_t buildElementLists( int64_t first_leaf );
    void setRoot( const float min[3], const float max[3] );

private:
    int32_t distribute( int32_t dimensions );
};

// The octree division for division_type 8, the plain division for any other value.
std::unique_ptr<FilterDivision> create_division( int32_t division_type, GlimFilterInfo* info );

// The plain division's subvolume position of element e of M among N subvolumes: runs of M / N
// elements, the last subvolume taking the rest. Ends the process with status 1 when
// 0 < M < N and N > 1 (a model too small to divide).
int32_t PlainSubvolumeOf( int64_t e, int64_t M, int64_t N );

} // end of namespace filter
} // end of namespace glim

#endif
