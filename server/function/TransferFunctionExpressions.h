/*
 * Holds four expression strings and two value ranges as plain data for transfer function classes
 * to inherit. The setters store what they are given: no text is parsed and no range is checked
 * here. The expressions start empty, while the ranges have no default and must be passed to the
 * constructor.
 */
#ifndef GLIM_FUNCTION_TRANSFER_FUNCTION_EXPRESSIONS_H
#define GLIM_FUNCTION_TRANSFER_FUNCTION_EXPRESSIONS_H

#include <string>

// The four expression texts over "x" (red, green, blue, opacity) and the colour and opacity value
// ranges that a transfer function carries beside its maps, whichever map classes it is built on.
class TransferFunctionExpressions
{
public:
    TransferFunctionExpressions( float color_min, float color_max, float opacity_min, float opacity_max ):
        m_color_min( color_min ), m_color_max( color_max ), m_opacity_min( opacity_min ), m_opacity_max( opacity_max )
    {
    }

    // The getters return references to the members, so a held reference shows a later set call and
    // must not outlive the object.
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
    // Both ends are replaced together and stored as given, so a caller that needs min <= max must
    // ensure it.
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
    std::string m_red_expression;
    std::string m_green_expression;
    std::string m_blue_expression;
    std::string m_opacity_expression;
    // The range members have no initialisers of their own and rely on the constructor to set all
    // four.
    float m_color_min;
    float m_color_max;
    float m_opacity_min;
    float m_opacity_max;
};

#endif
