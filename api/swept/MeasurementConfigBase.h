#pragma once
// The processing settings of one swept acquisition, as the swept controller's
// processor needs them once the acquisition's samples are in.  Each kind of
// swept measurement (IQ, VNA) derives its own configuration; the swept
// consumer and the acquisition records carry it without knowing its kind and
// copy it through Clone.
#include <memory>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT MeasurementConfigBase {
 public:
  MeasurementConfigBase() = default;
  MeasurementConfigBase(double frequencyHz, double sampleRateHz) : frequency(frequencyHz), sampleRate(sampleRateHz) {}
  virtual ~MeasurementConfigBase() = default;
  // A new copy of the concrete configuration, owned by the caller.
  virtual std::unique_ptr<MeasurementConfigBase> Clone() const = 0;

  double frequency = 0.0;   // Hz, the point the acquisition was made at
  double sampleRate = 0.0;  // Hz, the ADC sample rate

 protected:
  // For the derived classes' Clone.
  MeasurementConfigBase(const MeasurementConfigBase&) = default;
  MeasurementConfigBase& operator=(const MeasurementConfigBase&) = default;
};

}  // namespace VYX_API
