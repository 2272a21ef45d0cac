/*
 * Turns a GNSS receiver's sentences and 1PPS edge timestamps into corrections of the reference
 * oscillator's DAC and settings of the reference time. RunCycle, called by the handler's own
 * thread or by its user, fetches the inputs, files edges and sentences in two histories, then runs
 * DisciplineStep on m_pps and AlignTime on m_events. Edges are taken only while valid sentences
 * keep the receiver locked. m_lock guards this state, and mode requests from other threads are
 * stored under it for the next cycle. Start has to come before such requests, which are ignored
 * while the handler is stopped; Stop joins the thread and clears the histories.
 */
#include "api/hardware/GNSSHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <utility>

#include "api/hardware/RFControlLog.h"
#include "api/manager/RefTime.h"
#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

namespace {

constexpr std::int32_t kFamilyOrlin = 0;
constexpr std::int32_t kFamilyBexel = 1;
// A Bexel/Cazmir board of this version carries the 18-bit reference DAC,
// driven in steps of 64 codes so that one step moves the frequency as one
// step of the 12-bit DAC does.
constexpr std::uint8_t kWideDacHardwareVersion = 9;
// Shifting by 6 turns an 18-bit code into a 12-bit one, so the loop counts in the same steps on
// both DACs: 0x20000 becomes 0x800.
constexpr std::uint32_t kWideDacShift = 6;
constexpr double kBexelDacStep = 1e-8;  // fractional frequency per DAC step
constexpr double kOtherDacStep = 1e-7;
// Seconds of the day that separate its two halves.
constexpr std::int32_t kHalfDaySeconds = 43200;
// The control file's lines are read to this many characters.
constexpr std::size_t kControlLineChars = 199;
constexpr std::size_t kControlFileBytes = 4096;

// The debug control file is looked for until it was once missing or unreadable.
std::atomic<bool> g_controlFileAllowed{true};

// 0 stands for no edge: a sentence or an empty EventInfo gives it, and MeasurePps refuses it.
std::int64_t StampOf(const GNSSHandler::EventInfo& e) {
  return e.kind == GNSSHandler::EVENT_PPS ? e.pps.timestamp : 0;
}

GNSSHandler::EventInfo PpsEvent(double hostTime, std::uint64_t timestamp) {
  GNSSHandler::EventInfo e{};
  e.kind = GNSSHandler::EVENT_PPS;
  e.hostTime = hostTime;
  e.pps.timestamp = static_cast<std::int64_t>(timestamp);
  return e;
}

// The text after the k-th comma of sentence (field 0 is the address), or null.
const char* SentenceField(const char* sentence, int k) {
  const char* p = sentence;
  for (int i = 0; i < k; ++i) {
    p = std::strchr(p, ',');
    if (p == nullptr) return nullptr;
    ++p;
  }
  return p;
}

// A hexadecimal digit as the receiver's checksum is read: decimal digits as
// such, every other character as its code minus 55 (so only 'A' to 'F' are right).
int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : static_cast<unsigned char>(c) - 55; }

// hhmmss as seconds of the day.
std::int32_t SecondsOfDay(std::int32_t tod) { return tod / 10000 * 3600 + tod / 100 % 100 * 60 + tod % 100; }

}  // namespace

// The two clocks serve different ends: hostSeconds measures ages and time-outs, while utcSeconds
// dates a GGA sentence in HostDate and heads the debug output.
GNSSHandlerClock GNSSHandlerClock::System() {
  GNSSHandlerClock clock;
  clock.hostSeconds = [] { return static_cast<double>(vyx::os::processElapsedMs()) / 1000.0; };
  clock.utcSeconds = [] { return static_cast<std::int64_t>(vyx::os::wallNowUs() / 1000000u); };
  clock.sleepMs = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return clock;
}

// Splits the span from a to b into whole seconds n and a remainder r, rounded to the nearest
// second. At a rate of 1000000, a span of 2999997 first gives n = 2 and r = 999997, then n = 3 and
// r = -3, an error of -3 / 3000000 = -1e-6. A positive error means more ticks were counted than
// the rate promises.
GNSSHandler::PpsInterval GNSSHandler::MeasurePps(const EventInfo& a, const EventInfo& b, std::int64_t rate) {
  constexpr PpsInterval kInvalid{-1, -1, -1.0};
  if (a.kind != EVENT_PPS || b.kind != EVENT_PPS || a.pps.timestamp == 0 || b.pps.timestamp == 0 || rate <= 0) {
    return kInvalid;
  }
  // In unsigned arithmetic: stamps far apart must not overflow.
  const std::int64_t d = static_cast<std::int64_t>(static_cast<std::uint64_t>(b.pps.timestamp) -
                                                   static_cast<std::uint64_t>(a.pps.timestamp));
  std::int64_t n = d / rate;
  std::int64_t r = d - n * rate;
  if (r >= rate / 2) {
    n += 1;
    r -= rate;
  }
  // n < 1 turns away a repeated edge, a span under half a second and edges in the wrong order; the
  // other limits keep the casts below from losing bits.
  if (n < 1 || n > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min() ||
      r > std::numeric_limits<std::int32_t>::max()) {
    return kInvalid;
  }
  return {static_cast<std::int32_t>(n), static_cast<std::int32_t>(r),
          static_cast<double>(r) / (static_cast<double>(n) * static_cast<double>(rate))};
}

// Family, hardware version and timestamp rate are read once, so the host must be able to answer
// them by now. Later initialisers use earlier members (m_isBexel for m_dacShift, m_rate for
// m_rateDouble), so the members have to be declared in that order.
GNSSHandler::GNSSHandler(GNSSHandlerHost& host, GNSSHandlerClock clock)
    : m_host(host),
      m_clock(std::move(clock)),
      m_family(host.DeviceFamily()),
      m_isOrlin(m_family == kFamilyOrlin),
      m_isBexel(m_family == kFamilyBexel),
      m_supported(m_isOrlin || m_isBexel),
      m_hwVersion(host.HardwareVersion()),
      m_dacShift(m_isBexel && m_hwVersion == kWideDacHardwareVersion ? kWideDacShift : 0),
      m_rate(host.TimestampRate()),
      m_rateDouble(static_cast<double>(m_rate)),
      m_nominalStep(m_isBexel ? kBexelDacStep : kOtherDacStep),
      m_adaptedStep(m_nominalStep),
      m_timeAlignEnable(m_isBexel) {
  std::lock_guard<std::mutex> lock(m_lock);
  Reset();
}

GNSSHandler::~GNSSHandler() {
  // An exception leaving a destructor would end the program, so one thrown while stopping is
  // swallowed.
  try {
    GNSSHandler::Stop();
  } catch (...) {
  }
}

void GNSSHandler::SetControlFileAllowed(bool allowed) { g_controlFileAllowed.store(allowed); }
bool GNSSHandler::ControlFileAllowed() { return g_controlFileAllowed.load(); }

// ------------------------------------------------------------ lifecycle

void GNSSHandler::Start(bool startThread) {
  // A second start changes nothing, and a family other than the two supported ones never gets to
  // run.
  if (IsRunning() || !m_supported) return;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Reset();
  }
  // The control file can replace the flags and the file name, so it is read before the output is
  // opened.
  ReadControlFile();
  if (m_debugFlags != 0) OpenDebugOutput();
  // Set before the thread exists, because ThreadMain tests it first and would return at once.
  m_running.store(true, std::memory_order_release);
  if (startThread) m_thread = std::thread([this] { ThreadMain(); });
}

void GNSSHandler::Stop() {
  if (!IsRunning()) return;
  {
    // Changed under m_wakeLock so that it cannot fall between ThreadMain's test of the flag and
    // its wait. Otherwise the notification could be missed and the join would last until the
    // period ran out.
    std::lock_guard<std::mutex> wake(m_wakeLock);
    m_running.store(false, std::memory_order_release);
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Reset();
  }
  // Closed after the join, since a running cycle prints to this output.
  CloseDebugOutput();
}

void GNSSHandler::SetEnableDebugOutput(std::int32_t flags, const char* fileName) {
  const bool wasRunning = IsRunning();
  // Restarted as it was started: a handler whose cycles its caller runs
  // (stepped clocks) must not gain a thread that runs them as well.
  const bool threaded = m_thread.joinable();
  // A running cycle reads the flags, so the thread is stopped before they change; Start then opens
  // the output under the new name.
  Stop();
  m_debugFlags = flags;
  // At most kDebugFileNameChars characters are taken. A null name becomes the empty one, which
  // OpenDebugOutput takes as standard output.
  m_debugFileName = fileName != nullptr ? std::string(fileName, strnlen(fileName, kDebugFileNameChars)) : std::string();
  if (wasRunning) Start(threaded);
}

void GNSSHandler::ThreadMain() {
  while (m_running.load(std::memory_order_acquire)) {
    const std::uint32_t periodMs = RunCycle();
    std::unique_lock<std::mutex> wake(m_wakeLock);
    // The predicate ends the wait early once Stop has cleared m_running and sends a spurious
    // wake-up back to waiting.
    m_wake.wait_for(wake, std::chrono::milliseconds(periodMs),
                    [this] { return !m_running.load(std::memory_order_acquire); });
  }
  // No further cycle will take a request, so the flag must not keep a caller of
  // SetFreqRefCorrectionMode waiting.
  m_pending.store(false, std::memory_order_release);
}

// Does one pass under m_lock and answers how long to wait before the next. A pass with nothing to
// do resets the state, so that work begins again with empty histories.
std::uint32_t GNSSHandler::RunCycle() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!IsActive()) {
    Reset();
    m_pending.store(false, std::memory_order_release);
    return kIdlePeriodMs;
  }
  const double now = m_clock.hostSeconds();
  // Checked before the new text is read, so a valid sentence arriving in this same cycle can lock
  // the receiver again straight away.
  if (m_locked.load(std::memory_order_relaxed) && now - m_lastValidTime >= kLockTimeoutSeconds) {
    m_locked.store(false, std::memory_order_release);
    if (m_debugFlags != 0) Debug("[%.3f] GNSS UNLOCK (TIMEOUT)\n", now);
  }
  // The order matters: the messages fill the histories the next two steps read, and DisciplineStep
  // may set m_timeSetPending, which AlignTime then acts on in the same cycle.
  ReadMessages(now);
  DisciplineStep();
  AlignTime(now);
  // Cleared last, since it tells a waiting SetFreqRefCorrectionMode that the previous request has
  // been through a whole cycle.
  m_pending.store(false, std::memory_order_release);
  return kActivePeriodMs;
}

bool GNSSHandler::IsActive() {
  // The loop counts as busy until both the requested mode and the state are off. A request to
  // switch off thus still gets the cycle in which DisciplineStep carries it out.
  const bool loopBusy = m_mode != MODE_OFF || m_state.load(std::memory_order_relaxed) != GNSS_FREQREF_OFF;
  if (m_isBexel && !m_host.GnssEnabled()) {
    // A disabled receiver gives no more edges: the loop is shut down.
    if (loopBusy) m_forceOff = true;
    // m_mode keeps the request, so a run request acquires anew once the receiver is enabled again,
    // though with phase tracking switched off.
    return loopBusy;
  }
  return loopBusy || m_timeAlignEnable.load(std::memory_order_relaxed);
}

// The caller must hold m_lock. Histories, lock, estimates and the parser's place are cleared, but
// m_mode, m_phaseEnabled and the adapted DAC step are kept, so a requested mode outlives a
// restart.
void GNSSHandler::Reset() {
  m_checksumCountdown = -1;
  m_starAt = -1;
  m_inSentence = false;
  m_sentenceLength = 0;
  m_locked.store(false, std::memory_order_release);
  m_lastValidTime = -1e9;
  m_lastRefTimePps = EventInfo{};
  m_timeAligned.store(false, std::memory_order_release);
  m_phaseStarted.store(false, std::memory_order_release);
  m_frequencyError.store(kNoEstimate, std::memory_order_release);
  m_phaseDrift.store(kNoEstimate, std::memory_order_release);
  m_timeSetPending = false;
  m_events.Clear();
  m_pps.Clear();
  m_externalText.Clear();
  if (m_isBexel && m_host.HasMonitor()) m_host.ClearGnssText();
  // With the previous mode off, a mode still requested counts as a change in the next
  // DisciplineStep, which starts the loop again.
  m_previousMode = MODE_OFF;
  m_state.store(GNSS_FREQREF_OFF, std::memory_order_release);
  m_forceOff = false;
}

// ------------------------------------------------------------ inputs

void GNSSHandler::AppendExternalNavText(const char* text) {
  if (text == nullptr || !IsRunning()) return;
  // This lock orders the writers among themselves. A cycle takes the text out without it, so the
  // buffer has to bear one writer beside one reader.
  std::lock_guard<std::mutex> writers(m_textWriters);
  m_externalText.Append(text, std::strlen(text));
}

void GNSSHandler::ReadMessages(double now) {
  if (m_isBexel) {
    if (!m_host.HasMonitor()) return;
    AUX_DATA_GNSSTimeStamp stamp{};
    // Whatever a failed call left behind is replaced by a zeroed stamp, which ProcessPps ignores
    // as not valid.
    if (!m_host.TakeGnssTimestamp(stamp)) stamp = AUX_DATA_GNSSTimeStamp{};
    AUX_DATA_GNSSMessage message{};
    if (!m_host.TakeGnssText(message)) message.text[0] = '\0';
    // The edge is filed ahead of the text of the same cycle, so that text counts as later than the
    // edge. AlignTime looks for the sentence that dates an edge among the entries before it.
    ProcessPps(stamp.valid, static_cast<std::uint64_t>(stamp.timestamp), now);
    ParseText(message.text, strnlen(message.text, sizeof message.text), now);
  } else if (m_isOrlin) {
    std::uint64_t latch = 0;
    const bool valid = m_host.TakePpsLatch(latch);
    std::string text;
    m_externalText.Take(text, kExternalTextPerCycle);
    ProcessPps(valid && latch != 0, latch, now);
    if (!text.empty()) ParseText(text.data(), text.size(), now);
  }
}

void GNSSHandler::ProcessPps(bool valid, std::uint64_t timestamp, double now) {
  // Without a lock the edge is dropped altogether and enters neither history.
  if (!valid || !m_locked.load(std::memory_order_relaxed)) return;
  const EventInfo event = PpsEvent(now, timestamp);
  if (m_pps.Count() > 0) {
    // A step that is no whole number of seconds within kMaxPpsStepError breaks the history, which
    // then starts afresh with this edge. A missed edge does not: two seconds between neighbours
    // still measure as valid.
    const PpsInterval step = MeasurePps(m_pps.Newest(1), event, m_rate);
    if (!step.Valid() || std::fabs(step.error) > kMaxPpsStepError) m_pps.Clear();
  }
  while (m_pps.Count() > kMaxPpsEntries) m_pps.Skip(1);
  EventInfo oldest{};
  // Drops old edges until one lies within the span and error limits as measured to the new edge.
  // That one becomes the far end of DisciplineStep's measurement; if none qualifies, the history
  // restarts with the new edge.
  while (m_pps.PeekOldest(oldest)) {
    const PpsInterval span = MeasurePps(oldest, event, m_rate);
    if (span.Valid() && span.seconds <= kMaxPpsSpanSeconds && std::fabs(span.error) <= kMaxPpsSpanError) break;
    m_pps.Skip(1);
  }
  m_pps.Push(event);
  // Filed a second time so that AlignTime sees edges and sentences in one order of arrival, even
  // after the frequency loop has cleared m_pps.
  m_events.Push(event);

  if ((m_debugFlags & DEBUG_PPS) == 0 || m_debugOut == nullptr) return;
  if (m_pps.Count() < 2) {
    Debug("[%.3f] PPS: First\n", now);
  } else {
    const EventInfo& previous = m_pps.Newest(2);
    m_pps.PeekOldest(oldest);
    const PpsInterval p = MeasurePps(previous, event, m_rate);
    const PpsInterval o = MeasurePps(oldest, event, m_rate);
    Debug("[%.3f] PPS:  Prev: (%6.3f)  Err:%7.3fe-9  Sec/Rem: %2i/%3i %6.3f", now, now - previous.hostTime,
          p.error * 1e9, p.seconds, p.remainder, static_cast<double>(p.remainder) / p.seconds);
    Debug("  |  Olds: (%6.3f)  Err:%7.3fe-9  Sec/Rem: %2i/%3i %6.3f\n", now - oldest.hostTime, o.error * 1e9,
          o.seconds, o.remainder, static_cast<double>(o.remainder) / o.seconds);
  }
  if (!m_debugToStdout) std::fflush(m_debugOut);
}

// ------------------------------------------------------------ sentences

void GNSSHandler::ParseText(const char* text, std::size_t length, double now) {
  if (length == 0) return;
  if ((m_debugFlags & DEBUG_ECHO) != 0) {
    Debug("%.*s", static_cast<int>(length), text);
  } else if ((m_debugFlags & DEBUG_RAW) != 0) {
    Debug("[%.3f] Raw(%i):\"%.*s\"\n", now, static_cast<int>(length), static_cast<int>(length), text);
  }
  // The parser's place is kept in members, so a sentence may arrive in pieces over several cycles.
  // m_sentenceTime stays the time of the piece that held the '$'.
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (!m_inSentence) {
      if (c != '$') continue;
      m_inSentence = true;
      m_sentence[0] = c;
      m_sentenceLength = 1;
      m_sentenceTime = now;
      m_checksumCountdown = -1;
      m_starAt = -1;
      continue;
    }
    // A '$' inside a sentence loses it, and the characters up to the next
    // '$' with it: the sentence this one begins is lost as well.
    if (c == '$') {
      m_inSentence = false;
      continue;
    }
    m_sentence[m_sentenceLength++] = c;
    // A sentence goes on only while its length is below kMaxSentenceLength, so the closing zero
    // that CompleteSentence writes has an index below it as well.
    if (m_sentenceLength >= kMaxSentenceLength) {
      m_inSentence = false;
      continue;
    }
    // The countdown is -1 up to the '*', 0 on it, and then counts the characters that follow; the
    // second one completes the sentence.
    if (m_checksumCountdown == -1) {
      if (c == '*') {
        m_checksumCountdown = 0;
        m_starAt = m_sentenceLength - 1;
      }
    } else if (++m_checksumCountdown == 2) {
      CompleteSentence(now);
    }
  }
}

void GNSSHandler::CompleteSentence(double now) {
  m_sentence[m_sentenceLength] = '\0';
  m_inSentence = false;
  unsigned computed = 0;
  if (m_sentenceLength > 4) {
    // The checksum is the exclusive or of the characters between '$' and '*', both left out.
    for (std::int32_t i = 1; i < m_starAt; ++i) computed ^= static_cast<unsigned char>(m_sentence[i]);
  }
  // For "*4B" this is 4 * 16 + (66 - 55) = 75, that is 0x4B.
  const unsigned received =
      static_cast<unsigned>(HexDigit(m_sentence[m_starAt + 1]) * 16 + HexDigit(m_sentence[m_starAt + 2]));
  const bool pass = received == computed;
  if ((m_debugFlags & DEBUG_SENTENCES) != 0) {
    Debug("[%.3f] Msg: (%.3f) \"%s\" -> CS Rx:0x%02X Calc:0x%02X  %s\n", now, m_sentenceTime, m_sentence,
          received & 0xFFu, computed, pass ? "PASS" : "***FAIL***");
  }
  if (pass) ParseSentence(now);
}

void GNSSHandler::ParseSentence(double now) {
  if (m_sentenceLength < 6) return;
  // Skips the '$' and the two talker letters, so "$GPRMC" and "$GNRMC" are treated alike.
  const char* type = m_sentence + 3;
  const bool rmc = std::strncmp(type, "RMC", 3) == 0;
  const bool gga = std::strncmp(type, "GGA", 3) == 0;
  const bool zda = std::strncmp(type, "ZDA", 3) == 0;
  if (!rmc && !gga && !zda) return;

  double time = 0.0;
  std::int32_t date = 0;
  bool valid = false;
  const char* timeField = SentenceField(m_sentence, 1);
  // An empty field begins with the next comma, which %lf cannot read, so the time counts as not
  // read.
  const bool timeRead = timeField != nullptr && std::sscanf(timeField, "%lf", &time) == 1;
  if (rmc) {
    const char* status = SentenceField(m_sentence, 2);
    const char* dateField = SentenceField(m_sentence, 9);
    int ddmmyy = 0;
    valid = status != nullptr && status[0] == 'A' && timeRead && dateField != nullptr &&
            std::sscanf(dateField, "%6d", &ddmmyy) == 1;
    date = ddmmyy;
  } else if (gga) {
    const char* quality = SentenceField(m_sentence, 6);
    // Other quality digits, such as 0 for no fix, make the sentence invalid. The date stays 0
    // here, as a GGA has none, and AlignTime finds one elsewhere.
    valid = quality != nullptr && (quality[0] == '1' || quality[0] == '2' || quality[0] == '3') && timeRead;
  } else {
    // A ZDA has no field for the state of the fix, so it is accepted only while another kind of
    // sentence has already established the lock.
    int day = 0, month = 0, year = 0;
    // The receiver's fields are dd, mm and yyyy: wider numbers or no calendar
    // day make the sentence invalid (and could not be packed into ddmmyy).
    valid = m_locked.load(std::memory_order_relaxed) &&
            std::sscanf(m_sentence, "%*6s,%lf,%2d,%2d,%4d", &time, &day, &month, &year) == 4 && day >= 1 &&
            day <= 31 && month >= 1 && month <= 12 && year >= 0;
    // Packed as the RMC date is: 7 March 2024 becomes 7 * 10000 + 3 * 100 + 24 = 70324.
    date = valid ? day * 10000 + month * 100 + year % 100 : 0;
  }
  const char* kind = rmc ? "RMC" : gga ? "GGA" : "ZDA";
  // One invalid sentence of these three kinds drops the lock at once, without waiting for the
  // time-out. The limit of 1e6 also keeps the time within hhmmss and the cast below in range.
  if (!valid || !std::isfinite(time) || time < 0.0 || time >= 1e6) {
    SetLock(false, kind, now);
    return;
  }
  EventInfo event{};
  event.kind = rmc ? EVENT_RMC : gga ? EVENT_GGA : EVENT_ZDA;
  event.hostTime = m_sentenceTime;
  event.nav.date = date;
  // Adding 0.01 lifts a time just short of a whole second: 123518.995 is stored as 123519 with a
  // fraction of -0.005, which AlignTime later settles by borrowing a second.
  event.nav.timeOfDay = static_cast<std::int32_t>(time + 0.01);
  event.nav.fraction = time - event.nav.timeOfDay;
  m_events.Push(event);
  m_lastValidTime = m_sentenceTime;
  SetLock(true, kind, now);
}

void GNSSHandler::SetLock(bool valid, const char* kind, double now) {
  const bool locked = m_locked.load(std::memory_order_relaxed);
  if (valid) {
    if (!locked && m_debugFlags != 0) Debug("[%.3f] GNSS => LOCK (%s)\n", now, kind);
    m_locked.store(true, std::memory_order_release);
    return;
  }
  // Discarding the events keeps AlignTime from pairing an edge with a sentence from before the
  // loss. m_pps is left to DisciplineStep, which clears it when it finds the lock gone while the
  // loop is on.
  m_events.Clear();
  if (locked && m_debugFlags != 0) Debug("[%.3f] GNSS => UNLOCK (%s)\n", now, kind);
  m_locked.store(false, std::memory_order_release);
}

// ------------------------------------------------------------ reference discipline

bool GNSSHandler::SetFreqRefCorrectionMode(std::int32_t type) {
  if (!IsRunning()) return false;
  // Waiting until a cycle has taken the previous request keeps two quick requests from overwriting
  // each other. A user who runs the cycles himself has to run one between two requests, else the
  // second is refused after kRequestWaitMs sleeps of 1 ms.
  for (std::uint32_t waited = 0; m_pending.load(std::memory_order_acquire); ++waited) {
    if (waited >= kRequestWaitMs) {
      RFC_LOG(LOG_ERROR, "GNSSHandler::SetFreqRefCorrectionMode(%d) - the handler did not take the previous request "
              "in %u ms, request ignored", type, kRequestWaitMs);
      return false;
    }
    m_clock.sleepMs(1);
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (type == REQUEST_RUN || type == REQUEST_RUN_PHASE) {
    m_mode = MODE_RUN;
    m_phaseEnabled = type == REQUEST_RUN_PHASE;
  } else if (type == REQUEST_HOLD) {
    // m_phaseEnabled is left alone, so a phase start survives the hold and phase tracking can
    // resume from it.
    m_mode = MODE_HOLD;
  } else {
    m_mode = MODE_OFF;
    m_phaseEnabled = false;
  }
  m_requestType.store(type, std::memory_order_release);
  m_pending.store(true, std::memory_order_release);
  return true;
}

void GNSSHandler::GetFreqRefCorrectionOffset(double* frequencyError, double* phaseDrift) const {
  // Each estimate is read until two reads in a row agree (bit for bit).
  auto stable = [](const std::atomic<double>& value) {
    double a = value.load(std::memory_order_acquire);
    for (;;) {
      const double b = value.load(std::memory_order_acquire);
      // Compared as bits because a NaN is unequal even to itself and would keep the loop going.
      // The two estimates are read one after the other, so they may stem from different cycles.
      if (std::memcmp(&a, &b, sizeof a) == 0) return b;
      a = b;
    }
  };
  if (frequencyError != nullptr) *frequencyError = stable(m_frequencyError);
  if (phaseDrift != nullptr) *phaseDrift = stable(m_phaseDrift);
}

// Status 0 is off, 1 acquiring, 2 tracking, 3 tracking with the phase loop started and 4 holding.
// The quality is reported while tracking and is 0 otherwise.
void GNSSHandler::GetFreqRefCorrectionStatus(std::int32_t* status, std::int32_t* quality) const {
  std::int32_t s = 0;
  std::int32_t q = 0;
  switch (GetFreqRefCorrectionState()) {
    case GNSS_FREQREF_ACQUIRING: s = 1; break;
    case GNSS_FREQREF_TRACKING:
      s = IsPhaseTrackingStarted() ? 3 : 2;
      q = GetFreqRefQuality();
      break;
    case GNSS_FREQREF_HOLDING_INT: s = 4; break;
    default: break;
  }
  if (status != nullptr) *status = s;
  if (quality != nullptr) *quality = q;
}

double GNSSHandler::AdaptedDacStep() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_adaptedStep;
}

// Runs the frequency loop once, with m_lock held by RunCycle. n is the length in seconds of a
// measurement made in this cycle, e its fractional error, a that error in DAC steps and adj the
// correction to write. Every correction goes with a cleared m_pps, because edges timed at the old
// frequency must not enter the next measurement.
void GNSSHandler::DisciplineStep() {
  // 1. The requested mode, or off when the loop was forced off.
  std::int32_t mode = m_mode;
  if (m_forceOff) {
    mode = MODE_OFF;
    m_phaseEnabled = false;
    m_forceOff = false;
  }
  if (mode != m_previousMode) {
    if (mode == MODE_OFF) {
      m_state.store(GNSS_FREQREF_OFF, std::memory_order_release);
      m_frequencyError.store(kNoEstimate, std::memory_order_release);
      m_phaseDrift.store(kNoEstimate, std::memory_order_release);
      DebugFreqRef("GFREQREF: => OFF\n");
    } else if (mode == MODE_RUN && m_previousMode == MODE_OFF) {
      m_dacAtStart = m_dacCurrent = m_host.RefOscDACCode() >> m_dacShift;
      // Forgetting the measured ends makes the next pair of edges count as new, even if the
      // history has not changed since an earlier run.
      m_measuredNewest = EventInfo{};
      m_measuredOldest = EventInfo{};
      m_state.store(GNSS_FREQREF_ACQUIRING, std::memory_order_release);
      DebugFreqRef("GFREQREF: OFF => ACQUIRING, (DAC:%lu)\n", static_cast<unsigned long>(m_dacCurrent));
    } else if (mode == MODE_HOLD) {
      m_state.store(GNSS_FREQREF_HOLDING_INT, std::memory_order_release);
    }
    // Going from hold to run matches no branch above: the state stays at holding until step 7
    // picks tracking or acquiring from a measurement.
    m_previousMode = mode;
  }
  // 2.
  if (!m_phaseEnabled) {
    m_phaseStarted.store(false, std::memory_order_release);
    m_phaseDrift.store(kNoEstimate, std::memory_order_release);
    m_lastPrintedSeconds = 0;
  }
  // 3.
  std::int32_t state = m_state.load(std::memory_order_relaxed);
  if (state == GNSS_FREQREF_OFF) return;
  // 4. A DAC set by someone else (a client, a new reference source) is taken over.
  const std::uint32_t outside = m_host.RefOscDACCode() >> m_dacShift;
  if (outside != m_dacCurrent) {
    DebugFreqRef("GFREQREF: RefOsc DAC value changed outside GNSS handler: Int:%lu  Ext:%lu\n",
                 static_cast<unsigned long>(m_dacCurrent), static_cast<unsigned long>(outside));
    m_dacCurrent = outside;
    // Edges timed under the previous code would distort the measurement of the new one.
    m_pps.Clear();
  }
  // 5.
  const bool locked = m_locked.load(std::memory_order_relaxed);
  // Only tracking turns into holding here. Acquiring stays as it is and waits, with an empty
  // history, for the lock to return.
  if (!locked) {
    m_pps.Clear();
    if (state == GNSS_FREQREF_TRACKING) {
      state = GNSS_FREQREF_HOLDING_INT;
      DebugFreqRef("GFREQREF: TRACKING => HOLDING-INT (GNSS Unlock!)\n");
    }
  }
  // 6. A measurement over the history whenever its ends moved.
  std::int32_t n = -1;
  std::int32_t r = 0;
  double e = 0.0;
  std::int64_t a = 0;
  if (m_pps.Count() >= 2) {
    const EventInfo newest = m_pps.Newest(1);
    EventInfo oldest{};
    m_pps.PeekOldest(oldest);
    // Without a new edge n stays -1 and fails every threshold below, so one measurement is not
    // acted on twice.
    if (newest.pps.timestamp != StampOf(m_measuredNewest) || oldest.pps.timestamp != StampOf(m_measuredOldest)) {
      const PpsInterval m = MeasurePps(oldest, newest, m_rate);
      m_measuredNewest = newest;
      m_measuredOldest = oldest;
      if (m.Valid()) {
        n = m.seconds;
        r = m.remainder;
        e = m.error;
        // Rounded to whole steps: at 1e-7 per step, an error of 3.4e-7 gives 3, while 4e-8 gives 0
        // and asks for no correction.
        a = std::llround(e / m_adaptedStep);
      }
      m_frequencyError.store(m.Valid() ? e : -1.0, std::memory_order_release);
    }
  }
  const double v = std::fabs(e);
  std::int64_t adj = 0;
  // 7.
  if (state == GNSS_FREQREF_HOLDING_INT && mode != MODE_HOLD && locked) {
    // A phase loop already under way resumes on the first measurement. Otherwise the history
    // decides: it goes on growing during a requested hold, so after a long one n is 10 or more and
    // a small error leads straight to tracking. After a lost lock it starts from nothing and, with
    // an edge every second, reaches 5 first, which leads to acquiring.
    if ((n >= 1 && m_phaseStarted.load(std::memory_order_relaxed)) || (n >= 10 && v < 5e-7)) {
      state = GNSS_FREQREF_TRACKING;
      m_quality.store(v < 2.5e-8 ? 3 : 2, std::memory_order_release);
      DebugFreqRef("GFREQREF: HOLDING_INT => TRACKING (%.3fe-9)\n", e * 1e9);
    } else if (n >= 5) {
      state = GNSS_FREQREF_ACQUIRING;
      DebugFreqRef("GFREQREF: HOLDING_INT => ACQUIRING (%.3fe-9)\n", e * 1e9);
    }
  }
  // 8. Tracking: phase tracking, small steps, step adaptation and quality,
  // all of them in the cycle that began tracking, even after c left it.
  if (state == GNSS_FREQREF_TRACKING) {
    bool phaseStarted = m_phaseStarted.load(std::memory_order_relaxed);
    if (m_phaseEnabled && !phaseStarted && n >= 1) {
      // The phase is counted from the edge on which the reference time was last set. If GNSS has
      // not set that time within the last 2 s, AlignTime is asked to do so, and a later
      // measurement can then start the phase.
      const double sinceSet = m_host.SecondsSinceReferenceTimeSet();
      if (m_host.ReferenceTimeSource() == RefTime::SOURCE_GNSS && sinceSet < 2.0 &&
          StampOf(m_lastRefTimePps) != 0) {
        m_phaseStart = m_lastRefTimePps;
        phaseStarted = true;
        m_phaseStarted.store(true, std::memory_order_release);
        DebugFreqRef("GFREQREF: Phase TRACKING -- SetStart (%.3f)\n", sinceSet);
      } else {
        m_timeSetPending = true;
      }
    }
    if (phaseStarted && n >= 1) {
      const PpsInterval phase = MeasurePps(m_phaseStart, m_measuredNewest, m_rate);
      // Drift is in seconds and not divided by the time elapsed, so a small steady frequency error
      // adds up until it shows. A remainder of 50 at a rate of 100000000 is 5e-7 s.
      const double drift = phase.Valid() ? static_cast<double>(phase.remainder) / m_rateDouble : 0.0;
      if (!phase.Valid()) {
        // No whole second since the phase start: nothing to measure yet.
      } else if (std::fabs(drift) > 1e-4) {
        // More than 100 microseconds off, the start edge is given up. The frequency steps below
        // steer again from this cycle on, until a new start is found.
        phaseStarted = false;
        m_phaseStarted.store(false, std::memory_order_release);
        m_phaseDrift.store(kNoEstimate, std::memory_order_release);
      } else if (n >= 10) {
        m_phaseDrift.store(drift, std::memory_order_release);
        // Acts on a drift that is both large and still growing, which is when drift and error have
        // the same sign. With a drift of +2e-6 s and a negative error the phase is already coming
        // back, so the DAC is left alone.
        if (std::fabs(drift) > 10.0 * m_nominalStep && drift * e > 0.0) {
          adj = drift > 0.0 ? -1 : 1;
          m_pps.Clear();
          DebugFreqRef("GFREQREF: Phase-Tracking ADJUST:  %i/%i  %.3fe-6\n", phase.seconds, phase.remainder,
                       drift * 1e6);
        } else if (phase.seconds % 5 == 0 && phase.seconds != m_lastPrintedSeconds) {
          DebugFreqRef("GFREQREF: Phase-Tracking STATE:   %i/%i  %.3fe-6\n", phase.seconds, phase.remainder,
                       drift * 1e6);
          m_lastPrintedSeconds = phase.seconds;
        }
      }
    }
    if (phaseStarted) {
      a = 0;  // the phase loop alone steers
    } else if (a != 0) {
      // The limit of 0.625 in the second branch leaves a dead zone: an error of 0.55 step rounds
      // to a = 1, but correcting it would leave -0.45 step, hardly better.
      if (n >= 5 && v > 5e-7) {
        state = GNSS_FREQREF_ACQUIRING;
        DebugFreqRef("GFREQREF: TRACKING => ACQUIRING (%.3fe-9)\n", e * 1e9);
      } else if (n >= 10 && v > 0.625 * m_adaptedStep) {
        // At 1e-8 per step, an error of 2e-7 (a = 20) is corrected by half, -10; one of 4e-8 by -2
        // and one of 2e-8 by -1. The sign is reversed because a higher code raises the frequency.
        if (v > 10.0 * m_adaptedStep) {
          adj = -(a / 2);
        } else {
          adj = a > 0 ? -1 : 1;
          if (v > 3.0 * m_adaptedStep) adj *= 2;
        }
        m_pps.Clear();
        m_stepAdaptPending = true;
        // Keeps the step adaptation and the quality below from using a measurement made before
        // this correction.
        n = -1;
      }
    }
    if (m_stepAdaptPending && n >= 20) {
      // Learns what one DAC step does from the last correction: going from 4e-8 at code 2000 to
      // 1.8e-8 at code 1998 gives -2.2e-8 / -2 = 1.1e-8.
      const double measured = (e - m_errorBefore) /
                              (static_cast<double>(m_dacCurrent) - static_cast<double>(m_dacBefore));
      // A result more than 40 % away from the nominal step is replaced by the nominal one. So is
      // the infinity or NaN that equal codes would give, since it cannot pass both comparisons.
      m_adaptedStep =
          measured > 0.6 * m_nominalStep && measured < 1.4 * m_nominalStep ? measured : m_nominalStep;
      m_stepAdaptPending = false;
      DebugFreqRef("GFREQREF: DACStepAdapt: %.3fe-9 => %.3fe-9\n", measured * 1e9, m_adaptedStep * 1e9);
    }
    if (n >= 1) {
      // Better grades ask for longer histories: 9 s under 2e-7 for grade 2 and 20 s under 2.5e-8
      // for grade 3. An error above 2e-7 lowers the grade from 2 s on.
      const std::int32_t q = m_quality.load(std::memory_order_relaxed);
      std::int32_t next = q;
      if (q == 1) {
        if (n >= 9 && v < 2e-7) next = 2;
      } else if (q == 2) {
        if (n >= 20 && v < 2.5e-8) {
          next = 3;
        } else if (n >= 2 && v > 2e-7) {
          next = 1;
        }
      } else if (q == 3) {
        if (n >= 9 && v > 2.5e-8) {
          next = 2;
        } else if (n >= 2 && v > 2e-7) {
          next = 1;
        }
      }
      m_quality.store(next, std::memory_order_release);
    }
  }
  // 9. Acquiring: a step of the whole error every 5 s of history.
  if (state == GNSS_FREQREF_ACQUIRING && n >= 5) {
    if (a != 0) {
      // Unlike tracking, this takes out the whole error at once: 3e-6 at 1e-8 per step gives adj =
      // -300. The cleared history then has to reach 5 s again before the next correction.
      adj = -a;
      m_pps.Clear();
      m_stepAdaptPending = true;
    }
    // v is the error before this correction. Tracking can thus begin while the correction has yet
    // to show, and without a phase start it falls back to acquiring if 5 s later the error is
    // above 5e-7.
    if (v <= 1e-6) {
      m_quality.store(1, std::memory_order_release);
      state = GNSS_FREQREF_TRACKING;
      DebugFreqRef("GFREQREF: ACQUIRING => TRACKING (%.3fe-9)\n", e * 1e9);
    }
  }
  // Steps 5 to 9 change a local copy, so other threads see just the state on which the cycle
  // settled.
  m_state.store(state, std::memory_order_release);
  // 10. The adjustment, in steps of the DAC shift; the code never goes below 0.
  if (adj != 0) {
    // Kept for the step adaptation, which later compares them with the code and error after the
    // correction.
    m_dacBefore = m_dacCurrent;
    m_errorBefore = e;
    // The largest code that still fits 32 bits once shifted back. On the wide DAC, code 0x801 is
    // written as 0x20040.
    const std::int64_t top = static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max() >> m_dacShift);
    m_dacCurrent = static_cast<std::uint32_t>(std::clamp<std::int64_t>(m_dacCurrent + adj, 0, top));
    m_host.WriteRefOscDAC(m_dacCurrent << m_dacShift);
    DebugFreqRef("GFREQREF:  Adj:%+i  Acc:%+i  DAC:%lu  (%i/%i %.3fe-9)\n", static_cast<int>(adj),
                 static_cast<int>(static_cast<std::int64_t>(m_dacCurrent) - m_dacAtStart),
                 static_cast<unsigned long>(m_dacCurrent), n, r, e * 1e9);
  }
}

// ------------------------------------------------------------ time alignment

std::int32_t GNSSHandler::HostDate(std::int32_t tod) {
  const std::int64_t utc = m_clock.utcSeconds();
  // The second modulo brings times before 1970, whose remainder is negative, into 0 to 86399 as
  // well.
  const std::int64_t hostSeconds = ((utc % 86400) + 86400) % 86400;
  const std::int32_t ggaSeconds = SecondsOfDay(tod);
  // The host's date is trusted only if both clocks are in the same half of the day. With the host
  // at 23:59:50 and the sentence at 00:00:05 the host is still on the day before, so no date is
  // given.
  if ((hostSeconds < kHalfDaySeconds && ggaSeconds > kHalfDaySeconds) ||
      (hostSeconds > kHalfDaySeconds && ggaSeconds < kHalfDaySeconds)) {
    return -1;
  }
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return -1;
  // tm_year counts from 1900: 2024 is 124 and gives 24, which makes the result ddmmyy like an RMC
  // date.
  return tm.tm_mday * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_year % 100;
}

// Pairs the newest edge with the sentence that came before it and sets the reference time for that
// edge. Each early return leaves the reference time as it was, and a later cycle tries again.
void GNSSHandler::AlignTime(double now) {
  if (!m_timeAlignEnable.load(std::memory_order_relaxed)) return;
  // Once started, the phase loop steers the oscillator against the time already set, so the time
  // is not set anew beneath it.
  if (m_phaseEnabled && m_phaseStarted.load(std::memory_order_relaxed)) return;
  // A GNSS time less than 5 s old is left standing, unless phase tracking has asked for a new
  // start edge.
  if (!m_timeSetPending && m_host.ReferenceTimeSource() == RefTime::SOURCE_GNSS &&
      m_host.SecondsSinceReferenceTimeSet() < 5.0) {
    return;
  }
  const int count = m_events.Count();
  if (count < 2) return;
  int ppsAt = 1;
  while (ppsAt <= count && m_events.Newest(ppsAt).kind != EVENT_PPS) ++ppsAt;
  if (ppsAt > count) return;
  const EventInfo pps = m_events.Newest(ppsAt);
  // The edge that set the time last is not used a second time.
  if (pps.pps.timestamp == StampOf(m_lastRefTimePps)) return;

  EventInfo sentence{};
  std::int32_t date = -1;
  // Walks back from the edge to the nearest RMC or GGA, passing over a ZDA. Meeting another edge
  // first ends the search, since older sentences belong to an earlier second.
  for (int k = ppsAt + 1; k <= count && sentence.kind == EVENT_NONE; ++k) {
    const EventInfo& e = m_events.Newest(k);
    if (e.kind == EVENT_PPS || e.kind == EVENT_NONE) return;
    if (e.kind == EVENT_RMC) {
      sentence = e;
      date = e.nav.date;
      if (date == -1) return;
    } else if (e.kind == EVENT_GGA) {
      sentence = e;
    }
  }
  if (sentence.kind == EVENT_NONE) return;
  const bool fromGga = sentence.kind == EVENT_GGA;
  if (fromGga) {
    // The newest RMC or ZDA before the 1PPS edge dates the GGA when it
    // reports the same second or the one before.
    const EventInfo* dated = nullptr;
    for (int k = ppsAt + 1; k <= count; ++k) {
      const EventInfo& e = m_events.Newest(k);
      if (e.kind == EVENT_RMC || e.kind == EVENT_ZDA) {
        dated = &e;
        break;
      }
    }
    const std::int32_t tod = sentence.nav.timeOfDay;
    if (dated != nullptr && (dated->nav.timeOfDay == tod || dated->nav.timeOfDay == tod - 1) && dated->nav.date != -1) {
      date = dated->nav.date;
    } else {
      // No dated sentence fits, so the host clock supplies the day, or -1 when its half of the day
      // does not match.
      date = HostDate(tod);
      if (date == -1) return;
    }
  }

  const std::int32_t tod = sentence.nav.timeOfDay;
  std::tm tm{};
  // Unpacks ddmmyy and hhmmss: 70324 gives day 7, month index 2 and year 124, and 123519 gives
  // 12:35:19. Two-digit years are taken as 2000 to 2099.
  tm.tm_mday = date / 10000;
  tm.tm_mon = date / 100 % 100 - 1;
  tm.tm_year = 2000 + date % 100 - 1900;
  tm.tm_hour = tod / 10000;
  tm.tm_min = tod / 100 % 100;
  tm.tm_sec = tod % 100;
  // The 1PPS edge starts the second after the one the sentence reports.
  std::int64_t utcSeconds = static_cast<std::int64_t>(timegm(&tm)) + 1;
  // A fraction just below the whole second (the time of day was rounded up)
  // borrows from the seconds rather than wrapping the nanoseconds.
  std::int64_t ns = static_cast<std::int64_t>(std::floor(sentence.nav.fraction * 1e9 + 0.5));
  // A fraction of -0.005 stored with 123519 becomes 995000000 ns, and the second goes back by one.
  if (ns < 0) {
    ns += static_cast<std::int64_t>(RefTime::kNsPerSecond);
    utcSeconds -= 1;
  }
  m_host.SetReferenceTime(utcSeconds, static_cast<std::uint64_t>(ns), static_cast<std::uint64_t>(pps.pps.timestamp),
                          RefTime::SOURCE_GNSS);

  if ((m_debugFlags & DEBUG_REFTIME) != 0) {
    const PpsInterval since = m_lastRefTimePps.kind == EVENT_PPS ? MeasurePps(m_lastRefTimePps, pps, m_rate)
                                                                 : PpsInterval{0, 0, 0.0};
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm out{};
    gmtime_r(&t, &out);
    Debug("[%.3f] SetRefTime: %s (%.3f)(%i/%i/%.3fe-9) (%06d:%06d)  %02d:%02d:%02d+%.3f -> %lli.%09llu -> "
          "%02d:%02d:%02d+%.3f\n",
          now, fromGga ? "GGA" : "RMC", pps.hostTime - sentence.hostTime, since.seconds, since.remainder,
          since.error * 1e9, date, tod, tm.tm_hour, tm.tm_min, tm.tm_sec, sentence.nav.fraction,
          static_cast<long long>(utcSeconds), static_cast<unsigned long long>(ns), out.tm_hour, out.tm_min,
          out.tm_sec, static_cast<double>(ns) / 1e9);
  }
  // Updated after the debug line, which still needs the previous edge for its span. DisciplineStep
  // takes this edge as the start of the phase.
  m_lastRefTimePps = pps;
  m_timeAligned.store(true, std::memory_order_release);
  m_timeSetPending = false;
}

void GNSSHandler::SetEnableTimeRefAlign(bool on) {
  if (!IsRunning()) return;
  std::lock_guard<std::mutex> lock(m_lock);
  // The host's 1PPS is switched on Orlin when the setting changes; repeating the same setting
  // leaves it alone.
  if (on != m_timeAlignEnable.load(std::memory_order_relaxed) && m_isOrlin) m_host.Set1PPsEnable(on);
  m_timeAlignEnable.store(on, std::memory_order_release);
}

// ------------------------------------------------------------ debug output

void GNSSHandler::ReadControlFile() {
  // The flag is shared by all handlers of the process, so one failure below ends the look-up for
  // every one of them until SetControlFileAllowed turns it on again.
  if (!g_controlFileAllowed.load()) return;
  int fd = -1;
  if (vyx::os::openEngineeringFile(kControlFile, O_RDONLY | O_CLOEXEC, false, fd) != 0) {
    g_controlFileAllowed.store(false);
    return;
  }
  std::string content;
  const int rc = vyx::os::readUpTo(fd, kControlFileBytes, content);
  ::close(fd);
  if (rc != 0) {
    g_controlFileAllowed.store(false);
    return;
  }
  // Answers the line that begins at the given place and moves that place past the newline. A long
  // line is cut to kControlLineChars but skipped whole, and the end of the text gives empty lines.
  auto line = [&content](std::size_t& at) {
    const std::size_t end = std::min(content.find('\n', at), content.size());
    std::string text = content.substr(at, std::min(end - at, kControlLineChars));
    at = end < content.size() ? end + 1 : end;
    return text;
  };
  std::size_t at = 0;
  const std::string first = line(at);
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts decimal, hexadecimal and octal, so "16" and "0x10" are the same flags. errno is
  // cleared first because strtol sets it on overflow but does not reset it.
  const long flags = std::strtol(first.c_str(), &end, 0);
  if (end == first.c_str() || errno != 0 || flags < 0 || flags > std::numeric_limits<std::int32_t>::max()) {
    g_controlFileAllowed.store(false);
    return;
  }
  m_debugFlags = static_cast<std::int32_t>(flags);
  const std::string second = line(at);
  char word[kDebugFileNameChars + 1] = {};
  // A word beginning with '*' selects standard output, while an absent second word keeps the name
  // set earlier.
  if (std::sscanf(second.c_str(), "%255s", word) == 1) m_debugFileName = word[0] == '*' ? std::string() : word;
  RFC_LOG(LOG_INFO_ALL, "GNSSHandler: debug control file read, flags 0x%X, output %s", m_debugFlags,
          m_debugFileName.empty() ? "standard output" : m_debugFileName.c_str());
}

void GNSSHandler::OpenDebugOutput() {
  CloseDebugOutput();
  if (m_debugFileName.empty()) {
    m_debugOut = stdout;
    m_debugToStdout = true;
  } else {
    // The client's own file, created private to the user.
    const int fd = ::open(m_debugFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_debugOut = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (m_debugOut == nullptr) {
      // fdopen takes over the descriptor only when it succeeds, so after a failure it is closed
      // here. m_debugOut is then null and later messages are dropped.
      if (fd >= 0) ::close(fd);
      RFC_LOG(LOG_ERROR, "GNSSHandler: cannot open the debug file %s", m_debugFileName.c_str());
      return;
    }
  }
  const std::time_t t = static_cast<std::time_t>(m_clock.utcSeconds());
  std::tm local{};
  // asctime_r ends its text with a newline, and so does this substitute, so the heading closes its
  // line either way.
  char when[64] = "?\n";
  if (vyx::os::localTime(static_cast<std::int64_t>(t), local) == 0) asctime_r(&local, when);
  Debug("GNSS HANDLER START: %s", when);
}

void GNSSHandler::CloseDebugOutput() {
  // Standard output belongs to the whole process, so it is flushed rather than closed.
  if (m_debugOut != nullptr && !m_debugToStdout) std::fclose(m_debugOut);
  if (m_debugOut != nullptr && m_debugToStdout) std::fflush(m_debugOut);
  m_debugOut = nullptr;
  m_debugToStdout = false;
}

void GNSSHandler::DebugV(const char* format, std::va_list args) {
  // Without an open output the text is dropped, so callers need not test for one.
  if (m_debugOut != nullptr) std::vfprintf(m_debugOut, format, args);
}

void GNSSHandler::Debug(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  DebugV(format, args);
  va_end(args);
}

void GNSSHandler::DebugFreqRef(const char* format, ...) {
  if ((m_debugFlags & DEBUG_FREQREF) == 0) return;
  std::va_list args;
  va_start(args, format);
  DebugV(format, args);
  va_end(args);
}

// ------------------------------------------------------------ views

int GNSSHandler::EventCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_events.Count();
}

GNSSHandler::EventInfo GNSSHandler::Event(int newest) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Counts back from 1, the latest event; an index outside the history gives an empty EventInfo.
  // The result is a copy, since a cycle may discard the entry once the lock is released.
  return newest >= 1 && newest <= m_events.Count() ? m_events.Newest(newest) : EventInfo{};
}

int GNSSHandler::PpsCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_pps.Count();
}

GNSSHandler::EventInfo GNSSHandler::Pps(int newest) {
  std::lock_guard<std::mutex> lock(m_lock);
  // A correction can clear this history between two calls, so a count read earlier may no longer
  // hold; an index that has become too large gives an empty EventInfo.
  return newest >= 1 && newest <= m_pps.Count() ? m_pps.Newest(newest) : EventInfo{};
}

}  // namespace VYX_API
