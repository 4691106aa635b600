#ifndef GLIM_SYNTHESIS_EXTENDED_TRANSFER_FUNCTION_H
#define GLIM_SYNTHESIS_EXTENDED_TRANSFER_FUNCTION_H

#include "server/synthesis/TransferFunction.h"

#include <cstdint>
#include <string>

// A transfer function with four expressions over "x" (red, green, blue, opacity), the resolution
// of the tables sampled from them and the value ranges for colour and opacity use.
class ExtendedTransferFunction : public glim::TransferFunction
{
public:
    ExtendedTransferFunction();
    // Samples the four texts at n positions from min to max and builds both maps from them. Only
    // the maps are filled: the text, resolution and range fields stay at their defaults.
    ExtendedTransferFunction( const std::string& red, const std::string& green, const std::string& blue,
                              const std::string& opacity, uint64_t n, float min, float max );
    ExtendedTransferFunction( const ExtendedTransferFunction& other ) = default;
    ExtendedTransferFunction& operator=( const ExtendedTransferFunction& other ) = default;
    ~ExtendedTransferFunction() override;

    // One colour channel from an expression value: truncated toward zero, low 8 bits; a value
    // that is not a number or whose truncation does not fit in 64 bits gives 0.
    static unsigned char ChannelValue( double value );
    // An opacity from an expression value, before the opacity map clamps it; never undefined for
    // values beyond the float range.
    static float OpacityValue( double value );

    int32_t resolution() const { return m_resolution; }
    void setResolution( int32_t n ) { m_resolution = n; }

    const std::string& redExpression() const { return m_red_expression; }
    const std::string& greenExpression() const { return m_green_expression; }
    const std::string& blueExpression() const { return m_blue_expression; }
    const std::string& opacityExpression() const { return m_opacity_expression; }
    void setRedExpression( const std::string& text ) { m_red_expression = text; }
    void setGreenExpression( const std::string& text ) { m_green_expression = text; }
    void setBlueExpression( const std::string& text ) { m_blue_expression = text; }
    void setOpacityExpression( const std::string& text ) { m_opacity_expression = text; }

    float colorMin() const { return m_color_min; }
    float colorMax() const { return m_color_max; }
    float opacityMin() const { return m_opacity_min; }
    float opacityMax() const { return m_opacity_max; }
    void setColorRange( float min, float max )
    {
        m_color_min = min;
        m_color_max = max;
    }
    void setOpacityRange( float min, float max )
    {
        m_opacity_min = min;
        m_opacity_max = max;
    }

protected:
    int32_t m_resolution;
    std::string m_red_expression;
    std::string m_green_expression;
    std::string m_blue_expression;
    std::string m_opacity_expression;
    float m_color_min;
    float m_color_max;
    float m_opacity_min;
    float m_opacity_max;
};

#endif
