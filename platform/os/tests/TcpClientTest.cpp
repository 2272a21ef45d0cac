#include "platform/os/TcpClient.h"

#include "platform/os/tests/LoopbackServer.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A listening socket of the test's own thread: it reads only when the test
// says, so what the peer's kernel holds for it at a given moment is fixed.
class PassivePeer {
public:
    PassivePeer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(m_listen, 1) == 0 && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~PassivePeer() {
        if (m_peer >= 0) ::close(m_peer);
        if (m_listen >= 0) ::close(m_listen);
    }
    std::uint16_t Port() const { return m_port; }
    bool Accept() {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        m_peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_peer >= 0;
    }
    bool Send(const std::string& text) {
        return ::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // Everything up to the client's end of the stream (empty on a reset).
    std::string ReadToEnd() {
        std::string all;
        char buffer[256];
        for (;;) {
            pollfd p{m_peer, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) return all;
            const ssize_t n = ::recv(m_peer, buffer, sizeof buffer, 0);
            if (n < 0) return "reset after [" + all + "]";
            if (n == 0) return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_listen = -1;
    int m_peer = -1;
    std::uint16_t m_port = 0;
};

// A peer that said more than the client read: closing with its bytes unread
// must not reset the connection, which would throw away the client's last
// command before the peer read it (a generator left with its output on).
TEST(TcpClient, CloseWithUnreadInputStillDeliversWhatWasSent) {
    PassivePeer peer;
    ASSERT_NE(peer.Port(), 0);
    TcpClient client;
    ASSERT_EQ(client.Open(), 0);
    ASSERT_EQ(client.Connect("127.0.0.1", peer.Port(), 2000), 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send("1\n+0,\"No error\"\n"));
    char first = 0;
    std::size_t n = 0;
    ASSERT_EQ(client.Receive(&first, 1, 2000, n), 0);
    ASSERT_EQ(n, 1u);
    const std::string last = ":OUTPut:STATe 0\r\n";
    ASSERT_EQ(client.Send(last.data(), last.size(), 2000), 0);
    client.Close();
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(peer.ReadToEnd(), last);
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
