// The whole conversion of a 1,000,000-cell UCD model from its filter parameter file, and the per-step
// value load of the result, beside VTK's AVS UCD reader reading the same text model, in one run.
// Prints seconds and MB/s (best of several rounds, taken in turns) and the conversion over VTK's read.
#include "filter/driver/GlimFilter.h"
#include "tests/filter/chain/SourceMesh.h"
#include "tests/filter/driver/UcdFiles.h"

#include <vtkAVSucdReader.h>
#include <vtkNew.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using glim::filter::GlimFilter;
using glim::filter::GlimFilterInfo;

double Seconds( std::chrono::steady_clock::time_point since )
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - since ).count();
}

[[noreturn]] void Fail( const char* what )
{
    std::fprintf( stderr, "%s failed\n", what );
    std::exit( 1 );
}

// Best times so far for one input format. They start at 1e30 so that the first measured run
// replaces them.
struct Timing
{
    double convert = 1e30;
    double step = 1e30;
};

// Converts the input the parameter file names, then loads step 1 of subvolume 0 as the server does.
void Convert( const std::string& param, int64_t cells, Timing& best )
{
    auto start = std::chrono::steady_clock::now();
    GlimFilter filter;
    filter.info->param->division_type = 1;
    filter.info->param->n_division = 0;
    // The single step in the parameter file must give exactly one result holding all the cells.
    // The size test comes before results[0] is touched.
    if ( filter.loadGlimFilter( param.c_str() ) != 0 || filter.results.size() != 1 ||
         filter.results[0]->m_nelements != cells )
        Fail( "the conversion" );
    best.convert = std::min( best.convert, Seconds( start ) );

    GlimFilter steps;
    // The step load runs on the converted info, so the new object's own info is deleted first.
    // release() takes the info out of results, so the two filters do not both own it.
    delete steps.info;
    steps.info = filter.results[0].release();
    start = std::chrono::steady_clock::now();
    // The subvolume is loaded before its values are read, and || stops at the first call that
    // fails. A load that yields no values counts as a failure too.
    if ( steps.loadMpiSubvolume( 1, 0 ) != 0 || steps.readStepValue( 1, 0, 0 ) != 0 || steps.info->m_nvalues < 1 )
        Fail( "the step load" );
    best.step = std::min( best.step, Seconds( start ) );
}

double ReadVtk( const std::string& path, int64_t cells )
{
    const auto start = std::chrono::steady_clock::now();
    vtkNew<vtkAVSucdReader> reader;
    reader->SetFileName( path.c_str() );
    // The reader does its work in Update(); setting the file name reads nothing.
    reader->Update();
    if ( reader->GetOutput()->GetNumberOfCells() != cells ) Fail( "VTK's reading" );
    return Seconds( start );
}

} // end of namespace

int main( int argc, char** argv )
{
    // An argument of 0, or one that is not a number, becomes 1 round.
    const int rounds = argc > 1 ? std::max( 1, std::atoi( argv[1] ) ) : 3;
    // mkdtemp replaces the six X in place, so this must be a writable array.
    char pattern[] = "/tmp/bench_filter_chain_XXXXXX";
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    setenv( "FILTER_LOGFILE", ( dir + "/filter.log" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/filter.err" ).c_str(), 1 );

    const SourceMesh mesh = SourceMesh::Grid( 100, 100, 100 );
    const int64_t cells = int64_t( mesh.cells.size() );
    {
        // Both streams end with this block, so the files are flushed and closed before their sizes
        // are taken and the readers open them.
        std::ofstream list( dir + "/list.inp", std::ios::binary );
        list << "1\ndata_geom\nstep1\n";
        WriteUcdBlock( list, mesh, 1, true, 1 );
        std::ofstream model( dir + "/model.inp", std::ios::binary );
        WriteUcdBlock( model, mesh, 1, true, 1, true );
    }
    // The name is the prefix ucd, the step in five digits and the suffix .bin, as binary.param
    // below gives them.
    UcdBinaryWriter( mesh, true, true, 1 ).write( dir + "/ucd00001.bin", 1, true );
    std::ofstream( dir + "/text.param" ) << "in_dir=" << dir << "\nucd_inp=list.inp\nstart_step=1\nend_step=1\n";
    std::ofstream( dir + "/binary.param" ) << "in_dir=" << dir << "\nin_prefix=ucd\nin_suffix=.bin\nstart_step=1\nend_step=1\n";

    // Sizes are in units of 1,000,000 bytes. The rates printed below divide the whole file's size
    // by the time, for the step loads as well.
    const double mb_text = double( std::filesystem::file_size( dir + "/list.inp" ) ) / 1e6;
    const double mb_vtk = double( std::filesystem::file_size( dir + "/model.inp" ) ) / 1e6;
    const double mb_binary = double( std::filesystem::file_size( dir + "/ucd00001.bin" ) ) / 1e6;
    std::printf( "model: %zu nodes, %lld hexahedra, 2 values per node; text %.1f MB (list %.1f MB), binary %.1f MB\n",
                 mesh.nodes.size(), (long long)cells, mb_vtk, mb_text, mb_binary );

    Timing text, binary;
    double vtk = 1e30;
    for ( int r = 0; r < rounds; ++r )
    {
        vtk = std::min( vtk, ReadVtk( dir + "/model.inp", cells ) );
        Convert( dir + "/text.param", cells, text );
        Convert( dir + "/binary.param", cells, binary );
    }
    std::printf( "%-40s %8.3f s %9.1f MB/s\n", "conversion, UCD text (step list)", text.convert, mb_text / text.convert );
    std::printf( "%-40s %8.3f s %9.1f MB/s\n", "step value load, UCD text", text.step, mb_text / text.step );
    std::printf( "%-40s %8.3f s %9.1f MB/s\n", "conversion, UCD binary", binary.convert, mb_binary / binary.convert );
    std::printf( "%-40s %8.3f s %9.1f MB/s\n", "step value load, UCD binary", binary.step, mb_binary / binary.step );
    std::printf( "%-40s %8.3f s %9.1f MB/s\n", "VTK vtkAVSucdReader read (text)", vtk, mb_vtk / vtk );
    std::printf( "text conversion over VTK's read: %.2fx (goal at most 1.3x)\n", text.convert / vtk );
    // Given an error_code, remove_all reports a failure there instead of throwing, so a directory
    // left behind does not spoil a finished run.
    std::error_code error;
    std::filesystem::remove_all( dir, error );
    return 0;
}
