// Diagnostics of IQ streaming: the processing statistics handed to the
// client, the stop summary in the log and the status file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "IQStreamTestBench.h"
#include "api/manager/RefTime.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "platform/os/tests/ScratchFolder.h"
#include "sigcore/infra/TargetLib.h"

namespace vyx_test {
namespace {

using VYX_API::ConsumerSharedState;
using VYX_API::IQStreamAcqStats;
using VYX_API::IQStreamStageStats;

// One block of 65,536 samples at 112 MS/s lasts about 585.143 us. The loads expected below are
// percentages of this time.
constexpr double kBlockPeriodUs = 65536.0 / 112e6 * 1e6;

// A file that is missing or cannot be opened reads as an empty string, not as an error, so a
// comparison with non-empty text fails if nothing was written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The string ends at the first NUL in the buffer, so the unused rest of the block is not part of
// the returned text.
std::string ProcessLog() {
  std::vector<char> buf(VYX_API::LogBlock::kBlockSize);
  VYX_API::GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
  return std::string(buf.data());
}

// Runs the test in a folder of its own that is also the engineering folder,
// so that neither status file exists until the test makes one.
struct IQStreamStatusFile : ::testing::Test {
  void SetUp() override {
    // getcwd returns the buffer itself on success and null on failure. The folder and the variable
    // are saved before either is changed, because TearDown restores from these copies.
    ASSERT_EQ(::getcwd(m_cwd, sizeof m_cwd), m_cwd);
    const char* eng = std::getenv("VYX_ENGINEERING_DIR");
    m_engineering = eng != nullptr ? eng : "";
    ASSERT_EQ(::chdir(m_work.Path().c_str()), 0);
    std::filesystem::create_directory(m_work.Path() / "eng");
    ::chmod((m_work.Path() / "eng").c_str(), 0700);
    ::setenv("VYX_ENGINEERING_DIR", (m_work.Path() / "eng").c_str(), 1);
  }
  void TearDown() override {
    // Leaves the scratch folder before m_work is destroyed, since the working folder belongs to
    // the whole process and later tests would inherit it.
    EXPECT_EQ(::chdir(m_cwd), 0);
    // An empty m_engineering stands for a variable that was not set, so one that was set to an
    // empty value also ends up unset.
    if (m_engineering.empty()) ::unsetenv("VYX_ENGINEERING_DIR");
    else ::setenv("VYX_ENGINEERING_DIR", m_engineering.c_str(), 1);
  }
  std::string Here(const char* name) { return m_work.File(name); }
  std::string Engineering(const char* name) { return (m_work.Path() / "eng" / name).string(); }

  vyx::test::ScratchFolder m_work;
  char m_cwd[4096] = {};
  std::string m_engineering;
};

// The record exists before Begin and reads as zero throughout. Of the arguments tried, only 1
// yields a record; 0 and 2 give null.
TEST(IQStreamDiagnostics, NothingBeforeAnyStart) {
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  const IQStreamAcqStats* stats = c.GetAcqInfo(1);
  ASSERT_NE(stats, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stats->averageLoad[i], 0.0);
    EXPECT_EQ(stats->maximumLoad[i], 0.0);
  }
  EXPECT_EQ(stats->inputFillMax, 0.0);
  EXPECT_EQ(stats->outputFillMax, 0.0);
  EXPECT_EQ(stats->outputWriteTries, 0);
  EXPECT_EQ(stats->outputWriteFailures, 0);
  EXPECT_EQ(stats->overrangeFileBlocks, 0);
  EXPECT_EQ(c.GetAcqInfo(0), nullptr);
  EXPECT_EQ(c.GetAcqInfo(2), nullptr);
  EXPECT_EQ(c.GetAcqInfo(1), stats);  // the same record every time
}

TEST(IQStreamDiagnostics, LoadsAndFillsInPercent) {
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  c.SetAcqBandwidth(40e6);  // D = 2: the cascades never run
  ASSERT_TRUE(c.Begin(0.1, 0.1));
  IQStreamStageStats& st = c.Stages();
  // Two entries for one stage make average and maximum differ: (100 + 300) / 2 = 200 us is about
  // 34.2 % of the block period, 300 us about 51.3 %.
  st.Add(IQStreamStageStats::kStage1, 100.0);
  st.Add(IQStreamStageStats::kStage1, 300.0);
  st.Add(IQStreamStageStats::kMix2Eq, 58.0);
  c.SetIntakeStatistics(2, {}, {0, 0}, 2799616);  // a quarter of 11,198,464
  // The output capacity follows the decimation: 5,570,560 at D = 2, against 696,320 at D = 16 in
  // the golden file below. Half of it must read as 50 %.
  c.SetOutputStatistics(5570560 / 2, 12, 3, 4);
  const IQStreamAcqStats* stats = c.GetAcqInfo(1);
  ASSERT_NE(stats, nullptr);
  EXPECT_DOUBLE_EQ(stats->averageLoad[0], 200.0 / kBlockPeriodUs * 100.0);
  EXPECT_DOUBLE_EQ(stats->maximumLoad[0], 300.0 / kBlockPeriodUs * 100.0);
  // Loads 1 and 2 belong to the two second-stage rails, which got no entries. A stage with a count
  // of zero must give 0 and not a division by zero.
  EXPECT_EQ(stats->averageLoad[1], 0.0);
  EXPECT_EQ(stats->averageLoad[2], 0.0);
  EXPECT_EQ(stats->maximumLoad[1], 0.0);
  // Index 3 is the mixer and equaliser stage; its single entry of 58 us is about 9.9 %.
  EXPECT_DOUBLE_EQ(stats->averageLoad[3], 58.0 / kBlockPeriodUs * 100.0);
  EXPECT_DOUBLE_EQ(stats->inputFillMax, 25.0);
  EXPECT_DOUBLE_EQ(stats->outputFillMax, 50.0);
  EXPECT_EQ(stats->outputWriteTries, 12);
  EXPECT_EQ(stats->outputWriteFailures, 3);
  EXPECT_EQ(stats->overrangeFileBlocks, 4);
  // A new start clears the stage entries.
  ASSERT_TRUE(c.Begin(0.1, 0.1));
  EXPECT_EQ(c.GetAcqInfo(1)->averageLoad[0], 0.0);
  EXPECT_EQ(c.GetStageStats().AvailableTimeS(), c.GetBlockPeriod());
}

TEST(IQStreamDiagnostics, StageTimesInWholeMicroseconds) {
  // The arguments are nanoseconds and the result is cut, not rounded: 1,999 ns gives 1 us and 999
  // ns gives 0. An end before the start gives 0 instead of a negative time.
  EXPECT_EQ(IQStreamStageStats::ElapsedUs(1000, 2999), 1.0);
  EXPECT_EQ(IQStreamStageStats::ElapsedUs(1000, 1999), 0.0);
  EXPECT_EQ(IQStreamStageStats::ElapsedUs(5000, 4000), 0.0);
  IQStreamStageStats st;
  st.Reset(0.001);
  st.Add(IQStreamStageStats::kFileOut, 10.0);
  st.Add(IQStreamStageStats::kFileOut, 30.0);
  st.Add(IQStreamStageStats::kFileOut, 20.0);
  EXPECT_EQ(st.Count(IQStreamStageStats::kFileOut), 3);
  EXPECT_EQ(st.SumUs(IQStreamStageStats::kFileOut), 60.0);
  EXPECT_EQ(st.MaxUs(IQStreamStageStats::kFileOut), 30.0);
  // The period is passed in seconds: 60 us over 3 entries is 20 us, or 2 % of 1,000 us. The
  // largest entry, 30 us, gives 3 %.
  EXPECT_DOUBLE_EQ(st.AverageLoad(IQStreamStageStats::kFileOut, 0.001), 2.0);
  EXPECT_DOUBLE_EQ(st.MaximumLoad(IQStreamStageStats::kFileOut, 0.001), 3.0);
}

// A reference point set 12 s (process clock) before the stop.
struct Reference {
  // The clock is faked so that the status text is repeatable: the system time is fixed and
  // sleeping returns at once. The process clock reads processMs through the captured this pointer,
  // so a Reference must stay where it was constructed.
  Reference() {
    VYX_API::RefTimeClock clock;
    clock.systemTime = [](std::int64_t* s, std::uint32_t* ns) {
      *s = 1700000000;
      *ns = 0;
    };
    clock.processMs = [this] { return processMs; };
    clock.sleepNs = [](std::uint64_t) {};
    ref = std::make_unique<VYX_API::RefTime>(clock);
    processMs = 1500;
    // Ties 1700000000.25 s to time stamp 123456789 at process time 1,500 ms. Moving the clock to
    // 13,700 ms makes 12.2 s, which the golden file shows as 12.000 sec, without the fraction.
    ref->Set(1700000000, 250000000, 123456789, VYX_API::RefTime::SOURCE_USER);
    processMs = 13700;
  }
  std::uint64_t processMs = 0;
  std::unique_ptr<VYX_API::RefTime> ref;
};

// A consumer at D = 16 with statistics as a run would have left them.
void InjectRun(IQStreamProbe& c, VYX_API::RefTime* ref = nullptr) {
  // The settings come before Begin, which works from them, and the statistics after it, because
  // Begin clears the stage entries. A failed ASSERT in this helper leaves only the helper; the
  // calling test goes on.
  c.SetReferenceTime(ref);
  c.SetReferenceLevel(-10.0);
  c.SetCenterFrequency(2400000000.0);
  c.SetAcqBandwidth(5e6);
  c.SetTriggerMode(true);
  VYX_API::IQStreamStatusContext ctx;
  ctx.nomenclature = "VYXB03A";
  ctx.serialNumber = "B021234";
  ctx.apiVersion = "3.23.0022.0";
  ctx.firmwareVersion = "1.7";
  ctx.fpgaVersion = "2.3";
  ctx.hardwareVersion = "9";
  c.SetStatusContext(ctx);
  ASSERT_TRUE(c.Begin(0.1, 0.1));
  IQStreamStageStats& st = c.Stages();
  st.Add(IQStreamStageStats::kStage1, 100.0);
  st.Add(IQStreamStageStats::kStage1, 200.0);
  st.Add(IQStreamStageStats::kStage2I, 50.0);
  st.Add(IQStreamStageStats::kStage2Q, 60.0);
  st.Add(IQStreamStageStats::kMix2Eq, 20.0);
  // 4 blocks: fills of 0.5 %, 2 %, 1 % (not above) and 40 % of 11,198,464.
  c.SetIntakeStatistics(4, {1, 3}, {55992, 223969, 111984, 4479385}, 4479385);
  // The counters agree with each other: 33 processed and 2 dropped frames make 35, the last frame
  // id.
  c.SetFrameCounters(33, 2, 35);
  c.SetOutputStatistics(8192, 4, 1, 0);
  VYX_API::IQStreamIQInfo info{};
  info.timestamp = 987654321;
  info.triggerCount = 2;
  info.scaleFactor = 1.0;
  info.acquisitionStatus = 0x00020002;
  c.SetClientInfo(info);
  c.End();
}

// Compares the whole file byte for byte, so any change of wording, spacing or precision in the
// dump needs the same change here. The time zone is set to UTC so that the LCL line shows the same
// time as the UTC line on any machine.
TEST_F(IQStreamStatusFile, GoldenStatusFile) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  Reference reference;
  InjectRun(c, reference.ref.get());
  // Only the engineering folder's file exists; its old text is replaced.
  { std::ofstream(Engineering("iqsstatus.txt")) << "old text that is longer than nothing\n"; }
  c.WriteStatusDump();
  // Several values follow from D = 16: the output rate 112 / 16 = 7 MHz, the output size 65536 /
  // 16 = 4096 and the delay 3 + 7*2 + 11*4 + 19*8 = 213. The Total column adds the stages, so the
  // average is 280 us of 585.143 us, or 47.852 %. The fill table lists only blocks above 1 %,
  // numbered from 0.
  const std::string expected =
      std::string(DSPL::TargetLib::GetCpuAndLibInfo()) +
      "-----------------\n"
      "Device: Nom:VYXB03A  SN:B021234  API:3.23.0022.0  FW:1.7  FPGA:2.3  HW:9\n"
      "-----------------\n"
      "RL:-10.00  CF:2400.000000  CFAtIf:28.000000  BWreq:5.000000  Fsin:112.000000\n"
      "BWact:5.000000  Dec:16  Fsiq:7.000000  PathGain:1.000e+00=0.000  Trigger:ON\n"
      "Output:CLIENT  Datatype:FLOAT32  Client:  OutputMin/MaxSize:131072/131072\n"
      "Mix1: L=0, Freq=0.000 Hz  Mix2: L=0, Freq=0.000 Hz  Ffin=0.000 Hz\n"
      "EQ:ENABLED  Len:0  Delay:0.000  Trim: Len:0 Start:0 End:0\n"
      "TotalDelay:213.000 (IF samples)\n"
      "RefTime(UTC): 1700000000->2023-11-14/22:13:20.250000000   TS:123456789  TSRate:112000000  "
      "TimeSinceRefSet:12.000 sec\n"
      "RefTime(LCL): 1700000000->2023-11-14/22:13:20.250000000   TS:123456789  TSRate:112000000  "
      "TimeSinceRefSet:12.000 sec\n"
      "AcqInfo:  Load(Avg/Max):  0:[25.6/34.2]  1:[8.5/8.5]  2:[10.3/10.3]  3:[3.4/3.4]  \n"
      "AcqInfo:  InFifoMax:40.0  OutFifoMax:1.2  OutFifoWrTry/Fail:4/1  OvrRngBlkCnt:0\n"
      "ClientInfo:  Timestamp:987654321  TrigCnt:2  TrigIdx:XXX  ScaleFactor:1.000000e+00  AcqStatus:0x00020002\n"
      "IQProc:       InSize:65536   InFrms:8  OutSize:4096\n"
      "InputFrms:    Processed:33  Dropped:2  LastFID:35\n"
      "ProcBlks:     Nblk:4  Ndiscon:2  (1,3,)\n"
      "Processing        :     Stage1     Stage2I     Stage2Q     Mix2&EQ     FileOut       Total\n"
      "ProcExecCnt       :          2           1           1           1           0  \n"
      "ProcAvailAvg (us) :    585.143     585.143     585.143     585.143     585.143  \n"
      "ProcExecAvg (us)  :    150.000      50.000      60.000      20.000       0.000  \n"
      "ProcExecMax (us)  :    200.000      50.000      60.000      20.000       0.000  \n"
      "ProcExecAvg (%)   :     25.635       8.545      10.254       3.418       0.000      47.852  \n"
      "ProcExecMax (%)   :     34.180       8.545      10.254       3.418       0.000      56.396  \n"
      "InFIFOMaxLvl  :  4479385 / 11198464 -> 40.000%  (1367)\n"
      "OutFIFOMaxLvl :  8192 / 696320 -> 1.176%  (170)  WrTry:4 WrFail:1\n"
      "Input FIFO Fill Level:\n"
      "    1:      223969      2.00%\n"
      "    3:     4479385     40.00%\n";
  EXPECT_EQ(ReadFile(Engineering("iqsstatus.txt")), expected);
  // Finding a file leaves the switch on, so later stops write their status too.
  EXPECT_TRUE(VYX_API::IQStreamConsumer::StatusFileEnabled());
}

// Both files exist here, and an empty one in the current folder is enough to be chosen: its
// presence counts, not its content. Only one file is written per dump.
TEST_F(IQStreamStatusFile, TheCurrentFolderComesFirst) {
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  InjectRun(c);
  { std::ofstream(Here("iqsstatus.txt")) << ""; }
  { std::ofstream(Engineering("iqsstatus.txt")) << "untouched\n"; }
  c.WriteStatusDump();
  EXPECT_EQ(ReadFile(Here("iqsstatus.txt")), c.StatusText());
  EXPECT_EQ(ReadFile(Engineering("iqsstatus.txt")), "untouched\n");
}

// The switch is static and stays off after this consumer is gone. The tests that need a status
// file written are therefore declared before this one, and a new one belongs there too.
TEST_F(IQStreamStatusFile, WithoutAStatusFileOnlyTheLogLinesAndTheSwitchGoesOff) {
  VYX_API::GlobalLogger& log = VYX_API::GLOGGER();
  const std::uint64_t savedMask = log.getCurrentLogMask();
  const std::uint64_t savedOptions = log.getCurrentOptionMask();
  // Only this consumer's log group is let through, and the log is emptied, so lines left by
  // earlier tests cannot satisfy the search below.
  log.setCurrentOptionMask(0);
  log.setCurrentLogMask(VYX_API::LOG_IQSTREAMCONSUMER);
  log.resetLog();
  ConsumerSharedState shared;
  IQStreamProbe c(&shared);
  InjectRun(c);
  c.WriteStatusDump();
  const std::string text = ProcessLog();
  const char* const lines[] = {
      "IQStream:  RL:-10.00  CF:2400.000000  CFAtIf:28.000000  BWreq:5.000000  Fsin:112.000000\n",
      "IQStream:AcqInfo:  Load(Avg/Max):  0:[25.6/34.2]  1:[8.5/8.5]  2:[10.3/10.3]  3:[3.4/3.4]  \n",
      "IQStream:AcqInfo:  InFifoMax:40.0  OutFifoMax:1.2  OutFifoWrTry/Fail:4/1  OvrRngBlkCnt:0\n",
      "IQStream:InputFrms: Processed:33  Dropped:2  LastFID:35  | ProcBlks: Nblk:4  Ndiscon:2\n",
  };
  // Searches for each line anywhere in the log, so other output around it does not matter.
  for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The dump only fills a file that already exists; it must not create one in either folder.
  EXPECT_FALSE(std::filesystem::exists(Here("iqsstatus.txt")));
  EXPECT_FALSE(std::filesystem::exists(Engineering("iqsstatus.txt")));
  EXPECT_FALSE(VYX_API::IQStreamConsumer::StatusFileEnabled());
  // The process does not look again.
  { std::ofstream(Here("iqsstatus.txt")) << "kept\n"; }
  // The file now exists, but the switch is already off, so its text must survive this second dump.
  c.WriteStatusDump();
  EXPECT_EQ(ReadFile(Here("iqsstatus.txt")), "kept\n");
  // The masks belong to the process-wide logger. The checks above are EXPECTs, so a failed one
  // still reaches this restore; an ASSERT would skip it.
  log.setCurrentLogMask(savedMask);
  log.setCurrentOptionMask(savedOptions);
}

}  // namespace
}  // namespace vyx_test
