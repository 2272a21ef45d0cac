#pragma once
// The hardware model of the Bexel/Cazmir series (cHW): what it holds, how it
// comes up (construction, Initialize, calibration overrides and constants,
// instrument limits), the built-in band plans with their look-ups and the
// small accessors.  The interface library builds it at connect with the
// exported constructor, right after the RF control's family set-up, and
// deletes it through its virtual destructor; every call arrives on an
// interface-library thread, serialised by the caller.  Construction touches
// no hardware.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "api/hardware/RecentResults.h"
#include "api/hardware/overrides/OverrideLOSettingsFile.h"
#include "devices/bexel/RefClockMap.h"
#include "devices/bexel/VnaBandEdges.h"
#include "devices/bexel/hw/BandPlansBexel.h"
#include "devices/bexel/hw/OverrideIFSettingsFile.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/cHW.h"

namespace VYX_API {
class DataManagerBase;
class RFControlBase;
}  // namespace VYX_API

namespace VYXBexel_API {

class cHWBexel : public VYX_API::cHW {
 public:
  // Nominal frequencies of the series, Hz.
  static constexpr double kHighFirstIFHz = 4.62e9;
  static constexpr double kLowFirstIFHz = 1.26e9;
  static constexpr double kDigitalIFHz = 28e6;
  static constexpr double kLFPathCrossoverHz = 22e6;
  static constexpr double kMinCenterFreqHz = 9e3;
  static constexpr double kADCSampleRateHz = 112e6;
  // The LO1 clock words the qualification units run with (register 38).
  static constexpr unsigned kLO1ClockPlanRegister = 38;
  // Scratch-pad word that tells the instrument how long a lock wait lasts.
  static constexpr unsigned kLockWaitTimeWord = 204;
  // The serial number of the qualification unit that runs the qualification LO1 clock plan.
  static constexpr const char* kQualificationSerial = "T0CLX8";

  DEVICE_EXPORT cHWBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl);
  /*  0 */ DEVICE_EXPORT ~cHWBexel() override;

  /*  1 */ VYX_API::ReturnStatus Initialize() override;
  /*  2 */ VYX_API::ReturnStatus LoadCalibrationOverrides() override;
  /*  3 */ void SetCalibrationConstants(VYX_API::CalibrationBaseConstants* constants) override;
  /*  4 */ void GetInstrumentLimits(VYX_API::InstrumentLimits* out) override;
  /* 12 */ VYX_API::ReturnStatus GetCenterFreq(double* out) override;
  /* 13 */ VYX_API::ReturnStatus GetTunedCenterFreq(double* out) override;
  /* 14 */ double GetTuningConstant() override;
  /* 15 */ double GetTuningOffset() override;
  /* 18 */ double GetDigitalIFFreq() override;
  /* 19 */ double GetLFPathCrossoverFreq() override;
  /* 20 */ bool GetLFPathSelected() override;
  // The live table, not a copy.
  /* 22 */ void GetBandTable(std::int32_t* count, VYX_API::BandRecord** table) override;
  // Keeps a copy of the rows (a null table or a count below 1 leaves no table).
  /* 24 */ void SetBandTable(const VYX_API::BandRecord* table, std::int32_t count) override;
  // 0; 3004 without a band table; 302 outside it.
  /* 25 */ VYX_API::ReturnStatus GetCenterFreqSettings(double cf, VYX_API::FreqSettings* out) override;
  /* 26 */ void SetSignalPathMode(std::int32_t mode) override;
  /* 27 */ std::int32_t GetSignalPathMode() override;
  /* 29 */ bool IsRFPathDeselected() override;
  /* 33 */ bool IsHighBandIndex(std::int32_t band) override;
  /* 67 */ VYX_API::RFControlBase* GetRFControl() override;
  /* 68 */ const VYX_API::FreqSettings* GetHWSettings() override;
  /* 69 */ std::int32_t GetBandIndex(double hz) override;
  /* 70 */ void GetBandRange(double hz, double* start, double* stop) override;
  /* 71 */ const VYX_API::GainSettings* GetGainSettings() override;
  /* 72 */ VYX_API::LevelConstants* GetLevelConstants(VYX_API::LevelConstants* out) override;
  /* 73 */ const VYX_API::HardwareInfo* GetHardwareInfo() override;
  /* 74 */ bool Is3GHzBoard() override;
  /* 75 */ bool GetTgInstalled() override;
  /* 76 */ bool GetMFCInstalled() override;
  /* 77 */ bool IsMFC18GHzModule() override;
  /* 78 */ bool GetGNSSInstalled() override;

  // ---- the reference-level gain plan (cHWBexelGainPlan.cpp)
  // Computes the settings for the centre frequency in use (whole MHz) and
  // writes the ones that changed since the last write; always 0.
  /* 11 */ VYX_API::ReturnStatus SetReferenceLevel(double dBm) override;
  // The VNA mode (0 or 1) the device manager switches: stored for the plan
  // and handed to the LO1 synthesizer (and its PLL on LO architecture 1).
  /* 30 */ void SetLoRfOutput(std::uint8_t value) override;
  /* 31 */ std::uint8_t GetLoRfOutput() override;
  /* 36 */ bool GetPreampEnable() override;
  // Stores the request; the hardware follows at the next SetReferenceLevel.
  /* 37 */ void SetPreampEnable(bool on) override;
  /* 38 */ bool GetNarrowFilterSelect() override;
  // Writes the narrow IF filter switches at once when the selection changes.
  /* 39 */ void SetNarrowFilterSelect(bool on) override;
  // The total RF attenuation (gain form, dB) the plan gives for the device
  // manager's reference level and centre frequency; touches no hardware.
  /* 41 */ double GetRFAttenuator() override;
  /* 42 */ double GetRFAttenuatorSetting() override;
  // Stores the user RF attenuation (gain form, dB), whole dB within -51..0.
  /* 43 */ void SetRFAttenuator(double dB) override;
  /* 44 */ bool GetAutoAttenuationMode() override;
  /* 45 */ void SetAutoAttenuationMode(bool on) override;
  /* 46 */ std::int32_t GetSignalPathOptimizationMode() override;
  // 1: the ACPR mode (10 dB more front-end gain).
  /* 47 */ void SetSignalPathOptimizationMode(std::int32_t mode) override;
  // The plan for reference level rl (dBm) on the band settings fs into out,
  // traced under LOG_REF_CALC.  writeHardware: false keeps the module band
  // attenuation word unwritten (a query of the plan).  Always 0.
  DEVICE_EXPORT VYX_API::ReturnStatus GetRefLevelSettings(double rl, const VYX_API::FreqSettings& fs,
                                                          VYX_API::GainSettings* out, bool writeHardware = true);

  // The maximum centre frequency (Hz) of a model name on the hardware that
  // HardwareInfo describes; the name is matched as a whole.
  DEVICE_EXPORT static double ModelMaxCenterFreq(const char* modelName, const VYX_API::HardwareInfo& hw);

  // The library's working LO1 reference-clock map (shared by every object of
  // the process): a copy of the built-in map, replaced by calibration data.
  DEVICE_EXPORT static RefClockMap& WorkingRefClockMap();

  // State the tuning and gain plan build on (read-only views for their users).
  VYX_API::CalibrationBaseConstants* CalibrationConstants() const { return m_calibrationConstants; }
  double PathDelayCorrectionSeconds() const { return m_pathDelayCorrection; }
  bool TgLevelCorrectionEnabled() const { return m_tgLevelCorrection; }
  std::uint8_t VnaModeFlag() const { return m_vnaMode; }
  double ExternalLO1Reading() const { return m_externalLO1Reading; }  // dB, at the last LO1 tuning

  // ---- centre-frequency tuning (cHWBexelTuning.cpp)
  // A clock in microseconds (any origin) for the LO2 and LO1-clock lock polls.
  using MicrosecondClock = std::function<std::int64_t()>;
  // Scratch-pad word of the lock-wait mask (the pause word and the centre
  // frequency double are those of the block above).
  static constexpr unsigned kLockMaskWord = 206;

  // cf: Hz, clamped to the model's range; donotSwapIQ: keep the spectrum
  // upright; digitalIF: Hz, replaces the computed digital IF when positive.
  /*  5 */ VYX_API::ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override;
  /*  6 */ VYX_API::ReturnStatus SetLO1Freq(double lo1) override;
  /*  7 */ VYX_API::ReturnStatus SetLO1Freq(double lo1, double cf, bool flag) override;
  /*  8 */ VYX_API::ReturnStatus CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) override;
  /*  9 */ VYX_API::ReturnStatus CheckLo2LockStatus(bool* locked, std::int32_t timeoutUsec) override;
  /* 10 */ VYX_API::ReturnStatus CheckLo1ClockLockStatus(bool* locked, std::int32_t timeoutUsec) override;
  /* 28 */ void SetFrameDescriptor(std::uint16_t descriptor) override;
  /* 34 */ void SetSweepTuningMode(bool on) override;
  /* 35 */ bool GetSweepTuningMode() override;
  // Seconds; a null record reads the live one.
  /* 79 */ double GetPathDelay(const VYX_API::FreqSettings* settings) override;
  /* 80 */ double GetPathDelayWithOffset(const VYX_API::FreqSettings* settings) override;
  /* 81 */ double GetPathDelayCorrected(const VYX_API::FreqSettings* settings) override;
  /* 82 */ double GetTriggerPathDelay(const VYX_API::FreqSettings* settings) override;
  /* 88 */ void SetForceSettingsUpdate(bool force) override;

  // The second-LO frequency (Hz) of a SecondLOSetting on an LO architecture.
  DEVICE_EXPORT static double SecondLOFreq(std::int32_t secondLOSetting, int loArchitecture);
  // The LO1 (lo1 true) or LO2 centre-frequency offset (Hz) of the LO override
  // file's CF lines for cf (Hz); 0 without a matching line.
  DEVICE_EXPORT double LoOffsetForCenterFreq(double cf, bool lo1) const;
  // Replaces the clock of the lock polls (steady clock by default).
  void SetLockPollClock(MicrosecondClock clock) { m_lockPollClock = std::move(clock); }
  bool ForceSettingsUpdate() const { return m_forceSettingsUpdate; }
  // The tracking-generator record and the narrow IF filter selection that a
  // tune reads (kept by the tracking-generator control and the gain plan).
  VYX_API::TgSettings& TgState() { return m_tgSettings; }
  void SelectNarrowFilter(bool on) { m_narrowFilterSelect = on; }

  // ---- the tracking generator and the VNA band table (cHWBexelTrackingGenerator.cpp)
  // Scratch-pad words of the tracking generator: the relay pulse word it sets
  // when switched on, the level (dBm x -100) and the frequency (double, Hz).
  static constexpr unsigned kRelayPulseWord = 214;
  static constexpr unsigned kTgLevelWord = 25;
  static constexpr unsigned kTgFreqDouble = 14;
  // The LO1 reference clock while the generator is on (Hz).
  static constexpr double kTgReferenceOverrideHz = 112e6;
  // Levels the generator can drive (dBm).
  static constexpr double kTgMaxLevelDbm = 7.0;
  static constexpr double kTgMinLevelDbm = -43.0;

  // Change-only on Enabled (the force flag runs it again); switching on
  // initialises the generator's synthesizer and re-tunes; always 0.
  /* 48 */ VYX_API::ReturnStatus SetTgEnable(bool on) override;
  /* 49 */ bool GetTgEnable() override;
  /* 50 */ const VYX_API::TgSettings* GetTgSettings() override;
  // Drives dBm through slot 52 when it differs from the level last asked for
  // (or under the force flag); 302 for a NaN.
  /* 51 */ VYX_API::ReturnStatus SetTgOutputLevelInternal(double dBm) override;
  // dBm clamped to [-43, 7]; the flatness table's settings when level
  // correction is on and the table is valid; 302 for a NaN, else the
  // attenuator's status.
  /* 52 */ VYX_API::ReturnStatus SetTgOutputLevel(double dBm) override;
  // The level driven (dBm).
  /* 53 */ VYX_API::ReturnStatus GetTgOutputLevel(double* out) override;
  // hz clamped to the centre-frequency range and rounded to the resolution;
  // 302 for a NaN, else 0.
  /* 54 */ VYX_API::ReturnStatus SetTgFreq(double hz) override;
  /* 55 */ VYX_API::ReturnStatus GetTgFreq(double* out) override;
  /* 56 */ double GetTgFreqResolution() override;
  // A resolution that is not a positive number is refused (the old one stays).
  /* 57 */ void SetTgFreqResolution(double hz) override;
  // The outcome of the last lock wait; the timeout is not used.
  /* 58 */ VYX_API::ReturnStatus CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec) override;
  /* 59 */ VYX_API::ReturnStatus GetTgAttenuator(double* out) override;
  /* 60 */ VYX_API::ReturnStatus SetTgAttenuator(double dB) override;
  /* 61 */ VYX_API::ReturnStatus GetTgBridgeEnable(bool* out) override;
  /* 62 */ VYX_API::ReturnStatus SetTgBridgeEnable(bool on) override;
  // Change-only on BridgePath; 3 switches the bridge off, 0 to 2 select a
  // path and switch it on; 302 for any other value.
  /* 63 */ VYX_API::ReturnStatus SetTgBridgeSelect(VYX_API::TgBridgePath path) override;
  /* 64 */ VYX_API::ReturnStatus GetTgBridgeSelect(VYX_API::TgBridgePath* out) override;
  /* 65 */ void SetTgLevelCorrectionEnable(bool on) override;
  /* 66 */ bool GetTgLevelCorrectionEnable() override;

  // The VNA band table: 10 MHz to 7.5 GHz cut at the fixed band edges, the
  // generator's band switches and its VCO-core changes.  0, or the status of
  // the VCO-core look-up (302 without calibration constants).
  /* 32 */ VYX_API::ReturnStatus InitVNAFreqTable() override;
  // The table as rows (start, end), the core edges a caller straddles with
  // two points one resolution step apart merged away; 3004 before any build.
  /* 85 */ VYX_API::ReturnStatus GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs) override;
  /* 86 */ VYX_API::ReturnStatus ValidateVNAFreqBandRange(DSPL::MatReal64& bands) override;
  /* 87 */ std::int32_t GetVNABandIndex(double hz) override;
  // Tunes hz, then runs the bridge sequence for path; the tune's status when it fails.
  /* 89 */ VYX_API::ReturnStatus SetTgSweepPoint(double hz, VYX_API::TgBridgePath path) override;
  /* 90 */ VYX_API::ReturnStatus SetTgBridgeSequence(VYX_API::TgBridgePath path) override;
  // Modes 0 and 1; 302 (out untouched) for any other.
  /* 91 */ VYX_API::ReturnStatus GetTgLevelLimits(std::int32_t mode, VYX_API::TgLevelLimits* out) override;
  // hz: the frequency step of the sweep; *out the IF bandwidth (Hz), -1 with false when none fits.
  /* 92 */ bool GetVNAIFBandwidth(double hz, double* out) override;
  // The first count values of freqs with the band edges between the first
  // and the last merged in; 302 for a null list.
  /* 93 */ VYX_API::ReturnStatus GetVNAFreqList(std::int32_t count, double* freqs, DSPL::VecReal64& out) override;
  /* 94 */ VYX_API::ReturnStatus GetVNABandEdgesInRange(double start, double stop, DSPL::VecReal64& edges) override;
  /* 95 */ double RoundToTgFreqResolution(double hz) override;

  // The VNA band table (empty until InitVNAFreqTable).
  const std::vector<VnaBand>& VnaBands() const { return m_vnaBands; }

  // ---- LO1 reference clock, gain override tables, IF override file, MFC
  // LO1 DAC map and settings dump.
  // Engineering files of this block (c:\temp\_pelterra\...).
  static constexpr const char* kRefOverrideTableFile = "c:\\temp\\_pelterra\\refOverrideTable.txt";
  static constexpr const char* kIFGainRulesFile = "c:\\temp\\_pelterra\\qz_SystemGainOverride.csv";
  static constexpr const char* kMfcBandAttenuationFile = "c:\\temp\\_pelterra\\qz_mfcBandAtten.csv";
  static constexpr const char* kSettingsDumpFile = "c:\\temp\\_pelterra\\qz_settings.txt";
  // Scratch-pad words of the reference clock: the pause after reprogramming
  // it (us) and the override the interface library reads back (double).
  static constexpr unsigned kRefClockPauseWord = 195;
  static constexpr unsigned kRefFreqOverrideDouble = 26;
  // The scratch-pad double that holds the centre frequency last tuned.
  static constexpr unsigned kCenterFreqDouble = 4;

  // The LO1 reference clock (Hz) for an LO1 frequency and centre frequency.
  DEVICE_EXPORT double FindReferenceFrequency(double lo1Hz, double cfHz);
  // Programs the clock synthesizer when *refHz differs from the clock in
  // use (reading back what it took into *refHz), and queues the pause word
  // and the override double.  LO architecture 1 only.
  DEVICE_EXPORT void ApplyReferenceClock(double* refHz, bool flag);
  // The working map from the built-in map and "refOverrideTable.txt";
  // false when the file cannot be opened (the built-in copy stays).
  DEVICE_EXPORT bool ReadRefOverrideFile();
  /* 16 */ double GetReferenceFrequencyOverride() override;
  /* 17 */ void SetReferenceFrequencyOverride(double hz) override;

  // The module's LO1 DAC code at freqMHz, interpolated over the working map.
  DEVICE_EXPORT std::uint16_t MfcLo1DacCode(double freqMHz) const;
  // Writes the live tuning and gain state to "qz_settings.txt".
  DEVICE_EXPORT void DumpSettings();

  // The two comma-separated override tables, read by Initialize.
  DEVICE_EXPORT bool LoadIFGainRules(const char* fileName, std::int32_t pcbRevision);
  DEVICE_EXPORT bool LoadMfcBandAttenuationOverrides(const char* fileName);
  // The IF attenuation and IF VGA gain of the last rule that matches; false
  // (outputs untouched) when none does.
  DEVICE_EXPORT bool ApplyIFGainRules(double cfHz, double refLevelDBm, double rfAttenDB, bool preamp, double* ifAttenDB,
                        double* ifVgaDB) const;
  // The first override of moduleBand within 0 to 9 dB; false when none.
  DEVICE_EXPORT bool MfcBandAttenuationOverride(std::int32_t moduleBand, std::int32_t* attenDB) const;

  // One IF gain rule: the eleven columns of its line.
  struct IFGainRule {
    std::int32_t number, cfLowMHz, cfHighMHz, refLevelLow, refLevelHigh, rfAttenLow, rfAttenHigh, preamp,
        ifAttenDB, ifVgaDB, pcbRevision;
  };
  struct MfcBandAttenuation {
    std::int32_t band, attenDB;
  };
  const std::vector<IFGainRule>& IFGainRules() const { return m_ifGainRules; }
  bool IFGainRulesLoaded() const { return m_ifGainRulesLoaded; }
  const std::vector<MfcBandAttenuation>& MfcBandAttenuations() const { return m_mfcBandAttenuations; }
  VYX_API::OverrideLOSettingsFile& LoOverrideFile() { return m_loOverrideFile; }

  OverrideIFSettingsFile m_ifOverrideFile;

 private:
  std::vector<IFGainRule> m_ifGainRules;
  bool m_ifGainRulesLoaded = false;
  std::vector<MfcBandAttenuation> m_mfcBandAttenuations;
  // The hardware model's own reader of the LO override file ("RefFrequency").
  VYX_API::OverrideLOSettingsFile m_loOverrideFile;
  // ---- end of the reference-clock and override block

 protected:
  // Reset of the gain state (with the configuration file's reset) and the
  // band plan of the fitted module.
  void ResetGainState(bool configLoaded);
  void InstallBandPlan(BandPlan plan);

 private:
  void RunQualificationLO1ClockPlan();
  void WriteInitialHardwareState();
  // The configuration file's FILTERBAND entry: true with the band when it is active.
  bool ConfigFileFilterBand(std::int32_t* band) const;
  // The configuration file's reset (clears every override, stores loaded).
  void ResetConfigFile(bool loaded);
  // The row of the band table that holds hz (GetBandIndex's rule), or -1.
  std::int32_t BandRow(double hz) const;
  // The one rule of both band look-ups: -1 without bands, 0 up to the end of
  // the first, else the first band i >= 1 with start(i) < hz <= stop(i), or -1.
  template <class Start, class Stop>
  static std::int32_t BandHolding(double hz, std::int32_t count, Start start, Stop stop) {
    if (count < 1) return -1;
    if (hz <= stop(0)) return 0;
    for (std::int32_t i = 1; i < count; ++i) {
      if (start(i) < hz && hz <= stop(i)) return i;
    }
    return -1;
  }

  // ---- the tracking generator (cHWBexelTrackingGenerator.cpp)
  // hz rounded to the nearest multiple of the resolution (halves away from 0).
  double RoundToTgStep(double hz) const;
  // The frequencies (Hz, on the resolution) after which the generator's VCO
  // core changes, from the TG VCO table; 302 without calibration constants
  // or a table, else the table's status.
  VYX_API::ReturnStatus VcoCoreEdges(std::vector<double>* edges) const;

  // ---- the reference-level gain plan (cHWBexelGainPlan.cpp)
  // Places of the gain-plan limits in HardwareInfo::GainPlanLimits.
  enum GainPlanLimit : int {
    kMinRFAttenSetting = 0,
    kMaxRFAttenSetting = 1,
    kMaxRFAttenSettingAuto = 2,
    kMinRF1dBAttenSetting = 3,
    kMinIFAttenSetting = 5,
    kMaxIFAttenSetting = 6,
    kMinIFVGASetting = 7,
  };
  double GainLimit(GainPlanLimit which) const { return m_hwInfo.GainPlanLimits[which]; }
  // What the plan reads of the band settings of its centre frequency.
  struct PlanBand {
    double cf;                 // Hz
    bool lf;                   // the LF path
    std::int32_t rfPath;       // FirstIFPathType
    std::int32_t filterBand;
  };
  // The configuration file's settings into out (every entry absent without
  // a file), after asking it to re-read itself when reload is set.  (This
  // and the band look-ups below marked inline are defined in
  // cHWBexelGainPlan.cpp, their only user.)
  inline void ReadConfigFile(bool reload, VYX_API::HwConfigSettings* out);
  // The plan for rl at hz with the configuration file's overrides (config:
  // its settings, as ReadConfigFile gives them).
  void GetSettingsWithConfigOverrides(double rl, double hz, const VYX_API::HwConfigSettings& config,
                                      VYX_API::GainSettings* out, bool writeHardware);
  // The band settings GetCenterFreqSettings gives hz, with the FILTERBAND
  // entry of config; a frequency outside the band table is clamped to it.
  inline PlanBand PlanBandAt(double hz, const VYX_API::HwConfigSettings& config) const;
  // Its three parts: whether hz is within the table, the settings of a
  // frequency within it, and the clamp (or the RF path without a table).
  inline bool InBandTable(double hz) const;
  // The band-table row of hz, a frequency within the table (the last row
  // that starts below it): the one row rule of the tune and the plan.
  const VYX_API::BandRecord& BandRowWithin(double hz) const {
    std::int32_t i = 1;
    while (i < m_bandCount && hz > m_bandTable[i].StartFreq) ++i;
    return m_bandTable[i - 1];
  }
  // Whether the LF path is taken for a row's LF flag under the signal-path mode.
  bool LFPathUnderMode(bool rowLF) const {
    if (m_signalPathMode == VYX_API::SignalPathMode_ForceLF) return true;
    if (m_signalPathMode == VYX_API::SignalPathMode_ForceRF) return false;
    return rowLF;
  }
  inline PlanBand BandRowAt(double hz, const VYX_API::HwConfigSettings& config) const;
  PlanBand PlanBandOutsideTable(double hz, const VYX_API::HwConfigSettings& config) const;
  // The plan of GetRefLevelSettings on band, traced when kTrace is set.
  template <bool kTrace>
  void PlanRefLevel(double rl, const PlanBand& band, VYX_API::GainSettings* out, bool writeHardware);
  // Writes the settings that differ from the written copy (all under the
  // force flag), traced when kTrace is set.
  template <bool kTrace>
  void WriteChangedGainSettings();

  // ---- centre-frequency tuning (cHWBexelTuning.cpp)
  // Change-only writers: write(value) runs and the cache takes value only
  // when value differs from it or the force flag is set; true when written.
  template <class Write>
  bool WriteIfChanged(std::int32_t value, std::int32_t& cache, Write write) {
    if (value == cache && !m_forceSettingsUpdate) return false;
    write(value);
    cache = value;
    return true;
  }
  template <class Write>
  bool WriteIfChanged(bool value, bool& cache, Write write) {
    if (value == cache && !m_forceSettingsUpdate) return false;
    write(value);
    cache = value;
    return true;
  }
  // Doubles compare unequal when either is not a number.
  template <class Write>
  bool WriteIfChanged(double value, double& cache, Write write) {
    // Written as "not equal" so that a NaN on either side counts as a change.
    if (!(value != cache) && !m_forceSettingsUpdate) return false;
    write(value);
    cache = value;
    return true;
  }
  // The steps of a tune take the LO architecture as the tune asked it once
  // (RF control's answer, a call through its table each time).
  // LO1 (with its reference clock), LO2 and the module DAC for one tune.
  void ProgramLO1(double lo1, double cf, std::int32_t secondLOSetting, bool flag, int architecture);
  // The path switches of a tune (steps that follow the band look-up).
  void SwitchSignalPath(int architecture);
  // The lock-wait mask of the tune (sticky loss-of-lock positions of register 0x16).
  std::uint16_t TuneLockMask(int architecture) const;
  // Polls locked() until it answers true or timeoutUsec passes; what names
  // the synthesizer in the log ("LO2", "LO1 clock").
  bool PollLock(bool (VYX_API::RFControlBase::*locked)(), std::int32_t timeoutUsec, const char* what);
  // LO1 frequency as read back (LO1 PLL on architecture 1), or fallback without the object.
  double ReadBackLO1Freq(double fallback, int architecture) const;
  // IsHighBandIndex without the call through the table, for the tune's own steps.
  static bool IsHighBand(std::int32_t band) {
    return band >= VYX_API::FilterBand_FirstHighBand && band <= VYX_API::FilterBand_LastHighBand;
  }

  MicrosecondClock m_lockPollClock;
  double m_programmedLO1Freq = 0.0;  // Hz, the last frequency given to the LO1 object
  bool m_lo1Preselected = false;     // that tune found its VCO setting cached

  double m_defaultRefFreq;        // Hz, LO1 reference clock when the search finds nothing
  double m_minSpurDistance;       // Hz
  double m_spurCheckCeiling;      // Hz
  double m_minIntegerDistance;    // Hz
  // The general reference-clock search of (VCO, centre, the three limits above).
  VYX_API::RecentResults<5, std::optional<double>> m_refClockSearches;
  VYX_API::BandRecord* m_bandTable;  // owned
  std::int32_t m_bandCount;
  double m_tgFreqResolution;      // Hz
  std::vector<VnaBand> m_vnaBands;  // the VNA band table, consecutive bands sharing their boundary
  VYX_API::RFControlBase* m_rfControl;
  std::int32_t m_signalPathMode;
  VYX_API::FreqSettings m_freqSettings;
  VYX_API::TgSettings m_tgSettings;
  VYX_API::GainSettings m_gainSettings;
  VYX_API::HardwareInfo m_hwInfo;  // with the series' limits that follow it
  bool m_flag;
  VYX_API::CalibrationBaseConstants* m_calibrationConstants;  // not owned
  // Last values written to the path switches.
  bool m_cacheLFPath;
  std::int32_t m_cacheFilterBand;
  std::int32_t m_cacheRFPathSelected;
  bool m_cacheSwapIQ;
  std::int32_t m_cacheLo1RfOutput;
  VYX_API::GainSettings m_prevGainSettings;  // last gain state written
  double m_tgLO1DerivedBelow;     // Hz, TG derived from the LO1 difference below this
  double m_tgAbove6800Threshold;  // Hz
  bool m_preampRequest;
  bool m_narrowFilterSelect;
  double m_userRFAttenuation;     // dB, gain form (0 to -51)
  bool m_autoAttenuation;
  std::int32_t m_signalPathOptimizationMode;
  bool m_tgLevelCorrection;
  // The level (dBm) last asked for, which the change-only level writer
  // compares with; TgSettings::OutputLevel holds the level driven.
  double m_tgRequestedLevel;
  bool m_forceSettingsUpdate;
  double m_pathDelayCorrection;   // s
  double m_refFreqOverride;       // Hz
  std::uint8_t m_vnaMode;
  bool m_tgHighBand;
  bool m_sweepTuningMode;
  std::uint8_t m_lastMfcBandAttenuation;  // dB
  double m_externalLO1Reading;
};

}  // namespace VYXBexel_API
