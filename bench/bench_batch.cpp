// Batch mode on a 1,008,000-cell tetrahedral data set of four subvolumes, run as a whole process:
// its wall time split into reading (the level estimate's and the generations' imports), sampling and
// writing, from the run's own timing lines. Beside it, in the same run, the disk's sequential write
// speed: plain write() calls of the same number of bytes into the same directory. The goal is that
// the batch writer reaches at least 0.8 of that speed.
//
//     bench_batch [program [work directory]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Handed to posix_spawn() so that the batch program inherits this process's environment.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

// Cubes of six tetrahedra: 40 x 40 x 105 x 6 = 1,008,000 cells, four slabs along x.
const int CubesX = 40;
const int CubesY = 40;
const int CubesZ = 105;
// Must divide CubesX: a slab is 40 / 4 = 10 cubes wide, and a remainder would be lost from the far
// end.
const int Subvolumes = 4;
const int Rounds = 5;

// Milliseconds from an arbitrary origin, so only differences of two calls mean something.
double Now()
{
    return std::chrono::duration<double, std::milli>( std::chrono::steady_clock::now().time_since_epoch() ).count();
}

// fclose() is checked as well, because buffered bytes may reach the disk only there and a full
// disk would otherwise go unnoticed.
void PutFile( const fs::path& p, const void* data, size_t bytes )
{
    std::FILE* f = std::fopen( p.c_str(), "wb" );
    if ( !f || std::fwrite( data, 1, bytes, f ) != bytes || std::fclose( f ) != 0 )
    {
        std::fprintf( stderr, "cannot write %s\n", p.c_str() );
        std::exit( 1 );
    }
}

struct Box
{
    float min[3];
    float max[3];
};

// One slab: its own nodes, q1 a smooth wave over the box.
Box WriteSubvolume( const fs::path& dir, int s, uint64_t& nodes_out, uint64_t& cells_out, float& vmin, float& vmax )
{
    // A slab stores the nodes on both of its end planes, so neighbours repeat the plane between
    // them. That makes 11 * 41 * 106 = 47,806 nodes and 10 * 40 * 105 * 6 = 252,000 cells per
    // slab.
    const int nx = CubesX / Subvolumes;
    const int mx = nx + 1, my = CubesY + 1, mz = CubesZ + 1;
    const float h = 0.1f;
    std::vector<float> coords;
    std::vector<float> values;
    for ( int k = 0; k < mz; ++k )
        for ( int j = 0; j < my; ++j )
            for ( int i = 0; i < mx; ++i )
            {
                // x is computed from the global cube index: i = 10 of slab 0 and i = 0 of slab 1
                // both give float( 10 ) * h, so the repeated planes coincide exactly.
                const float x = float( s * nx + i ) * h, y = float( j ) * h, z = float( k ) * h;
                coords.insert( coords.end(), { x, y, z } );
                // The product of sine and cosine stays within -1 and 1, so v stays within 0 and 1,
                // the range the parameter file sets. vmin and vmax belong to the caller and gather
                // over the slabs.
                const float v = 0.5f + 0.5f * std::sin( 0.7f * x ) * std::cos( 0.5f * y + 0.3f * z );
                values.push_back( v );
                vmin = std::min( vmin, v );
                vmax = std::max( vmax, v );
            }
    // In a corner number bit 0 is x, bit 1 is y and bit 2 is z. Each row walks from corner 0 to
    // corner 7 one axis at a time; 0 1 3 7 goes along x, y, z. Since every cube is cut the same
    // way, the face diagonals of neighbouring cubes agree, also across slabs.
    static const int Kuhn[6][4] = { { 0, 1, 3, 7 }, { 0, 1, 5, 7 }, { 0, 2, 3, 7 },
                                    { 0, 2, 6, 7 }, { 0, 4, 5, 7 }, { 0, 4, 6, 7 } };
    std::vector<uint32_t> cells;
    cells.reserve( size_t( 24 ) * nx * CubesY * CubesZ );
    for ( int k = 0; k < CubesZ; ++k )
        for ( int j = 0; j < CubesY; ++j )
            for ( int i = 0; i < nx; ++i )
            {
                // Corner 5 is binary 101, one step in x and one in z; in the first cube it is node
                // 1 + 451 = 452.
                uint32_t corner[8];
                for ( int c = 0; c < 8; ++c )
                    corner[c] = uint32_t( ( i + ( c & 1 ) ) + mx * ( j + ( ( c >> 1 ) & 1 ) ) +
                                          mx * my * ( k + ( ( c >> 2 ) & 1 ) ) );
                for ( const auto& t : Kuhn )
                {
                    uint32_t cell[4] = { corner[t[0]], corner[t[1]], corner[t[2]], corner[t[3]] };
                    const float* a = &coords[3 * cell[0]];
                    const float* b = &coords[3 * cell[1]];
                    const float* c = &coords[3 * cell[2]];
                    const float* d = &coords[3 * cell[3]];
                    const double u[3] = { b[0] - a[0], b[1] - a[1], b[2] - a[2] };
                    const double v[3] = { c[0] - a[0], c[1] - a[1], c[2] - a[2] };
                    const double w[3] = { d[0] - a[0], d[1] - a[1], d[2] - a[2] };
                    // Six times the signed volume of the tetrahedron. Row 0 1 5 7 comes out
                    // negative, so its middle nodes are swapped to 0 5 1 7, which turns the sign.
                    // All cells are thus written with the same orientation.
                    const double det = u[0] * ( v[1] * w[2] - v[2] * w[1] ) - u[1] * ( v[0] * w[2] - v[2] * w[0] ) +
                                       u[2] * ( v[0] * w[1] - v[1] * w[0] );
                    if ( det < 0 ) std::swap( cell[1], cell[2] );
                    cells.insert( cells.end(), cell, cell + 4 );
                }
            }
    char base[64];
    // Subvolumes are numbered from 1 in the name, so slab 0 becomes big_00000_0000001_0000004.
    std::snprintf( base, sizeof( base ), "big_00000_%07d_%07d", s + 1, Subvolumes );
    PutFile( dir / ( std::string( base ) + "_value.dat" ), values.data(), 4 * values.size() );
    PutFile( dir / ( std::string( base ) + "_coord.dat" ), coords.data(), 4 * coords.size() );
    PutFile( dir / ( std::string( base ) + "_connect.dat" ), cells.data(), 4 * cells.size() );
    const uint64_t nnodes = values.size(), ncells = cells.size() / 4;
    // The description names its data files without a directory, so they have to lie beside it.
    std::ofstream( dir / ( std::string( base ) + ".qivml" ) )
        << "<?xml version=\"1.0\" ?>\n<QIVML><Object type=\"UnstructuredVolumeObject\">"
           "<UnstructuredVolumeObject cell_type=\"tetrahedra\"><Node nnodes=\""
        << nnodes << "\"><Value veclen=\"1\"><DataArray type=\"float\" format=\"binary\" file=\"" << base
        << "_value.dat\"/></Value><Coord><DataArray type=\"float\" format=\"binary\" file=\"" << base
        << "_coord.dat\"/></Coord></Node><Cell ncells=\"" << ncells
        << "\"><Connection><DataArray type=\"uint\" format=\"binary\" file=\"" << base
        << "_connect.dat\"/></Connection></Cell></UnstructuredVolumeObject></Object></QIVML>\n";
    nodes_out = nnodes;
    cells_out = ncells;
    // Uses the same products as the node coordinates, so the box touches the outermost nodes
    // without rounding differences.
    return Box{ { float( s * nx ) * h, 0, 0 }, { float( ( s + 1 ) * nx ) * h, CubesY * h, CubesZ * h } };
}

uint64_t WriteDataSet( const fs::path& dir )
{
    std::vector<int32_t> nodes, cells;
    std::vector<Box> boxes;
    float vmin = 1e30f, vmax = -1e30f;
    uint64_t total_cells = 0;
    for ( int s = 0; s < Subvolumes; ++s )
    {
        uint64_t n = 0, c = 0;
        boxes.push_back( WriteSubvolume( dir, s, n, c, vmin, vmax ) );
        nodes.push_back( int32_t( n ) );
        cells.push_back( int32_t( c ) );
        total_cells += c;
    }
    std::string gvi;
    // Appends raw bytes in the machine's own byte order and without padding, so the order of the
    // put() calls below is the file layout.
    auto put = [&gvi]( const void* p, size_t n ) { gvi.append( static_cast<const char*>( p ), n ); };
    int32_t total_nodes = 0;
    for ( int32_t n : nodes ) total_nodes += n;
    // The file comes to 36 bytes here, then 24 for the whole box, 16 each for the node and cell
    // counts, 96 for four boxes and 8 for the value range: 196 in total.
    const int32_t head[9] = { total_nodes, int32_t( total_cells ), 4, 0, Subvolumes, 1, 0, 0, Subvolumes };
    put( head, sizeof( head ) );
    // The slabs start at the origin and follow one another along x, so the last one's upper corner
    // is that of the whole data set.
    const float box[6] = { 0, 0, 0, boxes.back().max[0], boxes.back().max[1], boxes.back().max[2] };
    put( box, sizeof( box ) );
    put( nodes.data(), 4 * nodes.size() );
    put( cells.data(), 4 * cells.size() );
    for ( const Box& b : boxes )
    {
        put( b.min, 12 );
        put( b.max, 12 );
    }
    const float range[2] = { vmin, vmax };
    put( range, sizeof( range ) );
    PutFile( dir / "big.gvi", gvi.data(), gvi.size() );

    std::string table;
    // 256 triples to match TF_RESOLUTION, joined by commas: 0,255,64,1,254,64 and so on.
    for ( int i = 0; i < 256; ++i ) table += ( i ? "," : "" ) + std::to_string( i ) + "," + std::to_string( 255 - i ) + ",64";
    std::ofstream( dir / "big.param" ) << "PARTICLE_LIMIT=5000000\nTF_RESOLUTION=256\nTF_SYNTH_C=ramp\nTF_SYNTH_O=flat\n"
                                          "TF_NAME1_C=ramp\nTF_NAME1_MIN_C=0\nTF_NAME1_MAX_C=1\nTF_NAME1_VAR_C=q1\n"
                                          "TF_NAME1_TABLE_C="
                                       << table
                                       << "\nTF_NAME1_O=flat\nTF_NAME1_MIN_O=0\nTF_NAME1_MAX_O=1\nTF_NAME1_VAR_O=q1\n"
                                          "TF_NAME1_TABLE_O=1\n";
    return total_cells;
}

// What one run reported and what was measured around it. ok starts false, so an early return
// counts as a failure. sampling_ms is time already contained in estimate_ms and generate_ms, which
// is why main() subtracts it.
struct ProcessRun
{
    bool ok = false;
    double wall_ms = 0;
    double sampling_ms = 0;
    double estimate_ms = 0;
    double generate_ms = 0;
    double write_ms = 0;
    uint64_t particles = 0;
    uint64_t bytes = 0;
};

std::string ReadText( const fs::path& p )
{
    std::ifstream in( p, std::ios::binary );
    return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
}

ProcessRun RunBatch( const std::string& program, const fs::path& dir )
{
    ProcessRun run;
    // Output of the previous round would otherwise be counted in run.bytes below.
    for ( const auto& e : fs::directory_iterator( dir / "out" ) ) fs::remove( e.path() );
    const fs::path log = dir / "batch.log";
    // Both measures start without dirty pages of earlier writes.
    ::sync();
    // The actions run in the child in the order added: the log is opened first, so its path is
    // resolved before the change into dir, where the relative file names of the command line are
    // found.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init( &actions );
    posix_spawn_file_actions_addopen( &actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644 );
    posix_spawn_file_actions_addopen( &actions, 2, "/dev/null", O_WRONLY, 0 );
    posix_spawn_file_actions_addchdir_np( &actions, dir.c_str() );
    // argv holds pointers into these strings, so words must stay unchanged until the spawn has
    // returned.
    std::vector<std::string> words = { program, "-B", "-vin", "big.gvi", "-pa", "big.param", "-pout", "out/big" };
    std::vector<char*> argv;
    for ( std::string& w : words ) argv.push_back( &w[0] );
    argv.push_back( nullptr );
    const double t0 = Now();
    pid_t pid = -1;
    // posix_spawn() does not search PATH, and the change of directory comes before the program is
    // started, so program is best given as an absolute path. The call returns an error number
    // instead of setting errno.
    const int spawned = posix_spawn( &pid, program.c_str(), &actions, nullptr, argv.data(), environ );
    posix_spawn_file_actions_destroy( &actions );
    if ( spawned != 0 ) return run;
    int status = 0;
    while ( waitpid( pid, &status, 0 ) < 0 && errno == EINTR )
    {
    }
    // Covers process start and exit as well, but not the sync() above.
    run.wall_ms = Now() - t0;
    run.ok = WIFEXITED( status ) && WEXITSTATUS( status ) == 0;

    std::istringstream lines( ReadText( log ) );
    std::string line;
    while ( std::getline( lines, line ) )
    {
        double v = 0;
        unsigned long long n = 0;
        // The program may print this line several times, so the times are added up.
        if ( std::sscanf( line.c_str(), "CPU:generate_particles: %lf ms", &v ) == 1 ) run.sampling_ms += v;
        // The search text has to match the program's output letter for letter, spelling included.
        // The count is the number that starts the line.
        if ( line.find( " perticles generated" ) != std::string::npos &&
             std::sscanf( line.c_str(), "%llu", &n ) == 1 )
            run.particles += n;
        // sscanf() leaves its targets alone when a line does not match, so other lines do not
        // disturb these three fields.
        std::sscanf( line.c_str(), "batch time[ms]: estimate %lf generate %lf write %lf", &run.estimate_ms,
                     &run.generate_ms, &run.write_ms );
    }
    for ( const auto& e : fs::directory_iterator( dir / "out" ) ) run.bytes += fs::file_size( e.path() );
    return run;
}

// Plain sequential write() calls of the bytes from memory into a new file, closed, as the writer
// gives them to the system: the source is a block of their size touched once before (not a small
// buffer kept in cache); no sync (both measures start after one). With sync, the same once more
// with fdatasync: the disk itself.
struct PlainWrite
{
    // -1 means not measured; main() uses it to see whether the reference still has to run in this
    // round.
    double ms = -1;
    double synced_ms = -1;
};

// Opening and closing are inside the measured time, while the sync() before and the removal after
// are not. Returns -1 when the file cannot be opened or written.
double WriteOnce( const fs::path& p, const std::vector<unsigned char>& block, bool synced )
{
    ::sync();
    const double t0 = Now();
    const int fd = ::open( p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 );
    if ( fd < 0 ) return -1;
    const unsigned char* q = block.data();
    uint64_t left = block.size();
    while ( left > 0 )
    {
        // One call asks for at most 1 GiB and may write less than asked, so q and left advance by
        // what was really written.
        const ssize_t done = ::write( fd, q, size_t( std::min<uint64_t>( left, uint64_t( 1 ) << 30 ) ) );
        if ( done <= 0 )
        {
            if ( errno == EINTR ) continue;
            ::close( fd );
            return -1;
        }
        q += done;
        left -= uint64_t( done );
    }
    if ( synced ) ::fdatasync( fd );
    ::close( fd );
    const double ms = Now() - t0;
    fs::remove( p );
    return ms;
}

PlainWrite PlainWriteMs( const fs::path& dir, uint64_t bytes )
{
    std::vector<unsigned char> block( bytes );
    // Filling the block touches its pages before the clock starts. The bytes vary, taken from bits
    // 24 to 31 of the product: index 1 gives 158, index 2 gives 60.
    for ( size_t i = 0; i < block.size(); ++i ) block[i] = static_cast<unsigned char>( i * 2654435761u >> 24 );
    PlainWrite w;
    w.ms = WriteOnce( dir / "plain.dat", block, false );
    w.synced_ms = WriteOnce( dir / "plain.dat", block, true );
    return w;
}

// Sorts its own copy. With an even count it takes the upper of the two middle values, 3 for 1 2 3
// 4, and with none it returns 0.
double Median( std::vector<double> v )
{
    std::sort( v.begin(), v.end() );
    return v.empty() ? 0 : v[v.size() / 2];
}

} // end of namespace

int main( int argc, char** argv )
{
    const std::string program = argc > 1 ? argv[1] : GLIM_BATCH_PROGRAM;
    // By default the work directory lies beside the executable. The file system holding it is the
    // one being measured, so the choice decides the result.
    const fs::path top = argc > 2 ? fs::path( argv[2] ) : fs::read_symlink( "/proc/self/exe" ).parent_path();
    // The process id keeps two runs at the same time apart.
    const fs::path dir = top / ( "bench_batch_" + std::to_string( ::getpid() ) );
    fs::create_directories( dir / "out" );

    const double g0 = Now();
    const uint64_t cells = WriteDataSet( dir );
    std::printf( "batch mode of %s on %llu tetrahedra in %d subvolumes, 1 step (data set written in %.0f ms "
                 "to %s)\n",
                 program.c_str(), static_cast<unsigned long long>( cells ), Subvolumes, Now() - g0, dir.c_str() );

    std::vector<double> ratios;
    // Carries the output size over to the next round, because odd rounds write the reference
    // before their own run. Round 0 is even, so the size is known by the time it is needed.
    uint64_t bytes = 0;
    for ( int round = 0; round < Rounds; ++round )
    {
        // The reference first in every other round, so neither always meets a disk the other has
        // just filled with dirty pages.
        PlainWrite plain = round % 2 ? PlainWriteMs( dir, bytes ) : PlainWrite();
        const ProcessRun run = RunBatch( program, dir );
        // The directory is left in place here so that the log can still be read.
        if ( !run.ok )
        {
            std::printf( "the batch run failed; see %s\n", ( dir / "batch.log" ).c_str() );
            return 1;
        }
        bytes = run.bytes;
        if ( plain.ms < 0 ) plain = PlainWriteMs( dir, run.bytes );
        const double plain_ms = plain.ms;
        // Reading has no timing line of its own. An estimate of 200 ms and a generation of 900 ms
        // with 700 ms of sampling leave 400 ms.
        const double reading = run.estimate_ms + run.generate_ms - run.sampling_ms;
        // Bytes / 1e3 / ms equals MB/s: 500,000,000 bytes in 250 ms are 2000 MB/s.
        const double writer_mbs = double( run.bytes ) / 1e3 / run.write_ms;
        const double plain_mbs = double( run.bytes ) / 1e3 / plain_ms;
        ratios.push_back( writer_mbs / plain_mbs );
        std::printf( "round %d: %llu particles, process %.0f ms = reading %.0f + sampling %.0f + writing %.0f "
                     "+ other %.0f\n",
                     round + 1, static_cast<unsigned long long>( run.particles ), run.wall_ms, reading,
                     run.sampling_ms, run.write_ms, run.wall_ms - reading - run.sampling_ms - run.write_ms );
        std::printf( "         writing %.1f MB in %.0f ms: %.0f MB/s; plain write() beside it %.0f MB/s; ratio %.2f; "
                     "with fdatasync (the disk) %.0f MB/s\n",
                     double( run.bytes ) / 1e6, run.write_ms, writer_mbs, plain_mbs, writer_mbs / plain_mbs,
                     double( run.bytes ) / 1e3 / plain.synced_ms );
    }
    std::printf( "median writer / plain write() ratio: %.2f (goal >= 0.8)\n", Median( ratios ) );
    fs::remove_all( dir );
    return 0;
}
