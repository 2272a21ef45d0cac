// The audio consumer fed with frames by the test (as the producer would):
// audio only after a whole block, GetData's counts, mute, the frame-id gap
// sum, the pause of a full input ring, a burst held back by a late
// processing thread (up to half the ring), Stop and destruction with a
// device that keeps its buffers, and two consumers of one process apart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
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

// Frames cut from an endless AM tone on the channel (the signal repeats
// every 112,000 samples), with consecutive frame ids from firstId.
class FrameSource {
 public:
  explicit FrameSource(std::uint32_t firstId = 1) : m_id(firstId) {
    m_period = AmBlock(kIfHz + kOffsetHz, 1000.0, 0.5, 8000.0);
    m_period.resize(112000);
  }
  const std::uint8_t* Next() {
    auto* samples = reinterpret_cast<std::int16_t*>(m_frame.data());
    for (int i = 0; i < kFrameSamples; ++i) {
      samples[i] = m_period[m_position];
      m_position = (m_position + 1) % m_period.size();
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

// Feeds `blocks` blocks of audio at the pace of the chain: the frames of one
// block, then a wait until its audio has reached the data callback (which
// counts into delivered), since a processed block that the output thread
// has not collected before the next one is replaced by it.
void FeedBlocks(AudioConsumer& c, FrameSource& source, int blocks, std::atomic<std::uint64_t>& delivered) {
  for (int b = 0; b < blocks; ++b) {
    const std::uint64_t taken = delivered.load() / 128;
    // Exactly the frames that complete the next block: the input thread takes
    // a block as soon as the ring holds one.
    while (source.Fed() < (taken + 1) * AudioProcessing::kBlockLength) Feed(c, source, 1);
    ASSERT_TRUE(Eventually([&] { return delivered.load() >= (taken + 1) * 128; })) << "block " << b;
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

// The automatic level's clock, read by ReadOutput under the processing's
// output lock: while held, the output thread holds that lock, and the
// processing thread, once it has decimated the next block, waits for it.
std::atomic<bool> g_levelClockHeld{false};
std::int64_t HoldableMicroseconds() {
  while (g_levelClockHeld.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(AudioConsumer, ABurstMeetingALateProcessingThreadWaitsInTheRingUpToHalfOfIt) {
  struct Case {
    int blocks;       // in all, the first one out before the hold
    int takenHeld;    // taken by the processing thread while it is held
    int taken;        // in the end
  };
  // While the second block's ReadOutput is held, the processing thread takes
  // the third and stops; the fourth is pushed and waits.  Six blocks wait
  // in the ring; twelve fill more than half of it, so the fifth replaces the
  // fourth (lost whole) and the rest wait.
  const Case cases[] = {{6, 3, 6}, {12, 3, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    Rig rig(true, {}, &HoldableMicroseconds);
    g_dataA = 0;
    rig.consumer->RegisterDataCallback(&CountA);
    rig.Start();
    FrameSource source;
    FeedBlocks(*rig.consumer, source, 1, g_dataA);
    g_levelClockHeld = true;
    struct ReleaseAtExit {
      ~ReleaseAtExit() { g_levelClockHeld = false; }
    } releaseAtExit;
    const int frames = (c.blocks * AudioProcessing::kBlockLength + kFrameSamples - 1) / kFrameSamples;
    Feed(*rig.consumer, source, frames - static_cast<int>(source.Fed() / kFrameSamples));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rig.processing.GetBlocksTaken(), static_cast<std::uint64_t>(c.takenHeld)) << "the processing thread is held";
    EXPECT_GE(rig.consumer->BufferedInput(), (c.blocks - c.takenHeld - 2) * AudioProcessing::kBlockLength)
        << "the rest waits in the ring";
    EXPECT_LT(rig.consumer->BufferedInput(), AudioConsumer::kBacklogSlots);
    const auto release = std::chrono::steady_clock::now();
    g_levelClockHeld = false;
    EXPECT_TRUE(Eventually([&] { return rig.processing.GetBlocksTaken() >= static_cast<std::uint64_t>(c.taken); }))
        << rig.processing.GetBlocksTaken() << " blocks taken, " << rig.consumer->BufferedInput()
        << " IF samples left in the ring";
    EXPECT_LT(std::chrono::steady_clock::now() - release, std::chrono::milliseconds(3000))
        << "the backlog does not wait for frames that do not come";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.processing.GetBlocksTaken(), static_cast<std::uint64_t>(c.taken)) << "no block twice";
    EXPECT_EQ(rig.consumer->BufferedInput(), frames * kFrameSamples - c.blocks * AudioProcessing::kBlockLength);
    rig.consumer->RegisterDataCallback(nullptr);
    rig.consumer->Stop();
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
