#include "core/dicom/Tag.h"

#include "core/dicom/VR.h"

#include <utility>

namespace qiv
{
namespace dcm
{

Tag::Tag( uint16_t group, uint16_t element, int32_t vr, std::string name ):
    m_group( group ), m_element( element ), m_vr( vr ), m_name( std::move( name ) )
{
}

Tag::~Tag() = default;

const Tag PixelDataTag( 0x7FE0, 0x0010, vr::OW, "" );

} // end of namespace dcm
} // end of namespace qiv
