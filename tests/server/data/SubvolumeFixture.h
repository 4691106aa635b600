/*
 * Builds small divided volume data sets in memory, writes them to a scratch directory in two
 * layouts and compares what a reader returns with the same numbers. SubvolumeSet turns counts into
 * bytes by fixed formulas, SubvolumeTest puts those bytes beside a .gvi information file and
 * returns the base path, and ExpectSubvolume evaluates the formulas again for one step and
 * subvolume. Fill the set in before calling a writer, and give nodes and cells the same length,
 * because both are indexed by the subvolume number.
 */
#ifndef GLIM_TESTS_SERVER_DATA_SUBVOLUME_FIXTURE_H
#define GLIM_TESTS_SERVER_DATA_SUBVOLUME_FIXTURE_H

#include "DataTestDirectory.h"

#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A small divided data set whose numbers follow formulas, so that a test checks every number it reads
// without keeping a copy. tests/data/subvolumes/make_aggregate.py writes the same formulas with
// Python's own packing, as an independent check of the layouts.
struct SubvolumeSet
{
    int32_t elementType = 4; // tetrahedra
    uint64_t nodesPerCell = 4;
    int32_t components = 1;
    int32_t startStep = 0;
    int32_t endStep = 0;
    // The length of this vector is the number of subvolumes; an entry may be 0 if the matching
    // entry of cells is 0 too.
    std::vector<int32_t> nodes;
    std::vector<int32_t> cells;

    // The modulo keeps each index below nnodes, and j shifts the sequence so that subvolumes
    // differ: j = 1 with 5 nodes gives 1, 3, 0, 2, 4. With nnodes 0 it would divide by zero, so a
    // subvolume without nodes must have no cells.
    static uint32_t Connection( int j, uint64_t i, int32_t nnodes ) { return uint32_t( ( i * 7 + j ) % nnodes ); }
    // Here i counts floats, three to a node, so node 0 of subvolume 1 lies at (1000, 1001, 1002).
    static float Coord( int j, uint64_t i ) { return 1000.0f * j + i; }
    // Step, subvolume and position can be read off the number while a subvolume has fewer than 100
    // values: step 2, subvolume 1, i = 3 gives 20103.
    static float Value( int step, int j, uint64_t i ) { return 10000.0f * step + 100.0f * j + i; }

    // The two arguments depend on the layout: 1 and the number of ranges for the aggregate files,
    // 2 and 1 for the step-aggregate ones.
    GviContent gvi( int32_t fileType, int32_t dataFiles ) const
    {
        GviContent g = GviContent::Make( int32_t( nodes.size() ), components, startStep, endStep );
        g.elementType = elementType;
        g.fileType = fileType;
        g.dataFiles = dataFiles;
        g.subvolumeNodes = nodes;
        g.subvolumeElements = cells;
        return g;
    }

    std::string connections( int j ) const
    {
        std::string out;
        for ( uint64_t i = 0; i < nodesPerCell * cells[j]; ++i ) Put( &out, Connection( j, i, nodes[j] ) );
        return out;
    }
    std::string coords( int j ) const
    {
        std::string out;
        for ( uint64_t i = 0; i < 3 * uint64_t( nodes[j] ); ++i ) Put( &out, Coord( j, i ) );
        return out;
    }
    std::string values( int step, int j ) const
    {
        std::string out;
        for ( uint64_t i = 0; i < uint64_t( components ) * nodes[j]; ++i ) Put( &out, Value( step, j, i ) );
        return out;
    }

    // One data file of the aggregate layout, holding subvolumes first .. last.
    std::string aggregateFile( int32_t first, int32_t last ) const
    {
        std::string out;
        Put( &out, first );
        Put( &out, last );
        // Connections and coordinates do not change with time, so they are stored once, subvolume
        // by subvolume, ahead of the values.
        for ( int j = first; j <= last; ++j ) out += connections( j ) + coords( j );
        // The step is the outer loop: steps 1 to 2 of subvolumes 0 to 1 are stored as (1,0),
        // (1,1), (2,0), (2,1).
        for ( int t = startStep; t <= endStep; ++t )
        {
            for ( int j = first; j <= last; ++j ) out += values( t, j );
        }
        return out;
    }

    // Appends the raw bytes of v in the machine's byte order. The argument's type sets the width
    // in the file, so a changed type in a caller changes the layout.
    template <typename T>
    static void Put( std::string* out, T v )
    {
        out->append( reinterpret_cast<const char*>( &v ), sizeof( v ) );
    }
};

// The scratch directory with writers of both layouts.
class SubvolumeTest : public DataTestDirectory
{
protected:
    // Aggregate layout: one data file per range of subvolumes; returns the base path.
    std::string writeAggregate( const SubvolumeSet& set, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                                const std::string& base = "agg" )
    {
        const int files = int( ranges.size() );
        write( base + ".gvi", set.gvi( 1, files ).bytes() );
        for ( int i = 0; i < files; ++i )
        {
            char name[64];
            // File numbers count from 1, while subvolume numbers count from 0: the first of two
            // files ends in _0000001_0000002.dat.
            std::snprintf( name, sizeof( name ), "_%07d_%07d.dat", i + 1, files );
            write( base + name, set.aggregateFile( ranges[i].first, ranges[i].second ) );
        }
        return path( base );
    }

    // Step-aggregate layout; returns the base path.
    std::string writeStepAggregate( const SubvolumeSet& set, const std::string& base = "step" )
    {
        write( base + ".gvi", set.gvi( 2, 1 ).bytes() );
        std::string connect, coord;
        for ( size_t j = 0; j < set.nodes.size(); ++j )
        {
            // Subvolumes follow one another without a header, so where one begins depends on the
            // counts of those before it.
            connect += set.connections( int( j ) );
            coord += set.coords( int( j ) );
        }
        write( base + "_connect.dat", connect );
        write( base + "_coord.dat", coord );
        for ( int t = set.startStep; t <= set.endStep; ++t )
        {
            std::string values;
            for ( size_t j = 0; j < set.nodes.size(); ++j ) values += set.values( t, int( j ) );
            char name[64];
            // The name carries the step number itself and not its offset from startStep.
            std::snprintf( name, sizeof( name ), "_%05d_value.dat", t );
            write( base + name, values );
        }
        return path( base );
    }
};

// Every number of subvolume j of the step, as the formulas give them.
template <typename Reader>
void ExpectSubvolume( const SubvolumeSet& set, const Reader& r, int step, int j )
{
    // The sizes are asserted before the loops so that no index runs past an array. A failed ASSERT
    // leaves this function only; the calling test goes on.
    ASSERT_EQ( uint64_t( set.nodes[j] ), r.nnodes() );
    ASSERT_EQ( uint64_t( set.cells[j] ), r.ncells() );
    ASSERT_EQ( uint64_t( set.components ), r.veclen() );
    ASSERT_EQ( set.nodesPerCell * set.cells[j], r.connections().size() );
    for ( uint64_t i = 0; i < r.connections().size(); ++i )
    {
        ASSERT_EQ( SubvolumeSet::Connection( j, i, set.nodes[j] ), r.connections()[i] ) << "connection " << i;
    }
    ASSERT_EQ( 3u * set.nodes[j], r.coords().size() );
    for ( uint64_t i = 0; i < r.coords().size(); ++i ) ASSERT_EQ( SubvolumeSet::Coord( j, i ), r.coords()[i] ) << i;
    // The type is settled before dataAs hands out a float pointer. The word template is needed
    // because the type of r is a template parameter.
    ASSERT_TRUE( r.values().template isTypeOf<float>() );
    ASSERT_EQ( uint64_t( set.components ) * set.nodes[j], r.values().size() );
    const float* v = r.values().template dataAs<float>();
    for ( uint64_t i = 0; i < r.values().size(); ++i ) ASSERT_EQ( SubvolumeSet::Value( step, j, i ), v[i] ) << i;
}

#endif
