/*
 * Matches the program's arguments against options and positional values that were registered
 * beforehand. parse() first copies all arguments while looking for the help option, then assigns
 * them to the registered entries, and finally checks that the required ones were given. Results
 * are fetched by name afterwards, with the stored text converted on request. When parse() returns
 * false it has cleared the registrations along with the arguments, so lookups then find nothing.
 */
#include "core/utility/CommandLine.h"

#include "core/utility/Message.h"

#include <cstring>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>

namespace
{

// Standard formatted extraction; text that yields nothing leaves the value-initialised result.
template <typename T>
T Extract( const std::string& text )
{
    // Extraction stops at the first character that does not fit: as an int, "12abc" gives 12 and
    // "abc" gives 0.
    T value = T();
    std::istringstream stream( text );
    stream >> value;
    return value;
}

} // end of namespace

namespace qiv
{

/*==========================================================================================================*/
// Argument

CommandLine::Argument::Argument(): m_length( 0 ), m_text( nullptr ) {}

CommandLine::Argument::Argument( const char* text ): m_length( 0 ), m_text( nullptr )
{
    // A null pointer becomes an empty text with its own one-byte buffer.
    this->copy( text, text ? std::strlen( text ) : 0 );
}

CommandLine::Argument::Argument( const Argument& other ): m_length( 0 ), m_text( nullptr )
{
    // Each object needs its own buffer, since the destructor deletes it; sharing the pointer would
    // delete it twice when arguments are copied into a vector.
    this->copy( other.m_text, other.m_length );
}

CommandLine::Argument::~Argument()
{
    this->release();
}

CommandLine::Argument& CommandLine::Argument::operator=( const char* text )
{
    // The text may point into our own buffer: copy it out before releasing.
    const std::string saved( text ? text : "" );
    this->release();
    this->copy( saved.c_str(), saved.size() );
    return *this;
}

CommandLine::Argument& CommandLine::Argument::operator=( const Argument& other )
{
    // Without this test, release() would drop the very text that is about to be copied.
    if ( this == &other ) return *this;
    this->release();
    this->copy( other.m_text, other.m_length );
    return *this;
}

// Expects m_text to be released or not yet set, because it overwrites the pointer without deleting
// the old buffer.
void CommandLine::Argument::copy( const char* text, uint64_t length )
{
    // The trailing parentheses zero the buffer, which supplies the terminator: a text of 3
    // characters takes 4 bytes and the last stays 0. If allocation fails, the object stays empty
    // with a null pointer.
    char* buffer = new ( std::nothrow ) char[length + 1]();
    if ( !buffer )
    {
        QIV_ERROR( "Cannot allocate memory." );
        return;
    }
    if ( text && length > 0 ) std::memcpy( buffer, text, length );
    m_text = buffer;
    m_length = length;
}

void CommandLine::Argument::release()
{
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
}

/*==========================================================================================================*/
// Option

CommandLine::Option::Option( const std::string& name, const std::string& description, uint64_t nvalues, bool required ):
    m_name( name ),
    m_description( description ),
    m_nvalues( nvalues ),
    m_required( required ),
    m_given( false )
{
}

CommandLine::Option::~Option() {}

std::string CommandLine::Option::value() const
{
    // For an option with several values this is the first one; with none it is an empty string.
    return m_values.empty() ? std::string() : std::string( m_values.front().text() );
}

/*==========================================================================================================*/
// Value

CommandLine::Value::Value( const std::string& description, bool required ):
    m_description( description ),
    m_required( required ),
    m_given( false )
{
}

CommandLine::Value::~Value() {}

/*==========================================================================================================*/
// CommandLine

CommandLine::CommandLine( int argc, char** argv ):
    m_argc( argc ),
    m_argv( argv ),
    m_command_name( ( argv && argc > 0 && argv[0] ) ? argv[0] : "" ),
    m_max_option_name_length( 0 ),
    m_no_help_option( true ),
    m_help_option_name( "h" )
{
}

CommandLine::~CommandLine()
{
    this->clear();
}

const char* CommandLine::className() const
{
    return "qiv::CommandLine";
}

void CommandLine::addOption( const std::string& name, const std::string& description, uint64_t nvalues )
{
    // The extra 1 is for the dash. For "output" the stored length is 7, and the help adds one more
    // column, so "-output" is followed by one space before the colon.
    if ( name.size() + 1 > m_max_option_name_length ) m_max_option_name_length = name.size() + 1;
    m_options.push_back( Option( name, description, nvalues ) );
}

bool CommandLine::parse()
{
    // An argc of 1 means only the command name is present. If every registered value is required,
    // the run cannot succeed, so the short usage is shown; a single optional value turns this
    // shortcut off.
    if ( m_argc == 1 && !m_values.empty() )
    {
        bool all_required = true;
        for ( const Value& v : m_values ) all_required = all_required && v.isRequired();
        if ( all_required )
        {
            this->showHelpMessage( 0 );
            this->clear();
            return false;
        }
    }

    for ( int i = 1; i < m_argc; ++i )
    {
        const Argument argument( m_argv[i] );
        // Help is looked for in the whole line before any option is matched, so it takes effect
        // even after an unknown option. The constructor leaves m_no_help_option true, which keeps
        // this test off until the flag is changed.
        if ( !m_no_help_option && this->isHelpOption( argument ) )
        {
            this->showHelpMessage( 1 );
            this->clear();
            return false;
        }
        m_arguments.push_back( argument );
    }

    std::vector<Value>::iterator value = m_values.begin();
    // The header does not advance i because an option consumes a varying number of arguments. With
    // an option "size" of two values, "-size 3 4 file" moves i from 0 to 3, and "file" then goes
    // to the first positional value.
    for ( size_t i = 0; i < m_arguments.size(); )
    {
        const Argument& argument = m_arguments[i];
        // A leading dash alone decides, so "-5" is looked up as an option named "5". An empty
        // argument has the terminator here and counts as positional.
        if ( argument.text()[0] == '-' )
        {
            Option* option = this->findOption( argument );
            if ( !option )
            {
                // The message must come before clear(), which destroys the argument whose text it
                // prints.
                QIV_ERROR( "Unknown option '%s'", argument.text() );
                this->clear();
                return false;
            }
            ++i;

            if ( option->numberOfValues() == 0 )
            {
                option->setGiven( true );
                continue;
            }
            for ( uint64_t k = 0; k < option->numberOfValues(); ++k, ++i )
            {
                // Too few values shows either as the end of the line or as another argument with a
                // dash, so a negative number cannot serve as an option's value.
                if ( i >= m_arguments.size() || m_arguments[i].text()[0] == '-' )
                {
                    QIV_ERROR( "%d values is required for the option '-%s'", static_cast<int>( option->numberOfValues() ),
                               option->name().c_str() );
                    this->clear();
                    return false;
                }
                option->addValue( m_arguments[i] );
                option->setGiven( true );
            }
        }
        else
        {
            // Positional: fills the next registered value; surplus arguments are ignored.
            if ( value != m_values.end() )
            {
                value->setValue( argument );
                ++value;
            }
            ++i;
        }
    }

    for ( const Option& option : m_options )
    {
        if ( option.isRequired() && !option.isGiven() )
        {
            QIV_ERROR( "Option '-%s' is required.", option.name().c_str() );
            this->clear();
            return false;
        }
    }

    // Positional values are filled in registration order, so a required one registered after an
    // optional one is reached only when both are supplied.
    for ( const Value& v : m_values )
    {
        if ( v.isRequired() && !v.isGiven() )
        {
            QIV_ERROR( "Input value is required." );
            this->clear();
            return false;
        }
    }

    return true;
}

bool CommandLine::hasOption( const std::string& name ) const
{
    // False both for a name that was never registered and for one that was registered but not
    // given.
    const Option* option = this->findOptionByName( name );
    return option && option->isGiven();
}

void CommandLine::clear()
{
    // The registrations go too, so options and values must be added again before another parse().
    m_arguments.clear();
    m_options.clear();
    m_values.clear();
}

void CommandLine::showHelpMessage( int level ) const
{
    std::cerr << "Usage: " << m_command_name << " " << "[options] ";
    for ( const Value& v : m_values ) std::cerr << "<" << v.description() << "> ";
    std::cerr << std::endl;

    // Level 0 stops after the usage line; parse() passes 1 when help was asked for, which adds the
    // option list. It has to run before clear(), as it prints the registered entries.
    if ( level >= 1 )
    {
        std::cerr << std::endl << "Options:" << std::endl;
        const int width = static_cast<int>( m_max_option_name_length + 1 );
        for ( const Option& option : m_options )
        {
            std::cerr << std::left << std::setw( width ) << ( "-" + option.name() ) << std::right << ": "
                      << option.description() << ( option.isRequired() ? " [required]" : "" ) << std::endl;
        }
    }
}

bool CommandLine::isHelpOption( const Argument& argument ) const
{
    return std::string( argument.text() ) == "-" + m_help_option_name;
}

const CommandLine::Option* CommandLine::findOption( const Argument& argument ) const
{
    const char* text = argument.text();
    // Skips one dash only, so "--size" searches for "-size". The test on the first character keeps
    // an empty text from being read past its terminator.
    return this->findOptionByName( text[0] ? text + 1 : text );
}

CommandLine::Option* CommandLine::findOption( const Argument& argument )
{
    // Reuses the const lookup; casting the result back is valid because this object is not const
    // here.
    return const_cast<Option*>( static_cast<const CommandLine*>( this )->findOption( argument ) );
}

// The first registration of a name wins.
const CommandLine::Option* CommandLine::findOptionByName( const std::string& name ) const
{
    for ( const Option& option : m_options )
    {
        // The pointer refers into m_options, so adding an option or calling clear() can invalidate
        // it.
        if ( option.name() == name ) return &option;
    }
    return nullptr;
}

// A given option that takes no values has no first value: it reads as empty text (0, NUL).
#define QIV_COMMAND_LINE_OPTION_VALUE( T, READ )                                                            \
    template <>                                                                                           \
    T CommandLine::optionValue<T>( const std::string& name, uint64_t index ) const                        \
    {                                                                                                     \
        (void)index;                                                                                      \
        const Option* option = this->findOptionByName( name );                                            \
        if ( !option || !option->isGiven() )                                                              \
        {                                                                                                 \
            QIV_ERROR( "Cannot find '-%s' option.", name.c_str() );                                       \
            return T();                                                                                   \
        }                                                                                                 \
        return READ( option->value() );                                                                   \
    }

// Strings are taken whole, so "my file" keeps its blank, whereas the other types go through
// Extract() and stop at the first character that does not fit.
QIV_COMMAND_LINE_OPTION_VALUE( std::string, std::string )
QIV_COMMAND_LINE_OPTION_VALUE( uint64_t, Extract<uint64_t> )
QIV_COMMAND_LINE_OPTION_VALUE( float, Extract<float> )
QIV_COMMAND_LINE_OPTION_VALUE( char, Extract<char> )
QIV_COMMAND_LINE_OPTION_VALUE( double, Extract<double> )
QIV_COMMAND_LINE_OPTION_VALUE( int, Extract<int> )

#undef QIV_COMMAND_LINE_OPTION_VALUE

} // end of namespace qiv
