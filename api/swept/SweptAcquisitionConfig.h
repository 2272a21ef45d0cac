#pragma once
// What the swept controller tells the swept consumer about one acquisition
// when it registers it: which samples of the frames make the record, whether
// it waits for a trigger, which channel it is and how it is processed.  A
// copy clones the measurement configuration, so every copy owns its own.
#include <cstdint>
#include <memory>

#include "api/swept/MeasurementConfigBase.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SweptAcquisitionConfig {
 public:
  // Channel keys: the reference channel, and the reflection channel of a VNA
  // capture (any key but 0 counts as a reflection).
  static constexpr std::uint16_t kReferenceChannel = 0;
  static constexpr std::uint16_t kReflectChannel = 1;
  static constexpr std::uint16_t kNoChannel = 0xFFFF;

  SweptAcquisitionConfig() = default;
  SweptAcquisitionConfig(const SweptAcquisitionConfig& other);
  SweptAcquisitionConfig& operator=(const SweptAcquisitionConfig& other);
  SweptAcquisitionConfig(SweptAcquisitionConfig&&) noexcept = default;
  SweptAcquisitionConfig& operator=(SweptAcquisitionConfig&&) noexcept = default;
  virtual ~SweptAcquisitionConfig() = default;

  // The controller's identifier of the acquisition (-1: none given).
  std::int32_t acquisitionId = -1;
  std::unique_ptr<MeasurementConfigBase> measurementConfig;
  // ADC samples at the start of the acquisition that the record skips.
  std::uint32_t initialOffset = 0;
  // ADC samples of the record.
  std::uint32_t sampleCount = 0;
  // ADC samples of the record before the trigger (triggered acquisitions).
  std::uint32_t preTriggerSamples = 0;
  // Factor from ADC counts to the record's unit.
  double gainScaling = 0.0;
  std::uint16_t channelKey = kNoChannel;
  // The acquisition waits for a trigger event.
  bool triggerFlag = false;
};

}  // namespace VYX_API
