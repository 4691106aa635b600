#ifndef GLIM_FILTER_CHAIN_FILTER_CONVERT_H
#define GLIM_FILTER_CHAIN_FILTER_CONVERT_H

#include "filter/chain/InputReader.h"
#include "filter/division/FilterDivision.h"
#include "filter/division/FilterWrite.h"
#include "filter/model/GlimFilterInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace glim
{
namespace filter
{

// Receives each finished result of a conversion (the driver's addInfo keeps a deep copy).
using ResultSink = std::function<void( GlimFilterInfo& result )>;

// The conversion chain: reads the geometry of the input (of each element type present, for
// multi-type input), divides it into subvolumes, counts and gathers each subvolume's nodes,
// elements and connections, reads every step's values and ranges, and hands a copy of the finished
// model to the sink. All input is read through the reader of its kind in the table.
//
// convert returns 0 only when every pass ran to its end and handed on its result; a pass that
// ends early writes a level-0 record naming what failed and makes convert return 255 (results
// already handed on stay with the sink). Converters of multi-block input derive from this class
// and run `pass` once per block.
class FilterConvert
{
public:
    FilterConvert( GlimFilterInfo* info, const InputReaderTable& readers, ResultSink sink );
    virtual ~FilterConvert() = default;

    FilterConvert( const FilterConvert& ) = delete;
    FilterConvert& operator=( const FilterConvert& ) = delete;

    virtual int32_t convert();

    GlimFilterInfo* info; // not owned

protected:
    // The state of one convert run.
    struct Run
    {
        InputReader* reader = nullptr;
        InputKind kind = InputKind::UcdBinary;
        std::unique_ptr<FilterDivision> division;
        std::unique_ptr<FilterWrite> write;
        bool first_pass = true;
        bool multi_ucd = false;     // multi-element UCD, read type by type
        bool irregular = false;     // grid coordinates read once the cells are distributed
        std::string vtk_prefix;     // name prefix of the results of multi-type VTK input
        int32_t results = 0;        // results handed on
    };

    // Reset of the model, the division and the reader's preparation; false after a record.
    bool setUp( Run& run );
    // One pass: geometry of `type`, division, gathering, every step, and the result handed on.
    bool pass( Run& run, int32_t type );
    void finish( Run& run );

    const InputReaderTable& readers;
    ResultSink sink;

private:
    bool readGeometry( Run& run, int32_t type );
    bool setUpGrid( Run& run );
    bool divide( Run& run );
    void setSubvolumeBoxes();
    bool readSteps( Run& run, int32_t type );
    bool handOn( Run& run );
};

} // end of namespace filter
} // end of namespace glim

#endif
