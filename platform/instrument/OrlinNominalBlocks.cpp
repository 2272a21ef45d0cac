/*
 * Loads one board class's nominal calibration blocks from disk into memory. The short Read
 * supplies the default root and hands over to the long one, which maps the PCB revision to a
 * folder and reads the block files in ascending order. The caller gets either the whole set or an
 * empty vector with a reason.
 */
#include "platform/instrument/OrlinNominalBlocks.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/instrument/SystemFileSystem.h"

namespace VYX_API {

const char* OrlinNominalBlocks::ClassFolder(std::uint8_t pcbRevision) {
  if (pcbRevision == 1 || pcbRevision == 2) return "orlin-pcb1-2";
  return pcbRevision > 6 ? "orlin-pcb7-up" : "orlin-pcb3-6";
}

std::string OrlinNominalBlocks::FileName(int block) { return "block" + std::to_string(block) + ".bin"; }

bool OrlinNominalBlocks::Read(const InstrumentSpec& spec, std::vector<std::vector<std::uint8_t>>& blocks,
                              std::string& error) {
  return Read(SystemFileSystem::NominalFolder(), spec, blocks, error);
}

bool OrlinNominalBlocks::Read(const std::string& root, const InstrumentSpec& spec,
                              std::vector<std::vector<std::uint8_t>>& blocks, std::string& error) {
  blocks.clear();
  error.clear();
  const std::filesystem::path folder = std::filesystem::path(root) / ClassFolder(spec.pcbRevision);
  std::error_code ec;
  // With the error_code overload a failed lookup counts as no folder instead of throwing.
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the nominal calibration set has no folder " + folder.string();
    return false;
  }
  for (int block = FIRST_BLOCK; block <= LAST_BLOCK; ++block) {
    const std::filesystem::path path = folder / FileName(block);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open also yields no bytes; an empty file is refused as well.
    if (!in.is_open() || (!in.good() && !in.eof()) || data.empty()) {
      error = "cannot read " + path.string();
      // Drops the blocks already read, so that a failure at block 5 does not leave four behind.
      blocks.clear();
      return false;
    }
    blocks.push_back(std::move(data));
  }
  return true;
}

}  // namespace VYX_API
