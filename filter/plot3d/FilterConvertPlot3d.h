#ifndef GLIM_FILTER_PLOT3D_FILTER_CONVERT_PLOT3D_H
#define GLIM_FILTER_PLOT3D_FILTER_CONVERT_PLOT3D_H

#include "filter/chain/FilterConvert.h"

namespace glim
{
namespace filter
{

// Multi-block PLOT3D input: the configuration and grid are read once, then the chain runs once per
// block, and every block becomes one result.
class FilterConvertPlot3d : public FilterConvert
{
public:
    using FilterConvert::FilterConvert;
    int32_t convert() override;
};

} // end of namespace filter
} // end of namespace glim

#endif
