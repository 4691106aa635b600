/*
 * Prepares what a sampler needs around the actual mapping: a value range for its own copy of the
 * transfer function, and the volume's boxes on the object it produces. Both steps may first make
 * the volume compute a missing range or box, which is why they take it non-const.
 */
#include "server/object/MapperBase.h"

#include <cmath>

namespace glim
{

MapperBase::MapperBase( const TransferFunction& transfer_function ):
    m_transfer_function( transfer_function ), m_volume( nullptr ), m_is_success( false )
{
}

MapperBase::~MapperBase() {}

void MapperBase::set_range( VolumeObjectBase& volume )
{
    if ( !volume.hasMinMaxValues() ) volume.updateMinMaxValues();

    qiv::ColorMap& cmap = m_transfer_function.colorMap();
    qiv::OpacityMap& omap = m_transfer_function.opacityMap();
    const auto empty = []( float lo, float hi ) { return std::fabs( static_cast<double>( hi - lo ) ) < 1.0e-6; };
    // One empty range, such as 0 to 0, is enough to replace both, so colour and opacity end up on
    // the same range.
    if ( !empty( cmap.minValue(), cmap.maxValue() ) && !empty( omap.minValue(), omap.maxValue() ) ) return;

    float lo = static_cast<float>( volume.minValue() );
    float hi = static_cast<float>( volume.maxValue() );
    // Byte volumes use the full span of their type instead of the values found.
    if ( volume.values().isTypeOf<char>() )
    {
        lo = -128.0f;
        hi = 127.0f;
    }
    else if ( volume.values().isTypeOf<unsigned char>() )
    {
        lo = 0.0f;
        hi = 255.0f;
    }
    cmap.setRange( lo, hi );
    omap.setRange( lo, hi );
}

void MapperBase::set_min_max_coords( VolumeObjectBase& volume, ObjectBase* object )
{
    if ( !volume.hasMinMaxObjectCoords() && volume.volumeType() == VolumeObjectBase::Unstructured )
    {
        volume.updateMinMaxCoords();
    }
    // A volume stored with setVolume takes precedence over the argument.
    const VolumeObjectBase* source = m_volume ? m_volume : &volume;
    object->setMinMaxObjectCoords( source->minObjectCoord(), source->maxObjectCoord() );
    object->setMinMaxExternalCoords( source->minExternalCoord(), source->maxExternalCoord() );
}

} // end of namespace glim
