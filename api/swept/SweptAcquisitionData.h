#pragma once
// One completed swept acquisition as the swept consumer hands it to the
// controller's process thread: a channel record per channel key of the run,
// in the order of the keys, and the measurement configuration to process
// them with.  Owned by the process thread's processor step.
#include <cstdint>
#include <memory>
#include <vector>

#include "api/swept/MeasurementConfigBase.h"
#include "api/swept/SweptChannelRecord.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SweptAcquisitionData {
 public:
  SweptAcquisitionData() = default;
  virtual ~SweptAcquisitionData() = default;
  SweptAcquisitionData(const SweptAcquisitionData&) = delete;
  SweptAcquisitionData& operator=(const SweptAcquisitionData&) = delete;

  // Takes config, copies the keys and gives every key an empty channel record.
  void Initialize(std::unique_ptr<MeasurementConfigBase> config, const std::vector<std::uint16_t>& keys);
  // The record at the key's place in the key list; null for a key not in it.
  SweptChannelRecord* FindChannel(std::uint16_t key);
  // complete = as many records as keys, at least one, each holding samples.
  void UpdateComplete();

  std::vector<std::uint16_t> channelKeys;
  std::unique_ptr<MeasurementConfigBase> measurementConfig;
  std::vector<SweptChannelRecord> channels;
  bool complete = false;
};

}  // namespace VYX_API
