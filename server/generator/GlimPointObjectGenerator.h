#ifndef GLIM_GENERATOR_GLIM_POINT_OBJECT_GENERATOR_H
#define GLIM_GENERATOR_GLIM_POINT_OBJECT_GENERATOR_H

#include "server/generator/PointObjectGenerator.h"

namespace glim
{

// The generator of an information file whose data the conversion filter holds in memory.
class GlimPointObjectGenerator : public PointObjectGenerator
{
public:
    GlimPointObjectGenerator();
    ~GlimPointObjectGenerator() override;

    // As the base, but the subvolume comes from the filter's memory; an information file that holds
    // no conversion filter is a std::runtime_error before anything is printed.
    void generate( const Argument& argument, const qiv::Camera& camera, uint64_t subpixel_level,
                   float sampling_step, int time_step, int subvolume ) override;

protected:
    // The subvolume from the filter held by the information file; null when it holds none.
    virtual UnstructuredVolumeObject* importFromFilter( const FilterInformationFile& file, int time_step,
                                                        int subvolume );
};

} // end of namespace glim

#endif
