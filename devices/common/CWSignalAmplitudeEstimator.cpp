#include "devices/common/CWSignalAmplitudeEstimator.h"

#include <cmath>

#include "sigcore/dsp/WindowType.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// floor(fraction x bins), held inside 0 .. limit (a NaN fraction gives 0).
int FractionOf(float fraction, int bins, int limit) {
  const double x = std::floor(static_cast<double>(fraction) * bins);
  if (!(x > 0.0)) return 0;
  return x >= limit ? limit : static_cast<int>(x);
}

// The first n samples: the block itself when it has n, else their copy in work.
template <class V>
const V& FirstSamples(const V& samples, V& work, int n) {
  if (samples.GetSize() == n) return samples;
  work.Import(samples.DataPtr(), n);
  return work;
}

}  // namespace

CWSignalAmplitudeEstimator::CWSignalAmplitudeEstimator() = default;

CWSignalAmplitudeEstimator::~CWSignalAmplitudeEstimator() = default;

Spectrum& CWSignalAmplitudeEstimator::Engine(int n) {
  if (!m_engine || m_engine->GetSize() != n) {
    auto fresh = std::make_unique<Spectrum>(n, FlatTop, 0.0f);
    fresh->SetUnit(PowerUnitInLinear);
    m_engine = std::move(fresh);
  }
  return *m_engine;
}

float CWSignalAmplitudeEstimator::Peak(int first, int bins, float startFraction, float widthFraction) const {
  const int start = FractionOf(startFraction, bins, bins);
  const int count = FractionOf(widthFraction, bins, bins - start);
  return m_spectrum.Max(first + start, count);
}

void CWSignalAmplitudeEstimator::Estimate(float& amplitude, const VecReal32& samples, float startFraction,
                                          float widthFraction) {
  amplitude = 0.0f;
  const int size = samples.GetSize();
  if (size < 1) return;
  const int n = MathUtils::GetPowerOfTwoInteger_LTorEQ(size);
  Engine(n).Apply(m_spectrum, FirstSamples(samples, m_realWork, n));
  // The upper half of the centred spectrum: DC (element n/2) up to just
  // below half the sample rate.
  const int half = n / 2;
  amplitude = 2.0f * Peak(n - half, half, startFraction, widthFraction);
}

void CWSignalAmplitudeEstimator::EstimateComplex(float& amplitude, const VecCplx32& samples, float startFraction,
                                                 float widthFraction) {
  amplitude = 0.0f;
  const int size = samples.GetSize();
  if (size < 1) return;
  const int n = MathUtils::GetPowerOfTwoInteger_LTorEQ(size);
  Engine(n).Apply(m_spectrum, FirstSamples(samples, m_complexWork, n));
  amplitude = Peak(0, n, startFraction, widthFraction);
}

}  // namespace DSPL
