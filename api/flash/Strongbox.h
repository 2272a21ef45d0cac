#pragma once
// The client's strongbox in the top 256 KiB of the instrument's system flash:
// one opaque blob of up to 65,280 bytes and one 64-bit time stamp, neither
// interpreted by the library.  Each is stored twice and every update writes
// the copy that does not hold the newest value, so an interrupted update
// leaves the previous one readable; counters order the copies and CRC-32
// checks reject damaged ones.  The data is stored as given, in clear.
//
// Layout (b = first sub-sector of the top 256 KiB, P = 16 b):
//   time-stamp copies at b and b + 16 (one page used each),
//   blob copies at b + 32 and b + 48 (a header page, then the data).
//
// Every operation holds "QVN_USB_CAPTURE" for its whole run, switches the
// controller to flash mode and back (3006 / 3007, the latter replacing any
// other result) and reads what it needs from the flash: nothing is kept
// between calls.  The device manager makes one per live instrument.
#include <array>
#include <cstdint>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class FlashDevice;
class cUSBController;

class DEVICE_EXPORT Strongbox {
 public:
  static constexpr std::uint32_t kMagic = 0x5342F238;
  static constexpr std::uint32_t kMaxBlobBytes = 65280;
  static constexpr std::uint32_t kRegionSubSectors = 16;
  static constexpr int kTimestampSlots = 15;
  static constexpr ReturnStatus errorUnexpected = 9999;

  // flashSizeMiB: the size of the system flash the strongbox sits at the top of.
  Strongbox(cUSBController* controller, FlashDevice* flash, std::uint32_t flashSizeMiB);
  Strongbox(const Strongbox&) = delete;
  Strongbox& operator=(const Strongbox&) = delete;

  // 302 for missing data (with a length) or more than 65,280 bytes.
  ReturnStatus UpdateBlob(const void* data, std::uint32_t length);
  // length: in, the buffer's capacity (at least 65,280); out, the blob's length (0 when
  // there is none).
  ReturnStatus ReadBlob(void* buffer, std::uint32_t* length);
  ReturnStatus UpdateTimestamp(std::uint64_t value);
  // value: 0 when none was ever stored.
  ReturnStatus ReadTimestamp(std::uint64_t* value);
  // Erases both blob copies and the first sub-sector of both time-stamp copies.
  ReturnStatus Clear();

  // Copy 0 and 1: time-stamp regions; 2 and 3: blob regions.
  std::uint32_t FirstSubSector(int region) const { return m_firstSubSector[region]; }
  std::uint32_t FirstPage(int region) const { return m_firstPage[region]; }

 private:
  static constexpr int kTimestamp1 = 0, kTimestamp2 = 1, kBlob1 = 2, kBlob2 = 3;

  struct Copy {
    std::array<std::uint8_t, 256> header{};
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kMaxBlobBytes, 0xFF);
    std::array<std::uint8_t, 256> timestamp{};
    std::uint32_t counter = 0;  // of a valid blob header, else 0
  };

  // The mode bracket and the USB mutex around work.
  template <class Work>
  ReturnStatus InFlashMode(const char* label, Work&& work);
  void ResetCopy(int k);
  ReturnStatus ReadBlobHeaders();
  // Reads copy k's data; good: its CRC-32 matches the header's.
  ReturnStatus ReadBlobData(int k, bool* good);
  // The copy (1 or 2) of the newest good blob, 0 when there is none.
  ReturnStatus GetNewestBlob(int* copy);
  ReturnStatus WriteBlob(int k, const std::uint8_t* data, std::uint32_t length, std::uint32_t counter);
  // The copy (1 or 2) of the newest time stamp (0: none), its counter and value.
  ReturnStatus GetNewestTimestamp(int* copy, std::uint32_t* counter, std::uint64_t* value);
  // The highest valid slot of copy k's page (counter 0 when none).
  void NewestSlot(int k, std::uint32_t* counter, std::uint64_t* value);

  cUSBController* m_controller;
  FlashDevice* m_flash;
  bool m_bexelFamily;
  std::uint32_t m_firstSubSector[4] = {};
  std::uint32_t m_firstPage[4] = {};
  Copy m_copies[2];
};

}  // namespace VYX_API
