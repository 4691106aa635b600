/*
 * Keeps a colour map and an opacity map together and rebuilds their tables as a pair. The
 * constructor and setResolution() create tables, while copying and the two setters hand the work
 * to the maps' own copy operations.
 */
#include "server/function/TransferFunction.h"

namespace glim
{

TransferFunction::TransferFunction( uint64_t resolution ): m_color_map( resolution ), m_opacity_map( resolution )
{
    m_color_map.create();
    m_opacity_map.create();
}

TransferFunction::TransferFunction( const TransferFunction& other ):
    m_color_map( other.m_color_map ), m_opacity_map( other.m_opacity_map )
{
}

TransferFunction& TransferFunction::operator=( const TransferFunction& other )
{
    this->setColorMap( other.m_color_map );
    this->setOpacityMap( other.m_opacity_map );
    return *this;
}

TransferFunction::~TransferFunction() {}

void TransferFunction::setColorMap( const qiv::ColorMap& map )
{
    // The map's own assignment skips the points when given itself.
    m_color_map = map;
}

void TransferFunction::setOpacityMap( const qiv::OpacityMap& map ) { m_opacity_map = map; }

void TransferFunction::setResolution( uint64_t resolution )
{
    // The size has to be set before create(), since the table is built at the resolution the map
    // holds then.
    m_opacity_map.setResolution( resolution );
    m_opacity_map.create();
    m_color_map.setResolution( resolution );
    m_color_map.create();
}

} // end of namespace glim
