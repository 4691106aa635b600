#ifndef GLIM_TESTS_PARTICLE_REJECTION_FIXTURE_H
#define GLIM_TESTS_PARTICLE_REJECTION_FIXTURE_H

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/visual/Camera.h"
#include "server/cell/CellBase.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/particle/CellByCellRejectionSampling.h"
#include "server/particle/SamplerRandom.h"
#include "server/object/CropRegion.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rejection_test
{

typedef glim::VolumeObjectBase::CellType CellType;
typedef std::array<float, 3> Point;

// Node positions of one reference cell of each solid kind, in node order.
inline std::vector<Point> KindNodes( const CellType type )
{
    const float h = 0.5f;
    switch ( type )
    {
    case glim::VolumeObjectBase::Tetrahedra: return { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 0, 0 } };
    case glim::VolumeObjectBase::QuadraticTetrahedra:
        return { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { h, 0, 0 },
                 { 0, 0, h }, { 0, h, 0 }, { h, 0, h }, { 0, h, h }, { h, h, 0 } };
    case glim::VolumeObjectBase::Pyramid: return { { 0, 0, 1 }, { -h, -h, 0 }, { h, -h, 0 }, { h, h, 0 }, { -h, h, 0 } };
    case glim::VolumeObjectBase::Prism: return { { 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    case glim::VolumeObjectBase::QuadraticHexahedra:
        return { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 },
                 { 0, 1, 0 }, { h, 0, 1 }, { 1, h, 1 }, { h, 1, 1 }, { 0, h, 1 }, { h, 0, 0 }, { 1, h, 0 },
                 { h, 1, 0 }, { 0, h, 0 }, { 0, 0, h }, { 1, 0, h }, { 1, 1, h }, { 0, 1, h } };
    case glim::VolumeObjectBase::Triangle: return { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    case glim::VolumeObjectBase::QuadraticTriangle:
        return { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { h, 0, 0 }, { h, h, 0 }, { 0, h, 0 } };
    case glim::VolumeObjectBase::Square: return { { 0, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 } };
    case glim::VolumeObjectBase::QuadraticSquare:
        return { { 0, 1, 0 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, h, 0 }, { h, 0, 0 }, { 1, h, 0 }, { h, 1, 0 } };
    default: return { { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 }, { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
    }
}

// ncells copies of the reference cell of the kind, cell c moved by c along x, with nodes of their
// own. value( component, cell, node position ) gives the node values, component-major.
template <typename T>
void MakeRow( glim::UnstructuredVolumeObject& v, const CellType type, const int ncells,
              const std::function<T( int, int, const Point& )>& value, const uint64_t veclen = 1 )
{
    const std::vector<Point> nodes = KindNodes( type );
    const size_t per_cell = nodes.size();
    const size_t nnodes = per_cell * static_cast<size_t>( ncells );
    std::vector<float> coords;
    std::vector<unsigned int> connections;
    std::vector<Point> positions;
    for ( int c = 0; c < ncells; ++c )
    {
        for ( size_t i = 0; i < per_cell; ++i )
        {
            const Point p = { nodes[i][0] + static_cast<float>( c ), nodes[i][1], nodes[i][2] };
            positions.push_back( p );
            coords.insert( coords.end(), p.begin(), p.end() );
            connections.push_back( static_cast<unsigned int>( connections.size() ) );
        }
    }
    qiv::AnyValueArray a;
    T* data = static_cast<T*>( a.allocate<T>( nnodes * veclen ) );
    for ( uint64_t k = 0; k < veclen; ++k )
    {
        for ( size_t n = 0; n < nnodes; ++n )
        {
            data[k * nnodes + n] = value( static_cast<int>( k ), static_cast<int>( n / per_cell ), positions[n] );
        }
    }
    v.setVeclen( veclen );
    v.setNumberOfNodes( nnodes );
    v.setNumberOfCells( static_cast<uint64_t>( ncells ) );
    v.setCellType( type );
    v.setCoords( qiv::ValueArray<float>( coords ) );
    v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
    v.setValues( a );
    // The density scale depends on the box only: every case keeps the unit box, whatever its cells.
    v.setMinMaxObjectCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 1, 1 ) );
    v.setMinMaxExternalCoords( qiv::Vector3<float>( 0, 0, 0 ), qiv::Vector3<float>( 1, 1, 1 ) );
    v.updateNormalizeParameters();
}

// A transfer function whose maps are the given tables over [min, max].
inline glim::TransferFunction MakeFunction( const float min, const float max, const std::vector<unsigned char>& colors,
                                            const std::vector<float>& opacities )
{
    glim::TransferFunction f( opacities.size() );
    qiv::ColorMap c{ qiv::ValueArray<unsigned char>( colors ) };
    c.setRange( min, max );
    qiv::OpacityMap o{ qiv::ValueArray<float>( opacities ) };
    o.setRange( min, max );
    f.setColorMap( c );
    f.setOpacityMap( o );
    return f;
}

// A synthesizer with one transfer function "f" over q1 for colour and opacity: the synthesized
// opacity at a point is f's opacity map at the interpolated q1.
inline std::unique_ptr<TransferFunctionSynthesizer> MakeSynthesizer( const glim::TransferFunction& f,
                                                                     const uint64_t veclen = 1 )
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    s->setTransferFunctionMapColor( { { "f", f } } );
    s->setTransferFunctionMapOpacity( { { "f", f } } );
    s->setColorVariableNames( { { "f", "f_var_c" } } );
    s->setOpacityVariableNames( { { "f", "f_var_o" } } );
    s->setVariableExpressions( { { "f_var_c", "q1" }, { "f_var_o", "q1" } } );
    s->setColorTransferFunctionSynthesis( "f" );
    s->setOpacityTransferFunctionSynthesis( "f" );
    TransferFunctionSynthesizer::ComponentMap components;
    for ( uint64_t k = 0; k < veclen; ++k ) components["q" + std::to_string( k + 1 )] = k;
    s->setComponentVariables( components );
    s->removeUnusedVariables();
    s->initialize();
    return s;
}

// Both process-wide generators (the samplers' and the cells' of value type T) start fresh and are put
// back afterwards, so a test sees the published sequences whatever ran before it.
template <typename T>
class FreshGenerators
{
public:
    FreshGenerators(): m_sampler( glim::SamplerRandom::State() ), m_cells( glim::CellBase<T>::RandomGenerator() )
    {
        glim::SamplerRandom::SetState( glim::Xorshift128() );
        glim::CellBase<T>::RandomGenerator() = glim::Xorshift128();
    }
    ~FreshGenerators()
    {
        glim::SamplerRandom::SetState( m_sampler );
        glim::CellBase<T>::RandomGenerator() = m_cells;
    }

private:
    glim::Xorshift128 m_sampler;
    glim::Xorshift128 m_cells;
};

// Draws taken from the samplers' generator since a state: steps a copy until it meets the current one.
inline uint64_t DrawsSince( glim::Xorshift128 from, const uint64_t limit = 100000000 )
{
    const glim::Xorshift128 now = glim::SamplerRandom::State();
    for ( uint64_t n = 0; n < limit; ++n )
    {
        glim::Xorshift128 probe = from;
        glim::Xorshift128 target = now;
        if ( probe.next() == target.next() && probe.next() == target.next() && probe.next() == target.next() &&
             probe.next() == target.next() )
        {
            return n;
        }
        from.next();
    }
    return limit;
}

// The cell of every particle of a row of unit cells along x (MakeRow). A point on the face x = k between
// cells k - 1 and k (a draw of s = 0 in cell k, or one that rounds onto the far face of cell k - 1) takes
// the cell of the nearest particle before it that is off a face, when that is k - 1 or k, since a
// cell's particles arrive together; else the cell after it, else cell k.
inline std::vector<int> CellsOfRowParticles( const qiv::ValueArray<float>& coords, const int ncells )
{
    const size_t n = coords.size() / 3;
    std::vector<int> cells( n, -1 );
    const auto on_face = [&]( const size_t i ) { return coords[3 * i] == std::floor( coords[3 * i] ); };
    for ( size_t i = 0; i < n; ++i )
    {
        if ( !on_face( i ) ) cells[i] = static_cast<int>( std::floor( coords[3 * i] ) );
    }
    for ( size_t i = 0; i < n; ++i )
    {
        if ( !on_face( i ) ) continue;
        const int k = static_cast<int>( coords[3 * i] );
        const auto fits = [&]( const int c ) { return c == k - 1 || c == k; };
        int cell = k < ncells ? k : k - 1;
        int before = -1;
        for ( size_t j = i; j-- > 0; )
        {
            if ( !on_face( j ) )
            {
                before = cells[j];
                break;
            }
        }
        int after = -1;
        for ( size_t j = i + 1; j < n; ++j )
        {
            if ( !on_face( j ) )
            {
                after = cells[j];
                break;
            }
        }
        if ( fits( before ) ) cell = before;
        else if ( fits( after ) ) cell = after;
        cells[i] = cell;
    }
    return cells;
}

// The sampling settings of most cases: a 512 x 512 window, level 1, and a sampling step that brings the
// density scale near 100 particles per unit volume for a unit box.
struct Settings
{
    qiv::Camera camera;
    uint64_t level = 1;
    float step = 950.0f;
    CropRegion crop;
    float particle_density = 1.0f;
    bool batch = false;
};

inline std::unique_ptr<glim::CellByCellRejectionSampling> Sample( const Settings& settings,
                                                                  glim::UnstructuredVolumeObject& volume,
                                                                  const glim::TransferFunction& f,
                                                                  TransferFunctionSynthesizer* synthesizer )
{
    return std::unique_ptr<glim::CellByCellRejectionSampling>( new glim::CellByCellRejectionSampling(
        &settings.camera, &volume, settings.level, settings.step, f, synthesizer, settings.crop,
        settings.particle_density, settings.batch ) );
}

} // namespace rejection_test

#endif
