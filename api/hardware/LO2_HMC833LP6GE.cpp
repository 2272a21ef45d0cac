/*
 * Tunes the second LO by choosing an output factor that brings the request to the VCO, then
 * computing an integer N from it. Initialize sets defaults, lets an optional override file replace
 * R and register 9, writes the register table and tunes to the high park frequency. VCO settings
 * travel inside writes to register 5. SetRegister keeps copies of R and N, from which GetLOFreq
 * works the frequency back.
 */
#include "api/hardware/LO2_HMC833LP6GE.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/LoMath.h"
#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/TextLines.h"

namespace VYX_API {

namespace {

struct Hmc833Write {
  std::uint8_t reg;
  std::uint32_t data;
};

constexpr std::uint8_t kRRegister = 2;
constexpr std::uint8_t kNRegister = 3;
constexpr std::uint8_t kReg9 = 9;
constexpr std::uint8_t kVcoRegister = 5;
constexpr std::uint8_t kVcoTuning = 0;
constexpr std::uint8_t kVcoOutputDivider = 2;
constexpr std::uint8_t kVcoConfiguration = 3;
constexpr std::uint32_t kVcoConfigurationDoubler = 64;
constexpr std::uint32_t kVcoConfigurationDivider = 81;
constexpr std::uint32_t kVcoNearLowPark = 128;
constexpr std::uint32_t kVcoElsewhere = 192;
constexpr double kLargestDividerExact = 64.0;
constexpr double kLargestDivider = 62.0;
constexpr std::size_t kHmcOverrideLineChars = 1023;

// "<key> <number>" as scanf's "%s %d" (decimal) or "%s %x" (hexadecimal)
// reads it: the first white-space separated token and a number after it.
bool ScanKeyAndNumber(const std::string& line, bool hexadecimal, std::string& key, long long& value) {
  std::size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  std::size_t end = start;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  if (end == start) return false;
  key.assign(line, start, end - start);
  const char* text = line.c_str() + end;
  char* stop = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older ERANGE would reject a good
  // number. The 32-bit limits matter where long is wider.
  errno = 0;
  if (hexadecimal) {
    std::uint32_t v = 0;
    if (!HmcSecondLO::ScanHex(text, v)) return false;
    value = v;
  } else {
    const long v = std::strtol(text, &stop, 10);
    if (stop == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
  }
  return true;
}

}  // namespace

LO2_HMC833LP6GE::LO2_HMC833LP6GE(RFControl* rf) : HmcSecondLO(rf, nullptr) {}

LO2_HMC833LP6GE::~LO2_HMC833LP6GE() = default;

void LO2_HMC833LP6GE::ReadOverrideFile() {
  std::string content;
  if (!ReadEngineeringTextFile(kOverrideFile, content)) return;
  const std::string fileName = vyx::os::engineeringFilePath(kOverrideFile);
  // One pass per key, each with its own number format.
  for (const bool hexadecimal : {false, true}) {
    vyx::os::TextLines lines(content);
    std::string line, key;
    while (lines.Next(line, kHmcOverrideLineChars)) {
      if (line.empty() || line[0] == '#') continue;
      long long value = 0;
      if (!ScanKeyAndNumber(line, hexadecimal, key, value)) {
        VYX_USB_LOG(LOG_ERROR, "Unable to parse %s, line %d: [%s]", fileName.c_str(), lines.LineNumber(),
                    line.c_str());
        continue;
      }
      // The pass is tested along with the key, so "R 10" stays ten and is not replaced by 16 in
      // the hexadecimal pass.
      if (!hexadecimal && ::strcasecmp(key.c_str(), "R") == 0) {
        // R multiplies in the N formula and divides in GetLOFreq, so zero cannot be accepted.
        if (value < 1 || value > kMaxR) {
          VYX_USB_LOG(LOG_ERROR, "LO2 override, R = %d ignored (line %d of %s): R is 1 to %u", static_cast<int>(value),
                      lines.LineNumber(), fileName.c_str(), kMaxR);
          continue;
        }
        m_r = static_cast<std::uint32_t>(value);
        VYX_USB_LOG(LOG_LO2, "LO2 override, R = %d", static_cast<int>(m_r));
      } else if (hexadecimal && ::strcasecmp(key.c_str(), "REG9") == 0) {
        m_reg9 = static_cast<std::uint32_t>(value);
        VYX_USB_LOG(LOG_LO2, "LO2 override, REG9 = 0x%08x", m_reg9);
      }
    }
  }
}

void LO2_HMC833LP6GE::Initialize(CalibrationBase* calibration) {
  m_calibration = calibration;
  m_k = 1.0;
  // Defaults are restored before the file is read, so a key absent from it does not keep an
  // earlier value.
  m_referenceHz = kReferenceHz;
  m_r = kDefaultR;
  m_reg9 = kDefaultReg9;
  if (VYX_USB_OPTION(OPT_USE_LO_OVERRIDES)) ReadOverrideFile();
  // Built here and not as a constant table because it must carry the R and register 9 values
  // settled above.
  const Hmc833Write powerOn[] = {
      {1, 0x2},   {kRRegister, m_r}, {kNRegister, 0x19}, {4, 0},        {5, 0},         {6, 0x303CA}, {7, 0x4D},
      {8, 0xC1BEFF}, {kReg9, m_reg9}, {10, 0x4046},      {11, 0xF8061}, {12, 0},        {15, 0x81},
  };
  for (const Hmc833Write& w : powerOn) SetRegister(w.data, w.reg);
  SetLOFreq(kHighParkHz);
}

// The copies are taken here so that direct register writes through this method also reach the N
// calculation and GetLOFreq.
void LO2_HMC833LP6GE::SetRegister(std::uint32_t data, std::uint8_t reg) {
  HmcSecondLO::SetRegister(data, reg);
  if (reg == kRRegister) m_r = data;
  if (reg == kNRegister) m_n = data;
}

void LO2_HMC833LP6GE::WriteVcoSubRegister(std::uint8_t reg, std::uint32_t data) {
  // The number indexes m_vcoImage, so it is checked before anything is stored or sent.
  if (reg >= kVcoSubRegisterCount) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: LO2 VCO sub-register 0x%x is beyond the VCO's registers", reg);
    return;
  }
  VYX_USB_LOG(LOG_LO2, "SetRegister LO2 freq: %1.2f MHz  reg: 0x%x data: 0x%08X  (VCO)", m_currentFreqHz / 1e6, reg,
              data);
  m_vcoImage[reg] = data;
  // The sub-register number starts at bit 3 and its data at bit 7: register 3 with data 81 gives
  // 0x18 | 0x2880 = 0x2898.
  SetRegister((static_cast<std::uint32_t>(reg) << 3) | (data << 7), kVcoRegister);
}

void LO2_HMC833LP6GE::SetLOFreq(double freqHz) {
  if (RegisterFilesActive()) {
    ApplyRegisterOverrideFile(freqHz);
    return;
  }
  // The output factor is formed from 1.5 GHz / f.
  if (!(freqHz > 0.0) || !std::isfinite(freqHz)) {
    // NaN also lands here, since it fails the greater-than-zero test. The previous tuning stays in
    // place.
    VYX_USB_LOG(LOG_ERROR, "LO2_HMC833LP6GE::SetLOFreq(%.0fHz) - Invalid LO2 frequency", freqHz);
    return;
  }
  // Stored before the VCO writes because their log line prints it.
  m_currentFreqHz = freqHz;
  if (freqHz > kVcoMaxHz) {
    m_k = 0.5;
    WriteVcoSubRegister(kVcoConfiguration, kVcoConfigurationDoubler);
  } else if (freqHz < kVcoMinHz) {
    // Picks the smallest power of two that lifts the request to kVcoMinHz or above. At 0.3 of that
    // limit, log2(3.33) = 1.74 rounds up to 2, so the factor is 4 and the VCO runs at 1.2 times
    // the limit.
    m_k = std::exp2(std::ceil(std::log2(kVcoMinHz / freqHz)));
    // 64 would set bit 6, which the band value 192 uses, while 62 fits below it. N is computed
    // from the same 62, so the output still follows the request.
    if (m_k == kLargestDividerExact) m_k = kLargestDivider;
    WriteVcoSubRegister(kVcoConfiguration, kVcoConfigurationDivider);
  }
  const std::uint32_t band = std::fabs(freqHz - kLowParkHz) < kNearLowParkHz ? kVcoNearLowPark : kVcoElsewhere;
  // Rounding up turns the doubler's factor 0.5 into a divider field of 1; factor 4 away from the
  // low park frequency gives 192 | 4 = 196.
  WriteVcoSubRegister(kVcoOutputDivider, band | static_cast<std::uint32_t>(lomath::TruncU64(std::ceil(m_k))));
  WriteVcoSubRegister(kVcoTuning, 0);
  // N is whole, so the output falls on a grid: a quotient of 89.6 is sent as 90, and GetLOFreq
  // reports the frequency for 90.
  const double n = std::round(static_cast<double>(m_r) * freqHz * m_k / m_referenceHz);
  // An N too large for the register is held at the maximum instead of losing its upper bits.
  SetRegister(static_cast<std::uint32_t>(std::min<std::uint64_t>(lomath::TruncU64(n), kDataMask)), kNRegister);
  WriteFrequencyMailbox(freqHz);
}

double LO2_HMC833LP6GE::GetLOFreq() {
  // SetLOFreq skips the factor calculation while register files are active, so m_k need not match
  // what they programmed.
  if (RegisterFilesActive()) return m_currentFreqHz;
  // R is never 0 here unless a register file wrote it.
  if (m_r == 0 || m_k == 0.0) return 0.0;
  // Inverts the N formula, giving the frequency actually set, which can differ slightly from the
  // request.
  return m_referenceHz * m_n / m_r / m_k;
}

}  // namespace VYX_API
