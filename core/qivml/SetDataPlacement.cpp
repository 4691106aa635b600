/*
 * Turns a placement choice into the file name and format of an array element.
 */
#include "core/qivml/SetDataPlacement.h"

#include "core/qivml/DataArrayElement.h"
#include "core/qivml/MakeExternalDataFileName.h"

namespace qiv
{

namespace qivml
{

void SetDataPlacement( DataArrayElement* tag, DataPlacement placement, const std::string& filename,
                       const std::string& suffix )
{
    // Any other placement leaves the tag untouched, including a file set on it earlier.
    if ( placement == AsciiFile || placement == BinaryFile )
    {
        tag->setFile( MakeExternalDataFileName( filename, suffix ) );
        tag->setFormat( placement == AsciiFile ? "ascii" : "binary" );
    }
}

} // end of namespace qivml

} // end of namespace qiv
