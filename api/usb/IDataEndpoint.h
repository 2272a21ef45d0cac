#pragma once
// The instrument's data bulk-in endpoint as the USB frame source uses it: overlapped reads
// queued, waited for and collected one by one, abort, and the status values of the last
// operation.  The USB controller fills it from the device it holds open; UsbKitDataEndpoint
// is the form over a kit device object.  Only the producer thread calls it while a source
// is started, but for Abort, which the producer's Stop and the controller's disconnect
// call on their own threads.
#include <cstdint>

#include "platform/usbkit/UsbKitOverlapped.h"
#include "platform/usbkit/UsbKitTransfer.h"

namespace VYX_API {

class IDataEndpoint {
 public:
  virtual ~IDataEndpoint() = default;
  // Queues a read of length bytes into buffer; null on failure (status values tell why).
  virtual UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                        UsbKitOverlapped* overlapped) = 0;
  // False when the read did not complete within timeoutMs (it stays queued).
  virtual bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) = 0;
  // Collects the read (a read still in flight is cancelled): true when it completed without
  // error; length receives the bytes that arrived.
  virtual bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length,
                              UsbKitOverlapped* overlapped, UsbKitTransfer* context) = 0;
  // Cancels every read in flight; they complete as cancelled.
  virtual void Abort() = 0;
  virtual std::uint32_t NtStatus() const = 0;
  virtual std::uint32_t UsbdStatus() const = 0;
  virtual std::uint32_t LastError() const = 0;
};

}  // namespace VYX_API
