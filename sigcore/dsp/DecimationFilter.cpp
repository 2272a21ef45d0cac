#include "sigcore/dsp/DecimationFilter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

// Largest stage count whose rate factor 2^S still fits an int.
constexpr int MAX_STAGES = 30;

// The first `count` elements of src from index `first` into dst (resized),
// and a zero behind them when `pad` is set.  dst is never src.
template <typename Vec>
void CopyWindow(Vec& dst, const Vec& src, int first, int count, bool pad) {
    using Elem = std::remove_reference_t<decltype(*src.DataPtr())>;
    dst.Resize(count + (pad ? 1 : 0));
    std::memmove(dst.DataPtr(), src.DataPtr(first), static_cast<std::size_t>(count) * sizeof(Elem));
    if (pad) dst[count] = Elem{};
}

// With the even phase and an odd length L the last settled sample is input
// L - 1, which the decimating filter reaches only through a whole group of
// two: a zero behind the block completes the group (it reaches no kept
// output).
bool NeedsPad(bool evenPhase, int len) { return evenPhase && len % 2 != 0; }

// The stage taps.  A half-band low-pass (odd length, every second tap from
// the centre zero: c +- 2, c +- 4, ...) designed by the window method or by
// optimisation holds rounding residue instead of exact zeros there.  When
// every one of those taps lies below the single-precision resolution of the
// largest tap (2^-24 of it), they are made exact zeros, which the FIR kernel
// skips: nearly half the multiply-adds of every stage go, and each output
// moves by less than its own rounding.  Other taps are kept as given.
VecReal32 StageTaps(const VecReal32& taps) {
    VecReal32 h(taps);
    const int n = h.GetSize();
    if (n < 5 || n % 2 == 0) return h;
    float largest = 0.0f;
    for (int k = 0; k < n; ++k) largest = std::max(largest, std::fabs(h[k]));
    const float negligible = std::ldexp(largest, -24);
    const int centre = (n - 1) / 2;
    for (int k = centre % 2; k < n; k += 2)
        if (k != centre && !(std::fabs(h[k]) <= negligible)) return h;
    for (int k = centre % 2; k < n; k += 2)
        if (k != centre) h[k] = 0.0f;
    return h;
}

}  // namespace

DecimationFilter::DecimationFilter(int newStageCount, const VecReal32& taps) {
    if (newStageCount < 0 || newStageCount > MAX_STAGES) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (newStageCount > 0 && taps.GetSize() < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    tapCount = taps.GetSize();
    stageCount = newStageCount;
    // Each stage keeps filtered samples of the parity of T - 1, so that
    // dropping the first (T - 1) / 2 kept samples leaves exactly the settled
    // samples T - 1, T + 1, ...
    const int phase = tapCount > 0 ? (tapCount - 1) % 2 : 0;
    stages.reserve(static_cast<std::size_t>(stageCount));
    const VecReal32 stageTaps = StageTaps(taps);
    for (int i = 0; i < stageCount; ++i) stages.emplace_back(stageTaps, 2, phase);
}

template <typename Vec>
void DecimationFilter::Cascade(Vec& out, const Vec& in, Vec& filtered, Vec& work) {
    if (stageCount == 0) {
        if (&out != &in) CopyWindow(out, in, 0, in.GetSize(), false);
        return;
    }
    const int skip = (tapCount - 1) / 2;
    const bool evenPhase = (tapCount - 1) % 2 == 0;
    const Vec* src = &in;
    int len = in.GetSize();
    if (NeedsPad(evenPhase, len) && len - tapCount + 1 >= 2) {
        CopyWindow(work, in, 0, len, true);
        src = &work;
    }
    for (int i = 0; i < stageCount; ++i) {
        const int settled = len - tapCount + 1;
        if (settled < 2) {
            out.Resize(0);
            return;
        }
        const int count = (settled + 1) / 2;
        const bool last = i + 1 == stageCount;
        // The stage writes into a vector that is not its input: the output
        // for the last stage, otherwise the work vector the input is not.
        Vec* dst = last && &out != src ? &out : (src == &filtered ? &work : &filtered);
        // The stage keeps one sample of every group of two, `skip` transient
        // ones and then exactly the `count` settled ones.  Its kept samples
        // are narrowed to in place, not copied: a copy of the whole block per
        // stage costs more than the stage's own sums for short taps.  An odd
        // count entering a further stage gets its zero behind the window, in
        // room reserved here (the resize keeps the buffer from call to call).
        const int groups = src->GetSize() / 2;
        const bool pad = !last && NeedsPad(evenPhase, count);
        dst->Resize(groups + (pad ? 1 : 0));
        stages[static_cast<std::size_t>(i)].Apply(*dst, *src);
        if (pad) dst->DataPtr()[skip + count] = {};
        dst->Truncate(skip, count + (pad ? 1 : 0));
        if (last) {
            if (dst != &out) CopyWindow(out, *dst, 0, count, false);
            return;
        }
        src = dst;
        len = count;
    }
}

void DecimationFilter::Apply(VecReal32& out, const VecReal32& in) {
    Cascade(out, in, filteredRe, workRe);
}

void DecimationFilter::Apply(VecCplx32& out, const VecCplx32& in) {
    Cascade(out, in, filteredCplx, workCplx);
}

int DecimationFilter::GetRequiredInputLength(int n) const {
    const long long half = tapCount > 0 ? (tapCount - 1) / 2 : 0;
    long long len = n;
    for (int i = 0; i < stageCount; ++i) {
        len = 2 * (len + half);
        if (len > INT_MAX) return INT_MAX;
        if (len < INT_MIN) return INT_MIN;
    }
    return static_cast<int>(len);
}

int DecimationFilter::GetFilterChargeTime() const {
    return GetRequiredInputLength(0);
}

void DecimationFilter::Flush() {
    for (SFIRFilterDec& stage : stages) stage.Flush();
}

}  // namespace DSPL
