#ifndef GLIM_DATA_STEP_AGGREGATE_TYPE_SUBVOLUME_H
#define GLIM_DATA_STEP_AGGREGATE_TYPE_SUBVOLUME_H

#include "server/data/AggregateSubvolumeBase.h"

#include <string>

namespace qiv
{

// One subvolume of one step of the step-aggregate layout: "<base>_connect.dat" and
// "<base>_coord.dat" hold the geometry of every subvolume in turn, "<base>_%05d_value.dat" the values
// of one step. No headers. Reads at once; the success flag tells the outcome.
class StepAggregateTypeSubvolume : public AggregateSubvolumeBase
{
public:
    // step is the step number itself; subvolume counts from 0 within the information file.
    StepAggregateTypeSubvolume( const std::string& base, int step, int subvolume );

    const char* className() const override { return "qiv::StepAggregateTypeSubvolume"; }
    ~StepAggregateTypeSubvolume() override;

    static std::string ValueFileName( const std::string& base, int step );

private:
    bool readSubvolume( const std::string& base, int step, int subvolume );
};

} // end of namespace qiv

#endif
