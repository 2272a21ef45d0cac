// The debug files of the VNA engineering commands: the reflection CSV of a
// standard or a DUT, the calibration-kit text, and the reader of the
// frequency list files that bench tools prepare.  Every file is opened in the
// engineering folder without following a link and written anew.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "platform/os/EngineeringDir.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// A text file of the engineering folder, created (its folders too) or
// truncated; null when it cannot be.
std::FILE* CreateVnaTextFile(const char* path) {
  int fd = -1;
  if (path == nullptr ||
      vyx::os::openEngineeringFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) {
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) ::close(fd);
  return file;
}

// Closes a file written by CreateVnaTextFile: 0 when everything reached it.
ReturnStatus CloseVnaTextFile(std::FILE* file) {
  const bool failed = std::ferror(file) != 0;
  const bool closed = std::fclose(file) == 0;
  return !failed && closed ? noError : kFailed;
}

// One line of a list file (at most kVnaListLineChars characters of it): its
// leading number, after blanks and an optional plus sign.
bool LeadingVnaFrequency(const char* text, std::size_t length, double& value) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  const std::from_chars_result parsed = std::from_chars(p, end, value);
  return parsed.ec == std::errc() && parsed.ptr != p && std::isfinite(value);
}

}  // namespace

ReturnStatus cCalibrationBexel::WriteReflectionCSV(const char* path, const DSPL::VecReal64& freqs,
                                                   const DSPL::VecReal64& re, const DSPL::VecReal64& im,
                                                   const DSPL::VecReal64& temperature) {
  const int n = freqs.GetSize();
  if (re.GetSize() != n || im.GetSize() != n || temperature.GetSize() != n) return errorParameter;
  return WriteReflectionCSV(path, n, freqs.DataPtr(), re.DataPtr(), im.DataPtr(), temperature.DataPtr());
}

ReturnStatus cCalibrationBexel::WriteReflectionCSV(const char* path, std::int32_t count, const double* freqs,
                                                   const double* re, const double* im,
                                                   const double* temperature) {
  if (count < 0) return errorParameter;
  if (count > 0 && (freqs == nullptr || re == nullptr || im == nullptr || temperature == nullptr)) {
    return errorParameter;
  }
  std::FILE* file = CreateVnaTextFile(path);
  if (file == nullptr) return kOpeningFile;
  std::fprintf(file, "%%Freq, RC Real, RC Imag, Return Loss, Temp\n");
  for (std::int32_t i = 0; i < count; ++i) {
    const double returnLossDb = 10.0 * std::log10(re[i] * re[i] + im[i] * im[i]);
    std::fprintf(file, "%.16g,%.16g,%.16g,%.16g,%.2f,\n", freqs[i], re[i], im[i], returnLossDb, temperature[i]);
  }
  return CloseVnaTextFile(file);
}

ReturnStatus cCalibrationBexel::WriteCalKitText(const char* path, const VnaCalKit& kit) {
  struct Value {
    const char* name;
    double value;
  };
  const Value shortValues[] = {{"shortOffsetDelay", kit.shortOffsetDelayPs}, {"shortOffsetZ0", kit.shortOffsetZ0Ohm},
                               {"shortOffsetLoss", kit.shortOffsetLoss},     {"shortL0", kit.shortL0},
                               {"shortL1", kit.shortL1},                     {"shortL2", kit.shortL2},
                               {"shortL3", kit.shortL3}};
  const Value openValues[] = {{"openOffsetDelay", kit.openOffsetDelayPs}, {"openOffsetZ0", kit.openOffsetZ0Ohm},
                              {"openOffsetLoss", kit.openOffsetLoss},     {"openC0", kit.openC0},
                              {"openC1", kit.openC1},                     {"openC2", kit.openC2},
                              {"openC3", kit.openC3}};
  std::FILE* file = CreateVnaTextFile(path);
  if (file == nullptr) return kOpeningFile;
  // A section: its title underlined with dashes of the title's length, then
  // one value a line.
  const auto section = [file](const std::string& title, const Value* values, std::size_t count) {
    std::fprintf(file, "%s\n%s\n", title.c_str(), std::string(title.size(), '-').c_str());
    for (std::size_t i = 0; i < count; ++i) std::fprintf(file, "%s %f\n", values[i].name, values[i].value);
  };
  section("Calibration kit short parameters:", shortValues, std::size(shortValues));
  std::fprintf(file, "\n");
  section("Calibration kit open parameters:", openValues, std::size(openValues));
  return CloseVnaTextFile(file);
}

ReturnStatus cCalibrationBexel::WriteAmplitudeCSV(const char* path, const std::vector<double>& freqs,
                                                  const std::vector<double>& values) {
  if (values.size() != freqs.size()) return errorParameter;
  std::FILE* file = CreateVnaTextFile(path);
  if (file == nullptr) return kOpeningFile;
  for (std::size_t i = 0; i < freqs.size(); ++i) std::fprintf(file, "%.16g,%.16g\n", freqs[i], values[i]);
  return CloseVnaTextFile(file);
}

ReturnStatus cCalibrationBexel::ReadVnaFrequencyList(const char* path, std::vector<double>& out) {
  int fd = -1;
  if (path == nullptr || vyx::os::openEngineeringFile(path, O_RDONLY | O_CLOEXEC, false, fd) != 0) {
    return kOpeningFile;
  }
  // The file is read in chunks; of each line only its first characters are
  // kept, so neither a long line nor a long file grows anything but the list.
  std::vector<double> list;
  char line[kVnaListLineChars];
  std::size_t kept = 0;
  bool lineOpen = false;
  ReturnStatus status = noError;
  const auto takeLine = [&]() {
    std::size_t length = kept;
    if (length > 0 && line[length - 1] == '\r') --length;
    double hz = 0.0;
    if (!LeadingVnaFrequency(line, length, hz)) return errorParameter;
    if (list.size() >= static_cast<std::size_t>(kVnaMaxListPoints)) return errorParameter;
    list.push_back(hz);
    return noError;
  };
  char chunk[4096];
  while (status == noError) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = kFailedToReadFile;
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n && status == noError; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        status = takeLine();
        kept = 0;
        lineOpen = false;
        continue;
      }
      lineOpen = true;
      if (kept < sizeof line) line[kept++] = c;
    }
  }
  ::close(fd);
  if (status == noError && lineOpen) status = takeLine();
  if (status == noError && list.empty()) status = errorParameter;
  if (status == noError) out = std::move(list);
  return status;
}

}  // namespace VYXBexel_API
