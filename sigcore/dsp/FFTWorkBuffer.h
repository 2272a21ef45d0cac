#pragma once
// Work memory of the transform kernels, owned by one transform object.  It
// only grows: Reserve replaces it by one of exactly the requested size when
// it is smaller, and keeps it otherwise.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/TargetLibFFT.h"

namespace DSPL {

class SIGCORE_EXPORT FFTWorkBuffer {
public:
    FFTWorkBuffer() = default;
    FFTWorkBuffer(const FFTWorkBuffer&) = delete;
    FFTWorkBuffer& operator=(const FFTWorkBuffer&) = delete;

    // Raises DSPLException 11001 when the memory cannot be had.
    void Reserve(int bytes) {
        if (bytes > m_bytes) Grow(bytes);
    }
    unsigned char* Data() const { return m_data.get(); }
    int Bytes() const { return m_bytes; }

private:
    void Grow(int bytes);

    std::unique_ptr<unsigned char[], TargetLibFFT::Deleter> m_data;
    int m_bytes = 0;
};

}  // namespace DSPL
