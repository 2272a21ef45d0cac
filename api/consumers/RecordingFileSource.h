#pragma once
// What the recorders (the IQ stream files and the raw-frame recording) read
// from the device manager when they name, head and close their files: the
// connection check, the instrument's clocks, the settings that the MIDAS
// header takes and the identity texts.  The device manager fills it; tests
// fill it with fixed values.  An empty member reads as "not connected", 0 or
// empty text.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

// The instrument's identity texts (each at most 100 characters).
struct RecordingIdentity {
  std::string nomenclature;
  std::string serialNumber;
  std::string apiVersion;
  std::string firmwareVersion;
  std::string fpgaVersion;
  std::string hardwareVersion;
};

struct DEVICE_EXPORT RecordingFileSource {
  // The device manager's connection check passes.
  std::function<bool()> connected;
  // The instrument's current time stamp (ADC clocks).
  std::function<std::uint64_t()> currentTimestamp;
  // A time stamp as seconds and nanoseconds since 1970 (UTC).
  std::function<void(std::uint64_t timestamp, std::int64_t* seconds, std::uint64_t* nanoseconds)> timeFromTimestamp;
  // The reference time now (seconds and nanoseconds since 1970, UTC).
  std::function<void(std::int64_t* seconds, std::uint64_t* nanoseconds)> referenceTime;
  // 1 system, 2 GNSS receiver, 3 user-supplied.
  std::function<std::int32_t()> referenceTimeSource;
  // 0 internal, 1 external, 2 GNSS receiver, 3 user-supplied.
  std::function<std::int32_t()> frequencyReferenceSource;
  std::function<double()> referenceLevel;   // dBm, the device manager's
  std::function<double()> centerFrequency;  // Hz, as the measurement manager holds it
  // Nomenclature, serial number, library, firmware, FPGA and hardware version.
  std::function<RecordingIdentity()> identity;
  // Local broken-down time of seconds since 1970 (empty: the system's).
  std::function<void(std::int64_t seconds, std::tm& local)> localTime;

  bool Connected() const { return connected && connected(); }
  // The time stamp's calendar time; 0 s and 0 ns without a conversion.
  void TimeFromTimestamp(std::uint64_t timestamp, std::int64_t* seconds, std::uint64_t* nanoseconds) const;
  void LocalTime(std::int64_t seconds, std::tm& local) const;
  // The identity while connected, else empty texts.
  RecordingIdentity Identity() const;
  // The time suffix of a file name, "-%Y.%m.%d.%H.%M.%S" followed by ".%03u"
  // of the milliseconds, of the instrument's current time as local time.
  // local and milliseconds (each may be null) receive that time.
  std::string TimeSuffix(std::tm* local = nullptr, std::int32_t* milliseconds = nullptr) const;
};

// A client's folder as file names are built on it: one that does not end in
// a separator ('/' or '\\') gets '/'; an empty one stays empty (the current
// directory).
DEVICE_EXPORT std::wstring RecordingFolder(std::wstring folder);

// A file name as the log shows it (UTF-8; a stand-in for a name without one).
DEVICE_EXPORT std::string RecordingLogName(const std::wstring& name);

}  // namespace VYX_API
