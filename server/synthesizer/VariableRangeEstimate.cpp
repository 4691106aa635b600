#include "server/synthesizer/VariableRangeEstimate.h"

#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "server/data/FilterInformationList.h"

#include <cfloat>
#include <cmath>

namespace
{

// An expression's double as the float the variables are set to; values beyond the float range
// become infinite as the hardware rounding would make them, never an undefined conversion.
float NarrowToFloat( double v )
{
    if ( std::isnan( v ) || std::fabs( v ) <= FLT_MAX )
    {
        return static_cast<float>( v );
    }
    const double limit = static_cast<double>( FLT_MAX ) + std::ldexp( 1.0, 103 );
    const float magnitude = std::fabs( v ) < limit ? FLT_MAX : HUGE_VALF;
    return v < 0 ? -magnitude : magnitude;
}

void SetCorner( TransferFunctionSynthesizer& copy, const FilterInformationList& list,
                const TransferFunctionSynthesizer& source, bool upper )
{
    const float* corner = upper ? list.maxCoord() : list.minCoord();
    for ( int i = 0; i < 3; ++i )
    {
        copy.setVariableValue( TransferFunctionSynthesizer::CoordinateName[i], corner[i] );
    }
    // Only components the data set has: a component variable without a range keeps its 0.
    const auto& ranges = list.componentRanges();
    for ( const auto& entry : source.componentVariableMap() )
    {
        if ( entry.second < ranges.size() )
        {
            const auto& range = ranges[static_cast<size_t>( entry.second )];
            copy.setVariableValue( entry.first, upper ? range.second : range.first );
        }
    }
    // In name order: an expression sees another's new value only when that name sorts earlier.
    for ( const auto& entry : copy.variableFunctionMap() )
    {
        copy.setVariableValue( entry.first, NarrowToFloat( entry.second->evaluate() ) );
    }
}

void Record( VariableRange& range, const TransferFunctionSynthesizer::TransferFunctionMap& functions,
             const TransferFunctionSynthesizer::NameMap& variables, const char* suffix,
             const TransferFunctionSynthesizer& low, const TransferFunctionSynthesizer& high )
{
    for ( const auto& entry : functions )
    {
        const auto variable = variables.find( entry.first );
        if ( variable == variables.end() )
        {
            continue;
        }
        const std::string name = entry.first + suffix;
        range.update( name, low.variableValue( variable->second ) );
        range.update( name, high.variableValue( variable->second ) );
    }
}

} // end of namespace

VariableRangeEstimate::VariableRangeEstimate( const FilterInformationList& list,
                                              const TransferFunctionSynthesizer& synthesizer )
{
    TransferFunctionSynthesizer low( &synthesizer );
    TransferFunctionSynthesizer high( &synthesizer );
    SetCorner( low, list, synthesizer, false );
    SetCorner( high, list, synthesizer, true );
    Record( *this, synthesizer.transferFunctionMapColor(), synthesizer.colorVariableMap(), "_var_c", low, high );
    Record( *this, synthesizer.transferFunctionMapOpacity(), synthesizer.opacityVariableMap(), "_var_o", low,
            high );
}

VariableRangeEstimate::~VariableRangeEstimate()
{
}
