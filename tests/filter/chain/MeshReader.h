/*
 * Feeds a SourceMesh to the conversion in place of a file and counts the calls it gets.
 * readGeometry allocates and fills the model's nodes, cells and kinds; readStep then writes values
 * and ranges into arrays that must already have room. A test can choose one stage to fail, which
 * logs a record and returns 255. The mesh is held by reference and has to outlive the reader.
 */
#ifndef GLIM_TESTS_FILTER_CHAIN_MESH_READER_H
#define GLIM_TESTS_FILTER_CHAIN_MESH_READER_H

#include "filter/chain/InputReader.h"
#include "filter/log/FilterLogger.h"
#include "tests/filter/chain/SourceMesh.h"

#include <cstring>
#include <limits>

// Reads a SourceMesh from memory the way an unstructured reader fills the model; it fails where a
// test tells it to.
class MeshReader : public glim::filter::InputReader
{
public:
    enum Failure
    {
        Never,
        AtPrepare,
        AtGeometry,
        AtStep
    };

    MeshReader( const SourceMesh& mesh, Failure failure = Never, int32_t failing_step = 0 ):
        mesh( mesh ), failure( failure ), failing_step( failing_step )
    {
    }

    int32_t prepare( glim::filter::GlimFilterInfo& ) override
    {
        ++prepared;
        return failure == AtPrepare ? fail() : 0;
    }

    int32_t readGeometry( glim::filter::GlimFilterInfo& info, int32_t ) override
    {
        // Counted before the failure check, so the counter gives attempts, not successes; readStep
        // does the same.
        ++geometries;
        if ( failure == AtGeometry ) return fail();
        const int64_t N = int64_t( mesh.nodes.size() ), E = int64_t( mesh.cells.size() );
        info.m_nnodes = N;
        info.m_nelements = E;
        info.m_coords.allocate( 3 * N );
        info.m_ids.allocate( N );
        for ( int64_t n = 0; n < N; ++n )
        {
            info.m_ids[size_t( n )] = int32_t( n + 1 );
            for ( int a = 0; a < 3; ++a ) info.m_coords[size_t( 3 * n + a )] = mesh.nodes[size_t( n )][a];
        }
        info.m_connections.allocate( 8 * E );
        info.m_elem_types.allocate( E );
        for ( int64_t e = 0; e < E; ++e )
        {
            info.m_elem_types[size_t( e )] = 7;
            // The mesh counts nodes from 0, the model's input from 1, in step with m_ids above.
            // Without the shift, each cell would point one node too low.
            for ( int c = 0; c < 8; ++c ) info.m_connections[size_t( 8 * e + c )] = mesh.cells[size_t( e )][size_t( c )] + 1;
        }
        info.m_connectsize = 8 * E;
        info.m_element_type = 7;
        info.m_elemcoms = 8;
        info.m_types[7] = int32_t( E );
        // The box starts from the first node, so the mesh must not be empty. It takes in nodes
        // that no cell uses, so it can be larger than the box of the cells.
        info.m_min = mesh.nodes[0];
        info.m_max = mesh.nodes[0];
        for ( const auto& p : mesh.nodes )
            for ( int a = 0; a < 3; ++a )
            {
                info.m_min[a] = std::min( info.m_min[a], p[a] );
                info.m_max[a] = std::max( info.m_max[a], p[a] );
            }
        info.m_nnodecomponents = info.m_ncomponents = 1;
        info.m_nnodekinds = info.m_nkinds = mesh.kinds;
        info.m_veclens.allocate( 1 );
        info.m_veclens[0] = mesh.kinds;
        info.m_nullflag.allocate( mesh.kinds );
        info.m_nulldata.allocate( mesh.kinds );
        return 0;
    }

    void restart( glim::filter::GlimFilterInfo& ) override { ++restarts; }

    int32_t readStep( glim::filter::GlimFilterInfo& info, int32_t step, int32_t ) override
    {
        ++steps;
        if ( failure == AtStep && step == failing_step ) return fail();
        const int32_t K = info.m_nkinds;
        const int64_t index = step - info.param->start_step;
        // Here the kinds of a node lie side by side: with two kinds, node 3, kind 1 goes to index
        // 7. Gathered values are ordered the other way, kind after kind.
        for ( size_t n = 0; n < mesh.nodes.size(); ++n )
            for ( int32_t k = 0; k < K; ++k ) info.m_values[n * size_t( K ) + size_t( k )] = mesh.value( step, n, k );
        for ( int32_t k = 0; k < K; ++k )
        {
            info.m_value_min[size_t( index * K + k )] = mesh.minimum( step, k );
            info.m_value_max[size_t( index * K + k )] = mesh.maximum( step, k );
        }
        return 0;
    }

    const SourceMesh& mesh;
    Failure failure;
    int32_t failing_step;
    int prepared = 0, geometries = 0, restarts = 0, steps = 0;

private:
    static int32_t fail()
    {
        GLIM_FILTER_LOG( glim::filter::FilterLogger::Error, "mesh reader fails here.\n" );
        return 255;
    }
};

#endif
