#ifndef GLIM_OBJECT_POINT_OBJECT_H
#define GLIM_OBJECT_POINT_OBJECT_H

#include "core/numeric/ValueArray.h"
#include "server/object/GeometryObjectBase.h"
#include "server/object/FrequencyTable.h"

namespace glim
{

// The particle set: per particle a coordinate, an RGB colour and a normal; one size for all or one per
// particle; and the histograms of the colour and opacity variables of its generation.
class PointObject : public GeometryObjectBase
{
public:
    PointObject();
    PointObject( const PointObject& ) = delete;
    PointObject& operator=( const PointObject& ) = delete;

    const char* className() const override { return "glim::PointObject"; }
    ~PointObject() override;
    GeometryType geometryType() const override { return GeometryObjectBase::Point; }

    // A new one-element array; other holders keep the old sizes.
    void setSize( float size );
    void setSizes( const qiv::ValueArray<float>& sizes ) { m_sizes = sizes; }
    void setColorFrequencyTables( const qiv::ValueArray<FrequencyTable>& tables ) { m_color_frequency_tables = tables; }
    void setOpacityFrequencyTables( const qiv::ValueArray<FrequencyTable>& tables ) { m_opacity_frequency_tables = tables; }

    const qiv::ValueArray<float>& sizes() const { return m_sizes; }
    qiv::ValueArray<float>& sizes() { return m_sizes; }
    const qiv::ValueArray<FrequencyTable>& colorFrequencyTables() const { return m_color_frequency_tables; }
    qiv::ValueArray<FrequencyTable>& colorFrequencyTables() { return m_color_frequency_tables; }
    const qiv::ValueArray<FrequencyTable>& opacityFrequencyTables() const { return m_opacity_frequency_tables; }
    qiv::ValueArray<FrequencyTable>& opacityFrequencyTables() { return m_opacity_frequency_tables; }

    // Coordinates, colours, normals and sizes released (sizes end empty); the tables stay.
    void clear();

    // Appends the other object's particles in new storage; the other object is not changed, and
    // neither object's frequency tables are touched. The merged colours always cover every particle.
    void add( const PointObject& other );

protected:
    qiv::ValueArray<float> m_sizes;
    qiv::ValueArray<FrequencyTable> m_color_frequency_tables;
    qiv::ValueArray<FrequencyTable> m_opacity_frequency_tables;
};

} // end of namespace glim

#endif
