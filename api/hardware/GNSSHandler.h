#pragma once
// The device manager's GNSS worker, one per connection.  Every cycle (50 ms
// while active, 250 ms while idle) its thread takes the newest receiver text
// and 1PPS time stamp of the instrument and:
// - assembles NMEA sentences, checks their checksums and follows the
//   receiver's fix (lock) from RMC, GGA and ZDA, with a 5 s time-out;
// - keeps a history of 1PPS time stamps (instrument ticks), from which the
//   reference oscillator's fractional frequency error is measured;
// - when asked, disciplines the reference oscillator through its DAC (the
//   "GFREQREF" loop: OFF, ACQUIRING, TRACKING, HOLDING-INT);
// - when enabled, sets the reference time (instrument tick to UTC) from the
//   receiver's time of day and date at a 1PPS edge;
// - optionally writes a debug trace to a file or to standard output.
//
// Inputs by family: a Bexel/Cazmir instrument's text and 1PPS stamps come
// from the auxiliary-data monitor's two queues reserved for the handler; an
// Orlin instrument has no receiver: its clients feed an outside receiver's
// text through AppendExternalNavText and its 1PPS stamps come from the data
// stream's latch.  Everything the handler needs of the device manager goes
// through GNSSHandlerHost.
//
// Threads: Start and Stop (and SetEnableDebugOutput, which restarts) come
// from the manager's connect and disconnect paths and a client, never
// overlapping each other.  A cycle (RunCycle) holds the handler's mutex, as
// do SetFreqRefCorrectionMode and SetEnableTimeRefAlign; the read-only views
// read atomics and take no lock; AppendExternalNavText writes the text ring
// from any client thread (serialised among the writers by a lock of their
// own, never waiting for the cycle).
//
// The cycle is a plain call: the thread runs it and sleeps the time it
// answers, and a test may run it itself on stepped clocks after
// Start(false), which starts no thread.
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "api/consumers/GnssCircularBuffer.h"
#include "api/hardware/GNSSHandlerHost.h"
#include "api/hardware/GNSSHandlerTextRing.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

// The state of the reference-oscillator discipline.
enum GnssFreqRefState : std::int32_t {
  GNSS_FREQREF_OFF = 0,
  GNSS_FREQREF_ACQUIRING = 1,
  GNSS_FREQREF_TRACKING = 2,
  GNSS_FREQREF_HOLDING_INT = 3,
};

// The handler's clocks, injectable so that tests neither sleep nor depend on
// the wall clock.
struct DEVICE_EXPORT GNSSHandlerClock {
  // Seconds since the process started (the host time of the events).
  std::function<double()> hostSeconds;
  // Calendar time now: whole seconds since 1970 (UTC).
  std::function<std::int64_t()> utcSeconds;
  // One wait of SetFreqRefCorrectionMode for the thread's answer.
  std::function<void(std::uint32_t ms)> sleepMs;

  // The process clock of platform/os, the system's calendar clock, real sleeps.
  static GNSSHandlerClock System();
};

class DEVICE_EXPORT GNSSHandler {
 public:
  // Event kinds of the history.
  static constexpr std::int32_t EVENT_NONE = 0;
  static constexpr std::int32_t EVENT_PPS = 1;
  static constexpr std::int32_t EVENT_GGA = 2;
  static constexpr std::int32_t EVENT_RMC = 3;
  static constexpr std::int32_t EVENT_ZDA = 4;

  // One history entry.
  struct EventInfo {
    std::int32_t kind;  // EVENT_*
    alignas(8) double hostTime;    // host seconds when seen; for a sentence, when its '$' arrived
    union {
      struct {
        alignas(8) std::int64_t timestamp;  // instrument ticks
        alignas(8) std::int64_t unused;     // always 0
      } pps;                     // EVENT_PPS (and the zeroed empty entry)
      struct {
        std::int32_t date;       // ddmmyy; 0 for GGA
        std::int32_t timeOfDay;  // hhmmss
        alignas(8) double fraction;         // of the second
      } nav;                     // EVENT_GGA, EVENT_RMC, EVENT_ZDA
    };
  };

  // The measurement between two 1PPS events at rate ticks per second.
  struct PpsInterval {
    std::int32_t seconds;    // whole seconds, -1 when invalid
    std::int32_t remainder;  // ticks beyond (or short of) them, -1 when invalid
    double error;            // remainder / (seconds x rate), -1.0 when invalid
    bool Valid() const { return seconds >= 0; }
  };

  // Ring sizes (slots; a ring keeps one element fewer).
  static constexpr int kEventSlots = 21;
  static constexpr int kPpsSlots = 61;
  static constexpr int kExternalTextSlots = 2001;
  // 1PPS entries kept at most, and the span and error that drop the oldest.
  static constexpr int kMaxPpsEntries = 30;
  static constexpr int kMaxPpsSpanSeconds = 30;
  static constexpr double kMaxPpsStepError = 2e-5;
  static constexpr double kMaxPpsSpanError = 1e-4;
  // Sentence assembly: the buffer and the length that abandons a sentence.
  static constexpr int kSentenceBytes = 252;
  static constexpr int kMaxSentenceLength = 250;
  // Lock time-out (seconds without a valid sentence).
  static constexpr double kLockTimeoutSeconds = 5.0;
  // External text moved per cycle at most.
  static constexpr std::size_t kExternalTextPerCycle = 1023;
  // Cycle periods.
  static constexpr std::uint32_t kActivePeriodMs = 50;
  static constexpr std::uint32_t kIdlePeriodMs = 250;
  // How long SetFreqRefCorrectionMode waits for the thread to take the previous request.
  static constexpr std::uint32_t kRequestWaitMs = 1000;
  // The published estimates while there are none.
  static constexpr double kNoEstimate = -1e13;
  // Characters of the debug file name kept (a longer name is cut).
  static constexpr std::size_t kDebugFileNameChars = 255;
  // The debug control file (in the engineering folder), read at every Start.
  static constexpr const char* kControlFile = "c:/temp/gnssctl.txt";
  // Debug flags.
  static constexpr std::int32_t DEBUG_PPS = 0x01;
  static constexpr std::int32_t DEBUG_ECHO = 0x02;
  static constexpr std::int32_t DEBUG_RAW = 0x04;
  static constexpr std::int32_t DEBUG_SENTENCES = 0x08;
  static constexpr std::int32_t DEBUG_REFTIME = 0x10;
  static constexpr std::int32_t DEBUG_FREQREF = 0x20;
  // Correction request types and modes.
  static constexpr std::int32_t REQUEST_OFF = 0;
  static constexpr std::int32_t REQUEST_RUN = 1;
  static constexpr std::int32_t REQUEST_RUN_PHASE = 2;
  static constexpr std::int32_t REQUEST_HOLD = 3;
  static constexpr std::int32_t MODE_OFF = 0;
  static constexpr std::int32_t MODE_RUN = 1;
  static constexpr std::int32_t MODE_HOLD = 2;

  // The measurement from a (older) to b (newer); invalid unless both are
  // 1PPS events with non-zero time stamps at least half a second apart in
  // the forward direction (no interval of a whole second lies between closer
  // edges, and the error would divide by zero).
  static PpsInterval MeasurePps(const EventInfo& a, const EventInfo& b, std::int64_t rate);

  // host: not owned, outlives the handler; asked once for the family, the
  // hardware version and the time-stamp rate.
  explicit GNSSHandler(GNSSHandlerHost& host, GNSSHandlerClock clock = GNSSHandlerClock::System());
  virtual ~GNSSHandler();
  GNSSHandler(const GNSSHandler&) = delete;
  GNSSHandler& operator=(const GNSSHandler&) = delete;

  // Nothing while running or for a family without GNSS handling.  Otherwise
  // resets, reads the debug control file, opens the debug output when the
  // flags are set, and runs: on a thread of its own, or, with startThread
  // false, without one (the caller then runs RunCycle).
  virtual void Start(bool startThread = true);
  // When running: ends the thread, resets, closes a debug file.
  virtual void Stop();
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

  // One cycle under the handler's mutex; the milliseconds until the next
  // (kActivePeriodMs or kIdlePeriodMs).  The thread calls it; so may a test.
  std::uint32_t RunCycle();

  // Restarts a running handler, with its thread or without as it was
  // started, with the debug flags and file name (cut to kDebugFileNameChars;
  // null or empty: standard output); the control file, when present,
  // overrides both at the start.
  virtual void SetEnableDebugOutput(std::int32_t flags, const char* fileName);
  // type: REQUEST_* (run and run with phase tracking: mode run; hold: mode
  // hold; anything else: off).  Nothing while not running.  Waits, in 1 ms
  // sleeps up to kRequestWaitMs, until the thread took the previous request,
  // then stores this one for the next cycle; false (logged, nothing changed)
  // when the thread did not answer in time or it is not running.
  virtual bool SetFreqRefCorrectionMode(std::int32_t type);
  // The published estimates: the fractional frequency error and the phase
  // drift (seconds), kNoEstimate while there is none.  Either output may be null.
  virtual void GetFreqRefCorrectionOffset(double* frequencyError, double* phaseDrift) const;
  // Nothing while not running.  An Orlin instrument is told to time-stamp the
  // external 1PPS input when the value changes.
  virtual void SetEnableTimeRefAlign(bool on);
  // While running, appends text (NUL-terminated; null is nothing) to the
  // external text ring, the oldest characters giving way when it is full.
  virtual void AppendExternalNavText(const char* text);

  // Read-only views (no lock).
  bool IsLocked() const { return m_locked.load(std::memory_order_acquire); }
  std::int32_t GetFreqRefCorrectionType() const { return m_requestType.load(std::memory_order_acquire); }
  GnssFreqRefState GetFreqRefCorrectionState() const {
    return static_cast<GnssFreqRefState>(m_state.load(std::memory_order_acquire));
  }
  // 0 until the first tracking, then 1, 2 or 3 (3 the best).
  std::int32_t GetFreqRefQuality() const { return m_quality.load(std::memory_order_acquire); }
  bool IsPhaseTrackingStarted() const { return m_phaseStarted.load(std::memory_order_acquire); }
  // The state as the client sees it: 0 off, 1 acquiring, 2 tracking, 3
  // tracking with phase tracking started, 4 holding; the quality in
  // tracking, else 0.  Either output may be null.
  void GetFreqRefCorrectionStatus(std::int32_t* status, std::int32_t* quality) const;
  bool GetEnableTimeRefAlign() const { return m_timeAlignEnable.load(std::memory_order_acquire); }
  // The reference time was set from a 1PPS edge since the last reset.
  bool IsTimeRefAligned() const { return m_timeAligned.load(std::memory_order_acquire); }

  std::int32_t DeviceFamily() const { return m_family; }
  std::uint32_t DacShift() const { return m_dacShift; }
  // Fractional frequency per DAC step (the DAC's code moves by 1 << DacShift() a step).
  double NominalDacStep() const { return m_nominalStep; }
  double AdaptedDacStep();
  std::int64_t TimestampRate() const { return m_rate; }
  std::int32_t DebugFlags() const { return m_debugFlags; }
  const std::string& DebugFileName() const { return m_debugFileName; }
  // The debug control file is looked for at the next Start (the process
  // stops looking once it was missing or unreadable).
  static void SetControlFileAllowed(bool allowed);
  static bool ControlFileAllowed();

  // The histories, for inspection (copies of the newest entries, newest first).
  int EventCount();
  EventInfo Event(int newest);
  int PpsCount();
  EventInfo Pps(int newest);

 private:
  void ThreadMain();
  // Cycle parts, under m_lock.
  bool IsActive();
  void Reset();
  void ReadMessages(double now);
  void ProcessPps(bool valid, std::uint64_t timestamp, double now);
  void ParseText(const char* text, std::size_t length, double now);
  void CompleteSentence(double now);
  void ParseSentence(double now);
  void SetLock(bool valid, const char* kind, double now);
  void DisciplineStep();
  void AlignTime(double now);
  // The date (ddmmyy) of the host's calendar now for a GGA at time of day
  // tod, or -1 when the two lie in different halves of the day.
  std::int32_t HostDate(std::int32_t tod);
  void ReadControlFile();
  void OpenDebugOutput();
  void CloseDebugOutput();
  void DebugV(const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));
  void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line of the discipline's trace (debug flag DEBUG_FREQREF).
  void DebugFreqRef(const char* format, ...) __attribute__((format(printf, 2, 3)));

  GNSSHandlerHost& m_host;
  GNSSHandlerClock m_clock;
  const std::int32_t m_family;
  const bool m_isOrlin;
  const bool m_isBexel;
  const bool m_supported;
  const std::uint8_t m_hwVersion;
  const std::uint32_t m_dacShift;
  const std::int64_t m_rate;
  const double m_rateDouble;

  std::thread m_thread;
  std::atomic<bool> m_running{false};
  // Wakes the thread's sleep at Stop.
  std::mutex m_wakeLock;
  std::condition_variable m_wake;

  std::mutex m_lock;  // the state below, for a whole cycle
  GnssCircularBuffer<EventInfo> m_events{kEventSlots - 1};
  GnssCircularBuffer<EventInfo> m_pps{kPpsSlots - 1};

  // Sentence assembly.
  bool m_inSentence = false;
  char m_sentence[kSentenceBytes] = {};
  std::int32_t m_sentenceLength = 0;
  std::int32_t m_checksumCountdown = -1;
  std::int32_t m_starAt = -1;
  double m_sentenceTime = 0.0;

  GNSSHandlerTextRing m_externalText{kExternalTextSlots};
  std::mutex m_textWriters;  // one writer of m_externalText at a time

  std::atomic<bool> m_locked{false};
  double m_lastValidTime = -1e9;

  // Correction request and loop state.
  std::atomic<bool> m_pending{false};  // a request waits for the next cycle
  std::atomic<std::int32_t> m_requestType{REQUEST_OFF};
  std::int32_t m_mode = MODE_OFF;
  std::int32_t m_previousMode = MODE_OFF;
  bool m_forceOff = false;
  std::atomic<std::int32_t> m_state{GNSS_FREQREF_OFF};
  std::atomic<std::int32_t> m_quality{0};
  const double m_nominalStep;  // fractional frequency per DAC step
  double m_adaptedStep;
  // DAC values in steps (the manager's code shifted right by the DAC shift).
  std::uint32_t m_dacAtStart = 0;
  std::uint32_t m_dacCurrent = 0;
  std::uint32_t m_dacBefore = 0;  // before the last adjustment
  double m_errorBefore = 0.0;     // the error the last adjustment corrected
  bool m_stepAdaptPending = false;
  EventInfo m_measuredNewest{};  // the edges of the last measurement
  EventInfo m_measuredOldest{};
  std::atomic<double> m_frequencyError{kNoEstimate};
  std::atomic<double> m_phaseDrift{kNoEstimate};
  bool m_phaseEnabled = false;
  std::atomic<bool> m_phaseStarted{false};
  EventInfo m_phaseStart{};
  std::int32_t m_lastPrintedSeconds = 0;

  // Time alignment.
  std::atomic<bool> m_timeAlignEnable;
  EventInfo m_lastRefTimePps{};
  std::atomic<bool> m_timeAligned{false};
  bool m_timeSetPending = false;

  // Debug output.
  std::int32_t m_debugFlags = 0;
  std::string m_debugFileName;
  std::FILE* m_debugOut = nullptr;
  bool m_debugToStdout = false;
};

static_assert(sizeof(GNSSHandler::EventInfo) == 32, "one history entry");

}  // namespace VYX_API
