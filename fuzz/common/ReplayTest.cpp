// Runs a fuzz target's entry over its seed corpus and its regression inputs: every input that once
// crashed stays a test of the ordinary build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size );
extern "C" __attribute__( ( weak ) ) int LLVMFuzzerInitialize( int* argc, char*** argv );

namespace
{

std::vector<std::filesystem::path> InputsIn( const char* directory )
{
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    for ( const auto& entry : std::filesystem::directory_iterator( directory, error ) )
    {
        if ( entry.is_regular_file() && entry.path().filename() != "README.md" ) inputs.push_back( entry.path() );
    }
    std::sort( inputs.begin(), inputs.end() );
    return inputs;
}

void Replay( const char* directory )
{
    if ( LLVMFuzzerInitialize )
    {
        static bool initialized = false;
        if ( !initialized )
        {
            int argc = 0;
            char** argv = nullptr;
            LLVMFuzzerInitialize( &argc, &argv );
            initialized = true;
        }
    }
    for ( const std::filesystem::path& path : InputsIn( directory ) )
    {
        SCOPED_TRACE( path.string() );
        std::ifstream in( path, std::ios::binary );
        ASSERT_TRUE( in ) << "cannot read " << path;
        const std::vector<char> bytes( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
        // A copy of exactly the input's size, so that a read past its end is seen by the sanitizer.
        std::vector<uint8_t> input( bytes.begin(), bytes.end() );
        const uint8_t* data = input.empty() ? nullptr : input.data();
        EXPECT_EQ( LLVMFuzzerTestOneInput( data, input.size() ), 0 );
    }
}

} // end of namespace

// GLIM_FUZZ_INPUTS names another directory to replay in place of the seeds (a corpus a long run grew,
// say), for checkers such as valgrind that see what the fuzz build cannot: reads inside
// uninstrumented libraries.
TEST( FuzzReplay, Corpus )
{
    const char* inputs = std::getenv( "GLIM_FUZZ_INPUTS" );
    Replay( inputs ? inputs : GLIM_FUZZ_CORPUS_DIR );
}

TEST( FuzzReplay, Regressions )
{
    Replay( GLIM_FUZZ_REGRESSION_DIR );
}
