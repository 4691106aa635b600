#ifndef GLIM_FILTER_AVS_FIELD_FILES_H
#define GLIM_FILTER_AVS_FIELD_FILES_H

#include "filter/model/FilterFile.h"
#include "filter/param/FilterParam.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glim
{
namespace filter
{

// The binary value types of field files. Coordinates and values name the 32-bit integer
// differently ("int" and "integer"); each side knows only its own word.
struct FieldType
{
    enum Kind
    {
        Byte,
        Short,
        Int,
        Float,
        Double
    };
    Kind kind = Float;
    int32_t size = 4;
};

bool CoordinateType( const std::string& data, FieldType& type );
bool ValueType( const std::string& data, FieldType& type );

// Numbers of a text field file, read line by line (tabs and carriage returns count as spaces). A
// read stops at the line where its last number was taken: the next read begins at the next line.
class FieldTextReader
{
public:
    explicit FieldTextReader( std::FILE* file ): m_file( file ) {}
    ~FieldTextReader();

    FieldTextReader( const FieldTextReader& ) = delete;
    FieldTextReader& operator=( const FieldTextReader& ) = delete;

    // False when the file ends before `lines` lines are passed over.
    bool skipLines( int64_t lines );
    // Passes over `offset` numbers, then takes one of every `stride` until n are taken or the file
    // ends; out may be null (the numbers are dropped). The count taken.
    int64_t numbers( int64_t offset, int64_t stride, int64_t n, float* out );

private:
    bool nextLine();

    std::FILE* m_file;
    char* m_line = nullptr;
    size_t m_capacity = 0;
};

// Reads n values of `type`, one of every `stride`, from the current position into floats; the
// bytes between two values are passed over, not read. `block` bounds the values read at once.
// The count of values read whole: fewer than n when the file ends.
int64_t ReadFieldBinary( std::FILE* file, const FieldType& type, int64_t stride, int64_t n, bool swap, int64_t block,
                         float* out );

// A record whose type holds "ascii" names a text file.
bool IsTextRecord( const StepFileRecord& record );
// Opens the record's file at `path` into `file` unless it is open already (a file kept from the step
// before), and in a text file passes over the record's skip lines. False, with the record
// "can not open <path>." and the file closed, when either cannot be done.
bool OpenRecordFile( FilterFile& file, const std::string& path, const StepFileRecord& record );

// Moves `bytes` forward from the current position; false when the move cannot be made.
bool SkipForward( std::FILE* file, int64_t bytes );

} // end of namespace filter
} // end of namespace glim

#endif
