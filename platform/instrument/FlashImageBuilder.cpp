/*
 * Composes a whole file-system area in a byte vector for the caller to load, but erases and
 * programs Strongbox copies directly in a FlashMemory. The Strongbox's 1,024 pages form four
 * blocks of 256: time-stamp copies 0 and 1, then blob copies 0 and 1; writers and readers derive
 * the same first page from the flash size. Each CRC is computed after the bytes it covers are in
 * place, so a new field must be stored before it.
 */
#include "platform/instrument/FlashImageBuilder.h"

#include <algorithm>

#include "platform/instrument/LittleEndian.h"

namespace VYX_API {

namespace {

constexpr std::size_t PAGE = 256;
constexpr std::size_t DIRECTORY_PAGES = 32;
constexpr std::size_t ENTRY_BYTES = 56;
constexpr std::size_t MAX_FILES = 68;
constexpr std::uint32_t FS_MAGIC = 0xDADADADAu;
constexpr std::uint32_t BLOB_MAGIC = 0x5342F238u;
// 255 pages: a copy's block has 256 and the first holds the header.
constexpr std::size_t MAX_BLOB = 65280;
constexpr std::size_t STRONGBOX_BYTES = 262144;

// Pads the last page with 0xFF, which leaves the stored bits alone on a part that only clears
// them. Empty input programs nothing and succeeds; a page outside the flash stops the run with the
// earlier pages already written.
bool ProgramBytes(FlashMemory& flash, std::size_t firstPage, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> page(PAGE);
  for (std::size_t at = 0, p = firstPage; at < bytes.size(); at += PAGE, ++p) {
    std::fill(page.begin(), page.end(), std::uint8_t{0xFF});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::min(PAGE, bytes.size() - at), page.begin());
    if (!flash.ProgramPage(p, page.data())) return false;
  }
  return true;
}

}  // namespace

// Works bit by bit, lowest first. Length 0 never reads data and gives 0, which is what an empty
// file, table or blob stores.
std::uint32_t FlashImageBuilder::Crc32(const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::vector<std::uint8_t> FlashImageBuilder::FileSystem(std::uint32_t sizeKiB,
                                                        const std::vector<File>& files,
                                                        const Directory& directory) {
  // At least one data page must remain: 8 KiB is exactly the 32 directory pages and is refused, 12
  // KiB leaves 16.
  if (sizeKiB % 4 != 0 || std::size_t{sizeKiB} * 1024 / PAGE <= DIRECTORY_PAGES || files.size() > MAX_FILES) {
    return {};
  }
  const std::size_t pages = std::size_t{sizeKiB} * 1024 / PAGE;
  const std::size_t dataPages = pages - DIRECTORY_PAGES;
  std::vector<std::uint8_t> area(pages * PAGE, 0xFF);
  std::vector<std::uint8_t> table(files.size() * ENTRY_BYTES, 0);
  std::size_t nextPage = 0;
  std::uint64_t added = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const File& file = files[f];
    // Rounds up to whole pages: 257 bytes take two, and an empty file takes none, so the next file
    // gets the same start page. Start pages count from the data region, not from the start of the
    // area.
    const std::size_t filePages = (file.data.size() + PAGE - 1) / PAGE;
    if (file.name.empty() || file.name.size() > 31 || nextPage + filePages > dataPages) return {};
    std::uint8_t* e = &table[f * ENTRY_BYTES];
    LittleEndian::Put64(e, file.addedUs);
    LittleEndian::Put32(e + 8, static_cast<std::uint32_t>(nextPage));
    LittleEndian::Put32(e + 12, static_cast<std::uint32_t>(file.data.size()));
    LittleEndian::Put32(e + 16, Crc32(file.data.data(), file.data.size()));
    LittleEndian::Put32(e + 20, 0);
    // The field is 32 bytes and the table starts zeroed, so the 31-character limit guarantees a
    // terminating zero.
    std::copy(file.name.begin(), file.name.end(), e + 24);
    std::copy(file.data.begin(), file.data.end(),
              area.begin() + static_cast<std::ptrdiff_t>((DIRECTORY_PAGES + nextPage) * PAGE));
    nextPage += filePages;
    added += file.data.size();
  }
  std::uint8_t* h = area.data();
  LittleEndian::Put32(h + 4, FS_MAGIC);
  std::copy(directory.generation.begin(), directory.generation.end(), h + 8);
  LittleEndian::Put32(h + 24, 256);
  LittleEndian::Put32(h + 28, 0);
  LittleEndian::Put32(h + 32, directory.flashKind);
  LittleEndian::Put64(h + 40, directory.createdUs);
  LittleEndian::Put64(h + 48, directory.committedUs);
  LittleEndian::Put32(h + 56, 0);
  LittleEndian::Put32(h + 60, static_cast<std::uint32_t>(nextPage));
  LittleEndian::Put32(h + 64, 0);
  LittleEndian::Put32(h + 68, static_cast<std::uint32_t>(nextPage));
  LittleEndian::Put32(h + 72, DIRECTORY_PAGES);
  LittleEndian::Put32(h + 76, DIRECTORY_PAGES * PAGE);
  LittleEndian::Put32(h + 80, static_cast<std::uint32_t>(dataPages));
  LittleEndian::Put32(h + 84, PAGE);
  LittleEndian::Put32(h + 88, static_cast<std::uint32_t>(files.size()));
  LittleEndian::Put32(h + 92, 256);
  LittleEndian::Put32(h + 96, static_cast<std::uint32_t>(table.size()));
  LittleEndian::Put32(h + 100, Crc32(table.data(), table.size()));
  LittleEndian::Put64(h + 104, added);
  LittleEndian::Put32(h + 112, directory.commits);
  LittleEndian::Put32(h + 116, 0);
  LittleEndian::Put32(h + 120, 4096);
  LittleEndian::Put64(h + 124, 0);
  // Has to follow the other header fields, since it covers bytes 4 to 255, including those left at
  // 0xFF.
  LittleEndian::Put32(h, Crc32(h + 4, PAGE - 4));
  std::copy(table.begin(), table.end(), area.begin() + PAGE);
  return area;
}

// The flash must hold at least 256 KiB, or the unsigned subtraction wraps; the Strongbox methods
// check this before calling. A 16 MiB flash gives page 64,512.
std::size_t FlashImageBuilder::StrongboxFirstPage(const FlashMemory& flash) {
  return (flash.Bytes() - STRONGBOX_BYTES) / PAGE;
}

bool FlashImageBuilder::StrongboxBlob(FlashMemory& flash, int copy, const std::vector<std::uint8_t>& blob,
                                      std::uint32_t counter, std::uint64_t writtenUs) {
  if ((copy != 0 && copy != 1) || blob.size() > MAX_BLOB || flash.Bytes() < STRONGBOX_BYTES) return false;
  const std::size_t firstPage = StrongboxFirstPage(flash) + 512 + 256 * static_cast<std::size_t>(copy);
  const std::size_t firstSubSector = firstPage / FlashMemory::PAGES_PER_SUBSECTOR;
  // The range is inclusive: 16 sub-sectors of 16 pages are this copy's block, so the other copies
  // survive. Without the erase, a NOR part would AND the new bytes into the old ones.
  if (!flash.EraseSubSectors(firstSubSector, firstSubSector + 15)) return false;
  std::vector<std::uint8_t> header(PAGE, 0);
  LittleEndian::Put32(&header[0], counter);
  LittleEndian::Put32(&header[8], static_cast<std::uint32_t>(blob.size()));
  LittleEndian::Put32(&header[12], Crc32(blob.data(), blob.size()));
  LittleEndian::Put32(&header[16], static_cast<std::uint32_t>((blob.size() + 255) / 256));
  // Sub-sectors taken by the header page plus data: 3,840 bytes still fit one (4,095 / 4,096 + 1),
  // 3,841 need two.
  LittleEndian::Put32(&header[20], static_cast<std::uint32_t>((blob.size() + 255) / 4096 + 1));
  LittleEndian::Put32(&header[24], BLOB_MAGIC);
  LittleEndian::Put32(&header[32], static_cast<std::uint32_t>(firstPage));
  LittleEndian::Put32(&header[36], static_cast<std::uint32_t>(firstSubSector));
  LittleEndian::Put64(&header[40], writtenUs);
  LittleEndian::Put32(&header[252], Crc32(header.data(), 252));
  return ProgramBytes(flash, firstPage, header) && ProgramBytes(flash, firstPage + 1, blob);
}

bool FlashImageBuilder::StrongboxTimeStamp(FlashMemory& flash, int copy,
                                           const std::vector<std::pair<std::uint32_t, std::uint64_t>>& slots) {
  if ((copy != 0 && copy != 1) || slots.size() > 15 || flash.Bytes() < STRONGBOX_BYTES) return false;
  const std::size_t firstPage = StrongboxFirstPage(flash) + 256 * static_cast<std::size_t>(copy);
  const std::size_t firstSubSector = firstPage / FlashMemory::PAGES_PER_SUBSECTOR;
  if (!flash.EraseSubSectors(firstSubSector, firstSubSector + 15)) return false;
  std::vector<std::uint8_t> page(PAGE, 0xFF);
  page[0] = 't';
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Marks slot i as used; unused marks stay 0xFF. Slot 2, for example, has its mark at byte 3
    // and its 16 bytes from byte 48.
    page[1 + i] = 0xEA;
    std::uint8_t* slot = &page[16 + 16 * i];
    LittleEndian::Put32(slot, slots[i].first);
    LittleEndian::Put64(slot + 4, slots[i].second);
    LittleEndian::Put32(slot + 12, Crc32(slot, 12));
  }
  return ProgramBytes(flash, firstPage, page);
}

// Fills the outputs only after both checksums match, so a failure leaves an empty blob and counter
// 0. A stored blob may itself be empty, so callers must go by the return value.
bool FlashImageBuilder::ReadStrongboxBlob(const FlashMemory& flash, int copy, std::vector<std::uint8_t>& blob,
                                          std::uint32_t& counter) {
  blob.clear();
  counter = 0;
  if ((copy != 0 && copy != 1) || flash.Bytes() < STRONGBOX_BYTES) return false;
  const std::size_t firstPage = StrongboxFirstPage(flash) + 512 + 256 * static_cast<std::size_t>(copy);
  std::uint8_t header[PAGE];
  if (!flash.ReadPage(firstPage, header)) return false;
  const std::uint32_t length = LittleEndian::Get32(&header[8]);
  const std::uint32_t pages = LittleEndian::Get32(&header[16]);
  // Testing the length limit first keeps the rounding from overflowing and bounds the allocation
  // below to 255 pages. The stored first page ties a header to its place: copy 0's bytes found at
  // copy 1 are rejected.
  if (LittleEndian::Get32(&header[24]) != BLOB_MAGIC || length > MAX_BLOB || pages != (length + 255) / 256 ||
      LittleEndian::Get32(&header[32]) != firstPage || LittleEndian::Get32(&header[252]) != Crc32(header, 252)) {
    return false;
  }
  std::vector<std::uint8_t> data(static_cast<std::size_t>(pages) * PAGE);
  for (std::uint32_t p = 0; p < pages; ++p) {
    if (!flash.ReadPage(firstPage + 1 + p, &data[static_cast<std::size_t>(p) * PAGE])) return false;
  }
  // Drops the last page's padding, which the data checksum does not cover.
  data.resize(length);
  if (Crc32(data.data(), data.size()) != LittleEndian::Get32(&header[12])) return false;
  blob = std::move(data);
  counter = LittleEndian::Get32(&header[0]);
  return true;
}

std::vector<std::pair<std::uint32_t, std::uint64_t>> FlashImageBuilder::ReadStrongboxTimeStamps(
    const FlashMemory& flash, int copy) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> slots;
  if ((copy != 0 && copy != 1) || flash.Bytes() < STRONGBOX_BYTES) return slots;
  const std::size_t firstPage = StrongboxFirstPage(flash) + 256 * static_cast<std::size_t>(copy);
  std::uint8_t page[PAGE];
  if (!flash.ReadPage(firstPage, page) || page[0] != 't') return slots;
  for (std::size_t i = 0; i < 15; ++i) {
    const std::uint8_t* slot = &page[16 + 16 * i];
    // A slot that fails is skipped and later ones are still read, so a position in the result need
    // not be the slot number.
    if (page[1 + i] == 0xEA && LittleEndian::Get32(slot + 12) == Crc32(slot, 12)) {
      slots.emplace_back(LittleEndian::Get32(slot), LittleEndian::Get64(slot + 4));
    }
  }
  return slots;
}

}  // namespace VYX_API
