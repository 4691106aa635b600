/*
 * Loads one binary information file in two reads: first the fixed header, then, once its counts
 * have been compared with the file size, the subvolume tables and value ranges behind it. Both
 * parts land in one buffer, so offsets count from the start of the file throughout. Members are
 * assigned only after both reads have succeeded, which is what leaves an earlier record intact on
 * failure. Numbers are taken in the byte order of the machine.
 */
#include "server/data/FilterInformationFile.h"

#include "core/utility/Message.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace
{

const uint64_t HeaderSize = 60;
const uint64_t SubvolumeBytes = 32; // node count, element count, box of six floats
const uint64_t RangeBytes = 8;      // minimum, maximum

// Copies the bytes out because a position in a char buffer need not be aligned for an int32_t. The
// caller must keep offset + 4 within the buffer; nothing is checked here.
int32_t Int32At( const std::vector<char>& bytes, uint64_t offset )
{
    int32_t value;
    std::memcpy( &value, bytes.data() + offset, sizeof( value ) );
    return value;
}

float FloatAt( const std::vector<char>& bytes, uint64_t offset )
{
    float value;
    std::memcpy( &value, bytes.data() + offset, sizeof( value ) );
    return value;
}

FilterInformationFile::Point PointAt( const std::vector<char>& bytes, uint64_t offset )
{
    return FilterInformationFile::Point( FloatAt( bytes, offset ), FloatAt( bytes, offset + 4 ),
                                         FloatAt( bytes, offset + 8 ) );
}

} // end of namespace

int FilterInformationFile::read( const std::string& path )
{
    std::ifstream in( path, std::ios::binary );
    if ( !in ) return -1;
    in.seekg( 0, std::ios::end );
    const std::streamoff end = in.tellg();
    in.seekg( 0, std::ios::beg );
    // tellg gives -1 on failure; that becomes size 0 and is then refused as shorter than the
    // header.
    const uint64_t size = end > 0 ? static_cast<uint64_t>( end ) : 0;

    std::vector<char> bytes( HeaderSize );
    if ( size < HeaderSize || !in.read( bytes.data(), HeaderSize ) )
    {
        QIV_ERROR( "Information file '%s' is shorter than its header (%" PRIu64 " bytes).", path.c_str(), size );
        return -1;
    }
    const int32_t nodes = Int32At( bytes, 0 );
    const int32_t elements = Int32At( bytes, 4 );
    const int32_t dataFiles = Int32At( bytes, 16 );
    const int32_t components = Int32At( bytes, 20 );
    const int32_t start = Int32At( bytes, 24 );
    const int32_t end_step = Int32At( bytes, 28 );
    const int32_t subvolumes = Int32At( bytes, 32 );
    if ( nodes < 0 || elements < 0 || dataFiles < 0 || components < 0 || subvolumes < 0 )
    {
        QIV_ERROR( "Information file '%s' has a negative count (nodes %d, elements %d, data files %d, "
                   "components %d, subvolumes %d).",
                   path.c_str(), nodes, elements, dataFiles, components, subvolumes );
        return -1;
    }
    // Widened to 64 bits so that extreme step numbers cannot overflow. Start 5 and end 7 give 3
    // steps; start 5 and end 4 give 0 and are refused.
    const int64_t steps = int64_t( end_step ) - int64_t( start ) + 1;
    if ( steps < 1 || steps > INT32_MAX )
    {
        QIV_ERROR( "Information file '%s' has no usable step range (start %d, end %d).", path.c_str(), start,
                   end_step );
        return -1;
    }
    // Compare counts with the bytes that are there before anything is sized by them.
    const uint64_t boxesEnd = HeaderSize + SubvolumeBytes * uint64_t( subvolumes );
    // Dividing the remaining bytes avoids a product that could overflow. With 2 subvolumes and 3
    // components, boxesEnd is 60 + 64 = 124 and a step takes 24 bytes, so 196 bytes hold at most 3
    // steps. The size test must come first or the subtraction would wrap, and zero components must
    // skip the division.
    const bool shortFile = size < boxesEnd || ( components > 0 && uint64_t( steps ) > ( size - boxesEnd ) /
                                                                                       ( RangeBytes * components ) );
    if ( shortFile )
    {
        QIV_ERROR( "Information file '%s' is shorter (%" PRIu64 " bytes) than its %d subvolumes, %d components "
                   "and %" PRId64 " steps need.",
                   path.c_str(), size, subvolumes, components, steps );
        return -1;
    }
    const uint64_t rangeCount = uint64_t( components ) * uint64_t( steps );
    const uint64_t total = boxesEnd + RangeBytes * rangeCount;
    // Growing the buffer keeps the header bytes, and the stream already stands right behind them.
    bytes.resize( total );
    if ( !in.read( bytes.data() + HeaderSize, static_cast<std::streamsize>( total - HeaderSize ) ) )
    {
        QIV_ERROR( "Information file '%s' could not be read.", path.c_str() );
        return -1;
    }

    m_nodeCount = nodes;
    m_elementCount = elements;
    m_elementType = Int32At( bytes, 8 );
    m_fileType = Int32At( bytes, 12 );
    m_dataFileCount = dataFiles;
    m_componentCount = components;
    m_startStep = start;
    m_endStep = end_step;
    m_stepCount = static_cast<int32_t>( steps );
    m_subvolumeCount = subvolumes;
    for ( int i = 0; i < 3; i++ )
    {
        m_minCoord[i] = FloatAt( bytes, 36 + 4 * i );
        m_maxCoord[i] = FloatAt( bytes, 48 + 4 * i );
    }
    // The per-subvolume node and element counts are read by the subvolume readers themselves.
    uint64_t offset = HeaderSize + 8 * uint64_t( subvolumes );
    m_subvolumeMinCoords.resize( subvolumes );
    m_subvolumeMaxCoords.resize( subvolumes );
    // The boxes follow the whole table of count pairs. For 2 subvolumes offset runs from 76 to
    // 124, which is boxesEnd, so the range loop below simply carries on from it.
    for ( int32_t i = 0; i < subvolumes; i++, offset += 24 )
    {
        m_subvolumeMinCoords[i] = PointAt( bytes, offset );
        m_subvolumeMaxCoords[i] = PointAt( bytes, offset + 12 );
    }
    m_valueRanges.resize( rangeCount );
    for ( Range& r : m_valueRanges )
    {
        r.first = FloatAt( bytes, offset );
        r.second = FloatAt( bytes, offset + 4 );
        offset += RangeBytes;
    }
    this->foldValueRanges();
    m_path = path;
    return 0;
}
