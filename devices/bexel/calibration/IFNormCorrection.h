#pragma once
// The IF normalisation correction: the factory measurement of the internal
// PRBS comb through the IF channel and, after each alignment, its drift
// (factory minus present measurement), which the RF-path channel
// corrections subtract.  Also the factory phase less the built-in reference
// phase, with its linear trend removed (the excess phase).
//
// The factory measurement arrives in single precision and is widened on
// subtraction; everything kept for the channel corrections is double.
#include "devices/common/DeviceExport.h"
#include "devices/common/IFNormCorrectionBase.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

class DEVICE_EXPORT IFNormCorrection : public VYX_API::IFNormCorrectionBase {
 public:
  IFNormCorrection();
  ~IFNormCorrection() override;

  // Empty freqs: no factory measurement (a previous normalisation stays
  // valid).  Returns 0.
  int SetPrbsMeasurement(const DSPL::VecReal64& freqs, const DSPL::VecReal32& ampl, const DSPL::VecReal32& phase,
                         double centre, double reserved);
  // The present measurement against the factory one; nothing without a
  // factory measurement.  freqs is not used (the factory lines stay).  The
  // differences cover the lines both measurements have, the excess phase the
  // lines the factory phase and the reference both have.  Returns 0.
  int Normalize(const DSPL::VecReal64& freqs, const DSPL::VecReal32& ampl, const DSPL::VecReal32& phase);
  // False (outputs untouched) until normalised.
  bool GetPrbsNormData(DSPL::VecReal64& freqs, DSPL::VecReal64& amplDiff, DSPL::VecReal64& phaseDiff,
                       DSPL::VecReal64& excessPhase) const;
  // The normalisation read back from the cache; always true.
  bool SetPrbsNormData(const DSPL::VecReal64& freqs, const DSPL::VecReal64& amplDiff,
                       const DSPL::VecReal64& phaseDiff, const DSPL::VecReal64& excessPhase);
  bool HasNormData() const { return m_normalised; }
  bool HasMeasurement() const { return m_measured; }
  const DSPL::VecCplx64& GetReference() const { return m_reference; }

 private:
  bool m_measured = false;
  bool m_normalised = false;
  DSPL::VecReal64 m_frequencies;
  DSPL::VecReal32 m_factoryAmplitude;
  DSPL::VecReal32 m_factoryPhase;
  double m_reserved = 0.0;
  double m_centre = 0.0;
  DSPL::VecReal64 m_spare;
  DSPL::VecReal64 m_amplitudeDifference;
  DSPL::VecReal64 m_phaseDifference;
  DSPL::VecCplx64 m_reference;
  DSPL::VecReal64 m_excessPhase;
};

}  // namespace VYXBexel_API
