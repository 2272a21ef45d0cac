#pragma once
// The host-side self tests of the Orlin series (DiagnosticsBase): twelve
// tests with fixed pass rules, run one at a time by identifier; the last
// result of every test is kept, and each run appends one line to the report
// file "diagnostic_<serial>.txt" in the process's current folder.  There is
// no limit table, no POST and no connection check: a test that cannot reach
// the hardware fails with its text.
//
// The interface library builds it with the exported constructor when it makes
// the Orlin family objects (also for playback), forwards the EST_ exports to
// it and deletes it through the virtual destructor.  Hardware is reached only
// through the device manager, the RF control and the IQ block consumer.
//
// The source files split the class by role: identifiers, results, report and
// the self-test acquisition (cDiagnosticsOrlin.cpp), the supply, sensor,
// converter and synthesizer tests (cDiagnosticsOrlinChipTests.cpp) and the
// level tests (cDiagnosticsOrlinLevelTests.cpp).
//
// No lock and no thread of its own: one caller at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/DiagnosticsBase.h"

namespace VYX_API {
class IConsumer;
class iLO;
class IQConsumer;
class IQConsumerInterface;
}  // namespace VYX_API

namespace VYXOrlin_API {

using VYX_API::ReturnStatus;

// The last result of one test.
struct OrlinTestResult {
  std::int32_t status = 0;  // 0 pass, 1 fail, 2 not applicable
  std::string text;         // the test's own text (the report's details not included)
};

// The whole class is exported so that tests can derive from it.
class DEVICE_EXPORT cDiagnosticsOrlin : public VYX_API::DiagnosticsBase {
 public:
  static constexpr std::int32_t kTestPass = 0;
  static constexpr std::int32_t kTestFail = 1;
  static constexpr std::int32_t kTestNotApplicable = 2;

  static constexpr int kNameLength = 16;
  // EST_QueryStatus copies at most this many characters and the terminating zero.
  static constexpr int kQueryTextLength = 299;
  // The report's details of a level test are cut to this many characters.
  static constexpr int kDetailsLength = 99;
  static constexpr const char* kNotImplementedText = "Not Implemented";
  // EST_StartNewTestSet, EST_RunPOST and EST_LoadTestLimits: "Not Implemented".
  static constexpr ReturnStatus kNotImplemented = -1;

  // The self-test acquisition: the pause after the run starts, the wait for
  // its data, and the power answered when none came (dB).
  static constexpr unsigned kAcquisitionSettleMs = 200;
  static constexpr std::int32_t kAcquisitionTimeoutMs = 10000;
  static constexpr double kNoDataPowerDb = -1000.0;
  // Scale of the raw converter words the power is measured on (full scale 1).
  static constexpr float kRawWordScale = 1.0f / 32767.0f;

  // The report file: prefix + the instrument's serial number + suffix, in the
  // process's current folder.
  static constexpr const char* kReportPrefix = "diagnostic_";
  static constexpr const char* kReportSuffix = ".txt";

  // The interface library's constructor: iqConsumer gives both the raw
  // converter samples and the frame-descriptor check.
  cDiagnosticsOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                    VYX_API::IQConsumer& iqConsumer);
  // The same with the two roles of the IQ block consumer given apart (a
  // stand-in capture source in tests); frames: whose frame-descriptor check
  // the converter pattern test switches off.
  cDiagnosticsOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                    VYX_API::IQConsumerInterface& samples, VYX_API::IConsumer& frames);

  /*  0 */ ~cDiagnosticsOrlin() override;
  /*  1 */ ReturnStatus EST_RunTest(int testId, int* result) override;
  /*  2 */ ReturnStatus EST_QueryStatus(int testId, int* status, char* text) override;
  /*  3 */ ReturnStatus EST_StartNewTestSet(const char* folder) override;
  /*  4 */ ReturnStatus EST_RunPOST(int level) override;
  /*  5 */ bool EST_GetPOSTSuccess() override { return true; }
  /*  6 */ double EST_readADCPower(int samples, bool* overrange) override;
  /*  7 */ void EST_SetAllDefaultLimits() override {}
  /*  8 */ void EST_SetTestLimit(int, int, double) override {}
  /*  9 */ void EST_GetTestLimit(int, int, double*) override {}
  /* 10 */ void EST_SaveTestLimits(const char*) override {}
  /* 11 */ ReturnStatus EST_LoadTestLimits(const char* folder) override;
  /* 12 */ const char* EST_GetTestName(int testId) override;

  // The report file's name for the instrument's serial number now; empty
  // when the serial holds anything but letters, digits, '.', '_' and '-'.
  std::string ReportFileName() const;
  // Replaces the host-side pause of the self-test acquisition (a real sleep
  // by default); milliseconds.
  using Sleep = std::function<void(unsigned)>;
  void SetSleep(Sleep sleep);

  // Record lengths: the converter pattern test's flush (10 frames) and
  // capture (2 frames), and every level measurement.
  static constexpr std::int32_t kFrameSamples = 8178;
  static constexpr std::int32_t kPatternFlushSamples = 81780;
  static constexpr std::int32_t kPatternSamples = 16356;
  static constexpr std::int32_t kLevelSamples = 81780;

 protected:
  // The test of an identifier: builds its text in `text`, writes its status
  // and text to the report and answers the status; an identifier without a
  // test answers 2 with "Not Implemented" and writes nothing.  Virtual so
  // that tests can answer chosen texts.
  virtual std::int32_t RunTestOperation(int testId, std::ostringstream& text);

  std::int32_t EST_SupplyVoltage(std::ostringstream& text);
  std::int32_t EST_TempSensor(std::ostringstream& text);
  std::int32_t EST_SPI(std::ostringstream& text);
  std::int32_t EST_ADCData(std::ostringstream& text);
  std::int32_t EST_LO1Tuning(std::ostringstream& text);
  std::int32_t EST_LO2Tuning(std::ostringstream& text);
  // Each point: the synthesizer powered down, parked, powered up, tuned and
  // its lock read after 10 ms; lo1: LO1 (else LO2).
  std::int32_t LockSweep(std::ostringstream& text, VYX_API::iLO* lo, const std::vector<double>& points, bool lo1);
  // Tests 13, 14, 15 and 17: one switchable element measured in its two states.
  std::int32_t EST_ElementStep(int testId, std::ostringstream& text);
  // Tests 19 and 20: the IF or LF gain chip at its low and high gain.
  std::int32_t EST_VGAStep(int testId, std::ostringstream& text);

  // The report: each write opens the file for appending, writes and closes it.
  // ", Status: PASS, " (0), "FAIL" (1) or "NA" (any other).
  void WriteStatus(std::int32_t status);
  void WriteText(const std::string& text);
  void EndLine();

  VYX_API::IQConsumerInterface* m_samples;  // not owned
  VYX_API::IConsumer* m_frames;             // not owned

 private:
  // The level tests' shared settings: the noise source, the 20 dB
  // attenuator, the RF attenuator at 0 dB, the mid-engine amplifier and the
  // preamplifier on.
  void SetLevelTestPath();
  void SetNoiseSource(bool on);
  // One level measurement after the centre frequency is set again.
  double MeasureAt(double centreHz);
  // `count` raw converter words of one acquisition of that record length,
  // read after the run's data came (false: it did not within the wait).
  bool AcquireWords(std::int32_t count, std::vector<std::int16_t>& words);
  void AppendToReport(const std::string& text);

  std::map<std::int32_t, OrlinTestResult> m_results;
  Sleep m_sleep;
  // A serial refused as a file name is logged once per object.
  mutable bool m_refusedSerialLogged = false;
};

}  // namespace VYXOrlin_API
