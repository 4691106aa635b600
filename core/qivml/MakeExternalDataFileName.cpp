/*
 * Joins the parts of the name: "run.xml" with the suffix "coord" gives "run_coord.dat".
 */
#include "core/qivml/MakeExternalDataFileName.h"

#include "core/utility/File.h"

std::string MakeExternalDataFileName( const std::string& filename, const std::string& suffix )
{
    return qiv::File( filename ).baseName() + "_" + suffix + "." + "dat";
}
