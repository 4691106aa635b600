#ifndef GLIM_TESTS_FILTER_DRIVER_SUBVOLUME_FILES_H
#define GLIM_TESTS_FILTER_DRIVER_SUBVOLUME_FILES_H

#include "filter/driver/GlimFilter.h"
#include "filter/model/ElementType.h"
#include "filter/param/FilterParam.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// Turns the one component of two slots of a text series (WriteUcdList) into two components of one
// slot each, "pressure" and "temperature".
inline void SplitUcdComponents( const std::string& path )
{
    std::ifstream in( path, std::ios::binary );
    std::string text( ( std::istreambuf_iterator<char>( in ) ), std::istreambuf_iterator<char>() );
    in.close();
    const std::string one = "1 2\npressure,Pa\n", two = "2 1 1\npressure,Pa\ntemperature,K\n";
    for ( size_t at = text.find( one ); at != std::string::npos; at = text.find( one, at + two.size() ) )
        text.replace( at, one.size(), two );
    std::ofstream( path, std::ios::binary ) << text;
}

// Converts the input a filter parameter file names as the driver does, but with the subvolume
// files written, which no parameter key asks for: file type, output directory and prefix, the
// number of data files and the component are set after the file is read. Returns the chain's result.
struct SubvolumeFileRun
{
    int8_t file_type = 0;
    std::string out_dir;
    std::string out_prefix = "mesh";
    int64_t out_num = 0;
    int64_t component = -1;
    int8_t big_endian = 0;

    int32_t convert( glim::filter::GlimFilter& filter, const std::string& param ) const
    {
        using glim::filter::FilterParam;
        FilterParam& p = *filter.info->param;
        if ( glim::filter::read_filter_param( param, p ) != 0 ) return -1;
        p.write_files = 1;
        p.file_type = file_type;
        p.out_dir = out_dir;
        p.out_prefix = out_prefix;
        p.out_num = out_num;
        p.component = component;
        filter.info->m_big_endian = big_endian;
        if ( p.input_format == FilterParam::AvsInput ) filter.info->m_nodes_per_type = glim::filter::UcdNodesPerType;
        std::unique_ptr<glim::filter::FilterConvert> converter = filter.createConverter( p.input_format, filter.info );
        return converter ? converter->convert() : -1;
    }
};

#endif
