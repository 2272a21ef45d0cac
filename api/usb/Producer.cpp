#include "api/usb/Producer.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "api/usb/DataPathStatus.h"
#include "api/usb/FileFrameSource.h"
#include "api/usb/FileProducer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/SubMillisecondTimedThrottle.h"
#include "api/usb/USBFrameSource.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/WideOpenThrottle.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/ThreadPriority.h"

namespace VYX_API {

namespace {

// Previous time stamp of the frame dump (process-wide, producer threads only).
std::atomic<std::uint64_t> g_prevDumpStamp{0};

void Trace(const char* text) {
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_TRACE)) log.logMessage(LOG_TRACE, "%s", text);
}

}  // namespace

Producer::Producer(ConsumerSharedState* shared, const StreamingParameters& params)
    : m_params(params), m_shared(shared) {
  m_frameDump = GlobalLogger::use().isSetCurrentLogMask(LOG_FRAMEID);
  Reset();
}

std::unique_ptr<Producer> Producer::CreateProducer(ConsumerSharedState* shared,
                                                   const StreamingParameters& params) {
  if (params.mode == StreamingParameters::MODE_PLAYBACK && !params.realTime) {
    return std::make_unique<FileProducer>(shared, params);
  }
  return std::make_unique<Producer>(shared, params);
}

Producer::~Producer() {
  bool joinable = false;
  {
    std::lock_guard<std::mutex> lock(m_control);
    joinable = m_thread.joinable();
  }
  if (m_connected.load()) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR,
                     "Producer destructor disconnect - shouldn't get here, someone did not disconnect first");
    }
  }
  if (m_connected.load() || joinable) Producer::Disconnect();
}

void Producer::Reset() {
  m_running.store(false);
  m_endpoint = nullptr;
  SetDisconnected(false, 0);
  m_connected.store(false);
  ClearEventsAndRing();
  m_offsetSlots[0].store(0);
  m_offsetIndex.store(0);
  m_ppsCarry = -1;
  m_timeTriggerMode.store(false);
  m_timeTriggerSource.store(false);
  {
    std::lock_guard<std::mutex> lock(m_triggerLock);
    m_triggerSeconds = 0;
    m_triggerNanoseconds = 0;
    m_triggerIntervalNs = 0;
    m_triggerIntervalTicks = 0;
  }
  std::lock_guard<std::mutex> lock(m_statsLock);
  m_stats.Reset();
}

void Producer::ClearEventsAndRing() {
  m_forcedTrigger.store(false);
  m_event0.store(0);
  m_event1.store(0);
  m_ppsStamp.store(0);
  m_triggerStamp.store(0);
  m_latestStamp.store(0);
  std::lock_guard<std::mutex> lock(m_gnssLock);
  m_gnss.Clear();
}

void Producer::InitializeBuffer(IDataEndpoint* endpoint) {
  bool rejoin = false;
  {
    std::lock_guard<std::mutex> lock(m_control);
    if (m_running.load() || endpoint == m_endpoint) return;
    Trace("-Producer InitializeBuffer setup");
    m_endpoint = endpoint;
    rejoin = m_thread.joinable();
  }
  if (rejoin) Disconnect();
}

void Producer::Start() {
  std::lock_guard<std::mutex> lock(m_control);
  if (m_running.load()) return;
  m_connected.store(true);
  UsbDisconnectState::SetDisconnected(false, 0);
  ClearEventsAndRing();
  {
    std::lock_guard<std::mutex> statsLock(m_statsLock);
    m_stats.Reset();
  }
  if (!m_thread.joinable()) {
    {
      std::lock_guard<std::mutex> renewLock(m_renewLock);
      m_threadEnded = false;
      m_renewRequested.store(false);
    }
    m_thread = std::thread(&Producer::ThreadMain, this, m_params, m_endpoint);
    RequestThreadPriority();
  }
  m_running.store(true);
}

void Producer::RequestThreadPriority() {
  bool firstRefusal = false;
  const int rc = vyx::os::requestThreadPriority(m_thread.native_handle(), vyx::os::ThreadPriority::TimeCritical,
                                                &firstRefusal);
  if (firstRefusal) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_TRACE)) {
      log.logMessage(LOG_TRACE, "-Producer thread priority not granted (%s), running at normal priority",
                     std::strerror(rc));
    }
  }
}

void Producer::Stop() {
  std::lock_guard<std::mutex> lock(m_control);
  if (!m_running.load()) return;
  m_running.store(false);
  if (LiveRuns()) {
    // Waits for a group being handed out (however long a consumer holds it), then
    // for the thread to finish the run and renew the queue.
    {
      std::unique_lock<std::mutex> dispatchLock(m_dispatchLock, std::try_to_lock);
      if (!dispatchLock.owns_lock()) {
        StopWaitsForDispatch();
        dispatchLock.lock();
      }
    }
    RenewQueue();
  }
  std::lock_guard<std::mutex> statsLock(m_statsLock);
  m_stats.Report();
}

void Producer::RenewQueue() {
  if (!m_thread.joinable() || m_endpoint == nullptr || m_thread.get_id() == std::this_thread::get_id()) return;
  // The instrument has stopped: a read the thread still waits for would end only with its
  // time-out.  The abort ends it, before the request, so that it cannot reach the reads
  // the renewal queues.
  m_endpoint->Abort();
  std::unique_lock<std::mutex> lock(m_renewLock);
  if (m_threadEnded) return;
  m_renewRequested.store(true);
  if (!m_renewed.wait_for(lock, std::chrono::milliseconds(kRenewWaitMs),
                          [this] { return !m_renewRequested.load() || m_threadEnded; })) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: Producer::Stop - the data transfers were not queued afresh within %d ms",
                     static_cast<int>(kRenewWaitMs));
    }
  }
}

void Producer::HandOut(IFrame* group, IFrameSource* source, IThrottle* throttle, std::uint64_t& counter) {
  ApplyTimeTrigger(group);
  ScanFrameFooters(group);
  m_shared->producerStopped.store(0);
  DispatchFrames(group, source, throttle, counter);
}

void Producer::FinishRunAndRenewQueue(IFrameSource* source, IThrottle* throttle, std::uint64_t& counter) {
  if (source != nullptr) {
    // Transfers that completed before the instrument stopped hold the end of the run:
    // they go out first, up to the first one still open (or given up by the Stop's
    // abort), and a ring's worth at most.
    for (int n = 0; n < kFinishGroupsMax && source->GroupReady(); ++n) {
      bool disconnected = false;
      ReturnStatus reason = 0;
      IFrame* group = source->GetFrames(disconnected, reason, m_resetHook.load());
      const bool valid = group != nullptr && group->GetValid();
      if (valid) HandOut(group, source, throttle, counter);
      if (group != nullptr) source->ReleaseFrames(group, disconnected, reason, m_resetHook.load());
      if (disconnected) SetDisconnected(true, reason);
      if (!valid || disconnected) break;
    }
    source->RenewQueue();
  }
  {
    std::lock_guard<std::mutex> lock(m_renewLock);
    m_renewRequested.store(false);
  }
  m_renewed.notify_all();
}

bool Producer::GetRunState() { return m_running.load(); }

void Producer::Disconnect() {
  Trace("-Producer disconnect");
  std::lock_guard<std::mutex> lock(m_control);
  m_running.store(false);
  m_connected.store(false);
  if (m_thread.joinable()) {
    if (m_thread.get_id() == std::this_thread::get_id()) {
      GlobalLogger& log = GlobalLogger::use();
      if (log.isSetCurrentLogMask(LOG_ERROR)) {
        log.logMessage(LOG_ERROR, "ERROR: Producer::Disconnect called on the producer thread");
      }
    } else {
      m_thread.join();
      m_thread = std::thread();
    }
  }
  // After the join: a group the thread was still dispatching would clear it again.
  if (m_shared != nullptr) m_shared->producerStopped.store(1);
}

void Producer::SetWaitForIQ(std::int32_t wait) { m_waitForIQ.store(wait); }

void Producer::AddConsumer(IConsumer* consumer) { m_consumers.push_back(consumer); }

void Producer::SetConsumerStatus(ReturnStatus code) {
  for (IConsumer* c : m_consumers) c->SetStatusCode(code);
}

void Producer::SetDisconnected(bool disconnected, ReturnStatus reason) {
  RecordDisconnect(m_params.mode, disconnected, reason);
}

void Producer::RecordDisconnect(std::int32_t streamMode, bool disconnected, ReturnStatus reason) {
  if (streamMode == StreamingParameters::MODE_PLAYBACK && reason != 0) return;
  UsbDisconnectState::SetDisconnected(disconnected, reason);
  if (!disconnected) return;
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_TRACE)) {
    log.logMessage(LOG_TRACE, "SetDisconnected(disconnected=%d, reason='%s' [code %d])", 1,
                   GetErrorString(reason), reason);
  }
}

bool Producer::IsDisconnected() { return UsbDisconnectState::IsDisconnected(); }

ReturnStatus Producer::DisconnectReason() { return UsbDisconnectState::Reason(); }

bool Producer::GetEventStatus(int kind, std::uint64_t* timeStamp) {
  std::uint64_t value = 0;
  switch (kind) {
    case EVENT_0:
      if (!m_running.load()) m_event0.store(0);
      value = m_event0.exchange(0);
      break;
    case EVENT_1: value = m_event1.exchange(0); break;
    case EVENT_PPS: value = m_ppsStamp.exchange(0); break;
    case EVENT_TRIGGER: value = m_triggerStamp.exchange(0); break;
    case EVENT_LATEST_TIME_STAMP:
      if (!m_running.load()) m_latestStamp.store(0);
      value = m_latestStamp.load();
      break;
    default: return false;
  }
  if (timeStamp != nullptr) *timeStamp = value;
  return value != 0;
}

void Producer::ForceTrigger() { m_forcedTrigger.store(true); }

void Producer::SetResetEventHook(ResetEventHook hook) { m_resetHook.store(hook); }

void Producer::SetTimeStampOffset(std::uint64_t ticks) {
  const int unused = 1 - m_offsetIndex.load();
  m_offsetSlots[unused].store(ticks);
  m_offsetIndex.store(unused);
}

void Producer::SetTimeTriggerMode(bool triggered) { m_timeTriggerMode.store(triggered); }

void Producer::SetTimeTriggerSource(bool timeSource) { m_timeTriggerSource.store(timeSource); }

void Producer::SetTimeReference(ITimeReference* reference) {
  std::lock_guard<std::mutex> lock(m_triggerLock);
  m_timeReference = reference;
}

bool Producer::SetTriggerTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t intervalNs) {
  if (seconds == 0 && intervalNs == 0) return false;
  std::lock_guard<std::mutex> lock(m_triggerLock);
  if (m_timeReference == nullptr) return false;
  if (seconds == 0) {
    seconds = m_timeReference->ReferenceSeconds();
    nanoseconds = 0;
  }
  std::uint64_t ticks = 0;
  if (intervalNs != 0) {
    // The interval's length is the distance between the two conversions.  Its whole seconds
    // go to the seconds argument, so that the conversion's nanosecond arithmetic holds for
    // an interval of any length (the nanoseconds times the tick rate must fit in 64 bits).
    constexpr std::uint64_t NS_PER_SECOND = 1000000000u;
    const std::int64_t later = seconds + static_cast<std::int64_t>(intervalNs / NS_PER_SECOND);
    ticks = m_timeReference->TimestampFromTime(later, intervalNs % NS_PER_SECOND) -
            m_timeReference->TimestampFromTime(seconds, 0);
  }
  m_triggerSeconds = seconds;
  m_triggerNanoseconds = nanoseconds;
  m_triggerIntervalNs = intervalNs;
  m_triggerIntervalTicks = ticks;
  return true;
}

std::int32_t Producer::ReadGnssBytes(char* out, std::int32_t capacity) {
  std::lock_guard<std::mutex> lock(m_gnssLock);
  const std::int32_t n = std::min(capacity, m_gnss.Count());
  if (n <= 0 || !m_gnss.Read(out, n)) return 0;
  return n;
}

void Producer::WithFrameStats(const std::function<void(FrameStats&)>& fn) {
  std::lock_guard<std::mutex> lock(m_statsLock);
  fn(m_stats);
}

bool Producer::HasThread() {
  std::lock_guard<std::mutex> lock(m_control);
  return m_thread.joinable();
}

std::unique_ptr<IFrameSource> Producer::CreateFrameSource(const StreamingParameters& params,
                                                          IDataEndpoint* endpoint) {
  if (params.mode == StreamingParameters::MODE_LIVE && endpoint != nullptr) {
    return std::make_unique<USBFrameSource>(*endpoint);
  }
  if (params.mode == StreamingParameters::MODE_PLAYBACK) {
    return std::make_unique<FileFrameSource>(
        m_playbackListener, params,
        params.realTime ? FileFrameSource::kRealTimeGroupFrames : FileFrameSource::kFastGroupFrames);
  }
  return nullptr;  // simulation has no frames
}

std::unique_ptr<IThrottle> Producer::CreateThrottle(const StreamingParameters& params) {
  if (params.mode == StreamingParameters::MODE_PLAYBACK && params.realTime) {
    // 16 frames of 8,178 samples at 112 MS/s.
    constexpr double GROUP_SECONDS = 16.0 * FrameFooter::SAMPLES_PER_FRAME / FrameFooter::TICKS_PER_SECOND;
    return std::make_unique<SubMillisecondTimedThrottle>(GROUP_SECONDS);
  }
  return std::make_unique<WideOpenThrottle>();
}

void Producer::ThreadMain(StreamingParameters params, IDataEndpoint* endpoint) {
  // Told to a Stop waiting for a renewal, after the frame source is gone.
  struct EndNotice {
    Producer& producer;
    ~EndNotice() {
      {
        std::lock_guard<std::mutex> lock(producer.m_renewLock);
        producer.m_threadEnded = true;
      }
      producer.m_renewed.notify_all();
    }
  } endNotice{*this};
  if (m_shared == nullptr) return;
  std::unique_ptr<IFrameSource> source = CreateFrameSource(params, endpoint);
  std::unique_ptr<IThrottle> throttle = CreateThrottle(params);
  Trace("-Producer thread startup");
  std::int32_t pacing = 0;  // live stream, and simulation (no frames)
  if (params.mode == StreamingParameters::MODE_PLAYBACK) {
    const bool skips = FileFrameSource::RoundHalfDown(params.skipSeconds / FileFrameSource::kFrameSeconds) > 0;
    pacing = params.realTime ? 1 : (skips ? 2 : 3);
  }
  m_shared->pacingMode.store(pacing);
  for (IConsumer* c : m_consumers) {
    c->ClearReady();
    c->ResetBuffers(true);
  }
  if (source) source->Start(&m_running);

  std::uint64_t counter = 0;
  // Fast playback without a skip: the first group waits (0.5 s at most) for the IQ
  // block consumer to run, so that a record asked for with the run gets the first frames.
  bool holdFirstGroup = pacing == 3 && m_iqBlockConsumer != nullptr;
  while (m_connected.load()) {
    if (UsbDisconnectState::IsDisconnected()) {
      SetConsumerStatus(UsbDisconnectState::Reason());
      GlobalLogger& log = GlobalLogger::use();
      if (log.isSetCurrentLogMask(LOG_TRACE)) {
        log.logMessage(LOG_TRACE, "Disconnected detected within connected loop, _disconnected: %d", 1);
      }
      break;
    }
    if (m_renewRequested.load()) {
      FinishRunAndRenewQueue(source.get(), throttle.get(), counter);
      continue;
    }
    if (!m_running.load() || !source) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    bool disconnected = false;
    ReturnStatus reason = 0;
    const ResetEventHook hook = m_resetHook.load();
    IFrame* group = source->GetFrames(disconnected, reason, hook);
    if (group != nullptr && group->GetValid()) {
      if (holdFirstGroup) {
        holdFirstGroup = false;
        for (int wait = 0; wait < 50 && !m_iqBlockConsumer->IsRunning() && m_connected.load(); ++wait) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      // Uncontended except against a Stop, which waits for it.  A live group
      // taken when a Stop came holds frames the instrument sent before it
      // stopped: it still goes out.
      std::unique_lock<std::mutex> dispatchLock(m_dispatchLock, std::defer_lock);
      if (LiveRuns()) dispatchLock.lock();
      HandOut(group, source.get(), throttle.get(), counter);
    }
    // The end of a recording, found with its last frames or after them: what
    // a consumer still holds of them goes out before the playback source
    // reports the end (when the group is given back).
    if (disconnected && reason == DataPathStatus::PLAYBACK_END) FlushEndOfData();
    if (group != nullptr) source->ReleaseFrames(group, disconnected, reason, m_resetHook.load());
    // A loss is recorded in the cycle that found it, group or not.
    if (disconnected) SetDisconnected(true, reason);
  }

  if (source) source->Stop();
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_TRACE)) {
    log.logMessage(LOG_TRACE, "-Producer thread exit   _connected: %d    _disconnected: %d",
                   m_connected.load() ? 1 : 0, UsbDisconnectState::IsDisconnected() ? 1 : 0);
  }
}

void Producer::FlushEndOfData() {
  IEndOfDataSink* const sink = m_endOfDataSink;
  if (sink == nullptr) return;
  sink->EndOfData();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndOfDataWaitMs);
  while (sink->EndOfDataPending() && m_running.load() && m_connected.load()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      GlobalLogger& log = GlobalLogger::use();
      if (log.isSetCurrentLogMask(LOG_ERROR)) {
        log.logMessage(LOG_ERROR, "ERROR: Producer - the last samples of the recording are still not delivered after "
                                  "%d ms; the end of playback is reported",
                       static_cast<int>(kEndOfDataWaitMs));
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Producer::DispatchFrames(IFrame* group, IFrameSource*, IThrottle* throttle, std::uint64_t&) {
  throttle->Wait();
  std::uint8_t* frame = group->GetData();
  const std::int32_t frames = group->FramesPerGroup();
  const std::size_t stride = static_cast<std::size_t>(group->FrameBytes());
  for (std::int32_t i = 0; i < frames; ++i, frame += stride) {
    for (IConsumer* c : m_consumers) {
      if (c->GetBlockFrames() > 0 && !c->IsPaused() && c->GetStatusCode() == 0) c->CopyFrame(frame);
    }
  }
}

void Producer::ApplyTimeTrigger(IFrame* group) {
  if (m_timeTriggerMode.load() && m_timeTriggerSource.load()) MarkTimeTrigger(group);
  ApplyForcedTrigger(group);
}

void Producer::MarkTimeTrigger(IFrame* group) {
  // Ticks from a frame's first sample to its last.
  constexpr std::uint64_t LAST_SAMPLE = FrameFooter::SAMPLES_PER_FRAME - 1;
  std::uint8_t* const data = group->GetData();
  const std::int32_t frames = group->FramesPerGroup();
  const std::size_t stride = static_cast<std::size_t>(group->FrameBytes());
  if (frames <= 0) return;
  const auto stampOf = [&](std::int32_t i) {
    return FrameFooter::Read(data + static_cast<std::size_t>(i) * stride).timeStamp;
  };
  // The first time t + k x interval at or after `from` (t < from, interval > 0), into
  // `at`; false when that time lies past the last stamp a 64-bit counter holds.  The
  // stamps are the instrument's: one near 2^64 must not wrap the time into a frame.
  const auto advance = [](std::uint64_t t, std::uint64_t from, std::uint64_t interval, std::uint64_t& at) {
    const std::uint64_t gap = from - t;
    const std::uint64_t steps = gap / interval + (gap % interval != 0 ? 1 : 0);
    if (steps > (std::numeric_limits<std::uint64_t>::max() - t) / interval) return false;
    at = t + steps * interval;
    return true;
  };
  // Whether `at` (not before `stamp`) falls on a sample of the frame that starts there.
  const auto inFrame = [](std::uint64_t at, std::uint64_t stamp) { return at - stamp <= LAST_SAMPLE; };

  std::lock_guard<std::mutex> lock(m_triggerLock);
  if (m_timeReference == nullptr || (m_triggerSeconds == 0 && m_triggerIntervalNs == 0)) return;
  // The footers still carry the instrument's own stamps: the offset is added to the
  // converted time instead of being taken from every stamp.
  std::uint64_t t = m_timeReference->TimestampFromTime(m_triggerSeconds, m_triggerNanoseconds) +
                    m_offsetSlots[m_offsetIndex.load()].load();
  const std::uint64_t interval = m_triggerIntervalTicks;
  if (frames > 1) {
    const std::uint64_t first = stampOf(0);
    const std::uint64_t lastStamp = stampOf(frames - 1);
    if (t < first) {
      if (interval == 0 || !advance(t, first, interval, t)) return;
    }
    if (t > lastStamp && !inFrame(t, lastStamp)) return;
  }
  for (std::int32_t i = 0; i < frames; ++i) {
    std::uint8_t* frame = data + static_cast<std::size_t>(i) * stride;
    FrameFooter footer = FrameFooter::Read(frame);
    std::uint64_t at = t;
    if (at < footer.timeStamp) {
      if (interval == 0 || !advance(at, footer.timeStamp, interval, at)) continue;
    }
    if (!inFrame(at, footer.timeStamp)) continue;
    footer.status |= FrameFooter::STATUS_TRIGGER;
    footer.triggerIndex = static_cast<std::uint16_t>(at - footer.timeStamp);
    footer.Write(frame);
    m_forcedTrigger.store(false);
  }
}

void Producer::ApplyForcedTrigger(IFrame* group) {
  if (!m_forcedTrigger.exchange(false)) return;
  std::uint8_t* first = group->GetData();
  FrameFooter footer = FrameFooter::Read(first);
  if ((footer.status & FrameFooter::STATUS_TRIGGER) != 0) return;
  footer.status |= FrameFooter::STATUS_TRIGGER;
  footer.triggerIndex = 0;
  footer.Write(first);
}

void Producer::AppendGnss(const char* bytes, std::int32_t count) {
  if (count <= 0) return;
  std::lock_guard<std::mutex> lock(m_gnssLock);
  for (std::int32_t i = 0; i < count; ++i) {
    // A full ring is emptied: the new byte is its only content.
    if (m_gnss.Count() >= GNSS_RING_BYTES) m_gnss.Clear();
    m_gnss.Push(bytes[i]);
  }
}

void Producer::ScanFrameFooters(IFrame* group) {
  constexpr std::int64_t SAMPLES = static_cast<std::int64_t>(FrameFooter::SAMPLES_PER_FRAME);
  const std::uint64_t offset = m_offsetSlots[m_offsetIndex.load()].load();
  std::uint8_t* frame = group->GetData();
  const std::int32_t frames = group->FramesPerGroup();
  const std::size_t stride = static_cast<std::size_t>(group->FrameBytes());
  GlobalLogger& log = GlobalLogger::use();
  const bool dump = m_frameDump && log.isSetCurrentLogMask(LOG_FRAMEID);

  bool havePps = false, haveTrigger = false;
  std::uint64_t pps = 0, trigger = 0, event0 = 0, latest = 0;
  char gnss[64];
  std::int32_t gnssCount = 0;

  std::unique_lock<std::mutex> statsLock(m_statsLock);
  for (std::int32_t i = 0; i < frames; ++i, frame += stride) {
    FrameFooter f = FrameFooter::Read(frame);
    if (dump) {
      const std::uint64_t prev = g_prevDumpStamp.exchange(f.timeStamp);
      log.logMessage(LOG_FRAMEID, "FrID:%8d Desc:%5d[0x%04x] TS:%14llu PrevTS:%14llu Diff:%6llu Stat:0x%04x",
                     static_cast<int>(f.frameId), f.descriptor, f.descriptor,
                     static_cast<unsigned long long>(f.timeStamp), static_cast<unsigned long long>(prev),
                     static_cast<unsigned long long>(f.timeStamp - prev), f.status);
    }
    m_stats.AddFrame(f, i);

    bool changed = false;
    if (offset != 0) {
      f.timeStamp -= offset;  // unsigned: wraps as the instrument's counter does
      changed = true;
    }
    if (m_ppsCarry >= 0) {
      f.status |= FrameFooter::STATUS_PPS;
      f.ppsIndex = static_cast<std::uint16_t>(m_ppsCarry);
      m_ppsCarry = -1;
      changed = true;
    } else if (offset != 0 && (f.status & FrameFooter::STATUS_PPS) != 0) {
      // The offset moves the 1PPS edge by the same ticks; past this frame it lands in the
      // next one, further on it is lost.
      const std::uint64_t n = f.ppsIndex + offset;
      if (n < static_cast<std::uint64_t>(SAMPLES)) {
        f.ppsIndex = static_cast<std::uint16_t>(n);
      } else {
        f.status = static_cast<std::uint16_t>(f.status & ~FrameFooter::STATUS_PPS);
        f.ppsIndex = 0;
        if (n < static_cast<std::uint64_t>(2 * SAMPLES)) m_ppsCarry = static_cast<std::int32_t>(n - SAMPLES);
      }
    }
    if (changed) f.Write(frame);

    if (f.status != 0) {
      if (!havePps && (f.status & FrameFooter::STATUS_PPS) != 0) {
        havePps = true;
        pps = f.timeStamp + f.ppsIndex;
      }
      if (!haveTrigger && (f.status & FrameFooter::STATUS_TRIGGER) != 0) {
        haveTrigger = true;
        trigger = f.timeStamp + f.triggerIndex;
      }
      if ((f.status & FrameFooter::STATUS_EVENT0) != 0) event0 = f.timeStamp;
      if ((f.status & FrameFooter::STATUS_GNSS) != 0) {
        if (gnssCount == static_cast<std::int32_t>(sizeof gnss)) {
          AppendGnss(gnss, gnssCount);
          gnssCount = 0;
        }
        gnss[gnssCount++] = static_cast<char>(f.gnssByte);
      }
    }
    latest = f.timeStamp;
  }
  statsLock.unlock();

  AppendGnss(gnss, gnssCount);
  m_event0.exchange(event0);
  m_latestStamp.exchange(latest);
  if (havePps) m_ppsStamp.exchange(pps);
  if (haveTrigger) m_triggerStamp.exchange(trigger);
}

}  // namespace VYX_API
