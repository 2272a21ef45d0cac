#pragma once
// The frame consumer that feeds the Lumo display (persistence spectrum,
// spectrogram, traces).  On the producer thread CopyFrame puts each accepted
// frame's 8,178 IF samples and its footer into two rings that always hold
// the same frames; one processing thread takes a record of N samples (the
// engine's FFT length) out of the rings every FFT interval, stamps it with
// the instrument time of its first sample (the footer time stamp of its
// frame plus its offset in the frame) and the OR of the status words of the
// frames it passes, scales it to +-1.0 and hands it to the engine.  Samples
// between records (an interval longer than the record) are skipped without
// copying.
//
// The device manager creates it with its simulation flag, starts it with its
// engine (LUMO_SetEnable) and stops it (Stop) before it deletes it; the
// destructor stops a consumer still running.  A full ring pauses the
// consumer and drops frames until the worker sees the pause, empties both
// rings and starts again at the next whole frame; in fast playback (stream
// modes 2 and 3) the producer first waits up to half a second for room.
// Any buffer reset (the manager's, or a playback interval change) makes the
// next record start at a fresh frame as well.
//
// Threads: CopyFrame on the producer thread, the worker on its own (normal
// priority), Start, Stop and WaitForDataReady on the client's; the ring lock
// guards both rings and the worker's position in them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "api/consumers/CircularBuffer.h"
#include "api/consumers/LumoEngine.h"
#include "api/consumers/LumoProcessingEngine.h"
#include "api/manager/Consumer.h"
#include "api/manager/ReturnStatus.h"
#include "api/usb/FrameFooter.h"
#include "devices/common/DeviceExport.h"

namespace DSPL {
class LumoProcessing;
}

namespace VYX_API {

class DEVICE_EXPORT LUMOConsumer : public Consumer {
 public:
  static constexpr double kSampleRate = 112e6;  // samples (and time-stamp ticks) per second
  static constexpr std::int32_t kSamplesPerFrame = 8178;
  static constexpr std::int32_t kRingFrames = 2000;
  // Ring slots: 2,000 frames plus the one slot a ring keeps empty.
  static constexpr std::int32_t kSampleSlots = kRingFrames * kSamplesPerFrame + 1;
  static constexpr std::int32_t kFooterSlots = kRingFrames + 1;
  static constexpr float kSampleScale = 1.0f / 32767.0f;
  static constexpr std::int32_t kBlockFrames = 2;
  // Fast playback: waits of this length, at most this many, for room in the ring.
  static constexpr int kFullRingWaits = 50;
  static constexpr int kFullRingWaitMs = 10;
  static constexpr int kReadyPollUs = 100;
  // Status bit of a frame that holds a trigger.
  static constexpr std::uint16_t kTriggerStatus = FrameFooter::STATUS_TRIGGER;

  // shared: the manager's record (not owned); simulation: no instrument (the
  // interval is then the record's own span).  With the shared record's
  // allocate flag set the rings are made here, else by the first Start.
  LUMOConsumer(ConsumerSharedState* shared, bool simulation);
  ~LUMOConsumer() override;

  void CopyFrame(const std::uint8_t* frame) override;
  // Empties both rings (the flag is not used).
  void ResetBuffers(bool force) override;
  bool IsRunning() override { return m_running.load(); }

  // Starts feeding the engine (not owned; it must outlive the run); nothing
  // when running or without an engine.  engineLock (not owned, may be null):
  // held by the worker around every use of the engine (see
  // LumoProcessingEngine).
  void Start(DSPL::LumoProcessing* processing, std::mutex* engineLock = nullptr);
  void Start(LumoEngine* engine);
  // Clears running and joins the processing thread (not on that thread).
  void Stop();
  // Polls the engine's frame buffer every 100 us until a frame is available
  // or timeoutMs has passed (one poll for 0 or less); *ready: a frame is
  // available (never before the first Start).  Answers the status code (a
  // disconnect reason set by the producer), 302 for a null ready.
  ReturnStatus WaitForDataReady(std::int32_t timeoutMs, bool* ready);

  // Samples and footers held by the rings (0 without rings).
  std::int32_t BufferedSamples();
  std::int32_t BufferedFooters();
  bool HasRings();

 protected:
  // One wait of the producer for room in fast playback (10 ms); tests
  // replace it.  Called without the ring lock.
  virtual void WaitForRoom();

 private:
  // Start with the control lock held and not running.
  void StartLocked(LumoEngine* engine);
  void MakeRings();  // under the ring lock
  void ClearRings();  // under the ring lock
  void ProcessingThread();
  // The worker's short wait while data are missing (ring lock held by lock).
  void WaitForData(std::unique_lock<std::mutex>& lock);

  std::thread m_thread;
  std::mutex m_control;  // Start and Stop
  std::atomic<bool> m_running{false};
  std::mutex m_ringLock;
  std::condition_variable m_dataArrived;
  LumoProcessingEngine m_ownEngine;
  std::atomic<LumoEngine*> m_processing{nullptr};
  std::unique_ptr<CircularBuffer<std::int16_t>> m_samples;
  std::unique_ptr<CircularBuffer<FrameFooter>> m_footers;
  // Counts the clears of the rings (under the ring lock), so that a frame
  // copied in while they were cleared is not stored.
  std::uint64_t m_clears = 0;
  // The worker's position, guarded by the ring lock: the footer of the frame
  // in which the next record starts, the record's offset in that frame, and
  // whether the position must first be taken from the next whole frame.
  FrameFooter m_currentFooter;
  std::int64_t m_sampleOffset = 0;
  bool m_resynchronise = true;
  const bool m_simulation;
};

}  // namespace VYX_API
