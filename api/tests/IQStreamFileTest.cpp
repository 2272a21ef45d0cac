// IQ stream files: the names of every destination and suffix, the file
// writer (first block skipped, trigger-mode start, the sample limit), the
// three sample types, the ".siq", ".jiq" and MIDAS headers written at open
// and rewritten at close, refused names, headers and writes.  The writer
// runs alone on crafted output blocks stored in the output ring, with the
// clocks and the identity of a fixed file source; the whole pipeline fed
// with frames shows the file length stopping the stream by itself.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/IQStreamTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/MidasKeyword.h"
#include "sigcore/utils/JIQReader.h"

namespace {

namespace fs = std::filesystem;
using DSPL::Cplx32;
using VYX_API::IQStreamFileInfo;
using VYX_API::IQStreamFileSource;
using VYX_API::ProcBlockInfo;
using VYX_API::test::Eventually;
using VYX_API::test::Keyword;

// The instrument time of the fixed source: time stamp t is
// kEpoch + t / 112e6 s; the local time is UTC + 1 h.
constexpr std::int64_t kEpoch = 1700000000;  // 2023-11-14T22:13:20Z
// Time stamps count at 112 MHz, the input rate ahead of decimation. The writer's output rate is
// this divided by the decimation, so 112e6 / 64 gives 1.75 MS/s.
constexpr std::uint64_t kRate = 112000000;
// With the source's one-hour offset this becomes 23:13:25.500 local time, the stamp the tests
// expect in time-suffixed names and in FileDateTime. The half second shows that milliseconds are
// carried through.
constexpr std::uint64_t kNow = 5 * kRate + 56000000;  // file time: +5.5 s
// Later than kNow, so the file time (second 25) and the record time (second 27) cannot be mistaken
// for each other in a header.
constexpr std::uint64_t kBlock0 = 7 * kRate;          // first crafted block: +7 s

// Builds a source whose answers never change, so that headers can be compared byte for byte. With
// connected false only that one answer changes; the identity and the clocks would still reply,
// which lets a test show that the consumer does not use them.
IQStreamFileSource FixedSource(bool connected = true) {
  IQStreamFileSource s;
  s.connected = [connected] { return connected; };
  s.currentTimestamp = [] { return kNow; };
  // Pure integer arithmetic that cuts off and does not round: one block of 65,536 time stamps is
  // 585,142.857 ns and is reported as 585,142. The product stays below 112e6 * 1e9 = 1.12e17 and
  // so fits 64 bits.
  s.timeFromTimestamp = [](std::uint64_t t, std::int64_t* seconds, std::uint64_t* nanoseconds) {
    *seconds = kEpoch + static_cast<std::int64_t>(t / kRate);
    *nanoseconds = (t % kRate) * 1000000000ULL / kRate;
  };
  // The 5 ns mark this clock: a header time ending in 000000005 can only have come from here and
  // not from a time stamp.
  s.referenceTime = [](std::int64_t* seconds, std::uint64_t* nanoseconds) {
    *seconds = kEpoch;
    *nanoseconds = 5;
  };
  // The headers are expected to show this 2 as "GnssRx" and the 1 of the next line as "ExtRef".
  s.referenceTimeSource = [] { return 2; };
  s.frequencyReferenceSource = [] { return 1; };
  // This level and the centre frequency below differ on purpose from the -10 dBm and 1.5 GHz that
  // SetUp gives the consumer. The headers must show the consumer's values, so a mix-up would be
  // noticed.
  s.referenceLevel = [] { return -15.0; };
  s.centerFrequency = [] { return 2.4e9; };
  // The order of the six texts matters: the first, second and last make up the "Hardware:" line,
  // the three between them the "Software/Firmware:" line.
  s.identity = [] {
    return VYX_API::IQStreamStatusContext{"VYXB06A", "B060001", "3.23.0022.0", "V1.7", "V2.3", "V5"};
  };
  // Adds the hour by hand and converts with gmtime_r, so the results do not depend on the time
  // zone of the machine that runs the tests.
  s.localTime = [](std::int64_t seconds, std::tm& local) {
    const std::time_t t = static_cast<std::time_t>(seconds + 3600);
    gmtime_r(&t, &local);
  };
  return s;
}

// Binary mode keeps the sample bytes and the CR LF pairs as they are. A file that cannot be opened
// gives an empty string, so the size checks of the callers fail instead of this function.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the bytes from offset on as an array of T, with real and imaginary parts alternating.
// Offset must not be larger than the size of bytes, because the difference is unsigned; callers
// assert the header size or the file size where it matters.
template <typename T>
std::vector<T> Values(const std::string& bytes, std::size_t offset) {
  // The division drops an incomplete value at the end.
  std::vector<T> v((bytes.size() - offset) / sizeof(T));
  // Copying avoids a misaligned read, since the string's buffer plus offset need not be aligned
  // for T.
  std::memcpy(v.data(), bytes.data() + offset, v.size() * sizeof(T));
  return v;
}

// The line of a text header that starts with key.
std::string Line(const std::string& header, const std::string& key) {
  const std::size_t at = header.find(key);
  // An empty result never equals an expected "Key:value" text, so a missing line shows up as a
  // plain mismatch.
  if (at == std::string::npos) return {};
  // The result keeps the key and leaves out the CR LF. If no line end follows, the length is huge
  // and substr stops at the end of the text.
  return header.substr(at, header.find("\r\n", at) - at);
}

// Block k of the crafted stream: sample i is (k * 1000 + i + 0.3, -(i + 0.7)).
std::vector<Cplx32> CraftedBlock(int k, std::int32_t size) {
  std::vector<Cplx32> b(static_cast<std::size_t>(size));
  for (std::int32_t i = 0; i < size; ++i) {
    // The fractions tell the conversions apart: sample 17 of block 1 is (1017.3, -17.7), which
    // truncates to (1017, -17) and rounds to (1017, -18). Real parts of neighbouring blocks
    // overlap, as a block has 1,024 samples but k advances by 1000; the imaginary part restarts at
    // each block and settles which one it is.
    b[static_cast<std::size_t>(i)] = {static_cast<float>(k * 1000 + i) + 0.3f, -(static_cast<float>(i) + 0.7f)};
  }
  return b;
}

// Write-status callbacks seen (a plain function pointer, hence global).
std::mutex g_callbackLock;
// Outlives a single test, so SetUp empties it. Read and write it with g_callbackLock held, since
// the writer's side may add to it while a test looks.
std::vector<bool> g_callbacks;
// Keeps the order of the calls: true for a writer that started, false for one that ended.
void RecordCallback(bool started) {
  std::lock_guard<std::mutex> lock(g_callbackLock);
  g_callbacks.push_back(started);
}

// The consumer with only its file writer running on stored output blocks.
class FileProbe : public vyx_test::IQStreamProbe {
 public:
  using IQStreamProbe::IQStreamProbe;

  // Stores the blocks (timestamps one block apart from kBlock0, info from
  // infoOf) and, unless told not to, waits until the writer has taken all
  // of them.  The writer finishes the block it holds before it looks at the
  // running flag again, so after EndWriter every stored block has been
  // handled.
  template <typename InfoOf>
  void WriteBlocks(int count, InfoOf infoOf, bool waitTaken = true) {
    // Both this and the decimation follow from the acquisition bandwidth, so a test has to set the
    // bandwidth before it stores blocks.
    const std::int32_t b = GetOutputBlockSize();
    for (int k = 0; k < count; ++k) {
      ProcBlockInfo info;
      info.Clear();
      // Time stamps advance in input samples, not output samples: with 1,024 samples and a
      // decimation of 64, block k starts at kBlock0 + k * 65,536.
      info.timestamp = kBlock0 + static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(b * GetDecimation());
      info.inputSamples = b * GetDecimation();
      info.outputSamples = b;
      // Called after the defaults are filled in, so a test can add triggers or status and can also
      // override what was set above.
      infoOf(k, info);
      // A refused block fails the test but does not end the loop. Callers that store blocks
      // without a running writer must keep the count within the ring.
      EXPECT_TRUE(StoreOutputBlock(CraftedBlock(k, b), info));
    }
    // Without a running writer nothing empties the ring, so tests that store first and call
    // StartWriter later pass false and do this wait themselves.
    if (waitTaken) {
      EXPECT_TRUE(Eventually([&] { return OutputCount() == 0; }));
    }
  }
  void WriteBlocks(int count) {
    // Plain blocks: no trigger and no status flag.
    WriteBlocks(count, [](int, ProcBlockInfo&) {});
  }
};

// Gives each test its own temporary folder and a consumer with fixed settings. Tests go through
// Run, or call BeginWriter, WriteBlocks and EndWriter themselves when they need to look in
// between; the final header is in the file only after EndWriter.
class IQStreamFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path base = fs::temp_directory_path() / "vyx-iqsfile-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp replaces the six X in place, which is why pattern has to be a modifiable string and
    // is read again for dir.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    probe.SetFileSource(FixedSource());
    probe.SetAcqBandwidth(1.25e6);  // D = 64: blocks of 1,024 samples at 1.75 MS/s
    probe.SetReferenceLevel(-10.0);
    probe.SetCenterFrequency(1.5e9);
    // Zero means no sample limit; tests of the limit set a length of their own.
    probe.SetDiskFileLength(0);
    // With -2 nothing is added to the base name, so repeated runs in one test overwrite "run.*"
    // and the tests can read a known path.
    probe.SetDiskFilenameSuffix(-2);
    ASSERT_EQ(probe.SetDiskFilenameBase(dir.wstring().c_str(), L"run"), 0);
    // Clears what earlier tests recorded, as the list is global.
    std::lock_guard<std::mutex> lock(g_callbackLock);
    g_callbacks.clear();
  }
  void TearDown() override {
    // The writer has to be finished before its folder is deleted. This also covers tests that left
    // early through a failed ASSERT with the writer still running.
    probe.EndWriter();
    fs::remove_all(dir);
  }
  // One run of blocks blocks with the writer.
  void Run(std::int32_t destination, std::int32_t type, int blocks) {
    // A failing ASSERT here leaves only Run, not the calling test; the test goes on and its own
    // checks then fail too.
    ASSERT_EQ(probe.SetOutputConfiguration(destination, type), 0);
    ASSERT_EQ(probe.BeginWriter(), 0);
    // With blocks at zero nothing is stored and the wait is over at once, which leaves a file
    // holding just its header.
    probe.WriteBlocks(blocks);
    probe.EndWriter();
  }
  std::int32_t B() const { return probe.GetOutputBlockSize(); }

  fs::path dir;
  // Declared before probe because probe is built with its address. Members are destroyed in
  // reverse order, so it also outlives the probe.
  VYX_API::ConsumerSharedState shared;
  FileProbe probe{&shared};
};

// Runs the writer once per case and compares both the reported names and the files on disk.
// Formats that keep header and samples in one file report the same name twice.
TEST_F(IQStreamFile, NamesOfEveryDestinationAndSuffix) {
  struct Case {
    std::int32_t destination;
    std::int32_t type;
    std::int32_t suffix;
    std::vector<std::string> names;  // data file, then header file
  };
  const std::vector<Case> cases = {
      {2, 2, -2, {"run.siq", "run.siq"}},
      {2, 2, 7, {"run-00007.siq", "run-00007.siq"}},
      {3, 2, -2, {"run.siqd", "run.siqh"}},
      {1, 1, -2, {"run.jiq", "run.jiq"}},
      {11, 0, -2, {"run.cdif", "run.cdif"}},
      {12, 0, -2, {"run.det", "run.cdif"}},
      // The instrument's time now in local time (UTC + 1 h) and its milliseconds.
      {2, 2, -1, {"run-2023.11.14.23.13.25.500.siq", "run-2023.11.14.23.13.25.500.siq"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    // Set anew for each case, since a numbered run moves the suffix on.
    probe.SetDiskFilenameSuffix(c.suffix);
    // Two blocks are the least that put samples into the file, because the first block is skipped
    // by default.
    Run(c.destination, c.type, 2);
    IQStreamFileInfo info{};
    probe.GetFileInfo(&info);
    ASSERT_NE(info.filenames, nullptr);
    EXPECT_EQ(std::wstring(info.filenames[0]), (dir / c.names[0]).wstring());
    EXPECT_EQ(std::wstring(info.filenames[1]), (dir / c.names[1]).wstring());
    EXPECT_TRUE(fs::exists(dir / c.names[0]));
    EXPECT_TRUE(fs::exists(dir / c.names[1]));
  }
  // The running number goes on from run to run; below -1 every run writes the same name.
  probe.SetDiskFilenameSuffix(7);
  Run(2, 2, 1);
  Run(2, 2, 1);
  // The first run took 00007 and the second 00008, so the name reported last is the second one.
  EXPECT_EQ(probe.GetDataFileName(), (dir / "run-00008.siq").wstring());
  probe.SetDiskFilenameSuffix(-2);
  Run(2, 2, 1);
  Run(2, 2, 1);
  EXPECT_EQ(probe.GetDataFileName(), (dir / "run.siq").wstring());
}

TEST_F(IQStreamFile, FolderGetsASeparatorAndNamesBecomeUtf8Paths) {
  // A folder with a separator of its own keeps it.
  ASSERT_EQ(probe.SetDiskFilenameBase((dir.wstring() + L"/").c_str(), L"mess\u00e9-\u6e2c"), 0);
  // The folder already ends in a separator, and a second one must not be added: the name checked
  // next has a single "/" before the base name.
  Run(2, 2, 2);
  EXPECT_EQ(probe.GetDataFileName(), dir.wstring() + L"/mess\u00e9-\u6e2c.siq");
  EXPECT_TRUE(fs::exists(dir / "mess\xc3\xa9-\xe6\xb8\xac.siq"));
  // An empty folder: the whole path in the base name.
  ASSERT_EQ(probe.SetDiskFilenameBase(nullptr, (dir / "whole").wstring().c_str()), 0);
  // A null folder counts as an empty one, so the base name is used as a path of its own.
  Run(2, 2, 2);
  EXPECT_TRUE(fs::exists(dir / "whole.siq"));
}

// Checks both sides of the length limit, and that a refused call leaves the earlier names in
// place.
TEST_F(IQStreamFile, NamesLongerThanTheirBuffersAreRefused) {
  const std::wstring longest(VYX_API::IQStreamConsumer::kMaxNameChars, L'a');
  const std::wstring tooLong = longest + L"a";
  EXPECT_EQ(probe.SetDiskFilenameBase(tooLong.c_str(), L"run"), 302);
  EXPECT_EQ(probe.SetDiskFilenameBase(L"", tooLong.c_str()), 302);
  // 0xD800 is half of a surrogate pair and stands for no character by itself, so it has no UTF-8
  // form.
  const wchar_t noCharacter[] = {L'r', static_cast<wchar_t>(0xD800), 0};
  EXPECT_EQ(probe.SetDiskFilenameBase(L"", noCharacter), 302);
  // Nothing was stored.
  Run(2, 2, 1);
  EXPECT_EQ(probe.GetDataFileName(), (dir / "run.siq").wstring());
  // Exactly kMaxNameChars characters are still accepted, for the folder and the base name at once.
  // No file is opened with them.
  EXPECT_EQ(probe.SetDiskFilenameBase(longest.c_str(), longest.c_str()), 0);
}

TEST_F(IQStreamFile, SplitSiqHoldsTheHeaderAndTheSamplesApart) {
  Run(3, 2, 4);  // int16; the first block is skipped
  const std::string header = ReadFile(dir / "run.siqh");
  const std::string data = ReadFile(dir / "run.siqd");
  ASSERT_EQ(header.size(), 1024u);
  // The 1024 in the first line is the size of the header itself, checked just above.
  EXPECT_EQ(header.rfind("VYXSIQHT:1024,1\r\n", 0), 0u);
  EXPECT_EQ(Line(header, "NumberSamples:"), "NumberSamples:" + std::to_string(3 * B()));
  const std::vector<std::int16_t> v = Values<std::int16_t>(data, 0);
  // Two int16 values per complex sample, for the three blocks after the skipped one.
  ASSERT_EQ(v.size(), static_cast<std::size_t>(2 * 3 * B()));
  for (int k = 1; k <= 3; ++k) {
    for (std::int32_t i : {0, 1, B() - 1}) {
      // Block 1 is the first in the file, hence k - 1: sample 1 of block 2 has its real part at 2
      // * (1024 + 1) = 2050.
      const std::size_t at = static_cast<std::size_t>(2 * ((k - 1) * B() + i));
      EXPECT_EQ(v[at], k * 1000 + i) << k << "," << i;  // rounded to nearest
      // The imaginary part -(i + 0.7) lies nearer to -(i + 1); sample 0 therefore becomes -1 and
      // not 0.
      EXPECT_EQ(v[at + 1], -(i + 1));
    }
  }
}

// Writes the same block in each of the three sample types and checks sample 17, whose fractions
// separate exact storage, truncation and rounding.
TEST_F(IQStreamFile, SampleTypesOfTheDataPart) {
  struct Case {
    std::int32_t type;
    std::size_t bytes;  // per complex sample
  };
  for (const Case c : {Case{0, 8}, Case{1, 8}, Case{2, 4}}) {
    SCOPED_TRACE(c.type);
    Run(2, c.type, 2);
    const std::string file = ReadFile(dir / "run.siq");
    // One of the two blocks is skipped, which leaves the 1,024-byte header and a single block of
    // samples.
    ASSERT_EQ(file.size(), 1024u + c.bytes * static_cast<std::size_t>(B()));
    const std::int32_t i = 17;
    const std::size_t at = 2 * static_cast<std::size_t>(i);
    if (c.type == 0) {
      const std::vector<float> v = Values<float>(file, 1024);
      // An exact comparison works because this sum and the one in CraftedBlock round to the same
      // float.
      EXPECT_EQ(v[at], 1000.0f + 17.3f);
      EXPECT_EQ(v[at + 1], -17.7f);
      EXPECT_EQ(Line(file, "NumberFormat:"), "NumberFormat:IQ-Single");
    } else if (c.type == 1) {
      const std::vector<std::int32_t> v = Values<std::int32_t>(file, 1024);
      EXPECT_EQ(v[at], 1017);  // truncated
      EXPECT_EQ(v[at + 1], -17);
      EXPECT_EQ(Line(file, "NumberFormat:"), "NumberFormat:IQ-Int32");
    } else {
      const std::vector<std::int16_t> v = Values<std::int16_t>(file, 1024);
      EXPECT_EQ(v[at], 1017);  // rounded
      EXPECT_EQ(v[at + 1], -18);
      EXPECT_EQ(Line(file, "NumberFormat:"), "NumberFormat:IQ-Int16");
    }
  }
}

TEST_F(IQStreamFile, FirstBlockIsSkippedUnlessSwitchedOff) {
  // Skipping is the default; no test setup switches it on.
  EXPECT_TRUE(probe.GetFileWriteFirstBlockSkip());
  Run(2, 1, 3);
  std::vector<std::int32_t> v = Values<std::int32_t>(ReadFile(dir / "run.siq"), 1024);
  // Two values per sample times two written blocks.
  ASSERT_EQ(v.size(), static_cast<std::size_t>(4 * B()));
  EXPECT_EQ(v[0], 1000);
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  // The time of sample 0 moves with the skip: it is the start of block 1, 1,024 * 64 = 65,536 time
  // stamps after the first stored block.
  EXPECT_EQ(info.sample0Timestamp, kBlock0 + static_cast<std::uint64_t>(B() * 64));

  probe.SetFileWriteFirstBlockSkip(false);
  Run(2, 1, 3);
  v = Values<std::int32_t>(ReadFile(dir / "run.siq"), 1024);
  ASSERT_EQ(v.size(), static_cast<std::size_t>(6 * B()));
  // Sample 0 of block 0 is 0.3 and truncates to 0.
  EXPECT_EQ(v[0], 0);
  probe.GetFileInfo(&info);
  EXPECT_EQ(info.sample0Timestamp, kBlock0);
}

// In trigger mode the file starts at the beginning of the block that holds the first trigger, not
// at the trigger itself; the trigger's place inside that block is reported as an index.
TEST_F(IQStreamFile, TriggerModeStartsAtTheFirstTriggeredBlock) {
  probe.SetTriggerMode(true);
  ASSERT_EQ(probe.SetOutputConfiguration(2, 1), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  // Both start as true, so the checks prove that the call stores false in them.
  bool complete = true, writing = true;
  probe.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_FALSE(complete);
  EXPECT_FALSE(writing);
  // Block 0 is skipped with its trigger; block 3 holds the first trigger
  // that counts; block 4's does not move it.
  probe.WriteBlocks(6, [](int k, ProcBlockInfo& info) {
    if (k == 0 || k == 3 || k == 4) {
      info.triggerCount = 2;
      // Trigger indices count output samples within the block. The first entry is the one used;
      // the second, 900, must not appear anywhere in the results.
      info.triggerIndices[0] = 300 + k;
      info.triggerIndices[1] = 900;
    }
  });
  probe.GetDiskFileWriteStatus(&complete, &writing);
  // Valid only after WriteBlocks has waited for the ring to empty, when block 3 has been dealt
  // with.
  EXPECT_TRUE(writing);
  probe.EndWriter();

  const std::string file = ReadFile(dir / "run.siq");
  const std::vector<std::int32_t> v = Values<std::int32_t>(file, 1024);
  // Blocks 3, 4 and 5, with two values per sample.
  ASSERT_EQ(v.size(), static_cast<std::size_t>(2 * 3 * B()));
  EXPECT_EQ(v[0], 3000) << "blocks before the first trigger are not written";
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  const std::uint64_t block3 = kBlock0 + 3ULL * static_cast<std::uint64_t>(B() * 64);
  EXPECT_EQ(info.triggerIndex, 303u);
  // The index is in output samples and the time stamp in input samples, hence the factor 64: 303 *
  // 64 = 19,392 time stamps after the start of block 3.
  EXPECT_EQ(info.triggerTimestamp, block3 + 303 * 64);
  EXPECT_EQ(info.sample0Timestamp, block3);
  EXPECT_EQ(info.numberSamples, static_cast<std::uint64_t>(3 * B()));
  // Block 3 starts 7 s + 3 * 65,536 / 112e6 s after the epoch; the trigger
  // 303 * 64 ADC samples later.
  EXPECT_EQ(Line(file, "TriggerIndex:"), "TriggerIndex:303");
  // 3 * 65,536 / 112e6 s is 1.755428 ms. The trigger 19,392 time stamps later falls at 216,000 /
  // 112e6 s = 1.928571 ms, as the next lines expect.
  EXPECT_EQ(Line(file, "RecordUtcSec:"), "RecordUtcSec:001700000007.001755428");
  EXPECT_EQ(Line(file, "TriggerUtcSec:"), "TriggerUtcSec:001700000007.001928571");
  EXPECT_EQ(Line(file, "TriggerUtcTime:"), "TriggerUtcTime:2023-11-14T22:13:27.001928571");
  EXPECT_EQ(Line(file, "TriggerLclTime:"), "TriggerLclTime:2023-11-14T23:13:27.001928571");
}

// Outside trigger mode a trigger reported by the stream, here in block 2, has no influence on the
// start of the file or on its trigger fields.
TEST_F(IQStreamFile, FreeRunHasTriggerIndexZeroAtTheSample0Time) {
  ASSERT_EQ(probe.SetOutputConfiguration(2, 1), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  probe.WriteBlocks(3, [](int k, ProcBlockInfo& info) {
    if (k == 2) {
      info.triggerCount = 1;
      info.triggerIndices[0] = 50;
    }
  });
  probe.EndWriter();
  const std::string file = ReadFile(dir / "run.siq");
  EXPECT_EQ(Line(file, "TriggerIndex:"), "TriggerIndex:0");
  // The start of block 1, one block of 65,536 time stamps after +7 s.
  EXPECT_EQ(Line(file, "RecordUtcSec:"), "RecordUtcSec:001700000007.000585142");
  EXPECT_EQ(Line(file, "TriggerUtcSec:"), "TriggerUtcSec:001700000007.000585142");
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  EXPECT_EQ(info.triggerIndex, 0u);
  // The info structure reports zero for no trigger, whereas the header repeats the record time in
  // its trigger fields.
  EXPECT_EQ(info.triggerTimestamp, 0u);
}

// Block 0 is skipped, blocks 1 to 3 give 3,072 samples and block 4 adds the missing 428.
TEST_F(IQStreamFile, SampleLimitCutsTheLastBlockAndCompletesTheFile) {
  probe.SetDiskFileLength(2);  // 2 ms at 1.75 MS/s: 3,500 samples
  ASSERT_EQ(probe.SetOutputConfiguration(2, 2), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  // Blocks 5 and 6 lie beyond the limit but must still leave the ring, or the wait inside this
  // call would fail.
  probe.WriteBlocks(7);
  bool complete = false, writing = false;
  // Read before EndWriter: completion has to be visible while the writer is still up, since it is
  // what ends the stream.
  probe.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(probe.InternalStopRequested()) << "the stream is asked to stop";
  probe.EndWriter();
  const std::string file = ReadFile(dir / "run.siq");
  EXPECT_EQ(file.size(), 1024u + 3500u * 4u);
  EXPECT_EQ(Line(file, "NumberSamples:"), "NumberSamples:3500");
  // A length too short for 100 samples still writes 100.
  probe.SetDiskFileLength(1);
  // The rate changes after the length was set, and the limit has to follow it: 1 ms is now about
  // 13 samples, which the minimum raises to 100, while at the old rate it would have been 1,750.
  probe.SetAcqBandwidth(9765.625);  // D = 8,192: 13,671.875 S/s, blocks of 8
  // 20 blocks of 8 less the skipped one leave 152 samples, enough to reach 100; the limit falls
  // inside the 13th written block.
  Run(2, 2, 20);
  EXPECT_EQ(ReadFile(dir / "run.siq").size(), 1024u + 100u * 4u);
}

// A writer that fell behind finds many blocks at once and writes their
// samples in one go: the blocks before the trigger and after the sample
// limit stay out of the file and of its status as they do block by block.
TEST_F(IQStreamFile, BlocksFoundTogetherKeepTheStartAndTheLimit) {
  probe.SetTriggerMode(true);
  probe.SetDiskFileLength(2);  // 3,500 samples: blocks 3 to 5 whole and 428 of block 6
  ASSERT_EQ(probe.SetOutputConfiguration(2, 2), 0);
  // Sets the writer up without starting it, so the nine blocks below pile up in the ring and are
  // found together.
  ASSERT_EQ(probe.PrepareWriter(), 0);
  probe.WriteBlocks(
      9,
      [](int k, ProcBlockInfo& info) {
        if (k == 0 || k == 3 || k == 4) {
          info.triggerCount = 1;
          info.triggerIndices[0] = 300 + k;
        }
        // The last block that is written, and only in part; its status must still count.
        if (k == 6) info.discontinuityBefore = 1;
        if (k == 7) info.overrangeBlocks = 1;  // after the limit
      },
      false);
  // From here on the writer sees a full backlog and no longer one block at a time.
  probe.StartWriter();
  EXPECT_TRUE(Eventually([&] { return probe.OutputCount() == 0; }));
  bool complete = false, writing = false;
  probe.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(probe.InternalStopRequested());
  probe.EndWriter();

  const std::string file = ReadFile(dir / "run.siq");
  ASSERT_EQ(file.size(), 1024u + 3500u * 4u);
  const std::vector<std::int16_t> v = Values<std::int16_t>(file, 1024);
  EXPECT_EQ(v[0], 3000);
  EXPECT_EQ(v[1], -1);
  // Sample 1,024 of the file, the first after block 3. Its real part would also fit sample 1,000
  // of block 3, so the place in the file is what counts.
  EXPECT_EQ(v[2 * 1024], 4000) << "block 4 follows block 3";
  // The three whole blocks hold 3,072 samples, so the last sample of the file is number 3,499 -
  // 3,072 = 427 of block 6.
  EXPECT_EQ(v[2 * 3499], 6427) << "the last sample is sample 427 of block 6";
  EXPECT_EQ(v[2 * 3499 + 1], -428);
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  EXPECT_EQ(info.numberSamples, 3500u);
  EXPECT_EQ(info.triggerIndex, 303u);
  EXPECT_EQ(info.sample0Timestamp, kBlock0 + 3ULL * static_cast<std::uint64_t>(B() * 64));
  // The mask picks the bits of the last written block: bit 0 is the overrange, bit 1 the
  // discontinuity.
  EXPECT_EQ(info.acqStatus & 0x3u, 0x2u) << "the discontinuity of block 6, the last written, not the overrange of block 7";
  EXPECT_EQ(Line(file, "NumberSamples:"), "NumberSamples:3500");
  // Blocks are counted here one by one, even when their samples go out in a single write.
  EXPECT_EQ(probe.GetStageStats().Count(VYX_API::IQStreamStageStats::kFileOut), 4) << "blocks 3 to 6";
}

// Float samples go to the file straight from the output ring, also where
// the blocks wrap around its end.
TEST_F(IQStreamFile, FloatBlocksAcrossTheRingsEndAreWrittenWhole) {
  // With the skip off the file holds exactly what was stored, so it can be compared from the first
  // block on.
  probe.SetFileWriteFirstBlockSkip(false);
  ASSERT_EQ(probe.SetOutputConfiguration(2, 0), 0);
  ASSERT_EQ(probe.PrepareWriter(), 0);
  // Asked after PrepareWriter, with the bandwidth and the output type already settled.
  const int ringBlocks = probe.GetOutputRingSize() / B();
  ASSERT_GT(ringBlocks, 2);
  // A full ring, and then blocks whose first one wraps around its end.
  probe.WriteBlocks(ringBlocks, [](int, ProcBlockInfo&) {}, false);
  // The ring is full at this point, and the writer has to empty it before more blocks can be
  // stored.
  probe.StartWriter();
  EXPECT_TRUE(Eventually([&] { return probe.OutputCount() == 0; }));
  probe.WriteBlocks(ringBlocks / 2 + 3);
  probe.EndWriter();

  const std::string file = ReadFile(dir / "run.siq");
  const std::vector<Cplx32> v = Values<Cplx32>(file, 1024);
  ASSERT_EQ(v.size(), static_cast<std::size_t>((ringBlocks + ringBlocks / 2 + 3) * B()));
  std::size_t at = 0;
  // WriteBlocks numbers its blocks from 0 on each call, so the expected content starts again with
  // the second round while at runs on through the file.
  for (int round : {ringBlocks, ringBlocks / 2 + 3}) {
    for (int k = 0; k < round; ++k, at += static_cast<std::size_t>(B())) {
      const std::vector<Cplx32> expected = CraftedBlock(k, B());
      // Compared byte for byte: float samples must reach the file without any conversion.
      ASSERT_EQ(std::memcmp(v.data() + at, expected.data(), expected.size() * sizeof(Cplx32)), 0)
          << "block " << k << " of a round of " << round;
    }
  }
}

TEST_F(IQStreamFile, RunWithoutSamplesWritesACompleteSiqHeader) {
  // Byte for byte, with the fixed clocks and identity: no sample, so the
  // record and trigger times are the reference time.
  probe.SetDiskFilenameSuffix(-1);
  // The writer is started and ended without a block, so the header alone makes up the file.
  Run(2, 2, 0);
  const std::string file = ReadFile(dir / "run-2023.11.14.23.13.25.500.siq");
  char scale[32];
  // The scale comes from the probe, printed the way the header prints it, with seven decimals; the
  // ".jiq" header uses ten.
  std::snprintf(scale, sizeof scale, "%.7E", probe.GetScaleFactor());
  std::string expected =
      "VYXSIQHT:1024,1\r\n"
      "FileDateTime:2023-11-14T23:13:25.500\r\n"
      "Hardware:VYXB06A,B060001,V5\r\n"
      "Software/Firmware:3.23.0022.0,V1.7,V2.3\r\n"
      "ReferenceLevel:-10.00\r\n"
      "CenterFrequency:1500000000.00\r\n"
      "SampleRate:1750000.000\r\n"
      "AcqBandwidth:1250000.00\r\n"
      "NumberSamples:0\r\n"
      "NumberFormat:IQ-Int16\r\n"
      "DataScale:" + std::string(scale) + "\r\n"
      "DataEndian:Little\r\n"
      "RecordUtcSec:001700000000.000000005\r\n"
      "RecordUtcTime:2023-11-14T22:13:20.000000005\r\n"
      "RecordLclTime:2023-11-14T23:13:20.000000005\r\n"
      "TriggerIndex:0\r\n"
      "TriggerUtcSec:001700000000.000000005\r\n"
      "TriggerUtcTime:2023-11-14T22:13:20.000000005\r\n"
      "TriggerLclTime:2023-11-14T23:13:20.000000005\r\n"
      "AcqStatus:0x00000000\r\n"
      "RefTimeSource:GnssRx\r\n"
      "FreqRefSource:ExtRef\r\n";
  // The rest of the fixed 1,024 bytes is filled with spaces, with no terminator.
  expected.resize(1024, ' ');
  EXPECT_EQ(file, expected);
}

TEST_F(IQStreamFile, SiqHeaderWithoutConnectionHasEmptyIdentity) {
  probe.SetFileSource(FixedSource(false));
  // One block is written, so the empty fields and the zero time come from the missing connection
  // and not from a missing sample.
  Run(2, 2, 2);
  const std::string file = ReadFile(dir / "run.siq");
  // The commas stay, so the number of fields in the line does not change.
  EXPECT_EQ(Line(file, "Hardware:"), "Hardware:,,");
  EXPECT_EQ(Line(file, "Software/Firmware:"), "Software/Firmware:,,");
  // No connection, no sample-0 time from the time stamp.
  EXPECT_EQ(Line(file, "RecordUtcSec:"), "RecordUtcSec:000000000000.000000000");
}

TEST_F(IQStreamFile, HeaderThatDoesNotFitFailsTheOpen) {
  IQStreamFileSource source = FixedSource();
  source.identity = [] {
    // Six texts of 99 characters add 594 bytes to some 600 bytes of other lines, which is more
    // than the fixed 1,024-byte header can hold.
    const std::string t(99, 'x');
    return VYX_API::IQStreamStatusContext{t, t, t, t, t, t};
  };
  probe.SetFileSource(source);
  for (std::int32_t siq : {2, 3}) {
    ASSERT_EQ(probe.SetOutputConfiguration(siq, 2), 0);
    // The header is first written when the file is opened, so the error comes from the start of
    // the writer and not from its end.
    EXPECT_EQ(probe.BeginWriter(), 1302) << siq;
    EXPECT_FALSE(probe.IsRunning());
  }
  // The ".jiq" header holds the same texts.
  ASSERT_EQ(probe.SetOutputConfiguration(1, 2), 0);
  // This format has no fixed header size: the offset in its first line says where the samples
  // begin, so long texts only move them back.
  ASSERT_EQ(probe.BeginWriter(), 0);
  probe.EndWriter();
}

TEST_F(IQStreamFile, JiqHeaderIsPaddedToItsOffsetAndKeepsItsLength) {
  ASSERT_EQ(probe.SetOutputConfiguration(1, 1), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  // Read before any block is stored, so the file is nothing but its header and its size is the
  // header length.
  const std::string atOpen = ReadFile(dir / "run.jiq");
  probe.WriteBlocks(3);
  probe.EndWriter();
  const std::string file = ReadFile(dir / "run.jiq");
  const std::size_t length = atOpen.size();
  EXPECT_EQ(length % 8, 0u);
  char first[64];
  // The offset in the first line must equal the length measured above, as a reader finds the
  // samples by it.
  std::snprintf(first, sizeof first, "<DataFile offset=\"%09zu\" version=\"0.3\">\r\n", length);
  EXPECT_EQ(file.rfind(first, 0), 0u);
  EXPECT_EQ(file.size(), length + 8u * 2u * static_cast<std::size_t>(B()));
  // The count always takes 15 digits, so the rewrite at the end changes digits but not the length.
  // A longer header would run over the first samples.
  EXPECT_NE(file.find("<NumberSamples>000000000002048</NumberSamples>"), std::string::npos);
  EXPECT_NE(atOpen.find("<NumberSamples>000000000000000</NumberSamples>"), std::string::npos);
  // The closing tag stays where it was, which shows that no other field changed its width either.
  EXPECT_EQ(file.find("</DataFile>"), atOpen.find("</DataFile>"));

  // Read back: the same samples and scale.
  DSPL::JIQReader reader((dir / "run.jiq").string().c_str());
  DSPL::JIQReader::AcqInfoStruct acq{};
  reader.QueryAcqInfo(acq);
  EXPECT_EQ(acq.numberSamples, 2 * B());
  // Skips the 9 characters of the tag and takes 16: one digit, the point, ten decimals and a
  // four-character exponent.
  EXPECT_DOUBLE_EQ(acq.scaling, std::stod(file.substr(file.find("<Scaling>") + 9, 16)));
  // A tolerance is needed because the file holds the factor rounded to ten decimals.
  EXPECT_NEAR(acq.scaling, probe.GetScaleFactor(), 1e-9 * probe.GetScaleFactor());
  EXPECT_EQ(acq.samplingFrequency, 1750000.0);
  EXPECT_EQ(acq.centerFrequency, 1.5e9);
  EXPECT_EQ(acq.referenceLevel, -10.0);
  DSPL::VecCplx64 samples;
  reader.ReadIQSamples(samples, 0);
  ASSERT_EQ(samples.GetSize(), 2 * B());
  // Sample 5 of block 1 is (1005.3, -5.7), stored truncated as (1005, -5); the reader multiplies
  // by the scale.
  EXPECT_NEAR(samples.GetPtr()[5].re, 1005.0 * acq.scaling, 1e-6 * acq.scaling);
  EXPECT_NEAR(samples.GetPtr()[5].im, -5.0 * acq.scaling, 1e-6 * acq.scaling);
  // The second written block follows without a gap: sample 7 of block 2.
  EXPECT_NEAR(samples.GetPtr()[B() + 7].re, 2007.0 * acq.scaling, 1e-6 * acq.scaling);
}

TEST_F(IQStreamFile, JiqHeaderByteForByte) {
  Run(1, 2, 2);
  const std::string file = ReadFile(dir / "run.jiq");
  // The nine digits of the offset start after the 18 characters of <DataFile offset=" at the front
  // of the file.
  const std::size_t length = std::stoul(file.substr(18, 9));
  const std::string header = file.substr(0, length);
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.10E", probe.GetScaleFactor());
  // Builds one parameter element; the setup part at the end of the header repeats this form four
  // times.
  auto numeric = [](const char* pid, const char* name, const char* value, const char* units) {
    return std::string("<NumericParameter pid=\"") + pid + "\" name=\"" + name + "\">\r\n<Value>" + value +
           "</Value>\r\n<Auto>false</Auto>\r\n<Units>" + units + "</Units>\r\n</NumericParameter>\r\n";
  };
  // Starts with an offset of nine zeros, because the real value depends on the length of the text
  // that is still being put together. The times are those of block 1, 585,142 ns after second 27,
  // and the step size is a tenth of the span.
  std::string expected =
      "<DataFile offset=\"000000000\" version=\"0.3\">\r\n"
      "<DataSetsCollection>\r\n"
      "<DataSets version=\"0\" count=\"1\">\r\n"
      "<DataDescription>\r\n"
      "<SamplingFrequency units=\"Hz\">1750000</SamplingFrequency>\r\n"
      "<NumberSamples>000000000001024</NumberSamples>\r\n"
      "<SamplesType>IQ</SamplesType>\r\n"
      "<NumberFormat>Int16</NumberFormat>\r\n"
      "<Endian>Little</Endian>\r\n"
      "<Scaling>" + std::string(scale) + "</Scaling>\r\n"
      "<DateTime>2023-11-14T23:13:27.000585142+01:00</DateTime>\r\n"
      "</DataDescription>\r\n"
      "<DataSet>\r\n"
      "<TriggerPosition units=\"Seconds\">0000000.000000000000</TriggerPosition>\r\n"
      "<TimestampOffset units=\"Seconds\">0000000.000000000000</TimestampOffset>\r\n"
      "<FastFrameID>-1</FastFrameID>\r\n"
      "<IDInFastFrame>-1</IDInFastFrame>\r\n"
      "<TotalInFastFrame>0</TotalInFastFrame>\r\n"
      "<Errors/>\r\n"
      "</DataSet>\r\n"
      "<ProductSpecific name=\"VYXB06A\">\r\n"
      "<Source>Quvenne.RF.Talsen.Sources.RFInputSource</Source>\r\n"
      "<SerialNumber>B060001</SerialNumber>\r\n"
      "<FirmwareVersion>3.23.0022.0,V1.7,V2.3</FirmwareVersion>\r\n"
      "<OptionKey/>\r\n"
      "<Frequency units=\"Hz\">1500000000</Frequency>\r\n"
      "<AcquisitionBandwidth units=\"Hz\">1250000</AcquisitionBandwidth>\r\n"
      "<MaxBoardSpan units=\"Hz\">1250000</MaxBoardSpan>\r\n"
      "<MaxBoardSamplingFrequency units=\"Hz\">1750000</MaxBoardSamplingFrequency>\r\n"
      "<MaxSpan units=\"Hz\">1250000</MaxSpan>\r\n"
      "<HighResolutionMode>false</HighResolutionMode>\r\n"
      "<PreAcquisitionLength units=\"Seconds\">0</PreAcquisitionLength>\r\n"
      "<PostAcquisitionLength units=\"Seconds\">0</PostAcquisitionLength>\r\n"
      "<RFAttenuation units=\"dB\">0</RFAttenuation>\r\n"
      "<DitherOn>false</DitherOn>\r\n"
      "<Preamp>false</Preamp>\r\n"
      "<ReferenceLevel units=\"dBm\">-10</ReferenceLevel>\r\n"
      "<TriggerOutputOffset units=\"Seconds\">0</TriggerOutputOffset>\r\n"
      "<FreqRefSource>ExtRef</FreqRefSource>\r\n"
      "<RefTimeSource>GnssRx</RefTimeSource>\r\n"
      "<AcqStatus>:0x00000000</AcqStatus>\r\n"
      "<RecordUtcSec units=\"Seconds\">001700000007.000585142</RecordUtcSec>\r\n"
      "<RecordUtcTime>2023-11-14T22:13:27.000585142</RecordUtcTime>\r\n"
      "<RecordLclTime>2023-11-14T23:13:27.000585142</RecordLclTime>\r\n"
      "<TriggerIndex>0000000000</TriggerIndex>\r\n"
      "<TriggerUtcSec units=\"Seconds\">001700000007.000585142</TriggerUtcSec>\r\n"
      "<TriggerUtcTime>2023-11-14T22:13:27.000585142</TriggerUtcTime>\r\n"
      "<TriggerLclTime>2023-11-14T23:13:27.000585142</TriggerLclTime>\r\n"
      "<Status>0</Status>\r\n"
      "</ProductSpecific>\r\n"
      "</DataSets>\r\n"
      "</DataSetsCollection>\r\n"
      "<Setup>\r\n"
      "<VYXPersist version=\"1.12\">\r\n"
      "<Application>VYXD010</Application>\r\n"
      "<Internal>\r\n</Internal>\r\n"
      "<SourcePlugins>\r\n<SourceType name=\"Quvenne.RF.Talsen.Sources.RFInputSource\" />\r\n</SourcePlugins>\r\n"
      "<Analysis>\r\n"
      "<ActiveMeas>specan</ActiveMeas>\r\n"
      "<Measurements>\r\n<Meas>specan</Meas>\r\n<Meas>timeoverview</Meas>\r\n</Measurements>\r\n"
      "<Sys>\r\n<Internal>\r\n<Composite pid=\"sysPluginState\" collection=\"t\">\r\n<Items>\r\n"
      "<Composite pid=\"freqParams\" collection=\"t\">\r\n<Items>\r\n" +
      numeric("globalcenter", "Frequency", "1500000000", "None") + numeric("globalrange", "Span", "1250000", "None") +
      numeric("globalstepSize", "Step Size", "125000", "None") + "</Items>\r\n</Composite>\r\n" +
      numeric("refLvl", "Reference Level", "-10", "dBm") +
      "</Items>\r\n</Composite>\r\n</Internal>\r\n</Sys>\r\n"
      "</Analysis>\r\n"
      "</VYXPersist>\r\n"
      "</Setup>\r\n"
      "</DataFile>";
  // Rounds the length up to a multiple of 8 and fills with spaces: 4,001 bytes would become 4,008.
  expected.resize((expected.size() + 7) / 8 * 8, ' ');
  char offset[16];
  std::snprintf(offset, sizeof offset, "%09zu", expected.size());
  // Nine digits replace nine digits, so putting in the length does not change it.
  expected.replace(18, 9, offset);
  EXPECT_EQ(header, expected);
}

// The trigger in block 2 starts the file there, so blocks 2 and 3 are written. The keywords are
// looked up by name and type: D for a double, L for 32 bits, X for 64 bits.
TEST_F(IQStreamFile, MidasFilesCarryTheStreamKeywords) {
  probe.SetTriggerMode(true);
  ASSERT_EQ(probe.SetOutputConfiguration(11, 1), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  probe.WriteBlocks(4, [](int k, ProcBlockInfo& info) {
    if (k == 2) {
      info.triggerCount = 1;
      info.triggerIndices[0] = 100;
      info.overrangeBlocks = 1;
    }
  });
  probe.EndWriter();
  const std::string file = ReadFile(dir / "run.cdif");
  ASSERT_GT(file.size(), 512u);
  // The file is made of whole 512-byte units, so its size alone does not give the number of
  // samples.
  EXPECT_EQ(file.size() % 512, 0u);
  EXPECT_EQ(file.substr(0, 4), "BLUE");
  // The samples directly after the 512-byte control block.
  const std::vector<std::int32_t> v = Values<std::int32_t>(file.substr(0, 512 + 16), 512);
  EXPECT_EQ(v[0], 2000);
  // Index 2 is the real part of the second sample; index 1 is the imaginary part of the first.
  EXPECT_EQ(v[2], 2001);
  double offset = 0.0;
  ASSERT_TRUE(Keyword(file, "VYX_TRIG_OFFSET", 'D', &offset));
  // Seconds from the first written sample to the trigger: 6,400 time stamps, or about 57.14
  // microseconds.
  EXPECT_NEAR(offset, 100.0 * 64 / 112e6, 1e-8);
  std::int32_t index = -1;
  ASSERT_TRUE(Keyword(file, "VYX_TRIG_INDEX", 'L', &index));
  EXPECT_EQ(index, 100);
  std::int32_t status = 0;
  ASSERT_TRUE(Keyword(file, "VYX_ACQ_STATUS", 'L', &status));
  // The last written block had none; the sticky half keeps the overrange of the one before.
  EXPECT_EQ(status, 0x00010000);
  std::int64_t samples = 0;
  ASSERT_TRUE(Keyword(file, "VYX_NUMBER_SAMPLES", 'X', &samples));
  EXPECT_EQ(samples, 2 * B());

  // Detached: the samples alone in the data file.
  probe.SetTriggerMode(false);
  Run(12, 0, 3);
  // No control block and no padding here: two float blocks of 8 bytes per sample. This is the
  // difference from the single-file form above.
  EXPECT_EQ(ReadFile(dir / "run.det").size(), 8u * 2u * static_cast<std::size_t>(B()));
  const std::string header = ReadFile(dir / "run.cdif");
  // The header file has to name the data file, since the samples are found through it.
  EXPECT_NE(header.find("run.det"), std::string::npos);
  double unused = 0.0;
  // The trigger keyword is present in a free run as well.
  EXPECT_TRUE(Keyword(header, "VYX_TRIG_OFFSET", 'D', &unused));
}

TEST_F(IQStreamFile, RefusedWriteStopsTheWriterWithAnErrorTheClientSees) {
  // Logging starts before the run, so that the writer's message is caught and can be looked up at
  // the end.
  VYX_API::test::StartLog(VYX_API::LOG_ERROR);
  // The data file of a split ".siq" run is a device that refuses every write.
  ASSERT_EQ(::symlink("/dev/full", (dir / "run.siqd").c_str()), 0);
  probe.SetDiskFileWriteStatusCallback(&RecordCallback);
  ASSERT_EQ(probe.SetOutputConfiguration(3, 2), 0);
  ASSERT_EQ(probe.BeginWriter(), 0);
  // The writer ends at the first refused block; the others stay stored.
  probe.WriteBlocks(3, [](int, ProcBlockInfo&) {}, false);
  // The second callback marks the end of the writer thread, so the status read below is final.
  // Waiting for an empty ring would not work, as the remaining blocks stay in it.
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(g_callbackLock);
    return g_callbacks.size() == 2;
  }));
  EXPECT_EQ(probe.StatusCode(), 1302);
  EXPECT_TRUE(probe.InternalStopRequested());
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  EXPECT_EQ(info.numberSamples, 0u) << "only what the file holds is counted";
  // Starts as true to prove that a failed run is reported as not complete.
  bool complete = true, writing = false;
  probe.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_FALSE(complete);
  probe.EndWriter();
  {
    std::lock_guard<std::mutex> lock(g_callbackLock);
    EXPECT_EQ(g_callbacks, (std::vector<bool>{true, false}));
  }
  EXPECT_TRUE(VYX_API::test::LogHas("ERROR: IQStreamConsumer::_fileWriterThread - writing samples to"));
  // The header is a separate, ordinary file and is still rewritten at the end, with the count of
  // samples that were really stored.
  EXPECT_EQ(Line(ReadFile(dir / "run.siqh"), "NumberSamples:"), "NumberSamples:0");
}

TEST_F(IQStreamFile, WriteStatusCallbackBracketsTheWriter) {
  probe.SetDiskFileWriteStatusCallback(&RecordCallback);
  // Run returns after EndWriter, so both calls have been made by then and no wait is needed.
  Run(2, 2, 2);
  std::lock_guard<std::mutex> lock(g_callbackLock);
  EXPECT_EQ(g_callbacks, (std::vector<bool>{true, false}));
}

TEST_F(IQStreamFile, FileThatCannotBeCreatedFailsTheStart) {
  ASSERT_EQ(probe.SetDiskFilenameBase((dir / "missing").wstring().c_str(), L"run"), 0);
  ASSERT_EQ(probe.SetOutputConfiguration(3, 2), 0);
  // The folder "missing" does not exist and is not created by the consumer.
  EXPECT_EQ(probe.Start(), 1302);
  EXPECT_FALSE(probe.IsRunning());
  // A failed start must leave no thread behind, or the next Start would find one still to be
  // joined.
  EXPECT_FALSE(probe.AnyThreadJoinable());
  // The split header file cannot be created: the data file is closed again.
  ASSERT_EQ(probe.SetDiskFilenameBase(dir.wstring().c_str(), L"run"), 0);
  // A directory with the name of the header file makes its creation fail after the data file has
  // been opened.
  ASSERT_EQ(::mkdir((dir / "run.siqh").c_str(), 0700), 0);
  EXPECT_EQ(probe.Start(), 1302);
  EXPECT_FALSE(probe.IsRunning());
}

// The whole pipeline, fed with frames: a file length of 10 ms at 56 MS/s
// holds exactly 560,000 samples and stops the stream by itself.
TEST_F(IQStreamFile, FileLengthStopsTheStreamByItself) {
  // These lengths belong to the class and not to the probe, so they reach beyond this test and are
  // set back after the stream has stopped.
  VYX_API::IQStreamConsumer::SetInputBufferTimeLength(0.1);
  VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(0.1);
  probe.SetAcqBandwidth(40e6);
  ASSERT_EQ(probe.GetOutputSampleRate(), 56e6);
  // 10 ms at 56 MS/s: 17 blocks of 32,768 give 557,056 samples, and the remaining 2,944 come from
  // an 18th.
  probe.SetDiskFileLength(10);
  probe.SetDiskFileWriteStatusCallback(&RecordCallback);
  ASSERT_EQ(probe.SetOutputConfiguration(2, 2), 0);
  ASSERT_EQ(probe.Start(), 0);
  std::uint32_t id = 1;
  std::uint64_t ts = 1000000;
  // 19 output blocks of 32,768 (the first skipped) and some to spare.
  for (int i = 0; i < 400 && probe.IsRunning(); i += 8) probe.FeedPaced(8, id, ts);
  // Nothing has called Stop yet, so only the sample limit can have ended the stream.
  EXPECT_TRUE(Eventually([&] { return !probe.IsRunning(); })) << "the stream stopped by itself";
  // Still called after a stop from inside, before the file and the recorded callbacks are read.
  probe.Stop();
  VYX_API::IQStreamConsumer::SetInputBufferTimeLength(-1.0);
  VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(-1.0);
  bool complete = false, writing = false;
  probe.GetDiskFileWriteStatus(&complete, &writing);
  EXPECT_TRUE(complete);
  const std::string file = ReadFile(dir / "run.siq");
  EXPECT_EQ(file.size(), 1024u + 560000u * 4u);
  EXPECT_EQ(Line(file, "NumberSamples:"), "NumberSamples:560000");
  EXPECT_EQ(Line(file, "SampleRate:"), "SampleRate:56000000.000");
  IQStreamFileInfo info{};
  probe.GetFileInfo(&info);
  EXPECT_EQ(info.numberSamples, 560000u);
  std::lock_guard<std::mutex> lock(g_callbackLock);
  // The stop from inside and the Stop call together must report the end only once.
  EXPECT_EQ(g_callbacks, (std::vector<bool>{true, false}));
  // One timed write per written block: 17 whole blocks and the cut one.
  EXPECT_EQ(probe.GetStageStats().Count(VYX_API::IQStreamStageStats::kFileOut), 18);
}

}  // namespace
