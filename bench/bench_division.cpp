// Division, counting and gathering of a tetrahedral model into 1 and 64 subvolumes (plain runs and a
// depth-2 octree), and the renumbering of non-contiguous node ids, each at 250,000 and 1,000,000
// elements side by side. Per-element rates that stay level from the small model to the large one
// show that the cost grows linearly. Best of several runs, so that a loaded machine shows less.
// The renumbering is set beside plain random reads of a table of the id map's size: what a lookup
// costs is mostly where the table lives (cache or main memory), not how many ids there are.
//   bench_division [--deep]   --deep also builds the 8-level octree (19,173,961 nodes, about 1 GB)
#include "filter/division/FilterDivision.h"
#include "filter/division/FilterDivisionOctree.h"
#include "filter/division/FilterWrite.h"
#include "filter/division/SubvolumeCounting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace glim::filter;

const int Runs = 5;

struct Size
{
    int64_t nx, ny, nz; // cubes along x, y, z; five tetrahedra each
    int64_t elements() const { return 5 * nx * ny * nz; }
};

const Size Sizes[] = { { 50, 40, 25 }, { 100, 50, 40 } };

double Seconds( const std::function<void()>& run )
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - start ).count();
}

void Require( bool ok, const char* what )
{
    if ( ok ) return;
    std::fprintf( stderr, "bench_division: %s failed\n", what );
    std::exit( 1 );
}

// A block of cubes, each split into five tetrahedra; one value per node.
std::unique_ptr<GlimFilterInfo> TetrahedralBlock( const Size& s, int32_t division_type, int32_t subvolumes )
{
    auto info = std::make_unique<GlimFilterInfo>();
    info->numpe = info->numpe_div = info->numpe_geom = 1;
    FilterParam& p = *info->param;
    p.division_type = division_type;
    p.n_division = subvolumes;
    p.n_layer = 2;
    p.n_layer_given = 1;
    p.component = -1;
    const int64_t X = s.nx + 1, Y = s.ny + 1, Z = s.nz + 1;
    info->m_nnodes = X * Y * Z;
    Require( info->m_coords.allocate( 3 * info->m_nnodes ), "coordinates" );
    int64_t n = 0;
    for ( int64_t k = 0; k < Z; ++k )
        for ( int64_t j = 0; j < Y; ++j )
            for ( int64_t i = 0; i < X; ++i, ++n )
            {
                info->m_coords[3 * n] = static_cast<float>( i );
                info->m_coords[3 * n + 1] = static_cast<float>( j );
                info->m_coords[3 * n + 2] = static_cast<float>( k );
            }
    static const int Tets[5][4] = { { 0, 1, 3, 4 }, { 1, 2, 3, 6 }, { 1, 4, 5, 6 }, { 3, 4, 6, 7 }, { 1, 3, 4, 6 } };
    info->m_elemcoms = 4;
    info->m_nelements = s.elements();
    info->m_connectsize = 4 * info->m_nelements;
    Require( info->m_connections.allocate( info->m_connectsize ), "connections" );
    int64_t c = 0;
    for ( int64_t k = 0; k < s.nz; ++k )
        for ( int64_t j = 0; j < s.ny; ++j )
            for ( int64_t i = 0; i < s.nx; ++i )
            {
                const int64_t o = i + X * ( j + Y * k );
                const int64_t corner[8] = { o,         o + 1,         o + X + 1,         o + X,
                                            o + X * Y, o + X * Y + 1, o + X * Y + X + 1, o + X * Y + X };
                for ( const auto& tet : Tets )
                    for ( int t = 0; t < 4; ++t ) info->m_connections[c++] = static_cast<uint32_t>( corner[tet[t]] + 1 );
            }
    info->m_nkinds = info->m_ncomponents = 1;
    Require( info->m_veclens.allocate( 1 ), "veclens" );
    info->m_veclens[0] = 1;
    Require( info->m_values.allocate( info->m_nnodes ), "values" );
    for ( int64_t v = 0; v < info->m_nnodes; ++v ) info->m_values[v] = static_cast<float>( v );
    return info;
}

struct Times
{
    double divide = 1e30, count = 1e30, gather = 1e30;
};

// The three stages of one conversion pass, each timed on its own, best of the runs.
Times Convert( const Size& s, int32_t division_type, int32_t subvolumes )
{
    Times best;
    for ( int run = 0; run < Runs; ++run )
    {
        auto info = TetrahedralBlock( s, division_type, subvolumes );
        auto division = create_division( division_type, info.get() );
        const float min[3] = { 0, 0, 0 };
        const float max[3] = { float( s.nx ), float( s.ny ), float( s.nz ) };
        best.divide = std::min( best.divide, Seconds( [&] {
            info->m_nvolumes = division->count_volumes();
            Require( division->create_tree_struct( min, max ) == 0, "tree" );
            Require( info->m_subvolume_num.allocate( info->m_nelements ) &&
                         info->m_elems_per_subvolume.allocate( info->m_nvolumes ),
                     "division arrays" );
            Require( division->distribution_unstructure() == 0, "distribution" );
        } ) );
        best.count = std::min( best.count, Seconds( [&] { Require( count_subvolumes( false, info.get() ) == 0, "counting" ); } ) );
        FilterWrite write( info.get(), division.get() );
        best.gather = std::min( best.gather, Seconds( [&] {
            Require( write.write_geom() == 0, "geometry" );
            Require( write.write_qivml_step( 0 ) == 0, "values" );
        } ) );
        Require( info->m_subvolume_connect.size() == size_t( 4 * s.elements() ), "gathered connections" );
    }
    return best;
}

// Node ids spread over the whole positive range, shuffled; four connection entries per node.
double Renumber( int64_t nodes )
{
    double best = 1e30;
    std::mt19937 random( 11 );
    for ( int run = 0; run < Runs; ++run )
    {
        GlimFilterInfo info;
        info.numpe = 1;
        info.m_nnodes = nodes;
        Require( info.m_ids.allocate( nodes ), "ids" );
        for ( int64_t n = 0; n < nodes; ++n ) info.m_ids[n] = static_cast<int32_t>( 1 + 2111 * n );
        std::shuffle( info.m_ids.get(), info.m_ids.get() + nodes, random );
        info.m_connectsize = 4 * nodes;
        Require( info.m_connections.allocate( info.m_connectsize ), "connections" );
        for ( int64_t c = 0; c < info.m_connectsize; ++c )
            info.m_connections[c] = static_cast<uint32_t>( info.m_ids[random() % nodes] );
        best = std::min( best, Seconds( [&] { Require( connect_osrt( &info ) == 0, "renumbering" ); } ) );
    }
    return best;
}

// The memory system's share: as many reads at random places of a table as large as the id map
// (8 bytes a slot, at most half full), each read's address known in advance as in the renumbering.
double RandomReads( int64_t nodes )
{
    size_t slots = 2;
    while ( slots < size_t( 2 * nodes ) ) slots *= 2;
    std::vector<uint64_t> table( slots, 1 );
    std::vector<uint32_t> places( static_cast<size_t>( 4 * nodes ) );
    std::mt19937 random( 13 );
    for ( uint32_t& p : places ) p = static_cast<uint32_t>( random() & ( slots - 1 ) );
    double best = 1e30;
    uint64_t sum = 0;
    for ( int run = 0; run < Runs; ++run )
        best = std::min( best, Seconds( [&] {
            for ( size_t i = 0; i < places.size(); ++i )
            {
                if ( i + 16 < places.size() ) __builtin_prefetch( &table[places[i + 16]] );
                sum += table[places[i]];
            }
        } ) );
    Require( sum > 0, "random reads" );
    return best;
}

void Row( const char* what, const char* unit, const double rates[2] )
{
    std::printf( "%-34s %10.2f M %-11s %10.2f M %-11s %6.2f\n", what, rates[0] / 1e6, unit, rates[1] / 1e6, unit,
                 rates[1] / rates[0] );
}

} // end of namespace

int main( int argc, char** argv )
{
    // The filter's records go nowhere; only the figures are wanted here.
    setenv( "FILTER_LOGFILE", "/dev/null", 1 );
    setenv( "FILTER_ERRFILE", "/dev/null", 1 );
    const bool deep = argc > 1 && std::strcmp( argv[1], "--deep" ) == 0;

    std::printf( "%-34s %23s %23s %6s\n", "", "250,000 elements", "1,000,000 elements", "1M/250k" );
    struct Layout
    {
        const char* name;
        int32_t type, subvolumes;
    } layouts[] = { { "1 subvolume", 1, 1 }, { "64 subvolumes (runs)", 1, 64 }, { "64 subvolumes (octree)", 8, 0 } };
    for ( const Layout& l : layouts )
    {
        Times t[2];
        for ( int i = 0; i < 2; ++i ) t[i] = Convert( Sizes[i], l.type, l.subvolumes );
        const std::string prefix = std::string( l.name ) + ": ";
        double rates[2];
        for ( int i = 0; i < 2; ++i ) rates[i] = Sizes[i].elements() / t[i].divide;
        Row( ( prefix + "divide" ).c_str(), "elements/s", rates );
        for ( int i = 0; i < 2; ++i ) rates[i] = Sizes[i].elements() / t[i].count;
        Row( ( prefix + "count" ).c_str(), "elements/s", rates );
        for ( int i = 0; i < 2; ++i ) rates[i] = Sizes[i].elements() / t[i].gather;
        Row( ( prefix + "gather" ).c_str(), "elements/s", rates );
    }
    const int64_t ids[2] = { 250000, 1000000 };
    double rates[2];
    for ( int i = 0; i < 2; ++i ) rates[i] = ids[i] / Renumber( ids[i] );
    std::printf( "%-34s %23s %23s\n", "", "250,000 node ids", "1,000,000 node ids" );
    Row( "renumber ids (4 entries per id)", "ids/s", rates );
    for ( int i = 0; i < 2; ++i ) rates[i] = ids[i] / RandomReads( ids[i] );
    Row( "reference: 4 random reads per id", "ids/s", rates );

    if ( deep )
    {
        FilterArray<TreeNode> tree;
        int64_t size = 0;
        const float min[3] = { 0, 0, 0 }, max[3] = { 1, 1, 1 };
        const double seconds = Seconds( [&] { Require( build_octree( 8, min, max, size, tree ) == 0, "8-level tree" ); } );
        std::printf( "8-level octree: %lld nodes, %.0f MB, built in %.2f s\n", static_cast<long long>( size ),
                     size * sizeof( TreeNode ) / 1e6, seconds );
    }
    return 0;
}
