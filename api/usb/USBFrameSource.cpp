#include "api/usb/USBFrameSource.h"

#include <mutex>

#include "api/usb/DataPathStatus.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/Clock.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {

// Serialises the re-queuing of reads across every source of the process.
std::mutex& RequeueLock() {
  static std::mutex lock;
  return lock;
}

constexpr std::uint64_t RESET_EVENT_MASK = ~(LOG_ERROR | LOG_STRONGBOX);

void LogResetEvent(const char* text) {
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(RESET_EVENT_MASK)) log.logMessage(RESET_EVENT_MASK, "%s", text);
}

// A transfer that failed because the device left the bus is the removal itself.
bool DeviceGone(std::uint32_t nt, std::uint32_t usbd, std::uint32_t lastError) {
  return nt == UsbKitNtStatus::DEVICE_NOT_CONNECTED || usbd == UsbKitUsbdStatus::DEVICE_GONE ||
         lastError == UsbKitError::DEVICE_NOT_CONNECTED;
}

void ReportDisconnect(bool& disconnected, ReturnStatus& reason, ReturnStatus code) {
  if (disconnected) return;  // the first loss of a cycle is its reason
  disconnected = true;
  reason = code;
}

}  // namespace

USBFrameSource::USBFrameSource(IDataEndpoint& endpoint) : USBFrameSource(endpoint, Options{}) {}

USBFrameSource::USBFrameSource(IDataEndpoint& endpoint, Options options)
    : m_endpoint(endpoint), m_options(std::move(options)) {
  if (!m_options.nowMs) {
    m_options.nowMs = [] { return vyx::os::steadyNowNs() / 1000000u; };
  }
  m_frames.reserve(TRANSFER_COUNT);
  for (int i = 0; i < TRANSFER_COUNT; ++i) {
    m_frames.push_back(std::make_unique<USBFrame>(m_endpoint, m_options.waitTimeoutMs));
  }
}

USBFrameSource::~USBFrameSource() { Stop(); }

void USBFrameSource::Start(const std::atomic<bool>* running) {
  m_running = running;
  QueueRing();
}

void USBFrameSource::QueueRing() {
  std::lock_guard<std::mutex> lock(RequeueLock());
  m_refusedAt = -1;
  for (int i = 0; i < TRANSFER_COUNT; ++i) {
    // A refusal aborts the endpoint (see OverlappedIO::BeginTransfer): the ring cannot run.
    if (!m_frames[static_cast<std::size_t>(i)]->BeginTransfer()) {
      m_refusedAt = i;
      break;
    }
  }
  m_position = 0;
}

bool USBFrameSource::GroupReady() {
  if (m_frames.empty() || m_refusedAt >= 0) return false;
  USBFrame& frame = *m_frames[static_cast<std::size_t>(m_position)];
  return frame.Queued() && frame.Completed();
}

void USBFrameSource::RenewQueue() {
  // What is still queued belongs to the run that stopped (a read the stop left part-filled
  // would be completed by the next run's first frames): all of it is given up.
  Stop();
  QueueRing();
}

void USBFrameSource::Stop() {
  for (auto& frame : m_frames) frame->AbortTransfer();
  for (auto& frame : m_frames) {
    std::int32_t bytes = 0;
    frame->FinishTransfer(bytes);
    frame->SetValid(false);
  }
}

IFrame* USBFrameSource::GetFrames(bool& disconnected, ReturnStatus& reason, ResetEventHook hook) {
  if (m_frames.empty()) return nullptr;
  USBFrame& frame = *m_frames[static_cast<std::size_t>(m_position)];
  if (m_refusedAt >= 0) {
    // The ring could not be queued: the run has no data path.
    if (!Running()) return nullptr;
    const USBFrame& refused = *m_frames[static_cast<std::size_t>(m_refusedAt)];
    m_refusedAt = -1;
    ReportRefusedBegin(refused, disconnected, reason);
    return nullptr;
  }

  int failedWaits = 0;
  bool waited = frame.Wait();
  while (!waited) {
    ++failedWaits;
    if (!Running()) return nullptr;  // stopped while waiting: nothing to report
    if (failedWaits >= WAITS_BEFORE_NO_DATA || disconnected) break;
    if (failedWaits >= 2 && hook != nullptr && m_resetEventsInARow < MAX_RESET_EVENTS_IN_A_ROW &&
        hook()) {
      LogResetEvent("USBFrameSource::GetFrames() - wait for xfer failed -- reset event");
      frame.DropTransfer();
      ++m_resetEventsInARow;
      frame.SetValid(false);
      return Running() || disconnected ? &frame : nullptr;
    }
    waited = frame.Wait();
  }
  if (!waited && failedWaits >= WAITS_BEFORE_NO_DATA) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "USB data transfer wait for transfer failure");
    }
    frame.AbortTransfer();
    ReportDisconnect(disconnected, reason, DataPathStatus::NO_DATA);
  }

  std::int32_t bytes = 0;
  const bool finished = frame.FinishTransfer(bytes);
  m_resetEventsInARow = 0;
  // A read that completed with an error, or short, has lost frames: the group cannot be
  // used and the data path is reported lost.
  if (waited && (!finished || bytes != USBFrame::TRANSFER_BYTES)) {
    if (!Running()) {
      // Stopped while waiting, and the read then ended: the data endpoint's abort of a
      // disconnect, not a lost data path.  The group goes back to be queued again.
      frame.SetValid(false);
      return &frame;
    }
    ReportIncomplete();
    ReportDisconnect(disconnected, reason,
                     DeviceGone(m_endpoint.NtStatus(), m_endpoint.UsbdStatus(), m_endpoint.LastError())
                         ? DataPathStatus::DEVICE_REMOVED
                         : DataPathStatus::TRANSFER_INCOMPLETE);
    frame.SetValid(false);
    return nullptr;
  }
  frame.SetValid(waited && bytes == USBFrame::TRANSFER_BYTES);
  return &frame;
}

void USBFrameSource::ReportIncomplete() {
  ++m_incompleteCount;
  const std::uint64_t now = m_options.nowMs();
  if (m_incompleteLogged && now - m_lastIncompleteLogMs < 1000u) return;
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_ERROR)) {
    if (!m_incompleteLogged) {
      log.logMessage(LOG_ERROR, "USBFrameSource::GetFrames() - partial result");
    } else {
      log.logMessage(LOG_ERROR, "USBFrameSource::GetFrames() - partial result (%d)", m_incompleteCount);
    }
  }
  m_incompleteLogged = true;
  m_lastIncompleteLogMs = now;
  m_incompleteCount = 0;
}

void USBFrameSource::ReleaseFrames(IFrame* group, bool& disconnected, ReturnStatus& reason,
                                   ResetEventHook hook) {
  std::lock_guard<std::mutex> lock(RequeueLock());
  USBFrame& frame = *m_frames[static_cast<std::size_t>(m_position)];
  (void)group;  // always the group at the current position
  frame.SetValid(false);
  if (!frame.BeginTransfer()) {
    if (hook != nullptr && hook()) {
      // The same read is taken again by the next GetFrames.
      LogResetEvent("USBFrameSource::ReleaseFrames() - begin xfer failed -- reset event");
      return;
    }
    GlobalLogger& log = GlobalLogger::use();
    if (!Running()) {
      // Stopped: the refusal is the data endpoint's abort of a disconnect, whose status can
      // overtake the begin's own; not a lost data path.  A run that follows finds the read
      // missing and reports the loss then.
      if (log.isSetCurrentLogMask(LOG_USBDETAIL)) {
        log.logMessage(LOG_USBDETAIL, "USBFrameSource::ReleaseFrames() - begin xfer refused while stopped");
      }
      m_position = (m_position + 1) % TRANSFER_COUNT;
      return;
    }
    ReportRefusedBegin(frame, disconnected, reason);
  }
  m_position = (m_position + 1) % TRANSFER_COUNT;
}

void USBFrameSource::ReportRefusedBegin(const USBFrame& frame, bool& disconnected, ReturnStatus& reason) {
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_ERROR)) {
    log.logMessage(LOG_ERROR, "Unable to start USB data transfer from driver.  NtStatus = %x Usbdstatus = %x",
                   frame.BeginNtStatus(), frame.BeginUsbdStatus());
  }
  ReportDisconnect(disconnected, reason,
                   DeviceGone(frame.BeginNtStatus(), frame.BeginUsbdStatus(), frame.BeginLastError())
                       ? DataPathStatus::DEVICE_REMOVED
                       : DataPathStatus::TRANSFER_NOT_STARTED);
}

}  // namespace VYX_API
