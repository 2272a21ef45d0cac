/*
 * Models a flash part as one byte vector that starts at 0xFF; page and sub-sector calls check
 * their range first and change nothing when they return false.
 */
#include "platform/instrument/FlashMemory.h"

#include <algorithm>

namespace VYX_API {

FlashMemory::FlashMemory(std::size_t bytes, Programming programming) : m_data(bytes, 0xFF), m_programming(programming) {}

bool FlashMemory::ReadPage(std::size_t page, std::uint8_t* out) const {
  if (page >= PageCount()) return false;
  std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(page * PAGE_BYTES), PAGE_BYTES, out);
  return true;
}

bool FlashMemory::ProgramPage(std::size_t page, const std::uint8_t* data) {
  if (page >= PageCount()) return false;
  std::uint8_t* at = m_data.data() + page * PAGE_BYTES;
  if (m_programming == Programming::ReplacesPage) {
    std::copy_n(data, PAGE_BYTES, at);
    return true;
  }
  // Programming by AND: 0x3C programmed over 0xF0 leaves 0x30, and no program can set a bit back
  // to 1.
  for (std::size_t i = 0; i < PAGE_BYTES; ++i) at[i] &= data[i];
  return true;
}

// Both ends are inclusive, so equal arguments erase one sub-sector of 4,096 bytes.
bool FlashMemory::EraseSubSectors(std::size_t first, std::size_t last) {
  if (first > last || last >= SubSectorCount()) return false;
  const std::size_t bytes = PAGES_PER_SUBSECTOR * PAGE_BYTES;
  std::fill(m_data.begin() + static_cast<std::ptrdiff_t>(first * bytes),
            m_data.begin() + static_cast<std::ptrdiff_t>((last + 1) * bytes), 0xFF);
  return true;
}

void FlashMemory::EraseAll() { std::fill(m_data.begin(), m_data.end(), 0xFF); }

bool FlashMemory::Load(std::size_t offset, const std::vector<std::uint8_t>& image) {
  // The first test keeps the subtraction from wrapping, whereas offset + image.size() could
  // overflow.
  if (offset > m_data.size() || image.size() > m_data.size() - offset) return false;
  std::copy(image.begin(), image.end(), m_data.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

}  // namespace VYX_API
