#pragma once
// A TCP stream client over POSIX sockets, for the instruments on the bench
// that the software talks to by text lines (the external signal generator).
// Every wait is bounded: connect, send and receive each take a time-out in
// milliseconds, so a peer that stops answering cannot hold the caller.
// Sending never raises SIGPIPE; a peer that went away shows as an error.
//
// Results are 0 or an error number (errno values): ETIMEDOUT when a wait ran
// out, EINVAL for an address that is not dotted IPv4, ENOTCONN when no socket
// is open or connected, ECONNRESET when the peer closed the connection.
// One thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vyx::os {

class TcpClient {
public:
    // Longest wait of Close for the peer to end its side of the stream.
    static constexpr int kCloseLingerMs = 200;

    TcpClient() = default;
    ~TcpClient();  // closes the socket
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Creates the stream socket (an open one is closed first).
    int Open();
    // Connects the open socket to ipv4 ("a.b.c.d"), port.
    int Connect(const std::string& ipv4, std::uint16_t port, int timeoutMs);
    // Sends all size bytes of data (several system calls when the socket
    // takes them piecewise).
    int Send(const void* data, std::size_t size, int timeoutMs);
    // Waits until data arrive, then takes what is there, up to capacity
    // bytes, into buffer; received: the byte count (0 on an error).
    int Receive(void* buffer, std::size_t capacity, int timeoutMs, std::size_t& received);
    // Ends the connection so that the peer gets everything sent before it:
    // our side of the stream is ended first and what the peer still sends is
    // read and dropped until it ends its side, at most kCloseLingerMs.
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    bool IsConnected() const { return m_connected; }

private:
    // Waits for events (poll flags) on the socket; 0, ETIMEDOUT or the error.
    int Wait(short events, int timeoutMs);

    int m_fd = -1;
    bool m_connected = false;
};

}  // namespace vyx::os
