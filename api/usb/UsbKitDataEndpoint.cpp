/*
 * Passes the data stream's transfer calls on to the data-in endpoint of a kit device. Each call
 * asks Endpoint() for the pointer, uses it for that call and does not keep it. While there is no
 * endpoint, starting and waiting fail, Abort() does nothing and the three status getters report a
 * lost device, so callers decode one kind of answer.
 */
#include "api/usb/UsbKitDataEndpoint.h"

#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

UsbKitDataEndpoint::UsbKitDataEndpoint(UsbKitDevice& device) : m_device(device) {}

UsbKitEndpoint* UsbKitDataEndpoint::Endpoint() const { return m_device.DataInEndpoint(); }

UsbKitTransfer* UsbKitDataEndpoint::BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                                  UsbKitOverlapped* overlapped) {
  UsbKitEndpoint* ep = Endpoint();
  return ep != nullptr ? ep->BeginDataXfer(buffer, length, overlapped) : nullptr;
}

bool UsbKitDataEndpoint::WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) {
  UsbKitEndpoint* ep = Endpoint();
  return ep != nullptr && ep->WaitForXfer(overlapped, timeoutMs);
}

bool UsbKitDataEndpoint::FinishDataXfer(std::uint8_t* buffer, std::int32_t& length,
                                        UsbKitOverlapped* overlapped, UsbKitTransfer* context) {
  UsbKitEndpoint* ep = Endpoint();
  if (ep == nullptr) {
    // A caller that looks at the count after the failure finds zero bytes and not the value it
    // passed in.
    length = 0;
    return false;
  }
  return ep->FinishDataXfer(buffer, length, overlapped, context);
}

void UsbKitDataEndpoint::Abort() {
  if (UsbKitEndpoint* ep = Endpoint()) ep->Abort();
}

std::uint32_t UsbKitDataEndpoint::NtStatus() const {
  UsbKitEndpoint* ep = Endpoint();
  return ep != nullptr ? ep->NtStatus() : UsbKitNtStatus::DEVICE_NOT_CONNECTED;
}

std::uint32_t UsbKitDataEndpoint::UsbdStatus() const {
  UsbKitEndpoint* ep = Endpoint();
  return ep != nullptr ? ep->UsbdStatus() : UsbKitUsbdStatus::DEVICE_GONE;
}

std::uint32_t UsbKitDataEndpoint::LastError() const {
  UsbKitEndpoint* ep = Endpoint();
  return ep != nullptr ? ep->LastError() : UsbKitError::DEVICE_NOT_CONNECTED;
}

}  // namespace VYX_API
