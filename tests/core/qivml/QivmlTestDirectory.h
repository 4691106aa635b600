/*
 * Gives each test a directory of its own under the system's temporary path, with helpers that
 * write and read whole files there. Names passed to path, put and get are relative to that
 * directory.
 */
#ifndef GLIM_TESTS_CORE_QIVML_QIVML_TEST_DIRECTORY_H
#define GLIM_TESTS_CORE_QIVML_QIVML_TEST_DIRECTORY_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Per-test scratch directory, removed afterwards; the working directory is restored too.
class QivmlTestDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cwd = std::filesystem::current_path();
        // Process id, suite and test name together keep tests that run in parallel apart.
        m_dir = std::filesystem::temp_directory_path() /
                ( "glim_qivml_" + std::to_string( ::getpid() ) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() );
        // A run that was cut short may have left files under the same name.
        std::filesystem::remove_all( m_dir );
        std::filesystem::create_directories( m_dir );
    }

    void TearDown() override
    {
        // Leave the directory before deleting it, in case the test changed into it.
        std::filesystem::current_path( m_cwd );
        std::filesystem::remove_all( m_dir );
    }

    std::string path( const std::string& name ) const { return ( m_dir / name ).string(); }

    void put( const std::string& name, const std::string& bytes ) const
    {
        // Binary mode keeps line ends and zero bytes exactly as given.
        std::ofstream out( path( name ), std::ios::binary );
        out << bytes;
    }

    std::string get( const std::string& name ) const
    {
        std::ifstream in( path( name ), std::ios::binary );
        return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
    }

    std::filesystem::path m_cwd;
    std::filesystem::path m_dir;
};

#endif
