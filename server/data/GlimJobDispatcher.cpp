/*
 * Hands out jobs one at a time and, over a filter-backed list, first maps each job's subvolume to
 * its file. Without such a list the base class dispatches unchecked. Both ways draw from the same
 * queue through take, so a job that is passed over is not offered again.
 */
#include "server/data/GlimJobDispatcher.h"

#include "server/data/FilterInformationList.h"

#include <cstdio>
#include <iostream>

namespace
{

// The server is rank 0 of 1.
const int Rank = 0;
const int Ranks = 1;

} // end of namespace

GlimJobDispatcher::GlimJobDispatcher(): m_list( nullptr ) {}

GlimJobDispatcher::~GlimJobDispatcher() {}

bool GlimJobDispatcher::dispatch( int rank, int32_t& step, int32_t& subvolume )
{
    if ( !m_list || !m_list->anyFilterMode() ) return JobDispatcher::dispatch( rank, step, subvolume );

    for ( ;; )
    {
        const Job* job = this->take();
        if ( !job )
        {
            ReportNoJob();
            return false;
        }
        int32_t local = 0;
        // Job subvolumes are numbered across the whole list; local receives the number within the
        // file found, which isSubvolumeAssigned expects.
        const int index = m_list->subvolumeToFile( job->subvolume, local );
        if ( index < 0 )
        {
            std::printf( "[rank:%d/%d] Error : not found subvoule Job : fidx=%d, step=%d, volume=%d\n", Rank, Ranks, -1,
                         job->step, job->subvolume );
            std::fflush( stdout );
            return false;
        }
        const FilterInformationFile& file = *m_list->files()[static_cast<size_t>( index )];
        // A division type of 1 skips the assignment test.
        if ( file.filterParameterValue() == 1 || file.isSubvolumeAssigned( local, Rank, Ranks ) )
        {
            step = job->step;
            subvolume = job->subvolume;
            std::printf( "[rank:%d/%d] Dispatched Job : step=%d, volume=%d\n", Rank, Ranks, step, subvolume );
            std::fflush( stdout );
            std::cerr.flush();
            return true;
        }
    }
}
