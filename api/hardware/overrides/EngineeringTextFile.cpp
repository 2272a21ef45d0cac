/*
 * Reads a file through a watch built for each call, whose first Refresh must report Changed;
 * otherwise content stays untouched.
 */
#include "api/hardware/overrides/EngineeringTextFile.h"

#include "platform/os/EngineeringFileWatch.h"

namespace VYX_API {

bool ReadEngineeringTextFile(const char* windowsPath, std::string& content) {
  vyx::os::EngineeringFileWatch file(windowsPath);
  if (file.Refresh() != vyx::os::EngineeringFileWatch::State::Changed) return false;
  content = file.Content();
  return true;
}

}  // namespace VYX_API
