/*
 * Builds one tetrahedral volume on first use and hands out that same object afterwards, and makes
 * a synthesizer whose colour and opacity both come from the volume's single component. The two are
 * tied by range and by name: node values run from 0 to 1, the transfer function is set to that
 * range, and the synthesizer maps q1 to component 0. Volume() returns a reference, so a change
 * made through it is seen by later callers, while a synthesizer is a fresh object that the caller
 * owns.
 */
#ifndef GLIM_BENCH_PARTICLE_VOLUME_H
#define GLIM_BENCH_PARTICLE_VOLUME_H

// The volume, transfer function and synthesizer the particle benchmarks sample: 1,000,000 tetrahedra.

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/function/TransferFunction.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace particle_bench
{

// 50 x 50 x 80 cubes, five tetrahedra each, over [0, 1] x [0, 1] x [0, 1.6]; q1 runs from 0 to 1.
inline void BuildVolume( glim::UnstructuredVolumeObject& volume )
{
    const uint64_t nx = 50, ny = 50, nz = 80;
    const uint64_t px = nx + 1, py = ny + 1, pz = nz + 1;
    const uint64_t nnodes = px * py * pz;
    qiv::ValueArray<float> coords( 3 * nnodes );
    qiv::AnyValueArray values;
    // v points into the storage of values, so the loops below fill the array that setValues()
    // hands to the volume.
    float* v = static_cast<float*>( values.allocate<float>( nnodes ) );
    uint64_t n = 0;
    for ( uint64_t k = 0; k < pz; ++k )
    {
        for ( uint64_t j = 0; j < py; ++j )
        {
            for ( uint64_t i = 0; i < px; ++i, ++n )
            {
                const float x = 0.02f * i, y = 0.02f * j, z = 0.02f * k;
                coords[3 * n] = x;
                coords[3 * n + 1] = y;
                coords[3 * n + 2] = z;
                // The far corner has x + y + z = 1 + 1 + 1.6, so the division by 3.6 brings q1 to
                // 1 there, the upper end of the ranges in Ramp().
                v[n] = ( x + y + z ) / 3.6f;
            }
        }
    }
    const uint64_t ncells = 5 * nx * ny * nz;
    qiv::ValueArray<unsigned int> connections( 4 * ncells );
    // Four tetrahedra cut off corners 0, 2, 5 and 7 of the cube; the last one, 1 3 4 6, is what
    // remains in the middle.
    const int tets[5][4] = { { 0, 1, 3, 4 }, { 1, 2, 3, 6 }, { 1, 4, 5, 6 }, { 3, 4, 6, 7 }, { 1, 3, 4, 6 } };
    uint64_t c = 0;
    for ( uint64_t k = 0; k < nz; ++k )
    {
        for ( uint64_t j = 0; j < ny; ++j )
        {
            for ( uint64_t i = 0; i < nx; ++i )
            {
                const auto id = [&]( uint64_t a, uint64_t b, uint64_t d ) {
                    // x runs fastest, as in the node loops: id( 1, 1, 1 ) of the first cube is ( 1
                    // * 51 + 1 ) * 51 + 1 = 2653.
                    return static_cast<unsigned int>( ( ( k + d ) * py + ( j + b ) ) * px + ( i + a ) );
                };
                const unsigned int corner[8] = { id( 0, 0, 0 ), id( 1, 0, 0 ), id( 1, 1, 0 ), id( 0, 1, 0 ),
                                                 id( 0, 0, 1 ), id( 1, 0, 1 ), id( 1, 1, 1 ), id( 0, 1, 1 ) };
                for ( const auto& t : tets )
                {
                    for ( int a = 0; a < 4; ++a ) connections[c++] = corner[t[a]];
                }
            }
        }
    }
    volume.setVeclen( 1 );
    volume.setNumberOfNodes( nnodes );
    volume.setNumberOfCells( ncells );
    volume.setCellType( glim::VolumeObjectBase::Tetrahedra );
    volume.setCoords( coords );
    volume.setConnections( connections );
    volume.setValues( values );
    volume.updateMinMaxCoords();
}

inline glim::TransferFunction Ramp()
{
    glim::TransferFunction f( 2 );
    qiv::ColorMap c{ qiv::ValueArray<unsigned char>( std::vector<unsigned char>{ 0, 100, 200, 255, 0, 50 } ) };
    c.setRange( 0.0f, 1.0f );
    qiv::OpacityMap o{ qiv::ValueArray<float>( std::vector<float>{ 0.0f, 1.0f } ) };
    o.setRange( 0.0f, 1.0f );
    f.setColorMap( c );
    f.setOpacityMap( o );
    return f;
}

inline std::unique_ptr<TransferFunctionSynthesizer> MakeSynthesizer()
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    // The maps form a chain of names: T takes T_var_c for colour and T_var_o for opacity, both are
    // the expression q1, and q1 is component 0. A name changed in one map has to change in the
    // others.
    s->setTransferFunctionMapColor( { { "T", Ramp() } } );
    s->setTransferFunctionMapOpacity( { { "T", Ramp() } } );
    s->setColorVariableNames( { { "T", "T_var_c" } } );
    s->setOpacityVariableNames( { { "T", "T_var_o" } } );
    s->setVariableExpressions( { { "T_var_c", "q1" }, { "T_var_o", "q1" } } );
    s->setColorTransferFunctionSynthesis( "T" );
    s->setOpacityTransferFunctionSynthesis( "T" );
    s->setComponentVariables( { { "q1", 0 } } );
    s->removeUnusedVariables();
    s->initialize();
    return s;
}

inline glim::UnstructuredVolumeObject& Volume()
{
    static glim::UnstructuredVolumeObject volume;
    static bool built = false;
    if ( !built )
    {
        BuildVolume( volume );
        built = true;
    }
    return volume;
}

} // namespace particle_bench

#endif
