/*
 * Turns page, byte-run and erase requests into controller flash commands, or into copies within a
 * memory image when the device is simulated. ReadBytes and WriteBytes split a run into pages and
 * mostly go through ReadPage and WritePage, which check the range; the multi-page read and the
 * erase check it themselves. Simulated writes and erases change only m_image until SaveImage
 * writes it to its file. Writes and erases also respect the protected start, which is zero until
 * it is set.
 */
#include "api/flash/FlashDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

namespace {

constexpr std::uint32_t kMiB = 1024u * 1024u;
using usbwords::kFlashReadFailure;
using usbwords::kFlashWriteFailure;

}  // namespace

// Derives both counts from the size: 16 MiB gives 65,536 pages and 4,096 sub-sectors. These are
// the upper limits of all later range checks.
FlashDevice::FlashDevice(std::int32_t kind, cUSBController* controller, std::uint32_t sizeMiB, bool simulated)
    : m_kind(kind),
      m_controller(controller),
      m_size(sizeMiB * kMiB),
      m_pages(m_size / PAGE_BYTES),
      m_subSectors(m_size / SUBSECTOR_BYTES),
      m_simulated(simulated) {
  if (!m_simulated) return;
  m_imagePath = kind == KIND_MFC ? "c:\\temp\\_pelterra\\VYXBexel_MFCFlash.bin"
                                 : "c:\\temp\\_pelterra\\VYXBexel_SystemFlash.bin";
  // The image gets its full size before LoadImage, which copies into it and never grows it.
  // Without a file it stays all 0xFF, like erased flash.
  m_image.assign(m_size, 0xFF);
  LoadImage();
}

ReturnStatus FlashDevice::ReadPage(std::uint32_t page, std::uint8_t* destination) {
  if (page >= m_pages || destination == nullptr) return errorFlashRange;
  if (m_simulated) {
    std::memcpy(destination, m_image.data() + static_cast<std::size_t>(page) * PAGE_BYTES, PAGE_BYTES);
    return noError;
  }
  if (m_controller == nullptr) return kFlashReadFailure;
  std::uint16_t words[usbwords::kPageWords];
  const ReturnStatus status = m_controller->ReadFlashPage(static_cast<std::int32_t>(page), words, m_kind);
  // The controller delivers 16-bit words. They are converted only on success, so a failed read
  // leaves destination untouched.
  if (status == noError) usbwords::WordsToBytes(words, usbwords::kPageWords, destination);
  return status;
}

ReturnStatus FlashDevice::WritePage(std::uint32_t page, const std::uint8_t* source) {
  // The lower limit applies to writing only; ReadPage accepts pages below the protected start.
  if (page < m_protectedPage || page >= m_pages || source == nullptr) return errorFlashRange;
  if (m_simulated) {
    std::memcpy(m_image.data() + static_cast<std::size_t>(page) * PAGE_BYTES, source, PAGE_BYTES);
    return noError;
  }
  if (m_controller == nullptr) return kFlashWriteFailure;
  return m_controller->WriteFlashPage(static_cast<std::int32_t>(page), source, m_kind);
}

ReturnStatus FlashDevice::ReadBytes(std::uint32_t firstPage, std::uint8_t* destination, std::uint32_t length) {
  if (destination == nullptr && length > 0) return errorFlashRange;
  std::uint32_t page = firstPage;
  // Reading several pages at once needs the system flash, a real controller and large packets.
  // Otherwise the loop goes page by page.
  const bool multiPage = m_kind == KIND_SYSTEM && !m_simulated && m_controller != nullptr &&
                         m_controller->IsLargePacket();
  while (length >= PAGE_BYTES) {
    if (multiPage && length >= 2 * PAGE_BYTES) {
      // Takes as many whole pages as fit, up to MAX_READ_PAGES (11). For 5,000 bytes this reads 11
      // pages, then 8, and leaves 136 bytes for the tail below.
      const std::uint32_t k = std::min<std::uint32_t>(length / PAGE_BYTES, cUSBController::MAX_READ_PAGES);
      if (page + k > m_pages) return errorFlashRange;
      std::uint16_t words[cUSBController::MAX_READ_PAGES * usbwords::kPageWords];
      const ReturnStatus status =
          m_controller->ReadFlashPages(static_cast<std::int32_t>(page), words, static_cast<std::int32_t>(k));
      if (status != noError) return status;
      usbwords::WordsToBytes(words, static_cast<std::int32_t>(k) * usbwords::kPageWords, destination);
      page += k;
      destination += k * PAGE_BYTES;
      length -= k * PAGE_BYTES;
      continue;
    }
    if (const ReturnStatus status = ReadPage(page, destination)) return status;
    ++page;
    destination += PAGE_BYTES;
    length -= PAGE_BYTES;
  }
  if (length > 0) {
    // A page is the smallest transfer, so the tail goes through a local page and nothing beyond
    // length is written to destination.
    std::uint8_t last[PAGE_BYTES];
    if (const ReturnStatus status = ReadPage(page, last)) return status;
    std::memcpy(destination, last, length);
  }
  return noError;
}

ReturnStatus FlashDevice::WriteBytes(std::uint32_t firstPage, const std::uint8_t* source, std::uint32_t length) {
  if (source == nullptr && length > 0) return errorFlashRange;
  std::uint32_t page = firstPage;
  while (length >= PAGE_BYTES) {
    if (const ReturnStatus status = WritePage(page, source)) return status;
    ++page;
    source += PAGE_BYTES;
    length -= PAGE_BYTES;
  }
  if (length > 0) {
    std::uint8_t last[PAGE_BYTES];
    // The rest of the last page is filled with 0xFF, the value of erased flash, so the padding
    // programs no bits.
    std::memset(last, 0xFF, sizeof last);
    std::memcpy(last, source, length);
    return WritePage(page, last);
  }
  return noError;
}

ReturnStatus FlashDevice::EraseSubSectors(std::uint32_t first, std::uint32_t count) {
  // The instrument takes first and last as 16-bit values.
  const std::uint16_t first16 = static_cast<std::uint16_t>(first);
  // The last sub-sector is inclusive, hence the - 1. The checks also compare the untruncated sum,
  // because first 65,536 with count 1 becomes 0 in 16 bits and would pass the narrow comparisons.
  const std::uint16_t last16 = static_cast<std::uint16_t>(first + count - 1);
  if (count == 0 || first < m_protectedSubSector || first16 >= m_subSectors || last16 >= m_subSectors ||
      first + count - 1 >= m_subSectors) {
    return errorFlashRange;
  }
  if (m_simulated) {
    std::fill_n(m_image.begin() + static_cast<std::ptrdiff_t>(first) * SUBSECTOR_BYTES,
                static_cast<std::size_t>(count) * SUBSECTOR_BYTES, std::uint8_t{0xFF});
    return noError;
  }
  if (m_controller == nullptr) return kFlashWriteFailure;
  return m_controller->EraseFlashSubSectors(first16, last16, m_kind);
}

bool FlashDevice::LoadImage() {
  if (!m_simulated) return false;
  int fd = -1;
  if (vyx::os::openEngineeringFile(m_imagePath, O_RDONLY, false, fd) != 0) return true;  // no file: erased
  std::string bytes;
  vyx::os::readUpTo(fd, m_size, bytes);
  ::close(fd);
  // Clears the image again so that a file shorter than the device leaves erased bytes behind its
  // end, not those of an earlier load or write.
  std::fill(m_image.begin(), m_image.end(), std::uint8_t{0xFF});
  std::memcpy(m_image.data(), bytes.data(), std::min<std::size_t>(bytes.size(), m_image.size()));
  return true;
}

bool FlashDevice::SaveImage() {
  if (!m_simulated) return false;
  int fd = -1;
  if (vyx::os::openEngineeringFile(m_imagePath, O_WRONLY | O_CREAT | O_TRUNC, true, fd) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: FlashDevice::SaveImage cannot write %s",
                vyx::os::engineeringFilePath(m_imagePath).c_str());
    return false;
  }
  // The file was truncated on opening, so it is always written at the full device size.
  const bool ok = vyx::os::writeAll(fd, m_image.data(), m_image.size()) == 0;
  ::close(fd);
  return ok;
}

}  // namespace VYX_API
