#pragma once
// Base class of every frame consumer (IQ block, IQ streaming, Lumo, audio,
// raw-frame recording, swept acquisition): the status word, the
// frame-descriptor check, the block size, the ready flag with its waiting,
// and the paused flag that tells the producer to stop offering frames.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/IConsumer.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT Consumer : public IConsumer {
 public:
  // Byte offset of the 16-bit frame descriptor in a 16,384-byte frame.
  static constexpr std::size_t kFrameDescriptorOffset = 16362;
  static constexpr std::size_t kFrameBytes = 16384;

  // Clears the shared state's pacing mode and producer-stopped flag.
  explicit Consumer(ConsumerSharedState* shared);
  Consumer(const Consumer&) = delete;
  Consumer& operator=(const Consumer&) = delete;

  ~Consumer() override;
  std::int32_t GetStatusCode() override;
  void SetDescriptorCheck(bool enabled) override;
  // True when the check is off, else when the frame's descriptor equals the
  // current descriptor of the shared state.
  bool ValidateFrameHeader(const std::uint8_t* frame) override;
  // A changed count first resets the buffers (force), then is stored.
  void SetBlockFrames(std::int32_t frames) override;
  std::int32_t GetBlockFrames() override;
  bool IsPaused() override;
  void ClearReady() override;
  void SetReady() override;
  bool IsReady() override;
  // A non-zero code also wakes every waiter of both condition variables.
  void SetStatusCode(std::int32_t code) override;
  // Waits until ready, a non-zero status code or the deadline (now + timeoutMs;
  // 0 or less: only the current state counts), then answers the ready flag and
  // clears it.
  bool WaitForReady(std::int32_t timeoutMs) override;

  // Asks for raised priority for a worker thread of a consumer or of its
  // processing object (best effort: a refusal leaves it at normal priority;
  // the process's first refusal is logged).  name: the worker, for that log
  // line.
  static void RaiseWorkerPriority(std::thread& worker, const char* name);

 protected:
  // Sets the data-ready flag and wakes the waiters of m_condition.
  void SetDataReady();

  ConsumerSharedState* m_shared;  // not owned
  std::atomic<bool> m_descriptorCheck{true};
  std::atomic<std::int32_t> m_statusCode{0};
  std::atomic<std::int32_t> m_blockFrames{0};
  bool m_ready = true;  // guarded by m_mutex
  std::mutex m_mutex;
  std::condition_variable m_readyCondition;
  std::atomic<bool> m_paused{false};
  std::condition_variable m_condition;  // for the derived classes' own waiting
  // Set by a consumer when its data are complete (or, for IQ streaming, as
  // its input-overflow latch); waiters use m_condition with m_mutex.
  std::atomic<std::uint8_t> m_dataReady{0};
};

}  // namespace VYX_API
