#include "server/function/ExtendedTransferFunction.h"

#include "server/function/Function.h"
#include "server/function/FunctionParser.h"

#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"

#include <cfloat>
#include <climits>
#include <vector>

namespace
{

// Syntax faults are not reported here: whatever tree the expression rule gives is sampled, and
// text after the first complete expression is ignored.
FuncParser::Function ParseLoosely( const std::string& text, const std::vector<FuncParser::Function>& variables )
{
    const int32_t size = text.size() < static_cast<size_t>( INT32_MAX ) ? static_cast<int32_t>( text.size() + 1 )
                                                                         : INT32_MAX;
    FuncParser::FunctionParser parser( text, size );
    FuncParser::Function tree;
    parser.parseExpression( tree, variables );
    parser.nextToken( variables );
    return tree;
}

} // end of namespace

ExtendedTransferFunction::ExtendedTransferFunction():
    glim::TransferFunction( 256 ),
    TransferFunctionExpressions( 0.0f, 0.0f, 0.0f, 0.0f ),
    m_resolution( 0 )
{
}

ExtendedTransferFunction::ExtendedTransferFunction( const std::string& red, const std::string& green,
                                                    const std::string& blue, const std::string& opacity, uint64_t n,
                                                    float min, float max ):
    glim::TransferFunction( n ),
    TransferFunctionExpressions( 0.0f, 0.0f, 0.0f, 0.0f ),
    m_resolution( 0 )
{
    qiv::ColorMap color_map( n, min, max );
    qiv::OpacityMap opacity_map( n, min, max );

    FuncParser::Function x( 0.0 );
    x.setName( "x" );
    const std::vector<FuncParser::Function> variables( 1, x );

    const FuncParser::Function r = ParseLoosely( red, variables );
    const FuncParser::Function g = ParseLoosely( green, variables );
    const FuncParser::Function b = ParseLoosely( blue, variables );
    const FuncParser::Function a = ParseLoosely( opacity, variables );

    // One sample needs no step; forming it would divide by zero.
    const float step = n > 1 ? ( max - min ) / static_cast<float>( n - 1 ) : 0.0f;
    // Accumulated in single precision, as the maps place their table positions.
    float position = min;
    for ( uint64_t i = 0; i < n; ++i )
    {
        x.setValue( static_cast<double>( position ) );
        const unsigned char red_value = ChannelValue( r->evaluate() );
        const unsigned char green_value = ChannelValue( g->evaluate() );
        const unsigned char blue_value = ChannelValue( b->evaluate() );
        const float opacity_value = OpacityValue( a->evaluate() );
        color_map.addPoint( position, red_value, green_value, blue_value );
        opacity_map.addPoint( position, opacity_value );
        position = position + step;
    }

    color_map.create();
    opacity_map.create();
    this->setColorMap( color_map );
    this->setOpacityMap( opacity_map );
}

ExtendedTransferFunction::~ExtendedTransferFunction()
{
}

unsigned char ExtendedTransferFunction::ChannelValue( double value )
{
    // [-2^63, 2^63) is where truncation fits a signed 64-bit integer; NaN fails both tests.
    if ( !( value >= -9223372036854775808.0 && value < 9223372036854775808.0 ) ) return 0;
    const int64_t truncated = static_cast<int64_t>( value );
    return static_cast<unsigned char>( static_cast<uint64_t>( truncated ) & 0xFFu );
}

float ExtendedTransferFunction::OpacityValue( double value )
{
    // Beyond the float range the opacity map clamps anyway; only the sign matters there.
    if ( value > static_cast<double>( FLT_MAX ) ) return FLT_MAX;
    if ( value < -static_cast<double>( FLT_MAX ) ) return -FLT_MAX;
    return static_cast<float>( value );
}
