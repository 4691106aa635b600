/*
 * Holds the viewer-side transfer function: it compares two of them, checks a requested resolution
 * and takes over ready-made tables. Equality runs from the cheap scalar fields to the table
 * contents, and the first difference ends it. Nothing here samples the expression texts.
 */
#include "server/function/ExtendedTransferFunctionParameter.h"

#include "core/utility/Message.h"

#include <cstring>

ExtendedTransferFunctionParameter::ExtendedTransferFunctionParameter():
    qiv::TransferFunction( 256 ),
    TransferFunctionExpressions( 0.0f, 1.0f, 0.0f, 1.0f ),
    m_resolution( 256 )
{
}

ExtendedTransferFunctionParameter::~ExtendedTransferFunctionParameter()
{
}

bool ExtendedTransferFunctionParameter::operator==( const ExtendedTransferFunctionParameter& other ) const
{
    if ( m_resolution != other.m_resolution ) return false;
    // Written as a negated equality so that a NaN bound counts as a difference; such an object
    // does not even equal itself.
    if ( !( m_color_min == other.m_color_min && m_color_max == other.m_color_max ) ) return false;
    if ( !( m_opacity_min == other.m_opacity_min && m_opacity_max == other.m_opacity_max ) ) return false;

    const qiv::ValueArray<unsigned char>& c0 = m_color_map.table();
    const qiv::ValueArray<unsigned char>& c1 = other.m_color_map.table();
    if ( c0.size() != c1.size() ) return false;
    // Elements are single bytes, so size() is also the byte count memcmp needs.
    if ( c0.size() > 0 && std::memcmp( c0.data(), c1.data(), c0.size() ) != 0 ) return false;

    const qiv::ValueArray<float>& o0 = m_opacity_map.table();
    const qiv::ValueArray<float>& o1 = other.m_opacity_map.table();
    if ( o0.size() != o1.size() ) return false;
    for ( uint64_t i = 0; i < o0.size(); ++i )
    {
        // As numbers: a NaN entry never compares equal.
        if ( !( o0[i] == o1[i] ) ) return false;
    }
    return true;
}

bool ExtendedTransferFunctionParameter::IsValidResolution( int64_t resolution )
{
    return resolution >= MinResolution && resolution <= MaxResolution;
}

bool ExtendedTransferFunctionParameter::setResolution( int64_t resolution )
{
    // Tested at 64 bits, before the narrowing below: 4294967298 would become 2 as an int32_t and
    // pass.
    if ( !IsValidResolution( resolution ) )
    {
        QIV_ERROR( "Transfer function resolution %lld is out of range [%d, %d].", static_cast<long long>( resolution ),
                   static_cast<int>( MinResolution ), static_cast<int>( MaxResolution ) );
        return false;
    }
    m_resolution = static_cast<int32_t>( resolution );
    return true;
}

void ExtendedTransferFunctionParameter::setTables(
    uint64_t n, float min, float max, const unsigned char* colors, const float* opacities )
{
    // Only the maps change; m_resolution keeps its value, whatever n is.
    m_color_map.points().clear();
    m_color_map.setResolution( n );
    m_color_map.setRange( min, max );
    // With n = 256 this reads 768 bytes from colors; with n = 0 neither pointer is read.
    m_color_map.setTable( n > 0 ? qiv::ValueArray<unsigned char>( colors, n * 3 ) : qiv::ValueArray<unsigned char>() );

    m_opacity_map.points().clear();
    m_opacity_map.setResolution( n );
    m_opacity_map.setRange( min, max );
    m_opacity_map.setTable( n > 0 ? qiv::ValueArray<float>( opacities, n ) : qiv::ValueArray<float>() );
}
