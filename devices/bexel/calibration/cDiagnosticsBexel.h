#pragma once
// The host-side self tests of the Bexel/Cazmir series (DiagnosticsBase): runs
// one test at a time by identifier, keeps the last result of every test,
// writes the human-readable report, holds the table of test limits (defaults,
// changes, the "EST_Limits.csv" file) and runs the power-on self test (POST).
//
// The interface library builds it with the exported constructor when it makes
// the family objects at connect, runs the POST on the connecting thread after
// the priming acquisition, forwards the EST_ exports to it and deletes it
// through the virtual destructor at disconnect.  Hardware is reached only
// through the device manager, the RF control and the IQ block consumer.
//
// The source files split the class by role: identifiers, results, report and
// POST (cDiagnosticsBexel.cpp), the limit table and its file
// (cDiagnosticsBexelLimits.cpp), the self-test acquisition
// (cDiagnosticsBexelAcquisition.cpp), the tests 0 to 10
// (cDiagnosticsBexelDigitalTests.cpp, cDiagnosticsBexelSynthTests.cpp) and
// 11 to 27 (cDiagnosticsBexelLevelTests.cpp).
//
// No lock and no thread of its own: one caller at a time.
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/DiagnosticsBase.h"

namespace DSPL {
class CWSignalAmplitudeEstimator;
}

namespace VYX_API {
class IConsumer;
class IQConsumer;
class IQConsumerInterface;
}  // namespace VYX_API

namespace VYXBexel_API {

using VYX_API::ReturnStatus;

// The whole class is exported so that tests can derive from it and answer
// chosen statuses from RunTestOperation.
class DEVICE_EXPORT cDiagnosticsBexel : public VYX_API::DiagnosticsBase {
 public:
  // Test statuses.
  static constexpr std::int32_t kTestPass = 0;
  static constexpr std::int32_t kTestFail = 1;
  static constexpr std::int32_t kTestNotApplicable = 2;

  // Identifiers 0 to 27 have names; 13, 17 and 20 belong to the other series.
  static constexpr int kTestIdCount = 28;
  static constexpr int kNameLength = 16;
  // Report and message lines: 299 characters and the terminating zero.
  static constexpr int kLineLength = 299;
  // A result line: the quiet prefix (16 + 4), the verdict and the message, cut to 329.
  static constexpr int kResultLineLength = 329;
  static constexpr int kResultTextSize = 400;

  static constexpr double kMinimumTestSignalDb = -30.0;
  static constexpr std::int32_t kAcquisitionTimeoutMs = 5000;
  // The self-test acquisition's power in dB when no data arrived.
  static constexpr double kNoDataPowerDb = -1000.0;

  // The folders of the engineering files (mapped into the engineering folder).
  static constexpr const char* kDiagnosticsFolder = "C:\\temp\\VYX_Diagnostics";
  static constexpr const char* kPostFolder = "C:\\temp\\VYX_Diagnostics\\POST";
  static constexpr const char* kLimitsFileName = "EST_Limits.csv";

  // Status codes of the folder check, the report and the limits file.
  static constexpr ReturnStatus kStatusPostFailed = 206;
  static constexpr ReturnStatus kStatusNotADirectory = 3702;
  static constexpr ReturnStatus kStatusPathMissing = 3703;
  static constexpr ReturnStatus kStatusCannotOpenLog = 3704;
  static constexpr ReturnStatus kStatusCannotOpenLimits = 3705;

  struct TestResult {
    std::int32_t status = 0;   // kTestPass, kTestFail or kTestNotApplicable
    char text[kResultTextSize] = {};  // zero-terminated, at most kResultLineLength characters
  };

  // The local time of a report: the calendar fields and the microseconds of the second.
  struct ReportTime {
    std::tm local{};
    std::int32_t microseconds = 0;
  };
  using ReportClock = std::function<ReportTime()>;

  // The interface library's constructor: iqConsumer gives both the raw
  // converter samples and the frame-descriptor check.
  cDiagnosticsBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                    VYX_API::IQConsumer& iqConsumer);
  // The same with the two roles of the IQ block consumer given apart (a
  // stand-in capture source in tests); frames: whose frame-descriptor check
  // the converter pattern test switches off.
  cDiagnosticsBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                    VYX_API::IQConsumerInterface& samples, VYX_API::IConsumer& frames);

  /*  0 */ ~cDiagnosticsBexel() override;
  /*  1 */ ReturnStatus EST_RunTest(int testId, int* result) override;
  /*  2 */ ReturnStatus EST_QueryStatus(int testId, int* status, char* text) override;
  /*  3 */ ReturnStatus EST_StartNewTestSet(const char* folder) override;
  /*  4 */ ReturnStatus EST_RunPOST(int level) override;
  /*  5 */ bool EST_GetPOSTSuccess() override { return m_postSuccess; }
  /*  6 */ double EST_readADCPower(int samples, bool* overrange) override;
  /*  7 */ void EST_SetAllDefaultLimits() override;
  /*  8 */ void EST_SetTestLimit(int testId, int index, double value) override;
  /*  9 */ void EST_GetTestLimit(int testId, int index, double* value) override;
  /* 10 */ void EST_SaveTestLimits(const char* folder) override;
  /* 11 */ ReturnStatus EST_LoadTestLimits(const char* folder) override;
  /* 12 */ const char* EST_GetTestName(int testId) override;

  // Whether the instrument's USB controller is connected.  The device
  // library sees the controller only through its calibration-block interface,
  // so the interface library, which made it, answers its IsConnected here;
  // until one is given the check is that the manager has a controller.
  using ConnectionCheck = std::function<bool()>;
  void SetConnectionCheck(ConnectionCheck check);
  // Replaces the clock of the report times (the system's local time by default).
  void SetReportClock(ReportClock clock);
  // The file EST_StartNewTestSet opened last (empty before).
  const std::string& ReportPath() const { return m_reportPath; }
  bool ReportOpen() const { return m_report != nullptr; }

  // Samples of one data frame, and the frames a flush acquisition takes.
  static constexpr std::int32_t kFrameSamples = 8178;
  static constexpr std::int32_t kFlushFrames = 100;
  // Record length of the converter pattern test: two frames.
  static constexpr std::int32_t kADCDataSamples = 16356;
  // The converter register the control test writes, and the test patterns.
  static constexpr std::uint8_t kADCTestRegister = 4;
  static constexpr unsigned kADCPatternCheckerboard = 5;
  static constexpr unsigned kADCPatternNormal = 0;
  // Lock checks of the sweeps: retries after the first attempt, and the check's time-out.
  static constexpr int kLockRetries = 5;
  static constexpr std::int32_t kLockCheckTimeoutUs = 20000;
  // Scratch-pad words of the instrument's lock wait: its time (us), time-out (us) and mask.
  static constexpr unsigned kLockWaitTimeWord = 204;
  static constexpr unsigned kLockWaitTimeoutWord = 205;
  static constexpr unsigned kLockWaitMaskWord = 206;
  static constexpr unsigned kTGLockWaitTimeoutUs = 20000;

  // The 25 identifiers a POST runs, in order.
  static constexpr int kPostTestCount = 25;
  static const int kPostTests[kPostTestCount];

 protected:
  // The test of an identifier: runs it (ending in its one RecordResult) and
  // answers its status.  An identifier without a test records status 2 with
  // the text " " and answers 2.
  virtual std::int32_t RunTestOperation(int testId);

  // The tests 0 to 10; each answers its status after its one RecordResult.
  std::int32_t EST_FPGARegTest();
  std::int32_t EST_PowerTest();
  std::int32_t EST_TempSensor();
  std::int32_t EST_GPIFData();
  std::int32_t EST_ADCControlTest();
  std::int32_t EST_ADCData();
  std::int32_t EST_RefTuning();
  std::int32_t EST_LO1Clock();
  std::int32_t EST_LO1Tuning();
  std::int32_t EST_LO2Tuning();
  std::int32_t EST_TGLOTuning();
  // LO1 (through the manager) or the TG LO tuned to frequencyHz with the
  // instrument's lock wait in the same transaction.
  void TuneLO1ForTest(double frequencyHz);
  void TuneTGLOForTest(double frequencyHz);
  // frames x 8,178 samples acquired and dropped (what the converter leaves
  // in the pipeline after a pattern change).
  void FlushAcquisition(std::int32_t frames);

  // The tests 11 to 27 (cDiagnosticsBexelLevelTests.cpp); each answers its
  // status after its one RecordResult.
  std::int32_t EST_LF_CW();
  std::int32_t EST_RF_CW();
  std::int32_t EST_Preamp();
  std::int32_t EST_RFAtten();
  std::int32_t EST_20DbAttenuator();
  std::int32_t EST_IFAtten();
  std::int32_t EST_IFVGA();
  std::int32_t EST_MFC(int testId);
  // Saves the signal path (process-wide: one set for every object) and tunes
  // to frequencyHz at reference level 0 dBm with the preamplifier and auto
  // attenuation off; below 113 MHz the 10 MHz (lowSource) or 112 MHz source
  // goes on the input.
  void SetupCWTestPath(double frequencyHz, bool lowSource);
  // Puts the saved path back, the input on the RF connector and calibration mode off.
  void RestoreTestPath();
  // True when a level is not above the minimum test-signal level.
  bool SignalTooLow(double levelDb) const;

  // One gain-step test: the fixed settings, the two settings measured in
  // turn, which reading is A (the other B) and which is checked for a too-low
  // test signal.
  struct GainStep {
    int testId = 0;
    const char* testName = "";
    std::string heading;
    std::function<void()> beforeCalibrationMode;  // may be empty
    std::function<void()> fixed;
    std::function<void()> first;
    std::function<void()> second;
    bool aIsFirst = true;
    bool tooLowOnA = true;
  };
  std::int32_t MeasureGainStep(const GainStep& step);
  // A CW source test: settings are applied in one transaction after the
  // calibration mode and the 20 dB attenuator's deselection.
  std::int32_t MeasureCWSource(int testId, const char* testName, double frequencyHz, bool lowSource,
                               const std::function<void()>& settings, const char* heading, const char* resultForm);

  // Runs a function at the end of the scope: what a test changed is put back
  // also when it ends early.
  class Restore {
   public:
    explicit Restore(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~Restore() {
      if (m_undo) m_undo();
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

   private:
    std::function<void()> m_undo;
  };

  // The report header of one test; testName: the operation's full name.
  void WriteTestHeader(const char* testName);
  // One report line (cut to 299 characters), logged under LOG_DIAG
  // (ReportError: LOG_ERROR) and written unless the quiet flag is set.
  void ReportLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The result line of a test and its stored result.
  void RecordResult(int testId, std::int32_t status, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // True unless lower <= value <= upper.
  static bool OutsideLimits(double value, double upper, double lower);

  // 0, 3702 or 3703 for a folder path.
  static ReturnStatus CheckFolder(const char* folder);
  // The time stamp of the report header: YYYY-Mon-DD HH:MM:SS[.uuuuuu].
  std::string HeaderTime() const;
  // The compact time of a report file name: YYYYMMDDTHHMMSS[.uuuuuu].
  std::string FileNameTime() const;

  VYX_API::IQConsumerInterface* m_samples;  // not owned
  VYX_API::IConsumer* m_frames;             // not owned

 private:
  void Init();
  // Now on the report clock, in the header's (compact: the file name's) form.
  std::string TimeText(bool compact) const;
  // Formats and cuts a line to kLineLength characters.
  static std::string FormatLine(const char* format, va_list args);
  void WriteReportLine(std::uint64_t logMask, const std::string& line);
  // One line into the open report (nothing while none is open).
  void WriteToReport(const std::string& line);
  void RunPostList();
  // One limit, or null for an index outside 0 to 4 (logged with who asked).
  double* LimitSlot(int testId, int index, const char* caller);
  void CloseReport();
  // One raw-sample acquisition of `samples` converter words (record length,
  // run, 5,000 ms wait, read, stop); false when no data came.
  bool AcquireRawWords(std::int32_t samples, std::vector<std::uint16_t>& words);
  // The mask of a lock-status field of the series register map (0 without a map).
  std::uint16_t LockFieldMask(int position) const;
  // The FPGA's incrementing-data field set or cleared, in a transaction of its own.
  void SetIncrementingData(bool on);
  // The sweep points start, start + step, ... up to stop (only start when the step is not positive).
  static std::vector<double> SweepPoints(double start, double stop, double step);

  double m_minimumTestSignalDb = kMinimumTestSignalDb;
  bool m_quiet = false;
  bool m_postSuccess = true;
  std::string m_reportPath;
  std::FILE* m_report = nullptr;  // owned; appended to
  std::map<std::int32_t, TestResult> m_results;
  ReportClock m_clock;
  ConnectionCheck m_connected;
  std::unique_ptr<DSPL::CWSignalAmplitudeEstimator> m_estimator;
};

}  // namespace VYXBexel_API
