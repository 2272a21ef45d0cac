#pragma once
// The settings one swept IQ acquisition is processed with: made by the
// device manager's hardware preparation for a point (ApplyWithNewFrameDescriptor),
// kept per point by the IQ swept controller and reused while the settings
// hold, carried with the acquisition to the IQ swept processor.
//
// The base's frequency is the manager's centre frequency when the
// configuration was made (the point's frequency), its sample rate the ADC
// sample rate.  The configuration owns the point's channel-correction
// filter: a copy (Clone, copy construction or assignment) clones it.
#include <cstdint>
#include <memory>

#include "api/swept/MeasurementConfigBase.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT IQMeasurementConfig : public MeasurementConfigBase {
 public:
  IQMeasurementConfig() = default;
  IQMeasurementConfig(const IQMeasurementConfig& other);
  IQMeasurementConfig& operator=(const IQMeasurementConfig& other);
  ~IQMeasurementConfig() override;

  std::unique_ptr<MeasurementConfigBase> Clone() const override;

  double acquisitionFrequency = 0.0;  // Hz, the requested point frequency
  double digitalIFFrequency = 0.0;    // Hz, of the hardware's tuning
  double iqBandwidth = 0.0;           // Hz, the point's
  double referenceLevel = 0.0;        // dBm
  std::uint64_t recordLength = 0;     // IQ samples requested
  double decimation = 0.0;            // ADC samples per IQ sample
  double triggerPosition = 0.0;       // percent of the record before the trigger
  double rfAttenuation = 0.0;         // dB
  bool preamplifier = false;
  std::unique_ptr<ChannelCorrectionFilterBase> channelFilter;
  // The manager's time stamp of the last alignment when the configuration
  // was made.
  std::uint64_t alignmentTick = 0;
};

}  // namespace VYX_API
