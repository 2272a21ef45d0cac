// Recording and playback end to end: the device manager with the real IQ
// block consumer and the real raw-frame recorder in their slots, connected
// to the emulated instrument (on real time) whose RF input carries a tone.
// The live IQ block and spectrum trace show the tone; the emulator's frames
// are recorded as a ".k7f"; PLAYBACK_OpenDiskFile then replaces the manager
// by a playback one, and the IQ block and the spectrum trace of the played
// back frames (at full speed) show the same tone at the same frequency and
// level, with the recording's tune and version items, on the fake hardware
// model and on the Orlin one that every playback manager runs; an Orlin
// recording plays back through the Orlin calibration engine's playback
// correction at the live levels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/FileConsumer.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/common/DiagnosticsBase.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/cDiagnosticsOrlin.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;

constexpr double kPlaybackCentreHz = 1.5e9;
constexpr double kPlaybackToneHz = kPlaybackCentreHz + 1e6;
constexpr double kPlaybackSpanHz = 40e6;
constexpr int kPlaybackPoints = 801;

class PlaybackEmulator : public ::testing::Test {
 protected:
  PlaybackEmulator()
      : bench("bexel:B0000001,tone=" + std::to_string(static_cast<long long>(kPlaybackToneHz)) + ":8000",
              std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
    bench.factory->realFileConsumer = true;
  }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vyx-playback-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    IFStreamDiskSettings::Release();
  }
  void TearDown() override {
    DEVICE_Disconnect();
    fs::remove_all(dir);
  }
  // The strongest bin of one block at 56 MS/s.
  StrongestBin AcquireTone() { return FindStrongestBin(AcquireIQBlock(kToneRecord)); }
  static double OffsetHz(const StrongestBin& peak) { return peak.OffsetHz(kToneRecord, 56e6); }
  // The peak point and level of one spectrum trace over 40 MHz.
  std::pair<int, float> TracePeak() {
    EXPECT_EQ(SPECTRUM_SetEnable(true), noError);
    ::SpectrumSettings s{};
    s.span = kPlaybackSpanHz;
    s.rbw = 300e3;
    s.vbw = 300e3;
    s.traceLength = kPlaybackPoints;
    EXPECT_EQ(SPECTRUM_SetSettings(&s), noError);
    EXPECT_EQ(SPECTRUM_AcquireTrace(), noError);
    bool ready = false;
    EXPECT_EQ(SPECTRUM_WaitForTraceReady(20000, &ready), noError);
    EXPECT_TRUE(ready);
    std::vector<float> trace(kPlaybackPoints, -999.0f);
    int points = 0;
    EXPECT_EQ(SPECTRUM_GetTrace(0, kPlaybackPoints, trace.data(), &points), noError);
    EXPECT_EQ(DEVICE_Stop(), noError);
    EXPECT_EQ(SPECTRUM_SetEnable(false), noError);
    const auto peak = std::max_element(trace.begin(), trace.end());
    return {static_cast<int>(peak - trace.begin()), *peak};
  }

  void RecordAndPlayBack(bool orlinModel);

  ManagerTestBench bench;
  fs::path dir;
};

// Records 100 ms of the connected instrument's frames as "tone.k7f" in dir
// through the manager's recorder; the file's path.
fs::path RecordTone(ManagerTestBench& bench, const fs::path& dir) {
  FileConsumer* recorder = bench.factory->fileConsumer;
  EXPECT_NE(recorder, nullptr);
  if (recorder == nullptr) return {};
  recorder->SetFileSource(cDataManager::Current()->MakeRecordingFileSource());
  EXPECT_EQ(recorder->SetOutputConfiguration(FileConsumer::OUTPUT_K7F), 0);
  EXPECT_EQ(recorder->SetDiskPath(dir.string().c_str()), 0);
  EXPECT_EQ(recorder->SetDiskFilenameBase("tone"), 0);
  EXPECT_EQ(recorder->SetDiskFilenameSuffix(-2), 0);
  EXPECT_EQ(recorder->SetDiskFileLength(100), 0);
  EXPECT_EQ(recorder->SetDiskFileCount(1), 0);
  EXPECT_EQ(recorder->Start(), 0);
  EXPECT_EQ(DEVICE_Run(), noError);
  EXPECT_TRUE(Eventually([&] { return !recorder->IsRunning(); }, 60000));
  EXPECT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(recorder->FramesDropped(), 0);
  const fs::path file = dir / "tone.k7f";
  const std::uintmax_t size = fs::file_size(file);
  EXPECT_GT(size, 16384u);
  EXPECT_EQ((size - 16384u) % (32u * 16384u), 0u) << "whole write blocks";
  // Frames lost or refused (those of the run's first transfers carry the descriptor
  // before the run's settings) arm the time limit, which on a slow machine ends the
  // file before its length.
  if (recorder->FrameIdGaps() + recorder->FramesRefused() + recorder->FramesMarked() == 0) {
    EXPECT_EQ(size, 16384u + 1376u * 16384u);
  }
  return file;
}

// Records the tone live and plays it back; with orlinModel the playback
// manager runs the Orlin hardware model (over the simulated RF control)
// instead of the fake one.
void PlaybackEmulator::RecordAndPlayBack(bool orlinModel) {
  ASSERT_EQ(DEVICE_Connect(0), noError);
  bench.factory->calibration->constants.pathGainNormDb = kPathGainNormDb;
  ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(kPlaybackCentreHz), noError);
  const StrongestBin live = AcquireTone();
  EXPECT_NEAR(OffsetHz(live), 1e6, 10e3);
  const std::pair<int, float> liveTrace = TracePeak();

  // Record 100 ms of the emulator's frames.
  const fs::path file = RecordTone(bench, dir);
  ASSERT_FALSE(HasFailure());

  bench.factory->defaultOrlinObjects = orlinModel;
  ASSERT_EQ(PLAYBACK_OpenDiskFile(file.wstring().c_str(), 0, 100, 0.0, false, false), noError);
  if (orlinModel) {
    cHW* hw = cDataManager::Current()->GetHW();
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw, bench.factory->madeHW);
    EXPECT_EQ(bench.factory->hw, nullptr) << "no fake hardware model";
    EXPECT_EQ(hw->GetSignalPathMode(), 3) << "initialised";
    // Playback builds the Orlin self tests with the other Orlin objects.
    DiagnosticsBase* diagnostics = cDataManager::Current()->GetDiagnostics();
    EXPECT_NE(dynamic_cast<VYXOrlin_API::cDiagnosticsOrlin*>(diagnostics), nullptr);
    EXPECT_EQ(diagnostics, bench.factory->madeDiagnostics);
  }
  double cf = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  EXPECT_DOUBLE_EQ(cf, kPlaybackCentreHz);
  char serial[100];
  ASSERT_EQ(DEVICE_GetSerialNumber(serial), noError);
  EXPECT_STREQ(serial, "B0000001");
  ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  const StrongestBin played = AcquireTone();
  EXPECT_EQ(played.bin, live.bin);
  EXPECT_NEAR(played.Dbm(), live.Dbm(), 0.1);
  const std::pair<int, float> playedTrace = TracePeak();
  EXPECT_EQ(playedTrace.first, liveTrace.first);
  EXPECT_NEAR(playedTrace.second, liveTrace.second, 0.1);
}

TEST_F(PlaybackEmulator, PlayedBackFramesShowTheLiveTone) { RecordAndPlayBack(false); }

TEST_F(PlaybackEmulator, PlayedBackFramesShowTheLiveToneOnTheOrlinHardwareModel) { RecordAndPlayBack(true); }

// An Orlin recording through the Orlin calibration engine at both ends:
// live, on the emulated instrument with the nominal set and an IF tilt
// whose block 6 the channel correction takes out, two tones 15 MHz either
// side of 1 GHz read at their level; the recording keeps the correction's
// table, and played back with the default Orlin objects (the engine's
// playback correction in single-correction mode, loaded from that table)
// the raw frames' blocks read the tones at the live levels within 0.1 dB.
TEST(PlaybackOrlinEmulator, PlayedBackBlocksReadTheLiveLevelsThroughThePlaybackCorrection) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=985000000:-20dBm,tone=1015000000:-20dBm",
                         std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  bench.factory->realRFControl = true;
  bench.factory->defaultOrlinObjects = true;
  bench.factory->defaultOrlinCalibration = true;
  bench.factory->realIQConsumer = true;
  bench.factory->realFileConsumer = true;
  bench.factory->orlinLockPollClock = [&lockClockUs] { return lockClockUs += 1000; };
  {
    auto lock = bench.bus->Lock();
    bench.Firmware().SetOrlinIFTiltDbPerMHz(true, 1.0 / 40.0);
    bench.Firmware().WriteOrlinIFTiltBlock();
  }
  std::string pattern = (fs::temp_directory_path() / "vyx-playback-orlin-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  IFStreamDiskSettings::Release();
  auto levels = [] {
    EXPECT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
    const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
    // 56 MS/s: bins of 10 kHz, the tones on bins 1,500 either side of the centre.
    const int n = kToneRecord;
    return std::pair<double, double>{StrongestBin{0, BinAmplitude(block, n - 1500)}.Dbm(),
                                     StrongestBin{0, BinAmplitude(block, 1500)}.Dbm()};
  };

  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-10.0), noError);
  const std::pair<double, double> live = levels();
  EXPECT_NEAR(live.first, -20.0, 0.5);
  EXPECT_NEAR(live.second, -20.0, 0.5);
  const fs::path file = RecordTone(bench, dir);
  ASSERT_FALSE(HasFailure());

  ASSERT_EQ(PLAYBACK_OpenDiskFile(file.wstring().c_str(), 0, 100, 0.0, false, false), noError);
  auto* engine = dynamic_cast<VYXOrlin_API::cCalibrationOrlin*>(cDataManager::Current()->GetCalibration());
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->GetUseSingleCorrection());
  EXPECT_GT(engine->GetPlaybackCorrectionTable()->amplitudeTable.GetSize(), 0) << "the recording's table";
  const std::pair<double, double> played = levels();
  EXPECT_NEAR(played.first, live.first, 0.1);
  EXPECT_NEAR(played.second, live.second, 0.1);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace VYX_API::test
