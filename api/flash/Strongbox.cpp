/*
 * Keeps a data blob and a time stamp in an area at the end of the flash, both in two copies. An
 * update goes to the copy that is not the newest, so the last good state survives an interrupted
 * write. Copies are ranked by a counter, where 0 means that nothing usable was found. The read,
 * update and clear operations run inside InFlashMode. They share the buffers in m_copies, which
 * the GetNewest methods must fill before the other steps use them.
 */
#include "api/flash/Strongbox.h"

#include <algorithm>
#include <cstring>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashBytes.h"
#include "api/flash/FlashDevice.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/UsbCommandScope.h"
#include "api/usb/UsbCommandWords.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "hostutil/Checksum.h"

namespace VYX_API {

namespace {

constexpr std::uint32_t kPage = 256;
constexpr std::uint32_t kStrongboxBytes = 256u * 1024u;
// A free marker has the value of an erased byte, so a freshly erased page offers its slots without
// further preparation.
constexpr std::uint8_t kSlotUsed = 0xEA;
constexpr std::uint8_t kSlotFree = 0xFF;

using flashbytes::Get32;
using flashbytes::Get64;
using flashbytes::Put32;
using flashbytes::Put64;

std::uint32_t Crc32(const std::uint8_t* data, std::uint32_t length) { return Checksum::ComputeCRC32(length, data, 0); }

}  // namespace

Strongbox::Strongbox(cUSBController* controller, FlashDevice* flash, std::uint32_t flashSizeMiB)
    : m_controller(controller),
      m_flash(flash),
      m_bexelFamily(controller != nullptr && controller->ProductFamily() == cUSBController::FAMILY_BEXEL) {
  // For a 16 MiB flash the area starts at byte 16,777,216 - 262,144 = 16,515,072, which is page
  // 64,512 and still fits 16 bits. The four regions follow one another from there.
  const std::uint32_t base = (flashSizeMiB * 1024u * 1024u - kStrongboxBytes) / FlashDevice::SUBSECTOR_BYTES;
  for (int region = 0; region < 4; ++region) {
    m_firstSubSector[region] = base + kRegionSubSectors * static_cast<std::uint32_t>(region);
    // Page numbers are 16-bit on the wire.
    m_firstPage[region] = static_cast<std::uint16_t>(m_firstSubSector[region] * FlashDevice::PAGES_PER_SUBSECTOR);
  }
}

// Runs work with the flash captured and the controller in mode 1, then switches back to mode 0
// whatever status work returned. If the switch back fails, kRunModeFailed replaces that status, so
// the caller can get an error although the work itself succeeded. Without a capture, controller or
// flash, work is not run.
template <class Work>
ReturnStatus Strongbox::InFlashMode(const char* label, Work&& work) {
  UsbCommandScope scope(UsbCaptureMutex::Capture(), label);
  if (!scope || m_controller == nullptr || m_flash == nullptr) return errorFailed;
  if (!m_controller->ChangeControllerMode(1)) return usbwords::kFlashModeFailed;
  const ReturnStatus result = work();
  if (!m_controller->ChangeControllerMode(0)) return usbwords::kRunModeFailed;
  return result;
}

// Resets the blob buffers and the time stamp page of a copy together, so reading time stamps also
// discards blob contents held there. The header gets the fields that depend only on the copy and
// the current time; WriteBlob adds the rest. The page looks erased except for its 't' tag.
void Strongbox::ResetCopy(int k) {
  Copy& c = m_copies[k];
  std::fill(c.data.begin(), c.data.end(), std::uint8_t{0xFF});
  c.header.fill(0);
  Put32(&c.header[24], kMagic);
  Put32(&c.header[32], m_firstPage[kBlob1 + k]);
  Put32(&c.header[36], m_firstSubSector[kBlob1 + k]);
  Put64(&c.header[40], CacheSettings::SystemNowUs());
  c.timestamp.fill(0xFF);
  c.timestamp[0] = 't';
  c.counter = 0;
}

// ------------------------------------------------------------ the blob

ReturnStatus Strongbox::ReadBlobHeaders() {
  // Loads both headers and ranks them through counter. A damaged or blank header is no error: its
  // counter becomes 0 and the copy is passed over. Only a failed flash read ends the loop.
  for (int k = 0; k < 2; ++k) {
    ResetCopy(k);
    Copy& c = m_copies[k];
    if (const ReturnStatus status = m_flash->ReadPage(m_firstPage[kBlob1 + k], c.header.data())) return status;
    const std::uint32_t magic = Get32(&c.header[24]);
    const std::uint32_t length = Get32(&c.header[8]);
    const std::uint32_t pages = Get32(&c.header[16]);
    const std::uint32_t storedCrc = Get32(&c.header[252]);
    // The CRC covers the first 252 bytes and is stored in the last 4 of the 256-byte page.
    const std::uint32_t computedCrc = Crc32(c.header.data(), 252);
    // A magic of all ones is what an erased page reads as, so a copy that holds no blob is not
    // logged as a mismatch.
    if (magic != kMagic && magic != 0xFFFFFFFFu) {
      VYX_USB_LOG(LOG_STRONGBOX, "Mismatch BLOB[%d] wrong magic value, expected 0x%08x, read 0x%08x", k + 1, kMagic,
                  magic);
    } else if (magic == kMagic && storedCrc != computedCrc) {
      VYX_USB_LOG(LOG_STRONGBOX, "Mismatch BLOB Header[%d] CRC32, stored 0x%08x, computed 0x%08x", k + 1, storedCrc,
                  computedCrc);
    }
    // Every field that steers a read must check out before the header is used: the data
    // pages then lie inside this copy's region.
    const bool valid = magic == kMagic && length <= kMaxBlobBytes && Get32(&c.header[32]) == m_firstPage[kBlob1 + k] &&
                       pages < 256 && pages == (length + kPage - 1) / kPage && storedCrc == computedCrc;
    c.counter = valid ? Get32(&c.header[0]) : 0;
  }
  return noError;
}

// The status reports the flash access and good reports the contents: a CRC mismatch returns
// noError with good false, so that the caller can try the other copy. ReadBlobHeaders must have
// accepted the header, since its length and page count steer the read.
ReturnStatus Strongbox::ReadBlobData(int k, bool* good) {
  Copy& c = m_copies[k];
  *good = false;
  VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::ReadBlob[%d]", k + 1);
  const std::uint32_t length = Get32(&c.header[8]);
  const std::uint32_t pages = Get32(&c.header[16]);
  // The data starts one page after the header. Whole pages are read, but the CRC is taken over
  // length bytes: 600 bytes mean 3 pages, or 768 bytes read.
  if (const ReturnStatus status = m_flash->ReadBytes(m_firstPage[kBlob1 + k] + 1, c.data.data(), pages * kPage)) {
    return status;
  }
  const std::uint32_t computed = Crc32(c.data.data(), length);
  const std::uint32_t stored = Get32(&c.header[12]);
  if (computed != stored) {
    VYX_USB_LOG(LOG_STRONGBOX, "Mismatch BLOB DATA[%d] CRC32, expected 0x%08x, read 0x%08x", k + 1, computed, stored);
    return noError;
  }
  *good = true;
  return noError;
}

// Sets copy to 1 or 2, or to 0 when there is no blob. With counters 5 and 6, copy 2 is tried
// first, and copy 1 is used if the data of copy 2 fails its CRC. If the other header is unusable,
// the answer is 0 with noError; errorUnexpected is returned when both headers are good and both
// data parts are bad.
ReturnStatus Strongbox::GetNewestBlob(int* copy) {
  *copy = 0;
  if (const ReturnStatus status = ReadBlobHeaders()) return status;
  const std::uint32_t c1 = m_copies[0].counter, c2 = m_copies[1].counter;
  if (c1 == 0 && c2 == 0) return noError;
  // Equal counters favour the first copy.
  const int first = c2 > c1 ? 1 : 0;
  const int other = 1 - first;
  bool good = false;
  if (const ReturnStatus status = ReadBlobData(first, &good)) return status;
  if (good) {
    *copy = first + 1;
    return noError;
  }
  if (m_copies[other].counter == 0) return noError;
  if (const ReturnStatus status = ReadBlobData(other, &good)) return status;
  if (good) {
    *copy = other + 1;
    return noError;
  }
  VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::GetNewestBlob() unexpected exit");
  return errorUnexpected;
}

// Erases and rewrites copy k, so k must not be the newest one. ResetCopy wipes the copy's buffer
// before data is read, so data must not point into it.
ReturnStatus Strongbox::WriteBlob(int k, const std::uint8_t* data, std::uint32_t length, std::uint32_t counter) {
  ResetCopy(k);
  Copy& c = m_copies[k];
  const std::uint32_t pages = (length + kPage - 1) / kPage;
  // Counts the header page too. With sub-sectors of S bytes, a length of S - 256 gives (S - 1) / S
  // + 1 = 1, and one byte more gives 2.
  const std::uint32_t needed = (length + kPage - 1) / FlashDevice::SUBSECTOR_BYTES + 1;
  Put32(&c.header[0], counter);
  Put32(&c.header[8], length);
  Put32(&c.header[16], pages);
  Put32(&c.header[20], needed);
  Put32(&c.header[12], Crc32(data, length));
  // Has to follow the other fields, as it covers them, including the data CRC at offset 12.
  Put32(&c.header[252], Crc32(c.header.data(), 252));
  if (length > 0) std::memcpy(c.data.data(), data, length);
  VYX_USB_LOG(LOG_STRONGBOX, "PrepareBlobFlashImage[%d], len=%d, counter=%d", k + 1, static_cast<int>(length),
              static_cast<int>(counter));

  // Erasing a whole region at once is quicker on the Bexel/Cazmir flash than sub-sector by sub-sector.
  const std::uint32_t erase = m_bexelFamily && needed > 3 ? kRegionSubSectors : needed;
  VYX_USB_LOG(LOG_STRONGBOX, "Erasing strongbox blob[%d], subsector start: %d, num subsectors: %d", k + 1,
              static_cast<int>(m_firstSubSector[kBlob1 + k]), static_cast<int>(erase));
  if (const ReturnStatus status = m_flash->EraseSubSectors(m_firstSubSector[kBlob1 + k], erase)) {
    VYX_USB_LOG(LOG_ERROR, "Failed to erase strongbox blob[%d], error %d", k + 1, status);
    return status;
  }
  ReturnStatus status = m_flash->WriteBytes(m_firstPage[kBlob1 + k] + 1, c.data.data(), length);
  // The header goes last: if writing the data fails or is cut short, the header page stays erased,
  // its magic does not match, and readers fall back to the other copy.
  if (status == noError) status = m_flash->WritePage(m_firstPage[kBlob1 + k], c.header.data());
  if (status == noError) {
    VYX_USB_LOG(LOG_STRONGBOX, "Wrote strongbox blob[%d], startpage: %d, numPages: %d", k + 1,
                static_cast<int>(m_firstPage[kBlob1 + k]), static_cast<int>(pages + 1));
  } else {
    VYX_USB_LOG(LOG_ERROR, "Error writing strongbox blob[%d], startpage: %d, numPages: %d", k + 1,
                static_cast<int>(m_firstPage[kBlob1 + k]), static_cast<int>(pages + 1));
  }
  return status;
}

// If copy 1 is the newest with counter 7, copy 2 is written with counter 8; if copy 2 is the
// newest, or there is none, copy 1 is the target. The first blob gets counter 1, because 0 marks
// an unusable copy. A length of 0 is allowed and stores an empty blob.
ReturnStatus Strongbox::UpdateBlob(const void* data, std::uint32_t length) {
  if ((data == nullptr && length > 0) || length > kMaxBlobBytes) return errorParameter;
  return InFlashMode("UpdateBlob", [&]() -> ReturnStatus {
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::UpdateBlob(len=%d)", static_cast<int>(length));
    int newest = 0;
    if (const ReturnStatus status = GetNewestBlob(&newest)) return status;
    const std::uint32_t counter = newest == 0 ? 1 : m_copies[newest - 1].counter + 1;
    const int target = newest == 1 ? 1 : 0;
    // Gives WriteBlob a valid pointer when an empty blob comes with null data.
    static const std::uint8_t kNothing = 0;
    return WriteBlob(target, data != nullptr ? static_cast<const std::uint8_t*>(data) : &kNothing, length, counter);
  });
}

// On entry length is the buffer's capacity, which must be at least kMaxBlobBytes whatever the
// blob's real size; on return it is the number of bytes copied. With no blob stored, it is 0 and
// the status is noError.
ReturnStatus Strongbox::ReadBlob(void* buffer, std::uint32_t* length) {
  if (buffer == nullptr || length == nullptr || *length < kMaxBlobBytes) return errorParameter;
  *length = 0;
  return InFlashMode("ReadBlob", [&]() -> ReturnStatus {
    int newest = 0;
    if (const ReturnStatus status = GetNewestBlob(&newest)) return status;
    if (newest != 0) {
      const Copy& c = m_copies[newest - 1];
      const std::uint32_t size = Get32(&c.header[8]);
      // The size needs no further check here: a header longer than kMaxBlobBytes was given counter
      // 0 and cannot be the newest.
      std::memcpy(buffer, c.data.data(), size);
      *length = size;
    }
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::ReadBlob[%d] len: %d, done", newest, static_cast<int>(*length));
    return noError;
  });
}

// ------------------------------------------------------------ the time stamp

void Strongbox::NewestSlot(int k, std::uint32_t* counter, std::uint64_t* value) {
  // Byte 0 is the tag, the bytes from 1 on are slot markers, and slot i starts at 16 + 16 * i with
  // a counter (4 bytes), the value (8) and a CRC over those 12. Slot 2 thus has its counter at 48,
  // its value at 52 and its CRC at 60. The page has room for 15 slots at most.
  const std::array<std::uint8_t, 256>& page = m_copies[k].timestamp;
  *counter = 0;
  *value = 0;
  if (page[0] != 't') return;
  for (int i = 0; i < kTimestampSlots; ++i) {
    if (page[1 + i] != kSlotUsed) continue;
    const std::uint8_t* slot = &page[16 + 16 * i];
    const std::uint32_t stored = Get32(slot + 12), computed = Crc32(slot, 12);
    if (stored != computed) {
      VYX_USB_LOG(LOG_STRONGBOX, "Mismatch timestamp[%d], slot %d: CRC32, stored 0x%08x, computed 0x%08x", k + 1, i,
                  stored, computed);
      // A damaged slot is skipped, so an older intact one can still supply the stamp.
      continue;
    }
    if (Get32(slot) > *counter) {
      *counter = Get32(slot);
      *value = Get64(slot + 4);
    }
  }
}

// Reads both pages and leaves them in m_copies, where UpdateTimestamp then edits one. Copy is 0 if
// neither page has a valid slot, and equal counters favour copy 1.
ReturnStatus Strongbox::GetNewestTimestamp(int* copy, std::uint32_t* counter, std::uint64_t* value) {
  std::uint32_t counters[2] = {};
  std::uint64_t values[2] = {};
  for (int k = 0; k < 2; ++k) {
    ResetCopy(k);
    if (const ReturnStatus status = m_flash->ReadPage(m_firstPage[kTimestamp1 + k], m_copies[k].timestamp.data())) {
      return status;
    }
    NewestSlot(k, &counters[k], &values[k]);
  }
  *copy = counters[0] == 0 && counters[1] == 0 ? 0 : counters[1] > counters[0] ? 2 : 1;
  *counter = *copy == 0 ? 0 : counters[*copy - 1];
  *value = *copy == 0 ? 0 : values[*copy - 1];
  return noError;
}

// Successive updates alternate between the two pages and fill free slots, so an erase is needed
// only when the target page has none left. The page with the newest stamp is not touched
// meanwhile.
ReturnStatus Strongbox::UpdateTimestamp(std::uint64_t value) {
  return InFlashMode("UpdateTimestamp", [&]() -> ReturnStatus {
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::UpdateTimestamp(data=%lld)", static_cast<long long>(value));
    int newest = 0;
    std::uint32_t counter = 0;
    std::uint64_t current = 0;
    if (const ReturnStatus status = GetNewestTimestamp(&newest, &counter, &current)) return status;
    const int k = newest == 1 ? 1 : 0;
    std::array<std::uint8_t, 256>& page = m_copies[k].timestamp;
    const auto freeSlot = [&]() {
      if (page[0] != 't') return -1;
      for (int i = 0; i < kTimestampSlots; ++i) {
        const std::uint8_t* slot = &page[16 + 16 * i];
        // The counter and CRC words must be blank as well as the marker, so a slot that was partly
        // written is not used again.
        if (page[1 + i] == kSlotFree && Get32(slot) == 0xFFFFFFFFu && Get32(slot + 12) == 0xFFFFFFFFu) return i;
      }
      return -1;
    };
    int slot = freeSlot();
    // Reached when the page is full, and also when it has no 't' tag, as after Clear. The buffer
    // is then rebuilt to match the erased sub-sector.
    if (slot < 0) {
      if (const ReturnStatus status = m_flash->EraseSubSectors(m_firstSubSector[kTimestamp1 + k], 1)) {
        VYX_USB_LOG(LOG_ERROR, "Strongbox::UpdateTimestampFlashImage() Failed to erase strongbox timestamp[%d], error %d",
                    k + 1, status);
        return status;
      }
      page.fill(0xFF);
      page[0] = 't';
      slot = freeSlot();
      if (slot < 0) return errorUnexpected;
    }
    page[1 + slot] = kSlotUsed;
    std::uint8_t* at = &page[16 + 16 * slot];
    Put32(at, counter + 1);
    Put64(at + 4, value);
    // Computed after the counter and value are in place, as it covers both. The page is written
    // whole, with the earlier slots as they were read.
    Put32(at + 12, Crc32(at, 12));
    if (const ReturnStatus status = m_flash->WritePage(m_firstPage[kTimestamp1 + k], page.data())) {
      VYX_USB_LOG(LOG_ERROR, "Strongbox::UpdateTimestampFlashImage() Failed to write strongbox timestamp %d, error %d",
                  k + 1, status);
      return status;
    }
    return noError;
  });
}

// With no valid stamp stored, value is 0 and the status is noError.
ReturnStatus Strongbox::ReadTimestamp(std::uint64_t* value) {
  if (value == nullptr) return errorParameter;
  *value = 0;
  return InFlashMode("ReadTimestamp", [&]() -> ReturnStatus {
    int newest = 0;
    std::uint32_t counter = 0;
    if (const ReturnStatus status = GetNewestTimestamp(&newest, &counter, value)) return status;
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::ReadTimestamp[%d] ts: %lld, done", newest, static_cast<long long>(*value));
    return noError;
  });
}

// The blob regions are erased in full, while the time stamps need one sub-sector per copy, the
// same amount UpdateTimestamp erases. Both blob headers then read as blank, and the next blob
// starts again at counter 1. A failed erase stops the sequence, and regions erased before it stay
// erased.
ReturnStatus Strongbox::Clear() {
  return InFlashMode("Clear", [&]() -> ReturnStatus {
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::Clear()");
    const std::pair<int, std::uint32_t> erases[] = {
        {kBlob1, kRegionSubSectors}, {kBlob2, kRegionSubSectors}, {kTimestamp1, 1}, {kTimestamp2, 1}};
    for (const auto& [region, count] : erases) {
      if (const ReturnStatus status = m_flash->EraseSubSectors(m_firstSubSector[region], count)) return status;
    }
    VYX_USB_LOG(LOG_STRONGBOX, "Strongbox::Clear() done");
    return noError;
  });
}

}  // namespace VYX_API
