#pragma once
// The live frame source: a ring of 64 overlapped reads of 16 frames (16 MiB in flight) kept
// queued on the instrument's data endpoint.  GetFrames waits for the read at the current
// position (up to ten waits of 4,000 ms), ReleaseFrames queues it again at once and moves
// on.  A lost data path is reported with its reason: 3103 after ten failed waits, 3104 when
// a read cannot be queued (again), 3106 when a read completes short or with an error, and
// 3101 when a read fails because the device has left the bus.  RenewQueue, after a stop,
// aborts and collects every read and queues the whole ring afresh.  Only the producer
// thread calls it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "api/usb/IDataEndpoint.h"
#include "api/usb/IFrameSource.h"
#include "api/usb/USBFrame.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT USBFrameSource : public IFrameSource {
 public:
  static constexpr int TRANSFER_COUNT = 64;
  static constexpr int WAITS_BEFORE_NO_DATA = 10;
  static constexpr int MAX_RESET_EVENTS_IN_A_ROW = 8;

  struct Options {
    std::uint32_t waitTimeoutMs = OverlappedIO::WAIT_TIMEOUT_MS;
    // Milliseconds of a steady clock, for the once-a-second log of partial results.
    std::function<std::uint64_t()> nowMs;
  };

  // endpoint: not owned; must outlive the source.
  explicit USBFrameSource(IDataEndpoint& endpoint);
  USBFrameSource(IDataEndpoint& endpoint, Options options);
  ~USBFrameSource() override;

  void Start(const std::atomic<bool>* running) override;
  void Stop() override;
  IFrame* GetFrames(bool& disconnected, ReturnStatus& reason, ResetEventHook hook) override;
  void ReleaseFrames(IFrame* group, bool& disconnected, ReturnStatus& reason,
                     ResetEventHook hook) override;
  bool GroupReady() override;
  void RenewQueue() override;

  // Ring position of the next group (0..63).
  int Position() const { return m_position; }

 private:
  bool Running() const { return m_running != nullptr && m_running->load(); }
  void ReportIncomplete();
  // Queues the reads of the ring from position 0, up to one the endpoint refuses (noted).
  void QueueRing();
  // A refused read: logged, and reported as a removal or a transfer not started.
  void ReportRefusedBegin(const USBFrame& frame, bool& disconnected, ReturnStatus& reason);

  IDataEndpoint& m_endpoint;
  Options m_options;
  std::vector<std::unique_ptr<USBFrame>> m_frames;
  int m_position = 0;
  const std::atomic<bool>* m_running = nullptr;
  int m_incompleteCount = 0;
  std::uint64_t m_lastIncompleteLogMs = 0;
  bool m_incompleteLogged = false;
  int m_resetEventsInARow = 0;
  // The ring position whose read was refused when the ring was queued (-1: none); the
  // next GetFrames of a run reports it.
  int m_refusedAt = -1;
};

}  // namespace VYX_API
