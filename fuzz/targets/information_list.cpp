// "#GLIM GVI FILES" lists: the first part of the input is the list, the next three are the ".gvi"
// files a.gvi, b.gvi and c.gvi beside it. Whatever loads must map every global subvolume to a file
// and a local index inside it, and keep one corner pair and one component range per entry.
#include "fuzz/common/FuzzFiles.h"
#include "server/data/FilterInformationList.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void Check( const FilterInformationList& list, int loaded )
{
    if ( loaded < 0 )
    {
        if ( !list.files().empty() ) std::abort();
        return;
    }
    if ( list.files().size() != static_cast<size_t>( loaded ) ) std::abort();
    uint64_t subvolumes = 0;
    for ( const auto& file : list.files() ) subvolumes += static_cast<uint64_t>( file->subvolumeCount() );
    if ( list.subvolumeMinCoords().size() != subvolumes || list.subvolumeMaxCoords().size() != subvolumes )
        std::abort();
    if ( list.componentRanges().size() != static_cast<size_t>( list.componentCount() ) ) std::abort();
    for ( int32_t g = -1; g <= list.subvolumeCount(); g++ )
    {
        int32_t local = -1;
        const int index = list.subvolumeToFile( g, local );
        if ( g < 0 || g == list.subvolumeCount() )
        {
            if ( index != -1 ) std::abort();
            continue;
        }
        if ( index < 0 || static_cast<size_t>( index ) >= list.files().size() ) std::abort();
        if ( local < 0 || local >= list.files()[index]->subvolumeCount() ) std::abort();
    }
}

} // end of namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
    std::string parts[4];
    glim_fuzz::SplitInput( data, size, parts, 4 );
    const std::string listPath = glim_fuzz::WriteScratchFile( "set.gvl", parts[0] );
    const std::string first = glim_fuzz::WriteScratchFile( "a.gvi", parts[1] );
    glim_fuzz::WriteScratchFile( "b.gvi", parts[2] );
    glim_fuzz::WriteScratchFile( "c.gvi", parts[3] );

    FilterInformationList list;
    Check( list, list.load( listPath ) );
    list.clampSteps( 1, 3 );
    FilterInformationList single;
    Check( single, single.load( first ) );
    return 0;
}
