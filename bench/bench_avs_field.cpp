// Reading an irregular AVS field of 100 x 100 x 100 nodes with two kinds over two steps through the
// filter's field reader (header, coordinates, both steps), beside VTK's legacy reader on the same
// grid as two structured-grid files (one per step, points and both kinds in each). Prints MB/s of
// each (best of several rounds, in turns) and the machine's load.
#include "filter/avs/FilterIoAvs.h"
#include "filter/model/GlimFilterInfo.h"

#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkStructuredGrid.h>
#include <vtkStructuredGridReader.h>
#include <vtkStructuredGridWriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using glim::filter::FilterIoAvs;
using glim::filter::GlimFilterInfo;

// The field header in WriteFiles() spells the dimensions out as 100, so a new N has to be entered
// there too.
constexpr int N = 100;
constexpr int64_t Nodes = int64_t( N ) * N * N;

// Splits n into i, j, k with i fastest, then adds a sine of at most 0.01 to a spacing of 0.1, so
// the grid is irregular but its nodes keep their order. For n = 10203, i, j, k are 3, 2, 1 and
// axis 0 gives 0.3 + 0.01 * sin( 1.0 ), about 0.3084.
float Coordinate( int64_t n, int axis )
{
    const int64_t i = n % N, j = n / N % N, k = n / ( int64_t( N ) * N );
    const float base[3] = { float( i ), float( j ), float( k ) };
    return 0.1f * base[axis] + 0.01f * std::sin( 0.1f * float( i + 2 * j + 3 * k + axis ) );
}

// Values lie between -100 and 152 in steps of 0.25, which a float holds exactly. Step 1, kind 1, n
// = 2 gives 15 * 0.25 - 100 = -96.25.
float Value( int step, int kind, int64_t n ) { return float( ( n * ( kind + 3 ) + step * 7 ) % 1009 ) * 0.25f - 100.0f; }

// Megabytes here are 1e6 bytes. A file that stat() cannot find counts as 0 and so lowers the
// printed rate instead of stopping the run.
double FileMB( const std::string& path )
{
    struct stat st;
    return stat( path.c_str(), &st ) == 0 ? double( st.st_size ) / 1e6 : 0.0;
}

void WriteFloats( std::FILE* f, const std::vector<float>& v ) { std::fwrite( v.data(), sizeof( float ), v.size(), f ); }

// The paths one reading goes through, header included, so that Sum() gives the bytes behind each
// rate. The kind files stand in both of our lists because both headers refer to them.
struct Files
{
    std::string dir;
    std::vector<std::string> ours[2]; // interleaved, per axis
    std::string vtk[2];
};

Files WriteFiles( const std::string& dir )
{
    Files files;
    files.dir = dir;
    std::vector<float> xyz( size_t( 3 * Nodes ) ), axes[3];
    for ( int a = 0; a < 3; ++a ) axes[a].resize( size_t( Nodes ) );
    // One evaluation fills both layouts, so the interleaved and the per-axis files hold the same
    // coordinates bit for bit.
    for ( int64_t n = 0; n < Nodes; ++n )
        for ( int a = 0; a < 3; ++a ) xyz[size_t( 3 * n + a )] = axes[a][size_t( n )] = Coordinate( n, a );
    std::FILE* f = std::fopen( ( dir + "/xyz.bin" ).c_str(), "wb" );
    WriteFloats( f, xyz );
    std::fclose( f );
    for ( int a = 0; a < 3; ++a )
    {
        f = std::fopen( ( dir + "/axis" + std::to_string( a ) + ".bin" ).c_str(), "wb" );
        WriteFloats( f, axes[a] );
        std::fclose( f );
    }
    std::vector<float> v( static_cast<size_t>( Nodes ) );
    // Each kind has one file with step 0 followed directly by step 1, two blocks of 4,000,000
    // bytes. The loop in the header gives no offset per step, so this order is what tells the
    // steps apart.
    for ( int k = 0; k < 2; ++k )
    {
        f = std::fopen( ( dir + "/kind" + std::to_string( k ) + ".bin" ).c_str(), "wb" );
        for ( int s = 0; s < 2; ++s )
        {
            for ( int64_t n = 0; n < Nodes; ++n ) v[size_t( n )] = Value( s, k, n );
            WriteFloats( f, v );
        }
        std::fclose( f );
    }
    const std::string grid = "# AVS field file\nnstep=2\nndim=3\ndim1=100\ndim2=100\ndim3=100\nnspace=3\nveclen=2\ndata=float\n"
                             "field=irregular\n";
    const std::string loop = "DO\nvariable 1 file=kind0.bin filetype=binary close=0\nvariable 2 file=kind1.bin filetype=binary close=0\n"
                             "EOT\nENDDO\n";
    // The skip values are bytes and the stride counts floats: y of node 0 is at byte 4 and the
    // next y at 4 + 3 * 4 = 16. The unnamed stream is closed at the end of the statement, so the
    // header is complete on disk before anything reads it.
    std::ofstream( dir + "/interleaved.fld" ) << grid
                                              << "coord 1 file=xyz.bin filetype=binary skip=0 stride=3\n"
                                                 "coord 2 file=xyz.bin filetype=binary skip=4 stride=3\n"
                                                 "coord 3 file=xyz.bin filetype=binary skip=8 stride=3\n"
                                              << loop;
    std::ofstream( dir + "/axes.fld" ) << grid
                                       << "coord 1 file=axis0.bin filetype=binary\ncoord 2 file=axis1.bin filetype=binary\n"
                                          "coord 3 file=axis2.bin filetype=binary\n"
                                       << loop;
    files.ours[0] = { dir + "/interleaved.fld", dir + "/xyz.bin", dir + "/kind0.bin", dir + "/kind1.bin" };
    files.ours[1] = { dir + "/axes.fld", dir + "/axis0.bin", dir + "/axis1.bin", dir + "/axis2.bin", dir + "/kind0.bin", dir + "/kind1.bin" };

    // A legacy file holds one step, so the points are written twice: 2 * ( 12 + 8 ) = 40 MB of
    // data against 12 + 16 = 28 MB in our files. This is why the results are compared in MB/s and
    // not in seconds.
    for ( int s = 0; s < 2; ++s )
    {
        vtkNew<vtkStructuredGrid> g;
        g->SetDimensions( N, N, N );
        vtkNew<vtkPoints> points;
        points->SetDataTypeToFloat();
        points->SetNumberOfPoints( Nodes );
        // VTK also numbers structured points with the first dimension fastest, so n needs no
        // reordering.
        for ( int64_t n = 0; n < Nodes; ++n ) points->SetPoint( n, xyz[size_t( 3 * n )], xyz[size_t( 3 * n + 1 )], xyz[size_t( 3 * n + 2 )] );
        g->SetPoints( points );
        for ( int k = 0; k < 2; ++k )
        {
            vtkNew<vtkFloatArray> a;
            a->SetName( k == 0 ? "kind0" : "kind1" );
            a->SetNumberOfTuples( Nodes );
            for ( int64_t n = 0; n < Nodes; ++n ) a->SetValue( n, Value( s, k, n ) );
            g->GetPointData()->AddArray( a );
        }
        files.vtk[s] = dir + "/step" + std::to_string( s ) + ".vtk";
        vtkNew<vtkStructuredGridWriter> w;
        w->SetFileName( files.vtk[s].c_str() );
        w->SetInputData( g );
        w->SetFileTypeToBinary();
        w->Write();
    }
    return files;
}

double Seconds( std::chrono::steady_clock::time_point t0 )
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - t0 ).count();
}

// Times a complete reading from a fresh GlimFilterInfo, so nothing is carried over from the round
// before. The calls build on one another: header first, then coordinates, then the steps in order;
// the first failure skips the rest. On failure the process exits, so an incomplete reading never
// yields a rate.
double ReadOurs( const std::string& dir, const std::string& header, double& checksum )
{
    const auto t0 = std::chrono::steady_clock::now();
    GlimFilterInfo info;
    info.param->in_dir = dir;
    info.param->field_file = header;
    FilterIoAvs avs( &info );
    // Four entries are two kinds times two steps; the checksum below reads the last one, index 3.
    bool ok = avs.read_filter_fld() == 0 && avs.read_coord_files() == 0 && info.m_value_max.allocate( 4 ) &&
              info.m_value_min.allocate( 4 );
    info.m_last_step = -1;
    for ( int s = 0; ok && s < 2; ++s )
    {
        ok = avs.read_variables_3( s ) == 0;
        // The last element of a step's values, both kinds together, is index 1,999,999. Adding it
        // makes the result of the reading used.
        if ( ok ) checksum += info.m_values[size_t( 2 * Nodes - 1 )];
    }
    const double t = Seconds( t0 );
    if ( !ok )
    {
        std::fprintf( stderr, "our reading of %s failed\n", header.c_str() );
        std::exit( 1 );
    }
    checksum += info.m_coords[size_t( 3 * Nodes - 1 )] + info.m_value_max[3];
    return t;
}

// A new reader per step keeps VTK from reusing an earlier result. The range scan over kind1 and
// the point lookup fall inside the measured time.
double ReadVtk( const Files& files, double& checksum )
{
    const auto t0 = std::chrono::steady_clock::now();
    for ( int s = 0; s < 2; ++s )
    {
        vtkNew<vtkStructuredGridReader> r;
        r->SetFileName( files.vtk[s].c_str() );
        r->ReadAllScalarsOn();
        r->ReadAllFieldsOn();
        r->Update();
        vtkStructuredGrid* g = r->GetOutput();
        if ( !g || g->GetNumberOfPoints() != Nodes || !g->GetPointData()->GetArray( "kind1" ) )
        {
            std::fprintf( stderr, "VTK's reading failed\n" );
            std::exit( 1 );
        }
        double range[2];
        g->GetPointData()->GetArray( "kind1" )->GetRange( range );
        checksum += range[1] + g->GetPoint( Nodes - 1 )[2];
    }
    return Seconds( t0 );
}

double Sum( const std::vector<std::string>& paths )
{
    double mb = 0;
    for ( const std::string& p : paths ) mb += FileMB( p );
    return mb;
}

} // end of namespace

int main( int argc, char** argv )
{
    // atoi() gives 0 for text that is no number, so such an argument ends up as one round.
    const int rounds = argc > 1 ? std::max( 1, std::atoi( argv[1] ) ) : 5;
    // mkdtemp() writes the final name over the six X, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/glim_bench_avs_field_XXXXXX";
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    // Set before the first FilterIoAvs is made, and pointing into the temporary directory so that
    // the logs go away with it.
    setenv( "FILTER_LOGFILE", ( dir + "/info" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/error" ).c_str(), 1 );
    const Files files = WriteFiles( dir );
    const double mb_ours[2] = { Sum( files.ours[0] ), Sum( files.ours[1] ) };
    const double mb_vtk = Sum( { files.vtk[0], files.vtk[1] } );

    double best[3] = { 1e30, 1e30, 1e30 }, checksum = 0;
    // The three readings take turns within a round, so a change in machine load touches them
    // alike, and the minimum drops disturbed rounds.
    for ( int r = 0; r < rounds; ++r )
    {
        best[0] = std::min( best[0], ReadOurs( dir, "interleaved.fld", checksum ) );
        best[1] = std::min( best[1], ReadOurs( dir, "axes.fld", checksum ) );
        best[2] = std::min( best[2], ReadVtk( files, checksum ) );
    }
    std::printf( "field: %d x %d x %d irregular nodes, 2 kinds, 2 steps; ours %.1f MB (interleaved), %.1f MB (per axis); "
                 "VTK two structured-grid files %.1f MB\n",
                 N, N, N, mb_ours[0], mb_ours[1], mb_vtk );
    std::printf( "%-44s %8.3f s %9.1f MB/s\n", "filter AVS field, interleaved coordinates", best[0], mb_ours[0] / best[0] );
    std::printf( "%-44s %8.3f s %9.1f MB/s\n", "filter AVS field, one file per axis", best[1], mb_ours[1] / best[1] );
    std::printf( "%-44s %8.3f s %9.1f MB/s\n", "VTK vtkStructuredGridReader (binary)", best[2], mb_vtk / best[2] );
    std::printf( "interleaved rate over VTK's: %.2fx\n", ( mb_ours[0] / best[0] ) / ( mb_vtk / best[2] ) );
    std::ifstream load( "/proc/loadavg" );
    std::string l1, l5, l15;
    load >> l1 >> l5 >> l15;
    // The sum runs over all readers and rounds, so it compares between runs only for the same
    // number of rounds.
    std::printf( "load average: %s %s %s (checksum %g)\n", l1.c_str(), l5.c_str(), l15.c_str(), checksum );
    // With an error_code a failed removal does not throw, and the results already printed stand.
    std::error_code error;
    std::filesystem::remove_all( dir, error );
    return 0;
}
