#ifndef GLIM_TESTS_SERVER_DATA_DATA_TEST_DIRECTORY_H
#define GLIM_TESTS_SERVER_DATA_DATA_TEST_DIRECTORY_H

#include "tests/core/qivml/QivmlTestDirectory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The fields of one ".gvi" information file as a test writes them; the header's subvolume count,
// component count and steps are written as given, so that a test can make them disagree with the
// tables that follow.
struct GviContent
{
    int32_t nodes = 100;
    int32_t elements = 50;
    int32_t elementType = 4;
    int32_t fileType = 0;
    int32_t dataFiles = 1;
    int32_t components = 1;
    int32_t startStep = 0;
    int32_t endStep = 0;
    int32_t subvolumes = 1;
    float box[6] = { 0, 0, 0, 1, 1, 1 };
    // Per subvolume: node count, element count, box (min x, y, z, max x, y, z).
    std::vector<int32_t> subvolumeNodes = { 100 };
    std::vector<int32_t> subvolumeElements = { 50 };
    std::vector<std::vector<float>> subvolumeBoxes = { { 0, 0, 0, 1, 1, 1 } };
    // Step by step, component by component: (minimum, maximum).
    std::vector<std::pair<float, float>> ranges = { { 0, 1 } };

    std::string bytes() const
    {
        std::string out;
        auto put = [&out]( const void* p, size_t n ) { out.append( static_cast<const char*>( p ), n ); };
        for ( int32_t v : { nodes, elements, elementType, fileType, dataFiles, components, startStep, endStep,
                            subvolumes } )
        {
            put( &v, 4 );
        }
        put( box, sizeof( box ) );
        for ( int32_t v : subvolumeNodes ) put( &v, 4 );
        for ( int32_t v : subvolumeElements ) put( &v, 4 );
        for ( const auto& b : subvolumeBoxes ) put( b.data(), 4 * b.size() );
        for ( const auto& r : ranges )
        {
            put( &r.first, 4 );
            put( &r.second, 4 );
        }
        return out;
    }

    // S equal subvolumes inside the box, C components over steps start to end, ranges from a seed.
    static GviContent Make( int32_t s, int32_t c, int32_t start, int32_t end, float seed = 0 )
    {
        GviContent g;
        g.subvolumes = s;
        g.components = c;
        g.startStep = start;
        g.endStep = end;
        g.subvolumeNodes.assign( s, 7 );
        g.subvolumeElements.assign( s, 3 );
        g.subvolumeBoxes.clear();
        for ( int32_t i = 0; i < s; i++ )
        {
            g.subvolumeBoxes.push_back( { seed + i, 0, 0, seed + i + 1, 1, 1 } );
        }
        g.ranges.clear();
        for ( int32_t t = start; t <= end; t++ )
        {
            for ( int32_t k = 0; k < c; k++ )
            {
                g.ranges.push_back( { seed + 10.0f * k - t, seed + 10.0f * k + t + 1 } );
            }
        }
        return g;
    }
};

// Writes the bytes into the file at p, making its parent folders.
inline void WriteTestFile( const std::filesystem::path& p, const std::string& bytes )
{
    std::filesystem::create_directories( p.parent_path() );
    std::ofstream out( p, std::ios::binary );
    out << bytes;
}

// The scratch directory of the QIVML tests, plus files written below folders it makes.
class DataTestDirectory : public QivmlTestDirectory
{
protected:
    // Writes the bytes (parent folders made) and returns the full path.
    std::string write( const std::string& name, const std::string& bytes ) const
    {
        WriteTestFile( m_dir / name, bytes );
        return path( name );
    }
};

// Keeps GLIM_DATA_ROOT for the life of the object.
class DataRootSetting
{
public:
    explicit DataRootSetting( const std::string& root ) { ::setenv( "GLIM_DATA_ROOT", root.c_str(), 1 ); }
    ~DataRootSetting() { ::unsetenv( "GLIM_DATA_ROOT" ); }
};

#endif
