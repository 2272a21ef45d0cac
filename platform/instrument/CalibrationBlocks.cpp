/*
 * Keeps each block as a header plus a sparse map of programmed pages, so an erased block costs no
 * page memory. Page writes and header writes are independent. Store combines them into a whole
 * block, and Contents turns the pages back into bytes using the header's size. ApplyStoreRewrite
 * runs a block through its hook by way of Contents and Store.
 */
#include "platform/instrument/CalibrationBlocks.h"

#include <algorithm>
#include <utility>

#include "platform/instrument/InstrumentCrc.h"

namespace VYX_API {

bool CalibrationBlocks::WriteHeader(int block, std::uint16_t crc, std::uint32_t size) {
  if (!Valid(block)) return false;
  Block& b = m_blocks[block];
  b.hasHeader = true;
  b.crc = crc;
  b.size = size;
  return true;
}

bool CalibrationBlocks::ReadHeader(int block, std::uint16_t& crc, std::uint32_t& size) const {
  if (!Valid(block) || !m_blocks[block].hasHeader) return false;
  crc = m_blocks[block].crc;
  size = m_blocks[block].size;
  return true;
}

bool CalibrationBlocks::WritePage(int block, std::size_t page, const std::uint8_t* data) {
  if (!Valid(block) || page >= MAX_PAGES) return false;
  // A page not yet in the map starts as all 0xFF, and an existing one keeps its bytes. The AND
  // then clears bits but cannot set them: 0xF0 written over by 0x3C gives 0x30.
  auto [it, fresh] = m_blocks[block].pages.try_emplace(page, PAGE_BYTES, std::uint8_t{0xFF});
  for (std::size_t i = 0; i < PAGE_BYTES; ++i) it->second[i] &= data[i];
  return true;
}

bool CalibrationBlocks::ReadPage(int block, std::size_t page, std::uint8_t* out) const {
  if (!Valid(block) || page >= MAX_PAGES) return false;
  const auto& pages = m_blocks[block].pages;
  const auto it = pages.find(page);
  if (it == pages.end()) {
    std::fill_n(out, PAGE_BYTES, std::uint8_t{0xFF});
  } else {
    std::copy(it->second.begin(), it->second.end(), out);
  }
  return true;
}

bool CalibrationBlocks::Erase(int block) {
  if (!Valid(block)) return false;
  m_blocks[block] = Block();
  return true;
}

bool CalibrationBlocks::Store(int block, const std::vector<std::uint8_t>& data) {
  if (!Valid(block) || data.empty() || data.size() > MAX_PAGES * PAGE_BYTES) return false;
  // Erasing comes first because WritePage would otherwise AND the new bytes into the old pages.
  Erase(block);
  std::vector<std::uint8_t> page(PAGE_BYTES);
  for (std::size_t at = 0, p = 0; at < data.size(); at += PAGE_BYTES, ++p) {
    std::fill(page.begin(), page.end(), std::uint8_t{0xFF});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(PAGE_BYTES, data.size() - at), page.begin());
    WritePage(block, p, page.data());
  }
  return WriteHeader(block, InstrumentCrc::Arc(data.data(), data.size()),
                     static_cast<std::uint32_t>(data.size()));
}

void CalibrationBlocks::SetStoreRewrite(int block, Rewrite rewrite) {
  if (Valid(block)) m_rewrites[block] = std::move(rewrite);
}

void CalibrationBlocks::ApplyStoreRewrite(int block) {
  if (!Valid(block) || !m_rewrites[block]) return;
  std::vector<std::uint8_t> bytes = Contents(block);
  m_rewrites[block](bytes);
  // Store refuses empty data, so a hook that empties the bytes has the block erased here.
  if (bytes.empty()) {
    Erase(block);
    return;
  }
  Store(block, bytes);
}

std::vector<std::uint8_t> CalibrationBlocks::Contents(int block) const {
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
  // WriteHeader accepts any size, so the limit is applied here before memory is allocated.
  if (!ReadHeader(block, crc, size) || size > MAX_PAGES * PAGE_BYTES) return {};
  // Whole pages are read, then the padding is cut: size 300 allocates 512 bytes, reads pages 0 and
  // 1 and is resized to 300.
  std::vector<std::uint8_t> out((size + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES);
  for (std::size_t p = 0; p * PAGE_BYTES < out.size(); ++p) ReadPage(block, p, &out[p * PAGE_BYTES]);
  out.resize(size);
  return out;
}

}  // namespace VYX_API
