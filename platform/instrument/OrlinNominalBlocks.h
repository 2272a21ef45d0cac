#pragma once
// The calibration blocks an emulated Orlin instrument with the nominal calibration set
// (VYX_EMULATOR option cal=nominal) starts with: blocks 1 to 8 from the files
// "block1.bin" to "block8.bin" of its board class's folder in "VyxEmulatorNominalCal"
// beside this library, which the build fills ("orlin-pcb1-2" for PCB revisions 1 and 2,
// "orlin-pcb3-6" for 3 to 6, "orlin-pcb7-up" above 6: the band table, the level constants
// and block 1's form follow the revision).  Nominal data describing the emulator's model,
// nothing measured; the emulator stores the bytes and parses nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EMULATOR_EXPORT OrlinNominalBlocks {
 public:
  static constexpr int FIRST_BLOCK = 1;
  static constexpr int LAST_BLOCK = 8;

  // The folder of a board revision's set below the set's root.
  static const char* ClassFolder(std::uint8_t pcbRevision);
  // The file of a block ("block1.bin").
  static std::string FileName(int block);
  // blocks[i] := the bytes of block FIRST_BLOCK + i of this instrument's set below root
  // (by default the nominal set's folder beside this library); false with `error` naming
  // the folder or file when one is missing, unreadable or empty.
  static bool Read(const InstrumentSpec& spec, std::vector<std::vector<std::uint8_t>>& blocks,
                   std::string& error);
  static bool Read(const std::string& root, const InstrumentSpec& spec,
                   std::vector<std::vector<std::uint8_t>>& blocks, std::string& error);
};

}  // namespace VYX_API
