/*
 * Computes the size of a reply and packs its fields into one byte layout. The sums in byteSize,
 * packedSize and histogramBlockSize must agree with what the private pack writes, since capacity
 * checks and buffer sizes come from them. Status, histogram flag and particle count choose which
 * blocks follow the head. A caller fills the fields, stores byteSize() through setMessageSize and
 * then packs, because packing writes the stored size as it stands.
 */
#include "server/protocol/ServerMessage.h"

#include "core/utility/ByteWriter.h"

#include <cstdio>
#include <cstring>

ServerMessage::ServerMessage():
    m_message_size( 0 ),
    m_server_status( 0 ),
    m_time_step( 0 ),
    m_subpixel_level( 0 ),
    m_repeat_level( 0 ),
    m_level_index( 0 ),
    m_particle_count( 0 ),
    m_subvolume_count( 0 ),
    m_start_step( 0 ),
    m_end_step( 0 ),
    m_step_count( 0 ),
    m_coords( nullptr ),
    m_normals( nullptr ),
    m_colors( nullptr ),
    m_min_coord{ 0.0f, 0.0f, 0.0f },
    m_max_coord{ 0.0f, 0.0f, 0.0f },
    m_min_value( 0.0f ),
    m_max_value( 0.0f ),
    m_node_count( 0 ),
    m_element_count( 0 ),
    m_element_type( 0 ),
    m_file_type( 0 ),
    m_component_count( 0 ),
    m_histogram_flag( 0 ),
    m_histogram_count( 0 )
{
    std::memset( m_status_line, 0, sizeof( m_status_line ) );
}

ServerMessage::~ServerMessage()
{
}

// line must have 18 readable bytes. No terminator is looked for or added, so m_status_line has to
// be read with StatusLineSize.
void ServerMessage::setStatusLine( const char* line )
{
    std::memcpy( m_status_line, line, StatusLineSize );
}

std::string ServerMessage::StatusLine( int code )
{
    char line[StatusLineSize + 1];
    // Clamping keeps the number at three digits and the line at 18 characters: 10 before the code,
    // 3 digits and 5 after them. 1000 becomes 999 and -5 becomes 000.
    const int c = code < 0 ? 0 : code > 999 ? 999 : code;
    std::snprintf( line, sizeof( line ), "VQMP /1.0 %03d OK\r\n", c );
    return std::string( line, StatusLineSize );
}

void ServerMessage::setStatusCode( int code )
{
    this->setStatusLine( StatusLine( code ).data() );
}

// Stores the pointers without copying, so the arrays must stay alive until the last pack that
// sends them. They remain set for later replies until the next call.
void ServerMessage::setParticles( int32_t count, const float* coords, const float* normals, const uint8_t* colors )
{
    m_particle_count = count;
    m_coords = coords;
    m_normals = normals;
    m_colors = colors;
}

void ServerMessage::setMinCoord( float x, float y, float z )
{
    m_min_coord[0] = x;
    m_min_coord[1] = y;
    m_min_coord[2] = z;
}

void ServerMessage::setMaxCoord( float x, float y, float z )
{
    m_max_coord[0] = x;
    m_max_coord[1] = y;
    m_max_coord[2] = z;
}

// Must match the histogram branch of pack. The first 4 bytes are the histogram count; the 34 per
// entry are two 8-byte bin counts plus 18 bytes the two counted names take beyond their
// characters. One entry with 256 bins of each kind and two 1-character names gives 4 + 34 + 4096 +
// 2 = 4136.
uint64_t ServerMessage::histogramBlockSize() const
{
    uint64_t size = 4;
    for ( int32_t i = 0; i < m_histogram_count; ++i )
    {
        size += 34 + 8 * ( m_color_bin_counts[i] + m_opacity_bin_counts[i] ) + m_color_histogram_names[i].size() +
                m_opacity_histogram_names[i].size();
    }
    return size;
}

int64_t ServerMessage::byteSize() const
{
    // Tested first, so a histogram flag left from an earlier reply adds nothing to an error reply.
    if ( m_server_status == 1 ) return ErrorReplySize;
    uint64_t size = FixedSize + m_variable_range.byteSize();
    if ( m_histogram_flag == 1 ) size += this->histogramBlockSize();
    return static_cast<int64_t>( size );
}

int64_t ServerMessage::packedSize() const
{
    const int64_t size = this->byteSize();
    if ( !this->isDataReply() || m_particle_count <= 0 ) return size;
    return size + static_cast<int64_t>( BytesPerParticle ) * m_particle_count;
}

int64_t ServerMessage::pack( void* buffer, uint64_t capacity ) const
{
    return this->pack( buffer, capacity, true );
}

int64_t ServerMessage::packHead( void* buffer, uint64_t capacity ) const
{
    return this->pack( buffer, capacity, false );
}

int64_t ServerMessage::pack( void* buffer, uint64_t capacity, bool with_particles ) const
{
    const bool data_reply = this->isDataReply();
    // Null arrays are accepted when no particles are to be written, as in packHead or with a count
    // of 0. A negative count is refused in both forms.
    if ( data_reply && ( m_particle_count < 0 || ( with_particles && m_particle_count > 0 &&
                                                   !( m_coords && m_normals && m_colors ) ) ) )
    {
        return 0;
    }
    const int64_t total = with_particles ? this->packedSize() : this->byteSize();
    if ( capacity < static_cast<uint64_t>( total ) ) return 0;

    qiv::ByteWriter out( buffer, capacity );
    out.writeBytes( m_status_line, StatusLineSize );
    out.write( m_message_size );
    out.write( m_server_status );
    if ( m_server_status == 1 ) return static_cast<int64_t>( out.position() );

    // This is the order in which the viewer's parser reads the fields back. The particle count is
    // fifth, at offset 26 + 4 * 4 = 42, where ReplySize looks for it.
    for ( int32_t v : { m_time_step, m_subpixel_level, m_repeat_level, m_level_index, m_particle_count,
                        m_subvolume_count, m_start_step, m_end_step, m_step_count } )
    {
        out.write( v );
    }
    out.writeArray( m_min_coord, 3 );
    out.writeArray( m_max_coord, 3 );
    out.write( m_min_value );
    out.write( m_max_value );
    for ( int32_t v : { m_node_count, m_element_count, m_element_type, m_file_type, m_component_count } )
    {
        out.write( v );
    }
    const uint64_t range_size = m_variable_range.byteSize();
    // The range packs itself straight into the stretch reserved here, so its byteSize must equal
    // what its own pack writes.
    unsigned char* range = out.take( range_size );
    if ( !range ) return 0;
    m_variable_range.pack( range );
    out.write( m_histogram_flag );

    if ( m_histogram_flag == 1 )
    {
        out.write( m_histogram_count );
        for ( int32_t i = 0; i < m_histogram_count; ++i )
        {
            const uint64_t c = m_color_bin_counts[i];
            const uint64_t o = m_opacity_bin_counts[i];
            // A bin count below the vector's length sends just the first bins; a larger one would
            // read past its end.
            if ( m_color_histograms[i].size() < c || m_opacity_histograms[i].size() < o ) return 0;
            out.write( static_cast<int64_t>( c ) );
            out.writeArray( m_color_histograms[i].data(), c );
            out.write( static_cast<int64_t>( o ) );
            out.writeArray( m_opacity_histograms[i].data(), o );
            out.writeCountedText( m_color_histogram_names[i] );
            out.writeCountedText( m_opacity_histogram_names[i] );
        }
    }
    else if ( with_particles && m_particle_count > 0 )
    {
        // Widened before multiplying, because three times an int32 count can exceed 32 bits.
        const uint64_t n = 3 * static_cast<uint64_t>( m_particle_count );
        out.writeArray( m_coords, n );
        out.writeArray( m_normals, n );
        out.writeBytes( m_colors, n );
    }
    return out.ok() ? static_cast<int64_t>( out.position() ) : 0;
}

qiv::ByteBuffer ServerMessage::pack() const
{
    const int64_t size = this->packedSize();
    if ( size <= 0 ) return qiv::ByteBuffer();
    qiv::ByteBuffer buffer( static_cast<uint64_t>( size ) );
    // Fields that pack refuses give 0 here, which differs from size, so the caller gets an empty
    // buffer and not a partly filled one.
    if ( this->pack( buffer.data(), buffer.size() ) != size ) return qiv::ByteBuffer();
    return buffer;
}

// The six vectors share one index and get the same length, which pack relies on. The flag is not
// touched, so a histogram reply also needs setHistogramFlag( 1 ).
void ServerMessage::allocateHistograms( int32_t count )
{
    const size_t h = count > 0 ? static_cast<size_t>( count ) : 0;
    m_histogram_count = static_cast<int32_t>( h );
    m_color_bin_counts.assign( h, HistogramBins );
    m_opacity_bin_counts.assign( h, HistogramBins );
    m_color_histograms.assign( h, std::vector<uint64_t>( HistogramBins, 0 ) );
    m_opacity_histograms.assign( h, std::vector<uint64_t>( HistogramBins, 0 ) );
    m_color_histogram_names.assign( h, std::string() );
    m_opacity_histogram_names.assign( h, std::string() );
}

void ServerMessage::releaseHistograms()
{
    m_histogram_flag = 0;
    m_histogram_count = 0;
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint64_t>().swap( m_color_bin_counts );
    std::vector<uint64_t>().swap( m_opacity_bin_counts );
    std::vector<std::vector<uint64_t>>().swap( m_color_histograms );
    std::vector<std::vector<uint64_t>>().swap( m_opacity_histograms );
    std::vector<std::string>().swap( m_color_histogram_names );
    std::vector<std::string>().swap( m_opacity_histogram_names );
}

// Block j of 256 values in counts belongs to names[j]. With names b, a and request names a, b, a,
// block 0 goes to entry 1 and block 1 to entry 0, while entry 2 keeps what it had.
void ServerMessage::placeHistograms( const Histograms& into, int32_t k, const uint64_t* counts,
                                     const std::vector<std::string>& request_names,
                                     const std::vector<std::string>& names )
{
    const size_t sums = k > 0 ? static_cast<size_t>( k ) : 0;
    for ( size_t j = 0; j < sums && j < names.size(); ++j )
    {
        for ( size_t i = 0; i < request_names.size(); ++i )
        {
            if ( request_names[i] != names[j] ) continue;
            if ( i < static_cast<size_t>( m_histogram_count ) )
            {
                ( *into.binCounts )[i] = HistogramBins;
                ( *into.histograms )[i].assign( counts + HistogramBins * j, counts + HistogramBins * ( j + 1 ) );
                ( *into.names )[i] = names[j];
            }
            // Stops at the first match even if that entry lies beyond the allocated histograms, so
            // a later duplicate does not receive the sum instead.
            break;
        }
    }
}

void ServerMessage::setColorHistograms( int32_t k, const uint64_t* counts, const std::vector<std::string>& request_names,
                                        const std::vector<std::string>& color_names )
{
    this->placeHistograms( { &m_color_bin_counts, &m_color_histograms, &m_color_histogram_names }, k, counts,
                           request_names, color_names );
}

void ServerMessage::setOpacityHistograms( int32_t k, const uint64_t* counts,
                                          const std::vector<std::string>& request_names,
                                          const std::vector<std::string>& opacity_names )
{
    this->placeHistograms( { &m_opacity_bin_counts, &m_opacity_histograms, &m_opacity_histogram_names }, k, counts,
                           request_names, opacity_names );
}
