// Reading a 1,000,000-facet STL surface, binary and text, into the filter's triangle model, beside
// VTK's STL reader (merging off, so it keeps three points per facet too) on the same files in the
// same run. Prints MB/s of both and their ratio (the goal is at least 2). Files are written once into
// a temporary directory and read warm. The two readers take turns, run after run, so that a change
// in the machine's load falls on both; the figures are medians, the ratio the median of the pairs.
#include "filter/model/GlimFilterInfo.h"
#include "filter/stl/FilterIoStl.h"

#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const int64_t Facets = 1000000;
const int Repeats = 7;

std::vector<float> MakeCorners()
{
    std::vector<float> c( static_cast<size_t>( 9 * Facets ) );
    uint32_t s = 2463534242u;
    for ( float& x : c )
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = static_cast<float>( s % 2000000 ) * 1e-4f - 100.0f;
    }
    return c;
}

void WriteBinary( const std::string& path, const std::vector<float>& corners )
{
    std::FILE* f = std::fopen( path.c_str(), "wb" );
    if ( !f ) std::abort();
    char header[80] = "benchmark surface";
    const uint32_t n = static_cast<uint32_t>( Facets );
    std::fwrite( header, 1, 80, f );
    std::fwrite( &n, 4, 1, f );
    const float normal[3] = { 0.0f, 0.0f, 1.0f };
    const uint16_t attribute = 0;
    for ( int64_t i = 0; i < Facets; ++i )
    {
        std::fwrite( normal, 4, 3, f );
        std::fwrite( corners.data() + 9 * i, 4, 9, f );
        std::fwrite( &attribute, 2, 1, f );
    }
    if ( std::fclose( f ) != 0 ) std::abort();
}

// The layout common writers use: indented keywords, full float precision.
void WriteText( const std::string& path, const std::vector<float>& corners )
{
    std::FILE* f = std::fopen( path.c_str(), "w" );
    if ( !f ) std::abort();
    std::fprintf( f, "solid benchmark\n" );
    for ( int64_t i = 0; i < Facets; ++i )
    {
        const float* v = corners.data() + 9 * i;
        std::fprintf( f, "  facet normal 0 0 1\n    outer loop\n" );
        for ( int k = 0; k < 3; ++k ) std::fprintf( f, "      vertex %.9g %.9g %.9g\n", v[3 * k], v[3 * k + 1], v[3 * k + 2] );
        std::fprintf( f, "    endloop\n  endfacet\n" );
    }
    std::fprintf( f, "endsolid benchmark\n" );
    if ( std::fclose( f ) != 0 ) std::abort();
}

double Seconds( const std::function<void()>& run )
{
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - t0 ).count();
}

double Median( std::vector<double> v )
{
    std::sort( v.begin(), v.end() );
    return v[v.size() / 2];
}

void Compare( const char* form, const std::string& dir, const std::string& name, int32_t format )
{
    const std::string path = dir + "/" + name;
    const double mb = static_cast<double>( fs::file_size( path ) ) / 1e6;
    const auto ours = [&] {
        glim::filter::GlimFilterInfo info;
        info.param->in_dir = dir;
        info.param->geom_file = name;
        info.param->input_format = format;
        if ( glim::filter::ReadStlGeometry( info ) != 0 || info.m_nelements != Facets ) std::abort();
    };
    const auto theirs = [&] {
        vtkNew<vtkSTLReader> reader;
        reader->SetFileName( path.c_str() );
        reader->MergingOff();
        reader->ScalarTagsOff();
        reader->Update();
        if ( reader->GetOutput()->GetNumberOfCells() != Facets ) std::abort();
    };
    std::vector<double> a, b, ratio;
    for ( int r = 0; r < Repeats; ++r )
    {
        // Who goes first alternates.
        double t_ours, t_theirs;
        if ( r % 2 == 0 )
        {
            t_ours = Seconds( ours );
            t_theirs = Seconds( theirs );
        }
        else
        {
            t_theirs = Seconds( theirs );
            t_ours = Seconds( ours );
        }
        a.push_back( t_ours );
        b.push_back( t_theirs );
        ratio.push_back( t_theirs / t_ours );
    }
    std::printf( "%-7s %8.1f MB  filter %9.1f MB/s  vtkSTLReader %9.1f MB/s  ratio %5.2f (goal >= 2)\n", form, mb,
                 mb / Median( a ), mb / Median( b ), Median( ratio ) );
}

} // namespace

// An argument "binary" or "text" runs that form alone.
int main( int argc, char** argv )
{
    const std::string only = argc > 1 ? argv[1] : "";
    char pattern[] = "/tmp/glim_bench_stl_XXXXXX";
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    // The filter's logs of every run go into the temporary directory too.
    setenv( "FILTER_LOGFILE", ( dir + "/info" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/error" ).c_str(), 1 );
    {
        const std::vector<float> corners = MakeCorners();
        WriteBinary( dir + "/surface_binary.stl", corners );
        WriteText( dir + "/surface_text.stl", corners );
    }
    std::printf( "%lld facets, medians of %d runs each\n", static_cast<long long>( Facets ), Repeats );
    if ( only.empty() || only == "binary" )
        Compare( "binary", dir, "surface_binary.stl", glim::filter::FilterParam::StlBinaryInput );
    if ( only.empty() || only == "text" ) Compare( "text", dir, "surface_text.stl", glim::filter::FilterParam::StlAsciiInput );
    std::error_code error;
    fs::remove_all( dir, error );
    return 0;
}
