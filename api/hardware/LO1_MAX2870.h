#pragma once
// MAX2870: the first LO of the Orlin family, used from 450 MHz to 6 GHz
// (VCO 3 to 6 GHz behind an output divider of 1, 2, 4 or 8), fractional-N on
// a 28 MHz phase detector (112 MHz reference, R = 4).
//
// The six register words are composed from field values at the bit
// positions of the series register map: the descriptors from word 652 on
// (kMapFirstWord), in the order of the Field enumeration below, the
// register-address field first.  The driver keeps every field value of each
// register and rewrites a register only when one of its values changes,
// register 0 (N and FRAC, which starts the lock) at every tune.
//
// A tune limits the request to 450 MHz .. 6 GHz, picks the output divider,
// MOD (56 / divider), the fundamental-range flag and the charge-pump code of
// the VCO band, and N and FRAC on the 28 MHz grid (a FRAC that rounds up to
// MOD carries into N, so FRAC always stays below MOD).  Requests from 4.97
// to 5.49 GHz are programmed twice with a 1 ms synchronised sleep between.
//
// Writes go to the LO1 chip select of the series register map
// (LoSelectWords::kLO1SelectField), one SPI word per register.  Nothing
// reports an error; no lock (RF control's register lock).
#include <array>
#include <cstdint>

#include "api/hardware/iLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT LO1_MAX2870 : public iLO {
 public:
  // Field indices: descriptor i stands at map word kMapFirstWord + 3 i.
  enum Field : std::uint8_t {
    kAddress,
    // register 0
    kIntMode, kN, kFrac,
    // register 1
    kR1Bit31, kR1Bits29, kR1Bits27, kPhase, kMod,
    // register 2
    kR2Bit31, kR2Bits29, kR2Bits26, kR2Bit25, kR2Bit24, kRCounter, kR2Bit13, kChargePump, kR2Bit8, kR2Bit7,
    kR2Bit6, kR2Bit5, kR2Bit4, kR2Bit3,
    // register 3
    kR3Bits26, kR3Bit25, kR3Bit24, kR3Bits17, kR3Bits15, kR3Bits3,
    // register 4
    kR4Bits26, kR4Bits24, kR4Bit23, kDividerCode, kR4Bits12, kR4Bits10, kFundamental, kR4Bit8, kR4Bits6,
    kR4Bit5, kR4Bits3,
    // register 5
    kR5Bits25, kR5Bit24, kR5Bits22, kR5Bits19, kR5Bit18, kR5Bits3,
    kFieldCount
  };
  static constexpr int kMapFirstWord = 652;
  static constexpr int kRegisterCount = 6;

  static constexpr double kPfdHz = 28e6;
  static constexpr double kMinOutputHz = 450e6;
  static constexpr double kMaxOutputHz = 6e9;
  static constexpr double kDoubleProgramLowHz = 4.97e9;
  static constexpr double kDoubleProgramHighHz = 5.49e9;
  static constexpr unsigned kDoubleProgramSleepMs = 1;

  // rf: not owned.
  explicit LO1_MAX2870(RFControl* rf);
  ~LO1_MAX2870() override;

  // Every field to its power-on value (VCO 4 GHz: N 142, FRAC 2400, MOD
  // 2800), registers 5 down to 0 written.
  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz) override;
  // (FRAC / MOD + N) x 28 MHz / 2^divider code.
  double GetLOFreq() override;

  // The register a field belongs to.
  static int RegisterOf(Field field);
  // Read-only views (tests, log dumps).
  std::uint32_t FieldValue(Field field) const { return field < kFieldCount ? m_values[field] : 0u; }
  std::uint32_t RegisterWord(int reg) const { return reg >= 0 && reg < kRegisterCount ? m_words[reg] : 0u; }

 private:
  // One tune of the limited request.
  void Program(double freqHz);
  // Composes register reg from the field values and the map's positions and
  // sends it.
  void WriteRegister(int reg);
  // Sets a field; answers whether its value changed.
  bool Set(Field field, std::uint32_t value);

  RFControl* m_rf;
  std::array<std::uint32_t, kFieldCount> m_values{};
  std::array<std::uint32_t, kRegisterCount> m_words{};
};

}  // namespace VYX_API
