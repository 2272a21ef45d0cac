#pragma once
// Discrete Fourier transforms of any length, chosen per call, real and
// complex, single and double precision.
//
// The scale flag and algorithm hint are fixed at construction.  Every
// transform first looks its (kind, length) up in the object's cache of
// prepared set-ups and prepares one on a miss; entries live as long as the
// object.  One work buffer, as large as the largest need so far, serves all
// entries.  Outputs are sized with the vectors' resize rule, so a caller that
// reuses its vectors allocates nothing after the first call of each length.
//
// Real forward transforms give the full N-bin spectrum (bin N-k is the
// conjugate of bin k); real inverse transforms read bins 0 .. N/2 only.  The
// output may be the input vector itself for the complex transforms.
//
// One thread at a time per object.  A copy has the same flag and hint and
// an empty cache of its own.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/DSPLAlgorithm.h"
#include "sigcore/dsp/FFTSetup.h"
#include "sigcore/dsp/FFTWorkBuffer.h"
#include "sigcore/dsp/FftScaleFlag.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT FT {
public:
    FT();
    // A flag outside 1, 2, 4, 8 or an unknown hint is refused by the first
    // transform (DSPLException 10002).
    FT(FftScaleFlag scaleFlag, DSPLAlgorithm hint);
    ~FT();
    FT(const FT& other);
    FT& operator=(const FT& other);

    void Forward(VecCplx32& out, const VecCplx32& in);
    void Inverse(VecCplx32& out, const VecCplx32& in);
    void Forward(VecCplx64& out, const VecCplx64& in);
    void Inverse(VecCplx64& out, const VecCplx64& in);
    void Forward(VecCplx32& out, const VecReal32& in);
    void Inverse(VecReal32& out, const VecCplx32& in);
    void Forward(VecCplx64& out, const VecReal64& in);
    void Inverse(VecReal64& out, const VecCplx64& in);

    // The cache: number of prepared set-ups and size of the work buffer.
    int GetCacheEntryCount() const;
    int GetWorkBufferSize() const { return m_work.Bytes(); }

private:
    const FFTSetup& SetupFT(int kind, int length);
    // Looks the set-up up and sizes out to n; null for n = 0 (out emptied).
    template <typename VecOut>
    const FFTSetup* PrepareFor(VecOut& out, int kind, int n);
    // The transform pairs behind one direction flag (defined in FT.cpp).
    template <typename VecC>
    void TransformCplx(VecC& out, const VecC& in, int kind, bool forward);
    template <typename VecR, typename VecC>
    void TransformRealForward(VecC& out, const VecR& in, int kind);
    template <typename VecR, typename VecC>
    void TransformRealInverse(VecR& out, const VecC& in, int kind);

    FftScaleFlag m_scaleFlag;
    DSPLAlgorithm m_hint;
    std::unique_ptr<FFTSetup> m_head;
    // The entry of the last transform, looked at first (a caller mostly
    // repeats one kind and length).
    const FFTSetup* m_last = nullptr;
    FFTWorkBuffer m_work;
};

}  // namespace DSPL
