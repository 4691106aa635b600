// Reading a 2-block PLOT3D grid of 4,000,000 points with its Q (solution) file into the filter's
// block models, beside VTK's multi-block PLOT3D reader on the same files in the same run. Prints MB/s
// of both and their ratio (the goal is at least 2), for double precision with record markers and for
// big-endian single precision without them.
//
// VTK is reached through its Python bindings (/usr/bin/python3): a child process per run builds the
// reader, then times only its Update() and reports the time and the sum of the densities it read, so
// that both sides are seen to read the same numbers. Files are written once into a temporary
// directory and read warm; the two readers take turns, and the figures are medians.
#include "filter/model/GlimFilterInfo.h"
#include "filter/plot3d/FilterIoPlot3d.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using glim::filter::FilterIoPlot3d;
using glim::filter::GlimFilterInfo;

const int Dims[2][3] = { { 200, 100, 100 }, { 100, 200, 100 } }; // 2,000,000 points each
const int Repeats = 7;

struct Encoding
{
    const char* name;
    bool dbl;
    bool markers;
    bool big;
};

struct Writer
{
    std::FILE* f;
    const Encoding& e;

    template <typename T>
    void put( std::vector<T>& v )
    {
        if ( e.big )
            for ( T& x : v )
            {
                char* b = reinterpret_cast<char*>( &x );
                std::reverse( b, b + sizeof( T ) );
            }
        std::fwrite( v.data(), sizeof( T ), v.size(), f );
    }
    void marker( int64_t bytes )
    {
        if ( !e.markers ) return;
        std::vector<int32_t> m{ int32_t( bytes ) };
        this->put( m );
    }
    void ints( std::vector<int32_t> v )
    {
        this->marker( int64_t( 4 * v.size() ) );
        const int64_t n = int64_t( v.size() );
        this->put( v );
        this->marker( 4 * n );
    }
    // One record of the arrays' values in the encoding's precision.
    void reals( const std::vector<std::vector<double>>& arrays )
    {
        int64_t n = 0;
        for ( const auto& a : arrays ) n += int64_t( a.size() );
        const int64_t bytes = n * ( e.dbl ? 8 : 4 );
        this->marker( bytes );
        for ( const auto& a : arrays )
        {
            if ( e.dbl )
            {
                std::vector<double> v = a;
                this->put( v );
            }
            else
            {
                std::vector<float> v( a.begin(), a.end() );
                this->put( v );
            }
        }
        this->marker( bytes );
    }
};

std::vector<double> Column( int64_t n, double scale, double shift )
{
    std::vector<double> v( static_cast<size_t>( n ) );
    for ( int64_t i = 0; i < n; ++i ) v[size_t( i )] = shift + scale * std::sin( 0.001 * double( i ) ) + 1e-7 * double( i % 1000 );
    return v;
}

int64_t Points( int b ) { return int64_t( Dims[b][0] ) * Dims[b][1] * Dims[b][2]; }

// The grid, the Q file and the configuration of one encoding; the bytes of grid and Q.
int64_t WriteFiles( const std::string& dir, const Encoding& e )
{
    const std::string base = dir + "/" + e.name;
    std::FILE* g = std::fopen( ( base + ".xyz" ).c_str(), "wb" );
    std::FILE* q = std::fopen( ( base + ".q" ).c_str(), "wb" );
    if ( !g || !q ) std::abort();
    Writer gw{ g, e }, qw{ q, e };
    for ( Writer* w : { &gw, &qw } )
    {
        w->ints( { 2 } );
        w->ints( { Dims[0][0], Dims[0][1], Dims[0][2], Dims[1][0], Dims[1][1], Dims[1][2] } );
    }
    for ( int b = 0; b < 2; ++b )
    {
        const int64_t n = Points( b );
        gw.reals( { Column( n, 10, b ), Column( n, 5, 1 ), Column( n, 2, -b ) } );
        qw.reals( { { 0.5, 1.0, 1e6, 0.0 } } );
        qw.reals( { Column( n, 0.1, 1 ), Column( n, 0.2, 0 ), Column( n, 0.3, 0 ), Column( n, 0.4, 0 ), Column( n, 1, 3 ) } );
    }
    std::fclose( g );
    std::fclose( q );
    const char* mode = "Binary";
    std::string conf;
    for ( const char* section : { "coordinate", "solution" } )
    {
        const bool grid = std::strcmp( section, "coordinate" ) == 0;
        conf += std::string( section ) + "_file_prefix=" + e.name + "\n" + section + "_file_suffix=" + ( grid ? "xyz" : "q" ) + "\n" +
                section + "_read_mode=" + mode + "\n" + section + "_mode_precision=" + ( e.dbl ? "Double" : "Float" ) + "\n" + section +
                "_mode_endian=" + ( e.big ? "Big" : "Little" ) + "\n" + section + "_mode_usebytecount=" + ( e.markers ? "1" : "0" ) + "\n";
    }
    std::FILE* c = std::fopen( ( base + ".conf" ).c_str(), "w" );
    std::fputs( conf.c_str(), c );
    std::fclose( c );
    return int64_t( fs::file_size( base + ".xyz" ) + fs::file_size( base + ".q" ) );
}

// Our reader, as the conversion runs it: set-up with the whole grid, then every block's coordinates
// and step values. Seconds, and the sum of the densities.
double ReadOurs( const std::string& dir, const Encoding& e, double& density )
{
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration checking{};
    GlimFilterInfo info;
    info.param->in_dir = dir;
    info.param->plot3d_config_file = std::string( e.name ) + ".conf";
    info.param->division_type = 1;
    FilterIoPlot3d reader( &info );
    if ( reader.read_plot3d_setup() != 0 ) std::abort();
    density = 0;
    for ( int32_t b = 0; b < info.m_nblocks; ++b )
    {
        info.m_block = b;
        if ( reader.setup_plot3d_block() != 0 ) std::abort();
        const int64_t n = info.m_nnodes;
        const int64_t K = info.m_nkinds;
        if ( !info.m_coords.allocate( 3 * n ) || !info.m_values.allocate( n * K ) || !info.m_value_min.allocate( K ) ||
             !info.m_value_max.allocate( K ) )
            std::abort();
        if ( reader.read_block_coordinates() != 0 || reader.plot3d_getBlockValuesForTstep( 0 ) != 0 ) std::abort();
        // The check sum is not part of the reading.
        const auto sum_start = std::chrono::steady_clock::now();
        for ( int64_t i = 0; i < n; ++i ) density += info.m_values[size_t( i * K )];
        checking += std::chrono::steady_clock::now() - sum_start;
    }
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - start - checking ).count();
}

const char* const VtkScript = R"(
import sys, time, vtk
from vtk.util.numpy_support import vtk_to_numpy
d, name, dbl, markers, big = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4] == '1', sys.argv[5] == '1'
r = vtk.vtkMultiBlockPLOT3DReader()
r.SetAutoDetectFormat(0)
if hasattr(r, 'SetUseMPIIO'): r.SetUseMPIIO(0)
r.SetXYZFileName(d + '/' + name + '.xyz')
r.SetQFileName(d + '/' + name + '.q')
r.SetBinaryFile(1); r.SetMultiGrid(1); r.SetHasByteCount(1 if markers else 0); r.SetIBlanking(0)
r.SetDoublePrecision(1 if dbl else 0)
r.SetByteOrderToBigEndian() if big else r.SetByteOrderToLittleEndian()
t = time.perf_counter(); r.Update(); t = time.perf_counter() - t
out = r.GetOutput(); out = out.GetBlock(0) if out.GetBlock(0).IsA('vtkMultiBlockDataSet') else out
s = sum(float(vtk_to_numpy(out.GetBlock(b).GetPointData().GetArray('Density')).astype('float64').sum()) for b in range(out.GetNumberOfBlocks()))
print('%.9f %.17g' % (t, s))
)";

// One run of VTK's reader in a child Python; seconds (negative when it could not run).
double ReadVtk( const std::string& dir, const Encoding& e, double& density )
{
    const std::string script = dir + "/vtk_read.py";
    if ( !fs::exists( script ) )
    {
        std::FILE* f = std::fopen( script.c_str(), "w" );
        std::fputs( VtkScript, f );
        std::fclose( f );
    }
    const std::string command = "timeout 300 /usr/bin/python3 " + script + " " + dir + " " + e.name + " " + ( e.dbl ? "1" : "0" ) + " " +
                                ( e.markers ? "1" : "0" ) + " " + ( e.big ? "1" : "0" ) + " 2>/dev/null";
    std::FILE* p = popen( command.c_str(), "r" );
    if ( !p ) return -1;
    double t = -1;
    if ( std::fscanf( p, "%lf %lf", &t, &density ) != 2 ) t = -1;
    if ( pclose( p ) != 0 ) t = -1;
    return t;
}

double Median( std::vector<double> v )
{
    std::sort( v.begin(), v.end() );
    return v.empty() ? 0 : v[v.size() / 2];
}

} // end of namespace

int main( int argc, char** argv )
{
    // --filter-only [encoding]: the filter's runs alone (of one encoding), for profiling.
    const bool filter_only = argc > 1 && std::strcmp( argv[1], "--filter-only" ) == 0;
    char pattern[] = "/tmp/glim_bench_plot3d_XXXXXX";
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    setenv( "FILTER_LOGFILE", ( dir + "/info" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/error" ).c_str(), 1 );
    // The figures go to standard output; the reader's progress marks, written there too, are dropped.
    std::FILE* figures = fdopen( dup( fileno( stdout ) ), "w" );
    if ( !figures || !std::freopen( "/dev/null", "w", stdout ) ) return 1;
    std::setvbuf( figures, nullptr, _IOLBF, 0 );

    const Encoding encodings[] = { { "double_markers", true, true, false }, { "single_big_endian_bare", false, false, true } };
    std::fprintf( figures, "PLOT3D, 2 blocks of %dx%dx%d and %dx%dx%d points (4,000,000), grid and Q file, %d runs each, medians\n",
                  Dims[0][0], Dims[0][1], Dims[0][2], Dims[1][0], Dims[1][1], Dims[1][2], Repeats );
    int status = 0;
    for ( const Encoding& e : encodings )
    {
        if ( argc > 2 && std::strcmp( argv[2], e.name ) != 0 ) continue;
        const int64_t bytes = WriteFiles( dir, e );
        std::vector<double> ours, theirs, ratios;
        double our_density = 0, vtk_density = 0;
        for ( int r = 0; r < Repeats; ++r )
        {
            ours.push_back( ReadOurs( dir, e, our_density ) );
            const double t = filter_only ? -1 : ReadVtk( dir, e, vtk_density );
            if ( t > 0 )
            {
                theirs.push_back( t );
                ratios.push_back( t / ours.back() );
            }
        }
        const double mb = double( bytes ) / 1e6;
        std::fprintf( figures, "%-24s %8.1f MB   filter %8.1f MB/s (%7.1f ms)", e.name, mb, mb / Median( ours ), 1e3 * Median( ours ) );
        if ( theirs.empty() )
        {
            std::fprintf( figures, "   VTK: not run (no VTK at /usr/bin/python3)\n" );
            continue;
        }
        std::fprintf( figures, "   VTK %8.1f MB/s (%7.1f ms)   ratio %.2f (goal >= 2)\n", mb / Median( theirs ), 1e3 * Median( theirs ),
                      Median( ratios ) );
        // Both must have read the same numbers.
        if ( std::fabs( our_density - vtk_density ) > 1e-6 * std::fabs( vtk_density ) )
        {
            std::fprintf( figures, "  densities differ: filter %.9g, VTK %.9g\n", our_density, vtk_density );
            status = 1;
        }
        fs::remove( dir + "/" + e.name + ".xyz" );
        fs::remove( dir + "/" + e.name + ".q" );
    }
    std::error_code error;
    fs::remove_all( dir, error );
    std::fclose( figures );
    return status;
}
