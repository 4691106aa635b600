#ifndef GLIM_TESTS_CELL_TEST_VOLUME_H
#define GLIM_TESTS_CELL_TEST_VOLUME_H

#include "server/cell/CellBase.h"
#include "server/object/UnstructuredVolumeObject.h"

#include <vector>

namespace glim_test
{

// Fills a volume from plain lists; values are component-major (veclen x nodes entries).
template <typename T>
void MakeVolume( glim::UnstructuredVolumeObject& v, glim::VolumeObjectBase::CellType type, const std::vector<float>& coords,
                 const std::vector<unsigned int>& connections, const std::vector<T>& values, uint64_t veclen = 1 )
{
    const uint64_t nnodes = coords.size() / 3;
    qiv::AnyValueArray a;
    T* p = static_cast<T*>( a.allocate<T>( values.size() ) );
    for ( size_t i = 0; i < values.size(); ++i ) p[i] = values[i];
    v.setVeclen( veclen );
    v.setNumberOfNodes( nnodes );
    v.setNumberOfCells( connections.size() / glim::UnstructuredVolumeObject::NumberOfCellNodes( type ) );
    v.setCellType( type );
    v.setCoords( qiv::ValueArray<float>( coords ) );
    v.setConnections( qiv::ValueArray<unsigned int>( connections ) );
    v.setValues( a );
}

// Restores the process-wide generator of one value type after a test that needs it fresh.
template <typename T>
class FreshGenerator
{
public:
    FreshGenerator(): m_saved( glim::CellBase<T>::RandomGenerator() ) { glim::CellBase<T>::RandomGenerator() = glim::Xorshift128(); }
    ~FreshGenerator() { glim::CellBase<T>::RandomGenerator() = m_saved; }

private:
    glim::Xorshift128 m_saved;
};

} // namespace glim_test

#endif
