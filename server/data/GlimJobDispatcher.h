#ifndef GLIM_DATA_GLIM_JOB_DISPATCHER_H
#define GLIM_DATA_GLIM_JOB_DISPATCHER_H

#include "server/data/JobDispatcher.h"

class FilterInformationList;

// The server's dispatcher: over a filter-backed list it checks every job's subvolume against the
// list before handing it out.
class GlimJobDispatcher : public JobDispatcher
{
public:
    GlimJobDispatcher();
    ~GlimJobDispatcher() override;

    // Not owned; none until set.
    void setList( const FilterInformationList* list ) { m_list = list; }
    const FilterInformationList* list() const { return m_list; }

    bool dispatch( int rank, int32_t& step, int32_t& subvolume ) override;

private:
    const FilterInformationList* m_list;
};

#endif
