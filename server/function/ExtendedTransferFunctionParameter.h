#ifndef GLIM_FUNCTION_EXTENDED_TRANSFER_FUNCTION_PARAMETER_H
#define GLIM_FUNCTION_EXTENDED_TRANSFER_FUNCTION_PARAMETER_H

#include "core/visual/TransferFunction.h"
#include "server/function/TransferFunctionExpressions.h"

#include <cstdint>
#include <string>

// A transfer function as the viewer sends it: the core maps plus the expression texts, the
// resolution of a function built from them and the colour and opacity value ranges.
class ExtendedTransferFunctionParameter : public qiv::TransferFunction, public TransferFunctionExpressions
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

    // Tables, resolution and the colour and opacity ranges; not the texts nor the maps' points,
    // ranges or resolutions.
    virtual bool operator==( const ExtendedTransferFunctionParameter& other ) const;

    static bool IsValidResolution( int64_t resolution );

    int32_t resolution() const { return m_resolution; }
    // Refuses (with a message, keeping the current value) a resolution outside
    // [MinResolution, MaxResolution].
    bool setResolution( int64_t resolution );

    void setColorMin( float v ) { m_color_min = v; }
    void setColorMax( float v ) { m_color_max = v; }
    void setOpacityMin( float v ) { m_opacity_min = v; }
    void setOpacityMax( float v ) { m_opacity_max = v; }

    // A table block: both maps get n entries over [min, max] and lose their control points; the
    // colour table takes n red, green, blue triples and the opacity table n opacities (copied).
    void setTables( uint64_t n, float min, float max, const unsigned char* colors, const float* opacities );

protected:
    int32_t m_resolution;
};

#endif
