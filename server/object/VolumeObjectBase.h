#ifndef GLIM_OBJECT_VOLUME_OBJECT_BASE_H
#define GLIM_OBJECT_VOLUME_OBJECT_BASE_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "server/cell/CellKind.h"
#include "server/object/ObjectBase.h"
#include "server/function/CoordinateSynthesis.h"

#include <cstdint>
#include <string>

namespace glim
{

// A volume given by node coordinates and node values of a run-time element type. Values with several
// components are component-major: component k of node n is entry k x (number of nodes) + n.
// The cell kinds' enumerators (Tetrahedra, the type CellType) come from the kind table.
class VolumeObjectBase : public ObjectBase, public CellTypes
{
public:
    enum VolumeType
    {
        UnknownVolumeType = 0,
        Unstructured = 1
    };

    VolumeObjectBase();
    VolumeObjectBase( const VolumeObjectBase& ) = delete;
    VolumeObjectBase& operator=( const VolumeObjectBase& ) = delete;

    const char* className() const override { return "glim::VolumeObjectBase"; }
    ~VolumeObjectBase() override;
    ObjectType objectType() const override { return ObjectBase::Volume; }
    void updateMinMaxCoords() override {}
    virtual VolumeType volumeType() const = 0;
    virtual int gridType() const = 0;
    virtual CellType cellType() const = 0;
    virtual uint64_t numberOfNodes() const = 0;

    // Null with the three-line report when the object is not a volume; object must not be null.
    static VolumeObjectBase* DownCast( ObjectBase* object );
    static const VolumeObjectBase* DownCast( const ObjectBase* object );

    void setLabel( const std::string& label ) { m_label = label; }
    void setVeclen( uint64_t veclen ) { m_veclen = veclen; }
    void setCoords( const qiv::ValueArray<float>& coords ) { m_coords = coords; }
    void setValues( const qiv::AnyValueArray& values ) { m_values = values; }
    void setMinMaxValues( double min_value, double max_value );

    // The volume keeps its own copy; null drops the one it holds.
    void setCoordinateSynthesis( const CoordinateSynthesis* synthesis );

    // Range of the node values (vector magnitudes when veclen > 1); sets the flag.
    void updateMinMaxValues();

    const std::string& label() const { return m_label; }
    uint64_t veclen() const { return m_veclen; }
    const qiv::ValueArray<float>& coords() const { return m_coords; }
    qiv::ValueArray<float>& coords() { return m_coords; }
    const qiv::AnyValueArray& values() const { return m_values; }
    qiv::AnyValueArray& values() { return m_values; }
    bool hasMinMaxValues() const { return m_has_min_max_values; }
    double minValue() const { return m_min_value; }
    double maxValue() const { return m_max_value; }
    const CoordinateSynthesis* coordinateSynthesis() const { return m_coordinate_synthesis; }

protected:
    std::string m_label;
    uint64_t m_veclen;
    qiv::ValueArray<float> m_coords;
    qiv::AnyValueArray m_values;
    bool m_has_min_max_values;
    double m_min_value;
    double m_max_value;
    CoordinateSynthesis* m_coordinate_synthesis;
};

} // end of namespace glim

#endif
