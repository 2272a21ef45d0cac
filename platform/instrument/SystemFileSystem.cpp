/*
 * Turns named files into a file system image, loads it into the flash at START_KIB, and gathers
 * the nominal set from disk. NominalFiles finds the folder beside the loaded library, reads one or
 * two parts into a single list and sorts it; Lay takes such a list, derives the generation from it
 * and loads the built area in one step.
 */
#include "platform/instrument/SystemFileSystem.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace VYX_API {

namespace {

// The generation of a laid file system: four CRC-32s over the names and contents, each
// with its own lead byte, so that a host cache of other contents is never taken for it.
std::array<std::uint8_t, 16> Generation(const std::vector<FlashImageBuilder::File>& files) {
  std::array<std::uint8_t, 16> g{};
  // The file order counts too: the same files in another order give another generation.
  for (std::uint8_t part = 0; part < 4; ++part) {
    std::vector<std::uint8_t> all{part};
    for (const FlashImageBuilder::File& f : files) {
      all.insert(all.end(), f.name.begin(), f.name.end());
      // The zero ends the name; without it name "ab" with data "c" would give the same bytes as
      // name "a" with data "bc".
      all.push_back(0);
      all.insert(all.end(), f.data.begin(), f.data.end());
    }
    const std::uint32_t crc = FlashImageBuilder::Crc32(all.data(), all.size());
    // Low byte first: for part 1 a CRC of 0x11223344 fills g[4] to g[7] with 44 33 22 11.
    for (int i = 0; i < 4; ++i) g[static_cast<std::size_t>(part * 4 + i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return g;
}

bool ReadPart(const std::filesystem::path& folder, std::vector<FlashImageBuilder::File>& files, std::string& error) {
  std::error_code ec;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) paths.push_back(entry.path());
  }
  // A missing folder sets ec and yields no entries, so it ends here just as an empty one does.
  if (ec || paths.empty()) {
    error = "the nominal calibration set has no files in " + folder.string();
    return false;
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open has its fail bit set without end of file. An empty file passes,
    // with no data.
    if (!in.good() && !in.eof()) {
      error = "cannot read " + path.string();
      return false;
    }
    files.push_back({path.filename().string(), std::move(data), SystemFileSystem::FILES_ADDED_US});
  }
  return true;
}

}  // namespace

std::uint32_t SystemFileSystem::SizeKiB(const InstrumentSpec& spec) {
  // The module's interface bits of the board identity make the host use the larger area.
  return spec.mfc ? SIZE_WITH_MODULE_KIB : SIZE_KIB;
}

bool SystemFileSystem::Lay(FlashMemory& flash, const InstrumentSpec& spec,
                           const std::vector<FlashImageBuilder::File>& files) {
  FlashImageBuilder::Directory directory;
  directory.generation = Generation(files);
  directory.createdUs = FILES_ADDED_US;
  directory.committedUs = FILES_ADDED_US;
  const std::vector<std::uint8_t> area = FlashImageBuilder::FileSystem(SizeKiB(spec), files, directory);
  // An empty area counts as refused files, and the && then keeps Load from running.
  return !area.empty() && flash.Load(std::size_t{START_KIB} * 1024, area);
}

std::string SystemFileSystem::NominalFolder() {
  Dl_info info{};
  // The address of a function in this library leads to the path it was loaded from; if that fails,
  // the folder is sought relative to the working directory.
  if (dladdr(reinterpret_cast<void*>(&SystemFileSystem::NominalFolder), &info) == 0 || info.dli_fname == nullptr) {
    return NOMINAL_FOLDER;
  }
  return (std::filesystem::path(info.dli_fname).parent_path() / NOMINAL_FOLDER).string();
}

bool SystemFileSystem::NominalFiles(const InstrumentSpec& spec, std::vector<FlashImageBuilder::File>& files,
                                    std::string& error) {
  files.clear();
  error.clear();
  const std::filesystem::path root = NominalFolder();
  if (!ReadPart(root / (spec.mfc ? "module" : "standard"), files, error)) return false;
  if (spec.trackingGenerator && !ReadPart(root / "tg", files, error)) return false;
  // The "tg" files were appended after the first part, so the joined list needs its own sort.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return true;
}

}  // namespace VYX_API
