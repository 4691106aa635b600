// Importing one 1,000,000-cell tetrahedral subvolume from each subvolume layout, beside reading the
// same bytes with one fread per array into fresh blocks. Prints MB/s of both and their ratio (the
// goal is at least 0.8). The files are written once into a temporary directory and read warm.
#include "core/qivml/QIVMLObjectUnstructuredVolume.h"
#include "server/data/AggregateTypeSubvolume.h"
#include "server/data/StepAggregateTypeSubvolume.h"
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
// An odd count gives Median a true middle sample: index 15 of the 31 sorted times.
const int Repeats = 31;

struct Arrays
{
    // Four node indices per cell, cell after cell; coords holds three floats per node and values
    // one.
    std::vector<uint32_t> connections;
    std::vector<float> coords;
    std::vector<float> values;
};

// The seed is fixed and the formulas are plain, so repeated runs write and read identical data.
Arrays MakeArrays()
{
    Arrays a;
    a.connections.resize( 4 * Cells );
    // A xorshift state must not be zero, or it would stay zero and every index would be 0.
    uint32_t s = 2463534242u;
    for ( uint32_t& c : a.connections )
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The remainder keeps each index within 0 to 199999, so it names an existing node.
        c = s % Nodes;
    }
    a.coords.resize( 3 * Nodes );
    // Runs from 0 to 9.99, which keeps the nodes inside the 0 to 10 box that PutGvi writes.
    for ( uint64_t i = 0; i < a.coords.size(); ++i ) a.coords[i] = float( i % 1000 ) * 0.01f;
    a.values.resize( Nodes );
    // Covers the whole numbers 0 to 776. PutGvi states the same range, so change both together.
    for ( uint64_t i = 0; i < Nodes; ++i ) a.values[i] = float( i % 777 );
    return a;
}

void Put( std::FILE* f, const void* data, size_t bytes )
{
    if ( std::fwrite( data, 1, bytes, f ) != bytes ) std::abort();
}

// Blocks follow one another with no count, marker or padding. ReadPlain depends on this, as it is
// told nothing but byte counts.
template <typename T>
void PutFile( const std::string& name, const std::vector<std::vector<T>>& blocks )
{
    std::FILE* f = std::fopen( name.c_str(), "wb" );
    if ( !f ) std::abort();
    for ( const auto& b : blocks ) Put( f, b.data(), b.size() * sizeof( T ) );
    std::fclose( f );
}

// The information file of one subvolume, one component, step 0.
void PutGvi( const std::string& name, int32_t file_type )
{
    std::FILE* f = std::fopen( name.c_str(), "wb" );
    // The fields go out in native byte order without padding: 36 bytes of head, 24 of box, 8 of
    // counts, the box again and 8 of range, 100 in all.
    const int32_t head[9] = { int32_t( Nodes ), int32_t( Cells ), 4, file_type, 1, 1, 0, 0, 1 };
    const float box[6] = { 0, 0, 0, 10, 10, 10 };
    const int32_t counts[2] = { int32_t( Nodes ), int32_t( Cells ) };
    const float range[2] = { 0, 776 };
    Put( f, head, sizeof( head ) );
    Put( f, box, sizeof( box ) );
    Put( f, counts, sizeof( counts ) );
    Put( f, box, sizeof( box ) );
    Put( f, range, sizeof( range ) );
    std::fclose( f );
}

// Times the whole call, including the destruction of what run creates, so both sides of a
// comparison also pay for freeing their memory. A steady clock does not jump when the system time
// is adjusted.
double Seconds( const std::function<void()>& run )
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - t0 ).count();
}

// Takes a copy, so that sorting leaves the caller's order alone. The list must not be empty; an
// even count would give the upper of the two middle values.
double Median( std::vector<double> times )
{
    std::sort( times.begin(), times.end() );
    return times[times.size() / 2];
}

// One fread per array of the given files and sizes, into fresh blocks that live together until the
// end, as a volume's arrays do: the reference.
void ReadPlain( const std::vector<std::pair<std::string, uint64_t>>& files )
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for ( const auto& f : files )
    {
        std::FILE* in = std::fopen( f.first.c_str(), "rb" );
        // new char[] leaves the bytes unset, so no zero fill is added to the reference time.
        blocks.emplace_back( new char[f.second] );
        if ( !in || std::fread( blocks.back().get(), 1, f.second, in ) != f.second ) std::abort();
        std::fclose( in );
    }
}

// Constructing the importer does the import, so make has to be called in here, within the timed
// run. A failed import or a wrong cell count aborts instead of yielding a meaningless time.
void Import( const std::function<glim::UnstructuredVolumeImporter*()>& make )
{
    std::unique_ptr<glim::UnstructuredVolumeImporter> i( make() );
    if ( !i->succeeded() || i->numberOfCells() != Cells ) std::abort();
}

} // end of namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ( "glim_bench_import_" + std::to_string( ::getpid() ) );
    fs::create_directories( dir );
    const Arrays a = MakeArrays();
    const uint64_t conn_bytes = a.connections.size() * 4;
    const uint64_t coord_bytes = a.coords.size() * 4;
    const uint64_t value_bytes = a.values.size() * 4;
    // Decimal megabytes: 16.0 of connections, 2.4 of coordinates and 0.8 of values, 19.2 together.
    // Header bytes are not counted.
    const double mb = double( conn_bytes + coord_bytes + value_bytes ) / 1e6;

    // Split: a QIVML document with the three arrays in external binary files.
    {
        qiv::QIVMLObjectUnstructuredVolume split;
        split.setCellType( "tetrahedra" );
        split.setNNodes( Nodes );
        split.setNCells( Cells );
        split.setVeclen( 1 );
        split.setDataPlacement( qiv::qivml::BinaryFile );
        split.setConnections( qiv::ValueArray<unsigned int>( a.connections ) );
        split.setCoords( qiv::ValueArray<float>( a.coords ) );
        qiv::ValueArray<float> values( a.values );
        qiv::AnyValueArray any;
        any.share( values );
        split.setValues( any );
        if ( !split.write( ( dir / "s.qivml" ).string() ) ) std::abort();
    }
    // Aggregate: header, connections, coordinates, values in one data file.
    const std::string agg = ( dir / "agg" ).string();
    PutGvi( agg + ".gvi", 1 );
    {
        std::FILE* f = std::fopen( qiv::AggregateTypeSubvolume::DataFileName( agg, 1, 1 ).c_str(), "wb" );
        // Eight bytes ahead of the arrays; agg_plain reads them as its first block to reach the
        // connections at the right offset.
        const int32_t range[2] = { 0, 0 };
        Put( f, range, sizeof( range ) );
        Put( f, a.connections.data(), conn_bytes );
        Put( f, a.coords.data(), coord_bytes );
        Put( f, a.values.data(), value_bytes );
        std::fclose( f );
    }
    // Step aggregate: three files.
    const std::string step = ( dir / "step" ).string();
    PutGvi( step + ".gvi", 2 );
    PutFile( step + "_connect.dat", std::vector<std::vector<uint32_t>>{ a.connections } );
    PutFile( step + "_coord.dat", std::vector<std::vector<float>>{ a.coords } );
    PutFile( qiv::StepAggregateTypeSubvolume::ValueFileName( step, 0 ), std::vector<std::vector<float>>{ a.values } );

    const std::string s = ( dir / "s.qivml" ).string();
    // These names must match the ones write() gave the external arrays above; ReadPlain aborts on
    // a file it cannot open.
    const std::vector<std::pair<std::string, uint64_t>> split_files = {
        { ( dir / "s_connect.dat" ).string(), conn_bytes },
        { ( dir / "s_coord.dat" ).string(), coord_bytes },
        { ( dir / "s_value.dat" ).string(), value_bytes } };
    const std::vector<std::pair<std::string, uint64_t>> step_files = {
        { step + "_connect.dat", conn_bytes },
        { step + "_coord.dat", coord_bytes },
        { qiv::StepAggregateTypeSubvolume::ValueFileName( step, 0 ), value_bytes } };
    // The aggregate file read whole: the same bytes in one fread per array, from one file.
    const std::string agg_file = qiv::AggregateTypeSubvolume::DataFileName( agg, 1, 1 );
    const auto agg_plain = [&]() {
        std::FILE* in = std::fopen( agg_file.c_str(), "rb" );
        std::vector<std::unique_ptr<char[]>> blocks;
        // The sizes follow the write order above, since one handle moves through the file without
        // seeking.
        for ( uint64_t bytes : { uint64_t( 8 ), conn_bytes, coord_bytes, value_bytes } )
        {
            blocks.emplace_back( new char[bytes] );
            if ( !in || std::fread( blocks.back().get(), 1, bytes, in ) != bytes ) std::abort();
        }
        std::fclose( in );
    };

    // The lambdas capture locals of main by reference and do no work until called, so the cases
    // must be run before those locals go out of scope.
    const struct
    {
        const char* layout;
        std::function<void()> import;
        std::function<void()> plain;
    } cases[] = {
        { "split (external binary arrays)",
          [&]() { Import( [&]() { return new glim::UnstructuredVolumeImporter( s ); } ); },
          [&]() { ReadPlain( split_files ); } },
        // The reader without the importer's validation, box and value-range passes.
        { "aggregate reader alone",
          [&]() {
              qiv::AggregateTypeSubvolume r( agg, 0, 0 );
              if ( !r.succeeded() ) std::abort();
          },
          agg_plain },
        { "aggregate (file type 1)",
          [&]() { Import( [&]() { return new glim::UnstructuredVolumeImporter( agg, 1, 0, 0 ); } ); }, agg_plain },
        { "step aggregate (file type 2)",
          [&]() { Import( [&]() { return new glim::UnstructuredVolumeImporter( step, 2, 0, 0 ); } ); },
          [&]() { ReadPlain( step_files ); } },
    };
    std::printf( "Import of a %llu-cell tetrahedral subvolume (%.1f MB of arrays), median of %d interleaved runs\n",
                 static_cast<unsigned long long>( Cells ), mb, Repeats );
    std::printf( "%-32s %12s %12s %8s\n", "layout", "import MB/s", "fread MB/s", "ratio" );
    for ( const auto& c : cases )
    {
        c.plain(); // warm the page cache
        c.import();
        // Interleaved, so that both see the same load and cache state.
        std::vector<double> plain_times;
        std::vector<double> import_times;
        for ( int i = 0; i < Repeats; ++i )
        {
            plain_times.push_back( Seconds( c.plain ) );
            import_times.push_back( Seconds( c.import ) );
        }
        const double plain = Median( plain_times );
        const double imported = Median( import_times );
        // Dividing the plain time by the import time equals dividing the import rate by the plain
        // rate. With 10 ms plain and 12.5 ms imported, the rates are 1920 and 1536 MB/s and the
        // ratio is 0.80.
        std::printf( "%-32s %12.0f %12.0f %8.2f\n", c.layout, mb / imported, mb / plain, plain / imported );
    }
    fs::remove_all( dir );
    return 0;
}
