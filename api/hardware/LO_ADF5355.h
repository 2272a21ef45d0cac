#pragma once
// ADF5355 fractional-N synthesizer with integrated VCO: the receive path's
// first LO (instance 0, "SA") and the tracking-generator LO (instance 1,
// "TG") of the Bexel/Cazmir instruments.  RF control owns both; the device
// library tunes them through iLO inside its register transaction.
//
// A tune computes all thirteen register words from the request (VCO
// frequency, output divider or doubler, prescaler, INT/FRAC1/MOD2/FRAC2, the
// loop values and the output power) and writes them one of two ways:
// - VCO cached (core, band and bias known for the frequency's 1 MHz cache
//   key): one bulk SPI block that forces the VCO settings and skips the
//   chip's VCO calibration (pre-selection);
// - otherwise single SPI writes, a 300 us pause and a poll of the VCO lock
//   indicator for at most kAutoCalTimeoutUs (auto-calibration), after which
//   the caller may CacheVcoSettings to read back what the chip chose.
// The cache is filled from the calibration constants' VCO table
// (LoadVcoTable) and by CacheVcoSettings.
//
// While OPT_USE_LO_OVERRIDES is set, the LO override file (device 5355) may
// change any field of the table and the named values RDivByTwo/RCounter,
// RefFrequency, Frac1, Mod2, PreselectionBusyWait, AutoCalBusyWait and
// LockWait.
//
// Nothing reports an error: failed steps are logged and the device library
// checks lock afterwards.  No lock of its own (RF control's register lock).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "api/hardware/RecentResults.h"
#include "api/hardware/TableDrivenLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT LO_ADF5355 : public TableDrivenLO {
 public:
  enum Instance : int { kSA = 0, kTG = 1 };

  // Indices of the field table.
  enum Field : std::uint8_t {
    kInt, kPrescaler, kVCOAutocal, kFrac1, kMod2, kFrac2, kPhase, kPhaseAdjust, kPhaseResync, kSDLoadReset,
    kCounterReset, kCPThreeState, kPowerDown, kPDPolarity, kMuxLogicLevel, kRefMode, kCPCurrent, kDoubleBuffer,
    kRCounter, kRDivByTwo, kReferenceDoubler, kMuxOut, kOutputPower, kRfOutAEnable, kRfOutBEnable, kMTLD,
    kBleedCurrent, kDividerSelect, kFeedbackSelect, kNegativeBleed, kGatedBleed, kLockDetectMode,
    kFracNLDPrecision, kLockLossMode, kLDCycleCount, kVCOReadback, kLESync, kSynthLockTimeout, kALCTimeout,
    kVCOBandTimeout, kVCOBandDivision, kADCEnable, kADCConversion, kADCClockDivider, kVCORead, kVCOWrite,
    kVCOBand, kVCOBias, kVCOCore, kPhaseResyncDivider, kFieldCount
  };

  static constexpr std::int32_t kDeviceNumber = 5355;
  static constexpr std::size_t kRegisterCount = 13;
  static constexpr std::uint8_t kBulkDeviceSA = 6;
  static constexpr std::uint8_t kBulkDeviceTG = 10;

  static constexpr double kMinOutputHz = 54e6;
  static constexpr double kMaxOutputHz = 13.6e9;
  static constexpr double kMinVcoHz = 3.4e9;
  static constexpr double kMaxVcoHz = 6.8e9;
  static constexpr double kPrescalerThresholdHz = 4.7e9;
  static constexpr double kCacheStepHz = 1e6;
  // TG requests strictly between these share the doubler path's first key.
  static constexpr double kTgDoublerEdgeHz = 6.801e9;

  static constexpr double kSaDefaultPowerDbm = -1.0;
  static constexpr double kSaHighCenterPowerDbm = 5.0;   // centre above kSaHighCenterHz
  static constexpr double kSaDoubledPowerDbm = -4.0;     // LO above kMaxVcoHz
  static constexpr double kSaHighCenterHz = 7.5e9;
  static constexpr double kTgDefaultPowerDbm = -4.0;

  static constexpr std::uint16_t kLockWaitPreselectionUs = 500;
  static constexpr std::uint16_t kLockWaitAutoCalUs = 2000;
  static constexpr std::uint16_t kLockWaitTgOldBoardUs = 100;  // TG pre-selection, PCB revision 10 and below
  static constexpr unsigned kAutoCalPauseUs = 300;
  static constexpr std::uint64_t kAutoCalTimeoutUs = 10000;
  static constexpr unsigned kSequencerPauseAfterAutoCalMs = 5;

  // Scratch-pad mailboxes the FPGA sequencer reads after a tune.
  static constexpr unsigned kMailboxLoFreqHz = 0;       // SA, double
  static constexpr unsigned kMailboxLoFreq250kHz = 12;  // SA, 16-bit
  static constexpr unsigned kMailboxTgFreqMHz = 13;     // TG, 16-bit

  // The chip's register layout.
  static const LoFieldTableEntry kFieldTable[kFieldCount];

  // One tracking-generator spacing: R counter, narrow loop filter, charge-pump code.
  struct TgSpacing {
    std::uint32_t rCounter;
    std::uint8_t narrowFilter;
    std::uint8_t cpCurrent;
  };
  // Keyed by spacing in hertz.
  static const std::map<std::uint32_t, TgSpacing>& TgSpacingTable();

  struct VcoSettings {
    std::uint8_t core = 0;
    std::uint8_t band = 0;
    std::uint8_t bias = 0;
  };

  // rf: not owned.  instance: kSA or kTG.  chipSelectMask: the chip's SPI select bits.
  LO_ADF5355(RFControl* rf, int instance, std::uint16_t chipSelectMask);
  ~LO_ADF5355() override;

  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll, double refFreqHz) override;
  void SetLOFreq(double freqHz, double centerFreqHz, bool writeAll) override;
  void SetLOFreq(double freqHz, bool writeAll) override;
  void SetLOFreq(double freqHz) override;
  double GetLOFreq() override;
  double GetRefFrequency() override { return m_refInUseHz; }
  void SetRefFrequency(double freqHz) override { m_refInUseHz = freqHz; }
  void SetOutputMute(bool mute) override;
  void SetLoRfOutput(LoRfOutput output) override { m_loRfOutput = output; }
  LoRfOutput GetLoRfOutput() override { return m_loRfOutput; }
  void SetOutputPower(double dBm) override;
  double GetOutputPower() override;
  // coreBand, bias: the two raw read-back words (either may be null).
  void ReadbackVcoSettings(std::int32_t* coreBand, std::int32_t* bias) override;
  void CacheVcoSettings() override;
  void GetVcoSettings(std::uint8_t* core, std::uint8_t* band, std::uint8_t* bias) override;
  void RemoveVcoCacheEntry(double freqHz) override;
  bool IsVcoCached(double freqHz) override;
  void ClearVcoTable() override;
  std::uint16_t GetLockWaitTime() override;
  void LoadVcoTable(CalibrationBaseConstants* constants) override;
  double GetPfdFreq() override;
  double GetIntegerBoundaryOffset() override;
  void WriteAllRegisters(bool writeAll, bool vcoCached) override;

  // The cache key of freqHz: 1 MHz steps (ties to even), and for TG every
  // request strictly between kMaxVcoHz and kTgDoublerEdgeHz maps to the latter.
  std::uint64_t CacheFreq(double freqHz) const;

  // Microseconds of the lock poll's counter; the live driver uses the steady clock.
  void SetMicrosecondCounter(std::function<std::uint64_t()> counter);

  // Read-only views (tests, log dumps).
  int Instance() const { return m_instance; }
  const char* InstanceName() const { return m_instance == kTG ? "TG" : "SA"; }
  double CurrentLOFreq() const { return m_loFreqHz; }
  double CurrentCenterFreq() const { return m_centerFreqHz; }
  std::uint8_t OutputPowerSetting() const { return m_powerSetting; }
  std::uint8_t DividerExponent() const { return m_dividerExponent; }
  bool Doubled() const { return m_doubler == 1; }
  const std::map<std::uint64_t, VcoSettings>& VcoCache() const { return m_vcoCache; }
  unsigned StoredPCBRevision() const { return m_pcbRevision; }

 protected:
  void LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) override;

 private:
  // The base's FieldBits on this chip's own table: for a constant field the
  // compiler folds the entry into a mask and a shift.
  static std::uint32_t FieldBits(Field field, std::uint32_t value) { return EntryBits(kFieldTable[field], value); }
  // Inline: each tune asks it for its memo key and its override look-ups.
  int Mode() const { return IsSA() ? OverrideLOSettingsFile::kModeSA : OverrideLOSettingsFile::kModeTG; }
  bool IsSA() const { return m_instance != kTG; }
  void PreselectionBusyWait(bool writeAll);
  void AutoCalBusyWait();
  // A named override line's value (FindLine, logged); false while the option is off or no line matches.
  bool BusyWaitOverride(const char* name, std::uint16_t* value);
  // Register 10 and 7 set up to read the VCO state machine's word sel (1 core/band, 3 bias).
  void SelectVcoReadback(std::uint32_t sel);
  std::uint32_t StartAndReadVcoReadback();

  int m_instance;
  double m_loFreqHz = 0.0;
  double m_centerFreqHz = 0.0;
  std::uint8_t m_powerSetting = 0;
  std::uint8_t m_dividerExponent = 0;
  std::uint32_t m_doubler = 0;
  VcoSettings m_vco;
  std::uint16_t m_lockWaitUs;
  LoRfOutput m_loRfOutput = LoRfOutput_0;
  unsigned m_pcbRevision = 0;
  std::map<std::uint64_t, VcoSettings> m_vcoCache;
  std::function<std::uint64_t()> m_microseconds;
  // The pre-selection N search of (VCO, centre): the N kept and its spur distance.
  using PreselectionSearch = RecentResults<2, std::pair<std::uint64_t, double>>;
  PreselectionSearch m_preselectionSearches;
  // GcdOfDoubles(PFD, MOD2 spacing), the base of MOD2.
  RecentResults<2, double> m_mod2Gcds;
  // Changes whenever the VCO cache does, so that a tuning block computed
  // with one VCO setting (or none) is not taken for another.
  std::uint64_t m_vcoCacheGeneration = 0;
  // The computed words of a tune and the state the computation leaves.
  struct TuningBlock {
    std::uint32_t words[kRegisterCount];
    std::uint32_t doubler = 0;
    std::uint8_t dividerExponent = 0;
    VcoSettings vco{};
    bool vcoCached = false;
  };
  // Keyed by the request, centre, reference, power setting, VCO cache
  // generation and PCB revision: every input of the computation.
  using TuningBlocks = RecentResults<6, TuningBlock>;
  TuningBlocks m_tuningBlocks;
};

}  // namespace VYX_API
