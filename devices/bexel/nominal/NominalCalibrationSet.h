#pragma once
// The nominal calibration set of the emulated Bexel/Cazmir instrument: every
// calibration file the calibration-constants container expects, written
// through the tables' own calibration operations and SaveToFile with values
// that describe the emulator's front-end model.  Nothing in it was measured:
// every header carries "nominal, not measured" as its test-station
// line.
//
// The set comes in three parts, each in a folder of its own:
//   "standard"  the files of an instrument without the high-band module;
//   "module"    the files of an instrument with the module (the LF-path table
//               in its module layout, the module's 10 dB attenuator, its gain
//               configuration, LO1 level and VGA DAC tables);
//   "tg"        the tracking generator's files, added to either when fitted.
// The emulator lays "standard" or "module", and "tg" when fitted, into its
// flash; it only stores the bytes.
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"

namespace VYXBexel_API::nominal {

enum class Part { Standard, Module, TrackingGenerator };

// The test-station line of every file of the set.  A header line holds 49
// characters and "Test Station Version: " takes 22 of them, so the text stays
// within 26 to keep the line's newline.
inline constexpr const char* kTestStation = "nominal, not measured";
static_assert(std::char_traits<char>::length(kTestStation) <= 26, "the test-station line must fit its header field");

// The folder name of a part ("standard", "module", "tg").
const char* FolderName(Part part);

// The flash file names a part holds, in the order they are written.
std::vector<std::string> FileNames(Part part);

// Writes the files of a part into `folder`, a Windows path below the
// engineering folder (for example "c:\\temp\\standard"), which must exist.
// 0, or the first status a table answered.
VYX_API::ReturnStatus WritePart(Part part, const std::string& folder);

}  // namespace VYXBexel_API::nominal
