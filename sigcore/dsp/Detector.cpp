#include "sigcore/dsp/Detector.h"

#include <cmath>
#include <cstring>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// out[b] = reduce(group b of src) for every group, each group reduced by one
// primitive call on its range of src.
template <typename Reduce>
void PerGroup(float* out, const float* src, int groups, int factor, Reduce reduce) {
    for (int b = 0; b < groups; ++b) reduce(src + static_cast<long long>(b) * factor, factor, out + b);
}

// The largest (or smallest) of each group as TargetLib::Max_32f (Min_32f)
// gives it: the first of equal values, a NaN only where it stands first.
// One pass, without a call per group (groups of trace upsampling are short);
// long groups run in 4 lanes, each starting from the group's first value (a
// NaN there stays), and only a tie of signed zeros, whose first occurrence
// the lanes do not tell, runs again in order.
using Lanes = float __attribute__((vector_size(4 * sizeof(float))));

template <typename Better>
float InOrder(const float* g, int factor, Better better) {
    float m = g[0];
    for (int t = 1; t < factor; ++t) m = better(g[t], m) ? g[t] : m;
    return m;
}

template <typename Better>
float GroupExtreme(const float* g, int factor, Better better) {
    if (factor < 8) return InOrder(g, factor, better);
    Lanes m = {g[0], g[0], g[0], g[0]};
    int t = 0;
    for (; t + 4 <= factor; t += 4) {
        Lanes x;
        std::memcpy(&x, g + t, sizeof x);
        m = better(x, m) ? x : m;
    }
    const Lanes h2 = __builtin_shufflevector(m, m, 2, 3, 0, 1);
    m = better(h2, m) ? h2 : m;
    float v = better(m[1], m[0]) ? m[1] : m[0];
    for (; t < factor; ++t) v = better(g[t], v) ? g[t] : v;
    return v == 0.0f ? InOrder(g, factor, better) : v;
}

template <typename Better>
void PerGroupExtreme(float* out, const float* src, int groups, int factor, Better better) {
    for (int b = 0; b < groups; ++b) out[b] = GroupExtreme(src + static_cast<long long>(b) * factor, factor, better);
}
constexpr auto Greater = [](const auto& a, const auto& b) { return a > b; };
constexpr auto Less = [](const auto& a, const auto& b) { return a < b; };

}  // namespace

void Detector::DetectAndDecimate(VecReal32& out, const VecReal32& in, int factor, DetectorType type) {
    if (factor < 1) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (&out == &in) {
        // Resizing out would move the window of in.
        const VecReal32 copy(in);
        DetectAndDecimate(out, copy, factor, type);
        return;
    }
    const int n = in.GetSize();
    if (n < factor) {
        out.Resize(0);
        return;
    }
    if (factor == 1) {
        if (type == MaxMin) {
            VecUtils::Duplicate(out, in, 2);
        } else {
            VecUtils::Copy(out, in, 0, n);
        }
        return;
    }
    const int groups = n / factor;
    out.Resize(type == MaxMin ? 2 * groups : groups);
    const float* src = in.GetPtr(0);
    float* dst = out.GetPtr(0);
    switch (type) {
        case Average:
        case CISPRAvg:
            PerGroup(dst, src, groups, factor, &TargetLib::Mean_32f);
            break;
        case Max:
        case CISPRPk:
            PerGroupExtreme(dst, src, groups, factor, Greater);
            break;
        case Min:
            PerGroupExtreme(dst, src, groups, factor, Less);
            break;
        case MaxMin:
            for (int b = 0; b < groups; ++b) {
                const float* group = src + static_cast<long long>(b) * factor;
                PerGroupExtreme(dst + 2 * b, group, 1, factor, Greater);
                PerGroupExtreme(dst + 2 * b + 1, group, 1, factor, Less);
            }
            break;
        case RMS: {
            // The root of the factor in double, once, then used in single.
            const float root = static_cast<float>(std::sqrt(static_cast<double>(factor)));
            PerGroup(dst, src, groups, factor, &TargetLib::Norm_L2_32f);
            TargetLib::DivC_32f_I(root, dst, groups);
            break;
        }
        case Sample:
            VecUtils::Downsample(out, in, factor, 0);
            out.Resize(groups);
            break;
        case AverageDB: {
            VecReal32 logs(in);
            TargetLib::AddC_32f_I(static_cast<float>(MathUtils::LOG_GUARD), logs.GetPtr(0), n);
            TargetLib::Ln_32f(logs.GetPtr(0), logs.GetPtr(0), n);
            PerGroup(dst, logs.GetPtr(0), groups, factor, &TargetLib::Mean_32f);
            MathUtils::Exp(out);
            break;
        }
        default:
            // Computed by the measurement library; zeros rather than whatever
            // the vector held before.
            out.SetZero();
            break;
    }
}

}  // namespace DSPL
