/*
 * Holds particles with optional per-vertex colours, normals and sizes, and merges one set into
 * another. Merging into an empty object takes over the other's arrays; otherwise the boxes are
 * united and new arrays are built with this object's particles first and the other's after them.
 * Attributes may be absent or given once for all particles, so the helpers expand them where
 * needed to keep every attribute aligned with the coordinates.
 */
#include "server/object/PointObject.h"

#include <algorithm>
#include <cstring>

namespace glim
{

namespace
{

// The colour of every vertex of an object: its own where the array holds it, its single colour
// repeated when it has one, black otherwise.
void ExpandColors( const qiv::ValueArray<unsigned char>& colors, uint64_t nvertices, unsigned char* out )
{
    const uint64_t size = colors.size();
    const unsigned char* c = colors.data();
    for ( uint64_t i = 0; i < nvertices; ++i )
    {
        const unsigned char* src = nullptr;
        // Three bytes mean one colour for all vertices. With 5 bytes, vertex 0 gets its own colour
        // and vertex 1, which needs bytes 3 to 5, turns black.
        if ( size == 3 ) src = c;
        else if ( 3 * i + 3 <= size ) src = c + 3 * i;
        for ( int k = 0; k < 3; ++k ) out[3 * i + k] = src ? src[k] : 0;
    }
}

bool ColorsCoverVertices( const qiv::ValueArray<unsigned char>& colors, uint64_t nvertices )
{
    return colors.size() >= 3 * nvertices;
}

// Sizes of one side, one per vertex; an empty array counts as the default size 1.
void ExpandSizes( const qiv::ValueArray<float>& sizes, uint64_t nvertices, float* out )
{
    // A list that is too short repeats its last entry: sizes 2 and 3 for four vertices give 2, 3,
    // 3, 3.
    for ( uint64_t i = 0; i < nvertices; ++i )
    {
        if ( sizes.size() == 0 ) out[i] = 1.0f;
        else if ( sizes.size() == 1 ) out[i] = sizes[0];
        else out[i] = i < sizes.size() ? sizes[i] : sizes[sizes.size() - 1];
    }
}

template <typename T>
T* CopyInto( T* out, const T* src, uint64_t n )
{
    // An empty array may have a null pointer, which memcpy must not receive even for zero bytes.
    // The returned end position lets calls be nested to append a second array.
    if ( n > 0 ) std::memcpy( out, src, n * sizeof( T ) );
    return out + n;
}

} // end of namespace

PointObject::PointObject(): GeometryObjectBase(), m_sizes( 1 ), m_color_frequency_tables(), m_opacity_frequency_tables()
{
    m_sizes[0] = 1.0f;
}

PointObject::~PointObject()
{
    this->clear();
    m_opacity_frequency_tables.release();
    m_color_frequency_tables.release();
    m_sizes.release();
}

void PointObject::setSize( float size )
{
    // A new array is made because arrays are shared on assignment: writing into the present one
    // would also change the size of objects that took it over in add.
    qiv::ValueArray<float> sizes( 1 );
    sizes[0] = size;
    m_sizes = sizes;
}

// Leaves no size at all, which add reads as size 1; the frequency tables are kept.
void PointObject::clear()
{
    GeometryObjectBase::clear();
    m_sizes.release();
}

void PointObject::add( const PointObject& other )
{
    const uint64_t nq = other.m_coords.size() / 3;
    // The arrays are shared, not copied, except colours that do not cover all vertices. A size set
    // earlier on this empty object is replaced.
    if ( m_coords.size() == 0 )
    {
        m_coords = other.m_coords;
        m_normals = other.m_normals;
        if ( ColorsCoverVertices( other.m_colors, nq ) ) m_colors = other.m_colors;
        else
        {
            qiv::ValueArray<unsigned char> colors( 3 * nq );
            ExpandColors( other.m_colors, nq, colors.data() );
            m_colors = colors;
        }
        m_sizes = other.m_sizes;
        this->setMinMaxObjectCoords( other.minObjectCoord(), other.maxObjectCoord() );
        this->setMinMaxExternalCoords( other.minExternalCoord(), other.maxExternalCoord() );
        return;
    }

    // Without this the union would start from the default cube -3 to 3 instead of the particles'
    // own extent.
    if ( !this->hasMinMaxObjectCoords() ) this->updateMinMaxCoords();
    qiv::Vector3<float> lo = this->minObjectCoord();
    qiv::Vector3<float> hi = this->maxObjectCoord();
    for ( int i = 0; i < 3; ++i )
    {
        if ( other.minObjectCoord()[i] < lo[i] ) lo[i] = other.minObjectCoord()[i];
        if ( other.maxObjectCoord()[i] > hi[i] ) hi[i] = other.maxObjectCoord()[i];
    }
    this->setMinMaxObjectCoords( lo, hi );
    // The external box follows the united object box, replacing an earlier one, so axes with an
    // extent get scaling 1.
    this->setMinMaxExternalCoords( lo, hi );

    const uint64_t np = m_coords.size() / 3;

    qiv::ValueArray<float> coords( m_coords.size() + other.m_coords.size() );
    CopyInto( CopyInto( coords.data(), m_coords.data(), m_coords.size() ), other.m_coords.data(), other.m_coords.size() );

    qiv::ValueArray<float> normals;
    const bool p_normals = m_normals.size() > 0;
    const bool q_normals = other.m_normals.size() > 0;
    // A side without normals gets zeros, as many as it has coordinates: two particles without and
    // three with give 6 zeros and then 9 copied values. If neither side has normals, the result
    // has none.
    if ( p_normals || q_normals )
    {
        const uint64_t first = p_normals ? m_normals.size() : m_coords.size();
        const uint64_t second = q_normals ? other.m_normals.size() : other.m_coords.size();
        normals.allocate( first + second );
        float* out = normals.data();
        if ( p_normals ) out = CopyInto( out, m_normals.data(), first );
        else out = std::fill_n( out, first, 0.0f );
        if ( q_normals ) CopyInto( out, other.m_normals.data(), second );
        else std::fill_n( out, second, 0.0f );
    }

    // Colours per vertex on both sides concatenate; otherwise each side is expanded so that no
    // particle is left without a colour.
    qiv::ValueArray<unsigned char> colors;
    if ( ColorsCoverVertices( m_colors, np ) && ColorsCoverVertices( other.m_colors, nq ) )
    {
        colors.allocate( m_colors.size() + other.m_colors.size() );
        CopyInto( CopyInto( colors.data(), m_colors.data(), m_colors.size() ), other.m_colors.data(), other.m_colors.size() );
    }
    else
    {
        colors.allocate( 3 * ( np + nq ) );
        ExpandColors( m_colors, np, colors.data() );
        ExpandColors( other.m_colors, nq, colors.data() + 3 * np );
    }

    // One size on both sides stays one size when they agree; otherwise a size per particle.
    qiv::ValueArray<float> sizes;
    const uint64_t sp = m_sizes.size();
    const uint64_t sq = other.m_sizes.size();
    const float single_p = sp == 1 ? m_sizes[0] : 1.0f;
    const float single_q = sq == 1 ? other.m_sizes[0] : 1.0f;
    if ( sp > 1 && sq > 1 )
    {
        sizes.allocate( sp + sq );
        CopyInto( CopyInto( sizes.data(), m_sizes.data(), sp ), other.m_sizes.data(), sq );
    }
    else if ( sp <= 1 && sq <= 1 && single_p == single_q )
    {
        // An empty array counts as 1, so no sizes merged with a single 1 stays a single 1.
        sizes.allocate( 1 );
        sizes[0] = single_p;
    }
    else
    {
        // A single 2 for three particles merged with a single 1 for two becomes 2, 2, 2, 1, 1.
        sizes.allocate( np + nq );
        ExpandSizes( m_sizes, np, sizes.data() );
        ExpandSizes( other.m_sizes, nq, sizes.data() + np );
    }

    // Replaced only after everything is built, since the steps above still read the old arrays,
    // also when an object is added to itself.
    m_coords = coords;
    m_normals = normals;
    m_colors = colors;
    m_sizes = sizes;
}

} // end of namespace glim
