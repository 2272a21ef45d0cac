// The IQSTREAM_ functions end to end: the device manager with the real IQ
// block and IQ streaming consumers in their slots, connected to the emulated
// instrument (bus on real time) whose RF input carries a tone 1 MHz above
// the centre.  A stream to the client at 40 MHz delivers blocks with the tone
// at +1 MHz at the level the emulator's amplitude and the path gain give,
// without a gap, and the stop ends it; a stream to a ".siq" file holds the
// samples its length asks for; a disconnect while streaming to a file stops
// the workers and closes the file; the client output limit, the statistics
// and the equaliser rows; the setters' edges as one table; the wait and the
// text and pointer checks.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/StrongestBin.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/tests/ScratchFolder.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using vyx::test::ReadText;

constexpr double kStreamCentreHz = 1.5e9;
constexpr std::uint32_t kHeaderBytes = 1024;  // ".siq"

std::string HeaderLine(const std::string& header, const std::string& key) {
  const std::size_t at = header.find(key);
  if (at == std::string::npos) return {};
  return header.substr(at, header.find("\r\n", at) - at);
}

// What the file writer told its callback, from whichever thread it runs on.
std::atomic<int> g_writerStarts{0};
std::atomic<int> g_writerEnds{0};
void RecordWriterState(bool writing) { (writing ? g_writerStarts : g_writerEnds).fetch_add(1); }

// |X(f)| / n of the samples at frequency f (Hz) and sample rate.
double Amplitude(const std::vector<float>& iq, int n, double f, double rate) {
  std::complex<double> sum = 0.0;
  for (int k = 0; k < n; ++k) {
    sum += std::complex<double>(iq[2 * k], iq[2 * k + 1]) * std::polar(1.0, -2.0 * M_PI * f * k / rate);
  }
  return std::abs(sum) / n;
}

class IQStreamExports : public ::testing::Test {
 protected:
  IQStreamExports() : bench("bexel:B0000001,tone=1501000000:8000", std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
    bench.factory->realIQStreamConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(kStreamCentreHz), noError);
  }
  void TearDown() override {
    IQSTREAM_SetInputBufferTimeLength(-1);
    IQSTREAM_SetOutputBufferTimeLength(-1);
  }
  IQStreamConsumer& Stream() { return *cDataManager::Current()->GetIQStreamConsumer(); }
  // A folder of the test's own for stream files, removed at the end.
  fs::path TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vyx-iqs-export-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    return folder;
  }
  ~IQStreamExports() override {
    if (!folder.empty()) fs::remove_all(folder);
  }

  ManagerTestBench bench;
  fs::path folder;
};

TEST_F(IQStreamExports, ClientStreamAt40MHzCarriesTheToneUntilTheStop) {
  // A path gain normalisation of +6 dB: the samples carry it.
  bench.factory->calibration->constants.pathGainNormDb = kPathGainNormDb;
  cDataManager::Current()->GetSampleGainScalingFactor(true);
  // A real tone of A counts is a complex one of A / 32767 full scale times
  // the path gain, in volts.
  const double expectedAmplitude = kToneCounts / 32767.0 * DSPL::UnitConversion::dB2VoltageRatio(kPathGainNormDb);
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  double bw = 0.0, rate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(&bw, &rate), noError);
  EXPECT_GE(bw, 40e6);
  EXPECT_DOUBLE_EQ(rate, 56e6);
  int blockSize = 0;
  ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
  ASSERT_GT(blockSize, 5600);

  ASSERT_EQ(IQSTREAM_Start(), noError);
  bool enabled = false;
  ASSERT_EQ(IQSTREAM_GetEnable(&enabled), noError);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(DEVICE_Run(), noError);

  // Three blocks read back to back; looked at once the stream has stopped,
  // so that the analysis does not hold up the reads.
  std::vector<std::vector<float>> blocks(3, std::vector<float>(2 * static_cast<std::size_t>(blockSize)));
  std::vector<::IQStreamIQInfo> infos(blocks.size());
  for (std::size_t block = 0; block < blocks.size(); ++block) {
    bool ready = false;
    ASSERT_EQ(IQSTREAM_WaitForIQDataReady(10000, &ready), noError);
    ASSERT_TRUE(ready);
    int n = 0;
    ASSERT_EQ(IQSTREAM_GetIQData(blocks[block].data(), &n, &infos[block]), noError);
    ASSERT_GE(n, 5600);
  }
  EXPECT_EQ(Stream().GetDiscontinuityCount(), 0) << "no gap in the stream";

  ASSERT_EQ(IQSTREAM_Stop(), noError);
  ASSERT_EQ(IQSTREAM_GetEnabled(&enabled), noError);
  EXPECT_FALSE(enabled);
  bool ready = true;
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, &ready), 1304);
  EXPECT_FALSE(ready);

  for (std::size_t block = 0; block < blocks.size(); ++block) {
    const std::vector<float>& iq = blocks[block];
    const ::IQStreamIQInfo& info = infos[block];
    EXPECT_GT(info.timestamp, 0u);
    EXPECT_GT(info.scaleFactor, 0.0);
    // Bins of 10 kHz over 5,600 samples: the tone's bin against its mirror and a quiet one.
    const double tone = Amplitude(iq, 5600, 1e6, rate);
    EXPECT_GT(tone, 100.0 * Amplitude(iq, 5600, -1e6, rate)) << "block " << block;
    EXPECT_GT(tone, 100.0 * Amplitude(iq, 5600, 7e6, rate)) << "block " << block;
    std::vector<::Cplx32> record(kToneRecord);
    for (int k = 0; k < kToneRecord; ++k) record[k] = {iq[2 * k], iq[2 * k + 1]};
    const StrongestBin peak = FindStrongestBin(record);
    EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), kToneOffsetHz, 0.5 * rate / kToneRecord) << "block " << block;
    EXPECT_NEAR(20.0 * std::log10(peak.amplitude / expectedAmplitude), 0.0, 0.1) << "block " << block;
    EXPECT_EQ(info.acqStatus & (kGapBits | kGapBits << 16), 0u) << "block " << block << " status " << info.acqStatus;
  }
}

TEST_F(IQStreamExports, SiqFileHoldsTheSamplesItsLengthAsksFor) {
  const fs::path base = TempFolder() / "tone";
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(2, 2), noError);  // ".siq", int16
  ASSERT_EQ(IQSTREAM_SetDiskFilenameBaseW(base.wstring().c_str()), noError);
  ASSERT_EQ(IQSTREAM_SetDiskFilenameSuffix(-2), noError);
  constexpr int kLengthMs = 50;
  ASSERT_EQ(IQSTREAM_SetDiskFileLength(kLengthMs), noError);
  double rate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(nullptr, &rate), noError);
  const std::uint64_t expected = static_cast<std::uint64_t>(std::llround(kLengthMs * 1e-3 * rate));

  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  bool complete = false, writing = false;
  ASSERT_TRUE(Eventually([&] {
    IQSTREAM_GetDiskFileWriteStatus(&complete, &writing);
    return complete;
  }));
  EXPECT_TRUE(writing);
  ASSERT_TRUE(Eventually([] {
    bool enabled = true;
    return IQSTREAM_GetEnable(&enabled) == noError && !enabled;
  })) << "the full file ends the stream";
  ASSERT_EQ(DEVICE_Stop(), noError);
  ASSERT_EQ(IQSTREAM_Stop(), noError);

  ::IQStreamFileInfo info{};
  ASSERT_EQ(IQSTREAM_GetFileInfo(&info), noError);
  EXPECT_EQ(info.numberSamples, expected);
  EXPECT_GT(info.sample0Timestamp, 0u);
  // The last block written has no gap (the sticky half also remembers the
  // start of the run, where a loaded machine may have dropped frames).
  EXPECT_EQ(info.acqStatus & kGapBits, 0u) << info.acqStatus;
  ASSERT_NE(info.filenames, nullptr);
  EXPECT_EQ(fs::path(info.filenames[0]), fs::path(base.wstring() + L".siq"));

  const std::string file = ReadText(base.string() + ".siq");
  ASSERT_EQ(file.size(), kHeaderBytes + expected * 4) << "1,024 header bytes, then 16-bit I/Q pairs";
  const std::string header = file.substr(0, kHeaderBytes);
  EXPECT_EQ(HeaderLine(header, "NumberSamples:"), "NumberSamples:" + std::to_string(expected));
}

TEST_F(IQStreamExports, DisconnectWhileStreamingToAFileStopsTheWorkersAndClosesIt) {
  const fs::path base = TempFolder() / "cut";
  g_writerStarts = 0;
  g_writerEnds = 0;
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(2, 2), noError);
  ASSERT_EQ(IQSTREAM_SetDiskFilenameBaseW(base.wstring().c_str()), noError);
  ASSERT_EQ(IQSTREAM_SetDiskFilenameSuffix(-2), noError);
  ASSERT_EQ(IQSTREAM_SetDiskFileLength(0), noError);  // no end of its own
  ASSERT_EQ(IQSTREAM_SetDiskFileWriteStatusCallback(RecordWriterState), noError);
  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([] {
    ::IQStreamFileInfo info{};
    return IQSTREAM_GetFileInfo(&info) == noError && info.numberSamples > 0;
  }));
  EXPECT_EQ(g_writerStarts.load(), 1);
  EXPECT_EQ(g_writerEnds.load(), 0);

  ASSERT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(g_writerEnds.load(), 1) << "the writer ended before the disconnect returned";
  bool enabled = true;
  EXPECT_EQ(IQSTREAM_GetEnable(&enabled), 101);
  // The header was rewritten with what the writer wrote before it was joined.
  const std::string file = ReadText(base.string() + ".siq");
  ASSERT_GT(file.size(), kHeaderBytes);
  const std::uint64_t samples = (file.size() - kHeaderBytes) / 4;
  EXPECT_EQ((file.size() - kHeaderBytes) % 4, 0u);
  EXPECT_EQ(HeaderLine(file.substr(0, kHeaderBytes), "NumberSamples:"), "NumberSamples:" + std::to_string(samples));
}

TEST_F(IQStreamExports, ClientOutputSamplesEndTheStreamAfterTheBlockThatReachesThem) {
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 2), noError);
  EXPECT_EQ(IQSTREAM_SetClientOutputSamples(nullptr), 302);
  const std::uint64_t limit = 100000;
  ASSERT_EQ(IQSTREAM_SetClientOutputSamples(&limit), noError);
  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([] {
    bool enabled = true;
    return IQSTREAM_GetEnable(&enabled) == noError && !enabled;
  })) << "the stream stops itself";
  ASSERT_EQ(DEVICE_Stop(), noError);

  const std::int64_t block = Stream().GetOutputBlockSize();
  ASSERT_GT(block, 0);
  int blockSize = 0;
  ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
  std::vector<std::int16_t> iq(2 * static_cast<std::size_t>(blockSize));
  std::int64_t delivered = 0;
  for (int n = 1; n > 0;) {
    ASSERT_EQ(IQSTREAM_GetIQData(iq.data(), &n, nullptr), noError);
    delivered += n;
  }
  EXPECT_EQ(delivered, (static_cast<std::int64_t>(limit) + block - 1) / block * block)
      << "whole output blocks up to the one that reached the limit";

  // A length replaces the count; a positive one holds for one start.
  ASSERT_EQ(IQSTREAM_SetClientOutputLength(20), noError);
  EXPECT_EQ(Stream().GetClientOutputSamples(), 0u);
  EXPECT_DOUBLE_EQ(Stream().GetClientOutputLength(), 20.0);
  ASSERT_EQ(IQSTREAM_SetClientOutputLength(0), noError);
}

TEST_F(IQStreamExports, StatisticsOfTheRunAndTheEqualiserArguments) {
  ::IQStreamAcqInfo stats{};
  EXPECT_EQ(IQSTREAM_GetAcqInfo(1, nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetAcqInfo(0, &stats), 302) << "only the processing statistics";
  EXPECT_EQ(IQSTREAM_GetAcqInfo(2, &stats), 302);

  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  ASSERT_EQ(IQSTREAM_SetEnableEQ(false), noError);
  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  bool ready = false;
  ASSERT_EQ(IQSTREAM_WaitForIQDataReady(10000, &ready), noError);
  ASSERT_TRUE(ready);
  ASSERT_EQ(IQSTREAM_GetAcqInfo(1, &stats), noError);
  ASSERT_EQ(IQSTREAM_Stop(), noError);
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_GT(stats.outputWriteTries, 0) << "blocks reached the output";
  EXPECT_EQ(stats.outputWriteFailures, 0);
  EXPECT_GT(stats.maximumLoad[0], 0.0) << "the first stage was timed";
  EXPECT_GE(stats.maximumLoad[0], stats.averageLoad[0]);
  EXPECT_GT(stats.outputFillMax, 0.0);

  std::vector<::Cplx32> pulse(4, ::Cplx32{1.0f, 0.0f});
  EXPECT_EQ(IQSTREAM_ApplyEQ_ExternalData(4, nullptr, 0, nullptr), 302);
  EXPECT_EQ(IQSTREAM_ApplyEQ_ExternalData(-1, pulse.data(), 0, nullptr), 302);
  EXPECT_EQ(IQSTREAM_ApplyEQ_ExternalData(0, nullptr, 0, nullptr), noError) << "nothing to equalise";
}

TEST_F(IQStreamExports, SettingsChangedWhileStreamingLeaveTheRunAlone) {
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  // 0.3 s: the run ends itself (its stop runs on the stopper) before the
  // output ring, which the test leaves to fill, is full.
  const std::uint64_t limit = 16800000;
  ASSERT_EQ(IQSTREAM_SetClientOutputSamples(&limit), noError);
  int blockSize = 0;
  ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
  ASSERT_EQ(IQSTREAM_Start(), noError);
  ASSERT_EQ(DEVICE_Run(), noError);

  std::vector<float> iq(2 * static_cast<std::size_t>(blockSize));
  int lastRound = -1;  // the run may end itself after any round
  for (int round = 0; round < 4; ++round) {
    // Every setting the workers, the file writer or the stop read, changed
    // from the client's thread while they run.
    lastRound = round;
    ASSERT_EQ(IQSTREAM_SetEnableEQ(round % 2 == 0), noError);
    ASSERT_EQ(IQSTREAM_SetAcqBandwidth(round % 2 == 0 ? 5e6 : 10e6), noError);
    ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, round % 2 == 0 ? 2 : 0), noError);
    ASSERT_EQ(IQSTREAM_SetDiskFileLength(100 + round), noError);
    ASSERT_EQ(IQSTREAM_SetDiskFilenameSuffix(round), noError);
    ASSERT_EQ(IQSTREAM_SetIQDataBufferSize(blockSize), noError);
    Stream().SetTriggerMode(false);
    Stream().SetReferenceLevel(-10.0 * round);
    ::IQStreamAcqInfo stats{};
    ASSERT_EQ(IQSTREAM_GetAcqInfo(1, &stats), noError);
    bool before = false, after = false;
    double rate = 0.0;
    ASSERT_EQ(IQSTREAM_GetEnable(&before), noError);
    ASSERT_EQ(IQSTREAM_GetAcqParameters(nullptr, &rate), noError);
    ASSERT_EQ(IQSTREAM_GetEnable(&after), noError);
    if (before && after) {
      EXPECT_EQ(rate, 56e6) << "the running set-up";
    }

    bool ready = false;
    const ReturnStatus waited = IQSTREAM_WaitForIQDataReady(10000, &ready);
    if (waited == 1304) break;  // the limit was reached
    ASSERT_EQ(waited, noError);
    ASSERT_TRUE(ready);
    int n = 0;
    ASSERT_EQ(IQSTREAM_GetIQData(iq.data(), &n, nullptr), noError);
    ASSERT_EQ(n, blockSize);
    std::vector<::Cplx32> record(kToneRecord);
    for (int k = 0; k < kToneRecord; ++k) record[k] = {iq[2 * k], iq[2 * k + 1]};
    EXPECT_NEAR(FindStrongestBin(record).OffsetHz(kToneRecord, 56e6), kToneOffsetHz, 0.5 * 56e6 / kToneRecord)
        << "float samples at 56 MS/s, round " << round;
  }
  ASSERT_TRUE(Eventually([] {
    bool enabled = true;
    return IQSTREAM_GetEnable(&enabled) == noError && !enabled;
  })) << "the stream stops itself";
  ASSERT_EQ(DEVICE_Stop(), noError);

  // The next start takes what was asked for last.
  ASSERT_EQ(IQSTREAM_Start(), noError);
  double bw = 0.0, rate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(&bw, &rate), noError);
  const bool evenLast = lastRound % 2 == 0;
  EXPECT_EQ(rate, evenLast ? 7e6 : 14e6) << (evenLast ? "5 MHz" : "10 MHz") << ", asked for in round " << lastRound;
  EXPECT_EQ(Stream().IsFloatSamples(), !evenLast) << "int16 was asked for in the even rounds";
  ASSERT_EQ(IQSTREAM_Stop(), noError);
}

TEST_F(IQStreamExports, SettersHoldTheirRanges) {
  struct Case {
    const char* what;
    ReturnStatus (*set)(double);
    ReturnStatus (*get)(double*);  // null: the stream's requested bandwidth
    double value;
    double applied;
    ReturnStatus status;
  };
  const Case cases[] = {
      {"bandwidth below the minimum", IQSTREAM_SetAcqBandwidth, nullptr, 1.0, IQStreamConsumer::kMinBandwidthHz, 0},
      {"bandwidth above the maximum", IQSTREAM_SetAcqBandwidth, nullptr, 50e6, 40e6, 1303},
      {"input time negative", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, -1.0, 0.25, 0},
      {"input time short", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 0.05, 0.1, 302},
      {"input time long", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 20.0, 10.0, 302},
      {"input time inside", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 2.0, 2.0, 0},
      {"output time negative", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, -1.0, 0.5, 0},
      {"output time short", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, 0.05, 0.1, 302},
      {"output time long", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, 20.0, 10.0, 302},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(c.value), c.status) << c.what;
    double applied = -1.0;
    if (c.get != nullptr) {
      ASSERT_EQ(c.get(&applied), noError) << c.what;
    } else {
      applied = Stream().GetRequestedBandwidth();
    }
    EXPECT_DOUBLE_EQ(applied, c.applied) << c.what;
  }
  double bw = 0.0;
  ASSERT_EQ(IQSTREAM_GetMaxAcqBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, 40e6);
  ASSERT_EQ(IQSTREAM_GetMinAcqBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, IQStreamConsumer::kMinBandwidthHz);
}

TEST_F(IQStreamExports, WaitWithoutStreamingAndNullArgumentsAreRefused) {
  bool ready = true;
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, &ready), 1304);
  EXPECT_FALSE(ready);
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetEnable(nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetMaxAcqBandwidth(nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetFileInfo(nullptr), 302);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase(nullptr), 302);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBaseW(nullptr), 302);
  int n = 0;
  EXPECT_EQ(IQSTREAM_GetIQData(nullptr, &n, nullptr), 302);
  // A narrow name longer than the conversion buffer is cut, not overrun.
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase(std::string(2000, 'a').c_str()), noError);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase("run"), noError);
}

TEST(IQStreamExportsUnconnected, SettingsNeedingTheConsumerAnswerNotConnected) {
  ManagerTestBench bench;
  bool enabled = true;
  EXPECT_EQ(IQSTREAM_GetEnable(&enabled), 101);
  EXPECT_EQ(IQSTREAM_Start(), 101);
  EXPECT_EQ(IQSTREAM_ClearAcqStatus(), 101);
  ::IQStreamAcqInfo stats{};
  EXPECT_EQ(IQSTREAM_GetAcqInfo(1, &stats), 101) << "no manager, no stream";
  const std::uint64_t samples = 10;
  EXPECT_EQ(IQSTREAM_SetClientOutputSamples(&samples), 101);
  double seconds = 0.0;
  EXPECT_EQ(IQSTREAM_GetInputBufferTimeLength(&seconds), noError) << "no connection needed";
  EXPECT_DOUBLE_EQ(seconds, 0.25);
}

}  // namespace
}  // namespace VYX_API::test
