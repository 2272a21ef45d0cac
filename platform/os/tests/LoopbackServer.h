#pragma once
// Test support: a TCP server on the loopback interface, on a port the system
// picks, serving one client on a thread of its own.  Everything the client
// sends is kept (Transcript); a responder sees each piece as it arrives and
// answers with the bytes to send back (or nothing).  Every wait is bounded,
// so a test whose client never comes or never closes still ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vyx::test {

class LoopbackServer {
public:
    using Responder = std::function<std::string(std::string_view piece)>;

    // How long the server waits for its client, and serves it at most.
    static constexpr int kLifetimeMs = 20000;

    explicit LoopbackServer(Responder responder = {}) : m_responder(std::move(responder)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 1) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the server could not be set up.
    std::uint16_t Port() const { return m_port; }

    std::string Transcript() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_transcript;
    }
    // Waits until the transcript satisfies done or the client left, at most timeoutMs.
    bool WaitFor(const std::function<bool(const std::string&)>& done, int timeoutMs) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return done(m_transcript) || m_clientGone; }) &&
               done(m_transcript);
    }
    // Waits until the client closed its end, at most timeoutMs.
    bool WaitForClose(int timeoutMs) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_clientGone; });
    }

private:
    void Serve() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLifetimeMs);
        int client = -1;
        while (!m_stop && client < 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        }
        char buffer[4096];
        while (client >= 0 && !m_stop && std::chrono::steady_clock::now() < end) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            const std::string_view piece(buffer, static_cast<std::size_t>(n));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_transcript.append(piece);
            }
            m_changed.notify_all();
            if (m_responder) {
                const std::string reply = m_responder(piece);
                if (!reply.empty()) (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        if (client >= 0) ::close(client);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clientGone = true;
        }
        m_changed.notify_all();
    }

    Responder m_responder;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_transcript;
    bool m_clientGone = false;
    std::thread m_thread;
};

}  // namespace vyx::test
