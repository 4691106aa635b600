#ifndef GLIM_FUNCTION_VARIABLE_RANGE_H
#define GLIM_FUNCTION_VARIABLE_RANGE_H

#include <cstdint>
#include <map>
#include <string>

// Smallest and largest value seen per recorded name ("<name>_var_c", "<name>_var_o"), sent to the
// viewer. std::string compares its bytes as unsigned chars, so the maps are in byte-wise order,
// which is also the packing order.
class VariableRange
{
public:
    typedef std::map<std::string, float> Map;

    VariableRange();
    VariableRange( const VariableRange& other );
    virtual ~VariableRange();

    VariableRange& operator=( const VariableRange& other );

    void update( const std::string& name, float value );
    void clear();
    void merge( const VariableRange& other );

    const Map& minimum() const { return m_minimum; }
    const Map& maximum() const { return m_maximum; }
    bool empty() const { return m_minimum.empty(); }

    uint64_t byteSize() const;
    // The buffer must hold byteSize() bytes; returns the number written.
    uint64_t pack( void* buffer ) const;
    // Reads a packed range from at most size bytes and replaces this one with it. Returns the
    // number of bytes read, or 0 (range unchanged, error reported) when the bytes are malformed.
    uint64_t unpack( const void* buffer, uint64_t size );

private:
    Map m_minimum;
    Map m_maximum;
};

#endif
