// ChannelCorrection: the inverse response on the filter's window, the FIR
// design of both modes with the band-edge search and extension, and the
// Lumo power-correction trace.
#include <algorithm>
#include <cmath>
#include <memory>

#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/ChannelCorrectionSteps.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/math/LeastSqrFit.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

using channel_correction::Guarded;
using channel_correction::kHzPerMHz;
using channel_correction::NearestIndex;
using channel_correction::Plus;
using VYX_API::GLOGGER;

namespace {

// Window around the channel (or, in HDR mode, around the IF offset) beyond
// half the bandwidth that the prepared response keeps.
constexpr double kPrepareMarginHz = 3000000.0;
constexpr double kHDRPrepareMarginHz = 100000.0;
// Starting value of the smallest-spacing search.
constexpr double kCoarsestResolutionHz = 1e9;
// Points of each band edge through which the extension is fitted.
constexpr int kEdgeFitPoints = 10;

// Smallest spacing of consecutive frequencies, kCoarsestResolutionHz at most.
double Resolution(const DSPL::VecReal64& freqs) {
  double g = kCoarsestResolutionHz;
  for (int i = 1; i < freqs.GetSize(); ++i) g = std::min(g, freqs[i] - freqs[i - 1]);
  return g;
}

// A tap count made odd and clamped to the design's limits; a count that is
// not a finite number (a zero or negative resolution) takes the maximum.
int OddTapCount(double count) {
  if (!(count < ChannelCorrection::kMaxTaps)) return ChannelCorrection::kMaxTaps;
  if (count < ChannelCorrection::kMinTaps) return ChannelCorrection::kMinTaps;
  int n = static_cast<int>(count);
  if (n % 2 == 0) ++n;
  return n;
}

// ntaps points, step sampleRate / ntaps, symmetric about an exact 0 Hz.
DSPL::VecReal64 DesignGrid(int ntaps, double sampleRate) {
  const int half = ntaps / 2;
  const double df = sampleRate / ntaps;
  DSPL::VecReal64 grid(ntaps);
  for (int k = 0; k < ntaps; ++k) grid[k] = (k - half) * df;
  return grid;
}

// The band-edge indices clamped to a vector of n elements.
void ClampedEdges(const DSPL::VecReal64& freqs, double lo, double hi, int& lower, int& upper) {
  ChannelCorrection::FindBandEdges(freqs, lo, hi, lower, upper);
  const int last = std::max(freqs.GetSize() - 1, 0);
  lower = std::clamp(lower, 0, last);
  upper = std::clamp(upper, 0, last);
}

// out at targets: the fall-off of one band side to zero at endX, fitted
// through the points (x, y): the band's edge points and (endX, 0).  The
// quadratic is fitted in the coordinate (x - edgeX) / (endX - edgeX), which
// gives the same least-squares curve as a fit in hertz without the
// ill-conditioned normal equations of squared frequencies.
void FallOff(DSPL::VecReal64& out, const DSPL::VecReal64& targets, const DSPL::VecReal64& x,
             const DSPL::VecReal64& y, double edgeX, double edgeY, double endX) {
  const double span = endX != edgeX ? endX - edgeX : 1.0;
  DSPL::VecReal64 scaledTargets(targets);
  scaledTargets -= edgeX;
  scaledTargets /= span;
  DSPL::VecReal64 p;
  if (x.GetSize() - 1 < 3) {
    // Fewer than 3 band points: a straight line from the band edge to zero
    // at the grid end.
    p.Resize(2);
    p[0] = -edgeY;
    p[1] = edgeY;
  } else {
    DSPL::VecReal64 scaledX(x);
    scaledX -= edgeX;
    scaledX /= span;
    DSPL::LeastSqrFit::Polyfit(p, scaledX, y, 2);
  }
  DSPL::LeastSqrFit::Polyval(out, scaledTargets, p);
}

DSPL::VecReal64 Slice(const DSPL::VecReal64& v, int first, int count) {
  DSPL::VecReal64 out(count);
  for (int i = 0; i < count; ++i) out[i] = v[first + i];
  return out;
}

// v with value inserted before its element at (at = v's size: appended).
DSPL::VecReal64 WithElementAt(const DSPL::VecReal64& v, int at, double value) {
  const int n = v.GetSize();
  DSPL::VecReal64 out(n + 1);
  for (int i = 0; i < at; ++i) out[i] = v[i];
  out[at] = value;
  for (int i = at; i < n; ++i) out[i + 1] = v[i];
  return out;
}

// re + j im = 10^(ampl / 20) e^(j phase), element by element.
void ToCartesian(const DSPL::VecReal64& ampl, const DSPL::VecReal64& phase, DSPL::VecReal64& re,
                 DSPL::VecReal64& im) {
  const int n = ampl.GetSize();
  re.Resize(n);
  im.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double magnitude = DSPL::UnitConversion::dB2VoltageRatio(ampl[i]);
    const double angle = phase[i];  // one value: cosine and sine in one call
    re[i] = magnitude * std::cos(angle);
    im[i] = magnitude * std::sin(angle);
  }
}

// The response's three vectors are used index by index: the range is taken
// from the elements all three hold.
int ResponseSize(const ChannelCorrection::Response& r) {
  return std::min({r.grid.GetSize(), r.ampl.GetSize(), r.phase.GetSize()});
}

}  // namespace

void ChannelCorrection::FindBandEdges(const DSPL::VecReal64& freqs, double lo, double hi, int& lower, int& upper) {
  const int n = freqs.GetSize();
  lower = -1;
  for (int i = 0; i < n; ++i) {
    if (freqs[i] > lo) {
      lower = i - 1;
      break;
    }
  }
  upper = -1;
  for (int i = n - 1; i >= 0; --i) {
    if (freqs[i] < hi) {
      upper = i + 1;
      break;
    }
  }
}

void ChannelCorrection::FilterBand(const DSPL::VecReal64& designGrid, double bandwidth, bool hdr, int& lower,
                                   int& upper) {
  ClampedEdges(designGrid, -bandwidth / 2.0, bandwidth / 2.0, lower, upper);
  if (hdr) {
    lower = std::max(lower - kHDRBandWidening, 1);
    upper = std::min(upper + kHDRBandWidening, designGrid.GetSize() - 2);
  }
}

int ChannelCorrection::RFTapCount(double sampleRate, const DSPL::VecReal64& preparedFreqs) {
  return OddTapCount(std::floor(sampleRate / Resolution(preparedFreqs)) + 1.0);
}

int ChannelCorrection::LFTapCount(double sampleRate, const DSPL::VecReal64& preparedFreqs) {
  return OddTapCount(std::ceil(sampleRate / std::max(Resolution(preparedFreqs), kLFMinResolutionHz)));
}

void ChannelCorrection::KeepNegatedRange(int lower, int upper) {
  const int count = upper - lower + 1;
  m_prepared.freqs = Slice(m_response.grid, lower, count);
  m_prepared.ampl = Slice(m_response.ampl, lower, count);
  m_prepared.phase = Slice(m_response.phase, lower, count);
  m_prepared.ampl *= -1.0;
  m_prepared.phase *= -1.0;
}

namespace {

bool SameResponse(const ChannelCorrection::Response& a, const ChannelCorrection::Response& b) {
  return channel_correction::SameValues(a.grid, b.grid) && channel_correction::SameValues(a.ampl, b.ampl) &&
         channel_correction::SameValues(a.phase, b.phase);
}

}  // namespace

bool ChannelCorrection::TakeKeptRFDesign() {
  using channel_correction::SameBits;
  for (auto kept = m_keptDesigns.begin(); kept != m_keptDesigns.end(); ++kept) {
    if (!SameBits(kept->ifOffsetHz, m_ifOffsetHz) || !SameBits(kept->sampleRate, m_sampleRate) ||
        !SameBits(kept->bandwidth, m_bandwidth) || kept->hdrMode != m_hdrMode ||
        kept->externalCorrectionEnable != m_externalCorrectionEnable || !SameResponse(kept->response, m_response) ||
        !channel_correction::SameValues(kept->externalAtOffset, m_extResponse.atOffset)) {
      continue;
    }
    m_prepared = kept->prepared;
    m_taps = kept->taps;
    m_ifLevelCorrectionAtOffsetFreq = kept->ifLevelCorrectionAtOffsetFreq;
    std::rotate(m_keptDesigns.begin(), kept, kept + 1);
    return true;
  }
  return false;
}

void ChannelCorrection::KeepRFDesign() {
  if (m_keptDesigns.size() < kKeptDesigns) m_keptDesigns.emplace_back();
  std::rotate(m_keptDesigns.begin(), m_keptDesigns.end() - 1, m_keptDesigns.end());
  KeptRFDesign& kept = m_keptDesigns.front();
  kept.response = m_response;
  kept.externalAtOffset = m_extResponse.atOffset;
  kept.ifOffsetHz = m_ifOffsetHz;
  kept.sampleRate = m_sampleRate;
  kept.bandwidth = m_bandwidth;
  kept.hdrMode = m_hdrMode;
  kept.externalCorrectionEnable = m_externalCorrectionEnable;
  kept.prepared = m_prepared;
  kept.taps = m_taps;
  kept.ifLevelCorrectionAtOffsetFreq = m_ifLevelCorrectionAtOffsetFreq;
}

void ChannelCorrection::PreparedToCartesian() { ToCartesian(m_prepared.ampl, m_prepared.phase, m_prepared.re, m_prepared.im); }

int ChannelCorrection::PrepareRFResponse() {
  return Guarded([&]() -> int {
    if (ResponseSize(m_response) == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const bool hdr = m_hdrMode != 0;
    const double centre = hdr ? m_ifOffsetHz : 0.0;
    const double halfWidth = m_bandwidth / 2.0 + (hdr ? kHDRPrepareMarginHz : kPrepareMarginHz);
    DSPL::VecReal64 grid = Slice(m_response.grid, 0, ResponseSize(m_response));
    int lower = 0, upper = 0;
    ClampedEdges(grid, centre - halfWidth, centre + halfWidth, lower, upper);
    KeepNegatedRange(lower, upper);
    if (hdr) m_prepared.freqs -= m_ifOffsetHz;
    PreparedToCartesian();
    return 0;
  });
}

int ChannelCorrection::PrepareLFResponse() {
  return Guarded([&]() -> int {
    if (ResponseSize(m_response) == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const double halfWidth = m_bandwidth / 2.0 + kPrepareMarginHz;
    DSPL::VecReal64 grid = Slice(m_response.grid, 0, ResponseSize(m_response));
    int lower = 0, upper = 0;
    ClampedEdges(grid, m_ctrFreqHz - halfWidth, m_ctrFreqHz + halfWidth, lower, upper);
    KeepNegatedRange(lower, upper);

    // The IF offset is the centre's distance from its nearest knot.  The
    // knots stay where the response has them and the centre, when it is not
    // one of them, becomes a knot of its own: moving every knot by the IF
    // offset (up to half a table step, megahertz on a sparse table) would
    // read the response off its knots, push the near-DC model's knots past
    // its dip and take the moved end knots from beyond the window.
    const int o = NearestIndex(m_prepared.freqs, m_ctrFreqHz);
    m_ifOffsetHz = m_ctrFreqHz - m_prepared.freqs[o];
    DSPL::VecReal64 freqs = m_prepared.freqs, ampl = m_prepared.ampl, phase = m_prepared.phase;
    int centre = o;
    if (m_ifOffsetHz != 0.0) {
      double amplAtCentre = 0.0, phaseAtCentre = 0.0;
      if (const int status = Hermite(amplAtCentre, m_prepared.freqs, m_prepared.ampl, m_ctrFreqHz)) return status;
      if (const int status = Hermite(phaseAtCentre, m_prepared.freqs, m_prepared.phase, m_ctrFreqHz)) return status;
      centre = m_ifOffsetHz > 0.0 ? o + 1 : o;
      freqs = WithElementAt(m_prepared.freqs, centre, m_ctrFreqHz);
      ampl = WithElementAt(m_prepared.ampl, centre, amplAtCentre);
      phase = WithElementAt(m_prepared.phase, centre, phaseAtCentre);
    }
    m_lfLevelAtCF = ampl[centre];
    ampl -= m_lfLevelAtCF;
    double slope = 0.0, offset = 0.0;
    DSPL::VecReal64 residual;
    DSPL::LeastSqrFit::LinearLeastSquareFit(slope, offset, residual, freqs, phase);

    m_prepared.freqs = Plus(freqs, -m_ctrFreqHz);
    m_prepared.ampl = ampl;
    m_prepared.phase = residual;
    PreparedToCartesian();
    return 0;
  });
}

int ChannelCorrection::ExtendBand(DSPL::VecReal64& out, const DSPL::VecReal64& bandFreqs,
                                  const DSPL::VecReal64& bandValues, const DSPL::VecReal64& fullGrid, int lo, int hi) {
  return Guarded([&]() -> int {
    const int n = fullGrid.GetSize();
    const int nb = hi - lo + 1;
    if (lo < 0 || hi >= n || nb < 1 || bandFreqs.GetSize() < nb || bandValues.GetSize() < nb)
      return DSPL::DSPL_ERR_INVALID_PARAMETER;
    DSPL::VecReal64 result(n);
    result.SetZero();
    for (int i = 0; i < nb; ++i) result[lo + i] = bandValues[i];
    const int fit = std::min(kEdgeFitPoints, nb);
    DSPL::VecReal64 part;
    if (lo > 0) {
      // (fullGrid[0], 0) and the first band points.
      DSPL::VecReal64 x(fit + 1), y(fit + 1);
      x[0] = fullGrid[0];
      y[0] = 0.0;
      for (int i = 0; i < fit; ++i) {
        x[i + 1] = bandFreqs[i];
        y[i + 1] = bandValues[i];
      }
      FallOff(part, Slice(fullGrid, 0, lo), x, y, bandFreqs[0], bandValues[0], fullGrid[0]);
      for (int i = 0; i < lo; ++i) result[i] = part[i];
    }
    if (hi < n - 1) {
      // The last band points and (fullGrid[last], 0).
      DSPL::VecReal64 x(fit + 1), y(fit + 1);
      for (int i = 0; i < fit; ++i) {
        x[i] = bandFreqs[nb - fit + i];
        y[i] = bandValues[nb - fit + i];
      }
      x[fit] = fullGrid[n - 1];
      y[fit] = 0.0;
      FallOff(part, Slice(fullGrid, hi + 1, n - 1 - hi), x, y, bandFreqs[nb - 1], bandValues[nb - 1],
              fullGrid[n - 1]);
      for (int i = 0; i < n - 1 - hi; ++i) result[hi + 1 + i] = part[i];
    }
    out = result;
    return 0;
  });
}

int ChannelCorrection::DesignTaps(DSPL::VecCplx64& taps, int ntaps, bool hdrBand, bool polar) {
  const DSPL::VecReal64 grid = DesignGrid(ntaps, m_sampleRate);
  int lower = 0, upper = 0;
  FilterBand(grid, m_bandwidth, hdrBand, lower, upper);
  const DSPL::VecReal64 band = Slice(grid, lower, upper - lower + 1);
  DSPL::VecReal64 bandRe, bandIm, re, im;
  if (polar) {
    DSPL::VecReal64 bandAmpl, bandPhase;
    if (const int status = Hermite(bandAmpl, m_prepared.freqs, m_prepared.ampl, band)) return status;
    if (const int status = Hermite(bandPhase, m_prepared.freqs, m_prepared.phase, band)) return status;
    ToCartesian(bandAmpl, bandPhase, bandRe, bandIm);
  } else {
    if (const int status = Spline(bandRe, m_prepared.freqs, m_prepared.re, band)) return status;
    if (const int status = Spline(bandIm, m_prepared.freqs, m_prepared.im, band)) return status;
  }
  if (const int status = ExtendBand(re, band, bandRe, grid, lower, upper)) return status;
  if (const int status = ExtendBand(im, band, bandIm, grid, lower, upper)) return status;
  TapsFromCentredSpectrum(taps, re, im);
  return 0;
}

void ChannelCorrection::TapsFromCentredSpectrum(DSPL::VecCplx64& taps, const DSPL::VecReal64& re,
                                                const DSPL::VecReal64& im) {
  // DFT order (0 Hz first), the inverse transform, and the impulse moved to
  // the middle: with an odd length the two reorderings are not the same shift.
  const int ntaps = re.GetSize();
  const int half = ntaps / 2;
  DSPL::VecCplx64 spectrum(ntaps);
  for (int k = 0; k < ntaps; ++k) {
    const int j = (k + half) % ntaps;
    spectrum[k] = DSPL::Cplx64{re[j], im[j]};
  }
  DSPL::VecCplx64 impulse;
  m_ft.Inverse(impulse, spectrum);
  taps.Resize(ntaps);
  for (int i = 0; i < ntaps; ++i) taps[(i + half) % ntaps] = impulse[i];
}

int ChannelCorrection::LevelSpline(double& atA, double& atB, double a, double b) {
  const DSPL::VecReal64& grid = m_response.grid;
  const int n = std::min(grid.GetSize(), m_response.ampl.GetSize());
  if (n == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
  // The knots within kLevelSplineMargin of the two points: beyond them the
  // spline's values at the points change by less than double rounding.
  int lower = 0, upper = 0;
  FindBandEdges(grid, std::min(a, b), std::max(a, b), lower, upper);
  // (-1: the points lie beyond that end; the window then reaches the other.)
  const int first = std::max(0, (lower < 0 ? 0 : lower) - kLevelSplineMargin);
  const int last = std::min(n - 1, (upper < 0 ? n - 1 : upper) + kLevelSplineMargin);
  const int count = last - first + 1;
  const bool external = m_externalCorrectionEnable == 1 && m_extResponse.atOffset.GetSize() == m_response.ampl.GetSize();
  DSPL::VecReal64 x(count), linear(count), points(2), level;
  for (int i = 0; i < count; ++i) {
    x[i] = grid[first + i];
    const double db = m_response.ampl[first + i] - (external ? m_extResponse.atOffset[first + i] : 0.0);
    linear[i] = DSPL::UnitConversion::dB2VoltageRatio(db);
  }
  points[0] = a;
  points[1] = b;
  if (const int status = Spline(level, x, linear, points)) return status;
  atA = level[0];
  atB = level[1];
  return 0;
}

int ChannelCorrection::DesignRFFilter() {
  return Guarded([&]() -> int {
    if (m_prepared.freqs.GetSize() == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    const bool hdr = m_hdrMode != 0;
    const int ntaps = RFTapCount(m_sampleRate, m_prepared.freqs);
    DSPL::VecCplx64 taps;
    if (const int status = DesignTaps(taps, ntaps, hdr, false)) return status;

    if (hdr) {
      std::unique_ptr<DSPL::Window, void (*)(DSPL::Window*)> window(
          DSPL::WindowFactory::MakeWindow(DSPL::BlackmanHarris), DSPL::WindowFactory::ReleaseWindow);
      if (!window) return DSPL::DSPL_ERR_UNEXPECTED;
      window->SetParameters(ntaps);
      DSPL::VecReal64 tapsRe, tapsIm;
      taps.GetReal(tapsRe);
      taps.GetImag(tapsIm);
      window->Apply(tapsRe, tapsRe);
      window->Apply(tapsIm, tapsIm);
      taps.Import(tapsRe, tapsIm);
    }

    // The level at the IF offset relative to the centre, without the
    // external response (which the external factors carry).
    double atOffset = 0.0, atCentre = 0.0;
    if (const int status = LevelSpline(atOffset, atCentre, -m_ifOffsetHz, 0.0)) return status;
    m_ifLevelCorrectionAtOffsetFreq = atOffset / atCentre;

    const DSPL::Cplx64 sum = taps.Sum();
    const double magnitude = std::hypot(sum.re, sum.im);
    const double scale = m_ifLevelCorrectionAtOffsetFreq / magnitude;
    if (!std::isfinite(scale)) return DSPL::DSPL_ERR_DIVIDE_BY_ZERO;
    taps.Mul(scale);
    m_taps = taps;
    return 0;
  });
}

int ChannelCorrection::DesignLFFilter() {
  return Guarded([&]() -> int {
    if (m_prepared.freqs.GetSize() == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    DSPL::VecCplx64 taps;
    // The LF knots are the table's, megahertz apart beside the near-DC
    // model's 1 kHz steps, and their phases (after the straight line fitted
    // mostly to those dense steps) may differ by radians from one knot to the
    // next: the real and imaginary parts interpolated across such a gap cut
    // the chord of the circle and lose level, and a natural spline from the
    // dense steps into the gap overshoots.  Level and phase are interpolated
    // instead, by the shape-preserving interpolant.
    if (const int status = DesignTaps(taps, LFTapCount(m_sampleRate, m_prepared.freqs), false, true)) return status;
    m_taps = taps;
    return 0;
  });
}

int ChannelCorrection::BuildLumoTraceCorrection() {
  return Guarded([&]() -> int {
    const int count = std::max(m_msmtParams.count, 0);
    DSPL::VecReal64 freqs(count);
    for (int k = 0; k < count; ++k) freqs[k] = m_msmtParams.start + k * m_msmtParams.spacing;
    const double traceCentre = m_msmtParams.crCtrFreqHz();
    DSPL::VecReal64 a;
    double c = 0.0;
    if (const int status = Spline(a, m_response.grid, m_response.ampl, freqs)) return status;
    if (const int status = Spline(c, m_response.grid, m_response.ampl, traceCentre)) return status;
    const double responseFactor = m_extResponse.correctionFactorAtCF * m_extResponse.correctionFactorAtCF;
    const double gainFactor = m_extGain.correctionFactor * m_extGain.correctionFactor;
    DSPL::VecReal64 trace(count);
    for (int k = 0; k < count; ++k) {
      trace[k] = DSPL::UnitConversion::dB2PowerRatio(-(a[k] - c)) * responseFactor * gainFactor;
    }
    m_lumoTrace = trace;
    if (GLOGGER().isSetCurrentLogMask(VYX_API::LOG_CHAN_CORR)) {
      GLOGGER().logMessage(VYX_API::LOG_CHAN_CORR,
                           "LUMO: ExtGain  %1.2f  ExtResonseGain  %1.2f ,  LUMO Ctr Freq: %1.2f MHz , m_ctrFreqHz = "
                           "%1.2f  ",
                           10.0 * std::log10(responseFactor), 10.0 * std::log10(gainFactor),
                           traceCentre / kHzPerMHz, m_ctrFreqHz / kHzPerMHz);
    }
    return 0;
  });
}

}  // namespace VYXBexel_API
