#include "filter/avs/FieldInputReader.h"
#include "filter/driver/GlimFilter.h"
#include "filter/driver/MultiElementUcdReader.h"
#include "filter/driver/UcdInputReader.h"
#include "filter/plot3d/Plot3dInputReader.h"
#include "filter/stl/StlInputReader.h"
#include "filter/vtk/VtkInputReader.h"

namespace glim
{
namespace filter
{

InputReaderTable MakeInputReaders()
{
    // A reader plugs in by replacing the unbuilt entry of its kind.
    InputReaderTable table = InputReaderTable::Unbuilt();
    table.set( InputKind::AvsField, std::make_unique<FieldInputReader>() );
    table.set( InputKind::UcdAscii, std::make_unique<UcdInputReader>() );
    table.set( InputKind::UcdBinary, std::make_unique<UcdInputReader>() );
    table.set( InputKind::MultiElementUcd, std::make_unique<MultiElementUcdReader>() );
    table.set( InputKind::Stl, std::make_unique<StlInputReader>() );
    table.set( InputKind::Plot3d, std::make_unique<Plot3dInputReader>() );
    // Of the build the program links: VTK legacy input, or its refusal.
    table.set( InputKind::VtkLegacy, MakeVtkInputReader() );
    return table;
}

} // end of namespace filter
} // end of namespace glim
