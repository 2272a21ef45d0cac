#pragma once
// The HDR normalisation correction: the normalised response measured with
// the high-resolution PRBS, and the built-in HDR reference (879 comb lines:
// frequency, level and phase).
#include "devices/common/DeviceExport.h"
#include "devices/common/HDRNormCorrectionBase.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT HDRNormCorrection : public VYX_API::HDRNormCorrectionBase {
 public:
  HDRNormCorrection();
  ~HDRNormCorrection() override;

  // False (outputs untouched) until set.
  bool GetHdrNormData(DSPL::VecReal64& freqs, DSPL::VecReal64& ampl, DSPL::VecReal64& phase) const;
  // Returns 0.
  int SetHdrNormData(const DSPL::VecReal64& freqs, const DSPL::VecReal64& ampl, const DSPL::VecReal64& phase);
  // The built-in tables: frequencies (Hz), levels (dB), phases (rad).
  void GetReference(DSPL::VecReal64& freqs, DSPL::VecReal64& levels, DSPL::VecReal64& phases) const;
  bool IsValid() const { return m_valid; }

 private:
  bool m_valid = false;
  DSPL::VecReal64 m_frequencies;
  DSPL::VecReal64 m_amplitude;
  DSPL::VecReal64 m_phase;
  DSPL::VecCplx64 m_referenceResponse;
  DSPL::VecReal64 m_referenceFrequencies;
};

}  // namespace VYXBexel_API
