#include "server/object/VolumeObjectBase.h"

#include "core/utility/Message.h"
#include "server/object/ValueTypes.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace glim
{

namespace
{

// Integer squares are formed in double: identical to the integer square wherever that does not
// overflow, and still the true square where it would.
template <typename T>
inline double Square( T v )
{
    const double d = static_cast<double>( v );
    return d * d;
}

template <>
inline double Square<float>( float v )
{
    return static_cast<double>( v * v );
}

// The least and the greatest of count values, each the first of its kind met.
template <typename T>
void Range( const T* v, uint64_t count, T* lo, T* hi )
{
    T l = v[0];
    T h = v[0];
    for ( uint64_t i = 0; i < count; ++i )
    {
        if ( v[i] < l ) l = v[i];
        if ( v[i] > h ) h = v[i];
    }
    *lo = l;
    *hi = h;
}

// The first value equal to zero, with its sign.
float FirstZero( const float* v, uint64_t count )
{
    for ( uint64_t i = 0; i < count; ++i )
        if ( v[i] == 0.0f ) return v[i];
    return 0.0f;
}

// Floats eight at a time in vector lanes: every volume's range is taken at import. The lanes pick the
// values the plain loop picks (a NaN first value stays, later NaNs never win), and equal floats are
// the same bits except -0 and +0, so a zero bound is the first zero, as the plain loop meets it.
template <>
void Range<float>( const float* v, uint64_t count, float* lo, float* hi )
{
    typedef float Lanes __attribute__( ( vector_size( 16 ) ) );
    const Lanes first = { v[0], v[0], v[0], v[0] };
    Lanes l0 = first, l1 = first, h0 = first, h1 = first;
    uint64_t i = 0;
    for ( ; i + 8 <= count; i += 8 )
    {
        Lanes a;
        Lanes b;
        std::memcpy( &a, v + i, sizeof( a ) );
        std::memcpy( &b, v + i + 4, sizeof( b ) );
        l0 = a < l0 ? a : l0;
        h0 = a > h0 ? a : h0;
        l1 = b < l1 ? b : l1;
        h1 = b > h1 ? b : h1;
    }
    float l = v[0];
    float h = v[0];
    for ( int lane = 0; lane < 4; ++lane )
    {
        for ( const float x : { l0[lane], l1[lane] } )
            if ( x < l ) l = x;
        for ( const float x : { h0[lane], h1[lane] } )
            if ( x > h ) h = x;
    }
    for ( ; i < count; ++i )
    {
        if ( v[i] < l ) l = v[i];
        if ( v[i] > h ) h = v[i];
    }
    *lo = l == 0.0f ? FirstZero( v, count ) : l;
    *hi = h == 0.0f ? FirstZero( v, count ) : h;
}

template <typename T>
bool ValueRange( const qiv::AnyValueArray& values, uint64_t veclen, uint64_t nnodes, double* min_value, double* max_value )
{
    uint64_t count = 0;
    if ( __builtin_mul_overflow( veclen, nnodes, &count ) || values.size() < count )
    {
        QIV_ERROR( "Value array holds %llu values, fewer than veclen x number of nodes.",
                   static_cast<unsigned long long>( values.size() ) );
        return false;
    }
    const T* v = values.dataAs<T>();
    if ( veclen == 1 )
    {
        if ( count == 0 ) return false;
        T lo;
        T hi;
        Range( v, count, &lo, &hi );
        *min_value = static_cast<double>( lo );
        *max_value = static_cast<double>( hi );
        return true;
    }

    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::min();
    if ( veclen > 0 )
    {
        for ( uint64_t n = 0; n < nnodes; ++n )
        {
            double sum = 0.0;
            for ( uint64_t k = 0; k < veclen; ++k ) sum += Square<T>( v[k * nnodes + n] );
            if ( sum < lo ) lo = sum;
            if ( sum > hi ) hi = sum;
        }
    }
    *min_value = std::sqrt( lo );
    *max_value = std::sqrt( hi );
    return true;
}

} // end of namespace

VolumeObjectBase::VolumeObjectBase():
    ObjectBase(),
    m_label(),
    m_veclen( 0 ),
    m_coords(),
    m_values(),
    m_has_min_max_values( false ),
    m_min_value( 0.0 ),
    m_max_value( 0.0 ),
    m_coordinate_synthesis( nullptr )
{
}

VolumeObjectBase::~VolumeObjectBase()
{
    delete m_coordinate_synthesis;
    m_coordinate_synthesis = nullptr;
    m_values.release();
    m_coords.release();
}

VolumeObjectBase* VolumeObjectBase::DownCast( ObjectBase* object )
{
    if ( object->objectType() != ObjectBase::Volume )
    {
        QIV_ERROR( "Input object is not a volume object." );
        return nullptr;
    }
    return static_cast<VolumeObjectBase*>( object );
}

const VolumeObjectBase* VolumeObjectBase::DownCast( const ObjectBase* object )
{
    if ( object->objectType() != ObjectBase::Volume )
    {
        QIV_ERROR( "Input object is not a volume object." );
        return nullptr;
    }
    return static_cast<const VolumeObjectBase*>( object );
}

void VolumeObjectBase::setMinMaxValues( double min_value, double max_value )
{
    m_min_value = min_value;
    m_max_value = max_value;
    m_has_min_max_values = true;
}

void VolumeObjectBase::setCoordinateSynthesis( const CoordinateSynthesis* synthesis )
{
    delete m_coordinate_synthesis;
    m_coordinate_synthesis = nullptr;
    if ( synthesis )
    {
        m_coordinate_synthesis = new CoordinateSynthesis( std::string(), std::string(), std::string(), 0 );
        *m_coordinate_synthesis = *synthesis;
    }
}

void VolumeObjectBase::updateMinMaxValues()
{
    const qiv::AnyValue::TypeInfo* type = m_values.typeInfo();
    if ( !type ) return;
    const uint64_t nnodes = this->numberOfNodes();
    double lo = 0.0;
    double hi = 0.0;
    bool done = false;
    VisitValueType( m_values, [&]( auto tag ) {
        typedef typename decltype( tag )::Type T;
        done = ValueRange<T>( m_values, m_veclen, nnodes, &lo, &hi );
    } );
    if ( !done ) return;
    this->setMinMaxValues( lo, hi );
}

} // end of namespace glim

