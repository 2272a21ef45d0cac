#pragma once
// The nominal calibration set of the emulated Orlin instrument: the payloads
// of calibration blocks 1 to 8, written through the tables' own calibration
// operations and Serialize with values that describe the emulator's
// front-end model (the gains its calibration tables answer without data).
// Nothing in it was measured.
//
// One set per board class, since the band table, the level constants and
// block 1's form follow the PCB revision: revisions 1 and 2 (band table A,
// the early level constants), 3 to 6 (band table C) and above 6 (band table
// C, block 1 with its calibration temperature).  Each set is a folder of its
// own holding "block1.bin" to "block8.bin"; the emulator stores the files of
// its board's class in its calibration blocks at instrument start (only the
// bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"

namespace VYXOrlin_API::nominal {

enum class BoardClass { Revisions1To2, Revisions3To6, RevisionsAbove6 };

inline constexpr BoardClass kBoardClasses[] = {BoardClass::Revisions1To2, BoardClass::Revisions3To6,
                                               BoardClass::RevisionsAbove6};
inline constexpr std::int32_t kFirstBlock = 1;
inline constexpr std::int32_t kLastBlock = 8;

// The folder name of a class ("orlin-pcb1-2", "orlin-pcb3-6", "orlin-pcb7-up").
const char* FolderName(BoardClass boardClass);
// The PCB revision the set of a class is made on (1, 3, 7).
std::uint8_t PcbRevisionOf(BoardClass boardClass);
// The file of a block in a class's folder ("block1.bin" ... "block8.bin").
std::string BlockFileName(std::int32_t block);

// payloads[i] := the payload of block i + 1 on a board of the class; 0, or the
// first status a table answered.
VYX_API::ReturnStatus MakePayloads(BoardClass boardClass, std::vector<std::vector<std::uint8_t>>& payloads);

// Writes the eight files of a class into `folder` (a host path), which must
// exist; 0, the first status a table answered, or 3003 when a file cannot
// be written.
VYX_API::ReturnStatus WriteClass(BoardClass boardClass, const std::string& folder);

}  // namespace VYXOrlin_API::nominal
