/*
 * Turns a text description into a USB kit backend over an emulated bus, for a loader that knows
 * only the C entry points. A bad description comes back as a null pointer plus a message in the
 * caller's buffer.
 */
#include "platform/instrument/EmulatorBackend.h"

#include <cstring>

#include "platform/instrument/EmulatedDevice.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API {

EmulatorBackend::EmulatorBackend(std::shared_ptr<EmulatedBus> bus) : m_bus(std::move(bus)) {}

std::string EmulatorBackend::StatusText() const {
  return "emulated bus with " + std::to_string(m_bus->InstrumentCount()) + " device(s)";
}

std::unique_ptr<UsbKitDevice> EmulatorBackend::CreateDevice() {
  return std::make_unique<EmulatedDevice>(m_bus);
}

}  // namespace VYX_API

extern "C" VYX_API::UsbKitBackend* VyxEmulator_CreateBackend(const char* description, char* error,
                                                            unsigned long errorSize) {
  std::string why;
  auto bus = VYX_API::EmulatedBus::FromDescription(description != nullptr ? description : "",
                                                   std::make_shared<VYX_API::SystemClock>(), why);
  if (!bus) {
    if (error != nullptr && errorSize > 0) {
      // One byte is kept for the terminator: with errorSize 8, a longer message is cut to 7
      // characters.
      const std::size_t n = std::min<std::size_t>(why.size(), errorSize - 1);
      std::memcpy(error, why.data(), n);
      error[n] = '\0';
    }
    return nullptr;
  }
  // No pointer is kept here, so the caller owns the backend and has to delete it.
  return new VYX_API::EmulatorBackend(std::move(bus));
}

extern "C" int VyxEmulator_InterfaceVersion() { return VYX_API::USBKIT_INTERFACE_VERSION; }
