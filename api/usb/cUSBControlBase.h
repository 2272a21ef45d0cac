#pragma once
// The command channel to the instrument's USB controller as the device
// libraries and the auxiliary-status monitor see it (cUSBController,
// cSimUSBController). The device libraries receive it by reference; their
// calibration objects read and write calibration-configuration blocks through
// it. Slot order (comments) is shared with the device libraries and continued
// by cUSBController.

#include <cstdint>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class cUSBControlBase {
 public:
  static constexpr int kSlotCount = 11;
  static constexpr std::size_t kMaxNomenclatureLength = 15;

  cUSBControlBase() = default;
  cUSBControlBase(const cUSBControlBase&) = delete;
  cUSBControlBase& operator=(const cUSBControlBase&) = delete;

  /*  0 */ virtual ~cUSBControlBase() = default;
  // blockId 0 to 19; data: length bytes.
  /*  1 */ virtual ReturnStatus CalConfigWrite(std::int32_t blockId, std::int32_t length, const std::uint8_t* data) {
    return errorNotSupported;
  }
  // length: in, the capacity of buffer in bytes; out, the block's byte count.
  // A block larger than the buffer is refused (3211) without touching it.
  /*  2 */ virtual ReturnStatus CalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) {
    return errorNotSupported;
  }
  /*  3 */ virtual ReturnStatus ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                                   std::vector<std::uint16_t>& words) {
    return errorNotSupported;
  }
  /*  4 */ virtual ReturnStatus ReadInlineTimestamps(std::vector<std::uint64_t>& values) { return errorNotSupported; }
  // samples: 1,024, 2,048, 4,096 or 8,192; status receives the acquisition status.
  /*  5 */ virtual ReturnStatus GetCaptureADCData(std::int16_t* buffer, std::int32_t samples, std::uint16_t* status,
                                                  bool freeRun, bool reset) {
    return errorNotSupported;
  }
  // Unless cached, re-reads the nomenclature from the instrument; out receives it.
  /*  6 */ virtual bool GetDeviceNomenclature(std::wstring& out, bool cached) = 0;
  /*  7 */ virtual bool GetSerialNumber(std::wstring& out) = 0;
  /*  8 */ virtual bool GetProduct(std::wstring& out) = 0;
  /*  9 */ virtual void UpdateDeviceNomenclature() = 0;
  /* 10 */ virtual bool SaveFX3Log() { return false; }

 protected:
  std::wstring m_nomenclature;  // at most kMaxNomenclatureLength characters
};

}  // namespace VYX_API
