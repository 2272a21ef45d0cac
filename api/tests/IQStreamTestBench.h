#pragma once
// Fixtures of the IQ streaming tests: crafted 16,384-byte frames and a probe
// that opens the consumer's start state without the pipeline threads, so
// that a test hands frames to CopyFrame and takes processing blocks with
// ReadInputBlock itself, and that reads and sets the repacking state.

#include <pthread.h>
#include <time.h>

#include <cstdint>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/usb/FrameFooter.h"

namespace vyx_test {

using VYX_API::FrameFooter;

// The time stamp of the first frame, and the samples of one processing block.
inline constexpr std::uint64_t kT0 = 1000000;
inline constexpr std::int32_t kBlockSamples = 65536;

// One frame: sample n is the low 16 bits of (timestamp + n), so that the
// repacked stream can be checked sample by sample.
struct FrameSpec {
  std::uint32_t id = 1;
  std::uint64_t timestamp = 0;
  std::uint16_t status = 0;
  std::uint16_t trigger = 0;
  std::uint16_t secondTrigger = 0;
  std::uint16_t pps = 0;
  std::uint16_t descriptor = 1;
};

inline std::int16_t SampleAt(std::uint64_t timestamp) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(timestamp & 0xFFFF));
}

inline std::vector<std::uint8_t> MakeFrame(const FrameSpec& s) {
  std::vector<std::uint8_t> frame(FrameFooter::FRAME_BYTES, 0);
  for (std::size_t n = 0; n < FrameFooter::SAMPLES_PER_FRAME; ++n) {
    const auto v = static_cast<std::uint16_t>(SampleAt(s.timestamp + n));
    frame[2 * n] = static_cast<std::uint8_t>(v);
    frame[2 * n + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  FrameFooter f;
  f.descriptor = s.descriptor;
  f.frameId = s.id;
  f.status = s.status;
  f.triggerIndex = s.trigger;
  f.secondTriggerIndex = s.secondTrigger;
  f.ppsIndex = s.pps;
  f.timeStamp = s.timestamp;
  f.Write(frame.data());
  return frame;
}

class IQStreamProbe : public VYX_API::IQStreamConsumer {
 public:
  // Crafted frames belong to no tuning: the probe takes them whatever their
  // descriptor, as a simulation does, unless a test turns the check on.
  explicit IQStreamProbe(VYX_API::ConsumerSharedState* shared) : IQStreamConsumer(shared) {
    SetDescriptorCheck(false);
  }

  // The start state of a run without its threads: processing set-up, rings
  // for the buffer times, intake counters, running.
  bool Begin(double inputTimeS = 0.1, double outputTimeS = 0.1) {
    if (!ConfigureProcessing()) return false;
    if (AllocateBuffers(inputTimeS, outputTimeS) != 0) return false;
    ResetIntake();
    ResetIntakeStatistics();
    SetRunning(true);
    return true;
  }
  void End() { SetRunning(false); }

  // Frames with consecutive ids and time stamps from `timestamp` on.
  void Feed(int frames, std::uint32_t& id, std::uint64_t& timestamp) {
    for (int i = 0; i < frames; ++i) {
      FrameSpec s;
      s.id = id++;
      s.timestamp = timestamp;
      timestamp += FrameFooter::SAMPLES_PER_FRAME;
      CopyFrame(MakeFrame(s).data());
    }
  }

  // Replaces the open block (record and fill).
  void SetRepack(std::int32_t fill, const FrameFooter& record, bool firstBlock = false) {
    std::lock_guard<std::mutex> lock(m_inputLock);
    m_blockFill = fill;
    m_blockRecord = record;
    m_firstBlock = firstBlock;
  }
  FrameFooter OpenRecord() {
    std::lock_guard<std::mutex> lock(m_inputLock);
    return m_blockRecord;
  }
  std::int32_t OpenFill() {
    std::lock_guard<std::mutex> lock(m_inputLock);
    return m_blockFill;
  }
  // The completed block records, oldest first (left stored).
  std::vector<FrameFooter> BlockRecords() {
    std::lock_guard<std::mutex> lock(m_inputLock);
    std::vector<FrameFooter> out(static_cast<std::size_t>(m_blockInfoRing->Count()));
    if (!out.empty()) m_blockInfoRing->Peek(out.data(), static_cast<int>(out.size()));
    return out;
  }
  std::int32_t InputCount() { return m_inputRing->Count(); }
  std::int32_t InputUsable() { return m_inputRing->Capacity() - 1; }
  // Takes n samples and their records off the input rings as the first stage would.
  void Drain(std::int32_t blocks) {
    std::lock_guard<std::mutex> lock(m_inputLock);
    m_inputRing->Skip(blocks * kBlockSamples);
    m_blockInfoRing->Skip(blocks);
  }

  // Mark placement with a chosen delay and decimation.
  void SetConversion(double totalDelay, std::int32_t decimation) {
    m_totalDelay = totalDelay;
    m_decimation = decimation;
  }
  void Place(VYX_API::ProcBlockInfo& info, std::int32_t pps, const std::vector<std::int32_t>& triggers) {
    PlaceMarks(info, pps, triggers.data(), static_cast<std::int32_t>(triggers.size()));
  }
  void ResetMarks() { ResetIntakeStatistics(); }

  // Stream-mode 3 pauses: counted, and handed to onSleep (without the input lock).
  int sleeps = 0;
  std::function<void(IQStreamProbe&)> onSleep;
  // A Stop has begun and not yet ended.
  bool Stopping() const { return m_stopping.load(); }

  // Statistics injected as the workers would leave them.
  VYX_API::IQStreamStageStats& Stages() { return m_stageStats; }
  void SetIntakeStatistics(std::int64_t blocks, const std::vector<std::int64_t>& discontinuities,
                           const std::vector<std::int32_t>& fills, std::int32_t maxInputFill) {
    m_processedBlocks.store(blocks);
    m_discontinuityCount.store(static_cast<std::int64_t>(discontinuities.size()));
    for (std::size_t i = 0; i < discontinuities.size() && i < kDiscontinuityListSize; ++i)
      m_discontinuityBlocks[i] = discontinuities[i];
    for (std::size_t i = 0; i < fills.size(); ++i) m_fillHistory[i] = fills[i];
    m_maxInputFill.store(maxInputFill);
  }
  void SetFrameCounters(std::uint64_t processed, std::uint64_t dropped, std::uint32_t lastId) {
    m_framesProcessed.store(processed);
    m_framesDropped.store(dropped);
    m_lastFrameId.store(lastId);
  }
  void SetOutputStatistics(std::int32_t maxFill, std::int64_t tries, std::int64_t failures, std::int32_t overrange) {
    m_maxOutputFill.store(maxFill);
    m_outputWriteTries.store(tries);
    m_outputWriteFailures.store(failures);
    m_overrangeFileBlocks.store(overrange);
  }
  void SetClientInfo(const VYX_API::IQStreamIQInfo& info) { m_clientInfo = info; }

  // ---- the pipeline --------------------------------------------------------
  std::uint64_t OutputSampleLimit() const { return m_outputSampleLimit; }
  bool AnyThreadJoinable() const {
    return m_stage1.joinable() || m_stage2I.joinable() || m_stage2Q.joinable() || m_mix2Eq.joinable() ||
           m_stopper.joinable();
  }
  bool TwoStage() const { return m_twoStage; }
  bool ResetPending() const { return m_resetRequest.load(); }
  void SetSticky(std::uint32_t bits) { m_stickyStatus.store(bits); }
  std::uint32_t Sticky() const { return m_stickyStatus.load(); }
  // Stored elements of every ring, in the order input, block infos, stage-1
  // I and Q, final I and Q, stage infos, output, output infos.
  std::vector<std::int32_t> RingCounts() {
    std::vector<std::int32_t> c;
    {
      std::lock_guard<std::mutex> lock(m_inputLock);
      c.push_back(m_inputRing->Count());
      c.push_back(m_blockInfoRing->Count());
    }
    for (auto* r : {m_stage1IRing.get(), m_stage1QRing.get(), m_finalIRing.get(), m_finalQRing.get()})
      c.push_back(r->Count());
    c.push_back(m_stageInfoRing->Count());
    std::lock_guard<std::mutex> lock(m_outputLock);
    c.push_back(m_outputRing->Count());
    c.push_back(m_outputInfoRing->Count());
    return c;
  }
  std::int32_t OutputCount() {
    std::lock_guard<std::mutex> lock(m_outputLock);
    return m_outputRing->Count();
  }
  // The output ring's fill read without its lock (a hint, as the ring
  // allows), for pollers that must not hold up the ring's users.
  std::int32_t OutputCountHint() const { return m_outputRing->Count(); }
  // Stores one crafted output block and its info as the final stage would.
  bool StoreOutputBlock(const std::vector<DSPL::Cplx32>& block, const VYX_API::ProcBlockInfo& info) {
    std::unique_lock<std::mutex> lock(m_outputLock);
    if (m_outputInfoRing->Space() < 1) return false;
    return FillOutputSlots(lock, block.data(), static_cast<std::int32_t>(block.size())) &&
           m_outputInfoRing->Write(&info, 1);
  }
  // The processing set-up of a start without rings or threads.
  bool Configure() { return ConfigureProcessing(); }

  // Frames as the producer hands them, each only once the input ring has
  // room for it (so that a slow pipeline drops nothing).
  void FeedPaced(int frames, std::uint32_t& id, std::uint64_t& timestamp) {
    for (int i = 0; i < frames; ++i) {
      while (IsRunning() && InputCount() > InputUsable() / 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      FrameSpec s;
      s.id = id++;
      s.timestamp = timestamp;
      timestamp += FrameFooter::SAMPLES_PER_FRAME;
      CopyFrame(MakeFrame(s).data());
    }
  }
  std::string StatusText() { return BuildStatusText(); }

  // ---- the file writer alone ---------------------------------------------------
  // The start of a file-output run as Start makes it, with the file writer as
  // its only thread (blocks come from StoreOutputBlock); the status of the
  // files' opening, or 302 / 301 for a set-up without processing or rings.
  std::int32_t BeginWriter(double outputTimeS = 0.1) {
    const std::int32_t prepared = PrepareWriter(outputTimeS);
    if (prepared == 0) StartWriter();
    return prepared;
  }
  // BeginWriter in two steps, so that blocks can be stored before the
  // writer looks at the ring.
  std::int32_t PrepareWriter(double outputTimeS = 0.1) {
    if (!ConfigureProcessing()) return 302;
    if (AllocateBuffers(0.1, outputTimeS) != 0) return 301;
    return OpenFiles();
  }
  void StartWriter() {
    SetRunning(true);
    m_fileWriter = std::thread(&IQStreamProbe::_fileWriterThread, this);
  }
  // Ends the run as Stop does: the writer finishes the block it holds and
  // is joined, then the files are closed.
  void EndWriter() {
    SetRunning(false);
    if (m_fileWriter.joinable()) m_fileWriter.join();
    CloseFiles();
  }
  bool InternalStopRequested() {
    std::lock_guard<std::mutex> lock(m_stopperLock);
    return m_internalStopRequest;
  }
  std::int32_t StatusCode() const { return m_statusCode.load(); }
  std::uint64_t SamplesWritten() const { return m_samplesWritten.load(); }
  // The CPU-time clock of the file writer thread (false while it does not run).
  bool FileWriterCpuClock(clockid_t* clock) {
    return m_fileWriter.joinable() && pthread_getcpuclockid(m_fileWriter.native_handle(), clock) == 0;
  }

 protected:
  void PacingSleep(std::int32_t /*ms*/) override {
    ++sleeps;
    if (onSleep) onSleep(*this);
  }
};

}  // namespace vyx_test
