#pragma once
// HMC833LP6GE: the second LO of the Bexel/Cazmir boards other than revision
// 9.  An integer-N synthesizer whose VCO (1.5 to 3 GHz) reaches the output
// through a divider (below 1.5 GHz) or a doubler (above 3 GHz): the output
// factor k (VCO = f x k) is 0.5, 1, or a power of two up to 62 (the divider's
// largest setting, used in place of 64) and beyond.  The VCO's own registers
// are reached through register 5 (WriteVcoSubRegister).  Register access,
// the engineering register files (OPT_USE_LO2_REG_FILES) and the frequency
// mailbox come from HmcSecondLO.
//
// Under OPT_USE_LO_OVERRIDES, Initialize takes the reference divider R and
// the value of register 9 from "c:\temp\_pelterra\qz_lo2_override.txt": lines
// "R <decimal>" and "REG9 <hexadecimal>" (keys in any case, the last
// matching line winning; '#' and empty lines are comments).  An R below 1 or
// beyond the chip's 14-bit divider is logged and ignored: the frequency
// read-back divides by it.
#include <array>
#include <cstdint>

#include "api/hardware/HmcSecondLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT LO2_HMC833LP6GE : public HmcSecondLO {
 public:
  static constexpr double kLowParkHz = 1.12e9;
  static constexpr double kHighParkHz = 4.48e9;
  static constexpr double kReferenceHz = 112e6;
  static constexpr double kVcoMinHz = 1.5e9;
  static constexpr double kVcoMaxHz = 3e9;
  static constexpr double kNearLowParkHz = 30e6;
  static constexpr std::uint32_t kDefaultR = 1;
  static constexpr std::uint32_t kMaxR = 0x3FFF;
  static constexpr std::uint32_t kDefaultReg9 = 0x196C;
  static constexpr unsigned kVcoSubRegisterCount = 16;
  static constexpr const char* kOverrideFile = "c:\\temp\\_pelterra\\qz_lo2_override.txt";

  // rf: not owned.
  explicit LO2_HMC833LP6GE(RFControl* rf);
  ~LO2_HMC833LP6GE() override;

  // Output factor 1, R and register 9 (defaults or override file), the
  // power-on registers, then SetLOFreq(4.48 GHz).
  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz) override;
  void SetToLowFreq() override { SetLOFreq(kLowParkHz); }
  void SetToHighFreq() override { SetLOFreq(kHighParkHz); }
  // reference x N / R / k (with the register files: the current frequency).
  double GetLOFreq() override;
  // Also keeps R (register 2) and N (register 3) as written.
  void SetRegister(std::uint32_t data, std::uint8_t reg) override;

  // One VCO sub-register through register 5: (reg << 3) | (data << 7).
  void WriteVcoSubRegister(std::uint8_t reg, std::uint32_t data);

  // Read-only views (tests, log dumps).
  double OutputFactor() const { return m_k; }
  std::uint32_t R() const { return m_r; }
  std::uint32_t N() const { return m_n; }
  std::uint32_t Reg9() const { return m_reg9; }
  std::uint32_t VcoSubRegister(std::uint8_t reg) const { return reg < kVcoSubRegisterCount ? m_vcoImage[reg] : 0u; }

 private:
  // R and REG9 from the override file (each kept when no line sets it).
  void ReadOverrideFile();

  double m_k = 1.0;
  double m_referenceHz = kReferenceHz;
  std::uint32_t m_r = kDefaultR;
  std::uint32_t m_n = 0;
  std::uint32_t m_reg9 = kDefaultReg9;
  std::array<std::uint32_t, kVcoSubRegisterCount> m_vcoImage{};
};

}  // namespace VYX_API
