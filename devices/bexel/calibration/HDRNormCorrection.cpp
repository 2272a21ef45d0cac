/*
 * Keeps one HDR normalisation beside a reference that is loaded once, at construction. The setter
 * raises the valid flag, and nothing here lowers it again; the vectors' lengths are not compared.
 */
#include "devices/bexel/calibration/HDRNormCorrection.h"

#include "devices/bexel/calibration/ReferenceTables.h"

namespace VYXBexel_API {

HDRNormCorrection::HDRNormCorrection() {
  LoadHdrReference(m_referenceResponse, m_referenceFrequencies);
}

HDRNormCorrection::~HDRNormCorrection() = default;

bool HDRNormCorrection::GetHdrNormData(DSPL::VecReal64& freqs, DSPL::VecReal64& ampl, DSPL::VecReal64& phase) const {
  if (!m_valid) return false;
  freqs = m_frequencies;
  ampl = m_amplitude;
  phase = m_phase;
  return true;
}

int HDRNormCorrection::SetHdrNormData(const DSPL::VecReal64& freqs, const DSPL::VecReal64& ampl,
                                      const DSPL::VecReal64& phase) {
  m_frequencies = freqs;
  m_amplitude = ampl;
  m_phase = phase;
  m_valid = true;
  return 0;
}

void HDRNormCorrection::GetReference(DSPL::VecReal64& freqs, DSPL::VecReal64& levels, DSPL::VecReal64& phases) const {
  freqs = m_referenceFrequencies;
  // The complex entries are not phasors: the real part already is the level in dB and the
  // imaginary part the phase in radians.
  m_referenceResponse.GetReal(levels);
  m_referenceResponse.GetImag(phases);
}

}  // namespace VYXBexel_API
