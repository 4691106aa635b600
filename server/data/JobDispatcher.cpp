/*
 * Builds a queue of jobs, one for each pair of step and selected subvolume, and hands them out in
 * order. dispatchAll selects every subvolume and dispatchCropped those whose box overlaps the crop
 * box; both replace the queue through build. dispatch then advances m_next_job through take until
 * the queue is used up.
 */
#include "server/data/JobDispatcher.h"

#include <iostream>

JobDispatcher::JobDispatcher(): m_next_job( 0 ), m_jobs_per_communication( 0 ), m_latency( 0.0 ), m_selected_count( 0 )
{
}

JobDispatcher::~JobDispatcher() {}

int JobDispatcher::dispatchAll( int32_t start_step, int32_t end_step, int32_t subvolumes, double latency,
                                int32_t jobs_per_communication )
{
    m_latency = latency;
    m_jobs_per_communication = jobs_per_communication;
    std::vector<int32_t> selected;
    for ( int32_t i = 0; i < subvolumes; i++ ) selected.push_back( i );
    this->build( start_step, end_step, selected );
    return 0;
}

int JobDispatcher::dispatchCropped( int32_t start_step, int32_t end_step, int32_t subvolumes,
                                    const std::vector<Point>& min_coords, const std::vector<Point>& max_coords,
                                    double latency, int32_t jobs_per_communication, const float crop_min[3],
                                    const float crop_max[3] )
{
    m_latency = latency;
    m_jobs_per_communication = jobs_per_communication;
    std::vector<int32_t> selected;
    for ( int32_t i = 0; i < subvolumes; i++ )
    {
        const size_t k = static_cast<size_t>( i );
        // Subvolumes without a box in both lists cannot be tested, so selection stops at the first
        // of them.
        if ( k >= min_coords.size() || k >= max_coords.size() ) break;
        if ( Overlaps( min_coords[k], max_coords[k], crop_min, crop_max ) ) selected.push_back( i );
    }
    m_selected_count = static_cast<int32_t>( selected.size() );
    this->build( start_step, end_step, selected );
    return 0;
}

bool JobDispatcher::Overlaps( const Point& min_a, const Point& max_a, const float min_b[3], const float max_b[3] )
{
    for ( int k = 0; k < 3; k++ )
    {
        // The comparisons are strict, so boxes that only touch do not overlap: one ending at 1.0
        // and one starting at 1.0 are apart.
        if ( !( max_b[k] > min_a[k] && max_a[k] > min_b[k] ) ) return false;
    }
    return true;
}

void JobDispatcher::build( int32_t start_step, int32_t end_step, const std::vector<int32_t>& subvolumes )
{
    m_jobs.clear();
    int32_t number = 0;
    // 64-bit so that an end step of INT32_MAX still ends the loop.
    for ( int64_t step = start_step; step <= end_step; step++ )
    {
        // Steps are the outer loop: steps 5 to 6 with subvolumes 0 and 2 give (5,0), (5,2), (6,0),
        // (6,2), numbered 0 to 3.
        for ( const int32_t s : subvolumes ) m_jobs.push_back( Job{ number++, s, static_cast<int32_t>( step ) } );
    }
    m_next_job = 0;
}

const JobDispatcher::Job* JobDispatcher::take()
{
    if ( m_next_job >= m_jobs.size() ) return nullptr;
    // The pointer leads into m_jobs, so it is valid only until the next build.
    return &m_jobs[m_next_job++];
}

void JobDispatcher::ReportNoJob()
{
    std::cerr << "Dispatched No Job " << std::endl;
}

bool JobDispatcher::dispatch( int /*rank*/, int32_t& step, int32_t& subvolume )
{
    const Job* job = this->take();
    if ( !job )
    {
        // step and subvolume keep the caller's values when no job is left.
        ReportNoJob();
        return false;
    }
    step = job->step;
    subvolume = job->subvolume;
    std::cerr << "Dispatched Job " << step << " " << subvolume << " " << std::endl;
    return true;
}
