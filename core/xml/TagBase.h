#ifndef QIV_XML_TAG_BASE_H
#define QIV_XML_TAG_BASE_H

#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace qiv
{

namespace qivml
{

// Base of every QIVML element class: finds its element under a parent when reading and appends a new
// one when writing. The document owns the nodes; a tag only points at the one it last found or added.
class TagBase
{
public:
    explicit TagBase( const std::string& name );
    virtual ~TagBase();

    virtual bool read( const TiXmlNode* parent ) = 0;
    virtual bool write( TiXmlNode* parent ) = 0;

    const std::string& name() const;
    TiXmlNode* node() const;

    // Whether the parent has a child of this tag's name; reports nothing and keeps the node.
    bool isExisted( const TiXmlNode* parent ) const;

protected:
    // First child of the parent named like the tag (elements, texts and comments alike, by their
    // value); the node becomes null when there is none. No message: the derived read reports.
    bool findNode( const TiXmlNode* parent );

    // Appends a copy of the element as the last child; the node becomes the copy (null on failure).
    bool appendNode( TiXmlNode* parent, const TiXmlNode& element );

    // The found node as an element, null when it is not one (its attributes then read as absent).
    const TiXmlElement* element() const;

    // An attribute whose text is empty counts as absent: flag and value stay as they were.
    bool readText( const std::string& attribute, bool* has, std::string* value ) const;
    bool readCount( const std::string& attribute, bool* has, uint64_t* value ) const;
    bool readReal( const std::string& attribute, bool* has, double* value ) const;
    bool readReal( const std::string& attribute, bool* has, float* value ) const;

    std::string m_name;
    TiXmlNode* m_node;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
