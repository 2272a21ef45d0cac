/*
 * Computes a block's spectrum on a chosen frequency grid by FFT convolution with a chirp.
 * SetParameters obtains the shared, read-only set-up and lets PrepareWork fit the FFT and work
 * vectors to it; Apply checks the precision and passes the matching chirps and vectors to Run. A
 * non-null m_setup marks the object as configured, so failed configurations clear it and Apply
 * then throws.
 */
#include "sigcore/dsp/ChirpZ.h"

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// The complex primitives of both precisions behind one name.
void MulTo(const Cplx32* a, const Cplx32* b, Cplx32* dst, int n) { TargetLib::Mul_32fc(a, b, dst, n); }
void MulTo(const Cplx64* a, const Cplx64* b, Cplx64* dst, int n) { TargetLib::Mul_64fc(a, b, dst, n); }
void MulInPlace(const Cplx32* src, Cplx32* srcDst, int n) { TargetLib::Mul_32fc_I(src, srcDst, n); }
void MulInPlace(const Cplx64* src, Cplx64* srcDst, int n) { TargetLib::Mul_64fc_I(src, srcDst, n); }
void Zero(Cplx32* dst, int n) { TargetLib::Zero_32fc(dst, n); }
void Zero(Cplx64* dst, int n) { TargetLib::Zero_64fc(dst, n); }

}  // namespace

ChirpZ::ChirpZ() {
    InitParamsToInvalid();
}

ChirpZ::ChirpZ(int N, double fs, int M, double f0, double df, bool is64) {
    InitParamsToInvalid();
    SetParameters(N, fs, M, f0, df, is64);
}

ChirpZ::~ChirpZ() = default;

ChirpZ::ChirpZ(const ChirpZ& other)
    : m_n(other.m_n),
      m_m(other.m_m),
      m_l(other.m_l),
      m_f0(other.m_f0),
      m_df(other.m_df),
      m_fs(other.m_fs),
      m_is64(other.m_is64),
      m_setup(other.m_setup) {
    // The FFT and work vectors are not copied, because Apply writes to them; only the constant
    // set-up is shared.
    if (m_setup) PrepareWork();
}

ChirpZ& ChirpZ::operator=(const ChirpZ& other) {
    if (this == &other) return *this;
    // Clearing first means that assigning from an unconfigured object leaves this one unconfigured
    // too.
    InitParamsToInvalid();
    if (!other.m_setup) return *this;
    m_setup = other.m_setup;
    m_n = other.m_n;
    m_m = other.m_m;
    m_l = other.m_l;
    m_f0 = other.m_f0;
    m_df = other.m_df;
    m_fs = other.m_fs;
    m_is64 = other.m_is64;
    PrepareWork();
    return *this;
}

void ChirpZ::InitParamsToInvalid() {
    m_n = -1;
    m_m = -1;
    m_l = -1;
    m_f0 = -1.0;
    m_df = -1.0;
    m_fs = -1.0;
    m_is64 = false;
    m_setup.reset();
    m_fft.reset();
    m_work64.Del();
    m_spectrum64.Del();
    m_work32.Del();
    m_spectrum32.Del();
}

bool ChirpZ::SetParameters(int N, double fs, int M, double f0, double df, bool is64) {
    // Exact comparison is enough: a NaN never matches, so it goes on to Get, which refuses it.
    if (m_setup && N == m_n && M == m_m && fs == m_fs && f0 == m_f0 && df == m_df && is64 == m_is64) return true;
    std::shared_ptr<const ChirpZSetup> setup = ChirpZSetup::Get({N, fs, M, f0, df, is64});
    if (!setup) {
        InitParamsToInvalid();
        return false;
    }
    m_setup = std::move(setup);
    m_n = N;
    m_m = M;
    m_l = m_setup->GetFFTLength();
    m_f0 = f0;
    m_df = df;
    m_fs = fs;
    m_is64 = is64;
    // Must come last, as it reads m_setup, m_l and m_is64.
    PrepareWork();
    return true;
}

void ChirpZ::PrepareWork() {
    try {
        // The vector of the unused precision is empty, so a change of precision at the same length
        // fails the size test and rebuilds everything.
        const bool fits = m_fft && m_fft->GetLength() == m_l &&
                          (m_is64 ? m_work64.GetSize() == m_l : m_work32.GetSize() == m_l);
        if (fits) return;
        m_fft.reset();
        m_fft = std::make_unique<FFT>(m_setup->GetFFTOrder(), FftScaleNone, DSPLAlgAccurate, m_is64);
        if (m_is64) {
            m_work32.Del();
            m_spectrum32.Del();
            m_work64.Resize(m_l);
            m_spectrum64.Resize(m_l);
        } else {
            m_work64.Del();
            m_spectrum64.Del();
            m_work32.Resize(m_l);
            m_spectrum32.Resize(m_l);
        }
    } catch (...) {
        // A failed allocation must not leave m_setup set beside a missing FFT or short vectors,
        // since Apply relies on m_setup alone.
        InitParamsToInvalid();
        throw;
    }
}

template <typename VecC>
void ChirpZ::Run(VecC& out, const VecC& in, const ChirpZVectors<VecC>& chirps, VecC& work, VecC& spectrum) {
    if (in.GetSize() < m_n) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // in is read completely before out is resized, so out may be in.
    MulTo(in.GetPtr(0), chirps.pre.GetPtr(0), work.GetPtr(0), m_n);
    // The tail still holds the previous block's convolution result. With N = 5 and M = 4, L is 8
    // and the last 3 elements are cleared.
    Zero(work.GetPtr(m_n), m_l - m_n);
    m_fft->Forward(spectrum, work);
    MulInPlace(chirps.filter.GetPtr(0), spectrum.GetPtr(0), m_l);
    m_fft->Inverse(work, spectrum);
    // Just the first M of the L convolution outputs are bins; the others are dropped.
    out.Resize(m_m);
    MulTo(work.GetPtr(0), chirps.post.GetPtr(0), out.GetPtr(0), m_m);
}

void ChirpZ::Apply(VecCplx32& out, const VecCplx32& in) {
    if (!m_setup || m_is64) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    Run(out, in, m_setup->Single(), m_work32, m_spectrum32);
}

void ChirpZ::Apply(VecCplx64& out, const VecCplx64& in) {
    if (!m_setup || !m_is64) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    Run(out, in, m_setup->Double(), m_work64, m_spectrum64);
}

}  // namespace DSPL
