#ifndef GLIM_FUNCTION_COORDINATE_SYNTHESIS_H
#define GLIM_FUNCTION_COORDINATE_SYNTHESIS_H

#include <cstdint>
#include <string>

// The three coordinate expressions that move particles, and the time step they see (T and t).
// A plain record: every holder keeps its own copy; the texts are parsed by the samplers, not here.
class CoordinateSynthesis
{
public:
    CoordinateSynthesis(): m_time_step( 0 ) {}

    CoordinateSynthesis( int32_t time_step, const std::string& x, const std::string& y, const std::string& z ):
        m_x_expression( x ), m_y_expression( y ), m_z_expression( z ), m_time_step( time_step )
    {
    }

    // The same record with the texts first, as the volume objects build theirs.
    CoordinateSynthesis( const std::string& x, const std::string& y, const std::string& z, int32_t time_step ):
        m_x_expression( x ), m_y_expression( y ), m_z_expression( z ), m_time_step( time_step )
    {
    }

    CoordinateSynthesis( const CoordinateSynthesis& other ) = default;

    CoordinateSynthesis& operator=( const CoordinateSynthesis& other )
    {
        if ( this != &other )
        {
            m_x_expression = other.m_x_expression;
            m_y_expression = other.m_y_expression;
            m_z_expression = other.m_z_expression;
        }
        m_time_step = other.m_time_step;
        return *this;
    }

    ~CoordinateSynthesis() = default;

    const std::string& xExpression() const { return m_x_expression; }
    const std::string& yExpression() const { return m_y_expression; }
    const std::string& zExpression() const { return m_z_expression; }
    int32_t timeStep() const { return m_time_step; }

    void setXExpression( const std::string& text ) { m_x_expression = text; }
    void setYExpression( const std::string& text ) { m_y_expression = text; }
    void setZExpression( const std::string& text ) { m_z_expression = text; }
    void setTimeStep( int32_t step ) { m_time_step = step; }

    // Public as in a record: the generators and samplers read and set the fields directly.
    std::string m_x_expression;
    std::string m_y_expression;
    std::string m_z_expression;
    int32_t m_time_step;
};

#endif
