/*
 * Lays out one channel record per key and finds records by the key's position in the key list.
 */
#include "api/swept/SweptAcquisitionData.h"

#include <algorithm>

namespace VYX_API {

void SweptAcquisitionData::Initialize(std::unique_ptr<MeasurementConfigBase> config,
                                      const std::vector<std::uint16_t>& keys) {
  measurementConfig = std::move(config);
  channelKeys = keys;
  // Clearing first replaces old records; resize alone would keep their samples.
  channels.clear();
  channels.resize(keys.size());
}

SweptChannelRecord* SweptAcquisitionData::FindChannel(std::uint16_t key) {
  const auto at = std::find(channelKeys.begin(), channelKeys.end(), key);
  if (at == channelKeys.end()) return nullptr;
  const auto index = static_cast<std::size_t>(at - channelKeys.begin());
  // The lists are public and can differ in length, so the position is checked against the records
  // too.
  return index < channels.size() ? &channels[index] : nullptr;
}

void SweptAcquisitionData::UpdateComplete() {
  complete = !channels.empty() && channels.size() == channelKeys.size() &&
             std::all_of(channels.begin(), channels.end(),
                         [](const SweptChannelRecord& c) { return c.samples.GetSize() > 0; });
}

}  // namespace VYX_API
