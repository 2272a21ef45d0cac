#pragma once
// A test instance of the swept controller template and the synthetic
// instrument that feeds it, for the controller's tests and its benchmark.
//
// TestSweptController registers one acquisition per point with the real
// swept consumer, under a new frame descriptor each, and records what the
// template asked of it (point, group flags, status bits, identifier, the
// hardware's sweep-tuning mode at that moment).  Its processor turns each
// completed acquisition into a TestSweptResult carrying what identifies it.
// A SweptFrameStage stands for the instrument: it makes each new descriptor
// current and learns of each acquisition registered under it.
// SweptFrameSource is the synthetic one: a thread that offers the consumer,
// as the producer thread does, the frames of every acquisition registered,
// stamped with its descriptor, as fast as it can (frame IDs and time stamps
// continuous), and can cut one acquisition short the way a lost USB transfer
// or a change of settings does.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/FrameDescriptorSequencer.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/SweptController.h"
#include "api/swept/SweptProcessorBase.h"
#include "api/tests/SweptTestFrames.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {

struct TestSweptConfig {
  std::vector<double> frequencies;  // Hz, one per point
  std::int32_t frames = 1;          // frames of each acquisition
  std::uint32_t recordLength = 0;   // samples, as the queue trace shows them

  std::size_t PointCount() const { return frequencies.size(); }
  double FrequencyAt(std::size_t index) const { return frequencies[index]; }
  std::uint32_t QueueTraceLength() const { return recordLength; }
  void Clear() {
    frequencies.clear();
    recordLength = 0;
  }
};

// n points from 1 GHz in steps of 1 MHz.
inline TestSweptConfig TestSweptPoints(std::size_t n, std::int32_t frames = 1, std::uint32_t recordLength = 0) {
  TestSweptConfig c;
  for (std::size_t k = 0; k < n; ++k) c.frequencies.push_back(1e9 + 1e6 * static_cast<double>(k));
  c.frames = frames;
  c.recordLength = recordLength;
  return c;
}

struct TestSweptResult {
  ReturnStatus status = noError;
  std::uint16_t statusFlags = 0;
  double frequency = 0.0;  // Hz, of the acquisition's measurement configuration
  std::int32_t acquisitionId = -1;
  std::uint32_t firstFrameId = 0;
  int samples = 0;

  TestSweptResult() { alive.fetch_add(1); }
  TestSweptResult(const TestSweptResult& other)
      : status(other.status),
        statusFlags(other.statusFlags),
        frequency(other.frequency),
        acquisitionId(other.acquisitionId),
        firstFrameId(other.firstFrameId),
        samples(other.samples) {
    alive.fetch_add(1);
  }
  TestSweptResult& operator=(const TestSweptResult&) = default;
  ~TestSweptResult() { alive.fetch_sub(1); }
  double Frequency() const { return frequency; }

  // Results in existence: what a controller leaves behind.
  static inline std::atomic<int> alive{0};
};

class TestSweptProcessor : public SweptProcessorBase<TestSweptConfig, TestSweptResult> {
 public:
  using SweptProcessorBase::SweptProcessorBase;

  ReturnStatus ProcessResult(const TestSweptConfig&, SweptAcquisitionData& data, TestSweptResult& result) override {
    const auto* measurement = dynamic_cast<const TestMeasurementConfig*>(data.measurementConfig.get());
    const SweptChannelRecord* record = data.FindChannel(SweptAcquisitionConfig::kReferenceChannel);
    if (measurement == nullptr || record == nullptr) return errorFailed;
    result.frequency = measurement->frequency;
    result.acquisitionId = measurement->tag;
    result.statusFlags = static_cast<std::uint16_t>(result.statusFlags | record->statusFlags);
    result.firstFrameId = record->firstFrameId;
    result.samples = record->samples.GetSize();
    processed.fetch_add(1);
    return noError;
  }
  ReturnStatus ReleaseBuffers() override {
    releases.fetch_add(1);
    return noError;
  }

  std::atomic<int> processed{0};  // results made
  std::atomic<int> releases{0};
};

// What stands for the instrument (called on the acquire thread).
class SweptFrameStage {
 public:
  virtual ~SweptFrameStage() = default;
  // Applies the next settings: the new descriptor, current from now on.
  virtual std::uint16_t NewDescriptor() = 0;
  // An acquisition of frames frames was registered under descriptor.
  virtual void Requested(std::uint16_t descriptor, std::int32_t frames, std::int32_t acquisitionId) = 0;
};

class SweptFrameSource : public SweptFrameStage {
 public:
  // How one acquisition goes wrong, once: framesOffered of its frames come
  // (with statusFlags), the rest never.  newerAtOnce: then a frame under a
  // later descriptor shows at once that the settings moved on; else the next
  // acquisition's frames show it.
  struct Cut {
    std::int32_t acquisitionId = -1;
    std::int32_t framesOffered = 0;
    std::uint16_t statusFlags = 0;
    bool newerAtOnce = true;
  };

  // open: frames flow from the start (else from SetOpen(true) on).
  SweptFrameSource(ConsumerSharedState& shared, SweptConsumer& consumer, bool open = true)
      : m_consumer(consumer), m_sequencer(&shared), m_open(open), m_frame(SweptFrame(0, 0)) {
    m_thread = std::thread([this] { Run(); });
  }
  ~SweptFrameSource() override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_exit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  SweptFrameSource(const SweptFrameSource&) = delete;
  SweptFrameSource& operator=(const SweptFrameSource&) = delete;

  std::uint16_t NewDescriptor() override {
    m_sequencer.Apply(nullptr, [] { return noError; });
    return m_sequencer.Counter();
  }
  void Requested(std::uint16_t descriptor, std::int32_t frames, std::int32_t acquisitionId) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_items.push_back(Item{descriptor, frames, acquisitionId});
    }
    m_wake.notify_all();
  }
  // Frames flow (true) or the acquisitions wait (false).
  void SetOpen(bool open) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = open;
    }
    m_wake.notify_all();
  }
  void CutOnce(const Cut& cut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cuts[cut.acquisitionId] = cut;
  }
  // Frames offered so far.
  std::uint32_t FramesOffered() const { return m_nextFrameId.load(); }

 private:
  struct Item {
    std::uint16_t descriptor;
    std::int32_t frames;
    std::int32_t acquisitionId;
  };

  void Run() {
    for (;;) {
      Item item{};
      bool cut = false;
      Cut rule;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_exit || (m_open && !m_items.empty()); });
        if (m_exit) return;
        item = m_items.front();
        m_items.pop_front();
        const auto found = m_cuts.find(item.acquisitionId);
        if (found != m_cuts.end()) {
          cut = true;
          rule = found->second;
          m_cuts.erase(found);
        }
      }
      if (!cut) {
        for (std::int32_t k = 0; k < item.frames; ++k) Offer(item.descriptor, 0);
        continue;
      }
      for (std::int32_t k = 0; k < rule.framesOffered; ++k) Offer(item.descriptor, rule.statusFlags);
      if (rule.newerAtOnce) {
        const auto later = static_cast<std::uint16_t>(item.descriptor + 1);
        Offer(later == FrameDescriptorSequencer::kChanging ? 1 : later, 0);
      }
    }
  }

  void Offer(std::uint16_t descriptor, std::uint16_t statusFlags) {
    SweptFooter(descriptor, m_nextFrameId.fetch_add(1), statusFlags).Write(m_frame.data());
    m_consumer.CopyFrame(m_frame.data());
  }

  SweptConsumer& m_consumer;
  FrameDescriptorSequencer m_sequencer;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_exit = false;
  bool m_open;
  std::deque<Item> m_items;
  std::map<std::int32_t, Cut> m_cuts;
  std::vector<std::uint8_t> m_frame;  // the source thread's
  std::atomic<std::uint32_t> m_nextFrameId{0};
  std::thread m_thread;
};

class TestSweptController : public SweptController<TestSweptProcessor, TestSweptResult, TestSweptConfig> {
 public:
  // What one call of the acquisition slot was given and found.
  struct Acquisition {
    std::uint32_t index;
    double frequency;
    bool first;
    bool last;
    std::uint16_t statusBits;
    std::uint32_t acquisitionId;
    bool sweepTuningMode;       // the hardware's, during the acquisition
    std::size_t scheduled;      // records in the schedule, this one's included
  };
  // The identifier of a stray registration (see strayBefore).
  static constexpr std::int32_t kStrayId = 999999;

  TestSweptController(DataManagerBase& manager, SweptFrameStage& stage) : SweptController(manager), m_stage(stage) {}
  ~TestSweptController() override { ShutdownThreads(); }

  // ---- what the slots do, set by a test ----
  // Activations that fail (3004) before one succeeds.
  std::atomic<int> activationFailures{0};
  // When not 0, every acquisition answers it and registers nothing.
  std::atomic<ReturnStatus> acquisitionStatus{noError};
  // Once: after registering this identifier the acquisition waits in the
  // consumer's trigger wait, which a retry request or the run's end ends.
  std::atomic<std::int32_t> holdAt{-1};
  // Once: before this identifier a stray acquisition (kStrayId) is
  // registered, which the controller never scheduled.
  std::atomic<std::int32_t> strayBefore{-1};
  // Off: nothing is recorded (a long run, as the benchmark's).
  std::atomic<bool> recordAcquisitions{true};

  std::atomic<int> activations{0};
  std::atomic<int> preparations{0};
  std::atomic<int> cacheResets{0};

  std::vector<Acquisition> Acquisitions() const {
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_acquisitions;
  }
  std::size_t AcquisitionCount() const {
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_acquisitions.size();
  }
  TestSweptProcessor& Processor() { return _acquisitionProcessor; }
  std::uint64_t ResultQueueCapacity() { return _resultQueue.GetMaxSize(); }

  ReturnStatus ActivateConsumer(TestSweptConfig&, std::uint32_t& initialIndex) override {
    activations.fetch_add(1);
    initialIndex = 0;
    if (activationFailures.load() > 0) {
      activationFailures.fetch_sub(1);
      return errorFailed;
    }
    return GetConsumer()->SetActive({SweptAcquisitionConfig::kReferenceChannel});
  }

  ReturnStatus AcquireDataAtFrequencyImplementation(std::uint32_t index, double frequency, bool first, bool last,
                                                    TestSweptConfig& config, std::uint16_t statusBits) override {
    cHW* hw = _dataManager->GetHW();
    const auto id = static_cast<std::int32_t>(_acquisitionId);
    if (recordAcquisitions.load()) {
      std::lock_guard<std::mutex> lock(m_recordLock);
      m_acquisitions.push_back(Acquisition{index, frequency, first, last, statusBits, _acquisitionId,
                                           hw != nullptr && hw->GetSweepTuningMode(), _scheduledAcquisitions.size()});
    }
    const ReturnStatus status = acquisitionStatus.load();
    if (status != noError) return status;
    if (strayBefore.load() == id) {
      strayBefore.store(-1);
      Register(kStrayId, frequency, config.frames);
    }
    Register(id, frequency, config.frames);
    if (holdAt.load() == id) {
      holdAt.store(-1);
      GetConsumer()->WaitForTrigger();
    }
    return noError;
  }

  ReturnStatus PrepareFrequency(double, TestSweptConfig&, bool) override { return noError; }
  ReturnStatus PrepareAcquisitions(TestSweptConfig&) override {
    preparations.fetch_add(1);
    return noError;
  }
  ReturnStatus ResetAcquisitionCache() override {
    cacheResets.fetch_add(1);
    return noError;
  }

 private:
  void Register(std::int32_t id, double frequency, std::int32_t frames) {
    const std::uint16_t descriptor = m_stage.NewDescriptor();
    GetConsumer()->SetCurrentFrameInfo(
        frames, SweptConfig({.id = id, .sampleCount = static_cast<std::uint32_t>(frames * kSweptSamples),
                             .gain = 1.0 / 32767.0, .frequencyHz = frequency}));
    m_stage.Requested(descriptor, frames, id);
  }

  SweptFrameStage& m_stage;
  mutable std::mutex m_recordLock;
  std::vector<Acquisition> m_acquisitions;
};

}  // namespace VYX_API::test
