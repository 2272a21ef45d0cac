#include "platform/os/TcpClient.h"

#include "platform/os/tests/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using vyx::os::TcpClient;
using vyx::test::LoopbackServer;

TEST(TcpClient, SendsAndReceivesOverLoopback) {
    LoopbackServer server([](std::string_view piece) { return "echo:" + std::string(piece); });
    ASSERT_NE(server.Port(), 0);
    TcpClient client;
    ASSERT_EQ(client.Open(), 0);
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 2000), 0);
    EXPECT_TRUE(client.IsConnected());
    const std::string text = "hello\r\n";
    ASSERT_EQ(client.Send(text.data(), text.size(), 2000), 0);
    std::string reply;
    char buffer[64];
    while (reply.size() < 12) {
        std::size_t n = 0;
        ASSERT_EQ(client.Receive(buffer, sizeof buffer, 2000, n), 0);
        reply.append(buffer, n);
    }
    EXPECT_EQ(reply, "echo:hello\r\n");
    EXPECT_EQ(server.Transcript(), text);
}

TEST(TcpClient, ReceiveEndsAfterItsTimeOutWhenThePeerIsSilent) {
    LoopbackServer server;
    TcpClient client;
    ASSERT_EQ(client.Open(), 0);
    ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 2000), 0);
    char buffer[8];
    std::size_t n = 99;
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 30, n), ETIMEDOUT);
    EXPECT_EQ(n, 0u);
}

TEST(TcpClient, ClosedPeerAndRefusedConnectAreErrors) {
    std::uint16_t port = 0;
    {
        LoopbackServer server([](std::string_view) { return std::string(); });
        port = server.Port();
        TcpClient client;
        ASSERT_EQ(client.Open(), 0);
        ASSERT_EQ(client.Connect("127.0.0.1", port, 2000), 0);
        ASSERT_EQ(client.Send("x", 1, 2000), 0);
        ASSERT_TRUE(server.WaitFor([](const std::string& t) { return t == "x"; }, 5000));
        client.Close();
        EXPECT_TRUE(server.WaitForClose(5000));
    }
    // The server is gone: nothing listens on its port any more.
    TcpClient late;
    ASSERT_EQ(late.Open(), 0);
    EXPECT_EQ(late.Connect("127.0.0.1", port, 2000), ECONNREFUSED);
    EXPECT_FALSE(late.IsConnected());
    EXPECT_EQ(late.Send("x", 1, 100), ENOTCONN);
}

TEST(TcpClient, PeerThatHangsUpEndsTheReceive) {
    TcpClient client;
    {
        // The server goes away with the connection it holds.
        LoopbackServer server;
        ASSERT_EQ(client.Open(), 0);
        ASSERT_EQ(client.Connect("127.0.0.1", server.Port(), 2000), 0);
    }
    char buffer[8];
    std::size_t n = 0;
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, 2000, n), ECONNRESET);
}

TEST(TcpClient, RefusesWhatIsNotADottedAddress) {
    TcpClient client;
    EXPECT_EQ(client.Connect("127.0.0.1", 5025, 100), ENOTCONN) << "no socket yet";
    ASSERT_EQ(client.Open(), 0);
    for (const char* address : {"", "localhost", "127.0.0", "256.1.1.1", "::1"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(client.Connect(address, 5025, 100), EINVAL);
    }
}

}  // namespace
