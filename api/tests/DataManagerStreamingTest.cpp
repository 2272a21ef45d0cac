// The device manager's side of IQ streaming, audio and IF streaming: the
// default factory puts the real consumers into their slots; the manager
// owns the audio demodulator and hands the audio consumer its tuning at every
// centre-frequency and bandwidth change and the recorder the trigger mode
// while it is idle; the streaming start, state and wait against the emulated
// instrument (bus on real time); the disconnect stops every streaming worker.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/AudioProcessing.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/manager/DeviceLayerFactory.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

TEST(StreamingConsumerSlots, DefaultFactoryMakesTheAudioAndRecordingConsumers) {
  DeviceLayerFactory factory;
  ConsumerSharedState shared;
  FakeDataManager manager;
  std::unique_ptr<IConsumer> stream =
      factory.CreateConsumer(DeviceLayerFactory::CONSUMER_IQ_STREAM, shared, manager, false);
  std::unique_ptr<IConsumer> audio = factory.CreateConsumer(DeviceLayerFactory::CONSUMER_AUDIO, shared, manager, false);
  std::unique_ptr<IConsumer> file = factory.CreateConsumer(DeviceLayerFactory::CONSUMER_FILE, shared, manager, true);
  EXPECT_NE(dynamic_cast<IQStreamConsumer*>(stream.get()), nullptr);
  EXPECT_NE(dynamic_cast<AudioConsumer*>(audio.get()), nullptr);
  EXPECT_NE(dynamic_cast<FileConsumer*>(file.get()), nullptr);
}

class StreamingHandOvers : public ::testing::Test {
 protected:
  StreamingHandOvers() {
    bench.factory->realAudioConsumer = true;
    bench.factory->realFileConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->audioConsumer, nullptr);
    ASSERT_EQ(Manager().GetAudioConsumer(), bench.factory->audioConsumer);
    ASSERT_EQ(Manager().GetFileConsumer(), bench.factory->fileConsumer);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }

  ManagerTestBench bench;
};

TEST_F(StreamingHandOvers, AudioTakesTheTuningAtEveryCentreAndBandwidthChange) {
  ASSERT_NE(Manager().GetAudioProcessing(), nullptr) << "owned from construction on";
  AudioConsumer* audio = Manager().GetAudioConsumer();

  ASSERT_EQ(CONFIG_SetCenterFreq(1.2e9), noError);
  EXPECT_DOUBLE_EQ(audio->GetCenterFrequency(), 1.2e9);
  EXPECT_DOUBLE_EQ(audio->GetIFFrequency(), Manager().GetHW()->GetDigitalIFFreq());
  EXPECT_DOUBLE_EQ(audio->GetSampleRate(), 112e6);

  ASSERT_EQ(IQBLK_SetIQBandwidth(5e6), noError);
  EXPECT_DOUBLE_EQ(audio->GetBandwidth(), 5e6);
  EXPECT_DOUBLE_EQ(Manager().GetAudioProcessing()->GetBandwidth(), 5e6);
  EXPECT_DOUBLE_EQ(audio->GetCenterFrequency(), 1.2e9) << "the bandwidth change repeats the tuned centre";

  ASSERT_EQ(CONFIG_SetCenterFreq(2.4e9), noError);
  EXPECT_DOUBLE_EQ(audio->GetCenterFrequency(), 2.4e9);
  EXPECT_DOUBLE_EQ(audio->GetBandwidth(), 5e6);
}

TEST_F(StreamingHandOvers, IdleRecorderTakesTheTriggerMode) {
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  EXPECT_EQ(Manager().GetFileConsumer()->GetTriggerMode(), 1);
  ASSERT_EQ(TRIG_SetTriggerMode(0), noError);
  EXPECT_EQ(Manager().GetFileConsumer()->GetTriggerMode(), 0);
}

// The real IQ block and IQ streaming consumers, the emulator's frames
// flowing on real time.
class IQStreamingManager : public ::testing::Test {
 protected:
  IQStreamingManager() : bench("bexel:B0000001,tone=1501000000:8000", std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
    bench.factory->realIQStreamConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(Manager().GetIQStreamConsumer(), nullptr);
    ASSERT_EQ(CONFIG_SetCenterFreq(1.5e9), noError);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }

  ManagerTestBench bench;
};

TEST_F(IQStreamingManager, NotStreamingAnswersDisabledAnd1304) {
  bool enabled = true;
  ASSERT_EQ(Manager().GetIQStreamEnabled(&enabled), noError);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(Manager().GetIQStreamEnabled(nullptr), errorParameter);
  bool ready = true;
  EXPECT_EQ(Manager().WaitForIQStreamDataReady(0, &ready), 1304);
  EXPECT_FALSE(ready);
  EXPECT_EQ(Manager().WaitForIQStreamDataReady(5, &ready), 1304);
}

TEST_F(IQStreamingManager, StartDeliversBlocksAndDisconnectStopsTheStream) {
  ASSERT_EQ(Manager().StartIQStream(), noError);
  IQStreamConsumer* stream = Manager().GetIQStreamConsumer();
  EXPECT_DOUBLE_EQ(stream->GetCenterFrequency(), 1.5e9) << "the tuned centre handed over";
  bool enabled = false;
  ASSERT_EQ(Manager().GetIQStreamEnabled(&enabled), noError);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Manager().StartIQStream(), noError) << "a second start leaves the running stream";

  ASSERT_EQ(DEVICE_Run(), noError);
  bool ready = false;
  ASSERT_EQ(Manager().WaitForIQStreamDataReady(10000, &ready), noError);
  EXPECT_TRUE(ready);

  // The manager's own disconnect (the export's also deletes the manager and its consumers).
  ASSERT_EQ(Manager().Disconnect(), noError);
  EXPECT_FALSE(stream->IsRunning()) << "the disconnect stops the stream and joins its workers";
  ASSERT_EQ(Manager().GetIQStreamEnabled(&enabled), noError);
  EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace VYX_API::test
