#pragma once
// The one path by which sample data reaches the consumers.  The producer owns one thread
// that pulls frame groups from a frame source (the instrument's data endpoint in a live
// connection), stamps time triggers and forced triggers into the footers, scans the footers
// for events, GNSS bytes and frame-ID gaps, and hands every frame to each registered
// consumer that still wants frames.  The USB controller creates it, gives it the data
// endpoint (InitializeBuffer) and starts and stops it around the instrument's Run and Stop
// commands; the device manager registers the consumers before the first Start.
//
// A lost data path (3101 removal, 3103 no data, 3104 transfer not started, 3106 transfer
// incomplete) is recorded in the process-wide disconnect state; at the top of its next cycle
// the thread gives every consumer that status, which ends their waits, and ends.
//
// Start, Stop and Disconnect run on the caller's thread (the controller serialises them);
// Disconnect joins the thread and must not be called on it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/CircularBuffer.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/manager/IConsumer.h"
#include "api/manager/ReturnStatus.h"
#include "api/usb/FrameStats.h"
#include "api/usb/IDataEndpoint.h"
#include "api/usb/IEndOfDataSink.h"
#include "api/usb/IFrameSource.h"
#include "api/usb/IPlaybackListener.h"
#include "api/usb/IThrottle.h"
#include "api/usb/ITimeReference.h"
#include "api/usb/StreamingParameters.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT Producer {
 public:
  static constexpr std::int32_t GNSS_RING_BYTES = 4000;
  // The longest wait for the end-of-data sink (a stuck sink must not keep the
  // end of playback from being reported).
  static constexpr std::int32_t kEndOfDataWaitMs = 30000;
  // The longest wait of a Stop for the thread to queue the data transfers afresh.
  static constexpr std::int32_t kRenewWaitMs = 10000;

  // Kinds of GetEventStatus.
  static constexpr int EVENT_0 = 0;
  static constexpr int EVENT_1 = 1;
  static constexpr int EVENT_PPS = 2;
  static constexpr int EVENT_TRIGGER = 3;
  static constexpr int EVENT_LATEST_TIME_STAMP = 4;

  // shared: the manager's record (not owned); the thread ends at once without it.
  Producer(ConsumerSharedState* shared, const StreamingParameters& params);
  // The producer for a stream source: a FileProducer for fast file playback (mode 1
  // without real time), this class for every other source.
  static std::unique_ptr<Producer> CreateProducer(ConsumerSharedState* shared,
                                                  const StreamingParameters& params);
  Producer(const Producer&) = delete;
  Producer& operator=(const Producer&) = delete;

  // Keeps the data endpoint (not owned); a thread made for another endpoint is joined so
  // that the next Start makes one for this endpoint.  Nothing while running.
  virtual void InitializeBuffer(IDataEndpoint* endpoint);
  // Clears the disconnect state, makes the thread when none exists, clears the event slots,
  // the forced trigger and the GNSS ring, resets the frame statistics, sets running.
  virtual void Start();
  // Clears running (the thread idles), waits for a live group being handed out, and
  // reports the frame statistics.  Live data: the instrument has stopped by now, so the
  // thread first hands out the transfers that completed before the stop (the end of the
  // run), then gives up every other transfer queued for the run and queues the ring
  // afresh; Stop waits for that (kRenewWaitMs at most).  Until the next Start no frame
  // reaches a consumer, and the next run's groups hold only the next run's frames.
  virtual void Stop();
  virtual bool GetRunState();
  // Clears running and connected, joins the thread and then marks the shared state's
  // producer stopped.
  virtual void Disconnect();
  virtual ~Producer();
  virtual void SetWaitForIQ(std::int32_t wait);
  std::int32_t GetWaitForIQ() const { return m_waitForIQ.load(); }

  // Registration order is dispatch order.  Call before the first Start.
  void AddConsumer(IConsumer* consumer);
  // The registered consumer that collects IQ blocks (null: none).  Fast playback
  // without a skip holds its first group until that consumer runs; with a skip it
  // waits for that consumer's record only while the wait-for-IQ flag is set.
  void SetIQBlockConsumer(IConsumer* consumer) { m_iqBlockConsumer = consumer; }
  // Told the playback position and end by the playback source (borrowed, must
  // outlive the producer's thread; null: nobody).  Call before the first Start.
  void SetPlaybackListener(IPlaybackListener* listener) { m_playbackListener = listener; }
  // Told the end of a played-back recording before it is reported (borrowed,
  // must outlive the producer's thread; null: nobody).  Call before the first Start.
  void SetEndOfDataSink(IEndOfDataSink* sink) { m_endOfDataSink = sink; }
  // Gives every registered consumer the status code (0 clears a reported loss).
  void SetConsumerStatus(ReturnStatus code);

  // Records the process-wide disconnect state (UsbDisconnectState, which the
  // controller's removal notice writes too).  A disconnect keeps the first reason
  // recorded until the state is cleared (disconnected false), except that a removal (3101)
  // replaces an earlier reason: the transfers that a removal breaks may fail before its
  // notice arrives.  In file playback a non-zero reason is ignored.
  void SetDisconnected(bool disconnected, ReturnStatus reason);
  // SetDisconnected for a producer of the stream mode, without the producer object: the
  // removal notice arrives on a kit thread and may outlive the producer.
  static void RecordDisconnect(std::int32_t streamMode, bool disconnected, ReturnStatus reason);
  static bool IsDisconnected();
  static ReturnStatus DisconnectReason();

  // kind: EVENT_*; the time stamp goes to *timeStamp when given; true when non-zero.
  bool GetEventStatus(int kind, std::uint64_t* timeStamp);
  // The next dispatched group's first frame carries a trigger at index 0.
  void ForceTrigger();
  // The client's data-transfer reset-event hook (null: none).
  void SetResetEventHook(ResetEventHook hook);
  // Ticks subtracted from every footer time stamp from the next group on.
  void SetTimeStampOffset(std::uint64_t ticks);

  // Time trigger: armed while the trigger mode is the triggered one and the trigger source
  // is time (both told by the device manager).  Every dispatched group then gets the
  // trigger mark (0x80, trigger index) in the frame whose samples hold the trigger time,
  // and, with a repeat interval, in every frame that a later multiple of it falls into.
  void SetTimeTriggerMode(bool triggered);
  void SetTimeTriggerSource(bool timeSource);
  // The manager's reference time (not owned; it must stay valid until it is replaced or
  // the producer is gone; null: none, and no time trigger can be set).
  void SetTimeReference(ITimeReference* reference);
  // seconds since 1970 (0: the reference point's second, with nanoseconds 0), nanoseconds,
  // repeat interval in nanoseconds (0: once).  False, nothing stored, when seconds and
  // interval are both 0 or no reference time is given.
  bool SetTriggerTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t intervalNs);
  // Takes up to capacity bytes of the GNSS receiver stream (oldest first); the count.
  std::int32_t ReadGnssBytes(char* out, std::int32_t capacity);
  // Runs fn on the frame statistics, serialised with the producer thread's updates.
  void WithFrameStats(const std::function<void(FrameStats&)>& fn);
  // Whether the producer thread exists (made and not yet joined).
  bool HasThread();
  // The pacing of the thread between two groups: one group's duration for real-time
  // playback, none otherwise.
  static std::unique_ptr<IThrottle> CreateThrottle(const StreamingParameters& params);

 protected:
  virtual void ThreadMain(StreamingParameters params, IDataEndpoint* endpoint);
  // Hands every frame of the group to each consumer that wants frames.
  virtual void DispatchFrames(IFrame* group, IFrameSource* source, IThrottle* throttle,
                              std::uint64_t& counter);
  virtual void Reset();
  // Live: the USB frame source on the endpoint; file playback: the playback source
  // (16 frames a group in real time, else 1); simulation: none.
  virtual std::unique_ptr<IFrameSource> CreateFrameSource(const StreamingParameters& params,
                                                          IDataEndpoint* endpoint);
  const std::vector<IConsumer*>& Consumers() const { return m_consumers; }
  IConsumer* IQBlockConsumer() const { return m_iqBlockConsumer; }

  // Stop found a live group being handed out and is about to wait for it (a test's
  // hold point; nothing by default).
  virtual void StopWaitsForDispatch() {}

  // The time trigger (when armed), then a forced trigger still pending.
  void ApplyTimeTrigger(IFrame* group);
  // The end of the recording's data: tells the end-of-data sink and waits
  // (kEndOfDataWaitMs at most) while it still delivers what it holds, the
  // producer runs and stays connected.
  void FlushEndOfData();
  void ScanFrameFooters(IFrame* group);

 private:
  // Marks the frames that the armed time trigger falls into (trigger lock taken here).
  void MarkTimeTrigger(IFrame* group);
  void ApplyForcedTrigger(IFrame* group);
  void RequestThreadPriority();
  void ClearEventsAndRing();
  // Appends GNSS receiver bytes in stream order (producer thread).
  void AppendGnss(const char* bytes, std::int32_t count);

  std::atomic<bool> m_running{false};
  // Live data only: fast playback paces inside its dispatch (a consumer may hold a
  // frame back for seconds), which a Stop must not wait for; playback keeps its ways.
  bool LiveRuns() const { return m_params.mode == StreamingParameters::MODE_LIVE; }

  // Held by the thread while it hands out a live group; Stop takes it to wait for a
  // group being handed out.
  std::mutex m_dispatchLock;
  // Stop's request that the thread renew the transfer queue, and the thread's end
  // (either ends Stop's wait), guarded by m_renewLock.
  std::mutex m_renewLock;
  std::condition_variable m_renewed;
  std::atomic<bool> m_renewRequested{false};
  bool m_threadEnded = false;
  // Ends a wait for a transfer that can no longer complete, asks the thread to finish
  // the run and renew the queue, and waits for that (caller's thread, m_control held).
  void RenewQueue();
  // The thread's side: hands out the transfers that completed before the stop, renews
  // the queue and tells the Stop (producer thread).
  void FinishRunAndRenewQueue(IFrameSource* source, IThrottle* throttle, std::uint64_t& counter);
  // The time trigger, the footer scan and the dispatch of one valid group.
  void HandOut(IFrame* group, IFrameSource* source, IThrottle* throttle, std::uint64_t& counter);
  // The most groups a Stop's finish hands out: a ring's worth.
  static constexpr int kFinishGroupsMax = 64;
  std::atomic<bool> m_connected{false};
  std::vector<IConsumer*> m_consumers;
  IConsumer* m_iqBlockConsumer = nullptr;
  IPlaybackListener* m_playbackListener = nullptr;
  IEndOfDataSink* m_endOfDataSink = nullptr;
  IDataEndpoint* m_endpoint = nullptr;
  std::thread m_thread;
  std::mutex m_control;  // m_thread, m_endpoint
  StreamingParameters m_params;
  std::atomic<std::int32_t> m_waitForIQ{0};
  ConsumerSharedState* m_shared;
  std::atomic<bool> m_forcedTrigger{false};
  std::atomic<bool> m_timeTriggerMode{false};
  std::atomic<bool> m_timeTriggerSource{false};
  // Time-trigger settings, guarded by m_triggerLock.
  std::mutex m_triggerLock;
  ITimeReference* m_timeReference = nullptr;
  std::int64_t m_triggerSeconds = 0;
  std::uint64_t m_triggerNanoseconds = 0;
  std::uint64_t m_triggerIntervalNs = 0;
  std::uint64_t m_triggerIntervalTicks = 0;
  std::atomic<std::uint64_t> m_event0{0};
  std::atomic<std::uint64_t> m_event1{0};
  std::atomic<std::uint64_t> m_ppsStamp{0};
  std::atomic<std::uint64_t> m_triggerStamp{0};
  std::atomic<std::uint64_t> m_latestStamp{0};
  CircularBuffer<char> m_gnss{GNSS_RING_BYTES};
  std::mutex m_gnssLock;
  std::atomic<std::uint64_t> m_offsetSlots[2] = {0, 0};
  std::atomic<int> m_offsetIndex{0};
  std::int32_t m_ppsCarry = -1;  // producer thread only
  std::atomic<ResetEventHook> m_resetHook{nullptr};
  FrameStats m_stats;
  std::mutex m_statsLock;
  bool m_frameDump = false;
};

}  // namespace VYX_API
