#ifndef QIV_QIVML_SET_DATA_PLACEMENT_H
#define QIV_QIVML_SET_DATA_PLACEMENT_H

#include "core/qivml/DataPlacement.h"

#include <string>

namespace qiv
{

namespace qivml
{

class DataArrayElement;

// The external-file settings of one array's element under the chosen placement: a file beside the
// document named with the suffix, in ascii or binary; an inline array needs none.
void SetDataPlacement( DataArrayElement* tag, DataPlacement placement, const std::string& filename,
                       const std::string& suffix );

} // end of namespace qivml

} // end of namespace qiv

#endif
