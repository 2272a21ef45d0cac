#include "meascore/HalfBandCascade.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibFIR.h"

namespace DSPL {

namespace {

constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();

// Outputs of a stage computed between two tests of the running flag: short
// enough that an abort is seen within microseconds, long enough that the
// kernel runs on long vectors.
constexpr int PIECE = 2048;

// 2x + c, saturated at the int64 range.
std::int64_t Widen(std::int64_t x, std::int64_t c) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(x, std::int64_t{2}, &r) || __builtin_add_overflow(r, c, &r))
        return x > 0 ? I64_MAX : I64_MIN;
    return r;
}

// (x - c) >> 1 (arithmetic shift), saturated at the int64 range.
std::int64_t Narrow(std::int64_t x, std::int64_t c) {
    if (x < I64_MIN + c) return I64_MIN >> 1;
    return (x - c) >> 1;
}

// The full taps of a half-band from its stored half-coefficients.
template <int N>
VecReal32 FullTaps(const float (&half)[N], int taps) {
    VecReal32 t(taps);
    const int centre = (taps - 1) / 2;
    t[centre] = half[0];
    for (int k = 1; k < N; ++k) {
        t[centre - (2 * k - 1)] = half[k];
        t[centre + (2 * k - 1)] = half[k];
    }
    return t;
}

void InitSpec(VecUInt8& spec, const VecReal32& taps, int& workBytes) {
    int specBytes = 0;
    int wb = 0;
    TargetLibFIR::FIRDecGetSize(taps.GetSize(), 2, 0, &specBytes, &wb);
    spec.Resize(specBytes);
    TargetLibFIR::FIRDecInit_32f(taps.DataPtr(), taps.GetSize(), 2, 0, spec.DataPtr());
    workBytes = std::max(workBytes, wb);
}

[[noreturn]] void ThrowAbort(const char* file, long line) {
    throw DSPLException(AtomicFlag::kAbortCode, "Abort", file, line);
}

}  // namespace

HalfBandCascade::HalfBandCascade() {
    int workBytes = 0;
    InitSpec(stageSpec, FullTaps(kStageCoefs, kStageTaps), workBytes);
    InitSpec(lastSpec, FullTaps(kLastCoefs, kLastTaps), workBytes);
    work.Resize(workBytes);
    lineRe.Resize(kLastTaps);
    lineIm.Resize(kLastTaps);
}

std::int64_t HalfBandCascade::ImpulseSpan(int stages, bool last) {
    std::int64_t span = last ? kLastTaps : 1;
    for (int s = 0; s < stages; ++s) span = Widen(span, kStageTaps - 2);
    return span;
}

std::int64_t HalfBandCascade::OutputLength(std::int64_t n, int stages, bool last) {
    for (int s = 0; s < stages; ++s) n = Narrow(n, kStageTaps - 2);
    if (last) n = Narrow(n, kLastTaps - 2);
    return n;
}

std::int64_t HalfBandCascade::InputLength(std::int64_t m, int stages, bool last) {
    if (last) m = Widen(m, kLastTaps - 2);
    for (int s = 0; s < stages; ++s) m = Widen(m, kStageTaps - 2);
    return m;
}

void HalfBandCascade::ResizeWithSpare(VecCplx32& v, int n) {
    v.Resize(n + 1);
    v[n] = Cplx32{0.0f, 0.0f};
    v.Resize(n);
}

VecCplx32& HalfBandCascade::Block(int n) {
    ResizeWithSpare(blockA, n);
    return blockA;
}

int HalfBandCascade::StageOutputs(const VecCplx32& src, bool lastStage) {
    const int taps = lastStage ? kLastTaps : kStageTaps;
    const int settled = src.GetSize() - (taps - 1) + 1;
    return settled > 0 ? settled >> 1 : 0;
}

void HalfBandCascade::Stage(VecCplx32& dst, const VecCplx32& src, bool lastStage, const AtomicFlag* running) {
    const int numOut = StageOutputs(src, lastStage);
    ResizeWithSpare(dst, numOut);
    StageInto(dst.DataPtr(), numOut, src, lastStage, running);
}

void HalfBandCascade::StageInto(Cplx32* dst, int numOut, const VecCplx32& src, bool lastStage,
                                const AtomicFlag* running) {
    const int taps = lastStage ? kLastTaps : kStageTaps;
    if (numOut > 0) {
        // The kernel's stream starts with its delay line: one unused sample,
        // then the first T - 1 samples of the block, so that its output m is
        // sum_k t[k] * src[2m + T - 1 - k], the window of input samples
        // 2m .. 2m + T - 1 (the taps are symmetric).  Its reads end at most
        // one sample past the block, on the spare sample behind it.
        lineRe[0] = 0.0f;
        lineIm[0] = 0.0f;
        TargetLib::Real_32fc(src.DataPtr(), lineRe.DataPtr(1), taps - 1);
        TargetLib::Imag_32fc(src.DataPtr(), lineIm.DataPtr(1), taps - 1);
        const unsigned char* spec = lastStage ? lastSpec.DataPtr() : stageSpec.DataPtr();
        const Cplx32* in = src.DataPtr(taps - 1);
        for (int m0 = 0; m0 < numOut; m0 += PIECE) {
            const int count = std::min(PIECE, numOut - m0);
            TargetLibFIR::FIRDec_32fc32f(in + 2 * static_cast<std::size_t>(m0), dst + m0, count, spec,
                                         lineRe.DataPtr(), lineIm.DataPtr(), work.DataPtr());
            if (running != nullptr && !running->Get()) ThrowAbort(__FILE__, __LINE__);
        }
    } else if (running != nullptr && !running->Get()) {
        ThrowAbort(__FILE__, __LINE__);
    }
}

const VecCplx32& HalfBandCascade::EarlyStages(int total, const AtomicFlag* running) {
    VecCplx32* src = &blockA;
    VecCplx32* spare = &blockB;
    for (int s = 0; s + 1 < total; ++s) {
        Stage(*spare, *src, false, running);
        std::swap(src, spare);
    }
    return *src;
}

void HalfBandCascade::Run(VecCplx32& out, int stages, bool last, const AtomicFlag* running) {
    const int total = stages + (last ? 1 : 0);
    if (total == 0) {
        out = blockA;
        return;
    }
    const VecCplx32& src = EarlyStages(total, running);
    Stage(out, src, last, running);
}

int HalfBandCascade::RunInto(Cplx32* out, int capacity, int stages, bool last, const AtomicFlag* running) {
    const int total = stages + (last ? 1 : 0);
    const int wanted = std::max(capacity, 0);
    if (total == 0) {
        const int n = std::min(blockA.GetSize(), wanted);
        if (n > 0) TargetLib::Copy_32fc(blockA.DataPtr(), out, n);
        return n;
    }
    const VecCplx32& src = EarlyStages(total, running);
    const int n = std::min(StageOutputs(src, last), wanted);
    StageInto(out, n, src, last, running);
    return n;
}

}  // namespace DSPL
