#include "server/data/GlimFilterInformationList.h"

#include "filter/model/FilterFile.h"
#include "server/data/DataRoot.h"

#include <fstream>

namespace
{

const char* const ListHeader = "#GLIM FILTER FILES";

bool EndsWithGvl( const std::string& text )
{
    return text.size() >= 3 && text.compare( text.size() - 3, 3, "gvl" ) == 0;
}

} // end of namespace

GlimFilterInformationList::GlimFilterInformationList( DriverMaker maker ): m_maker( std::move( maker ) )
{
    // The files a parameter file names are outside input just as the paths of a request are.
    glim::filter::FilterFile::SetOpenGate( &DataRoot::Contains );
}

GlimFilterInformationList::~GlimFilterInformationList()
{
    // The files hold the results; the loaders hold nothing.
    m_files.clear();
    m_loaders.clear();
}

std::unique_ptr<FilterInformationList> GlimFilterInformationList::Make()
{
    return std::unique_ptr<FilterInformationList>( new GlimFilterInformationList() );
}

int GlimFilterInformationList::convert( const std::string& path )
{
    std::unique_ptr<GlimFilterInformationFile> loader( new GlimFilterInformationFile( m_maker ) );
    loader->setOutputList( &m_files );
    const int result = loader->load( path );
    m_loaders.push_back( std::move( loader ) );
    return result;
}

int GlimFilterInformationList::load( const std::string& path )
{
    this->clear();
    m_loaders.clear();
    if ( path.size() < 4 || !DataRoot::IsServableFile( path ) ) return -1;

    if ( !EndsWithGvl( path ) )
    {
        if ( this->convert( path ) < 0 )
        {
            m_files.clear();
            return -1;
        }
    }
    else
    {
        std::ifstream in( path );
        std::string line;
        if ( !in || !ReadListLine( in, line ) || line != ListHeader ) return -1;
        const std::string directory = ListDirectory( path );
        while ( ReadListLine( in, line ) )
        {
            if ( line.size() < 4 ) continue;
            const std::string entry = ListEntry( directory, line );
            // A parameter file that fails to convert adds no files; the others are served.
            if ( !entry.empty() ) this->convert( entry );
        }
    }
    this->mergeTotals();
    return static_cast<int>( m_files.size() );
}

bool GlimFilterInformationList::anyFilterMode() const
{
    for ( const auto& file : m_files )
        if ( file->hasFilter() ) return true;
    return false;
}
