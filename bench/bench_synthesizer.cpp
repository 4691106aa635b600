// Cost of one synthesized point (opacity and colour) for a two-function synthesis, as a sampler's
// per-particle path calls it on its thread's copy.
#include "server/cell/TetrahedralCell.h"
#include "server/object/UnstructuredVolumeObject.h"
#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

const uint32_t Cells = 1024;

// Independent tetrahedra with two components per node.
void MakeVolume( glim::UnstructuredVolumeObject& v )
{
    // Cells share no nodes: cell c owns nodes 4c to 4c+3, so 1024 cells need 4096 nodes.
    const uint64_t nnodes = 4 * Cells;
    std::vector<float> coords;
    std::vector<unsigned int> connections;
    qiv::AnyValueArray values;
    // One component follows the other: q[0] to q[4095] hold the first, q[4096] to q[8191] the
    // second, hence the nnodes offset below.
    float* q = static_cast<float*>( values.allocate<float>( 2 * nnodes ) );
    for ( uint32_t c = 0; c < Cells; ++c )
    {
        // Shifts a cell along all three axes, by 0 for the first and 1.023 for the last, so cells
        // differ in position but not in shape.
        const float o = 0.001f * static_cast<float>( c );
        const float corners[12] = { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
        for ( int i = 0; i < 12; ++i ) coords.push_back( corners[i] + o );
        for ( unsigned int i = 0; i < 4; ++i )
        {
            const uint64_t n = 4 * c + i;
            connections.push_back( static_cast<unsigned int>( n ) );
            // Both components stay within 0 to 1: node 3 gets 111 % 101 = 10, so 0.10, and 159 %
            // 97 = 62, so about 0.646.
            q[n] = static_cast<float>( ( n * 37 ) % 101 ) / 100.0f;
            q[nnodes + n] = static_cast<float>( ( n * 53 ) % 97 ) / 96.0f;
        }
    }
    v.setVeclen( 2 );
    v.setNumberOfNodes( nnodes );
    v.setNumberOfCells( Cells );
    v.setCellType( glim::VolumeObjectBase::Tetrahedra );
    v.setCoords( qiv::ValueArray<float>( coords ) );
    v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
    v.setValues( values );
}

glim::TransferFunction Function( float min, float max )
{
    glim::TransferFunction f( 256 );
    f.colorMap().setRange( min, max );
    f.opacityMap().setRange( min, max );
    return f;
}

std::unique_ptr<TransferFunctionSynthesizer> MakeSynthesizer()
{
    std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
    s->clear();
    // The ranges cover what the expressions below can yield: q1 reaches at most 1, q1+q2 at most 2
    // and the square root about 1.41.
    const TransferFunctionSynthesizer::TransferFunctionMap functions{ { "C1", Function( 0.0f, 1.0f ) },
                                                                      { "C2", Function( 0.0f, 2.0f ) } };
    s->setTransferFunctionMapColor( functions );
    s->setTransferFunctionMapOpacity( functions );
    // Names chain these tables together: a function leads to a variable, the variable to an
    // expression, and q1 and q2 in it to components 0 and 1. A name has to be spelled alike in
    // each table.
    s->setColorVariableNames( { { "C1", "C1_var_c" }, { "C2", "C2_var_c" } } );
    s->setOpacityVariableNames( { { "C1", "C1_var_o" }, { "C2", "C2_var_o" } } );
    s->setVariableExpressions(
        { { "C1_var_c", "q1" }, { "C1_var_o", "q1" }, { "C2_var_c", "q1+q2" }, { "C2_var_o", "sqrt(q1*q1+q2*q2)" } } );
    s->setComponentVariables( { { "q1", 0 }, { "q2", 1 } } );
    s->setColorTransferFunctionSynthesis( "C1*0.5+C2*0.5" );
    s->setOpacityTransferFunctionSynthesis( "C1*C2" );
    s->removeUnusedVariables();
    s->initialize();
    return s;
}

void SynthesizedPoint( benchmark::State& state )
{
    glim::UnstructuredVolumeObject volume;
    MakeVolume( volume );
    const auto master = MakeSynthesizer();
    // Declared after master, so it is destroyed first and the pointer it was built from stays
    // valid for its whole life.
    TransferFunctionSynthesizer copy( master.get() );
    glim::TetrahedralCell<float> cell( &volume );
    // Each point has positive coordinates with a sum below 1 (0.95 for the last), which keeps it
    // inside the tetrahedron.
    const qiv::Vector3<float> locals[4] = { qiv::Vector3<float>( 0.25f, 0.25f, 0.25f ),
                                            qiv::Vector3<float>( 0.1f, 0.2f, 0.3f ),
                                            qiv::Vector3<float>( 0.6f, 0.1f, 0.1f ),
                                            qiv::Vector3<float>( 0.05f, 0.7f, 0.2f ) };
    uint32_t index = 0;
    unsigned k = 0;
    float sum = 0.0f;
    unsigned char rgb[3];
    const bool synthesize = state.range( 0 ) != 0;
    cell.bind( 0, 0 );
    for ( auto _ : state )
    {
        // A new point of the same cell each time, a new cell every 64 points.
        if ( ( ++k & 63u ) == 0 )
        {
            // Wraps from 1023 to 0. index must name the bound cell, because the synthesizer
            // receives both.
            index = index + 1 == Cells ? 0 : index + 1;
            cell.bind( index, 0 );
        }
        cell.setLocalPoint( locals[k & 3u] );
        // Computed in both variants, so the baseline holds this cost and the subtraction leaves
        // the synthesis.
        const qiv::Vector3<float> p = cell.localToGlobal( locals[k & 3u] );
        if ( synthesize )
        {
            sum += copy.opacityAtPoint( cell, index, p );
            copy.colorAtPoint( rgb, cell, index, p );
        }
        else
        {
            // Uses the point, so the compiler cannot drop its computation from the baseline.
            sum += p.x();
        }
        benchmark::DoNotOptimize( rgb );
        benchmark::DoNotOptimize( sum );
    }
    state.SetItemsProcessed( state.iterations() );
    state.SetLabel( synthesize ? "ns per point: opacity and colour, two functions" : "cell point only (baseline)" );
}

} // namespace

// Argument 0: the cell's part alone, to subtract from the figure of argument 1.
BENCHMARK( SynthesizedPoint )->Arg( 0 )->Arg( 1 );

BENCHMARK_MAIN();
