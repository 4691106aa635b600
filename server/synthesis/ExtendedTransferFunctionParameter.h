#ifndef GLIM_SYNTHESIS_EXTENDED_TRANSFER_FUNCTION_PARAMETER_H
#define GLIM_SYNTHESIS_EXTENDED_TRANSFER_FUNCTION_PARAMETER_H

#include "core/visual/TransferFunction.h"

#include <cstdint>
#include <string>

// A transfer function as the viewer sends it: the core maps plus the expression texts, the
// resolution of a function built from them and the colour and opacity value ranges.
class ExtendedTransferFunctionParameter : public qiv::TransferFunction
{
public:
    // Resolutions accepted from outside (a request, a file): fewer than two samples has no step,
    // more would let a peer make us allocate without bound.
    enum
    {
        MinResolution = 2,
        MaxResolution = 65536
    };

    ExtendedTransferFunctionParameter();
    ExtendedTransferFunctionParameter( const ExtendedTransferFunctionParameter& other ) = default;
    ExtendedTransferFunctionParameter& operator=( const ExtendedTransferFunctionParameter& other ) = default;
    ~ExtendedTransferFunctionParameter() override;

    // Tables and the fields below, not the texts nor the maps' points, ranges or resolutions.
    virtual bool operator==( const ExtendedTransferFunctionParameter& other ) const;

    static bool IsValidResolution( int64_t resolution );

    int32_t resolution() const { return m_resolution; }
    // Refuses (with a message, keeping the current value) a resolution outside
    // [MinResolution, MaxResolution].
    bool setResolution( int64_t resolution );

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
    void setColorMin( float v ) { m_color_min = v; }
    void setColorMax( float v ) { m_color_max = v; }
    void setOpacityMin( float v ) { m_opacity_min = v; }
    void setOpacityMax( float v ) { m_opacity_max = v; }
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

    // A table block: both maps get n entries over [min, max] and lose their control points; the
    // colour table takes n red, green, blue triples and the opacity table n opacities (copied).
    void setTables( uint64_t n, float min, float max, const unsigned char* colors, const float* opacities );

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
