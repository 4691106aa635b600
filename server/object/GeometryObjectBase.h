#ifndef GLIM_OBJECT_GEOMETRY_OBJECT_BASE_H
#define GLIM_OBJECT_GEOMETRY_OBJECT_BASE_H

#include "core/numeric/ValueArray.h"
#include "server/object/ObjectBase.h"

#include <cstdint>

namespace glim
{

// A geometry given by per-vertex coordinates (x, y, z), RGB colour bytes and normals.
class GeometryObjectBase : public ObjectBase
{
public:
    enum GeometryType
    {
        Point = 0
    };

    GeometryObjectBase();

    const char* className() const override { return "glim::GeometryObjectBase"; }
    ~GeometryObjectBase() override;
    ObjectType objectType() const override { return ObjectBase::Geometry; }
    void updateMinMaxCoords() override;
    virtual GeometryType geometryType() const = 0;

    // Shared, no element copied.
    void setCoords( const qiv::ValueArray<float>& coords ) { m_coords = coords; }
    void setColors( const qiv::ValueArray<unsigned char>& colors ) { m_colors = colors; }
    void setNormals( const qiv::ValueArray<float>& normals ) { m_normals = normals; }

    const qiv::ValueArray<float>& coords() const { return m_coords; }
    qiv::ValueArray<float>& coords() { return m_coords; }
    const qiv::ValueArray<unsigned char>& colors() const { return m_colors; }
    qiv::ValueArray<unsigned char>& colors() { return m_colors; }
    const qiv::ValueArray<float>& normals() const { return m_normals; }
    qiv::ValueArray<float>& normals() { return m_normals; }

    uint64_t numberOfVertices() const { return m_coords.size() / 3; }

    void clear();

protected:
    qiv::ValueArray<float> m_coords;
    qiv::ValueArray<unsigned char> m_colors;
    qiv::ValueArray<float> m_normals;
};

// Bounding box of x, y, z triples; false (nothing written) when there is no complete triple.
bool MinMaxOfCoords( const float* coords, uint64_t count, qiv::Vector3<float>* min_coord, qiv::Vector3<float>* max_coord );

} // end of namespace glim

#endif
