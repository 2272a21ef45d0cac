// The producer in file playback: the factory's choice of producer and frame
// source per mode, fast playback without a skip (every frame to the running
// consumers only, in order, the end told once), fast playback with a skip
// (after each block of the largest running consumer: the waits for the
// consumers' records, the buffer resets and the move of the file by the skip
// count), real-time playback delivering every frame, and the end of
// playback reported only once the end-of-data sink has delivered what it
// held of the last frames.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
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

// An end-of-data sink that the test holds pending: what the consumer had
// received and whether the end was reported when the producer told it.
class HeldEndOfDataSink : public IEndOfDataSink {
 public:
  HeldEndOfDataSink(PlaybackConsumer& consumer, CompletionListener& listener)
      : m_consumer(consumer), m_listener(listener) {}
  void EndOfData() override {
    framesAtEnd.store(m_consumer.Count());
    completedAtEnd.store(m_listener.completed.load());
    ends.fetch_add(1);
  }
  bool EndOfDataPending() override { return held.load(); }
  std::atomic<bool> held{true};
  std::atomic<int> ends{0};
  std::atomic<std::size_t> framesAtEnd{0};
  std::atomic<int> completedAtEnd{-1};

 private:
  PlaybackConsumer& m_consumer;
  CompletionListener& m_listener;
};

struct EndOfDataCase {
  const char* name;
  bool realTime;
  std::uint32_t frames;
};

void PrintTo(const EndOfDataCase& c, std::ostream* os) { *os << c.name; }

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

class FileProducerEndOfData : public FileProducerTest, public ::testing::WithParamInterface<EndOfDataCase> {
 protected:
  // Plays the case's recording to the held sink until the producer has told it the end.
  void PlayToTheHeldEnd() {
    params.realTime = GetParam().realTime;
    ASSERT_TRUE(WriteRecording((dir / "rec.k7f").string(), GetParam().frames));
    producer = Producer::CreateProducer(&shared, params);
    producer->SetPlaybackListener(&listener);
    producer->SetEndOfDataSink(&sink);
    producer->AddConsumer(&taker);
    producer->Start();
    ASSERT_TRUE(Eventually([&] { return sink.ends.load() == 1; }));
  }

  PlaybackConsumer taker{&shared, 8};
  HeldEndOfDataSink sink{taker, listener};
};

TEST_P(FileProducerEndOfData, EndIsReportedOnceTheSinkHasDeliveredTheLastFrames) {
  PlayToTheHeldEnd();
  const std::uint32_t frames = GetParam().frames;
  EXPECT_EQ(sink.framesAtEnd.load(), frames) << "told after the last frame was handed out";
  EXPECT_EQ(sink.completedAtEnd.load(), 0);
  // The producer holds the end while the sink still delivers.
  EXPECT_EQ(listener.completed.load(), 0);
  sink.held.store(false);
  ASSERT_TRUE(Eventually([&] { return listener.completed.load() == 1; }));
  EXPECT_EQ(sink.ends.load(), 1);
  EXPECT_EQ(taker.Ids(), Ids(1, frames));
}

TEST_P(FileProducerEndOfData, DisconnectEndsTheWaitForTheSink) {
  PlayToTheHeldEnd();
  // Joins the thread although the sink never finishes.
  producer->Disconnect();
  EXPECT_FALSE(producer->HasThread());
}

// Fast playback finds the end in the read after the last frame, real-time
// playback with the last frames of a part-filled group, or in the read after
// a group that the file's end filled exactly.
const EndOfDataCase kEndOfDataCases[] = {
    {"FastPlayback", false, 5},
    {"RealTimeEndInsideAGroup", true, 20},
    {"RealTimeEndAfterAWholeGroup", true, 32},
};

INSTANTIATE_TEST_SUITE_P(Ends, FileProducerEndOfData, ::testing::ValuesIn(kEndOfDataCases),
                         [](const ::testing::TestParamInfo<EndOfDataCase>& info) { return info.param.name; });

}  // namespace
}  // namespace VYX_API::test
