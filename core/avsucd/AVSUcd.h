#ifndef QIV_AVSUCD_AVS_UCD_H
#define QIV_AVSUCD_AVS_UCD_H

#include "core/numeric/ValueArray.h"
#include "core/xml/FileFormatBase.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qiv
{

// An unstructured volume read from an AVS UCD text file: node coordinates, the connections of one
// element type and the node values of one data component, all as float. Of a multi-step file only the
// first step is read. Node values of a component with several entries are held component-major
// (component k of node n at k x nnodes + n), the order every consumer of node values reads.
class AVSUcd : public FileFormatBase
{
public:
    enum ElementType : int32_t
    {
        UnknownElementType = 0,
        Point = 1,
        Line = 2,
        Triangle = 3,
        Quadrangle = 4,
        Tetrahedra = 5,
        Tetrahedra2 = 6,
        Pyramid = 7,
        Prism = 8,
        Hexahedra = 9,
        Hexahedra2 = 10
    };

    enum CycleType : int32_t
    {
        UnknownCycleType = 0,
        Data = 1,
        Geometry = 2,
        DataGeometry = 3
    };

    explicit AVSUcd( const std::string& filename );

    const char* className() const override;
    virtual ~AVSUcd();
    bool read( const std::string& filename ) override;
    bool write( const std::string& filename ) override;

    // True for the extensions "ucd", "UCD", "inp" and "INP" only; the file is not opened.
    static bool CheckFileExtension( const std::string& filename );

    uint64_t nsteps() const { return m_nsteps; }
    CycleType cycleType() const { return m_cycle_type; }
    ElementType elementType() const { return m_element_type; }
    uint32_t stepID() const { return m_step_id; }
    const std::string& stepComment() const { return m_step_comment; }
    uint64_t nnodes() const { return m_nnodes; }
    uint64_t nelements() const { return m_nelements; }
    uint64_t nvaluesPerNode() const { return m_nvalues_per_node; }
    uint64_t ncomponents() const { return m_ncomponents; }
    const std::vector<uint64_t>& veclens() const { return m_veclens; }
    const std::vector<std::string>& componentNames() const { return m_component_names; }
    const std::vector<std::string>& componentUnits() const { return m_component_units; }
    uint64_t componentID() const { return m_component_id; }
    const ValueArray<float>& coords() const { return m_coords; }
    const ValueArray<unsigned int>& connections() const { return m_connections; }
    const ValueArray<float>& values() const { return m_values; }

private:
    class LineReader;

    // Each returns false after setting the failure text.
    bool readSingleStep( LineReader& lines, std::string* failure );
    bool readMultiStep( LineReader& lines, std::string* failure );
    bool readNodes( LineReader& lines, std::string* failure );
    bool readElements( LineReader& lines, std::string* failure );
    bool readComponents( LineReader& lines, std::string* failure );
    bool readValues( LineReader& lines, std::string* failure );
    bool writeBody( std::FILE* file, std::string* failure ) const;

    uint64_t m_nsteps;
    CycleType m_cycle_type;
    ElementType m_element_type;
    uint32_t m_step_id;
    std::string m_step_comment;
    uint64_t m_nnodes;
    uint64_t m_nelements;
    uint64_t m_nvalues_per_node;
    uint64_t m_ncomponents;
    std::vector<uint64_t> m_veclens;
    std::vector<std::string> m_component_names;
    std::vector<std::string> m_component_units;
    uint64_t m_component_id;
    ValueArray<float> m_coords;
    ValueArray<unsigned int> m_connections;
    ValueArray<float> m_values;
};

} // end of namespace qiv

#endif
