/*
 * Declares an endpoint that serves both as bulk pipe and as control pipe; the kind given at
 * construction decides which calls it accepts, and the others fail with an invalid-parameter
 * status. State shared between threads is split in three: atomics for time-out and status, one
 * lock for the pending list and one lock inside each transfer. The methods take these two locks
 * one at a time, never nested.
 */
#pragma once
// One endpoint of a device opened through libusb: bulk endpoints use libusb's synchronous
// and asynchronous bulk transfers, the control endpoint its control transfers.  Completion
// of asynchronous transfers comes from the backend's event thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/usbkit/UsbKitEndpoint.h"

struct libusb_device_handle;
struct libusb_transfer;

namespace VYX_API {

class LibusbEndpoint : public UsbKitControlEndpoint {
 public:
  LibusbEndpoint(libusb_device_handle* handle, std::uint8_t address, UsbKitEndpointKind kind);
  ~LibusbEndpoint() override;

  std::uint8_t Address() const override { return m_address; }
  UsbKitEndpointKind Kind() const override { return m_kind; }
  bool XferData(std::uint8_t* buffer, std::int32_t& length) override;
  UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                UsbKitOverlapped* overlapped) override;
  bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) override;
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer* context) override;
  void Abort() override;
  std::uint32_t TimeOut() const override { return m_timeoutMs; }
  void SetTimeOut(std::uint32_t timeoutMs) override { m_timeoutMs = timeoutMs; }
  std::uint32_t NtStatus() const override { return m_nt; }
  std::uint32_t UsbdStatus() const override { return m_usbd; }
  std::uint32_t LastError() const override { return m_lastError; }
  bool VendorRequest(UsbKitDirection direction, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, std::uint8_t* data, std::int32_t& length) override;

  // Context of one asynchronous transfer.
  class Transfer : public UsbKitTransfer {
   public:
    libusb_transfer* xfer = nullptr;
    // Lets FinishDataXfer refuse a context that another endpoint began.
    LibusbEndpoint* owner = nullptr;
    // Guards the three result fields below; status and actual mean something only once completed
    // is true.
    std::mutex lock;
    std::condition_variable done;
    bool completed = false;
    int status = 0;
    int actual = 0;
  };

 private:
  void SetStatus(int libusbError);
  void SetTransferStatus(int transferStatus);
  static void Completed(libusb_transfer* xfer);
  unsigned int LibusbTimeout() const;

  // Borrowed: LibusbDevice closes it after destroying its endpoints.
  libusb_device_handle* m_handle;
  std::uint8_t m_address;
  UsbKitEndpointKind m_kind;
  std::atomic<std::uint32_t> m_timeoutMs{10000};
  std::atomic<std::uint32_t> m_nt{0};
  std::atomic<std::uint32_t> m_usbd{0};
  std::atomic<std::uint32_t> m_lastError{0};
  std::mutex m_pendingLock;
  // Owned here from BeginDataXfer until FinishDataXfer or the destructor frees them.
  std::vector<Transfer*> m_pending;
};

}  // namespace VYX_API
