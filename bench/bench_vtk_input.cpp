// The VTK input's share of a conversion of a 1,000,000-tetrahedron VTK legacy file (opening and
// element types, geometry, one step of a point and a cell array, as the chain asks for them) beside
// VTK's reader reading the same file alone. Prints both and their ratio.
#include "filter/vtk/VtkInputReader.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkDataSetReader.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridWriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace glim::filter;

namespace
{

// Five tetrahedra per cube of an nx x ny x nz grid of cubes.
void WriteGrid( const std::string& path, int nx, int ny, int nz, bool binary )
{
    vtkNew<vtkPoints> points;
    // Index of a grid point, with i running fastest. For 50 cubes each along x and y, P( 1, 2, 3 )
    // is ( 3 * 51 + 2 ) * 51 + 1 = 7906.
    auto P = [&]( int i, int j, int k ) { return static_cast<vtkIdType>( ( k * ( ny + 1 ) + j ) * ( nx + 1 ) + i ); };
    // The nesting must match P, because the cells below refer to points by their insertion order.
    // The term in i shears the grid along y.
    for ( int k = 0; k <= nz; ++k )
        for ( int j = 0; j <= ny; ++j )
            for ( int i = 0; i <= nx; ++i ) points->InsertNextPoint( i * 0.1, j * 0.1 + 0.01 * i, k * 0.1 );
    vtkNew<vtkUnstructuredGrid> grid;
    grid->SetPoints( points );
    grid->Allocate( static_cast<vtkIdType>( nx ) * ny * nz * 5 );
    for ( int k = 0; k < nz; ++k )
        for ( int j = 0; j < ny; ++j )
            for ( int i = 0; i < nx; ++i )
            {
                // Corners 0 to 3 go round the face at k, and corners 4 to 7 lie above them in the
                // same order at k + 1.
                const vtkIdType c[8] = { P( i, j, k ),         P( i + 1, j, k ),         P( i + 1, j + 1, k ),
                                         P( i, j + 1, k ),     P( i, j, k + 1 ),         P( i + 1, j, k + 1 ),
                                         P( i + 1, j + 1, k + 1 ), P( i, j + 1, k + 1 ) };
                // The first four tetrahedra cut off the corners 0, 2, 5 and 7, each with its three
                // neighbours along the edges. The last one is the middle that remains between 1,
                // 3, 4 and 6.
                const int tets[5][4] = { { 0, 1, 3, 4 }, { 1, 2, 3, 6 }, { 1, 4, 5, 6 }, { 3, 4, 6, 7 }, { 1, 3, 4, 6 } };
                for ( const auto& t : tets )
                {
                    const vtkIdType ids[4] = { c[t[0]], c[t[1]], c[t[2]], c[t[3]] };
                    // 10 is VTK's cell type number for a tetrahedron.
                    grid->InsertNextCell( 10, 4, ids );
                }
            }
    vtkNew<vtkFloatArray> temperature;
    temperature->SetName( "temperature" );
    for ( vtkIdType p = 0; p < grid->GetNumberOfPoints(); ++p ) temperature->InsertNextValue( static_cast<float>( p % 977 ) );
    grid->GetPointData()->SetScalars( temperature );
    vtkNew<vtkDoubleArray> pressure;
    pressure->SetName( "pressure" );
    for ( vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c ) pressure->InsertNextValue( ( c % 1013 ) * 0.5 );
    grid->GetCellData()->SetScalars( pressure );
    vtkNew<vtkUnstructuredGridWriter> writer;
    writer->SetFileName( path.c_str() );
    writer->SetInputData( grid );
    // Without this call the writer keeps its default, ASCII.
    if ( binary ) writer->SetFileTypeToBinary();
    if ( !writer->Write() )
    {
        std::fprintf( stderr, "cannot write %s\n", path.c_str() );
        std::exit( 1 );
    }
}

double Seconds( std::chrono::steady_clock::time_point since )
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - since ).count();
}

double VtkAlone( const std::string& path )
{
    // The clock starts before the reader is created, so its set-up counts, as it does in
    // Conversion.
    const auto t0 = std::chrono::steady_clock::now();
    vtkNew<vtkDataSetReader> reader;
    reader->SetFileName( path.c_str() );
    // The legacy reader loads only the selected arrays by default. Asking for all of them makes it
    // read both the point and the cell array.
    reader->ReadAllScalarsOn();
    reader->ReadAllVectorsOn();
    reader->ReadAllFieldsOn();
    reader->Update();
    // A read that failed early would look fast, so a wrong cell count ends the run instead of
    // entering the median.
    if ( reader->GetOutput()->GetNumberOfCells() != 1000000 ) std::exit( 1 );
    return Seconds( t0 );
}

// Runs the reader's calls in the order prepare, readGeometry, readStep on a fresh info each time,
// so no run profits from an earlier one. The time is taken before the locals are destroyed, which
// leaves their release out, as in VtkAlone.
double Conversion( const std::string& dir, const std::string& name )
{
    const auto t0 = std::chrono::steady_clock::now();
    GlimFilterInfo info;
    info.param.reset( new FilterParam() );
    // The info owns the parameters; this reference is only good while info.param keeps the same
    // object.
    FilterParam& param = *info.param;
    param.input_format = FilterParam::VtkInput;
    param.in_dir = dir;
    param.field_file = name;
    const std::unique_ptr<InputReader> reader = MakeVtkInputReader();
    if ( reader->prepare( info ) != 0 || reader->readGeometry( info, TetrahedronElement ) != 0 ) std::exit( 1 );
    // The sizes come from counts that only the reader fills in, so the arrays can't be allocated
    // before it has run. There is one value per node and kind, and one minimum and maximum per
    // kind.
    if ( !info.m_values.allocate( info.m_nnodes * info.m_nkinds ) || !info.m_value_min.allocate( info.m_nkinds ) ||
         !info.m_value_max.allocate( info.m_nkinds ) )
        std::exit( 1 );
    if ( reader->readStep( info, 0, TetrahedronElement ) != 0 || info.m_nelements != 1000000 ) std::exit( 1 );
    return Seconds( t0 );
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value. The run
// counts are odd, so the index hits the true middle: 15 / 2 = 7 has seven values on each side.
double Median( std::vector<double> v )
{
    std::sort( v.begin(), v.end() );
    return v[v.size() / 2];
}

} // end of namespace

int main()
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/glim_bench_vtk_XXXXXX";
    if ( !mkdtemp( pattern ) ) return 1;
    const std::string dir = pattern;
    // Logs of the conversion stay in the scratch directory.
    setenv( "FILTER_LOGFILE", ( dir + "/info" ).c_str(), 1 );
    setenv( "FILTER_ERRFILE", ( dir + "/error" ).c_str(), 1 );
    std::printf( "1,000,000 tetrahedra, 210,681 points, one point and one cell array; median of 15 (binary) or 5 (ascii) runs\n" );
    std::printf( "%-8s %12s %12s %8s %s\n", "file", "VTK alone s", "convert s", "ratio", "goal" );
    int status = 0;
    for ( const bool binary : { true, false } )
    {
        const std::string name = binary ? "grid_bin.vtk" : "grid_ascii.vtk";
        // 50 x 50 x 80 cubes of five give the 1,000,000 cells both sides check for, and 51 x 51 x
        // 81 gives the 210,681 points. Changing the grid means changing those checks and the
        // printed heading.
        WriteGrid( dir + "/" + name, 50, 50, 80, binary );
        std::vector<double> alone, converted;
        // A binary run is short, so more of them steady its median against the machine's other work.
        const int runs = binary ? 15 : 5;
        for ( int run = 0; run < runs; ++run )
        {
            // Alternate the order so neither side always finds the file warmer in the cache.
            if ( run % 2 == 0 )
            {
                alone.push_back( VtkAlone( dir + "/" + name ) );
                converted.push_back( Conversion( dir, name ) );
            }
            else
            {
                converted.push_back( Conversion( dir, name ) );
                alone.push_back( VtkAlone( dir + "/" + name ) );
            }
        }
        const double a = Median( alone ), c = Median( converted );
        std::printf( "%-8s %12.3f %12.3f %8.2f %s\n", binary ? "binary" : "ascii", a, c, c / a,
                     c / a <= 1.3 ? "<= 1.3 met" : "<= 1.3 MISSED" );
        // Status 2 marks a missed goal, while failures in writing or reading exit with 1. The loop
        // goes on, so both formats are still reported.
        if ( c / a > 1.3 ) status = 2;
    }
    std::error_code error;
    // With an error code the removal doesn't throw, so a leftover directory changes neither the
    // output nor the status.
    std::filesystem::remove_all( dir, error );
    return status;
}
