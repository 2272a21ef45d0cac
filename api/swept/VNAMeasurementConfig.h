#pragma once
// The settings one VNA capture is processed with: made by the VNA swept
// controller for each capture of a point and carried with the acquisition
// to the VNA swept processor.  The base's frequency is the requested sweep
// point and its sample rate the ADC's.
#include <memory>

#include "api/swept/MeasurementConfigBase.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT VNAMeasurementConfig : public MeasurementConfigBase {
 public:
  VNAMeasurementConfig() = default;
  VNAMeasurementConfig(double frequencyHz, double sampleRateHz, double toneHz, double tgHz)
      : MeasurementConfigBase(frequencyHz, sampleRateHz), toneFrequency(toneHz), tgFrequency(tgHz) {}
  VNAMeasurementConfig(const VNAMeasurementConfig&) = default;
  VNAMeasurementConfig& operator=(const VNAMeasurementConfig&) = default;
  ~VNAMeasurementConfig() override = default;

  std::unique_ptr<MeasurementConfigBase> Clone() const override {
    return std::make_unique<VNAMeasurementConfig>(*this);
  }

  // Hz: where the tracking generator's tone lies in the sampled IF (the
  // tuning's digital IF moved by the generator's synthesis error).
  double toneFrequency = 0.0;
  // Hz: the tracking generator's frequency as the hardware reports it.
  double tgFrequency = 0.0;
};

}  // namespace VYX_API
