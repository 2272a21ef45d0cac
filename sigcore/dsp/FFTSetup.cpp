/*
 * Prepares a transform in the constructor, then passes the finished set-up memory and the caller's
 * work buffer to the kernel that fits each method's data type and direction. The transform methods
 * are const and check nothing: the caller must pick the overload that matches Kind() and supply
 * WorkBytes() bytes of work memory, as FFTFixed does. Entries may also be chained through next,
 * which the destructor takes apart.
 */
#include "sigcore/dsp/FFTSetup.h"

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

FFTSetup::FFTSetup(int kind, int length, FftScaleFlag scaleFlag, DSPLAlgorithm hint)
    : m_length(length), m_kind(kind), m_scaleFlag(scaleFlag), m_hint(hint) {
    int specBytes = 0, initBytes = 0;
    // The sizes are needed for the allocations below, and a refusal here ends construction before
    // any memory is taken. m_workBytes is kept for WorkBytes().
    if (!TargetLibFFT::DFTGetSize(kind, length, scaleFlag, hint, &specBytes, &initBytes, &m_workBytes)) {
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    }
    m_spec.reset(TargetLibFFT::Malloc_8u(specBytes));
    // Needed by DFTInit alone and released when the constructor ends, also when it throws; only
    // m_spec stays for the transforms.
    std::unique_ptr<unsigned char[], TargetLibFFT::Deleter> init(TargetLibFFT::Malloc_8u(initBytes));
    if (!m_spec || !init) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    if (!TargetLibFFT::DFTInit(kind, length, scaleFlag, hint, m_spec.get(), init.get())) {
        DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    }
}

// In a list A, B, C, destroying A moves B into rest; the loop then takes C out of B before B is
// deleted, so B dies with a null next.
FFTSetup::~FFTSetup() {
    // Unlinks the rest of a cache list one entry at a time, so a long list
    // does not recurse through the destructors.
    std::unique_ptr<FFTSetup> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

void FFTSetup::Complex(const Cplx32* src, Cplx32* dst, bool forward, unsigned char* work) const {
    if (forward) {
        TargetLibFFT::DFTFwd_CToC_32fc(src, dst, Spec(), work);
    } else {
        TargetLibFFT::DFTInv_CToC_32fc(src, dst, Spec(), work);
    }
}

void FFTSetup::Complex(const Cplx64* src, Cplx64* dst, bool forward, unsigned char* work) const {
    if (forward) {
        TargetLibFFT::DFTFwd_CToC_64fc(src, dst, Spec(), work);
    } else {
        TargetLibFFT::DFTInv_CToC_64fc(src, dst, Spec(), work);
    }
}

void FFTSetup::RealForward(const float* src, Cplx32* dst, unsigned char* work) const {
    TargetLibFFT::DFTFwd_RToCCS_32f(src, dst, Spec(), work);
}

void FFTSetup::RealForward(const double* src, Cplx64* dst, unsigned char* work) const {
    TargetLibFFT::DFTFwd_RToCCS_64f(src, dst, Spec(), work);
}

void FFTSetup::RealForwardFull(const float* src, Cplx32* dst, unsigned char* work) const {
    TargetLibFFT::DFTFwd_RToC_32f(src, dst, Spec(), work);
}

void FFTSetup::RealForwardFull(const double* src, Cplx64* dst, unsigned char* work) const {
    TargetLibFFT::DFTFwd_RToC_64f(src, dst, Spec(), work);
}

// For length 8 this gives bins 0 to 4, five values.
void FFTSetup::RealForwardLower(const float* src, Cplx32* dst, unsigned char* work) const {
    TargetLibFFT::DFTFwd_RToCLower_32f(src, dst, Spec(), work);
}

void FFTSetup::RealInverse(const Cplx32* src, float* dst, unsigned char* work) const {
    TargetLibFFT::DFTInv_CCSToR_32f(src, dst, Spec(), work);
}

void FFTSetup::RealInverse(const Cplx64* src, double* dst, unsigned char* work) const {
    TargetLibFFT::DFTInv_CCSToR_64f(src, dst, Spec(), work);
}

}  // namespace DSPL
