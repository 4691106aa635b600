#ifndef GLIM_DATA_SUBVOLUME_FILE_NAMES_H
#define GLIM_DATA_SUBVOLUME_FILE_NAMES_H

#include <string>

namespace glim
{

// The names of a divided data set's subvolume files, made from the path of its information file.
// Only the final extension is dropped, so data-set prefixes that hold dots keep them.
struct SubvolumeFileNames
{
    // The directory of the ".gvi" file, "/", and its file name without the final extension: the base
    // path of the aggregate layouts.
    static std::string BasePath( const std::string& information_path );
    // The split file of a subvolume: base path, "_", the step in five digits, "_", local + 1 and the
    // number of subvolumes in seven digits each, ".qivml".
    static std::string SplitFileName( const std::string& information_path, int step, int local, int subvolumes );
};

} // end of namespace glim

#endif
