/*
 * Gives the recorders usable values from a set of optional callbacks, putting zeros, empty texts
 * or the system's clock conversion where a callback is not set. For a file name's time suffix, the
 * instrument's time stamp becomes UTC seconds and nanoseconds, and then local calendar time. Two
 * free functions handle folders and names as text.
 */
#include "api/consumers/RecordingFileSource.h"

#include <cstdio>
#include <stdexcept>

#include "hostutil/StringConversion.h"
#include "platform/os/Clock.h"

namespace VYX_API {

namespace {
constexpr std::uint64_t kNsPerSecond = 1000000000ULL;
}

void RecordingFileSource::TimeFromTimestamp(std::uint64_t timestamp, std::int64_t* seconds,
                                            std::uint64_t* nanoseconds) const {
  *seconds = 0;
  *nanoseconds = 0;
  if (timeFromTimestamp) timeFromTimestamp(timestamp, seconds, nanoseconds);
}

void RecordingFileSource::LocalTime(std::int64_t seconds, std::tm& local) const {
  local = std::tm{};
  if (localTime) {
    localTime(seconds, local);
  } else {
    vyx::os::localTime(seconds, local);
  }
}

RecordingIdentity RecordingFileSource::Identity() const {
  return Connected() && identity ? identity() : RecordingIdentity{};
}

std::string RecordingFileSource::TimeSuffix(std::tm* local, std::int32_t* milliseconds) const {
  const std::uint64_t now = currentTimestamp ? currentTimestamp() : 0;
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  TimeFromTimestamp(now, &seconds, &nanoseconds);
  std::tm parts{};
  LocalTime(seconds, parts);
  // The remainder drops whole seconds without carrying them, so the result stays within 0 to 999:
  // 1234567890 ns leaves 234567890 and gives 234, written as ".234".
  const auto ms = static_cast<std::int32_t>((nanoseconds % kNsPerSecond) / 1000000u);
  char text[64];
  std::strftime(text, sizeof text, "-%Y.%m.%d.%H.%M.%S", &parts);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03u", static_cast<unsigned>(ms));
  if (local != nullptr) *local = parts;
  if (milliseconds != nullptr) *milliseconds = ms;
  return std::string(text) + millis;
}

std::wstring RecordingFolder(std::wstring folder) {
  // The empty check must come first, because back() on an empty string is undefined.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'/';
  return folder;
}

std::string RecordingLogName(const std::wstring& name) {
  try {
    return wstring2string(name);
  } catch (const std::range_error&) {
    return "(a name without UTF-8 form)";
  }
}

}  // namespace VYX_API
