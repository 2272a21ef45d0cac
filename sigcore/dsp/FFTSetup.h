#pragma once
// One prepared transform of the primitive layer's FFT kernels: the set-up
// memory, the work-buffer size its transforms need and what it was made for
// (kind, length, scale flag, hint).  FT keeps a list of them as its cache
// (linked through `next`); FFT and DFT own one each.  Not copyable: a set-up
// is never shared between two owners.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/DSPLAlgorithm.h"
#include "sigcore/dsp/FftScaleFlag.h"
#include "sigcore/infra/TargetLibFFT.h"

namespace DSPL {

class SIGCORE_EXPORT FFTSetup {
public:
    // Prepares a transform of `kind` (TargetLibFFT::FFTKind) and `length`.
    // A request the kernels refuse (length below 1, a flag outside 1, 2, 4,
    // 8, an unknown hint) raises DSPLException 10002; no memory raises 11001.
    FFTSetup(int kind, int length, FftScaleFlag scaleFlag, DSPLAlgorithm hint);
    ~FFTSetup();
    FFTSetup(const FFTSetup&) = delete;
    FFTSetup& operator=(const FFTSetup&) = delete;

    const unsigned char* Spec() const { return m_spec.get(); }
    int WorkBytes() const { return m_workBytes; }
    int Length() const { return m_length; }
    int Kind() const { return m_kind; }
    FftScaleFlag ScaleFlag() const { return m_scaleFlag; }
    DSPLAlgorithm Hint() const { return m_hint; }

    // The transforms of this set-up (see TargetLibFFT): complex in either
    // direction, real forward into the half or the full spectrum, real
    // inverse from the half spectrum.
    void Complex(const Cplx32* src, Cplx32* dst, bool forward, unsigned char* work) const;
    void Complex(const Cplx64* src, Cplx64* dst, bool forward, unsigned char* work) const;
    void RealForward(const float* src, Cplx32* dst, unsigned char* work) const;
    void RealForward(const double* src, Cplx64* dst, unsigned char* work) const;
    // Real forward into the full spectrum of Length() bins.
    void RealForwardFull(const float* src, Cplx32* dst, unsigned char* work) const;
    void RealForwardFull(const double* src, Cplx64* dst, unsigned char* work) const;
    // Bins 0 .. Length()/2 of the full spectrum (the same bits).
    void RealForwardLower(const float* src, Cplx32* dst, unsigned char* work) const;
    void RealInverse(const Cplx32* src, float* dst, unsigned char* work) const;
    void RealInverse(const Cplx64* src, double* dst, unsigned char* work) const;

    // The next entry of a cache list (owned).
    std::unique_ptr<FFTSetup> next;

private:
    std::unique_ptr<unsigned char[], TargetLibFFT::Deleter> m_spec;
    int m_workBytes = 0;
    int m_length;
    int m_kind;
    FftScaleFlag m_scaleFlag;
    DSPLAlgorithm m_hint;
};

}  // namespace DSPL
