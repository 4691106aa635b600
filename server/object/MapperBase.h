#ifndef GLIM_OBJECT_MAPPER_BASE_H
#define GLIM_OBJECT_MAPPER_BASE_H

#include "server/object/ObjectBase.h"
#include "server/object/VolumeObjectBase.h"
#include "server/function/TransferFunction.h"

namespace glim
{

class PointObject;

// Base of the particle samplers: a transfer function of their own, the volume being mapped and a
// success flag.
class MapperBase
{
public:
    explicit MapperBase( const TransferFunction& transfer_function );
    MapperBase( const MapperBase& ) = delete;
    MapperBase& operator=( const MapperBase& ) = delete;

    virtual const char* className() const { return "glim::MapperBase"; }
    virtual ~MapperBase();
    virtual PointObject* exec( const ObjectBase& object ) = 0;

    // Gives both maps a usable value range for the volume when either map's range is empty.
    void set_range( VolumeObjectBase& volume );
    // The particle set carries the volume's boxes, not the extent of its particles.
    void set_min_max_coords( VolumeObjectBase& volume, ObjectBase* object );

    const TransferFunction& transferFunction() const { return m_transfer_function; }
    TransferFunction& transferFunction() { return m_transfer_function; }
    const VolumeObjectBase* volume() const { return m_volume; }
    void setVolume( const VolumeObjectBase* volume ) { m_volume = volume; }
    bool isSuccess() const { return m_is_success; }
    void setSuccess( bool success ) { m_is_success = success; }

protected:
    TransferFunction m_transfer_function;
    const VolumeObjectBase* m_volume;
    bool m_is_success;
};

} // end of namespace glim

#endif
