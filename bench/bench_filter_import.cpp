// One 1,000,000-cell tetrahedral subvolume imported for a generation request from the conversion
// filter's memory (an AVS UCD text step converted once, the step loaded as a request loads it),
// beside the same mesh imported from a split QIVML file with external binary arrays. The import is
// the only part of a generation that differs between the two; the sampling after it is the same.
// Prints the median times and their ratio (goal: at most 1.3), and the conversion and step load.
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "server/data/GlimFilterInformationFile.h"
#include "server/data/GlimFilterInformationList.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const uint64_t Cells = 1000000;
const uint64_t Nodes = 200000;
const int Repeats = 9;

double Now()
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now().time_since_epoch() ).count();
}

// The median of the runs; before each, `prepare` runs untimed.
double Median( const std::function<void()>& prepare, const std::function<void()>& run )
{
    std::vector<double> times;
    for ( int i = 0; i < Repeats; ++i )
    {
        prepare();
        const double t0 = Now();
        run();
        times.push_back( Now() - t0 );
    }
    std::sort( times.begin(), times.end() );
    return times[times.size() / 2];
}

void Import( const std::function<glim::UnstructuredVolumeImporter*()>& make )
{
    std::unique_ptr<glim::UnstructuredVolumeImporter> i( make() );
    if ( !i->succeeded() || i->numberOfCells() != Cells ) std::abort();
}

} // end of namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ( "glim_bench_filter_import_" + std::to_string( ::getpid() ) );
    fs::create_directories( dir );
    // Every node is used (each appears in the first cells), the rest at random.
    std::vector<uint32_t> connections( 4 * Cells );
    uint32_t s = 2463534242u;
    for ( uint64_t i = 0; i < connections.size(); ++i )
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        connections[i] = i < Nodes ? uint32_t( i ) : s % Nodes;
    }
    std::vector<float> coords( 3 * Nodes ), values( Nodes );
    for ( uint64_t i = 0; i < coords.size(); ++i ) coords[i] = float( ( i * 7919 ) % 1000 ) * 0.01f;
    for ( uint64_t i = 0; i < Nodes; ++i ) values[i] = float( i % 777 );

    const std::string split = ( dir / "s.qivml" ).string();
    {
        qiv::QIVMLObjectUnstructuredVolume v;
        v.setCellType( "tetrahedra" );
        v.setNNodes( Nodes );
        v.setNCells( Cells );
        v.setVeclen( 1 );
        v.setDataPlacement( qiv::qivml::BinaryFile );
        v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
        v.setCoords( qiv::ValueArray<float>( coords ) );
        qiv::ValueArray<float> typed( values );
        qiv::AnyValueArray any;
        any.share( typed );
        v.setValues( any );
        if ( !v.write( split ) ) std::abort();
    }
    {
        std::FILE* f = std::fopen( ( dir / "mesh.inp" ).c_str(), "w" );
        if ( !f ) std::abort();
        std::fprintf( f, "# bench\n1\ndata_geom\nstep1\n%llu %llu 1 0 0\n", ( unsigned long long )Nodes,
                      ( unsigned long long )Cells );
        for ( uint64_t i = 0; i < Nodes; ++i )
            std::fprintf( f, "%llu %.9g %.9g %.9g\n", ( unsigned long long )i + 1, coords[3 * i], coords[3 * i + 1], coords[3 * i + 2] );
        for ( uint64_t c = 0; c < Cells; ++c )
            std::fprintf( f, "%llu 0 tet %u %u %u %u\n", ( unsigned long long )c + 1, connections[4 * c] + 1,
                          connections[4 * c + 1] + 1, connections[4 * c + 2] + 1, connections[4 * c + 3] + 1 );
        std::fprintf( f, "1 0\n1 1\nvalue, real\n" );
        for ( uint64_t i = 0; i < Nodes; ++i ) std::fprintf( f, "%llu %.9g\n", ( unsigned long long )i + 1, values[i] );
        std::fclose( f );
        f = std::fopen( ( dir / "mesh.param" ).c_str(), "w" );
        std::fprintf( f, "in_dir=%s\nucd_inp=mesh.inp\nstart_step=1\nend_step=1\n", dir.c_str() );
        std::fclose( f );
    }
    setenv( "FILTER_LOGFILE", ( dir / "filter_log" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir / "filter_err" ).c_str(), 1 );

    GlimFilterInformationList list;
    double t0 = Now();
    if ( list.load( ( dir / "mesh.param" ).string() ) != 1 ) std::abort();
    const double conversion = Now() - t0;
    const GlimFilterInformationFile& file = static_cast<const GlimFilterInformationFile&>( *list.files()[0] );

    Import( [&]() { return new glim::UnstructuredVolumeImporter( split ); } ); // warm the page cache
    const double from_split = Median( [] {}, [&]() { Import( [&]() { return new glim::UnstructuredVolumeImporter( split ); } ); } );
    double step_load = 0;
    const double from_filter = Median(
        [&]() {
            const double s0 = Now();
            list.loadStep( 1 );
            step_load += Now() - s0;
        },
        [&]() {
            Import( [&]() { return new glim::UnstructuredVolumeImporter( &file, 1, 0 ); } );
            list.releaseStep();
        } );

    std::printf( "Import of a %llu-cell tetrahedral subvolume for a generation request, median of %d runs\n",
                 ( unsigned long long )Cells, Repeats );
    std::printf( "%-44s %10.1f ms\n", "split QIVML file (external binary arrays)", 1e3 * from_split );
    std::printf( "%-44s %10.1f ms\n", "filter memory, step loaded", 1e3 * from_filter );
    std::printf( "%-44s %10.2f (goal: at most 1.30)\n", "ratio", from_filter / from_split );
    std::printf( "%-44s %10.1f ms\n", "step load from the UCD text (mean)", 1e3 * step_load / Repeats );
    std::printf( "%-44s %10.1f ms\n", "conversion of the UCD text", 1e3 * conversion );
    fs::remove_all( dir );
    return 0;
}
