#pragma once
// ADF4155 fractional-N PLL (no VCO of its own): the LO1 PLL of the
// Bexel/Cazmir boards of LO architecture 1.  The device library tunes it to
// the LO1 frequency and reference right after the LO1 synthesizer (whose own
// charge pump stays three-stated) and reads the LO1 frequency back from it.
//
// A tune computes the nine register words: the VCO frequency (doubler above
// 6.8 GHz, output divider below 3.4 GHz), a 20 kHz VCO offset that keeps the
// VCO off the PFD's integer multiples unless disabled, the R counter raised
// until N reaches the prescaler's minimum, and INT/FRAC1/FRAC2 with a MOD2
// looked up per reference frequency (Mod2Table).  The words go out as one
// bulk SPI block: registers 8 to 4 only when changed (or writeAll), 3 to 0
// always.
//
// While OPT_USE_LO_OVERRIDES is set, the LO override file (mode SA, device
// 4155) may change any field of the table and the named values
// RDivByTwo/RCounter, Prescaler, RefFrequency, FreqOffset, Frac1, Mod2,
// Mod2ForOddFreq, BusyWait and LockWait.
//
// Nothing reports an error.  No lock of its own (RF control's register lock).
#include <cstdint>
#include <map>

#include "api/hardware/RecentResults.h"
#include "api/hardware/TableDrivenLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT PLL_ADF4155 : public TableDrivenLO {
 public:
  // Indices of the field table.
  enum Field : std::uint8_t {
    kInt, kPrescaler, kFrac1, kMod2, kFrac2, kCounterReset, kCPThreeState, kPowerDown, kPDPolarity, kMuxLogicLevel,
    kCPCurrent, kDoubleBuffer, kRCounter, kRDivByTwo, kReferenceDoubler, kMuxOut, kDither2, kCycleSlipReduction,
    kAbpSelect, kPulseBleed, kPulseBleedDelay, kOutputPower, kRfOutEnable, kMTLD, kNegativeBleed, kBleedCurrent,
    kDividerSelect, kRefMode, kLockDetectMode, kLockLossMode, kLDCycleCount, kPhase, kDither1, kFieldCount
  };

  static constexpr std::int32_t kDeviceNumber = 4155;
  static constexpr std::size_t kRegisterCount = 9;
  static constexpr std::uint8_t kBulkDevice = 12;

  static constexpr double kDefaultRefHz = 112e6;
  static constexpr double kFreqStepHz = 1e6;
  static constexpr double kMinOutputHz = 54e6;
  static constexpr double kMaxOutputHz = 13.6e9;
  static constexpr double kMinVcoHz = 3.4e9;
  static constexpr double kMaxVcoHz = 6.8e9;
  static constexpr double kPrescalerThresholdHz = 4.7e9;
  static constexpr double kMod2Factor = 2.0;
  static constexpr double kVcoOffsetHz = 20000.0;
  static constexpr double kInitialFreqHz = 5.62e9;
  static constexpr std::uint16_t kLockWaitUs = 100;
  static constexpr unsigned kInitializePauseUs = 5000;
  static constexpr double kMod2NotFound = 56.0;
  static constexpr std::uint32_t kPhaseWord = 0xEA5FE1;

  // The chip's register layout.
  static const LoFieldTableEntry kFieldTable[kFieldCount];

  // One row of the MOD2 table: the reference is a x 14 MHz / b (half of it when c is 16).
  struct Mod2Row {
    std::int32_t a, b, c;
  };
  // Keyed by reference frequency in hertz.
  static const std::map<double, Mod2Row>& Mod2Table();

  // rf: not owned.  chipSelectMask: the chip's SPI select bits.
  PLL_ADF4155(RFControl* rf, std::uint16_t chipSelectMask);
  ~PLL_ADF4155() override;

  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) override;
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) override;
  void SetLOFreq(double freqHz, bool writeAll) override;
  void SetLOFreq(double freqHz) override;
  // The output frequency: the VCO read back from the fields, doubled or
  // divided as the last tune set it.
  double GetLOFreq() override;
  double GetRefFrequency() override { return m_refInUseHz; }
  void SetRefFrequency(double freqHz) override { m_refInUseHz = freqHz; }
  void SetChargePumpThreeState(bool threeState) override;
  // The power-down bit of register 4.
  void SetEnabled(bool enabled) override;
  // Answers the new offset-allowed value.
  bool SetFreqOffsetDisable(bool disable) override;
  bool GetFreqOffsetDisable() override { return !m_offsetAllowed; }
  void SetLoRfOutput(LoRfOutput output) override { m_loRfOutput = output; }
  LoRfOutput GetLoRfOutput() override { return m_loRfOutput; }
  std::uint16_t GetLockWaitTime() override;
  double GetPfdFreq() override;
  double GetIntegerBoundaryOffset() override;

  // MOD2 for a reference and divider (the table row within 0.002 Hz of the
  // reference; 56 and an error line without one), then the Mod2 and
  // Mod2ForOddFreq overrides.  roundedFreqHz: the request on the 1 MHz grid.
  double ComputeMOD2(double refFreqHz, int divider, std::uint64_t roundedFreqHz);

  // Read-only views (tests, log dumps).
  double CurrentLOFreq() const { return m_loFreqHz; }
  double CurrentCenterFreq() const { return m_centerFreqHz; }
  double CurrentVcoFreq() const { return m_vcoHz; }
  std::uint8_t DividerExponent() const { return m_dividerExponent; }
  bool Doubled() const { return m_doubler == 1; }
  double CurrentMod2() const { return m_mod2; }

 protected:
  void LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) override;

 private:
  // The base's FieldBits on this chip's own table: for a constant field the
  // compiler folds the entry into a mask and a shift.
  static std::uint32_t FieldBits(Field field, std::uint32_t value) { return EntryBits(kFieldTable[field], value); }
  // A field of the last-written words: through GetField (its read-back and
  // log line) when refresh, else straight from the kept word, the same bits.
  std::uint32_t FieldValue(Field f, bool refresh);
  double PfdFreq(bool refresh);
  // Field overrides, the bulk block and the BusyWait override's pause;
  // overrides: OverridesActive() as the tune asked it.
  void BusyWait(bool writeAll, bool overrides);

  double m_loFreqHz = 0.0;
  double m_centerFreqHz = 0.0;
  double m_vcoHz = 0.0;
  double m_mod2 = 0.0;
  // ComputeMOD2's table value (before the override lines) of (reference, divider).
  using Mod2Results = RecentResults<2, double>;
  Mod2Results m_tableMod2s;
  bool m_mod2Missing = false;  // a ComputeMOD2 of the current tune found no table row
  // The computed words of a tune and the state the computation leaves.
  struct TuningBlock {
    std::uint32_t words[kRegisterCount];
    std::uint32_t doubler = 0;
    std::uint8_t dividerExponent = 0;
    double vcoHz = 0.0;
    double mod2 = 0.0;
  };
  // Keyed by the request, the reference, the VCO offset switch and the TG
  // state: every input of the computation.
  using TuningBlocks = RecentResults<4, TuningBlock>;
  TuningBlocks m_tuningBlocks;
  std::uint32_t m_doubler = 0;
  std::uint8_t m_dividerExponent = 0;
  bool m_offsetAllowed = true;
  LoRfOutput m_loRfOutput = LoRfOutput_0;
};

}  // namespace VYX_API
