#pragma once
// The entry table of a flash file system: the listed files in directory
// order, each a 56-byte record on the flash and in "CacheIndex":
//   0  u64  time the file was added (microseconds since Julian day 0, UTC)
//   8  u32  first data page
//  12  u32  size in bytes
//  16  u32  CRC-32 of the contents
//  20  u32  dirty: 1 while the contents exist only in the host cache
//  24  32   name, NUL-terminated (zero-filled), at most 31 characters
// Names are compared without regard to letter case.  A table read from the
// instrument or from the host copy is refused whole when one of its names is
// not a plain file name or one of its files leaves the data area: the names
// become host file names and the pages are read through.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

struct FlashFileEntry {
  std::uint64_t addedUs = 0;
  std::uint32_t firstPage = 0;
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  std::uint32_t dirty = 0;
  std::string name;
};

class DEVICE_EXPORT FlashTableOfContents {
 public:
  static constexpr std::uint32_t PAGE_BYTES = 256;
  static constexpr std::uint32_t ENTRY_BYTES = 56;
  static constexpr std::uint32_t TABLE_CAPACITY = 3840;
  static constexpr std::uint32_t MAX_FILES = 68;
  static constexpr std::uint32_t MAX_TABLE_BYTES = MAX_FILES * ENTRY_BYTES;  // 3,808
  static constexpr std::size_t MAX_NAME = 31;

  explicit FlashTableOfContents(std::uint32_t dataPages) : m_dataPages(dataPages) {}

  // Pages a file of size bytes occupies.  Counted in 64 bits: a size near 4 GiB read from
  // the flash would otherwise wrap to a page count of 0 and pass the data-area check.
  static std::uint32_t PagesOf(std::uint32_t size) {
    return static_cast<std::uint32_t>((std::uint64_t{size} + PAGE_BYTES - 1) / PAGE_BYTES);
  }
  // 1 to 31 characters, none of them '/', '\', NUL or a control character, not "." or "..".
  static bool IsValidName(std::string_view name);

  // Appends the entry (and dumps the table "after add").
  void Add(const FlashFileEntry& entry);
  // 1-based position of the name (any letter case), 0 when not listed; out (may be null)
  // receives the entry.
  std::size_t Find(std::string_view name, FlashFileEntry* out = nullptr) const;
  // False when the name is not listed.
  bool Remove(std::string_view name);
  // Replaces the entries with those of a table image of length bytes (a multiple of 56,
  // at most 3,808).  False, leaving the table empty, when the length, a name (not a
  // plain name, or listed twice in any letter case) or the pages of a file are not
  // acceptable.
  bool Load(const std::uint8_t* image, std::uint32_t length);
  // image: TABLE_CAPACITY bytes, 0xFF after the entries, every dirty flag written 0.
  void Serialise(std::uint8_t* image, std::uint32_t& length, std::uint32_t& crc) const;
  // Debug dump (only with OPT_DEBUG_FILES).
  void Dump(const char* label) const;

  void Clear() { m_entries.clear(); }
  std::size_t Count() const { return m_entries.size(); }
  std::vector<FlashFileEntry>& Entries() { return m_entries; }
  const std::vector<FlashFileEntry>& Entries() const { return m_entries; }
  std::uint32_t DataPages() const { return m_dataPages; }

 private:
  std::uint32_t m_dataPages;
  std::vector<FlashFileEntry> m_entries;
};

}  // namespace VYX_API
