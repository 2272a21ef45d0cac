#pragma once
// A byte buffer for the bulk file reads of the bench tools (the playback
// buffers, the disk read test).  A buffer of one huge page or more is
// aligned to huge pages and asks the kernel for them: with 4 KiB pages the
// reads into two 8 MiB buffers in turn spend much of their time on TLB
// misses, and the reads are what limits the playback.  Its contents are not
// cleared.
#include <cstddef>
#include <memory>

namespace vyx::fpgabench {

class TransferBuffer {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit TransferBuffer(std::size_t bytes);

    unsigned char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    struct Free {
        void operator()(unsigned char* p) const;
    };
    std::unique_ptr<unsigned char, Free> m_bytes;
    std::size_t m_size;
};

}  // namespace vyx::fpgabench
