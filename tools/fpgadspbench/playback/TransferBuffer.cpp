#include "tools/fpgadspbench/playback/TransferBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace vyx::fpgabench {

namespace {
constexpr std::size_t kTransferHugePageBytes = std::size_t{2} << 20;
}  // namespace

void TransferBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

TransferBuffer::TransferBuffer(std::size_t bytes) : m_size(bytes) {
    void* p = nullptr;
    if (bytes >= kTransferHugePageBytes) {
        // aligned_alloc wants a whole number of alignments.
        const std::size_t rounded = (bytes + kTransferHugePageBytes - 1) / kTransferHugePageBytes * kTransferHugePageBytes;
        p = std::aligned_alloc(kTransferHugePageBytes, rounded);
        // Only advice: without huge pages the buffer works the same.
        if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (p == nullptr) throw std::bad_alloc();
    m_bytes.reset(static_cast<unsigned char*>(p));
}

}  // namespace vyx::fpgabench
