#ifndef GLIM_FILTER_DIVISION_SUBVOLUME_FILE_SET_H
#define GLIM_FILTER_DIVISION_SUBVOLUME_FILE_SET_H

#include <cstdio>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// The files of one written data set, all in one output directory. Every file is written to a
// temporary beside it (created afresh, so no existing file or link is followed) and only commit
// gives the files their names, the information files last: a data set that failed half-way is
// never there to be read. What is not committed is removed when the set is discarded or destroyed.
//
// Files are named by their leaf name alone; a name that would reach out of the directory is
// refused.
class SubvolumeFileSet
{
public:
    explicit SubvolumeFileSet( std::string directory ): m_directory( std::move( directory ) ) {}
    ~SubvolumeFileSet() { this->discard(); }

    SubvolumeFileSet( const SubvolumeFileSet& ) = delete;
    SubvolumeFileSet& operator=( const SubvolumeFileSet& ) = delete;

    // The path the file gets on commit.
    std::string path( const std::string& leaf ) const { return m_directory + "/" + leaf; }
    // Opens the file for writing from its start or, when append is set, for appending to what this
    // set wrote to it before. Null with the level-0 record "can not open %s.\n".
    std::FILE* open( const std::string& leaf, bool append );
    // Writes count items; false with the record "can not write %s.\n".
    bool write( std::FILE* file, const void* data, size_t size, size_t count, const std::string& leaf );
    // Closes the file; false (with the record) when what was written did not reach it.
    bool close( std::FILE* file, const std::string& leaf );

    // Opens what this set wrote to the file for reading; null with the record "can not open %s.\n".
    std::FILE* read( const std::string& leaf );
    // A scratch file: removed now rather than named on commit.
    void remove( const std::string& leaf );

    // Renames every temporary to its name, those ending in ".gvi" last. On a failure the record
    // names it and every file of the set is removed, renamed ones too.
    bool commit();
    // Removes every temporary that was not committed.
    void discard();

    bool empty() const { return m_files.empty(); }

private:
    struct Entry
    {
        std::string leaf;
        std::string temporary;
    };

    const Entry* find( const std::string& leaf ) const;
    static bool plainLeaf( const std::string& leaf );

    std::string m_directory;
    std::vector<Entry> m_files;
};

} // end of namespace filter
} // end of namespace glim

#endif
