// The PLAYBACK_ exports and the manager's opening of a recording, on the
// manager test bench (its factory makes the playback manager's controller and
// the fake family objects): the range check that leaves the manager alone, a
// null name, the old manager disconnected before it goes, a missing file
// (1206) and a wrong identification (1205) after the manager was replaced,
// the reference-time source, tick rate and wall time (local time; without a
// wall time the current time), the playback correction table, the recorded
// settings and gain scaling taken into the runs, the recorded IF and gain
// scaling in force from the opening on (also at the preset's centre), an exception while applying
// (3004), the version texts of the live instrument and of a recording, and
// the replay-complete flag with the two callbacks of a playback to its end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "api/consumers/VersionedHeaderFile.h"
#include "api/exports/VYX_API.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/RecordingFile.h"
#include "api/tests/support/ZoneScope.h"
#include "api/usb/cUSBController.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

std::atomic<int> g_completed{0};
std::atomic<int> g_lastPercent{-1};
void OnCompleted() { g_completed.fetch_add(1); }
void OnPosition(int percent) { g_lastPercent.store(percent); }

// A header of the identification and the data format without a wall time.
class HeaderWithoutWallTime : public VersionedHeaderFile {
 public:
  HeaderWithoutWallTime() {
    ItemCluster* c = AddCluster("FileID", 512);
    c->Add(std::make_unique<VersionedItem<std::string>>("File_ID", VersionTriple{1, 0, 0}, 512,
                                                        cDataManager::kRecordingFileId));
    c = AddCluster("DataFormat", 1024);
    c->Add(std::make_unique<VersionedItem<std::uint64_t>>("Sample_Count", VersionTriple{1, 0, 0}, 8, 777u));
  }
  VersionTriple ReadFileVersion(std::FILE*) override { return kCurrentVersion; }
};

class PlaybackExports : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vyx-playback-export-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    g_completed.store(0);
    g_lastPercent.store(-1);
    header = RecordingHeader();
  }
  void TearDown() override {
    DEVICE_Disconnect();
    fs::remove_all(dir);
  }
  std::wstring Write(std::uint32_t frames = 8, const char* name = "rec.k7f") {
    EXPECT_TRUE(WriteRecording((dir / name).string(), frames, header.get()));
    return (dir / name).wstring();
  }
  ReturnStatus Open(const std::wstring& name, int start = 0, int stop = 100) {
    return PLAYBACK_OpenDiskFile(name.c_str(), start, stop, 0.0, false, false);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }

  ManagerTestBench bench;
  fs::path dir;
  std::unique_ptr<VYXVersionedHeaderFile> header;
};

TEST_F(PlaybackExports, BadRangeOrNullNameLeavesTheManagerAlone) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* live = cDataManager::Current();
  const std::wstring name = Write();
  const std::pair<int, int> bad[] = {{100, 100}, {50, 50}, {0, 0}, {-1, 50}, {0, 101}, {60, 40}};
  for (const auto& [start, stop] : bad) {
    EXPECT_EQ(Open(name, start, stop), 1209) << start << ".." << stop;
    EXPECT_EQ(cDataManager::Current(), live);
  }
  EXPECT_EQ(PLAYBACK_OpenDiskFile(nullptr, 0, 100, 0.0, false, false), errorParameter);
  EXPECT_EQ(cDataManager::Current(), live);
  EXPECT_EQ(Manager().StreamParameters().mode, StreamingParameters::MODE_LIVE);
  EXPECT_EQ(bench.factory->journal.IndexOf("delete rfcontrol"), bench.factory->journal.entries.size());
}

TEST_F(PlaybackExports, FullRangeOpensAPlaybackManagerAfterTheOldOneDisconnected) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(Open(Write(), 0, 100), noError);
  ASSERT_NE(cDataManager::Current(), nullptr);
  EXPECT_EQ(Manager().StreamParameters().mode, StreamingParameters::MODE_PLAYBACK);
  EXPECT_TRUE(Manager().GetSimMode());
  EXPECT_NE(Manager().PlaybackHeader(), nullptr);
  const FakeJournal& journal = bench.factory->journal;
  // The live manager powered its paths down (its Disconnect) before it was deleted;
  // the playback manager got the Orlin objects and the single correction.
  EXPECT_LT(journal.IndexOf("rfcontrol PowerDownRFPaths"), journal.IndexOf("delete rfcontrol"));
  EXPECT_LT(journal.IndexOf("delete rfcontrol"), journal.IndexOf("rfcontrol InitializeFamily(0)"));
  EXPECT_LT(journal.IndexOf("new hw(0)"), journal.entries.size());
  EXPECT_LT(journal.IndexOf("calibration SetUseSingleCorrection(1)"), journal.entries.size());
  EXPECT_EQ(Open(Write(), 99, 100), noError);
}

TEST_F(PlaybackExports, MissingFileAndWrongIdentificationAfterTheManagerWasReplaced) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(Open((dir / "absent.k7f").wstring()), 1206);
  // (The new manager may take the old one's address.)
  ASSERT_NE(cDataManager::Current(), nullptr);
  EXPECT_EQ(Manager().StreamParameters().mode, StreamingParameters::MODE_PLAYBACK);
  EXPECT_LT(bench.factory->journal.IndexOf("delete rfcontrol"), bench.factory->journal.entries.size());

  header->SetStringItem("FileID", "File_ID", "Some Other Data File");
  EXPECT_EQ(Open(Write()), 1205);
  EXPECT_NE(cDataManager::Current(), nullptr);
  EXPECT_EQ(Manager().PlaybackHeader(), nullptr);
}

TEST_F(PlaybackExports, ReferenceTimeSourceRateAndWallTimeAsLocalTime) {
  const ZoneScope zone("EST5");
  // 2023-11-14 17:13:20 local, five hours behind UTC: 1,700,000,000 s.
  header->SetWallTimeItem("Wall_Time", WallTime{2023, 11, 14, 17, 13, 20, 250});
  header->SetUInt64Item("Sample_Count", 123456789u);
  header->SetUInt64Item("Ticks_Per_Second", 100000000u);
  header->SetUIntItem("DataFormat", "RefTime_Source", 0);
  ASSERT_EQ(Open(Write()), noError);
  std::int64_t seconds = 0;
  std::uint64_t ns = 0, stamp = 0, rate = 0;
  int source = -1;
  ASSERT_EQ(REFTIME_GetReferenceTime(&seconds, &ns, &stamp), noError);
  EXPECT_EQ(seconds, 1700000000);
  EXPECT_EQ(ns, 250u);
  EXPECT_EQ(stamp, 123456789u);
  ASSERT_EQ(REFTIME_GetTimestampRate(&rate), noError);
  EXPECT_EQ(rate, 100000000u);
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, 1) << "source 0 is read as 1";

  header->SetUIntItem("DataFormat", "RefTime_Source", 3);
  header->SetUInt64Item("Ticks_Per_Second", 0);
  ASSERT_EQ(Open(Write()), noError);
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, 3);
  ASSERT_EQ(REFTIME_GetTimestampRate(&rate), noError);
  EXPECT_EQ(rate, 112000000u) << "a rate of 0 keeps the default";
}

TEST_F(PlaybackExports, WithoutWallTimeTheReferenceIsTheCurrentTimeInAnyZone) {
  const ZoneScope zone("JST-9");
  ASSERT_EQ(Open(Write()), noError);
  const std::int64_t before = Manager().ReferenceTime().SystemSeconds();
  ASSERT_EQ(Manager().ApplyRecordingHeader(std::make_shared<HeaderWithoutWallTime>()), noError);
  const std::int64_t after = Manager().ReferenceTime().SystemSeconds();
  std::int64_t seconds = 0;
  std::uint64_t ns = 1, stamp = 0;
  ASSERT_EQ(REFTIME_GetReferenceTime(&seconds, &ns, &stamp), noError);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after) << "not shifted by the zone's nine hours";
  EXPECT_EQ(ns, 0u);
  EXPECT_EQ(stamp, 777u);
}

// A wall time that the local-time conversion cannot represent counts as none:
// a year or month whose offset leaves the C time's fields (no arithmetic on
// them overflows), or one that mktime answers with -1.
TEST_F(PlaybackExports, AWallTimeTheConversionCannotRepresentCountsAsNone) {
  const ZoneScope zone("UTC0");
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* name;
    WallTime wall;
  } cases[] = {
      {"the lowest year", {kMin, 1, 1, 0, 0, 0, 250}},
      {"the lowest month", {2023, kMin, 14, 17, 13, 20, 250}},
      {"every field at its highest", {kMax, kMax, kMax, kMax, kMax, kMax, 250}},
      {"the second before 1970 (mktime's -1)", {1969, 12, 31, 23, 59, 59, 250}},
  };
  ASSERT_EQ(Open(Write()), noError);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    header->SetWallTimeItem("Wall_Time", c.wall);
    header->SetUInt64Item("Sample_Count", 4242u);
    GLOGGER().resetLog();
    const std::int64_t before = Manager().ReferenceTime().SystemSeconds();
    ASSERT_EQ(Open(Write()), noError);
    const std::int64_t after = Manager().ReferenceTime().SystemSeconds();
    std::int64_t seconds = 0;
    std::uint64_t ns = 1, stamp = 0;
    ASSERT_EQ(REFTIME_GetReferenceTime(&seconds, &ns, &stamp), noError);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(ns, 0u) << "the current time has no recorded nanoseconds";
    EXPECT_EQ(stamp, 4242u);
    EXPECT_TRUE(LogHas("cannot be represented; the current time is taken"));
  }
  // The highest year itself is a time the conversion gives (far ahead).
  header->SetWallTimeItem("Wall_Time", WallTime{kMax, 12, 31, 23, 0, 0, 250});
  GLOGGER().resetLog();
  ASSERT_EQ(Open(Write()), noError);
  EXPECT_FALSE(LogHas("cannot be represented"));
  std::int64_t seconds = 0;
  std::uint64_t ns = 0, stamp = 0;
  ASSERT_EQ(REFTIME_GetReferenceTime(&seconds, &ns, &stamp), noError);
  EXPECT_EQ(seconds, 67767976233529200);
  EXPECT_EQ(ns, 250u);
}

TEST_F(PlaybackExports, CorrectionTableOfTheRecording) {
  float f[ChannelCorrectionTable::kEntries] = {}, a[ChannelCorrectionTable::kEntries] = {},
        p[ChannelCorrectionTable::kEntries] = {};
  for (int i = 0; i < ChannelCorrectionTable::kEntries; ++i) {
    f[i] = 1e6f * static_cast<float>(i);
    a[i] = -0.25f * static_cast<float>(i);
    p[i] = 0.5f * static_cast<float>(i);
  }
  header->SetCorrectionTable("Frequency_Table", f);
  header->SetCorrectionTable("Amplitude_Table", a);
  header->SetCorrectionTable("Phase_Table", p);
  header->SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", 2.4e9);
  header->SetDoubleItem("DataFormat", "Sample_Rate", 112e6);
  header->SetDoubleItem("DataFormat", "Bandwidth", 40e6);
  struct Case {
    std::uint32_t type;
    double ifHz;
    std::uint32_t points;
    double offset;
    std::size_t used;
  };
  const Case cases[] = {
      {1, 28e6, 3, 0.0, 3},     // an IF correction at the 28 MHz IF
      {1, 30e6, 4, 2e6, 4},     // an IF correction elsewhere
      {0, 30e6, 2, 0.0, 2},     // an RF correction
      {1, 28e6, 600, 0.0, 501}, // more points than the tables hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    header->SetUIntItem("Channel_Correction", "Channel_Correction_Type", c.type);
    header->SetUIntItem("Channel_Correction", "Number_Table_Entries", c.points);
    header->SetDoubleItem("DataFormat", "Center_IF_Frequency", c.ifHz);
    ASSERT_EQ(Open(Write()), noError);
    const PlaybackCorrectionTable* t = Manager().GetCalibration()->GetPlaybackCorrectionTable();
    EXPECT_EQ(t->rfCorrection, c.type == 0);
    EXPECT_DOUBLE_EQ(t->ifOffsetHz, c.offset);
    EXPECT_DOUBLE_EQ(t->frequencyHz, 2.4e9 - c.offset);
    EXPECT_DOUBLE_EQ(t->halfSampleRateHz, 56e6);
    EXPECT_DOUBLE_EQ(t->bandwidthHz, 40e6);
    ASSERT_EQ(t->frequencyTable.GetSize(), static_cast<int>(c.used));
    ASSERT_EQ(t->amplitudeTable.GetSize(), static_cast<int>(c.used));
    ASSERT_EQ(t->phaseTable.GetSize(), static_cast<int>(c.used));
    const int last = static_cast<int>(c.used) - 1;
    EXPECT_FLOAT_EQ(t->frequencyTable[last], f[last]);
    EXPECT_FLOAT_EQ(t->amplitudeTable[last], a[last]);
    EXPECT_FLOAT_EQ(t->phaseTable[last], p[last]);
    // The tune of the recording: its centre and IF.
    double cf = 0.0;
    ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
    EXPECT_DOUBLE_EQ(cf, 2.4e9);
    EXPECT_DOUBLE_EQ(Manager().GetHW()->GetDigitalIFFreq(), c.ifHz);
  }
}

TEST_F(PlaybackExports, RunsTakeTheRecordedSettingsAndGainScaling) {
  header->SetDoubleItem("InstrumentSetup", "Reference_Level", -20.0);
  header->SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", 915e6);
  header->SetDoubleItem("SignalPath", "Sample_Gain_Scaling_Factor", 2.0 / 32767.0);
  ASSERT_EQ(Open(Write()), noError);
  double level = 0.0, cf = 0.0;
  ASSERT_EQ(CONFIG_GetReferenceLevel(&level), noError);
  EXPECT_DOUBLE_EQ(level, -20.0);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
  ASSERT_EQ(DEVICE_PrepareForRun(), noError);
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, 915e6) << "a run takes the recording's centre again";
  EXPECT_DOUBLE_EQ(Manager().USBController()->GetSampleScaling(), 2.0);
}

// The opening tunes with the recorded IF also when the recording's centre is
// the one the playback manager's set-up left (the preset's), and puts the
// recorded gain scaling in force before any run, for an IQ stream started
// first.
TEST_F(PlaybackExports, OpeningTakesTheRecordedIFAndGainScalingAtOnce) {
  bench.factory->realFileConsumer = true;  // it answers the IF acquisition parameters
  const double centres[] = {bench.factory->limits.PresetCenterFreq, 915e6};
  for (const double centre : centres) {
    SCOPED_TRACE(centre);
    header->SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", centre);
    header->SetDoubleItem("DataFormat", "Center_IF_Frequency", 27.5e6);
    header->SetDoubleItem("SignalPath", "Sample_Gain_Scaling_Factor", 2.0 / 32767.0);
    ASSERT_EQ(Open(Write()), noError);
    EXPECT_DOUBLE_EQ(Manager().GetHW()->GetDigitalIFFreq(), 27.5e6);
    EXPECT_DOUBLE_EQ(Manager().USBController()->GetSampleScaling(), 2.0);
    EXPECT_DOUBLE_EQ(Manager().GetSampleGainScalingFactor(false), 2.0) << "what an IQ stream start takes";
    double bandwidth = 0.0, rate = 0.0, ifHz = 0.0;
    ASSERT_EQ(IFSTREAM_GetAcqParameters(&bandwidth, &rate, &ifHz), noError);
    EXPECT_DOUBLE_EQ(ifHz, 27.5e6);
  }
}

// A recorded number that is not finite counts as an absent item: its default
// stays, and nothing the client reads afterwards is a NaN or an infinity.
TEST_F(PlaybackExports, RecordedValuesThatAreNoFiniteNumberCountAsAbsent) {
  // The IF an absent item leaves (none: the hardware's own), from a file that names none.
  header->SetDoubleItem("DataFormat", "Center_IF_Frequency", -1.0);
  ASSERT_EQ(Open(Write()), noError);
  const double absentIf = Manager().GetHW()->GetDigitalIFFreq();
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    header->SetDoubleItem("InstrumentSetup", "Reference_Level", bad);
    header->SetDoubleItem("InstrumentSetup", "RF_Center_Frequency", bad);
    header->SetDoubleItem("SignalPath", "Sample_Gain_Scaling_Factor", bad);
    header->SetDoubleItem("DataFormat", "Center_IF_Frequency", bad);
    header->SetDoubleItem("DataFormat", "Bandwidth", bad);
    header->SetDoubleItem("DataFormat", "Sample_Rate", bad);
    ASSERT_EQ(Open(Write()), noError);
    double level = 1.0, cf = 1.0;
    ASSERT_EQ(CONFIG_GetReferenceLevel(&level), noError);
    EXPECT_EQ(level, bench.factory->limits.PresetRefLevel) << "the manager's own level";
    ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
    EXPECT_EQ(cf, 0.0) << "no recorded centre";
    EXPECT_EQ(Manager().GetHW()->GetDigitalIFFreq(), absentIf);
    const PlaybackCorrectionTable* t = Manager().GetCalibration()->GetPlaybackCorrectionTable();
    EXPECT_DOUBLE_EQ(t->halfSampleRateHz, 56e6) << "the default sample rate";
    EXPECT_DOUBLE_EQ(t->bandwidthHz, 40e6) << "the default bandwidth";
    EXPECT_TRUE(std::isfinite(t->frequencyHz));
    EXPECT_TRUE(std::isfinite(t->ifOffsetHz));
    ASSERT_EQ(DEVICE_PrepareForRun(), noError);
    ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
    EXPECT_EQ(cf, 0.0) << "a run takes no recorded centre that is no number";
    ASSERT_EQ(CONFIG_GetReferenceLevel(&level), noError);
    EXPECT_EQ(level, bench.factory->limits.PresetRefLevel);
    EXPECT_EQ(Manager().USBController()->GetSampleScaling(), 1.0) << "no recorded scaling";
  }
}

TEST_F(PlaybackExports, ExceptionWhileApplyingTheHeaderGives3004) {
  const std::wstring name = Write();
  ASSERT_EQ(Open(name), noError);
  bench.factory->calibration->throwOnPlaybackTable = true;
  EXPECT_EQ(Manager().OpenPlaybackFile(), errorFailed);
  EXPECT_EQ(Manager().PlaybackHeader(), nullptr);
  bench.factory->calibration->throwOnPlaybackTable = false;
  EXPECT_EQ(Manager().OpenPlaybackFile(), noError);
}

TEST_F(PlaybackExports, VersionTextsOfTheLiveInstrumentAndOfTheRecording) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  char text[100];
  ASSERT_EQ(DEVICE_GetSerialNumber(text), noError);
  EXPECT_STREQ(text, "B0000001");
  ASSERT_EQ(DEVICE_GetFPGAVersion(text), noError);
  EXPECT_STREQ(text, "V3.125");
  ASSERT_EQ(DEVICE_GetHWVersion(text), noError);
  EXPECT_EQ(std::string(text), "V" + std::to_string(Manager().GetRFControl()->GetPCBRevision()));
  std::uint8_t major = 0, minor = 0;
  ASSERT_TRUE(Manager().USBController()->GetVersion(&major, &minor));
  ASSERT_EQ(DEVICE_GetFWVersion(text), noError);
  EXPECT_EQ(std::string(text), "V" + std::to_string(major) + "." + std::to_string(minor));

  header->SetVersionInfoTriple("FX3_SW_Version", VersionTriple{1, 5, 3});
  header->SetVersionInfoTriple("FPGA_FW_Version", VersionTriple{2, 7, 0});
  header->SetStringItem("VersionInfo", "Device_SN", "O7654321");
  header->SetStringItem("VersionInfo", "Device_Nomenclature", "VYXO44B");
  ASSERT_EQ(Open(Write()), noError);
  ASSERT_EQ(DEVICE_GetFWVersion(text), noError);
  EXPECT_STREQ(text, "V1.5");
  ASSERT_EQ(DEVICE_GetFPGAVersion(text), noError);
  EXPECT_STREQ(text, "V2.7");
  ASSERT_EQ(DEVICE_GetHWVersion(text), noError);
  EXPECT_STREQ(text, "V0");
  ASSERT_EQ(DEVICE_GetSerialNumber(text), noError);
  EXPECT_STREQ(text, "O7654321");
  std::string nomenclature;
  ASSERT_EQ(Manager().GetNomenclature(nomenclature), noError);
  EXPECT_EQ(nomenclature, "VYXO44B");
}

TEST_F(PlaybackExports, PlaybackToItsEndSetsTheFlagAndCallsBack) {
  ASSERT_EQ(Open(Write(400)), noError);
  bool complete = true;
  ASSERT_EQ(PLAYBACK_GetReplayComplete(&complete), noError);
  EXPECT_FALSE(complete);
  EXPECT_EQ(PLAYBACK_GetReplayComplete(nullptr), errorParameter);
  ASSERT_EQ(PLAYBACK_RegisterCompletedCallback(OnCompleted), noError);
  ASSERT_EQ(PLAYBACK_RegisterPositionCallback(OnPosition), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  ASSERT_TRUE(Eventually([] { return g_completed.load() == 1; }));
  ASSERT_EQ(PLAYBACK_HasReplayCompleted(&complete), noError);
  EXPECT_TRUE(complete);
  EXPECT_TRUE(Eventually([] { return g_lastPercent.load() == 100; }));
  ASSERT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(g_completed.load(), 1);
  // The IQ slot's consumer saw the recording's frames in order.
  RecordingConsumer* iq = bench.factory->consumers[DeviceLayerFactory::CONSUMER_IQ];
  ASSERT_NE(iq, nullptr);
  const std::vector<FrameFooter> footers = iq->Footers();
  ASSERT_FALSE(footers.empty());
  for (std::size_t i = 0; i < footers.size(); ++i) EXPECT_EQ(footers[i].frameId, footers[0].frameId + i);
  // Without a manager the flag has nobody to ask.
  DEVICE_Disconnect();
  EXPECT_EQ(PLAYBACK_GetReplayComplete(&complete), errorNotConnected);
}

}  // namespace
}  // namespace VYX_API::test
