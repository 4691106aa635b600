#ifndef GLIM_SYNTHESIZER_TRANSFER_FUNCTION_SYNTHESIZER_H
#define GLIM_SYNTHESIZER_TRANSFER_FUNCTION_SYNTHESIZER_H

#include "server/cell/CellBase.h"
#include "server/function/CompiledFunction.h"
#include "server/function/Function.h"
#include "server/function/TransferFunction.h"
#include "server/function/VariableRange.h"
#include "server/synthesizer/NodeMarks.h"
#include "server/synthesizer/NodeOpacityCache.h"

#include "core/numeric/Vector3.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Combines named transfer functions into one opacity and one colour per sample point. Each
// transfer function looks its maps up at the value of one variable expression (over the node-value
// components and X, Y, Z) and leaves its result in a variable of its own name; the two synthesis
// expressions combine those variables.
//
// A synthesizer and the cells given to it are used by one thread at a time: every evaluation
// writes the variables. Worker threads each get their own copy (pointer constructor), made and
// destroyed on the thread that runs the loop, since the copy shares the transfer functions' tables
// and their share counts are not atomic.
class TransferFunctionSynthesizer
{
public:
    class NumericException : public std::runtime_error
    {
    public:
        explicit NumericException( const std::string& message ): std::runtime_error( message ) {}
        ~NumericException() override = default;
        const char* what() const noexcept override { return std::runtime_error::what(); }
    };

    typedef std::vector<FuncParser::Function> VariableList;
    typedef std::map<std::string, FuncParser::Function> FunctionMap;
    typedef std::map<std::string, glim::TransferFunction> TransferFunctionMap;
    typedef std::map<std::string, std::string> NameMap;
    typedef std::map<std::string, uint64_t> ComponentMap;
    typedef glim::CellBase<float> Cell;

    // "X", "Y", "Z"
    static const char* const CoordinateName[3];

    // X, Y and Z registered, nothing else.
    TransferFunctionSynthesizer();
    // A copy of the source's definition with variables and trees of its own (all variables 0),
    // its density parameters and its range; an empty synthesizer for a null source.
    explicit TransferFunctionSynthesizer( const TransferFunctionSynthesizer* source );
    virtual ~TransferFunctionSynthesizer();

    // The variable nodes' names point into this object: only the pointer constructor copies.
    TransferFunctionSynthesizer( const TransferFunctionSynthesizer& ) = delete;
    TransferFunctionSynthesizer& operator=( const TransferFunctionSynthesizer& ) = delete;

    void copyFrom( const TransferFunctionSynthesizer& source );
    // The first part of copyFrom: the maps, texts and density parameters, no variables, trees or range.
    // The maps share the source's tables through plain counts: callers that copy on several threads
    // take this part one at a time, then initialize each copy at once.
    void copyDefinitionFrom( const TransferFunctionSynthesizer& source );
    // Gives the maps tables of their own in place of shared ones, under the same rule. Every evaluation
    // reads them: a copy on each thread then reads its own, not lines beside what another thread writes.
    void ownTables();

    // Each inserts every entry, replacing one of the same key; other entries stay.
    void setTransferFunctionMapColor( const TransferFunctionMap& map );
    void setTransferFunctionMapOpacity( const TransferFunctionMap& map );
    void setColorVariableNames( const NameMap& map );
    void setOpacityVariableNames( const NameMap& map );
    // Blanks and tabs are removed from the texts.
    void setVariableExpressions( const NameMap& map );
    void setComponentVariables( const ComponentMap& map );

    // Taken by the next initialize.
    void setColorTransferFunctionSynthesis( const std::string& text );
    void setOpacityTransferFunctionSynthesis( const std::string& text );

    void initialize();
    void registerVariable( const std::string& name );
    void parseVariableExpressions();
    void clear();
    void removeUnusedVariables();
    void removeUnusedTransferFunctions();

    const TransferFunctionMap& transferFunctionMapColor() const { return m_transfer_function_map_color; }
    const TransferFunctionMap& transferFunctionMapOpacity() const { return m_transfer_function_map_opacity; }
    const NameMap& colorVariableMap() const { return m_color_variable_map; }
    const NameMap& opacityVariableMap() const { return m_opacity_variable_map; }
    const NameMap& variableExpressionMap() const { return m_variable_expression_map; }
    const ComponentMap& componentVariableMap() const { return m_component_variable_map; }
    const VariableList& variableList() const { return m_variable_list; }
    const FunctionMap& variableMap() const { return m_variable_map; }
    const FunctionMap& variableFunctionMap() const { return m_variable_function_map; }
    const std::string& colorTransferFunctionSynthesis() const { return m_color_transfunc_synthesis; }
    const std::string& opacityTransferFunctionSynthesis() const { return m_opacity_transfunc_synthesis; }
    const FuncParser::Function& colorFunction() const { return m_color_function; }
    const FuncParser::Function& opacityFunction() const { return m_opacity_function; }
    size_t numberOfVariableNames() const { return m_variable_names.size(); }

    const VariableRange& variableRange() const
    {
        this->flushRanges();
        return m_variable_range;
    }
    VariableRange& variableRange()
    {
        this->flushRanges();
        return m_variable_range;
    }
    void mergeVariableRange( const TransferFunctionSynthesizer* other );

    // A quiet NaN for a name that has no entry; no entry is created.
    float variableValue( const std::string& name ) const;
    // Does nothing for a name that has no entry.
    void setVariableValue( const std::string& name, float value );
    // The node variableValue reads, for callers that read a name often; null for a name that has no
    // entry. Valid until the next initialize or clear.
    const FuncParser::FunctionCore* variableCore( const std::string& name ) const;

    float maxOpacity() const { return m_max_opacity; }
    float maxDensity() const { return m_max_density; }
    float densityScale() const { return m_density_scale; }
    void setMaxOpacity( float v ) { m_max_opacity = v; }
    void setMaxDensity( float v ) { m_max_density = v; }
    void setDensityScale( float v ) { m_density_scale = v; }

    // Evaluation at a point of the bound cell (its current local point for the interpolated
    // members), over the whole cell, and at its nodes. The opacities are in [0, 1].
    float opacityAtPoint( Cell& cell, uint32_t index, const qiv::Vector3<float>& point );
    float cellOpacity( Cell& cell, uint32_t index, const qiv::Vector3<float>& point );
    float cellOpacityWithRange( Cell& cell, uint32_t index, const qiv::Vector3<float>& point );
    // The target's node values become the opacities at its nodes.
    void nodeOpacities( Cell& cell, Cell& target, uint32_t index );
    // The same evaluations, the opacities of the first n nodes of the cell into values (n at most the
    // cell's node count), for callers that need them in a cell only when it gets particles.
    void nodeOpacityValues( Cell& cell, uint32_t index, float* values, uint64_t n );
    // The same, reading and filling the kept opacities of the volume's nodes (ids: the cell's node ids);
    // only for a definition whose opacityDependsOnlyOnPoint. Variables and ranges end as without it.
    void nodeOpacityValues( Cell& cell, uint32_t index, float* values, uint64_t n, const uint32_t* ids,
                            NodeOpacityCache& cache );
    // True when an opacity depends on nothing but the point's coordinates and component values: no
    // member's expression, and not the synthesis, reads a variable that an earlier evaluation left
    // behind. Opacities at a node are then the same in every cell and can be kept.
    bool opacityDependsOnlyOnPoint() const;
    // The transfer functions that take part in the opacity: those with a variable name.
    size_t numberOfOpacityMembers() const;
    // rgb receives three bytes only when the whole colour was evaluated.
    unsigned char* cellColorWithRange( unsigned char* rgb, Cell& cell, uint32_t index,
                                       const qiv::Vector3<float>& point );
    unsigned char* colorAtPoint( unsigned char* rgb, Cell& cell, uint32_t index, const qiv::Vector3<float>& point );
    // cellColorWithRange and colorAtPoint at the point and cell of the opacity just evaluated with the
    // same kind of component values (cellOpacityWithRange, opacityAtPoint), without storing them again:
    // only for a definition whose opacityDependsOnlyOnPoint, where an opacity writes none of them.
    unsigned char* cellColorWithRangeAtStoredPoint( unsigned char* rgb );
    // The same for a caller that does not use the colour: the ranges and the variables end as with it,
    // and it fails where it would, but channels that cannot fail and are not left behind are skipped.
    void cellColorRangesAtStoredPoint();
    unsigned char* colorAtStoredPoint( unsigned char* rgb );
    void accumulateNodeRanges( Cell& cell, uint32_t index, uint64_t nnodes );
    // The same, passing over nodes (ids: the cell's node ids) whose values are recorded already; only for
    // a definition whose nodeRangesDependOnlyOnPoint. The last node is always evaluated, so the variables
    // end as without it.
    void accumulateNodeRanges( Cell& cell, uint32_t index, uint64_t nnodes, const uint32_t* ids, NodeMarks& marks );
    // True when what accumulateNodeRanges records at a node depends on nothing but the node: every
    // variable expression reads only the coordinates and components, and every member's variable is
    // one of the expressions.
    bool nodeRangesDependOnlyOnPoint() const;
    void accumulateRanges( Cell& cell );

    // Throws NumericException for a NaN or an infinity.
    static void checkNaNInf( const float& value, const char* file, int line )
    {
        if ( !std::isfinite( value ) ) ThrowNaNInf( file, line );
    }

private:
    [[noreturn]] static void ThrowNaNInf( const char* file, int line );

    // How component values are taken from the bound cell.
    enum ComponentSource
    {
        Interpolated,
        Averaged,
        AtNode
    };

    // Where one evaluation step reads and writes, resolved once per definition instead of by name
    // at every point. Node pointers are filled on first use, as the entries are created then.
    struct ComponentSlot
    {
        uint64_t component;
        const std::string* name;
        FuncParser::FunctionCore* node;
        // The last cell average, with the cell and values generation it was taken from.
        bool averaged_kept;
        uint64_t averaged_cell;
        uint64_t averaged_generation;
        float averaged;
    };

    // The values one slot recorded since its range was last folded into m_variable_range, kept so
    // that the per-point path looks no name up. Folding gives what updating the range with every
    // value in turn gives: the first value creates an absent entry (a NaN one then stays NaN), and
    // the NaNs after it change nothing.
    struct PendingRange
    {
        bool any = false;
        float first = 0.0f;
        bool number = false;
        float min = 0.0f;
        float max = 0.0f;

        void add( const float v )
        {
            if ( !any )
            {
                any = true;
                first = v;
            }
            if ( std::isnan( v ) ) return;
            if ( !number )
            {
                number = true;
                min = v;
                max = v;
                return;
            }
            if ( v < min ) min = v;
            if ( v > max ) max = v;
        }
    };

    struct TransferFunctionSlot
    {
        const std::string* name;
        const glim::TransferFunction* function;
        const std::string* variable;
        std::string range_name;
        // The variable's tree, compiled when the slot is first used.
        FuncParser::FunctionCore* expression;
        FuncParser::CompiledFunction compiled;
        FuncParser::FunctionCore* node;
        FuncParser::FunctionCore* range_node;
        FuncParser::FunctionCore* variable_node;
        mutable PendingRange range;
    };

    struct Plan
    {
        FuncParser::FunctionCore* coordinates[3];
        // All three found: one test per evaluation instead of three.
        bool coordinates_resolved;
        std::vector<ComponentSlot> components;
        std::vector<TransferFunctionSlot> opacity;
        std::vector<TransferFunctionSlot> color;
        FuncParser::CompiledFunction opacity_function;
        FuncParser::CompiledFunction color_function;
    };

    void invalidate()
    {
        this->flushRanges();
        m_plan_valid = false;
    }
    // Folds the slots' pending values into m_variable_range.
    void flushRanges() const;
    const Plan& plan();
    // The m_variable_map node of the name, created as an unlisted constant when absent.
    FuncParser::FunctionCore* variableNode( const std::string& name );
    FuncParser::FunctionCore* expressionNode( const std::string& name );
    double evaluateExpression( TransferFunctionSlot& slot );
    void compileExpression( TransferFunctionSlot& slot );
    FuncParser::FunctionCore* slotNode( FuncParser::FunctionCore*& slot, const std::string& name )
    {
        if ( !slot ) slot = this->variableNode( name );
        return slot;
    }

    void resolveCoordinates();
    void storeCoordinates( const float x, const float y, const float z );
    template <ComponentSource Source>
    void storeComponents( Cell& cell, uint32_t index, uint64_t node );
    // kept, when given, receives each member's expression value and map value. Record: the ranges and
    // the range variables take the members' expression values.
    template <bool Record>
    float evaluateOpacity( int first_line, int second_line, float* kept = nullptr );
    // The opacity at the cell's node (id in the volume), evaluated and kept in the cache.
    float keepNodeOpacity( Cell& cell, uint32_t index, uint64_t node, uint32_t id, NodeOpacityCache& cache );
    // What evaluateOpacity<true> leaves in the variables, from kept numbers.
    void restoreOpacityVariables( const float* kept );
    // The byte the colour synthesis gives for one channel of the only colour member, or NotFinite.
    int16_t colorChannel( FuncParser::FunctionCore* node, unsigned char entry );
    template <bool Record>
    void evaluateColor( unsigned char* rgb, int first_line, int second_line );
    // A member's expression value, checked; Record: its range and range variable take it.
    template <bool Record>
    float memberValue( TransferFunctionSlot& slot, int first_line );
    // The value a member's maps are looked up at.
    static float ClampedToMap( const TransferFunctionSlot& slot, float e );
    // Whether the colour is looked up per channel entry (see m_color_lookup); decides it at first call.
    bool colorLookupUsable();
    // Whether the lookup can give every entry's byte: all 256 are then evaluated.
    bool colorBytesAllFinite();
    void recordRanges( std::vector<TransferFunctionSlot>& slots );
    // The variable expressions evaluated at one node, in map order, stored at once.
    void evaluateVariableExpressions();
    // The names of the coordinates and the component variables, and their nodes (null when absent).
    std::vector<std::string> pointVariableNames() const;
    std::vector<const FuncParser::FunctionCore*> existingNodes( const std::vector<std::string>& names ) const;

    // First, so that it outlives every node named with its texts.
    std::vector<std::unique_ptr<char[]>> m_variable_names;

    VariableList m_variable_list;
    FunctionMap m_variable_map;
    FunctionMap m_variable_function_map;
    TransferFunctionMap m_transfer_function_map_color;
    TransferFunctionMap m_transfer_function_map_opacity;
    NameMap m_color_variable_map;
    NameMap m_opacity_variable_map;
    NameMap m_variable_expression_map;
    ComponentMap m_component_variable_map;
    float m_max_opacity;
    float m_max_density;
    float m_density_scale;
    // Behind the slots' pending values while a plan is valid: read it through variableRange().
    mutable VariableRange m_variable_range;
    std::string m_color_transfunc_synthesis;
    std::string m_opacity_transfunc_synthesis;
    FuncParser::Function m_color_function;
    FuncParser::Function m_opacity_function;

    Plan m_plan;
    bool m_plan_valid;
    // Colour-table entries of one colour evaluation, in key order (kept to avoid allocations).
    std::vector<unsigned char> m_color_table;
    // With one colour member and a synthesis that reads only that member, a channel's byte depends on
    // nothing but the table entry: each of the 256 is evaluated once per plan.
    enum ColorLookup
    {
        LookupUnknown,
        LookupUsable,
        LookupNotUsable
    };
    static constexpr int16_t NotEvaluated = -1;
    static constexpr int16_t NotFinite = -2;
    ColorLookup m_color_lookup = LookupUnknown;
    int16_t m_color_bytes[256] = {};
    enum ColorBytesFinite
    {
        FiniteUnknown,
        FiniteAll,
        FiniteNotAll
    };
    ColorBytesFinite m_color_bytes_finite = FiniteUnknown;
    // Numbers of one node evaluation for the node cache.
    std::vector<float> m_node_numbers;
    // The variable expressions with the nodes they are stored in, in map order; made again when the map
    // has gained an entry.
    struct StoredExpression
    {
        FuncParser::FunctionCore* target;
        FuncParser::CompiledFunction expression;
    };
    std::vector<StoredExpression> m_stored_expressions;
    size_t m_stored_expressions_of = 0;
    bool m_stored_expressions_valid = false;
};

#endif
