#pragma once
// The emulated instrument as a USB device kit backend: every kit device object it creates
// sees the same EmulatedBus.  usbkit loads it through the exported entry points below when
// VYX_EMULATOR is set; tests may build one directly around a bus they hold.
#include <memory>
#include <string>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorExport.h"
#include "platform/usbkit/UsbKitBackend.h"

namespace VYX_API {

class EMULATOR_EXPORT EmulatorBackend : public UsbKitBackend {
 public:
  explicit EmulatorBackend(std::shared_ptr<EmulatedBus> bus);

  std::string Name() const override { return "emulator"; }
  bool IsAvailable() const override { return true; }
  std::string StatusText() const override;
  std::unique_ptr<UsbKitDevice> CreateDevice() override;

  // The bus, for tests that inject faults or remove instruments.
  std::shared_ptr<EmulatedBus> Bus() const { return m_bus; }

 private:
  std::shared_ptr<EmulatedBus> m_bus;
};

}  // namespace VYX_API

// Entry points usbkit looks up after loading the library (see UsbKitBackend.h).  The bus of
// a backend made here runs on real time.
extern "C" EMULATOR_EXPORT VYX_API::UsbKitBackend* VyxEmulator_CreateBackend(
    const char* description, char* error, unsigned long errorSize);
extern "C" EMULATOR_EXPORT int VyxEmulator_InterfaceVersion();
