/*
 * Names, fills and closes the files of single subvolumes: geometry, values and the XML
 * descriptions that point to them. Writers take their stream from the shared SubvolumeFileSet,
 * send binary data through writeWords, which settles the byte order, and end with closeFile, which
 * joins the outcome of writing and closing. For input in several blocks, state has to last between
 * calls: node and element sums stay in members, and value slots wait in scratch files. Only the
 * call for the last block turns these into finished files, so blocks must come in order, first to
 * last.
 */
#include "filter/division/FilterWrite.h"

#include "filter/log/FilterLogger.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>

namespace glim
{
namespace filter
{

namespace
{

// The cell names the descriptions give the server's readers.
const char* CellName( int32_t type )
{
    switch ( type )
    {
    case PointElement: return "point";
    case LineElement: return "line";
    case TriangleElement: return "triangle";
    case QuadrilateralElement: return "quadratic";
    case TetrahedronElement: return "tetrahedra";
    case PyramidElement: return "pyramid";
    case PrismElement: return "prism";
    case HexahedronElement: return "hexahedra";
    case QuadraticTriangleElement: return "triangle2";
    case QuadraticQuadrilateralElement: return "quadratic2";
    case QuadraticTetrahedronElement: return "quadratic tetrahedra";
    case QuadraticHexahedronElement: return "quadratic hexahedra";
    // An element type outside the list does not stop the writing; the description then carries
    // this name.
    default: return "unknown";
    }
}

} // end of namespace

SubvolumeFileSet& FilterWrite::files()
{
    // The set is made on first use with the output directory of that moment, and later calls
    // return the same set.
    if ( !m_files ) m_files = std::make_unique<SubvolumeFileSet>( info->param->out_dir );
    return *m_files;
}

// Split files (file_type 0) pass with any number of blocks, other types only with fewer than two.
// Callers that ask do so before opening anything, so a refusal creates no file.
bool FilterWrite::filesWritable() const
{
    // Only the split files join the blocks of a grid into each subvolume.
    if ( info->m_nblocks < 2 || info->param->file_type == 0 ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume files of type %d are not written for input with %d blocks.\n",
                     info->param->file_type, info->m_nblocks );
    return false;
}

bool FilterWrite::multiBlock() const
{
    return info->param->input_format == FilterParam::Plot3dInput && info->m_nblocks >= 2;
}

// Only the formatted part has to fit the buffer; the prefix is added afterwards at any length. For
// example, "_%05d_%07d_%07d.qivml" with 3, 1 and 8 adds "_00003_0000001_0000008.qivml".
std::string FilterWrite::leaf( const char* rest, ... ) const
{
    char buffer[128];
    va_list args;
    va_start( args, rest );
    const int n = std::vsnprintf( buffer, sizeof buffer, rest, args );
    va_end( args );
    // vsnprintf returns the length it wanted to write, which may exceed the buffer, so it is
    // capped at the 127 characters really held. A negative result, an encoding error, leaves the
    // prefix alone.
    return info->param->out_prefix + std::string( buffer, n > 0 ? std::min<size_t>( size_t( n ), sizeof buffer - 1 ) : 0 );
}

// count is in 4-byte words, not bytes, and the data may be integers or floats. For big-endian
// output the bytes of each word are reversed in a local chunk, so the caller's data stays as it
// is: bytes 04 03 02 01 go out as 01 02 03 04.
bool FilterWrite::writeWords( std::FILE* file, const void* words, size_t count, const std::string& leaf )
{
    if ( !info->m_big_endian ) return this->files().write( file, words, 4, count, leaf );
    uint8_t chunk[4096];
    const uint8_t* from = static_cast<const uint8_t*>( words );
    while ( count > 0 )
    {
        // A chunk holds 1024 words, so 2500 words go out as 1024, 1024 and 452.
        const size_t n = std::min( count, sizeof chunk / 4 );
        for ( size_t i = 0; i < n; ++i )
            for ( int b = 0; b < 4; ++b ) chunk[4 * i + size_t( b )] = from[4 * i + size_t( 3 - b )];
        if ( !this->files().write( file, chunk, 4, n, leaf ) ) return false;
        from += 4 * n;
        count -= n;
    }
    return true;
}

bool FilterWrite::closeFile( std::FILE* file, const std::string& leaf, bool written )
{
    // The close comes before the test of written, so a file whose writing failed is closed too.
    const bool closed = this->files().close( file, leaf );
    return written && closed;
}

bool FilterWrite::writeGeometry( std::FILE* coords, const std::string& coords_leaf, std::FILE* connections,
                                 const std::string& connections_leaf, int64_t nnodes, bool connections_first,
                                 int64_t node_offset )
{
    const size_t n = nnodes > 0 ? size_t( 3 * nnodes ) : 0;
    // The list may hold connections of earlier subvolumes, so only its tail, as long as the last
    // recorded count, is written. With 40 entries and a last count of 16, writing starts at entry
    // 24.
    const size_t added = info->m_subvolume_nconnect.empty() ? 0 : info->m_subvolume_nconnect.back();
    const uint32_t* connect = info->m_subvolume_connect.data() + ( info->m_subvolume_connect.size() - added );
    // Later blocks number their nodes after those the subvolume's files already hold.
    std::vector<uint32_t> shifted;
    // The shift is made on a copy, which keeps the gathered numbers unchanged. With 100 nodes
    // already in the files, node 5 of this block becomes 105.
    if ( node_offset != 0 )
    {
        shifted.assign( connect, connect + added );
        for ( uint32_t& c : shifted ) c += static_cast<uint32_t>( node_offset );
        connect = shifted.data();
    }
    const auto c = [&]() { return n == 0 || this->writeWords( coords, info->m_gathered_coords.get(), n, coords_leaf ); };
    const auto e = [&]() { return this->writeWords( connections, connect, added, connections_leaf ); };
    // When both streams are the same file, this order is the layout of the data. The second part
    // is not attempted once the first has failed.
    return connections_first ? e() && c() : c() && e();
}

int32_t FilterWrite::write_qivml_xmls( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes )
{
    if ( !this->ready() ) return 255;
    if ( !this->writesFiles() ) return 0;
    if ( !this->filesWritable() ) return 255;
    int64_t first = 0, veclen = 0;
    if ( !this->valueSlots( info->m_nkinds, info->param->component, first, veclen ) ) return 255;
    const std::string name = this->leaf( "_%05d_%07d_%07d.qivml", step, id, nvolumes );
    const std::string values = this->leaf( "_%05d_%07d_%07d", step, id, nvolumes );
    // The geometry name has no step in it, so the descriptions of all steps refer to the same
    // coordinate and connection files, while the value name changes with the step.
    const std::string geometry = this->leaf( "_%07d_%07d", id, nvolumes );
    std::FILE* file = this->files().open( name, false );
    if ( !file ) return 255;
    // A chosen component is described with the slots its value file holds.
    std::fprintf( file,
                  "<?xml version=\"1.0\" ?>\n"
                  "<QIVML>\n"
                  "    <Object type=\"UnstructuredVolumeObject\">\n"
                  "        <UnstructuredVolumeObject cell_type=\"%s\">\n"
                  "            <Node nnodes=\"%" PRId64 "\">\n"
                  "                <Value veclen=\"%" PRId64 "\">\n"
                  "                    <DataArray type=\"float\" file=\"%s_value.dat\" format=\"binary\" />\n"
                  "                </Value>\n"
                  "                <Coord>\n"
                  "                    <DataArray type=\"float\" file=\"%s_coord.dat\" format=\"binary\" />\n"
                  "                </Coord>\n"
                  "            </Node>\n"
                  "            <Cell ncells=\"%" PRId64 "\">\n"
                  "                <Connection>\n"
                  "                    <DataArray type=\"uint\"  file=\"%s_connect.dat\" format=\"binary\" />\n"
                  "                </Connection>\n"
                  "            </Cell>\n"
                  "        </UnstructuredVolumeObject>\n"
                  "    </Object>\n"
                  "</QIVML>\n",
                  CellName( info->m_element_type ), nnodes, veclen, values.c_str(), geometry.c_str(), nelems,
                  geometry.c_str() );
    return this->closeFile( file, name, true ) ? 0 : 255;
}

int32_t FilterWrite::write_qivml_xmls_multi( int32_t step, int32_t id, int32_t nvolumes, int64_t nelems, int64_t nnodes )
{
    if ( !this->ready() ) return 255;
    if ( id < 1 || id > nvolumes )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume %d of %d has no description.\n", id, nvolumes );
        return 255;
    }
    // Each block is counted once, at its first step; the first block starts the sums.
    const bool first_step = step == info->param->start_step;
    // The sums restart when the number of subvolumes changes or at subvolume 1 of the first
    // block's first step. That call must therefore come before those for the other ids, or their
    // counts would be wiped out.
    if ( m_summed_nodes.size() != size_t( nvolumes ) || ( this->firstBlock() && first_step && id == 1 ) )
    {
        m_summed_nodes.assign( size_t( nvolumes ), 0 );
        m_summed_elems.assign( size_t( nvolumes ), 0 );
    }
    // Later steps repeat the same geometry, so adding them would count it again: blocks of 100 and
    // 60 nodes over five steps must give 160, not 800. The addition precedes the writing below, so
    // the last block is included at its first step.
    if ( first_step )
    {
        m_summed_nodes[size_t( id - 1 )] += nnodes;
        m_summed_elems[size_t( id - 1 )] += nelems;
    }
    if ( !this->lastBlock() ) return 0;
    const int32_t written =
        this->write_qivml_xmls( step, id, nvolumes, m_summed_elems[size_t( id - 1 )], m_summed_nodes[size_t( id - 1 )] );
    // The sums serve every step of the last block and are released only after its final step and
    // highest id.
    if ( step == info->param->end_step && id == nvolumes )
    {
        if ( this->writesFiles() ) GLIM_FILTER_LOG( FilterLogger::Error, "write_qivml_xmls_multi ONE TIME FREE\n" );
        std::vector<int64_t>().swap( m_summed_nodes );
        std::vector<int64_t>().swap( m_summed_elems );
    }
    return written;
}

int32_t FilterWrite::write_value_file( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    // Without files the values are still gathered, with a null stream, and the result of that is
    // returned.
    if ( !this->writesFiles() )
        return this->gather_values( nullptr, info->m_nkinds, info->param->component, nnodes, node_offset );
    if ( !this->filesWritable() ) return 255;
    const std::string name = this->leaf( "_%05d_%07d_%07d_value.dat", step, id, nvolumes );
    std::FILE* file = this->files().open( name, false );
    if ( !file ) return 255;
    m_value_leaf = name;
    const bool written = this->gather_values( file, info->m_nkinds, info->param->component, nnodes, node_offset ) == 0;
    return this->closeFile( file, name, written ) ? 0 : 255;
}

// A value file keeps each slot whole over the complete subvolume, but every block arrives with all
// its slots. Two blocks with slots A and B arrive as A1 B1 A2 B2 and must end up as A1 A2 B1 B2,
// hence one scratch file per slot.
int32_t FilterWrite::write_value_components( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes,
                                             uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    // Multi-block values are gathered slot by slot, every slot.
    if ( this->gather_values( nullptr, info->m_nkinds, -1, nnodes, node_offset ) != 0 ) return 255;
    if ( !this->writesFiles() ) return 0;
    if ( !this->filesWritable() ) return 255;
    // Each slot of the subvolume goes to a scratch file of its own, block after block; at the last
    // block the slots are joined into the value file, slot after slot.
    int64_t first = 0, count = 0;
    if ( !this->valueSlots( info->m_nkinds, info->param->component, first, count ) ) return 255;
    const size_t n = nnodes > 0 ? size_t( nnodes ) : 0;
    const auto slot = [&]( int64_t s ) { return this->leaf( "_%05d_%07d_%07d_value.%03d.tmp", step, id, nvolumes, int( s ) ); };
    for ( int64_t s = first; s < first + count; ++s )
    {
        const std::string name = slot( s );
        // The first block starts the scratch file afresh and later blocks continue it, so
        // leftovers of an earlier run do not get in.
        std::FILE* file = this->files().open( name, !this->firstBlock() );
        if ( !file ) return 255;
        // All slots were gathered, each n values long, so slot s starts at s * n even when a
        // single component is chosen: with 1000 nodes, slot 2 starts at 2000.
        const bool written = n == 0 || this->writeWords( file, info->m_gathered_values.data() + size_t( s ) * n, n, name );
        if ( !this->closeFile( file, name, written ) ) return 255;
    }
    if ( !this->lastBlock() ) return 0;
    std::printf( "\nConcatenating multi grid components...\n" );
    const std::string name = this->leaf( "_%05d_%07d_%07d_value.dat", step, id, nvolumes );
    std::FILE* joined = this->files().open( name, false );
    if ( !joined ) return 255;
    bool written = true;
    for ( int64_t s = first; written && s < first + count; ++s )
    {
        std::FILE* in = this->files().read( slot( s ) );
        written = in != nullptr;
        char buffer[65536];
        // The scratch data already has its final byte order from writeWords, so it is copied as
        // plain bytes; sending it through writeWords again would reverse it back.
        for ( size_t got; written && ( got = std::fread( buffer, 1, sizeof buffer, in ) ) > 0; )
            written = this->files().write( joined, buffer, 1, got, name );
        if ( in )
        {
            // fread returns 0 both at the end of the file and on an error, and ferror tells the
            // two apart.
            written = written && !std::ferror( in );
            std::fclose( in );
        }
        this->files().remove( slot( s ) );
    }
    return this->closeFile( joined, name, written ) ? 0 : 255;
}

} // end of namespace filter
} // end of namespace glim
