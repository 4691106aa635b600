/*
 * Supplies filter drivers that convert two fixed meshes without parsing input data. MemoryDrivers
 * returns a factory whose drivers use MemoryInputReader for two input kinds. In the reader,
 * prepare announces the element types, readGeometry fills the mesh and the sizes, and readStep
 * then fills the values and ranges of one step using the node and slot counts that readGeometry
 * set. FilterMeshes computes values by formula, so a test can work out what a subvolume should
 * hold. The step counter belongs to the caller and must outlive the factory and its drivers.
 */
#ifndef GLIM_TESTS_SERVER_DATA_FILTER_INPUT_IN_MEMORY_H
#define GLIM_TESTS_SERVER_DATA_FILTER_INPUT_IN_MEMORY_H

#include "filter/chain/InputReader.h"
#include "filter/driver/GlimFilter.h"
#include "filter/model/FilterFile.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Two small meshes the conversion reads from memory: two tetrahedra (type 4) and one hexahedron
// (type 7), each node with a scalar and a 3-vector (four slots). Single-type input is the
// tetrahedra; multi-element input (multi_element_type) holds both. Every reader opens the step's
// file that the parameter block names, so the files a parameter file reaches can be confined.
struct FilterMeshes
{
    struct Mesh
    {
        int8_t type;
        std::vector<std::array<float, 3>> nodes;
        std::vector<std::vector<uint32_t>> cells; // 0-based
    };

    // Both cells share nodes 1, 2 and 3. x runs from 0 to 1 here and from 2 to 3 in the
    // hexahedron, so merged bounds show whether both meshes went in.
    static const Mesh& Tetrahedra()
    {
        static const Mesh mesh{ 4,
                                { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 1 } },
                                { { 0, 1, 2, 3 }, { 1, 2, 3, 4 } } };
        return mesh;
    }
    static const Mesh& Hexahedron()
    {
        static const Mesh mesh{ 7,
                                { { 2, 0, 0 }, { 3, 0, 0 }, { 3, 1, 0 }, { 2, 1, 0 }, { 2, 0, 1 }, { 3, 0, 1 }, { 3, 1, 1 }, { 2, 1, 1 } },
                                { { 0, 1, 2, 3, 4, 5, 6, 7 } } };
        return mesh;
    }
    static const Mesh& OfType( int32_t type ) { return type == 7 ? Hexahedron() : Tetrahedra(); }

    static constexpr int32_t Kinds = 4;
    // Slot s of node n at step t: distinct for every step, node, slot and type.
    static float Value( int32_t type, int64_t step, size_t n, int32_t s )
    {
        // Type 4, step 2, node 0, slot 2 gives 4000 + 200 + 0 + 2 = 4202. Values stay distinct
        // while step, node and slot are below 10; the sine term stays within 0.25, and slots are 1
        // apart.
        return float( type ) * 1000.0f + float( step ) * 100.0f + float( n ) * 10.0f + float( s ) + 0.25f * std::sin( float( n ) );
    }
    // The values of the whole mesh gathered slot after slot for slots [first, first + slots).
    static std::vector<float> Gathered( int32_t type, int64_t step, int32_t first, int32_t slots )
    {
        std::vector<float> out;
        // Slot is the outer loop, whereas readStep stores the slots of a node side by side, so a
        // comparison with this order checks the regrouping. Slots 1 to 3 of five nodes give 15
        // values.
        for ( int32_t s = first; s < first + slots; ++s )
            for ( size_t n = 0; n < OfType( type ).nodes.size(); ++n ) out.push_back( Value( type, step, n, s ) );
        return out;
    }
};

class MemoryInputReader : public glim::filter::InputReader
{
public:
    explicit MemoryInputReader( int* step_reads ): m_step_reads( step_reads ) {}

    int32_t prepare( glim::filter::GlimFilterInfo& info ) override
    {
        // Multi-element input announces its cell counts up front: two of type 4, one of type 7.
        // For single-type input readGeometry sets the count.
        if ( info.m_multi_element != 0 )
        {
            info.m_types[4] = 2;
            info.m_types[7] = 1;
        }
        return 0;
    }

    int32_t readGeometry( glim::filter::GlimFilterInfo& info, int32_t type ) override
    {
        // No data comes from the file, yet a step file that does not open must fail the
        // conversion, here and in readStep.
        if ( !this->opens( info, info.param->start_step ) ) return 255;
        const FilterMeshes::Mesh& mesh = FilterMeshes::OfType( info.m_multi_element ? type : 4 );
        const int64_t N = int64_t( mesh.nodes.size() ), E = int64_t( mesh.cells.size() );
        // Taken from the first cell: the cells of a mesh must have equal node counts, which the
        // index per * e + c below relies on.
        const int32_t per = int32_t( mesh.cells[0].size() );
        info.m_nnodes = N;
        info.m_nelements = E;
        info.m_coords.allocate( 3 * N );
        info.m_ids.allocate( N );
        for ( int64_t n = 0; n < N; ++n )
        {
            // Node ids and connections are handed over counted from 1, while the mesh tables count
            // from 0; hence the + 1 here and below.
            info.m_ids[size_t( n )] = int32_t( n + 1 );
            for ( int a = 0; a < 3; ++a ) info.m_coords[size_t( 3 * n + a )] = mesh.nodes[size_t( n )][size_t( a )];
        }
        info.m_connections.allocate( per * E );
        info.m_elem_types.allocate( E );
        for ( int64_t e = 0; e < E; ++e )
        {
            info.m_elem_types[size_t( e )] = mesh.type;
            for ( int32_t c = 0; c < per; ++c )
                info.m_connections[size_t( per * e + c )] = mesh.cells[size_t( e )][size_t( c )] + 1;
        }
        info.m_connectsize = per * E;
        info.m_element_type = mesh.type;
        info.m_elemcoms = per;
        info.m_types[size_t( mesh.type )] = int32_t( E );
        info.m_min = mesh.nodes[0];
        info.m_max = mesh.nodes[0];
        for ( const auto& p : mesh.nodes )
            for ( int a = 0; a < 3; ++a )
            {
                info.m_min[size_t( a )] = std::min( info.m_min[size_t( a )], p[size_t( a )] );
                info.m_max[size_t( a )] = std::max( info.m_max[size_t( a )], p[size_t( a )] );
            }
        // Two components but four slots, 1 + 3 = Kinds. Values and ranges are stored by slot, not
        // by component.
        info.m_nnodecomponents = info.m_ncomponents = 2;
        info.m_nnodekinds = info.m_nkinds = FilterMeshes::Kinds;
        info.m_veclens.allocate( 2 );
        info.m_veclens[0] = 1;
        info.m_veclens[1] = 3;
        info.m_nullflag.allocate( FilterMeshes::Kinds );
        info.m_nulldata.allocate( FilterMeshes::Kinds );
        return 0;
    }

    int32_t readStep( glim::filter::GlimFilterInfo& info, int32_t step, int32_t type ) override
    {
        // Counted before the file is opened, so a failed read counts as well.
        ++*m_step_reads;
        if ( !this->opens( info, step ) ) return 255;
        const int32_t t = info.m_multi_element ? type : 4;
        const int32_t K = info.m_nkinds;
        const int64_t index = step - info.param->start_step;
        for ( int32_t k = 0; k < K; ++k )
        {
            float lo = FilterMeshes::Value( t, step, 0, k ), hi = lo;
            for ( size_t n = 0; n < size_t( info.m_nnodes ); ++n )
            {
                const float v = FilterMeshes::Value( t, step, n, k );
                // With K = 4, slot 2 of node 3 is at 3 * 4 + 2 = 14. The index has no step in it,
                // so the next step read into this array overwrites these values.
                info.m_values[n * size_t( K ) + size_t( k )] = v;
                lo = std::min( lo, v );
                hi = std::max( hi, v );
            }
            // Ranges do have a place per step, counted from start_step: step 2 of a run that
            // starts at 1 has index 1, so slot 2 goes to 1 * 4 + 2 = 6.
            info.m_value_min[size_t( index * K + k )] = lo;
            info.m_value_max[size_t( index * K + k )] = hi;
        }
        return 0;
    }

private:
    // The step's input file must open, as a reader's would.
    static bool opens( glim::filter::GlimFilterInfo& info, int64_t step )
    {
        const auto name = info.param->stepFileName( step );
        glim::filter::FilterFile file;
        return name && file.open( *name, "rb" );
    }

    int* m_step_reads;
};

// Drivers whose unstructured entries read the meshes from memory; every step read is counted.
inline std::function<std::unique_ptr<glim::filter::GlimFilter>()> MemoryDrivers( int* step_reads )
{
    return [step_reads]() {
        // Built anew on each call, because the table is moved into the driver and takes its
        // readers as unique_ptr. Both readers add to the same counter.
        glim::filter::InputReaderTable table = glim::filter::InputReaderTable::Unbuilt();
        table.set( glim::filter::InputKind::UcdBinary, std::make_unique<MemoryInputReader>( step_reads ) );
        table.set( glim::filter::InputKind::MultiElementUcd, std::make_unique<MemoryInputReader>( step_reads ) );
        return std::make_unique<glim::filter::GlimFilter>( std::move( table ) );
    };
}

#endif
