// Reading a tetrahedral model of about 1,000,000 cells from UCD input: the text step list and the
// binary file through the filter's readers, and the same text model through VTK's AVS UCD reader, in
// one run. Prints MB/s of each (best of several rounds, in turns) and our text rate over VTK's.
#include "filter/avs/FilterIoAvs.h"
#include "filter/model/GlimFilterInfo.h"

#include <vtkAVSucdReader.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkUnstructuredGrid.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using glim::filter::GlimFilterInfo;

// A grid of nx x ny x nz cubes, each cut into six tetrahedra around its diagonal.
struct Model
{
    // Gives 55 * 55 * 56 = 169,400 cubes, hence 1,016,400 tetrahedra on 56 * 56 * 57 = 178,752
    // nodes.
    int nx = 55, ny = 55, nz = 56;
    int64_t nodes() const { return int64_t( nx + 1 ) * ( ny + 1 ) * ( nz + 1 ); }
    int64_t cells() const { return int64_t( nx ) * ny * nz * 6; }
    // Zero-based number with i running fastest, then j, then k: node( 1, 2, 3 ) is 1 + 56 * ( 2 +
    // 56 * 3 ) = 9521. The writers add 1, as ids in the files start at 1.
    int64_t node( int i, int j, int k ) const { return i + int64_t( nx + 1 ) * ( j + int64_t( ny + 1 ) * k ); }
    template <typename Take>
    void forEachTet( Take take ) const
    {
        // Corner numbers are a + 2b + 4d, so 0 and 7 are the ends of the diagonal. The pairs walk
        // the other six corners in a ring, 1-3-2-6-4-5-1, one cube edge per step; each edge with
        // the diagonal makes one tetrahedron. The ring's single direction gives all six the same
        // orientation, and opposite faces are split along parallel diagonals, so neighbouring
        // cubes fit together.
        const int pairs[6][2] = { { 1, 3 }, { 3, 2 }, { 2, 6 }, { 6, 4 }, { 4, 5 }, { 5, 1 } };
        for ( int k = 0; k < nz; ++k )
            for ( int j = 0; j < ny; ++j )
                for ( int i = 0; i < nx; ++i )
                {
                    int64_t c[8];
                    int n = 0;
                    for ( int d = 0; d < 2; ++d )
                        for ( int b = 0; b < 2; ++b )
                            for ( int a = 0; a < 2; ++a ) c[n++] = node( i + a, j + b, k + d );
                    for ( const auto& p : pairs ) take( c[0], c[p[0]], c[p[1]], c[7] );
                }
    }
    float coordinate( int64_t n, int axis ) const
    {
        // Undoes node(): 9521 gives i = 9521 % 56 = 1, j = 170 % 56 = 2 and k = 9521 / 3136 = 3.
        const int64_t i = n % ( nx + 1 ), j = n / ( nx + 1 ) % ( ny + 1 ), k = n / ( int64_t( nx + 1 ) * ( ny + 1 ) );
        return 0.01f * float( axis == 0 ? i : axis == 1 ? j : k ) + 0.001f * float( axis );
    }
    // Runs from -3.25 to 496.25 and repeats every 1000 nodes. Steps of 0.5 keep the values short
    // enough for the text file's seven digits to hold them exactly.
    float value( int64_t n ) const { return 0.5f * float( n % 1000 ) - 3.25f; }
};

// The standard single-step text file, and the step list that holds the same model as its step 1.
void WriteText( const Model& m, const std::string& ucd, const std::string& list )
{
    std::FILE* f = std::fopen( ucd.c_str(), "w" );
    std::FILE* l = std::fopen( list.c_str(), "w" );
    std::fprintf( l, "1\ndata_geom\nstep1\n" );
    for ( std::FILE* out : { f, l } ) std::fprintf( out, "%lld %lld 1 0 0\n", (long long)m.nodes(), (long long)m.cells() );
    std::string text;
    // Sends the same text to both files. Whatever belongs to one file alone is written directly to
    // it, and text must be empty at that moment or the order of lines in that file breaks.
    auto flush = [&]() {
        std::fwrite( text.data(), 1, text.size(), f );
        std::fwrite( text.data(), 1, text.size(), l );
        text.clear();
    };
    char line[160];
    for ( int64_t n = 0; n < m.nodes(); ++n )
    {
        std::snprintf( line, sizeof( line ), "%lld %.6g %.6g %.6g\n", (long long)( n + 1 ), m.coordinate( n, 0 ),
                       m.coordinate( n, 1 ), m.coordinate( n, 2 ) );
        text += line;
    }
    int64_t e = 0;
    m.forEachTet( [&]( int64_t a, int64_t b, int64_t c, int64_t d ) {
        std::snprintf( line, sizeof( line ), "%lld 1 tet %lld %lld %lld %lld\n", (long long)++e, (long long)a + 1,
                       (long long)b + 1, (long long)c + 1, (long long)d + 1 );
        text += line;
        // Bounds the buffer at about 1 MiB during the cells. The node lines before them pile up
        // unflushed and leave with the first cell.
        if ( text.size() > ( 1 << 20 ) ) flush();
    } );
    // Needed before the next line, which goes straight to the list: cells still in the buffer
    // would otherwise land after it.
    flush();
    std::fprintf( l, "1 0\n" );
    text = "1 1\nvalue, unit\n";
    for ( int64_t n = 0; n < m.nodes(); ++n )
    {
        std::snprintf( line, sizeof( line ), "%lld %.7g\n", (long long)( n + 1 ), m.value( n ) );
        text += line;
    }
    flush();
    std::fclose( f );
    std::fclose( l );
}

// The binary file with record markers: nodes one record each, values one record per node.
void WriteBinary( const Model& m, const std::string& path )
{
    std::FILE* f = std::fopen( path.c_str(), "wb" );
    // Frames the data with its length in bytes, before and after, so a record of n bytes takes n +
    // 8 in the file. The length is an int32_t, which limits the size of a record.
    auto record = [f]( const void* data, int32_t n ) {
        std::fwrite( &n, 4, 1, f );
        std::fwrite( data, 1, static_cast<size_t>( n ), f );
        std::fwrite( &n, 4, 1, f );
    };
    auto word = [&]( int32_t v ) { record( &v, 4 ); };
    const float version = 1.0f, time = 0.0f;
    char title[70] = "tetrahedra";
    record( "AVS UCD", 7 );
    record( &version, 4 );
    record( title, 70 );
    word( 1 );
    record( &time, 4 );
    word( static_cast<int32_t>( m.nodes() ) );
    word( 1 );
    for ( int64_t n = 0; n < m.nodes(); ++n )
    {
        // Packs the id and three floats into 16 bytes without padding; with its markers a node
        // takes 24 bytes.
        unsigned char node[16];
        const int32_t id = static_cast<int32_t>( n + 1 );
        std::memcpy( node, &id, 4 );
        for ( int a = 0; a < 3; ++a )
        {
            const float c = m.coordinate( n, a );
            std::memcpy( node + 4 + 4 * a, &c, 4 );
        }
        record( node, 16 );
    }
    const int32_t ne = static_cast<int32_t>( m.cells() );
    word( ne );
    std::vector<int32_t> ints( static_cast<size_t>( ne ) );
    for ( int32_t e = 0; e < ne; ++e ) ints[e] = e + 1;
    record( ints.data(), 4 * ne );
    // Reuses the id array for a second record of the same length, now with 1 for every cell, the
    // number that also follows the cell id in the text file.
    std::fill( ints.begin(), ints.end(), 1 );
    record( ints.data(), 4 * ne );
    std::vector<char> types( static_cast<size_t>( ne ), 4 );
    // One byte per cell, so the length is ne and not 4 * ne as in the two records before.
    record( types.data(), ne );
    std::vector<int32_t> connections;
    // The same traversal as in WriteText, so cell order and corner order agree between the files.
    // Four ids per cell make 16,262,400 bytes, well within the int32_t length.
    m.forEachTet( [&]( int64_t a, int64_t b, int64_t c, int64_t d ) {
        for ( int64_t v : { a, b, c, d } ) connections.push_back( static_cast<int32_t>( v + 1 ) );
    } );
    record( connections.data(), static_cast<int32_t>( 4 * connections.size() ) );
    word( 1 );
    word( 1 );
    // Name and unit take 16 space-padded bytes each, the vector length sits at offset 32, and the
    // last 8 bytes stay zero.
    unsigned char descriptor[44] = {};
    std::memcpy( descriptor, "value           unit            ", 32 );
    const int32_t veclen = 1;
    std::memcpy( descriptor + 32, &veclen, 4 );
    record( descriptor, 44 );
    for ( int64_t n = 0; n < m.nodes(); ++n )
    {
        const float v = m.value( n );
        record( &v, 4 );
    }
    word( 0 );
    std::fclose( f );
}

double Seconds( std::chrono::steady_clock::time_point since )
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - since ).count();
}

// The model's arrays for one step, as the conversion sizes them.
bool Prepare( GlimFilterInfo& info )
{
    // Call after ReadUcdGeometry and before ReadUcdStep: the sizes come from the node and kind
    // counts in info, and the step's values need the arrays.
    info.m_nsteps = 1;
    return info.m_values.allocate( info.m_nnodes * info.m_nkinds ) && info.m_value_max.allocate( info.m_nkinds ) &&
           info.m_value_min.allocate( info.m_nkinds );
}

// Times a whole reading: setting up info, geometry, allocation and the values of step 1. The
// elapsed time is taken before info is destroyed, so freeing the arrays is not counted.
double ReadOurs( const std::string& dir, bool text, int64_t expect_cells )
{
    const auto start = std::chrono::steady_clock::now();
    GlimFilterInfo info;
    info.param->in_dir = dir;
    info.param->start_step = info.param->end_step = 1;
    info.m_nodes_per_type = glim::filter::UcdNodesPerType;
    if ( text ) info.param->ucd_inp = "list.inp";
    else
    {
        // Prefix, step number and suffix have to lead to ucd00001.bin, the name under which main
        // writes the binary file.
        info.param->in_prefix = "ucd";
        info.param->in_suffix = ".bin";
    }
    // The chain stops at the first failure, so no step is read into arrays that were not
    // allocated. The cell count comes last and catches a reading that succeeds with the wrong
    // model.
    if ( glim::filter::ReadUcdGeometry( info ) != 0 || !Prepare( info ) || glim::filter::ReadUcdStep( info, 1 ) != 0 ||
         info.m_nelements != expect_cells )
    {
        std::fprintf( stderr, "our %s reading failed\n", text ? "text" : "binary" );
        std::exit( 1 );
    }
    return Seconds( start );
}

double ReadVtk( const std::string& path, int64_t expect_cells )
{
    const auto start = std::chrono::steady_clock::now();
    vtkNew<vtkAVSucdReader> reader;
    reader->SetFileName( path.c_str() );
    reader->Update();
    // Besides the cells, the single node array must be there, so VTK's time includes the values
    // just as ours does.
    if ( reader->GetOutput()->GetNumberOfCells() != expect_cells ||
         reader->GetOutput()->GetPointData()->GetNumberOfArrays() != 1 )
    {
        std::fprintf( stderr, "VTK's reading failed\n" );
        std::exit( 1 );
    }
    return Seconds( start );
}

} // end of namespace

int main( int argc, char** argv )
{
    // atoi gives 0 for text that is no number, so such an argument, like zero or a negative one,
    // means one round.
    const int rounds = argc > 1 ? std::max( 1, std::atoi( argv[1] ) ) : 3;
    char pattern[] = "/tmp/bench_ucd_input_XXXXXX";
    // mkdtemp replaces the X characters in place, which is why pattern is a writable array.
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    // Logs of the readers go into the scratch directory, removed with it.
    setenv( "FILTER_LOGFILE", ( dir + "/filter.log" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/filter.err" ).c_str(), 1 );
    const Model model;
    WriteText( model, dir + "/model.inp", dir + "/list.inp" );
    WriteBinary( model, dir + "/ucd00001.bin" );
    // Each rate uses the size of the file its reader opens. The list is 22 bytes longer than the
    // plain text file, from its three opening lines and the extra "1 0" line.
    const double mb_text = std::filesystem::file_size( dir + "/list.inp" ) / 1e6;
    const double mb_vtk = std::filesystem::file_size( dir + "/model.inp" ) / 1e6;
    const double mb_binary = std::filesystem::file_size( dir + "/ucd00001.bin" ) / 1e6;
    std::printf( "model: %lld nodes, %lld tetrahedra; text %.1f MB (list %.1f MB), binary %.1f MB\n",
                 (long long)model.nodes(), (long long)model.cells(), mb_vtk, mb_text, mb_binary );
    double best_text = 1e30, best_binary = 1e30, best_vtk = 1e30;
    for ( int r = 0; r < rounds; ++r )
    {
        // Taking the minimum drops rounds slowed by other load; the first round always replaces
        // the starting 1e30.
        best_vtk = std::min( best_vtk, ReadVtk( dir + "/model.inp", model.cells() ) );
        best_text = std::min( best_text, ReadOurs( dir, true, model.cells() ) );
        best_binary = std::min( best_binary, ReadOurs( dir, false, model.cells() ) );
    }
    std::printf( "%-34s %8.3f s %9.1f MB/s\n", "filter UCD text (step list)", best_text, mb_text / best_text );
    std::printf( "%-34s %8.3f s %9.1f MB/s\n", "filter UCD binary", best_binary, mb_binary / best_binary );
    std::printf( "%-34s %8.3f s %9.1f MB/s\n", "VTK vtkAVSucdReader (text)", best_vtk, mb_vtk / best_vtk );
    // With nearly equal file sizes this is close to VTK's time over ours: 0.5 s against 0.2 s
    // would print about 2.50x.
    std::printf( "text rate over VTK's: %.2fx (goal at least 2x)\n", ( mb_text / best_text ) / ( mb_vtk / best_vtk ) );
    std::error_code error;
    // The overload with an error code does not throw on a file system error, so failing to clean
    // up leaves the exit status at 0.
    std::filesystem::remove_all( dir, error );
    return 0;
}
