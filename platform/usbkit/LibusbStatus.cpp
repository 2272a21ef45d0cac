/*
 * Translates libusb results into the three status codes the kit reports side by side. Synchronous
 * calls yield error codes and finished asynchronous transfers yield transfer statuses; the latter
 * are first turned into the matching error code, so one table serves both.
 */
#include "platform/usbkit/LibusbStatus.h"

#include <libusb.h>

#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

LibusbStatus LibusbStatus::FromError(int libusbError) {
  namespace Nt = UsbKitNtStatus;
  namespace Ud = UsbKitUsbdStatus;
  namespace Er = UsbKitError;
  switch (libusbError) {
    case LIBUSB_SUCCESS: return {Nt::SUCCESS, Ud::SUCCESS, Er::SUCCESS};
    case LIBUSB_ERROR_TIMEOUT: return {Nt::IO_TIMEOUT, Ud::TIMEOUT, Er::SEM_TIMEOUT};
    case LIBUSB_ERROR_PIPE: return {Nt::UNSUCCESSFUL, Ud::STALL_PID, Er::GEN_FAILURE};
    case LIBUSB_ERROR_NO_DEVICE:
      return {Nt::DEVICE_NOT_CONNECTED, Ud::DEVICE_GONE, Er::DEVICE_NOT_CONNECTED};
    case LIBUSB_ERROR_OVERFLOW: return {Nt::BUFFER_OVERFLOW, Ud::BABBLE_DETECTED, Er::GEN_FAILURE};
    // The second code stays SUCCESS here, as for NOT_FOUND and NO_MEM: the call failed without a
    // transfer error to report.
    case LIBUSB_ERROR_ACCESS: return {Nt::ACCESS_DENIED, Ud::SUCCESS, Er::ACCESS_DENIED};
    case LIBUSB_ERROR_NOT_FOUND: return {Nt::NO_SUCH_DEVICE, Ud::SUCCESS, Er::FILE_NOT_FOUND};
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return {Nt::NOT_SUPPORTED, Ud::NOT_SUPPORTED, Er::NOT_SUPPORTED};
    case LIBUSB_ERROR_NO_MEM: return {Nt::INSUFFICIENT_RESOURCES, Ud::SUCCESS, Er::GEN_FAILURE};
    case LIBUSB_ERROR_INVALID_PARAM:
      return {Nt::INVALID_PARAMETER, Ud::INVALID_PARAMETER, Er::INVALID_PARAMETER};
    case LIBUSB_ERROR_INTERRUPTED: return {Nt::CANCELLED, Ud::CANCELED, Er::OPERATION_ABORTED};
    // Takes LIBUSB_ERROR_IO and whatever else has no case, so an unknown code still reads as a
    // failure.
    default: return {Nt::DEVICE_DATA_ERROR, Ud::XACT_ERROR, Er::GEN_FAILURE};
  }
}

// A stalled transfer, for example, becomes LIBUSB_ERROR_PIPE and so reports STALL_PID, just as a
// stalled synchronous call does.
LibusbStatus LibusbStatus::FromTransferStatus(int transferStatus) {
  switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED: return FromError(LIBUSB_SUCCESS);
    case LIBUSB_TRANSFER_TIMED_OUT: return FromError(LIBUSB_ERROR_TIMEOUT);
    case LIBUSB_TRANSFER_CANCELLED: return FromError(LIBUSB_ERROR_INTERRUPTED);
    case LIBUSB_TRANSFER_STALL: return FromError(LIBUSB_ERROR_PIPE);
    case LIBUSB_TRANSFER_NO_DEVICE: return FromError(LIBUSB_ERROR_NO_DEVICE);
    case LIBUSB_TRANSFER_OVERFLOW: return FromError(LIBUSB_ERROR_OVERFLOW);
    default: return FromError(LIBUSB_ERROR_IO);
  }
}

}  // namespace VYX_API
