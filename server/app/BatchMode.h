#ifndef GLIM_APP_BATCH_MODE_H
#define GLIM_APP_BATCH_MODE_H

#include "server/app/GeneratorSlot.h"
#include "server/data/GlimJobDispatcher.h"
#include "server/object/CropRegion.h"

#include <cstdint>
#include <memory>
#include <string>

class Argument;
class FilterInformationList;
class ParameterFileReader;
class Server;
class TransferFunctionSynthesizerCreator;

namespace qiv
{
class Camera;
}

// Batch mode: the particles of every step of the data set written as point-object file sets under
// the output prefix, one set per step (the subvolumes joined) or, with -Bd, one per subvolume. The
// data set and the settings come from the command line and the parameter file (-pa).
class BatchMode
{
public:
    // Nothing is owned; list and slots are main's and are replaced by the load.
    BatchMode( Argument& argument, Server& server, TransferFunctionSynthesizerCreator& creator, qiv::Camera& camera,
               std::unique_ptr<FilterInformationList>& list, GeneratorSlots& slots );
    ~BatchMode();
    BatchMode( const BatchMode& ) = delete;
    BatchMode& operator=( const BatchMode& ) = delete;

    // Main's exit code: 0 when every file set was written, 1 after any error (reported on standard
    // error).
    int run();

    // The directory part of the -pout value with a separator, then its file-name part; false
    // (reported) when the directory does not exist or an explicit -pout names no file part.
    static bool OutputPrefix( const std::string& pout, bool given, std::string& prefix );
    // "<prefix>_<step, 5 digits>_<number, 7 digits>_<count, 7 digits>"
    static std::string OutputName( const std::string& prefix, int32_t step, int32_t number, int32_t count );
    // The crop region the parameter file's CROP_ keys give over the box; false (region unchanged)
    // when CROP_TYPE is not a shape.
    static bool ReadCropRegion( const ParameterFileReader& reader, const float min[3], const float max[3],
                                CropRegion& region );

private:
    // Both stop with a message: the data set could not be loaded.
    bool loadFromCommandLine();
    bool applyParameterFile();
    // Slots, components, the description line, the box file and the transfer functions' range.
    bool setUpDataSet( bool from_command_line );
    int generate();
    // One step's jobs joined into one set, or each written alone; false after an error that ends
    // the run.
    bool joinStep( int32_t step );
    bool divideStep( int32_t step );
    void dispatchStep( int32_t step );
    // The slot's generation of a job's subvolume; null after a failure (reported). A missing split
    // file ends the run: missing set.
    glim::PointObject* generateJob( int32_t step, int32_t subvolume, GeneratorSlot*& slot, bool& missing );
    bool write( glim::PointObject& object, const std::string& name );

    Argument& m_argument;
    Server& m_server;
    TransferFunctionSynthesizerCreator& m_creator;
    qiv::Camera& m_camera;
    std::unique_ptr<FilterInformationList>& m_list;
    GeneratorSlots& m_slots;

    GlimJobDispatcher m_dispatcher;
    std::string m_prefix;
    bool m_loaded;
    // Subvolumes whose generation failed: the run goes on without their particles and ends with 1.
    int64_t m_failed_subvolumes;
    // Wall-clock milliseconds spent in the level estimate, the generations and the writers.
    double m_estimate_ms;
    double m_generate_ms;
    double m_write_ms;
};

#endif
