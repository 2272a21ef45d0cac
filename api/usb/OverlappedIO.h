#pragma once
// One overlapped bulk-in read of the data endpoint: its buffer (zero-filled at creation),
// the kit's record of the read, and the context while the read is queued.  The USB frame
// source keeps 64 of them queued; only the producer thread touches one.
#include <cstdint>
#include <memory>

#include "api/usb/IDataEndpoint.h"
#include "devices/common/DeviceExport.h"
#include "platform/usbkit/UsbKitOverlapped.h"

namespace VYX_API {

class DEVICE_EXPORT OverlappedIO {
 public:
  static constexpr std::uint32_t WAIT_TIMEOUT_MS = 4000;

  // endpoint: not owned; lengthBytes: the buffer and read size; waitTimeoutMs: how long one
  // Wait lasts (the endpoint measures it on its own clock).
  OverlappedIO(IDataEndpoint& endpoint, std::int32_t lengthBytes,
               std::uint32_t waitTimeoutMs = WAIT_TIMEOUT_MS);
  OverlappedIO(const OverlappedIO&) = delete;
  OverlappedIO& operator=(const OverlappedIO&) = delete;

  // Aborts and collects a read still queued.
  virtual ~OverlappedIO();
  // Queues the whole buffer.  False at once while a read is queued, and when the endpoint
  // refuses it or reports a non-zero NT or USBD status (then the endpoint is aborted).
  virtual bool BeginTransfer();
  // Cancels the queued read (the context stays for FinishTransfer).
  virtual void AbortTransfer();
  // True at once when nothing is queued; else waits up to the time-out for the read.
  virtual bool Wait();
  // Whether the queued read has completed (without waiting).
  bool Completed();
  // Collects the read: bytes receives what arrived (0 and true when nothing was queued).
  virtual bool FinishTransfer(std::int32_t& bytes);
  // Gives the read up: it is collected and its data discarded, so that the kit releases it
  // and the record can be queued again.
  virtual void DropTransfer();

  // The endpoint's status values when the last BeginTransfer was refused (read before the
  // abort that follows a refusal changes them).
  std::uint32_t BeginNtStatus() const { return m_beginNt; }
  std::uint32_t BeginUsbdStatus() const { return m_beginUsbd; }
  std::uint32_t BeginLastError() const { return m_beginLastError; }

  std::uint8_t* Buffer() { return m_buffer.get(); }
  std::int32_t Length() const { return m_length; }
  bool Queued() const { return m_context != nullptr; }

 protected:
  std::unique_ptr<std::uint8_t[]> m_buffer;
  std::int32_t m_length;
  UsbKitTransfer* m_context = nullptr;
  UsbKitOverlapped m_overlapped;
  IDataEndpoint& m_endpoint;
  std::uint32_t m_waitTimeoutMs;
  std::uint32_t m_beginNt = 0;
  std::uint32_t m_beginUsbd = 0;
  std::uint32_t m_beginLastError = 0;
};

}  // namespace VYX_API
