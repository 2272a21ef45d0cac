#pragma once
// Where the path of a real module library is configured: the settings value
// "FpgaModuleLibrary" of the system's key (platform/os/Settings.h).  Empty or
// absent selects the simulated board; otherwise it must be a full path.
#include <string>

namespace vyx::fpga {

inline constexpr const char* kFpgaModuleSettingsKey = "Software\\Quvenne\\VYX";
inline constexpr const char* kFpgaModuleLibrarySetting = "FpgaModuleLibrary";

// The configured path, empty when none.
std::string configuredModuleLibrary();

}  // namespace vyx::fpga
