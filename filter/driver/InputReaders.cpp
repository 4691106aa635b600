#include "filter/driver/GlimFilter.h"

namespace glim
{
namespace filter
{

InputReaderTable MakeInputReaders()
{
    // A reader plugs in by replacing the unbuilt entry of its kind.
    InputReaderTable table = InputReaderTable::Unbuilt();
    return table;
}

} // end of namespace filter
} // end of namespace glim
