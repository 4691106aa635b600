#ifndef GLIM_DATA_AGGREGATE_TYPE_SUBVOLUME_H
#define GLIM_DATA_AGGREGATE_TYPE_SUBVOLUME_H

#include "server/data/AggregateSubvolumeBase.h"

#include <string>

namespace qiv
{

// One subvolume of one step of the aggregate layout: data files "<base>_<file>_<files>.dat", each
// with a header (first and last subvolume it holds), the geometry of those subvolumes (connections,
// then coordinates, subvolume after subvolume) and then their values, step after step. Reads at
// once; the success flag tells the outcome.
class AggregateTypeSubvolume : public AggregateSubvolumeBase
{
public:
    // step is the step number itself; subvolume counts from 0 within the information file.
    AggregateTypeSubvolume( const std::string& base, int step, int subvolume );

    const char* className() const override { return "qiv::AggregateTypeSubvolume"; }
    ~AggregateTypeSubvolume() override;

    // "<base>_%07d_%07d.dat" with the file number (from 1) and the number of files.
    static std::string DataFileName( const std::string& base, int file, int files );

private:
    bool readSubvolume( const std::string& base, int step, int subvolume );
};

} // end of namespace qiv

#endif
