/*
 * Records what the producer thread delivers so that the test thread can look at it while frames
 * still arrive. Footers and the first frame share m_recordLock, and the reset counters are
 * atomics. A reset is counted but leaves the recorded frames in place.
 */
#include "api/tests/support/RecordingConsumer.h"

namespace VYX_API::test {

RecordingConsumer::RecordingConsumer(ConsumerSharedState* shared, std::int32_t blockFrames) : Consumer(shared) {
  m_blockFrames.store(blockFrames);
}

void RecordingConsumer::CopyFrame(const std::uint8_t* frame) {
  std::lock_guard<std::mutex> lock(m_recordLock);
  m_footers.push_back(FrameFooter::Read(frame));
  if (m_keepFirstFrame && m_firstFrame.empty()) m_firstFrame.assign(frame, frame + FrameFooter::FRAME_BYTES);
}

void RecordingConsumer::ResetBuffers(bool force) {
  m_resets.fetch_add(1);
  if (!force) m_softResets.fetch_add(1);
}

// Takes effect from the next frame received; earlier frames are not recovered.
void RecordingConsumer::KeepFirstFrame() {
  std::lock_guard<std::mutex> lock(m_recordLock);
  m_keepFirstFrame = true;
}

std::size_t RecordingConsumer::Count() {
  std::lock_guard<std::mutex> lock(m_recordLock);
  return m_footers.size();
}

// Returns a copy, so the caller can walk it without the lock.
std::vector<FrameFooter> RecordingConsumer::Footers() {
  std::lock_guard<std::mutex> lock(m_recordLock);
  return m_footers;
}

std::vector<std::uint8_t> RecordingConsumer::FirstFrame() {
  std::lock_guard<std::mutex> lock(m_recordLock);
  return m_firstFrame;
}

}  // namespace VYX_API::test
