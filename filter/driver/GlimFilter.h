#ifndef GLIM_FILTER_DRIVER_GLIM_FILTER_H
#define GLIM_FILTER_DRIVER_GLIM_FILTER_H

#include "filter/chain/FilterConvert.h"
#include "filter/chain/InputReader.h"
#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// The server's face of the conversion filter: converts the input a filter parameter file names into
// one result per element type (or block), and later reads one step's values again and gathers those
// of one subvolume.
//
// Failures are results, never zeros served as data: loadGlimFilter fails when the conversion ends
// early, readValue (and loadMpiSubvolume, readStepValue) when a step's values cannot be read, and
// m_values is then left empty.
class GlimFilter
{
public:
    // With the readers of this build.
    GlimFilter();
    // With the given readers (tests, or a build with readers of its own).
    explicit GlimFilter( InputReaderTable readers );
    virtual ~GlimFilter();

    GlimFilter( const GlimFilter& ) = delete;
    GlimFilter& operator=( const GlimFilter& ) = delete;

    // Deleted with the driver while owns_info is set. A caller may put a result here (and keep
    // owns_info) to read that result's steps.
    GlimFilterInfo* info;
    // One deep copy per converted element type or block, in conversion order; a caller takes them
    // over by moving them out.
    std::vector<std::unique_ptr<GlimFilterInfo>> results;
    bool owns_info = true;

    // Every input format is converted by the plain chain; formats whose readers run a chain of
    // their own plug in here.
    std::unique_ptr<FilterConvert> createConverter( int32_t input_format, GlimFilterInfo* working );

    // 0 when the whole input was converted; -1 when the parameter file cannot be read; 255 for a
    // null path or a conversion that ended early.
    int32_t loadGlimFilter( const char* path );
    // The number of element types of the input; -1 for a parameter error; 255 for a null path or a
    // reader that fails.
    int32_t count_cellTypes( const char* path );
    // One step's values of the whole model into m_values (node after node) and its value ranges.
    // 0; -1 when the parameter file cannot be read; 255 when the values cannot be read (m_values is
    // then empty).
    int32_t readValue( int32_t step, int32_t type );
    // freeValue, then readValue; its result.
    int32_t loadMpiSubvolume( int32_t step, int32_t type );
    // m_values := the values of one subvolume of the step (component-major), m_nvalues their count.
    // The step is read first unless m_values already holds that step of the whole model. A
    // subvolume that is not owned or does not exist gathers nothing (0, m_values empty). 255 when
    // the step cannot be read or gathered.
    int32_t readStepValue( int32_t step, int32_t subvolume, int32_t type );
    void freeValue();
    bool isOwnedSubvolume( int32_t subvolume ) const;
    // Keeps a deep copy of src; the new number of results.
    size_t addInfo( const GlimFilterInfo* src );

private:
    // Parses the file into info's parameter block and keeps a copy; false after the record.
    bool readParameters( const std::string& path );
    // The parameter block of info from its param_path: parsed when the file is new or changed,
    // else restored from the block parsed before. false after the record.
    bool restoreParameters();
    void setNodesPerType() const;

    InputReaderTable m_readers;
    // The parameter block as last parsed, and the file it came from.
    std::unique_ptr<FilterParam> m_parsed;
    std::string m_parsed_path;
    std::string m_parsed_stamp;
    // The step whose whole-model values m_values holds (m_model_values set).
    bool m_model_values = false;
    int32_t m_model_step = 0;
};

// Writes the name of an element type into buffer (at least 21 bytes) and returns buffer.
char* cellTypeName( int8_t type, char* buffer );

// The readers this build has, one per input kind; kinds not built yet fail with a record.
InputReaderTable MakeInputReaders();

} // end of namespace filter
} // end of namespace glim

#endif
