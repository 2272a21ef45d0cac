/*
 * Counts the frames of a stream, notices breaks in their IDs and turns the result into text, files
 * or caller records. Reset opens a run, AddFrame is fed each footer, and Report closes the run by
 * fixing the stop times and writing the output. GetString and GetData can also be called during a
 * run; both move the marks from which the "since previous" counts are taken. The level is shared
 * by all objects, while counters and trace belong to one object.
 */
#include "api/usb/FrameStats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API {

namespace {

// Atomic because it can be set on one thread while another is counting frames.
std::atomic<std::int32_t> g_level{0};

std::int64_t WallSeconds() { return static_cast<std::int64_t>(vyx::os::wallNowUs() / 1000000u); }

std::tm LocalTm(std::int64_t seconds) {
  std::tm tm{};
  vyx::os::localTime(seconds, tm);
  return tm;
}

// Opens (replacing) an engineering file; null when it cannot be opened.
std::FILE* OpenReplaced(const char* windowsPath) {
  int fd = -1;
  if (vyx::os::openEngineeringFile(windowsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true, fd) != 0) {
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes it; when fdopen fails it is still
  // ours and must be closed here.
  std::FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

FrameStats::FrameStats() { ResetCounters(); }

void FrameStats::SetLevel(std::int32_t level) { g_level.store(level); }

std::int32_t FrameStats::Level() { return g_level.load(); }

double FrameStats::ProcessClockSeconds() {
  // Set once, by the first call, which therefore returns about 0. Later results are cut to whole
  // milliseconds: 1,234,567,890 ns gives 1.234.
  static const std::uint64_t start = vyx::os::steadyNowNs();
  const std::uint64_t ms = (vyx::os::steadyNowNs() - start) / 1000000u;
  return static_cast<double>(ms) / 1000.0;
}

void FrameStats::ResetCounters() {
  m_framesSeen = 0;
  m_frameIdErrors = 0;
  m_framesAtLastError = 0;
  m_actualIdAtLastError = 0;
  m_expectedIdAtLastError = 0;
  m_framesAtPrevReport = 0;
  m_errorsAtPrevReport = 0;
  m_latestTimeStamp = 0;
  m_timeStampAtLastError = 0;
  m_lastFrameId = 0;
  // Equal start and stop times also mean "not stopped yet" to StopValuesNow.
  m_startWall = m_stopWall = WallSeconds();
  m_startClock = m_stopClock = ProcessClockSeconds();
}

void FrameStats::Reset() {
  ResetCounters();
  // The trace array is created or freed here only, so raising the level during a run starts no
  // trace until the next Reset.
  if (Level() < TRACE_LEVEL) {
    m_trace.reset();
    m_traceCount = -1;
    return;
  }
  // An array from an earlier run is reused; setting the count to 0 lets new records overwrite the
  // old ones.
  if (!m_trace) m_trace.reset(new TraceRecord[TRACE_CAPACITY]);
  m_traceCount = 0;
}

void FrameStats::AddFrame(const FrameFooter& footer, std::int32_t groupIndex) {
  if (Level() <= 0) return;
  // Unsigned arithmetic lets the ID wrap from 0xFFFFFFFF to 0 without an error. The first frame of
  // a run has no predecessor and is not checked. After ID 41, a frame with ID 45 counts as one
  // error, with 42 expected, however many IDs are absent.
  const std::uint32_t expected = m_lastFrameId + 1u;
  if (m_framesSeen > 0 && footer.frameId != expected) {
    ++m_frameIdErrors;
    // Taken before the increment below, so it is the number of frames that came before the
    // offending one.
    m_framesAtLastError = m_framesSeen;
    m_actualIdAtLastError = footer.frameId;
    m_expectedIdAtLastError = expected;
    m_timeStampAtLastError = footer.timeStamp;
  }
  ++m_framesSeen;
  m_latestTimeStamp = footer.timeStamp;
  // Following the actual ID, not the expected one, keeps a single gap from being counted again on
  // the next frame.
  m_lastFrameId = footer.frameId;
  if (m_trace && m_traceCount >= 0 && m_traceCount < TRACE_CAPACITY) {
    m_trace[m_traceCount++] = TraceRecord{groupIndex, ProcessClockSeconds(), footer.timeStamp, footer.frameId};
  }
}

void FrameStats::StopValuesNow(std::int64_t& stopWall, double& stopClock) const {
  stopWall = m_stopWall;
  stopClock = m_stopClock;
  // While the stop second still equals the start second, the run is taken as unfinished and the
  // current times are returned without storing them.
  if (m_framesSeen > 0 && m_stopWall == m_startWall) {
    stopWall = WallSeconds();
    stopClock = ProcessClockSeconds();
  }
}

void FrameStats::Report() {
  if (Level() <= 0) return;
  // The stop times must be set before GetString, which prints them.
  m_stopWall = WallSeconds();
  m_stopClock = ProcessClockSeconds();
  const std::int32_t level = Level();
  if ((level & PRINT_MASK) == PRINT_MASK || (level & FILE_MASK) == FILE_MASK) {
    // Built once for both outputs, because each GetString call moves the previous-report marks and
    // a second text would show differences of 0. Level 6 (2 + 4) prints and writes the file.
    const std::string text = GetString();
    if ((level & PRINT_MASK) == PRINT_MASK) {
      std::fputs(text.c_str(), stdout);
      std::fflush(stdout);
    }
    if ((level & FILE_MASK) == FILE_MASK) {
      if (std::FILE* f = OpenReplaced(REPORT_FILE)) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
      }
    }
  }
  if (m_traceCount > 0) WriteTrace();
  // Makes AddFrame stop recording; the array itself stays allocated until a Reset below the trace
  // level.
  m_traceCount = -1;  // until the next Reset
}

void FrameStats::WriteTrace() const {
  std::FILE* f = OpenReplaced(TRACE_FILE);
  if (f == nullptr) return;
  for (std::int32_t i = 0; i < m_traceCount; ++i) {
    const TraceRecord& r = m_trace[i];
    // Record 0 is compared with itself, which avoids index -1 and prints its differences as 0.
    const TraceRecord& prev = m_trace[i > 0 ? i - 1 : 0];
    const double clockMs = r.clockSeconds * 1000.0;
    const double deltaMs = (r.clockSeconds - prev.clockSeconds) * 1000.0;
    // The unsigned difference turned signed shows a backward step as negative: 1,000 after 1,500
    // gives -500.
    const long long stampDiff = static_cast<long long>(r.timeStamp - prev.timeStamp);
    const int idDiff = static_cast<int>(r.frameId - prev.frameId);
    const bool brk = stampDiff != static_cast<long long>(FrameFooter::SAMPLES_PER_FRAME) || idDiff != 1;
    std::fprintf(f, "%6d/%2d: { t=%.3f td=%6.3f }  | %016llx (%10lld)  |  %10u (%d)  %s\n", i, r.groupIndex,
                 clockMs, deltaMs, static_cast<unsigned long long>(r.timeStamp), stampDiff, r.frameId, idDiff,
                 brk ? "-- BREAK --" : "");
  }
  std::fclose(f);
}

std::string FrameStats::GetString() {
  if (Level() <= 0) return std::string();
  std::int64_t stopWall = 0;
  double stopClock = 0.0;
  StopValuesNow(stopWall, stopClock);
  const std::tm start = LocalTm(m_startWall);
  const std::tm stop = LocalTm(stopWall);
  long long nfrm = 0;
  double telp = 0.0;
  if (m_frameIdErrors > 0) {
    // Distance from the last ID error to the newest frame. 81,780 ticks are 10 frames of 8,178
    // samples, or 0.000730 s at 112 MS/s.
    const std::uint64_t ticks = m_latestTimeStamp - m_timeStampAtLastError;
    nfrm = static_cast<long long>(ticks / FrameFooter::SAMPLES_PER_FRAME);
    telp = static_cast<double>(ticks) / 1.12e8;
  }
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "FrameStats:\n"
                "  Time: %04d/%02d/%02d  %02d:%02d:%02d -> %02d:%02d:%02d  => %llu sec\n"
                "  Clock: %.3f -> %.3f  = %.3f sec\n"
                "  FrameCountCurrent:%u   TS-Current:%llu\n"
                "  FrameCountAtLastError:%u  TSAtLastError:%llu  Nfrm:%lld Telp:%.6f\n"
                "  FrameIDErrorCount:%u  FrameIDValue(Act/Exp):%u/%u\n"
                "  FrameCountAtPrevGet:%u   FrameErrorCountAtPrevGet:%u\n"
                "  FramesSincePrevGet:%u    FrameErrorSincePrevGet:%u\n",
                start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec,
                stop.tm_hour, stop.tm_min, stop.tm_sec,
                static_cast<unsigned long long>(stopWall - m_startWall), m_startClock, stopClock,
                stopClock - m_startClock, m_framesSeen, static_cast<unsigned long long>(m_latestTimeStamp),
                m_framesAtLastError, static_cast<unsigned long long>(m_timeStampAtLastError), nfrm, telp,
                m_frameIdErrors, m_actualIdAtLastError, m_expectedIdAtLastError, m_framesAtPrevReport,
                m_errorsAtPrevReport, m_framesSeen - m_framesAtPrevReport, m_frameIdErrors - m_errorsAtPrevReport);
  // Moved only after the text is built, so the next report counts from here. GetData shares these
  // marks, so a call to either shortens the span the other shows next.
  m_framesAtPrevReport = m_framesSeen;
  m_errorsAtPrevReport = m_frameIdErrors;
  return buf;
}

// Null pointers skip their record. With the level off, only the counts are written, as zeros; the
// other records keep what the caller had in them.
void FrameStats::GetData(DataCounts* counts, DataCounters* counters, DataTimeStamps* stamps, DataTimes* times) {
  if (Level() <= 0) {
    if (counts != nullptr) *counts = DataCounts{0, 0, 0};
    return;
  }
  // The numbers of values in the counters, time stamp and times records filled below.
  if (counts != nullptr) *counts = DataCounts{7, 2, 4};
  if (counters != nullptr) {
    *counters = DataCounters{m_framesSeen,        m_frameIdErrors,       m_framesAtPrevReport,
                             m_errorsAtPrevReport, m_framesAtLastError,   m_actualIdAtLastError,
                             m_expectedIdAtLastError};
  }
  if (stamps != nullptr) *stamps = DataTimeStamps{m_latestTimeStamp, m_timeStampAtLastError};
  // Clock seconds become milliseconds by rounding, since a product such as 1.234 * 1000.0 may fall
  // just below the whole number and truncation would lose 1 ms.
  if (times != nullptr) {
    std::int64_t stopWall = 0;
    double stopClock = 0.0;
    StopValuesNow(stopWall, stopClock);
    *times = DataTimes{static_cast<std::uint64_t>(m_startWall), static_cast<std::uint64_t>(stopWall),
                       static_cast<std::uint64_t>(std::llround(m_startClock * 1000.0)),
                       static_cast<std::uint64_t>(std::llround(stopClock * 1000.0))};
  }
  m_framesAtPrevReport = m_framesSeen;
  m_errorsAtPrevReport = m_frameIdErrors;
}

}  // namespace VYX_API
