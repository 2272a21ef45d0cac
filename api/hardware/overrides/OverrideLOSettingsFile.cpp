/*
 * Turns the lines of a text file into override entries and answers lookups by mode, device and
 * frequency. Load rebuilds m_lines through ProcessConfigFileCmd when the file has changed, while
 * the fields added with AddField survive a reload and tie a line's name to a register field.
 * GetFieldOverride tests one line by its index, whereas the named getters search with FindLine,
 * where the last match wins. No getter calls Load, so they answer from the lines last loaded.
 */
#include "api/hardware/overrides/OverrideLOSettingsFile.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "api/hardware/overrides/OverrideFileRules.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

namespace {

// The integer part of x + 0.5 (the file's rounding), kept inside [lo, hi]
// so that no column converts out of range; NaN gives 0.
template <class Int>
Int RoundHalfUp(double x) {
  // NaN would pass both range checks below and reach the cast, which is undefined for it.
  if (std::isnan(x)) return 0;
  const double r = std::trunc(x + 0.5);
  constexpr Int lo = std::numeric_limits<Int>::min();
  constexpr Int hi = std::numeric_limits<Int>::max();
  if (r <= static_cast<double>(lo)) return lo;
  // The 64-bit maximum becomes 2^63 as a double, so >= is needed: with > a value of exactly 2^63
  // would reach the cast and overflow.
  if (r >= static_cast<double>(hi)) return hi;
  return static_cast<Int>(r);
}

// The line's frequency is the right-hand side: '>' with 3000 holds at 3000.1 MHz but not at 3000.
bool ConditionHolds(const LoOverrideLine& line, double freqMHz) {
  return OverrideConditionHolds(line.op, freqMHz, line.frequencyMHz, OverrideLOSettingsFile::kEqualToleranceMHz);
}

// The PFD ID lookups match only lines with this number in the device column.
constexpr int kDevice2594 = 2594;

}  // namespace

OverrideLOSettingsFile::OverrideLOSettingsFile(std::string windowsPath) : m_file(std::move(windowsPath)) {}

const char* OverrideLOSettingsFile::ModeName(int mode) {
  switch (mode) {
    case kModeSA:
      return "SA";
    case kModeTG:
      return "TG";
    case kModeCF:
      return "CF";
    default:
      return "??";
  }
}

// Fields are kept in the order added and FindField takes the first match, so a second entry with
// the same name and device has no effect.
void OverrideLOSettingsFile::AddField(std::int32_t device, const char* name, std::int32_t reg, std::int32_t bit,
                                      std::int32_t length, std::uint8_t fieldIndex) {
  LoOverrideField field;
  field.device = device;
  CopyOverrideName(field.name, sizeof field.name, name);
  field.reg = reg;
  field.bit = bit;
  field.length = length;
  field.fieldIndex = fieldIndex;
  m_fields.push_back(field);
}

// True only when the file was parsed again; disabled, unchanged, missing and unreadable all give
// false. While disabled the file is not even polled and the lines stay as they are.
bool OverrideLOSettingsFile::Load() {
  if (!m_enabled) return false;
  return ReloadOverrideFile(
      m_file, "OverrideLOSettingsFile::Load()", OverrideLongLines::Skip, m_loaded, [this] { m_lines.clear(); },
      [this](const char* line) { ProcessConfigFileCmd(line); });
}

void OverrideLOSettingsFile::ProcessConfigFileCmd(const char* text) {
  if (text == nullptr) return;
  // Bounded like a line of the file, so that no column can outgrow its buffer.
  const std::string line(text, strnlen(text, kLineChars));
  char mode[kLineChars + 1] = {};
  char op[kLineChars + 1] = {};
  char name[kLineChars + 1] = {};
  double column3 = 0.0, column4 = 0.0, column6 = 0.0;
  // The width 499 must not exceed kLineChars, or a column could overrun its buffer. Text after the
  // sixth column is ignored, and a line of blanks gives -1, which is logged like a short line.
  const int found =
      std::sscanf(line.c_str(), "%499s %499s %le %le %499s %le", mode, op, &column3, &column4, name, &column6);
  if (found != 6) {
    VYX_USB_LOG(LOG_ERROR, "OverrideLOSettingsFile::ProcessConfigFileCmd() 6 columns expected, %d found.  Line: '%s'",
                found, line.c_str());
    return;
  }

  LoOverrideLine entry;
  // An unknown mode does not return at once, so a bad operator in the same line is logged too
  // before the line is dropped.
  bool modeValid = true;
  if (::strcasecmp(mode, "SA") == 0) {
    entry.mode = kModeSA;
  } else if (::strcasecmp(mode, "TG") == 0) {
    entry.mode = kModeTG;
  } else if (::strcasecmp(mode, "CF") == 0) {
    entry.mode = kModeCF;
  } else {
    modeValid = false;
    VYX_USB_LOG(LOG_ERROR,
                "OverrideLOSettingsFile::ProcessConfigFileCmd unexpected mode '%s', expected SA, TG, or CF, Line: '%s'",
                mode, line.c_str());
  }

  CopyOverrideName(entry.name, sizeof entry.name, name);
  // The mode decides what the numbers mean. A CF line holds lower bound, upper bound and step,
  // turned from MHz into Hz; "SA > 3000 2594 RCounter 2" holds 3000 MHz, device 2594 and value 2.
  if (entry.mode == kModeCF) {
    entry.cfLowerHz = column3 * 1e6;
    entry.cfUpperHz = column4 * 1e6;
    entry.cfStepHz = column6 * 1e6;
  } else {
    entry.frequencyMHz = column3;
    entry.device = RoundHalfUp<std::int32_t>(column4);
    entry.value = RoundHalfUp<std::int64_t>(column6);
  }

  // Checked for each mode, so a CF line needs a valid operator as well.
  if (!ParseOverrideOperator(op, &entry.op)) {
    VYX_USB_LOG(LOG_ERROR,
                "OverrideLOSettingsFile::ProcessConfigFileCmd unexpected relational operator: '%s', Line: '%s'", op,
                line.c_str());
    return;
  }
  if (!modeValid) return;

  // LineCount is logged after this, so the first line appears as 1 while the lookups index it as
  // 0.
  m_lines.push_back(entry);
  if (entry.mode == kModeCF) {
    VYX_USB_LOG(LOG_INFO_ALL, "Loading CF override line %d  %10.6f MHz < CF <= %10.6f MHz --> %s by %1.1f MHz",
                LineCount(), entry.cfLowerHz / 1e6, entry.cfUpperHz / 1e6, entry.name, entry.cfStepHz / 1e6);
  } else {
    VYX_USB_LOG(LOG_INFO_ALL, "Loading LO override line %d for %s, device %d, %s %1.6f MHz, %s = %u", LineCount(),
                ModeName(entry.mode), entry.device, op, entry.frequencyMHz, entry.name,
                static_cast<unsigned>(entry.value));
  }
}

// CF lines never match, even when mode is kModeCF, because they hold a range instead of a device
// and a single frequency.
bool OverrideLOSettingsFile::MatchLine(int mode, int index, int device, double freqMHz) const {
  if (index < 0 || index >= LineCount()) return false;
  const LoOverrideLine& line = m_lines[static_cast<std::size_t>(index)];
  if (line.mode == kModeCF) return false;
  return line.mode == mode && line.device == device && ConditionHolds(line, freqMHz);
}

// Scans on after a match so that later lines overrule earlier ones: with "> 3000" at index 0 and
// "> 5000" at index 1, 6000 MHz gives 1 and 4000 MHz gives 0.
int OverrideLOSettingsFile::FindLine(int mode, const char* name, int device, double freqMHz) const {
  if (name == nullptr) return -1;
  int found = -1;
  for (int i = 0; i < LineCount(); ++i) {
    if (MatchLine(mode, i, device, freqMHz) && ::strcasecmp(m_lines[static_cast<std::size_t>(i)].name, name) == 0)
      found = i;
  }
  return found;
}

// Gives the position in m_fields, not the fieldIndex stored there, or -1 when the line's name is
// no field of this device.
int OverrideLOSettingsFile::FindField(int index, int device) const {
  if (index < 0 || index >= LineCount()) return -1;
  const char* name = m_lines[static_cast<std::size_t>(index)].name;
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    if (m_fields[i].device == device && ::strcasecmp(m_fields[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool OverrideLOSettingsFile::GetFieldOverride(int mode, int index, int device, double freqMHz,
                                              std::uint8_t* fieldIndex, std::uint32_t* value) {
  if (!MatchLine(mode, index, device, freqMHz)) return false;
  const int position = FindField(index, device);
  // A line can match and still end here when its name was not added as a field of the device.
  if (position < 0) return false;
  const LoOverrideLine& line = m_lines[static_cast<std::size_t>(index)];
  const LoOverrideField& field = m_fields[static_cast<std::size_t>(position)];
  // Keeps the low 32 bits, so -1 in the file becomes 0xFFFFFFFF.
  const auto v = static_cast<std::uint32_t>(line.value);
  if (fieldIndex) *fieldIndex = field.fieldIndex;
  if (value) *value = v;
  VYX_USB_LOG(LOG_INFO_ALL,
              "Applying LO override: mode %s, line %d, device %d, lo %1.6f MHz, %s = %d (0x%x) (reg=%d,bit=%d,len=%d)",
              ModeName(mode), index, device, freqMHz, line.name, static_cast<int>(v), v, field.reg, field.bit,
              field.length);
  return true;
}

bool OverrideLOSettingsFile::GetPfdOverride(int mode, int device, double freqMHz, std::int32_t* refDivByTwo,
                                            std::int32_t* rCounter) {
  const int div = FindLine(mode, "RDivByTwo", device, freqMHz);
  const int r = FindLine(mode, "RCounter", device, freqMHz);
  // Both lines are required, and a lone one changes nothing. Each is searched separately, so the
  // two may match through different conditions.
  if (div < 0 || r < 0) return false;
  const auto divValue = static_cast<std::int32_t>(m_lines[static_cast<std::size_t>(div)].value);
  const auto rValue = static_cast<std::int32_t>(m_lines[static_cast<std::size_t>(r)].value);
  if (refDivByTwo) *refDivByTwo = divValue;
  if (rCounter) *rCounter = rValue;
  VYX_USB_LOG(LOG_INFO_ALL, "LO override PFD: mode %s, device %d, freq %1.6lf MHz, refDivider %d, rCounter %d",
              ModeName(mode), device, freqMHz, divValue, rValue);
  return true;
}

bool OverrideLOSettingsFile::GetRefFrequencyOverride(int mode, int device, double freqMHz, double* referenceHz) {
  const int i = FindLine(mode, "RefFrequency", device, freqMHz);
  if (i < 0) return false;
  // The value column is in Hz here although the condition is in MHz: 112000000 is logged as 112
  // MHz.
  const double hz = static_cast<double>(m_lines[static_cast<std::size_t>(i)].value);
  if (referenceHz) *referenceHz = hz;
  VYX_USB_LOG(LOG_INFO_ALL,
              "LO override reference frequency: mode %s, device %d, freq %1.6lf MHz, RefFreq %1.6lf MHz",
              ModeName(mode), device, freqMHz, hz / 1e6);
  return true;
}

// Common part of the two PFD ID getters, which search SA lines only. name selects the line; target
// is just the label in the log.
bool OverrideLOSettingsFile::GetPfdIdOverride(const char* name, const char* target, double freqMHz,
                                              std::int32_t* pfdId) {
  const int i = FindLine(kModeSA, name, kDevice2594, freqMHz);
  if (i < 0) return false;
  const auto id = static_cast<std::int32_t>(m_lines[static_cast<std::size_t>(i)].value);
  if (pfdId) *pfdId = id;
  VYX_USB_LOG(LOG_INFO_ALL, "LO override PFD for %s: mode %s, device %d, freq %1.6lf MHz, PFD Unique ID %d", target,
              ModeName(kModeSA), kDevice2594, freqMHz, id);
  return true;
}

bool OverrideLOSettingsFile::GetPfdOverrideCF(double freqMHz, std::int32_t* pfdId) {
  return GetPfdIdOverride("PFDOverrideCF", "CF", freqMHz, pfdId);
}

bool OverrideLOSettingsFile::GetPfdOverrideLO1(double freqMHz, std::int32_t* pfdId) {
  return GetPfdIdOverride("PFDOverrideLO1", "LO1", freqMHz, pfdId);
}

bool OverrideLOSettingsFile::GetNamedOverride(const char* name, int mode, int device, double freqMHz,
                                              std::uint16_t* value) {
  const int i = FindLine(mode, name, device, freqMHz);
  if (i < 0) return false;
  // Keeps the low 16 bits, so 65537 would come back as 1.
  const auto v = static_cast<std::uint16_t>(m_lines[static_cast<std::size_t>(i)].value);
  if (value) *value = v;
  VYX_USB_LOG(LOG_INFO_ALL, "Applying LO override %s: mode %s, device %d, freq %1.6lf MHz, value: %d", name,
              ModeName(mode), device, freqMHz, static_cast<int>(v));
  return true;
}

// Drops the fields as well, unlike a reload, so AddField has to run again before GetFieldOverride
// can find one.
void OverrideLOSettingsFile::ClearEntries() {
  m_fields.clear();
  m_lines.clear();
}

}  // namespace VYX_API
