#ifndef GLIM_TESTS_SERVER_TRANSFER_TRANSFER_SERVER_FIXTURE_H
#define GLIM_TESTS_SERVER_TRANSFER_TRANSFER_SERVER_FIXTURE_H

#include "LoopbackClient.h"

#include "server/transfer/ParticleTransferServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A message of the given total size that declares declared as its size: the protocol word, two
// bytes, the size, the kind and filler bytes that differ from position to position.
inline std::string Message( int32_t size, int32_t kind = -1, int32_t declared = INT_MIN )
{
    if ( declared == INT_MIN ) declared = size;
    std::string m = "VQMP /1.0";
    m += std::string( "\x01\x02", 2 );
    m.append( reinterpret_cast<const char*>( &declared ), 4 );
    m.append( reinterpret_cast<const char*>( &kind ), 4 );
    for ( int i = 19; i < size; i++ )
    {
        m += static_cast<char>( i * 7 );
    }
    m.resize( size < 15 ? 15 : size );
    return m;
}

inline std::string Text( const std::vector<uint8_t>& bytes )
{
    return std::string( bytes.begin(), bytes.end() );
}

class ParticleTransferServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv( "GLIM_LISTEN_ADDRESS" );
        m_server.setStallMilliseconds( 300 );
        ASSERT_EQ( 0, m_server.init( 0 ) );
        ASSERT_NE( 0, m_server.port() );
    }

    // A viewer that connects, is accepted, sends one message and gets a reply.
    void expectServed( LoopbackClient& viewer )
    {
        ASSERT_TRUE( viewer.connected() );
        ASSERT_EQ( 0, m_server.accept() );
        const std::string request = Message( 31, 0 );
        ASSERT_TRUE( viewer.send( request ) );
        std::vector<uint8_t> got;
        ASSERT_EQ( 0, m_server.receiveMessage( got ) );
        EXPECT_EQ( request, Text( got ) );
        const std::string reply = "VQMP /1.0 130 OK\r\n";
        const ParticleTransferServer::Chunk chunk = { reply.data(), reply.size() };
        ASSERT_EQ( 0, m_server.sendChunks( &chunk, 1 ) );
        std::string back;
        ASSERT_TRUE( viewer.read( reply.size(), back ) );
        EXPECT_EQ( reply, back );
        m_server.closeClient();
    }

    ParticleTransferServer m_server;
};


#endif
