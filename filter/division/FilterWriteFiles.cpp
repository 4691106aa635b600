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
    default: return "unknown";
    }
}

} // end of namespace

SubvolumeFileSet& FilterWrite::files()
{
    if ( !m_files ) m_files = std::make_unique<SubvolumeFileSet>( info->param->out_dir );
    return *m_files;
}

bool FilterWrite::filesWritable() const
{
    // The blocks of one grid would have to be joined into each subvolume's files.
    if ( info->m_nblocks < 2 ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error, "Subvolume files of input with %d blocks are not written.\n", info->m_nblocks );
    return false;
}

std::string FilterWrite::leaf( const char* rest, ... ) const
{
    char buffer[128];
    va_list args;
    va_start( args, rest );
    const int n = std::vsnprintf( buffer, sizeof buffer, rest, args );
    va_end( args );
    return info->param->out_prefix + std::string( buffer, n > 0 ? std::min<size_t>( size_t( n ), sizeof buffer - 1 ) : 0 );
}

bool FilterWrite::writeWords( std::FILE* file, const void* words, size_t count, const std::string& leaf )
{
    if ( !info->m_big_endian ) return this->files().write( file, words, 4, count, leaf );
    uint8_t chunk[4096];
    const uint8_t* from = static_cast<const uint8_t*>( words );
    while ( count > 0 )
    {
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
    const bool closed = this->files().close( file, leaf );
    return written && closed;
}

bool FilterWrite::writeGeometry( std::FILE* coords, const std::string& coords_leaf, std::FILE* connections,
                                 const std::string& connections_leaf, int64_t nnodes, bool connections_first )
{
    const size_t n = nnodes > 0 ? size_t( 3 * nnodes ) : 0;
    const size_t added = info->m_subvolume_nconnect.empty() ? 0 : info->m_subvolume_nconnect.back();
    const uint32_t* connect = info->m_subvolume_connect.data() + ( info->m_subvolume_connect.size() - added );
    const auto c = [&]() { return n == 0 || this->writeWords( coords, info->m_gathered_coords.get(), n, coords_leaf ); };
    const auto e = [&]() { return this->writeWords( connections, connect, added, connections_leaf ); };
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
    return this->write_qivml_xmls( step, id, nvolumes, nelems, nnodes );
}

int32_t FilterWrite::write_value_file( int32_t step, int32_t id, int32_t nvolumes, int64_t nnodes, uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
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

int32_t FilterWrite::write_value_components( int32_t /*step*/, int32_t /*id*/, int32_t /*nvolumes*/, int64_t nnodes,
                                             uint64_t node_offset )
{
    if ( !this->ready() ) return 255;
    if ( this->writesFiles() && !this->filesWritable() ) return 255;
    // Multi-block values are gathered slot by slot, every slot.
    return this->gather_values( nullptr, info->m_nkinds, -1, nnodes, node_offset );
}

} // end of namespace filter
} // end of namespace glim
