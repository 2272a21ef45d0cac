#include "sigcore/dsp/OverlapSaveFilter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "sigcore/dsp/FFTSetup.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

constexpr int kShortestTransform = 64;
constexpr int kCachedTransform = 4096;

int Log2(int length) {
    int order = 0;
    while ((1 << order) < length) ++order;
    return order;
}

// Times in nanoseconds, measured on blocks of 32,768 samples
// (bench_sigcore_fft_fir, OverlapSaveSwitchOver): one transformed segment of
// length L (two transforms, the product with the spectrum, the copies),
// dearer per point once the transforms leave the first-level cache, and one
// tap of one output of the direct kernel for each data and tap form.
double SegmentTime(int length) {
    const double perPoint = 0.9 + 0.1 * Log2(length);
    return length * perPoint * (length > kCachedTransform ? 1.4 : 1.0);
}
constexpr double kDirectTapTimeCplx = 0.097;     // complex taps, complex data
constexpr double kDirectTapTimeRealCplx = 0.052;  // real taps, complex data
constexpr double kDirectTapTimeReal = 0.030;      // real taps, real data

}  // namespace

// What SetTaps builds and every copy shares.
struct OverlapSaveFilter::Setup {
    int taps = 0;
    int length = 0;
    bool complexTaps = false;
    std::optional<FFTSetup> transform;
    // The taps zero-padded to L, transformed and divided by L (the inverse
    // transform is not scaled).
    VecCplx32 response;
};

int OverlapSaveFilter::TransformLength(int taps) {
    const int t = std::max(taps, 1);
    int length = 1 << Log2(8 * t);
    // Within the cache while a hop of at least T fits.
    while (length > kCachedTransform && length / 2 - t + 1 >= t) length /= 2;
    return std::max(length, kShortestTransform);
}

OverlapSaveFilter::OverlapSaveFilter() = default;

OverlapSaveFilter::~OverlapSaveFilter() = default;

OverlapSaveFilter::OverlapSaveFilter(const OverlapSaveFilter& other) : m_setup(other.m_setup) {
    PrepareWork();
}

OverlapSaveFilter& OverlapSaveFilter::operator=(const OverlapSaveFilter& other) {
    if (this != &other) {
        m_setup = other.m_setup;
        PrepareWork();
    }
    return *this;
}

bool OverlapSaveFilter::HasComplexTaps() const {
    return m_setup != nullptr && m_setup->complexTaps;
}

int OverlapSaveFilter::GetTapCount() const {
    return m_setup != nullptr ? m_setup->taps : 0;
}

int OverlapSaveFilter::GetTransformLength() const {
    return m_setup != nullptr ? m_setup->length : 0;
}

void OverlapSaveFilter::Clear() {
    m_setup.reset();
}

void OverlapSaveFilter::SetTaps(const VecReal32& taps) {
    VecCplx32 c(taps.GetSize());
    for (int k = 0; k < taps.GetSize(); ++k) c[k] = Cplx32{taps[k], 0.0f};
    SetTapsOf(c, false);
}

void OverlapSaveFilter::SetTaps(const VecCplx32& taps) {
    SetTapsOf(taps, true);
}

void OverlapSaveFilter::SetTapsOf(const VecCplx32& taps, bool complexTaps) {
    const int t = taps.GetSize();
    if (t < 1) {
        Clear();
        return;
    }
    auto setup = std::make_shared<Setup>();
    setup->taps = t;
    setup->length = TransformLength(t);
    setup->complexTaps = complexTaps;
    const int l = setup->length;
    setup->transform.emplace(TargetLibFFT::KindCplx32, l, FftScaleNone, DSPLAlgAccurate);
    m_work.Reserve(setup->transform->WorkBytes());
    const float scale = 1.0f / static_cast<float>(l);
    VecCplx32 padded(l);
    padded.SetZero();
    for (int k = 0; k < t; ++k) padded[k] = Cplx32{taps[k].re * scale, taps[k].im * scale};
    setup->response.Resize(l);
    setup->transform->Complex(padded.DataPtr(), setup->response.DataPtr(), true, m_work.Data());
    m_setup = std::move(setup);
    PrepareWork();
}

void OverlapSaveFilter::PrepareWork() {
    if (m_setup == nullptr) return;
    const int l = m_setup->length;
    m_input.Resize(l);
    m_input.SetZero();
    m_spectrum.Resize(l);
    m_output.Resize(l);
    // Real data: the history and two hops of inputs.
    if (!m_setup->complexTaps) {
        m_line.Resize(l + (l - m_setup->taps + 1));
        m_line.SetZero();
    }
    m_work.Reserve(m_setup->transform->WorkBytes());
}

bool OverlapSaveFilter::Pays(int n, bool complexData) const {
    return m_setup != nullptr && Pays(m_setup->taps, m_setup->complexTaps, complexData, n);
}

bool OverlapSaveFilter::Pays(int taps, bool complexTaps, bool complexData, int n) {
    if (taps < 1 || n <= 0) return false;
    const int length = TransformLength(taps);
    const int hop = length - taps + 1;
    // Real data: two segments per transform.
    const int perTransform = complexData ? hop : 2 * hop;
    const double transforms = (n + perTransform - 1) / perTransform;
    const double tap = complexTaps ? kDirectTapTimeCplx : (complexData ? kDirectTapTimeRealCplx : kDirectTapTimeReal);
    return transforms * SegmentTime(length) < static_cast<double>(n) * taps * tap;
}

// m_output = the circular convolution of m_input with the taps.
void OverlapSaveFilter::CircularConvolution() {
    const Setup& s = *m_setup;
    s.transform->Complex(m_input.DataPtr(), m_spectrum.DataPtr(), true, m_work.Data());
    TargetLib::Mul_32fc_I(s.response.DataPtr(), m_spectrum.DataPtr(), s.length);
    s.transform->Complex(m_spectrum.DataPtr(), m_output.DataPtr(), false, m_work.Data());
}

// Each segment: the history and up to a hop of new inputs in m_input (zeros
// after them), the last T - 1 of those kept at the front for the next
// segment; the outputs are written only after the segment's inputs were
// read, so dst may be src.
template <typename Load, typename Store>
void OverlapSaveFilter::FilterComplex(const Cplx32* src, Cplx32* dst, int n, Load load, Store store) {
    const Setup& s = *m_setup;
    const int hist = s.taps - 1;
    const int l = s.length;
    const int hop = l - hist;
    Cplx32* in = m_input.DataPtr();
    const Cplx32* out = m_output.DataPtr();
    load(in, hist);
    for (int first = 0; first < n; first += hop) {
        const int m = std::min(hop, n - first);
        std::memcpy(static_cast<void*>(in + hist), src + first, sizeof(Cplx32) * static_cast<std::size_t>(m));
        if (hist + m < l) TargetLib::Zero_32fc(in + hist + m, l - hist - m);
        CircularConvolution();
        std::memmove(static_cast<void*>(in), in + m, sizeof(Cplx32) * static_cast<std::size_t>(hist));
        std::memcpy(static_cast<void*>(dst + first), out + hist, sizeof(Cplx32) * static_cast<std::size_t>(m));
    }
    store(in, hist);
}

void OverlapSaveFilter::Filter(const Cplx32* src, Cplx32* dst, int n, Cplx32* history) {
    if (m_setup == nullptr || n <= 0 || src == nullptr || dst == nullptr) return;
    FilterComplex(
        src, dst, n,
        [history](Cplx32* in, int hist) {
            if (hist > 0) std::memcpy(static_cast<void*>(in), history, sizeof(Cplx32) * static_cast<std::size_t>(hist));
        },
        [history](const Cplx32* in, int hist) {
            if (hist > 0) std::memcpy(static_cast<void*>(history), in, sizeof(Cplx32) * static_cast<std::size_t>(hist));
        });
}

void OverlapSaveFilter::Filter(const Cplx32* src, Cplx32* dst, int n, float* historyRe, float* historyIm) {
    if (m_setup == nullptr || n <= 0 || src == nullptr || dst == nullptr) return;
    FilterComplex(
        src, dst, n,
        [historyRe, historyIm](Cplx32* in, int hist) {
            if (hist > 0) TargetLib::RealToCplx_32f(historyRe, historyIm, in, hist);
        },
        [historyRe, historyIm](const Cplx32* in, int hist) {
            if (hist > 0) {
                TargetLib::Real_32fc(in, historyRe, hist);
                TargetLib::Imag_32fc(in, historyIm, hist);
            }
        });
}

// Real taps keep real data real, so two consecutive segments go through one
// complex transform, the first as the real part and the second as the
// imaginary part; the line holds the history and the inputs of both (zeros
// after the block's end), the first segment reading it from its start and
// the second from a hop on.
void OverlapSaveFilter::Filter(const float* src, float* dst, int n, float* history) {
    if (m_setup == nullptr || m_setup->complexTaps || n <= 0 || src == nullptr || dst == nullptr) return;
    const Setup& s = *m_setup;
    const int hist = s.taps - 1;
    const int l = s.length;
    const int hop = l - hist;
    float* line = m_line.DataPtr();
    Cplx32* in = m_input.DataPtr();
    const Cplx32* out = m_output.DataPtr();
    if (hist > 0) std::memcpy(line, history, sizeof(float) * static_cast<std::size_t>(hist));
    for (int first = 0; first < n; first += 2 * hop) {
        const int m1 = std::min(hop, n - first);
        const int m2 = std::min(hop, n - first - m1);
        const int m = m1 + m2;
        std::memcpy(line + hist, src + first, sizeof(float) * static_cast<std::size_t>(m));
        if (m < 2 * hop) std::memset(line + hist + m, 0, sizeof(float) * static_cast<std::size_t>(2 * hop - m));
        TargetLib::RealToCplx_32f(line, line + hop, in, l);
        CircularConvolution();
        std::memmove(line, line + m, sizeof(float) * static_cast<std::size_t>(hist));
        TargetLib::Real_32fc(out + hist, dst + first, m1);
        if (m2 > 0) TargetLib::Imag_32fc(out + hist, dst + first + m1, m2);
    }
    if (hist > 0) std::memcpy(history, line, sizeof(float) * static_cast<std::size_t>(hist));
}

}  // namespace DSPL
