#ifndef GLIM_CELL_CELL_BASE_H
#define GLIM_CELL_CELL_BASE_H

#include "core/numeric/Matrix33.h"
#include "core/numeric/Vector3.h"
#include "core/utility/Message.h"
#include "server/cell/CellRandomStream.h"
#include "server/cell/CellSamplingLock.h"
#include "server/cell/Xorshift128.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace glim
{

namespace detail
{

// How node values of type T enter the single-precision cell arithmetic.
template <typename T>
struct CellValue
{
    static float ToFloat( T v ) { return static_cast<float>( v ); }
    static float Product( float f, T v ) { return f * static_cast<float>( v ); }
};

// Plain char is read as signed whatever the platform's default.
template <>
struct CellValue<char>
{
    static float ToFloat( char v ) { return static_cast<float>( static_cast<signed char>( v ) ); }
    static float Product( float f, char v ) { return f * ToFloat( v ); }
};

// Doubles keep their precision in the product and are rounded once.
template <>
struct CellValue<double>
{
    static float ToFloat( double v ) { return static_cast<float>( v ); }
    static float Product( float f, double v ) { return static_cast<float>( static_cast<double>( f ) * v ); }
};

} // end of namespace detail

// A reusable window onto one cell of an unstructured volume: bind copies a cell's node coordinates and
// the values of one component; the object then works at a local point of the kind's reference element.
// The kinds supply shape functions, derivatives, a reference point, random points and the volume.
// Nothing allocates after construction.
template <typename T>
class CellBase
{
public:
    typedef T ValueType;

    CellBase( const CellBase& ) = delete;
    CellBase& operator=( const CellBase& ) = delete;

    virtual const char* className() const { return "glim::CellBase"; }

    virtual ~CellBase() { this->freeArrays(); }

    virtual void updateInterpolationFunctions( const qiv::Vector3<float>& local ) = 0;
    virtual void updateDifferentialFunctions( const qiv::Vector3<float>& local ) = 0;

    // The caller guarantees index < number of cells and component < veclen; the volume has passed
    // UnstructuredVolumeObject::validate, so the node indices are in range.
    virtual void bind( const uint32_t index, const uint64_t component = 0 )
    {
        const uint64_t n_nodes = m_nnodes;
        const uint32_t* connections = m_reference_volume->connections().data();
        const float* coords = m_reference_volume->coords().data();
        const T* values = m_reference_volume->values().template dataAs<T>();
        const uint64_t offset = component * m_reference_volume->numberOfNodes();
        const uint64_t first = static_cast<uint64_t>( index ) * n_nodes;
        m_bound_index = index;
        m_bound_component = component;
        m_bound_values_replaced = false;
        ++m_values_generation;
        // In locals: the byte copies below may alias anything, members and source included, which
        // would have them loaded again at every node.
        qiv::Vector3<float>* const vertices = m_vertices;
        float* const vertices_vec = m_vertices_vec;
        T* const scalars = m_scalars;
        for ( uint64_t i = 0; i < n_nodes; ++i )
        {
            const uint64_t node = connections[first + i];
            scalars[i] = values[offset + node];
            // x and y as one 8-byte word, z as a 4-byte one, stored so into both copies: readers load a
            // node's x and y as one word, which the processor forwards from a store of that width but
            // not from two 4-byte ones.
            const float* p = coords + 3 * node;
            uint64_t xy;
            uint32_t z;
            std::memcpy( &xy, p, sizeof( xy ) );
            std::memcpy( &z, p + 2, sizeof( z ) );
            std::memcpy( vertices[i].data(), &xy, sizeof( xy ) );
            std::memcpy( vertices[i].data() + 2, &z, sizeof( z ) );
            std::memcpy( vertices_vec + 3 * i, &xy, sizeof( xy ) );
            std::memcpy( vertices_vec + 3 * i + 2, &z, sizeof( z ) );
        }
    }

    // bind, unless the cell already holds that cell and component as bind left them: binding again
    // would copy the same numbers.
    void ensureBound( const uint32_t index, const uint64_t component = 0 )
    {
        if ( m_bound_index == index && m_bound_component == component && !m_bound_values_replaced ) return;
        this->bind( index, component );
    }

    virtual void setGlobalPoint( const qiv::Vector3<float>& global )
    {
        m_global_point = global;
        const qiv::Vector3<float> local = this->globalToLocal( global );
        this->setLocalPoint( local );
    }

    virtual void setLocalPoint( const qiv::Vector3<float>& local )
    {
        m_local_point = local;
        this->updateInterpolationFunctions( local );
        this->updateDifferentialFunctions( local );
    }

    virtual void setReferencePoint() = 0;

    // Newton iteration from (1/4, 1/4, 1/4); the last iterate when it does not converge in 100 steps.
    virtual qiv::Vector3<float> globalToLocal( const qiv::Vector3<float>& global )
    {
        const double tolerance = static_cast<double>( 1.0e-6f );
        qiv::Vector3<float> p( 0.25f, 0.25f, 0.25f );
        for ( int step = 0; step < 100; ++step )
        {
            this->setLocalPoint( p );
            const qiv::Vector3<float> x = this->localToGlobal( p );
            const qiv::Vector3<float> r( global.x() - x.x(), global.y() - x.y(), global.z() - x.z() );
            qiv::Matrix33<float> a = this->jacobianMatrix().transposed();
            a.invert();
            const qiv::Vector3<float> d = Product( a, r );
            const double length = std::sqrt( static_cast<double>( d.x() * d.x() ) +
                                              static_cast<double>( d.y() * d.y() ) +
                                              static_cast<double>( d.z() * d.z() ) );
            if ( length < tolerance ) break;
            p.set( p.x() + d.x(), p.y() + d.y(), p.z() + d.z() );
        }
        return p;
    }

    // Global position of the current local point; the argument is not used. The weights multiply the
    // nodes' offsets from node 0, which is added last: the sum then rounds with the cell's size, not with
    // its distance from the origin, so a point of the cell cannot be carried past one of its faces.
    virtual qiv::Vector3<float> localToGlobal( const qiv::Vector3<float>& local ) const
    {
        (void)local;
        const float* v = m_vertices_vec;
        const float* n = m_interpolation_functions;
        const float ox = v[0];
        const float oy = v[1];
        const float oz = v[2];
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        for ( uint64_t i = 1; i < m_nnodes; ++i )
        {
            x = x + n[i] * ( v[3 * i] - ox );
            y = y + n[i] * ( v[3 * i + 1] - oy );
            z = z + n[i] * ( v[3 * i + 2] - oz );
        }
        return qiv::Vector3<float>( ox + x, oy + y, oz + z );
    }

    virtual qiv::Vector3<float> randomSampling() const
    {
        QIV_ERROR( "'randomSampling' is not implemented." );
        return qiv::Vector3<float>( 0.0f, 0.0f, 0.0f );
    }

    virtual float volume() const
    {
        QIV_ERROR( "'volume' is not implemented." );
        return 0.0f;
    }

    virtual float averagedScalar() { return this->averagedScalarOver( m_nnodes ); }

    virtual float scalar() { return this->scalarOver( m_nnodes ); }

    virtual qiv::Vector3<float> gradient() { return this->gradientOver( m_nnodes ); }

    virtual float scalarAtReferencePoint()
    {
        this->setReferencePoint();
        return this->scalar();
    }

    // Row r: derivative of the global position by the r-th local coordinate.
    qiv::Matrix33<float> jacobianMatrix() const { return this->jacobianOver( m_nnodes ); }

    uint64_t numberOfCellNodes() const { return m_nnodes; }
    const qiv::Vector3<float>* vertices() const { return m_vertices; }
    // The same coordinates as plain floats, x, y, z of node 0, then of node 1, ...
    const float* vertexCoordinates() const { return m_vertices_vec; }
    const T* scalars() const { return m_scalars; }
    // The bound node values, for callers that replace them (the synthesizer's node opacities); scalar and
    // gradient then use what was written, until the next bind. Call it again for every change of them.
    T* writableScalars()
    {
        m_bound_values_replaced = true;
        ++m_values_generation;
        return m_scalars;
    }
    const float* interpolationFunctions() const { return m_interpolation_functions; }
    const float* differentialFunctions() const { return m_differential_functions; }
    const qiv::Vector3<float>& localPoint() const { return m_local_point; }
    const qiv::Vector3<float>& globalPoint() const { return m_global_point; }
    const UnstructuredVolumeObject* referenceVolume() const { return m_reference_volume; }
    // Changes with every bind and every writableScalars: what depends only on the nodes and their values
    // can be kept while it stays the same. With serial (no two cell objects share one) it names the
    // values across objects too, for callers that keep numbers beside several cells.
    uint64_t valuesGeneration() const { return m_values_generation; }
    uint64_t serial() const { return m_serial; }

    // count consecutive steps of the generator of T, taken together under the cell sampling lock, as
    // uniforms in [0, 1). Only the steps (and their exact conversion) happen under the lock. A stream
    // the calling thread has installed is stepped instead, without the lock.
    void drawUniforms( float* uniforms, const int count ) const
    {
        if ( Xorshift128* stream = CellRandomStream::Current() )
        {
            for ( int i = 0; i < count; ++i ) uniforms[i] = Xorshift128::ToUniform( stream->next() );
            return;
        }
        std::lock_guard<std::mutex> guard( cellSamplingLock );
        for ( int i = 0; i < count; ++i ) uniforms[i] = Xorshift128::ToUniform( s_generator.next() );
    }

    // The generator shared by all cells of value type T, on every thread, for the life of the process.
    static Xorshift128& RandomGenerator() { return s_generator; }

protected:
    CellBase( const UnstructuredVolumeObject* volume, const uint64_t nnodes ):
        m_nnodes( nnodes ),
        m_vertices( nullptr ),
        m_scalars( nullptr ),
        m_interpolation_functions( nullptr ),
        m_differential_functions( nullptr ),
        m_vertices_vec( nullptr ),
        m_global_point( 0.0f, 0.0f, 0.0f ),
        m_local_point( 0.0f, 0.0f, 0.0f ),
        m_reference_volume( volume ),
        m_bound_index( UINT64_MAX ),
        m_bound_component( 0 ),
        m_bound_values_replaced( false ),
        m_values_generation( 0 ),
        m_serial( NextSerial() )
    {
        this->allocate();
    }

    // randomSampling and volume are const but move the current point: the cell is never a const object
    // while in use, it is only handed out through const references.
    void positionAt( const qiv::Vector3<float>& local ) const { const_cast<CellBase*>( this )->setLocalPoint( local ); }
    void setGlobalPointOnly( const qiv::Vector3<float>& global ) const { m_global_point = global; }

    // scalar, averagedScalar, gradient and jacobianMatrix over n nodes, n being m_nnodes: a kind of fixed
    // size passes it as a std::integral_constant, so that the loops unroll; the operations and their
    // order stay the same.
    template <typename Count>
    float scalarOver( const Count n ) const
    {
        float sum = 0.0f;
        for ( uint64_t i = 0; i < n; ++i )
        {
            sum = sum + detail::CellValue<T>::Product( m_interpolation_functions[i], m_scalars[i] );
        }
        return sum;
    }

    template <typename Count>
    float averagedScalarOver( const Count n ) const
    {
        const uint64_t nnodes = n;
        float sum = 0.0f;
        for ( uint64_t i = 0; i < n; ++i ) sum = sum + detail::CellValue<T>::ToFloat( m_scalars[i] );
        return sum * ( 1.0f / static_cast<float>( nnodes ) );
    }

    template <typename Count>
    qiv::Vector3<float> gradientOver( const Count n ) const
    {
        const uint64_t nnodes = n;
        const float* ds = m_differential_functions;
        const float* dt = m_differential_functions + nnodes;
        const float* du = m_differential_functions + 2 * nnodes;
        float ls = 0.0f;
        float lt = 0.0f;
        float lu = 0.0f;
        for ( uint64_t i = 0; i < n; ++i )
        {
            ls = ls + detail::CellValue<T>::Product( ds[i], m_scalars[i] );
            lt = lt + detail::CellValue<T>::Product( dt[i], m_scalars[i] );
            lu = lu + detail::CellValue<T>::Product( du[i], m_scalars[i] );
        }
        qiv::Matrix33<float> j = this->jacobianOver( n );
        return GradientFrom( j, ls, lt, lu );
    }

    // The global gradient from the Jacobian, inverted in place, and the value's derivatives by the local
    // coordinates; zero for a cell too flat to invert. Not a copy of the Jacobian: its numbers, stored
    // one by one, would be read back as wider words, which waits for the stores.
    static qiv::Vector3<float> GradientFrom( qiv::Matrix33<float>& j, const float ls, const float lt, const float lu )
    {
        float det = 0.0f;
        j.invert( &det );
        if ( std::fabs( static_cast<double>( det ) ) < 1.0e-6 ) return qiv::Vector3<float>( 0.0f, 0.0f, 0.0f );
        return Product( j, qiv::Vector3<float>( ls, lt, lu ) );
    }

    template <typename Count>
    qiv::Matrix33<float> jacobianOver( const Count n ) const
    {
        const uint64_t nnodes = n;
        const float* v = m_vertices_vec;
        qiv::Matrix33<float> j;
        for ( int r = 0; r < 3; ++r )
        {
            const float* dn = m_differential_functions + static_cast<uint64_t>( r ) * nnodes;
            // The three sums of a row side by side, each over the nodes in order: one pass over the
            // node coordinates instead of three.
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
            for ( uint64_t i = 0; i < n; ++i )
            {
                const float d = dn[i];
                x = x + d * v[3 * i];
                y = y + d * v[3 * i + 1];
                z = z + d * v[3 * i + 2];
            }
            j( r, 0 ) = x;
            j( r, 1 ) = y;
            j( r, 2 ) = z;
        }
        return j;
    }

    // Matrix times column vector, each component summed in order in single precision. Kept in
    // registers: a result array stored as three floats and returned as a vector is read back with a
    // wide load the processor cannot forward.
    static qiv::Vector3<float> Product( const qiv::Matrix33<float>& m, const qiv::Vector3<float>& v )
    {
        const float x = ( m( 0, 0 ) * v.x() + m( 0, 1 ) * v.y() ) + m( 0, 2 ) * v.z();
        const float y = ( m( 1, 0 ) * v.x() + m( 1, 1 ) * v.y() ) + m( 1, 2 ) * v.z();
        const float z = ( m( 2, 0 ) * v.x() + m( 2, 1 ) * v.y() ) + m( 2, 2 ) * v.z();
        return qiv::Vector3<float>( x, y, z );
    }

    uint64_t m_nnodes;
    qiv::Vector3<float>* m_vertices;
    T* m_scalars;
    float* m_interpolation_functions;
    float* m_differential_functions;
    float* m_vertices_vec;
    mutable qiv::Vector3<float> m_global_point;
    mutable qiv::Vector3<float> m_local_point;
    const UnstructuredVolumeObject* m_reference_volume;

private:
    // What the last bind copied; none yet at construction.
    uint64_t m_bound_index;
    uint64_t m_bound_component;
    bool m_bound_values_replaced;
    uint64_t m_values_generation;
    uint64_t m_serial;

    static uint64_t NextSerial()
    {
        static std::atomic<uint64_t> next( 0 );
        return next.fetch_add( 1, std::memory_order_relaxed );
    }

    template <typename U>
    static U* AllocateZeroed( const uint64_t n, const char* name )
    {
        try
        {
            return new U[static_cast<size_t>( n )]();
        }
        catch ( const std::bad_alloc& )
        {
            QIV_ERROR( "Cannot allocate memory for '%s'", name );
            throw;
        }
    }

    void allocate()
    {
        try
        {
            m_vertices = AllocateZeroed<qiv::Vector3<float>>( m_nnodes, "m_vertices" );
            m_scalars = AllocateZeroed<T>( m_nnodes, "m_scalars" );
            m_interpolation_functions = AllocateZeroed<float>( m_nnodes, "m_interpolation_functions" );
            m_differential_functions = AllocateZeroed<float>( 3 * m_nnodes, "m_differential_functions" );
            m_vertices_vec = AllocateZeroed<float>( 3 * m_nnodes, "m_vertices_vec" );
        }
        catch ( ... )
        {
            this->freeArrays();
            throw;
        }
    }

    void freeArrays()
    {
        delete[] m_vertices;
        delete[] m_scalars;
        delete[] m_interpolation_functions;
        delete[] m_differential_functions;
        delete[] m_vertices_vec;
        m_vertices = nullptr;
        m_scalars = nullptr;
        m_interpolation_functions = nullptr;
        m_differential_functions = nullptr;
        m_vertices_vec = nullptr;
    }

    static Xorshift128 s_generator;
};

template <typename T>
Xorshift128 CellBase<T>::s_generator;

} // end of namespace glim

#endif
