#pragma once
// The settings value that names the board's default design file, beside the
// value the FPGA module's host library reads for a real module library
// (platform/fpgamodule/FpgaModuleSettings.h).  The design file has no fixed
// place on a Linux host, so without this value the constructor's FPGA
// configuration fails as for a missing file.
#include "platform/fpgamodule/FpgaModuleSettings.h"

namespace vyx::patgen {

inline constexpr const char* kPatGenSettingsKey = vyx::fpga::kFpgaModuleSettingsKey;
inline constexpr const char* kPatGenBitfileSetting = "PatGenCtlBitfile";

}  // namespace vyx::patgen
