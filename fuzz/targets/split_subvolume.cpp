// Split subvolume files, read and then imported: the document, then (each after a separator line)
// the files a.dat, b.dat and c.dat of its directory. What the reader accepts must hold arrays of the
// sizes its counts give; what the importer accepts must be a volume the cells can read.
#include "fuzz/common/FuzzFiles.h"
#include "server/data/SPLITTypeSubvolume.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string path = glim_fuzz::WriteDocumentWithDataFiles( data, size, "subvolume.qivml" );

    const glim::SPLITTypeSubvolume split( path );
    if ( !split.succeeded() ) return 0;
    const uint64_t nodes_per_cell = glim::SPLITTypeSubvolume::NodesPerCell( split.cellType() );
    if ( split.coords().size() != 3 * split.nnodes() ) std::abort();
    if ( split.values().size() != split.veclen() * split.nnodes() ) std::abort();
    if ( split.connections().size() != nodes_per_cell * split.ncells() ) std::abort();

    const glim::UnstructuredVolumeImporter volume( path );
    if ( volume.succeeded() != volume.failure().empty() ) std::abort();
    if ( volume.succeeded() && !volume.validationError().empty() ) std::abort();
    if ( !volume.succeeded() && ( volume.numberOfNodes() != 0 || volume.coords().size() != 0 ) ) std::abort();
    return 0;
}
