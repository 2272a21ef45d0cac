#pragma once
// What the two HMC second-LO drivers (LO2_HMC704LP4E, LO2_HMC833LP6GE)
// share: the register image, the SPI word of a register write, the shadow
// read-back, the engineering register files and the frequency mailbox.
//
// SPI word of a register write: (data << 1) | (register << 25), data in 24
// bits and the register number in 6 (both masked, so that no data bits spill
// into the address); the image keeps the data as given.
//
// Register file (ApplyRegisterOverrideFile(f)): "c:\temp\_pelterra\LO2_%1.0f.txt"
// in the engineering folder (f in hertz without decimals), one "register
// data" pair of hexadecimal numbers per line, lines starting with '#' and
// empty lines skipped; each pair becomes SetRegister(data, register), a
// line that does not hold one (or names a register beyond 63) is logged and
// skipped.  Afterwards scratch-pad mailbox 18 carries f / 100 kHz.  With the
// option OPT_USE_LO2_REG_FILES set, SetLOFreq of both drivers only applies
// the file of the requested frequency.
//
// Both drivers write to the LO2 chip select of the series register map
// (LoSelectWords::kLO2SelectField), fetched at every write.  Nothing reports
// an error: failures are logged, the state stays as it was.  No lock (the
// caller's register transaction and RF control's lock).
#include <array>
#include <cstdint>
#include <string>

#include "api/hardware/iLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT HmcSecondLO : public iLO {
 public:
  static constexpr unsigned kRegisterCount = 64;  // the 6-bit register address
  static constexpr std::uint32_t kDataMask = 0xFFFFFF;
  static constexpr unsigned kFrequencyMailbox = 18;
  static constexpr double kMailboxUnitHz = 100e3;
  static constexpr std::uint16_t kLockWaitUs = 50;
  static constexpr const char* kRegisterFilePattern = "c:\\temp\\_pelterra\\LO2_%1.0f.txt";
  static constexpr std::size_t kRegisterFileLineChars = 1023;

  ~HmcSecondLO() override;

  // data: the register's 24 data bits; reg: 0 to 63.
  void SetRegister(std::uint32_t data, std::uint8_t reg) override;
  // The image word, refreshed from the FPGA's SPI shadow when RF control has
  // read-back enabled.
  std::uint32_t ReadRegister(std::uint8_t reg) override;
  void ApplyRegisterOverrideFile(double freqHz) override;
  std::uint16_t GetLockWaitTime() override { return kLockWaitUs; }

  // Read-only views (log dumps, tests).
  double CurrentFrequency() const { return m_currentFreqHz; }
  std::uint32_t ImageWord(std::uint8_t reg) const { return reg < kRegisterCount ? m_image[reg] : 0u; }
  // The register file's Windows path for a frequency.
  static std::string RegisterFilePath(double freqHz);
  static std::uint32_t SpiWord(std::uint32_t data, std::uint8_t reg);
  // One hexadecimal number (white space, an optional 0x) from text on, as
  // scanf's "%x" reads it, text moved past it; false when none stands there
  // or it exceeds 32 bits.
  static bool ScanHex(const char*& text, std::uint32_t& value);

 protected:
  // chipName: in the read-back log lines ("HMC704"; null logs none).
  HmcSecondLO(RFControl* rf, const char* chipName);

  // Mailbox 18 = freqHz / 100 kHz (truncated).
  void WriteFrequencyMailbox(double freqHz);
  // Whether the option OPT_USE_LO2_REG_FILES is set (read at every call).
  static bool RegisterFilesActive();
  std::uint16_t SelectMask() const;

  RFControl* m_rf;
  const char* m_chipName;
  double m_currentFreqHz = 0.0;
  std::array<std::uint32_t, kRegisterCount> m_image{};
};

}  // namespace VYX_API
