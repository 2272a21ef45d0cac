// ChannelCorrection: the complex correction (the negated response on the
// filter's window), the frequency-sampling design of both paths with the
// extension beyond the band, the IF level at the IF offset and the Lumo
// power-correction trace.
#include <algorithm>
#include <cmath>

#include "devices/orlin/ChannelCorrection.h"
#include "devices/orlin/ChannelCorrectionSteps.h"
#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/math/LeastSqrFit.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using chancorr::Guarded;
using chancorr::Nearest;
using chancorr::SetZeros;
using chancorr::Shifted;
using chancorr::Slice;

namespace {

// The correction's window reaches this far beyond half the bandwidth.
constexpr double kCorrectionMarginHz = 3.0e6;
// Starting value of the smallest-spacing search.
constexpr double kCoarsestSpacingHz = 1.0e9;
// Band points each side of the extension fit.
constexpr int kExtensionFitPoints = 10;

double SmallestGridSpacing(const DSPL::VecReal64& freqs) {
  double df = kCoarsestSpacingHz;
  for (int i = 1; i < freqs.GetSize(); ++i) df = std::min(df, freqs[i] - freqs[i - 1]);
  return df;
}

// A tap count made odd and held to [minTaps, maxTaps] (both odd); a count
// that is not a finite number (a spacing of zero or below) takes the maximum.
int OddTapCountInRange(double count, int minTaps, int maxTaps) {
  if (!(count < maxTaps)) return maxTaps;
  if (count < minTaps) return minTaps;
  int n = static_cast<int>(count);
  if (n % 2 == 0) ++n;
  return std::min(n, maxTaps);
}

// out at targets: the fall-off of one side of the band towards zero at
// endX, the least-squares quadratic through (x, y) (the band's edge points
// and (endX, 0)), or with fewer than three band points the straight line
// from (edgeX, edgeY) to (endX, 0).  Fitted in t = (x - edgeX) / (endX -
// edgeX): the same curve as a fit in hertz, without the normal equations of
// squared frequencies.
void ExtensionFallOff(DSPL::VecReal64& out, const DSPL::VecReal64& targets, const DSPL::VecReal64& x,
             const DSPL::VecReal64& y, double edgeX, double edgeY, double endX, int bandPoints) {
  const double span = endX != edgeX ? endX - edgeX : 1.0;
  DSPL::VecReal64 p;
  if (bandPoints < 3) {
    p.Resize(2);
    p[0] = -edgeY;
    p[1] = edgeY;
  } else {
    DSPL::VecReal64 t(x);
    t -= edgeX;
    t /= span;
    DSPL::LeastSqrFit::Polyfit(p, t, y, 2);
  }
  DSPL::VecReal64 tt(targets);
  tt -= edgeX;
  tt /= span;
  DSPL::LeastSqrFit::Polyval(out, tt, p);
}

// taps: the inverse DFT of a spectrum of odd length N on a grid with 0 Hz
// at index h = (N - 1) / 2, with time 0 at index h.  The spectrum goes in
// transform order (0 Hz at index 0); the impulse's last h entries come to
// the front.
void CentredInverseDFT(DSPL::FT& ft, DSPL::VecCplx64& spectrum, DSPL::VecCplx64& impulse, const DSPL::VecReal64& re,
                    const DSPL::VecReal64& im, DSPL::VecCplx64& taps) {
  const int n = re.GetSize();
  const int h = (n - 1) / 2;
  spectrum.Resize(n);
  for (int k = 0; k < n; ++k) {
    const int j = (k + h) % n;
    spectrum[k] = DSPL::Cplx64{re[j], im[j]};
  }
  ft.Inverse(impulse, spectrum);
  DSPL::DSPUtils::FFTShift(taps, impulse);
}

}  // namespace

void ChannelCorrection::BandEdges(const DSPL::VecReal64& freqs, double lo, double hi, int& lower, int& upper) {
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
  const int last = std::max(n - 1, 0);
  lower = std::clamp(lower, 0, last);
  upper = std::clamp(upper, 0, last);
}

int ChannelCorrection::TapCountIF(double sampleRate, const DSPL::VecReal64& corrFreqs) {
  return OddTapCountInRange(std::floor(sampleRate / SmallestGridSpacing(corrFreqs)) + 1.0, kMinTapsIF, kMaxTapsIF);
}

int ChannelCorrection::TapCountLF(double sampleRate, const DSPL::VecReal64& corrFreqs) {
  return OddTapCountInRange(std::ceil(sampleRate / SmallestGridSpacing(corrFreqs)), kMinTapsLF, kMaxTapsLF);
}

namespace {

// re, im: V(levels) at the phases.
void CorrectionToCartesian(const DSPL::VecReal64& levelsDb, const DSPL::VecReal64& phase, DSPL::VecReal64& re,
                 DSPL::VecReal64& im) {
  const int n = levelsDb.GetSize();
  re.Resize(n);
  im.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double magnitude = DSPL::UnitConversion::dB2VoltageRatio(levelsDb[i]);
    re[i] = magnitude * std::cos(phase[i]);
    im[i] = magnitude * std::sin(phase[i]);
  }
}

}  // namespace

int ChannelCorrection::PrepareComplexResponseIF() {
  return Guarded([&]() -> int {
    const int n = m_respFreqs.GetSize();
    if (n == 0 || m_respMagsDb.GetSize() != n || m_respPhase.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    const double halfWidth = m_msmtParams.bandwidth / 2.0 + kCorrectionMarginHz;
    int i0 = 0, i1 = 0;
    BandEdges(m_respFreqs, -halfWidth, halfWidth, i0, i1);
    const int count = i1 - i0 + 1;
    m_corrFreqs = Slice(m_respFreqs, i0, count);
    m_corrMagsDb = Slice(m_respMagsDb, i0, count);
    m_corrMagsDb *= -1.0;
    m_corrPhase = Slice(m_respPhase, i0, count);
    m_corrPhase *= -1.0;
    CorrectionToCartesian(m_corrMagsDb, m_corrPhase, m_corrI, m_corrQ);
    return 0;
  });
}

int ChannelCorrection::PrepareComplexResponseLF() {
  return Guarded([&]() -> int {
    const int n = m_respFreqs.GetSize();
    if (n == 0 || m_respMagsDb.GetSize() != n || m_respPhase.GetSize() != n) return DSPL::DSPL_ERR_SIZE_MISMATCH;
    const double cf = m_msmtParams.crCtrFreqHz;
    const double halfWidth = m_msmtParams.bandwidth / 2.0 + kCorrectionMarginHz;
    int i0 = 0, i1 = 0;
    BandEdges(m_respFreqs, cf - halfWidth, cf + halfWidth, i0, i1);
    const int count = i1 - i0 + 1;
    const DSPL::VecReal64 m = Slice(m_respFreqs, i0, count);
    DSPL::VecReal64 M = Slice(m_respMagsDb, i0, count);
    M *= -1.0;
    DSPL::VecReal64 P = Slice(m_respPhase, i0, count);
    P *= -1.0;

    const int k = Nearest(m, cf);
    m_msmtParams.ifOffsetFreq = cf - m[k];
    const DSPL::VecReal64 w = Shifted(m, m_msmtParams.ifOffsetFreq);
    DSPL::VecReal64 levels, phase;
    if (const int status = Spline(levels, m, M, w)) return status;
    if (const int status = Spline(phase, m, P, w)) return status;
    const double atCF = levels[k];
    levels -= atCF;
    m_lfLevelAtCF = m_playbackTableValid != 0 ? 0.0 : atCF;
    double slope = 0.0, intercept = 0.0;
    DSPL::VecReal64 residual;
    DSPL::LeastSqrFit::LinearLeastSquareFit(slope, intercept, residual, w, phase);

    m_corrFreqs = Shifted(w, -cf);
    m_corrMagsDb = levels;
    m_corrPhase = residual;
    CorrectionToCartesian(m_corrMagsDb, m_corrPhase, m_corrI, m_corrQ);
    return 0;
  });
}

int ChannelCorrection::ExtendOutsideBand(const DSPL::VecReal64& B, const DSPL::VecReal64& Y,
                                         const DSPL::VecReal64& G, int i0, int i1, DSPL::VecReal64& Z) {
  return Guarded([&]() -> int {
    const int n = G.GetSize();
    const int nb = i1 - i0 + 1;
    if (i0 < 0 || i1 >= n || nb < 1 || B.GetSize() < nb || Y.GetSize() < nb) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    DSPL::VecReal64 result;
    SetZeros(result, n);
    for (int i = 0; i < nb; ++i) result[i0 + i] = Y[i];
    const int fit = std::min(kExtensionFitPoints, nb);
    DSPL::VecReal64 side;
    if (i0 > 0) {
      DSPL::VecReal64 x(fit + 1), y(fit + 1);
      x[0] = G[0];
      y[0] = 0.0;
      for (int j = 0; j < fit; ++j) {
        x[j + 1] = B[j];
        y[j + 1] = Y[j];
      }
      ExtensionFallOff(side, Slice(G, 0, i0), x, y, B[0], Y[0], G[0], fit);
      for (int k = 0; k < i0; ++k) result[k] = side[k];
    }
    if (i1 < n - 1) {
      DSPL::VecReal64 x(fit + 1), y(fit + 1);
      for (int j = 0; j < fit; ++j) {
        x[j] = B[nb - fit + j];
        y[j] = Y[nb - fit + j];
      }
      x[fit] = G[n - 1];
      y[fit] = 0.0;
      ExtensionFallOff(side, Slice(G, i1 + 1, n - 1 - i1), x, y, B[nb - 1], Y[nb - 1], G[n - 1], fit);
      for (int k = 0; k < n - 1 - i1; ++k) result[i1 + 1 + k] = side[k];
    }
    Z = result;
    return 0;
  });
}

int ChannelCorrection::IFLevelAtOffset(double& ratio) {
  return Guarded([&]() -> int {
    const int n = m_respFreqs.GetSize();
    if (n == 0 || m_respMagsDb.GetSize() != n || m_extResponse.shifted.GetSize() != n)
      return DSPL::DSPL_ERR_SIZE_MISMATCH;
    // The external part has factors of its own.
    DSPL::VecReal64 levels(m_respMagsDb);
    levels -= m_extResponse.shifted;
    DSPL::VecReal64 mags;
    DSPL::UnitConversion::dB2VoltageRatio(mags, levels);
    DSPL::VecReal64 at(2), r;
    at[0] = -m_msmtParams.ifOffsetFreq;
    at[1] = 0.0;
    if (const int status = Spline(r, m_respFreqs, mags, at)) return status;
    const double value = r[0] / r[1];
    if (!std::isfinite(value)) return DSPL::DSPL_ERR_DIVIDE_BY_ZERO;
    ratio = value;
    return 0;
  });
}

int ChannelCorrection::DesignTaps(int N, DSPL::VecCplx64& taps) {
  const double fs = m_msmtParams.sampleRate;
  const double bw = m_msmtParams.bandwidth;
  const int h = (N - 1) / 2;
  m_designGrid.Resize(N);
  for (int k = 0; k < N; ++k) m_designGrid[k] = (k - h) * fs / N;
  int i0 = 0, i1 = 0;
  BandEdges(m_designGrid, -bw / 2.0, bw / 2.0, i0, i1);
  const DSPL::VecReal64 B = Slice(m_designGrid, i0, i1 - i0 + 1);
  DSPL::VecReal64 I, Q, ZI, ZQ;
  if (const int status = Spline(I, m_corrFreqs, m_corrI, B)) return status;
  if (const int status = Spline(Q, m_corrFreqs, m_corrQ, B)) return status;
  if (const int status = ExtendOutsideBand(B, I, m_designGrid, i0, i1, ZI)) return status;
  if (const int status = ExtendOutsideBand(B, Q, m_designGrid, i0, i1, ZQ)) return status;
  CentredInverseDFT(m_ft, m_designSpectrum, m_designImpulse, ZI, ZQ, taps);
  return 0;
}

int ChannelCorrection::DesignFilterIF() {
  return Guarded([&]() -> int {
    if (m_corrFreqs.GetSize() == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    DSPL::VecCplx64 taps;
    if (const int status = DesignTaps(TapCountIF(m_msmtParams.sampleRate, m_corrFreqs), taps)) return status;
    double ratio = 1.0;
    if (const int status = IFLevelAtOffset(ratio)) return status;
    m_ifLevelCorrectionAtOffsetFreq = ratio;
    // No window: the taps are the inverse transform of the sampled
    // response, scaled so that their sum is the IF level.
    const DSPL::Cplx64 sum = taps.Sum();
    const double scale = ratio / std::hypot(sum.re, sum.im);
    if (!std::isfinite(scale)) return DSPL::DSPL_ERR_DIVIDE_BY_ZERO;
    taps.Mul(scale);
    m_taps = taps;
    return 0;
  });
}

int ChannelCorrection::DesignFilterLF() {
  return Guarded([&]() -> int {
    if (m_corrFreqs.GetSize() == 0) return DSPL::DSPL_ERR_INVALID_PARAMETER;
    // Neither windowed nor scaled.  DesignTaps puts 0 Hz at index 0 of the
    // transform on this path too: moving the spectrum's last floor(N / 2)
    // entries to the front would put it at the last index and shift the
    // whole response by one grid step.
    DSPL::VecCplx64 taps;
    if (const int status = DesignTaps(TapCountLF(m_msmtParams.sampleRate, m_corrFreqs), taps)) return status;
    m_taps = taps;
    return 0;
  });
}

int ChannelCorrection::ComputeTraceCorrection() {
  return Guarded([&]() -> int {
    const int count = std::max(m_traceCount, 0);
    DSPL::VecReal64 trace(count);
    if (count > 0) {
      DSPL::VecReal64 bins(count), r;
      for (int k = 0; k < count; ++k) bins[k] = m_traceStart + k * m_traceStep;
      if (const int status = Spline(r, m_respFreqs, m_respMagsDb, bins)) return status;
      double rc = 0.0;
      if (const int status = Spline(rc, bins, r, m_traceCenterBinFreq)) return status;
      // The level factors of the IQ paths, in power: the IF level too, which
      // the IF-path filter holds in its taps.
      double ifLevel = 1.0;
      if (m_pathMode == kPathIF) {
        if (const int status = IFLevelAtOffset(ifLevel)) return status;
      }
      const double factor =
          m_extResponse.correctionFactorAtCF * m_extGain.correctionFactor * m_pbLevelFactor * ifLevel;
      for (int k = 0; k < count; ++k) {
        trace[k] = DSPL::UnitConversion::dB2PowerRatio(rc - r[k]) * factor * factor;
      }
    }
    m_traceCorrection = trace;
    return 0;
  });
}

}  // namespace VYXOrlin_API
