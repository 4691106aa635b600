#ifndef GLIM_FILTER_AVS_UCD_VALUES_H
#define GLIM_FILTER_AVS_UCD_VALUES_H

#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <string>

namespace glim
{
namespace filter
{

// What the text and the binary UCD readers share once a step's values are read.

// The first entry of the step's value ranges (slot 0 of step - start_step), after checking that
// m_values holds m_nnodes x m_nkinds floats and the range arrays hold the step; -1 with a level-0
// record otherwise.
int64_t UcdStepSlot( const GlimFilterInfo& info, int32_t step, const char* path );

// The node-to-element lists cover every node and name elements of the model only.
bool UcdNodeElementsValid( const GlimFilterInfo& info );

// Averages element values (nkinds per element, element after element) onto the nodes, into slots
// first_kind onward of each node's row of m_values. A value equal to its kind's null value is left
// out when the kind's null flag is set; a node without values takes the null value.
void UcdAverageOntoNodes( GlimFilterInfo& info, const float* element_values, int32_t nkinds, int32_t first_kind );

// The largest and smallest value of every kind over all nodes into the ranges at `slot`, with the
// null values left out of kinds whose null flag is set; the per-step null arrays take each kind's
// flag and value where they are allocated.
void UcdStepRanges( GlimFilterInfo& info, int64_t slot );

// The level-1 records of the element counts by type.
void UcdLogTypeCounts( const GlimFilterInfo& info );

// A label or unit cut to 16 characters and blank padded.
ComponentLabel UcdLabel( const std::string& text );

} // end of namespace filter
} // end of namespace glim

#endif
