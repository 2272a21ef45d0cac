#pragma once
// One implementation of the USB device kit (libusb for real instruments, the emulated
// instrument for tests and the demo).  Every kit device object it creates sees the same bus.
#include <memory>
#include <string>

#include "platform/usbkit/UsbKitDevice.h"

namespace VYX_API {

// Raised whenever a class of the seam changes layout, so that a loaded emulator library
// built against other headers is refused instead of called.
inline constexpr int USBKIT_INTERFACE_VERSION = 1;

// Entry point the emulator library exports (extern "C"): builds a backend for the bus that
// `description` (the VYX_EMULATOR grammar) describes.  On failure it returns null and writes
// a NUL-terminated reason into error (errorSize bytes).  The returned backend is released
// with delete through its virtual destructor.
inline constexpr const char* USBKIT_EMULATOR_ENTRY = "VyxEmulator_CreateBackend";
inline constexpr const char* USBKIT_EMULATOR_VERSION_ENTRY = "VyxEmulator_InterfaceVersion";

class UsbKitBackend {
 public:
  virtual ~UsbKitBackend() = default;

  // "libusb", "emulator" or "unavailable".
  virtual std::string Name() const = 0;
  // False when the backend cannot reach any bus; StatusText then says why.
  virtual bool IsAvailable() const = 0;
  virtual std::string StatusText() const = 0;
  // A new kit device object on this backend's bus (never null).
  virtual std::unique_ptr<UsbKitDevice> CreateDevice() = 0;
};

}  // namespace VYX_API
