// AudioProcessing end to end on synthetic IF blocks: FM test tones of known
// deviation in modes 0 to 3 and an AM tone in mode 4 come out at the tone's
// frequency and, after the automatic level, near 48,000 counts peak to
// peak; the configuration rules; the queues of a late reader; the automatic
// level on a stepped counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "api/consumers/AudioProcessing.h"
#include "api/tests/AudioTestSignals.h"

namespace VYX_API::test {
namespace {

using VYX_API::AudioProcessing;

// A carrier of whole kilohertz that needs both mixers.
constexpr double kCarrierHz = 10701000.0;
constexpr int kBlocks = 100;       // 400 ms of audio
constexpr int kMeasured = 40;      // the last 160 ms (160 tone cycles)

// The automatic level's clock, stepped 4 ms per block as in real time.
struct SteppedClock {
  std::int64_t now = 0;
  AudioProcessing::MicrosecondCounter Counter() {
    return [this] { return now; };
  }
};

// Pushes `blocks` copies of block and collects the audio of each, the clock
// moving on by a block's 4 ms before each.
std::vector<std::int16_t> Demodulate(AudioProcessing& p, SteppedClock& clock, const std::vector<std::int16_t>& block,
                                     int blocks) {
  std::vector<std::int16_t> audio;
  std::int16_t out[AudioProcessing::kOutputLength];
  for (int b = 0; b < blocks; ++b) {
    clock.now += 4000;
    p.PushInput(block.data(), static_cast<std::int32_t>(block.size()));
    std::int32_t count = -1;
    p.ReadOutput(out, &count);
    EXPECT_EQ(count, AudioProcessing::kOutputLength) << "block " << b;
    if (count != AudioProcessing::kOutputLength) break;
    audio.insert(audio.end(), out, out + count);
  }
  return audio;
}

// The swing of the audio, block by block: the median, and the largest (the
// level may just have fallen by its 10 % step, which lets the swing rise to
// 48,000 / 0.9 until the level has caught up again).
void ExpectLevelled(const std::vector<std::int16_t>& tail, int target) {
  std::vector<int> swings;
  for (std::size_t b = 0; b + AudioProcessing::kOutputLength <= tail.size(); b += AudioProcessing::kOutputLength) {
    swings.push_back(PeakToPeak(std::vector<std::int16_t>(tail.begin() + static_cast<std::ptrdiff_t>(b),
                                                          tail.begin() + static_cast<std::ptrdiff_t>(b) +
                                                              AudioProcessing::kOutputLength)));
  }
  ASSERT_FALSE(swings.empty());
  std::sort(swings.begin(), swings.end());
  EXPECT_NEAR(swings[swings.size() / 2], target, target / 20);
  EXPECT_LE(swings.back(), target / 0.9 * 1.02);
  EXPECT_GE(swings.front(), target * 0.9);
}

struct ToneCase {
  const char* name;
  int mode;
  bool am;
  double deviationOrDepth;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

TEST_P(Tones, DemodulatedToneAtItsFrequencyAndLevelled) {
  const ToneCase& c = GetParam();
  const std::vector<std::int16_t> block = c.am ? AmBlock(kCarrierHz, kAudioToneHz, c.deviationOrDepth, 8000.0)
                                               : FmBlock(kCarrierHz, kAudioToneHz, c.deviationOrDepth, 8000.0);
  SteppedClock clock;
  AudioProcessing p(clock.Counter());
  std::int32_t outputCount = 0;
  ASSERT_EQ(p.Configure(c.mode, 40e6, kAudioAdcRate, kCarrierHz, &outputCount), kAudioBlock);
  EXPECT_EQ(outputCount, AudioProcessing::kOutputLength);
  EXPECT_TRUE(p.IsProcessing());
  const std::vector<std::int16_t> audio = Demodulate(p, clock, block, kBlocks);
  p.Stop();
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks * AudioProcessing::kOutputLength));
  const std::vector<std::int16_t> tail(audio.end() - kMeasured * AudioProcessing::kOutputLength, audio.end());
  EXPECT_NEAR(ToneFrequency(tail, kAudioRate), kAudioToneHz, 5.0);
  ExpectLevelled(tail, 48000);
  EXPECT_GT(ToneShare(tail, kAudioToneHz, kAudioRate), 0.95) << "a clean tone";
}

INSTANTIATE_TEST_SUITE_P(Audio, Tones,
                         ::testing::Values(ToneCase{"NarrowFmMode0", 0, false, 2500.0},
                                           ToneCase{"FmMode1", 1, false, 5000.0},
                                           ToneCase{"WideFmMode2", 2, false, 25000.0},
                                           ToneCase{"BroadcastFmMode3", 3, false, 50000.0},
                                           ToneCase{"AmMode4", 4, true, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioProcessing, VolumeScalesTheLevelledAudio) {
  const std::vector<std::int16_t> block = AmBlock(kCarrierHz, kAudioToneHz, 0.5, 8000.0);
  SteppedClock clock;
  AudioProcessing p(clock.Counter());
  p.SetVolume(0.25f);
  EXPECT_FLOAT_EQ(p.GetVolume(), 0.25f);
  p.Configure(4, 0.0, kAudioAdcRate, kCarrierHz, nullptr);
  const std::vector<std::int16_t> audio = Demodulate(p, clock, block, kBlocks);
  p.Stop();
  ASSERT_FALSE(audio.empty());
  const std::vector<std::int16_t> tail(audio.end() - kMeasured * AudioProcessing::kOutputLength, audio.end());
  ExpectLevelled(tail, 12000);
}

TEST(AudioProcessing, ConfigureClampsTheFrequencyAndRestartsOnlyOnAChange) {
  AudioProcessing p;
  EXPECT_EQ(p.GetConfiguredMode(), 5);
  p.Configure(1, 1e6, kAudioAdcRate, 60e6, nullptr);
  EXPECT_EQ(p.GetFrequency(), 56e6);
  EXPECT_EQ(p.Demodulator().GetMixerFrequency(), 56e6);
  EXPECT_EQ(p.GetBandwidth(), 1e6);
  EXPECT_EQ(p.GetSampleRate(), kAudioAdcRate);
  p.Configure(1, 2e6, kAudioAdcRate, -3e6, nullptr);
  EXPECT_EQ(p.GetFrequency(), 0.0);
  EXPECT_EQ(p.Demodulator().GetCoarseLength(), 1120000);
  EXPECT_EQ(p.Demodulator().GetFineLength(), 1000000);
  // The same mode and frequency change nothing but bandwidth and rate.
  p.Configure(1, 3e6, kAudioAdcRate, -1.0, nullptr);
  EXPECT_EQ(p.GetBandwidth(), 3e6);
  // No number counts as 0 Hz, so that it compares equal from block to block.
  p.Configure(1, 3e6, kAudioAdcRate, NAN, nullptr);
  EXPECT_EQ(p.GetFrequency(), 0.0);
  EXPECT_TRUE(p.IsProcessing());
  p.Stop();
  EXPECT_FALSE(p.IsProcessing());
  EXPECT_EQ(p.GetConfiguredMode(), 5) << "the next Configure reconfigures";
}

TEST(AudioProcessing, ModeFiveOnAnUnconfiguredProcessorYieldsNothing) {
  AudioProcessing p;
  std::int32_t count = 0;
  EXPECT_EQ(p.Configure(5, 0.0, kAudioAdcRate, 0.0, &count), kAudioBlock);
  EXPECT_EQ(count, AudioProcessing::kOutputLength);
  EXPECT_FALSE(p.IsProcessing());
  const std::vector<std::int16_t> block(kAudioBlock, 100);
  p.PushInput(block.data(), kAudioBlock);
  std::int16_t out[AudioProcessing::kOutputLength];
  count = -1;
  p.ReadOutput(out, &count);  // waits out its 1,000 ms
  EXPECT_EQ(count, 0);
  // A new frequency runs mode 0's chain.
  p.Configure(5, 0.0, kAudioAdcRate, 1e6, nullptr);
  EXPECT_TRUE(p.IsProcessing());
  p.PushInput(block.data(), kAudioBlock);
  p.ReadOutput(out, &count);
  EXPECT_EQ(count, AudioProcessing::kOutputLength);
}

// ReadOutput late: the blocks pushed meanwhile wait in the output queue and
// the input queue behind it, none is overwritten, and they come out in order
// once it reads; Stop empties both queues.
TEST(AudioProcessing, BlocksWaitInBothQueuesForALateReaderAndComeOutInOrder) {
  const std::vector<std::int16_t> block = AmBlock(kCarrierHz, kAudioToneHz, 0.5, 8000.0);
  AudioProcessing p;
  p.Configure(4, 0.0, kAudioAdcRate, kCarrierHz, nullptr);
  constexpr int kHeld = AudioProcessing::kInputQueueBlocks + AudioProcessing::kOutputQueueBlocks;
  for (int b = 0; b < kHeld; ++b) {
    ASSERT_TRUE(p.WaitForInputRoom(20000)) << "block " << b;
    ASSERT_TRUE(p.PushInput(block.data(), kAudioBlock)) << "block " << b;
  }
  EXPECT_FALSE(p.WaitForInputRoom(50)) << "both queues are full";
  EXPECT_FALSE(p.PushInput(block.data(), kAudioBlock)) << "a block is refused, not written over another";
  std::vector<std::int16_t> audio;
  std::int16_t out[AudioProcessing::kOutputLength];
  for (int b = 0; b < kHeld; ++b) {
    std::int32_t count = 0;
    p.ReadOutput(out, &count);
    ASSERT_EQ(count, AudioProcessing::kOutputLength) << "block " << b;
    audio.insert(audio.end(), out, out + count);
  }
  EXPECT_TRUE(p.WaitForInputRoom(20000)) << "room again";
  // One continuous tone (4 cycles a block) from the second block on, the
  // first being the rebuilt chain's.
  const std::vector<double> phases = BlockPhases(audio, kAudioToneHz, kAudioRate, AudioProcessing::kOutputLength);
  ASSERT_EQ(phases.size(), static_cast<std::size_t>(kHeld));
  for (std::size_t b = 2; b < phases.size(); ++b) EXPECT_NEAR(PhaseStep(phases[1], phases[b]), 0.0, 1.0) << b;

  for (int b = 0; b < 2; ++b) ASSERT_TRUE(p.PushInput(block.data(), kAudioBlock));
  p.Stop();
  p.Configure(4, 0.0, kAudioAdcRate, kCarrierHz, nullptr);
  std::int32_t count = -1;
  p.ReadOutput(out, &count);  // waits out its 1,000 ms
  EXPECT_EQ(count, 0) << "nothing of the run before the stop";
  p.Stop();
}

// With no processing thread to take them (mode 5 that stays unconfigured),
// PushInput answers that no block has to wait, so that the consumer never
// waits for room that would never come (nor tries the same block again and
// again).
TEST(AudioProcessing, WithoutAProcessingThreadNoBlockWaits) {
  struct Case {
    const char* name;
    bool ranBefore;  // a run made the queue before mode 5
  };
  const Case cases[] = {{"mode 5 after a run", true}, {"mode 5 from the start", false}};
  const std::vector<std::int16_t> block(kAudioBlock, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioProcessing p;
    if (c.ranBefore) {
      p.Configure(1, 0.0, kAudioAdcRate, 0.0, nullptr);
      p.Stop();
    }
    p.Configure(5, 0.0, kAudioAdcRate, 0.0, nullptr);
    ASSERT_FALSE(p.IsProcessing());
    for (int b = 0; b < AudioProcessing::kInputQueueBlocks + 2; ++b) {
      EXPECT_TRUE(p.WaitForInputRoom(0)) << b;
      EXPECT_TRUE(p.PushInput(block.data(), kAudioBlock)) << b;
    }
  }
}

TEST(AudioProcessing, AutoLevelAttackHoldAndDecayOnASteppedCounter) {
  std::int64_t now = 0;
  AudioProcessing p([&now] { return now; });
  auto block = [](float swing) {
    DSPL::VecReal32 b;
    b.Set(0.0f, 128);
    b[3] = swing / 2;
    b[9] = -swing / 2;
    return b;
  };
  struct Step {
    std::int64_t us;
    float swing;
    float level;  // expected level after the block (gain = 48000 / level)
  };
  const Step steps[] = {
      {0, 100.0f, 25.0f},           // attack: a quarter of the way, hold to 20 ms
      {4000, 100.0f, 43.75f},       // again a quarter
      {8000, 20.0f, 43.75f},        // lower swing inside the hold
      {24000, 20.0f, 43.75f},       // the hold's last microsecond (20 ms after the second peak)
      {24001, 20.0f, 39.375f},      // 10 % down, next step 5 ms on
      {28000, 20.0f, 39.375f},
      {29001, 20.0f, 35.4375f},
      {100000, 0.0f, 31.89375f},    // one step per block, however late
      {100001, 0.0f, 28.704375f},
      {100002, 200.0f, 71.52828f},  // a new peak: attack from the present level
  };
  for (const Step& s : steps) {
    now = s.us;
    EXPECT_NEAR(p.AutoLevel(block(s.swing)), 48000.0f / s.level, 48000.0f / s.level * 1e-5f) << "at " << s.us;
  }
  // Never below 10: at most a gain of 4,800.
  for (int i = 0; i < 200; ++i) {
    now += 5001;
    p.AutoLevel(block(0.0f));
  }
  EXPECT_FLOAT_EQ(p.AutoLevel(block(0.0f)), 4800.0f);
}

}  // namespace
}  // namespace VYX_API::test
