#pragma once
// Applies one change of settings (a tune, a level, the run preparation) under
// a new 16-bit frame descriptor, so that the consumers can drop the frames
// the instrument took before the change was complete.  The hardware object is
// told to stamp 0xFFFF first, the step runs, and then the next descriptor is
// stamped and published in the manager's ConsumerSharedState.  Descriptors
// run 1, 2, ..., 0xFFFE and wrap to 1: 0xFFFF (a change in progress) and 0
// (nothing applied yet) are never published, so a frame stamped while a
// change was under way never matches.
//
// Embedded in the device manager.  Apply may be called from any thread (the
// client's, the measurement manager's, the swept controllers'); its mutex
// serialises every change, and the published word is a lock-free atomic that
// the producer thread reads without a lock.  The caller opens an RF-control
// register transaction around Apply, so that both descriptor writes and the
// step's register writes leave as one command where they fit.
#include <cstdint>
#include <functional>
#include <mutex>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class cHW;

class DEVICE_EXPORT FrameDescriptorSequencer {
 public:
  // Stamped by the instrument while a change of settings is in progress.
  static constexpr std::uint16_t kChanging = 0xFFFF;

  // shared: the record to publish to (not owned, outlives the sequencer).
  explicit FrameDescriptorSequencer(ConsumerSharedState* shared) : m_shared(shared) {}
  FrameDescriptorSequencer(const FrameDescriptorSequencer&) = delete;
  FrameDescriptorSequencer& operator=(const FrameDescriptorSequencer&) = delete;

  // Runs step between the two descriptor writes and returns its status.
  // hardware: the device family's hardware object that writes the
  // descriptor register; null (simulation) only publishes the descriptor.
  ReturnStatus Apply(cHW* hardware, const std::function<ReturnStatus()>& step);

  // The last descriptor applied (0 before the first change).
  std::uint16_t Counter();

 private:
  ConsumerSharedState* m_shared;
  std::mutex m_mutex;
  std::uint16_t m_counter = 0;  // guarded by m_mutex
};

}  // namespace VYX_API
