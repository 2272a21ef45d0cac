/*
 * Runs one overlapped read at a time into a buffer that the object owns. A non-null m_context
 * marks a read that was begun and not yet collected, and every method decides by it. The normal
 * cycle is BeginTransfer, Wait or Completed, then FinishTransfer, which clears the context and
 * makes the object ready for the next read.
 */
#include "api/usb/OverlappedIO.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

OverlappedIO::OverlappedIO(IDataEndpoint& endpoint, std::int32_t lengthBytes,
                           std::uint32_t waitTimeoutMs)
    : m_buffer(new std::uint8_t[static_cast<std::size_t>(lengthBytes)]()),
      m_length(lengthBytes),
      m_endpoint(endpoint),
      m_waitTimeoutMs(waitTimeoutMs) {}

// An outstanding read still refers to the buffer and the overlapped structure, so it is aborted
// and collected before these members are freed.
OverlappedIO::~OverlappedIO() {
  if (m_context != nullptr) {
    AbortTransfer();
    std::int32_t bytes = 0;
    FinishTransfer(bytes);
  }
}

bool OverlappedIO::BeginTransfer() {
  if (m_context != nullptr) return false;
  m_context = m_endpoint.BeginDataXfer(m_buffer.get(), m_length, &m_overlapped);
  // Read at once, because the endpoint keeps only the status of its last operation and the Abort
  // below may replace it.
  const std::uint32_t nt = m_endpoint.NtStatus();
  const std::uint32_t usbd = m_endpoint.UsbdStatus();
  m_beginNt = nt;
  m_beginUsbd = usbd;
  m_beginLastError = m_endpoint.LastError();
  // A queued read reports "pending"; anything else is a refusal.
  const bool ntFailed = nt != UsbKitNtStatus::SUCCESS && nt != UsbKitNtStatus::PENDING;
  const bool usbdFailed = usbd != UsbKitUsbdStatus::SUCCESS && usbd != UsbKitUsbdStatus::PENDING;
  if (m_context == nullptr || ntFailed || usbdFailed) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "BeginTransfer Failed.  NtStatus = %x Usbdstatus = %x", nt, usbd);
    }
    // The kit's device reset closes the device and frees the endpoints that the other
    // queued reads still use, so only the endpoint is aborted here; the producer reports
    // the loss and the client disconnects.
    m_endpoint.Abort();
    // A context returned along with a failure status must still be collected, or the object would
    // look busy and refuse further reads.
    if (m_context != nullptr) {
      std::int32_t bytes = 0;
      m_endpoint.FinishDataXfer(m_buffer.get(), bytes, &m_overlapped, m_context);
      m_context = nullptr;
    }
    return false;
  }
  return true;
}

// Leaves m_context set; the caller must still collect the read with FinishTransfer.
void OverlappedIO::AbortTransfer() {
  if (m_context == nullptr) return;
  m_endpoint.Abort();
  if (m_endpoint.LastError() == UsbKitError::IO_PENDING) {
    GlobalLogger& log = GlobalLogger::use();
    const bool detail = log.isSetCurrentLogMask(LOG_USBDETAIL);
    if (detail) {
      log.logMessage(LOG_USBDETAIL, "AbortTransfer pending, context 0x%lx, waiting...",
                     static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(m_context)));
    }
    const bool finished = m_endpoint.WaitForXfer(&m_overlapped, WAIT_TIMEOUT_MS);
    if (detail) log.logMessage(LOG_USBDETAIL, "AbortTransfer, wait finished, ret %d", finished ? 1 : 0);
  }
}

// With no read outstanding there is nothing to wait for, so this returns true, whereas Completed
// returns false.
bool OverlappedIO::Wait() {
  if (m_context == nullptr) return true;
  return m_endpoint.WaitForXfer(&m_overlapped, m_waitTimeoutMs);
}

bool OverlappedIO::Completed() { return m_context != nullptr && m_endpoint.WaitForXfer(&m_overlapped, 0); }

// The context is cleared even when the read failed, so a new BeginTransfer is possible either way.
// Without a read it reports success with 0 bytes.
bool OverlappedIO::FinishTransfer(std::int32_t& bytes) {
  bytes = 0;
  if (m_context == nullptr) return true;
  const bool ok = m_endpoint.FinishDataXfer(m_buffer.get(), bytes, &m_overlapped, m_context);
  m_context = nullptr;
  return ok;
}

// FinishDataXfer cancels a read still in flight, so no abort of the whole endpoint is needed and
// other queued reads go on.
void OverlappedIO::DropTransfer() {
  std::int32_t bytes = 0;
  FinishTransfer(bytes);
}

}  // namespace VYX_API
