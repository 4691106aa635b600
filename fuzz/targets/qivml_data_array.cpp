// The subvolume files' own DataArray element, inline or in a file beside the document. The input is
// a document whose root element carries the count to read (attribute n) and holds the DataArray,
// then (after a separator line) the file a.dat. What the element accepts must hold n values.
#include "core/numeric/AnyValueArray.h"
#include "core/numeric/ValueArray.h"
#include "core/xml/XMLDocument.h"
#include "fuzz/common/FuzzFiles.h"
#include "server/qivml/DataArrayTag.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[2];
    glim_fuzz::SplitInput( data, size, parts, 2 );
    glim_fuzz::WriteScratchFile( "a.dat", parts[1] );
    const std::string path = glim_fuzz::WriteScratchFile( "array.qivml", parts[0] );

    qiv::XMLDocument document;
    if ( !document.read( path ) ) return 0;
    const TiXmlElement* root = document.RootElement();
    if ( !root || !root->Attribute( "n" ) ) return 0;
    const size_t n = static_cast<size_t>( std::strtoull( root->Attribute( "n" ), nullptr, 10 ) );

    // The stored type, and the same values converted to float.
    qiv::AnyValueArray values;
    if ( glim::qivml::DataArrayTag().read( root, n, &values ) && values.size() != n ) std::abort();
    qiv::ValueArray<float> floats;
    if ( glim::qivml::DataArrayTag().read<float>( root, n, &floats ) && floats.size() != n ) std::abort();
    return 0;
}
