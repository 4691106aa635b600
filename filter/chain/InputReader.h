#ifndef GLIM_FILTER_CHAIN_INPUT_READER_H
#define GLIM_FILTER_CHAIN_INPUT_READER_H

#include "filter/model/GlimFilterInfo.h"

#include <array>
#include <cstdint>
#include <memory>

namespace glim
{
namespace filter
{

// The kinds of input the conversion reads, each through one reader.
enum class InputKind
{
    AvsField,        // structured AVS field: header, coordinate and value files
    UcdAscii,        // AVS UCD text series through a `ucd_inp` list
    UcdBinary,       // AVS UCD binary, one file per step
    MultiElementUcd, // AVS UCD whose element types are converted one by one
    Plot3d,
    Stl,
    VtkLegacy
};
constexpr int InputKindCount = 7;

// The kind the parameter block names (after the list of a text series is known: `ucd_inp`).
InputKind InputKindOf( const FilterParam& param );
const char* InputKindName( InputKind kind );

// What the conversion chain and the per-step load ask of the reader of one input kind. Every
// operation works on the model under conversion (its parameter block names the files) and returns
// 0, or non-zero after a level-0 record that says what could not be read; the chain then ends and the
// conversion fails. A reader keeps its state in the model (open files, counts), or in itself between
// the steps of one driver: the driver keeps its readers for its whole life.
//
// Plugging a reader in: derive from InputReader in the reader's own folder (its library may depend on
// glim_filter_chain), implement readGeometry and readStep (and the hooks your input needs), and
// return it for its kind from MakeInputReaders (filter/driver/InputReaders.cpp), replacing the
// UnbuiltInputReader there. Multi-type input sets m_types and m_multi_element in prepare; the chain
// then runs one pass per type present and hands `type` to readGeometry and readStep.
class InputReader
{
public:
    virtual ~InputReader() = default;

    // Before the geometry of a conversion and before every per-step load: lists, headers, type
    // counts. A per-step load calls it again on a model that has been converted, so it should read
    // only what a step needs when the model already holds it.
    virtual int32_t prepare( GlimFilterInfo& info ) { return ( void )info, 0; }
    // The number of element types present (count_cellTypes); 1 unless the input holds several.
    virtual int32_t countElementTypes( GlimFilterInfo& info, int32_t& count );
    // The geometry of the model, or of element type `type` of multi-type input: m_nnodes,
    // m_nelements, the coordinates (unstructured input) and connections, the components and m_min,
    // m_max. Structured input sets the grid (ndim, dim1..dim3) and leaves the coordinates to
    // readGridCoordinates.
    virtual int32_t readGeometry( GlimFilterInfo& info, int32_t type ) = 0;
    // Structured input that is not a uniform field: the coordinates of the grid into m_coords.
    virtual int32_t readGridCoordinates( GlimFilterInfo& info );
    // The per-step load starts over at an earlier step (or reads for the first time): close or
    // rewind what a forward read would continue in.
    virtual void restart( GlimFilterInfo& info ) { ( void )info; }
    // The values of `step` (a step number, start_step to end_step) into m_values (m_nnodes x
    // m_nkinds floats, node after node, zero-filled by the caller) and that step's value ranges in
    // m_value_min and m_value_max (slot k + m_nkinds x (step - start_step)).
    virtual int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) = 0;
};

// The reader of a kind that this build does not read yet: every operation fails with a record that
// names the kind.
class UnbuiltInputReader : public InputReader
{
public:
    explicit UnbuiltInputReader( InputKind kind ): m_kind( kind ) {}

    int32_t prepare( GlimFilterInfo& info ) override;
    int32_t countElementTypes( GlimFilterInfo& info, int32_t& count ) override;
    int32_t readGeometry( GlimFilterInfo& info, int32_t type ) override;
    int32_t readStep( GlimFilterInfo& info, int32_t step, int32_t type ) override;

private:
    int32_t fail() const;
    InputKind m_kind;
};

// One reader per input kind, indexed by the kind.
class InputReaderTable
{
public:
    InputReader& operator[]( InputKind kind ) const { return *m_readers[static_cast<size_t>( kind )]; }
    void set( InputKind kind, std::unique_ptr<InputReader> reader ) { m_readers[static_cast<size_t>( kind )] = std::move( reader ); }
    // A table whose every entry is unbuilt.
    static InputReaderTable Unbuilt();

private:
    std::array<std::unique_ptr<InputReader>, InputKindCount> m_readers;
};

} // end of namespace filter
} // end of namespace glim

#endif
