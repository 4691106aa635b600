#ifndef QIV_QIVML_DATA_PLACEMENT_H
#define QIV_QIVML_DATA_PLACEMENT_H

#include <cstdint>

namespace qiv
{

namespace qivml
{

// Where a writer puts the numbers of its data arrays.
enum DataPlacement : int32_t
{
    Inline = 0,
    AsciiFile = 1,
    BinaryFile = 2
};

} // end of namespace qivml

} // end of namespace qiv

#endif
