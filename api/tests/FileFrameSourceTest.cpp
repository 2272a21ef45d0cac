// The playback frame source on recordings the test writes (a header block and
// frames with ids 1, 2, ...): the rounding of the positions, the skip count,
// a whole file from its first frame to the end, a range that the stop
// position ends, looping back to the start frame, the end reported once
// (1210, the listener's completed call) until Start reopens the file, a read
// ending inside a group handing out only whole frames, a file that cannot be
// reopened ending playback, and the position notifications; a split recording
// (".k7h" with its ".k7a") played from the header's name with footers of its
// own, over the same ranges, and one without its samples file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/RecordingFile.h"
#include "api/usb/FileFrameSource.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

class Listener : public IPlaybackListener {
 public:
  void PlaybackPosition(std::int32_t percent) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_percents.push_back(percent);
  }
  void PlaybackCompleted() override { completed.fetch_add(1); }
  std::vector<std::int32_t> Percents() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_percents;
  }
  std::atomic<int> completed{0};

 private:
  std::mutex m_lock;
  std::vector<std::int32_t> m_percents;
};

class FileFrameSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog(LOG_ERROR);
    std::string pattern = (fs::temp_directory_path() / "vyx-playback-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = (dir / "rec.k7f").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<FileFrameSource> Make(std::uint32_t frames, int start = 0, int stop = 100, bool loop = false,
                                        std::int32_t group = 1, double skip = 0.0) {
    EXPECT_TRUE(WriteRecording(path, frames));
    StreamingParameters params;
    params.mode = StreamingParameters::MODE_PLAYBACK;
    params.fileName = dir.wstring() + L"/rec.k7f";
    params.startPercent = start;
    params.stopPercent = stop;
    params.loop = loop;
    params.skipSeconds = skip;
    auto source = std::make_unique<FileFrameSource>(&listener, params, group);
    source->Start(&running);
    return source;
  }
  // A split recording of frames 1 .. frames whose header names firstTimestamp, played from its ".k7h".
  std::unique_ptr<FileFrameSource> MakeSplit(std::uint32_t frames, std::uint64_t firstTimestamp, int start = 0,
                                             int stop = 100, std::int32_t group = 1) {
    std::unique_ptr<VYXVersionedHeaderFile> header = RecordingHeader();
    EXPECT_TRUE(header->SetUInt64Item("Start_Timestamp", firstTimestamp));
    EXPECT_TRUE(WriteSplitRecording((dir / "split.k7h").string(), frames, *header));
    StreamingParameters params;
    params.mode = StreamingParameters::MODE_PLAYBACK;
    params.fileName = dir.wstring() + L"/split.k7h";
    params.startPercent = start;
    params.stopPercent = stop;
    auto source = std::make_unique<FileFrameSource>(&listener, params, group);
    source->Start(&running);
    return source;
  }
  // One call: the ids of the group's frames (none when it is not valid); the report in *end.
  std::vector<std::uint32_t> Next(FileFrameSource& source, bool* end = nullptr) {
    bool disconnected = false;
    ReturnStatus reason = 0;
    IFrame* group = source.GetFrames(disconnected, reason, nullptr);
    std::vector<std::uint32_t> ids;
    EXPECT_NE(group, nullptr);
    if (group != nullptr && group->GetValid()) {
      for (std::int32_t i = 0; i < group->FramesPerGroup(); ++i) {
        ids.push_back(RecordingFrameId(group->GetData() + static_cast<std::size_t>(i) * group->FrameBytes()));
      }
    }
    if (disconnected) {
      EXPECT_EQ(reason, FileFrameSource::kEndOfFile);
    }
    if (end != nullptr) *end = disconnected;
    if (group != nullptr) source.ReleaseFrames(group, disconnected, reason, nullptr);
    return ids;
  }
  // Every frame id delivered until the end is reported (at most limit calls).
  std::vector<std::uint32_t> PlayToEnd(FileFrameSource& source, int limit = 100000) {
    std::vector<std::uint32_t> all;
    for (int i = 0; i < limit; ++i) {
      bool end = false;
      for (std::uint32_t id : Next(source, &end)) all.push_back(id);
      if (end) break;
    }
    return all;
  }
  // From a source at the first of ten frames or more: a skip of 3 after the
  // first frame gives the fifth, one past the end ends playback.
  void ExpectSkipsToTheEnd(FileFrameSource& source) {
    EXPECT_EQ(Next(source), Ids(1, 1));
    source.Skip(3);
    EXPECT_EQ(Next(source), Ids(5, 5));
    source.Skip(1000);
    EXPECT_EQ(source.Position(), source.FileSize());
    bool end = false;
    EXPECT_TRUE(Next(source, &end).empty());
    EXPECT_TRUE(end);
  }
  static std::vector<std::uint32_t> Ids(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
  }

  fs::path dir;
  std::string path;
  Listener listener;
  std::atomic<bool> running{true};
};

TEST(FileFrameSourcePositions, RoundHalfDownAndThePercentPositions) {
  EXPECT_EQ(FileFrameSource::RoundHalfDown(2.4), 2u);
  EXPECT_EQ(FileFrameSource::RoundHalfDown(2.5), 2u);  // exactly one half goes down
  EXPECT_EQ(FileFrameSource::RoundHalfDown(2.500001), 3u);
  EXPECT_EQ(FileFrameSource::RoundHalfDown(0.0), 0u);
  EXPECT_EQ(FileFrameSource::RoundHalfDown(-3.0), 0u);
  // A file of 101 blocks (a header and 100 frames).
  const std::uint64_t size = 101 * 16384;
  EXPECT_EQ(FileFrameSource::PositionOf(0, size), 16384u);            // the first frame
  EXPECT_EQ(FileFrameSource::PositionOf(100, size), 102u * 16384u);   // one block past the end
  EXPECT_EQ(FileFrameSource::PositionOf(50, size), 51u * 16384u);     // 50.5 blocks go down
  EXPECT_EQ(FileFrameSource::PositionOf(20, size), 21u * 16384u);     // 20.2 blocks
}

TEST(FileFrameSourcePositions, SplitRecordingPositionsHaveNoHeaderBlock) {
  const std::uint64_t size = 101 * 16356;  // the samples of 101 frames
  EXPECT_EQ(FileFrameSource::SamplesPositionOf(0, size), 0u);
  EXPECT_EQ(FileFrameSource::SamplesPositionOf(100, size), size);
  EXPECT_EQ(FileFrameSource::SamplesPositionOf(50, size), 50u * 16356u);  // 50.5 frames go down
  EXPECT_EQ(FileFrameSource::SamplesPositionOf(20, size), 20u * 16356u);  // 20.2 frames
  EXPECT_TRUE(FileFrameSource::IsSplitHeaderName("/cap/rec-00001.k7h"));
  EXPECT_FALSE(FileFrameSource::IsSplitHeaderName("/cap/rec-00001.k7f"));
  EXPECT_FALSE(FileFrameSource::IsSplitHeaderName("/cap/rec.k7h.k7f"));
  EXPECT_FALSE(FileFrameSource::IsSplitHeaderName(".k7h"));
}

TEST_F(FileFrameSourceTest, SplitRecordingPlaysItsSamplesWithFootersOfItsOwn) {
  // Above 32 bits, as an instrument's time stamps soon are.
  constexpr std::uint64_t kFirst = 5000000000ull;
  auto source = MakeSplit(40, kFirst, 0, 100, 16);
  EXPECT_TRUE(source->PlaysSplitRecording());
  EXPECT_EQ(source->FileSize(), 40u * 16356u);
  std::vector<std::uint8_t> expected(kRecordingFrameBytes);
  std::uint32_t next = 1;
  for (int call = 0; call < 10 && next <= 40; ++call) {
    bool disconnected = false;
    ReturnStatus reason = 0;
    IFrame* group = source->GetFrames(disconnected, reason, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->GetValid());
    EXPECT_EQ(disconnected, next + group->FramesPerGroup() > 40) << "the read reaching the end ends playback";
    for (std::int32_t i = 0; i < group->FramesPerGroup(); ++i, ++next) {
      SCOPED_TRACE(next);
      const std::uint8_t* frame = group->GetData() + static_cast<std::size_t>(i) * group->FrameBytes();
      FillRecordingFrame(expected.data(), next);
      EXPECT_EQ(std::memcmp(frame, expected.data(), 16356), 0) << "the frame's samples";
      const FrameFooter f = FrameFooter::Read(frame);
      EXPECT_EQ(f.frameId, next);
      EXPECT_EQ(f.timeStamp, kFirst + (next - 1) * 8178ull);
      EXPECT_EQ(f.status, 0u);
      EXPECT_EQ(f.descriptor, 0u);
      EXPECT_EQ(f.instrumentWord, 0u);
    }
    source->ReleaseFrames(group, disconnected, reason, nullptr);
  }
  EXPECT_EQ(next, 41u);
  EXPECT_EQ(listener.completed.load(), 1);
  EXPECT_FALSE(source->IsOpen());
}

TEST_F(FileFrameSourceTest, SplitRecordingRangesAndSkipsCountItsFrames) {
  // The ranges of a ".k7f" of the same frames.
  EXPECT_EQ(PlayToEnd(*MakeSplit(100, 8178, 20, 50)), Ids(21, 51));
  EXPECT_EQ(PlayToEnd(*MakeSplit(10, 8178)), Ids(1, 10));
  auto source = MakeSplit(10, 8178);
  ExpectSkipsToTheEnd(*source);
}

TEST_F(FileFrameSourceTest, SplitRecordingWithoutItsSamplesFileEndsPlayback) {
  std::unique_ptr<VYXVersionedHeaderFile> header = RecordingHeader();
  ASSERT_TRUE(WriteSplitRecording((dir / "alone.k7h").string(), 5, *header));
  fs::remove(dir / "alone.k7a");
  StreamingParameters params;
  params.mode = StreamingParameters::MODE_PLAYBACK;
  params.fileName = dir.wstring() + L"/alone.k7h";
  FileFrameSource source(&listener, params, 1);
  source.Start(&running);
  bool end = false;
  EXPECT_TRUE(Next(source, &end).empty()) << "no frame of the header block itself";
  EXPECT_TRUE(end);
  EXPECT_EQ(listener.completed.load(), 1);
}

TEST_F(FileFrameSourceTest, SkipSecondsGiveTheSkipCount) {
  EXPECT_EQ(Make(4, 0, 100, false, 1, 2.4 * FileFrameSource::kFrameSeconds)->SkipFrames(), 2u);
  EXPECT_EQ(Make(4, 0, 100, false, 1, 2.6 * FileFrameSource::kFrameSeconds)->SkipFrames(), 3u);
  EXPECT_EQ(Make(4, 0, 100, false, 1, 0.0)->SkipFrames(), 0u);
}

TEST_F(FileFrameSourceTest, WholeFileFromTheFirstFrameToTheEndReportedOnce) {
  auto source = Make(100);
  EXPECT_EQ(source->StartPosition(), 16384u);
  EXPECT_EQ(source->EndPosition(), 102u * 16384u);
  EXPECT_EQ(PlayToEnd(*source), Ids(1, 100));
  EXPECT_EQ(listener.completed.load(), 1);
  EXPECT_FALSE(source->IsOpen());
  // Later calls deliver nothing and report nothing, and each of them pauses
  // first: the producer thread that calls them runs at real-time priority
  // and would otherwise spin until the client stops the run.
  constexpr int kCallsAfterTheEnd = 20;
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsAfterTheEnd; ++i) {
    bool end = true;
    EXPECT_TRUE(Next(*source, &end).empty());
    EXPECT_FALSE(end);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - before, kCallsAfterTheEnd * FileFrameSource::kEndedPause);
  EXPECT_EQ(listener.completed.load(), 1);
  // Start reopens the file: the first frame again.
  source->Start(&running);
  EXPECT_EQ(Next(*source), Ids(1, 1));
}

TEST_F(FileFrameSourceTest, StopPositionEndsTheRange) {
  auto source = Make(100, 20, 50);
  // Start at block 21 (frame 21), end at block 51: the frame there is the range's last.
  EXPECT_EQ(PlayToEnd(*source), Ids(21, 51));
  EXPECT_EQ(listener.completed.load(), 1);
}

TEST_F(FileFrameSourceTest, LoopingGoesBackToTheStartFrame) {
  auto whole = Make(10, 0, 100, true);
  std::vector<std::uint32_t> seen;
  while (seen.size() < 12) {
    for (std::uint32_t id : Next(*whole)) seen.push_back(id);
  }
  std::vector<std::uint32_t> expected = Ids(1, 10);
  expected.push_back(1);
  expected.push_back(2);
  EXPECT_EQ(seen, expected);

  auto range = Make(100, 20, 50, true);
  seen.clear();
  while (seen.size() < 32) {
    for (std::uint32_t id : Next(*range)) seen.push_back(id);
  }
  EXPECT_EQ(seen.back(), 21u) << "the frame after the range's last is its first";
  EXPECT_EQ(listener.completed.load(), 0);
}

TEST_F(FileFrameSourceTest, ReadEndingInsideAGroupHandsOutOnlyTheFramesRead) {
  auto source = Make(20, 0, 100, false, 16);
  EXPECT_EQ(Next(*source), Ids(1, 16));
  bool end = false;
  EXPECT_EQ(Next(*source, &end), Ids(17, 20));
  EXPECT_TRUE(end) << "the read reached the end of the file";
  EXPECT_EQ(listener.completed.load(), 1);
}

TEST_F(FileFrameSourceTest, FileThatCannotBeReopenedEndsPlaybackAsItsEndDoes) {
  auto source = Make(3);
  EXPECT_EQ(PlayToEnd(*source), Ids(1, 3));
  fs::remove(path);
  source->Start(&running);
  bool end = false;
  EXPECT_TRUE(Next(*source, &end).empty());
  EXPECT_TRUE(end);
  EXPECT_EQ(listener.completed.load(), 2);
  EXPECT_TRUE(Next(*source, &end).empty());
  EXPECT_FALSE(end);
  EXPECT_EQ(listener.completed.load(), 2);
}

TEST_F(FileFrameSourceTest, SkipMovesTheReadPositionAndStopsAtTheEnd) {
  auto source = Make(10);
  ExpectSkipsToTheEnd(*source);
}

TEST_F(FileFrameSourceTest, PositionCallbacksRiseToOneHundredPercent) {
  auto source = Make(400);
  EXPECT_EQ(PlayToEnd(*source).size(), 400u);
  ASSERT_TRUE(Eventually([&] {
    const std::vector<std::int32_t> p = listener.Percents();
    return !p.empty() && p.back() == 100;
  }));
  const std::vector<std::int32_t> percents = listener.Percents();
  for (std::size_t i = 0; i < percents.size(); ++i) {
    EXPECT_GT(percents[i], 0);
    if (i > 0) {
      EXPECT_GT(percents[i], percents[i - 1]);
    }
  }
}

}  // namespace
}  // namespace VYX_API::test
