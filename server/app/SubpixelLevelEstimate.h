#ifndef GLIM_APP_SUBPIXEL_LEVEL_ESTIMATE_H
#define GLIM_APP_SUBPIXEL_LEVEL_ESTIMATE_H

#include "core/visual/Camera.h"

#include <cstdint>
#include <vector>

class Argument;
class FilterInformationList;

// One tenth of the largest side of the data set's box.
float computeSamplingStep( const FilterInformationList& list );

// The level that puts about the particle limit into a data set whose cells, weighted by the
// maximum particle density of level 1, add up to q: sqrt(limit / q) clamped to 1..12, rounded. An
// estimate that is not a positive number (q = 0 / 0, a negative limit) gives 1.
uint64_t SubpixelLevelOf( int32_t particle_limit, float q );

// The subpixel level of a generation from the particle limit, the cells' volumes in the start step
// and the density the camera gives. The volumes depend only on the data set, so they are measured
// once (importing every subvolume of the start step) and kept until reset; the density part is
// computed from the camera of every call, with the same numbers in the same order as a fresh
// measure would use.
class SubpixelLevelEstimate
{
public:
    SubpixelLevelEstimate();

    uint64_t estimate( const Argument& argument, FilterInformationList& list, const qiv::Camera& camera );
    // Forget the volumes: the next estimate measures the data set again. Every load calls it.
    void reset();

    bool measured() const { return m_measured; }
    // Sum of density x volume and the total volume of the last estimate.
    double lastSum() const { return m_sum; }
    double lastTotal() const { return m_total; }

private:
    // A subvolume that counts: its information file and the total volume of its cells.
    struct Measure
    {
        size_t file;
        double volume;
    };
    void measure( FilterInformationList& list );

    bool m_measured;
    std::vector<Measure> m_measures;
    double m_sum;
    double m_total;
};

#endif
