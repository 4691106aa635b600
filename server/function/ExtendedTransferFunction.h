#ifndef GLIM_FUNCTION_EXTENDED_TRANSFER_FUNCTION_H
#define GLIM_FUNCTION_EXTENDED_TRANSFER_FUNCTION_H

#include "server/function/TransferFunction.h"
#include "server/function/TransferFunctionExpressions.h"

#include <cstdint>
#include <string>

// A transfer function with four expressions over "x" (red, green, blue, opacity), the resolution
// of the tables sampled from them and the value ranges for colour and opacity use.
class ExtendedTransferFunction : public glim::TransferFunction, public TransferFunctionExpressions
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

protected:
    int32_t m_resolution;
};

#endif
