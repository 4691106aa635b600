/*
 * Checks where log records go and what they look like: each level has a file of its own, named
 * from an environment variable and a four-digit rank, and each record is appended after one
 * leading space. The cases write through the macros or the single logger instance and read the
 * files back. Those that end the process run in a child.
 */
#include "filter/log/FilterLogger.h"

#include "tests/filter/FilterLogFixture.h"

#include <unistd.h>

namespace
{

using glim::filter::FilterLogger;

class FilterLoggerTest : public FilterLogFixture
{
};

TEST_F( FilterLoggerTest, LevelsGoToTheirOwnFilesAsRecordsThatBeginWithASpace )
{
    GLIM_FILTER_LOG( FilterLogger::Information, "#### m_nsteps         = %d, m_nvolumes  = %d\n", 3, 1 );
    GLIM_FILTER_LOG( FilterLogger::Error, "read_filter_param error.\n" );
    GLIM_FILTER_LOG( FilterLogger::Information, "|||| read variable data end.\n" );
    EXPECT_EQ( this->infoLog(), " #### m_nsteps         = 3, m_nvolumes  = 1\n |||| read variable data end.\n" );
    EXPECT_EQ( this->errorLog(), " read_filter_param error.\n" );
}

TEST_F( FilterLoggerTest, FileNameFollowsTheVariableAndTheRankOnEveryCall )
{
    FilterLogger& logger = FilterLogger::instance();
    EXPECT_EQ( logger.fileName( FilterLogger::Information ), this->path( "info.0000" ) );
    // The rank is padded to four digits, so 12 gives the suffix .0012.
    logger.rank = 12;
    EXPECT_EQ( logger.fileName( FilterLogger::Error ), this->path( "error.0012" ) );
    logger.log( FilterLogger::Error, "ranked\n" );
    EXPECT_EQ( ReadFile( this->path( "error.0012" ) ), " ranked\n" );

    // The variable is read again for each record, so a change in mid-run moves the next record to
    // moved.0012.
    setenv( "FILTER_LOGFILE", this->path( "moved" ).c_str(), 1 );
    logger.log( FilterLogger::Information, "after the change\n" );
    EXPECT_EQ( ReadFile( this->path( "moved.0012" ) ), " after the change\n" );
}

TEST_F( FilterLoggerTest, WithoutTheVariablesTheDefaultNamesInTheWorkingDirectoryAreUsed )
{
    unsetenv( "FILTER_LOGFILE" );
    unsetenv( "FILTER_ERRFILE" );
    const std::string previous = std::filesystem::current_path();
    // The default names are relative, so the test works from the fixture's directory. The working
    // directory belongs to the whole process and is put back before the files are read.
    ASSERT_EQ( chdir( m_dir.c_str() ), 0 );
    GLIM_FILTER_LOG( FilterLogger::Error, "an error\n" );
    GLIM_FILTER_LOG( FilterLogger::Information, "progress\n" );
    ASSERT_EQ( chdir( previous.c_str() ), 0 );
    EXPECT_EQ( ReadFile( this->path( "glim_filter.err.0000" ) ), " an error\n" );
    EXPECT_EQ( ReadFile( this->path( "glim_filter.log.0000" ) ), " progress\n" );
}

TEST_F( FilterLoggerTest, LongMessagesAreCutAndEarlierRecordsStay )
{
    this->write( "info.0000", " from an earlier run\n" );
    const std::string long_text( 300, 'x' );
    GLIM_FILTER_LOG( FilterLogger::Information, "%s", long_text.c_str() );
    // The leading space does not count towards MessageLimit, and the record already in the file
    // stays in front.
    EXPECT_EQ( this->infoLog(), " from an earlier run\n " + long_text.substr( 0, FilterLogger::MessageLimit ) );
}

TEST_F( FilterLoggerTest, AMissingLogDirectoryDropsTheRecord )
{
    // The logger does not create the directory, and the failed record does not stop the caller.
    setenv( "FILTER_ERRFILE", this->path( "missing/error" ).c_str(), 1 );
    GLIM_FILTER_LOG( FilterLogger::Error, "lost\n" );
    EXPECT_FALSE( std::filesystem::exists( this->path( "missing" ) ) );
}

// Death tests fork (the default style), so the child writes into this fixture's directory.
using FilterLoggerDeathTest = FilterLoggerTest;

TEST_F( FilterLoggerDeathTest, AbortWritesTheAbortRecordAndEndsWithStatusOne )
{
    // Keep the macro on the very next line: the abort record contains its line number, and a line
    // put between the two breaks the comparison.
    const int line = __LINE__ + 1;
    EXPECT_EXIT( GLIM_FILTER_ABORT( "FilterConvert can not create." ), ::testing::ExitedWithCode( 1 ), "" );
    // The message ends with a period and the record adds another, hence the two before the marks.
    EXPECT_EQ( this->errorLog(), "  ##!! Error: FilterConvert can not create.. !!## | Aborting at line " +
                                     std::to_string( line ) + " in " + __FILE__ + ".\n" );
    EXPECT_EQ( this->infoLog(), "" );
}

TEST_F( FilterLoggerDeathTest, FatalExitEndsWithStatusOneAfterAPlainRecord )
{
    EXPECT_EXIT(
        {
            GLIM_FILTER_LOG( FilterLogger::Error, "##ERROR:!! FBLOCK ALREADY OPEN!!!\n" );
            FilterLogger::fatalExit();
        },
        ::testing::ExitedWithCode( 1 ), "" );
    // fatalExit adds no record of its own.
    EXPECT_EQ( this->errorLog(), " ##ERROR:!! FBLOCK ALREADY OPEN!!!\n" );
}

} // end of namespace
