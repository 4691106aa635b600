#ifndef GLIM_SYNTHESIZER_VARIABLE_RANGE_ESTIMATE_H
#define GLIM_SYNTHESIZER_VARIABLE_RANGE_ESTIMATE_H

#include "server/function/VariableRange.h"

class FilterInformationList;
class TransferFunctionSynthesizer;

// The ranges a load request's reply announces before anything is sampled: the synthesizer's
// variable expressions evaluated at the data set's lower and upper corner (coordinates and
// per-component value ranges), recorded under the transfer functions' range names. Exact for
// expressions that do not decrease in any variable, an estimate otherwise. Used as a VariableRange.
class VariableRangeEstimate : public VariableRange
{
public:
    // The synthesizer is not changed: two copies of it are evaluated.
    VariableRangeEstimate( const FilterInformationList& list, const TransferFunctionSynthesizer& synthesizer );
    ~VariableRangeEstimate() override;
};

#endif
