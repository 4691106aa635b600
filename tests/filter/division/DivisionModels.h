#ifndef GLIM_TESTS_FILTER_DIVISION_DIVISION_MODELS_H
#define GLIM_TESTS_FILTER_DIVISION_DIVISION_MODELS_H

#include "filter/division/FilterDivision.h"
#include "filter/division/SubvolumeCounting.h"
#include "filter/model/GlimFilterInfo.h"
#include "tests/filter/FilterLogFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using Point = std::array<float, 3>;

// A model as the conversion starts it: one process, owning every subvolume.
inline std::unique_ptr<glim::filter::GlimFilterInfo> NewInfo()
{
    auto info = std::make_unique<glim::filter::GlimFilterInfo>();
    info->mype = info->mype_geom = info->mype_div = 0;
    info->numpe = info->numpe_geom = info->numpe_div = 1;
    info->param->division_type = 1;
    return info;
}

// Logs in a temporary directory and a fresh model for every test.
class DivisionFixture : public FilterLogFixture
{
protected:
    void SetUp() override
    {
        FilterLogFixture::SetUp();
        info = NewInfo();
    }
    std::unique_ptr<glim::filter::GlimFilterInfo> info;
};

template <typename T>
std::vector<T> Entries( const glim::filter::FilterArray<T>& array, size_t from = 0, size_t count = size_t( -1 ) )
{
    std::vector<T> out;
    for ( size_t i = from; i < array.size() && out.size() < count; ++i ) out.push_back( array[i] );
    return out;
}

template <typename T>
void Assign( glim::filter::FilterArray<T>& array, const std::vector<T>& values )
{
    ASSERT_TRUE( array.allocate( static_cast<int64_t>( values.size() ) ) );
    for ( size_t i = 0; i < values.size(); ++i ) array[i] = values[i];
}

inline void SetNodes( glim::filter::GlimFilterInfo& info, const std::vector<Point>& points )
{
    info.m_nnodes = static_cast<int64_t>( points.size() );
    std::vector<float> xyz;
    for ( const Point& p : points ) xyz.insert( xyz.end(), p.begin(), p.end() );
    Assign( info.m_coords, xyz );
}

// Elements of `per` nodes each, 1-based node numbers.
inline void SetElements( glim::filter::GlimFilterInfo& info, int32_t per, const std::vector<uint32_t>& connections )
{
    info.m_elemcoms = per;
    info.m_connectsize = static_cast<int64_t>( connections.size() );
    info.m_nelements = per > 0 ? info.m_connectsize / per : 0;
    Assign( info.m_connections, connections );
}

// A structured grid of d1 x d2 x d3 nodes at the integer points, scaled.
inline void SetGrid( glim::filter::GlimFilterInfo& info, int64_t d1, int64_t d2, int64_t d3, float scale = 1.0f )
{
    glim::filter::FilterParam& p = *info.param;
    p.struct_grid = 1;
    p.ndim = d3 > 1 ? 3 : 2;
    p.dim1 = d1;
    p.dim2 = d2;
    p.dim3 = d3;
    std::vector<Point> points;
    for ( int64_t k = 0; k < d3; ++k )
        for ( int64_t j = 0; j < d2; ++j )
            for ( int64_t i = 0; i < d1; ++i ) points.push_back( { scale * i, scale * j, scale * k } );
    SetNodes( info, points );
    info.m_nelements = ( d1 - 1 ) * ( d2 - 1 ) * ( d3 > 1 ? d3 - 1 : 1 );
    info.m_elemcoms = p.ndim == 2 ? 4 : 8;
    ASSERT_TRUE( info.m_elem_base.allocate( info.m_nelements ) );
}

// What the conversion allocates before a distribution.
inline void PrepareDistribution( glim::filter::GlimFilterInfo& info )
{
    ASSERT_TRUE( info.m_subvolume_num.allocate( info.m_nelements ) );
    ASSERT_TRUE( info.m_elems_per_subvolume.allocate( info.m_nvolumes ) );
}

// Counts the subvolumes, builds the tree over the box and distributes the model the way the
// conversion does; the distribution's result.
inline int32_t Divide( glim::filter::FilterDivision& division, const Point& min, const Point& max )
{
    glim::filter::GlimFilterInfo& info = *division.info;
    info.m_nvolumes = division.count_volumes();
    if ( division.create_tree_struct( min.data(), max.data() ) != 0 ) return -1;
    PrepareDistribution( info );
    if ( !glim::filter::IsStructured( *info.param ) ) return division.distribution_unstructure();
    return info.param->ndim == 2 ? division.distribution_structure_2d() : division.distribution_structure_3d();
}

inline std::vector<std::vector<uint32_t>> ElementLists( const glim::filter::GlimFilterInfo& info )
{
    std::vector<std::vector<uint32_t>> lists;
    for ( const auto& list : info.m_subvolume_elem_lists ) lists.push_back( Entries( list ) );
    return lists;
}

// Five tetrahedra over eight nodes; node 0 belongs to no element.
inline void TetrahedraModel( glim::filter::GlimFilterInfo& info, int64_t unused_tail = 0 )
{
    std::vector<Point> points = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 },
                                  { 1, 1, 1 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 2 } };
    // Nodes no element uses, far out: they must not change any list.
    for ( int64_t n = 0; n < unused_tail; ++n ) points.push_back( { 9, 9, 9 } );
    SetNodes( info, points );
    SetElements( info, 4, { 2, 3, 4, 5, 2, 6, 3, 5, 6, 7, 5, 2, 8, 5, 3, 4, 7, 8, 5, 6 } );
    info.m_element_type = glim::filter::TetrahedronElement;
}

#endif
