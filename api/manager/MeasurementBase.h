#pragma once
// The seven operations through which the measurement manager's thread drives
// one measurement: prepare a trace, end auto-stepping, start a trace, move to
// the next step, tell the next acquisition, hand it in, and ask whether the
// trace is complete.  SpectrumMeas is the one measurement today.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

struct IQHeader;

// What the next acquisition of a trace must be.
struct MeasurementAcquisition {
  double frequency = 0.0;           // the step's centre frequency, Hz
  double span = 0.0;                // the step's IQ bandwidth, Hz
  std::int32_t numSteps = 0;
  double acqSpan = 0.0;             // Hz
  double acqSampleRate = 0.0;       // Hz
  std::int32_t samples = 0;         // IQ samples of the step
};

class MeasurementBase {
 public:
  virtual ReturnStatus PrepareForNewTrace() = 0;
  virtual ReturnStatus EndAutoStep() = 0;
  virtual void StartTrace() = 0;
  // The new step index; returns the incremented value before it wraps.
  virtual std::int32_t NextStep() = 0;
  virtual void GetAcquisitionParameters(MeasurementAcquisition* out) = 0;
  virtual ReturnStatus Apply(const IQHeader& header, const DSPL::VecCplx32& samples) = 0;
  virtual bool IsTraceComplete() = 0;

 protected:
  ~MeasurementBase() = default;
};

}  // namespace VYX_API
