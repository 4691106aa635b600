/*
 * Turns the output of several readers into one unstructured volume. The constructors choose and
 * run a reader, while exec takes one that has already run. An import function then hands the
 * reader's counts, cell type and arrays to the volume and sets the value range, and finish
 * validates the result and empties it on a fault. Errors found here go through fail, which keeps
 * the first message and clears the success flag that the later steps and requireSuccess test.
 */
#include "server/data/UnstructuredVolumeImporter.h"

#include "core/avsucd/AVSUcd.h"
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "server/data/AggregateTypeSubvolume.h"
#include "server/data/DataRoot.h"
#include "server/data/ElementTypes.h"
#include "server/data/GlimObjectUnstructuredVolume.h"
#include "server/data/SPLITTypeSubvolume.h"
#include "server/data/StepAggregateTypeSubvolume.h"
#include "server/data/SubvolumeDataFile.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace glim
{

// Works for readers with the same accessor names but no need of a common base: the QIVML form and
// the aggregate form. The coordinates must be set before the box is updated from them. The value
// range is left to the caller, because a QIVML file may give its own.
template <typename Reader>
void UnstructuredVolumeImporter::shareArrays( const Reader& reader )
{
    this->setVeclen( reader.veclen() );
    this->setNumberOfNodes( reader.nnodes() );
    this->setNumberOfCells( reader.ncells() );
    this->setCellType( StringToCellType( reader.cellType() ) );
    this->setCoords( reader.coords() );
    this->setConnections( reader.connections() );
    this->setValues( reader.values() );
    this->updateMinMaxCoords();
}

UnstructuredVolumeImporter::UnstructuredVolumeImporter( const std::string& filename )
{
    const qiv::qivml::MessageSite site = QIV_MESSAGE_SITE;
    std::unique_ptr<qiv::FileFormatBase> reader;
    // This flag also records which reader class is made below, and the static casts further down
    // rely on it.
    const bool split = SPLITTypeSubvolume::CheckFileExtension( filename );
    if ( !split && !qiv::AVSUcd::CheckFileExtension( filename ) )
    {
        this->fail( site, "Cannot import '%s'.", filename.c_str() );
        return;
    }
    // A file outside the data root is read as one that is not there.
    if ( DataRoot::Contains( filename ) )
    {
        if ( split ) reader.reset( new SPLITTypeSubvolume( filename ) );
        else reader.reset( new qiv::AVSUcd( filename ) );
    }
    // No reader means that the path lies outside the data root. It gets the same message as an
    // unreadable file, so the two cases look alike to the caller.
    if ( !reader || !reader->succeeded() )
    {
        this->fail( site, "Cannot read '%s'.", filename.c_str() );
        return;
    }
    if ( !split )
    {
        this->importAVSUcd( static_cast<const qiv::AVSUcd&>( *reader ) );
        this->finish();
        return;
    }
    // The reader is destroyed when the constructor returns; the volume goes on with the arrays it
    // shares.
    const SPLITTypeSubvolume& split_reader = static_cast<const SPLITTypeSubvolume&>( *reader );
    this->importQIVMLForm( split_reader );
    // The split reader has refused every connection at or above its node count: no second scan.
    this->finish( split_reader.nnodes() );
}

// An unknown file type fails before any file is touched. Both aggregate readers share a base
// class, so one import function serves them.
UnstructuredVolumeImporter::UnstructuredVolumeImporter( const std::string& base, int file_type, int step, int subvolume )
{
    const qiv::qivml::MessageSite site = QIV_MESSAGE_SITE;
    std::unique_ptr<qiv::AggregateSubvolumeBase> reader;
    if ( file_type == 1 ) reader.reset( new qiv::AggregateTypeSubvolume( base, step, subvolume ) );
    else if ( file_type == 2 ) reader.reset( new qiv::StepAggregateTypeSubvolume( base, step, subvolume ) );
    else
    {
        this->fail( site, "Unsupported fileType '%d'.", file_type );
        return;
    }
    if ( !reader->succeeded() )
    {
        this->fail( site, "Cannot read '%s*'.", base.c_str() );
        return;
    }
    this->importAggregate( *reader );
    this->finish();
}

UnstructuredVolumeImporter::UnstructuredVolumeImporter( const GlimFilterInformationFile* file, int step, int subvolume )
{
    // Returns before anything is set, so the importer stays as an empty one does.
    if ( !file ) return;
    const GlimObjectUnstructuredVolume reader( file, step, subvolume );
    // This reader tells its outcome by a failure text, not by the success flag, and the text
    // becomes part of the message.
    if ( !reader.failure().empty() )
    {
        this->fail( QIV_MESSAGE_SITE, "Cannot import subvolume %d of step %d from the filter: %s.", subvolume, step,
                    reader.failure().c_str() );
        return;
    }
    this->importQIVMLForm( reader );
    // Without a known bound, unlike the split case, since nothing here shows that the connections
    // were checked.
    this->finish();
}

UnstructuredVolumeImporter::UnstructuredVolumeImporter() {}

UnstructuredVolumeImporter::~UnstructuredVolumeImporter() {}

UnstructuredVolumeObject* UnstructuredVolumeImporter::exec( const qiv::FileFormatBase& format )
{
    return this->exec( &format );
}

// The reader is told by its exact class name, and the casts depend on it. A derived reader that
// returns a name of its own is refused, even if its base is supported.
UnstructuredVolumeObject* UnstructuredVolumeImporter::exec( const qiv::FileFormatBase* format )
{
    const qiv::qivml::MessageSite site = QIV_MESSAGE_SITE;
    if ( !format )
    {
        this->fail( site, "Input file format is NULL." );
        return nullptr;
    }
    const std::string name = format->className();
    if ( name == "glim::SPLITTypeSubvolume" )
    {
        this->importQIVMLForm( static_cast<const SPLITTypeSubvolume&>( *format ) );
    }
    else if ( name == "qiv::AVSUcd" )
    {
        this->importAVSUcd( static_cast<const qiv::AVSUcd&>( *format ) );
    }
    else
    {
        this->fail( site, "Input file format is not supported." );
        return nullptr;
    }
    this->finish();
    // Tested after finish, because validation can still fail an import that went well until then.
    return m_is_success ? this : nullptr;
}

// The constructors do not throw for a failed import, so a caller that wants an exception calls
// this afterwards.
void UnstructuredVolumeImporter::requireSuccess() const
{
    if ( !m_is_success ) throw std::runtime_error( "Cannot import the subvolume: " + m_failure );
}

UnstructuredVolumeImporter::CellType UnstructuredVolumeImporter::StringToCellType( const std::string& text )
{
    const CellKind* kind = FindCellKindNamed( text );
    if ( kind ) return kind->type;
    // Only reports: being static, the function has no success flag to clear, and the caller goes
    // on with the unknown type.
    QIV_ERROR( "Unknown cell type '%s'.", text.c_str() );
    return UnknownCellType;
}

UnstructuredVolumeImporter::CellType UnstructuredVolumeImporter::ElementTypeToCellType( int element_type )
{
    // Only these four element types have a counterpart here; the two with a 2 map to the quadratic
    // kinds.
    switch ( element_type )
    {
    case qiv::AVSUcd::Tetrahedra: return Tetrahedra;
    case qiv::AVSUcd::Tetrahedra2: return QuadraticTetrahedra;
    case qiv::AVSUcd::Hexahedra: return Hexahedra;
    case qiv::AVSUcd::Hexahedra2: return QuadraticHexahedra;
    default: break;
    }
    QIV_ERROR( "Unknown element type." );
    return UnknownCellType;
}

void UnstructuredVolumeImporter::importQIVMLForm( const qiv::QIVMLObjectUnstructuredVolume& reader )
{
    const qiv::qivml::ObjectTag& object = reader.objectTag();
    if ( object.hasExternalCoord() ) this->setMinMaxExternalCoords( object.externalMinCoord(), object.externalMaxCoord() );
    if ( object.hasObjectCoord() ) this->setMinMaxObjectCoords( object.objectMinCoord(), object.objectMaxCoord() );
    this->shareArrays( reader );

    // A range the file gives wins over the one the values have, bound by bound.
    if ( reader.hasMinValue() && reader.hasMaxValue() )
    {
        // With both bounds given, the values need not be scanned.
        this->setMinMaxValues( reader.minValue(), reader.maxValue() );
        return;
    }
    // The scan must come first, as it supplies the missing bound. If the file gives only a minimum
    // of 0 and the values run from 2 to 9, the range becomes 0 to 9.
    this->updateMinMaxValues();
    const double lo = reader.hasMinValue() ? reader.minValue() : this->minValue();
    const double hi = reader.hasMaxValue() ? reader.maxValue() : this->maxValue();
    this->setMinMaxValues( lo, hi );
}

void UnstructuredVolumeImporter::importAVSUcd( const qiv::AVSUcd& reader )
{
    const qiv::qivml::MessageSite site = QIV_MESSAGE_SITE;
    const std::vector<uint64_t>& veclens = reader.veclens();
    // The component is an index from 0, so with three components 0 to 2 pass and 3 fails. The test
    // must precede the indexing below. On failure nothing has been set yet, and finish returns at
    // once.
    if ( reader.componentID() >= veclens.size() )
    {
        this->fail( site, "Component %llu of '%s' is not one of its %zu components.",
                    static_cast<unsigned long long>( reader.componentID() ), reader.fileName().c_str(), veclens.size() );
        return;
    }
    // The vector length is that of the chosen component, not the sum over the components.
    this->setVeclen( veclens[reader.componentID()] );
    this->setNumberOfNodes( reader.nnodes() );
    this->setNumberOfCells( reader.nelements() );
    this->setCellType( ElementTypeToCellType( reader.elementType() ) );
    this->setCoords( reader.coords() );
    this->setConnections( reader.connections() );
    m_values.share( reader.values() );
    this->updateMinMaxCoords();
    this->updateMinMaxValues();
}

void UnstructuredVolumeImporter::importAggregate( const qiv::AggregateSubvolumeBase& reader )
{
    // The aggregate form brings no range of its own here, so the range is taken from the values
    // once they are shared.
    this->shareArrays( reader );
    this->updateMinMaxValues();
}

void UnstructuredVolumeImporter::finish( uint64_t known_bound )
{
    // An import that has already failed keeps its own message and is not validated.
    if ( !m_is_success ) return;
    const std::string error = this->validationError( known_bound );
    if ( error.empty() ) return;
    this->fail( QIV_MESSAGE_SITE, "Invalid unstructured volume: %s.", error.c_str() );
    // Emptied so that a caller who overlooks the flag finds no cells whose connections could lead
    // outside the arrays.
    this->clearVolume();
}

void UnstructuredVolumeImporter::fail( const qiv::qivml::MessageSite& site, const char* format, ... )
{
    va_list args;
    va_start( args, format );
    // The message is cut to this size if it is longer; vsnprintf still ends it with a null.
    char text[qiv::Message::BufferSize];
    std::vsnprintf( text, sizeof( text ), format, args );
    va_end( args );
    // The finished text goes through "%s", so a percent sign in a file name is not taken as a
    // format.
    site.error().print( "%s", text );
    // Must run before the flag is cleared: the flag tells whether this is the first failure, whose
    // text is the one kept.
    if ( m_is_success ) m_failure = text;
    m_is_success = false;
}

// Arrays and counts are reset together, since counts left standing over released arrays would
// describe data that is gone.
void UnstructuredVolumeImporter::clearVolume()
{
    m_coords.release();
    m_values.release();
    this->connections().release();
    this->setVeclen( 0 );
    this->setNumberOfNodes( 0 );
    this->setNumberOfCells( 0 );
    this->setCellType( UnknownCellType );
}

} // end of namespace glim
