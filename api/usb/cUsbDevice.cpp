/*
 * Forwards device and endpoint calls to one kit object, adding null checks on the endpoints passed
 * in and an atomic copy of the open handle. Open, Close and Reset refresh that copy after the kit
 * call; a removal notice, arriving on another thread, is compared with it and reaches the owner's
 * callback only on a match. The constructor registers for notices and then tries device 0; the
 * destructor unregisters before it closes.
 */
#include "api/usb/cUsbDevice.h"

#include <utility>

namespace VYX_API {

namespace {
constexpr std::uint8_t kRebootRequest = 0x80;
}

cUsbDevice::cUsbDevice(std::unique_ptr<UsbKitDevice> kit, RemovalNotice onRemoved)
    : m_kit(std::move(kit)), m_onRemoved(std::move(onRemoved)) {
  // Registered before the open below, so the callback is in place by the time a device is open. It
  // captures this, which is why the destructor has to clear it.
  m_kit->SetRemovalCallback([this](UsbKitHandle handle) { OnRemovalNotice(handle); });
  // Open is virtual, but during construction this class's own version runs, not an override. The
  // result is dropped, so a failed open shows only through IsOpen.
  if (m_kit->DeviceCount() > 0) Open(0);
}

cUsbDevice::~cUsbDevice() {
  // No notice may reach this object once it starts going away.
  m_kit->SetRemovalCallback({});
  m_kit->Close();
  // Destroying the kit object waits for a notice already under way, which
  // still reads the members below.
  m_kit.reset();
}

UsbKitHandle cUsbDevice::DeviceHandle() const { return m_kit->DeviceHandle(); }

int cUsbDevice::DeviceCount() { return m_kit->DeviceCount(); }

bool cUsbDevice::Open(int index) {
  const bool opened = m_kit->Open(index);
  // Runs after a failed open too, so the copy follows the handle the kit reports now instead of
  // keeping the previous one.
  RememberHandle();
  return opened;
}

void cUsbDevice::Close() {
  m_kit->Close();
  RememberHandle();
}

bool cUsbDevice::Reset() {
  const bool reset = m_kit->Reset();
  RememberHandle();
  return reset;
}

bool cUsbDevice::IsOpen() const { return m_kit->IsOpen(); }

bool cUsbDevice::RequestReboot() {
  UsbKitControlEndpoint* control = m_kit->ControlEndpoint();
  if (control == nullptr) return false;
  std::int32_t length = 0;
  return control->VendorRequest(UsbKitDirection::HostToDevice, kRebootRequest, 0, 0, nullptr, length);
}

std::uint16_t cUsbDevice::VendorId() const { return m_kit->VendorId(); }
std::uint16_t cUsbDevice::ProductId() const { return m_kit->ProductId(); }
std::wstring cUsbDevice::SerialNumber() const { return m_kit->SerialNumber(); }
std::wstring cUsbDevice::Product() const { return m_kit->Product(); }
bool cUsbDevice::IsSuperSpeed() const { return m_kit->IsSuperSpeed(); }

UsbKitEndpoint* cUsbDevice::DataInEndpoint() { return m_kit->DataInEndpoint(); }
UsbKitEndpoint* cUsbDevice::CommandInEndpoint() { return m_kit->CommandInEndpoint(); }
UsbKitEndpoint* cUsbDevice::CommandOutEndpoint() { return m_kit->CommandOutEndpoint(); }

UsbKitTransfer* cUsbDevice::BeginTransfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t length,
                                          UsbKitOverlapped* overlapped) {
  return endpoint != nullptr ? endpoint->BeginDataXfer(buffer, length, overlapped) : nullptr;
}

bool cUsbDevice::FinishTransfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t& length,
                                UsbKitOverlapped* overlapped, UsbKitTransfer* context) {
  if (endpoint == nullptr) {
    // On entry length held the buffer size; zeroing it keeps that from being read as bytes moved.
    length = 0;
    return false;
  }
  return endpoint->FinishDataXfer(buffer, length, overlapped, context);
}

bool cUsbDevice::Transfer(UsbKitEndpoint* endpoint, std::uint8_t* buffer, std::int32_t& length) {
  if (endpoint == nullptr) {
    length = 0;
    return false;
  }
  return endpoint->XferData(buffer, length);
}

bool cUsbDevice::WaitForTransfer(UsbKitEndpoint* endpoint, UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) {
  // False means a null endpoint as well as a time-out.
  return endpoint != nullptr && endpoint->WaitForXfer(overlapped, timeoutMs);
}

void cUsbDevice::SetTimeOut(UsbKitEndpoint* endpoint, std::uint32_t timeoutMs) {
  if (endpoint != nullptr) endpoint->SetTimeOut(timeoutMs);
}

std::uint32_t cUsbDevice::TimeOut(UsbKitEndpoint* endpoint) const {
  return endpoint != nullptr ? endpoint->TimeOut() : 0;
}

std::uint32_t cUsbDevice::UsbdStatus(UsbKitEndpoint* endpoint) const {
  return endpoint != nullptr ? endpoint->UsbdStatus() : 0;
}

// As in the other status getters, 0 also stands for a null endpoint, so 0 alone does not prove
// that a transfer succeeded.
std::uint32_t cUsbDevice::NtStatus(UsbKitEndpoint* endpoint) const {
  return endpoint != nullptr ? endpoint->NtStatus() : 0;
}

void cUsbDevice::Abort(UsbKitEndpoint* endpoint) {
  if (endpoint != nullptr) endpoint->Abort();
}

std::uint32_t cUsbDevice::LastError(UsbKitEndpoint* endpoint) const {
  return endpoint != nullptr ? endpoint->LastError() : 0;
}

void cUsbDevice::OnRemovalNotice(UsbKitHandle handle) {
  const UsbKitHandle open = m_openHandle.load(std::memory_order_acquire);
  // The stored handle is 0 while nothing is open, so without the first test a notice carrying 0
  // would match. With 5 stored, 5 goes on to the callback, while 7 and 0 return here.
  if (handle == 0 || handle != open) return;
  if (m_onRemoved) m_onRemoved();
}

// The release store pairs with the acquire load in OnRemovalNotice, which may run on a different
// thread.
void cUsbDevice::RememberHandle() { m_openHandle.store(m_kit->DeviceHandle(), std::memory_order_release); }

}  // namespace VYX_API
