#ifndef QIV_XML_IMPORTER_BASE_H
#define QIV_XML_IMPORTER_BASE_H

namespace glim
{
class ObjectBase;
} // end of namespace glim

namespace qiv
{

class FileFormatBase;

// Base of the importers that turn a file-format object into a data object. An importer returns its
// own object type from exec (a covariant override), or null when the import fails.
class ImporterBase
{
public:
    ImporterBase();
    virtual const char* className() const;
    virtual ~ImporterBase();
    virtual glim::ObjectBase* exec( const FileFormatBase& file_format ) = 0;

    bool succeeded() const;

protected:
    bool m_is_success;
};

} // end of namespace qiv

#endif
