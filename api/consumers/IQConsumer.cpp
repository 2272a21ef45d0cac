/*
 * Gathers one record of ADC frames at a time and hands it out as IQ or as scaled real samples. On
 * the block path CopyFrame fills a byte ring, locates the trigger and raises m_dataReady, and
 * RetrieveBlock then drains the ring through ReadFrames into the down-converter. On the stream
 * path a thread fills m_recordBuffer from an IQStreamConsumer, and m_streamRecord makes CopyFrame
 * ignore frames meanwhile. m_ringLock guards the ring and the facts about the record, m_streamLock
 * the stream and its buffer. Code that needs both takes m_streamLock first.
 */
#include "api/consumers/IQConsumer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "api/consumers/AdcPower.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/hardware/ConfigFile.h"
#include "api/usb/FrameFooter.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace VYX_API {

// The frames' samples are little-endian int16: on this host they convert in place.
static_assert(std::endian::native == std::endian::little, "frame samples are read as native int16");

namespace {

constexpr std::int32_t kModeSkip = 2;    // playback faster than real time, with a skip time
constexpr std::int32_t kModeNoSkip = 3;  // playback faster than real time, without one
// Four frames of samples: the margin a record needs in the ring beyond its samples.
constexpr std::int64_t kRingMarginBytes = 65424;

// Footer fields at their offsets from the footer's first byte.
std::uint16_t Footer16(const std::uint8_t* footer, std::size_t frameOffset) {
  // Field offsets count from the start of the frame, but the pointer stands at
  // INSTRUMENT_WORD_OFFSET, hence the subtraction. Joining single bytes works at an odd address
  // too.
  const std::uint8_t* p = footer + (frameOffset - FrameFooter::INSTRUMENT_WORD_OFFSET);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Footer32(const std::uint8_t* footer, std::size_t frameOffset) {
  const std::uint8_t* p = footer + (frameOffset - FrameFooter::INSTRUMENT_WORD_OFFSET);
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Footer64(const std::uint8_t* footer, std::size_t frameOffset) {
  return static_cast<std::uint64_t>(Footer32(footer, frameOffset)) |
         (static_cast<std::uint64_t>(Footer32(footer, frameOffset + 4)) << 32);
}

// -1 becomes 0, positions beyond 16 bits 0xFFFF.
std::uint16_t Clamp16(std::int64_t position) {
  if (position < 0) return 0;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(position, 0xFFFF));
}

// A rounded, non-negative sample count as unsigned 64 bits.
std::uint64_t RoundedTicks(double value) {
  const double r = DSPL::MathUtils::Round(value);
  // Written as a negation so that NaN also gives 0. The next test stops values near 2^64 (about
  // 1.845e19), whose conversion would be undefined.
  if (!(r > 0.0)) return 0;
  if (r >= 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(r);
}

}  // namespace

std::int64_t IQConsumer::ConfiguredRingBytes(double maxRecordSeconds) {
  // The record time plus 0.1 s is turned into frames, and one more frame covers the fraction that
  // the division leaves.
  return static_cast<std::int64_t>(((maxRecordSeconds + 0.1) * kADCSampleRate / kSamplesPerFrame + 1.0) *
                                   static_cast<double>(kFrameBytes));
}

IQConsumer::IQConsumer(ConsumerSharedState* shared, UsbWaitClock clock)
    : Consumer(shared), m_clock(std::move(clock)) {
  m_configuredRingBytes = ConfiguredRingBytes(IQRecordTimeLimit::Get());
  const bool full = shared != nullptr && shared->allocateBuffers.load() != 0;
  // A quarter of the size is enough to start with; PrepareRecordBuffer allocates the full ring
  // when a record needs it.
  AllocateRing(full ? m_configuredRingBytes : m_configuredRingBytes / 4);
}

IQConsumer::~IQConsumer() {
  // (A join from the collecting thread itself would be a usage error.)
  m_streamThreadRunning.store(false);
  // The thread works on this object's members, so it has to end before they go. Its loop tests the
  // flag cleared above; without that the join would not return.
  if (m_streamThread.joinable()) m_streamThread.join();
}

void IQConsumer::AllocateRing(std::int64_t usableBytes) {
  // The ring counts in 32 bits; the 9 s configuration (about 2.04 GB) still fits.
  const std::int64_t bytes = std::clamp<std::int64_t>(usableBytes, kFrameBytes, INT_MAX - 1);
  // The old ring is freed before the new one is made, so memory never has to hold two rings of up
  // to 2 GB.
  m_ring.reset();
  m_ring = std::make_unique<CircularBuffer<unsigned char>>(static_cast<int>(bytes));
}

std::int32_t IQConsumer::GetBlockFrames() {
  const std::int32_t frames = Consumer::GetBlockFrames();
  // Without a block to collect the producer offers no frames, trigger mode or not.
  if (frames <= 0) return frames;
  // The extra frames make up for samples ahead of the record's start, which a trigger can place
  // well inside the ring. ReadFrames allows for the same number.
  return m_triggerMode.load() ? frames + kTriggerExtraFrames : frames;
}

void IQConsumer::ResetBuffers(bool force) {
  // Playback with a skip time keeps its frames between runs.
  if (!force && m_shared != nullptr && m_shared->pacingMode.load() == kModeSkip) return;
  // The ring and the values that describe its frames are cleared in one locked step, so CopyFrame
  // never sees one without the other. Setting m_triggerFrame to -1 lets it mark a new trigger
  // frame.
  std::lock_guard<std::mutex> lock(m_ringLock);
  m_dataReady.store(0);
  m_recordTaken = false;
  m_preTriggerFull = false;
  m_triggered = false;
  m_triggerFrame = -1;
  m_ring->Clear();
}

void IQConsumer::SetStatusCode(std::int32_t code) {
  Consumer::SetStatusCode(code);
  // A waiter tests the status under m_ringLock. Taking and dropping that lock before the notify
  // means the waiter has either not tested yet or is already waiting, so the wake-up is not lost.
  if (code == 0) return;
  { std::lock_guard<std::mutex> lock(m_ringLock); }
  m_complete.notify_all();
}

void IQConsumer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    // Ends the wait in ReadFrames for the rest of a triggered record. PrepareRecordBuffer clears
    // it for the next run.
    m_stopRequested = true;
  }
  m_complete.notify_all();
}

void IQConsumer::PrepareRecordBuffer(std::int64_t adcSamples, std::int64_t preTriggerSamples) {
  const std::int64_t samples = std::max<std::int64_t>(adcSamples, 0);
  std::lock_guard<std::mutex> lock(m_ringLock);
  std::int64_t usable = m_ring->Capacity() - 1;
  // A sample takes 2 bytes. The ring grows only when it is below the configured size and too short
  // for the record plus the margin. Growing replaces the ring and drops its frames, so this
  // belongs before collection starts.
  if (usable < m_configuredRingBytes && usable < 2 * samples + kRingMarginBytes) {
    AllocateRing(m_configuredRingBytes);
    usable = m_ring->Capacity() - 1;
  }
  m_preTriggerSamples = std::max<std::int64_t>(preTriggerSamples, 0);
  // A record too long for the ring is cut: 600000 samples against 1000000 usable bytes leave
  // 500000. RetrieveBlock reads no more than this.
  m_usableADCSamples = 2 * samples > usable ? usable / 2 : samples;
  m_stopRequested = false;
}

bool IQConsumer::PaceProducer() {
  const std::int32_t mode = m_shared->pacingMode.load();
  const int retries = mode == kModeSkip ? kPacingRetriesSkip : kPacingRetriesNoSkip;
  std::unique_lock<std::mutex> lock(m_ringLock);
  // With a skip time the producer waits for room for one frame; without one it waits until the
  // finished record has been taken.
  auto held = [&] { return mode == kModeSkip ? m_ring->Space() < kFrameBytes : m_dataReady.load() != 0; };
  for (int tries = 0; held(); ++tries) {
    if (m_shared->producerStopped.load() != 0 || !IsRunning()) return false;
    // The longest wait is `retries` sleeps of kPacingSleepMs each.
    if (tries == retries) break;
    // The lock is given up during the sleep; otherwise the reader could not remove the frames this
    // loop waits for.
    lock.unlock();
    m_clock.sleepMs(kPacingSleepMs);
    lock.lock();
  }
  // A record nobody takes stops the playback of this consumer; with a skip
  // time the frame goes on (and finds no room).
  if (mode == kModeNoSkip && m_dataReady.load() != 0) {
    m_running.store(false);
    return false;
  }
  return true;
}

void IQConsumer::CopyFrame(const std::uint8_t* frame) {
  if (frame == nullptr) return;
  if (m_streamRecord.load()) return;  // the stream collects this record
  const std::int32_t mode = m_shared != nullptr ? m_shared->pacingMode.load() : 0;
  if (mode == kModeSkip || mode == kModeNoSkip) {
    if (!PaceProducer()) return;
  } else if (m_dataReady.load() != 0) {
    return;  // a complete record waits to be taken
  }
  if (!ValidateFrameHeader(frame)) return;
  const std::uint16_t status = FrameFooter::Read(frame).status;

  std::lock_guard<std::mutex> lock(m_ringLock);
  if (!m_triggered) {
    // Without trigger mode the first frame starts the record. In trigger mode a trigger bit counts
    // only once enough frames lie ahead of it, so earlier triggers are passed over.
    m_triggered = !m_triggerMode.load() ||
                  (m_preTriggerFull && (status & (FrameFooter::STATUS_TRIGGER | FrameFooter::STATUS_SECOND_TRIGGER)));
  }
  const std::int32_t blockFrames = GetBlockFrames();
  const std::int64_t recordBytes = static_cast<std::int64_t>(blockFrames) * kFrameBytes;
  if (m_ring->Count() < recordBytes) {
    m_ring->Write(frame, static_cast<int>(kFrameBytes));  // a frame that does not fit is not written
    // This many whole frames hold more than the pre-trigger samples, even if the trigger falls on
    // the first sample of its frame. With frames of 8178 samples (65424 / 4 bytes, 2 bytes each),
    // 10000 samples need 1 + 1 = 2 frames.
    const std::int64_t waiting = m_preTriggerSamples / kSamplesPerFrame + 1;
    if (!m_triggered) {
      // At most `waiting` frames wait ahead of the trigger: the oldest goes.
      if (m_ring->Count() > waiting * kFrameBytes) {
        // Set when one frame more than needed has arrived; dropping the oldest then keeps a
        // sliding window of `waiting` frames.
        m_preTriggerFull = true;
        m_ring->Skip(static_cast<int>(kFrameBytes));
      }
    } else if (m_triggerFrame == -1) {
      // The frame just written is the newest, so its index is the held count less one.
      // ScanRecordFootersLocked looks for the trigger offset in this frame.
      m_triggerFrame = static_cast<std::int32_t>(HeldFramesLocked() - 1);
    }
  }
  // Tested after the write, so the frame that completes the record also publishes it.
  if (m_ring->Count() >= recordBytes) {
    m_triggered = false;
    // The footers are read before m_dataReady goes up, so whoever sees the record also finds its
    // trigger, flags and time stamp.
    ScanRecordFootersLocked(blockFrames);
    m_recordTaken = false;
    m_dataReady.store(1);
    m_complete.notify_all();
  }
}

void IQConsumer::ScanRecordFootersLocked(std::int32_t frameCount) {
  // Positions start at -1, which stands for "not found", and the flags gather by OR over the
  // frames of the record.
  m_recordFlags = 0;
  m_triggerSample = -1;
  m_secondTriggerSample = -1;
  m_ppsSample = -1;
  const bool triggerMode = m_triggerMode.load();
  std::uint8_t footer[kFooterBytes];
  for (std::int32_t i = 0; i < frameCount; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(i) * kFrameBytes + kFooterOffset;
    if (!m_ring->PeekAt(footer, static_cast<int>(kFooterBytes), static_cast<int>(at))) break;
    const std::uint16_t status = Footer16(footer, FrameFooter::STATUS_OFFSET);
    // Positions count samples from the start of the first frame: offset 100 in frame 2 is 2 * 8178
    // + 100 = 16456.
    const std::int64_t first = static_cast<std::int64_t>(i) * kSamplesPerFrame;
    m_recordFlags = static_cast<std::uint16_t>(m_recordFlags | status);
    if (i == 0) {
      m_firstFrameTimestamp = Footer64(footer, FrameFooter::TIME_STAMP_OFFSET);
      m_firstFrameId = Footer32(footer, FrameFooter::FRAME_ID_OFFSET);
    }
    // Trigger offsets are taken from the marked frame alone, so a trigger bit in another frame
    // does not move the record.
    if (i == m_triggerFrame) {
      if (m_triggerSample == -1) {
        if (status & FrameFooter::STATUS_TRIGGER) {
          m_triggerSample = first + Footer16(footer, FrameFooter::TRIGGER_OFFSET);
        } else if (!triggerMode) {
          // A free-running record without a trigger bit puts its trigger right after the
          // pre-trigger part, so the record's start works out as sample 0.
          m_triggerSample = m_preTriggerSamples;
        }
      }
      if (m_secondTriggerSample == -1 && (status & FrameFooter::STATUS_SECOND_TRIGGER)) {
        m_secondTriggerSample = first + Footer16(footer, FrameFooter::SECOND_TRIGGER_OFFSET);
      }
    }
    if (m_ppsSample == -1 && (status & FrameFooter::STATUS_PPS)) {
      m_ppsSample = first + Footer16(footer, FrameFooter::PPS_OFFSET);
    }
  }
}

std::int64_t IQConsumer::RecordSamplesLocked() {
  if (!RecordWaitingLocked()) return 0;
  // The record starts the pre-trigger length before the trigger: trigger 16456 less 10000 gives
  // 6456. A missing trigger (-1) counts as 0, and the start never goes below 0. Of 5 frames (40890
  // samples) 34434 are then left.
  const std::int64_t start = std::max<std::int64_t>(0, std::max<std::int64_t>(0, m_triggerSample) - m_preTriggerSamples);
  const std::int64_t held = static_cast<std::int64_t>(GetBlockFrames()) * kSamplesPerFrame - start;
  return std::max<std::int64_t>(held, 0);
}

std::int64_t IQConsumer::ReadSamples(float* out, std::int64_t count, float scale, std::uint64_t* firstTimestamp) {
  return ReadFrames(count, firstTimestamp, [&](const short* samples, int n, std::int64_t at) {
    DSPL::TargetLib::Convert_16s32f(samples, out + at, n, scale);
  });
}

// Passes the record's samples to sink(samples, n, at) one frame at a time and removes the frames
// it has read. The result is the number passed on; a value below count means the frames ran out.
// The sink runs under m_ringLock, so it must not take that lock.
template <typename Sink>
std::int64_t IQConsumer::ReadFrames(std::int64_t count, std::uint64_t* firstTimestamp, Sink sink) {
  const std::int64_t blockFrames = GetBlockFrames();
  const bool triggerMode = m_triggerMode.load();
  const std::int32_t mode = m_shared != nullptr ? m_shared->pacingMode.load() : 0;
  std::unique_lock<std::mutex> lock(m_ringLock);
  if (triggerMode) {
    // The rest of the record's frames, unless the run stops, the instrument
    // goes or they do not come in time.
    const std::uint64_t recordMs = static_cast<std::uint64_t>(blockFrames) * kSamplesPerFrame * 1000 /
                                   static_cast<std::uint64_t>(kADCSampleRate);
    // The wait lasts as long as the record itself plus a margin: 100 frames of 8178 samples at 112
    // MHz add 7 ms.
    const std::uint64_t deadline = m_clock.nowMs() + recordMs + kReadWaitMarginMs;
    while (m_ring->Count() < blockFrames * kFrameBytes && !m_stopRequested && GetStatusCode() == 0) {
      // CopyFrame turns frames away while this flag is up, so it is lowered to let the missing
      // ones in.
      m_dataReady.store(0);
      if (m_clock.nowMs() >= deadline) break;
      // The wait gives up the lock, so CopyFrame can write. Short slices let the loop look again
      // at the deadline, which runs on m_clock.
      m_complete.wait_for(lock, std::chrono::milliseconds(kPacingSleepMs));
    }
  }
  // The count is rounded up to whole frames: 10000 samples need 2. Trigger mode reads extra ones
  // for the samples skipped at the start.
  const std::int64_t frames =
      std::min(blockFrames, (count + kSamplesPerFrame - 1) / kSamplesPerFrame + (triggerMode ? kTriggerExtraFrames : 0));
  m_recordStart = std::max<std::int64_t>(0, std::max<std::int64_t>(0, m_triggerSample) - m_preTriggerSamples);
  // A start at 10000 means one whole frame skipped and 1822 samples dropped from the next.
  const std::int64_t skip = m_recordStart / kSamplesPerFrame;
  const std::int64_t offset = m_recordStart % kSamplesPerFrame;
  m_recordTaken = true;

  // Each frame is converted where the ring holds it, in one pass from its
  // 16-bit samples to the scaled floats, and then removed: the producer
  // writes only behind the newest frame, so the oldest stays as it is.  A
  // frame that the ring's end cuts in two, or that lies at an odd address
  // (after the ring's first lap; its samples would be misaligned), is copied
  // to the frame buffer first.  The lock is held for one frame at a time, as
  // long as a copy of it would take, and given back between frames.
  std::int64_t written = 0;
  for (std::int64_t i = 0; i < frames && written < count; ++i) {
    if (i > 0) {
      lock.unlock();
      lock.lock();
    }
    const std::uint8_t* frame = nullptr;
    m_ring->VisitOldest(static_cast<int>(kFrameBytes),
                        [&](const unsigned char* slots, std::int32_t done, std::int32_t n) {
                          const bool whole = done == 0 && n == kFrameBytes;
                          if (whole && reinterpret_cast<std::uintptr_t>(slots) % alignof(short) == 0) {
                            frame = slots;
                          } else {
                            // A frame cut by the ring's end comes in two pieces, and done is where
                            // the second one goes.
                            std::memcpy(m_readFrame + done, slots, static_cast<std::size_t>(n));
                            frame = m_readFrame;
                          }
                        });
    if (frame == nullptr) break;
    // This is the stamp of the oldest frame, even if that frame is skipped; it is not moved on to
    // the first sample handed out.
    if (i == 0 && firstTimestamp != nullptr) *firstTimestamp = FrameFooter::Read(frame).timeStamp;
    if (i >= skip) {
      const std::int64_t from = i == skip ? offset : 0;
      const int n = static_cast<int>(std::min(kSamplesPerFrame - from, count - written));
      sink(reinterpret_cast<const short*>(frame) + from, n, written);
      written += n;
    }
    // Removed only after the sink is done, because frame may point straight into the ring.
    m_ring->Skip(static_cast<int>(kFrameBytes));
    // ResetBuffers leaves the ring alone in skip mode unless forced, so the emptied ring lowers
    // the flag here.
    if (m_ring->Count() == 0 && mode == kModeSkip) m_dataReady.store(0);
  }
  return written;
}

void IQConsumer::SetIQStream(IQStreamLink link) {
  std::lock_guard<std::mutex> lock(m_streamLock);
  // The old stream is stopped while its link is still at hand.
  StopStreamLocked();
  m_streamLink = std::move(link);
}

bool IQConsumer::StreamConnectedLocked() {
  // A link without a `connected` function counts as connected.
  return m_streamLink.stream != nullptr && (!m_streamLink.connected || m_streamLink.connected());
}

void IQConsumer::StopStreamLocked() {
  if (!m_streamStarted) return;
  // The stream is called only while the link reports it connected; the started flag drops in
  // either case.
  if (StreamConnectedLocked()) m_streamLink.stream->Stop();
  m_streamStarted = false;
}

void IQConsumer::FreeRecordBufferLocked() {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<DSPL::Cplx32>().swap(m_recordBuffer);
  m_recordBufferSize = 0;
  m_collected = 0;
  // exchange tells whether a stream record was present, so a finished record in the ring keeps its
  // ready flag.
  if (m_streamRecord.exchange(false)) {
    // The stream record is gone with its buffer: nothing is left to read.
    std::lock_guard<std::mutex> ring(m_ringLock);
    m_dataReady.store(0);
  }
}

ReturnStatus IQConsumer::IQStreamEnable(bool enable) {
  GlobalLogger& log = GLOGGER();
  if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
    log.logMessage(LOG_IQCONSUMER, "IQConsumer:IQStreamEnable: %s", enable ? "Enable" : "Disable");
  }
  // Held for the whole call, so two callers cannot both start or both join the thread.
  std::lock_guard<std::mutex> threads(m_streamThreadLock);
  m_streamMode.store(enable);
  if (enable) {
    if (!m_streamThread.joinable()) {
      m_streamThreadRunning.store(true);
      m_streamThread = std::thread([this] { _iqStreamThread(); });
    }
    return noError;
  }
  // The stream is stopped before the thread ends. m_streamLock is free again by the time of the
  // join, so a loop pass that needs it can finish.
  IQStreamStop();
  m_streamThreadRunning.store(false);
  if (m_streamThread.joinable()) m_streamThread.join();
  return noError;
}

bool IQConsumer::IQStreamStart(std::int32_t recordLength) {
  GlobalLogger& log = GLOGGER();
  std::lock_guard<std::mutex> lock(m_streamLock);
  StopStreamLocked();
  // Each refusal frees the stream record and returns false, which leaves the run to the block
  // path. IQStreamStop uses this branch with a length of -1.
  if (!m_streamMode.load() || recordLength <= 0 || m_triggerMode.load() || !StreamConnectedLocked()) {
    FreeRecordBufferLocked();
    return false;
  }
  IQStreamConsumer& stream = *m_streamLink.stream;
  double bandwidth = 0.0, rate = 0.0;
  stream.GetAcqParameters(&bandwidth, &rate);
  stream.SetOutputConfiguration(0, 0);  // client output, float samples
  stream.SetIQDataBufferSize(1, 1);     // the smallest client block
  const std::int64_t block = stream.GetIQDataBufferSize();
  if (block <= 0 || !(rate > 0.0)) {
    FreeRecordBufferLocked();
    return false;
  }
  // Rounded up to whole client blocks: 1000 samples in blocks of 400 give 1200.
  const std::int64_t size = block * ((recordLength + block - 1) / block);
  if (size != m_recordBufferSize) {
    std::vector<DSPL::Cplx32>().swap(m_recordBuffer);
    m_recordBufferSize = 0;
  }
  if (m_recordBuffer.empty()) {
    // The spare block is needed because a whole block is written at m_collected, which may be as
    // high as recordLength - 1.
    m_recordBuffer.resize(static_cast<std::size_t>(size + block));
    m_recordBufferSize = size;
  }
  // The run covers the record and two more blocks, one of them the block thrown away at the start.
  // For 1000 samples, blocks of 400 and 1 MHz this is 1.8 ms, and adding 0.99 before truncation
  // makes it 2.
  const double runMs =
      std::trunc((static_cast<double>(recordLength) + 2.0 * static_cast<double>(block)) / rate * 1000.0 + 0.99);
  stream.SetClientOutputLength(runMs);
  m_streamBandwidth = bandwidth;
  m_streamSampleRate = rate;
  m_streamClientBlock = block;
  {
    // Values left by an earlier record are replaced before any block arrives, so they cannot show
    // up as facts of this one.
    std::lock_guard<std::mutex> ring(m_ringLock);
    m_recordFlags = 0;
    m_firstFrameId = 666;
    m_triggerSample = 0;
    m_firstFrameTimestamp = 0;
    m_recordStart = 0;
    m_secondTriggerSample = 0;
    m_ppsSample = 0;
    m_dataReady.store(0);
    m_recordTaken = false;
  }
  // The 0.1 protects against a quotient just below a whole number: 3.9999999 becomes 4, not 3.
  m_decimation.store(std::trunc(kADCSampleRate / rate + 0.1));
  m_recordLength.store(recordLength);
  m_collected = 0;
  // With -1 the first block becomes number 0, the one the thread discards.
  m_streamBlocks = -1;
  m_streamStarted = true;
  // From here on CopyFrame ignores frames and retrievals read m_recordBuffer.
  m_streamRecord.store(true);
  if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
    log.logMessage(LOG_IQCONSUMER, "IQConsumer:IQStreamStart: BW:%.3f SR:%.3f IQLen:%i Trun:%.3f Nbuff:%i Tbuff:%.2e",
                   bandwidth / 1e6, rate / 1e6, recordLength, runMs / 1000.0, static_cast<int>(block),
                   static_cast<double>(block) / rate);
  }
  // A start function in the link takes the place of the stream's own Start.
  const ReturnStatus status = m_streamLink.start ? m_streamLink.start() : stream.Start();
  if (status != noError) {
    // No stream, no record: the block path serves the run instead of a
    // wait that could only time out.
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQConsumer:IQStreamStart - IQ streaming did not start (%d)", status);
    }
    StopStreamLocked();
    FreeRecordBufferLocked();
    return false;
  }
  return true;
}

void IQConsumer::IQStreamStop() {
  IQStreamStart(-1);
  GlobalLogger& log = GLOGGER();
  if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) log.logMessage(LOG_IQCONSUMER, "IQConsumer:IQStreamStop");
}

void IQConsumer::_iqStreamThread() {
  GlobalLogger& log = GLOGGER();
  while (m_streamThreadRunning.load()) {
    bool arrived = false;
    // While a finished record waits, the thread leaves the stream and the buffer alone.
    if (m_dataReady.load() == 0) {
      std::lock_guard<std::mutex> lock(m_streamLock);
      const std::int32_t length = m_recordLength.load();
      if (m_streamStarted && !m_recordBuffer.empty() && m_collected < length && StreamConnectedLocked()) {
        IQStreamConsumer& stream = *m_streamLink.stream;
        IQStreamIQInfo info{};
        // Writes behind what has been collected so far. The discarded first block does not advance
        // m_collected, so the second lands on top of it.
        const std::int32_t n = stream.GetIQData(m_recordBuffer.data() + m_collected, &info, nullptr);
        if (n > 0) {
          arrived = true;
          const std::uint32_t status = info.acquisitionStatus;
          const unsigned high = status >> 16, low = status & 0xFFFF;
          if (++m_streamBlocks == 0) {
            // The first block of a run is thrown away (the next overwrites it).
            stream.ClearAcqStatus();
          } else {
            std::lock_guard<std::mutex> ring(m_ringLock);
            if (m_streamBlocks == 1) {
              m_streamFirstTimestamp = info.timestamp;
              m_firstFrameTimestamp = info.timestamp;
              // The trigger is placed by percentage and counted in ADC samples: 1000 IQ samples,
              // decimation 4 and 50 % give 2000.
              const double position = static_cast<double>(length) * m_decimation.load() * m_triggerPosition.load();
              m_triggerSample = static_cast<std::int64_t>(position / 100.0 + 0.5);
              m_recordFlags = 0;
              if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
                log.logMessage(LOG_IQCONSUMER, "IQConsumer:_iqStreamThread:BLOCK0 TS0:%015llu AS:0x%04X:%04X",
                               static_cast<unsigned long long>(info.timestamp), high, low);
              }
            }
            m_collected += n;
            // Stream status is translated to the footer's bits, so IQAcqStatusFromFooterFlags
            // serves both paths: 0x2 or 0x20 is kept as 0x20, which that function reports as 0x8.
            // A bit once set stays for the record.
            if (status & 0x1) m_recordFlags |= 0x1;
            if (status & (0x2 | 0x20)) m_recordFlags |= 0x20;
            const unsigned long long elapsed = info.timestamp - m_streamFirstTimestamp;
            if ((status & (0x2 | 0x8 | 0x20)) && log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
              log.logMessage(LOG_IQCONSUMER, "IQConsumer:_iqStreamThread:BREAK TSe:%llu Te:%.6f AS:0x%04X:%04X Blk:%i Niq:%i",
                             elapsed, static_cast<double>(elapsed) / kADCSampleRate, high, low, m_streamBlocks,
                             static_cast<int>(m_collected));
            }
            if (m_collected >= length) {
              if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
                log.logMessage(LOG_IQCONSUMER,
                               "IQConsumer:_iqStreamThread:STOP TSe:%llu Te:%.6f AS:0x%04X:%04X Blk:%i Nacq:%i", elapsed,
                               static_cast<double>(elapsed) / kADCSampleRate, high, low, m_streamBlocks,
                               static_cast<int>(m_collected));
              }
              m_recordTaken = false;
              m_dataReady.store(1);
              m_complete.notify_all();
            }
          }
          // Done after m_ringLock is released, so stopping the stream does not hold up the ring's
          // users.
          if (m_dataReady.load() != 0) StopStreamLocked();
        }
      }
    }
    // Sleeps only when nothing came, so blocks that have queued up are taken without a pause.
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool IQConsumer::IsIQStreamRecord() { return m_streamRecord.load(); }
std::int64_t IQConsumer::GetIQStreamBufferSize() {
  std::lock_guard<std::mutex> lock(m_streamLock);
  return m_recordBufferSize;
}
std::int64_t IQConsumer::GetIQStreamCollected() {
  std::lock_guard<std::mutex> lock(m_streamLock);
  return m_collected;
}
std::int32_t IQConsumer::GetIQStreamBlockCount() {
  std::lock_guard<std::mutex> lock(m_streamLock);
  return m_streamBlocks;
}
double IQConsumer::GetIQStreamSampleRate() {
  std::lock_guard<std::mutex> lock(m_streamLock);
  return m_streamSampleRate;
}

bool IQConsumer::WaitForRecord(std::int32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_ringLock);
  // A timeout of 0 or less just polls. A failure status ends the wait early, but the result still
  // says whether a record is there.
  if (timeoutMs > 0) {
    m_complete.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return RecordWaitingLocked() || GetStatusCode() != 0; });
  }
  return RecordWaitingLocked();
}

bool IQConsumer::IsDataReady() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return RecordWaitingLocked();
}

// Where a retrieval puts its samples: Reserve(n) gives room for n samples,
// Done(n) says how many went there.
class IQConsumer::BlockOut {
 public:
  virtual ~BlockOut() = default;
  virtual DSPL::Cplx32* Reserve(std::int32_t n) = 0;
  virtual void Done(std::int32_t n) = 0;
};

// Into a vector that the retrieval sizes.
class IQConsumer::VectorOut final : public IQConsumer::BlockOut {
 public:
  explicit VectorOut(DSPL::VecCplx32& v) : m_v(v) {}
  DSPL::Cplx32* Reserve(std::int32_t n) override {
    m_v.Resize(n);
    return m_v.DataPtr();
  }
  // Cuts the vector from the reserved size to the samples really written.
  void Done(std::int32_t n) override { m_v.Resize(n); }

 private:
  DSPL::VecCplx32& m_v;
};

// Into the caller's array (its length bounds every reservation).
class IQConsumer::ArrayOut final : public IQConsumer::BlockOut {
 public:
  ArrayOut(DSPL::Cplx32* array, std::int32_t* delivered) : m_array(array), m_delivered(delivered) {}
  DSPL::Cplx32* Reserve(std::int32_t) override { return m_array; }
  void Done(std::int32_t n) override { *m_delivered = n; }

 private:
  DSPL::Cplx32* m_array;
  std::int32_t* m_delivered;
};

ReturnStatus IQConsumer::GetIQData(DSPL::VecCplx32& out, std::int32_t length, double ifCenterHz,
                                   double iqBandwidthHz, double adcRateHz, double gainScaling) {
  VectorOut target(out);
  return RetrieveBlock(target, length, ifCenterHz, iqBandwidthHz, adcRateHz, gainScaling);
}

ReturnStatus IQConsumer::GetIQData(DSPL::Cplx32* out, std::int32_t length, std::int32_t* delivered,
                                   double ifCenterHz, double iqBandwidthHz, double adcRateHz, double gainScaling) {
  if (delivered == nullptr) return errorParameter;
  *delivered = 0;
  // *delivered is already zero here, so a failure reports no samples.
  if (out == nullptr) return errorParameter;
  ArrayOut target(out, delivered);
  return RetrieveBlock(target, length, ifCenterHz, iqBandwidthHz, adcRateHz, gainScaling);
}

ReturnStatus IQConsumer::RetrieveBlock(BlockOut& out, std::int32_t length, double ifCenterHz,
                                       double iqBandwidthHz, double adcRateHz, double gainScaling) {
  if (!IsDataReady()) return errorDataNotReady;
  if (length < 1) return errorParameter;
  GlobalLogger& log = GLOGGER();
  if (m_streamRecord.load()) {
    std::lock_guard<std::mutex> lock(m_streamLock);
    // A record stopped before it was read is gone (FreeRecordBufferLocked).
    if (!m_streamRecord.load()) return errorDataNotReady;
    // Whole blocks may have gathered more than the record length, so the copy stops at the
    // smallest of request, record and collected count.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>({length, m_recordLength.load(), m_collected}));
    std::copy_n(m_recordBuffer.data(), n, out.Reserve(n));
    out.Done(n);
    std::uint16_t flags = 0;
    {
      std::lock_guard<std::mutex> ring(m_ringLock);
      flags = m_recordFlags;
      RefreshConsumerAcqInfoLocked();
    }
    if (log.isSetCurrentLogMask(LOG_IQCONSUMER)) {
      const std::int32_t records = m_recordLength.load();
      log.logMessage(LOG_IQCONSUMER, "IQConsumer:GetIQData(): Niq:%i Jiq:%.6f  AS:0x%04X", records,
                     m_streamSampleRate > 0.0 ? records / m_streamSampleRate : 0.0, flags);
    }
    return noError;
  }
  int filterDelay = 0;
  try {
    m_downConverter.SetSource(ifCenterHz, 2.0 * iqBandwidthHz, adcRateHz);
    filterDelay = m_downConverter.SetParameters(0.0, iqBandwidthHz);
  } catch (const DSPL::DSPLException& e) {
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQConsumer::GetIQData - no down-conversion for IF %1.6f MHz, BW %1.6f MHz: %s",
                     ifCenterHz / 1e6, iqBandwidthHz / 1e6, e.GetMessage());
    }
    return errorFailed;
  }
  const float scale = static_cast<float>(gainScaling * kSampleScale);
  std::int64_t count = 0;
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    // The plan may ask for more than the frames of the record hold.
    count = std::min(m_usableADCSamples, RecordSamplesLocked());
  }
  // The vectors and the down-converter count in int.
  count = std::min<std::int64_t>(count, INT_MAX);
  // The output never exceeds the caller's length or the configured record; a negative record
  // length counts as 0.
  const std::int32_t room = std::min(length, std::max(m_recordLength.load(), 0));

  // The hardware configuration file's CALCADCPOWER asks for the power and the
  // extreme samples of every block handed out; a file that cannot be written
  // is skipped.
  bool adcPowerFile = false;
  if (ConfigFile* config = m_configFile.load()) {
    HwConfigSettings settings{};
    config->GetSettings(&settings);
    adcPowerFile = settings.CalcADCPower;
  }
  ChannelCorrectionBase* correction = m_channelCorrection.load();
  // The correction's own switch, unless its mode says the other switch rules.
  const bool corrected =
      correction != nullptr && (correction->GetHDRMode() ? correction->GetHDREnable() : correction->GetCorrectionEnable());
  ReturnStatus status = noError;
  std::int64_t written = 0;
  try {
    // The direct path needs no block-sized buffer of its own. The correction and the power file
    // both work on a complete block, so they take the longer path, as does a count below the
    // filter delay.
    if (!corrected && !adcPowerFile && count >= filterDelay) {
      // The frames go straight into the down-converter's block (each frame
      // scaled on its own, the down-converter's doubling of real samples
      // taken into the scale, then taken as complex samples) and its output
      // straight to the caller.
      const float twiceScale = 2.0f * scale;
      const DSPL::DigitalSource::RealFill fill = [&](DSPL::Cplx32* block, int n) {
        written = ReadFrames(n, nullptr, [&](const short* samples, int k, std::int64_t at) {
          DSPL::TargetLib::Convert_16s32f(samples, m_frameSamples, k, twiceScale);
          DSPL::TargetLib::RealToCplx_32f(m_frameSamples, nullptr, block + at, k);
        });
      };
      const int m = m_downConverter.ApplyReal(out.Reserve(room), room, static_cast<int>(count), fill, true, 0.0);
      // The down-converter cannot tell that the fill came up short, so its output is dropped here.
      // A failure status explains the shortage better than "not ready" and goes first.
      if (written < count) {
        out.Done(0);
        const std::int32_t code = GetStatusCode();
        return code != 0 ? code : errorDataNotReady;
      }
      out.Done(m);
    } else {
      m_samples.Resize(static_cast<int>(count));
      written = ReadSamples(m_samples.DataPtr(), count, scale, nullptr);
      if (written < count) {
        const std::int32_t code = GetStatusCode();
        return code != 0 ? code : errorDataNotReady;
      }
      // Uses the scaled ADC samples, before down-conversion and correction change them.
      if (adcPowerFile) WriteADCPowerFile(m_samples, scale);
      if (corrected) {
        m_downConverter.Apply(m_corrected, m_samples, true, 0.0);
        status = correction->ApplyToIQ(m_converted, m_corrected);
      } else {
        m_downConverter.Apply(m_converted, m_samples, true, 0.0);
      }
      // A failed correction hands out nothing, yet the frames have already left the ring.
      if (status != noError) return status;
      const std::int32_t keep = std::min(m_converted.GetSize(), room);
      if (keep > 0) std::copy_n(m_converted.DataPtr(), keep, out.Reserve(keep));
      out.Done(keep);
    }
  } catch (const DSPL::DSPLException& e) {
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQConsumer::GetIQData - %lld ADC samples not converted: %s",
                     static_cast<long long>(count), e.GetMessage());
    }
    return errorFailed;
  }

  SetReady();
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    RefreshConsumerAcqInfoLocked();
  }
  // Called outside the scope above because it takes m_ringLock itself, and the mutex is not
  // recursive.
  ComputeAcqInfo();
  return noError;
}

ReturnStatus IQConsumer::GetIFSamples(float* out, std::int32_t count, double gainScaling) {
  {
    // The checks release the lock before ReadSamples, which takes it again.
    std::lock_guard<std::mutex> lock(m_ringLock);
    if (!RecordWaitingLocked()) return errorDataNotReady;
    if (out == nullptr || count < 0 || count > RecordSamplesLocked()) return errorParameter;
  }
  // A request for nothing returns before any frame is removed, so the record stays available.
  if (count == 0) return noError;
  const float scale = static_cast<float>(gainScaling * kSampleScale);
  if (ReadSamples(out, count, scale, nullptr) < count) {
    const std::int32_t status = GetStatusCode();
    return status != 0 ? status : errorDataNotReady;
  }
  return noError;
}

ReturnStatus IQConsumer::GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                                       std::uint64_t* timestamp) {
  {
    std::lock_guard<std::mutex> lock(m_ringLock);
    if (!RecordWaitingLocked()) return errorDataNotReady;
    // The vector must already have room; it is not resized here.
    if (count < 0 || count > out.GetSize() || count > RecordSamplesLocked()) return errorParameter;
  }
  if (count == 0) return noError;
  if (ReadSamples(out.DataPtr(), count, scale, timestamp) < count) {
    const std::int32_t status = GetStatusCode();
    return status != 0 ? status : errorDataNotReady;
  }
  return noError;
}

void IQConsumer::RefreshConsumerAcqInfoLocked() {
  m_consumerAcqInfo.reserved[0] = 0;
  m_consumerAcqInfo.reserved[1] = 0;
  m_consumerAcqInfo.recordFlags = m_recordFlags;
  // One sample is one tick: a first frame at 1000000 and a start of 6456 give 1006456. ReadFrames
  // sets m_recordStart, so the sum is right for a record that has been read.
  m_consumerAcqInfo.timestamp = m_firstFrameTimestamp + static_cast<std::uint64_t>(m_recordStart);
  m_consumerAcqInfo.firstFrameId = m_firstFrameId;
  m_consumerAcqInfo.triggerSample = Clamp16(m_triggerSample);
  m_consumerAcqInfo.secondTriggerSample = Clamp16(m_secondTriggerSample);
  m_consumerAcqInfo.ppsSample = Clamp16(m_ppsSample);
}

void IQConsumer::ComputeAcqInfo() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  const double position = static_cast<double>(m_recordLength.load()) * m_triggerPosition.load() / 100.0;
  // Time stamps wrap as the instrument's 64-bit counter does.
  m_iqAcqInfo.triggerTimestamp =
      m_firstFrameTimestamp + static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_triggerSample));
  m_iqAcqInfo.triggerSampleIndex = RoundedTicks(position);
  // Steps back from the trigger to the first IQ sample. With 1000 samples, 50 % and decimation 4,
  // the trigger index is 500 and sample 0 lies 2000 ticks earlier.
  m_iqAcqInfo.sample0Timestamp = m_iqAcqInfo.triggerTimestamp - RoundedTicks(position * m_decimation.load());
  m_iqAcqInfo.acqStatus = IQAcqStatusFromFooterFlags(m_recordFlags);
}

IQBlkAcqInfo IQConsumer::GetIQBlkAcqInfo() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_iqAcqInfo;
}

ReturnStatus IQConsumer::GetAcqInfo(ConsumerAcqInfo* out) {
  if (out == nullptr) return errorParameter;
  std::lock_guard<std::mutex> lock(m_ringLock);
  // Refreshed on each call, so the flags and positions follow the newest record even if it was not
  // retrieved.
  RefreshConsumerAcqInfoLocked();
  *out = m_consumerAcqInfo;
  return noError;
}

ReturnStatus IQConsumer::GetADCPower(double* dBm, const DSPL::VecReal32& samples) {
  if (dBm == nullptr || samples.GetSize() < 1) return errorParameter;
  *dBm = AdcPowerDbm(samples);
  return noError;
}

bool IQConsumer::WriteADCPowerFile(const DSPL::VecReal32& samples, float scale) {
  if (samples.GetSize() < 1) return false;
  int fd = -1;
  if (vyx::os::openEngineeringFile("c:\\temp\\adcDataPower.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, true,
                                   fd) != 0) {
    return false;
  }
  // On success the stream owns the descriptor and fclose closes it; on failure it has to be closed
  // by hand.
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  const float largest = samples.Max();
  const float smallest = samples.Min();
  auto counts = [scale](float value) {
    // Divides the scale out again to get ADC counts. A zero scale or a non-finite result gives 0,
    // and the clamp keeps the conversion to int defined.
    const double c = scale != 0.0f ? static_cast<double>(value) / scale : 0.0;
    return std::isfinite(c) ? static_cast<int>(std::clamp(c, -2147483648.0, 2147483647.0)) : 0;
  };
  std::fprintf(file, "%le\n", static_cast<double>(AdcPowerDbm(samples)));
  std::fprintf(file, "MaxAmpl: %le %d\n", static_cast<double>(largest), counts(largest));
  std::fprintf(file, "MinAmpl: %le %d\n", static_cast<double>(smallest), counts(smallest));
  // Buffered text is written out at the close, so a full disk may show up only in this result.
  return std::fclose(file) == 0;
}

// This and the getters below lock because the producer's thread changes the values. Each call is a
// snapshot of its own, so two calls may see different records.
std::int64_t IQConsumer::GetRingBytes() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_ring->Capacity() - 1;
}
std::int64_t IQConsumer::GetRingHeldBytes() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_ring->Count();
}
std::int64_t IQConsumer::GetUsableADCSamples() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_usableADCSamples;
}
std::int64_t IQConsumer::GetPreTriggerSamples() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_preTriggerSamples;
}
bool IQConsumer::IsPreTriggerFull() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_preTriggerFull;
}
bool IQConsumer::IsTriggered() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_triggered;
}
std::int32_t IQConsumer::GetTriggerFrame() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_triggerFrame;
}
std::int64_t IQConsumer::GetTriggerSample() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  // -1 when the scan of a block record found no trigger; the second trigger and the PPS position
  // follow the same rule.
  return m_triggerSample;
}
std::int64_t IQConsumer::GetSecondTriggerSample() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_secondTriggerSample;
}
std::int64_t IQConsumer::GetPPSSample() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_ppsSample;
}
std::uint16_t IQConsumer::GetRecordFlags() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_recordFlags;
}
std::uint64_t IQConsumer::GetFirstFrameTimestamp() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  return m_firstFrameTimestamp;
}
std::int64_t IQConsumer::GetRecordStart() {
  std::lock_guard<std::mutex> lock(m_ringLock);
  // Set when a record is read, so it does not yet describe one that is still waiting.
  return m_recordStart;
}

}  // namespace VYX_API
