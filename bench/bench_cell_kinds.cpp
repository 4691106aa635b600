// Per-particle cost of every cell kind on a volume of 1,000,000 cells: bind a cell, draw a point in it,
// interpolate the value and its gradient there. One iteration is one particle, so the time column is
// nanoseconds per particle. A kind joins by adding its row to Kinds().

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "server/cell/CellBase.h"
#include "server/cell/HexahedralCell.h"
#include "server/cell/PrismaticCell.h"
#include "server/cell/PyramidalCell.h"
#include "server/cell/QuadraticHexahedralCell.h"
#include "server/cell/QuadraticSquareCell.h"
#include "server/cell/QuadraticTetrahedralCell.h"
#include "server/cell/QuadraticTriangleCell.h"
#include "server/cell/SquareCell.h"
#include "server/cell/TetrahedralCell.h"
#include "server/cell/TriangleCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{

typedef glim::VolumeObjectBase::CellType CellType;
// Makes a cell for one volume; the benchmarks then move that one cell along with bind() instead of
// making new ones.
typedef std::function<std::unique_ptr<glim::CellBase<float>>( const glim::UnstructuredVolumeObject* )> Factory;

// What it takes to build a volume of one kind and a cell on it. The order of nodes becomes the
// order of the connections, so it has to be the one the cell class expects, and their number is
// the connection stride.
struct Kind
{
    CellType type;
    // Local node positions in halves: 0, 1 or 2 per axis.
    std::vector<std::array<int, 3>> nodes;
    Factory make;
};

// Turns a cell class template into a Factory, so a row in the table needs just the class name.
template <template <typename> class Cell>
Factory Make()
{
    return []( const glim::UnstructuredVolumeObject* v ) { return std::make_unique<Cell<float>>( v ); };
}

// The type stands twice in a row, as key and as member, and the two must agree: Rows() passes the
// key to the benchmarks, while Volume() stores its result under the member. A 1 marks the middle
// between two box sides, as in the pyramid's apex { 1, 1, 2 }, centred on the top face.
const std::map<CellType, Kind>& Kinds()
{
    static const std::map<CellType, Kind> kinds = {
        { glim::VolumeObjectBase::Tetrahedra,
          { glim::VolumeObjectBase::Tetrahedra, { { 2, 0, 0 }, { 0, 2, 0 }, { 0, 0, 2 }, { 0, 0, 0 } },
            Make<glim::TetrahedralCell>() } },
        { glim::VolumeObjectBase::QuadraticTetrahedra,
          { glim::VolumeObjectBase::QuadraticTetrahedra,
            { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 0, 2 }, { 0, 2, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 1 },
              { 0, 1, 1 }, { 1, 1, 0 } },
            Make<glim::QuadraticTetrahedralCell>() } },
        { glim::VolumeObjectBase::Hexahedra,
          { glim::VolumeObjectBase::Hexahedra,
            { { 0, 0, 2 }, { 2, 0, 2 }, { 2, 2, 2 }, { 0, 2, 2 }, { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 } },
            Make<glim::HexahedralCell>() } },
        { glim::VolumeObjectBase::QuadraticHexahedra,
          { glim::VolumeObjectBase::QuadraticHexahedra,
            { { 0, 0, 2 }, { 2, 0, 2 }, { 2, 2, 2 }, { 0, 2, 2 }, { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 },
              { 1, 0, 2 }, { 2, 1, 2 }, { 1, 2, 2 }, { 0, 1, 2 }, { 1, 0, 0 }, { 2, 1, 0 }, { 1, 2, 0 }, { 0, 1, 0 },
              { 0, 0, 1 }, { 2, 0, 1 }, { 2, 2, 1 }, { 0, 2, 1 } },
            Make<glim::QuadraticHexahedralCell>() } },
        { glim::VolumeObjectBase::Prism,
          { glim::VolumeObjectBase::Prism, { { 0, 0, 2 }, { 2, 0, 2 }, { 0, 2, 2 }, { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 } },
            Make<glim::PrismaticCell>() } },
        { glim::VolumeObjectBase::Pyramid,
          { glim::VolumeObjectBase::Pyramid, { { 1, 1, 2 }, { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 2, 0 } },
            Make<glim::PyramidalCell>() } },
        // The surface kinds lie on the bottom face of their box.
        { glim::VolumeObjectBase::Triangle,
          { glim::VolumeObjectBase::Triangle, { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 } }, Make<glim::TriangleCell>() } },
        { glim::VolumeObjectBase::QuadraticTriangle,
          { glim::VolumeObjectBase::QuadraticTriangle,
            { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } },
            Make<glim::QuadraticTriangleCell>() } },
        { glim::VolumeObjectBase::Square,
          { glim::VolumeObjectBase::Square, { { 0, 2, 0 }, { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 } }, Make<glim::SquareCell>() } },
        { glim::VolumeObjectBase::QuadraticSquare,
          { glim::VolumeObjectBase::QuadraticSquare,
            { { 0, 2, 0 }, { 0, 0, 0 }, { 2, 0, 0 }, { 2, 2, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 2, 1, 0 }, { 1, 2, 0 } },
            Make<glim::QuadraticSquareCell>() } },
    };
    return kinds;
}

// 100 x 100 x 100 boxes with one cell each, over a lattice of half steps whose points are moved a
// little, so that no cell is a plain copy of the reference element. Built once per kind.
const glim::UnstructuredVolumeObject& Volume( const Kind& kind )
{
    // The volumes stay alive until the program ends, so returned references remain valid while
    // other kinds are added. BM_Volume finds the ones BM_Particle has built.
    static std::map<CellType, std::unique_ptr<glim::UnstructuredVolumeObject>> volumes;
    auto& slot = volumes[kind.type];
    if ( slot ) return *slot;

    const uint64_t boxes = 100;
    // 100 boxes need 201 half-step points per axis, 8,120,601 nodes in total. Kinds without
    // mid-edge nodes use the same lattice and leave many of its points unreferenced, so the node
    // arrays are equal for every kind.
    const uint64_t side = 2 * boxes + 1;
    const uint64_t nodes = side * side * side;
    const uint64_t cells = boxes * boxes * boxes;
    const uint64_t n = kind.nodes.size();

    qiv::ValueArray<float> coords( 3 * nodes );
    qiv::AnyValueArray values;
    float* v = static_cast<float*>( values.allocate<float>( nodes ) );
    for ( uint64_t k = 0; k < side; ++k )
    {
        for ( uint64_t j = 0; j < side; ++j )
        {
            for ( uint64_t i = 0; i < side; ++i )
            {
                const uint64_t p = ( k * side + j ) * side + i;
                // At most 0.08 against a half step of 0.5, so neighbouring points cannot change
                // places. The remainder keeps the sine's argument below 375.
                const float jitter = 0.08f * std::sin( 0.37f * static_cast<float>( p % 1013 ) );
                coords[3 * p] = 0.5f * static_cast<float>( i ) + jitter;
                coords[3 * p + 1] = 0.5f * static_cast<float>( j ) - jitter;
                coords[3 * p + 2] = 0.5f * static_cast<float>( k ) + 0.5f * jitter;
                // The field is not linear in the coordinates, so values and gradients differ from
                // cell to cell.
                v[p] = std::sin( coords[3 * p] ) + 0.1f * coords[3 * p + 1] * coords[3 * p + 2];
            }
        }
    }
    qiv::ValueArray<unsigned int> connections( cells * n );
    for ( uint64_t c = 0; c < cells; ++c )
    {
        // The cell number splits with the x box fastest: cell 20305 is box 5, 3, 2.
        const uint64_t bi = c % boxes;
        const uint64_t bj = ( c / boxes ) % boxes;
        const uint64_t bk = c / ( boxes * boxes );
        for ( uint64_t m = 0; m < n; ++m )
        {
            const auto& h = kind.nodes[m];
            // Two lattice steps per box, so an offset of 2 is the next box's offset 0 and
            // neighbours share nodes. In box 5, 3, 2 the local node { 2, 0, 0 } is lattice point
            // 12, 6, 4, node ( 4 * 201 + 6 ) * 201 + 12 = 162,822.
            const uint64_t i = 2 * bi + h[0];
            const uint64_t j = 2 * bj + h[1];
            const uint64_t k = 2 * bk + h[2];
            connections[c * n + m] = static_cast<unsigned int>( ( k * side + j ) * side + i );
        }
    }
    slot = std::make_unique<glim::UnstructuredVolumeObject>();
    slot->setVeclen( 1 );
    slot->setNumberOfNodes( nodes );
    slot->setNumberOfCells( cells );
    slot->setCellType( kind.type );
    slot->setCoords( coords );
    slot->setConnections( connections );
    slot->setValues( values );
    return *slot;
}

void BM_Particle( benchmark::State& state )
{
    const Kind& kind = Kinds().at( static_cast<CellType>( state.range( 0 ) ) );
    // The first call for a kind builds its million cells, which takes place before the timed loop.
    const glim::UnstructuredVolumeObject& volume = Volume( kind );
    auto cell = kind.make( &volume );
    const uint32_t cells = static_cast<uint32_t>( volume.numberOfCells() );
    uint32_t c = 0;
    for ( auto _ : state )
    {
        cell->bind( c );
        // The value and the gradient are taken at the point drawn here, so this call has to come
        // first. DoNotOptimize keeps the compiler from dropping results that nobody reads.
        benchmark::DoNotOptimize( cell->randomSampling() );
        benchmark::DoNotOptimize( cell->scalar() );
        benchmark::DoNotOptimize( cell->gradient() );
        // Moves to the next cell and goes back to 0 after 999,999. The comparison spares the timed
        // loop a division.
        c = c + 1 == cells ? 0 : c + 1;
    }
    // One item per iteration makes the items-per-second column particles per second.
    state.SetItemsProcessed( state.iterations() );
}

// The volume of every cell, as the particle count per cell needs it.
void BM_Volume( benchmark::State& state )
{
    const Kind& kind = Kinds().at( static_cast<CellType>( state.range( 0 ) ) );
    const glim::UnstructuredVolumeObject& volume = Volume( kind );
    auto cell = kind.make( &volume );
    const uint32_t cells = static_cast<uint32_t>( volume.numberOfCells() );
    uint32_t c = 0;
    for ( auto _ : state )
    {
        // Binding is part of the measured time, as in BM_Particle, so the two rows of a kind can
        // be set side by side.
        cell->bind( c );
        benchmark::DoNotOptimize( cell->volume() );
        c = c + 1 == cells ? 0 : c + 1;
    }
    state.SetItemsProcessed( state.iterations() );
}

// Adds one argument per entry in Kinds(), the numeric cell type that the benchmarks cast back. The
// rows therefore appear in the order of the enumeration, not in that of the table.
void Rows( benchmark::internal::Benchmark* b )
{
    for ( const auto& k : Kinds() ) b->Arg( k.first );
    b->ArgName( "cell_type" )->Unit( benchmark::kNanosecond );
}

// Rows() runs during static initialization, before main(). That works because Kinds() builds its
// table on first call and depends on no other global's order.
BENCHMARK( BM_Particle )->Apply( Rows );
BENCHMARK( BM_Volume )->Apply( Rows );

} // namespace

BENCHMARK_MAIN();
