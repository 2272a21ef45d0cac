#pragma once
// What the GNSS handler needs of the device manager, and nothing more: the
// instrument's family and hardware version, the receiver's enable, the two
// GNSS queues of the auxiliary-data monitor (Bexel/Cazmir), the data
// stream's 1PPS latch (Orlin), the reference time and its source, the
// reference oscillator's DAC code and the external 1PPS time-stamping
// switch.  DataManagerGNSSHost answers it over cDataManager; tests hand the
// handler a fake.
//
// The handler calls every operation on its own thread (and at construction,
// Start and Stop on the caller's), one at a time under its mutex; an
// implementation needs no lock of its own beyond what the objects behind it
// already hold.
#include <cstdint>

#include "api/exports/VYX_API.h"

namespace VYX_API {

class GNSSHandlerHost {
 public:
  virtual ~GNSSHandlerHost() = default;

  // 0 Orlin, 1 Bexel/Cazmir, anything else a family without GNSS handling.
  virtual std::int32_t DeviceFamily() = 0;
  // The instrument's hardware (PCB) version; 0 when it cannot be read.
  virtual std::uint8_t HardwareVersion() = 0;
  // The Bexel/Cazmir receiver is enabled.
  virtual bool GnssEnabled() = 0;

  // The Bexel/Cazmir auxiliary-data monitor exists.
  virtual bool HasMonitor() = 0;
  // The oldest receiver text of the handler's queue (aux type 5); false when
  // none is queued (out is then left empty).
  virtual bool TakeGnssText(AUX_DATA_GNSSMessage& out) = 0;
  // The newest 1PPS time stamp of the handler's queue (aux type 6); false
  // when none is queued (out is then {false, 0}).
  virtual bool TakeGnssTimestamp(AUX_DATA_GNSSTimeStamp& out) = 0;
  // Empties the handler's text queue (aux type 5).
  virtual void ClearGnssText() = 0;
  // The time stamp (instrument ticks) of the newest 1PPS edge the data
  // stream saw since the last call, which clears it; false and 0 when none.
  virtual bool TakePpsLatch(std::uint64_t& timestamp) = 0;

  // The reference time's rate (ticks per second), source (RefTime::SOURCE_*)
  // and the whole seconds since it was set.
  virtual std::int64_t TimestampRate() = 0;
  virtual std::int32_t ReferenceTimeSource() = 0;
  virtual double SecondsSinceReferenceTimeSet() = 0;
  // seconds: since 1970 (UTC); timestamp: the instrument ticks of that instant.
  virtual void SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                                std::int32_t source) = 0;

  // The reference oscillator's current DAC code as the manager keeps it.
  virtual std::uint32_t RefOscDACCode() = 0;
  // Writes code to the reference oscillator's DAC and keeps it as the manager's code.
  virtual void WriteRefOscDAC(std::uint32_t code) = 0;
  // The instrument time-stamps the external 1PPS input (Orlin).
  virtual void Set1PPsEnable(bool on) = 0;
};

}  // namespace VYX_API
