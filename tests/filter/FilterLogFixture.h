/*
 * Gives each test a fresh directory and points both log variables into it before the body runs, so
 * a test can write input, run the filter and read back what was logged. Both hooks set the
 * logger's rank back to 0, because the logger is one shared instance and a rank set by one test
 * would reach the next.
 */
#ifndef GLIM_TESTS_FILTER_FILTER_LOG_FIXTURE_H
#define GLIM_TESTS_FILTER_FILTER_LOG_FIXTURE_H

#include "filter/log/FilterLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A temporary directory that receives both filter logs (FILTER_LOGFILE, FILTER_ERRFILE) and any
// file a test writes; removed with everything in it afterwards.
class FilterLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/glim_filter_test_XXXXXX";
        ASSERT_NE( mkdtemp( pattern ), nullptr );
        m_dir = pattern;
        setenv( "FILTER_LOGFILE", ( m_dir + "/info" ).c_str(), 1 );
        setenv( "FILTER_ERRFILE", ( m_dir + "/error" ).c_str(), 1 );
        glim::filter::FilterLogger::instance().rank = 0;
    }

    void TearDown() override
    {
        unsetenv( "FILTER_LOGFILE" );
        unsetenv( "FILTER_ERRFILE" );
        glim::filter::FilterLogger::instance().rank = 0;
        // With an error code passed in, remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code error;
        std::filesystem::remove_all( m_dir, error );
    }

    std::string path( const std::string& name ) const { return m_dir + "/" + name; }

    std::string write( const std::string& name, const std::string& text ) const
    {
        std::ofstream( this->path( name ), std::ios::binary ) << text;
        return this->path( name );
    }

    static std::string ReadFile( const std::string& file )
    {
        std::ifstream in( file, std::ios::binary );
        return std::string( std::istreambuf_iterator<char>( in ), std::istreambuf_iterator<char>() );
    }

    std::string infoLog() const { return ReadFile( this->path( "info.0000" ) ); }
    std::string errorLog() const { return ReadFile( this->path( "error.0000" ) ); }

    std::string m_dir;
};

#endif
