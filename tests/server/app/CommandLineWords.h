#ifndef GLIM_TESTS_APP_COMMAND_LINE_WORDS_H
#define GLIM_TESTS_APP_COMMAND_LINE_WORDS_H

#include "server/app/Argument.h"

#include <string>
#include <vector>

namespace app_test
{

// argv storage that outlives the Argument made from it.
class CommandLineWords
{
public:
    explicit CommandLineWords( const std::vector<std::string>& arguments ): m_words( 1, "glim_server" )
    {
        m_words.insert( m_words.end(), arguments.begin(), arguments.end() );
        for ( std::string& w : m_words ) m_argv.push_back( &w[0] );
        m_argv.push_back( nullptr );
    }
    int argc() const { return static_cast<int>( m_words.size() ); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
};

// An Argument parsed from the given words (the program name comes first by itself).
struct ParsedArgument
{
    CommandLineWords words;
    Argument argument;
    explicit ParsedArgument( const std::vector<std::string>& arguments ):
        words( arguments ), argument( words.argc(), words.argv() )
    {
    }
};

} // namespace app_test

#endif
