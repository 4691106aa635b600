#include "core/xml/TagBase.h"

#include "core/xml/XMLElement.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qiv
{

namespace qivml
{

TagBase::TagBase( const std::string& name ): m_name( name ), m_node( nullptr ) {}

TagBase::~TagBase() {}

const std::string& TagBase::name() const
{
    return m_name;
}

TiXmlNode* TagBase::node() const
{
    return m_node;
}

bool TagBase::isExisted( const TiXmlNode* parent ) const
{
    return parent && parent->FirstChild( m_name.c_str() );
}

bool TagBase::findNode( const TiXmlNode* parent )
{
    // The document belongs to the caller, who reads through the tag and then writes beneath it.
    m_node = parent ? const_cast<TiXmlNode*>( parent->FirstChild( m_name.c_str() ) ) : nullptr;
    return m_node != nullptr;
}

bool TagBase::appendNode( TiXmlNode* parent, const TiXmlNode& element )
{
    m_node = parent ? parent->InsertEndChild( element ) : nullptr;
    return m_node != nullptr;
}

const TiXmlElement* TagBase::element() const
{
    return m_node ? m_node->ToElement() : nullptr;
}

bool TagBase::readText( const std::string& attribute, bool* has, std::string* value ) const
{
    const std::string text = XMLElement::AttributeValue( this->element(), attribute );
    if ( text.empty() ) return false;
    *has = true;
    *value = text;
    return true;
}

bool TagBase::readCount( const std::string& attribute, bool* has, uint64_t* value ) const
{
    const std::string text = XMLElement::AttributeValue( this->element(), attribute );
    if ( text.empty() ) return false;
    // A decimal integer as atoi reads it, sign-extended: a negative count becomes a huge one, which
    // the readers reject. Texts beyond 64 bits saturate instead of being undefined.
    const long long number = std::strtoll( text.c_str(), nullptr, 10 );
    *has = true;
    *value = static_cast<uint64_t>( static_cast<int64_t>( number ) );
    return true;
}

bool TagBase::readReal( const std::string& attribute, bool* has, double* value ) const
{
    const std::string text = XMLElement::AttributeValue( this->element(), attribute );
    if ( text.empty() ) return false;
    *has = true;
    *value = std::atof( text.c_str() );
    return true;
}

bool TagBase::readReal( const std::string& attribute, bool* has, float* value ) const
{
    double real = 0.0;
    bool present = false;
    if ( !this->readReal( attribute, &present, &real ) ) return false;
    *has = true;
    // Beyond the float range the narrowing would be undefined: give the infinity it rounds to.
    if ( real > FLT_MAX ) *value = HUGE_VALF;
    else if ( real < -FLT_MAX ) *value = -HUGE_VALF;
    else *value = static_cast<float>( real );
    return true;
}

} // end of namespace qivml

} // end of namespace qiv
