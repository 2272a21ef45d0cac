/*
 * Turns the lines of the override file into a list of conditions and lets the gain plan look up a
 * setting at a frequency. Reload hands the shared file reader two callbacks, one that empties the
 * list and one that parses a line into it. Apply then searches that list in file order, so the
 * order of lines decides between overlapping overrides.
 */
#include "devices/bexel/hw/OverrideIFSettingsFile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "api/usb/UsbLog.h"

namespace VYXBexel_API {

OverrideIFSettingsFile::OverrideIFSettingsFile(std::string windowsPath) : m_file(std::move(windowsPath)) {}

bool OverrideIFSettingsFile::Reload() {
  // Disabling stops the reading only: entries already loaded stay in the list.
  if (!m_enabled) return false;
  return VYX_API::ReloadOverrideFile(
      m_file, "OverrideIFSettingsFile::Reload()", VYX_API::OverrideLongLines::Split, m_loaded,
      [this] { m_entries.clear(); }, [this](const char* line) { ProcessConfigFileCmd(line); });
}

void OverrideIFSettingsFile::ProcessConfigFileCmd(const char* text) {
  if (text == nullptr) return;
  constexpr int kLineChars = VYX_API::kOverrideLineChars;
  // Bounded like a line of the file, so that no column can outgrow its buffer.
  const std::string line(text, strnlen(text, kLineChars));
  char op[kLineChars + 1] = {};
  char name[kLineChars + 1] = {};
  double mhz = 0.0, value = 0.0;
  // Text after the fourth column is ignored. On a line with nothing to read sscanf returns EOF, a
  // negative number, which the message shows as 0.
  const int found = std::sscanf(line.c_str(), "%499s %le %499s %le", op, &mhz, name, &value);
  if (found != 4) {
    VYX_USB_LOG(VYX_API::LOG_ERROR,
                "OverrideIFSettingsFile::ProcessConfigFileCmd() 4 columns expected, %d found.  Line: '%s'",
                found < 0 ? 0 : found, line.c_str());
    return;
  }
  IfOverrideEntry entry;
  if (!VYX_API::ParseOverrideOperator(op, &entry.op)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR,
                "OverrideIFSettingsFile::ProcessConfigFileCmd unexpected relational operator: '%s', Line: '%s'", op,
                line.c_str());
    return;
  }
  // A cut name is logged but the entry is still stored, under the shortened name.
  if (VYX_API::CopyOverrideName(entry.name, sizeof entry.name, name))
    VYX_USB_LOG(VYX_API::LOG_ERROR,
                "OverrideIFSettingsFile::ProcessConfigFileCmd setting name longer than %d characters cut to '%s', "
                "Line: '%s'",
                VYX_API::kOverrideNameChars, entry.name, line.c_str());
  // Conditions are compared in Hz: 2400.5 in the file becomes 2400500000.
  entry.frequencyHz = mhz * 1e6;
  entry.value = value;
  m_entries.push_back(entry);
}

bool OverrideIFSettingsFile::Apply(const char* settingName, double hz, double* value) const {
  if (settingName == nullptr) return false;
  const IfOverrideEntry* match = nullptr;
  // No early exit, so a later match replaces an earlier one: with "= 1000 atten 10" followed by "=
  // 1000 atten 20", 1000 MHz gives 20.
  for (const IfOverrideEntry& entry : m_entries) {
    if (::strcasecmp(entry.name, settingName) == 0 &&
        VYX_API::OverrideConditionHolds(entry.op, hz, entry.frequencyHz, kEqualToleranceHz))
      match = &entry;
  }
  if (match == nullptr) return false;
  // A null value pointer turns the call into a plain question whether an override matches.
  if (value != nullptr) *value = match->value;
  VYX_USB_LOG(VYX_API::LOG_INFO_ALL, "Applying IF override %s, freq %1.6lf MHz, value: %1.1f", settingName, hz / 1e6,
              match->value);
  return true;
}

}  // namespace VYXBexel_API
