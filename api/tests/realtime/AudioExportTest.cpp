// The AUDIO_ functions end to end: the device manager with the real audio
// consumer in its slot, connected to the emulated instrument (bus on real
// time) whose RF input carries a 50 % AM signal at the centre frequency
// (carrier and two sidebands 1 kHz off).  AUDIO_Start hands the consumer the
// tuning; the audio reaches AUDIO_GetData and the data callback at 128
// samples per 448,000 IF samples (32 kHz of the 112 MHz bus) as a 1 kHz
// tone; with 14 busy threads beside the stream every gap in the audio is
// reported (AUDIO_GetOverflow, the debug callback's gap sum); the settings'
// edges and the pointer checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/AudioProcessing.h"
#include "api/tests/AudioTestSignals.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double kCentreHz = 1.5e9;
constexpr int kAmMode = 4;
constexpr std::size_t kHalfSecond = 16000;   // half a second of audio

std::atomic<std::uint64_t> g_callbackSamples{0};
std::atomic<std::uint64_t> g_callbackCalls{0};
std::atomic<bool> g_callbackBlocksOf128{true};

void CountAudio(int16_t* samples, uint16_t count) {
  if (samples == nullptr || count != AudioProcessing::kOutputLength) g_callbackBlocksOf128.store(false);
  g_callbackSamples.fetch_add(count);
  g_callbackCalls.fetch_add(1);
}

// The audio of the load test as its data callback receives it (the output
// thread is its one writer; the test reads it after AUDIO_Stop), and the
// debug callback's last frame-id gap sum.
std::vector<std::int16_t> g_loadAudio;
std::atomic<std::size_t> g_loadSamples{0};
std::atomic<std::uint64_t> g_loadGapSum{0};
void RecordLoadAudio(int16_t* samples, uint16_t count) {
  const std::size_t at = g_loadSamples.load();
  if (samples != nullptr && at + count <= g_loadAudio.size()) std::copy(samples, samples + count, g_loadAudio.begin() + static_cast<std::ptrdiff_t>(at));
  g_loadSamples.store(at + count);
}
void RecordLoadGapSum(uint64_t, uint64_t frameIdGapSum) { g_loadGapSum.store(frameIdGapSum); }

class AudioExports : public ::testing::Test {
 protected:
  AudioExports()
      : bench("bexel:B0000001,tone=1500000000:8000,tone=1500001000:2000,tone=1499999000:2000",
              std::make_shared<SystemClock>()) {
    bench.factory->realAudioConsumer = true;
  }
  void SetUp() override {
    g_callbackSamples.store(0);
    g_callbackCalls.store(0);
    g_callbackBlocksOf128.store(true);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->audioConsumer, nullptr);
    ASSERT_EQ(CONFIG_SetCenterFreq(kCentreHz), noError);
  }
  void TearDown() override {
    AUDIO_RegisterDataCallback(nullptr);
    AUDIO_RegisterDebugCallback(nullptr);
  }
  AudioConsumer& Audio() { return *cDataManager::Current()->GetAudioConsumer(); }

  ManagerTestBench bench;
};

TEST_F(AudioExports, AmAudioReachesGetDataAndTheCallbackAtTheAudioRate) {
  ASSERT_EQ(AUDIO_SetMode(kAmMode), noError);
  ASSERT_EQ(AUDIO_SetFrequencyOffset(0.0), noError);
  // Muted: the computer's output is left out, the client's audio is not.
  ASSERT_EQ(AUDIO_SetMute(true), noError);
  ASSERT_EQ(AUDIO_RegisterDataCallback(&CountAudio), noError);
  bool running = true;
  ASSERT_EQ(AUDIO_Running(&running), noError);
  EXPECT_FALSE(running);

  ASSERT_EQ(AUDIO_Start(), noError);
  EXPECT_DOUBLE_EQ(Audio().GetIFFrequency(), cDataManager::Current()->GetHW()->GetDigitalIFFreq())
      << "the start hands over the tuning";
  EXPECT_DOUBLE_EQ(Audio().GetCenterFrequency(), kCentreHz);
  EXPECT_DOUBLE_EQ(Audio().GetSampleRate(), 112e6);
  ASSERT_EQ(AUDIO_GetEnable(&running), noError);
  EXPECT_TRUE(running);
  EXPECT_EQ(AUDIO_StartAudio(), noError) << "a second start leaves the running audio";
  ASSERT_EQ(DEVICE_Run(), noError);

  std::vector<std::int16_t> audio;
  std::vector<std::int16_t> chunk(4096);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (audio.size() < kHalfSecond && std::chrono::steady_clock::now() < deadline) {
    uint16_t n = 0;
    ASSERT_EQ(AUDIO_GetData(chunk.data(), static_cast<int>(chunk.size()), &n), noError);
    ASSERT_LE(n, chunk.size());
    audio.insert(audio.end(), chunk.begin(), chunk.begin() + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(AUDIO_Stop(), noError);
  ASSERT_EQ(AUDIO_Running(&running), noError);
  EXPECT_FALSE(running);
  // What was made before the stop and not yet read.
  for (uint16_t n = 1; n > 0;) {
    ASSERT_EQ(AUDIO_GetData(chunk.data(), static_cast<int>(chunk.size()), &n), noError);
    audio.insert(audio.end(), chunk.begin(), chunk.begin() + n);
  }
  ASSERT_GE(audio.size(), kHalfSecond);

  // The rate: every 448,000 IF samples the consumer handed on (4 ms of the
  // bus) give one block of 128 audio samples.  The IF samples handed on are
  // those the consumer took in less those still in its ring and the blocks it
  // dropped and reported (a chain slower than the bus, as under a sanitizer,
  // drops whole blocks); blocks waiting in the chain at the stop may not have
  // come out.
  const std::uint64_t taken =
      Audio().GetFramesCopied() * AudioConsumer::kSamplesPerFrame - static_cast<std::uint64_t>(Audio().BufferedInput());
  ASSERT_EQ(taken % AudioProcessing::kBlockLength, 0u) << "the input thread takes whole blocks";
  bool overflow = false;
  std::uint64_t dropped = 0;
  ASSERT_EQ(AUDIO_GetOverflow(&overflow, &dropped), noError);
  EXPECT_EQ(overflow, dropped > 0);
  EXPECT_EQ(dropped, Audio().GetDroppedBlocks());
  ASSERT_LE(dropped, taken / AudioProcessing::kBlockLength);
  const std::uint64_t blocks = taken / AudioProcessing::kBlockLength - dropped;
  const std::uint64_t delivered = g_callbackSamples.load();
  EXPECT_TRUE(g_callbackBlocksOf128.load());
  EXPECT_EQ(delivered, g_callbackCalls.load() * 128);
  EXPECT_LE(delivered, blocks * 128);
  EXPECT_GE(delivered, blocks * 128 * 9 / 10) << "at most a tenth lost to a loaded machine";
  const double busSeconds = static_cast<double>(blocks * AudioProcessing::kBlockLength) / 112e6;
  EXPECT_NEAR(static_cast<double>(delivered) / busSeconds, 32000.0, 3200.0);
  // The client's ring gets what the callback gets (it was read in time).
  EXPECT_EQ(audio.size(), delivered);

  // The AM signal at the centre is a 1 kHz tone in the cleanest stretch after the level settled.
  const CleanestTone tone = FindCleanestTone(audio, kAudioToneHz, kAudioMeasured, kAudioRate);
  EXPECT_GT(tone.share, 0.9);
  EXPECT_NEAR(tone.frequency, kAudioToneHz, 5.0);
}

TEST_F(AudioExports, WithFourteenBusyThreadsBesideItTheAudioIsGapFreeOrEveryGapIsReported) {
  constexpr auto kRun = std::chrono::seconds(10);
  g_loadAudio.assign(12 * 32000, 0);
  g_loadSamples.store(0);
  g_loadGapSum.store(0);
  std::atomic<bool> busy{true};
  std::vector<std::thread> loops;
  struct StopLoops {
    std::atomic<bool>& busy;
    std::vector<std::thread>& loops;
    ~StopLoops() {
      busy.store(false);
      for (std::thread& t : loops) t.join();
    }
  } stopLoops{busy, loops};
  for (int i = 0; i < 14; ++i) {
    loops.emplace_back([&busy] {
      while (busy.load(std::memory_order_relaxed)) {
      }
    });
  }
  ASSERT_EQ(AUDIO_SetMode(kAmMode), noError);
  ASSERT_EQ(AUDIO_SetFrequencyOffset(0.0), noError);
  ASSERT_EQ(AUDIO_SetMute(true), noError);
  ASSERT_EQ(AUDIO_RegisterDataCallback(&RecordLoadAudio), noError);
  ASSERT_EQ(AUDIO_RegisterDebugCallback(&RecordLoadGapSum), noError);
  ASSERT_EQ(AUDIO_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  std::this_thread::sleep_for(kRun);
  ASSERT_EQ(AUDIO_Stop(), noError);
  busy.store(false);

  bool overflow = true;
  std::uint64_t dropped = 99;
  ASSERT_EQ(AUDIO_GetOverflow(&overflow, &dropped), noError);
  EXPECT_EQ(overflow, dropped > 0);
  const std::size_t samples = g_loadSamples.load();
  ASSERT_LE(samples, g_loadAudio.size());
  ASSERT_EQ(samples % AudioProcessing::kOutputLength, 0u);
  const std::uint64_t delivered = samples / AudioProcessing::kOutputLength;
  // Every block the consumer took from its ring came out or was dropped and
  // reported, but for those in the chain's queues at the stop.
  const std::uint64_t taken =
      Audio().GetFramesCopied() * AudioConsumer::kSamplesPerFrame - static_cast<std::uint64_t>(Audio().BufferedInput());
  ASSERT_EQ(taken % AudioProcessing::kBlockLength, 0u) << "whole blocks only";
  const std::uint64_t blocks = taken / AudioProcessing::kBlockLength;
  EXPECT_LE(delivered + dropped, blocks);
  EXPECT_GE(delivered + dropped + AudioProcessing::kInputQueueBlocks + AudioProcessing::kOutputQueueBlocks, blocks)
      << delivered << " blocks delivered, " << dropped << " dropped, " << blocks << " taken";
  // The gap sum tells the frames of the dropped blocks and every skipped frame id.
  const std::uint64_t droppedFrames =
      (dropped * AudioProcessing::kBlockLength + AudioConsumer::kSamplesPerFrame / 2) / AudioConsumer::kSamplesPerFrame;
  const std::uint64_t gapSum = Audio().GetFrameIdGapSum();
  ASSERT_GE(gapSum, droppedFrames);
  EXPECT_LE(g_loadGapSum.load(), gapSum) << "the debug callback told no more than there was";
  if (dropped > 0) {
    EXPECT_GT(g_loadGapSum.load(), 0u) << "and it told of the drops";
  }

  // The tone, 4 cycles a block, keeps its phase across a whole dropped block
  // (the IF repeats every millisecond); a turn of it is a gap of less than a
  // block, which only frames skipped before the consumer make.
  const std::vector<std::int16_t> audio(g_loadAudio.begin(), g_loadAudio.begin() + static_cast<std::ptrdiff_t>(samples));
  const std::vector<double> phases = BlockPhases(audio, kAudioToneHz, kAudioRate, AudioProcessing::kOutputLength, 10 * 128);
  int turns = 0;
  for (std::size_t b = 1; b < phases.size(); ++b) turns += std::fabs(PhaseStep(phases[b - 1], phases[b])) > 5.0;
  if (turns > 0) {
    EXPECT_GT(gapSum, droppedFrames) << turns << " turns of the tone's phase, but no frame id was skipped";
  }
  ASSERT_GE(audio.size(), 2 * kAudioMeasured);
  const CleanestTone tone = FindCleanestTone(audio, kAudioToneHz, kAudioMeasured, kAudioRate);
  EXPECT_GT(tone.share, 0.9);
  EXPECT_NEAR(tone.frequency, kAudioToneHz, 5.0);
}

TEST_F(AudioExports, SettingsKeepTheirValuesAndTheOffsetItsRange) {
  struct Offset {
    double hertz;
    ReturnStatus status;
    double kept;
  };
  // Each row starts from an offset of 1 kHz.
  const Offset offsets[] = {
      {20e6, noError, 20e6},
      {-20e6, noError, -20e6},
      {-20.000001e6, errorParameter, 1000.0},
      {20.000001e6, errorParameter, 1000.0},
      {0.0, noError, 0.0},
  };
  for (const Offset& o : offsets) {
    ASSERT_EQ(AUDIO_SetFrequencyOffset(1000.0), noError);
    EXPECT_EQ(AUDIO_SetFrequencyOffset(o.hertz), o.status) << o.hertz;
    double kept = -1.0;
    ASSERT_EQ(AUDIO_GetFrequencyOffset(&kept), noError);
    EXPECT_DOUBLE_EQ(kept, o.kept) << o.hertz;
  }

  // The mode is stored without a range check.
  for (int mode : {0, kAmMode, 17, -3}) {
    ASSERT_EQ(AUDIO_SetMode(mode), noError);
    int read = 99;
    ASSERT_EQ(AUDIO_GetMode(&read), noError);
    EXPECT_EQ(read, mode);
  }
  ASSERT_EQ(AUDIO_SetVolume(0.25f), noError);
  float volume = 0.0f;
  ASSERT_EQ(AUDIO_GetVolume(&volume), noError);
  EXPECT_FLOAT_EQ(volume, 0.25f);
  EXPECT_FLOAT_EQ(cDataManager::Current()->GetAudioProcessing()->GetVolume(), 0.25f) << "the manager's demodulator";
  for (bool mute : {true, false}) {
    ASSERT_EQ(AUDIO_SetMute(mute), noError);
    bool read = !mute;
    ASSERT_EQ(AUDIO_GetMute(&read), noError);
    EXPECT_EQ(read, mute);
  }
}

TEST_F(AudioExports, NullPointersAreRefusedAndAnIdleConsumerHasNoAudio) {
  std::int16_t data[16] = {};
  uint16_t n = 7;
  EXPECT_EQ(AUDIO_GetData(data, 16, &n), noError);
  EXPECT_EQ(n, 0) << "nothing before a start";
  bool overflow = true;
  std::uint64_t dropped = 7;
  EXPECT_EQ(AUDIO_GetOverflow(&overflow, &dropped), noError);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(dropped, 0u);
  const ReturnStatus refused[] = {
      AUDIO_Running(nullptr),
      AUDIO_GetEnable(nullptr),
      AUDIO_GetData(nullptr, 16, &n),
      AUDIO_GetData(data, 16, nullptr),
      AUDIO_GetData(data, -1, &n),
      AUDIO_GetMode(nullptr),
      AUDIO_GetVolume(nullptr),
      AUDIO_GetMute(nullptr),
      AUDIO_GetFrequencyOffset(nullptr),
      AUDIO_GetOverflow(nullptr, &dropped),
      AUDIO_GetOverflow(&overflow, nullptr),
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i], errorParameter) << "row " << i;
}

TEST(AudioExportsUnconnected, EveryFunctionAnswersNotConnected) {
  ManagerTestBench bench;
  bool flag = false;
  int mode = 0;
  float volume = 0.0f;
  double offset = 0.0;
  std::int16_t data[4] = {};
  uint16_t n = 0;
  std::uint64_t dropped = 0;
  const ReturnStatus answers[] = {
      AUDIO_Start(),         AUDIO_StartAudio(),
      AUDIO_Stop(),          AUDIO_StopAudio(),
      AUDIO_Running(&flag),  AUDIO_GetEnable(&flag),
      AUDIO_GetData(data, 4, &n),
      AUDIO_RegisterDataCallback(nullptr),
      AUDIO_RegisterDebugCallback(nullptr),
      AUDIO_SetMode(1),      AUDIO_GetMode(&mode),
      AUDIO_SetVolume(1.0f), AUDIO_GetVolume(&volume),
      AUDIO_SetMute(true),   AUDIO_GetMute(&flag),
      AUDIO_SetFrequencyOffset(0.0),
      AUDIO_GetFrequencyOffset(&offset),
      AUDIO_GetOverflow(&flag, &dropped),
  };
  for (std::size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i], errorNotConnected) << "row " << i;
}

}  // namespace
}  // namespace VYX_API::test
