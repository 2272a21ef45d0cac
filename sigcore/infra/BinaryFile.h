#pragma once
// Internal helper of SigCore's binary file formats (not meant for callers):
// one owned descriptor with the exact-length reads and writes that the vector
// file, the IQ file readers and the moving average's history share.
//
// Readers open regular files only (a folder, a pipe or a device cannot hold
// a recording) and learn the size once, so that every count, offset and
// length taken from a file can be checked against what the file holds
// before anything is allocated or read.  Nothing here throws: each format
// raises its own errors, so that a report names the module of the format.
#include <cstdint>

namespace DSPL::Detail {

class BinaryFile {
public:
    // A regular file opened for reading; a null path, a refused open or
    // anything but a regular file gives a file that is not open.
    static BinaryFile OpenForReading(const char* path);
    // Created or truncated for writing; not open when the open is refused.
    static BinaryFile OpenForWriting(const char* path);

    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Bytes in the file when it was opened for reading (0 for writing).
    std::uint64_t Size() const { return m_size; }
    // True when bytes bytes from offset lie inside the file, computed
    // without overflow.
    bool Holds(std::uint64_t offset, std::uint64_t bytes) const {
        return offset <= m_size && bytes <= m_size - offset;
    }

    // Exactly bytes bytes from the byte offset into data, whatever the
    // current position; false on an error or an early end of the file.
    bool ReadAt(std::uint64_t offset, void* data, std::uint64_t bytes) const;
    // All bytes at the current position, resuming after partial writes and
    // interruptions; false on an error.
    bool WriteAll(const void* data, std::uint64_t bytes) const;

private:
    BinaryFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    int m_fd = -1;
    std::uint64_t m_size = 0;
};

}  // namespace DSPL::Detail
