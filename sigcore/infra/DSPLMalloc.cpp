/*
 * Each typed function passes its element size to AllocateAligned and casts the result, which keeps
 * the limits and the alignment in one place. Blocks come uninitialised from posix_memalign, and
 * Delete returns them with the matching free.
 */
#include "sigcore/infra/DSPLMalloc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace DSPL {

void* DSPLMalloc::AllocateAligned(int n, int elementSize) {
    // As unsigned, -1 becomes 4294967295, so the single upper-limit test also refuses negative
    // counts.
    const unsigned int count = static_cast<unsigned int>(n);
    if (count > MAX_ELEMENTS || count == 0 || elementSize <= 0) return nullptr;
    // On a 32-bit platform the byte count could exceed the size type.
    if (static_cast<std::size_t>(count) > SIZE_MAX / static_cast<std::size_t>(elementSize)) return nullptr;
    // Only the start address is aligned: three doubles request 24 bytes, not 64.
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize);
    void* p = nullptr;
    // Failure is reported by the return value, and p is not relied on in that case.
    if (posix_memalign(&p, ALIGNMENT_BYTES, bytes) != 0) return nullptr;
    return p;
}

unsigned char* DSPLMalloc::MallocBit(int n) { return static_cast<unsigned char*>(AllocateAligned(n, 1)); }
unsigned char* DSPLMalloc::MallocUInt8(int n) { return static_cast<unsigned char*>(AllocateAligned(n, 1)); }
char* DSPLMalloc::MallocByte(int n) { return static_cast<char*>(AllocateAligned(n, 1)); }
short* DSPLMalloc::MallocInt16(int n) { return static_cast<short*>(AllocateAligned(n, sizeof(short))); }
int* DSPLMalloc::MallocInt32(int n) { return static_cast<int*>(AllocateAligned(n, sizeof(int))); }
float* DSPLMalloc::MallocReal32(int n) { return static_cast<float*>(AllocateAligned(n, sizeof(float))); }
double* DSPLMalloc::MallocReal64(int n) { return static_cast<double*>(AllocateAligned(n, sizeof(double))); }
Cplx32* DSPLMalloc::MallocCplx32(int n) { return static_cast<Cplx32*>(AllocateAligned(n, sizeof(Cplx32))); }
Cplx64* DSPLMalloc::MallocCplx64(int n) { return static_cast<Cplx64*>(AllocateAligned(n, sizeof(Cplx64))); }

void DSPLMalloc::Delete(void* p) { std::free(p); }

void DSPLMalloc::MallocErrorDump(int n, int elementSize, const char* text) {
    // The product is formed in double because a large request, such as 2000000000 x 8, would
    // overflow int.
    std::printf("DSPLMalloc: System tried to allocate %i items x %d bytes each = %.0lf bytes\n", n, elementSize,
                static_cast<double>(n) * static_cast<double>(elementSize));
    if (text) std::printf("%s \n", text);
    std::fflush(stdout);
}

}  // namespace DSPL
