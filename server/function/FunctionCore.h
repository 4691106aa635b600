#ifndef GLIM_FUNCTION_FUNCTION_CORE_H
#define GLIM_FUNCTION_FUNCTION_CORE_H

#include "server/function/FunctionCounter.h"

#include <cstdint>

namespace FuncParser
{

// Abstract expression node. Nodes are shared by handles and parent nodes through a plain
// (unsynchronised) reference count: a tree is used by one thread at a time. Trees never change
// after construction; only the values of variable nodes do.
class FunctionCore : public FunctionCounter
{
public:
    // Text builder of toString: every append reallocates and copies.
    class str_stream
    {
    public:
        str_stream();
        virtual ~str_stream();

        str_stream( const str_stream& ) = delete;
        str_stream& operator=( const str_stream& ) = delete;

        void append( const char* text );
        // A malloc'ed copy of the text (empty when nothing was appended); the caller frees it.
        char* copy() const;

        int32_t length() const { return m_length; }
        const char* text() const { return m_text; }

    private:
        int32_t m_length;
        char* m_text;
    };

    FunctionCore();
    ~FunctionCore() override = default;

    // Value with the variables' current values. Never fails: IEEE results, NaN and infinities included.
    virtual double evaluate() const = 0;
    // Value of the derivative with respect to the given variable node.
    virtual double derivativeValue( const FunctionCore* variable ) const = 0;
    // New tree (count 0) of the derivative with respect to the given variable node.
    virtual FunctionCore* derivative( const FunctionCore* variable ) = 0;
    // New text, allocated with malloc; the caller frees it with free.
    virtual char* toString() const = 0;
    // New node (count 0) of the same kind, id, name, value and operands.
    virtual FunctionCore* clone() const = 0;
    virtual int32_t simplifyClass() const;
    // True when some variable node of the tree has exactly this name.
    virtual bool dependsOn( const char* name ) const;

    int32_t referenceCount() const { return m_reference_count; }
    int32_t id() const { return m_id; }
    const char* name() const { return m_name; }
    double value() const { return m_value; }
    // Where the value lives, for evaluators that read variables without walking the tree.
    const double* valueAddress() const { return &m_value; }
    void setName( const char* name ) { m_name = name; }
    void setValue( double value ) { m_value = value; }

    // Adds one hold; returns the node.
    static FunctionCore* Hold( FunctionCore* node );
    // Drops one hold; the last one destroys the node (and so releases its operands).
    static void Release( FunctionCore* node );

protected:
    // A clone carries the id of its source.
    explicit FunctionCore( int32_t id );

    // before + text of u + middle + text of v + after, built in a str_stream (v may be null).
    // True when the text is present and equal to the expected one.
    static bool IsText( const char* text, const char* expected );
    // The class shared by sums and differences.
    static int32_t SumClass( const FunctionCore* u, const FunctionCore* v );
    static char* Join( const char* before, const FunctionCore* u, const char* middle, const FunctionCore* v,
                       const char* after );

    int32_t m_reference_count;
    int32_t m_id;
    const char* m_name;
    double m_value;
};

} // end of namespace FuncParser

#endif
