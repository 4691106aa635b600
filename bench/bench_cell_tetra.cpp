// Per-particle cost of the tetrahedral cell on a volume of 1,000,000 cells: bind a cell, draw a
// random point in it, interpolate the value and the gradient there. One iteration is one particle, so
// the time column (and the per_particle counter) is the time per particle.

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "server/cell/TetrahedralCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// 50 x 50 x 80 cubes, five tetrahedra each: 1,000,000 cells.
template <typename T>
void BuildVolume( glim::UnstructuredVolumeObject& volume )
{
    // The node grid has one more node than cubes along each axis: 51 x 51 x 81 = 210,681 nodes.
    const int nx = 50, ny = 50, nz = 80;
    const uint64_t px = nx + 1, py = ny + 1, pz = nz + 1;
    const uint64_t nnodes = px * py * pz;
    qiv::ValueArray<float> coords( 3 * nnodes );
    qiv::AnyValueArray values;
    T* v = static_cast<T*>( values.allocate<T>( nnodes ) );
    uint64_t n = 0;
    for ( uint64_t k = 0; k < pz; ++k )
    {
        for ( uint64_t j = 0; j < py; ++j )
        {
            for ( uint64_t i = 0; i < px; ++i, ++n )
            {
                // i runs fastest, then j, then k, so node (i, j, k) has index i + px * ( j + py *
                // k ). The corner formula below depends on this order.
                const float x = 0.1f * i, y = 0.1f * j, z = 0.1f * k;
                coords[3 * n] = x;
                coords[3 * n + 1] = y;
                coords[3 * n + 2] = z;
                v[n] = static_cast<T>( 100.0 * std::sin( x ) * std::cos( y ) + 10.0 * z );
            }
        }
    }
    const uint64_t ncells = static_cast<uint64_t>( nx ) * ny * nz * 5;
    qiv::ValueArray<unsigned int> connections( 4 * ncells );
    // Bit 0 of a corner number is the step in x, bit 1 in y, bit 2 in z. The first four tetrahedra
    // cut off corners 0, 3, 5 and 6; the fifth fills the middle between 1, 2, 4 and 7.
    static const int tets[5][4] = { { 0, 1, 2, 4 }, { 3, 1, 2, 7 }, { 5, 1, 4, 7 }, { 6, 2, 4, 7 }, { 1, 2, 4, 7 } };
    uint64_t c = 0;
    for ( int k = 0; k < nz; ++k )
    {
        for ( int j = 0; j < ny; ++j )
        {
            for ( int i = 0; i < nx; ++i )
            {
                unsigned int corner[8];
                for ( int q = 0; q < 8; ++q )
                {
                    // In the first cube, corner 5 is one step in x and one in z: 1 + 51 * ( 0 + 51
                    // * 1 ) = 2602. The largest index is 210,680, so the cast loses nothing.
                    corner[q] = static_cast<unsigned int>( ( i + ( q & 1 ) ) + px * ( ( j + ( ( q >> 1 ) & 1 ) ) + py * ( k + ( ( q >> 2 ) & 1 ) ) ) );
                }
                for ( const auto& t : tets )
                {
                    for ( int q = 0; q < 4; ++q ) connections[c++] = corner[t[q]];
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
}

template <typename T>
void BM_TetrahedralCellParticle( benchmark::State& state )
{
    glim::UnstructuredVolumeObject volume;
    BuildVolume<T>( volume );
    if ( !volume.validate() )
    {
        // SkipWithError only marks the run as failed; the return is what ends the function.
        state.SkipWithError( "invalid volume" );
        return;
    }
    glim::TetrahedralCell<T> cell( &volume );
    const uint32_t ncells = static_cast<uint32_t>( volume.numberOfCells() );
    uint32_t index = 0;
    for ( auto _ : state )
    {
        cell.bind( index );
        // The value and the gradient are taken at the point drawn here, so the draw comes first.
        // DoNotOptimize keeps the compiler from dropping results that are not read.
        benchmark::DoNotOptimize( cell.randomSampling() );
        benchmark::DoNotOptimize( cell.scalar() );
        benchmark::DoNotOptimize( cell.gradient() );
        // Cells are visited in index order, starting again at 0 when there are more iterations
        // than cells.
        if ( ++index == ncells ) index = 0;
    }
    state.SetItemsProcessed( state.iterations() );
    // kIsRate divides the iterations by the run time and kInvert turns that into seconds per
    // particle: 10,000,000 iterations in 0.5 s give 50 ns.
    state.counters["per_particle"] =
        benchmark::Counter( static_cast<double>( state.iterations() ), benchmark::Counter::kIsRate | benchmark::Counter::kInvert );
    state.counters["cells"] = static_cast<double>( ncells );
}

BENCHMARK_TEMPLATE( BM_TetrahedralCellParticle, float )->Unit( benchmark::kNanosecond );
BENCHMARK_TEMPLATE( BM_TetrahedralCellParticle, double )->Unit( benchmark::kNanosecond );
BENCHMARK_TEMPLATE( BM_TetrahedralCellParticle, unsigned char )->Unit( benchmark::kNanosecond );

} // namespace

BENCHMARK_MAIN();
