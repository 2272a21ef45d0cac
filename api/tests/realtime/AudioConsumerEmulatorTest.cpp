// The audio consumer end to end: the emulated instrument's signal model
// carries an AM tone (a carrier at the IF plus the client's offset and two
// sidebands 1 kHz off), which streams in real time through the USB
// controller and the real producer into the consumer; the client's audio
// in mode 4 is a 1 kHz tone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "api/consumers/AudioConsumer.h"
#include "api/tests/AudioTestSignals.h"
#include "api/tests/AudioTestSinks.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/UsbDisconnectState.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double kIfHz = 28e6;
constexpr double kOffsetHz = 150e3;
// Audio to collect, and the stretch of it whose tone is measured.
constexpr std::size_t kWanted = 32000;  // one second

TEST(AudioConsumerEmulator, AmToneOfTheInstrumentIsAOneKilohertzToneInTheClientsAudio) {
  StartLog(LOG_ERROR);
  UsbDisconnectState::SetDisconnected(false, 0);
  USBTestBench bench("bexel:B0000001", std::make_shared<SystemClock>());
  {
    auto lock = bench.bus->Lock();
    auto model = bench.Instrument().Firmware().Frames().Model();
    // 50 % AM: the carrier and two sidebands of a quarter of its amplitude each.
    const double carrier = kIfHz + kOffsetHz;
    model.tones = {
        {carrier, 8000.0, 0.0}, {carrier + kAudioToneHz, 2000.0, 0.0}, {carrier - kAudioToneHz, 2000.0, 0.0}};
    model.noiseRms = 4.0;
    bench.Instrument().Firmware().Frames().SetModel(model);
  }
  ConsumerSharedState shared;
  AudioProcessing processing;
  // Consumer and processing outlive the controller and its producer.
  AudioConsumer consumer(&shared, std::make_unique<RecordingSink>(std::make_shared<SinkRecord>(), true));
  consumer.SetSampleRate(112e6);
  consumer.SetIFFrequency(kIfHz);
  ASSERT_EQ(consumer.SetFrequencyOffset(kOffsetHz), 0);
  consumer.SetMode(4);
  std::unique_ptr<cUSBController> usb = bench.ConnectStreamingWith(shared, consumer);
  consumer.Start(&processing);
  ASSERT_TRUE(usb->Run());

  std::vector<std::int16_t> audio;
  std::vector<short> chunk(16384);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (audio.size() < kWanted && std::chrono::steady_clock::now() < deadline) {
    const std::uint16_t n = consumer.GetData(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
    audio.insert(audio.end(), chunk.begin(), chunk.begin() + n);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(usb->Stop());
  consumer.Stop();
  EXPECT_GT(consumer.GetFramesCopied(), 0u);
  ASSERT_GE(audio.size(), kWanted) << "a second of audio";

  // A loaded machine may lose blocks (the frame-id gap sum counts them); the
  // tone shows in the cleanest stretch after the level has settled.
  const CleanestTone tone = FindCleanestTone(audio, kAudioToneHz, kAudioMeasured, kAudioRate);
  EXPECT_GT(tone.share, 0.9) << "the audio is the tone";
  EXPECT_NEAR(tone.frequency, kAudioToneHz, 5.0);
  EXPECT_FALSE(usb->Disconnect());
}

}  // namespace
}  // namespace VYX_API::test
