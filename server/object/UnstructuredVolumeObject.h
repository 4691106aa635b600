#ifndef GLIM_OBJECT_UNSTRUCTURED_VOLUME_OBJECT_H
#define GLIM_OBJECT_UNSTRUCTURED_VOLUME_OBJECT_H

#include "core/numeric/ValueArray.h"
#include "server/object/VolumeObjectBase.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace glim
{

// A mesh of cells of one kind over nodes with coordinates and values. Connections hold the N 0-based
// node indices of cell c at c x N .. c x N + N - 1, in the node order of the kind.
class UnstructuredVolumeObject : public VolumeObjectBase
{
public:
    UnstructuredVolumeObject();

    const char* className() const override { return "glim::UnstructuredVolumeObject"; }
    ~UnstructuredVolumeObject() override;
    ObjectType objectType() const override { return ObjectBase::Volume; }
    void updateMinMaxCoords() override;
    VolumeType volumeType() const override { return VolumeObjectBase::Unstructured; }
    int gridType() const override { return 4; }
    CellType cellType() const override { return m_cell_type; }
    uint64_t numberOfNodes() const override { return m_number_of_nodes; }

    void setCellType( CellType type ) { m_cell_type = type; }
    void setNumberOfNodes( uint64_t n ) { m_number_of_nodes = n; }
    void setNumberOfCells( uint64_t n ) { m_number_of_cells = n; }
    void setConnections( const qiv::ValueArray<unsigned int>& connections ) { m_connections = connections; }

    uint64_t numberOfCells() const { return m_number_of_cells; }
    const qiv::ValueArray<unsigned int>& connections() const { return m_connections; }
    qiv::ValueArray<unsigned int>& connections() { return m_connections; }

    // Empty when the volume is sound: a known cell kind, coordinate, connection and value arrays at least
    // as long as the counts say, connection indices below the node count. Otherwise the first fault.
    // An importer whose reader has already held every index below known_bound passes it, and the
    // index scan is left out when that is within the node count.
    std::string validationError( uint64_t known_bound = UnknownIndexBound ) const;
    static const uint64_t UnknownIndexBound = UINT64_MAX;
    // Importers call this before handing a volume to the cells: false (with the reason reported) on
    // a volume the cells must not read.
    bool validate() const;

    static std::string cellTypeName( int type );
    // N of a kind; 0 for a number that names no kind.
    static uint64_t NumberOfCellNodes( int type );

private:
    CellType m_cell_type;
    uint64_t m_number_of_nodes;
    uint64_t m_number_of_cells;
    qiv::ValueArray<unsigned int> m_connections;
};

// Summary of six lines; the last has no line end. Computes the value range first when it is unset.
std::ostream& operator<<( std::ostream& os, const UnstructuredVolumeObject& object );

} // end of namespace glim

#endif
