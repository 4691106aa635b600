#ifndef GLIM_CELL_SURFACE_CELL_GEOMETRY_H
#define GLIM_CELL_SURFACE_CELL_GEOMETRY_H

#include "core/numeric/Vector3.h"
#include "server/cell/CellBase.h"

#include <cmath>
#include <cstdint>

namespace glim
{

// Geometry shared by the surface kinds (triangles and quadrangles): their measure is an area, their
// gradient the surface normal, and a global point is found on the surface in two local coordinates.
class SurfaceCellGeometry
{
public:
    // Half the length of a x b: squares in single precision, sum, root and halving in double.
    static double HalfCrossLength( const qiv::Vector3<float>& a, const qiv::Vector3<float>& b )
    {
        return 0.5 * Cross( a, b ).length();
    }

    static qiv::Vector3<float> Cross( const qiv::Vector3<float>& a, const qiv::Vector3<float>& b )
    {
        return qiv::Vector3<float>( a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                                    a.x() * b.y() - a.y() * b.x() );
    }

    // T_s x T_t from the derivative table of the cell's current local point; not normalised, and
    // independent of the node values.
    template <typename T>
    static qiv::Vector3<float> Normal( const CellBase<T>& cell )
    {
        const uint64_t n = cell.numberOfCellNodes();
        const float* ds = cell.differentialFunctions();
        const float* dt = ds + n;
        const qiv::Vector3<float>* v = cell.vertices();
        float ts[3] = { 0.0f, 0.0f, 0.0f };
        float tt[3] = { 0.0f, 0.0f, 0.0f };
        for ( uint64_t i = 0; i < n; ++i )
        {
            for ( int c = 0; c < 3; ++c )
            {
                ts[c] = ts[c] + ds[i] * v[i][c];
                tt[c] = tt[c] + dt[i] * v[i][c];
            }
        }
        return Cross( qiv::Vector3<float>( ts[0], ts[1], ts[2] ), qiv::Vector3<float>( tt[0], tt[1], tt[2] ) );
    }

    // The local point (s, t, 0) whose image lies nearest to the global point: Gauss-Newton over the two
    // surface coordinates, since the third row of the Jacobian of a surface cell is zero and the solid
    // Newton step cannot be taken. Stops at the last iterate after 100 steps or on a degenerate cell.
    template <typename T>
    static qiv::Vector3<float> GlobalToLocal( CellBase<T>& cell, const qiv::Vector3<float>& global,
                                              const qiv::Vector3<float>& start )
    {
        qiv::Vector3<float> p( start.x(), start.y(), 0.0f );
        for ( int step = 0; step < 100; ++step )
        {
            cell.setLocalPoint( p );
            const qiv::Vector3<float> x = cell.localToGlobal( p );
            const qiv::Matrix33<float> j = cell.jacobianMatrix();
            double ts[3];
            double tt[3];
            double r[3];
            for ( int c = 0; c < 3; ++c )
            {
                ts[c] = j( 0, c );
                tt[c] = j( 1, c );
                r[c] = static_cast<double>( global[c] ) - static_cast<double>( x[c] );
            }
            const double a = ts[0] * ts[0] + ts[1] * ts[1] + ts[2] * ts[2];
            const double b = ts[0] * tt[0] + ts[1] * tt[1] + ts[2] * tt[2];
            const double d = tt[0] * tt[0] + tt[1] * tt[1] + tt[2] * tt[2];
            const double fs = ts[0] * r[0] + ts[1] * r[1] + ts[2] * r[2];
            const double ft = tt[0] * r[0] + tt[1] * r[1] + tt[2] * r[2];
            const double det = a * d - b * b;
            // det >= 0; zero (or not a number) for a degenerate cell.
            if ( !( det > 1.0e-12 * ( a * d ) ) ) break;
            const double dsv = ( d * fs - b * ft ) / det;
            const double dtv = ( a * ft - b * fs ) / det;
            p.set( static_cast<float>( p.x() + dsv ), static_cast<float>( p.y() + dtv ), 0.0f );
            if ( std::sqrt( dsv * dsv + dtv * dtv ) < 1.0e-7 ) break;
        }
        return p;
    }
};

} // end of namespace glim

#endif
