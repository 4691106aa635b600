#ifndef GLIM_DATA_JOB_DISPATCHER_H
#define GLIM_DATA_JOB_DISPATCHER_H

#include "core/numeric/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns a range of steps and a set of subvolumes into an ordered job list, one job per (step,
// subvolume), step-major, and hands the jobs out one at a time.
class JobDispatcher
{
public:
    typedef qiv::Vector3<float> Point;

    struct Job
    {
        int32_t number;
        int32_t subvolume;
        int32_t step;
    };

    JobDispatcher();
    virtual ~JobDispatcher();

    // Jobs for subvolumes 0 to subvolumes - 1 of every step from start to end. Returns 0.
    int dispatchAll( int32_t start_step, int32_t end_step, int32_t subvolumes, double latency,
                     int32_t jobs_per_communication );
    // Jobs for the subvolumes whose box overlaps the crop box with positive extent on all three axes
    // (touching is not overlapping). Corners beyond the given sequences are not looked at. Returns 0.
    int dispatchCropped( int32_t start_step, int32_t end_step, int32_t subvolumes,
                         const std::vector<Point>& min_coords, const std::vector<Point>& max_coords,
                         double latency, int32_t jobs_per_communication, const float crop_min[3],
                         const float crop_max[3] );

    // The next job's step and subvolume and true, or false (reported) when none is left. The rank
    // is not used: the server runs as rank 0 of 1.
    virtual bool dispatch( int rank, int32_t& step, int32_t& subvolume );

    int32_t selectedCount() const { return m_selected_count; }
    const std::vector<Job>& jobs() const { return m_jobs; }
    int32_t jobsPerCommunication() const { return m_jobs_per_communication; }
    double latency() const { return m_latency; }

    // Whether two boxes overlap with positive extent on every axis.
    static bool Overlaps( const Point& min_a, const Point& max_a, const float min_b[3], const float max_b[3] );

protected:
    // The next job, advanced past, or null when none is left.
    const Job* take();
    static void ReportNoJob();

private:
    void build( int32_t start_step, int32_t end_step, const std::vector<int32_t>& subvolumes );

    std::vector<Job> m_jobs;
    size_t m_next_job;
    int32_t m_jobs_per_communication;
    double m_latency;
    int32_t m_selected_count;
};

#endif
