/*
 * Keeps one transfer-function definition (named functions, variable expressions, and a colour and
 * an opacity synthesis string) and builds synthesizers from it. The constructor fills in defaults;
 * a parameter file or a request then replaces the definition as a whole, and setRange overwrites
 * the ranges of the functions held at that moment. Component variables are kept apart and survive
 * such a replacement. createSynthesizer resolves the lists into name-keyed maps through
 * synthesisMaps and gives them, with the component variables, to a new object. The setters do not
 * touch a synthesizer already made, so a change shows only in the next one created.
 */
#include "server/synthesizer/TransferFunctionSynthesizerCreator.h"

#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "server/protocol/ClientMessage.h"
#include "server/data/FilterInformationFile.h"
#include "server/app/ParameterFileReader.h"

#include "server/function/ExtendedTransferFunction.h"
#include "server/function/ExtendedTransferFunctionParameter.h"

#include "core/utility/Message.h"
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <cstdlib>

namespace
{

// Reads one entry as the table's scanf conversion would; false when no number starts there.
bool ReadColorNumber( const std::string& text, std::string::size_type cursor, unsigned char& value )
{
    const char* begin = text.c_str() + cursor;
    char* end = nullptr;
    // strtoll saturates where "%d" would be undefined; the low 8 bits are what the table keeps.
    const long long v = std::strtoll( begin, &end, 10 );
    // Nothing was consumed: the field is empty, holds other text, or the cursor stands at the
    // terminating null after a final comma.
    if ( end == begin )
    {
        return false;
    }
    // Going through the unsigned type makes the wrap well defined for negative input too: 300 is
    // kept as 44, and -1 as 255.
    value = static_cast<unsigned char>( static_cast<unsigned long long>( v ) & 0xFFu );
    return true;
}

// Same contract as ReadColorNumber: value is written only on success. The number is kept as strtof
// gives it, with no clamping to an opacity range.
bool ReadOpacityNumber( const std::string& text, std::string::size_type cursor, float& value )
{
    const char* begin = text.c_str() + cursor;
    char* end = nullptr;
    const float v = std::strtof( begin, &end );
    if ( end == begin )
    {
        return false;
    }
    value = v;
    return true;
}

// Fills a table of exactly the requested length, however many fields the text has; surplus fields
// are ignored. With 5 byte entries, "10,,300" gives 10, 10, 44, 44, 44: the empty field repeats
// 10, 300 keeps its low 8 bits, and the text's end repeats 44.
template <typename T, typename ReadNumber>
qiv::ValueArray<T> ReadTable( const std::string& text, uint64_t entries, ReadNumber read_number )
{
    qiv::ValueArray<T> table( entries );
    T* data = table.data();
    T previous = T( 0 );
    std::string::size_type cursor = 0;
    uint64_t i = 0;
    for ( ; i < entries; ++i )
    {
        // A field without a number leaves the previous entry's value.
        T value = previous;
        // The result can be ignored because the reader leaves value alone on failure, so it still
        // holds the previous entry.
        read_number( text, cursor, value );
        data[i] = value;
        previous = value;
        if ( i + 1 == entries )
        {
            break;
        }
        // Never look past the text: without a further comma the remaining entries repeat the last.
        const std::string::size_type comma = text.find( ',', cursor );
        if ( comma == std::string::npos )
        {
            // Entry i is already stored, so the fill below starts at the one after it.
            ++i;
            break;
        }
        cursor = comma + 1;
    }
    // After a full read, i still points at the last entry, and this loop merely writes the same
    // value there again.
    for ( ; i < entries; ++i )
    {
        data[i] = previous;
    }
    return table;
}

// A name recorded with an empty variable counts as having none, which lets a later definition of
// that name take the place over.
bool HasVariable( const TransferFunctionSynthesizerCreator::NameMap& variables, const std::string& name )
{
    const auto found = variables.find( name );
    return found != variables.end() && !found->second.empty();
}

// A table function's maps, both looked up over [min, max].
glim::TransferFunction LookedUpOver( const glim::TransferFunction& f, float min, float max )
{
    // The ranges are set on a copy because one definition may need two different ones: its colour
    // range for the colour map and its opacity range for the opacity map.
    glim::TransferFunction copy( f );
    copy.colorMap().setRange( min, max );
    copy.opacityMap().setRange( min, max );
    return copy;
}

} // end of namespace

// The defaults are usable without further input: one colour and one opacity table function, both
// driven by the first component, q1. No synthesizer exists until createSynthesizer is called.
TransferFunctionSynthesizerCreator::TransferFunctionSynthesizerCreator(): m_synthesizer( nullptr )
{
    NamedTransferFunction color;
    color.setName( "C1" );
    color.setKind( NamedTransferFunction::TableKind );
    color.setColorVariable( "_C1_var_c" );
    m_transfer_functions.push_back( color );

    NamedTransferFunction opacity;
    opacity.setName( "O1" );
    opacity.setKind( NamedTransferFunction::TableKind );
    opacity.setOpacityVariable( "_O1_var_o" );
    m_transfer_functions.push_back( opacity );

    // The names on the left must match the variables given to C1 and O1 above, since that is the
    // only link between a function and its expression.
    m_variable_expressions.push_back( VariableExpression( "_C1_var_c", "q1" ) );
    m_variable_expressions.push_back( VariableExpression( "_O1_var_o", "q1" ) );
    m_color_synthesis = "C1";
    m_opacity_synthesis = "O1";
}

TransferFunctionSynthesizerCreator::~TransferFunctionSynthesizerCreator()
{
}

// Names count from 1 and indices from 0: for n = 3 the map is q1 to 0, q2 to 1, q3 to 2. Zero or a
// negative n leaves it empty.
void TransferFunctionSynthesizerCreator::setNumberOfComponents( int32_t n )
{
    m_component_variables.clear();
    for ( int32_t k = 1; k <= n; ++k )
    {
        m_component_variables["q" + std::to_string( k )] = static_cast<uint64_t>( k - 1 );
    }
}

void TransferFunctionSynthesizerCreator::setNumberOfComponents( const FilterInformationFile& file )
{
    this->setNumberOfComponents( file.componentCount() );
}

void TransferFunctionSynthesizerCreator::setParameterFile( const ParameterFileReader& reader )
{
    this->readParameterFile( reader );
}

void TransferFunctionSynthesizerCreator::setRequest( const ClientMessage& request )
{
    this->readRequest( request.transferFunctions(), request.variableExpressions(), request.colorSynthesis(),
                       request.opacitySynthesis() );
}

void TransferFunctionSynthesizerCreator::setRequest(
    const std::vector<NamedTransferFunctionParameter>& transfer_functions,
    const VariableExpressionList& variable_expressions, const std::string& color_synthesis,
    const std::string& opacity_synthesis )
{
    this->readRequest( transfer_functions, variable_expressions, color_synthesis, opacity_synthesis );
}

// Acts only on the functions held now. A parameter file or request read later brings its own
// ranges, so call this after them if the given range is to win.
void TransferFunctionSynthesizerCreator::setRange( float min, float max )
{
    for ( NamedTransferFunction& f : m_transfer_functions )
    {
        f.setColorRange( min, max );
        f.setOpacityRange( min, max );
    }
}

uint64_t TransferFunctionSynthesizerCreator::BoundedResolution( int64_t resolution, const std::string& name )
{
    if ( ExtendedTransferFunctionParameter::IsValidResolution( resolution ) )
    {
        return static_cast<uint64_t>( resolution );
    }
    // The value is already known to be out of bounds, so one comparison tells which bound is
    // nearer.
    const int64_t bounded = resolution < ExtendedTransferFunctionParameter::MinResolution
                                ? ExtendedTransferFunctionParameter::MinResolution
                                : ExtendedTransferFunctionParameter::MaxResolution;
    QIV_ERROR( "Resolution %lld of transfer function '%s' is outside [%d, %d]; %lld is used.",
               static_cast<long long>( resolution ), name.c_str(),
               static_cast<int>( ExtendedTransferFunctionParameter::MinResolution ),
               static_cast<int>( ExtendedTransferFunctionParameter::MaxResolution ),
               static_cast<long long>( bounded ) );
    return static_cast<uint64_t>( bounded );
}

// DefinitionKey( 7, "MIN_C" ) gives "TF_NAME7_MIN_C".
std::string TransferFunctionSynthesizerCreator::DefinitionKey( int n, const char* suffix )
{
    return "TF_NAME" + std::to_string( n ) + "_" + suffix;
}

// entries counts single bytes, not colours: a map of r colours needs 3 * r of them.
qiv::ValueArray<unsigned char> TransferFunctionSynthesizerCreator::ReadColorTable( const std::string& text,
                                                                                  uint64_t entries )
{
    return ReadTable<unsigned char>( text, entries, ReadColorNumber );
}

qiv::ValueArray<float> TransferFunctionSynthesizerCreator::ReadOpacityTable( const std::string& text,
                                                                            uint64_t entries )
{
    return ReadTable<float>( text, entries, ReadOpacityNumber );
}

// Either replaces the whole definition or leaves it as it was: the checks that can refuse the file
// all come before the first member is changed.
void TransferFunctionSynthesizerCreator::readParameterFile( const ParameterFileReader& reader )
{
    // Without the three keys the file defines nothing, and the earlier definitions (the defaults in
    // batch mode) stay, so the synthesizer built next still names transfer functions it has.
    if ( !reader.isSet( "TF_RESOLUTION" ) || !reader.isSet( "TF_SYNTH_C" ) || !reader.isSet( "TF_SYNTH_O" ) )
    {
        return;
    }
    const int resolution = reader.getInt( "TF_RESOLUTION" );
    // A bad resolution refuses the file rather than being clamped as in BoundedResolution, because
    // it also fixes how many entries are read from each table.
    if ( !ExtendedTransferFunctionParameter::IsValidResolution( resolution ) )
    {
        QIV_ERROR( "TF_RESOLUTION %d is outside [%d, %d]; the parameter file's transfer functions are ignored.",
                   resolution, static_cast<int>( ExtendedTransferFunctionParameter::MinResolution ),
                   static_cast<int>( ExtendedTransferFunctionParameter::MaxResolution ) );
        return;
    }
    const uint64_t r = static_cast<uint64_t>( resolution );

    // From here on the old definition is gone. If no numbered definition turns out complete, both
    // lists stay empty while the synthesis strings are still the file's.
    m_transfer_functions.clear();
    m_variable_expressions.clear();
    m_color_synthesis = reader.getString( "TF_SYNTH_C" );
    m_opacity_synthesis = reader.getString( "TF_SYNTH_O" );

    // The order matters, as the keys are read by index below: name, minimum, maximum, variable
    // expression, table.
    static const char* const ColorSuffixes[] = { "C", "MIN_C", "MAX_C", "VAR_C", "TABLE_C" };
    static const char* const OpacitySuffixes[] = { "O", "MIN_O", "MAX_O", "VAR_O", "TABLE_O" };

    // Colour definitions are all appended before the opacity ones. synthesisMaps handles entries
    // in list order, so for a shared name the opacity definition is the later one.
    for ( int pass = 0; pass < 2; ++pass )
    {
        const bool color = pass == 0;
        const char* const* suffixes = color ? ColorSuffixes : OpacitySuffixes;
        for ( int n = 1; n <= MaxDefinitionNumber; ++n )
        {
            // A definition counts only when all five of its keys are set; the check stops at the
            // first one absent.
            bool complete = true;
            for ( int s = 0; s < 5 && complete; ++s )
            {
                complete = reader.isSet( DefinitionKey( n, suffixes[s] ) );
            }
            if ( !complete )
            {
                // Numbers may have gaps, so the search goes on to the next one instead of ending
                // here.
                continue;
            }
            const std::string name = reader.getString( DefinitionKey( n, suffixes[0] ) );
            const float min = reader.getFloat( DefinitionKey( n, suffixes[1] ) );
            const float max = reader.getFloat( DefinitionKey( n, suffixes[2] ) );
            // Despite its key, this value is expression text; the variable it is assigned to gets
            // a generated name below.
            const std::string expression = reader.getString( DefinitionKey( n, suffixes[3] ) );
            const std::string table = reader.getString( DefinitionKey( n, suffixes[4] ) );

            NamedTransferFunction f;
            // The maps' size: the field of the same name in the derived class is set below.
            f.glim::TransferFunction::setResolution( r );
            f.setName( name );
            f.setResolution( resolution );
            // Built from the number and the side, not from the file's name, so it is unique even
            // when definitions share a name: number 3 gives "_F3_VAR_C" for colour and "_F3_VAR_O"
            // for opacity.
            const std::string variable = "_F" + std::to_string( n ) + ( color ? "_VAR_C" : "_VAR_O" );
            if ( color )
            {
                f.setColorRange( min, max );
                // Three bytes per colour: a resolution of 256 reads 768 entries, where the opacity
                // table below reads 256.
                qiv::ColorMap map( ReadColorTable( table, 3 * r ) );
                map.setResolution( r );
                map.setRange( min, max );
                f.setColorMap( map );
                f.setColorVariable( variable );
                // The empty name marks the side this definition does not supply; synthesisMaps
                // relies on it to keep a same-named opacity definition.
                f.setOpacityVariable( "" );
            }
            else
            {
                f.setOpacityRange( min, max );
                qiv::OpacityMap map( ReadOpacityTable( table, r ) );
                map.setResolution( r );
                map.setRange( min, max );
                f.setOpacityMap( map );
                f.setOpacityVariable( variable );
                f.setColorVariable( "" );
            }
            f.setKind( NamedTransferFunction::TableKind );
            m_transfer_functions.push_back( f );
            // Pairs the generated variable with the file's expression. Both lists grow together,
            // one expression for each function.
            m_variable_expressions.push_back( VariableExpression( variable, expression ) );
        }
    }
}

// Replaces functions, expressions and synthesis strings together, even with empty lists. The new
// state is built completely in locals before a member changes.
void TransferFunctionSynthesizerCreator::readRequest(
    const std::vector<NamedTransferFunctionParameter>& transfer_functions,
    const VariableExpressionList& variable_expressions, const std::string& color_synthesis,
    const std::string& opacity_synthesis )
{
    // Copies first: the arguments may be this creator's own lists.
    TransferFunctionList functions;
    for ( const NamedTransferFunctionParameter& p : transfer_functions )
    {
        NamedTransferFunction f;
        f.setName( p.name() );
        f.setColorVariable( p.colorVariable() );
        f.setColorRange( p.colorMin(), p.colorMax() );
        f.setOpacityVariable( p.opacityVariable() );
        f.setOpacityRange( p.opacityMin(), p.opacityMax() );
        f.setResolution( p.resolution() );
        f.setRedExpression( p.redExpression() );
        f.setGreenExpression( p.greenExpression() );
        f.setBlueExpression( p.blueExpression() );
        f.setOpacityExpression( p.opacityExpression() );
        f.setColorMap( p.colorMap() );
        f.setOpacityMap( p.opacityMap() );
        // An unknown kind is treated as an expression. It has to be settled here, because
        // synthesisMaps takes whatever is not ExpressionKind for a table.
        const int32_t kind = p.kind();
        f.setKind( kind == NamedTransferFunction::ExpressionKind || kind == NamedTransferFunction::TableKind
                       ? kind
                       : NamedTransferFunction::ExpressionKind );
        functions.push_back( f );
    }
    VariableExpressionList expressions( variable_expressions.begin(), variable_expressions.end() );
    // The strings are copied for the same reason: assigning one member first could otherwise
    // change the text the other argument refers to.
    const std::string color = color_synthesis;
    const std::string opacity = opacity_synthesis;

    // The swap leaves the old lists in the locals, which release them on return.
    m_transfer_functions.swap( functions );
    m_variable_expressions.swap( expressions );
    m_color_synthesis = color;
    m_opacity_synthesis = opacity;
}

// Walks the definitions in list order and decides for colour and opacity separately whether each
// one takes the name's place. Works on copies only, so the stored definition is unchanged and can
// be resolved again.
TransferFunctionSynthesizerCreator::SynthesisMaps TransferFunctionSynthesizerCreator::synthesisMaps() const
{
    SynthesisMaps maps;
    for ( const NamedTransferFunction& f : m_transfer_functions )
    {
        const std::string& name = f.name();
        // A definition without a colour (opacity) variable has no colour (opacity) of its own: it
        // does not replace that side of a same-named definition that has one, so a parameter file's
        // colour and opacity definitions may share a name and each keeps its table.
        const bool color_side = !f.colorVariable().empty() || !HasVariable( maps.colorVariables, name );
        // Example: colour definition A (variable "_F1_VAR_C") comes first and fills both sides,
        // its opacity variable being empty. Opacity definition A ("_F1_VAR_O") follows: it may not
        // replace the colour side, which has a variable, but does replace the opacity side, which
        // has none. Each table ends up on its own side.
        const bool opacity_side = !f.opacityVariable().empty() || !HasVariable( maps.opacityVariables, name );
        if ( f.kind() == NamedTransferFunction::ExpressionKind )
        {
            // Only expression functions are bounded here, since their resolution sets how many
            // samples are computed; table functions already carry their data.
            const uint64_t n = BoundedResolution( static_cast<int64_t>( f.resolution() ), name );
            if ( color_side )
            {
                // The same four expressions are evaluated for each side, here over the colour
                // range and below over the opacity range, because the two ranges may differ.
                const ExtendedTransferFunction color( f.redExpression(), f.greenExpression(), f.blueExpression(),
                                                      f.opacityExpression(), n, f.colorMin(), f.colorMax() );
                maps.color.insert_or_assign( name, glim::TransferFunction( color ) );
            }
            if ( opacity_side )
            {
                const ExtendedTransferFunction opacity( f.redExpression(), f.greenExpression(), f.blueExpression(),
                                                        f.opacityExpression(), n, f.opacityMin(), f.opacityMax() );
                maps.opacity.insert_or_assign( name, glim::TransferFunction( opacity ) );
            }
        }
        else
        {
            // Only the range over which the tables are looked up changes; the tables stay shared.
            if ( color_side ) maps.color.insert_or_assign( name, LookedUpOver( f, f.colorMin(), f.colorMax() ) );
            if ( opacity_side )
                maps.opacity.insert_or_assign( name, LookedUpOver( f, f.opacityMin(), f.opacityMax() ) );
        }
        // Recorded under the same condition as the map, so a function and its variable come from
        // the same definition. The conditions above must be worked out before these writes, as
        // they read the same maps.
        if ( color_side ) maps.colorVariables[name] = f.colorVariable();
        if ( opacity_side ) maps.opacityVariables[name] = f.opacityVariable();
    }
    for ( const VariableExpression& e : m_variable_expressions )
    {
        // When a variable occurs twice, the later expression wins.
        maps.expressions[e.first] = e.second;
    }
    return maps;
}

TransferFunctionSynthesizer* TransferFunctionSynthesizerCreator::createSynthesizer()
{
    // The previous synthesizer belongs to whoever asked for it.
    m_synthesizer = new TransferFunctionSynthesizer();
    // m_synthesizer must already point at the new object, because setupSynthesizer fills whatever
    // it points to.
    m_synthesizer->clear();
    this->setupSynthesizer();
    // The component variables are set before unused variables are removed and the synthesizer is
    // initialised, so both steps see the full definition.
    m_synthesizer->setComponentVariables( m_component_variables );
    m_synthesizer->removeUnusedVariables();
    m_synthesizer->initialize();
    // The member keeps the same pointer without owning it, so synthesizer() is usable only until
    // the caller deletes the object.
    return m_synthesizer;
}

// Needs a non-null m_synthesizer, so call it only from createSynthesizer. Component variables are
// not part of it.
void TransferFunctionSynthesizerCreator::setupSynthesizer()
{
    const SynthesisMaps maps = this->synthesisMaps();
    m_synthesizer->setTransferFunctionMapColor( maps.color );
    m_synthesizer->setTransferFunctionMapOpacity( maps.opacity );
    m_synthesizer->setColorVariableNames( maps.colorVariables );
    m_synthesizer->setOpacityVariableNames( maps.opacityVariables );
    m_synthesizer->setVariableExpressions( maps.expressions );
    m_synthesizer->setColorTransferFunctionSynthesis( m_color_synthesis );
    m_synthesizer->setOpacityTransferFunctionSynthesis( m_opacity_synthesis );
}
