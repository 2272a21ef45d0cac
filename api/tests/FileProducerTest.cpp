// The producer in file playback: the factory's choice of producer and frame
// source per mode, fast playback without a skip (every frame to the running
// consumers only, in order, the end told once), fast playback with a skip
// (after each block of the largest running consumer: the waits for the
// consumers' records, the buffer resets and the move of the file by the skip
// count), and real-time playback delivering every frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/RecordingConsumer.h"
#include "api/tests/support/RecordingFile.h"
#include "api/usb/FileFrameSource.h"
#include "api/usb/FileProducer.h"
#include "api/usb/UsbDisconnectState.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

class CompletionListener : public IPlaybackListener {
 public:
  void PlaybackPosition(std::int32_t) override {}
  void PlaybackCompleted() override { completed.fetch_add(1); }
  std::atomic<int> completed{0};
};

// A consumer whose running flag the test sets, counting the waits for its record.
class PlaybackConsumer : public RecordingConsumer {
 public:
  PlaybackConsumer(ConsumerSharedState* shared, std::int32_t blockFrames) : RecordingConsumer(shared, blockFrames) {}
  bool IsRunning() override { return running.load(); }
  bool WaitForReady(std::int32_t) override {
    readyWaits.fetch_add(1);
    return true;
  }
  std::vector<std::uint32_t> Ids() {
    std::vector<std::uint32_t> ids;
    for (const FrameFooter& f : Footers()) ids.push_back(f.frameId);
    return ids;
  }
  std::atomic<bool> running{true};
  std::atomic<int> readyWaits{0};
};

class ExposedProducer : public Producer {
 public:
  using Producer::CreateFrameSource;
  using Producer::Producer;
};

class FileProducerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog(LOG_ERROR);
    UsbDisconnectState::SetDisconnected(false, 0);
    std::string pattern = (fs::temp_directory_path() / "vyx-fileproducer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    params.mode = StreamingParameters::MODE_PLAYBACK;
    params.fileName = dir.wstring() + L"/rec.k7f";
  }
  void TearDown() override {
    if (producer) producer->Disconnect();
    producer.reset();
    fs::remove_all(dir);
  }
  void Play(std::uint32_t frames, std::vector<IConsumer*> consumers, IConsumer* iq = nullptr) {
    ASSERT_TRUE(WriteRecording((dir / "rec.k7f").string(), frames));
    producer = Producer::CreateProducer(&shared, params);
    producer->SetPlaybackListener(&listener);
    for (IConsumer* c : consumers) producer->AddConsumer(c);
    producer->SetIQBlockConsumer(iq);
    producer->Start();
    ASSERT_TRUE(Eventually([&] { return listener.completed.load() == 1; }));
    producer->Disconnect();
  }
  static std::vector<std::uint32_t> Ids(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  }

  fs::path dir;
  StreamingParameters params;
  ConsumerSharedState shared;
  CompletionListener listener;
  std::unique_ptr<Producer> producer;
};

TEST_F(FileProducerTest, FastPlaybackGetsTheFileProducerAndSingleFrameGroups) {
  ASSERT_TRUE(WriteRecording((dir / "rec.k7f").string(), 4));
  auto fast = Producer::CreateProducer(&shared, params);
  EXPECT_NE(dynamic_cast<FileProducer*>(fast.get()), nullptr);
  ExposedProducer exposed(&shared, params);
  auto source = exposed.CreateFrameSource(params, nullptr);
  auto* file = dynamic_cast<FileFrameSource*>(source.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GroupFrames(), 1);

  params.realTime = true;
  auto paced = Producer::CreateProducer(&shared, params);
  EXPECT_EQ(dynamic_cast<FileProducer*>(paced.get()), nullptr);
  source = exposed.CreateFrameSource(params, nullptr);
  file = dynamic_cast<FileFrameSource*>(source.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GroupFrames(), 16);

  params.mode = StreamingParameters::MODE_SIMULATION;
  EXPECT_EQ(exposed.CreateFrameSource(params, nullptr), nullptr);
}

TEST_F(FileProducerTest, WithoutASkipOnlyRunningConsumersGetTheFramesInOrder) {
  PlaybackConsumer taker(&shared, 8);
  PlaybackConsumer idle(&shared, 8);
  idle.running.store(false);
  PlaybackConsumer blocked(&shared, 0);
  Play(300, {&taker, &idle, &blocked});
  EXPECT_EQ(taker.Ids(), Ids(1, 300));
  EXPECT_EQ(idle.Count(), 0u);
  EXPECT_EQ(blocked.Count(), 0u);
  EXPECT_EQ(shared.pacingMode.load(), 3);
  EXPECT_EQ(listener.completed.load(), 1);
}

TEST_F(FileProducerTest, WithASkipEachBlockIsFollowedByTheSkipCount) {
  params.skipSeconds = 2.4 * FileFrameSource::kFrameSeconds;  // K = 2
  PlaybackConsumer block(&shared, 4);
  PlaybackConsumer iq(&shared, 4);
  Play(22, {&block, &iq}, &iq);
  // After 4 frames: the records are waited for (the IQ block consumer's only
  // with the wait-for-IQ flag), the buffers reset, and the file moves on by 2
  // frames behind the group in hand, which is dispatched as the next block's first.
  const std::vector<std::uint32_t> expected = {1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22};
  EXPECT_EQ(block.Ids(), expected);
  EXPECT_EQ(iq.Ids(), expected);
  EXPECT_EQ(block.readyWaits.load(), 3);
  EXPECT_EQ(iq.readyWaits.load(), 0);
  EXPECT_EQ(shared.pacingMode.load(), 2);
  // At thread start and at each of the three skips.
  EXPECT_EQ(block.Resets(), 4);
}

TEST_F(FileProducerTest, WaitForIQFlagAddsTheIQBlockConsumersWait) {
  params.skipSeconds = 2.6 * FileFrameSource::kFrameSeconds;  // K = 3
  PlaybackConsumer iq(&shared, 2);
  ASSERT_TRUE(WriteRecording((dir / "rec.k7f").string(), 11));
  producer = Producer::CreateProducer(&shared, params);
  producer->SetPlaybackListener(&listener);
  producer->AddConsumer(&iq);
  producer->SetIQBlockConsumer(&iq);
  producer->SetWaitForIQ(1);
  producer->Start();
  ASSERT_TRUE(Eventually([&] { return listener.completed.load() == 1; }));
  producer->Disconnect();
  const std::vector<std::uint32_t> expected = {1, 2, 3, 7, 8};  // the second skip reaches the end
  EXPECT_EQ(iq.Ids(), expected);
  EXPECT_EQ(iq.readyWaits.load(), 2);
}

TEST_F(FileProducerTest, RealTimePlaybackDeliversEveryFrame) {
  params.realTime = true;
  PlaybackConsumer taker(&shared, 8);
  Play(100, {&taker});
  EXPECT_EQ(taker.Ids(), Ids(1, 100));
  EXPECT_EQ(shared.pacingMode.load(), 1);
}

}  // namespace
}  // namespace VYX_API::test
