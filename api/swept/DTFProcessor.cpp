#include "api/swept/DTFProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

namespace {

// The window shapes of the selectors 0 to 3.
constexpr DSPL::WindowType kDtfWindowTypes[4] = {DSPL::Rectangle, DSPL::Hann, DSPL::Hamming, DSPL::BlackmanHarris};

bool DtfSelectorIsMapped(std::int32_t winType) { return winType >= 0 && winType < 4; }

// The distance of the last bin for a frequency step df (Hz): a round trip of
// half a period of df along a cable of velocity factor Vp.
double DtfMaxDistance(double Vp, double df) { return Vp * DTFLossCompensator::kLightSpeed * 0.5 / df; }

}  // namespace

DTFProcessor::DTFProcessor() = default;

double DTFProcessor::ScallopingLimit(std::int32_t winType) {
  const double db = DtfSelectorIsMapped(winType) ? kScallopingLimitDb[winType] : 0.0;
  return std::pow(10.0, db / 20.0);
}

void DTFProcessor::Setup(double Vp, double clPer100MeterAt1GHz, std::int32_t winType, const DSPL::VecReal64& freqs) {
  m_vp = Vp;
  m_clPer100MeterAt1GHz = clPer100MeterAt1GHz;
  m_winType = winType;
  const int n = freqs.GetSize();
  MakeWindow(n);
  m_minDistance = 0.0;
  if (n >= 2) {
    const double df = (freqs[n - 1] - freqs[0]) / (n - 1);
    m_maxDistance = DtfMaxDistance(Vp, df);
    m_distanceStep = m_maxDistance / (n - 1);
  } else {
    // One point (or none) spans no band: no distance scale.
    m_maxDistance = 0.0;
    m_distanceStep = 0.0;
  }
}

void DTFProcessor::MakeWindow(int n) {
  // A selector outside the map weights as the rectangle does.
  const DSPL::WindowType type = DtfSelectorIsMapped(m_winType) ? kDtfWindowTypes[m_winType] : DSPL::Rectangle;
  std::unique_ptr<DSPL::Window> window(DSPL::WindowFactory::MakeWindow(type));
  window->SetParameters(n);
  DSPL::VecReal32 coefficients;
  window->GetCoefficients(coefficients);
  m_window.Import(coefficients);
  m_windowLength = n;
}

void DTFProcessor::WeightConjugate(const DSPL::VecCplx64& rc) {
  const int n = rc.GetSize();
  m_input.Resize(n);
  const DSPL::Cplx64* in = rc.GetPtr(0);
  const double* w = m_window.GetPtr(0);
  DSPL::Cplx64* out = m_input.GetPtr(0);
  for (int k = 0; k < n; ++k) out[k] = {in[k].re * w[k], -(in[k].im * w[k])};
}

ReturnStatus DTFProcessor::Compute(const DSPL::VecReal64& freqs, const DSPL::VecCplx64& rc, DSPL::VecReal64& distances,
                                   DSPL::VecReal64& magnitudes) {
  const int n = rc.GetSize();
  if (freqs.GetSize() != n) return errorParameter;
  distances.Resize(n);
  magnitudes.Resize(n);
  if (n == 0) return noError;
  if (m_window.GetSize() != n) MakeWindow(n);
  WeightConjugate(rc);
  const double scale = (1.0 / n) * m_windowLength;
  if (n == 1) {
    distances[0] = 0.0;
    magnitudes[0] = std::hypot(m_input[0].re, m_input[0].im) * scale;
    return noError;
  }

  const double df = (freqs[n - 1] - freqs[0]) / (n - 1);
  distances.Ramp(n, 0.0, DtfMaxDistance(m_vp, df) / (n - 1));

  // The inverse DFT as the conjugate of the forward transform of the conjugate.
  m_chirpZ.SetParameters(n, 1.0, n, 0.0, 1.0 / n, true);
  m_chirpZ.Apply(m_transform, m_input);
  DSPL::Cplx64* y = m_transform.GetPtr(0);
  for (int m = 0; m < n; ++m) y[m] = {y[m].re * scale, -(y[m].im * scale)};
  DSPL::TargetLib::Mag_64fc(y, magnitudes.GetPtr(0), n);
  m_raw = magnitudes;

  m_compensator.Apply(magnitudes, m_transform, freqs[0], df, m_vp, m_clPer100MeterAt1GHz);
  Refine(magnitudes, n);
  return noError;
}

void DTFProcessor::Refine(DSPL::VecReal64& magnitudes, int n) {
  const double peak = magnitudes.Max();
  if (!(peak >= std::pow(10.0, kPeakFloorDb / 20.0))) return;

  const int fineBins = kFineFactor * n;
  // Made for this refinement only; its set-up is shared with the sweeps
  // before it (ChirpZSetup keeps recent ones).
  DSPL::ChirpZ fineChirpZ(n, 1.0, fineBins, 0.0, 1.0 / fineBins, true);
  fineChirpZ.Apply(m_fineTransform, m_input);
  m_fine.Resize(fineBins);
  DSPL::TargetLib::Mag_64fc(m_fineTransform.GetPtr(0), m_fine.GetPtr(0), fineBins);
  DSPL::TargetLib::MulC_64f_I((1.0 / n) * m_windowLength, m_fine.GetPtr(0), fineBins);

  const double limit = ScallopingLimit(m_winType);
  const double threshold = std::pow(10.0, kPeakRangeDb / 20.0) * peak;
  for (int m = 0; m < n; ++m) {
    if (!(magnitudes[m] >= threshold)) continue;
    double c = 1.0;
    for (int k = std::max(kFineFactor * m - 2, 0); k <= kFineFactor * m + 2; ++k) {
      const double r = m_fine[k] / m_raw[m];
      if (r > c && r < limit) c = r;
    }
    double v = c * magnitudes[m];
    if (DTFLossCompensator::kClip && v > 1.0) v = 1.0;
    magnitudes[m] = v;
  }
}

}  // namespace VYX_API
