/*
 * Moves data over one libusb endpoint, either blocking or as overlapped transfers, and translates
 * each outcome into the kit's status codes. An overlapped transfer starts in BeginDataXfer, is
 * marked complete by the Completed callback, may be awaited in WaitForXfer and is collected and
 * freed by FinishDataXfer. Until then it sits in the pending list, through which Abort and the
 * destructor reach it. Completion needs a thread that handles libusb events, which is the
 * backend's event thread.
 */
#include "platform/usbkit/LibusbEndpoint.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>

#include "platform/usbkit/LibusbStatus.h"

namespace VYX_API {

LibusbEndpoint::LibusbEndpoint(libusb_device_handle* handle, std::uint8_t address,
                               UsbKitEndpointKind kind)
    : m_handle(handle), m_address(address), m_kind(kind) {}

LibusbEndpoint::~LibusbEndpoint() {
  // Transfers the host did not collect are cancelled and, once complete, freed here: their
  // contexts die with the endpoint.  One that never completes is left to libusb rather than
  // freed while in flight.
  Abort();
  // Swapped out so that the list's lock is not held during waits of up to two seconds per
  // transfer.
  std::vector<Transfer*> pending;
  {
    std::lock_guard<std::mutex> guard(m_pendingLock);
    pending.swap(m_pending);
  }
  for (Transfer* t : pending) {
    bool completed = false;
    {
      std::unique_lock<std::mutex> lock(t->lock);
      completed = t->done.wait_for(lock, std::chrono::seconds(2), [t] { return t->completed; });
    }
    if (completed) {
      libusb_free_transfer(t->xfer);
      delete t;
    }
  }
}

// Maps the kit's unlimited value 0xFFFFFFFF to libusb's 0; the default 10000 passes through as
// milliseconds. The atomic is read once, so the test and the result use the same value.
unsigned int LibusbEndpoint::LibusbTimeout() const {
  const std::uint32_t ms = m_timeoutMs;
  return ms == 0xFFFFFFFFu ? 0u : static_cast<unsigned int>(ms);  // libusb: 0 = unlimited
}

void LibusbEndpoint::SetStatus(int libusbError) {
  const LibusbStatus s = LibusbStatus::FromError(libusbError);
  m_nt = s.nt;
  m_usbd = s.usbd;
  m_lastError = s.lastError;
}

void LibusbEndpoint::SetTransferStatus(int transferStatus) {
  const LibusbStatus s = LibusbStatus::FromTransferStatus(transferStatus);
  m_nt = s.nt;
  m_usbd = s.usbd;
  m_lastError = s.lastError;
}

// On entry length is the buffer's capacity, on return the bytes moved. It is set on failure too,
// since a timed-out transfer may have moved part of the data.
bool LibusbEndpoint::XferData(std::uint8_t* buffer, std::int32_t& length) {
  if (m_kind != UsbKitEndpointKind::Bulk || buffer == nullptr || length < 0) {
    SetStatus(LIBUSB_ERROR_INVALID_PARAM);
    length = 0;
    return false;
  }
  int actual = 0;
  const int rc = libusb_bulk_transfer(m_handle, m_address, buffer, length, &actual,
                                      LibusbTimeout());
  SetStatus(rc);
  length = actual;
  return rc == LIBUSB_SUCCESS;
}

void LIBUSB_CALL LibusbEndpoint::Completed(libusb_transfer* xfer) {
  auto* t = static_cast<Transfer*>(xfer->user_data);
  std::lock_guard<std::mutex> guard(t->lock);
  t->status = xfer->status;
  t->actual = xfer->actual_length;
  t->completed = true;
  t->done.notify_all();
}

UsbKitTransfer* LibusbEndpoint::BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                              UsbKitOverlapped* overlapped) {
  // An overlapped object carries one transfer at a time; it is free again once FinishDataXfer has
  // unbound it.
  if (m_kind != UsbKitEndpointKind::Bulk || buffer == nullptr || length <= 0 ||
      overlapped == nullptr || overlapped->Bound() != nullptr) {
    SetStatus(LIBUSB_ERROR_INVALID_PARAM);
    return nullptr;
  }
  auto* t = new Transfer();
  t->owner = this;
  t->xfer = libusb_alloc_transfer(0);
  if (t->xfer == nullptr) {
    delete t;
    SetStatus(LIBUSB_ERROR_NO_MEM);
    return nullptr;
  }
  // The last argument, 0, means no libusb time-out: the transfer stays in flight until it
  // completes or is cancelled. The buffer must stay valid just as long.
  libusb_fill_bulk_transfer(t->xfer, m_handle, m_address, buffer, length, &Completed, t, 0);
  {
    std::lock_guard<std::mutex> guard(m_pendingLock);
    // Listed before the submit, so that an Abort from another thread finds the transfer as soon as
    // it is in flight. A failed submit takes it out again.
    m_pending.push_back(t);
  }
  const int rc = libusb_submit_transfer(t->xfer);
  if (rc != LIBUSB_SUCCESS) {
    {
      std::lock_guard<std::mutex> guard(m_pendingLock);
      m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), t), m_pending.end());
    }
    libusb_free_transfer(t->xfer);
    delete t;
    SetStatus(rc);
    return nullptr;
  }
  m_nt = UsbKitNtStatus::PENDING;
  m_usbd = UsbKitUsbdStatus::PENDING;
  m_lastError = UsbKitError::IO_PENDING;
  overlapped->Bind(t);
  return t;
}

// True means only that the transfer has ended; whether it succeeded comes from FinishDataXfer. A
// time-out cancels nothing, so the caller may wait again or finish the transfer.
bool LibusbEndpoint::WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) {
  auto* t = overlapped != nullptr ? static_cast<Transfer*>(overlapped->Bound()) : nullptr;
  if (t == nullptr) {
    SetStatus(LIBUSB_ERROR_INVALID_PARAM);
    return false;
  }
  std::unique_lock<std::mutex> lock(t->lock);
  auto completed = [t] { return t->completed; };
  if (timeoutMs == 0xFFFFFFFFu) {
    t->done.wait(lock, completed);
    return true;
  }
  if (!t->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), completed)) {
    m_nt = UsbKitNtStatus::IO_TIMEOUT;
    m_lastError = UsbKitError::SEM_TIMEOUT;
    return false;
  }
  return true;
}

// The buffer argument is unused because libusb has already filled the one given to BeginDataXfer.
// The context is freed here and must not be used again.
bool LibusbEndpoint::FinishDataXfer(std::uint8_t*, std::int32_t& length,
                                    UsbKitOverlapped* overlapped, UsbKitTransfer* context) {
  auto* t = static_cast<Transfer*>(context);
  length = 0;
  if (t == nullptr || t->owner != this) {
    SetStatus(LIBUSB_ERROR_INVALID_PARAM);
    return false;
  }
  {
    std::unique_lock<std::mutex> lock(t->lock);
    if (!t->completed) {
      // Completed needs this lock to report the end, so it is released around the cancel. The wait
      // that follows has no time limit.
      lock.unlock();
      libusb_cancel_transfer(t->xfer);
      lock.lock();
      t->done.wait(lock, [t] { return t->completed; });
    }
  }
  {
    std::lock_guard<std::mutex> guard(m_pendingLock);
    // Removed before it is freed, or Abort could cancel a transfer that no longer exists.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), t), m_pending.end());
  }
  SetTransferStatus(t->status);
  length = t->actual;
  const bool ok = t->status == LIBUSB_TRANSFER_COMPLETED;
  if (overlapped != nullptr && overlapped->Bound() == t) overlapped->Bind(nullptr);
  libusb_free_transfer(t->xfer);
  delete t;
  return ok;
}

// Only asks for cancellation: each transfer still ends through Completed and must be collected.
// Holding the lock keeps FinishDataXfer from freeing one during the loop.
void LibusbEndpoint::Abort() {
  std::lock_guard<std::mutex> guard(m_pendingLock);
  for (Transfer* t : m_pending) libusb_cancel_transfer(t->xfer);
  if (!m_pending.empty()) m_lastError = UsbKitError::IO_PENDING;
}

bool LibusbEndpoint::VendorRequest(UsbKitDirection direction, std::uint8_t request,
                                   std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                                   std::int32_t& length) {
  if (m_kind != UsbKitEndpointKind::Control || length < 0 || length > 0xFFFF ||
      (length > 0 && data == nullptr)) {
    SetStatus(LIBUSB_ERROR_INVALID_PARAM);
    length = 0;
    return false;
  }
  // Gives 0xC0 for a read from the device and 0x40 for a write to it.
  const auto type = static_cast<std::uint8_t>(
      static_cast<unsigned>(LIBUSB_REQUEST_TYPE_VENDOR) |
      static_cast<unsigned>(LIBUSB_RECIPIENT_DEVICE) |
      static_cast<unsigned>(direction == UsbKitDirection::DeviceToHost ? LIBUSB_ENDPOINT_IN
                                                                       : LIBUSB_ENDPOINT_OUT));
  const int rc = libusb_control_transfer(m_handle, type, request, value, index, data,
                                         static_cast<std::uint16_t>(length), LibusbTimeout());
  if (rc < 0) {
    SetStatus(rc);
    length = 0;
    return false;
  }
  SetStatus(LIBUSB_SUCCESS);
  // The count actually transferred, which may be less than was asked for.
  length = rc;
  return true;
}

}  // namespace VYX_API
