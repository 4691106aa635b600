/*
 * Checks the arrays that hold a step's values and does the arithmetic on them. Values lie in rows
 * of m_nkinds floats, one row per node, and ranges in rows of m_nkinds entries, one row per step.
 * The averaging and range loops do not test their main arrays, so UcdNodeElementsValid has to pass
 * before UcdAverageOntoNodes, and UcdStepSlot has to supply the slot for UcdStepRanges.
 */
#include "filter/avs/UcdValues.h"

#include "filter/log/FilterLogger.h"
#include "filter/model/ModelLog.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

namespace glim
{
namespace filter
{

int64_t UcdStepSlot( const GlimFilterInfo& info, int32_t step, const char* path )
{
    const int64_t nkinds = info.m_nkinds;
    const int64_t index = int64_t( step ) - info.param->start_step;
    // With start_step 5 and 3 kinds, step 7 has index 2 and slot 6, and needs range arrays of at
    // least 9 entries.
    const int64_t slot = index * nkinds;
    // The division shows that nodes times kinds fits 64 bits before the product is formed below. A
    // step past the last one is caught later, by the size of the range arrays.
    if ( info.m_nnodes < 0 || nkinds < 0 || index < 0 || ( nkinds > 0 && info.m_nnodes > INT64_MAX / nkinds ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Step %d of %s is outside the steps of the model.\n", step, path );
        return -1;
    }
    // Without kinds there is nothing to hold, so 0 counts as success even when the arrays are
    // empty.
    if ( nkinds == 0 ) return 0;
    const uint64_t values = static_cast<uint64_t>( info.m_nnodes * nkinds );
    const uint64_t ranges = static_cast<uint64_t>( slot + nkinds );
    if ( info.m_values.size() < values || info.m_value_max.size() < ranges || info.m_value_min.size() < ranges )
    {
        GLIM_FILTER_LOG( FilterLogger::Error,
                         "The value arrays of the model do not hold step %d of %s (%" PRId64 " nodes, %" PRId64
                         " kinds).\n",
                         step, path, info.m_nnodes, nkinds );
        return -1;
    }
    return slot;
}

bool UcdNodeElementsValid( const GlimFilterInfo& info )
{
    // A negative node count becomes a huge unsigned number and fails the size test below.
    const uint64_t nnodes = static_cast<uint64_t>( info.m_nnodes );
    if ( info.m_node_nelems.size() < nnodes || info.m_node_elem_start.size() < nnodes ) return false;
    const int64_t size = static_cast<int64_t>( info.m_node_elems.size() );
    for ( uint64_t j = 0; j < nnodes; ++j )
    {
        const int64_t start = info.m_node_elem_start[j];
        const int64_t count = info.m_node_nelems[j];
        // A node with no elements passes: its count of 0 gives an empty stretch of the list.
        if ( start < 0 || count < 0 || start + count > size ) return false;
        for ( int64_t k = start; k < start + count; ++k )
            if ( info.m_node_elems[k] < 1 || info.m_node_elems[k] > info.m_nelements ) return false;
    }
    return true;
}

void UcdAverageOntoNodes( GlimFilterInfo& info, const float* element_values, int32_t nkinds, int32_t first_kind )
{
    // The target row spans all kinds of the model, while the source row has just the nkinds
    // element kinds.
    const int64_t stride = info.m_nkinds;
    for ( int64_t j = 0; j < info.m_nnodes; ++j )
    {
        const int64_t start = info.m_node_elem_start[j];
        const int64_t end = start + info.m_node_nelems[j];
        float* row = info.m_values.get() + j * stride + first_kind;
        for ( int32_t l = 0; l < nkinds; ++l )
        {
            const int32_t kind = first_kind + l;
            const bool has_null = info.m_nullflag[kind] != 0;
            const float null_value = info.m_nulldata[kind];
            double sum = 0.0;
            int64_t count = 0;
            for ( int64_t k = start; k < end; ++k )
            {
                // Element numbers are 1-based: for element 4, 2 kinds and l = 1 the index is (4 -
                // 1) * 2 + 1 = 7.
                const float v = element_values[int64_t( info.m_node_elems[k] - 1 ) * nkinds + l];
                if ( has_null && v == null_value ) continue;
                sum += v;
                ++count;
            }
            // Values 2, null and 4 give 6 / 2 = 3, as the null value is in neither the sum nor the
            // count.
            row[l] = count > 0 ? static_cast<float>( sum / double( count ) ) : null_value;
        }
    }
}

void UcdStepRanges( GlimFilterInfo& info, int64_t slot )
{
    const int64_t stride = info.m_nkinds;
    const float* values = info.m_values.get();
    for ( int32_t k = 0; k < info.m_nkinds; ++k )
    {
        const bool has_null = info.m_nullflag[k] != 0;
        const float null_value = info.m_nulldata[k];
        // If each value of a kind is null, these stay in place and the stored maximum lies below
        // the minimum.
        float max = std::numeric_limits<float>::lowest();
        float min = std::numeric_limits<float>::max();
        int64_t first = 0;
        // Without a null flag the first node's value starts both ends, and the loop goes on from
        // the second node.
        if ( !has_null && info.m_nnodes > 0 )
        {
            max = min = values[k];
            first = 1;
        }
        for ( int64_t j = first; j < info.m_nnodes; ++j )
        {
            const float v = values[j * stride + k];
            if ( has_null && v == null_value ) continue;
            max = std::max( max, v );
            min = std::min( min, v );
        }
        info.m_value_max[slot + k] = max;
        info.m_value_min[slot + k] = min;
        if ( info.mt_nullflag.size() > static_cast<uint64_t>( slot + k ) ) info.mt_nullflag[slot + k] = info.m_nullflag[k];
        if ( info.mt_nulldata.size() > static_cast<uint64_t>( slot + k ) ) info.mt_nulldata[slot + k] = null_value;
    }
}

void UcdLogTypeCounts( const GlimFilterInfo& info ) { LogElementTypeCounts( info ); }

ComponentLabel UcdLabel( const std::string& text )
{
    ComponentLabel label;
    label.fill( ' ' );
    // "TEMP" becomes four letters and twelve blanks. A text of 16 or more characters fills the
    // label, with no terminating zero.
    std::copy_n( text.begin(), std::min<size_t>( text.size(), label.size() ), label.begin() );
    return label;
}

} // end of namespace filter
} // end of namespace glim
