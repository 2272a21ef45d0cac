#pragma once
// The producer of fast file playback (stream mode 1 without real time): no
// throttle, and a dispatch that hands frames only to running consumers.
// Without a skip every running consumer that wants frames gets every frame.
// With a skip of K frames the playback imitates an instrument that is
// re-armed between acquisitions: once the frames dispatched since the last
// skip reach the largest block of the running consumers, the producer waits
// (0.5 s at most each) for those consumers to take their records, resets
// every consumer's buffers, and moves the file forward by K frames.
#include <atomic>
#include <cstdint>

#include "api/usb/Producer.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT FileProducer : public Producer {
 public:
  FileProducer(ConsumerSharedState* shared, const StreamingParameters& params) : Producer(shared, params) {}
  ~FileProducer() override;

  // Waits for a consumer's record that timed out, over the whole process.
  static std::uint64_t ReadyTimeouts() { return s_readyTimeouts.load(); }

 protected:
  void DispatchFrames(IFrame* group, IFrameSource* source, IThrottle* throttle, std::uint64_t& counter) override;

 private:
  static constexpr std::int32_t kReadyWaitMs = 500;
  static std::atomic<std::uint64_t> s_readyTimeouts;
};

}  // namespace VYX_API
