// The Orlin calibration engine end to end: the device manager on the
// emulated Orlin instrument holding the nominal calibration set, with the
// real RF control, the real IQ block consumer and the default Orlin objects.
// The container loads every table at connect, and input tones read at their
// own level in IQ blocks, on both first IFs and the LF path and at two
// reference levels: the
// level corrections of the tables and of the channel correction reach the
// client.  The alignment runs through the C interface and leaves the
// instrument on the client's tuning with the normalisation source off.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/FrequencyUnits.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"
#include "platform/instrument/SystemClock.h"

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

}  // namespace
}  // namespace VYX_API::test
