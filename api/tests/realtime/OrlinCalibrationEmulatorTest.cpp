// The Orlin calibration engine end to end: the device manager on the
// emulated Orlin instrument holding the nominal calibration set, with the
// real RF control, the real IQ block consumer and the default Orlin objects.
// The container loads every table at connect, and input tones read at their
// own level in IQ blocks, on both first IFs and the LF path and at two
// reference levels: the level corrections of the tables and of the channel
// correction reach the client; a band's gain offset is taken out by the
// block 5 written for it and an IF tilt by its block 6.  The alignment runs
// through the C interface, finds the drift of the instrument's noise source
// on each first IF and leaves the instrument on the client's tuning with the
// source off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/ConfigFile.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {
namespace {

constexpr double kCalibratedToneDbm = -20.0;

// The device manager on the emulated bus with the Orlin objects of the
// default factory, the real RF control and IQ block consumer; the model's
// LO1 lock poll on a clock that moves 1 ms a reading.
void UseCalibratedOrlinObjects(FakeDeviceLayerFactory& factory, std::int64_t& lockClockUs) {
  factory.realRFControl = true;
  factory.defaultOrlinObjects = true;
  factory.defaultOrlinCalibration = true;
  factory.realIQConsumer = true;
  factory.orlinLockPollClock = [&lockClockUs] { return lockClockUs += 1000; };
}

VYXOrlin_API::cCalibrationOrlin* OrlinEngine() {
  return dynamic_cast<VYXOrlin_API::cCalibrationOrlin*>(cDataManager::Current()->GetCalibration());
}

TEST(OrlinCalibratedLevels, TonesReadTheirInputLevelOnBothFirstIFsAndTheLFPathAtTwoReferenceLevels) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=1001000000:-20dBm,tone=4999000000:-20dBm,"
                         "tone=10500000:-20dBm",
                         std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseCalibratedOrlinObjects(*bench.factory, lockClockUs);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  VYXOrlin_API::cCalibrationOrlin* engine = OrlinEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(VYXOrlin_API::test::OrlinErrorText(engine->Constants()), "") << "every table loads at connect";

  struct Tune {
    double cfHz, bandwidthHz, offsetHz;
  };
  // The LF path off its calibration points too (10.5 MHz from 10 and 12 MHz).
  for (const Tune& t : {Tune{1 * kGHz, 40e6, 1 * kMHz}, Tune{5 * kGHz, 40e6, -1 * kMHz},
                        Tune{10 * kMHz, 20e6, 0.5 * kMHz}, Tune{12 * kMHz, 10e6, -1.5 * kMHz}}) {
    for (const double refLevel : {0.0, -30.0}) {
      SCOPED_TRACE(std::to_string(t.cfHz / kMHz) + " MHz at " + std::to_string(refLevel) + " dBm");
      ASSERT_EQ(CONFIG_SetCenterFreq(t.cfHz), noError);
      ASSERT_EQ(CONFIG_SetReferenceLevel(refLevel), noError);
      ASSERT_EQ(IQBLK_SetIQBandwidth(t.bandwidthHz), noError);
      const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
      double rate = 0.0;
      ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
      const StrongestBin peak = FindStrongestBin(block);
      EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), t.offsetHz, rate / kToneRecord) << "within one bin";
      EXPECT_NEAR(peak.Dbm(), kCalibratedToneDbm, 0.5);
      ASSERT_NE(engine->GetChannelCorrection(), nullptr);
    }
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

TEST(OrlinCalibratedAlignment, RunsAndLeavesTheClientsTuningAndLevels) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=1001000000:-20dBm", std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseCalibratedOrlinObjects(*bench.factory, lockClockUs);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1 * kGHz), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-10.0), noError);
  ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);

  EXPECT_EQ(ALIGN_RunAlignment(), noError);
  VYXOrlin_API::cCalibrationOrlin* engine = OrlinEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->IFNorm(VYXOrlin_API::cCalibrationOrlin::kIFNormIF1High).GetMeasurement().GetSize() +
                engine->IFNorm(VYXOrlin_API::cCalibrationOrlin::kIFNormIF1Low).GetMeasurement().GetSize(),
            2 * 501)
      << "both centres measured";
  RFControlBase* rf = cDataManager::Current()->GetRFControl();
  EXPECT_FALSE(rf->GetNrmSourceEnable());
  EXPECT_FALSE(rf->GetNrmSourceSelect());
  double cf = 0.0, refLevel = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&cf), noError);
  ASSERT_EQ(CONFIG_GetReferenceLevel(&refLevel), noError);
  EXPECT_EQ(cf, 1 * kGHz);
  EXPECT_EQ(refLevel, -10.0);
  EXPECT_EQ(cDataManager::Current()->GetHW()->GetHWSettings()->CenterFreq, 1 * kGHz);

  // The tone still reads its level after the alignment's drift is applied.
  const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
  EXPECT_NEAR(FindStrongestBin(block).Dbm(), kCalibratedToneDbm, 0.5);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// The level of the bin offsetHz from the centre (dBm) in a block of kToneRecord
// samples at the rate.
double OrlinLevelAtOffset(const std::vector<::Cplx32>& block, double offsetHz, double rate) {
  const int n = static_cast<int>(block.size());
  const int k = static_cast<int>(std::lround(offsetHz / rate * n));
  return 20.0 * std::log10(BinAmplitude(block, (k + n) % n)) + 10.0;
}

// One IQ block at the centre, reference level -10 dBm and 40 MHz.
std::vector<::Cplx32> OrlinBlockAt(double cfHz, double* rate) {
  EXPECT_EQ(CONFIG_SetCenterFreq(cfHz), noError);
  EXPECT_EQ(CONFIG_SetReferenceLevel(-10.0), noError);
  EXPECT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
  EXPECT_EQ(IQBLK_GetIQSampleRate(rate), noError);
  return block;
}

// The RF path of preselector band 2 (700 to 1,850 MHz, the band table's row
// of the same edges) 2 dB above nominal: the nominal block 5 reads a tone
// there 2 dB high; a block 5 with the band's points 2 dB up, written to the
// instrument through the table's own write, reads it at its level from the
// next connect on.
TEST(OrlinCalibratedLevels, ABand2dBAboveNominalReadsHighUntilItsBlock5IsWritten) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=1001000000:-20dBm", std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseCalibratedOrlinObjects(*bench.factory, lockClockUs);
  {
    auto lock = bench.bus->Lock();
    bench.Firmware().SetBandGainOffsetDb(2, 2.0);
  }
  auto level = [] {
    double rate = 0.0;
    const std::vector<::Cplx32> block = OrlinBlockAt(1 * kGHz, &rate);
    return OrlinLevelAtOffset(block, 1 * kMHz, rate);
  };
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_NEAR(level(), kCalibratedToneDbm + 2.0, 0.5) << "the nominal block 5";

  VYXOrlin_API::RFPathGainCalibConstant& gain = OrlinEngine()->Constants().GetRFPathGainCalibConstant();
  for (std::int32_t c = 0; c < VYXOrlin_API::RFPathGainCalibConstant::kGainVectors; ++c) {
    std::int32_t count = 0;
    float* gains = nullptr;
    double* freqs = nullptr;
    ASSERT_EQ(gain.GetCalibData(c, &count, &gains, &freqs), noError);
    for (std::int32_t i = 0; i < count; ++i) {
      if (freqs[i] >= 700 * kMHz && freqs[i] <= 1850 * kMHz) gains[i] += 2.0f;
    }
    EXPECT_EQ(gain.SetCalibData(c, count, gains), noError);
    delete[] gains;
    delete[] freqs;
  }
  ASSERT_EQ(gain.WriteToDevice(), noError);
  ASSERT_EQ(DEVICE_Disconnect(), noError);

  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(VYXOrlin_API::test::OrlinErrorText(OrlinEngine()->Constants()), "");
  EXPECT_NEAR(level(), kCalibratedToneDbm, 0.5) << "the block 5 written for the band";
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// An IF tilt of 1 dB across 40 MHz on the high first IF and the block 6 that
// describes it: tones 15 MHz either side of 1 GHz read equal through the
// channel correction, and 0.75 dB apart with the correction switched off by
// the hardware configuration file (LO1 above the signal there: the upper tone
// has the lower first IF).
TEST(OrlinCalibratedLevels, AnIFTiltIsTakenOutByItsBlock6AndShowsWithoutTheCorrection) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=985000000:-20dBm,tone=1015000000:-20dBm",
                         std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseCalibratedOrlinObjects(*bench.factory, lockClockUs);
  {
    auto lock = bench.bus->Lock();
    bench.Firmware().SetOrlinIFTiltDbPerMHz(true, 1.0 / 40.0);
    bench.Firmware().WriteOrlinIFTiltBlock();
  }
  auto upperMinusLower = [] {
    double rate = 0.0;
    const std::vector<::Cplx32> block = OrlinBlockAt(1 * kGHz, &rate);
    const double upper = OrlinLevelAtOffset(block, 15 * kMHz, rate);
    const double lower = OrlinLevelAtOffset(block, -15 * kMHz, rate);
    EXPECT_NEAR((upper + lower) / 2.0, kCalibratedToneDbm, 0.5);
    return upper - lower;
  };
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_NEAR(upperMinusLower(), 0.0, 0.2) << "corrected";

  ConfigFile* file = cDataManager::Current()->GetConfigFile();
  ASSERT_NE(file, nullptr);
  // The manager deletes the file object at disconnect.
  const std::string path = vyx::os::engineeringFilePath(file->SettingsPath());
  const std::string dumpPath = vyx::os::engineeringFilePath(file->DumpPath());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "APPLYCHANCORRCALIB 0\n";
  ASSERT_EQ(SetHwConfigFileEnable(true), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1.1 * kGHz), noError);  // the next tune reads the file
  EXPECT_NEAR(upperMinusLower(), -0.75, 0.1) << "without the channel correction";
  EXPECT_EQ(SetHwConfigFileEnable(false), noError);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  std::filesystem::remove(path);
  std::filesystem::remove(dumpPath);
}

// The alignment measures the drift the emulator adds to its noise source on
// each first IF (0.02 dB per MHz of first IF on the high one, -0.03 on the
// low one, against the nominal flat references): each IF normalisation
// correction holds its own drift, relative to its middle point, within
// 0.1 dB (through a line fitted to the whole measurement, against its
// noise).  LO1 lies above the signal at both centres, so an input x above
// the centre has its first IF x below.
TEST(OrlinCalibratedAlignment, EachIFNormalisationCorrectionHoldsTheDriftOfItsFirstIF) {
  ManagerTestBench bench("orlin:O0000001,cal=nominal,tone=1001000000:-20dBm", std::make_shared<SystemClock>());
  std::int64_t lockClockUs = 0;
  UseCalibratedOrlinObjects(*bench.factory, lockClockUs);
  struct Drift {
    std::int32_t correction;
    bool firstIFHigh;
    double dBPerMHz;
  };
  const Drift drifts[] = {{VYXOrlin_API::cCalibrationOrlin::kIFNormIF1High, true, 0.02},
                          {VYXOrlin_API::cCalibrationOrlin::kIFNormIF1Low, false, -0.03}};
  {
    auto lock = bench.bus->Lock();
    for (const Drift& d : drifts) {
      bench.Firmware().SetOrlinNoiseDrift(d.firstIFHigh, {{-30 * kMHz, -30 * d.dBPerMHz}, {30 * kMHz, 30 * d.dBPerMHz}});
    }
  }
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1 * kGHz), noError);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-10.0), noError);
  EXPECT_EQ(ALIGN_RunAlignment(), noError);
  VYXOrlin_API::cCalibrationOrlin* engine = OrlinEngine();
  ASSERT_NE(engine, nullptr);
  for (const Drift& d : drifts) {
    SCOPED_TRACE(d.firstIFHigh ? "IF1 high" : "IF1 low");
    DSPL::VecReal64 freqs, delta;
    double centre = 0.0, offset = 0.0;
    ASSERT_TRUE(engine->IFNorm(d.correction).GetNormalization(freqs, delta, centre, offset, true));
    ASSERT_EQ(delta.GetSize(), 501);
    ASSERT_EQ(freqs.GetSize(), 501);
    EXPECT_EQ(delta[250], 0.0);
    // The held correction against the added drift, through a straight line
    // fitted to all 501 points: the noise of a single capture moves an
    // average of a few points by about 0.1 dB, the fit by far less.
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    for (int j = 0; j < 501; ++j) {
      const double x = freqs[j] / kMHz;
      sumX += x;
      sumY += delta[j];
      sumXX += x * x;
      sumXY += x * delta[j];
    }
    const double slope = (501 * sumXY - sumX * sumY) / (501 * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / 501;
    for (int j = 0; j < 501; j += 25) {
      const double x = freqs[j] / kMHz;
      EXPECT_NEAR(intercept + slope * x, d.dBPerMHz * -x, 0.1) << x << " MHz";
    }
    // And no shape of its own beside the line: averages of 21 points
    // (2.1 MHz) stay near it.
    constexpr int kHalf = 10;
    for (int i = kHalf; i < 501 - kHalf; i += 10) {
      double held = 0.0;
      for (int j = i - kHalf; j <= i + kHalf; ++j) held += delta[j];
      const double x = freqs[i] / kMHz;
      ASSERT_NEAR(held / (2 * kHalf + 1), d.dBPerMHz * -x, 0.2) << x << " MHz";
    }
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
