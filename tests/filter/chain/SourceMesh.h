#ifndef GLIM_TESTS_FILTER_CHAIN_SOURCE_MESH_H
#define GLIM_TESTS_FILTER_CHAIN_SOURCE_MESH_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

// A hexahedral mesh with node values that change from step to step, and what a conversion must make
// of it: per subvolume (runs of consecutive elements) its nodes in ascending order, their
// coordinates, the connections in local 0-based numbers and the values slot after slot.
struct SourceMesh
{
    std::vector<std::array<float, 3>> nodes;
    std::vector<std::array<uint32_t, 8>> cells; // 0-based node indices
    int32_t kinds = 2;                          // value slots per node

    // nx x ny x nz cells; coordinates offset so no axis starts at 0; `extra` nodes that no cell uses
    // lie far outside the cells.
    static SourceMesh Grid( int nx, int ny, int nz, int extra = 0 )
    {
        SourceMesh mesh;
        const int px = nx + 1, py = ny + 1, pz = nz + 1;
        for ( int k = 0; k < pz; ++k )
            for ( int j = 0; j < py; ++j )
                for ( int i = 0; i < px; ++i )
                    mesh.nodes.push_back( { 1.5f + 0.5f * float( i ) + 0.01f * float( j ), -2.0f + 0.25f * float( j ),
                                            3.0f + 0.75f * float( k ) } );
        auto at = [&]( int i, int j, int k ) { return uint32_t( i + px * ( j + py * k ) ); };
        for ( int k = 0; k < nz; ++k )
            for ( int j = 0; j < ny; ++j )
                for ( int i = 0; i < nx; ++i )
                    mesh.cells.push_back( { at( i, j, k ), at( i + 1, j, k ), at( i + 1, j + 1, k ), at( i, j + 1, k ),
                                            at( i, j, k + 1 ), at( i + 1, j, k + 1 ), at( i + 1, j + 1, k + 1 ),
                                            at( i, j + 1, k + 1 ) } );
        for ( int e = 0; e < extra; ++e ) mesh.nodes.push_back( { 500.0f + float( e ), -400.0f, 900.0f } );
        return mesh;
    }

    // Slot s of node n at step t: distinct for every step, node and slot.
    float value( int64_t step, size_t n, int32_t s ) const
    {
        return s == 0 ? float( step ) * 100.0f + 0.5f * float( n ) : std::sin( float( n ) ) - float( step );
    }

    float minimum( int64_t step, int32_t s ) const
    {
        float m = value( step, 0, s );
        for ( size_t n = 1; n < nodes.size(); ++n ) m = std::min( m, value( step, n, s ) );
        return m;
    }
    float maximum( int64_t step, int32_t s ) const
    {
        float m = value( step, 0, s );
        for ( size_t n = 1; n < nodes.size(); ++n ) m = std::max( m, value( step, n, s ) );
        return m;
    }

    struct Subvolume
    {
        std::vector<uint32_t> nodes; // global, ascending
        std::vector<float> coords;
        std::vector<uint32_t> connections; // local, 0-based
        std::array<float, 3> min, max;
    };

    // The cells of subvolume p of N: runs of M / N, the last taking the rest.
    Subvolume subvolume( int p, int N ) const
    {
        const size_t M = cells.size(), q = M / size_t( N );
        const size_t first = size_t( p ) * q, last = p == N - 1 ? M : first + q;
        Subvolume s;
        std::map<uint32_t, uint32_t> local;
        for ( size_t e = first; e < last; ++e )
            for ( uint32_t n : cells[e] ) local[n] = 0;
        uint32_t l = 0;
        s.min = { 1e30f, 1e30f, 1e30f };
        s.max = { -1e30f, -1e30f, -1e30f };
        for ( auto& entry : local )
        {
            entry.second = l++;
            s.nodes.push_back( entry.first );
            for ( int a = 0; a < 3; ++a )
            {
                const float c = nodes[entry.first][a];
                s.coords.push_back( c );
                s.min[a] = std::min( s.min[a], c );
                s.max[a] = std::max( s.max[a], c );
            }
        }
        for ( size_t e = first; e < last; ++e )
            for ( uint32_t n : cells[e] ) s.connections.push_back( local[n] );
        return s;
    }

    // The gathered values of a subvolume at a step: slot after slot, its nodes in order.
    std::vector<float> values( const Subvolume& s, int64_t step ) const
    {
        std::vector<float> out;
        for ( int32_t k = 0; k < kinds; ++k )
            for ( uint32_t n : s.nodes ) out.push_back( value( step, n, k ) );
        return out;
    }
};

#endif
