#pragma once
// The engineering settings dumps of the hardware models: labelled lines (a
// label, then the value: numbers to ten significant digits, switches as 0 or
// 1) collected in a text and written to a fixed file of the engineering
// folder, for engineers watching the tuning and the gain plan work.
#include <cstdint>
#include <string>

namespace VYX_API {

// Appends "label value\n"; the label is padded with blanks to labelWidth
// characters (0: as it is, for labels that carry their own padding).
void AppendDumpLine(std::string& out, const char* label, double value, int labelWidth = 0);
void AppendDumpLine(std::string& out, const char* label, std::int32_t value, int labelWidth = 0);
void AppendDumpLine(std::string& out, const char* label, bool value, int labelWidth = 0);

// Writes text to the engineering file windowsPath (created or truncated);
// nothing happens when it cannot be opened, and a failed write is logged
// (LOG_ERROR) under the name of who.
void WriteSettingsDump(const char* windowsPath, const std::string& text, const char* who);

}  // namespace VYX_API
