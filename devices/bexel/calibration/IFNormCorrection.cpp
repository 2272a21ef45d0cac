/*
 * Turns two measurements of one comb into drift vectors: SetPrbsMeasurement keeps the factory one,
 * Normalize subtracts the present one from it, and GetPrbsNormData hands out the result.
 * SetPrbsNormData fills the same result without a measurement. The two flags are independent:
 * m_measured gates Normalize, m_normalised gates the getter.
 */
#include "devices/bexel/calibration/IFNormCorrection.h"

#include <algorithm>

#include "devices/bexel/calibration/ReferenceTables.h"
#include "devices/bexel/calibration/RemovePhaseTrend.h"

namespace VYXBexel_API {

namespace {

// out[i] = a[i] - b[i], widened to double, over the elements both have (the
// factory table and the present measurement come from different sources,
// so their lengths are not taken on trust).
template <class A, class B, class Get>
void Difference(DSPL::VecReal64& out, const A& a, const B& b, Get bAt) {
  const int n = std::min(a.GetSize(), b.GetSize());
  out.Resize(n);
  for (int i = 0; i < n; ++i) out.DataPtr()[i] = static_cast<double>(a[i]) - bAt(b, i);
}

}  // namespace

IFNormCorrection::IFNormCorrection() {
  LoadChannelReference(m_reference);
}

IFNormCorrection::~IFNormCorrection() = default;

int IFNormCorrection::SetPrbsMeasurement(const DSPL::VecReal64& freqs, const DSPL::VecReal32& ampl,
                                         const DSPL::VecReal32& phase, double centre, double reserved) {
  if (freqs.GetSize() == 0) {
    m_measured = false;
    return 0;
  }
  // This list is also what GetPrbsNormData returns, so after a new factory measurement Normalize
  // has to run before lines and differences belong together.
  m_frequencies = freqs;
  m_factoryAmplitude = ampl;
  m_factoryPhase = phase;
  m_centre = centre;
  m_reserved = reserved;
  m_measured = true;
  return 0;
}

int IFNormCorrection::Normalize(const DSPL::VecReal64& /*freqs*/, const DSPL::VecReal32& ampl,
                                const DSPL::VecReal32& phase) {
  if (!m_measured) return 0;
  const auto real32 = [](const DSPL::VecReal32& v, int i) { return static_cast<double>(v[i]); };
  Difference(m_amplitudeDifference, m_factoryAmplitude, ampl, real32);
  Difference(m_phaseDifference, m_factoryPhase, phase, real32);
  // The reference's imaginary part is a phase in radians, so this is a plain subtraction; the
  // present measurement plays no part in it.
  Difference(m_excessPhase, m_factoryPhase, m_reference, [](const DSPL::VecCplx64& v, int i) { return v[i].im; });
  // Unwrapping is asked for because jumps of 2 pi in the difference would tilt the fitted line.
  RemovePhaseTrend(m_excessPhase, true);
  m_normalised = true;
  return 0;
}

bool IFNormCorrection::GetPrbsNormData(DSPL::VecReal64& freqs, DSPL::VecReal64& amplDiff, DSPL::VecReal64& phaseDiff,
                                       DSPL::VecReal64& excessPhase) const {
  if (!m_normalised) return false;
  freqs = m_frequencies;
  amplDiff = m_amplitudeDifference;
  phaseDiff = m_phaseDifference;
  excessPhase = m_excessPhase;
  return true;
}

bool IFNormCorrection::SetPrbsNormData(const DSPL::VecReal64& freqs, const DSPL::VecReal64& amplDiff,
                                       const DSPL::VecReal64& phaseDiff, const DSPL::VecReal64& excessPhase) {
  m_frequencies = freqs;
  m_amplitudeDifference = amplDiff;
  m_phaseDifference = phaseDiff;
  m_excessPhase = excessPhase;
  // m_measured stays as it was, so without a factory measurement a later Normalize leaves these
  // vectors in place.
  m_normalised = true;
  return true;
}

}  // namespace VYXBexel_API
