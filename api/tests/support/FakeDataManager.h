#pragma once
// Stand-in device manager for tests of the device libraries: keeps flash files
// in memory (materialised under a host cache folder when a path is asked for),
// answers identity and version queries from public members, stores the
// settings and modes it is given, and records the name of every operation
// called. Object getters answer the pointers a test sets. Not thread-safe,
// except that the record of calls takes a lock, so that threads of the code
// under test (the swept controllers') may call the object getters while the
// test's thread waits; read `calls` once those threads are idle.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <condition_variable>
#include <deque>

#include "api/manager/DataManagerBase.h"
#include "api/manager/IQHeader.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/tests/support/FakeJournal.h"
#include "sigcore/infra/Cplx.h"

namespace VYX_API {
class FrameDescriptorSequencer;
}

namespace VYX_API::test {

class FakeDataManager : public DataManagerBase {
 public:
  // Host cache folder of the flash files; defaults to a private folder under
  // $VYX_PROGRAMDATA (or the system temporary folder).
  FakeDataManager();
  explicit FakeDataManager(std::filesystem::path cacheDir);
  ~FakeDataManager() override;

  // Identity.
  std::string apiVersion = "3.23.0022.0";
  std::string serialNumber = "B010101";
  std::string nomenclature = "VYXB01A";
  std::string boardSerial;  // the product-information block's third text (empty: the serial number)
  std::uint8_t firmwareMajor = 1, firmwareMinor = 2;
  std::uint8_t fpgaMajor = 3, fpgaMinor = 120;
  std::uint8_t hwVersion = 9;
  ReturnStatus identityStatus = noError;  // 3801 makes the identity reads fail
  std::int32_t deviceFamily = 1;
  double deviceTemperature = 40.0;
  double sampleGainScaling = 1.0;

  // Modes and settings.
  bool simMode = false;
  bool calibrationMode = false;
  bool running = false;
  bool dataReady = true;
  ReturnStatus runStatus = noError;
  ReturnStatus waitStatus = noError;
  std::int32_t waitTimeoutMs = -1;  // the last WaitForIQDataReady's
  // What GetIQData hands out (the block is left as given while unset), and
  // the header GetIQHeader copies.
  std::function<void(DSPL::VecCplx32& out, std::int32_t length)> iqData;
  IQHeader iqHeader;
  double centerFreq = 1.5e9;
  double referenceLevel = 0.0;
  double iqBandwidth = 40e6;
  ReturnStatus iqBandwidthStatus = noError;  // what SetIQBandwidth answers (the value is kept either way)
  std::int32_t iqRecordLength = 0;
  std::int32_t triggerMode = 0;
  double triggerPositionPercent = 50.0;
  bool inputEnable = true;
  bool preampEnable = false;
  double rfAttenuator = 0.0;
  bool autoAttenuation = true;
  std::int32_t signalPathOptimization = 0;
  bool tgEnable = false;
  // What GetVNAMinMaxFreq answers: the range (the manager's values until a
  // device library sets its own) and its status (the range is left
  // untouched when it is not 0).
  double vnaMinHz = 10e6, vnaMaxHz = 6.2e9;
  ReturnStatus vnaMinMaxStatus = noError;
  // The last tracking-generator sweep parameters set.
  double tgSweepStart = 0.0, tgSweepStop = 0.0;
  std::int32_t tgSweepPoints = 0, tgSweepMode = 0;
  // The alignment bookkeeping: with answerAlignment the three queries answer
  // 0 with these values (otherwise 9901, as the base does).
  bool answerAlignment = false;
  bool warmupDone = false, alignmentIntervalElapsed = false, temperatureDriftExceeded = false;
  std::int32_t alignmentNeeded = -1;  // the last SetAlignmentNeeded, -1 before any
  // The frequency reference source (0 internal, 1 external, 2 GNSS, 3 user).
  // A read answers referenceSourceReadStatus when that is set, the source
  // then 999 as the manager reports it; a source above 3 is refused with 302
  // as the manager refuses it, any other with referenceSourceSetStatus when
  // that is set (the source kept either way).  Every source asked for, in order.
  std::int32_t referenceSource = 0;
  ReturnStatus referenceSourceReadStatus = noError;
  ReturnStatus referenceSourceSetStatus = noError;
  std::vector<std::int32_t> referenceSourceSets;
  std::string mfcSerialNumber;

  // Objects handed out by the getters.
  cHW* hw = nullptr;
  RFControlBase* rfControl = nullptr;
  CalibrationBase* calibration = nullptr;
  IQConsumer* iqConsumer = nullptr;
  SweptConsumer* sweptConsumer = nullptr;
  cUsbDevice* usbDevice = nullptr;
  cUSBControlBase* usbController = nullptr;
  MeasurementManager* measurementManager = nullptr;
  DiagnosticsBase* diagnostics = nullptr;
  DataManagerProduct* dataManagerProduct = nullptr;
  AbstractRevisionInfo* versionInfo = nullptr;
  VNAMeas* vnaMeas = nullptr;

  // The swept-IQ hardware preparation (ApplyWithNewFrameDescriptor), as its
  // outputs are scripted per point: what it answers for one point (found by
  // its centre frequency in sweptIQPreparations, else sweptIQDefault).
  struct SweptIQPreparation {
    ReturnStatus result = noError;  // the slot's own status
    ReturnStatus status = noError;  // written through the status pointer when not 0 (3009: no LO lock)
    // The configuration the point's settings make.  A given configuration
    // with its centre frequency, IQ bandwidth, record length and alignment
    // tick is reused (changed flag cleared, left as it is), as the manager's
    // comparison finds; any other (an empty one) is changed and becomes a
    // copy of it.  Null: changed, the configuration left as given.
    std::shared_ptr<const IQMeasurementConfig> config;
    std::int32_t requiredLength = 8178;  // ADC samples
    std::int32_t preTriggerLength = 0;   // ADC samples
  };
  std::map<double, SweptIQPreparation> sweptIQPreparations;  // by centre frequency (Hz)
  SweptIQPreparation sweptIQDefault;
  // What one preparation was given and answered.
  struct SweptIQPreparationCall {
    double iqBandwidth = 0.0;
    double centerFreq = 0.0;
    std::uint16_t changeMask = 0;
    bool changedPreset = false;  // the changed flag as given
    std::int32_t recordLength = 0;
    double givenFrequency = 0.0;  // the given configuration's centre frequency (0: an empty one)
    bool changed = false;         // as answered
    std::uint16_t descriptor = 0;  // the sequencer's after the step (0 without one)
  };
  // Every preparation so far, in order (safe while callers run).
  std::vector<SweptIQPreparationCall> SweptIQPreparationCalls() const;
  // When set, each preparation runs as one step of it, hw stamping the
  // descriptors, as the manager's does.
  FrameDescriptorSequencer* sequencer = nullptr;
  // Called after each preparation, on the caller's thread, with its number
  // from 0.
  std::function<void(std::size_t)> afterSweptIQPreparation;
  // The refresh argument of every GetSampleGainScalingFactor, in order (safe
  // while callers run).
  std::vector<bool> GainScalingRefreshes() const;

  // Tuning, runs and VNA captures: the arguments of every call, in order
  // (safe while callers run), and what each answers.
  struct CenterFreqCall {
    double frequency = 0.0;  // Hz
    bool donotSwapIQ = false;
    double digitalIF = 0.0;  // Hz, -1 for the default
  };
  std::vector<CenterFreqCall> CenterFreqCalls() const;
  ReturnStatus centerFreqStatus = noError;
  std::vector<bool> RunCalls() const;  // the prepareOnly of each Run (answers runStatus)
  struct VNADataCall {
    std::vector<SweptAcquisitionConfig> acquisitions;  // copies, in order
    std::uint16_t firstPauseUs = 0;
    std::int32_t pauseUs = 0;
    std::int32_t frames = 0;
  };
  std::vector<VNADataCall> VNADataCalls() const;
  ReturnStatus vnaDataStatus = noError;
  // Called after each AcquireVNAData is recorded, on the caller's thread,
  // with the list (whose records it may take) and the frame count.
  std::function<void(VNAAcquisitionList&, std::int32_t)> onAcquireVNAData;

  // The tracking-generator and level settings (SetTgEnable, GetTgEnable,
  // SetEnableVnaMode, SetTgBridgeSelect, SetTgAttenuator, SetTgOutputLevel, SetPreampEnable,
  // SetAutoAttenuationMode, SetRFAttenuator, SetCalibrationMode,
  // SetReferenceLevel) as "Name(argument)" (flags 0/1, numbers %g; getters
  // "Name()"), in order (safe while callers run), also into journal when one
  // is set (from one thread at a time).  A setting named in settingFailures
  // answers that status (after it is recorded and applied).
  std::vector<std::string> SettingCalls() const;
  FakeJournal* journal = nullptr;
  std::map<std::string, ReturnStatus> settingFailures;

  // The VNA swept controller as the VNA engine sees it.  A scripted result
  // queue: GetVNAResult takes the front result (its fields through the
  // pointers, its status answered).  With a responder, every
  // VNAStartAcquisitions first queues responder(f) for each frequency f of
  // the request, vnaResponderSweeps times.  An empty queue answers
  // vnaEmptyStatus at once, or, with vnaWaitWhenEmpty, waits until a result
  // is pushed or the acquisitions are stopped (then 3014).  GetVNAQueueSize
  // answers vnaQueueSizeAnswer, or the queue's size while that is negative.
  struct VNAResultScript {
    ReturnStatus status = noError;
    std::uint16_t flags = 0;
    double requestedFreq = 0.0;  // Hz
    double tgFreq = 0.0;         // Hz
    DSPL::Cplx64 reflection{};
  };
  void PushVNAResult(const VNAResultScript& result);
  std::function<VNAResultScript(double)> vnaResponder;
  int vnaResponderSweeps = 1;
  ReturnStatus vnaEmptyStatus = 3014;
  bool vnaWaitWhenEmpty = false;
  std::int32_t vnaQueueSizeAnswer = -1;
  ReturnStatus vnaStartStatus = noError;
  // Hold point: waits until a GetVNAResult waits on the empty queue.
  void WaitForVNAResultWaiter();
  // Every VNAStartAcquisitions' list and integers, in order; the number of
  // GetVNAResult and VNAStopAcquisitions calls (safe while callers run).
  struct VNAStartCall {
    std::vector<double> frequencies;
    std::int32_t a = 0, b = 0, c = 0;
  };
  std::vector<VNAStartCall> VNAStartCalls() const;
  int VNAResultCalls() const;
  int VNAStopCalls() const;
  // Called (on the caller's thread) at the start of each GetVNAResult with
  // its number from 0.
  std::function<void(int)> onGetVNAResult;

  // Names of the operations called, in order (none while recordCalls is
  // cleared: a long run, as a benchmark's, would fill memory with them).
  std::vector<std::string> calls;
  bool recordCalls = true;
  std::size_t CallCount(const std::string& name) const;

  // Flash file systems (0 main, 1 the MFC module's), kept in memory.
  bool mounted[2] = {true, false};
  void PutFlashFile(std::int32_t fileSystem, const std::string& name, std::vector<std::uint8_t> bytes);
  // The file's bytes; false when the file system holds no such file.
  bool GetFlashFile(std::int32_t fileSystem, const std::string& name, std::vector<std::uint8_t>* bytes) const;
  std::vector<std::string> FlashFileNames(std::int32_t fileSystem) const;
  // Names asked of RetrievePathToFlashFile, in order.
  std::vector<std::string> flashRequests;
  // Every AddFlashFile that stored its file: the file system, the name and
  // whether it committed, in order.
  struct FlashAdd {
    std::int32_t fileSystem = 0;
    std::string name;
    bool commit = false;
  };
  std::vector<FlashAdd> flashAdds;
  const std::filesystem::path& CacheDir() const { return m_cacheDir; }

  const char* GetErrorString(ReturnStatus code) override;
  ReturnStatus GetDeviceFamily(std::int32_t* family) override;
  ReturnStatus GetWarmupStatus(bool* done) override;
  ReturnStatus GetAlignmentIntervalElapsed(bool* elapsed) override;
  ReturnStatus GetTemperatureDriftExceeded(bool* exceeded) override;
  ReturnStatus SetAlignmentNeeded(std::int32_t state) override;
  ReturnStatus SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) override;
  ReturnStatus GetCenterFreq(double* cf) override;
  ReturnStatus SetCenterFreq(double cf) override;
  ReturnStatus SetCenterFreqInternal(double cf) override;
  // The frequencies given to SetLO1FreqOnly, in order.
  std::vector<double> lo1OnlyFrequencies;
  void SetLO1FreqOnly(double lo1) override {
    Record("SetLO1FreqOnly");
    lo1OnlyFrequencies.push_back(lo1);
  }
  ReturnStatus GetReferenceLevel(double* dBm) override;
  ReturnStatus SetReferenceLevel(double dBm) override;
  ReturnStatus SetFrequencyReferenceSource(std::int32_t source) override;
  ReturnStatus GetFrequencyReferenceSource(std::int32_t* source) override;
  ReturnStatus GetADCSampleRate(double* hz) override;
  ReturnStatus SetPreampEnable(bool enable) override;
  ReturnStatus SetInputEnable(bool enable) override;
  ReturnStatus AddFlashFile(std::int32_t fileSystem, const wchar_t* hostPath, const char* name, bool commit) override;
  ReturnStatus MountFlash(std::int32_t fileSystem, bool format) override;
  ReturnStatus RetrievePathToFlashFile(std::int32_t fileSystem, wchar_t* path, std::int32_t pathSize,
                                       const char* name) override;
  double GetDeviceTemperature() override;
  ReturnStatus GetAPIVersion(char* out) override;
  ReturnStatus GetFirmwareVersion(std::uint8_t* major, std::uint8_t* minor) override;
  ReturnStatus GetFPGAVersion(std::uint8_t* major, std::uint8_t* minor) override;
  ReturnStatus GetHWVersion(std::uint8_t* version) override;
  ReturnStatus GetSerialNumber(std::string& out) override;
  // The nomenclature as the model text (and the serial number as the product
  // serial), each cut to length - 1 characters; 302 for a null buffer or a
  // length below 1; identityStatus when that is set.
  ReturnStatus GetFlashProductInfoData(char* nomenclature, char* product, char* serial, char* option,
                                       std::int32_t length) override;
  ReturnStatus GetSerialNumber(std::u16string& out) override;
  ReturnStatus GetNomenclature(std::string& out) override;
  ReturnStatus GetNomenclature(std::u16string& out) override;
  double GetSampleGainScalingFactor(bool refresh) override;
  ReturnStatus GetIQBandwidth(double* hz) override;
  ReturnStatus SetMFCSerialNumber(std::string serial) override;
  ReturnStatus SetIQBandwidth(double hz) override;
  ReturnStatus SetTriggerMode(std::int32_t mode) override;
  ReturnStatus SetTriggerPositionPercent(double percent) override;
  ReturnStatus SetIQRecordLength(std::int32_t samples) override;
  ReturnStatus Run(bool prepareOnly) override;
  ReturnStatus PrepareForRun() override;
  ReturnStatus StartFrameTransfer() override;
  ReturnStatus Stop() override;
  ReturnStatus GetIQHeader(IQHeader* header) override;
  ReturnStatus GetIQAcqInfo(IQBlkAcqInfo* info) override;
  ReturnStatus GetIQData(DSPL::VecCplx32& out, std::int32_t length) override;
  ReturnStatus WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) override;
  ReturnStatus FinishedIQData() override;
  ReturnStatus GetIFSamples(float* out, std::int32_t startIndex, std::int32_t length) override;
  ReturnStatus WaitForVNADataReady(std::int32_t timeoutMs, bool* ready) override;
  ReturnStatus GetInputEnable(bool* enabled) override;
  ReturnStatus GetPreampEnable(bool* enabled) override;
  ReturnStatus GetAttenuatorStepSize(float* dB) override;
  ReturnStatus GetRFAttenuator(double* dB) override;
  ReturnStatus SetRFAttenuator(double dB) override;
  ReturnStatus GetAutoAttenuationMode(bool* on) override;
  ReturnStatus SetAutoAttenuationMode(bool on) override;
  ReturnStatus GetSignalPathOptimizationMode(std::int32_t* mode) override;
  ReturnStatus SetSignalPathOptimizationMode(std::int32_t mode) override;
  ReturnStatus GetOverTemperatureStatus(bool* over) override;
  ReturnStatus GetTgBridgeEnable(bool* on) override;
  ReturnStatus SetTgBridgeEnable(bool on) override;
  ReturnStatus SetTgBridgeSelect(std::int32_t path) override;
  ReturnStatus GetTgBridgeSelect(std::int32_t* path) override;
  ReturnStatus SetTgAttenuator(double dB) override;
  ReturnStatus GetTgAttenuator(double* dB) override;
  ReturnStatus GetTgEnable(bool* on) override;
  ReturnStatus SetTgEnable(bool on) override;
  ReturnStatus GetTgOutputLevel(double* dBm) override;
  ReturnStatus SetTgOutputLevel(double dBm) override;
  ReturnStatus SetTgOutputLevelInternal(double dBm) override;
  ReturnStatus GetTgFreq(double* hz) override;
  ReturnStatus SetTgFreq(double hz) override;
  ReturnStatus SetTgSweepParams(double start, double stop, std::int32_t points, std::int32_t dwellMs) override;
  ReturnStatus TgSweepRun() override;
  ReturnStatus TgSweepStop() override;
  ReturnStatus SweptIQSetConfig(bool enable, SweptIQClientConfig* config) override;
  ReturnStatus ApplyWithNewFrameDescriptor(double* iqBandwidth, double* centerFreq, std::uint16_t* changeMask, ReturnStatus* status, bool* changed, IQMeasurementConfig* config, std::int32_t* recordLength, std::int32_t* requiredLength, std::int32_t* preTriggerLength) override;
  ReturnStatus SweptIQStartAcquisitions(SweptIQAcquisitionList& acquisitions, std::int32_t index) override;
  ReturnStatus GetSweptIQQueueSize(std::int32_t* size) override;
  ReturnStatus SweptIQStop() override;
  ReturnStatus SweptIQGetResult(std::int32_t timeoutMs) override;
  ReturnStatus SetSweptIQMode(std::int32_t mode) override;
  ReturnStatus GetSweptIQMode(std::int32_t* mode) override;
  ReturnStatus SetEnableVnaMode(bool on) override;
  ReturnStatus GetEnableVnaMode(bool* on) override;
  ReturnStatus TuneVNAPoint(double hz, std::int32_t value) override;
  ReturnStatus AcquireVNAData(VNAAcquisitionList& acquisitions, std::uint16_t firstPauseUs, std::int32_t pauseUs, std::int32_t acquisitionId) override;
  ReturnStatus VNAStartAcquisitions(const VNARequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
  ReturnStatus VNAStopAcquisitions() override;
  ReturnStatus GetVNAResult(std::uint16_t* flags, double* requestedFreq, double* tgFreq, DSPL::Cplx64* reflection) override;
  ReturnStatus GetVNAQueueSize(std::int32_t* size) override;
  ReturnStatus GetVNAMinMaxFreq(double* minHz, double* maxHz) override;
  ReturnStatus GetVNAFreqResolution(double* hz) override;
  ReturnStatus SetTgOption(bool on) override;
  ReturnStatus GetTgOption(bool* on) override;
  bool GetSimMode() override;
  ReturnStatus ResetCachedValues(double cf, double refLevel) override;
  void SetCalibrationMode(bool on) override;
  bool GetCalibrationMode() override;
  ReturnStatus GetFileFormatVersion(std::int32_t* version) override;
  cHW* GetHW() override;
  cHW* GetHW() const override;
  RFControlBase* GetRFControl() & override;
  RFControlBase* GetRFControl() const& override;
  RFControlBase* GetRFControl() && override;
  RFControlBase* GetRFControl() const&& override;
  CalibrationBase* GetCalibration() override;
  CalibrationBase* GetCalibration() const override;
  IQConsumer* GetIQConsumer() override;
  SweptConsumer* GetSweptConsumer() override;
  cUsbDevice* GetUsbDevice() override;
  cUSBControlBase* GetUSBController() override;
  MeasurementManager* GetMeasurementManager() override;
  DiagnosticsBase* GetDiagnostics() override;
  DataManagerProduct* GetDataManagerProduct() override;
  AbstractRevisionInfo* GetVersionInfo() override;
  VNAMeas* GetVNAMeas() override;
  VNAMeas* GetVNAMeas() const override;

 private:
  void Record(const char* name) {
    if (!recordCalls) return;
    std::lock_guard<std::mutex> lock(m_callsLock);
    calls.emplace_back(name);
  }
  static bool ValidFileSystem(std::int32_t fs) { return fs == 0 || fs == 1; }
  // Records a setting call; its scripted failure or 0.
  ReturnStatus RecordSetting(const char* name, const std::string& argument);

  mutable std::mutex m_callsLock;
  std::vector<SweptIQPreparationCall> m_sweptIQCalls;  // under m_callsLock
  std::vector<bool> m_gainScalingRefreshes;            // under m_callsLock
  std::vector<CenterFreqCall> m_centerFreqCalls;       // under m_callsLock
  std::vector<bool> m_runCalls;                        // under m_callsLock
  std::vector<VNADataCall> m_vnaDataCalls;             // under m_callsLock
  std::vector<std::string> m_settingCalls;             // under m_callsLock
  std::deque<VNAResultScript> m_vnaResults;            // under m_callsLock
  std::vector<VNAStartCall> m_vnaStartCalls;           // under m_callsLock
  int m_vnaResultCalls = 0, m_vnaStopCalls = 0;        // under m_callsLock
  int m_vnaResultWaiters = 0;                          // under m_callsLock
  std::uint64_t m_vnaStopGeneration = 0;               // under m_callsLock
  std::condition_variable m_vnaChanged;                // with m_callsLock
  std::filesystem::path m_cacheDir;
  bool m_ownsCacheDir = false;
  std::map<std::pair<std::int32_t, std::string>, std::vector<std::uint8_t>> m_files;
};

}  // namespace VYX_API::test
