#pragma once
// One serial flash of the instrument as 256-byte pages in 4,096-byte
// sub-sectors: the system flash on the main board (kind 0) or the flash of
// the frequency-converter module (kind 1).  The flash file systems and the
// strongbox are built on it; it checks ranges and splits byte runs into
// pages, and the transfers are the controller's flash commands.  A device
// can instead be simulated by a memory image kept in a file of the
// engineering folder.
//
// The device takes no lock of its own: its callers hold the mutex of their
// region, and the controller must be in flash mode while a real device is
// used.  Everything below the protected start (set by a file system placed
// on the device) can be read but neither written nor erased.
#include <cstdint>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class cUSBController;

class DEVICE_EXPORT FlashDevice {
 public:
  static constexpr std::int32_t KIND_SYSTEM = 0;
  static constexpr std::int32_t KIND_MFC = 1;
  static constexpr std::uint32_t PAGE_BYTES = 256;
  static constexpr std::uint32_t SUBSECTOR_BYTES = 4096;
  static constexpr std::uint32_t PAGES_PER_SUBSECTOR = SUBSECTOR_BYTES / PAGE_BYTES;
  static constexpr ReturnStatus errorFlashRange = 3403;

  // sizeMiB: the flash's size; a simulated device erases its image and loads its file.
  FlashDevice(std::int32_t kind, cUSBController* controller, std::uint32_t sizeMiB, bool simulated);
  FlashDevice(const FlashDevice&) = delete;
  FlashDevice& operator=(const FlashDevice&) = delete;

  std::int32_t Kind() const { return m_kind; }
  std::uint32_t SizeBytes() const { return m_size; }
  std::uint32_t Pages() const { return m_pages; }
  std::uint32_t SubSectors() const { return m_subSectors; }
  bool IsSimulated() const { return m_simulated; }
  // The first sub-sector and page that may be erased or written.
  void SetProtectedStart(std::uint32_t subSector, std::uint32_t page) {
    m_protectedSubSector = subSector;
    m_protectedPage = page;
  }
  std::uint32_t ProtectedSubSector() const { return m_protectedSubSector; }
  std::uint32_t ProtectedPage() const { return m_protectedPage; }

  // destination/source: PAGE_BYTES bytes.  3403 outside the device (or, for writes,
  // below the protected start); else the controller's status.
  ReturnStatus ReadPage(std::uint32_t page, std::uint8_t* destination);
  ReturnStatus WritePage(std::uint32_t page, const std::uint8_t* source);
  // length bytes from/to page first on: whole pages (the system flash reads up to 11 in
  // one transfer where the controller can), then the remainder (written padded with 0xFF).
  ReturnStatus ReadBytes(std::uint32_t firstPage, std::uint8_t* destination, std::uint32_t length);
  ReturnStatus WriteBytes(std::uint32_t firstPage, const std::uint8_t* source, std::uint32_t length);
  ReturnStatus EraseSubSectors(std::uint32_t first, std::uint32_t count);

  // Simulated devices only: the image file read over the image (at most the device's
  // size; 0xFF where the file ends) and written back whole.  False on a real device or
  // when the file cannot be written.
  bool LoadImage();
  bool SaveImage();
  // The image file's Windows-style name, mapped into the engineering folder.
  const std::string& ImagePath() const { return m_imagePath; }

 private:
  std::int32_t m_kind;
  cUSBController* m_controller;
  std::uint32_t m_size;
  std::uint32_t m_pages;
  std::uint32_t m_subSectors;
  std::uint32_t m_protectedSubSector = 0;
  std::uint32_t m_protectedPage = 0;
  bool m_simulated;
  std::vector<std::uint8_t> m_image;
  std::string m_imagePath;
};

}  // namespace VYX_API
