/*
 * Runs the Orlin self-tests by number, keeps each test's last status and text in memory, and
 * appends verdicts and text to a report file in the current folder. EST_RunTest dispatches to the
 * test, ends the report line and stores the outcome, which EST_QueryStatus later reads back. The
 * report is opened and closed again for each piece of text, under a name built from the
 * instrument's serial number. Two helpers supply converter data: AcquireWords returns the single
 * words and EST_readADCPower a level, both by starting a run through the data manager and reading
 * the samples from the consumer.
 */
#include "devices/orlin/cDiagnosticsOrlin.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/IConsumer.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/SafeFs.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXOrlin_API {

using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The names of the Orlin tests (16 characters, space-padded); every other
// identifier is kOrlinDiagNoName.
struct OrlinDiagName {
  int testId;
  const char* name;
};
// The numbers have gaps, so the table is searched by testId and not indexed. A test added here
// also needs its case in RunTestOperation.
constexpr OrlinDiagName kOrlinDiagNames[] = {
    {1, "Supply Voltage  "}, {2, "Temp. Sensor    "},  {4, "SPI             "}, {5, "ADC Data        "},
    {8, "LO1 Tuning      "}, {9, "LO2 Tuning      "},  {13, "Noise Source    "}, {14, "Preamp          "},
    {15, "RF Attenuator   "}, {17, "ME Amp          "}, {19, "IF VGA          "}, {20, "LF VGA          "}};
constexpr const char* kOrlinDiagNoName = "NA              ";

void OrlinDiagRealSleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Plain ASCII only, so an accepted character fits a char without loss, and neither '/' nor a space
// can enter the report name.
bool OrlinDiagFileNameCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' ||
         c == u'_' || c == u'-';
}

}  // namespace

// The one IQConsumer serves both roles, as source of samples and as frame consumer; the other
// constructor takes the two separately. Both are kept as pointers, so they must outlive this
// object.
cDiagnosticsOrlin::cDiagnosticsOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::IQConsumer& iqConsumer)
    : DiagnosticsBase(manager, rfControl), m_samples(&iqConsumer), m_frames(&iqConsumer), m_sleep(OrlinDiagRealSleep) {}

cDiagnosticsOrlin::cDiagnosticsOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::IQConsumerInterface& samples, VYX_API::IConsumer& frames)
    : DiagnosticsBase(manager, rfControl), m_samples(&samples), m_frames(&frames), m_sleep(OrlinDiagRealSleep) {}

cDiagnosticsOrlin::~cDiagnosticsOrlin() = default;

// An empty function restores the real sleep, so m_sleep can be called without a check.
void cDiagnosticsOrlin::SetSleep(Sleep sleep) { m_sleep = sleep ? std::move(sleep) : Sleep(OrlinDiagRealSleep); }

// ------------------------------------------------------------ identifiers and results

const char* cDiagnosticsOrlin::EST_GetTestName(int testId) {
  for (const OrlinDiagName& entry : kOrlinDiagNames) {
    if (entry.testId == testId) return entry.name;
  }
  return kOrlinDiagNoName;
}

ReturnStatus cDiagnosticsOrlin::EST_RunTest(int testId, int* result) {
  if (result == nullptr) return errorParameter;
  // The test writes its text into this stream, which becomes the stored text that EST_QueryStatus
  // returns.
  std::ostringstream text;
  const std::int32_t status = RunTestOperation(testId, text);
  // Tests leave their report line open; it is ended here once, whatever the outcome.
  EndLine();
  // Running a test again overwrites its earlier result, as there is one entry per testId.
  OrlinTestResult& stored = m_results[testId];
  stored.status = status;
  stored.text = text.str();
  *result = status;
  // Only a failed test is an error. One that does not apply, such as an unknown number, returns
  // noError, and *result tells it from a pass.
  return status == kTestFail ? errorFailed : noError;
}

std::int32_t cDiagnosticsOrlin::RunTestOperation(int testId, std::ostringstream& text) {
  switch (testId) {
    case 1: return EST_SupplyVoltage(text);
    case 2: return EST_TempSensor(text);
    case 4: return EST_SPI(text);
    case 5: return EST_ADCData(text);
    case 8: return EST_LO1Tuning(text);
    case 9: return EST_LO2Tuning(text);
    // These four share one routine, which is given testId to tell them apart, as do the two VGA
    // tests below.
    case 13:
    case 14:
    case 15:
    case 17: return EST_ElementStep(testId, text);
    case 19:
    case 20: return EST_VGAStep(testId, text);
    default: break;
  }
  text << kNotImplementedText;
  return kTestNotApplicable;
}

ReturnStatus cDiagnosticsOrlin::EST_QueryStatus(int testId, int* status, char* text) {
  if (status == nullptr || text == nullptr) return errorParameter;
  const auto found = m_results.find(testId);
  // A test that has not run answers with pass and an empty text, so the status alone does not show
  // that it ran.
  if (found == m_results.end()) {
    *status = kTestPass;
    text[0] = '\0';
    return noError;
  }
  *status = found->second.status;
  // The caller's buffer must hold kQueryTextLength + 1 characters: longer texts are cut to
  // kQueryTextLength, and the terminator follows.
  const std::size_t n = std::min<std::size_t>(found->second.text.size(), kQueryTextLength);
  std::memcpy(text, found->second.text.data(), n);
  text[n] = '\0';
  return noError;
}

ReturnStatus cDiagnosticsOrlin::EST_StartNewTestSet(const char*) { return kNotImplemented; }

ReturnStatus cDiagnosticsOrlin::EST_RunPOST(int) { return kNotImplemented; }

ReturnStatus cDiagnosticsOrlin::EST_LoadTestLimits(const char*) { return kNotImplemented; }

// ------------------------------------------------------------ report file

std::string cDiagnosticsOrlin::ReportFileName() const {
  // The serial is read anew for each append, so the name follows the connected instrument. An
  // empty result means that nothing may be written.
  std::u16string serial;
  m_manager->GetSerialNumber(serial);
  std::string name = kReportPrefix;
  for (const char16_t c : serial) {
    // The serial comes from the instrument: a separator or anything else
    // outside the plain set would name another place than the current folder.
    if (!OrlinDiagFileNameCharacter(c)) {
      // Logged once per object, since each piece of report text comes through here and would
      // repeat the message.
      if (!m_refusedSerialLogged) {
        VYX_API::LogIfSet(VYX_API::LOG_ERROR,
                          "cDiagnosticsOrlin: the serial number is no file name, the self-test report is not written");
        m_refusedSerialLogged = true;
      }
      return std::string();
    }
    name.push_back(static_cast<char>(c));
  }
  return name + kReportSuffix;
}

void cDiagnosticsOrlin::AppendToReport(const std::string& text) {
  const std::string name = ReportFileName();
  if (name.empty()) return;
  // The folder is opened first because openBelow resolves the name relative to this descriptor.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  int fd = -1;
  // Appended to, created 0600, never through a link at its name; a file
  // that cannot be opened loses the line.
  if (vyx::os::openBelow(folder, name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, false, fd) == 0) {
    vyx::os::writeAll(fd, text.data(), text.size());
    ::close(fd);
  }
  ::close(folder);
}

void cDiagnosticsOrlin::WriteStatus(std::int32_t status) {
  // Any status other than pass and fail is reported as NA.
  const char* verdict = status == kTestPass ? "PASS" : status == kTestFail ? "FAIL" : "NA";
  AppendToReport(std::string(", Status: ") + verdict + ", ");
}

void cDiagnosticsOrlin::WriteText(const std::string& text) { AppendToReport(text); }

void cDiagnosticsOrlin::EndLine() { AppendToReport("\n"); }

// ------------------------------------------------------------ self-test acquisition

bool cDiagnosticsOrlin::AcquireWords(std::int32_t count, std::vector<std::int16_t>& words) {
  // Cleared first, so a timeout or a failed read leaves the caller an empty vector, not words from
  // an earlier acquisition.
  words.clear();
  m_manager->SetIQRecordLength(count);
  m_manager->Run(false);
  // Starts as false, so a wait that ends without setting it counts as no data.
  bool ready = false;
  m_manager->WaitForIQDataReady(kAcquisitionTimeoutMs, &ready);
  if (!ready) return false;
  DSPL::VecReal32 raw;
  raw.Resize(count);
  if (m_samples->GetADCSamples(raw, count, 1.0f, nullptr) != noError) return false;
  // The consumer may resize raw, so the count is limited to what is there, and words can come out
  // shorter than requested. The samples are rounded, not truncated: 1023.9999 becomes 1024.
  const int n = std::min(raw.GetSize(), count);
  words.resize(static_cast<std::size_t>(n));
  // Scale 1: each sample is a converter word.
  for (int i = 0; i < n; ++i) words[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(raw[i]));
  return true;
}

// Returns kNoDataPowerDb in place of a level when no samples arrive, so callers have to treat that
// value as a failed acquisition.
double cDiagnosticsOrlin::EST_readADCPower(int samples, bool* overrange) {
  if (overrange != nullptr) *overrange = false;
  m_manager->SetIQRecordLength(samples);
  m_manager->Run(false);
  // Goes through the replaceable sleep, so a substitute set by SetSleep removes this delay.
  m_sleep(kAcquisitionSettleMs);
  bool ready = false;
  m_manager->WaitForIQDataReady(kAcquisitionTimeoutMs, &ready);
  // An acquisition that did not complete has no power: the consumer may
  // still hold an earlier one, which must not pass for this one.
  DSPL::VecReal32 raw;
  bool haveSamples = false;
  // A count of zero or less skips the read and ends in the no-data result.
  if (ready && samples > 0) {
    raw.Resize(samples);
    haveSamples = m_samples->GetADCSamples(raw, samples, kRawWordScale, nullptr) == noError;
  }
  // Stopped before the result is examined, so the run ends on the no-data path too.
  m_manager->Stop();
  if (!haveSamples) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_readADCPower(), no data within %d ms, returning power=%1.0f",
                      kAcquisitionTimeoutMs, kNoDataPowerDb);
    return kNoDataPowerDb;
  }
  // Preset to the no-data value, which remains the result if GetADCPower writes nothing.
  double power = kNoDataPowerDb;
  m_samples->GetADCPower(&power, raw);
  VYX_API::LogIfSet(VYX_API::LOG_DIAG, "Self test acquisition, samples: %d, level: %1.3f dB", samples, power);
  return power;
}

}  // namespace VYXOrlin_API
