#pragma once
// The system flash file system of an emulated instrument (at 1,600 KiB, as a
// connect places it) mounted through a host cache at a root of the caller's,
// for the cache_tree harness and its seeds.
#include <cstdint>
#include <memory>
#include <string>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/usb/cUSBController.h"
#include "fuzz/UsbSession.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"

namespace vyx::fuzz {

// Runs body(fileSystem) with the controller in flash mode; the file system is
// not yet mounted.  sizeMiB: the flash as the host sizes it (an archive reads
// all of it).
template <class Body>
void WithCachedFileSystem(const std::shared_ptr<VYX_API::EmulatedBus>& bus, const std::string& root,
                          const VYX_API::CacheSettings::Clock& clock, Body&& body, std::uint32_t sizeMiB = 16) {
  using namespace VYX_API;
  cUSBController usb(nullptr, std::make_shared<EmulatorBackend>(bus), NonSleepingClock());
  usb.Open(0);
  FlashDevice flash(FlashDevice::KIND_SYSTEM, &usb, sizeMiB, false);
  usb.ChangeControllerMode(1);
  {
    FlashFileSystem fileSystem(&flash, 1600, 960, std::make_unique<CacheSettings>(root, clock), clock);
    body(fileSystem);
  }
  usb.ChangeControllerMode(0);
}

}  // namespace vyx::fuzz
