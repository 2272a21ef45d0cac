#pragma once
// One endpoint of an opened device: synchronous and overlapped transfers, time-out, abort and
// the status of the last operation.  The kit device object owns its endpoints; they stay
// valid until the device is closed or the kit device object is destroyed.
#include <cstdint>

#include "platform/usbkit/UsbKitOverlapped.h"
#include "platform/usbkit/UsbKitTransfer.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

class UsbKitEndpoint {
 public:
  virtual ~UsbKitEndpoint() = default;

  // Endpoint address (bit 7 set for IN endpoints) and kind.
  virtual std::uint8_t Address() const = 0;
  virtual UsbKitEndpointKind Kind() const = 0;
  bool IsIn() const { return (Address() & 0x80u) != 0; }

  // Synchronous transfer under the endpoint's time-out.  length: in, the bytes to send (OUT)
  // or the buffer's capacity (IN); out, the bytes moved.  False on any failure, with the
  // status values below telling why.
  virtual bool XferData(std::uint8_t* buffer, std::int32_t& length) = 0;

  // Overlapped transfer: queue it (null on failure, with the status values set) ...
  virtual UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                        UsbKitOverlapped* overlapped) = 0;
  // ... wait until it completes or timeoutMs passes (false on time-out: it stays queued) ...
  virtual bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) = 0;
  // ... and collect it: true when it completed without error; length receives the bytes
  // moved.  A transfer still in flight is cancelled and collected (false).  The context is
  // released in every case.
  virtual bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length,
                              UsbKitOverlapped* overlapped, UsbKitTransfer* context) = 0;

  // Cancels every transfer in flight on this endpoint; they complete as cancelled.
  virtual void Abort() = 0;

  // Time-out of synchronous transfers, in milliseconds (0xFFFFFFFF: wait for ever).
  virtual std::uint32_t TimeOut() const = 0;
  virtual void SetTimeOut(std::uint32_t timeoutMs) = 0;

  // Status of the last operation on this endpoint (UsbKitNtStatus, UsbKitUsbdStatus,
  // UsbKitError values).
  virtual std::uint32_t NtStatus() const = 0;
  virtual std::uint32_t UsbdStatus() const = 0;
  virtual std::uint32_t LastError() const = 0;
};

// The default control endpoint, with the vendor requests the host sends.
class UsbKitControlEndpoint : public UsbKitEndpoint {
 public:
  // Vendor request to the device (recipient device).  length: in, the data bytes (OUT) or
  // the capacity (IN); out, the bytes moved.  data may be null when length is 0.
  virtual bool VendorRequest(UsbKitDirection direction, std::uint8_t request,
                             std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                             std::int32_t& length) = 0;
};

}  // namespace VYX_API
