#pragma once
// The hardware model of the Orlin series (cHW): its band tables and the tuning
// plan (path, preselector band, first IF, LO1 side and second-LO setting of a
// centre frequency), the reference-level gain plan (20 dB input attenuator,
// preamplifier, ME amplifier, RF attenuator and IF VGA on the RF path, the LF
// VGA on the LF path), the programming of both through RFControlBase with a
// write-only-what-changed cache, the LO1 lock check, the instrument limits,
// the signal path delays and the engineering settings dump.
//
// The interface library builds it at connect (and for every playback) with the
// exported constructor, calls Initialize after connecting and then reaches it
// only through the cHW slots; every call comes from an interface-library
// thread, serialised by the caller, and every tune runs inside the caller's
// register transaction (this class opens none while tuning).  Construction
// touches no hardware.  The Orlin calibration tables, the gain plan and the
// data-manager product of the series read the accessors below.
//
// The shared records keep the layout of HardwareRecords.h; the Orlin meanings
// sit in them as follows:
//   FreqSettings and BandRecord: Reserved carries the first-IF path (0 = IF1
//     low, 1.25 or 1.19 GHz; 1 = IF1 high, 2.44 GHz: not the Bexel/Cazmir
//     FirstIFPathType values); RFPathSelected stays 0, so IsRFPathDeselected
//     answers true; a band row's Lo1RfOuputSelected holds the word that is 1
//     in every row (nothing reads it); StopFreq is the band's upper edge.
//   GainSettings: RF20dBAttenSetting is the 20 dB input attenuator in the path
//     (InputAttenEnable), RF1dBAttenSetting the 0.5 dB-step RF attenuator in
//     dB, IFVGASetting the IF VGA gain and Reserved2 the LF VGA gain in dB (the
//     record's LFVGASetting is a single byte); MEAmpSelect, Reserved1,
//     MFC10dBAttenSetting, IFAttenSetting and LFVGASetting stay 0.
//   HardwareInfo: the first IFs and the digital IF in LowFirstIF, HighFirstIF
//     and DigitalIF; the RF attenuator maximum and the IF and LF VGA ranges at
//     the GainPlanLimit places below; the reference-oscillator DAC codes in
//     MaxRefOscDacCode and DefaultRefOscDacCode; every other field 0.
//   FreqGridRecord: Value is the filter band, Values the FreqGridValue entries.
#include <cstdint>
#include <functional>
#include <utility>

#include "devices/common/DeviceExport.h"
#include "devices/common/cHW.h"

namespace VYX_API {
class DataManagerBase;
class RFControlBase;
struct HwConfigSettings;
}  // namespace VYX_API

namespace VYXOrlin_API {

class cHWOrlin : public VYX_API::cHW {
 public:
  // Nominal frequencies of the series, Hz.
  static constexpr double kLowFirstIFEarlyHz = 1.25e9;  // PCB revisions 1 and 2
  static constexpr double kLowFirstIFHz = 1.19e9;       // later revisions
  static constexpr double kHighFirstIFHz = 2.44e9;
  static constexpr double kDigitalIFHz = 28e6;
  static constexpr double kLFPathCrossoverHz = 22e6;
  static constexpr double kADCSampleRateHz = 112e6;
  // The FPGA's digital path delay, ADC samples.
  static constexpr double kDigitalPathDelaySamples = 25.75;
  // Status of an LO1 that did not lock within the time-out.
  static constexpr VYX_API::ReturnStatus kLo1NotLocked = 3009;
  // The engineering settings dump (in the engineering folder).
  static constexpr const char* kSettingsDumpFile = "c:\\temp\\qx_settings.txt";
  // Rows of the built-in tables.
  static constexpr std::int32_t kBandTableARows = 19;  // PCB revisions 1 and 2
  static constexpr std::int32_t kBandTableBRows = 16;  // the plan of legacy calibration data
  static constexpr std::int32_t kBandTableCRows = 13;  // the default plan
  static constexpr std::int32_t kFreqGridRows = 157;

  // The ranges of the gain elements (dB), carried by HardwareInfo.
  static constexpr double kRFAttenMaxDb = 31.5;
  static constexpr double kIFVGAMinDb = -11.5;
  static constexpr double kIFVGAMaxDb = 20.0;
  static constexpr double kLFVGAMinDb = -11.0;
  static constexpr double kLFVGAMaxDb = 34.0;
  // The gain plan aims the signal at the reference level this far below the
  // ADC's full scale (dB) and keeps the first mixer at or above this level
  // (dBm) by its choice of amplifier combination.
  static constexpr double kADCHeadroomDb = 10.0;
  static constexpr double kMixerLevelDbm = -25.0;

  // The amplifier combinations of the front end, from the lowest to the
  // highest gain (the RF path gain table numbers them the same way): the
  // states of the 20 dB input attenuator, the preamplifier and the ME
  // amplifier in each.
  enum AmplifierCombination : int {
    kCombinationInputAtten = 0,  // the 20 dB input attenuator in
    kCombinationAllOff = 1,
    kCombinationMEAmp = 2,
    kCombinationPreampMEAmp = 3,
    kCombinationCount = 4,
  };
  struct CombinationStates {
    bool inputAttenEnable;
    bool preampEnable;
    bool meAmpEnable;
  };
  static constexpr CombinationStates kCombinations[kCombinationCount] = {
      {true, false, false},
      {false, false, false},
      {false, false, true},
      {false, true, true},
  };

  // Places of the Orlin limits in HardwareInfo::GainPlanLimits (dB).
  enum GainPlanLimit : int {
    kRFAttenMaxLimit = 1,  // 31.5
    kIFVGAMinLimit = 7,    // -11.5
    kIFVGAMaxLimit = 8,    // 20
    kLFVGAMinLimit = 11,   // -11
    kLFVGAMaxLimit = 12,   // 34
  };
  // The ten level constants of slot 72 (dB unless named otherwise).
  enum LevelConstant : int {
    kNominalPathGain = 0,
    kFrontEndGain = 1,    // fixed gain ahead of the first mixer
    kIFSectionGain = 2,   // kNominalPathGain - kFrontEndGain
    kTwentyDbLoss = 3,    // gain of the 20 dB input attenuator
    kMEAmpGain = 4,
    kPreampGain = 5,
    kSpareConstant = 6,
    kLowIFPathDelta = 7,  // extra gain of the IF1-low path
    kLFPathGain = 8,
    kNormFreq = 9,        // Hz, reference frequency of the RF path gain normalisation
  };
  // FreqGridRecord::Values of the Orlin frequency grid (dB but the first, Hz).
  enum FreqGridValue : int {
    kGridIF1Freq = 0,
    kGridInputPathLoss = 1,
    kGridTwentyDbLoss = 2,
    kGridPreampGain = 3,
    kGridRFAttenError = 4,
    kGridMEAmpGain = 5,
    kGridIFPathLossDelta = 6,
    kGridIFGainError = 7,
  };

  // A clock in microseconds (any origin) for the LO1 lock poll.
  using MicrosecondClock = std::function<std::int64_t()>;

  DEVICE_EXPORT cHWOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl);
  // Frees the band table and the grid table.
  /*  0 */ DEVICE_EXPORT ~cHWOrlin() override;

  // Signal path mode 3, the hardware information, the band tables by PCB
  // revision (the configuration file reset first) and the initial state of
  // the path in two register transactions; 0.
  /*  1 */ VYX_API::ReturnStatus Initialize() override;
  /*  3 */ void SetCalibrationConstants(VYX_API::CalibrationBaseConstants* constants) override;
  // Ten values; the two VNA fields behind them are left alone.
  /*  4 */ void GetInstrumentLimits(VYX_API::InstrumentLimits* out) override;
  // cf: Hz within the band table; donotSwapIQ: keep the spectrum upright for
  // this tune; digitalIF: Hz, replaces the computed digital IF when above 0.
  // 0, or the status of GetCenterFreqSettings (302 outside the table, with
  // nothing written).
  /*  5 */ VYX_API::ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override;
  // Polls the LO1 lock bit back to back until it reads locked or
  // timeoutUsec / 1000 whole milliseconds pass on the lock-poll clock; 0, or
  // 3009 when it did not lock.  Locked at once on the LF path.
  /*  8 */ VYX_API::ReturnStatus CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) override;
  // refLevel: dBm.  The configuration file read again, the gain plan of the
  // current centre frequency into the gain record (the configuration file's
  // overrides replacing single results) and the settings that changed
  // written: on the LF path the LF VGA, on the RF path the preamplifier, the
  // ME amplifier, the RF attenuator and the IF VGA; on both the 20 dB input
  // attenuator.  Always 0 (a level that is not a number changes nothing).
  /* 11 */ VYX_API::ReturnStatus SetReferenceLevel(double refLevel) override;
  // The requested and the tuned centre of the last tune (Hz); 0, 302 for a null pointer.
  /* 12 */ VYX_API::ReturnStatus GetCenterFreq(double* out) override;
  /* 13 */ VYX_API::ReturnStatus GetTunedCenterFreq(double* out) override;
  /* 15 */ double GetTuningOffset() override;
  /* 18 */ double GetDigitalIFFreq() override;
  /* 19 */ double GetLFPathCrossoverFreq() override;
  /* 20 */ bool GetLFPathSelected() override;
  // The live tables, not copies.
  /* 21 */ void GetFreqGridTable(std::int32_t* count, VYX_API::FreqGridRecord** table) override;
  /* 22 */ void GetBandTable(std::int32_t* count, VYX_API::BandRecord** table) override;
  // Keep a copy of the rows (a null table or a count below 1 leaves none).
  /* 23 */ void SetFreqGridTable(const VYX_API::FreqGridRecord* table, std::int32_t count) override;
  /* 24 */ void SetBandTable(const VYX_API::BandRecord* table, std::int32_t count) override;
  // The band settings of cf into out (the object's own state is not
  // changed); 302 without a band table, outside it (both edges belong to
  // it), for a centre that is not a number or a null out.
  /* 25 */ VYX_API::ReturnStatus GetCenterFreqSettings(double cf, VYX_API::FreqSettings* out) override;
  // 1 forces the LF path, 2 the RF path, 3 follows the band table.
  /* 26 */ void SetSignalPathMode(std::int32_t mode) override;
  /* 27 */ std::int32_t GetSignalPathMode() override;
  /* 28 */ void SetFrameDescriptor(std::uint16_t descriptor) override;
  /* 29 */ bool IsRFPathDeselected() override;
  /* 67 */ VYX_API::RFControlBase* GetRFControl() override;
  /* 68 */ const VYX_API::FreqSettings* GetHWSettings() override;
  // The first row with StartFreq <= hz < StopFreq, else -1.
  /* 69 */ std::int32_t GetBandIndex(double hz) override;
  /* 71 */ const VYX_API::GainSettings* GetGainSettings() override;
  // The set of the PCB revision into out; returns out.
  /* 72 */ VYX_API::LevelConstants* GetLevelConstants(VYX_API::LevelConstants* out) override;
  /* 73 */ const VYX_API::HardwareInfo* GetHardwareInfo() override;
  // Seconds; a null record reads the live one.
  /* 79 */ double GetPathDelay(const VYX_API::FreqSettings* settings) override;
  /* 80 */ double GetPathDelayWithOffset(const VYX_API::FreqSettings* settings) override;
  /* 81 */ double GetPathDelayCorrected(const VYX_API::FreqSettings* settings) override;
  /* 82 */ double GetTriggerPathDelay(const VYX_API::FreqSettings* settings) override;
  // Band table B (the plan of calibration data stored in the legacy format).
  /* 83 */ void SelectSpurFixBandPlan() override;
  // Band table C.
  /* 84 */ void SelectDefaultBandPlan() override;
  // Every cached write of the tuning and the gain plan is made even when unchanged.
  /* 88 */ void SetForceSettingsUpdate(bool force) override;

  // Writes the live tuning and gain records to "qx_settings.txt" (nothing
  // when the file cannot be opened).
  DEVICE_EXPORT void DumpSettings();

  // Small queries of the other Orlin classes.
  bool IsEarlyPCBRevision() const { return m_hwInfo.PcbRevision == 1 || m_hwInfo.PcbRevision == 2; }
  bool IsPCBRevisionAbove6() const { return m_hwInfo.PcbRevision > 6; }
  // A copy of one band-table row (a zeroed row outside the table).
  VYX_API::BandRecord GetBandRecord(std::int32_t index) const {
    if (m_bandTable == nullptr || index < 0 || index >= m_bandCount) return VYX_API::BandRecord{};
    return m_bandTable[index];
  }
  // The board flag the calibration tables read: with 1 they lower the
  // calibration levels of their measurement set-ups by 6 dB.
  std::uint8_t GetCalibrationBoardFlag() const { return 1; }
  VYX_API::CalibrationBaseConstants* CalibrationConstants() const { return m_calibrationConstants; }
  bool ForceSettingsUpdate() const { return m_forceSettingsUpdate; }
  double DigitalPathDelaySamples() const { return m_digitalPathDelay; }
  // Replaces the clock of the lock poll (the steady clock by default).
  void SetLockPollClock(MicrosecondClock clock) { m_lockPollClock = std::move(clock); }

 private:
  // What one gain plan reads (the mode, the band of the centre frequency, the
  // level constants, the calibration tables, the LF gain chip).
  struct GainPlanInputs;

  // The plan of refLevel (dBm) at cf (Hz) under the configuration file's
  // record (null: no file) into out, overrides included; true when it was
  // made for the LF path.  The fields the path does not set keep their values.
  bool ComputeGainSettings(double refLevel, double cf, const VYX_API::HwConfigSettings* config,
                           VYX_API::GainSettings* out) const;
  // The five gain estimators of the plan (dB), each from the nominal values
  // or from its calibration table as the inputs say: the LF path at an LF VGA
  // setting; the front end ahead of the first mixer in a combination; the RF
  // path of a combination (frontEnd: that combination's front-end gain)
  // without the RF attenuator and the IF VGA; the RF attenuator at an
  // attenuation; the IF VGA at a setting.
  double LFPathGainEstimate(const GainPlanInputs& in, double lfVGA) const;
  double FrontEndGainEstimate(const GainPlanInputs& in, int combination) const;
  double RFPathGainEstimate(const GainPlanInputs& in, int combination, double frontEnd) const;
  double RFAttenGainEstimate(const GainPlanInputs& in, double atten) const;
  double IFVGAGainEstimate(const GainPlanInputs& in, double ifVGA) const;
  // The states of a combination, as the RF path gain table decodes it when
  // the plan has one.
  CombinationStates CombinationOf(const GainPlanInputs& in, int combination) const;
  // The change-only writes of the gain record on one path.
  void ApplyGainSettings(bool lfPath);
  // The ten level constants of the PCB revision.
  const double* LevelConstantValues() const;

  // The configuration file read again when it changed and its record copied
  // into copy; copy, or null when there is no file.
  const VYX_API::HwConfigSettings* ReadConfigFile(VYX_API::HwConfigSettings* copy) const;
  // The settings of cf under the configuration file's record (null: no file).
  VYX_API::ReturnStatus BandSettings(double cf, const VYX_API::HwConfigSettings* config,
                                     VYX_API::FreqSettings* out) const;
  void WriteInitialPathState();
  std::int64_t LockPollMicroseconds() const;

  // Change-only writers: write(value) runs and the cache takes value only
  // when value differs from it or the force flag is set.
  template <class T, class Write>
  void WriteIfChanged(T value, T& cache, Write write) {
    if (value == cache && !m_forceSettingsUpdate) return;
    write(value);
    cache = value;
  }
  // Doubles compare unequal when either is not a number.
  template <class Write>
  void WriteIfChanged(double value, double& cache, Write write) {
    if (!(value != cache) && !m_forceSettingsUpdate) return;
    write(value);
    cache = value;
  }

  double m_digitalPathDelay;  // ADC samples
  VYX_API::BandRecord* m_bandTable;  // owned
  std::int32_t m_bandCount;
  VYX_API::FreqGridRecord* m_gridTable;  // owned
  std::int32_t m_gridCount;
  VYX_API::RFControlBase* m_rfControl;  // not owned
  std::int32_t m_signalPathMode;
  VYX_API::FreqSettings m_freqSettings;
  VYX_API::GainSettings m_gainSettings;
  VYX_API::HardwareInfo m_hwInfo;
  VYX_API::CalibrationBaseConstants* m_calibrationConstants;  // not owned

  // The value last written to the hardware for each path setting.
  bool m_cacheLFPath;
  std::int32_t m_cacheFilterBand;
  std::int32_t m_cacheFirstIFPath;
  std::int32_t m_cacheSecondLOSetting;
  bool m_cacheSwapIQ;
  bool m_cachePreampEnable;
  bool m_cacheInputAttenEnable;
  bool m_cacheMEAmpEnable;
  double m_cacheRFAttenSetting;  // dB; the start value 1e6 makes the first level write it
  double m_cacheIFVGASetting;
  double m_cacheLFVGASetting;

  double m_lfPathCrossover;  // Hz
  bool m_forceSettingsUpdate;
  MicrosecondClock m_lockPollClock;
};

}  // namespace VYXOrlin_API
