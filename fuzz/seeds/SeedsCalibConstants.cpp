// Seeds of the calibration-constants target: the nominal calibration set as
// its writer makes it, then a run of look-ups over every case: the whole set
// of an instrument without the module, and each file of every part alone
// (an input holds at most 64 KiB; a file that does not fit a block is left
// out).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "devices/bexel/nominal/NominalCalibrationSet.h"
#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzSupport.h"

namespace {

using VYXBexel_API::nominal::Part;

// The harness's name list: the module part's names, then the tracking generator's.
std::vector<std::string> ContainerFileNames() {
  std::vector<std::string> all = VYXBexel_API::nominal::FileNames(Part::Module);
  for (const std::string& n : VYXBexel_API::nominal::FileNames(Part::TrackingGenerator)) all.push_back(n);
  return all;
}

// The files of a part as written by the nominal set's writer: name index and bytes.
struct PartFile {
  std::uint8_t index;
  std::vector<std::uint8_t> bytes;
};
std::vector<PartFile> WrittenPart(Part part) {
  const std::string folder = std::string("nominal-") + VYXBexel_API::nominal::FolderName(part);
  std::error_code ec;
  std::filesystem::create_directories(vyx::fuzz::ScratchDir() + "/" + folder, ec);
  if (VYXBexel_API::nominal::WritePart(part, vyx::fuzz::EngineeringPathOf(folder)) != 0) return {};
  const std::vector<std::string> names = ContainerFileNames();
  std::vector<PartFile> files;
  for (const std::string& name : VYXBexel_API::nominal::FileNames(part)) {
    std::vector<std::uint8_t> bytes = vyx::fuzz::ReadFileBytes(vyx::fuzz::ScratchDir() + "/" + folder + "/" + name);
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    if (bytes.empty() || bytes.size() > 0xFFFF || index == names.size()) continue;
    files.push_back({static_cast<std::uint8_t>(index), std::move(bytes)});
  }
  return files;
}

void AppendFile(const PartFile& f, std::vector<std::uint8_t>& seed) {
  seed.push_back(f.index);
  seed.push_back(static_cast<std::uint8_t>(f.bytes.size()));
  seed.push_back(static_cast<std::uint8_t>(f.bytes.size() >> 8));
  seed.insert(seed.end(), f.bytes.begin(), f.bytes.end());
}

// Every case of the three look-up groups once, with index 0, a mid-band
// frequency and present result pointers.
void AppendLookUps(std::vector<std::uint8_t>& seed) {
  for (std::uint8_t group = 0; group < 3; ++group) {
    for (std::uint8_t which = 0; which < 12; ++which) {
      seed.insert(seed.end(), {group, which});
      for (int k = 0; k < 12; ++k) seed.insert(seed.end(), {0x01, 0x00, 0x09});
    }
  }
}

std::vector<std::uint8_t> Seed(std::uint8_t facts, const std::vector<PartFile>& files) {
  std::vector<std::uint8_t> seed{facts, static_cast<std::uint8_t>(files.size())};
  for (const PartFile& f : files) AppendFile(f, seed);
  AppendLookUps(seed);
  return seed;
}

}  // namespace

VYX_FUZZ_SEEDS(calib_constants) {
  // Hardware facts: PCB revision 9 (bits 0-3 from 5), above 4 GHz; bit 4 the
  // module, bit 5 the tracking generator.
  struct Set {
    const char* name;
    Part part;
    std::uint8_t facts;
  };
  const Set sets[] = {{"standard", Part::Standard, 0x44}, {"module", Part::Module, 0x54},
                      {"tg", Part::TrackingGenerator, 0x64}};
  for (const Set& set : sets) {
    const std::vector<PartFile> files = WrittenPart(set.part);
    if (set.part == Part::Standard) sink.Add("standard_all", Seed(set.facts, files));
    for (const PartFile& f : files) {
      sink.Add(std::string(set.name) + "_" + ContainerFileNames()[f.index], Seed(set.facts, {f}));
    }
  }
}
