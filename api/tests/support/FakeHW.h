#pragma once
// Stand-in hardware model for tests of the interface library's users of cHW:
// the live records are public members, tunes and level changes are stored and
// recorded, lock checks answer a settable flag (or a list of answers), path
// delays are settable, and the frame descriptor is recorded and written
// through RF control (as the device libraries do).  As the device libraries
// do, a tune writes the centre frequency into scratch-pad double 4 (the
// instrument places its RF signals from it) and the digital IF is 28 MHz.
// The band and frequency-grid tables are kept (copied in, reported as they
// are), and, as the device libraries do, a tune ends and a level change
// starts with the hardware configuration file's Reload.
// Not thread-safe.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/tests/support/FakeJournal.h"
#include "devices/common/cHW.h"

namespace VYX_API::test {

class FakeHW : public cHW {
 public:
  FakeHW(DataManagerBase& manager, RFControlBase* rfControl);

  FreqSettings freqSettings{};
  GainSettings gainSettings{};
  HardwareInfo hardwareInfo{};
  LevelConstants levelConstants{};
  InstrumentLimits limits{};
  RFControlBase* rfControl;
  CalibrationBaseConstants* calibrationConstants = nullptr;
  bool lo1Locked = true;
  // Answers of the next LO1 lock checks, front first; lo1Locked once empty.
  std::vector<bool> lo1LockAnswers;
  // Seconds.
  double pathDelayWithOffset = 0.0;
  double pathDelayCorrected = 0.0;
  double triggerPathDelay = 0.0;
  ReturnStatus tuneStatus = noError;
  // Every centre-frequency tune: its frequency and the thread that made it
  // (read them once the tuning thread is joined), and their number, which
  // another thread may watch while tunes go on.
  std::vector<double> centreTunes;
  std::vector<std::thread::id> centreTuneThreads;
  std::atomic<int> centreTuneCount{0};
  // Scratch-pad double that a tune writes the centre frequency to.
  static constexpr unsigned kCentreFrequencyMailbox = 4;
  static constexpr double kDigitalIFHz = 28e6;
  bool preampEnable = false;
  bool forceSettingsUpdate = false;
  // Tunes and level settings made while the forced update was on.
  int forcedWrites = 0;
  // The front-end switches (dB for the attenuator).
  double rfAttenuator = 0.0;
  double rfAttenuatorSetting = 0.0;
  float attenuatorStepSize = 1.0f;
  bool autoAttenuation = true;
  std::int32_t optimizationMode = 0;
  bool narrowFilter = false;
  std::uint8_t loRfOutput = 0;
  std::vector<std::uint16_t> frameDescriptors;
  std::vector<std::string> calls;
  std::vector<BandRecord> bandTable;
  std::int32_t signalPathMode = 0;  // the last SetSignalPathMode
  std::vector<FreqGridRecord> freqGridTable;
  // Reload answers of the configuration file, in call order.
  std::vector<bool> configReloads;
  // The sweep-tuning mode (on after construction, as the hardware models
  // start) and every mode it was given, in order.
  bool sweepTuningMode = true;
  std::vector<bool> sweepTuningModes;

  // The tracking generator's frequency step (Hz) that GetTgFreqResolution
  // answers and RoundToTgFreqResolution rounds to (0: none, as the base; the
  // rounding then answers -1, as the base does).
  double tgFreqResolution = 0.0;
  double GetTgFreqResolution() override { return tgFreqResolution; }
  // The nearest multiple of the step (halves upwards).
  double RoundToTgFreqResolution(double hz) override;

  // The tracking generator: the settings GetTgSettings points at, what
  // GetTgFreq answers, and GetVNAIFBandwidth's answer (true with
  // vnaIFBandwidthHz when vnaIFBandwidthKnown) with every offset it was asked
  // about, in order.
  TgSettings tgSettings{};
  // The last tracking-generator output level set (dBm).
  double tgOutputLevel = 0.0;
  double tgFreq = 0.0;  // Hz
  ReturnStatus tgFreqStatus = noError;
  bool vnaIFBandwidthKnown = false;
  double vnaIFBandwidthHz = 0.0;
  std::vector<double> vnaIFBandwidthOffsets;
  const TgSettings* GetTgSettings() override { return &tgSettings; }
  ReturnStatus GetTgFreq(double* out) override {
    if (out != nullptr) *out = tgFreq;
    return tgFreqStatus;
  }
  bool GetVNAIFBandwidth(double offsetHz, double* out) override {
    vnaIFBandwidthOffsets.push_back(offsetHz);
    if (!vnaIFBandwidthKnown) {
      if (out != nullptr) *out = -1.0;
      return false;
    }
    if (out != nullptr) *out = vnaIFBandwidthHz;
    return true;
  }

  // GetVNAFreqList answers vnaFreqList (the list it was asked for when
  // vnaFreqListEchoes) with vnaFreqListStatus and keeps the list it was
  // asked for in vnaFreqListRequest.
  std::vector<double> vnaFreqList;
  bool vnaFreqListEchoes = false;
  ReturnStatus vnaFreqListStatus = noError;
  std::vector<double> vnaFreqListRequest;
  ReturnStatus GetVNAFreqList(std::int32_t count, double* freqs, DSPL::VecReal64& out) override;

  // The recording tracking generator (installed when hardwareInfo.TgPresent):
  // the enable, level, bridge and attenuator are stored as given (the level
  // in tgSettings.OutputLevel, the bridge path in tgSettings.BridgePath);
  // every tune's frequency is kept in tgTunes and becomes tgFreq; a lock
  // check answers tgLockAnswers front first, then, with tgLockFromWire, the
  // instrument's answer to the last lock wait (RF control's
  // GetLastLockWaitResult), else tgLocked.  Each bridge sequence is kept
  // and, as the device library does, selects the path through RF control.
  bool tgBridgeEnable = false;
  double tgAttenuator = 0.0;  // dB
  bool tgLevelCorrection = false;
  ReturnStatus tgTuneStatus = noError;
  std::vector<double> tgTunes;
  bool tgLocked = true;
  bool tgLockFromWire = false;
  std::vector<bool> tgLockAnswers;
  int tgLockChecks = 0;
  std::vector<std::int32_t> tgBridgeSequences;
  std::vector<std::pair<double, std::int32_t>> tgSweepPoints;
  ReturnStatus SetTgEnable(bool on) override;
  bool GetTgEnable() override { return tgSettings.Enabled; }
  ReturnStatus SetTgOutputLevel(double dBm) override;
  ReturnStatus SetTgOutputLevelInternal(double dBm) override;
  ReturnStatus GetTgOutputLevel(double* out) override;
  ReturnStatus SetTgFreq(double hz) override;
  ReturnStatus CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec) override;
  ReturnStatus GetTgAttenuator(double* out) override;
  ReturnStatus SetTgAttenuator(double dB) override;
  ReturnStatus GetTgBridgeEnable(bool* out) override;
  ReturnStatus SetTgBridgeEnable(bool on) override;
  ReturnStatus SetTgBridgeSelect(TgBridgePath path) override;
  ReturnStatus GetTgBridgeSelect(TgBridgePath* out) override;
  void SetTgLevelCorrectionEnable(bool on) override { tgLevelCorrection = on; }
  bool GetTgLevelCorrectionEnable() override { return tgLevelCorrection; }
  ReturnStatus SetTgBridgeSequence(TgBridgePath path) override;
  ReturnStatus SetTgSweepPoint(double hz, TgBridgePath path) override;

  // What GetGNSSInstalled answers.
  bool gnssInstalled = false;
  bool GetGNSSInstalled() override { return gnssInstalled; }
  ReturnStatus Initialize() override;
  ReturnStatus LoadCalibrationOverrides() override;
  void SetCalibrationConstants(CalibrationBaseConstants* constants) override;
  void GetInstrumentLimits(InstrumentLimits* out) override;
  ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override;
  ReturnStatus CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) override;
  ReturnStatus SetReferenceLevel(double dBm) override;
  ReturnStatus GetCenterFreq(double* out) override;
  ReturnStatus GetTunedCenterFreq(double* out) override;
  double GetTuningOffset() override { return freqSettings.TuningOffset; }
  double GetDigitalIFFreq() override { return freqSettings.DigitalIFFreq; }
  bool GetLFPathSelected() override { return freqSettings.LFPath; }
  void GetFreqGridTable(std::int32_t* count, FreqGridRecord** table) override;
  void GetBandTable(std::int32_t* count, BandRecord** table) override;
  // The start and stop of the band of bandTable holding hz (a band holds
  // its stop, not its start, except the first); outputs untouched when none does.
  void GetBandRange(double hz, double* start, double* stop) override;
  void SetFreqGridTable(const FreqGridRecord* table, std::int32_t count) override;
  void SetBandTable(const BandRecord* table, std::int32_t count) override;
  void SetSignalPathMode(std::int32_t mode) override;
  void SetFrameDescriptor(std::uint16_t descriptor) override;
  void SetLoRfOutput(std::uint8_t value) override { loRfOutput = value; }
  std::uint8_t GetLoRfOutput() override { return loRfOutput; }
  void SetSweepTuningMode(bool on) override {
    sweepTuningMode = on;
    sweepTuningModes.push_back(on);
  }
  bool GetSweepTuningMode() override { return sweepTuningMode; }
  bool GetPreampEnable() override { return preampEnable; }
  void SetPreampEnable(bool on) override;
  void SetForceSettingsUpdate(bool force) override { forceSettingsUpdate = force; }
  bool GetNarrowFilterSelect() override { return narrowFilter; }
  // Also recorded, as "SetNarrowFilterSelect(0/1)", in journal when set.
  void SetNarrowFilterSelect(bool on) override;
  FakeJournal* journal = nullptr;

  // The VNA level records of GetTgLevelLimits: levels 0 and 1 (302 for any
  // other), answered with tgLevelLimitsStatus.
  TgLevelLimits tgLevelLimits[2] = {{-20.0, -10.0, true, -10.0, false}, {-44.0, -30.0, false, 0.0, false}};
  ReturnStatus tgLevelLimitsStatus = noError;
  ReturnStatus GetTgLevelLimits(std::int32_t level, TgLevelLimits* out) override;

  // GetVNAFreqBandRange answers vnaBandRange (rows of lower and upper band
  // edges, Hz) with vnaBandRangeStatus; so does ValidateVNAFreqBandRange,
  // the band table without a frequency list, as the device library's.
  std::vector<std::pair<double, double>> vnaBandRange;
  ReturnStatus vnaBandRangeStatus = noError;
  ReturnStatus GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs) override;
  ReturnStatus ValidateVNAFreqBandRange(DSPL::MatReal64& out) override;
  float GetAttenuatorStepSize() override { return attenuatorStepSize; }
  double GetRFAttenuator() override { return rfAttenuator; }
  double GetRFAttenuatorSetting() override { return rfAttenuatorSetting; }
  void SetRFAttenuator(double dB) override;
  bool GetAutoAttenuationMode() override { return autoAttenuation; }
  void SetAutoAttenuationMode(bool on) override;
  std::int32_t GetSignalPathOptimizationMode() override { return optimizationMode; }
  void SetSignalPathOptimizationMode(std::int32_t mode) override;
  RFControlBase* GetRFControl() override { return rfControl; }
  const FreqSettings* GetHWSettings() override { return &freqSettings; }
  const GainSettings* GetGainSettings() override { return &gainSettings; }
  LevelConstants* GetLevelConstants(LevelConstants* out) override;
  const HardwareInfo* GetHardwareInfo() override { return &hardwareInfo; }
  bool Is3GHzBoard() override { return hardwareInfo.Is3GHzBoard; }
  bool GetTgInstalled() override { return hardwareInfo.TgPresent; }
  bool GetMFCInstalled() override { return hardwareInfo.MfcPresent; }
  bool IsMFC18GHzModule() override { return hardwareInfo.Mfc18GHzModule; }
  double GetPathDelayWithOffset(const FreqSettings*) override { return pathDelayWithOffset; }
  double GetPathDelayCorrected(const FreqSettings*) override { return pathDelayCorrected; }
  double GetTriggerPathDelay(const FreqSettings*) override { return triggerPathDelay; }

 private:
  void ReloadConfigFile();
};

}  // namespace VYX_API::test
