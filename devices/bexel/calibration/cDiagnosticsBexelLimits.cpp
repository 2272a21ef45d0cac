// The limit table of the self tests: its defaults, single limits and the
// "EST_Limits.csv" file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/SafeFs.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// A limits file larger than this is no limits file; only its start is read.
constexpr std::size_t kLimitsFileMaxBytes = 1u << 20;
// Fields of a full line: the identifier and the five limits.
constexpr std::size_t kLimitsLineFields = 1 + VYX_API::DiagnosticsBase::kLimitsPerTest;

constexpr int kLimitsArchitecture2 = 2;
// Revision 10 and up counts as low CW, which moves the pair of test 12 from -22/-8 down to
// -29/-15.
constexpr std::uint8_t kLimitsLowCwRevision = 10;

std::string LimitsFilePath(const char* folder) {
  return std::string(folder) + "/" + cDiagnosticsBexel::kLimitsFileName;
}

// The text between the commas of a line (a trailing carriage return dropped).
std::vector<std::string> LimitsFields(std::string line) {
  // std::getline splits at the newline only, so a file with CRLF line ends still carries the
  // carriage return here; left in place it would stick to the last field.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Pushes before testing for the end, so the result holds at least one field even for an empty
  // line, and the loader may read fields[0] unchecked. Empty fields are kept: "5,1.5,," gives "5",
  // "1.5", "" and "", which keeps the later columns in position.
  while (true) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

bool LimitsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// The whole field as a decimal number (surrounding blanks allowed).
bool LimitsParseDouble(const std::string& field, double& value) {
  const char* begin = field.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  // strtod leaves end at the start when it converts nothing, which is how an empty or purely
  // textual field is told from a real 0.
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing text fails the field, so "1.5 " passes and "1.5x" does not. The finite check turns
  // away "inf", "nan" and overflowing input such as 1e999, all of which strtod converts. The
  // output may already be overwritten on failure, so callers must go by the return value.
  return *end == '\0' && std::isfinite(value);
}

bool LimitsParseId(const std::string& field, int& id) {
  const char* begin = field.c_str();
  char* end = nullptr;
  // strtol sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // reject a good identifier.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  // Where long has 64 bits, ERANGE alone would let 3000000000 through and the cast to int would
  // change it; the explicit 32-bit bounds catch that.
  if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  id = static_cast<int>(value);
  return true;
}

}  // namespace

// Shared bounds check of the setter and getter. It returns a pointer into the test's row, or null
// after logging under the caller's name, so callers need no message of their own.
double* cDiagnosticsBexel::LimitSlot(int testId, int index, const char* caller) {
  if (index < 0 || index >= kLimitsPerTest) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "%s(testid: %d, index: %d): index outside 0 to %d, ignored", caller, testId,
                      index, kLimitsPerTest - 1);
    return nullptr;
  }
  return &Limits(testId)[static_cast<std::size_t>(index)];
}

void cDiagnosticsBexel::EST_SetTestLimit(int testId, int index, double value) {
  // NaN makes every ordered comparison false, so a stored one would silently decide the tests that
  // compare against this limit.
  if (std::isnan(value)) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_SetTestLimit(testid: %d, index: %d): not a number, ignored", testId,
                      index);
    return;
  }
  if (double* slot = LimitSlot(testId, index, "EST_SetTestLimit")) *slot = value;
}

// On a bad index the caller's variable keeps its old value, so it should be initialized before the
// call.
void cDiagnosticsBexel::EST_GetTestLimit(int testId, int index, double* value) {
  if (value == nullptr) return;
  if (const double* slot = LimitSlot(testId, index, "EST_GetTestLimit")) *value = *slot;
}

// Writes only the slots listed below; the other slots of a row keep what they held. The values
// depend on the architecture, board revision and installed modules, so the RF control must be able
// to report these first.
void cDiagnosticsBexel::EST_SetAllDefaultLimits() {
  const int architecture = m_rfControl->GetLOArchitecture();
  const bool architecture2 = architecture == kLimitsArchitecture2;
  const bool lowCw = m_rfControl->GetPCBRevision() >= kLimitsLowCwRevision;
  const bool module18GHz = m_rfControl->IsMFC18GHzModule();

  // Fills a row from slot 0 in list order without a bounds check, so a list must not hold more
  // than kLimitsPerTest values.
  auto set = [this](int id, std::initializer_list<double> values) {
    std::size_t i = 0;
    for (const double v : values) Limits(id)[i++] = v;
  };
  set(1, {3.1, 3.4});
  set(2, {-10.0, 60.0});
  set(3, {100.0});
  set(6, {architecture2 ? 262143.0 : 4095.0, architecture2 ? 0.5 : 0.1, 250.0});
  set(8, {4.62e9, 8.76e9, 1e6});
  // The fourth limit of test 8 is a switch: EST_LO1Tuning runs its false lock check when it is
  // above zero.
  if (architecture2) Limits(8)[3] = 1.0;
  set(10, {3.7e9, 7.5e9, 1e6});
  set(11, {-15.0, -10.0});
  set(12, {lowCw ? -29.0 : -22.0, lowCw ? -15.0 : -8.0});
  set(13, {10.0});
  set(14, {22.0, 28.0});
  set(15, {-34.0, -29.0});
  set(16, {-22.0, -18.0});
  set(17, {12.0});
  set(18, {-34.0, -29.0});
  set(19, {30.0, 34.7});
  set(22, {module18GHz ? 49.0 : 100.0, module18GHz ? 75.0 : 152.0});
  set(23, {module18GHz ? 80.0 : 49.0, module18GHz ? 122.0 : 75.0});
  set(24, {module18GHz ? 26.0 : 28.0, module18GHz ? 40.0 : 42.0});
  set(25, {module18GHz ? 0.59 : 0.7, module18GHz ? 1.06 : 1.3});
  set(26, {module18GHz ? 150.0 : 103.0, module18GHz ? 226.0 : 155.0});
  set(27, {module18GHz ? -122.0 : -71.0, module18GHz ? -82.0 : -47.0});
  // The high-band module's LO1 range and step, written last over the above.
  if (m_rfControl->IsMFCPresent()) {
    // Must follow set(8, ...), which would put the 8.76 GHz stop back. The sweep grows from 4141
    // points (4.62 to 8.76 GHz by 1 MHz) to 17941 points (4.62 to 13.59 GHz by 0.5 MHz).
    Limits(8)[1] = 13.59e9;
    Limits(8)[2] = 5e5;
  }
}

void cDiagnosticsBexel::EST_SaveTestLimits(const char* folder) {
  if (folder == nullptr || CheckFolder(folder) != noError) return;
  std::ostringstream text;
  for (const auto& [id, limits] : AllLimits()) {
    text << id;
    // Default stream formatting writes large values with an exponent, so the row of test 8 starts
    // "8,4.62e+09,8.76e+09,1e+06"; the loader's strtod reads that form back.
    for (const double v : limits) text << ',' << v;
    text << '\n';
  }
  const std::string path = LimitsFilePath(folder);
  // O_TRUNC keeps the tail of a longer earlier file from surviving as extra rows. O_NOFOLLOW makes
  // the open fail if the file name itself is a symbolic link, and 0600 limits a newly created file
  // to its owner.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_SaveTestLimits: cannot write %s", path.c_str());
    return;
  }
  const std::string bytes = text.str();
  if (vyx::os::writeAll(fd, bytes.data(), bytes.size()) != 0) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_SaveTestLimits: write of %s failed", path.c_str());
  }
  ::close(fd);
}

// Lays the file over the current table: each good field is stored as it is read, and tests or
// limits the file does not mention keep their values. Bad lines and fields are logged and passed
// over without changing the returned status.
ReturnStatus cDiagnosticsBexel::EST_LoadTestLimits(const char* folder) {
  if (folder == nullptr) return errorParameter;
  if (const ReturnStatus status = CheckFolder(folder)) return status;
  const std::string path = LimitsFilePath(folder);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return kStatusCannotOpenLimits;
  std::string text;
  vyx::os::readUpTo(fd, kLimitsFileMaxBytes, text);
  ::close(fd);

  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    // Counted before the blank check, so that the logged numbers match the lines seen in an
    // editor.
    ++lineNumber;
    if (LimitsBlank(line)) continue;
    const std::vector<std::string> fields = LimitsFields(line);
    int id = 0;
    // A heading line such as "id,min,max" also ends up here and is skipped with a message.
    if (!LimitsParseId(fields[0], id)) {
      VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_LoadTestLimits: %s line %d: no test identifier, line skipped",
                        path.c_str(), lineNumber);
      continue;
    }
    // A short line is still applied as far as it goes: "10,3.7e9,7.5e9" has 3 of 6 fields and sets
    // limits 0 and 1 of test 10.
    if (fields.size() < kLimitsLineFields) {
      VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_LoadTestLimits: %s line %d: %zu of %zu fields, the missing limits kept",
                        path.c_str(), lineNumber, fields.size(), kLimitsLineFields);
    }
    // Fields past the sixth are dropped, which keeps i - 1 at 4 or below and so inside the row.
    const std::size_t count = std::min(fields.size(), kLimitsLineFields);
    for (std::size_t i = 1; i < count; ++i) {
      double value = 0.0;
      if (LimitsParseDouble(fields[i], value)) {
        // Field 0 is the identifier, hence the shift by one. If an identifier appears twice, the
        // later line wins field by field.
        Limits(id)[i - 1] = value;
      } else {
        VYX_API::LogIfSet(VYX_API::LOG_ERROR, "EST_LoadTestLimits: %s line %d: limit %zu is not a number, kept",
                          path.c_str(), lineNumber, i - 1);
      }
    }
  }
  VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "*** Loaded POST limit override file: %s", path.c_str());
  return noError;
}

}  // namespace VYXBexel_API
