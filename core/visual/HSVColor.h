#ifndef QIV_VISUAL_HSV_COLOR_H
#define QIV_VISUAL_HSV_COLOR_H

namespace qiv
{

// Hue, saturation and value, each on the scale 0 to 1 (a hue of 1 or more wraps once).
class HSVColor
{
public:
    HSVColor(): m_hue( 0.0f ), m_saturation( 0.0f ), m_value( 0.0f ) {}
    HSVColor( float hue, float saturation, float value ): m_hue( hue ), m_saturation( saturation ), m_value( value ) {}
    virtual ~HSVColor() {}

    virtual const char* className() const { return "qiv::HSVColor"; }

    float hue() const { return m_hue; }
    float saturation() const { return m_saturation; }
    float value() const { return m_value; }

    void setHue( float h ) { m_hue = h; }
    void setSaturation( float s ) { m_saturation = s; }
    void setValue( float v ) { m_value = v; }
    void set( float h, float s, float v )
    {
        m_hue = h;
        m_saturation = s;
        m_value = v;
    }

private:
    float m_hue;
    float m_saturation;
    float m_value;
};

} // end of namespace qiv

#endif
