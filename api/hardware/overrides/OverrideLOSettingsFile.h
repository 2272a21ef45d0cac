#pragma once
// The LO override file: engineers override synthesizer settings without a
// rebuild by listing, per synthesizer part and LO frequency condition, a
// register field or a named tuning parameter and the value to use.  Every
// table-driven synthesizer driver owns one object, registers its chip's
// register fields in it at construction and consults it only while the
// option OPT_USE_LO_OVERRIDES is set.
//
// File "c:\temp\_pelterra\qz_lo_override.txt" in the engineering folder, one
// override per line, six white-space separated columns:
//   mode  operator  frequency-MHz  device  name  value        (SA and TG lines)
//   CF    operator  lower-MHz      upper-MHz  name  step-MHz   (CF lines)
// mode SA (signal-analyser LO), TG (tracking-generator LO) or CF, any case;
// operator: its first character '<', '=' or '>'; device: the part number
// (5355, 4155, 2594, 2571), rounded to the nearest integer, as is the value.
// Lines starting with '#' and empty lines are comments; lines are read up to
// kLineChars characters (the rest of a longer line is skipped) and names are
// kept up to kNameChars characters (a longer one is cut).
//
// Look-ups take the LO frequency in MHz and answer -1 or false when nothing
// matches; when several lines match, the last one wins.  CF lines are read,
// kept and logged, but no look-up matches them.  Malformed lines are logged
// under LOG_ERROR and skipped; look-up results are logged under every
// category but the two lowest.
//
// No lock: the owning driver runs under RF control's register lock.
#include <cstdint>
#include <string>
#include <vector>

#include "api/hardware/overrides/OverrideFileRules.h"
#include "devices/common/DeviceExport.h"
#include "platform/os/EngineeringFileWatch.h"

namespace VYX_API {

// One override line as read.
struct LoOverrideLine {
  std::int32_t mode = 0;      // OverrideLOSettingsFile::Mode
  std::int32_t op = 0;        // OverrideLOSettingsFile::Operator
  std::int32_t device = 0;    // part number (SA and TG lines)
  double frequencyMHz = 0.0;  // LO frequency of the condition (SA and TG lines)
  char name[80] = {};         // field or parameter name, zero-terminated
  std::int64_t value = 0;     // SA and TG lines
  double cfLowerHz = 0.0;     // CF lines only
  double cfUpperHz = 0.0;
  double cfStepHz = 0.0;
};

// One register field of the owning driver, as its field table gives it.
struct LoOverrideField {
  std::int32_t device = 0;  // part number
  char name[80] = {};
  std::int32_t reg = 0;     // register number (index into the driver's register image)
  std::int32_t bit = 0;     // position of the least significant bit
  std::int32_t length = 0;  // width in bits
  std::uint8_t fieldIndex = 0;  // position in the driver's field table
};

class DEVICE_EXPORT OverrideLOSettingsFile {
 public:
  static constexpr const char* kDefaultPath = "c:\\temp\\_pelterra\\qz_lo_override.txt";
  enum Mode : std::int32_t { kModeSA = 0, kModeTG = 1, kModeCF = 2 };
  enum Operator : std::int32_t { kOpEqual = kOverrideEqual, kOpGreater = kOverrideGreater, kOpLess = kOverrideLess };
  static constexpr int kLineChars = kOverrideLineChars;
  static constexpr int kNameChars = kOverrideNameChars;
  // '=' holds when the frequencies differ by less than this.
  static constexpr double kEqualToleranceMHz = 0.001;

  // windowsPath: the file, a c:\temp\... path mapped to the engineering
  // folder.  The object starts disabled and empty; the owner enables it.
  explicit OverrideLOSettingsFile(std::string windowsPath = kDefaultPath);

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  // Whether lines were read from the file (and it has not gone since).
  bool IsLoaded() const { return m_loaded; }

  // Registers one field of the owner's field table (name cut to kNameChars).
  void AddField(std::int32_t device, const char* name, std::int32_t reg, std::int32_t bit, std::int32_t length,
                std::uint8_t fieldIndex);

  // Reads the file again when its modification time or content changed
  // since the last read; true only when the lines were rebuilt.  A deleted
  // file empties the lines; one that cannot be read keeps them.  False while
  // disabled.
  bool Load();
  // Parses one line (without its line break) and appends it when valid.
  void ProcessConfigFileCmd(const char* line);

  // Index of the last line of this mode and device whose name equals name
  // (any case) and whose condition holds at freqMHz; -1 when none.
  int FindLine(int mode, const char* name, int device, double freqMHz) const;
  // Whether line index exists, has this mode and device and its condition holds.
  bool MatchLine(int mode, int index, int device, double freqMHz) const;
  // Position in the field list of device's field named as line index; -1 when none.
  int FindField(int index, int device) const;

  // Line index as a field override: the field's table index and the value
  // (low 32 bits).  The drivers call it for every line when they write their
  // whole register image.
  bool GetFieldOverride(int mode, int index, int device, double freqMHz, std::uint8_t* fieldIndex,
                        std::uint32_t* value);
  // The "RDivByTwo" and "RCounter" lines; both must match.
  bool GetPfdOverride(int mode, int device, double freqMHz, std::int32_t* refDivByTwo, std::int32_t* rCounter);
  // The "RefFrequency" line, in hertz.
  bool GetRefFrequencyOverride(int mode, int device, double freqMHz, double* referenceHz);
  // The "PFDOverrideCF" and "PFDOverrideLO1" lines of mode SA, device 2594.
  bool GetPfdOverrideCF(double freqMHz, std::int32_t* pfdId);
  bool GetPfdOverrideLO1(double freqMHz, std::int32_t* pfdId);
  // Any named line's value (low 16 bits).
  bool GetNamedOverride(const char* name, int mode, int device, double freqMHz, std::uint16_t* value);

  // Empties the field list and the line list.
  void ClearEntries();

  const std::vector<LoOverrideLine>& Lines() const { return m_lines; }
  const std::vector<LoOverrideField>& Fields() const { return m_fields; }
  int LineCount() const { return static_cast<int>(m_lines.size()); }

  // "SA", "TG" or "CF" (log texts).
  static const char* ModeName(int mode);

 private:
  // The SA, device 2594 line name as a PFD identifier; target ("CF" or
  // "LO1") names it in the log line.
  bool GetPfdIdOverride(const char* name, const char* target, double freqMHz, std::int32_t* pfdId);

  bool m_loaded = false;
  std::vector<LoOverrideField> m_fields;
  std::vector<LoOverrideLine> m_lines;
  vyx::os::EngineeringFileWatch m_file;  // modification time and the content last read
  bool m_enabled = false;
};

}  // namespace VYX_API
