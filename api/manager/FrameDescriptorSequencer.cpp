/*
 * Numbers the changes of settings one at a time; a step that fails still uses up a descriptor, and
 * its status is returned only after the new one is stamped and published.
 */
#include "api/manager/FrameDescriptorSequencer.h"

#include "devices/common/cHW.h"

namespace VYX_API {

ReturnStatus FrameDescriptorSequencer::Apply(cHW* hardware, const std::function<ReturnStatus()>& step) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (hardware != nullptr) hardware->SetFrameDescriptor(kChanging);
  // Runs with the mutex held, so a step must not call Apply or Counter on the same sequencer. An
  // empty function counts as success.
  const ReturnStatus status = step ? step() : noError;
  ++m_counter;
  // After 0xFFFE the increment gives 0xFFFF, which is replaced by 1.
  if (m_counter == kChanging) m_counter = 1;
  if (hardware != nullptr) hardware->SetFrameDescriptor(m_counter);
  if (m_shared != nullptr) m_shared->currentFrameDescriptor.store(m_counter, std::memory_order_release);
  return status;
}

std::uint16_t FrameDescriptorSequencer::Counter() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_counter;
}

}  // namespace VYX_API
