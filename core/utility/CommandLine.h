#ifndef QIV_UTILITY_COMMAND_LINE_H
#define QIV_UTILITY_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

namespace qiv
{

// Options are a dash and a name, each value a separate argument; no long options, no combined flags,
// no "=". A derived class registers its options (and may enable the help option), then calls parse.
class CommandLine
{
public:
    // One argument text in an owned NUL-terminated buffer.
    class Argument
    {
    public:
        Argument();
        Argument( const char* text );
        Argument( const Argument& other );
        virtual ~Argument();

        Argument& operator=( const char* text );
        Argument& operator=( const Argument& other );

        const char* text() const { return m_text ? m_text : ""; }
        uint64_t length() const { return m_length; }

    protected:
        void copy( const char* text, uint64_t length );
        void release();

        uint64_t m_length;
        char* m_text;
    };

    class Option
    {
    public:
        Option( const std::string& name, const std::string& description, uint64_t nvalues, bool required = false );
        virtual ~Option();

        const std::string& name() const { return m_name; }
        const std::string& description() const { return m_description; }
        uint64_t numberOfValues() const { return m_nvalues; }
        bool isRequired() const { return m_required; }
        bool isGiven() const { return m_given; }
        const std::vector<Argument>& values() const { return m_values; }

        // Text of the first value; "" when the option holds none.
        std::string value() const;

        void setRequired( bool required ) { m_required = required; }
        void setGiven( bool given ) { m_given = given; }
        void addValue( const Argument& value ) { m_values.push_back( value ); }

    protected:
        std::string m_name;
        std::string m_description;
        uint64_t m_nvalues;
        bool m_required;
        bool m_given;
        std::vector<Argument> m_values;
    };

    // A positional input value.
    class Value
    {
    public:
        Value( const std::string& description, bool required = false );
        virtual ~Value();

        const std::string& description() const { return m_description; }
        bool isRequired() const { return m_required; }
        bool isGiven() const { return m_given; }
        const Argument& value() const { return m_value; }

        void setValue( const Argument& value )
        {
            m_value = value;
            m_given = true;
        }

    protected:
        std::string m_description;
        bool m_required;
        bool m_given;
        Argument m_value;
    };

public:
    CommandLine( int argc, char** argv );
    virtual ~CommandLine();

    virtual const char* className() const;

    void addOption( const std::string& name, const std::string& description, uint64_t nvalues );

    bool parse();

    bool hasOption( const std::string& name ) const;

    // The first value of the option, read as T (std::string: the text as it stands). An option that is
    // not registered or not given is reported and gives T(). The index is accepted but the first value
    // is always used.
    template <typename T>
    T optionValue( const std::string& name, uint64_t index = 0 ) const;

    void clear();

    void showHelpMessage( int level ) const;

protected:
    bool isHelpOption( const Argument& argument ) const;
    const Option* findOption( const Argument& argument ) const;
    Option* findOption( const Argument& argument );
    const Option* findOptionByName( const std::string& name ) const;

    int32_t m_argc;
    char** m_argv;
    std::string m_command_name;
    uint64_t m_max_option_name_length;
    bool m_no_help_option;
    std::string m_help_option_name;
    std::vector<Argument> m_arguments;
    std::vector<Option> m_options;
    std::vector<Value> m_values;
};

template <>
std::string CommandLine::optionValue<std::string>( const std::string& name, uint64_t index ) const;
template <>
uint64_t CommandLine::optionValue<uint64_t>( const std::string& name, uint64_t index ) const;
template <>
float CommandLine::optionValue<float>( const std::string& name, uint64_t index ) const;
template <>
char CommandLine::optionValue<char>( const std::string& name, uint64_t index ) const;
template <>
double CommandLine::optionValue<double>( const std::string& name, uint64_t index ) const;
template <>
int CommandLine::optionValue<int>( const std::string& name, uint64_t index ) const;

} // end of namespace qiv

#endif
