/*
 * Evaluates opacity and colour in a volume from named transfer functions joined by synthesis
 * expressions. initialize() registers the variables and parses the texts into trees; plan() then
 * lays the members out as slots with compiled functions. An evaluation stores the point's
 * coordinates and components in the variables, computes each member's expression, looks it up in
 * its map and runs the synthesis over the results. The steps hand values on through the variable
 * nodes, so the order of calls matters and one object cannot serve two threads at once. Recorded
 * ranges gather in the slots until flushRanges() moves them to m_variable_range.
 */
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "server/function/FunctionParser.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// The file text of the NaN/Inf messages and of the pruning lines.
const char* const SourceName = "TransferFunctionSynthesizer";

// Appended to a transfer function's name to form its range name: t1 gives t1_var_c for colour and
// t1_var_o for opacity, so a name used in both maps keeps two separate ranges.
const char* const ColorRangeSuffix = "_var_c";
const char* const OpacityRangeSuffix = "_var_o";

int32_t ParserSize( const std::string& text )
{
    // One more than the text's length, capped at INT32_MAX so that the conversion cannot wrap; a
    // text of 5 characters gives 6.
    return text.size() < static_cast<size_t>( INT32_MAX ) ? static_cast<int32_t>( text.size() + 1 ) : INT32_MAX;
}

// Returns whatever tree the parser left, even when it reports a fault; the parser's code goes to
// *code unless code is null.
FuncParser::Function Parse( const std::string& text, const std::vector<FuncParser::Function>& variables,
                            int32_t* code )
{
    FuncParser::FunctionParser parser( text, ParserSize( text ) );
    FuncParser::Function tree;
    const int32_t c = parser.parse( tree, variables );
    if ( code ) *code = c;
    return tree;
}

// Drops spaces and tabs but no other white space, such as line ends; "a + b" becomes "a+b".
std::string WithoutBlanks( const std::string& text )
{
    std::string s;
    s.reserve( text.size() );
    for ( const char c : text )
    {
        if ( c != ' ' && c != '\t' ) s.push_back( c );
    }
    return s;
}

// A NaN fails both comparisons and comes back unchanged, so memberValue() checks for it before the
// value gets here.
float Clamped( const float e, const float lo, const float hi )
{
    if ( e < lo ) return lo;
    if ( e > hi ) return hi;
    return e;
}

float ClampedOpacity( const float x )
{
    // Brings the synthesis result into [0, 1]: 1.3 gives 1 and -0.2 gives 0.
    if ( x > 1.0f ) return 1.0f;
    if ( x < 0.0f ) return 0.0f;
    return x;
}

// What a colour channel's variable holds for a table byte, byte / 255 rounded to float: looked up, as
// the division is on every particle. Computed at compile time, which rounds as the processor does.
struct ChannelQuotientTable
{
    double value[256];
    constexpr ChannelQuotientTable(): value()
    {
        // Entry 51 holds 0.2 rounded to float and widened again, which is the double a float
        // quotient gives when it is stored in a variable node.
        for ( int i = 0; i < 256; ++i ) value[i] = static_cast<double>( static_cast<float>( static_cast<double>( i ) / 255.0 ) );
    }
};
constexpr ChannelQuotientTable ChannelQuotients;

// The byte a colour synthesis result gives: scaled in double, clamped to [0, 255], truncated.
unsigned char ChannelByte( const float x )
{
    // A result of 0.5 gives 127.5 and so byte 127; 1 or more gives 255 and a negative one 0. A NaN
    // would pass both tests and reach the integer conversion, so callers rule it out first.
    float y = static_cast<float>( static_cast<double>( x ) * 255.0 );
    if ( y <= 0.0f ) y = 0.0f;
    if ( y > 255.0f ) y = 255.0f;
    return static_cast<unsigned char>( static_cast<int>( y ) );
}

} // end of namespace

// The names under which expressions read the point's position, in the order in which
// storeCoordinates() writes x, y and z.
const char* const TransferFunctionSynthesizer::CoordinateName[3] = { "X", "Y", "Z" };

TransferFunctionSynthesizer::TransferFunctionSynthesizer():
    m_max_opacity( 0.0f ),
    m_max_density( 0.0f ),
    m_density_scale( 0.0f ),
    m_color_function( 0.0 ),
    m_opacity_function( 0.0 ),
    m_plan_valid( false )
{
    // Registers the coordinates, so that they exist as variables before a definition is set.
    this->initialize();
}

TransferFunctionSynthesizer::TransferFunctionSynthesizer( const TransferFunctionSynthesizer* source ):
    m_max_opacity( 0.0f ),
    m_max_density( 0.0f ),
    m_density_scale( 0.0f ),
    m_color_function( 0.0 ),
    m_opacity_function( 0.0 ),
    m_plan_valid( false )
{
    // With a null source no variable is registered until initialize() is called.
    if ( source ) this->copyFrom( *source );
}

TransferFunctionSynthesizer::~TransferFunctionSynthesizer()
{
    // Handles before the name texts they point to (the member order ensures it as well).
    m_plan_valid = false;
    m_variable_list.clear();
    m_variable_map.clear();
    m_variable_function_map.clear();
}

void TransferFunctionSynthesizer::copyFrom( const TransferFunctionSynthesizer& source )
{
    this->copyDefinitionFrom( source );
    // Own nodes and trees: a copy never shares a node (whose counts are not atomic) with its source.
    this->initialize();
    // Only after initialize(), which clears m_variable_range and would wipe the copied ranges.
    m_variable_range = source.variableRange();
}

// Takes the definition and the scalar settings but parses nothing, so the trees follow at the next
// initialize(). The setters merge by name: entries this object already has under other names stay.
void TransferFunctionSynthesizer::copyDefinitionFrom( const TransferFunctionSynthesizer& source )
{
    if ( &source != this )
    {
        this->setTransferFunctionMapColor( source.m_transfer_function_map_color );
        this->setTransferFunctionMapOpacity( source.m_transfer_function_map_opacity );
        this->setColorVariableNames( source.m_color_variable_map );
        this->setOpacityVariableNames( source.m_opacity_variable_map );
        this->setVariableExpressions( source.m_variable_expression_map );
        this->setComponentVariables( source.m_component_variable_map );
        m_color_transfunc_synthesis = source.m_color_transfunc_synthesis;
        m_opacity_transfunc_synthesis = source.m_opacity_transfunc_synthesis;
    }
    m_max_opacity = source.m_max_opacity;
    m_max_density = source.m_max_density;
    m_density_scale = source.m_density_scale;
}

void TransferFunctionSynthesizer::ownTables()
{
    for ( auto* map : { &m_transfer_function_map_color, &m_transfer_function_map_opacity } )
    {
        for ( auto& entry : *map )
        {
            qiv::ColorMap& color = entry.second.colorMap();
            // Held in a local, so that the data pointer is not read from the table that setTable()
            // is replacing.
            const qiv::ValueArray<unsigned char> colors = color.table();
            color.setTable( qiv::ValueArray<unsigned char>( colors.data(), colors.size() ) );
            qiv::OpacityMap& opacity = entry.second.opacityMap();
            const qiv::ValueArray<float> opacities = opacity.table();
            opacity.setTable( qiv::ValueArray<float>( opacities.data(), opacities.size() ) );
        }
    }
}

// Merges by name: an entry already present is replaced and the others are kept. The plan is
// invalidated first because its slots point into the map's entries. The other map setters follow
// the same pattern.
void TransferFunctionSynthesizer::setTransferFunctionMapColor( const TransferFunctionMap& map )
{
    this->invalidate();
    for ( const auto& e : map ) m_transfer_function_map_color[e.first] = e.second;
}

void TransferFunctionSynthesizer::setTransferFunctionMapOpacity( const TransferFunctionMap& map )
{
    this->invalidate();
    for ( const auto& e : map ) m_transfer_function_map_opacity[e.first] = e.second;
}

void TransferFunctionSynthesizer::setColorVariableNames( const NameMap& map )
{
    this->invalidate();
    for ( const auto& e : map ) m_color_variable_map[e.first] = e.second;
}

void TransferFunctionSynthesizer::setOpacityVariableNames( const NameMap& map )
{
    this->invalidate();
    for ( const auto& e : map ) m_opacity_variable_map[e.first] = e.second;
}

void TransferFunctionSynthesizer::setVariableExpressions( const NameMap& map )
{
    this->invalidate();
    // Blanks go before the text is stored, so the parser and later copies get it without them; the
    // two synthesis texts are stored as given.
    for ( const auto& e : map ) m_variable_expression_map[e.first] = WithoutBlanks( e.second );
}

void TransferFunctionSynthesizer::setComponentVariables( const ComponentMap& map )
{
    this->invalidate();
    for ( const auto& e : map ) m_component_variable_map[e.first] = e.second;
}

void TransferFunctionSynthesizer::setColorTransferFunctionSynthesis( const std::string& text )
{
    // Only the text changes; m_color_function keeps its former tree until initialize() parses
    // again. The opacity text behaves alike.
    m_color_transfunc_synthesis = text;
}

void TransferFunctionSynthesizer::setOpacityTransferFunctionSynthesis( const std::string& text )
{
    m_opacity_transfunc_synthesis = text;
}

// Rebuilds the variables and trees from the stored definition and drops the recorded ranges. Call
// it after a change to names, expressions or synthesis texts, since the setters alone leave the
// old trees in place.
void TransferFunctionSynthesizer::initialize()
{
    this->invalidate();
    m_variable_list.clear();
    m_variable_map.clear();
    m_variable_function_map.clear();
    m_variable_range.clear();

    // The order here is the order of m_variable_list, which the parser receives; a name that
    // occurs in several maps is registered once.
    for ( const char* name : CoordinateName ) this->registerVariable( name );
    for ( const auto& e : m_component_variable_map ) this->registerVariable( e.first );
    for ( const auto& e : m_transfer_function_map_color ) this->registerVariable( e.first );
    for ( const auto& e : m_transfer_function_map_opacity ) this->registerVariable( e.first );

    // Before the expression variables are registered: an expression cannot name another one.
    this->parseVariableExpressions();
    // From here on the expression names are variables too, so the synthesis texts parsed next may
    // read them.
    for ( const auto& e : m_variable_function_map ) this->registerVariable( e.first );

    // Faults in the synthesis texts are not reported: the tree the parser made is used.
    m_color_function = Parse( m_color_transfunc_synthesis, m_variable_list, nullptr );
    m_opacity_function = Parse( m_opacity_transfunc_synthesis, m_variable_list, nullptr );
}

// Creates a variable that starts at 0 and enters it in the map, for lookup by name, and in the
// list, for the parser. A known name is left alone, so a transfer function present in both the
// colour and the opacity map has one variable.
void TransferFunctionSynthesizer::registerVariable( const std::string& name )
{
    if ( m_variable_map.count( name ) ) return;
    // The variable keeps a pointer to its name, so the characters get a heap block of their own:
    // when m_variable_names grows, the owning pointers move but the characters do not.
    std::unique_ptr<char[]> text( new char[name.size() + 1] );
    std::memcpy( text.get(), name.c_str(), name.size() + 1 );
    FuncParser::Function variable( 0.0 );
    variable.setName( text.get() );
    m_variable_names.push_back( std::move( text ) );
    m_variable_map.emplace( name, variable );
    m_variable_list.push_back( variable );
}

void TransferFunctionSynthesizer::parseVariableExpressions()
{
    this->invalidate();
    for ( const auto& e : m_variable_expression_map )
    {
        int32_t code = 0;
        // The tree is stored whatever the code says, so after a reported fault evaluation goes on
        // with what the parser built.
        m_variable_function_map[e.first] = Parse( e.second, m_variable_list, &code );
        // parse gives 4 for text left after the expression, which has the syntax-error text.
        if ( code > 0 && code <= FuncParser::FunctionParser::SyntaxError )
        {
            std::fprintf( stderr, "%s\n", FuncParser::FunctionParser::ErrorMessage[code] );
        }
    }
}

// Empties the definition, the variables and the ranges. The scalar settings stay, and so do the
// two synthesis trees until initialize() parses anew.
void TransferFunctionSynthesizer::clear()
{
    this->invalidate();
    m_variable_list.clear();
    m_variable_map.clear();
    m_variable_function_map.clear();
    m_variable_range.clear();
    m_transfer_function_map_color.clear();
    m_transfer_function_map_opacity.clear();
    m_color_variable_map.clear();
    m_opacity_variable_map.clear();
    m_variable_expression_map.clear();
    m_component_variable_map.clear();
    m_color_transfunc_synthesis.clear();
    m_opacity_transfunc_synthesis.clear();
}

// Keeps a transfer function's variable name only if an expression defines it, then keeps an
// expression only if one of the remaining names refers to it. With colour names t1 -> a and t2 ->
// b and expressions a and c, only t1 -> a and expression a remain.
void TransferFunctionSynthesizer::removeUnusedVariables()
{
    NameMap color;
    NameMap opacity;
    NameMap expressions;
    for ( const auto& e : m_color_variable_map )
    {
        if ( m_variable_expression_map.count( e.second ) ) color.insert( e );
    }
    for ( const auto& e : m_opacity_variable_map )
    {
        if ( m_variable_expression_map.count( e.second ) ) opacity.insert( e );
    }
    for ( const auto& e : m_variable_expression_map )
    {
        bool used = false;
        for ( const auto& c : color ) used = used || c.second == e.first;
        for ( const auto& o : opacity ) used = used || o.second == e.first;
        if ( used ) expressions.insert( e );
    }
    // The setters merge, so the maps are emptied first; otherwise the dropped entries would stay.
    m_color_variable_map.clear();
    m_opacity_variable_map.clear();
    m_variable_expression_map.clear();
    this->setColorVariableNames( color );
    this->setOpacityVariableNames( opacity );
    this->setVariableExpressions( expressions );
}

// Drops the transfer functions that the synthesis trees do not depend on, together with their
// variable names. It asks the parsed trees and not the texts, so initialize() must have parsed the
// current texts before.
void TransferFunctionSynthesizer::removeUnusedTransferFunctions()
{
    this->invalidate();
    // Names are gathered first and erased afterwards, since erasing inside the loop would
    // invalidate the iterator it stands on.
    std::vector<std::string> unused;
    for ( const auto& e : m_transfer_function_map_color )
    {
        if ( !m_color_function->dependsOn( e.first.c_str() ) ) unused.push_back( e.first );
    }
    for ( const std::string& name : unused )
    {
        m_transfer_function_map_color.erase( name );
        m_color_variable_map.erase( name );
    }
    unused.clear();
    for ( const auto& e : m_transfer_function_map_opacity )
    {
        if ( !m_opacity_function->dependsOn( e.first.c_str() ) ) unused.push_back( e.first );
    }
    for ( const std::string& name : unused )
    {
        m_transfer_function_map_opacity.erase( name );
        m_opacity_variable_map.erase( name );
    }
    std::printf( "[%s:%d] :: m_color_transfunc_synthesis=%s, m_transfer_function_map_color.size=%d \n", SourceName,
                 510, m_color_transfunc_synthesis.c_str(), static_cast<int>( m_transfer_function_map_color.size() ) );
    std::printf( "[%s:%d] :: m_opacity_transfunc_synthesis=%s, m_transfer_function_map_opacity.size=%d \n",
                 SourceName, 512, m_opacity_transfunc_synthesis.c_str(),
                 static_cast<int>( m_transfer_function_map_opacity.size() ) );
}

void TransferFunctionSynthesizer::mergeVariableRange( const TransferFunctionSynthesizer* other )
{
    if ( other ) this->variableRange().merge( other->variableRange() );
}

float TransferFunctionSynthesizer::variableValue( const std::string& name ) const
{
    const auto i = m_variable_map.find( name );
    // An unknown name gives NaN here, whereas setVariableValue() ignores one; neither creates a
    // variable.
    if ( i == m_variable_map.end() ) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>( i->second->value() );
}

const FuncParser::FunctionCore* TransferFunctionSynthesizer::variableCore( const std::string& name ) const
{
    const auto i = m_variable_map.find( name );
    return i == m_variable_map.end() ? nullptr : i->second.core();
}

void TransferFunctionSynthesizer::setVariableValue( const std::string& name, const float value )
{
    const auto i = m_variable_map.find( name );
    if ( i != m_variable_map.end() ) i->second->setValue( static_cast<double>( value ) );
}

// Builds a text such as "Assertion failed: NaN/Inf detected: TransferFunctionSynthesizer:706" with
// a line end; a null file leaves the name empty. The evaluation methods pass fixed numbers, one
// for a member's expression and one for the synthesis, so the text tells which step failed.
void TransferFunctionSynthesizer::ThrowNaNInf( const char* file, const int line )
{
    std::string message( "Assertion failed: NaN/Inf detected: " );
    message += file ? file : "";
    message += ":";
    message += std::to_string( line );
    message += "\n";
    throw NumericException( message );
}

// Finds the variable's node or creates the variable on first use. One made here gets no name text
// and does not join m_variable_list, so an expression parsed against that list cannot refer to it.
FuncParser::FunctionCore* TransferFunctionSynthesizer::variableNode( const std::string& name )
{
    auto i = m_variable_map.find( name );
    if ( i == m_variable_map.end() ) i = m_variable_map.emplace( name, FuncParser::Function( 0.0 ) ).first;
    return i->second.core();
}

// A variable without an expression gets Function( 0.0 ) as its tree. The insertion enlarges
// m_variable_function_map, which evaluateVariableExpressions() notices by the size.
FuncParser::FunctionCore* TransferFunctionSynthesizer::expressionNode( const std::string& name )
{
    auto i = m_variable_function_map.find( name );
    if ( i == m_variable_function_map.end() )
    {
        i = m_variable_function_map.emplace( name, FuncParser::Function( 0.0 ) ).first;
    }
    return i->second.core();
}

__attribute__( ( always_inline ) ) inline double TransferFunctionSynthesizer::evaluateExpression( TransferFunctionSlot& slot )
{
    // Compiled on first use and not in plan(), so a missing expression is added to the map only
    // once its member is really evaluated.
    if ( !slot.expression ) this->compileExpression( slot );
    return slot.compiled.evaluate();
}

void TransferFunctionSynthesizer::compileExpression( TransferFunctionSlot& slot )
{
    // This must come first: it inserts the expression when it is absent, so the find below cannot
    // return end().
    slot.expression = this->expressionNode( *slot.variable );
    slot.compiled.compile( m_variable_function_map.find( *slot.variable )->second );
}

// Returns the evaluation plan, rebuilding it when m_plan_valid is false. Slots point to keys and
// values inside the definition's maps, so no entry may be erased while the plan is in use. Nodes
// start as null and are looked up when first needed.
const TransferFunctionSynthesizer::Plan& TransferFunctionSynthesizer::plan()
{
    if ( m_plan_valid ) return m_plan;
    m_plan.coordinates[0] = m_plan.coordinates[1] = m_plan.coordinates[2] = nullptr;
    m_plan.coordinates_resolved = false;
    m_plan.components.clear();
    for ( const auto& e : m_component_variable_map )
    {
        m_plan.components.push_back( ComponentSlot{ e.second, &e.first, nullptr, false, 0, 0, 0.0f } );
    }
    const auto slots = []( const TransferFunctionMap& functions, const NameMap& variables, const char* suffix,
                           std::vector<TransferFunctionSlot>& out ) {
        out.clear();
        for ( const auto& e : functions )
        {
            const auto v = variables.find( e.first );
            // Without a variable name there is nothing to evaluate, so the function gets no slot;
            // numberOfOpacityMembers() counts by the same rule.
            if ( v == variables.end() ) continue;
            out.emplace_back();
            TransferFunctionSlot& slot = out.back();
            slot.name = &e.first;
            slot.function = &e.second;
            slot.variable = &v->second;
            slot.range_name = e.first + suffix;
            slot.expression = nullptr;
            slot.node = nullptr;
            slot.range_node = nullptr;
            slot.variable_node = nullptr;
        }
    };
    slots( m_transfer_function_map_opacity, m_opacity_variable_map, OpacityRangeSuffix, m_plan.opacity );
    slots( m_transfer_function_map_color, m_color_variable_map, ColorRangeSuffix, m_plan.color );
    m_plan.opacity_function.compile( m_opacity_function );
    m_plan.color_function.compile( m_color_function );
    // Red, green and blue for each colour member: member t starts at byte 3 * t.
    m_color_table.assign( 3 * m_plan.color.size(), 0 );
    // These states and the byte table follow from the compiled colour function, so a new plan
    // starts them undecided.
    m_color_lookup = LookupUnknown;
    m_color_bytes_finite = FiniteUnknown;
    std::fill( m_color_bytes, m_color_bytes + 256, NotEvaluated );
    // Laid out like a node in NodeOpacityCache: the opacity, then two numbers per member, so 2
    // members need 5 floats.
    m_node_numbers.assign( 1 + 2 * m_plan.opacity.size(), 0.0f );
    m_stored_expressions.clear();
    m_stored_expressions_valid = false;
    m_plan_valid = true;
    return m_plan;
}

void TransferFunctionSynthesizer::resolveCoordinates()
{
    for ( int i = 0; i < 3; ++i )
    {
        FuncParser::FunctionCore*& node = m_plan.coordinates[i];
        if ( !node ) node = this->variableNode( CoordinateName[i] );
    }
    // Lets storeCoordinates() skip the lookups at later points of the same plan.
    m_plan.coordinates_resolved = true;
}

__attribute__( ( always_inline ) ) inline void TransferFunctionSynthesizer::storeCoordinates( const float x, const float y, const float z )
{
    FuncParser::FunctionCore** c = m_plan.coordinates;
    if ( !m_plan.coordinates_resolved ) this->resolveCoordinates();
    c[0]->setValue( static_cast<double>( x ) );
    c[1]->setValue( static_cast<double>( y ) );
    c[2]->setValue( static_cast<double>( z ) );
}

// Forced inline: called for every evaluation, it is mostly call overhead otherwise.
template <TransferFunctionSynthesizer::ComponentSource Source>
__attribute__( ( always_inline ) ) inline void TransferFunctionSynthesizer::storeComponents( Cell& cell, const uint32_t index, const uint64_t node )
{
    for ( ComponentSlot& c : m_plan.components )
    {
        // Before any read, since the loop takes the cell from one component to the next.
        cell.ensureBound( index, c.component );
        float value = 0.0f;
        if ( Source == Interpolated ) value = cell.scalar();
        // The only source that uses node; callers with another source pass 0.
        if ( Source == AtNode ) value = cell.scalars()[node];
        if ( Source == Averaged )
        {
            // The cell average is asked for twice per cell (opacity and colour): the same sum once.
            if ( !c.averaged_kept || c.averaged_cell != cell.serial() || c.averaged_generation != cell.valuesGeneration() )
            {
                // Kept in each component's slot with the cell's serial and values generation, so
                // another cell or new values force a fresh sum.
                c.averaged = cell.averagedScalar();
                c.averaged_kept = true;
                c.averaged_cell = cell.serial();
                c.averaged_generation = cell.valuesGeneration();
            }
            value = c.averaged;
        }
        this->slotNode( c.node, *c.name )->setValue( static_cast<double>( value ) );
    }
}

// Evaluates a member's expression and returns it unclamped. With Record the value also goes to the
// slot's pending range and to the range variable; the check comes first, so a NaN or Inf reaches
// neither.
template <bool Record>
float TransferFunctionSynthesizer::memberValue( TransferFunctionSlot& s, const int first_line )
{
    const float e = static_cast<float>( this->evaluateExpression( s ) );
    checkNaNInf( e, SourceName, first_line );
    if ( Record )
    {
        s.range.add( e );
        this->slotNode( s.range_node, s.range_name )->setValue( static_cast<double>( e ) );
    }
    return e;
}

float TransferFunctionSynthesizer::ClampedToMap( const TransferFunctionSlot& s, const float e )
{
    // Both maps of a transfer function carry the same range; the colour map's bounds it.
    const qiv::ColorMap& color_map = s.function->colorMap();
    // Only the lookup is clamped, not the recorded range: with a map over [0, 1], a value of 1.4
    // is recorded as 1.4 and looked up at 1.
    return Clamped( e, color_map.minValue(), color_map.maxValue() );
}

// Puts each member's map opacity in its variable, then runs the synthesis over them. If kept is
// given, it receives two floats per member in slot order, the expression value and then the map
// value, which is the layout restoreOpacityVariables() reads.
template <bool Record>
float TransferFunctionSynthesizer::evaluateOpacity( const int first_line, const int second_line, float* kept )
{
    for ( TransferFunctionSlot& s : m_plan.opacity )
    {
        const float e = this->memberValue<Record>( s, first_line );
        const float a = s.function->opacityMap().at( ClampedToMap( s, e ) );
        // Stored inside the loop, so a later member's expression that names this one reads the new
        // value.
        this->slotNode( s.node, *s.name )->setValue( static_cast<double>( a ) );
        if ( kept )
        {
            *kept++ = e;
            *kept++ = a;
        }
    }
    const float x = static_cast<float>( m_plan.opacity_function.evaluate() );
    // Checked before clamping, which would turn an infinity into 0 or 1 and hide it.
    checkNaNInf( x, SourceName, second_line );
    return ClampedOpacity( x );
}

// Leaves the member variables as an evaluation would, without evaluating, for a node whose numbers
// come from the cache. kept must hold two floats per opacity member.
void TransferFunctionSynthesizer::restoreOpacityVariables( const float* kept )
{
    // The writes of evaluateOpacity<true>, in its order.
    for ( TransferFunctionSlot& s : m_plan.opacity )
    {
        this->slotNode( s.range_node, s.range_name )->setValue( static_cast<double>( *kept++ ) );
        this->slotNode( s.node, *s.name )->setValue( static_cast<double>( *kept++ ) );
    }
}

// Runs the colour synthesis for one table byte and returns the resulting byte or NotFinite;
// int16_t leaves room for such marks beside 0 to 255. The member's variable is left holding the
// entry's quotient, which evaluateColor() relies on when a channel fails.
int16_t TransferFunctionSynthesizer::colorChannel( FuncParser::FunctionCore* node, const unsigned char entry )
{
    node->setValue( ChannelQuotients.value[entry] );
    const float x = static_cast<float>( m_plan.color_function.evaluate() );
    if ( !std::isfinite( x ) ) return NotFinite;
    return static_cast<int16_t>( ChannelByte( x ) );
}

// True when there is exactly one colour member and the synthesis reads nothing but its variable.
// The result then depends on a single byte, so the 256 entries of m_color_bytes can stand in for
// evaluation.
bool TransferFunctionSynthesizer::colorLookupUsable()
{
    if ( m_color_lookup == LookupNotUsable || m_plan.color.size() != 1 ) return false;
    TransferFunctionSlot& s = m_plan.color[0];
    FuncParser::FunctionCore* node = this->slotNode( s.node, *s.name );
    if ( m_color_lookup == LookupUnknown )
    {
        const FuncParser::FunctionCore* const reads[1] = { node };
        // Decided once per plan, as it depends only on the compiled function and the node.
        m_color_lookup = m_plan.color_function.readsOnly( reads, 1 ) ? LookupUsable : LookupNotUsable;
    }
    return m_color_lookup == LookupUsable;
}

bool TransferFunctionSynthesizer::colorBytesAllFinite()
{
    if ( m_color_bytes_finite != FiniteUnknown ) return m_color_bytes_finite == FiniteAll;
    // Set first to the answer that stays when the lookup cannot be used; the loop below also falls
    // back to it at a failing entry.
    m_color_bytes_finite = FiniteNotAll;
    if ( this->colorLookupUsable() )
    {
        // Evaluating the entries no colour has used yet changes only the member's variable, put back.
        FuncParser::FunctionCore* node = m_plan.color[0].node;
        const double value = node->value();
        m_color_bytes_finite = FiniteAll;
        for ( int entry = 0; entry < 256; ++entry )
        {
            int16_t& byte = m_color_bytes[entry];
            if ( byte == NotEvaluated ) byte = this->colorChannel( node, static_cast<unsigned char>( entry ) );
            if ( byte == NotFinite ) m_color_bytes_finite = FiniteNotAll;
        }
        node->setValue( value );
    }
    return m_color_bytes_finite == FiniteAll;
}

// Records the colour member ranges for the point already stored, for callers that do not need the
// colour. Once all 256 entries are known to be finite the synthesis is skipped, and only the range
// and the variable's final value are produced.
void TransferFunctionSynthesizer::cellColorRangesAtStoredPoint()
{
    this->plan();
    if ( m_color_bytes_finite != FiniteAll )
    {
        // The whole colour, until a first one has found every variable and decided the lookup.
        unsigned char discarded[3];
        this->evaluateColor<true>( discarded, 1039, 1077 );
        this->colorBytesAllFinite();
        return;
    }
    // No channel can fail, and only the last one's entry stays behind, in the member's variable.
    TransferFunctionSlot& s = m_plan.color[0];
    // s is the sole colour member: FiniteAll is reached only with a usable lookup, which has also
    // found s.node.
    const float e = this->memberValue<true>( s, 1039 );
    // Channel 2 is the last one evaluateColor() handles, so its quotient is what a full evaluation
    // leaves in the variable.
    const unsigned char blue = s.function->colorMap().channelAt( ClampedToMap( s, e ), 2 );
    s.node->setValue( ChannelQuotients.value[blue] );
}

// Looks up the colour of every member first, then derives red, green and blue in turn. With a
// usable lookup the bytes come from m_color_bytes, filled as entries turn up; otherwise the
// synthesis runs once per channel. rgb is written only after all three have succeeded, so a throw
// leaves it untouched.
template <bool Record>
void TransferFunctionSynthesizer::evaluateColor( unsigned char* rgb, const int first_line, const int second_line )
{
    unsigned char* table = m_color_table.data();
    for ( size_t t = 0; t < m_plan.color.size(); ++t )
    {
        TransferFunctionSlot& s = m_plan.color[t];
        s.function->colorMap().at( ClampedToMap( s, this->memberValue<Record>( s, first_line ) ), table + 3 * t );
    }
    // The channels stay in registers until rgb is written: bytes stored one by one and copied on as
    // wider words would stall on every particle.
    if ( this->colorLookupUsable() )
    {
        FuncParser::FunctionCore* node = m_plan.color[0].node;
        const auto channel = [&]( const unsigned char entry ) {
            int16_t& byte = m_color_bytes[entry];
            // Evaluated at the entry's first use and then kept as long as the plan lasts.
            if ( byte == NotEvaluated ) byte = this->colorChannel( node, entry );
            if ( byte == NotFinite )
            {
                // The variable as the channel that failed left it.
                this->colorChannel( node, entry );
                ThrowNaNInf( SourceName, second_line );
            }
            return static_cast<unsigned char>( byte );
        };
        const unsigned char red = channel( table[0] );
        const unsigned char green = channel( table[1] );
        const unsigned char blue = channel( table[2] );
        // The variable as the last channel leaves it.
        node->setValue( ChannelQuotients.value[table[2]] );
        rgb[0] = red;
        rgb[1] = green;
        rgb[2] = blue;
        return;
    }
    const auto channel = [&]( const int c ) {
        for ( size_t t = 0; t < m_plan.color.size(); ++t )
        {
            TransferFunctionSlot& s = m_plan.color[t];
            // The three runs share the same variables, so each member must be given this channel's
            // entry before the synthesis runs; byte 255 gives 1.0.
            this->slotNode( s.node, *s.name )->setValue( ChannelQuotients.value[table[3 * t + c]] );
        }
        const float x = static_cast<float>( m_plan.color_function.evaluate() );
        // Checked before the conversion to a byte, which a NaN must not reach; the result is the same.
        checkNaNInf( x, SourceName, second_line );
        return ChannelByte( x );
    };
    const unsigned char red = channel( 0 );
    const unsigned char green = channel( 1 );
    const unsigned char blue = channel( 2 );
    rgb[0] = red;
    rgb[1] = green;
    rgb[2] = blue;
}

// Opacity at a point in the cell from interpolated components, with no ranges recorded. plan()
// comes first because the two store steps write through its slots.
float TransferFunctionSynthesizer::opacityAtPoint( Cell& cell, const uint32_t index, const qiv::Vector3<float>& point )
{
    this->plan();
    this->storeCoordinates( point.x(), point.y(), point.z() );
    this->storeComponents<Interpolated>( cell, index, 0 );
    return this->evaluateOpacity<false>( 684, 706 );
}

// Uses the cell's averaged components instead of interpolated ones and records nothing either;
// point still supplies the coordinates.
float TransferFunctionSynthesizer::cellOpacity( Cell& cell, const uint32_t index, const qiv::Vector3<float>& point )
{
    this->plan();
    this->storeCoordinates( point.x(), point.y(), point.z() );
    this->storeComponents<Averaged>( cell, index, 0 );
    return this->evaluateOpacity<false>( 744, 765 );
}

// Like cellOpacity(), but the members' unclamped values also enter the pending ranges and the
// range variables.
float TransferFunctionSynthesizer::cellOpacityWithRange( Cell& cell, const uint32_t index,
                                                         const qiv::Vector3<float>& point )
{
    this->plan();
    this->storeCoordinates( point.x(), point.y(), point.z() );
    this->storeComponents<Averaged>( cell, index, 0 );
    return this->evaluateOpacity<true>( 814, 837 );
}

// cell supplies positions and components, while target receives the opacities as its scalars.
void TransferFunctionSynthesizer::nodeOpacities( Cell& cell, Cell& target, const uint32_t index )
{
    this->plan();
    // A target with more nodes than the source cell would read past the source's arrays.
    const uint64_t n = std::min( target.numberOfCellNodes(), cell.numberOfCellNodes() );
    this->nodeOpacityValues( cell, index, target.writableScalars(), n );
}

// Evaluates the first n nodes in order and records their ranges. The caller keeps n within the
// cell's nodes and the room at values.
void TransferFunctionSynthesizer::nodeOpacityValues( Cell& cell, const uint32_t index, float* values, const uint64_t n )
{
    this->plan();
    for ( uint64_t i = 0; i < n; ++i )
    {
        const qiv::Vector3<float>& p = cell.vertices()[i];
        this->storeCoordinates( p.x(), p.y(), p.z() );
        this->storeComponents<AtNode>( cell, index, i );
        values[i] = this->evaluateOpacity<true>( 878, 901 );
    }
}

// Reads the opacity of nodes already kept and evaluates only the others. ids holds the volume's
// node number for each of the n nodes. The definition must satisfy opacityDependsOnlyOnPoint(),
// because a node's numbers are reused in other cells.
void TransferFunctionSynthesizer::nodeOpacityValues( Cell& cell, const uint32_t index, float* values, const uint64_t n,
                                                     const uint32_t* ids, NodeOpacityCache& cache )
{
    this->plan();
    // A cache built for another number of members has a different stride from m_node_numbers, so
    // it is bypassed.
    if ( cache.numberOfMembers() != m_plan.opacity.size() )
    {
        this->nodeOpacityValues( cell, index, values, n );
        return;
    }
    // Without this, n - 1 would wrap to the largest uint64_t.
    if ( n == 0 ) return;
    // A kept node's values were recorded when it was kept; only the last node's variables are left
    // behind, so only there are the members' numbers read. The evaluations stay out of line: most
    // nodes are kept, and the loop over them stays a few instructions.
    const uint64_t last = n - 1;
    for ( uint64_t i = 0; i < last; ++i )
    {
        const float opacity = cache.opacity( ids[i] );
        values[i] = std::isnan( opacity ) ? this->keepNodeOpacity( cell, index, i, ids[i], cache ) : opacity;
    }
    float* numbers = m_node_numbers.data();
    // On a miss the evaluation itself leaves the variables as they should be. On a hit they are
    // written below in the same order: coordinates, components, then members.
    if ( !cache.find( ids[last], numbers ) )
    {
        values[last] = this->keepNodeOpacity( cell, index, last, ids[last], cache );
        return;
    }
    values[last] = numbers[0];
    const qiv::Vector3<float>& p = cell.vertices()[last];
    this->storeCoordinates( p.x(), p.y(), p.z() );
    this->storeComponents<AtNode>( cell, index, last );
    this->restoreOpacityVariables( numbers + 1 );
}

// Evaluates one node and enters it in the cache: node is its place in the cell, id its number in
// the volume.
__attribute__( ( noinline ) ) float TransferFunctionSynthesizer::keepNodeOpacity( Cell& cell, const uint32_t index,
                                                                               const uint64_t node, const uint32_t id,
                                                                               NodeOpacityCache& cache )
{
    float* numbers = m_node_numbers.data();
    const qiv::Vector3<float>& p = cell.vertices()[node];
    this->storeCoordinates( p.x(), p.y(), p.z() );
    this->storeComponents<AtNode>( cell, index, node );
    numbers[0] = this->evaluateOpacity<true>( 878, 901, numbers + 1 );
    // Reached only when the evaluation did not throw, so a node with a NaN or Inf is not kept.
    cache.keep( id, numbers );
    return numbers[0];
}

// Matches the number of opacity slots in plan() without building one, and so is the member count a
// NodeOpacityCache has to be built with.
size_t TransferFunctionSynthesizer::numberOfOpacityMembers() const
{
    size_t n = 0;
    for ( const auto& e : m_transfer_function_map_opacity ) n += m_opacity_variable_map.count( e.first );
    return n;
}

// Tells whether a node's opacity is the same in whichever cell it is evaluated. Each member's
// expression may read only point variables, and the synthesis may read the members as well; a read
// of something else, or a clash of names, gives false.
bool TransferFunctionSynthesizer::opacityDependsOnlyOnPoint() const
{
    // What an evaluation at a point sets before it reads anything: the coordinates and the components.
    const std::vector<std::string> point = this->pointVariableNames();
    const auto isPoint = [&]( const std::string& name ) {
        return std::find( point.begin(), point.end(), name ) != point.end();
    };
    std::vector<const FuncParser::FunctionCore*> reads = this->existingNodes( point );

    std::vector<std::string> members;
    for ( const auto& e : m_transfer_function_map_opacity )
    {
        if ( m_opacity_variable_map.count( e.first ) ) members.push_back( e.first );
    }
    for ( const std::string& name : members )
    {
        // A member that overwrites a point variable, or whose range name is another member's variable,
        // leaves values that depend on the order of the writes.
        const std::string range_name = name + OpacityRangeSuffix;
        if ( isPoint( name ) || isPoint( range_name ) ) return false;
        // Members t and t_var_o would clash, for example: recording the range of t overwrites the
        // variable that holds the other's opacity.
        if ( std::find( members.begin(), members.end(), range_name ) != members.end() ) return false;
        const auto expression = m_variable_function_map.find( m_opacity_variable_map.at( name ) );
        // An evaluation would add a tree through expressionNode(); this const method answers false
        // instead.
        if ( expression == m_variable_function_map.end() ) return false;
        if ( !FuncParser::CompiledFunction( expression->second ).readsOnly( reads.data(), reads.size() ) ) return false;
    }
    // The synthesis may also read the members, which the evaluation sets before it.
    for ( const FuncParser::FunctionCore* node : this->existingNodes( members ) ) reads.push_back( node );
    return FuncParser::CompiledFunction( m_opacity_function ).readsOnly( reads.data(), reads.size() );
}

// Takes the colour from the averaged components and records the colour ranges. Returns the rgb
// passed in, which must have room for 3 bytes.
unsigned char* TransferFunctionSynthesizer::cellColorWithRange( unsigned char* rgb, Cell& cell, const uint32_t index,
                                                                const qiv::Vector3<float>& point )
{
    this->plan();
    this->storeCoordinates( point.x(), point.y(), point.z() );
    this->storeComponents<Averaged>( cell, index, 0 );
    this->evaluateColor<true>( rgb, 1039, 1077 );
    return rgb;
}

// Uses interpolated components and records no ranges, as opacityAtPoint() does for opacity.
unsigned char* TransferFunctionSynthesizer::colorAtPoint( unsigned char* rgb, Cell& cell, const uint32_t index,
                                                          const qiv::Vector3<float>& point )
{
    this->plan();
    this->storeCoordinates( point.x(), point.y(), point.z() );
    this->storeComponents<Interpolated>( cell, index, 0 );
    this->evaluateColor<false>( rgb, 1127, 1165 );
    return rgb;
}

// Stores no point: the coordinates and components must still be those of an earlier call, such as
// cellOpacityWithRange() for the same cell and point.
unsigned char* TransferFunctionSynthesizer::cellColorWithRangeAtStoredPoint( unsigned char* rgb )
{
    this->plan();
    this->evaluateColor<true>( rgb, 1039, 1077 );
    return rgb;
}

// Relies on a stored point in the same way, for instance after opacityAtPoint(), and records
// nothing.
unsigned char* TransferFunctionSynthesizer::colorAtStoredPoint( unsigned char* rgb )
{
    this->plan();
    this->evaluateColor<false>( rgb, 1127, 1165 );
    return rgb;
}

// Reads what the members' variables hold now and evaluates nothing, so they must be up to date
// before the call.
void TransferFunctionSynthesizer::recordRanges( std::vector<TransferFunctionSlot>& slots )
{
    for ( TransferFunctionSlot& s : slots )
    {
        const float value = static_cast<float>( this->slotNode( s.variable_node, *s.variable )->value() );
        s.range.add( value );
    }
}

// Moves the slots' pending ranges into m_variable_range and resets them, so a second call adds
// nothing. Without a valid plan there are no slots to read.
void TransferFunctionSynthesizer::flushRanges() const
{
    if ( !m_plan_valid ) return;
    for ( const std::vector<TransferFunctionSlot>* slots : { &m_plan.opacity, &m_plan.color } )
    {
        for ( const TransferFunctionSlot& s : *slots )
        {
            PendingRange& p = s.range;
            if ( !p.any ) continue;
            if ( m_variable_range.minimum().find( s.range_name ) == m_variable_range.minimum().end() )
            {
                // The first value creates the entry; a name that already has a range is only
                // widened by the minimum and maximum below.
                m_variable_range.update( s.range_name, p.first );
            }
            if ( p.number )
            {
                m_variable_range.update( s.range_name, p.min );
                m_variable_range.update( s.range_name, p.max );
            }
            p = PendingRange();
        }
    }
}

void TransferFunctionSynthesizer::evaluateVariableExpressions()
{
    // The compiled list is rebuilt for a new plan and also when the map has grown, which
    // expressionNode() can cause while a plan is in use.
    if ( !m_stored_expressions_valid || m_stored_expressions_of != m_variable_function_map.size() )
    {
        m_stored_expressions.clear();
        for ( const auto& e : m_variable_function_map )
        {
            m_stored_expressions.push_back( StoredExpression{ this->variableNode( e.first ), FuncParser::CompiledFunction( e.second ) } );
        }
        m_stored_expressions_of = m_variable_function_map.size();
        m_stored_expressions_valid = true;
    }
    // Stored at once: a later expression that names an earlier one sees its new value.
    for ( const StoredExpression& e : m_stored_expressions ) e.target->setValue( e.expression.evaluate() );
}

// For each node this stores the position and components, evaluates the expressions and records the
// members' variables. Each step reads what the one before it left in the variables, so the order
// is fixed.
void TransferFunctionSynthesizer::accumulateNodeRanges( Cell& cell, const uint32_t index, const uint64_t nnodes )
{
    this->plan();
    const uint64_t n = std::min( nnodes, cell.numberOfCellNodes() );
    for ( uint64_t i = 0; i < n; ++i )
    {
        const qiv::Vector3<float>& p = cell.vertices()[i];
        this->storeCoordinates( p.x(), p.y(), p.z() );
        this->storeComponents<AtNode>( cell, index, i );
        this->evaluateVariableExpressions();
        this->recordRanges( m_plan.opacity );
        this->recordRanges( m_plan.color );
    }
}

// Skips nodes already marked, except the last: of 4 nodes, the first 3 may be skipped and the
// fourth is evaluated in any case. This needs a definition that satisfies
// nodeRangesDependOnlyOnPoint().
void TransferFunctionSynthesizer::accumulateNodeRanges( Cell& cell, const uint32_t index, const uint64_t nnodes,
                                                        const uint32_t* ids, NodeMarks& marks )
{
    this->plan();
    const uint64_t n = std::min( nnodes, cell.numberOfCellNodes() );
    for ( uint64_t i = 0; i < n; ++i )
    {
        // Its values are recorded already; the last node leaves the variables behind.
        if ( i + 1 < n && marks.marked( ids[i] ) ) continue;
        const qiv::Vector3<float>& p = cell.vertices()[i];
        this->storeCoordinates( p.x(), p.y(), p.z() );
        this->storeComponents<AtNode>( cell, index, i );
        this->evaluateVariableExpressions();
        this->recordRanges( m_plan.opacity );
        this->recordRanges( m_plan.color );
        // Marked only now, so that a mark stands for values already recorded.
        marks.mark( ids[i] );
    }
}

// The variables written for a new point before anything is evaluated; both tests for dependence on
// the point alone start from this list.
std::vector<std::string> TransferFunctionSynthesizer::pointVariableNames() const
{
    std::vector<std::string> names( CoordinateName, CoordinateName + 3 );
    for ( const auto& e : m_component_variable_map ) names.push_back( e.first );
    return names;
}

std::vector<const FuncParser::FunctionCore*> TransferFunctionSynthesizer::existingNodes(
    const std::vector<std::string>& names ) const
{
    std::vector<const FuncParser::FunctionCore*> nodes;
    for ( const std::string& name : names )
    {
        const auto i = m_variable_map.find( name );
        // A name without a variable gives nullptr, so the result lines up with names; unlike
        // variableNode(), this creates nothing.
        nodes.push_back( i == m_variable_map.end() ? nullptr : i->second.core() );
    }
    return nodes;
}

// Tells whether the values recorded at a node are the same in each cell that contains it, which
// the NodeMarks overload of accumulateNodeRanges() depends on. An expression that reads anything
// but point variables gives false.
bool TransferFunctionSynthesizer::nodeRangesDependOnlyOnPoint() const
{
    const std::vector<std::string> point = this->pointVariableNames();
    const std::vector<const FuncParser::FunctionCore*> reads = this->existingNodes( point );
    for ( const auto& e : m_variable_function_map )
    {
        // An expression stored in a point variable changes what the later ones read.
        if ( std::find( point.begin(), point.end(), e.first ) != point.end() ) return false;
        if ( !FuncParser::CompiledFunction( e.second ).readsOnly( reads.data(), reads.size() ) ) return false;
    }
    // A member's variable that no expression sets holds what an earlier evaluation left.
    for ( const auto* members : { &m_opacity_variable_map, &m_color_variable_map } )
    {
        for ( const auto& e : *members )
        {
            if ( !m_variable_function_map.count( e.second ) ) return false;
        }
    }
    return true;
}

// Stores the position of the cell's first node but neither components nor expressions, so apart
// from the coordinates the recorded values are those that earlier calls left in the variables.
void TransferFunctionSynthesizer::accumulateRanges( Cell& cell )
{
    this->plan();
    const qiv::Vector3<float>& p = cell.vertices()[0];
    this->storeCoordinates( p.x(), p.y(), p.z() );
    this->recordRanges( m_plan.opacity );
    this->recordRanges( m_plan.color );
}
