#ifndef GLIM_TESTS_SYNTHESIZER_FIXTURE_H
#define GLIM_TESTS_SYNTHESIZER_FIXTURE_H

#include "server/synthesizer/TransferFunctionSynthesizer.h"

#include "server/cell/HexahedralCell.h"
#include "server/cell/TetrahedralCell.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <memory>
#include <string>
#include <vector>

namespace synthesizer_test
{

// Two-entry tables over [min, max]: the opacity at e is the linear ramp between the two entries, so
// with entries 0 and 1 over [0, 1] it is e itself.
inline glim::TransferFunction MakeFunction( float min, float max, const std::vector<unsigned char>& colors,
                                            const std::vector<float>& opacities = { 0.0f, 1.0f } )
{
    glim::TransferFunction f( 2 );
    qiv::ColorMap c{ qiv::ValueArray<unsigned char>( colors ) };
    c.setRange( min, max );
    qiv::OpacityMap o{ qiv::ValueArray<float>( opacities ) };
    o.setRange( min, max );
    f.setColorMap( c );
    f.setOpacityMap( o );
    return f;
}

// The colour ramp of most cases: (0, 100, 200) at the minimum to (255, 0, 50) at the maximum.
inline glim::TransferFunction Ramp() { return MakeFunction( 0.0f, 1.0f, { 0, 100, 200, 255, 0, 50 } ); }

// A synthesis definition as the creator hands it over.
struct Definition
{
    TransferFunctionSynthesizer::TransferFunctionMap color;
    TransferFunctionSynthesizer::TransferFunctionMap opacity;
    TransferFunctionSynthesizer::NameMap color_variables;
    TransferFunctionSynthesizer::NameMap opacity_variables;
    TransferFunctionSynthesizer::NameMap expressions;
    TransferFunctionSynthesizer::ComponentMap components{ { "q1", 0 }, { "q2", 1 } };
    std::string color_text;
    std::string opacity_text;

    // One transfer function for both uses, with its own colour and opacity variables.
    Definition& add( const std::string& name, const glim::TransferFunction& f, const std::string& color_expression,
                     const std::string& opacity_expression )
    {
        color[name] = f;
        opacity[name] = f;
        color_variables[name] = name + "_var_c";
        opacity_variables[name] = name + "_var_o";
        expressions[name + "_var_c"] = color_expression;
        expressions[name + "_var_o"] = opacity_expression;
        return *this;
    }

    // The creator's sequence.
    std::unique_ptr<TransferFunctionSynthesizer> make() const
    {
        std::unique_ptr<TransferFunctionSynthesizer> s( new TransferFunctionSynthesizer() );
        s->clear();
        s->setTransferFunctionMapColor( color );
        s->setTransferFunctionMapOpacity( opacity );
        s->setColorVariableNames( color_variables );
        s->setOpacityVariableNames( opacity_variables );
        s->setVariableExpressions( expressions );
        s->setColorTransferFunctionSynthesis( color_text );
        s->setOpacityTransferFunctionSynthesis( opacity_text );
        s->setComponentVariables( components );
        s->removeUnusedVariables();
        s->initialize();
        return s;
    }
};

// Volumes of float values, component-major.
inline void Fill( glim::UnstructuredVolumeObject& v, glim::VolumeObjectBase::CellType type,
                  const std::vector<float>& coords, const std::vector<unsigned int>& connections,
                  const std::vector<float>& values, uint64_t veclen )
{
    const uint64_t nnodes = coords.size() / 3;
    qiv::AnyValueArray a;
    float* p = static_cast<float*>( a.allocate<float>( values.size() ) );
    for ( size_t i = 0; i < values.size(); ++i ) p[i] = values[i];
    v.setVeclen( veclen );
    v.setNumberOfNodes( nnodes );
    v.setNumberOfCells( connections.size() / glim::UnstructuredVolumeObject::NumberOfCellNodes( type ) );
    v.setCellType( type );
    v.setCoords( qiv::ValueArray<float>( coords ) );
    v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
    v.setValues( a );
}

// Two tetrahedra over five nodes. Cell 0: q1 = 0.25, 0.75, 0.5, 0.5 (mean 0.5), q2 = 0.25 at every
// node; cell 1 uses nodes 1-4.
struct TetraVolume
{
    glim::UnstructuredVolumeObject volume;

    TetraVolume( const std::vector<float>& q1 = { 0.25f, 0.75f, 0.5f, 0.5f, 1.0f },
                 const std::vector<float>& q2 = { 0.25f, 0.25f, 0.25f, 0.25f, 0.0f } )
    {
        std::vector<float> values( q1 );
        values.insert( values.end(), q2.begin(), q2.end() );
        Fill( volume, glim::VolumeObjectBase::Tetrahedra, { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1 },
              { 0, 1, 2, 3, 1, 2, 3, 4 }, values, 2 );
    }
};

// One unit-cube hexahedron with one component.
struct HexVolume
{
    glim::UnstructuredVolumeObject volume;

    explicit HexVolume( const std::vector<float>& q1 )
    {
        Fill( volume, glim::VolumeObjectBase::Hexahedra,
              { 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 },
              { 0, 1, 2, 3, 4, 5, 6, 7 }, q1, 1 );
    }
};

} // namespace synthesizer_test

#endif
