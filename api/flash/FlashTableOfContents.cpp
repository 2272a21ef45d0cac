/*
 * Holds the file table in memory and converts it to and from its record image. Load checks an
 * image record by record and takes it over only as a whole, while Serialise writes the entries
 * back and computes the CRC to go with them. Find does the lookup for Remove as well. Add checks
 * neither the name, nor duplicates, nor the pages, so the caller must do that first. Nothing here
 * locks, so callers must keep concurrent use apart.
 */
#include "api/flash/FlashTableOfContents.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashBytes.h"
#include "api/usb/UsbLog.h"
#include "hostutil/Checksum.h"

namespace VYX_API {

namespace {

using flashbytes::Get32;
using flashbytes::Get64;
using flashbytes::Put32;
using flashbytes::Put64;

// The sizes are compared first because this form of std::equal reads b for as many characters as a
// has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name fills the rest of the record: 24 + 32 = 56 bytes.
constexpr std::size_t kNameOffset = 24;
constexpr std::size_t kNameField = 32;

}  // namespace

bool FlashTableOfContents::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > MAX_NAME || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the unsigned conversion, a byte such as 0xE9 could be negative and be refused as a
    // control character.
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
  });
}

void FlashTableOfContents::Add(const FlashFileEntry& entry) {
  m_entries.push_back(entry);
  Dump("after add");
}

std::size_t FlashTableOfContents::Find(std::string_view name, FlashFileEntry* out) const {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (SameName(m_entries[i].name, name)) {
      if (out != nullptr) *out = m_entries[i];
      return i + 1;
    }
  }
  return 0;
}

bool FlashTableOfContents::Remove(std::string_view name) {
  const std::size_t position = Find(name);
  if (position == 0) return false;
  // Find counts from 1, the vector from 0. Entries behind the erased one move up, so positions
  // found earlier no longer hold.
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position - 1));
  return true;
}

// The old entries go first, and new ones are built in a local vector, so that any refusal leaves
// the table empty. A length of 0 is accepted and gives an empty table, even with a null image.
bool FlashTableOfContents::Load(const std::uint8_t* image, std::uint32_t length) {
  m_entries.clear();
  if (length > MAX_TABLE_BYTES || length % ENTRY_BYTES != 0 || (length > 0 && image == nullptr)) return false;
  std::vector<FlashFileEntry> entries;
  for (std::uint32_t at = 0; at < length; at += ENTRY_BYTES) {
    const std::uint8_t* e = image + at;
    FlashFileEntry entry;
    entry.addedUs = Get64(e);
    entry.firstPage = Get32(e + 8);
    entry.size = Get32(e + 12);
    entry.crc = Get32(e + 16);
    entry.dirty = Get32(e + 20);
    // The search stops at the end of the field; an unterminated name would otherwise run on into
    // the next record.
    const void* end = std::memchr(e + kNameOffset, 0, kNameField);
    if (end == nullptr) return false;
    entry.name.assign(reinterpret_cast<const char*>(e + kNameOffset),
                      static_cast<const std::uint8_t*>(end) - (e + kNameOffset));
    if (!IsValidName(entry.name)) return false;
    // The host cache keeps one file per name (letter case ignored), as every
    // add here replaces its namesake: a table listing a name twice was not
    // written by a file system of this kind.
    if (std::any_of(entries.begin(), entries.end(), [&](const FlashFileEntry& e) { return SameName(e.name, entry.name); }))
      return false;
    // With 1000 data pages, a file at page 998 may have 512 bytes (2 pages, sum 1000), but 513
    // bytes need 3 and are refused. The 64-bit sum keeps a first page near the 32-bit limit from
    // wrapping past the check.
    if (std::uint64_t{entry.firstPage} + PagesOf(entry.size) > m_dataPages) return false;
    entries.push_back(std::move(entry));
  }
  m_entries = std::move(entries);
  return true;
}

void FlashTableOfContents::Serialise(std::uint8_t* image, std::uint32_t& length, std::uint32_t& crc) const {
  std::memset(image, 0xFF, TABLE_CAPACITY);
  const std::size_t count = std::min<std::size_t>(m_entries.size(), MAX_FILES);
  for (std::size_t i = 0; i < count; ++i) {
    const FlashFileEntry& entry = m_entries[i];
    std::uint8_t* e = image + i * ENTRY_BYTES;
    Put64(e, entry.addedUs);
    Put32(e + 8, entry.firstPage);
    Put32(e + 12, entry.size);
    Put32(e + 16, entry.crc);
    Put32(e + 20, 0);
    // Zeroing the field first supplies the terminator Load insists on, as at most 31 of the 32
    // bytes are then overwritten.
    std::memset(e + kNameOffset, 0, kNameField);
    std::memcpy(e + kNameOffset, entry.name.data(), std::min(entry.name.size(), MAX_NAME));
  }
  length = static_cast<std::uint32_t>(count * ENTRY_BYTES);
  // The CRC covers the records without the 0xFF fill: two entries give a length of 112 bytes.
  crc = Checksum::ComputeCRC32(length, image, 0);
}

void FlashTableOfContents::Dump(const char* label) const {
  if (!VYX_USB_OPTION(OPT_DEBUG_FILES)) return;
  VYX_USB_LOG(LOG_USBFLASH, "FFS Directory: %s", label);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const FlashFileEntry& e = m_entries[i];
    VYX_USB_LOG(LOG_USBFLASH, "%2d: Page: %5d  %7d bytes %25s %s %s", static_cast<int>(i + 1),
                static_cast<int>(e.firstPage), static_cast<int>(e.size), e.name.c_str(),
                e.dirty != 0 ? "DIRTY" : "     ", CacheSettings::TimeText(e.addedUs).c_str());
  }
}

}  // namespace VYX_API
