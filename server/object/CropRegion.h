#ifndef GLIM_OBJECT_CROP_REGION_H
#define GLIM_OBJECT_CROP_REGION_H

#include <cstdint>

// A simple shape in object space that particle generation is restricted to. A plain value type:
// samplers keep their own copy, so later changes of the server's record do not reach them.
class CropRegion
{
public:
    enum Type
    {
        NoCrop = 0,
        Box = 1,
        Sphere = 2,
        PillarZ = 3,
        PillarX = 4,
        PillarY = 5
    };

    enum
    {
        NumberOfParameters = 6
    };

    CropRegion();

    // The bounding box is left as it is: setParameters recomputes it for the type stored then.
    void setType( int type );
    void setParameters( const float* parameters );

    int type() const { return m_type; }
    const float* parameters() const { return m_parameters; }
    float parameter( int index ) const { return m_parameters[index]; }

    // Three floats each (x, y, z).
    const float* maxCorner() const { return m_max; }
    const float* minCorner() const { return m_min; }

    bool isEnabled() const;
    bool isInside( const float* point ) const;
    void updateBoundingBox();

private:
    float m_parameters[NumberOfParameters];
    int32_t m_type;
    float m_max[3];
    float m_min[3];
};

#endif
