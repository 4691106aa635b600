// Cell math per random point against Debian's VTK, on the same mesh and the same points in one run:
// ours is setLocalPoint (shape functions and derivatives) and localToGlobal on a bound cell; VTK's is
// EvaluateLocation (shape functions and the position) and InterpolateDerivs on a cell whose points
// are set. Each cell is bound (or its points set) once for PointsPerCell points. Prints nanoseconds per
// point for both and their ratio, the smallest of several rounds.

#include "server/cell/CellFactory.h"
#include "tests/server/cell/CellKindCases.h"

#include <vtkCell.h>
#include <vtkHexahedron.h>
#include <vtkPoints.h>
#include <vtkPyramid.h>
#include <vtkQuad.h>
#include <vtkQuadraticHexahedron.h>
#include <vtkQuadraticQuad.h>
#include <vtkQuadraticTetra.h>
#include <vtkQuadraticTriangle.h>
#include <vtkSmartPointer.h>
#include <vtkTetra.h>
#include <vtkTriangle.h>
#include <vtkWedge.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{

const int Cells = 20000;
// Binding is paid once per cell and so spread over this many points; a smaller number gives it
// more weight in both figures.
const int PointsPerCell = 4;
const int Rounds = 7;

// Gives an empty VTK cell of the matching kind; the caller sets its points. Types without a case
// of their own end up as a quadratic quadrilateral, so a new kind needs its own line here.
vtkSmartPointer<vtkCell> VtkCellOf( const glim::VolumeObjectBase::CellType type )
{
    switch ( type )
    {
    case glim::VolumeObjectBase::Tetrahedra: return vtkSmartPointer<vtkTetra>::New();
    case glim::VolumeObjectBase::QuadraticTetrahedra: return vtkSmartPointer<vtkQuadraticTetra>::New();
    case glim::VolumeObjectBase::Hexahedra: return vtkSmartPointer<vtkHexahedron>::New();
    case glim::VolumeObjectBase::QuadraticHexahedra: return vtkSmartPointer<vtkQuadraticHexahedron>::New();
    case glim::VolumeObjectBase::Prism: return vtkSmartPointer<vtkWedge>::New();
    case glim::VolumeObjectBase::Pyramid: return vtkSmartPointer<vtkPyramid>::New();
    case glim::VolumeObjectBase::Triangle: return vtkSmartPointer<vtkTriangle>::New();
    case glim::VolumeObjectBase::QuadraticTriangle: return vtkSmartPointer<vtkQuadraticTriangle>::New();
    case glim::VolumeObjectBase::Square: return vtkSmartPointer<vtkQuad>::New();
    default: return vtkSmartPointer<vtkQuadraticQuad>::New();
    }
}

double Seconds( const std::chrono::steady_clock::time_point since )
{
    return std::chrono::duration<double>( std::chrono::steady_clock::now() - since ).count();
}

} // namespace

int main()
{
    std::printf( "Cell math per random point, %d cells x %d points, ns per point (smallest of %d rounds)\n", Cells,
                 PointsPerCell, Rounds );
    std::printf( "%-22s %10s %10s %8s\n", "kind", "ours", "vtk", "ratio" );
    // The fixed seed gives the same shears and points in every run. All kinds draw from this one
    // generator, so inserting a kind changes the numbers of those after it.
    std::mt19937 random( 7 );
    std::uniform_real_distribution<float> uniform( 0.0f, 1.0f );
    for ( const celltest::KindCase& kind : celltest::KindCases() )
    {
        // Cells of the kind's reference shape, each moved and slightly sheared by its own numbers.
        std::vector<celltest::Vec> coords;
        std::vector<unsigned int> connections;
        for ( int c = 0; c < Cells; ++c )
        {
            // Cells are laid out 100 to a row: cell 250 is moved by 50 in x and 2 in y.
            const float dx = static_cast<float>( c % 100 );
            const float dy = static_cast<float>( c / 100 );
            const float shear = 0.1f * uniform( random );
            for ( const celltest::Vec& p : kind.nodes )
            {
                // The index is taken before the node is appended. Cells share no nodes, so node i
                // of cell c sits at c * n + i, which the VTK loop below relies on.
                connections.push_back( static_cast<unsigned int>( coords.size() ) );
                coords.emplace_back( p.x() + dx + shear * p.z(), p.y() + dy, p.z() + shear * p.x() );
            }
        }
        // The node values are all zero because only the geometry is evaluated.
        auto volume = celltest::MakeVolume<float>( kind.type, coords, connections,
                                                   std::vector<float>( coords.size(), 0.0f ) );
        std::unique_ptr<glim::CellBase<float>> cell( glim::CreateCell<float>( volume.get() ) );
        vtkSmartPointer<vtkCell> vtk = VtkCellOf( kind.type );
        const int n = static_cast<int>( kind.nodes.size() );
        vtk->Points->SetNumberOfPoints( n );
        vtk->PointIds->SetNumberOfIds( n );
        // The ids just count the cell's own points; the coordinates are written into vtk->Points
        // for each cell in turn.
        for ( int i = 0; i < n; ++i ) vtk->PointIds->SetId( i, i );

        std::vector<qiv::Vector3<float>> points;
        for ( int k = 0; k < Cells * PointsPerCell; ++k )
        {
            // Surface cells have two local coordinates, so the third is set to 0.
            const bool flat = celltest::IsSurface( kind.element );
            points.emplace_back( 0.9f * uniform( random ), 0.9f * uniform( random ), flat ? 0.0f : 0.9f * uniform( random ) );
        }

        // Larger than any real round, so the first measurement replaces it.
        double ours = 1e30;
        double theirs = 1e30;
        // Collects something from each result on both sides, so that the compiler can't discard
        // the work as unused.
        double check = 0.0;
        for ( int round = 0; round < Rounds; ++round )
        {
            auto start = std::chrono::steady_clock::now();
            for ( int c = 0; c < Cells; ++c )
            {
                // Counterpart of the SetPoint loop on the VTK side: both are inside the timed part
                // and done once per cell.
                cell->bind( static_cast<uint32_t>( c ), 0 );
                for ( int k = 0; k < PointsPerCell; ++k )
                {
                    const qiv::Vector3<float>& p = points[static_cast<size_t>( c * PointsPerCell + k )];
                    cell->setLocalPoint( p );
                    const qiv::Vector3<float> x = cell->localToGlobal( p );
                    // Reading a derivative as well as the position makes both results of the calls
                    // above count.
                    check += x.x() + cell->differentialFunctions()[1];
                }
            }
            // Other work on the machine can only add time, so the smallest round is the closest to
            // the real cost.
            ours = std::min( ours, Seconds( start ) );

            start = std::chrono::steady_clock::now();
            // Sized for the largest kind, the 20-node hexahedron: 20 weights, and 3 x 20
            // derivatives.
            double weights[20];
            double derivs[60];
            for ( int c = 0; c < Cells; ++c )
            {
                for ( int i = 0; i < n; ++i )
                {
                    const celltest::Vec& v = coords[static_cast<size_t>( c * n + i )];
                    vtk->Points->SetPoint( i, v.x(), v.y(), v.z() );
                }
                for ( int k = 0; k < PointsPerCell; ++k )
                {
                    // The same index as in our loop, so both sides evaluate identical points in
                    // the same order.
                    const qiv::Vector3<float>& p = points[static_cast<size_t>( c * PointsPerCell + k )];
                    const double pc[3] = { p.x(), p.y(), p.z() };
                    double x[3];
                    int sub = 0;
                    vtk->EvaluateLocation( sub, pc, x, weights );
                    vtk->InterpolateDerivs( pc, derivs );
                    check -= x[0] + derivs[1];
                }
            }
            theirs = std::min( theirs, Seconds( start ) );
        }
        // Turns seconds per round into nanoseconds per point. With 80,000 points the factor is
        // 12,500, so a round of 0.004 s is 50 ns per point.
        const double per = 1e9 / ( static_cast<double>( Cells ) * PointsPerCell );
        // A ratio below 1 means our cell takes less time than VTK's.
        std::printf( "%-22s %10.1f %10.1f %8.2f\n", kind.name, ours * per, theirs * per, ours / theirs );
        // Makes the sum matter to the program's output, which is what keeps the timed calls alive;
        // the value itself has no meaning.
        if ( check == 1234.5 ) std::printf( "\n" );
    }
    return 0;
}
