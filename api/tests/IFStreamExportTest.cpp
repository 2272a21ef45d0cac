// The IFSTREAM_ functions and their older StreamADCToDisk names end to end:
// the device manager with the real raw-frame recorder in its slot, connected
// to the emulated instrument (bus on real time).  A ".k7f" recording holds
// the header block and the frames of the file length, consecutive; the
// client's blocks carry the frames in order; every setting answers 1202 while
// streaming and changes nothing; simulation has nothing to stream (3105);
// a stop while writing ends the run even when the state callback uses a
// setting; the pointer and text checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/RecordingFileRead.h"
#include "api/tests/ManagerTestBench.h"
#include "api/usb/FrameFooter.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

// Runs raw IF recording and streaming through the exported functions against an emulated
// instrument and checks the files, client blocks and status codes that come back. The fixture
// connects in SetUp, and a test then sets mode, path, length and callback, enables the stream, and
// calls DEVICE_Run to make frames flow. Settings must come before the enable, since they are
// refused while it is active. State callbacks report through global atomics, which SetUp resets
// and the test thread polls. Frame continuity is judged from the footers and timestamps, one
// timestamp tick being one sample.
constexpr std::uint64_t kFrameBytes = 16384;
constexpr std::uint64_t kSamplesPerFrame = 8178;
// At 112 MHz a millisecond is 112,000 ticks, so a file length in ms converts directly to samples.
constexpr std::uint64_t kTicksPerMs = 112000;
// The recorder writes frames in blocks of this many, so a file's frame count is rounded up to a
// multiple of it.
constexpr std::uint64_t kWriteBlockFrames = 32;
constexpr ReturnStatus kStreamingActive = 1202;

// The callbacks are plain function pointers with no context argument, so their results have to be
// global. They are atomic because the writer runs the callback while the test thread reads them.
std::atomic<int> g_started{0};
std::atomic<int> g_ended{0};
// Starts at -1 so that a callback that did not run cannot be mistaken for a setter that succeeded.
std::atomic<ReturnStatus> g_settingAtEnd{-1};

// The conditional yields the counter itself, not a copy of it, so fetch_add changes the chosen
// global.
void CountStates(bool active) { (active ? g_started : g_ended).fetch_add(1); }

// At the end of a run the next run's file length is set from the writer.
void SetLengthAtEnd(bool active) {
  // The answer is stored before the end is counted, so a test that sees g_ended rise can rely on
  // g_settingAtEnd.
  if (!active) g_settingAtEnd.store(IFSTREAM_SetDiskFileLength(20));
  CountStates(active);
}

std::atomic<bool> g_inEndCallback{false};
std::atomic<bool> g_restartAsked{false};

// At the end of a run it waits until the client asks for the next run, and
// sets the next run's file length while that start is under way.
void SetLengthWhileTheNextRunStarts(bool active) {
  if (!active) {
    // Tells the test that the writer is now inside its last callback. The spin below holds it
    // there until g_restartAsked is set, which makes the overlap with the next start certain
    // instead of a matter of timing.
    g_inEndCallback.store(true);
    while (!g_restartAsked.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the client is inside the start by now
    g_settingAtEnd.store(IFSTREAM_SetDiskFileLength(20));
  }
  CountStates(active);
}

class IFStreamExports : public ::testing::Test {
 protected:
  IFStreamExports() : bench("bexel:B0000001", std::make_shared<SystemClock>()) {
    // Has to be set before SetUp connects, so that the real recorder is the one in the manager's
    // slot.
    bench.factory->realFileConsumer = true;
  }
  void SetUp() override {
    g_started.store(0);
    g_ended.store(0);
    g_settingAtEnd.store(-1);
    g_inEndCallback.store(false);
    g_restartAsked.store(false);
    std::string pattern = (fs::temp_directory_path() / "vyx-ifstream-export-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real folder name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->fileConsumer, nullptr);
  }
  void TearDown() override {
    // Stopping comes first so that no writer still has a file open when the folder is removed. It
    // also ends the stream for a test that left early on a failed ASSERT.
    IFSTREAM_SetEnable(false);
    DEVICE_Disconnect();
    fs::remove_all(dir);
  }
  // Looks up the current manager at each call, so it needs a connected manager with a recorder in
  // its slot.
  FileConsumer& Recorder() { return *cDataManager::Current()->GetFileConsumer(); }
  // Polls the active status through the interface until the run has ended.
  static bool Ends() {
    return Eventually(
        [] {
          // Starts as true, and the status is checked as well, so a failing call does not pass for
          // an ended run.
          bool active = true;
          return GetStreamADCToDiskActive(&active) == noError && !active;
        },
        60000);
  }

  fs::path dir;
  ManagerTestBench bench;
};

TEST_F(IFStreamExports, K7fRecordingHoldsTheFramesOfTheFileLength) {
  constexpr int kLengthMs = 50;
  ASSERT_EQ(SetStreamADCToDiskMode(1), noError);
  ASSERT_EQ(SetStreamADCToDiskPath(dir.string().c_str()), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilenameBase("vyxb01a-if"), noError);
  ASSERT_EQ(SetStreamADCToDiskFilenameSuffix(IFStreamDiskSettings::SUFFIX_NONE), noError);
  ASSERT_EQ(SetStreamADCToDiskMaxTime(kLengthMs), noError);
  ASSERT_EQ(SetStreamADCToDiskMaxFileCount(1), noError);
  // Registered before the enable, because registration too is refused with 1202 while streaming.
  ASSERT_EQ(RegisterStreamADCStateChangeCallback(&CountStates), noError);
  ASSERT_EQ(SetStreamADCToDiskEnabled(true), noError);
  bool active = false;
  ASSERT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
  // Already active although DEVICE_Run has not been called: the enable alone starts the streaming
  // state.
  EXPECT_TRUE(active);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Ends()) << "the file length and the count of one end the run";
  EXPECT_EQ(g_started.load(), 1);
  EXPECT_EQ(g_ended.load(), 1);
  EXPECT_EQ(Recorder().FramesDropped(), 0);

  // The frames of 50 ms at 112 MHz, written in whole blocks of 32.
  const std::uint64_t framesOfLength = (kLengthMs * kTicksPerMs + kSamplesPerFrame - 1) / kSamplesPerFrame;
  // 50 ms is 5,600,000 samples, or 684.8 frames, so 685 are needed. Rounded up to whole blocks of
  // 32 that makes 22 blocks, or 704 frames.
  const std::uint64_t frames = (framesOfLength + kWriteBlockFrames - 1) / kWriteBlockFrames * kWriteBlockFrames;
  const fs::path path = dir / "vyxb01a-if.k7f";
  ASSERT_TRUE(fs::exists(path));
  // The header takes up exactly one frame's size, so the file is 705 x 16384 = 11,550,720 bytes.
  ASSERT_EQ(fs::file_size(path), kFrameBytes * (1 + frames));

  VYXVersionedHeaderFile header(nullptr);
  const std::string bytes = ReadRecording(path, header);
  ASSERT_EQ(bytes.size(), fs::file_size(path));
  std::string text;
  ASSERT_TRUE(header.GetStringItem("FileID", "File_ID", text));
  EXPECT_EQ(text, VYXVersionedHeaderFile::kFileId);

  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + kFrameBytes;
  // Starts at 1 because a frame is compared with the one before it. The first frame's own number
  // is left open, since it depends on when recording began.
  for (std::uint64_t i = 1; i < frames; ++i) {
    const FrameFooter previous = FrameFooter::Read(data + (i - 1) * kFrameBytes);
    const FrameFooter f = FrameFooter::Read(data + i * kFrameBytes);
    ASSERT_EQ(f.frameId, previous.frameId + 1) << i;
    ASSERT_EQ(f.timeStamp, previous.timeStamp + kSamplesPerFrame) << i;
  }
}

TEST_F(IFStreamExports, ClientBlocksCarryTheFramesInOrder) {
  int16_t samples[4] = {};
  int count = -1;
  IFStreamDataInfo info{};
  // Room for one whole block, 16 x 8178 samples. The call below is expected to be refused, and it
  // must set count from -1 to 0 as it does so.
  std::vector<int16_t> block(130848);
  EXPECT_EQ(IFSTREAM_GetIFData(block.data(), &count, &info), 1212) << "not streaming";
  EXPECT_EQ(count, 0);

  int bufferBytes = 0, bufferSamples = 0;
  ASSERT_EQ(IFSTREAM_GetIFDataBufferSize(&bufferBytes, &bufferSamples), noError);
  ASSERT_EQ(bufferSamples, 16 * static_cast<int>(kSamplesPerFrame));
  EXPECT_EQ(bufferBytes, 2 * bufferSamples);
  // Unlike the getters in the null argument test, this one accepts null for both outputs.
  EXPECT_EQ(IFSTREAM_GetIFDataBufferSize(nullptr, nullptr), noError);
  block.assign(static_cast<std::size_t>(bufferSamples), 0);

  ASSERT_EQ(IFSTREAM_SetOutputConfiguration(0), noError);
  ASSERT_EQ(IFSTREAM_SetEnable(true), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  // A block within 100 ms, or 1211; the first ones come once frames flow.
  auto next = [](auto&& read) {
    // 1211 means no block yet and is the only status that is retried. With up to 100 ms a try, 600
    // tries allow about a minute; a different status goes straight back to the caller.
    ReturnStatus status = 1211;
    for (int tries = 0; tries < 600 && status == 1211; ++tries) status = read();
    return status;
  };
  std::uint64_t lastTimestamp = 0;
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(next([&] { return IFSTREAM_GetIFData(block.data(), &count, &info); }), noError);
    ASSERT_EQ(count, bufferSamples);
    ASSERT_NE(info.timestamp, 0u);
    EXPECT_EQ(info.acqStatus & 0x300u, 0u) << "no gap in the frames";
    if (b > 0) {
      // Consecutive blocks lie 16 x 8178 = 130,848 ticks apart. The first block has no predecessor
      // and is skipped.
      EXPECT_EQ(info.timestamp, lastTimestamp + 16 * kSamplesPerFrame) << b;
    }
    lastTimestamp = info.timestamp;
  }
  uint8_t* frames = nullptr;
  int bytes = 0, frameCount = 0;
  // Raw frames come from the same sequence as the sample blocks, so this call continues right
  // after the third block.
  ASSERT_EQ(next([&] { return IFSTREAM_GetIFFrames(&frames, &bytes, &frameCount); }), noError);
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(frameCount, 16);
  ASSERT_EQ(bytes, 16 * static_cast<int>(kFrameBytes));
  for (int i = 0; i < frameCount; ++i) {
    const FrameFooter f = FrameFooter::Read(frames + static_cast<std::size_t>(i) * kFrameBytes);
    // lastTimestamp belongs to the start of the previous block, so frame 0 is 16 frames later and
    // frame 15 is 31 frames later.
    EXPECT_EQ(f.timeStamp, lastTimestamp + (16 + static_cast<std::uint64_t>(i)) * kSamplesPerFrame) << i;
  }
  ASSERT_EQ(IFSTREAM_SetEnable(false), noError);
  // The refusal has to come before samples are copied, as this array holds only four.
  EXPECT_EQ(IFSTREAM_GetIFData(samples, &count, &info), 1212) << "stopped";
}

TEST_F(IFStreamExports, SettingsWhileStreamingAnswer1202AndChangeNothing) {
  ASSERT_EQ(IFSTREAM_SetDiskFileLength(300), noError);
  ASSERT_EQ(IFSTREAM_SetOutputConfiguration(0), noError);
  ASSERT_EQ(IFSTREAM_SetEnable(true), noError);
  bool active = false;
  ASSERT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
  ASSERT_TRUE(active);
  // Snapshots of the naming record are taken while streaming, so the comparison after the refused
  // calls shows that none of them left a trace.
  std::shared_ptr<IFStreamDiskSettings> names = IFStreamDiskSettings::Instance();
  const std::int32_t suffix = names->SuffixMode();
  const std::int32_t count = names->FileCountLimit();
  const std::string base = names->BaseName();
  const std::wstring folder = names->Folder();

  // A braced list is evaluated from left to right, so the calls run in the order written and "row"
  // in a failure counts from 0. Row 14 is a second enable, which is refused like a setting.
  const ReturnStatus answers[] = {
      IFSTREAM_SetDiskFileLength(1000),
      SetStreamADCToDiskMaxTime(1000),
      IFSTREAM_SetOutputConfiguration(1),
      IFSTREAM_SetDiskFileMode(1),
      SetStreamADCToDiskMode(3),
      IFSTREAM_SetDiskFilePath(dir.string().c_str()),
      SetStreamADCToDiskPath(dir.string().c_str()),
      IFSTREAM_SetDiskFilenameBase("other"),
      SetStreamADCToDiskFilenameBase("other"),
      IFSTREAM_SetDiskFilenameSuffix(7),
      SetStreamADCToDiskFilenameSuffix(7),
      IFSTREAM_SetDiskFileCount(3),
      SetStreamADCToDiskMaxFileCount(3),
      RegisterStreamADCStateChangeCallback(&CountStates),
      IFSTREAM_SetEnable(true),
  };
  for (std::size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i], kStreamingActive) << "row " << i;
  EXPECT_EQ(Recorder().GetFileLengthMs(), 300);
  // The time limit follows the file length with 200 ms added: 300 ms gives 500,000 us, and 1000 ms
  // further down gives 1,200,000 us.
  EXPECT_EQ(Recorder().GetTimeLimitUs(), 500000);
  EXPECT_EQ(Recorder().GetOutputConfiguration(), 0);
  EXPECT_EQ(names->SuffixMode(), suffix);
  EXPECT_EQ(names->FileCountLimit(), count);
  EXPECT_EQ(names->BaseName(), base);
  EXPECT_EQ(names->Folder(), folder);

  ASSERT_EQ(IFSTREAM_SetEnable(false), noError);
  ASSERT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
  EXPECT_FALSE(active);
  ASSERT_EQ(IFSTREAM_SetDiskFileLength(1000), noError);
  EXPECT_EQ(Recorder().GetFileLengthMs(), 1000);
  EXPECT_EQ(Recorder().GetTimeLimitUs(), 1200000);
  // The naming record takes the idle settings.
  ASSERT_EQ(IFSTREAM_SetDiskFilenameSuffix(7), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFileCount(3), noError);
  EXPECT_EQ(IFStreamDiskSettings::Instance()->SuffixMode(), 7);
  EXPECT_EQ(IFStreamDiskSettings::Instance()->FileCountLimit(), 3);
  ASSERT_EQ(SetStreamADCToDiskMode(7), noError);
  EXPECT_EQ(Recorder().GetOutputConfiguration(), 3) << "any mode but 1 is the split pair";
  // A refused value still has an effect here: the call answers errorParameter and also moves the
  // configuration from 3 to 0.
  EXPECT_EQ(IFSTREAM_SetOutputConfiguration(5), errorParameter);
  EXPECT_EQ(Recorder().GetOutputConfiguration(), 0) << "an unknown configuration selects the client";
}

TEST_F(IFStreamExports, StopWhileWritingEndsTheRunAndTheCallbackMayChangeASetting) {
  ASSERT_EQ(IFSTREAM_SetOutputConfiguration(1), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilePath(dir.string().c_str()), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilenameBase("vyxb01a-stop"), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilenameSuffix(0), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFileLength(0), noError);  // one file without limit
  ASSERT_EQ(RegisterStreamADCStateChangeCallback(&SetLengthAtEnd), noError);
  ASSERT_EQ(IFSTREAM_SetEnable(true), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  // Stopping earlier could end the run before there was any file to look at. With no length limit
  // set, only the stop can end this run.
  ASSERT_TRUE(Eventually([] { return g_started.load() == 1; }, 60000)) << "the writer took the first block";
  ASSERT_EQ(IFSTREAM_SetEnable(false), noError);
  bool active = true;
  ASSERT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
  EXPECT_FALSE(active) << "the stop waits for the writer";
  EXPECT_EQ(g_ended.load(), 1);
  // The setter would have answered 1202 if the run had still counted as active during its own end
  // callback.
  EXPECT_EQ(g_settingAtEnd.load(), noError) << "the run had ended when the callback set the length";
  EXPECT_EQ(Recorder().GetFileLengthMs(), 20);
  // Suffix mode 0 adds a five-digit number starting at 00000, whereas SUFFIX_NONE in the other
  // tests leaves the base name alone.
  const fs::path path = dir / "vyxb01a-stop-00000.k7f";
  ASSERT_TRUE(fs::exists(path));
  const std::uintmax_t size = fs::file_size(path);
  EXPECT_GT(size, kFrameBytes);
  // After the one-frame header, the size must be a multiple of 32 x 16384 = 524,288 bytes, so the
  // stop did not cut a block short.
  EXPECT_EQ((size - kFrameBytes) % (kWriteBlockFrames * kFrameBytes), 0u) << "whole blocks of frames";
}

// A run that ended by itself is still in its last state callback when the
// client starts the next one: the start waits for that writer, and the
// callback's setter does not wait for the start (they once waited for each
// other for good).
TEST_F(IFStreamExports, AStartWaitsForTheEndedRunsCallbackWhichMayChangeASetting) {
  ASSERT_EQ(IFSTREAM_SetOutputConfiguration(1), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilePath(dir.string().c_str()), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilenameBase("vyxb01a-restart"), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFilenameSuffix(IFStreamDiskSettings::SUFFIX_NONE), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFileLength(10), noError);
  ASSERT_EQ(IFSTREAM_SetDiskFileCount(1), noError);
  ASSERT_EQ(RegisterStreamADCStateChangeCallback(&SetLengthWhileTheNextRunStarts), noError);
  ASSERT_EQ(IFSTREAM_SetEnable(true), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([] { return g_inEndCallback.load(); }, 60000)) << "the run ends by its length";
  // Must come before the enable: the start waits for the callback, and the callback waits for this
  // flag. It stays set, so a later end callback passes straight through.
  g_restartAsked.store(true);
  EXPECT_EQ(IFSTREAM_SetEnable(true), noError);
  EXPECT_EQ(g_settingAtEnd.load(), noError) << "the callback's setter ran before the next run began";
  // The length was 10 when the first run started, so 20 can only come from the callback.
  EXPECT_EQ(Recorder().GetFileLengthMs(), 20);
  EXPECT_EQ(IFSTREAM_SetEnable(false), noError);
}

TEST_F(IFStreamExports, AcquisitionParametersAndNullArguments) {
  double bandwidth = 0.0, rate = 0.0, ifCentre = -1.0;
  ASSERT_EQ(IFSTREAM_GetAcqParameters(&bandwidth, &rate, &ifCentre), noError);
  EXPECT_DOUBLE_EQ(bandwidth, 40e6);
  EXPECT_DOUBLE_EQ(rate, 112e6);
  EXPECT_DOUBLE_EQ(ifCentre, cDataManager::Current()->GetHW()->GetDigitalIFFreq());
  double scale = 0.0;
  ASSERT_EQ(IFSTREAM_GetScalingParameters(&scale, &ifCentre), noError);
  EXPECT_GT(scale, 0.0);

  int16_t samples[4] = {};
  int count = 0, bytes = 0, frameCount = 0;
  uint8_t* frames = nullptr;
  IFStreamDataInfo info{};
  float* f = nullptr;
  // Nothing is streaming here, yet the data getters answer errorParameter and not 1212, so the
  // pointer check comes before the streaming check.
  const ReturnStatus refused[] = {
      IFSTREAM_SetDiskFilePath(nullptr),
      SetStreamADCToDiskPath(nullptr),
      IFSTREAM_SetDiskFilenameBase(nullptr),
      SetStreamADCToDiskFilenameBase(nullptr),
      IFSTREAM_GetActiveStatus(nullptr),
      GetStreamADCToDiskActive(nullptr),
      IFSTREAM_GetIFData(nullptr, &count, &info),
      IFSTREAM_GetIFData(samples, nullptr, &info),
      IFSTREAM_GetIFData(samples, &count, nullptr),
      IFSTREAM_GetIFFrames(nullptr, &bytes, &frameCount),
      IFSTREAM_GetIFFrames(&frames, nullptr, &frameCount),
      IFSTREAM_GetAcqParameters(nullptr, &rate, &ifCentre),
      IFSTREAM_GetScalingParameters(&scale, nullptr),
      IFSTREAM_GetEQParameters(nullptr, &f, &f, &f),
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i], errorParameter) << "row " << i;
}

// Uses its own suite name, as GoogleTest does not allow TEST and TEST_F in one suite. The recorder
// is checked to be present first, so 3105 cannot come from an empty slot. Disabling still
// succeeds.
TEST(IFStreamExportsSimulated, EnableWithoutAnInstrumentAnswers3105) {
  ManagerTestBench bench;
  bench.factory->realFileConsumer = true;
  ASSERT_EQ(SetSimMode(), noError);
  ASSERT_NE(cDataManager::Current()->GetFileConsumer(), nullptr);
  EXPECT_EQ(IFSTREAM_SetEnable(true), 3105);
  EXPECT_EQ(SetStreamADCToDiskEnabled(true), 3105);
  bool active = true;
  ASSERT_EQ(IFSTREAM_GetActiveStatus(&active), noError);
  EXPECT_FALSE(active);
  EXPECT_EQ(IFSTREAM_SetEnable(false), noError);
}

// The bench is built but DEVICE_Connect is not called. The arguments are valid ones, so the answer
// can only be about the connection.
TEST(IFStreamExportsUnconnected, FunctionsAnswerNotConnected) {
  ManagerTestBench bench;
  bool active = false;
  int count = 0;
  double value = 0.0;
  const ReturnStatus answers[] = {
      IFSTREAM_SetEnable(true),
      IFSTREAM_GetActiveStatus(&active),
      IFSTREAM_SetOutputConfiguration(1),
      IFSTREAM_SetDiskFilePath("x"),
      IFSTREAM_SetDiskFileLength(1000),
      IFSTREAM_SetDiskFileCount(1),
      IFSTREAM_GetIFDataBufferSize(&count, &count),
      IFSTREAM_GetAcqParameters(&value, &value, &value),
  };
  for (std::size_t i = 0; i < std::size(answers); ++i) EXPECT_EQ(answers[i], errorNotConnected) << "row " << i;
}

}  // namespace
}  // namespace VYX_API::test
