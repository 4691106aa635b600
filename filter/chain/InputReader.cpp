/*
 * Works out the kind of input from the parameter block and supplies the behaviour a reader falls
 * back on. The kind InputKindOf returns is an index into InputReaderTable, whose entries Unbuilt
 * fills with readers that log the kind's name and return 255. Entries replaced through set inherit
 * the InputReader defaults for hooks their input does not need.
 */
#include "filter/chain/InputReader.h"

#include "filter/log/FilterLogger.h"

namespace glim
{
namespace filter
{

InputKind InputKindOf( const FilterParam& param )
{
    switch ( param.input_format )
    {
    case FilterParam::StlAsciiInput:
    case FilterParam::StlBinaryInput: return InputKind::Stl;
    case FilterParam::Plot3dInput: return InputKind::Plot3d;
    case FilterParam::VtkInput: return InputKind::VtkLegacy;
    default: break;
    }
    // Looked at only when no explicit format matched above, and in order of precedence: with both
    // struct_grid and mult_element_type set, the input is taken as an AVS field.
    if ( param.struct_grid != 0 ) return InputKind::AvsField;
    if ( param.mult_element_type != 0 ) return InputKind::MultiElementUcd;
    return param.ucd_inp.empty() ? InputKind::UcdBinary : InputKind::UcdAscii;
}

const char* InputKindName( InputKind kind )
{
    switch ( kind )
    {
    case InputKind::AvsField: return "AVS field";
    case InputKind::UcdAscii: return "AVS UCD ascii";
    case InputKind::UcdBinary: return "AVS UCD binary";
    case InputKind::MultiElementUcd: return "multi-element AVS UCD";
    case InputKind::Plot3d: return "PLOT3D";
    case InputKind::Stl: return "STL";
    case InputKind::VtkLegacy: return "VTK legacy";
    }
    return "unknown";
}

int32_t InputReader::countElementTypes( GlimFilterInfo& /*info*/, int32_t& count )
{
    count = 1;
    return 0;
}

int32_t InputReader::readGridCoordinates( GlimFilterInfo& /*info*/ )
{
    GLIM_FILTER_LOG( FilterLogger::Error, "The input has no grid coordinates to read.\n" );
    return 255;
}

int32_t UnbuiltInputReader::fail() const
{
    GLIM_FILTER_LOG( FilterLogger::Error, "%s input is not read by this build.\n", InputKindName( m_kind ) );
    return 255;
}

int32_t UnbuiltInputReader::prepare( GlimFilterInfo& /*info*/ ) { return this->fail(); }

int32_t UnbuiltInputReader::countElementTypes( GlimFilterInfo& /*info*/, int32_t& count )
{
    count = 0;
    return this->fail();
}

int32_t UnbuiltInputReader::readGeometry( GlimFilterInfo& /*info*/, int32_t /*type*/ ) { return this->fail(); }

int32_t UnbuiltInputReader::readStep( GlimFilterInfo& /*info*/, int32_t /*step*/, int32_t /*type*/ )
{
    return this->fail();
}

InputReaderTable InputReaderTable::Unbuilt()
{
    InputReaderTable table;
    // The casts need the enumerators of InputKind to run from 0 without gaps, with InputKindCount
    // matching them. operator[] dereferences its slot without a null check, so every slot has to
    // be filled.
    for ( int k = 0; k < InputKindCount; ++k )
        table.set( static_cast<InputKind>( k ), std::make_unique<UnbuiltInputReader>( static_cast<InputKind>( k ) ) );
    return table;
}

} // end of namespace filter
} // end of namespace glim
