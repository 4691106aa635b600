/*
 * Declares the placement state that volumes, geometries and samplers share. Boxes enter through
 * two setters, which also raise a flag per box and refresh the centres and scaling, so readers of
 * those values need no separate update call. The flags let other code tell a real box from the
 * default cube: the mapper and the particle merge compute a missing object box before relying on
 * it, and a geometry fills in its external box only when none was set.
 */
#ifndef GLIM_OBJECT_OBJECT_BASE_H
#define GLIM_OBJECT_OBJECT_BASE_H

#include "core/numeric/Vector3.h"
#include "core/numeric/XformControl.h"

#include <string>

namespace glim
{

// Root of every data object: a name, the object's own bounding box, the external box it is placed in,
// and the normalisation parameters derived from the two. Both boxes are the cube -3..3 until set.
class ObjectBase : public qiv::XformControl
{
public:
    enum ObjectType
    {
        Geometry = 0,
        Volume = 1
    };

    ObjectBase();

    const char* className() const override { return "glim::ObjectBase"; }
    ~ObjectBase() override;
    virtual ObjectType objectType() const = 0;
    // Does nothing by default, so a type without its own override keeps its boxes and flags
    // unchanged.
    virtual void updateMinMaxCoords() {}

    void setName( const std::string& name ) { m_name = name; }
    void setMinMaxObjectCoords( const qiv::Vector3<float>& min_coord, const qiv::Vector3<float>& max_coord );
    void setMinMaxExternalCoords( const qiv::Vector3<float>& min_coord, const qiv::Vector3<float>& max_coord );
    // Depends on nothing but the two boxes, so calling it again without a box change gives the
    // same result.
    void updateNormalizeParameters();

    const std::string& name() const { return m_name; }
    const qiv::Vector3<float>& minObjectCoord() const { return m_min_object_coord; }
    const qiv::Vector3<float>& maxObjectCoord() const { return m_max_object_coord; }
    const qiv::Vector3<float>& minExternalCoord() const { return m_min_external_coord; }
    const qiv::Vector3<float>& maxExternalCoord() const { return m_max_external_coord; }
    bool hasMinMaxObjectCoords() const { return m_has_min_max_object_coords; }
    bool hasMinMaxExternalCoords() const { return m_has_min_max_external_coords; }
    const qiv::Vector3<float>& objectCenter() const { return m_object_center; }
    const qiv::Vector3<float>& externalCenter() const { return m_external_center; }
    // External extent divided by object extent on each axis; zero on all three until the first box
    // is set.
    const qiv::Vector3<float>& normalizeScaling() const { return m_normalize_scaling; }
    bool objectFlag() const { return m_flag; }

private:
    std::string m_name;
    qiv::Vector3<float> m_min_object_coord;
    qiv::Vector3<float> m_max_object_coord;
    qiv::Vector3<float> m_min_external_coord;
    qiv::Vector3<float> m_max_external_coord;
    bool m_has_min_max_object_coords;
    bool m_has_min_max_external_coords;
    qiv::Vector3<float> m_object_center;
    qiv::Vector3<float> m_external_center;
    qiv::Vector3<float> m_normalize_scaling;
    bool m_flag;
};

} // end of namespace glim

#endif
