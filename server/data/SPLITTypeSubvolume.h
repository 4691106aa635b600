#ifndef GLIM_DATA_SPLIT_TYPE_SUBVOLUME_H
#define GLIM_DATA_SPLIT_TYPE_SUBVOLUME_H

#include "core/qivml/QIVMLObjectUnstructuredVolume.h"

#include <cstdint>
#include <string>

namespace glim
{

// One subvolume of one step stored as its own QIVML unstructured-volume file (the split form).
// Holds the same fields as the core library's reader, read with the subvolume files' own data-array
// element and the full table of cell kinds. Reads at once; the success flag tells the outcome.
// External data files must lie inside the data root (GLIM_DATA_ROOT) when one is set.
class SPLITTypeSubvolume : public qiv::QIVMLObjectUnstructuredVolume
{
public:
    explicit SPLITTypeSubvolume( const std::string& filename );

    const char* className() const override { return "glim::SPLITTypeSubvolume"; }
    ~SPLITTypeSubvolume() override;
    bool read( const std::string& filename ) override;
    // Writing type (dataPlacement): inline, or external ASCII or binary files beside the document.
    // Empty arrays write no DataArray element.
    bool write( const std::string& filename ) override;

    // Nodes per cell of a cell-type text, exactly as written; 0 for any other text.
    static uint64_t NodesPerCell( const std::string& cell_type );
    // "qivml", "QIVML", "xml" or "XML" after the last ".".
    static bool CheckFileExtension( const std::string& filename );
};

} // end of namespace glim

#endif
