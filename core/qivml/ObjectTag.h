#ifndef QIV_QIVML_OBJECT_TAG_H
#define QIV_QIVML_OBJECT_TAG_H

#include "core/numeric/Vector3.h"
#include "core/qivml/ElementTag.h"

#include <string>

namespace qiv
{

namespace qivml
{

// Element of a data object: its type word and two optional boxes (external and object coordinates),
// each given as the six numbers min x, min y, min z, max x, max y, max z.
class ObjectTag : public ElementTag
{
public:
    ObjectTag();
    virtual ~ObjectTag();

    bool read( const TiXmlNode* parent ) override;
    bool write( TiXmlNode* parent ) override;

    bool hasType() const { return m_has_type; }
    const std::string& type() const { return m_type; }
    void setType( const std::string& type );

    bool hasExternalCoord() const { return m_has_external_coord; }
    const Vector3f& externalMinCoord() const { return m_external_min_coord; }
    const Vector3f& externalMaxCoord() const { return m_external_max_coord; }
    void setExternalCoord( const Vector3f& min_coord, const Vector3f& max_coord );

    bool hasObjectCoord() const { return m_has_object_coord; }
    const Vector3f& objectMinCoord() const { return m_object_min_coord; }
    const Vector3f& objectMaxCoord() const { return m_object_max_coord; }
    void setObjectCoord( const Vector3f& min_coord, const Vector3f& max_coord );

private:
    bool readBox( const std::string& attribute, bool* has, Vector3f* min_coord, Vector3f* max_coord );

    bool m_has_type;
    std::string m_type;
    bool m_has_external_coord;
    Vector3f m_external_min_coord;
    Vector3f m_external_max_coord;
    bool m_has_object_coord;
    Vector3f m_object_min_coord;
    Vector3f m_object_max_coord;
};

} // end of namespace qivml

} // end of namespace qiv

#endif
