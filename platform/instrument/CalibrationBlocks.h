#pragma once
// The instrument's calibration-configuration blocks 0 to 19: each a header {CRC-16/ARC,
// 32-bit size} that exists once written, and data pages of 256 bytes (erased 0xFF, programmed
// like flash).  The firmware stores what it is told; it does not check the CRC against the
// data, that is the reader's job.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT CalibrationBlocks {
 public:
  static constexpr int BLOCK_COUNT = 20;
  static constexpr std::size_t PAGE_BYTES = 256;
  // Data pages a block may hold (10,000,000 bytes rounded up to whole pages).
  static constexpr std::size_t MAX_PAGES = 39063;

  bool WriteHeader(int block, std::uint16_t crc, std::uint32_t size);
  // False when the block is out of range or has no header.
  bool ReadHeader(int block, std::uint16_t& crc, std::uint32_t& size) const;
  bool WritePage(int block, std::size_t page, const std::uint8_t* data);
  bool ReadPage(int block, std::size_t page, std::uint8_t* out) const;
  bool Erase(int block);

  // Stores a whole block as a host would (header with the CRC-16/ARC of the data, then the
  // pages); used to pre-load instruments.
  bool Store(int block, const std::vector<std::uint8_t>& data);
  // The stored bytes (header size of them), empty when absent.
  std::vector<std::uint8_t> Contents(int block) const;

  // Test hook: a block whose bytes the instrument alters as it stores them (a product
  // text cut, a count changed).  After each header the host writes for the block, its
  // contents pass through rewrite and are stored again with the CRC of the new bytes.  An
  // empty function removes the hook.
  using Rewrite = std::function<void(std::vector<std::uint8_t>& bytes)>;
  void SetStoreRewrite(int block, Rewrite rewrite);
  // Called by the firmware after a header write of the host.
  void ApplyStoreRewrite(int block);

 private:
  struct Block {
    bool hasHeader = false;
    std::uint16_t crc = 0;
    std::uint32_t size = 0;
    std::map<std::size_t, std::vector<std::uint8_t>> pages;
  };
  static bool Valid(int block) { return block >= 0 && block < BLOCK_COUNT; }
  Block m_blocks[BLOCK_COUNT];
  Rewrite m_rewrites[BLOCK_COUNT];
};

}  // namespace VYX_API
