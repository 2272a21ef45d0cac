#include "devices/bexel/calibration/CombAnalysis.h"

#include <cmath>
#include <numbers>

#include "devices/bexel/calibration/RemovePhaseTrend.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"

namespace VYXBexel_API {

using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

constexpr int kHdrSmoothingWidth = 9;

// Multiplies two complex values in double precision.
DSPL::Cplx64 Times(DSPL::Cplx64 a, DSPL::Cplx64 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

DSPL::Cplx64 Turn(double radians) { return {std::cos(radians), std::sin(radians)}; }

// f: where the centre line lies in the samples (Hz).
double CentreLineInSamples(const CombAnalysis::Capture& capture, const CombAnalysis::Geometry& geometry) {
  return geometry.offsetHz + capture.sampleRateHz / 4.0 - capture.tuningOffsetHz;
}

}  // namespace

// Forward transforms scaled by 1 / N (a bin is a line's complex amplitude), planned
// cheaply: a measurement transforms once, and a measured plan of the HDR length costs
// far longer than the transform it would speed up.
CombAnalysis::CombAnalysis() : m_ft(DSPL::FftScaleFwdByN, DSPL::DSPLAlgNoHint) {}

CombAnalysis::~CombAnalysis() = default;

bool CombAnalysis::MakeGeometry(const Capture& capture, Geometry& geometry) {
  if (capture.length < 1 || capture.periods < 1 || capture.samplesPerChip < 1) return false;
  if (!(capture.clockHz > 0.0) || !(capture.sampleRateHz > 0.0) || !(capture.bandwidthHz >= 0.0)) return false;
  if (!std::isfinite(capture.centreHz) || !std::isfinite(capture.tuningOffsetHz)) return false;
  const double block = static_cast<double>(capture.length) * capture.samplesPerChip;
  if (block * capture.periods > 2147483647.0) return false;
  Geometry g;
  g.spacingHz = capture.clockHz / capture.length;
  g.centreLineHz = std::ceil(capture.centreHz / g.spacingHz) * g.spacingHz;
  g.offsetHz = g.centreLineHz - capture.centreHz;
  const double e = std::ceil(capture.bandwidthHz / 2.0 / g.spacingHz);
  g.blockLength = static_cast<std::int32_t>(block);
  if (!(2.0 * e + 1.0 <= block)) return false;
  g.e = static_cast<std::int32_t>(e);
  geometry = g;
  return true;
}

ReturnStatus CombAnalysis::KeptLines(const DSPL::VecReal32& samples, const Capture& capture, const Geometry& geometry,
                                     double cyclesPerSample) {
  const int n = geometry.blockLength;
  if (samples.GetSize() / n < capture.periods) return errorParameter;
  // z[p n + k] = x[p n + k] e^(j w (p n + k)) = e^(j w p n) e^(j w k) x[p n + k]:
  // each block is turned by the phasor of its start and summed, and the sum
  // turned by the phasor within a block.
  const double w = 2.0 * std::numbers::pi * cyclesPerSample;
  m_block.Resize(n);
  m_sum.Resize(n);
  m_sum.SetZero();
  const DSPL::Cplx64 blockStep = Turn(w * n);
  DSPL::Cplx64 start{1.0, 0.0};
  for (int p = 0; p < capture.periods; ++p) {
    DSPL::TargetLib::RealToCplx_32f(samples.DataPtr(p * n), nullptr, m_block.DataPtr(), n);
    DSPL::TargetLib::MulC_32fc_I(DSPL::Cplx32{static_cast<float>(start.re), static_cast<float>(start.im)},
                                 m_block.DataPtr(), n);
    DSPL::TargetLib::Add_32fc_I(m_block.DataPtr(), m_sum.DataPtr(), n);
    start = Times(start, blockStep);
  }
  m_average.Resize(n);
  const DSPL::Cplx64 sampleStep = Turn(w);
  DSPL::Cplx64 within{1.0, 0.0};
  const DSPL::Cplx32* sum = m_sum.DataPtr();
  DSPL::Cplx64* average = m_average.DataPtr();
  for (int k = 0; k < n; ++k) {
    average[k] = Times(within, DSPL::Cplx64{sum[k].re, sum[k].im});
    within = Times(within, sampleStep);
  }
  m_ft.Forward(m_spectrum, m_average);

  // Bins -e ... e in ascending order: the top e bins first, then 0 ... e.
  const int e = geometry.e;
  m_lines.Resize(2 * e + 1);
  const DSPL::Cplx64* spectrum = m_spectrum.DataPtr();
  for (int i = 0; i <= 2 * e; ++i) m_lines[i] = spectrum[(i - e + n) % n];
  m_offsets.Resize(2 * e + 1);
  for (int i = 0; i <= 2 * e; ++i) m_offsets[i] = (i - e) * geometry.spacingHz;
  return noError;
}

ReturnStatus CombAnalysis::ApplyPrbs(const DSPL::VecReal32& samples, const Capture& capture, DSPL::VecReal64& freqs,
                                     DSPL::VecReal32& levels, DSPL::VecReal32& phases) {
  Geometry g;
  if (!MakeGeometry(capture, g)) return errorParameter;
  const double f = CentreLineInSamples(capture, g);
  const double cycles = (capture.lo1HighSide ? -f : f) / capture.sampleRateHz;
  if (const ReturnStatus status = KeptLines(samples, capture, g, cycles)) return status;

  const DSPL::Cplx64 centre = m_lines[g.e];
  const double power = centre.re * centre.re + centre.im * centre.im;
  if (!(power > 0.0) || !std::isfinite(power)) return errorFailed;
  // Relative to the centre line: divided by its complex value.
  const DSPL::Cplx64 inverse{centre.re / power, -centre.im / power};
  m_lines.Mul(inverse);
  m_offsets.Add(capture.lo1HighSide ? -g.offsetHz : g.offsetHz);
  freqs = m_offsets;
  DSPL::DSPUtils::MagdB(m_work, m_lines);
  levels.Import(m_work);
  DSPL::DSPUtils::Phase(m_work, m_lines);
  phases.Import(m_work);
  return noError;
}

ReturnStatus CombAnalysis::ApplyHdr(const DSPL::VecReal32& samples, const Capture& capture,
                                    const DSPL::VecReal64& refFreqs, const DSPL::VecReal64& refLevels,
                                    const DSPL::VecReal64& refPhases, DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                                    DSPL::VecReal64& phases) {
  Geometry g;
  if (!MakeGeometry(capture, g)) return errorParameter;
  const int refCount = refFreqs.GetSize();
  if (refLevels.GetSize() < refCount || refPhases.GetSize() < refCount) return errorParameter;
  // The reference line at the centre line: the first at or above the
  // requested centre.  The reference's frequencies are taken relative to the
  // requested centre, as the lines' offsets are, so that the interpolation
  // reads the reference at each line itself.
  m_refOffsets = refFreqs;
  m_refOffsets.Add(-capture.centreHz);
  int m0 = 0;
  while (m0 < refCount && m_refOffsets[m0] < 0.0) ++m0;
  if (m0 - g.e < 0 || m0 + g.e >= refCount) return errorParameter;
  const double f = CentreLineInSamples(capture, g);
  if (const ReturnStatus status = KeptLines(samples, capture, g, -f / capture.sampleRateHz)) return status;

  m_offsets.Add(g.offsetHz);
  if (m_spline.Interpolate(m_reference, m_refOffsets, refLevels, m_offsets) != 0) return errorFailed;
  DSPL::DSPUtils::MagdB(m_work, m_lines);
  m_work.Sub(m_reference);
  DSPL::DSPUtils::MovingAverage(levels, m_work, kHdrSmoothingWidth);
  DSPL::DSPUtils::Phase(m_work, m_lines);
  for (int i = 0; i <= 2 * g.e; ++i) m_work[i] -= refPhases[m0 + i - g.e];
  RemovePhaseTrend(m_work, true);
  DSPL::DSPUtils::MovingAverage(phases, m_work, kHdrSmoothingWidth);
  freqs = m_offsets;
  return noError;
}

}  // namespace VYXBexel_API
