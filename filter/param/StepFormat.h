#ifndef GLIM_FILTER_PARAM_STEP_FORMAT_H
#define GLIM_FILTER_PARAM_STEP_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>

namespace glim
{
namespace filter
{

// The step-number part of per-step file names, such as "%05d". The text comes from a parameter file,
// so it is never handed to printf: it may hold literal text ("%%" for a percent sign) and at most one
// integer field (flags "-+ 0", a width, a precision, an optional "l" or "ll", then "d" or "i"), and
// this class expands that field itself with printf's rules.
class StepFormat
{
public:
    enum
    {
        // Largest width or precision accepted; a file name part is never longer.
        FieldLimit = 255
    };

    // Empty when the text holds anything else (another conversion, "*", a second field, a lone "%").
    static std::optional<StepFormat> Parse( const std::string& text );

    std::string expand( int64_t step ) const;

private:
    std::string m_before;
    std::string m_after;
    bool m_has_field = false;
    bool m_left = false;
    bool m_plus = false;
    bool m_space = false;
    bool m_zero = false;
    int m_width = 0;
    int m_precision = -1;
};

} // end of namespace filter
} // end of namespace glim

#endif
