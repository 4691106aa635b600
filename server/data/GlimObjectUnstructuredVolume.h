#ifndef GLIM_DATA_GLIM_OBJECT_UNSTRUCTURED_VOLUME_H
#define GLIM_DATA_GLIM_OBJECT_UNSTRUCTURED_VOLUME_H

#include "core/qivml/QIVMLObjectUnstructuredVolume.h"

#include <string>

class GlimFilterInformationFile;

namespace glim
{

// One subvolume of one step of a result the conversion filter holds, in the shape of a split
// subvolume reader, so that the importer takes it like a file: the values, coordinates and
// connections are copied once out of the result.
class GlimObjectUnstructuredVolume : public qiv::QIVMLObjectUnstructuredVolume
{
public:
    // Builds the subvolume (local to the file) of the step (the step number itself) at once.
    GlimObjectUnstructuredVolume( const GlimFilterInformationFile* file, int step, int subvolume );
    const char* className() const override { return "glim::GlimObjectUnstructuredVolume"; }
    ~GlimObjectUnstructuredVolume() override;

    bool readValue( const GlimFilterInformationFile* file, int step, int subvolume );
    bool readCoordinates( const GlimFilterInformationFile* file, int subvolume );
    bool readConnections( const GlimFilterInformationFile* file, int subvolume );

    // Why the subvolume is not whole (values, coordinates or connections the result does not hold);
    // empty when it is, or when there was nothing to build.
    const std::string& failure() const { return m_failure; }

    // The cell-type text of an element type of the filter.
    static std::string CellTypeText( int element_type );

private:
    void fail( const std::string& why );

    std::string m_failure;
};

} // end of namespace glim

#endif
