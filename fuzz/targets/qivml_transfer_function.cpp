// QIVML transfer-function documents. The input is the document, then (each after a separator line)
// the files a.dat and b.dat of its directory; "$DIR" in the document stands for that directory, so that the rows file,
// which is named relative to the working directory, can be reached. What the reader accepts must
// build its colour and opacity maps.
#include "core/qivml/QIVMLTransferFunction.h"
#include "core/visual/ColorMap.h"
#include "core/visual/OpacityMap.h"
#include "fuzz/common/FuzzFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[3];
    glim_fuzz::SplitInput( data, size, parts, 3 );
    const std::string& directory = glim_fuzz::ScratchDirectory();
    for ( size_t at = parts[0].find( "$DIR" ); at != std::string::npos; at = parts[0].find( "$DIR", at + directory.size() ) )
    {
        parts[0].replace( at, 4, directory );
    }
    glim_fuzz::WriteScratchFile( "a.dat", parts[1] );
    glim_fuzz::WriteScratchFile( "b.dat", parts[2] );
    const std::string path = glim_fuzz::WriteScratchFile( "tf.qivml", parts[0] );

    const qiv::QIVMLTransferFunction tf( path );
    if ( !tf.succeeded() ) return 0;
    if ( tf.colors().size() != 0 && tf.colors().size() != 3 * tf.resolution() ) std::abort();
    if ( tf.opacities().size() != 0 && tf.opacities().size() != tf.resolution() ) std::abort();

    qiv::ColorMap color_map( tf.resolution(), tf.minValue(), tf.maxValue() );
    qiv::OpacityMap opacity_map( tf.resolution(), tf.minValue(), tf.maxValue() );
    for ( const qiv::ColorMap::Point& point : tf.colorPoints() ) color_map.addPoint( point.value, point.color );
    for ( const qiv::OpacityMap::Point& point : tf.opacityPoints() ) opacity_map.addPoint( point.value, point.opacity );
    // A map given as a table is used as it stands; one given by points is built.
    if ( tf.colors().size() != 0 ) color_map.setTable( tf.colors() );
    else color_map.create();
    if ( tf.opacities().size() != 0 ) opacity_map.setTable( tf.opacities() );
    else opacity_map.create();
    color_map.at( 0.5f * ( tf.minValue() + tf.maxValue() ) );
    opacity_map.at( 0.5f * ( tf.minValue() + tf.maxValue() ) );
    return 0;
}
