#pragma once
// A frame consumer for tests of the producer, the controller and the device
// manager: keeps the footer of every frame it receives (and optionally the
// first whole frame), counts its buffer resets by kind, and can be paused.
// Its block size starts at the value given (the manager's run plan sets it
// through SetBlockFrames).  The records are guarded: the producer thread
// writes them while the test reads.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "api/manager/Consumer.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {

class RecordingConsumer : public Consumer {
 public:
  explicit RecordingConsumer(ConsumerSharedState* shared, std::int32_t blockFrames = 1);

  void CopyFrame(const std::uint8_t* frame) override;
  void ResetBuffers(bool force) override;
  bool IsRunning() override { return true; }

  void Pause(bool paused) { m_paused.store(paused); }
  void KeepFirstFrame();
  std::size_t Count();
  std::vector<FrameFooter> Footers();
  std::vector<std::uint8_t> FirstFrame();
  // Resets of either kind, and those asked for with force false.
  int Resets() const { return m_resets.load(); }
  int SoftResets() const { return m_softResets.load(); }
  bool DescriptorCheck() const { return m_descriptorCheck.load(); }

 private:
  std::mutex m_recordLock;
  std::vector<FrameFooter> m_footers;
  std::vector<std::uint8_t> m_firstFrame;
  bool m_keepFirstFrame = false;
  std::atomic<int> m_resets{0};
  std::atomic<int> m_softResets{0};
};

}  // namespace VYX_API::test
