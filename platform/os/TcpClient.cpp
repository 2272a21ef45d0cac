#include "platform/os/TcpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyx::os {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left of a wait that started at start; never below 0.
int Remaining(Clock::time_point start, int timeoutMs) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
}

}  // namespace

TcpClient::~TcpClient() { Close(); }

void TcpClient::Close() {
    if (m_fd >= 0 && m_connected) {
        // A close with input left unread resets the connection, and a reset
        // lets the peer drop what we sent last before it read it.  So: our
        // end of the stream first, then what the peer still sends taken and
        // dropped until it ends its side (at most kCloseLingerMs).
        ::shutdown(m_fd, SHUT_WR);
        const Clock::time_point start = Clock::now();
        char scratch[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, scratch, sizeof scratch, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || Wait(POLLIN, Remaining(start, kCloseLingerMs)) != 0) break;
        }
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_connected = false;
}

int TcpClient::Open() {
    Close();
    // Non-blocking throughout: every wait goes through poll with its time-out.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    m_fd = fd;
    return 0;
}

int TcpClient::Wait(short events, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        pollfd p{m_fd, events, 0};
        const int n = ::poll(&p, 1, Remaining(start, timeoutMs));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ETIMEDOUT;
        return 0;  // ready, or an error/hang-up the next call reports
    }
}

int TcpClient::Connect(const std::string& ipv4, std::uint16_t port, int timeoutMs) {
    if (m_fd < 0) return ENOTCONN;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) return EINVAL;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        m_connected = true;
        return 0;
    }
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    if (const int rc = Wait(POLLOUT, timeoutMs)) return rc;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
    m_connected = true;
    return 0;
}

int TcpClient::Send(const void* data, std::size_t size, int timeoutMs) {
    if (m_fd < 0 || !m_connected) return ENOTCONN;
    const Clock::time_point start = Clock::now();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n >= 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (const int rc = Wait(POLLOUT, Remaining(start, timeoutMs))) return rc;
    }
    return 0;
}

int TcpClient::Receive(void* buffer, std::size_t capacity, int timeoutMs, std::size_t& received) {
    received = 0;
    if (m_fd < 0 || !m_connected) return ENOTCONN;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, capacity, 0);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return 0;
        }
        if (n == 0) return capacity == 0 ? 0 : ECONNRESET;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (const int rc = Wait(POLLIN, Remaining(start, timeoutMs))) return rc;
    }
}

}  // namespace vyx::os
