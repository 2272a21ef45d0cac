/*
 * Wraps a POSIX descriptor with single ownership and transfers that either complete in full or
 * report false. The open functions put the descriptor into an object, with -1 marking one that
 * owns nothing; moves hand it on and the destructor closes it. Reads take explicit offsets, while
 * writes follow one another at the descriptor's own position.
 */
#include "sigcore/infra/BinaryFile.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DSPL::Detail {

namespace {
// Larger transfers go in pieces of 1 GiB, which every read and write takes.
constexpr std::uint64_t CHUNK_BYTES = std::uint64_t{1} << 30;
}  // namespace

BinaryFile BinaryFile::OpenForReading(const char* path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the fstat check
    // below then turns it away.
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0) return BinaryFile(-1, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return BinaryFile(-1, 0);
    }
    return BinaryFile(fd, static_cast<std::uint64_t>(st.st_size));
}

BinaryFile BinaryFile::OpenForWriting(const char* path) {
    const int fd = path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
    return BinaryFile(fd < 0 ? -1 : fd, 0);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept : m_fd(other.m_fd), m_size(other.m_size) {
    other.m_fd = -1;
    other.m_size = 0;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far would leak otherwise. The self-assignment test keeps this
        // from closing the very one being moved.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        m_size = other.m_size;
        other.m_fd = -1;
        other.m_size = 0;
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool BinaryFile::ReadAt(std::uint64_t offset, void* data, std::uint64_t bytes) const {
    auto* p = static_cast<unsigned char*>(data);
    while (bytes > 0) {
        const std::size_t chunk = static_cast<std::size_t>(bytes > CHUNK_BYTES ? CHUNK_BYTES : bytes);
        const ssize_t n = ::pread(m_fd, p, chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // 0 means the file ended early. Bytes read before that are already in data, so its
        // contents count only when true is returned.
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::uint64_t>(n);
    }
    return true;
}

bool BinaryFile::WriteAll(const void* data, std::uint64_t bytes) const {
    const auto* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const std::size_t chunk = static_cast<std::size_t>(bytes > CHUNK_BYTES ? CHUNK_BYTES : bytes);
        const ssize_t n = ::write(m_fd, p, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace DSPL::Detail
