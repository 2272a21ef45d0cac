#include "sigcore/dsp/Detector.h"

#include <cmath>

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
            PerGroup(dst, src, groups, factor, &TargetLib::Max_32f);
            break;
        case Min:
            PerGroup(dst, src, groups, factor, &TargetLib::Min_32f);
            break;
        case MaxMin:
            for (int b = 0; b < groups; ++b) {
                const float* group = src + static_cast<long long>(b) * factor;
                TargetLib::Max_32f(group, factor, dst + 2 * b);
                TargetLib::Min_32f(group, factor, dst + 2 * b + 1);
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
