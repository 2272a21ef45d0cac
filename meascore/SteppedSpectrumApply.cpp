// SteppedSpectrum: the per-step processing.  Apply1 turns a step's IQ record
// into the step's own points of the trace grid (magnitudes or powers); Apply2
// joins them to the previous step across the seam and detects them into
// trace points; Apply3/Apply4 hand a step spectrum to the receiver
// detectors.
#include <cmath>

#include "meascore/SteppedSpectrum.h"
#include "sigcore/dsp/Detector.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecUtils.h"

namespace DSPL {

namespace {

// Group detection; groups of one point are the points themselves (also for
// MaxMin, which would otherwise repeat every point).
void Detect(VecReal32& out, const VecReal32& in, int factor, DetectorType detector) {
    if (factor == 1) {
        out = in;
    } else {
        Detector::DetectAndDecimate(out, in, factor, detector);
    }
}

}  // namespace

void SteppedSpectrum::RequireStep(int step) const {
    if (!m_initialized) Refuse("stepped spectrum not set up", __FILE__, __LINE__);
    if (step < 0 || step >= StepCount()) Refuse("invalid step", __FILE__, __LINE__);
}

int SteppedSpectrum::GridPoints(int step) const {
    // The inner steps leave out their last trace point's upsampled points
    // but its first, which the next step supplies.
    return IsMultiStep() && step < StepCount() - 1 ? m_czPointsInner : m_czPoints;
}

SteppedSpectrum::Keep SteppedSpectrum::KeptPoints(int step) const {
    const int m = GridPoints(step);
    if (!IsMultiStep()) return {0, m};
    const int last = StepCount() - 1;
    if (step == 0) return {0, m_stepPoints[0] * m_traceUpsampling};
    if (step < last) return {0, m - 1};
    // Compress mode keeps the whole last step; Apply2 trims it after detection.
    if (m_compress) return {0, m};
    const int count = m_stepPoints[last] * m_traceUpsampling;
    return {m - count, count};
}

void SteppedSpectrum::TransformBlock(const VecCplx32& iq, int start) {
    if (m_gridDft.IsConfigured()) {
        m_gridDft.Apply(m_transformOut, iq.GetPtr(start));
        return;
    }
    if (m_interpolatedDft.IsConfigured()) {
        m_interpolatedDft.Apply(m_transformOut, iq.GetPtr(start));
        return;
    }
    m_transformIn.Resize(m_transformLength);
    TargetLib::Copy_32fc(iq.GetPtr(start), m_transformIn.GetPtr(0), m_transformLength);
    m_window->Apply(m_transformIn);
    m_chirpZ->Apply(m_transformOut, m_transformIn);
}

void SteppedSpectrum::KeptValues(float* dst, const Keep& keep, bool power) const {
    if (power) {
        TargetLib::MagSqr_32fc(m_transformOut.GetPtr(keep.first), dst, keep.count);
    } else {
        TargetLib::Mag_32fc(m_transformOut.GetPtr(keep.first), dst, keep.count);
    }
}

void SteppedSpectrum::Apply(VecReal32& trace, const VecCplx32& iq, int step) {
    // The step spectrum stays inside: powers throughout, no root and square.
    StepSpectrum(m_ownSpectrum, iq, step, m_detector, true);
    StepTrace(trace, m_ownSpectrum, step, m_detector, true);
}

void SteppedSpectrum::Apply1(VecReal32& spectrum, const VecCplx32& iq, int step, DetectorType detector) {
    StepSpectrum(spectrum, iq, step, detector, m_powerOutput);
}

void SteppedSpectrum::Apply2(VecReal32& trace, const VecReal32& spectrum, int step, DetectorType detector) {
    StepTrace(trace, spectrum, step, detector, m_powerOutput);
}

void SteppedSpectrum::StepSpectrum(VecReal32& spectrum, const VecCplx32& iq, int step, DetectorType detector,
                                   bool power) {
    RequireStep(step);
    const int length = m_transformLength;
    const int n = iq.GetSize();
    if (n < length) Refuse("record shorter than one transform", __FILE__, __LINE__);
    if (step == 0) m_lastStep = -1;
    m_compressedCount = 1;
    const Keep keep = KeptPoints(step);

    if (!m_compress && !m_video) {
        TransformBlock(iq, 0);
        spectrum.Resize(keep.count);
        KeptValues(spectrum.GetPtr(0), keep, power);
        return;
    }

    // Several transforms per step; the last block ends with the record and
    // may overlap the one before.
    const double ratio = static_cast<double>(n) / length;
    const int blocks = static_cast<int>(m_compress ? std::floor(ratio) : std::ceil(ratio));
    const bool logs = detector == AverageDB;
    m_blockValues.Resize(keep.count);
    float* values = m_blockValues.GetPtr(0);
    if (m_compress) {
        m_compressedCount = blocks;
        spectrum.Resize(keep.count * blocks);
    } else {
        m_videoCount = blocks;
        spectrum.Resize(keep.count);
        spectrum.SetZero();
    }
    float* out = spectrum.GetPtr(0);
    for (int b = 0; b < blocks; ++b) {
        int start = b * length;
        if (start + length > n) start = n - length;
        TransformBlock(iq, start);
        if (m_compress) {
            // Point-major: the values of one point from every block lie together.
            KeptValues(values, keep, power);
            for (int k = 0; k < keep.count; ++k) out[static_cast<long long>(k) * blocks + b] = values[k];
        } else {
            KeptValues(values, keep, true);
            if (logs) TargetLib::Ln_32f(values, values, keep.count);
            TargetLib::Add_32f_I(values, out, keep.count);
        }
    }
    if (m_video) {
        // Mean power, or for AverageDB the geometric mean of the powers.
        TargetLib::DivC_32f_I(static_cast<float>(blocks), out, keep.count);
        if (logs) TargetLib::Exp_32f(out, out, keep.count);
        if (!power) TargetLib::Sqrt_32f_I(out, keep.count);
    }
}

void SteppedSpectrum::StepTrace(VecReal32& trace, const VecReal32& spectrum, int step, DetectorType detector,
                                bool power) {
    RequireStep(step);
    const Keep keep = KeptPoints(step);
    if (spectrum.GetSize() != keep.count * m_compressedCount)
        Refuse("spectrum does not match the step", __FILE__, __LINE__);
    const DetectorType det = IsCISPRDetector(detector) ? Max : detector;
    const int tu = m_traceUpsampling;
    const int stitch = m_stitchUpsampling;
    const int last = StepCount() - 1;

    const int count = spectrum.GetSize();
    m_stepPowers.Resize(count);
    if (power) {
        TargetLib::Copy_32f(spectrum.GetPtr(0), m_stepPowers.GetPtr(0), count);
    } else {
        TargetLib::Sqr_32f(spectrum.GetPtr(0), m_stepPowers.GetPtr(0), count);
    }

    if (m_compress) {
        // One value per point (two for MaxMin) from the point's transforms.
        Detect(m_detected, m_stepPowers, m_compressedCount, det);
        if (IsMultiStep() && step == last) {
            const int perPoint = det == MaxMin && m_compressedCount >= 2 ? 2 : 1;
            const int keepLast = m_stepPoints[last] * tu * perPoint;
            VecUtils::Copy(m_stepPowers, m_detected, m_detected.GetSize() - keepLast, keepLast);
        } else {
            m_stepPowers = m_detected;
        }
    }

    if (!IsMultiStep()) {
        Detect(m_detected, m_stepPowers, tu, det);
        ConvertToUnit(trace, m_detected);
        return;
    }

    const bool newStep = step != m_lastStep;
    if (step == 0) {
        if (newStep) m_carried.Resize(0);
        m_joined = m_stepPowers;
    } else {
        // What the previous step left for this step's first trace point.
        VecUtils::Concat(m_joined, newStep ? m_carried : m_carriedPrevious, m_stepPowers);
    }
    const int joined = m_joined.GetSize();
    Detect(m_detected, m_joined, tu, det);
    const int partial = joined % tu;
    if (partial != 0) {
        // Provisional: the next step supplies this trace point again.
        VecUtils::Copy(m_remainderScratch, m_joined, joined - partial, partial);
        Detect(m_detectedRemainder, m_remainderScratch, partial, det);
        VecUtils::Append(m_detected, m_detectedRemainder);
    }
    if (stitch > 1) {
        Detect(m_stepPowers, m_detected, stitch, det);
        ConvertToUnit(trace, m_stepPowers);
    } else {
        ConvertToUnit(trace, m_detected);
    }

    if (newStep) {
        m_carriedPrevious = m_carried;
        const int carry = step < last ? joined % (stitch * tu) : 0;
        VecUtils::Copy(m_carried, m_joined, joined - carry, carry);
        m_lastStep = step;
    }
}

void SteppedSpectrum::ConvertToUnit(VecReal32& trace, const VecReal32& powers) const {
    const int n = powers.GetSize();
    trace.Resize(n);
    if (n == 0) return;
    if (m_unit != PowerUnitIndB && m_unit != PowerUnitIndBm) {
        TargetLib::Copy_32f(powers.GetPtr(0), trace.GetPtr(0), n);
        return;
    }
    TargetLib::Log10_32f(powers.GetPtr(0), trace.GetPtr(0), n);
    TargetLib::MulC_32f_I(10.0f, trace.GetPtr(0), n);
    if (m_unit == PowerUnitIndBm) TargetLib::AddC_32f_I(10.0f, trace.GetPtr(0), n);
}

void SteppedSpectrum::Apply3(VecReal32& out, const VecReal32& in, int tuningIndex, int cisprDataSetIndex,
                             DetectorType detector) {
    if (!m_cisprDetector) Refuse("no CISPR detector planned", __FILE__, __LINE__);
    RequireStep(tuningIndex);
    m_cisprDetector->Apply(out, in, tuningIndex, cisprDataSetIndex, m_cisprAcqCount, detector);
}

void SteppedSpectrum::Apply4(VecReal32& out, const VecReal32& in, int tuningIndex, int cisprDataSetIndex,
                             DetectorType detector) {
    if (!m_emcDetector) Refuse("no EMC detector planned", __FILE__, __LINE__);
    RequireStep(tuningIndex);
    m_emcDetector->Apply(out, in, tuningIndex, cisprDataSetIndex, m_emcAcqCount, detector);
}

void SteppedSpectrum::resetEMCMonitoringMode() {
    if (m_emcDetector) m_emcDetector->ResetMonitoring();
}

}  // namespace DSPL
