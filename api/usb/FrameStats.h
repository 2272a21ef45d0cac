#pragma once
// Statistics of the frame stream of one producer: frames seen, frame-ID gaps with the values
// at the last gap, time stamps, start and stop times, and an optional trace of the first
// 28,000 frames.  A process-wide level governs every record (0 or below: off; it contains
// PRINT_MASK: the report goes to standard output; FILE_MASK: to a file; TRACE_LEVEL or
// above: frames are traced).  Only the producer thread updates a record; readers take it
// without a lock, so a report taken while streaming may mix counts of neighbouring frames.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/usb/FrameFooter.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT FrameStats {
 public:
  static constexpr std::int32_t PRINT_MASK = 2;
  static constexpr std::int32_t FILE_MASK = 4;
  static constexpr std::int32_t TRACE_LEVEL = 8;
  static constexpr std::int32_t TRACE_CAPACITY = 28000;
  static constexpr const char* TRACE_FILE = "c:/temp/framecap.txt";
  static constexpr const char* REPORT_FILE = "c:\\temp\\framestat.txt";

  struct TraceRecord {
    std::int32_t groupIndex;
    double clockSeconds;
    std::uint64_t timeStamp;
    std::uint32_t frameId;
  };

  // The caller's records of GetData: those of the C interface, which hands
  // them to its client as they are.
  using DataCounts = ::FrameStatsCounts;  // number of values in the next three records
  using DataCounters = ::FrameStatsCounters;
  using DataTimeStamps = ::FrameStatsTimeStamps;
  using DataTimes = ::FrameStatsTimes;  // wall-clock seconds, then process-clock milliseconds

  FrameStats();

  // The process-wide level.
  static void SetLevel(std::int32_t level);
  static std::int32_t Level();

  // Counters to 0; start and stop times to now.
  void ResetCounters();
  // ResetCounters, then tracing on (level >= TRACE_LEVEL, count 0) or off (array freed).
  void Reset();
  // One frame of a group (groupIndex: its place in the group).
  void AddFrame(const FrameFooter& footer, std::int32_t groupIndex);
  // At producer stop: stop times, the text report and the trace file; tracing then ends.
  void Report();
  std::string GetString();
  void GetData(DataCounts* counts, DataCounters* counters, DataTimeStamps* stamps, DataTimes* times);

  // The trace records taken so far (-1: tracing off).
  std::int32_t TraceCount() const { return m_traceCount; }
  const TraceRecord* Trace() const { return m_trace.get(); }
  std::uint32_t FramesSeen() const { return m_framesSeen; }
  std::uint32_t FrameIdErrors() const { return m_frameIdErrors; }
  std::uint32_t ActualIdAtLastError() const { return m_actualIdAtLastError; }
  std::uint32_t ExpectedIdAtLastError() const { return m_expectedIdAtLastError; }
  std::uint32_t FramesAtLastError() const { return m_framesAtLastError; }
  std::uint64_t LatestTimeStamp() const { return m_latestTimeStamp; }
  std::uint64_t TimeStampAtLastError() const { return m_timeStampAtLastError; }

  // Seconds of the process clock (since the process first asked).
  static double ProcessClockSeconds();

 private:
  void StopValuesNow(std::int64_t& stopWall, double& stopClock) const;
  void WriteTrace() const;

  std::uint32_t m_framesSeen = 0;
  std::uint32_t m_frameIdErrors = 0;
  std::uint32_t m_framesAtLastError = 0;
  std::uint32_t m_actualIdAtLastError = 0;
  std::uint32_t m_expectedIdAtLastError = 0;
  std::uint32_t m_framesAtPrevReport = 0;
  std::uint32_t m_errorsAtPrevReport = 0;
  std::uint64_t m_latestTimeStamp = 0;
  std::uint64_t m_timeStampAtLastError = 0;
  std::uint32_t m_lastFrameId = 0;
  std::int64_t m_startWall = 0;
  std::int64_t m_stopWall = 0;
  double m_startClock = 0.0;
  double m_stopClock = 0.0;
  std::unique_ptr<TraceRecord[]> m_trace;
  std::int32_t m_traceCount = -1;
};

}  // namespace VYX_API
