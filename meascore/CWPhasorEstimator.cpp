#include "meascore/CWPhasorEstimator.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/KernelSupport.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// Four double lanes: one AVX2 register (two on the baseline path).
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
// Four lane vectors per sum, so that consecutive additions into one lane do
// not wait for each other; a step takes sixteen samples.
constexpr int LANE_VECTORS = 4;
constexpr int STEP = 4 * LANE_VECTORS;

// sumI = sum x[k] c[k] and sumQ = sum x[k] s[k] over k < n, each sample
// widened to double.  The estimate is bound by memory (20 bytes a sample), so
// it makes one pass that widens every sample in a register and reads the
// block and both tables side by side; the primitive layer's dot products
// would need the widened block written out and each table read in a pass of
// its own.  Term k goes to lane k mod 16 while whole steps last, the lanes
// are added pairwise, and the terms of the last partial step follow in order.
SIGCORE_HOT_KERNEL void DotBothTables(const float* x, const double* c, const double* s, int n, double& sumI,
                                      double& sumQ) {
    Double4 laneI[LANE_VECTORS] = {};
    Double4 laneQ[LANE_VECTORS] = {};
    int k = 0;
    for (; k <= n - STEP; k += STEP) {
        _Pragma("GCC unroll 4")
        for (int j = 0; j < LANE_VECTORS; ++j) {
            Float4 xf;
            Double4 cv, sv;
            std::memcpy(&xf, x + k + 4 * j, sizeof xf);
            std::memcpy(&cv, c + k + 4 * j, sizeof cv);
            std::memcpy(&sv, s + k + 4 * j, sizeof sv);
            const Double4 xd = __builtin_convertvector(xf, Double4);
            laneI[j] += xd * cv;
            laneQ[j] += xd * sv;
        }
    }
    const Double4 i = (laneI[0] + laneI[2]) + (laneI[1] + laneI[3]);
    const Double4 q = (laneQ[0] + laneQ[2]) + (laneQ[1] + laneQ[3]);
    double totalI = (i[0] + i[2]) + (i[1] + i[3]);
    double totalQ = (q[0] + q[2]) + (q[1] + q[3]);
    for (; k < n; ++k) {
        const double v = x[k];
        totalI += v * c[k];
        totalQ += v * s[k];
    }
    sumI = totalI;
    sumQ = totalQ;
}

}  // namespace

CWPhasorEstimator::CWPhasorEstimator() : m_numPoints(0), m_toneHz(0.0), m_sampleRateHz(0.0) {}

CWPhasorEstimator::CWPhasorEstimator(int numPoints, double toneHz, double sampleRateHz)
    : m_numPoints(numPoints), m_toneHz(toneHz), m_sampleRateHz(sampleRateHz) {
    if (numPoints < 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid number of points", __FILE__, __LINE__);
    CheckTone(toneHz, sampleRateHz);
    ComputeSinCos(numPoints, toneHz, sampleRateHz);
}

void CWPhasorEstimator::CheckTone(double toneHz, double sampleRateHz) {
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid sample rate", __FILE__, __LINE__);
    if (!std::isfinite(toneHz))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid tone frequency", __FILE__, __LINE__);
}

void CWPhasorEstimator::ComputeSinCos(int n, double toneHz, double sampleRateHz) {
    const double w = (toneHz / sampleRateHz) * 2.0 * std::numbers::pi;
    MathUtils::Cos(m_cos, n, w, 0.0);
    MathUtils::Sin(m_negSin, n, w, 0.0);
    TargetLib::MulC_64f_I(-1.0, m_negSin.GetPtr(), n);
}

Cplx64 CWPhasorEstimator::EstimatePhasor(const VecReal32& block) {
    if (block.GetSize() == 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "empty block", __FILE__, __LINE__);
    if (block.GetSize() > m_cos.GetSize())
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "block longer than the tables", __FILE__, __LINE__);
    return MakeDotProducts(block);
}

Cplx64 CWPhasorEstimator::EstimatePhasor(const VecReal32& block, double toneHz, double sampleRateHz) {
    CheckTone(toneHz, sampleRateHz);
    if (block.GetSize() == 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "empty block", __FILE__, __LINE__);
    ComputeSinCos(block.GetSize(), toneHz, sampleRateHz);
    return MakeDotProducts(block);
}

Cplx64 CWPhasorEstimator::MakeDotProducts(const VecReal32& block) {
    const int n = block.GetSize();
    double sumI = 0.0;
    double sumQ = 0.0;
    DotBothTables(block.GetPtr(), m_cos.GetPtr(), m_negSin.GetPtr(), n, sumI, sumQ);
    return {sumI / n, sumQ / n};
}

}  // namespace DSPL
