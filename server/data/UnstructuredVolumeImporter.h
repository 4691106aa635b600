#ifndef GLIM_DATA_UNSTRUCTURED_VOLUME_IMPORTER_H
#define GLIM_DATA_UNSTRUCTURED_VOLUME_IMPORTER_H

#include "core/qivml/MessageSite.h"
#include "core/xml/ImporterBase.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <string>

class GlimFilterInformationFile;

namespace qiv
{
class AggregateSubvolumeBase;
class AVSUcd;
class FileFormatBase;
class QIVMLObjectUnstructuredVolume;
} // end of namespace qiv

namespace glim
{

// One subvolume of one step as an unstructured volume: constructing the importer imports it, and the
// importer is the volume. The volume shares the reader's arrays (nothing is copied) and is then
// validated; a volume the cells must not read is never handed on. Any failure clears the success
// flag, reports, and leaves an empty volume; requireSuccess turns it into the std::runtime_error
// that fails the generation of the subvolume.
class UnstructuredVolumeImporter : public qiv::ImporterBase, public UnstructuredVolumeObject
{
public:
    // A split subvolume file (".qivml", ".QIVML", ".xml", ".XML") or an AVS UCD file (".ucd", ".UCD",
    // ".inp", ".INP").
    explicit UnstructuredVolumeImporter( const std::string& filename );
    // Subvolume (from 0, within its information file) of the step (the step number itself) from the
    // aggregate (file type 1) or step-aggregate (2) files of the base path: the ".gvi" path without
    // its extension.
    UnstructuredVolumeImporter( const std::string& base, int file_type, int step, int subvolume );
    // Subvolume (within the file) of the step from the conversion filter's memory held by a
    // filter-backed information file; a null file imports nothing and is no failure. Values the
    // result cannot deliver fail the import.
    UnstructuredVolumeImporter( const GlimFilterInformationFile* file, int step, int subvolume );
    // An empty importer, for exec.
    UnstructuredVolumeImporter();

    const char* className() const override { return "glim::UnstructuredVolumeImporter"; }
    ~UnstructuredVolumeImporter() override;

    // Imports from a reader somebody else ran (a split subvolume or an AVS UCD file); null on failure.
    UnstructuredVolumeObject* exec( const qiv::FileFormatBase& format ) override;
    UnstructuredVolumeObject* exec( const qiv::FileFormatBase* format );

    // The text of the first failure; empty after a sound import.
    const std::string& failure() const { return m_failure; }
    // Throws std::runtime_error naming the failure when the import failed.
    void requireSuccess() const;

    // The cell kind of a cell-type text; UnknownCellType (reported) for any other text.
    static CellType StringToCellType( const std::string& text );
    // The cell kind of an AVS UCD element type; UnknownCellType (reported) for any other type.
    static CellType ElementTypeToCellType( int element_type );

protected:
    // The readers of the QIVML form (split files, and the filter-backed subvolume).
    void importQIVMLForm( const qiv::QIVMLObjectUnstructuredVolume& reader );

private:
    // Counts, cell type and the three arrays of a reader with the QIVML-form accessors (shared, not
    // copied), then the object box from the coordinates.
    template <typename Reader>
    void shareArrays( const Reader& reader );
    void importAVSUcd( const qiv::AVSUcd& reader );
    void importAggregate( const qiv::AggregateSubvolumeBase& reader );
    // Validates what was imported (known_bound as validationError takes it); on a fault the volume
    // is emptied.
    void finish( uint64_t known_bound = UnknownIndexBound );
    void fail( const qiv::qivml::MessageSite& site, const char* format, ... ) __attribute__( ( format( printf, 3, 4 ) ) );
    void clearVolume();

    std::string m_failure;
};

} // end of namespace glim

#endif
