#ifndef GLIM_TESTS_CELL_KIND_CASES_H
#define GLIM_TESTS_CELL_KIND_CASES_H

// One row per cell kind for the property tables of the cell tests. A kind joins every table by adding
// its row to KindCases(); its class comes from the cell factory.

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"
#include "server/cell/CellFactory.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace celltest
{

typedef qiv::Vector3<float> Vec;
typedef glim::VolumeObjectBase::CellType CellType;

template <typename T>
std::unique_ptr<glim::CellBase<T>> MakeCell( const CellType type, const glim::UnstructuredVolumeObject* volume )
{
    return std::unique_ptr<glim::CellBase<T>>( glim::CreateCell<T>( type, volume ) );
}

// Reference elements, for membership and for the share of the element in a bin of the unit cube.
enum class Element
{
    Cube,
    Prism,
    Tetrahedron,
    Pyramid,  // |p|, |q| <= (1 - r) / 2, r in [0, 1]
    Triangle, // the surface kinds: u = 0
    Square
};

inline bool IsSurface( const Element e ) { return e == Element::Triangle || e == Element::Square; }

inline bool InsideElement( const Element e, const Vec& p, const float tol )
{
    const bool box = p.x() >= -tol && p.y() >= -tol && p.z() >= -tol && p.x() <= 1 + tol && p.y() <= 1 + tol &&
                     p.z() <= 1 + tol;
    switch ( e )
    {
    case Element::Cube: return box;
    case Element::Prism: return box && p.x() + p.y() <= 1 + tol;
    case Element::Tetrahedron: return box && p.x() + p.y() + p.z() <= 1 + tol;
    case Element::Pyramid:
    {
        const float half = ( 1.0f - p.z() ) / 2.0f + tol;
        return p.z() >= -tol && p.z() <= 1 + tol && std::fabs( p.x() ) <= half && std::fabs( p.y() ) <= half;
    }
    case Element::Triangle: return box && p.x() + p.y() <= 1 + tol && std::fabs( p.z() ) <= tol;
    case Element::Square: return box && std::fabs( p.z() ) <= tol;
    }
    return false;
}

inline double ElementVolume( const Element e )
{
    switch ( e )
    {
    case Element::Cube: return 1.0;
    case Element::Prism: return 0.5;
    case Element::Tetrahedron: return 1.0 / 6.0;
    case Element::Pyramid: return 1.0 / 3.0;
    case Element::Triangle: return 0.5; // areas of the surface elements
    case Element::Square: return 1.0;
    }
    return 0.0;
}

// Probability that a uniform point of the element falls into bin (i, j, l) of a k x k x k grid over
// the unit cube. A bin is cut by the diagonal face only when it touches it, so the cut share
// depends on i + j (prism) or i + j + l (tetrahedron) alone.
// The surface elements fill the layer l = 0 of a k x k grid. The pyramid, shifted by (1/2, 1/2, 0) into
// the unit cube, has the cross-section [r/2, 1 - r/2]^2 at height r, integrated over the bin's heights.
inline double BinProbability( const Element e, const int i, const int j, const int l, const int k )
{
    if ( IsSurface( e ) )
    {
        if ( l != 0 ) return 0.0;
        const int room = k - ( i + j );
        const double share = e == Element::Square ? 1.0 : room >= 2 ? 1.0 : room == 1 ? 0.5 : 0.0;
        return share / ( static_cast<double>( k ) * k ) / ElementVolume( e );
    }
    if ( e == Element::Pyramid )
    {
        const auto overlap = []( const double lo, const double hi, const double a, const double b ) {
            return std::max( 0.0, std::min( hi, b ) - std::max( lo, a ) );
        };
        const int steps = 2000;
        const double r0 = static_cast<double>( l ) / k;
        const double dr = 1.0 / k / steps;
        double integral = 0.0;
        for ( int n = 0; n < steps; ++n )
        {
            const double r = r0 + ( n + 0.5 ) * dr;
            integral += overlap( static_cast<double>( i ) / k, static_cast<double>( i + 1 ) / k, r / 2, 1 - r / 2 ) *
                        overlap( static_cast<double>( j ) / k, static_cast<double>( j + 1 ) / k, r / 2, 1 - r / 2 ) * dr;
        }
        return integral / ElementVolume( e );
    }
    double share = 1.0;
    if ( e == Element::Prism )
    {
        const int room = k - ( i + j );
        share = room >= 2 ? 1.0 : room == 1 ? 0.5 : 0.0;
    }
    else if ( e == Element::Tetrahedron )
    {
        const int room = k - ( i + j + l );
        share = room >= 3 ? 1.0 : room == 2 ? 5.0 / 6.0 : room == 1 ? 1.0 / 6.0 : 0.0;
    }
    return share / ( static_cast<double>( k ) * k * k ) / ElementVolume( e );
}

struct KindCase
{
    const char* name;
    CellType type;
    Element element;
    std::vector<Vec> nodes; // local position of every node, in node order
    float referenceVolume;  // what the kind's own rule gives on the reference cell
    int originNode;         // the node at the local origin: its function is 1 right after construction
    Vec referencePoint;
    std::vector<float> originFunctions = {}; // where no node sits at the origin: the functions there
    Vec derivativeScale = Vec( 1, 1, 1 );    // the derivative blocks against the exact derivatives
    Vec binOrigin = Vec( 0, 0, 0 );          // where the unit cube of the uniformity bins starts
};

inline std::ostream& operator<<( std::ostream& os, const KindCase& c ) { return os << c.name; }

inline std::vector<KindCase> KindCases()
{
    const float h = 0.5f;
    return {
        { "Tetrahedral", glim::VolumeObjectBase::Tetrahedra, Element::Tetrahedron,
          { Vec( 1, 0, 0 ), Vec( 0, 1, 0 ), Vec( 0, 0, 1 ), Vec( 0, 0, 0 ) }, 0.166666f, 3,
          Vec( 0.25f, 0.25f, 0.25f ) },
        { "QuadraticTetrahedral", glim::VolumeObjectBase::QuadraticTetrahedra, Element::Tetrahedron,
          { Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 0, 1 ), Vec( 0, 1, 0 ), Vec( h, 0, 0 ), Vec( 0, 0, h ),
            Vec( 0, h, 0 ), Vec( h, 0, h ), Vec( 0, h, h ), Vec( h, h, 0 ) },
          8.0f / 48.0f, 0, Vec( 0.25f, 0.25f, 0.25f ) },
        { "Hexahedral", glim::VolumeObjectBase::Hexahedra, Element::Cube,
          { Vec( 0, 0, 1 ), Vec( 1, 0, 1 ), Vec( 1, 1, 1 ), Vec( 0, 1, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ),
            Vec( 1, 1, 0 ), Vec( 0, 1, 0 ) },
          1.0f, 4, Vec( h, h, h ) },
        { "QuadraticHexahedral", glim::VolumeObjectBase::QuadraticHexahedra, Element::Cube,
          { Vec( 0, 0, 1 ), Vec( 1, 0, 1 ), Vec( 1, 1, 1 ), Vec( 0, 1, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ),
            Vec( 1, 1, 0 ), Vec( 0, 1, 0 ), Vec( h, 0, 1 ), Vec( 1, h, 1 ), Vec( h, 1, 1 ), Vec( 0, h, 1 ),
            Vec( h, 0, 0 ), Vec( 1, h, 0 ), Vec( h, 1, 0 ), Vec( 0, h, 0 ), Vec( 0, 0, h ), Vec( 1, 0, h ),
            Vec( 1, 1, h ), Vec( 0, 1, h ) },
          1.0f, 4, Vec( h, h, h ) },
        { "Prismatic", glim::VolumeObjectBase::Prism, Element::Prism,
          { Vec( 0, 0, 1 ), Vec( 1, 0, 1 ), Vec( 0, 1, 1 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ) }, 0.5f,
          3, Vec( 0, 0, h ) },
        // The pyramid's derivative blocks by p and q hold half the exact derivatives.
        { "Pyramidal", glim::VolumeObjectBase::Pyramid, Element::Pyramid,
          { Vec( 0, 0, 1 ), Vec( -h, -h, 0 ), Vec( h, -h, 0 ), Vec( h, h, 0 ), Vec( -h, h, 0 ) }, 1.0f / 3.0f, -1,
          Vec( 0, 0, 0.2f ), { 0.0f, 0.25f, 0.25f, 0.25f, 0.25f }, Vec( h, h, 1 ), Vec( -h, -h, 0 ) },
        // The surface kinds measure areas and keep the current point as their reference point.
        { "Triangle", glim::VolumeObjectBase::Triangle, Element::Triangle, { Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ) },
          0.5f, 0, Vec( 0, 0, 0 ) },
        { "QuadraticTriangle", glim::VolumeObjectBase::QuadraticTriangle, Element::Triangle,
          { Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 0, 1, 0 ), Vec( h, 0, 0 ), Vec( h, h, 0 ), Vec( 0, h, 0 ) }, 0.5f, 0,
          Vec( 0, 0, 0 ) },
        { "Square", glim::VolumeObjectBase::Square, Element::Square,
          { Vec( 0, 1, 0 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ) }, 1.0f, 1, Vec( 0, 0, 0 ) },
        { "QuadraticSquare", glim::VolumeObjectBase::QuadraticSquare, Element::Square,
          { Vec( 0, 1, 0 ), Vec( 0, 0, 0 ), Vec( 1, 0, 0 ), Vec( 1, 1, 0 ), Vec( 0, h, 0 ), Vec( h, 0, 0 ), Vec( 1, h, 0 ),
            Vec( h, 1, 0 ) },
          1.0f, 1, Vec( 0, 0, 0 ) },
    };
}

// A volume of one cell (or several) over the given node coordinates, one value component per node.
template <typename T = float>
std::unique_ptr<glim::UnstructuredVolumeObject> MakeVolume( const CellType type, const std::vector<Vec>& coords,
                                                            const std::vector<unsigned int>& connections,
                                                            const std::vector<T>& values, const uint64_t veclen = 1 )
{
    auto volume = std::make_unique<glim::UnstructuredVolumeObject>();
    const uint64_t n = coords.size();
    const uint64_t nnodes = glim::UnstructuredVolumeObject::NumberOfCellNodes( type );
    qiv::ValueArray<float> c( 3 * n );
    for ( uint64_t i = 0; i < n; ++i )
    {
        c[3 * i] = coords[i].x();
        c[3 * i + 1] = coords[i].y();
        c[3 * i + 2] = coords[i].z();
    }
    qiv::ValueArray<unsigned int> k( connections.size() );
    for ( size_t i = 0; i < connections.size(); ++i ) k[i] = connections[i];
    qiv::AnyValueArray v;
    T* data = static_cast<T*>( v.allocate<T>( values.size() ) );
    for ( size_t i = 0; i < values.size(); ++i ) data[i] = values[i];
    volume->setVeclen( veclen );
    volume->setNumberOfNodes( n );
    volume->setNumberOfCells( nnodes ? connections.size() / nnodes : 0 );
    volume->setCellType( type );
    volume->setCoords( c );
    volume->setConnections( k );
    volume->setValues( v );
    return volume;
}

// A one-cell volume whose nodes are the given points in node order.
template <typename T = float>
std::unique_ptr<glim::UnstructuredVolumeObject> MakeCellVolume( const CellType type, const std::vector<Vec>& nodes,
                                                                const std::vector<T>& values )
{
    std::vector<unsigned int> connections( nodes.size() );
    for ( size_t i = 0; i < nodes.size(); ++i ) connections[i] = static_cast<unsigned int>( i );
    return MakeVolume<T>( type, nodes, connections, values );
}

template <typename T = float>
std::unique_ptr<glim::UnstructuredVolumeObject> MakeCellVolume( const CellType type, const std::vector<Vec>& nodes )
{
    return MakeCellVolume<T>( type, nodes, std::vector<T>( nodes.size(), T( 0 ) ) );
}

// x -> A x + b in double, and its inverse.
struct Affine
{
    double a[3][3];
    double b[3];

    Vec apply( const Vec& p ) const
    {
        double r[3];
        for ( int i = 0; i < 3; ++i ) r[i] = a[i][0] * p.x() + a[i][1] * p.y() + a[i][2] * p.z() + b[i];
        return Vec( static_cast<float>( r[0] ), static_cast<float>( r[1] ), static_cast<float>( r[2] ) );
    }

    double determinant() const
    {
        return a[0][0] * ( a[1][1] * a[2][2] - a[1][2] * a[2][1] ) - a[0][1] * ( a[1][0] * a[2][2] - a[1][2] * a[2][0] ) +
               a[0][2] * ( a[1][0] * a[2][1] - a[1][1] * a[2][0] );
    }

    // Image of the (s, t) plane's normal, A e_s x A e_t: its length is the area factor of the map on it.
    void planeNormal( double n[3] ) const
    {
        n[0] = a[1][0] * a[2][1] - a[2][0] * a[1][1];
        n[1] = a[2][0] * a[0][1] - a[0][0] * a[2][1];
        n[2] = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    }

    // How the map scales the measure of an element: volume for the solid kinds, area for the surfaces.
    double measureFactor( const Element e ) const
    {
        if ( !IsSurface( e ) ) return std::fabs( this->determinant() );
        double n[3];
        this->planeNormal( n );
        return std::sqrt( n[0] * n[0] + n[1] * n[1] + n[2] * n[2] );
    }

    Vec invert( const Vec& x ) const
    {
        const double d = this->determinant();
        const double y[3] = { x.x() - b[0], x.y() - b[1], x.z() - b[2] };
        double inv[3][3];
        for ( int i = 0; i < 3; ++i )
        {
            for ( int j = 0; j < 3; ++j )
            {
                // cofactor of a[j][i]
                const int r0 = ( j + 1 ) % 3, r1 = ( j + 2 ) % 3, c0 = ( i + 1 ) % 3, c1 = ( i + 2 ) % 3;
                inv[i][j] = ( a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0] ) / d;
            }
        }
        double r[3];
        for ( int i = 0; i < 3; ++i ) r[i] = inv[i][0] * y[0] + inv[i][1] * y[1] + inv[i][2] * y[2];
        return Vec( static_cast<float>( r[0] ), static_cast<float>( r[1] ), static_cast<float>( r[2] ) );
    }
};

// A sheared, scaled and moved placement (det 4.163), and its mirror image.
inline Affine Skewed() { return { { { 2.0, 0.3, 0.1 }, { 0.2, 1.5, -0.4 }, { 0.1, 0.2, 1.2 } }, { 1.0, -2.0, 0.5 } }; }
inline Affine Mirrored()
{
    return { { { -2.0, 0.3, 0.1 }, { -0.2, 1.5, -0.4 }, { -0.1, 0.2, 1.2 } }, { 0.0, 3.0, -1.0 } };
}

inline std::vector<Vec> Mapped( const std::vector<Vec>& nodes, const Affine& m )
{
    std::vector<Vec> r;
    for ( const Vec& p : nodes ) r.push_back( m.apply( p ) );
    return r;
}

// Every node moved by a small, node-dependent offset: a non-affine cell (curved for the quadratic kinds).
inline std::vector<Vec> Distorted( const std::vector<Vec>& nodes, const float amount = 0.06f )
{
    std::vector<Vec> r;
    for ( size_t i = 0; i < nodes.size(); ++i )
    {
        const float k = static_cast<float>( i ) + 1.0f;
        r.push_back( nodes[i] + Vec( amount * std::sin( 1.7f * k ), amount * std::cos( 2.3f * k ),
                                     amount * std::sin( 0.9f * k + 1.0f ) ) );
    }
    return r;
}

// Interior local points of the element, spread over it.
inline std::vector<Vec> InteriorPoints( const Element e )
{
    switch ( e )
    {
    case Element::Cube:
        return { Vec( 0.5f, 0.5f, 0.5f ), Vec( 0.1f, 0.2f, 0.9f ), Vec( 0.8f, 0.3f, 0.15f ), Vec( 0.95f, 0.9f, 0.6f ) };
    case Element::Prism:
        return { Vec( 0.3f, 0.3f, 0.5f ), Vec( 0.1f, 0.7f, 0.9f ), Vec( 0.6f, 0.15f, 0.1f ), Vec( 0.05f, 0.05f, 0.5f ) };
    case Element::Tetrahedron:
        return { Vec( 0.25f, 0.25f, 0.25f ), Vec( 0.1f, 0.2f, 0.6f ), Vec( 0.7f, 0.1f, 0.1f ),
                 Vec( 0.05f, 0.6f, 0.05f ) };
    case Element::Pyramid:
        return { Vec( 0.0f, 0.0f, 0.2f ), Vec( 0.1f, -0.2f, 0.3f ), Vec( -0.3f, 0.25f, 0.1f ), Vec( 0.05f, 0.02f, 0.8f ) };
    case Element::Triangle:
        return { Vec( 0.3f, 0.3f, 0.0f ), Vec( 0.1f, 0.2f, 0.0f ), Vec( 0.7f, 0.1f, 0.0f ), Vec( 0.05f, 0.6f, 0.0f ) };
    case Element::Square:
        return { Vec( 0.5f, 0.5f, 0.0f ), Vec( 0.1f, 0.2f, 0.0f ), Vec( 0.8f, 0.3f, 0.0f ), Vec( 0.95f, 0.9f, 0.0f ) };
    }
    return {};
}

} // end of namespace celltest

#endif
