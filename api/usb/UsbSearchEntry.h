#pragma once
// One instrument found by the USB controller's search: for Search the
// nomenclature and serial number, for SearchAvailableFX3Devices the USB
// product string and serial number; with the device index to connect to.
#include <cstdint>
#include <string>

namespace VYX_API {

struct UsbSearchEntry {
  std::wstring name;
  std::wstring serialNumber;
  std::int32_t deviceIndex = 0;
};

}  // namespace VYX_API
