#pragma once
// Chooses and builds the USB device kit backend.  With the environment variable VYX_EMULATOR
// set, the emulated-instrument library is loaded (libVyxEmulator.so.<major>, then
// libVyxEmulator.so; first beside the library that holds this code, then through the
// loader's search path) and its backend serves the bus that VYX_EMULATOR describes;
// otherwise libusb serves the real bus.  A backend that cannot be made is replaced by one
// that lists no device and says why, so callers fail cleanly instead of crashing.
#include <memory>
#include <string>

#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API {

class UsbKit {
 public:
  // The process's backend, made on first use from the environment and kept for the life of
  // the process, so every kit device object of the process sees the same bus.
  static std::shared_ptr<UsbKitBackend> ProcessBackend();
  // A kit device object on the process's backend.
  static std::unique_ptr<UsbKitDevice> CreateDevice();

  // A new backend chosen from the environment as above (not cached).
  static std::shared_ptr<UsbKitBackend> SelectBackend();
  // The libusb backend (not cached).
  static std::shared_ptr<UsbKitBackend> CreateLibusbBackend();
  // The emulator's backend for `description`, loaded from the emulator library.
  static std::shared_ptr<UsbKitBackend> LoadEmulatorBackend(const std::string& description);
  // The emulator's backend built by an entry point the caller already holds (tests that link
  // the emulator directly pass its VyxEmulator_CreateBackend).
  using EmulatorEntry = UsbKitBackend* (*)(const char* description, char* error,
                                           unsigned long errorSize);
  static std::shared_ptr<UsbKitBackend> WireEmulatorBackend(EmulatorEntry entry,
                                                            const std::string& description);
};

}  // namespace VYX_API
