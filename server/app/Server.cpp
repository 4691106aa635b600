/*
 * Decides which file a viewer's or the command line's input names stand for and loads it into a
 * new list. A filter file takes precedence over the input name, and both branches leave a path in
 * m_path even when no list results, so a caller can name what was not found.
 */
#include "server/app/Server.h"

#include "server/app/Argument.h"
#include "server/data/DataRoot.h"
#include "server/data/FilterInformationList.h"

#include <iostream>

namespace
{

// Compares exactly three characters, so the suffix must have that length.
bool EndsWith( const std::string& text, const char* suffix )
{
    return text.size() >= 3 && text.compare( text.size() - 3, 3, suffix ) == 0;
}

} // end of namespace

Server::Server( const Argument* argument, FilterListMaker filter_list_maker ):
    m_argument( argument ), m_filter_list_maker( filter_list_maker ), m_filter_mode( false )
{
}

Server::~Server() {}

std::unique_ptr<FilterInformationList> Server::load()
{
    std::unique_ptr<FilterInformationList> list;
    if ( !m_argument ) return list;

    // Reset because one Server may load many times, and the mode of the last load must not linger.
    m_filter_mode = false;
    std::string p;
    std::string q;
    const std::string& filter = m_argument->filterFile();
    const std::string& name = m_argument->inputName();
    if ( !filter.empty() )
    {
        p = filter;
        m_filter_mode = true;
        if ( DataRoot::IsServableFile( p ) )
        {
            if ( m_filter_list_maker )
            {
                list = m_filter_list_maker();
                list->load( p );
            }
            else
            {
                std::cerr << "Error: filter parameter files cannot be read by this build." << std::endl;
            }
        }
    }
    else if ( !name.empty() )
    {
        if ( EndsWith( name, "gvl" ) || EndsWith( name, "gvi" ) )
        {
            p = name;
            // Drops the dot and the extension: "run.gvl" gives the prefix "run".
            q = name.size() > 3 ? name.substr( 0, name.size() - 4 ) : name;
        }
        else
        {
            q = name;
            // A candidate outside the data root counts as missing, so it never hides one inside.
            if ( DataRoot::IsServableFile( name + ".gvl" ) )
                p = name + ".gvl";
            else if ( DataRoot::IsServableFile( name + ".gvi" ) )
                p = name + ".gvi";
        }
        if ( !p.empty() )
        {
            list.reset( new FilterInformationList() );
            list->load( p );
        }
    }
    // Set even if nothing was loaded.
    m_path = m_filter_mode ? p : q;
    return list;
}
