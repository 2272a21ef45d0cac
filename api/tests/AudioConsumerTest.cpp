// The audio consumer fed with frames by the test (as the producer would):
// audio only after a whole block, GetData's counts, mute, the frame-id gap
// sum, a processing thread held briefly (the audio waits) and for long (whole
// blocks dropped, counted and in the gap sum), a start and a mode change
// that lose no block, Stop and destruction with a device that keeps its
// buffers, and two consumers of one process apart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/AudioConsumer.h"
#include "api/tests/AudioTestSignals.h"
#include "api/tests/AudioTestSinks.h"
#include "api/tests/Eventually.h"

namespace VYX_API::test {
namespace {

using VYX_API::AudioConsumer;
using VYX_API::AudioProcessing;
using VYX_API::ConsumerSharedState;

constexpr int kFrameSamples = AudioConsumer::kSamplesPerFrame;
constexpr double kIfHz = 10.7e6;
constexpr double kOffsetHz = 1000.0;  // the channel at 10,701,000 Hz

// Frames cut from an endless tone on the channel (AM unless an FM
// deviation is given; the signal repeats every 112,000 samples), with
// consecutive frame ids from firstId.
class FrameSource {
 public:
  explicit FrameSource(std::uint32_t firstId = 1, double fmDeviationHz = 0.0) : m_id(firstId) {
    m_period = fmDeviationHz > 0.0 ? FmBlock(kIfHz + kOffsetHz, 1000.0, fmDeviationHz, 8000.0)
                                   : AmBlock(kIfHz + kOffsetHz, 1000.0, 0.5, 8000.0);
    m_period.resize(112000);
  }
  const std::uint8_t* Next() {
    auto* samples = reinterpret_cast<std::int16_t*>(m_frame.data());
    for (std::size_t done = 0; done < kFrameSamples;) {
      const std::size_t n = std::min<std::size_t>(kFrameSamples - done, m_period.size() - m_position);
      std::memcpy(samples + done, m_period.data() + m_position, n * sizeof(std::int16_t));
      done += n;
      m_position = (m_position + n) % m_period.size();
    }
    SetId(m_id++);
    m_fed += kFrameSamples;
    return m_frame.data();
  }
  // Samples handed out so far.
  std::uint64_t Fed() const { return m_fed; }
  void SetId(std::uint32_t id) {
    for (int i = 0; i < 4; ++i) m_frame[16364 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
  }
  void SkipIds(std::uint32_t n) { m_id += n; }

 private:
  std::vector<std::int16_t> m_period;
  std::size_t m_position = 0;
  std::vector<std::uint8_t> m_frame = std::vector<std::uint8_t>(16384, 0);
  std::uint32_t m_id;
  std::uint64_t m_fed = 0;
};

// The sample count at the start of the link block.
std::int32_t LinkCount() {
  std::ifstream in("sharedmem", std::ios::binary);
  std::int32_t n = -1;
  in.read(reinterpret_cast<char*>(&n), sizeof n);
  return n;
}

// Offers frames as the producer does: not while the consumer is paused.
void Feed(AudioConsumer& c, FrameSource& source, int frames) {
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(Eventually([&] { return !c.IsPaused(); }));
    c.CopyFrame(source.Next());
  }
}

std::atomic<std::uint64_t> g_dataA{0};
std::atomic<std::uint64_t> g_dataB{0};
void CountA(short*, std::uint16_t n) { g_dataA += n; }
void CountB(short*, std::uint16_t n) { g_dataB += n; }

// Feeds `blocks` more blocks of IF at the pace of the chain: the frames that
// complete one block, then a wait until every whole block fed has reached the
// data callback (which counts into delivered) or was dropped, so that the
// test never runs ahead of the chain by more than a block.
void FeedBlocks(AudioConsumer& c, FrameSource& source, int blocks, std::atomic<std::uint64_t>& delivered) {
  const std::uint64_t target = source.Fed() / AudioProcessing::kBlockLength + static_cast<std::uint64_t>(blocks);
  for (std::uint64_t b = source.Fed() / AudioProcessing::kBlockLength; b < target; ++b) {
    // Exactly the frames that complete the next block: the input thread takes
    // a block as soon as the ring holds one.
    while (source.Fed() < (b + 1) * AudioProcessing::kBlockLength) Feed(c, source, 1);
    ASSERT_TRUE(Eventually([&] { return delivered.load() / 128 + c.GetDroppedBlocks() >= b + 1; })) << "block " << b;
  }
}

struct Rig {
  ConsumerSharedState shared;
  std::shared_ptr<SinkRecord> record = std::make_shared<SinkRecord>();
  AudioProcessing processing;
  std::unique_ptr<AudioConsumer> consumer;
  explicit Rig(bool returnAtOnce = true, VYX_API::WaveOutWaits waits = {},
               AudioProcessing::MicrosecondCounter counter = {})
      : processing(std::move(counter)) {
    consumer = std::make_unique<AudioConsumer>(&shared, std::make_unique<RecordingSink>(record, returnAtOnce), waits);
    consumer->SetSampleRate(kAudioAdcRate);
    consumer->SetIFFrequency(kIfHz);
    EXPECT_EQ(consumer->SetFrequencyOffset(kOffsetHz), 0);
    consumer->SetMode(4);
  }
  void Start() {
    EXPECT_EQ(consumer->Start(&processing), 0);
    // The input thread lifts the start's pause on its first pass.
    EXPECT_TRUE(Eventually([&] { return !consumer->IsPaused(); }));
  }
};

TEST(AudioConsumer, StartSetsTheBlockFramesAndStopEndsTheRun) {
  Rig rig;
  EXPECT_FALSE(rig.consumer->IsRunning());
  EXPECT_FALSE(rig.consumer->HasRings()) << "made by the first Start";
  rig.Start();
  EXPECT_TRUE(rig.consumer->IsRunning());
  EXPECT_TRUE(rig.consumer->HasRings());
  EXPECT_EQ(rig.consumer->GetBlockFrames(), 800);
  EXPECT_EQ(rig.consumer->Start(&rig.processing), 0) << "running: nothing, and no failure";
  rig.consumer->Stop();
  EXPECT_FALSE(rig.consumer->IsRunning());
  EXPECT_FALSE(rig.processing.IsProcessing());
  rig.consumer->Stop();  // stopped: nothing
}

TEST(AudioConsumer, StartWithoutProcessingIsRefusedAndStartsNothing) {
  Rig rig;
  EXPECT_EQ(rig.consumer->Start(nullptr), 302);
  EXPECT_FALSE(rig.consumer->IsRunning());
  EXPECT_EQ(rig.consumer->GetBlockFrames(), 0) << "the producer is offered no frames";
}

TEST(AudioConsumer, RingsAtConstructionWithTheLargeBuffersFlag) {
  ConsumerSharedState shared;
  shared.allocateBuffers.store(1);
  AudioConsumer c(&shared, std::make_unique<RecordingSink>(std::make_shared<SinkRecord>(), true));
  EXPECT_TRUE(c.HasRings());
}

TEST(AudioConsumer, FrequencyOffsetBeyondTwentyMegahertzIsRefused) {
  Rig rig;
  EXPECT_EQ(rig.consumer->SetFrequencyOffset(-20e6), 0);
  EXPECT_EQ(rig.consumer->SetFrequencyOffset(20000001.0), 302);
  EXPECT_EQ(rig.consumer->SetFrequencyOffset(NAN), 302);
  EXPECT_EQ(rig.consumer->GetFrequencyOffset(), -20e6);
}

TEST(AudioConsumer, AudioOnlyAfterAWholeBlockOfSamples) {
  Rig rig;
  g_dataA = 0;
  rig.consumer->RegisterDataCallback(&CountA);
  rig.Start();
  FrameSource source;
  short out[16];
  // 54 frames are 441,612 samples, short of a 448,000-sample block.
  Feed(*rig.consumer, source, 54);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.consumer->GetData(out, 16), 0);
  EXPECT_EQ(g_dataA.load(), 0u);
  EXPECT_EQ(rig.consumer->GetFramesCopied(), 54u);
  Feed(*rig.consumer, source, 1);
  ASSERT_TRUE(Eventually([&] { return g_dataA.load() >= 128; }));
  EXPECT_EQ(g_dataA.load(), 128u) << "one block";
  EXPECT_EQ(rig.consumer->GetData(out, 16), 16);
  rig.consumer->RegisterDataCallback(nullptr);
  rig.consumer->Stop();
}

// The automatic level's clock, read by the processing thread once per
// block: while held, the processing thread stops in the block it is working
// on, as a thread of the chain that the machine runs late.
std::atomic<bool> g_levelClockHeld{false};
std::int64_t HoldableMicroseconds() {
  while (g_levelClockHeld.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
struct ReleaseLevelClockAtExit {
  ~ReleaseLevelClockAtExit() { g_levelClockHeld = false; }
};

// What the data callback delivered, in order (one consumer at a time), and
// the frame-id gap sum of the status callback's last call.
std::mutex g_audioLock;
std::vector<std::int16_t> g_audio;
std::atomic<std::uint64_t> g_delivered{0};
std::atomic<std::uint64_t> g_statusGapSum{0};
void RecordAudio(short* samples, std::uint16_t n) {
  {
    std::lock_guard<std::mutex> lock(g_audioLock);
    g_audio.insert(g_audio.end(), samples, samples + n);
  }
  g_delivered += n;
}
void RecordGapSum(std::uint64_t, std::uint64_t gapSum) { g_statusGapSum = gapSum; }
std::vector<std::int16_t> RecordedAudio() {
  std::lock_guard<std::mutex> lock(g_audioLock);
  return g_audio;
}

// The frames that `blocks` whole blocks of IF hold, to the nearest frame.
std::uint64_t FramesOfBlocks(std::uint64_t blocks) {
  return (blocks * AudioProcessing::kBlockLength + kFrameSamples / 2) / kFrameSamples;
}

// A recording rig: the level clock holdable, the audio and the gap sum
// recorded by the callbacks.
struct RecordingRig : Rig {
  RecordingRig() : Rig(true, {}, &HoldableMicroseconds) {
    {
      std::lock_guard<std::mutex> lock(g_audioLock);
      g_audio.clear();
    }
    g_delivered = 0;
    g_statusGapSum = 0;
    consumer->RegisterDataCallback(&RecordAudio);
    consumer->RegisterStatusCallback(&RecordGapSum);
  }
  ~RecordingRig() {
    consumer->RegisterDataCallback(nullptr);
    consumer->RegisterStatusCallback(nullptr);
    consumer->Stop();
  }
};

// Blocks before the level and the filters have settled.
constexpr std::size_t kSettlingBlocks = 10;

TEST(AudioConsumer, AHeldProcessingThreadDelaysTheAudioOrDropsWholeBlocksThatItCountsAndReports) {
  struct Case {
    const char* name;
    int heldBlocks;  // IF fed while the processing thread is held
    bool drops;
  };
  // 50 ms of IF fit into the chain's hand-overs (about 100 ms); 2 s do not,
  // and all but those the hand-overs hold are dropped.
  const Case cases[] = {{"held for 50 ms", 13, false}, {"held for 2 s", 500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingRig rig;
    rig.Start();
    FrameSource source;
    FeedBlocks(*rig.consumer, source, kSettlingBlocks, g_delivered);
    g_levelClockHeld = true;
    ReleaseLevelClockAtExit releaseAtExit;
    const int before = static_cast<int>(source.Fed() / kFrameSamples);
    const int frames = static_cast<int>(
        (static_cast<std::uint64_t>(kSettlingBlocks + c.heldBlocks) * AudioProcessing::kBlockLength + kFrameSamples - 1) /
        kFrameSamples);
    Feed(*rig.consumer, source, frames - before);
    EXPECT_EQ(rig.processing.GetBlocksTaken(), kSettlingBlocks) << "the processing thread is held";
    if (c.drops) {
      EXPECT_GT(rig.consumer->GetDroppedBlocks(), 0u);
    } else {
      EXPECT_EQ(rig.consumer->GetDroppedBlocks(), 0u);
      // At most four in AudioProcessing's queue (the held one among them).
      EXPECT_GE(rig.consumer->BufferedInput(), (c.heldBlocks - 4) * AudioProcessing::kBlockLength)
          << "the rest waits in the ring";
    }
    const auto release = std::chrono::steady_clock::now();
    g_levelClockHeld = false;
    const std::uint64_t fedBlocks = kSettlingBlocks + c.heldBlocks;
    EXPECT_TRUE(Eventually([&] { return g_delivered.load() / 128 + rig.consumer->GetDroppedBlocks() >= fedBlocks; }))
        << g_delivered.load() / 128 << " blocks delivered, " << rig.consumer->GetDroppedBlocks() << " dropped";
    EXPECT_LT(std::chrono::steady_clock::now() - release, std::chrono::milliseconds(3000))
        << "the backlog does not wait for frames that do not come";
    // 40 blocks more at the chain's pace: the audio goes on in step.
    constexpr int kAfter = 40;
    FeedBlocks(*rig.consumer, source, kAfter, g_delivered);
    const std::uint64_t dropped = rig.consumer->GetDroppedBlocks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_delivered.load() / 128 + dropped, fedBlocks + kAfter) << "every block delivered or dropped, none twice";
    EXPECT_EQ(g_delivered.load() % 128, 0u);
    EXPECT_EQ(rig.consumer->BufferedInput(),
              static_cast<std::int32_t>(source.Fed() - (fedBlocks + kAfter) * AudioProcessing::kBlockLength))
        << "what is left is short of a block";
    if (c.drops) {
      // All but what AudioProcessing's queue (4) and the ring (14) hold.
      EXPECT_GE(dropped, static_cast<std::uint64_t>(c.heldBlocks) - 19);
    } else {
      EXPECT_EQ(dropped, 0u);
    }
    // Reported: the dropped blocks' frames in the gap sum (no frame id was skipped).
    EXPECT_EQ(rig.consumer->GetFrameIdGapSum(), FramesOfBlocks(dropped));
    EXPECT_TRUE(Eventually([&] { return g_statusGapSum.load() == FramesOfBlocks(dropped); }))
        << "the status callback tells " << g_statusGapSum.load();

    // The tone (1 kHz, 4 cycles a block) keeps its phase through the hold and
    // any drop: a block is dropped whole (a dropped frame would turn it by 26
    // degrees), and the IF repeats every millisecond.
    const std::vector<std::int16_t> audio = RecordedAudio();
    const std::vector<double> phases = BlockPhases(audio, 1000.0, kAudioRate, 128, kSettlingBlocks * 128);
    ASSERT_GE(phases.size(), static_cast<std::size_t>(kAfter));
    double worst = 0.0;
    for (double p : phases) worst = std::max(worst, std::fabs(PhaseStep(phases.front(), p)));
    EXPECT_LT(worst, 1.0) << "degrees";
    const std::vector<std::int16_t> after(audio.end() - 32 * 128, audio.end());
    EXPECT_NEAR(ToneFrequency(after, kAudioRate), 1000.0, 0.02) << "the tone after the hold";
  }
}

TEST(AudioConsumer, StartAndModeChangeLoseNoBlockAndTheAudioSettlesWithTheFilters) {
  struct Case {
    const char* name;
    int modeBefore;  // -1: the start itself
    int modeAfter;
    int settleBlocks;  // blocks from the first one of the new chain until the tone's phase holds
  };
  // FM in modes 0 and 1: a rebuilt chain (at the start and at the change)
  // settles in its first block, which gives 110 new samples (the rest is
  // silence) while its filters (channel and audio, about 2 ms each at
  // 64 kHz) fill.
  const Case cases[] = {{"start", -1, 1, 1}, {"mode change", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingRig rig;
    rig.consumer->SetMode(c.modeBefore >= 0 ? c.modeBefore : c.modeAfter);
    rig.Start();
    FrameSource source(1, 2500.0);
    std::size_t changeBlock = 0;  // the first block through the new chain
    if (c.modeBefore >= 0) {
      FeedBlocks(*rig.consumer, source, static_cast<int>(kSettlingBlocks), g_delivered);
      changeBlock = kSettlingBlocks;
      // Blocks wait in the chain when the mode changes: the processing thread
      // is held in the first of them, which the new chain takes again.
      g_levelClockHeld = true;
    }
    ReleaseLevelClockAtExit releaseAtExit;
    // A burst of 12 blocks (more than AudioProcessing's queue), then the new mode.
    const std::uint64_t fedBlocks = changeBlock + 12;
    Feed(*rig.consumer, source,
         static_cast<int>((fedBlocks * AudioProcessing::kBlockLength + kFrameSamples - 1) / kFrameSamples -
                          source.Fed() / kFrameSamples));
    rig.consumer->SetMode(c.modeAfter);
    if (c.modeBefore >= 0) {
      // The input thread's next Configure stops the held processing thread
      // and waits for it.
      ASSERT_TRUE(Eventually([&] { return !rig.processing.IsProcessing(); }));
      g_levelClockHeld = false;
    }
    FeedBlocks(*rig.consumer, source, 20, g_delivered);
    EXPECT_EQ(rig.consumer->GetDroppedBlocks(), 0u);
    EXPECT_EQ(g_delivered.load(), (fedBlocks + 20) * 128) << "every block comes out";
    const std::vector<double> phases = BlockPhases(RecordedAudio(), 1000.0, kAudioRate, 128);
    ASSERT_EQ(phases.size(), fedBlocks + 20);
    std::size_t settled = phases.size() - 1;
    while (settled > changeBlock && std::fabs(PhaseStep(phases.back(), phases[settled - 1])) < 2.0) --settled;
    EXPECT_LE(settled - changeBlock, static_cast<std::size_t>(c.settleBlocks))
        << "the tone's phase holds from block " << settled;
  }
}

TEST(AudioConsumer, GetDataCountsAreBoundedByTheRequestAndTheRing) {
  Rig rig;
  short out[20000];
  EXPECT_EQ(rig.consumer->GetData(out, 100), 0) << "no ring yet";
  g_dataA = 0;
  rig.consumer->RegisterDataCallback(&CountA);
  rig.Start();
  EXPECT_EQ(rig.consumer->GetData(out, 100), 0) << "empty ring";
  FrameSource source;
  // 130 blocks of audio, more than the 16,384 samples the ring keeps.
  FeedBlocks(*rig.consumer, source, 130, g_dataA);
  rig.consumer->RegisterDataCallback(nullptr);
  rig.consumer->Stop();
  EXPECT_EQ(rig.consumer->GetData(out, 0), 0);
  EXPECT_EQ(rig.consumer->GetData(out, 100), 100);
  EXPECT_EQ(rig.consumer->GetData(out, 20000), 16384 - 100) << "the ring keeps at most 16,384";
  EXPECT_EQ(rig.consumer->GetData(out, 20000), 0);
}

TEST(AudioConsumer, MutedAudioReachesTheClientButNeitherTheDeviceNorTheLink) {
  ScopedCurrentFolder folder;
  ASSERT_TRUE(folder.Made());
  ScopedEnv link(VYX_API::WaveOutPlayer::kLinkSetting, "1");
  Rig rig;
  g_dataA = 0;
  rig.consumer->RegisterDataCallback(&CountA);
  rig.consumer->SetMute(true);
  rig.Start();
  ASSERT_TRUE(rig.consumer->Player().IsLinkOn());
  FrameSource source;
  // 40 blocks: more than a device buffer of 4,096 samples.
  FeedBlocks(*rig.consumer, source, 40, g_dataA);
  short out[256];
  EXPECT_EQ(rig.consumer->GetData(out, 256), 256);
  EXPECT_EQ(rig.record->Queued(), 0u) << "nothing for the device";
  EXPECT_EQ(LinkCount(), 0) << "nothing in the link";
  // Unmuted, the next 32 blocks fill a device buffer, which the link shows too.
  rig.consumer->SetMute(false);
  FeedBlocks(*rig.consumer, source, 33, g_dataA);
  EXPECT_GE(rig.record->Queued(), 1u);
  EXPECT_EQ(LinkCount(), 4096);
  rig.consumer->RegisterDataCallback(nullptr);
  rig.consumer->Stop();
  EXPECT_FALSE(rig.consumer->Player().IsLinkOn()) << "Stop closes the link";
}

TEST(AudioConsumer, FrameIdGapsAddUpAndTheFirstFrameAfterStartAddsNothing) {
  Rig rig;
  rig.Start();
  FrameSource source(5);
  rig.consumer->CopyFrame(source.Next());  // id 5: the first, nothing
  EXPECT_EQ(rig.consumer->GetFrameIdGapSum(), 0u);
  source.SkipIds(2);
  rig.consumer->CopyFrame(source.Next());  // id 8
  EXPECT_EQ(rig.consumer->GetFrameIdGapSum(), 3u);
  rig.consumer->CopyFrame(source.Next());  // id 9: consecutive
  EXPECT_EQ(rig.consumer->GetFrameIdGapSum(), 3u);
  EXPECT_EQ(rig.consumer->GetFramesCopied(), 3u);
  rig.consumer->Stop();
  // A new start forgets the last id: a jump back to id 1 counts nothing.
  rig.Start();
  FrameSource again(1);
  rig.consumer->CopyFrame(again.Next());
  EXPECT_EQ(rig.consumer->GetFrameIdGapSum(), 0u);
  EXPECT_EQ(rig.consumer->GetFramesCopied(), 1u);
  rig.consumer->Stop();
}

TEST(AudioConsumer, NoFramesAreTakenWhileStopped) {
  Rig rig;
  FrameSource source;
  rig.consumer->CopyFrame(source.Next());
  EXPECT_EQ(rig.consumer->GetFramesCopied(), 0u);
}

std::atomic<std::uint64_t> g_statusFrames{0};
void Status(std::uint64_t frames, std::uint64_t) { g_statusFrames = frames; }

TEST(AudioConsumer, StatusCallbackReportsTheFramesCopied) {
  Rig rig;
  g_statusFrames = 0;
  rig.consumer->RegisterStatusCallback(&Status);
  rig.Start();
  FrameSource source;
  Feed(*rig.consumer, source, 3);
  EXPECT_TRUE(Eventually([&] { return g_statusFrames.load() == 3; }));
  rig.consumer->RegisterStatusCallback(nullptr);
  rig.consumer->Stop();
}

TEST(AudioConsumer, StopAndDestructionEndWithADeviceThatNeverReturnsABuffer) {
  auto rig = std::make_unique<Rig>(false, VYX_API::WaveOutWaits{20, 20});
  rig->Start();
  g_dataA = 0;
  rig->consumer->RegisterDataCallback(&CountA);
  FrameSource source;
  // 40 blocks: the first device buffer is queued and never comes back.
  FeedBlocks(*rig->consumer, source, 40, g_dataA);
  EXPECT_EQ(rig->record->Queued(), 1u) << "delivered " << g_dataA.load() << " dropped " << rig->consumer->Player().GetDroppedBlocks();
  rig->consumer->Stop();
  EXPECT_FALSE(rig->consumer->IsRunning());
  rig.reset();  // the player gives up waiting for its buffer
}

TEST(AudioConsumer, TwoConsumersOfOneProcessKeepTheirHandOffsApart) {
  Rig a, b;
  g_dataA = 0;
  g_dataB = 0;
  a.consumer->RegisterDataCallback(&CountA);
  b.consumer->RegisterDataCallback(&CountB);
  a.Start();
  b.Start();
  FrameSource source;
  FeedBlocks(*a.consumer, source, 5, g_dataA);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(g_dataB.load(), 0u) << "the other consumer received nothing";
  short out[16];
  EXPECT_EQ(b.consumer->GetData(out, 16), 0);
  a.consumer->RegisterDataCallback(nullptr);
  b.consumer->RegisterDataCallback(nullptr);
  a.consumer->Stop();
  b.consumer->Stop();
}

}  // namespace
}  // namespace VYX_API::test
