// QIVML unstructured-volume documents with inline arrays and arrays in files beside them. The input
// is the document, then (each after a separator line) the files a.dat, b.dat and c.dat of its directory.
// What the reader accepts must hold arrays of the sizes its counts give, every connection inside
// the node range.
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    const std::string path = glim_fuzz::WriteDocumentWithDataFiles( data, size, "volume.qivml" );

    qiv::QIVMLObjectUnstructuredVolume volume;
    if ( !volume.read( path ) ) return 0;
    const uint64_t nodes_per_cell = qiv::QIVMLObjectUnstructuredVolume::NumberOfCellNodes( volume.cellType() );
    if ( volume.coords().size() != 3 * volume.nnodes() ) std::abort();
    if ( volume.values().size() != volume.veclen() * volume.nnodes() ) std::abort();
    if ( volume.connections().size() != nodes_per_cell * volume.ncells() ) std::abort();
    for ( uint64_t i = 0; i < volume.connections().size(); ++i )
    {
        if ( volume.connections()[i] >= volume.nnodes() ) std::abort();
    }
    return 0;
}
