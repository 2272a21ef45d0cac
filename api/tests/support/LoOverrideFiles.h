#pragma once
// The LO override file of the synthesizer driver tests: written into the
// test's engineering folder, with the option that makes the drivers read it.
#include <filesystem>
#include <fstream>
#include <string>

#include "api/hardware/overrides/OverrideLOSettingsFile.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {

inline std::string LoOverridePath() {
  return vyx::os::engineeringFilePath(OverrideLOSettingsFile::kDefaultPath);
}

// Replaces the file's text and sets OPT_USE_LO_OVERRIDES.
inline void WriteLoOverrides(const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(LoOverridePath()).parent_path());
  std::ofstream(LoOverridePath(), std::ios::trunc) << text;
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
}

// Removes the file and clears the option mask and the log mask (a test's TearDown).
inline void ResetLoOverrides() {
  GLOGGER().setDefaultLogMask();
  GLOGGER().setCurrentOptionMask(0);
  std::filesystem::remove(LoOverridePath());
}

}  // namespace VYX_API::test
