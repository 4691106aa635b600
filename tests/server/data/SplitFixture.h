#ifndef GLIM_TESTS_SERVER_DATA_SPLIT_FIXTURE_H
#define GLIM_TESTS_SERVER_DATA_SPLIT_FIXTURE_H

#include <cstdint>
#include <string>

// A split subvolume document with inline arrays: ncells cells of the cell type over nnodes nodes
// (connections cycle through the nodes), node values 0.5, 1.5, ... of veclen components. The parts
// are replaceable so that a test can spoil one element.
struct SplitDocument
{
    std::string cellType = "tetrahedra";
    uint64_t nodesPerCell = 4;
    uint64_t nnodes = 4;
    uint64_t ncells = 1;
    uint64_t veclen = 1;
    std::string objectAttributes = "type=\"UnstructuredVolumeObject\"";
    std::string valueAttributes; // extra attributes of Value
    std::string valueArray;      // replaces the value DataArray when set
    std::string connectionArray; // replaces the connection DataArray when set

    static std::string Numbers( uint64_t n, double first, double step, uint64_t modulo = 0 )
    {
        std::string out;
        for ( uint64_t i = 0; i < n; ++i )
        {
            const double v = modulo ? double( i % modulo ) : first + step * double( i );
            out += ( i ? " " : "" ) + std::to_string( v );
        }
        return out;
    }

    std::string text() const
    {
        const std::string values =
            valueArray.empty() ? "<DataArray type=\"float\">" + Numbers( veclen * nnodes, 0.5, 1 ) + "</DataArray>" : valueArray;
        const std::string connections =
            connectionArray.empty()
                ? "<DataArray type=\"uint\">" + Numbers( nodesPerCell * ncells, 0, 0, nnodes ) + "</DataArray>"
                : connectionArray;
        return "<?xml version=\"1.0\" ?>\n<QIVML><Object " + objectAttributes + "><UnstructuredVolumeObject cell_type=\"" +
               cellType + "\"><Node nnodes=\"" + std::to_string( nnodes ) + "\"><Value veclen=\"" +
               std::to_string( veclen ) + "\" " + valueAttributes + ">" + values +
               "</Value><Coord><DataArray type=\"float\">" + Numbers( 3 * nnodes, 0, 0.25 ) +
               "</DataArray></Coord></Node><Cell ncells=\"" + std::to_string( ncells ) + "\"><Connection>" +
               connections + "</Connection></Cell></UnstructuredVolumeObject></Object></QIVML>\n";
    }
};

#endif
