#include "core/dicom/VR.h"

namespace qiv
{
namespace dcm
{

VR::VR(): VR( vr::None, encoding::Implicit, element_type::String ) {}

VR::VR( int32_t number, int32_t encoding, int32_t element_type ):
    m_number( number ), m_encoding( encoding ), m_element_type( element_type ), m_reserved( 0 )
{
}

VR::~VR() = default;

} // end of namespace dcm
} // end of namespace qiv
