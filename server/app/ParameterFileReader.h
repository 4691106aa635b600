#ifndef GLIM_APP_PARAMETER_FILE_READER_H
#define GLIM_APP_PARAMETER_FILE_READER_H

#include <map>
#include <string>
#include <vector>

// The server parameter file: key=value lines for batch runs and the transfer-function keys. Only
// the known keys and the keys beginning "TF_NAME" are kept; everything else is ignored.
class ParameterFileReader
{
public:
    ParameterFileReader();

    // False ("Cannot open <path>" on the error stream) when the file cannot be opened; the reader
    // then keeps what it held.
    bool read( const std::string& path );

    bool isSet( const std::string& key ) const;
    // Both throw std::out_of_range ("invalid map<K, T> key") for a key that is not set: ask isSet
    // first. Text that is not a number converts to 0 (digits up to the first other character).
    int getInt( const std::string& key ) const;
    float getFloat( const std::string& key ) const;
    // The empty text for a key that is not set.
    std::string getString( const std::string& key ) const;

    const std::vector<std::string>& knownKeys() const { return m_knownKeys; }

    // One line as it is stored: blanks, tabs, line ends and ideographic spaces removed.
    static std::string StripLine( const std::string& line );
    static bool IsAcceptedKey( const std::vector<std::string>& known, const std::string& key );
    // As atoi, but a number beyond the int range saturates instead of being undefined.
    static int ToInt( const std::string& text );
    // As atof narrowed to float, with the float range's rounding: beyond it gives +-inf.
    static float ToFloat( const std::string& text );

private:
    void registerKeys();
    const std::string& valueOf( const std::string& key ) const;

    std::map<std::string, bool> m_given;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_knownKeys;
};

#endif
