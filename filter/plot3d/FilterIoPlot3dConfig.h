#ifndef GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_CONFIG_H
#define GLIM_FILTER_PLOT3D_FILTER_IO_PLOT3D_CONFIG_H

#include <cstdint>
#include <string>

namespace glim
{
namespace filter
{

// Where one kind of PLOT3D file is and how it is encoded.
struct Plot3dSection
{
    enum Kind
    {
        Coordinate = 0,
        Solution = 1,
        Function = 2
    };

    char file_prefix[1024];
    char file_suffix[12];
    int8_t has_iblanks;
    int32_t binary;
    int32_t precision; // Plot3dPrecision: 2 single, 3 double
    int8_t use_bytecount;
    int32_t big_endian;
    int32_t kind;
    int32_t num_vars;
    int8_t use_blockcount;
    int8_t has_file;

    // The start values of a section of the kind.
    void reset( int32_t section_kind );
};

// The PLOT3D configuration: the coordinate, solution and function sections and the field type.
struct Plot3dConfig
{
    enum
    {
        LineLimit = 511
    };

    Plot3dSection sections[3];
    char field_type[20];

    Plot3dConfig();
    void reset();
    const Plot3dSection& coordinate() const { return sections[Plot3dSection::Coordinate]; }
    const Plot3dSection& solution() const { return sections[Plot3dSection::Solution]; }
    const Plot3dSection& function() const { return sections[Plot3dSection::Function]; }

    // Applies one configuration line; lines that are no setting are passed over. False (with a
    // record) when a value does not fit the field it is meant for.
    bool applyLine( const std::string& line );
    // The lines of a whole configuration text after reset; false at the first line that fails or
    // is longer than LineLimit.
    bool applyText( const std::string& text );
};

// The configuration file in_dir + "/" + name into config, with its log lines; 0, or 255 with a
// record when the file cannot be opened or a line cannot be taken.
int32_t read_plot3d_config( const std::string& in_dir, const std::string& name, Plot3dConfig& config );

} // end of namespace filter
} // end of namespace glim

#endif
