#pragma once
// A complex transform of one fixed length prepared at construction, with its
// own work buffer: the common part of FFT and DFT.  Inputs must have exactly
// the prepared length and the prepared precision; anything else raises
// DSPLException 10002 instead of reading or writing past a vector.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FFTSetup.h"
#include "sigcore/dsp/FFTWorkBuffer.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

namespace DSPL {

class SIGCORE_EXPORT FFTFixed {
public:
    // 10002 when the kernels refuse the request, 11001 without memory.
    FFTFixed(int length, bool doublePrecision, FftScaleFlag scaleFlag, DSPLAlgorithm hint);
    // A copy prepares its own set-up from the same configuration.
    FFTFixed(const FFTFixed& other);
    FFTFixed& operator=(const FFTFixed& other);
    ~FFTFixed();

    // out is resized to the length, then receives the transform of in
    // (out may be in itself).
    void Run(VecCplx32& out, const VecCplx32& in, bool forward);
    void Run(VecCplx64& out, const VecCplx64& in, bool forward);

    int Length() const { return m_setup->Length(); }

private:
    template <typename VecC>
    void RunChecked(VecC& out, const VecC& in, bool forward, bool doublePrecision);

    std::unique_ptr<FFTSetup> m_setup;
    FFTWorkBuffer m_work;
};

}  // namespace DSPL
