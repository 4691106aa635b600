#ifndef GLIM_APP_GENERATOR_SLOT_H
#define GLIM_APP_GENERATOR_SLOT_H

#include "core/visual/Camera.h"
#include "server/generator/PointObjectGenerator.h"
#include "server/object/PointObject.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Argument;
class FilterInformationFile;

// A split subvolume file that is not there. Server mode answers it like any failed subvolume;
// batch mode tells it apart, because there it ends the run.
class MissingSubvolumeFile : public std::runtime_error
{
public:
    explicit MissingSubvolumeFile( const std::string& message ): std::runtime_error( message ) {}
};

// One information file of the loaded data set, bound to a generator of its kind and to the
// coordinate expressions that move its particles. The generator keeps its last result until the
// next generation on this slot or releaseObject.
class GeneratorSlot
{
public:
    GeneratorSlot();
    ~GeneratorSlot();
    GeneratorSlot( const GeneratorSlot& ) = delete;
    GeneratorSlot& operator=( const GeneratorSlot& ) = delete;

    // Not owned. The first file chooses the generator; a slot keeps it for later files.
    void setInformationFile( FilterInformationFile* file );
    // Stored, and given to the generator with time step 0.
    void setCoordinateSynthesis( const std::string& x, const std::string& y, const std::string& z );

    // Subvolume local of the step, from the subvolume files or the filter's memory.
    glim::PointObject* generate( const Argument& argument, const qiv::Camera& camera, int step, int local );
    // The split file named by the Argument's current subvolume file; MissingSubvolumeFile when it
    // does not exist ("Error. read failed:" and the path on standard output first).
    glim::PointObject* generateFromFile( const Argument& argument, const qiv::Camera& camera, int step );
    // generate for filter-backed files and file types 1 and 2, else generateFromFile.
    glim::PointObject* generateSubvolume( const Argument& argument, const qiv::Camera& camera, int step, int local );
    // Whether generate (rather than generateFromFile) serves the file.
    static bool ReadsSubvolumeFiles( const FilterInformationFile& file );

    void releaseObject();

    glim::PointObjectGenerator* generator() const { return m_generator.get(); }
    FilterInformationFile* informationFile() const { return m_information_file; }
    const std::string& xExpression() const { return m_x_expression; }
    const std::string& yExpression() const { return m_y_expression; }
    const std::string& zExpression() const { return m_z_expression; }

private:
    // The previous result gone, the file and the step set on the generator.
    glim::PointObjectGenerator& prepare( int step );

    std::unique_ptr<glim::PointObjectGenerator> m_generator;
    FilterInformationFile* m_information_file;
    std::string m_x_expression;
    std::string m_y_expression;
    std::string m_z_expression;
};

typedef std::vector<std::unique_ptr<GeneratorSlot>> GeneratorSlots;

// The filter-backed generator for a file that holds a conversion filter, else the plain one.
std::unique_ptr<glim::PointObjectGenerator> makeGenerator( const FilterInformationFile& file );

// The volume of one subvolume of the step, with the information file's value range and boxes; null
// for a filter-backed file that holds no filter. The import may have failed: the importer's
// failure() tells. The caller deletes the volume.
glim::UnstructuredVolumeObject* createSubvolumeImporter( const FilterInformationFile& file, int step, int local );

#endif
