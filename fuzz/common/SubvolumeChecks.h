#ifndef GLIM_FUZZ_SUBVOLUME_CHECKS_H
#define GLIM_FUZZ_SUBVOLUME_CHECKS_H

#include "server/data/AggregateSubvolumeBase.h"
#include "server/data/SPLITTypeSubvolume.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <cstdint>
#include <cstdlib>

namespace glim_fuzz
{

// What an aggregate reader accepts holds arrays of the sizes its counts give; the importer of the
// same subvolume then holds a volume the cells can read, or fails with an empty one.
inline void CheckAggregate( const qiv::AggregateSubvolumeBase& reader, const glim::UnstructuredVolumeImporter& volume )
{
    if ( volume.succeeded() != volume.failure().empty() ) std::abort();
    if ( !volume.succeeded() && ( volume.numberOfNodes() != 0 || volume.coords().size() != 0 ) ) std::abort();
    if ( volume.succeeded() && !volume.validationError().empty() ) std::abort();
    if ( !reader.succeeded() )
    {
        if ( volume.succeeded() ) std::abort();
        return;
    }
    const uint64_t nodes_per_cell = glim::SPLITTypeSubvolume::NodesPerCell( reader.cellType() );
    if ( nodes_per_cell == 0 || reader.veclen() == 0 ) std::abort();
    if ( reader.coords().size() != 3 * reader.nnodes() ) std::abort();
    if ( reader.values().size() != reader.veclen() * reader.nnodes() ) std::abort();
    if ( !reader.values().isTypeOf<float>() ) std::abort();
    if ( reader.connections().size() != nodes_per_cell * reader.ncells() ) std::abort();
}

} // end of namespace glim_fuzz

#endif
