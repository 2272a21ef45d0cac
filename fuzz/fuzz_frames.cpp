// Frame groups from the input through the producer's footer scan into every
// frame consumer: the IQ block consumer, the IQ stream consumer's intake and
// first stage, the Lumo consumer with its worker, the audio consumer and the
// raw-frame recording's consumer (client output; a full group of 16 frames
// is read back as one client block, its trigger indices inside it).
// The first byte gives the trigger mode (bit 0), the Lumo descriptor check
// (bit 1 turns it off) and the group's frame count (1 to 16, high nibble),
// a u16 the pre-trigger samples, then 28 footer bytes per frame (the samples
// are a fixed ramp).  What follows the footers sets the consumers up: the IQ
// stream bandwidth (u8, one of a few), the Lumo record length and interval
// (u16 each, in samples).  The GNSS bytes, the record read back, the stream's
// block marks and the Lumo records stay inside their buffers; the audio
// consumer counts every frame and the frame-id gaps exactly.  The Lumo worker
// and the audio threads run for the whole process, so that each input's
// group reaches them as a stream's next group would.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/AudioProcessing.h"
#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/IQConsumer.h"
#include "api/consumers/LUMOConsumer.h"
#include "api/consumers/LumoEngine.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/tests/IQStreamTestBench.h"
#include "api/usb/BasicFrame.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/Producer.h"
#include "api/usb/StreamingParameters.h"
#include "api/usb/WideOpenThrottle.h"
#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioSink.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using namespace VYX_API;

class ScanningProducer : public Producer {
 public:
  explicit ScanningProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  void Feed(IFrame* group) {
    ScanFrameFooters(group);
    WideOpenThrottle throttle;
    std::uint64_t counter = 0;
    DispatchFrames(group, nullptr, &throttle, counter);
  }
};

constexpr std::size_t kFooterBytes = FrameFooter::FRAME_BYTES - FrameFooter::INSTRUMENT_WORD_OFFSET;
// IQ stream bandwidths: decimation 2 (no cascades), 16 and the narrowest.
constexpr double kStreamBandwidths[] = {40e6, 5e6, 312.5e3, IQStreamConsumer::kMinBandwidthHz};

// The Lumo engine: settings from the input, every record checked against
// the settings the worker read for it (both calls come from the worker, so a
// later input's settings cannot race the check).
class CheckingLumoEngine : public LumoEngine {
 public:
  void Set(int numTdPts, double intervalS) {
    m_numTdPts.store(numTdPts);
    m_interval.store(intervalS);
  }
  void GetSettings(int& numTdPts, double& fftTimeSpanSec) override {
    numTdPts = m_numTdPts.load();
    fftTimeSpanSec = numTdPts / LUMOConsumer::kSampleRate;
    m_handedOut = numTdPts;
  }
  double GetDynamicFFtInterval() override { return m_interval.load(); }
  void Apply(DSPL::VecReal32& samples, double, bool, double secondsBuffered, unsigned) override {
    FUZZ_CHECK(samples.GetSize() >= m_handedOut);
    for (int i = 0; i < m_handedOut; ++i) FUZZ_CHECK(std::fabs(samples[i]) <= 1.0001f);
    FUZZ_CHECK(secondsBuffered >= 0.0);
  }
  bool IsFrameBufferAvailable() override { return false; }

 private:
  std::atomic<int> m_numTdPts{1024};
  std::atomic<double> m_interval{1024 / LUMOConsumer::kSampleRate};
  int m_handedOut = 0;  // the worker's own
};

// The IQ stream consumer in its start state without the pipeline threads, for
// one bandwidth (its rings are sized once); Restart empties them for the
// next input.
class StreamIntake : public vyx_test::IQStreamProbe {
 public:
  StreamIntake(ConsumerSharedState* shared, double bandwidth) : IQStreamProbe(shared) {
    SetAcqBandwidth(bandwidth);
    FUZZ_CHECK(Begin());
    SetBlockFrames(kFramesPerProducerBlock);
  }
  void Restart(bool triggerMode) {
    SetTriggerMode(triggerMode);
    SetRunning(false);
    FUZZ_CHECK(AllocateBuffers(0.1, 0.1) == 0);
    ResetIntake();
    ResetIntakeStatistics();
    SetRunning(true);
  }
};

struct Consumers {
  ConsumerSharedState shared;
  IQConsumer iq{&shared};
  std::vector<std::unique_ptr<StreamIntake>> streams;
  CheckingLumoEngine engine;
  LUMOConsumer lumo{&shared, false};
  AudioProcessing audioProcessing;
  AudioConsumer audio{&shared, vyx::audio::MakeNullSink()};
  FileConsumer recording{&shared, nullptr, 4u << 20};
  // The id of the last frame the audio consumer was given (0: none yet).
  std::uint32_t audioLastId = 0;

  Consumers() {
    for (double bandwidth : kStreamBandwidths) streams.push_back(std::make_unique<StreamIntake>(&shared, bandwidth));
    lumo.Start(&engine);
    FUZZ_CHECK(recording.SetOutputConfiguration(FileConsumer::OUTPUT_CLIENT) == 0);
    FUZZ_CHECK(recording.Start() == 0);
    audio.SetSampleRate(112e6);
    audio.SetIFFrequency(28e6);
    audio.SetBandwidth(200e3);
    audio.Start(&audioProcessing);
    // Paused until its input thread's first pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio.IsPaused() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Consumers c;
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t flags = in.U8();
  const int frames = 1 + (flags >> 4);
  const std::int64_t preTrigger = in.U16();

  BasicFrame group(frames);
  group.SetValid(true);
  for (int i = 0; i < frames; ++i) {
    std::uint8_t* frame = group.GetData() + static_cast<std::size_t>(i) * FrameFooter::FRAME_BYTES;
    for (std::size_t j = 0; j < FrameFooter::SAMPLES_PER_FRAME; ++j) {
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 8178 + static_cast<int>(j)) % 2000 - 1000));
      frame[2 * j] = static_cast<std::uint8_t>(v);
      frame[2 * j + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    const std::vector<std::uint8_t> footer = in.Take(kFooterBytes);
    if (!footer.empty()) std::memcpy(frame + FrameFooter::INSTRUMENT_WORD_OFFSET, footer.data(), footer.size());
  }
  StreamIntake& stream = *c.streams[in.U8() % c.streams.size()];
  const int numTdPts = 1 + in.U16();
  const double lumoInterval = (1 + in.U16()) * 8.0 / LUMOConsumer::kSampleRate;

  ScanningProducer producer(&c.shared);
  producer.AddConsumer(&c.iq);
  producer.AddConsumer(&stream);
  producer.AddConsumer(&c.lumo);
  producer.AddConsumer(&c.audio);
  producer.AddConsumer(&c.recording);

  c.iq.SetStatusCode(0);
  c.iq.SetTriggerMode((flags & 1) != 0);
  c.iq.SetBlockFrames(frames);
  const std::int64_t adcSamples = static_cast<std::int64_t>(frames) * FrameFooter::SAMPLES_PER_FRAME;
  c.iq.PrepareRecordBuffer(adcSamples, preTrigger % (adcSamples + 1));
  c.iq.ResetBuffers(false);
  stream.Restart((flags & 1) != 0);
  c.lumo.SetDescriptorCheck((flags & 2) == 0);
  c.engine.Set(numTdPts, lumoInterval);

  c.recording.ResetBuffers(false);
  const std::int64_t recordingQueued = c.recording.FramesQueued();
  c.audio.ResetBuffers(false);
  const bool audioTakes = !c.audio.IsPaused();
  const std::uint64_t audioCopied = c.audio.GetFramesCopied();
  const std::uint64_t audioGaps = c.audio.GetFrameIdGapSum();
  std::uint64_t expectedGaps = 0;
  for (int i = 0; i < frames && audioTakes; ++i) {
    const std::uint32_t id =
        FrameFooter::Read(group.GetData() + static_cast<std::size_t>(i) * FrameFooter::FRAME_BYTES).frameId;
    if (c.audioLastId != 0 && static_cast<std::uint32_t>(id - c.audioLastId) > 1u) expectedGaps += id - c.audioLastId;
    c.audioLastId = id;
  }

  producer.Feed(&group);

  char gnss[64];
  const std::int32_t got = producer.ReadGnssBytes(gnss, sizeof gnss);
  FUZZ_CHECK(got >= 0 && got <= static_cast<std::int32_t>(sizeof gnss));
  for (int kind = Producer::EVENT_0; kind <= Producer::EVENT_LATEST_TIME_STAMP; ++kind) {
    std::uint64_t stamp = 0;
    producer.GetEventStatus(kind, &stamp);
  }

  // IQ block consumer.
  const std::int32_t count = static_cast<std::int32_t>(adcSamples / 2);
  std::unique_ptr<float[]> samples(new float[static_cast<std::size_t>(count)]);
  c.iq.GetIFSamples(samples.get(), count, 1.0);
  ConsumerAcqInfo info{};
  c.iq.GetAcqInfo(&info);

  // IQ stream: every processing block the group completed, its marks inside it.
  std::vector<std::int16_t> block(IQStreamConsumer::kInputBlockSize);
  ProcBlockInfo blockInfo{};
  while (stream.ReadInputBlock(IQStreamConsumer::kInputBlockSize, IQStreamConsumer::kFramesPerProducerBlock,
                               block.data(), blockInfo)) {
    const std::int32_t out = blockInfo.outputSamples;
    FUZZ_CHECK(blockInfo.ppsIndex >= -1 && blockInfo.ppsIndex < out);
    FUZZ_CHECK(blockInfo.triggerCount >= 0 && blockInfo.triggerCount <= ProcBlockInfo::kMaxTriggers);
    for (std::int32_t t = 0; t < blockInfo.triggerCount; ++t)
      FUZZ_CHECK(blockInfo.triggerIndices[t] >= 0 && blockInfo.triggerIndices[t] < out);
  }
  stream.End();

  // Lumo: the rings keep to their sizes (the worker takes records meanwhile).
  FUZZ_CHECK(c.lumo.BufferedSamples() <= LUMOConsumer::kSampleSlots - 1);
  FUZZ_CHECK(c.lumo.BufferedFooters() <= LUMOConsumer::kFooterSlots - 1);

  // Recording: a whole client block, its marks on its samples.
  if (c.recording.FramesQueued() - recordingQueued == FileConsumer::kClientBlockFrames) {
    std::vector<std::int16_t> ifData(FileConsumer::kClientBlockSamples);
    std::int32_t ifSamples = 0;
    IFStreamFrameInfo ifInfo{};
    if (c.recording.GetIFData(ifData.data(), &ifSamples, &ifInfo) == 0) {
      FUZZ_CHECK(ifSamples == FileConsumer::kClientBlockSamples);
      FUZZ_CHECK(ifInfo.triggerCount >= 0 && ifInfo.triggerCount <= FileConsumer::kMaxTriggers);
      for (std::int32_t t = 0; t < ifInfo.triggerCount; ++t)
        FUZZ_CHECK(ifInfo.triggerIndices[t] >= 0 && ifInfo.triggerIndices[t] < ifSamples);
    }
  }

  // Audio: every frame copied, every gap counted.
  if (audioTakes) {
    FUZZ_CHECK(c.audio.GetFramesCopied() - audioCopied == static_cast<std::uint64_t>(frames));
    FUZZ_CHECK(c.audio.GetFrameIdGapSum() - audioGaps == expectedGaps);
  }
  return 0;
}
