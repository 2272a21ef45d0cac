// Raw-frame recording: the test plays the producer and hands the consumer
// frames it builds (only while the consumer wants frames, as the producer
// does), against the fake recording manager.  Covered: the file names with
// their suffixes and the file count, nullfile names, the size rollover per
// file length and format, the time rollover once frames were lost, trigger
// mode files, the output configurations, the client reads and their flags,
// the patched start time, the MIDAS keywords, the intake counters, the
// queries, and the ends of a run that the disk or the names force.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeRecordingManager.h"
#include "api/tests/support/MidasKeyword.h"
#include "api/usb/FrameFooter.h"
#include "platform/os/tests/ScratchFolder.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using vyx::test::ReadText;

// 8 MiB holds 512 frames of 16,384 bytes.
constexpr std::uint64_t kRingBytes = 8u << 20;
constexpr std::int64_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
// A frame's 8,178 samples of two bytes each; the remaining 28 bytes of the 16,384 are its footer.
constexpr std::uint64_t kSampleBytes = 16356;

// The consumer takes a plain function as its state callback, so what it reports has to be kept in
// globals. The lock lets a callback append while the test copies the list.
std::mutex g_stateLock;
std::vector<bool> g_states;
void RecordState(bool on) {
  std::lock_guard<std::mutex> lock(g_stateLock);
  g_states.push_back(on);
}
std::vector<bool> States() {
  std::lock_guard<std::mutex> lock(g_stateLock);
  return g_states;
}

// Sample j of the frame with this id.
std::int16_t SampleOf(std::uint32_t id, std::size_t j) { return static_cast<std::int16_t>((id * 31u + j) & 0x3FFF); }

// The instrument's clock as the manager would convert it: seconds from kEpoch at 112 MHz,
// broken down as UTC so that the test does not depend on the zone it runs in.
RecordingFileSource FixedSource() {
  RecordingFileSource s;
  s.connected = [] { return true; };
  s.currentTimestamp = [] { return std::uint64_t{5} * 112000000u; };
  // At 112 MHz, 560,000,000 ticks give 5 s past the epoch. The remainder is below 112,000,000, so
  // its product with 1e9 stays near 1.1e17 at most and fits in 64 bits.
  s.timeFromTimestamp = [](std::uint64_t ts, std::int64_t* seconds, std::uint64_t* ns) {
    *seconds = kEpoch + static_cast<std::int64_t>(ts / 112000000u);
    *ns = (ts % 112000000u) * 1000000000u / 112000000u;
  };
  s.localTime = [](std::int64_t seconds, std::tm& out) {
    const std::time_t t = seconds;
    gmtime_r(&t, &out);
  };
  s.referenceLevel = [] { return -10.0; };
  s.centerFrequency = [] { return 2.4e9; };
  s.identity = [] { return RecordingIdentity{"VYXB06A", "B060001", "3.23.0022.0", "V1.7", "V2.3", "V5"}; };
  return s;
}

class FileConsumerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog(LOG_ERROR);
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a string that
    // can be changed.
    std::string pattern = (fs::temp_directory_path() / "vyx-ifstream-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The disk settings are reached through a static Instance() that outlives a single test.
    // Releasing it here, before Make sets path and names, keeps one test's values out of the next.
    IFStreamDiskSettings::Release();
    {
      std::lock_guard<std::mutex> lock(g_stateLock);
      g_states.clear();
    }
    Make(&bench.manager);
    // The shared body holds the samples of id 0 and a zeroed footer, which Frame overwrites in its
    // copy.
    body.assign(kFrame, 0);
    for (std::size_t j = 0; j < 8178; ++j) {
      const std::int16_t v = SampleOf(0, j);
      std::memcpy(body.data() + 2 * j, &v, 2);
    }
  }
  void TearDown() override {
    // The run must end before the folder goes, or the writer could still be working on files in
    // it. The pointer is null if SetUp failed before Make.
    if (consumer) consumer->Stop();
    consumer.reset();
    fs::remove_all(dir);
  }

  void Make(DataManagerBase* manager, std::uint64_t ringBytes = kRingBytes) {
    // The old consumer is destroyed before the new one is built, so two never share the same state
    // and manager at one time.
    consumer.reset();
    consumer = std::make_unique<FileConsumer>(&shared, manager, ringBytes);
    consumer->SetFileSource(FixedSource());
    ASSERT_EQ(consumer->SetDiskPath(dir.string().c_str()), 0);
    ASSERT_EQ(consumer->SetDiskFilenameBase("rec"), 0);
    // Suffix -2 means no suffix at all, so unless a test sets another one its file is plain "rec"
    // with the configuration's extension.
    ASSERT_EQ(consumer->SetDiskFilenameSuffix(-2), 0);
  }

  // A frame: the id's samples (or a shared body when fast), the footer's id, time stamp
  // id x 8178, status and trigger index.
  std::vector<std::uint8_t> Frame(std::uint32_t id, std::uint16_t status = 0, std::uint16_t trigger = 0,
                                  bool samples = true, std::uint16_t descriptor = 0) {
    std::vector<std::uint8_t> f = body;
    // Writing 8,178 samples into each frame is slow over thousands of frames, so the tests that
    // look only at sizes or counts skip it.
    if (samples) {
      for (std::size_t j = 0; j < 8178; ++j) {
        const std::int16_t v = SampleOf(id, j);
        std::memcpy(f.data() + 2 * j, &v, 2);
      }
    }
    FrameFooter footer;
    footer.frameId = id;
    // The product is taken in 64 bits, as 32 would overflow from id 525,186 on.
    footer.timeStamp = std::uint64_t{id} * 8178u;
    footer.status = status;
    footer.triggerIndex = trigger;
    // Half the trigger index, so that a test can tell which of the two marks was used: 300 for the
    // first gives 150 for the second.
    footer.secondTriggerIndex = static_cast<std::uint16_t>(trigger / 2);
    footer.descriptor = descriptor;
    // The footer goes in last, over the tail of the copied body.
    footer.Write(f.data());
    return f;
  }
  // Frames first .. first + count - 1 as the producer hands them out: only while the
  // consumer wants frames, and (the test's producer is patient) after the ring has room.
  void Feed(std::uint32_t first, std::uint32_t count, std::uint16_t status = 0, bool samples = true) {
    for (std::uint32_t id = first; id < first + count; ++id) {
      // Room for 33 frames is one more than a block of 32. With 512 frames in the ring the feed
      // waits while more than 479 are queued, so no frame is dropped for want of space. The limit
      // assumes a ring of kRingBytes, so a consumer made with a smaller ring can't be fed this
      // way.
      ASSERT_TRUE(Eventually([&] { return consumer->QueuedBytes() + kFrame * 33 <= kRingBytes; }));
      const std::vector<std::uint8_t> f = Frame(id, status, 0, samples);
      // Zero block frames means that the consumer takes nothing now, and the frame is passed over
      // while the id moves on. Tests that need every frame in a file therefore wait for that file
      // first.
      if (consumer->GetBlockFrames() > 0) consumer->CopyFrame(f.data());
    }
  }
  // The writer has opened its n-th file set and takes frames again.
  void WaitForFile(std::int64_t n) {
    ASSERT_TRUE(Eventually([&] {
      // Both conditions are needed: the count shows that the new file set is open, the block size
      // that intake is on again. Feeding before that would lose frames silently.
      return IFStreamDiskSettings::Instance()->FilesOpened() == n && consumer->GetBlockFrames() == 32;
    })) << "file " << n;
  }
  // The limit is raised to 60 seconds because some runs write more than 200 MB before they end.
  void WaitForEnd() { ASSERT_TRUE(Eventually([&] { return !consumer->IsRunning(); }, 60000)); }
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  fs::path dir;
  RecordingManagerBench bench;
  ConsumerSharedState shared;
  // Declared after the bench and the shared state it points to, so it is destroyed before them
  // even without TearDown.
  std::unique_ptr<FileConsumer> consumer;
  std::vector<std::uint8_t> body;
};

// ---- names, count, nullfile --------------------------------------------------------------

TEST_F(FileConsumerTest, SuffixModesNameTheFilesOfARunAndTheCounterKeepsCounting) {
  struct Case {
    std::int32_t suffix;
    std::vector<std::string> names;
  };
  // The counter has five digits and wraps, so 99999 is followed by 00000. The time suffix comes
  // from the source's current timestamp: 22:13:20 plus 5 s is 22:13:25.000.
  const Case cases[] = {
      {7, {"rec-00007.k7f", "rec-00008.k7f"}},
      {99999, {"rec-99999.k7f", "rec-00000.k7f"}},
      // The instrument's current time (5 s after the epoch) as local time.
      {-1, {"rec-2023.11.14.22.13.25.000.k7f"}},
      {-2, {"rec.k7f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    // A fresh folder per case lets Files() be compared with exactly this case's names.
    fs::remove_all(dir);
    fs::create_directory(dir);
    ASSERT_EQ(consumer->SetDiskFilenameSuffix(c.suffix), 0);
    // With the limit set to the number of expected names, the run ends by itself after the last
    // file.
    ASSERT_EQ(consumer->SetDiskFileCount(static_cast<std::int32_t>(c.names.size())), 0);
    ASSERT_EQ(consumer->Start(), 0);
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      // The next file opens on the writer's side after the last block, and frames offered in
      // between are not taken. The first file needs no wait, as it is open once Start returns.
      if (k > 0) WaitForFile(static_cast<std::int64_t>(k + 1));
      // Ids run on across files, 1 to 32 and then 33 to 64, so no gap is counted.
      Feed(static_cast<std::uint32_t>(1 + 32 * k), 32);
    }
    WaitForEnd();
    EXPECT_EQ(Files(), std::set<std::string>(c.names.begin(), c.names.end()));
    // One header block of a frame's size and then 32 whole frames, 33 x 16,384 = 540,672 bytes.
    for (const std::string& name : c.names) EXPECT_EQ(fs::file_size(dir / name), kFrame + 32 * kFrame) << name;
  }
  // A counter goes on from run to run until it is set again.
  fs::remove_all(dir);
  fs::create_directory(dir);
  ASSERT_EQ(consumer->SetDiskFilenameSuffix(7), 0);
  ASSERT_EQ(consumer->SetDiskFileCount(1), 0);
  for (const char* name : {"rec-00007.k7f", "rec-00008.k7f"}) {
    // The suffix is not set again before the second Start, so that run must take up the counter
    // where the first left it, at 8.
    ASSERT_EQ(consumer->Start(), 0);
    Feed(1, 32);
    WaitForEnd();
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
}

TEST_F(FileConsumerTest, FileCountLimitZeroRefusesTheStartWithoutAFile) {
  // A limit of zero leaves no file to open, so Start fails with 1201 before it creates anything.
  ASSERT_EQ(consumer->SetDiskFileCount(0), 0);
  EXPECT_EQ(consumer->Start(), 1201);
  EXPECT_FALSE(consumer->IsRunning());
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileConsumerTest, NullfileNamesCreateEmptyFilesThatRollOverOnTheCountedSizes) {
  // A base name with "nullfile" in it creates the files but writes nothing to them. The bytes are
  // still counted, so each block of 32 frames rolls over to the next file as usual.
  ASSERT_EQ(consumer->SetDiskFilenameBase("run_nullfile"), 0);
  ASSERT_EQ(consumer->SetDiskFilenameSuffix(0), 0);
  ASSERT_EQ(consumer->SetDiskFileCount(3), 0);
  ASSERT_EQ(consumer->Start(), 0);
  for (int k = 0; k < 3; ++k) {
    if (k > 0) WaitForFile(k + 1);
    Feed(1 + 32 * k, 32);
  }
  WaitForEnd();
  EXPECT_EQ(Files(), (std::set<std::string>{"run_nullfile-00000.k7f", "run_nullfile-00001.k7f",
                                            "run_nullfile-00002.k7f"}));
  for (const std::string& name : Files()) EXPECT_EQ(fs::file_size(dir / name), 0u) << name;
}

// ---- size and time rollover ----------------------------------------------------------------

TEST_F(FileConsumerTest, FileLengthSetsTheFramesOfEveryFile) {
  struct Case {
    std::int32_t configuration;
    std::int32_t lengthMs;
    std::uint32_t frames;  // of the file; its blocks of 32 reach the length's frames
    const char* data;
    std::uint64_t dataBytes;
    const char* header;  // separate header file, or null
  };
  // At 112 MHz a second holds 13,695.3 frames of 8,178 samples, and 428 blocks of 32 reach that at
  // 13,696. 100 ms needs 1,369.5 frames, so 43 blocks or 1,376 frames, and 1 ms needs 13.7, so a
  // single block. Configuration 3 drops the footers, hence 16,356 bytes per frame, and puts the
  // header in a file of its own.
  const Case cases[] = {
      {1, 1000, 13696, "rec.k7f", kFrame + 13696 * kFrame, nullptr},
      {3, 1000, 13696, "rec.k7a", 13696 * kSampleBytes, "rec.k7h"},
      {1, 100, 1376, "rec.k7f", kFrame + 1376 * kFrame, nullptr},
      {1, 1, 32, "rec.k7f", kFrame + 32 * kFrame, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configuration << " " << c.lengthMs << " ms");
    fs::remove_all(dir);
    fs::create_directory(dir);
    ASSERT_EQ(consumer->SetOutputConfiguration(c.configuration), 0);
    ASSERT_EQ(consumer->SetDiskFileLength(c.lengthMs), 0);
    ASSERT_EQ(consumer->SetDiskFileCount(1), 0);
    ASSERT_EQ(consumer->Start(), 0);
    // One block more than the file takes: the writer ends at the file's last block.
    Feed(1, c.frames + 32, 0, false);
    WaitForEnd();
    EXPECT_EQ(fs::file_size(dir / c.data), c.dataBytes);
    if (c.header != nullptr) {
      EXPECT_EQ(fs::file_size(dir / c.header), kFrame);
    }
    // The extra block offered at the end neither lands in the file nor counts as dropped.
    EXPECT_EQ(consumer->FramesDropped(), 0);
  }
}

TEST_F(FileConsumerTest, NoLengthMeansNoSizeRollover) {
  // Length 0 turns the size limit off, so three blocks go into one file and the run lasts until
  // Stop.
  ASSERT_EQ(consumer->SetDiskFileLength(0), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 96, 0, false);
  // Writing happens after CopyFrame has returned, so the size has to be polled.
  ASSERT_TRUE(Eventually([&] { return fs::file_size(dir / "rec.k7f") == kFrame + 96 * kFrame; }));
  EXPECT_TRUE(consumer->IsRunning());
  ASSERT_EQ(consumer->Stop(), 0);
  EXPECT_EQ(Files(), std::set<std::string>{"rec.k7f"});
}

TEST_F(FileConsumerTest, TimeRolloverStartsOnlyOnceFramesWereLost) {
  // The consumer reads this clock while the test moves it, hence the atomic.
  std::atomic<std::int64_t> nowMs{0};
  consumer->SetClock([&] { return nowMs.load(); });
  ASSERT_EQ(consumer->SetDiskFilenameSuffix(0), 0);
  ASSERT_EQ(consumer->SetDiskFileLength(1000), 0);  // 428 blocks, time limit 1,200 ms
  ASSERT_EQ(consumer->SetDiskFileCount(2), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  // The first block must be on disk before the clock jumps, so that it is surely written under the
  // old time.
  ASSERT_TRUE(Eventually([&] { return fs::file_size(dir / "rec-00000.k7f") == kFrame + 32 * kFrame; }));
  nowMs.store(5000);
  Feed(33, 32);  // long past the time limit, but nothing was lost: no rollover
  ASSERT_TRUE(Eventually([&] { return fs::file_size(dir / "rec-00000.k7f") == kFrame + 64 * kFrame; }));
  // Ids 65 to 69 are missing. The run of five counts as one gap.
  Feed(70, 32);  // a frame-id gap: the time limit applies from now on
  WaitForFile(2);
  EXPECT_EQ(consumer->FrameIdGaps(), 1);
  // The block that brought the gap still goes into the first file, which ends with three blocks,
  // far short of its 428. Only the time limit can have closed it.
  EXPECT_EQ(fs::file_size(dir / "rec-00000.k7f"), kFrame + 96 * kFrame);
}

// ---- trigger mode ----------------------------------------------------------------------------

TEST_F(FileConsumerTest, InTriggerModeEveryFileStartsAtTheNextTriggerFrame) {
  consumer->SetTriggerMode(1);
  ASSERT_EQ(consumer->SetDiskFilenameSuffix(0), 0);
  ASSERT_EQ(consumer->SetDiskFileCount(2), 0);
  ASSERT_EQ(consumer->Start(), 0);
  // Unlike Feed this gives each frame its own status and the trigger index 77. It also passes
  // frames over while the consumer takes none.
  auto offer = [&](std::uint32_t id, std::uint16_t status) {
    const std::vector<std::uint8_t> f = Frame(id, status, 77);
    if (consumer->GetBlockFrames() > 0) consumer->CopyFrame(f.data());
  };
  // Frames without the trigger mark are let go while the file waits for its trigger, so ids 1 to 5
  // must not appear in it.
  for (std::uint32_t id = 1; id <= 5; ++id) offer(id, 0);
  offer(6, FrameFooter::STATUS_TRIGGER);
  // The trigger frame itself opens the file, and 31 more complete the block: ids 6 to 37.
  Feed(7, 31);
  WaitForFile(2);
  // The wait for a trigger starts again with the second file, so ids 38 to 45 are skipped as well,
  // although they follow on without a gap.
  for (std::uint32_t id = 38; id <= 45; ++id) offer(id, 0);
  offer(46, FrameFooter::STATUS_TRIGGER);
  Feed(47, 31);
  WaitForEnd();
  const std::pair<const char*, std::uint32_t> starts[] = {{"rec-00000.k7f", 6}, {"rec-00001.k7f", 46}};
  for (const auto& [name, first] : starts) {
    const std::string file = ReadText(dir / name);
    ASSERT_EQ(file.size(), kFrame + 32 * kFrame) << name;
    // The data starts after the header block, which has the size of one frame, so this is the
    // footer of the file's first frame.
    const FrameFooter footer = FrameFooter::Read(reinterpret_cast<const std::uint8_t*>(file.data()) + kFrame);
    EXPECT_EQ(footer.frameId, first) << name;
    EXPECT_NE(footer.status & FrameFooter::STATUS_TRIGGER, 0) << name;
  }
}

// ---- configurations and settings ---------------------------------------------------------------

TEST_F(FileConsumerTest, OutputConfigurationsAndTheirFlags) {
  struct Case {
    std::int32_t value;
    ReturnStatus status;
    std::int32_t configuration;
    bool fileOutput;
  };
  // The refused values come after 12 and still expect configuration 0: a bad value doesn't keep
  // the last setting but falls back to the one without file output.
  const Case cases[] = {{0, 0, 0, false}, {1, 0, 1, true},    {3, 0, 3, true},   {11, 0, 11, true},
                        {12, 0, 12, true}, {5, 302, 0, false}, {-1, 302, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(consumer->SetOutputConfiguration(c.value), c.status);
    EXPECT_EQ(consumer->GetOutputConfiguration(), c.configuration);
    EXPECT_EQ(consumer->IsFileOutput(), c.fileOutput);
  }
  // The file mode is a second way to set the configuration: 1 selects the single file with header
  // and frames, 0 the separate header and samples.
  EXPECT_EQ(consumer->SetDiskFileMode(1), 0);
  EXPECT_EQ(consumer->GetOutputConfiguration(), 1);
  EXPECT_EQ(consumer->SetDiskFileMode(0), 0);
  EXPECT_EQ(consumer->GetOutputConfiguration(), 3);
}

TEST_F(FileConsumerTest, WhileActiveASecondStartAndEverySetterAnswer1202) {
  ASSERT_EQ(consumer->SetDiskFileLength(1000), 0);
  // The time limit is derived from the file length, 1,200 ms for 1,000 ms. It is read again below
  // to show that the refused length of 5 left it alone.
  EXPECT_EQ(consumer->GetTimeLimitMs(), 1200);
  ASSERT_EQ(consumer->Start(), 0);
  EXPECT_EQ(consumer->Start(), 1202);
  EXPECT_EQ(consumer->SetOutputConfiguration(3), 1202);
  EXPECT_EQ(consumer->SetDiskFileMode(1), 1202);
  EXPECT_EQ(consumer->SetDiskPath("/tmp"), 1202);
  EXPECT_EQ(consumer->SetDiskFilenameBase("other"), 1202);
  EXPECT_EQ(consumer->SetDiskFilenameSuffix(3), 1202);
  EXPECT_EQ(consumer->SetDiskFileLength(5), 1202);
  EXPECT_EQ(consumer->SetDiskFileCount(4), 1202);
  EXPECT_EQ(consumer->RegisterStateChangeCallback(&RecordState), 1202);
  // This setter has no status to return, so reading the mode back is the only way to see that it
  // was ignored.
  consumer->SetTriggerMode(1);
  EXPECT_EQ(consumer->GetTriggerMode(), 0) << "the trigger mode stays while recording";
  EXPECT_EQ(consumer->GetOutputConfiguration(), 1);
  EXPECT_EQ(consumer->GetTimeLimitMs(), 1200);
  EXPECT_EQ(IFStreamDiskSettings::Instance()->BaseName(), "rec");
  // Neither Make nor this test sets a count, so 10 is the limit that fresh settings start with,
  // and the refused 4 has not replaced it.
  EXPECT_EQ(IFStreamDiskSettings::Instance()->FileCountLimit(), 10);
  ASSERT_EQ(consumer->Stop(), 0);
  EXPECT_FALSE(consumer->IsRunning());
  EXPECT_EQ(consumer->SetDiskFileCount(4), 0);
}

TEST_F(FileConsumerTest, StateCallbackMarksTheFirstBlockAndTheEndOfTheWriter) {
  ASSERT_EQ(consumer->RegisterStateChangeCallback(&RecordState), 0);
  ASSERT_EQ(consumer->SetDiskFileLength(0), 0);
  ASSERT_EQ(consumer->Start(), 0);
  // Starting alone reports nothing; the true comes with the first block.
  EXPECT_TRUE(States().empty());
  Feed(1, 32);
  ASSERT_TRUE(Eventually([] { return States().size() == 1; }));
  // The second block must not report true again. The false is there once Stop returns, so no
  // polling is needed for it.
  Feed(33, 32);
  ASSERT_EQ(consumer->Stop(), 0);
  EXPECT_EQ(States(), (std::vector<bool>{true, false}));
}

// ---- client reads ----------------------------------------------------------------------------

TEST_F(FileConsumerTest, ClientBlockDropsTriggerMarksOutsideTheirFrame) {
  // A footer index names one of its frame's 8,178 samples; a larger one would
  // point past the frame (the last frame's past the block the client holds).
  ASSERT_EQ(consumer->SetOutputConfiguration(0), 0);
  ASSERT_EQ(consumer->Start(), 0);
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint16_t status = 0;
    std::uint16_t trigger = 0;
    // 8178 is one past the last sample of a frame and 8177 is the last one. The final frame
    // carries 65535 and, by halving, 32767 as its second index, so both of its marks must go.
    if (i == 3) status = FrameFooter::STATUS_TRIGGER, trigger = 8178;
    if (i == 4) status = FrameFooter::STATUS_TRIGGER, trigger = 8177;
    if (i == 15) status = FrameFooter::STATUS_TRIGGER | FrameFooter::STATUS_SECOND_TRIGGER, trigger = 65535;
    // The frame is a temporary that is gone after this statement, so CopyFrame has to take its
    // bytes before it returns.
    consumer->CopyFrame(Frame(100 + i, status, trigger).data());
  }
  std::vector<std::int16_t> buffer(130848);
  std::int32_t samples = 0;
  IFStreamFrameInfo info;
  ASSERT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 0);
  ASSERT_EQ(info.triggerCount, 1);
  // Indices count from the start of the block. Frame 4 starts at sample 32,712, so its last sample
  // is 40,889.
  EXPECT_EQ(info.triggerIndices[0], 8177 + 4 * 8178);
}

TEST_F(FileConsumerTest, ClientBlockCarriesSamplesTimeStampTriggersAndFlags) {
  ASSERT_EQ(consumer->SetOutputConfiguration(0), 0);
  ASSERT_EQ(consumer->Start(), 0);
  // Clients get blocks of 16 frames, half the 32 that go to files.
  EXPECT_EQ(consumer->GetBlockFrames(), 16);
  // The third frame's id is one too high; its time stamp follows on.
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint16_t status = 0;
    if (i == 5) status = FrameFooter::STATUS_TRIGGER;
    if (i == 7) status = FrameFooter::STATUS_SECOND_TRIGGER;
    if (i == 9) status = 0x20;
    if (i == 10) status = FrameFooter::STATUS_EVENT0;
    std::vector<std::uint8_t> f = Frame(100 + i, status, 300);
    // Only the id is raised, to 103, which the next frame also carries. The time stamps go on in
    // steps of 8,178, so the ids and not the times are what breaks here.
    if (i == 2) {
      FrameFooter footer = FrameFooter::Read(f.data());
      footer.frameId += 1;
      footer.Write(f.data());
    }
    consumer->CopyFrame(f.data());
  }
  // 16 frames of 8,178 samples, the footers left out.
  std::vector<std::int16_t> buffer(130848);
  std::int32_t samples = 0;
  IFStreamFrameInfo info;
  ASSERT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 0);
  EXPECT_EQ(samples, 130848);
  // The block's time is that of its first frame, 817,800 ticks.
  EXPECT_EQ(info.timestamp, 100u * 8178u);
  EXPECT_EQ(info.statusFlags, 0x202u | 0x402u | 0x1u);
  EXPECT_EQ(info.statusFlags & 0x100u, 0u) << "the time stamps continue";
  ASSERT_EQ(info.triggerCount, 2);
  // Every footer here carries index 300 and 150, but only frames with a mark count. Frame 5 gives
  // 300 + 40,890 = 41,190, and frame 7, with the second mark, gives 150 + 57,246 = 57,396.
  EXPECT_EQ(info.triggerIndices[0], 300 + 5 * 8178);
  EXPECT_EQ(info.triggerIndices[1], 150 + 7 * 8178);
  for (std::uint32_t i : {0u, 7u, 15u}) {
    for (std::size_t j : {std::size_t{0}, std::size_t{4000}, std::size_t{8177}}) {
      EXPECT_EQ(buffer[i * 8178 + j], SampleOf(100 + i, j)) << i << " " << j;
    }
  }
  // Nothing more within 100 ms.
  EXPECT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 1211);
  EXPECT_EQ(samples, 0);
  // The next block jumps in time.
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::vector<std::uint8_t> f = Frame(116 + i);
    FrameFooter footer = FrameFooter::Read(f.data());
    // All 16 frames move by the same 5 ticks, so the block is even in itself. The break lies
    // between its first frame and the last one of the block read before, which means the consumer
    // has to remember that time stamp across reads.
    footer.timeStamp += 5;
    footer.Write(f.data());
    consumer->CopyFrame(f.data());
  }
  ASSERT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 0);
  EXPECT_EQ(info.statusFlags, 0x102u);
  // Whole frames of the next block.
  Feed(132, 16);
  std::uint8_t* data = nullptr;
  std::int32_t bytes = 0, frames = 0;
  ASSERT_EQ(consumer->GetIFFrames(&data, &bytes, &frames), 0);
  // Whole frames this time, footers included: 16 x 16,384 bytes. That is why the last frame's id
  // can be read from the returned data.
  EXPECT_EQ(bytes, 262144);
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(FrameFooter::Read(data + 15 * kFrame).frameId, 147u);
  ASSERT_EQ(consumer->Stop(), 0);
  EXPECT_EQ(consumer->GetBlockFrames(), 0);
  // After Stop a read answers 1212 for not being available, unlike the 1211 above for no data in
  // time.
  EXPECT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 1212);
}

TEST_F(FileConsumerTest, WithFileOutputTheClientReadsLeaveTheFramesToTheFile) {
  ASSERT_EQ(consumer->SetDiskFileLength(0), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  std::vector<std::int16_t> buffer(130848);
  // The outputs start with values other than zero or null, so the checks show that a refused read
  // clears them.
  std::int32_t samples = -1;
  IFStreamFrameInfo info;
  EXPECT_EQ(consumer->GetIFData(buffer.data(), &samples, &info), 1212);
  EXPECT_EQ(samples, 0);
  std::uint8_t* data = reinterpret_cast<std::uint8_t*>(&info);
  std::int32_t bytes = -1, frames = -1;
  EXPECT_EQ(consumer->GetIFFrames(&data, &bytes, &frames), 1212);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(frames, 0);
  // All 32 frames still reach the file, so the refused reads took none out of the ring.
  ASSERT_TRUE(Eventually([&] { return fs::file_size(dir / "rec.k7f") == kFrame + 32 * kFrame; }));
  ASSERT_EQ(consumer->Stop(), 0);
}

// ---- headers and their completion ------------------------------------------------------------

TEST_F(FileConsumerTest, ClosingPatchesTheStartTimeStampAndWallTimeByteForByte) {
  for (std::int32_t configuration : {1, 3}) {
    SCOPED_TRACE(configuration);
    ASSERT_EQ(consumer->SetOutputConfiguration(configuration), 0);
    ASSERT_EQ(consumer->SetDiskFileCount(1), 0);
    ASSERT_EQ(consumer->Start(), 0);
    Feed(1000, 32);
    WaitForEnd();
    // The header opens the single file in configuration 1 and is a file of its own in
    // configuration 3. It must be patched in the same place in both.
    const std::string file = ReadText(dir / (configuration == 1 ? "rec.k7f" : "rec.k7h"));
    ASSERT_GE(file.size(), kFrame);
    // Going through c_str() cuts the string at the first zero byte, so only the text at the start
    // is compared.
    EXPECT_EQ(std::string(file.c_str()), "Quvenne VYXOrlin Data File");
    // First time stamp 8,178,000 ticks: 0.073017857 s after the epoch, 2023-11-14 22:13:20.
    const std::uint64_t ts = 1000u * 8178u;
    // Year, month, day, hour, minute, second and nanoseconds, each in four bytes. The remainder of
    // 8,178,000 ticks x 1e9 / 112,000,000 is cut down to 73,017,857 ns.
    const std::int32_t wall[7] = {2023, 11, 14, 22, 13, 20, 73017857};
    std::string expected(8 + 28, '\0');
    std::memcpy(expected.data(), &ts, 8);
    std::memcpy(expected.data() + 8, wall, 28);
    // 36 bytes from offset 2184: the 8-byte time stamp of the first recorded frame and then the 28
    // bytes of wall time.
    EXPECT_EQ(file.substr(2184, 36), expected);
    // The rest of the block is the fill's: the manager's centre frequency, the whole-frame descriptor.
    double cf = 0.0;
    std::memcpy(&cf, file.data() + 1032, 8);
    EXPECT_EQ(cf, 2.4e9);
    std::uint32_t frameLength = 0;
    std::memcpy(&frameLength, file.data() + 2056, 4);
    EXPECT_EQ(frameLength, configuration == 1 ? 16384u : 0u);
  }
}

TEST_F(FileConsumerTest, MidasFilesCarryTheRecordingKeywords) {
  ASSERT_EQ(consumer->SetOutputConfiguration(11), 0);
  ASSERT_EQ(consumer->SetDiskFileCount(1), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  WaitForEnd();
  const std::string file = ReadText(dir / "rec.cdif");
  // The control block of 512 bytes and 523,392 bytes of samples come first and the keywords after
  // them, so the file must be longer than the two together.
  ASSERT_GT(file.size(), 512u + 32 * kSampleBytes);
  EXPECT_EQ(file.size() % 512, 0u);
  EXPECT_EQ(file.substr(0, 4), "BLUE");
  // The first frame's samples right after the control block, the second's without its footer after them.
  std::int16_t s = 0;
  std::memcpy(&s, file.data() + 512 + 2 * 10, 2);
  EXPECT_EQ(s, SampleOf(1, 10));
  // Frame 2 starts 16,356 bytes after frame 1 and not 16,384, which shows that the footer was left
  // out.
  std::memcpy(&s, file.data() + 512 + kSampleBytes, 2);
  EXPECT_EQ(s, SampleOf(2, 0));
  double value = 0.0;
  ASSERT_TRUE(Keyword(file, "VYX_RF_FREQ_AT_IF", 'D', &value));
  EXPECT_EQ(value, 28e6);
  ASSERT_TRUE(Keyword(file, "VYX_DATA_SCALE", 'D', &value));
  EXPECT_EQ(value, 3.0 / 32767.0);
  ASSERT_TRUE(Keyword(file, "VYX_REF_LEVEL", 'D', &value));
  EXPECT_EQ(value, -10.0);
  ASSERT_TRUE(Keyword(file, "VYX_RF_FREQ", 'D', &value));
  EXPECT_EQ(value, 2.4e9);
  std::int64_t samples = 0;
  ASSERT_TRUE(Keyword(file, "VYX_NUMBER_SAMPLES", 'X', &samples));
  // The count is in samples, 32 x 8,178 = 261,696, and not in bytes.
  EXPECT_EQ(samples, 32 * 8178);
  EXPECT_NE(file.find("VYX_EQ_FREQ"), std::string::npos) << "the enabled correction's table";
  EXPECT_NE(file.find("VYXB06A,B060001,V5"), std::string::npos);

  // Detached: the samples alone in ".det", the header names it.
  fs::remove_all(dir);
  fs::create_directory(dir);
  ASSERT_EQ(consumer->SetOutputConfiguration(12), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  WaitForEnd();
  // The samples take 523,392 bytes, which is no multiple of 512, so the file has to be padded to
  // at least 523,776. The true length is kept in the header's sample count below.
  EXPECT_EQ(fs::file_size(dir / "rec.det") % 512, 0u);
  EXPECT_GE(fs::file_size(dir / "rec.det"), 32 * kSampleBytes);
  const std::string header = ReadText(dir / "rec.cdif");
  EXPECT_NE(header.find("rec.det"), std::string::npos);
  ASSERT_TRUE(Keyword(header, "VYX_NUMBER_SAMPLES", 'X', &samples));
  EXPECT_EQ(samples, 32 * 8178);
}

// ---- ends of a run ---------------------------------------------------------------------------

TEST_F(FileConsumerTest, WithoutSuffixAFullFileEndsTheRunInsteadOfBeingReplaced) {
  ASSERT_EQ(consumer->RegisterStateChangeCallback(&RecordState), 0);
  // The limit would allow a second file, but without a suffix it would have the same name as the
  // first. The run ends instead, and the first recording survives with frame 1 at its start.
  ASSERT_EQ(consumer->SetDiskFileCount(2), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  WaitForEnd();
  EXPECT_EQ(IFStreamDiskSettings::Instance()->FilesOpened(), 1);
  EXPECT_EQ(Files(), std::set<std::string>{"rec.k7f"});
  EXPECT_EQ(FrameFooter::Read(reinterpret_cast<const std::uint8_t*>(ReadText(dir / "rec.k7f").data()) + kFrame).frameId,
            1u);
  EXPECT_TRUE(LogHas("would replace it"));
  EXPECT_EQ(States(), (std::vector<bool>{true, false}));
}

TEST_F(FileConsumerTest, ADiskThatRefusesWritesEndsTheRunWithAnError) {
  ASSERT_EQ(consumer->RegisterStateChangeCallback(&RecordState), 0);
  // With the header in a separate file Start can still write it to the real folder and succeed.
  // The failure then comes from the samples, once the writer is running.
  ASSERT_EQ(consumer->SetOutputConfiguration(3), 0);
  ASSERT_EQ(consumer->SetDiskFilenameSuffix(0), 0);
  // The samples file of the first set is a device that refuses every write.
  ASSERT_EQ(::symlink("/dev/full", (dir / "rec-00000.k7a").c_str()), 0);
  ASSERT_EQ(consumer->Start(), 0);
  Feed(1, 32);
  WaitForEnd();
  // The callback still reports a full pair, so a client learns that the run ended although it
  // never called Stop.
  EXPECT_EQ(States(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(LogHas("ERROR: FileConsumer - a write fell short on"));
  EXPECT_EQ(IFStreamDiskSettings::Instance()->FilesOpened(), 1) << "no roll through the file count";
  EXPECT_EQ(consumer->GetBlockFrames(), 0);
}

TEST_F(FileConsumerTest, AHeaderThatCannotBeWrittenOrFilledRefusesTheStart) {
  // The single file is a device that refuses the header block.
  ASSERT_EQ(::symlink("/dev/full", (dir / "rec.k7f").c_str()), 0);
  EXPECT_EQ(consumer->Start(), 1201);
  EXPECT_FALSE(consumer->IsRunning());
  // The link has to go, so that the second refusal can only come from the manager.
  fs::remove(dir / "rec.k7f");
  // A manager that cannot fill the header.
  bench.manager.connection = errorNotConnected;
  EXPECT_EQ(consumer->Start(), 1201);
  EXPECT_FALSE(consumer->IsRunning());
  EXPECT_EQ(consumer->GetBlockFrames(), 0);
  bench.manager.connection = noError;
  // Two refused starts leave the consumer able to record once the cause is gone.
  EXPECT_EQ(consumer->Start(), 0);
}

// ---- intake ----------------------------------------------------------------------------------

TEST_F(FileConsumerTest, IntakeCountsReceivedMarkedGapsDropsAndRefusals) {
  // Three frames fill this ring, and nobody reads from it, so the fourth frame accepted must be
  // dropped.
  Make(&bench.manager, 3 * kFrame);
  ASSERT_EQ(consumer->SetOutputConfiguration(0), 0);
  consumer->SetDescriptorCheck(true);
  shared.currentFrameDescriptor.store(7);
  ASSERT_EQ(consumer->Start(), 0);
  // Goes straight to CopyFrame without Feed's wait for room, as overfilling the ring is the point
  // here.
  auto offer = [&](std::uint32_t id, std::uint16_t status, std::uint16_t descriptor) {
    const std::vector<std::uint8_t> f = Frame(id, status, 0, false, descriptor);
    consumer->CopyFrame(f.data());
  };
  offer(1, 0, 6);     // refused: a stale descriptor
  offer(2, 0x20, 7);  // queued, marked
  offer(5, 0, 7);     // queued, a gap
  offer(6, 0, 7);     // queued
  offer(7, 0, 7);     // dropped: the ring is full
  // Received counts every frame offered during the run: 1 refused, 3 queued and 1 dropped make 5.
  // The marked frame is among the queued ones.
  EXPECT_EQ(consumer->FramesReceived(), 5);
  EXPECT_EQ(consumer->FramesRefused(), 1);
  EXPECT_EQ(consumer->FramesMarked(), 1);
  // The jump from 2 to 5 is one gap, although two ids are missing.
  EXPECT_EQ(consumer->FrameIdGaps(), 1);
  EXPECT_EQ(consumer->FramesQueued(), 3);
  EXPECT_EQ(consumer->FramesDropped(), 1);
  ASSERT_EQ(consumer->Stop(), 0);
  // Inactive: nothing is taken or counted.
  offer(8, 0, 7);
  EXPECT_EQ(consumer->FramesReceived(), 5);
}

// ---- queries ---------------------------------------------------------------------------------

TEST_F(FileConsumerTest, ScalingEqualisationAndAcquisitionQueries) {
  double a = 0, b = 0, c = 0;
  ASSERT_EQ(consumer->GetScalingParameters(&a, &b), 0);
  EXPECT_EQ(a, 3.0 / 32767.0);
  EXPECT_EQ(b, 28e6);
  // On this path the intermediate frequency is taken from the settings, 10 MHz, in place of the 28
  // MHz seen above. The acquisition query has to follow in the same way.
  bench.hw.freqSettings.LFPath = true;
  bench.hw.freqSettings.DigitalIFFreq = 10e6;
  ASSERT_EQ(consumer->GetScalingParameters(&a, &b), 0);
  EXPECT_EQ(b, 10e6);
  ASSERT_EQ(consumer->GetAcqParameters(&a, &b, &c), 0);
  EXPECT_EQ(a, 40e6);
  EXPECT_EQ(b, 112e6);
  EXPECT_EQ(c, 10e6);
  std::int32_t bytes = 0, samples = 0;
  ASSERT_EQ(FileConsumer::GetIFDataBufferSize(&bytes, &samples), 0);
  // 16 frames of 16,356 sample bytes, two bytes for each of the 130,848 samples. A buffer of this
  // size takes one GetIFData block.
  EXPECT_EQ(bytes, 261696);
  EXPECT_EQ(samples, 130848);
  EXPECT_EQ(FileConsumer::GetIFDataBufferSize(nullptr, nullptr), 0);

  std::int32_t n = 0;
  float *f = nullptr, *amp = nullptr, *phase = nullptr;
  ASSERT_EQ(consumer->GetEQParameters(&n, &f, &amp, &phase), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(f[2], 3e6f);
  EXPECT_EQ(amp[2], -1.0f);
  EXPECT_EQ(phase[2], 4.0f);
  // A correction without points has no table to hand out and answers 303, as do a correction that
  // is switched off and a consumer without a manager.
  bench.calibration.correction.points = 0;
  EXPECT_EQ(consumer->GetEQParameters(&n, &f, &amp, &phase), 303);
  bench.calibration.correction.enabled = false;
  EXPECT_EQ(consumer->GetEQParameters(&n, &f, &amp, &phase), 303);
  FileConsumer alone(&shared, nullptr, kFrame);
  EXPECT_EQ(alone.GetEQParameters(&n, &f, &amp, &phase), 303);
}

}  // namespace
}  // namespace VYX_API::test
