#pragma once
// One serial flash of the instrument: 256-byte pages, 4 KiB sub-sectors of 16 pages,
// erased state 0xFF.  On a NOR part (the main board's) programming a page can only clear
// bits (the stored byte becomes old AND new), as on the real part, so a write without the
// erase before it shows up.  The high-band modules' flash (but the 18 GHz revision B
// module's, which is NOR too) is rewritten a page at a time by the module: a program
// replaces the page, so the host rewrites its file-system header there without an erase.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT FlashMemory {
 public:
  static constexpr std::size_t PAGE_BYTES = 256;
  static constexpr std::size_t PAGES_PER_SUBSECTOR = 16;

  enum class Programming { ClearsBits, ReplacesPage };
  explicit FlashMemory(std::size_t bytes, Programming programming = Programming::ClearsBits);

  std::size_t Bytes() const { return m_data.size(); }
  std::size_t PageCount() const { return m_data.size() / PAGE_BYTES; }
  std::size_t SubSectorCount() const { return PageCount() / PAGES_PER_SUBSECTOR; }

  // False when the page (or sub-sector range) lies outside the part.
  bool ReadPage(std::size_t page, std::uint8_t* out) const;
  bool ProgramPage(std::size_t page, const std::uint8_t* data);
  bool EraseSubSectors(std::size_t first, std::size_t last);
  void EraseAll();

  // Pre-loads an image at a byte offset (replacing, not programming); false when it does not
  // fit.
  bool Load(std::size_t offset, const std::vector<std::uint8_t>& image);
  const std::vector<std::uint8_t>& Contents() const { return m_data; }

 private:
  std::vector<std::uint8_t> m_data;
  Programming m_programming;
};

}  // namespace VYX_API
