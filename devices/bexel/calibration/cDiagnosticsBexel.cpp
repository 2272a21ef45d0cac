/*
 * Runs the instrument's numbered self tests, keeps their last results, writes the text report and
 * chains 25 tests into the power-on check. EST_RunTest checks the connection and hands over to
 * RunTestOperation. A test ends in RecordResult, which stores the verdict under its identifier for
 * EST_QueryStatus and adds a line to the report. One report file is open at a time, from
 * EST_StartNewTestSet to CloseReport; with none open, lines still go to the logger. EST_RunPOST
 * writes its sweep steps into the shared limit table before the tests run, and m_quiet thins the
 * report at level 1.
 */
#include "devices/bexel/calibration/cDiagnosticsBexel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "api/consumers/IQConsumer.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace VYXBexel_API {

using VYX_API::errorFailed;
using VYX_API::errorNotConnected;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// Names of identifiers 0 to 27 (16 characters, space-padded); "NA" for the
// other series' tests and for every identifier outside the table.
constexpr const char* kDiagTestNames[cDiagnosticsBexel::kTestIdCount] = {
    "FPGA WR/RD      ", "Supply Voltage  ", "Temp. Sensor    ", "GPIF Data       ", "SPI             ",
    "ADC Data        ", "Freq. Ref Tuning", "LO1 Clock Tuning", "LO1 Tuning      ", "LO2 Tuning      ",
    "TGLO Tuning     ", "LF CW Source    ", "RF CW Source    ", "NA",               "Preamp          ",
    "RF Attenuator   ", "20dB Attenuator ", "NA",               "IF Attenuator   ", "IF VGA          ",
    "NA",               "MFC Temp. Sensor", "MFC Preamp      ", "MFC Mid Eng Amp ", "MFC IF Amp      ",
    "MFC LO Pwr. Det.", "MFC +3.3V Curr. ", "MFC -3.3V Curr. "};
constexpr const char* kDiagNoName = "NA";

// Indexed by tm_mon, which counts from 0. The names stay English whatever the process locale is.
constexpr const char* kDiagMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A POST runs only on boards from this revision on, and not with the
// engineering set-ups that re-route LO1 or the high-band module's IF.
constexpr std::uint8_t kDiagFirstPostRevision = 6;
constexpr std::uint64_t kDiagPostBypassOptions =
    VYX_API::OPT_FORCE_LO1_MFC_EN | VYX_API::OPT_FORCE_MFC_IF_SW2 | VYX_API::OPT_USE_EXTERNAL_LO1;

// Step sizes (Hz) of the LO1 and TG LO sweeps per POST level.
constexpr double kDiagLowPostStepHz = 1e8;
// The step sets how long a sweep takes: 1 GHz, both ends included, is 11 points at 1e8, 101 at 1e7
// and 1001 at 1e6.
constexpr double kDiagMediumPostStepHz = 1e7;
constexpr double kDiagHighPostStepHz = 1e6;
constexpr double kDiagHighPostModuleStepHz = 5e5;
constexpr int kDiagLo1TestId = 8;
constexpr int kDiagTgLoTestId = 10;
constexpr int kDiagRefTuningTestId = 6;
// Columns in a test's row of limits, used as Limits(id)[index]: the step for tests 8 and 10, the
// minimum rise for test 6.
constexpr int kDiagStepIndex = 2;
constexpr int kDiagMinimumRiseIndex = 1;

// Splits one wall-clock reading so that the calendar fields and the fraction belong to the same
// instant: 1700000000250000 us gives second 1700000000 and 250000 us.
cDiagnosticsBexel::ReportTime DiagSystemReportTime() {
  const std::uint64_t us = vyx::os::wallNowUs();
  cDiagnosticsBexel::ReportTime now;
  now.microseconds = static_cast<std::int32_t>(us % 1000000u);
  vyx::os::localTime(static_cast<std::int64_t>(us / 1000000u), now.local);
  return now;
}

// A serial number as one file-name element: letters, digits, '-' and '_'
// stay, anything else (a separator, a point) becomes '_'.
std::string DiagFileNameElement(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
    out.push_back(keep ? c : '_');
  }
  return out;
}

}  // namespace

// Identifiers 13, 17 and 20 are left out because RunTestOperation has no test for them. The size
// in the header must change together with this list.
const int cDiagnosticsBexel::kPostTests[kPostTestCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                           14, 15, 16, 18, 19, 21, 22, 23, 24, 25, 26, 27};

// The one consumer is held through two interface pointers, and both are borrowed, so it has to
// outlive this object.
cDiagnosticsBexel::cDiagnosticsBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::IQConsumer& iqConsumer)
    : DiagnosticsBase(manager, rfControl), m_samples(&iqConsumer), m_frames(&iqConsumer) {
  Init();
}

cDiagnosticsBexel::cDiagnosticsBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                     VYX_API::IQConsumerInterface& samples, VYX_API::IConsumer& frames)
    : DiagnosticsBase(manager, rfControl), m_samples(&samples), m_frames(&frames) {
  Init();
}

// Shared by both constructors. The defaults go in before the optional file is read, so the table
// is filled even when the option is off. Being called during construction, the two virtual limit
// methods run in this class's version, not in an override of a derived class.
void cDiagnosticsBexel::Init() {
  m_clock = DiagSystemReportTime;
  m_estimator = std::make_unique<DSPL::CWSignalAmplitudeEstimator>();
  EST_SetAllDefaultLimits();
  if (VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_ALLOW_POST_LIMITS_FILE)) {
    EST_LoadTestLimits(vyx::os::engineeringFilePath(kDiagnosticsFolder).c_str());
  }
  m_quiet = false;
  m_postSuccess = true;
}

// Defined here, where the estimator's full type is included: the header only declares it, and the
// unique_ptr member needs the complete type to delete it.
cDiagnosticsBexel::~cDiagnosticsBexel() { CloseReport(); }

// An empty function brings back the fallback in EST_RunTest, which only asks whether the manager
// has a controller.
void cDiagnosticsBexel::SetConnectionCheck(ConnectionCheck check) { m_connected = std::move(check); }

// An empty clock selects the system time again, so TimeText can call m_clock without testing it.
void cDiagnosticsBexel::SetReportClock(ReportClock clock) { m_clock = clock ? std::move(clock) : DiagSystemReportTime; }

// ------------------------------------------------------------ identifiers and results

const char* cDiagnosticsBexel::EST_GetTestName(int testId) {
  if (testId < 0 || testId >= kTestIdCount) return kDiagNoName;
  return kDiagTestNames[testId];
}

// Without a connection a failure is recorded but *result is left untouched, so callers should
// preset it as RunPostList does. A null result pointer returns before anything is recorded. "Not
// applicable" counts as noError; only kTestFail gives errorFailed.
ReturnStatus cDiagnosticsBexel::EST_RunTest(int testId, int* result) {
  if (result == nullptr) return errorParameter;
  const bool connected = m_connected ? m_connected() : m_manager->GetUSBController() != nullptr;
  if (!connected) {
    RecordResult(testId, kTestFail, "No Connection");
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_RunTest testid: %d, no USB connection", testId);
    return errorNotConnected;
  }
  const std::int32_t status = RunTestOperation(testId);
  *result = status;
  return status == kTestFail ? errorFailed : noError;
}

std::int32_t cDiagnosticsBexel::RunTestOperation(int testId) {
  using Operation = std::int32_t (cDiagnosticsBexel::*)();
  // The position in this table is the test identifier, so the order must not change. It covers 0
  // to 10; later identifiers have gaps and go through the switch.
  static constexpr Operation kOperations[] = {
      &cDiagnosticsBexel::EST_FPGARegTest, &cDiagnosticsBexel::EST_PowerTest,      &cDiagnosticsBexel::EST_TempSensor,
      &cDiagnosticsBexel::EST_GPIFData,    &cDiagnosticsBexel::EST_ADCControlTest, &cDiagnosticsBexel::EST_ADCData,
      &cDiagnosticsBexel::EST_RefTuning,   &cDiagnosticsBexel::EST_LO1Clock,       &cDiagnosticsBexel::EST_LO1Tuning,
      &cDiagnosticsBexel::EST_LO2Tuning,   &cDiagnosticsBexel::EST_TGLOTuning};
  constexpr int kOperationCount = static_cast<int>(sizeof kOperations / sizeof kOperations[0]);
  if (testId >= 0 && testId < kOperationCount) return (this->*kOperations[testId])();
  switch (testId) {
    case 11: return EST_LF_CW();
    case 12: return EST_RF_CW();
    case 14: return EST_Preamp();
    case 15: return EST_RFAtten();
    case 16: return EST_20DbAttenuator();
    case 18: return EST_IFAtten();
    case 19: return EST_IFVGA();
    default: break;
  }
  if (testId >= 21 && testId <= 27) return EST_MFC(testId);
  // Reached for 13, 17, 20 and identifiers outside 0 to 27. The result is stored all the same, so
  // EST_QueryStatus answers 2 for them afterwards.
  RecordResult(testId, kTestNotApplicable, " ");
  return kTestNotApplicable;
}

// A test that has not run yet answers pass with an empty text, so a pass alone does not show that
// it ran. The caller's buffer needs 300 bytes: stored lines can have 329 characters, but at most
// 299 and the zero are copied.
ReturnStatus cDiagnosticsBexel::EST_QueryStatus(int testId, int* status, char* text) {
  if (status == nullptr || text == nullptr) return errorParameter;
  const auto found = m_results.find(testId);
  if (found == m_results.end()) {
    *status = kTestPass;
    text[0] = '\0';
    return noError;
  }
  *status = found->second.status;
  const std::size_t n = strnlen(found->second.text, kLineLength);
  std::memcpy(text, found->second.text, n);
  text[n] = '\0';
  return noError;
}

bool cDiagnosticsBexel::OutsideLimits(double value, double upper, double lower) {
  // Written as a negated "inside" test so that a NaN reading, for which both comparisons are
  // false, counts as outside. Both bounds themselves are inside.
  return !(lower <= value && value <= upper);
}

// ------------------------------------------------------------ report lines

std::string cDiagnosticsBexel::FormatLine(const char* format, va_list args) {
  char buffer[kLineLength + 1];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  // After a formatting error the buffer's content is not dependable, so the line becomes empty. An
  // overlong line is cut by vsnprintf, which still ends it with a zero.
  if (n < 0) buffer[0] = '\0';
  return buffer;
}

void cDiagnosticsBexel::WriteReportLine(std::uint64_t logMask, const std::string& line) {
  VYX_API::LogIfSet(logMask, "%s", line.c_str());
  // The quiet flag holds lines back from the file only; the logger gets them either way.
  if (!m_quiet) WriteToReport(line);
}

void cDiagnosticsBexel::WriteToReport(const std::string& line) {
  if (m_report == nullptr) return;
  std::fputs(line.c_str(), m_report);
  std::fputc('\n', m_report);
  // Flushed line by line, so what was written before a crash of the process is already with the
  // system.
  std::fflush(m_report);
}

void cDiagnosticsBexel::ReportLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  WriteReportLine(VYX_API::LOG_DIAG, line);
}

void cDiagnosticsBexel::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  WriteReportLine(VYX_API::LOG_ERROR, line);
}

// Builds one line and uses it for the report, the log and the stored result. A repeated test
// replaces its earlier entry, so only the last run can be queried.
void cDiagnosticsBexel::RecordResult(int testId, std::int32_t status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = FormatLine(format, args);
  va_end(args);

  std::string line;
  // A quiet POST writes no test headers, so the name has to stand in the line itself, as in "LO1
  // Tuning       -- PASS. " before the message.
  if (m_quiet) line = std::string(EST_GetTestName(testId)) + " -- ";
  if (status == kTestPass) line += "PASS. ";
  if (status == kTestFail) line += "FAIL. ";
  line += message;
  // Keeps the copy below within the 400-byte text: at most 329 characters and the zero. The
  // longest quiet line is 20 + 6 + 299 = 325 characters.
  if (line.size() > static_cast<std::size_t>(kResultLineLength)) line.resize(kResultLineLength);

  // A verdict reaches the report even in a quiet POST: it is all that POST writes.
  if (status != kTestNotApplicable) WriteToReport(line);
  VYX_API::LogIfSet(VYX_API::LOG_DIAG_TIMING, "%s %s", EST_GetTestName(testId), line.c_str());

  TestResult& stored = m_results[testId];
  stored.status = status;
  std::memcpy(stored.text, line.c_str(), line.size() + 1);
}

// ------------------------------------------------------------ report file and header

std::string cDiagnosticsBexel::HeaderTime() const { return TimeText(false); }

std::string cDiagnosticsBexel::FileNameTime() const { return TimeText(true); }

std::string cDiagnosticsBexel::TimeText(bool compact) const {
  const ReportTime now = m_clock();
  const std::tm& t = now.local;
  char text[64];
  int n = 0;
  if (compact) {
    n = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
  } else {
    // A month outside 0 to 11 prints as "Jan" instead of reading past the name table.
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    n = std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", t.tm_year + 1900, kDiagMonths[month],
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  }
  // The microseconds only when there are any.
  if (now.microseconds != 0 && n > 0 && n < static_cast<int>(sizeof text)) {
    // Padded to six digits so that it reads as a decimal fraction: 1500 us is added as ".001500",
    // not ".1500".
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%06d", now.microseconds);
  }
  return text;
}

// The error_code overload keeps a failed lookup from throwing; such a failure ends in one of the
// two status codes. Symbolic links are followed, so a link to a directory is accepted.
ReturnStatus cDiagnosticsBexel::CheckFolder(const char* folder) {
  std::error_code error;
  const std::filesystem::file_status found = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(found)) return kStatusPathMissing;
  if (!std::filesystem::is_directory(found)) return kStatusNotADirectory;
  return noError;
}

void cDiagnosticsBexel::CloseReport() {
  if (m_report != nullptr) std::fclose(m_report);
  // Cleared so that a second call does nothing and WriteToReport sees that no file is open.
  m_report = nullptr;
}

ReturnStatus cDiagnosticsBexel::EST_StartNewTestSet(const char* folder) {
  if (folder == nullptr) return errorParameter;
  ReturnStatus status = CheckFolder(folder);
  // One level only: a folder whose parent is missing is not made.
  if (status == kStatusPathMissing && ::mkdir(folder, 0700) != 0) return kStatusCannotOpenLog;

  std::string serial;
  m_manager->GetSerialNumber(serial);
  m_reportPath = std::string(folder) + "/" + DiagFileNameElement(serial) + "_" + FileNameTime() + ".txt";
  // The old report must be closed before the open: m_report is then null, and the check below
  // tells whether the new file opened.
  CloseReport();
  // Appended to, created 0600, never through a link at its own name.
  const int fd = ::open(m_reportPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) m_report = ::fdopen(fd, "a");
  if (m_report == nullptr) {
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (fd >= 0) ::close(fd);
    status = kStatusCannotOpenLog;
  }
  VYX_API::LogIfSet(VYX_API::LOG_DIAG_TIMING, "Starting Diagnostics");
  return status;
}

void cDiagnosticsBexel::WriteTestHeader(const char* testName) {
  // Returns before any device query, so a quiet POST also saves the reads for the header.
  if (m_quiet) return;
  ReportLine("%s", std::string(79, '-').c_str());
  ReportLine("%s", std::string(44, '=').c_str());
  ReportLine("| Test: %s", testName);
  ReportLine("| Timestamp: %s", HeaderTime().c_str());

  constexpr std::int32_t kInfoLength = 100;
  char nomenclature[kInfoLength] = {};
  char product[kInfoLength] = {};
  char board[kInfoLength] = {};
  char options[kInfoLength] = {};
  m_manager->GetFlashProductInfoData(nomenclature, product, board, options, kInfoLength);
  // The last byte is forced to zero in the two buffers that are printed, so "%s" stops inside them
  // even if the text fills all 100 bytes.
  nomenclature[kInfoLength - 1] = board[kInfoLength - 1] = '\0';
  std::string serial;
  m_manager->GetSerialNumber(serial);
  ReportLine("| Nomenclature: %s", nomenclature);
  ReportLine("| Unit: %s", serial.c_str());
  ReportLine("| Board: %s", board);

  char api[kInfoLength] = {};
  m_manager->GetAPIVersion(api);
  api[kInfoLength - 1] = '\0';
  std::uint8_t fx3Major = 0, fx3Minor = 0, fpgaMajor = 0, fpgaMinor = 0;
  m_manager->GetFirmwareVersion(&fx3Major, &fx3Minor);
  m_manager->GetFPGAVersion(&fpgaMajor, &fpgaMinor);
  ReportLine("| API: %s", api);
  ReportLine("| FX3: %d.%d", fx3Major, fx3Minor);
  ReportLine("| FPGA: %d.%d", fpgaMajor, fpgaMinor);
  ReportLine("| Temperature: %1.2f", m_manager->GetDeviceTemperature());
  ReportLine("%s", std::string(44, '=').c_str());
}

// ------------------------------------------------------------ POST

void cDiagnosticsBexel::RunPostList() {
  bool pass = true;
  for (const int testId : kPostTests) {
    // A test that did not run for want of a connection leaves the result as failed.
    int result = kTestFail;
    EST_RunTest(testId, &result);
    if (result == kTestFail) pass = false;
  }
  m_postSuccess = pass;
}

// Unsupported boards and set-ups count as passed without running a test. Level 0 skips the report,
// and levels other than 1 to 3 run no tests and return noError. Any report still open is closed at
// the end.
ReturnStatus cDiagnosticsBexel::EST_RunPOST(int level) {
  VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
  if (m_rfControl->GetPCBRevision() < kDiagFirstPostRevision || logger.isSetCurrentOptionMask(kDiagPostBypassOptions)) {
    m_postSuccess = true;
    return noError;
  }
  VYX_API::LogIfSet(VYX_API::LOG_CONNECTION, "Entering POST(mode %d)", level);
  // Stays false if the report cannot be started and the method returns early, so
  // EST_GetPOSTSuccess does not show an earlier success.
  m_postSuccess = false;

  if (level != 0) {
    const std::string folder = vyx::os::engineeringFilePath(kPostFolder);
    // The report of the last POST goes with its folder; the folder is made
    // again below the engineering folder, never through a link.
    std::string relative;
    int root = -1;
    if (vyx::os::mapEngineeringPath(kPostFolder, relative) == 0 &&
        vyx::os::openOwnedFolder(vyx::os::engineeringRoot(), root) == 0) {
      std::size_t removed = 0;
      // Removal comes before creation, so the report opened next starts in a fresh folder. Both
      // work from the opened root descriptor and the relative path.
      vyx::os::removeBelow(root, relative, removed);
      vyx::os::makeFoldersBelow(root, relative);
      ::close(root);
    }
    const ReturnStatus started = EST_StartNewTestSet(folder.c_str());
    if (started != noError) {
      VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_StartNewTestSet(%s) returned error %s (%d)", folder.c_str(),
                        m_manager->GetErrorString(started), started);
      return started;
    }
  }

  // This is the answer for levels that run no list; RunPostList overwrites it for the others.
  m_postSuccess = true;
  switch (level) {
    case 1:
      // Set around the list only; left on, it would also keep later single tests' headers and
      // detail lines out of their reports.
      m_quiet = true;
      Limits(kDiagLo1TestId)[kDiagStepIndex] = kDiagLowPostStepHz;
      Limits(kDiagTgLoTestId)[kDiagStepIndex] = kDiagLowPostStepHz;
      Limits(kDiagRefTuningTestId)[kDiagMinimumRiseIndex] = 0.0;
      RunPostList();
      // Puts the defaults back so that the coarse steps and the zero minimum rise do not carry
      // over into later single tests.
      EST_SetAllDefaultLimits();
      m_quiet = false;
      break;
    case 2:
      Limits(kDiagLo1TestId)[kDiagStepIndex] = kDiagMediumPostStepHz;
      Limits(kDiagTgLoTestId)[kDiagStepIndex] = kDiagMediumPostStepHz;
      RunPostList();
      EST_SetAllDefaultLimits();
      break;
    case 3:
      Limits(kDiagLo1TestId)[kDiagStepIndex] =
          m_rfControl->IsMFCPresent() ? kDiagHighPostModuleStepHz : kDiagHighPostStepHz;
      Limits(kDiagTgLoTestId)[kDiagStepIndex] = kDiagHighPostStepHz;
      RunPostList();
      break;
    default:
      break;
  }
  CloseReport();

  if (m_postSuccess) {
    VYX_API::LogIfSet(VYX_API::LOG_CONNECTION, "POST complete, no error");
    return noError;
  }
  VYX_API::LogIfSet(VYX_API::LOG_CONNECTION, "POST completed with errors");
  return kStatusPostFailed;
}

}  // namespace VYXBexel_API
