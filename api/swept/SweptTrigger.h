#pragma once
// The trigger search of one swept acquisition, run on the footer of every
// frame the acquisition takes.  It counts the samples seen since the search
// (re)started, arms once the samples the record keeps before its start
// (initial offset and pre-trigger samples) have been seen, and then notes
// where the first trigger, second trigger and 1PPS events fall, counted in
// samples from the first frame it kept.  A frame with an error flag restarts
// the search.
#include <cstdint>
#include <optional>

#include "api/usb/FrameFooter.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class SweptAcquisitionConfig;

class DEVICE_EXPORT SweptTrigger {
 public:
  // Footer flags that restart the search: data errors and discontinuities.
  static constexpr std::uint16_t kRestartFlags = 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020 | 0x0400 | 0x0800;

  explicit SweptTrigger(const SweptAcquisitionConfig& config);
  virtual ~SweptTrigger() = default;

  // Looks at one more frame's footer.
  void Search(const FrameFooter& footer);
  // Back to the start: not armed, no samples seen, nothing found.
  void Restart();
  // Whether a trigger, second trigger or 1PPS position has been found.
  bool AnyEventFound() const {
    return triggerPosition.has_value() || secondTriggerPosition.has_value() || ppsPosition.has_value();
  }

  std::uint8_t triggerFlag = 0;
  std::uint8_t armed = 0;
  std::uint32_t initialOffset = 0;
  std::uint32_t preTriggerSamples = 0;
  std::uint32_t samplesSeen = 0;
  // Sample positions from the first kept sample.
  std::optional<std::uint32_t> triggerPosition;
  std::optional<std::uint32_t> secondTriggerPosition;
  std::optional<std::uint32_t> ppsPosition;
};

}  // namespace VYX_API
