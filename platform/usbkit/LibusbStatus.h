#pragma once
// Translates libusb results into the kit's NT status, USBD status and last-error values.
#include <cstdint>

namespace VYX_API {

class LibusbStatus {
 public:
  std::uint32_t nt = 0;
  std::uint32_t usbd = 0;
  std::uint32_t lastError = 0;

  // From a libusb error code (LIBUSB_SUCCESS or a negative LIBUSB_ERROR_*).
  static LibusbStatus FromError(int libusbError);
  // From the status of a completed asynchronous transfer (LIBUSB_TRANSFER_*).
  static LibusbStatus FromTransferStatus(int transferStatus);
};

}  // namespace VYX_API
