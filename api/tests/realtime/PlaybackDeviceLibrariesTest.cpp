// Recording and playback through the C interface as a client does it, on
// the process's own factory (the device libraries' objects, the real
// consumers, no fakes) and the emulated Bexel/Cazmir instrument that the
// environment describes, each test in a child process of its own.  The test
// takes a live IQ block of the emulator's tone, records 100 ms of IF frames
// with the IFSTREAM_ functions (one ".k7f", or a ".k7h" header with its
// ".k7a" samples), opens the recording with PLAYBACK_OpenDiskFile (real-time
// and fast playback), and checks what the playback manager gives back: the
// recording's IF centre and sample rate, an IQ block whose tone has the live
// block's bin and level, and an IQ stream over the whole recording with
// every recorded sample (the last part-filled block's too, handed out before
// the end of the replay is reported), contiguous time stamps from the
// recorded first frame on, no loss, the tone at its level in every block,
// and the end of the replay reported once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"
#include "api/usb/FrameFooter.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLibrariesBus = "bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm";
constexpr double kLibrariesCentreHz = 1e9;
constexpr double kLibrariesToneDbm = -20.0;
constexpr double kLibrariesBandwidthHz = 40e6;
constexpr int kLibrariesRecordingMs = 100;
// Seconds of the stream's buffers: more than the recording, so that a slow
// machine delays the stream but cannot make it lose samples.
constexpr double kLibrariesStreamBufferS = 1.0;
constexpr std::uint64_t kLibrariesHeaderBytes = 16384;

std::atomic<int> g_librariesCompleted{0};
void CountLibrariesCompleted() { g_librariesCompleted.fetch_add(1); }

struct LibrariesCase {
  const char* name;
  int output;     // IFSTREAM_SetOutputConfiguration: 1 ".k7f", 3 ".k7h" and ".k7a"
  bool realTime;  // PLAYBACK_OpenDiskFile's emulateRealTime; false: fast playback
};

void PrintTo(const LibrariesCase& c, std::ostream* os) { *os << c.name; }
std::string LibrariesCaseName(const ::testing::TestParamInfo<LibrariesCase>& info) { return info.param.name; }

// What the recording's header and its size say.
struct LibrariesRecordedFacts {
  double ifHz = -1.0;
  double sampleRate = 0.0;
  std::uint64_t firstTimestamp = 0;
  std::uint64_t frames = 0;
};

class PlaybackDeviceLibraries : public ::testing::TestWithParam<LibrariesCase> {
 protected:
  void SetUp() override {
    if (!HasPrivateLog()) return;  // the parent only starts the child
    std::string pattern = (fs::temp_directory_path() / "vyx-playback-libraries-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    g_librariesCompleted.store(0);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Runs the test's body in a child process on the emulated bus; true in that child.
  bool InChild() {
    if (HasPrivateLog()) return true;
    ScopedProgramDataRoot root("playback-libraries");
    ::setenv("VYX_EMULATOR", kLibrariesBus, 1);
    const int status = RerunWithPrivateLog();
    ::unsetenv("VYX_EMULATOR");
    EXPECT_EQ(status, kPrivateRunPassed);
    return false;
  }

  // Records kLibrariesRecordingMs of IF frames at the current tuning; the name to play.
  fs::path Record(int output) {
    EXPECT_EQ(IFSTREAM_SetOutputConfiguration(output), noError);
    EXPECT_EQ(IFSTREAM_SetDiskFilePath(dir.string().c_str()), noError);
    EXPECT_EQ(IFSTREAM_SetDiskFilenameBase("tone"), noError);
    EXPECT_EQ(IFSTREAM_SetDiskFilenameSuffix(-2), noError);
    EXPECT_EQ(IFSTREAM_SetDiskFileLength(kLibrariesRecordingMs), noError);
    EXPECT_EQ(IFSTREAM_SetDiskFileCount(1), noError);
    EXPECT_EQ(IFSTREAM_SetEnable(true), noError);
    EXPECT_EQ(DEVICE_Run(), noError);
    bool active = true;
    for (int polls = 0; active && polls < 6000; ++polls) {
      EXPECT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
      if (active) ::usleep(10000);
    }
    EXPECT_FALSE(active) << "the file length and the count of one end the run";
    EXPECT_EQ(DEVICE_Stop(), noError);
    EXPECT_EQ(IFSTREAM_SetEnable(false), noError);
    return dir / (output == 1 ? "tone.k7f" : "tone.k7h");
  }

  // The header items playback takes, and the frames the data file holds.
  static LibrariesRecordedFacts ReadFacts(const fs::path& name, int output) {
    LibrariesRecordedFacts facts;
    VYXVersionedHeaderFile header(nullptr);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return facts;
    header.Read(f);
    std::fclose(f);
    EXPECT_TRUE(header.GetDoubleItem("DataFormat", "Center_IF_Frequency", facts.ifHz));
    EXPECT_TRUE(header.GetDoubleItem("DataFormat", "Sample_Rate", facts.sampleRate));
    EXPECT_TRUE(header.GetUInt64Item("Start_Timestamp", facts.firstTimestamp));
    if (output == 1) {
      facts.frames = (fs::file_size(name) - kLibrariesHeaderBytes) / FrameFooter::FRAME_BYTES;
    } else {
      fs::path samples = name;
      samples.replace_extension(".k7a");
      facts.frames = fs::file_size(samples) / (FrameFooter::SAMPLES_PER_FRAME * 2);
    }
    return facts;
  }

  // liveRate: the live stream's sample rate at the same bandwidth.
  void StreamToTheEnd(const LibrariesRecordedFacts& facts, double liveRate);

  fs::path dir;
};

// The whole recording through an IQ stream to the client: every recorded
// sample at the stream's rate, the last part-filled processing block's too.
// The client reads while the replay runs; once the end is reported the rest
// must be there already, so after that it takes what is stored and stops at
// the first look that finds nothing.
void PlaybackDeviceLibraries::StreamToTheEnd(const LibrariesRecordedFacts& facts, double liveRate) {
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(kLibrariesBandwidthHz), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  ASSERT_EQ(IQSTREAM_SetInputBufferTimeLength(kLibrariesStreamBufferS), noError);
  ASSERT_EQ(IQSTREAM_SetOutputBufferTimeLength(kLibrariesStreamBufferS), noError);
  double rate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(nullptr, &rate), noError);
  EXPECT_EQ(rate, liveRate);
  int blockSize = 0;
  ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
  ASSERT_GE(blockSize, kToneRecord);
  const auto decimation = static_cast<std::uint64_t>(std::llround(FrameFooter::TICKS_PER_SECOND / rate));
  const std::uint64_t expected = facts.frames * FrameFooter::SAMPLES_PER_FRAME / decimation;
  ASSERT_GT(expected, 10u * static_cast<std::uint64_t>(blockSize)) << "a recording of many blocks";
  ASSERT_NE(facts.frames * FrameFooter::SAMPLES_PER_FRAME % IQStreamConsumer::kInputBlockSize, 0u)
      << "the recording ends inside a processing block";

  ASSERT_EQ(PLAYBACK_RegisterCompletedCallback(&CountLibrariesCompleted), noError);
  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  const double delay = cDataManager::Current()->GetIQStreamConsumer()->GetTotalDelay();
  std::vector<::Cplx32> iq(static_cast<std::size_t>(blockSize));
  // The last kToneRecord samples delivered, across the client blocks.
  std::vector<::Cplx32> recent;
  std::uint64_t delivered = 0;
  // The first sample is the recorded first frame's, moved back by the processing delay.
  std::uint64_t timestamp = facts.firstTimestamp - static_cast<std::uint64_t>(std::llround(delay));
  const int toneBin = static_cast<int>(std::lround(kToneOffsetHz / rate * kToneRecord));
  int idle = 0;
  for (int block = 0;; ++block) {
    bool complete = false;
    ASSERT_EQ(PLAYBACK_GetReplayComplete(&complete), noError);
    bool ready = false;
    ASSERT_EQ(IQSTREAM_WaitForIQDataReady(complete ? 0 : 100, &ready), noError);
    if (!ready) {
      if (complete) break;
      ASSERT_LT(++idle, 600) << "the replay ends, block " << block;
      --block;
      continue;
    }
    int n = 0;
    ::IQStreamIQInfo info{};
    ASSERT_EQ(IQSTREAM_GetIQData(iq.data(), &n, &info), noError);
    ASSERT_GT(n, 0) << "block " << block;
    ASSERT_LE(delivered + static_cast<std::uint64_t>(n), expected) << "block " << block;
    if (delivered + static_cast<std::uint64_t>(n) < expected) {
      ASSERT_EQ(n, blockSize) << "only the block that ends the recording is shorter, block " << block;
    }
    EXPECT_EQ(info.timestamp, timestamp) << "block " << block;
    EXPECT_EQ(info.acqStatus & (kGapBits | kGapBits << 16), 0u) << "block " << block << " status " << info.acqStatus;
    recent.insert(recent.end(), iq.begin(), iq.begin() + n);
    if (recent.size() > static_cast<std::size_t>(kToneRecord)) recent.erase(recent.begin(), recent.end() - kToneRecord);
    // The samples up to the end of the block, where the first block's filters have settled.
    const StrongestBin tone{toneBin, BinAmplitude(recent, toneBin)};
    EXPECT_NEAR(tone.Dbm(), kLibrariesToneDbm, 0.5) << "block " << block << " of " << n << " samples";
    if (block == 0) {
      EXPECT_EQ(FindStrongestBin(recent).bin, toneBin);
    }
    timestamp += static_cast<std::uint64_t>(n) * decimation;
    delivered += static_cast<std::uint64_t>(n);
  }
  EXPECT_EQ(delivered, expected) << "every recorded sample by the time the end is reported";
  ASSERT_EQ(IQSTREAM_Stop(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(g_librariesCompleted.load(), 1);
}

TEST_P(PlaybackDeviceLibraries, PlaybackGivesBackTheRecordedTone) {
  if (!InChild()) return;
  const LibrariesCase& c = GetParam();
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(kLibrariesCentreHz), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  ASSERT_EQ(IQBLK_SetIQBandwidth(kLibrariesBandwidthHz), noError);
  const StrongestBin live = FindStrongestBin(AcquireIQBlock(kToneRecord));
  double liveRate = 0.0;
  ASSERT_EQ(IQBLK_GetIQSampleRate(&liveRate), noError);
  EXPECT_NEAR(live.OffsetHz(kToneRecord, liveRate), kToneOffsetHz, 1.0);
  EXPECT_NEAR(live.Dbm(), kLibrariesToneDbm, 0.5);
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(kLibrariesBandwidthHz), noError);
  double liveStreamRate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(nullptr, &liveStreamRate), noError);

  const fs::path name = Record(c.output);
  const LibrariesRecordedFacts facts = ReadFacts(name, c.output);
  // The recording lasts 100 ms of the instrument's time; an emulator slowed
  // by a loaded or sanitized machine makes fewer frames in it, and what
  // follows takes the count from the file.  Enough for the block and a
  // stream of many processing blocks:
  ASSERT_GT(facts.frames, 200u);
  EXPECT_GT(facts.ifHz, 0.0);

  ASSERT_EQ(PLAYBACK_OpenDiskFile(name.wstring().c_str(), 0, 100, 0.0, false, c.realTime), noError);
  double bandwidth = 0.0, adcRate = 0.0, ifHz = 0.0;
  ASSERT_EQ(IFSTREAM_GetAcqParameters(&bandwidth, &adcRate, &ifHz), noError);
  EXPECT_EQ(ifHz, facts.ifHz);
  EXPECT_EQ(adcRate, facts.sampleRate);
  ASSERT_EQ(IQBLK_SetIQBandwidth(kLibrariesBandwidthHz), noError);
  const StrongestBin played = FindStrongestBin(AcquireIQBlock(kToneRecord));
  EXPECT_EQ(played.bin, live.bin);
  EXPECT_NEAR(played.Dbm(), live.Dbm(), 0.5);
  double playedRate = 0.0;
  ASSERT_EQ(IQBLK_GetIQSampleRate(&playedRate), noError);
  EXPECT_EQ(playedRate, liveRate);
  ::IQBlkAcqInfo info{};
  ASSERT_EQ(IQBLK_GetIQAcqInfo(&info), noError);
  EXPECT_GE(info.sample0Timestamp, facts.firstTimestamp) << "a sample of the recording";
  EXPECT_LT(info.sample0Timestamp, facts.firstTimestamp + facts.frames * FrameFooter::SAMPLES_PER_FRAME);

  // The stream from the recording's start: a new playback manager.
  ASSERT_EQ(PLAYBACK_OpenDiskFile(name.wstring().c_str(), 0, 100, 0.0, false, c.realTime), noError);
  StreamToTheEnd(facts, liveStreamRate);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  // The child ends here, without the fixture's TearDown: its recordings go now.
  fs::remove_all(dir);
  EndPrivateRun();
}

const LibrariesCase kLibrariesCases[] = {
    {"K7fRealTime", 1, true},
    {"K7fFast", 1, false},
    {"SplitRealTime", 3, true},
    {"SplitFast", 3, false},
};

INSTANTIATE_TEST_SUITE_P(Recordings, PlaybackDeviceLibraries, ::testing::ValuesIn(kLibrariesCases), LibrariesCaseName);

}  // namespace
}  // namespace VYX_API::test
