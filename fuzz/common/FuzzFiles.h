#ifndef GLIM_FUZZ_FUZZ_FILES_H
#define GLIM_FUZZ_FUZZ_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace glim_fuzz
{

// A directory of this process alone (under $TMPDIR, else /tmp), made on first use and removed with
// everything in it when the process exits, so parallel fuzz jobs never share or leave files.
const std::string& ScratchDirectory();

// Writes the bytes to <scratch>/<name>, replacing what was there, and returns the path. A harness
// that cannot write its own scratch file aborts: that is a fault of the machine, not of the input.
std::string WriteScratchFile( const std::string& name, const uint8_t* data, size_t size );
std::string WriteScratchFile( const std::string& name, const std::string& bytes );

// The line that separates the files of an input of several files.
extern const char* const FileSeparator;

// An input of several files: the parts between separator lines ("\n--file--\n"), at most count of
// them (the last takes the rest). Missing parts are empty.
void SplitInput( const uint8_t* data, size_t size, std::string* parts, size_t count );

// An input of a document and the files a.dat, b.dat and c.dat beside it (each after a separator
// line): writes the files, then the document under the name, and returns the document's path.
std::string WriteDocumentWithDataFiles( const uint8_t* data, size_t size, const std::string& name );

// Points both filter logs into a directory that does not exist, so every record a target makes the
// filter write is dropped instead of filling a file.
void DropFilterLogs();

} // end of namespace glim_fuzz

#endif
