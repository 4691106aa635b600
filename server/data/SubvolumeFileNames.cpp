/*
 * Derives the base path from the information file's path and builds the split file names on top of
 * it.
 */
#include "server/data/SubvolumeFileNames.h"

#include "core/utility/File.h"
#include "server/data/SubvolumeDataFile.h"

namespace glim
{

std::string SubvolumeFileNames::BasePath( const std::string& information_path )
{
    const qiv::File file( information_path );
    const std::string& name = file.fileName();
    // Cuts at the last dot only: "run.01.gvi" gives "run.01", and a name without a dot stays
    // whole.
    const std::string::size_type dot = name.rfind( '.' );
    const std::string stem = dot == std::string::npos ? name : name.substr( 0, dot );
    std::string directory = file.pathName();
    const std::string separator = qiv::File::Separator();
    // Adds the separator only where the directory does not already end in one.
    if ( directory.size() < separator.size() ||
         directory.compare( directory.size() - separator.size(), separator.size(), separator ) != 0 )
    {
        directory += separator;
    }
    return directory + stem;
}

std::string SubvolumeFileNames::SplitFileName( const std::string& information_path, int step, int local,
                                               int subvolumes )
{
    // Files count from 1, local from 0: step 3, local 0 of 8 gives "_00003_0000001_0000008.qivml"
    // after the base path.
    return SubvolumeDataFile::Format( "%s_%05d_%07d_%07d.qivml", BasePath( information_path ).c_str(), step,
                                      local + 1, subvolumes );
}

} // end of namespace glim
