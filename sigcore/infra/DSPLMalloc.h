#pragma once
// Allocation policy of all sample memory: 64-byte-aligned blocks of at most
// 2,147,482,647 elements, released only through Delete.  The allocation
// functions never print and never throw: a refused request gives null and the
// caller decides what that means.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT DSPLMalloc {
public:
    // Alignment of every block, in bytes.
    static constexpr int ALIGNMENT_BYTES = 64;
    // Largest element count that is passed on to the system (2^31 - 1 - 1000).
    static constexpr unsigned int MAX_ELEMENTS = 2147482647u;

    static unsigned char* MallocBit(int n);  // one bit per byte
    static unsigned char* MallocUInt8(int n);
    static char* MallocByte(int n);
    static short* MallocInt16(int n);
    static int* MallocInt32(int n);
    static float* MallocReal32(int n);
    static double* MallocReal64(int n);
    static Cplx32* MallocCplx32(int n);
    static Cplx64* MallocCplx64(int n);

    // Releases a block of any of the functions above; null does nothing.
    static void Delete(void* p);

    // Prints the allocation-failure report (and text, when not null) to
    // standard output.
    static void MallocErrorDump(int n, int elementSize, const char* text);

    // The shared rule behind every allocation function: n taken as unsigned
    // above MAX_ELEMENTS gives null at once, otherwise n * elementSize bytes
    // (formed in size_t) aligned to 64 bytes, or null.  n = 0 gives null.
    static void* AllocateAligned(int n, int elementSize);
};

}  // namespace DSPL
