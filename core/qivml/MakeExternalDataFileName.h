#ifndef QIV_QIVML_MAKE_EXTERNAL_DATA_FILE_NAME_H
#define QIV_QIVML_MAKE_EXTERNAL_DATA_FILE_NAME_H

#include <string>

// Name of an external data file written beside a document: the document's base name (up to its first
// "."), "_", the suffix and ".dat", without directory.
std::string MakeExternalDataFileName( const std::string& filename, const std::string& suffix );

#endif
