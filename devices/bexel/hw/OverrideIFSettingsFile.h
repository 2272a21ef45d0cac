#pragma once
// The IF override file of the Bexel/Cazmir hardware model: engineers change
// the IF attenuation and IF VGA gain the gain plan chooses, by centre
// frequency, without a rebuild.  File "c:\temp\_pelterra\qz_if_override.txt"
// in the engineering folder, one override per line, four white-space
// separated columns:
//   operator  frequency-MHz  name  value
// operator: its first character '<', '=' or '>'; name: the setting ("atten",
// "vga"), compared in any case.  Lines starting with '#' and empty lines are
// comments; lines are read in pieces of kLineChars characters (a longer line
// counts as several) and names are kept up to kNameChars characters (a
// longer one is cut and logged).
//
// Reload reads the file again when its modification time or content changed
// since the last read; Apply answers the value of the last line whose name
// and condition match.  No lock: the owner runs on one thread at a time.
#include <string>
#include <vector>

#include "api/hardware/overrides/OverrideFileRules.h"
#include "devices/common/DeviceExport.h"
#include "platform/os/EngineeringFileWatch.h"

namespace VYXBexel_API {

// One override line as read.
struct IfOverrideEntry {
  std::int32_t op = 0;     // VYX_API::OverrideOperator
  double frequencyHz = 0.0;
  char name[VYX_API::kOverrideNameChars + 1] = {};
  double value = 0.0;
};

class DEVICE_EXPORT OverrideIFSettingsFile {
 public:
  static constexpr const char* kDefaultPath = "c:\\temp\\_pelterra\\qz_if_override.txt";
  // '=' holds when the frequencies differ by less than this.
  static constexpr double kEqualToleranceHz = 0.001;

  // The reader starts enabled and empty.
  explicit OverrideIFSettingsFile(std::string windowsPath = kDefaultPath);

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  bool IsLoaded() const { return m_loaded; }

  // Reads the file again when it changed; true only when the entries were
  // rebuilt.  A deleted file clears them; false while disabled.
  bool Reload();
  // The value of the last entry named settingName (any case) whose
  // condition holds at hz; false with value untouched when none.
  bool Apply(const char* settingName, double hz, double* value) const;

  // Parses one line (without its line break) and appends it when valid.
  void ProcessConfigFileCmd(const char* line);

  const std::vector<IfOverrideEntry>& Entries() const { return m_entries; }

 private:
  bool m_loaded = false;
  vyx::os::EngineeringFileWatch m_file;  // modification time and the content last read
  std::vector<IfOverrideEntry> m_entries;
  bool m_enabled = true;
};

}  // namespace VYXBexel_API
