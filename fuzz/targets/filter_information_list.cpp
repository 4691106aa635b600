// "#GLIM FILTER FILES" lists and the filter-backed subvolumes they give: the first part of the input is
// the list, the second a UCD text series that the parameter files a.param (every component) and
// b.param (the first) beside it name. Whatever loads must be one subvolume per file, mapped from the list's
// subvolumes, and every subvolume imported from the filter's memory must be whole or fail empty.
#include "fuzz/common/FuzzFiles.h"
#include "server/data/GlimFilterInformationFile.h"
#include "server/data/GlimFilterInformationList.h"
#include "server/data/UnstructuredVolumeImporter.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

void CheckSubvolume( const GlimFilterInformationFile& file, int step )
{
    const glim::UnstructuredVolumeImporter volume( &file, step, 0 );
    if ( !volume.succeeded() )
    {
        if ( volume.numberOfNodes() != 0 || volume.values().size() != 0 ) std::abort();
        return;
    }
    const uint64_t nodes = volume.numberOfNodes();
    if ( volume.values().size() != nodes * volume.veclen() || volume.coords().size() != 3 * nodes ) std::abort();
    const unsigned int* c = volume.connections().data();
    for ( uint64_t i = 0; i < volume.connections().size(); i++ )
        if ( c[i] >= nodes ) std::abort();
}

void Check( FilterInformationList& list, int loaded )
{
    if ( loaded < 0 )
    {
        if ( !list.files().empty() ) std::abort();
        return;
    }
    if ( list.files().size() != static_cast<size_t>( loaded ) ) std::abort();
    if ( list.subvolumeMinCoords().size() != list.files().size() ) std::abort();
    for ( int32_t g = 0; g < list.subvolumeCount(); g++ )
    {
        int32_t local = -1;
        if ( list.subvolumeToFile( g, local ) != g || local != 0 ) std::abort();
    }
    for ( const auto& f : list.files() )
    {
        const auto* file = dynamic_cast<const GlimFilterInformationFile*>( f.get() );
        if ( !file || !file->hasFilter() || file->subvolumeCount() != 1 || file->filterParameterValue() != 1 ) std::abort();
    }
    list.loadStep( list.startStep() );
    for ( const auto& f : list.files() )
    {
        CheckSubvolume( static_cast<const GlimFilterInformationFile&>( *f ), list.startStep() );
        list.releaseStep();
    }
    for ( const auto& f : list.files() ) CheckSubvolume( static_cast<const GlimFilterInformationFile&>( *f ), list.endStep() );
}

std::string g_dir;

} // end of namespace

extern "C" int LLVMFuzzerInitialize( int*, char*** )
{
    g_dir = glim_fuzz::ScratchDirectory();
    glim_fuzz::DropFilterLogs();
    const std::string series = "in_dir=" + g_dir + "\nucd_inp=series.inp\nstart_step=1\nend_step=2\n";
    std::ofstream( g_dir + "/a.param" ) << series;
    std::ofstream( g_dir + "/b.param" ) << series << "component=0\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[2];
    glim_fuzz::SplitInput( data, size, parts, 2 );
    const std::string list_path = glim_fuzz::WriteScratchFile( "set.gvl", parts[0] );
    glim_fuzz::WriteScratchFile( "series.inp", parts[1] );

    GlimFilterInformationList list;
    Check( list, list.load( list_path ) );
    GlimFilterInformationList single;
    Check( single, single.load( g_dir + "/a.param" ) );
    return 0;
}
