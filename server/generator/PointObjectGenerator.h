#ifndef GLIM_GENERATOR_POINT_OBJECT_GENERATOR_H
#define GLIM_GENERATOR_POINT_OBJECT_GENERATOR_H

#include "core/visual/Camera.h"
#include "server/object/PointObject.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/function/CoordinateSynthesis.h"

#include <cstdint>
#include <string>

class Argument;
class FilterInformationFile;

namespace glim
{

// Makes the particles of one subvolume at a time for one information file: imports the volume,
// gives it the coordinate expressions and the data set's value range and boxes, runs the sampler
// the Argument names and keeps the sampler's point object until the next generation. Every failure
// reaches the caller as a std::runtime_error, with no result held.
class PointObjectGenerator
{
public:
    PointObjectGenerator();
    PointObjectGenerator( const PointObjectGenerator& ) = delete;
    PointObjectGenerator& operator=( const PointObjectGenerator& ) = delete;
    // Destroys a result still held.
    virtual ~PointObjectGenerator();

    // One subvolume of the information file's subvolume files.
    virtual void generate( const Argument& argument, const qiv::Camera& camera, uint64_t subpixel_level,
                           float sampling_step, int time_step, int subvolume );
    // The QIVML or AVS UCD file named by the Argument's current subvolume file.
    void generateFromFile( const Argument& argument, const qiv::Camera& camera, uint64_t subpixel_level,
                           float sampling_step );

    // A new sampler of the Argument's letter, run on the volume; its point-object part is returned.
    // An unknown letter is a std::runtime_error ("Unknown sampling method:" and the letter).
    static PointObject* runSampling( const Argument& argument, const qiv::Camera& camera,
                                     UnstructuredVolumeObject* volume, uint64_t subpixel_level, float sampling_step );

    // The directory of an information file's path, "/" and its file name without the final
    // extension: the prefix of its subvolume files.
    static std::string BasePath( const std::string& information_file_path );

    // The information file's value range and its box as the object and the external box of the
    // volume: every subvolume of a file is placed and scaled alike.
    static void SetInformationFileBounds( UnstructuredVolumeObject& volume, const FilterInformationFile& file );

    PointObject* result() const { return m_result; }
    void releaseResult();
    FilterInformationFile* informationFile() const { return m_information_file; }
    void setInformationFile( FilterInformationFile* file ) { m_information_file = file; }
    const CoordinateSynthesis& coordinateSynthesis() const { return m_coordinate_synthesis; }
    CoordinateSynthesis& coordinateSynthesis() { return m_coordinate_synthesis; }
    void setCoordinateSynthesis( const CoordinateSynthesis& synthesis ) { m_coordinate_synthesis = synthesis; }

protected:
    // Where the volume comes from: the volume importer, from the subvolume files of the base path or
    // from one named file. Each returns a new volume (the caller deletes it) or throws
    // std::runtime_error when the import fails.
    virtual UnstructuredVolumeObject* importSubvolume( const std::string& base_path, int32_t file_type, int time_step,
                                                       int subvolume );
    virtual UnstructuredVolumeObject* importFile( const std::string& path );

    // Everything after the import: takes the volume and deletes it, also on failure.
    void sample( UnstructuredVolumeObject* volume, const Argument& argument, const qiv::Camera& camera,
                 uint64_t subpixel_level, float sampling_step );
    const FilterInformationFile& requireInformationFile() const;

    PointObject* m_result;
    FilterInformationFile* m_information_file;
    CoordinateSynthesis m_coordinate_synthesis;
};

} // end of namespace glim

#endif
