/*
 * Correlates a block of real samples with a cosine and a negated sine table, then divides both
 * sums by the block length to get one complex value. The constructor and the three-argument
 * EstimatePhasor both pass CheckTone before ComputeSinCos fills the tables. That overload
 * overwrites the shared tables, so a later call with the block alone uses its tone, not the one
 * the getters report.
 */
#include "meascore/CWPhasorEstimator.h"

#include <cmath>
#include <numbers>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibDot.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

CWPhasorEstimator::CWPhasorEstimator() : m_numPoints(0), m_toneHz(0.0), m_sampleRateHz(0.0) {}

CWPhasorEstimator::CWPhasorEstimator(int numPoints, double toneHz, double sampleRateHz)
    : m_numPoints(numPoints), m_toneHz(toneHz), m_sampleRateHz(sampleRateHz) {
    if (numPoints < 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid number of points", __FILE__, __LINE__);
    CheckTone(toneHz, sampleRateHz);
    ComputeSinCos(numPoints, toneHz, sampleRateHz);
}

void CWPhasorEstimator::CheckTone(double toneHz, double sampleRateHz) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid sample rate", __FILE__, __LINE__);
    if (!std::isfinite(toneHz))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid tone frequency", __FILE__, __LINE__);
}

void CWPhasorEstimator::ComputeSinCos(int n, double toneHz, double sampleRateHz) {
    // Radians per sample: a 1 kHz tone at 8 kHz gives pi/4, a table that repeats every 8 points.
    const double w = (toneHz / sampleRateHz) * 2.0 * std::numbers::pi;
    MathUtils::Cos(m_cos, n, w, 0.0);
    MathUtils::Sin(m_negSin, n, w, 0.0);
    // Cosine and negated sine form e^(-jwk), which makes a positive phase of the tone come out as
    // a positive imaginary part.
    TargetLib::MulC_64f_I(-1.0, m_negSin.GetPtr(), n);
}

Cplx64 CWPhasorEstimator::EstimatePhasor(const VecReal32& block) {
    if (block.GetSize() == 0)
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "empty block", __FILE__, __LINE__);
    // A shorter block is accepted: it uses the front of the tables and is divided by its own
    // length.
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
    TargetLibDot::DotProdPair_32f64f(block.GetPtr(), m_cos.GetPtr(), m_negSin.GetPtr(), n, &sumI, &sumQ);
    return {sumI / n, sumQ / n};
}

}  // namespace DSPL
