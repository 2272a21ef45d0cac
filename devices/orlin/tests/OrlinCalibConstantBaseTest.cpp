// The common part of the Orlin calibration tables: the block transfers
// through the recording USB controller (statuses passed through, the table
// left alone by a failed read, loaded by a successful write, the read bound),
// the files below the engineering folder (the debug names, a missing folder
// or file, a failing serialisation or write, a file larger than any payload),
// the version word kept by every table, the firmware check of the
// normalisation table, the debug files of blocks 6 and 8 against their
// blocks, and the two-point interpolation in both precisions.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/orlin/calibration/CalibConstantBase.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::CalibConstantBase;
using VYXOrlin_API::IFChanRespCalibConstant;
using VYXOrlin_API::IFChanRespNormCalibConstant;
using VYXOrlin_API::LFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainCalibConstant;
using VYXOrlin_API::RFPathIFVGACalibConstant;
using VYXOrlin_API::RFPathRFAttenCalibConstant;
using VYXOrlin_API::RefOscCalibConstant;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::WithWord;
using VYXOrlin_API::test::kGoldenIFChanResp;
using VYXOrlin_API::test::kGoldenIFChanRespNorm;
using VYXOrlin_API::test::kGoldenIFVGA;
using VYXOrlin_API::test::kGoldenLFPathGain;
using VYXOrlin_API::test::kGoldenRFAtten;
using VYXOrlin_API::test::kGoldenRFPathGain;
using VYXOrlin_API::test::kGoldenRefOscV0;

// A table of the base alone: a fixed payload, and every Serialize and
// Deserialize recorded.
class RecordingOrlinTable : public CalibConstantBase {
 public:
  RecordingOrlinTable(cHWOrlin* hw, VYX_API::cUSBControlBase* usb, std::int32_t block, std::int32_t bound)
      : CalibConstantBase(hw, usb) {
    m_blockId = block;
    m_formatVersion = 4;
    m_name = "recording table";
    m_maxPayloadBytes = bound;
  }
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override {
    ++serializations;
    if (serializeStatus != 0) return serializeStatus;
    *bytes = new std::uint8_t[payload.size()];
    std::copy(payload.begin(), payload.end(), *bytes);
    *length = static_cast<std::int32_t>(payload.size());
    return 0;
  }
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override {
    parsed.emplace_back(bytes, bytes + length);
    return CalibConstantBase::Deserialize(bytes, length);
  }

  CalibBytes payload{1, 2, 3, 4, 5};
  ReturnStatus serializeStatus = 0;
  int serializations = 0;
  std::vector<CalibBytes> parsed;
};

class OrlinCalibBaseTest : public OrlinCalibFolderTest {
 protected:
  RecordingOrlinTable Table(std::int32_t block = 5, std::int32_t bound = 64) {
    return RecordingOrlinTable(bench.Hardware(), &bench.usb, block, bound);
  }
  OrlinCalibBench bench;
};

TEST_F(OrlinCalibBaseTest, EveryBlockButSevenHasItsDebugFile) {
  const struct {
    std::int32_t block;
    const char* path;
  } cases[] = {{1, "c:\\temp\\qx_refOscCC.bin"},      {2, "c:\\temp\\qx_lfspGainCC.bin"},
               {3, "c:\\temp\\qx_rfspIFVGACC.bin"},   {4, "c:\\temp\\qx_rfspRFAttenCC.bin"},
               {5, "c:\\temp\\qx_rfspGainCC.bin"},    {6, "c:\\temp\\qx_ifChanRespCC.bin"},
               {7, nullptr},                          {8, "c:\\temp\\qx_ifChanRespNormCC.bin"},
               {0, nullptr},                          {9, nullptr},
               {CalibConstantBase::kNoBlock, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    if (c.path == nullptr) {
      EXPECT_EQ(CalibConstantBase::DebugFileOf(c.block), nullptr);
      RecordingOrlinTable t = Table(c.block);
      EXPECT_EQ(t.SaveDebugFile(), 3003);
      EXPECT_EQ(t.LoadDebugFile(), 3003);
      EXPECT_EQ(t.serializations, 0);
      continue;
    }
    ASSERT_NE(CalibConstantBase::DebugFileOf(c.block), nullptr);
    EXPECT_STREQ(CalibConstantBase::DebugFileOf(c.block), c.path);
    RecordingOrlinTable t = Table(c.block);
    t.payload = {static_cast<std::uint8_t>(c.block), 9, 9};
    ASSERT_EQ(t.SaveDebugFile(), 0);
    EXPECT_EQ(FileBytes(HostPath(c.path)), t.payload) << "a debug file holds exactly the payload";
    ASSERT_EQ(t.LoadDebugFile(), 0);
    ASSERT_EQ(t.parsed.size(), 1u);
    EXPECT_EQ(t.parsed[0], t.payload);
  }
}

TEST_F(OrlinCalibBaseTest, MissingFoldersAndFilesAnswerOpeningFile) {
  RecordingOrlinTable t = Table();
  EXPECT_EQ(t.SaveToFile("c:\\temp\\no_such_folder\\table.bin"), 3003);
  EXPECT_EQ(t.serializations, 0) << "nothing is serialised without a file";
  EXPECT_FALSE(std::filesystem::exists(root / "no_such_folder"));
  EXPECT_EQ(t.LoadFromFile("c:\\temp\\no_such_file.bin"), 3003);
  EXPECT_EQ(t.SaveToFile(nullptr), 3003);
  EXPECT_EQ(t.LoadFromFile(nullptr), 3003);
  EXPECT_TRUE(t.parsed.empty());
}

TEST_F(OrlinCalibBaseTest, AFailedSerialisationLeavesTheFileEmpty) {
  RecordingOrlinTable t = Table();
  WriteFile(HostPath("c:\\temp\\table.bin"), {7, 7, 7});
  t.serializeStatus = 3308;
  EXPECT_EQ(t.SaveToFile("c:\\temp\\table.bin"), 3308);
  ASSERT_TRUE(std::filesystem::exists(HostPath("c:\\temp\\table.bin")));
  EXPECT_EQ(std::filesystem::file_size(HostPath("c:\\temp\\table.bin")), 0u);
}

// The choice for a write that fails after the open: reported, not answered as saved.
TEST_F(OrlinCalibBaseTest, AWriteThatFailsAfterTheOpenIsReported) {
  RecordingOrlinTable t = Table(5, 4096);
  t.payload.assign(2048, 0x5A);
  // The file may grow to 100 bytes only (a full disk, as the write sees it).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ReturnStatus status = t.SaveToFile("c:\\temp\\table.bin");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(status, 3003);
}

TEST_F(OrlinCalibBaseTest, AFileLargerThanAnyPayloadIsRefusedUnread) {
  RecordingOrlinTable t = Table(5, 8);
  WriteFile(HostPath("c:\\temp\\table.bin"), CalibBytes(9, 1));
  EXPECT_EQ(t.LoadFromFile("c:\\temp\\table.bin"), 3307);
  EXPECT_TRUE(t.parsed.empty());
  WriteFile(HostPath("c:\\temp\\table.bin"), CalibBytes(8, 1));
  EXPECT_EQ(t.LoadFromFile("c:\\temp\\table.bin"), 0);
  ASSERT_EQ(t.parsed.size(), 1u);
  EXPECT_EQ(t.parsed[0], CalibBytes(8, 1));
}

TEST_F(OrlinCalibBaseTest, TheControllersStatusesPassThroughAndAFailedReadChangesNothing) {
  RecordingOrlinTable t = Table(5, 8);
  EXPECT_EQ(t.ReadFromDevice(), 3303) << "no such block";
  bench.usb.blocks[5] = CalibBytes(9, 1);
  EXPECT_EQ(t.ReadFromDevice(), 3211) << "a block larger than the table's largest payload";
  EXPECT_TRUE(t.parsed.empty());
  EXPECT_FALSE(t.IsLoaded());

  bench.usb.blocks[5] = {4, 3, 2};
  EXPECT_EQ(t.ReadFromDevice(), 0);
  ASSERT_EQ(t.parsed.size(), 1u);
  EXPECT_EQ(t.parsed[0], (CalibBytes{4, 3, 2}));

  RecordingOrlinTable unnumbered = Table(CalibConstantBase::kNoBlock);
  EXPECT_EQ(unnumbered.WriteToDevice(), 302) << "the controller refuses block 20";
  EXPECT_FALSE(unnumbered.IsLoaded());
  t.serializeStatus = 3308;
  EXPECT_EQ(t.WriteToDevice(), 3308);
  EXPECT_FALSE(t.IsLoaded());
}

TEST_F(OrlinCalibBaseTest, ASuccessfulWriteMakesANeverReadTableLoaded) {
  RecordingOrlinTable t = Table(5);
  ASSERT_FALSE(t.IsLoaded());
  ASSERT_EQ(t.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[5], t.payload);
  EXPECT_TRUE(t.IsLoaded());
  EXPECT_TRUE(t.IsValid());
  t.SetLoaded(false);
  EXPECT_FALSE(t.IsValid());
}

// Every table of this folder: identity, and a payload whose version word is
// not the table's refused with the version found kept.
TEST_F(OrlinCalibBaseTest, AForeignVersionIsRefusedAndStillShown) {
  RefOscCalibConstant refOsc(bench.Hardware(), &bench.usb);
  IFChanRespCalibConstant chanResp(bench.Hardware(), &bench.usb);
  IFChanRespNormCalibConstant chanRespNorm(bench.Hardware(), &bench.usb);
  LFPathGainCalibConstant lfPath(bench.Hardware(), &bench.usb);
  RFPathIFVGACalibConstant ifVGA(bench.Hardware(), &bench.usb);
  RFPathRFAttenCalibConstant rfAtten(bench.Hardware(), &bench.usb);
  RFPathGainCalibConstant rfPath(bench.Hardware(), &bench.usb);
  refOsc.Reset();
  const struct {
    CalibConstantBase* table;
    std::int32_t block, format;
    const char* name;
    CalibBytes golden;
  } cases[] = {
      {&refOsc, 1, 0, "Reference Oscillator calibration constants", kGoldenRefOscV0},
      {&lfPath, 2, 0, "LF signal path gain calibration constants", kGoldenLFPathGain},
      {&ifVGA, 3, 0, "RF signal path IF-VGA calibration constants", kGoldenIFVGA},
      {&rfAtten, 4, 0, "RF signal path RF attenuator calibration constants", kGoldenRFAtten},
      {&rfPath, 5, 1, "RF signal path gain calibration constants", kGoldenRFPathGain},
      {&chanResp, 6, 1, "IF channel response calibration constants", kGoldenIFChanResp},
      {&chanRespNorm, 8, 1, "IF channel response normalization calibration constants", kGoldenIFChanRespNorm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.table->GetBlockId(), c.block);
    EXPECT_EQ(c.table->GetFormatVersion(), c.format);
    EXPECT_STREQ(c.table->GetName(), c.name);
    EXPECT_EQ(c.table->GetStoredVersion(), -1) << "nothing parsed yet";
    for (const std::int32_t version : {2, -1, 7}) {
      EXPECT_EQ(DeserializeExact(*c.table, WithWord(c.golden, 0, version)), 3307) << version;
      EXPECT_EQ(c.table->GetStoredVersion(), version);
      EXPECT_FALSE(c.table->IsLoaded());
    }
    EXPECT_EQ(DeserializeExact(*c.table, c.golden), 0);
    EXPECT_EQ(c.table->GetStoredVersion(), c.format);
  }
}

TEST_F(OrlinCalibBaseTest, TheNormalisationTableNeedsFirmwareNewerThanZeroSix) {
  const struct {
    unsigned major, minor;
    ReturnStatus status;
  } cases[] = {{0, 0, 102}, {0, 6, 102}, {0, 7, 0}, {1, 0, 0}, {1, 6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    bench.usb.blocks.clear();
    bench.hw.rf.fwMajorRev = c.major;
    bench.hw.rf.fwMinorRev = c.minor;
    IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
    EXPECT_EQ(table.WriteToDevice(), c.status);
    EXPECT_EQ(bench.usb.blocks.count(8), c.status == 0 ? 1u : 0u);
    EXPECT_EQ(table.IsLoaded(), c.status == 0);
  }
}

// Block 6 stores its rows as the block holds them; block 8 too, by choice:
// its rows are held back to front after a parse but written in stored order
// (held as read, every read and write-back cycle would reverse the
// instrument's data, and the debug file would differ from the block).
TEST_F(OrlinCalibBaseTest, DebugFilesOfBlocksSixAndEightAreByteIdenticalToTheBlocks) {
  bench.usb.blocks[6] = kGoldenIFChanResp;
  bench.usb.blocks[8] = kGoldenIFChanRespNorm;
  IFChanRespCalibConstant chanResp(bench.Hardware(), &bench.usb);
  IFChanRespNormCalibConstant chanRespNorm(bench.Hardware(), &bench.usb);
  const struct {
    CalibConstantBase* table;
    const char* file;
    const CalibBytes& block;
  } cases[] = {{&chanResp, "c:\\temp\\qx_ifChanRespCC.bin", kGoldenIFChanResp},
               {&chanRespNorm, "c:\\temp\\qx_ifChanRespNormCC.bin", kGoldenIFChanRespNorm}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(c.table->ReadFromDevice(), 0);
    EXPECT_TRUE(c.table->IsLoaded());
    ASSERT_EQ(c.table->SaveDebugFile(), 0);
    EXPECT_EQ(FileBytes(HostPath(c.file)), c.block);
  }
}

TEST(OrlinCalibInterpolate2Point, TheLineThroughTwoPointsInsideAndBeyondThem) {
  OrlinCalibBench bench;
  RecordingOrlinTable t(bench.Hardware(), &bench.usb, 5, 64);
  const struct {
    double x0, x1, y0, y1, x, expected;
  } cases[] = {
      {0.0, 10.0, 0.0, 100.0, 2.5, 25.0},     // inside
      {0.0, 10.0, 0.0, 100.0, 0.0, 0.0},      // at the first point
      {0.0, 10.0, 0.0, 100.0, 10.0, 100.0},   // at the second
      {0.0, 10.0, 0.0, 100.0, -5.0, -50.0},   // below: the line goes on
      {0.0, 10.0, 0.0, 100.0, 15.0, 150.0},   // above
      {1e9, 2e9, -3.0, -1.0, 1.5e9, -2.0},    // falling frequency axis in Hz
      {1e9, 2e9, -3.0, -1.0, 3e9, 1.0},
      {-20.0, 20.0, 4.0, -4.0, 30.0, -6.0},   // descending values
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_DOUBLE_EQ(t.Interpolate2Point(c.x0, c.x1, c.y0, c.y1, c.x), c.expected);
    EXPECT_FLOAT_EQ(t.Interpolate2Point(static_cast<float>(c.x0), static_cast<float>(c.x1), static_cast<float>(c.y0),
                                        static_cast<float>(c.y1), static_cast<float>(c.x)),
                    static_cast<float>(c.expected));
  }
  // The double form keeps what the single one cannot: 1 Hz on a 6 GHz axis.
  EXPECT_DOUBLE_EQ(t.Interpolate2Point(6e9, 6e9 + 2.0, 0.0, 2.0, 6e9 + 1.0), 1.0);
}

}  // namespace
