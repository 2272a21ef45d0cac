// The Bexel/Cazmir calibration engine's measurement primitives end to end on
// the emulated instrument: connected through the C interface with the
// engine, the RF control, the hardware model and the IQ block consumer of
// the device libraries, a tone 100 kHz above the 1 GHz centre frequency
// reaches the converter 100 kHz from the 28 MHz digital IF (so that the
// samples walk over its crests); the ADC peak power reads it at the
// level the emulated front end gives it there, and the capture's code
// extremes are those of that tone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/InstrumentFirmware.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;

constexpr double kCalCentreHz = 1e9;
constexpr double kCalToneHz = 1.0001e9;
constexpr double kCalToneDbm = -30.0;

class CalibrationBexelOnTheEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,tone=1000100000:-30dBm");
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(kCalCentreHz), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
    cCalibrationBexel* bexel = AsBexelEngine(cDataManager::Current()->GetCalibration());
    ASSERT_NE(bexel, nullptr);
    engine = bexel;
    // As a calibration procedure starts: the common set-up (40 MHz, 8,192
    // ADC samples, no pads or amplifiers, IF gain and attenuation at their
    // reference settings).
    ASSERT_EQ(bexel->SetupHwForCalibration(40e6, 8192, false, false, false, false, 0.0, 12.0, 17.0, false), noError);
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  // The level (dBm) of the tone at the converter with the front end as it is now.
  double AdcLevelDbm() {
    auto lock = bench->bus->Lock();
    const FrontEndModel::Placement placed = bench->Firmware().PlaceInput(kCalToneHz);
    EXPECT_TRUE(placed.decoded && placed.passed) << placed.why;
    EXPECT_NEAR(std::fabs(placed.adcHz - cDataManager::Current()->GetHW()->GetDigitalIFFreq()),
                kCalToneHz - kCalCentreHz, 2.0);
    return kCalToneDbm + bench->Firmware().FrontEndGainDb();
  }

  std::unique_ptr<ManagerTestBench> bench;
  CalibrationBase* engine = nullptr;
};

TEST_F(CalibrationBexelOnTheEmulator, PeakPowerReadsTheToneAtTheDigitalIFAtItsADCLevel) {
  float dBm = 0.0f;
  ASSERT_EQ(engine->CalGP_GetAdcPeakPower(&dBm), noError);
  const double expected = AdcLevelDbm();
  EXPECT_NEAR(dBm, expected, 0.2);
}

TEST_F(CalibrationBexelOnTheEmulator, PowerAndCodesAreThoseOfTheCapturedTone) {
  float power = 0.0f;
  std::int32_t maxCode = 0, minCode = 0;
  ASSERT_EQ(engine->CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode), noError);
  const double level = AdcLevelDbm();
  // The extremes of the captured sine: its crests, which the samples walk
  // over, at the peak of the power read, with the emulated converter's noise
  // (some ten counts RMS) on top.
  const double peak = FrontEndModel::CountsOfDbm(power);
  EXPECT_GE(maxCode, 0.99 * peak);
  EXPECT_LE(maxCode, 1.03 * peak);
  EXPECT_LE(minCode, -0.99 * peak);
  EXPECT_GE(minCode, -1.03 * peak);
  EXPECT_NEAR(power, level, 0.2);
}

}  // namespace
}  // namespace VYX_API::test
