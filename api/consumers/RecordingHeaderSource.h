#pragma once
// What the recording header's fill reads from the device manager beyond the
// DataManagerBase operations: the connection check, the centre frequency as
// the measurement manager holds it, the trigger settings, the signal path
// delay and the reference time.  The device manager implements it next to
// DataManagerBase; the header finds it on the manager it was given.
#include <cstdint>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

class RecordingHeaderSource {
 public:
  struct ReferencePoint {
    std::int64_t seconds = 0;         // since 1970 (UTC)
    std::uint64_t nanoseconds = 0;
    std::uint64_t timestamp = 0;      // instrument time stamp of that moment
    std::uint64_t ticksPerSecond = 0;
    std::int32_t source = 0;          // 1 system, 2 GNSS, 3 user
  };

  // 0 when an instrument (or a playback) is attached, else its status.
  virtual ReturnStatus HeaderConnectionCheck() = 0;
  // The measurement manager's held centre frequency, else the manager's.
  virtual ReturnStatus HeaderCenterFreq(double* hz) = 0;
  virtual std::int32_t GetTriggerMode() const = 0;
  virtual std::int32_t GetTriggerSource() const = 0;
  virtual std::int32_t GetTriggerTransition() const = 0;
  virtual double GetIFPowerTriggerLevel() const = 0;  // dBm
  virtual double HeaderSignalPathDelay() = 0;         // s
  virtual ReferencePoint HeaderReferenceTime() = 0;

 protected:
  ~RecordingHeaderSource() = default;
};

}  // namespace VYX_API
