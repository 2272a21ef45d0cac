// The VNA calibration record: its initial values, the reset for a new
// calibration (with a stamp filled here) and the library's stamp of the
// connected emulated instrument.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "api/swept/VNACalibration.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/os/Clock.h"

namespace VYX_API::test {
namespace {

// Whole seconds, rounded down: 1712345678999999 microseconds give 1712345678. Taken before and
// after a stamp, it brackets the stamp's time without the test having to fix the clock.
std::int64_t CalStampSecondsNow() { return static_cast<std::int64_t>(vyx::os::wallNowUs() / 1000000u); }

// The initial values are not all zero: power level 3, calibration type 2 and temperature -1 with
// its valid flag off. Other tests use them to recognise an untouched record.
TEST(VNACalibration, StartsWithTheInitialValues) {
  const VNACalibration cal;
  EXPECT_EQ(cal.calDateTime, 0);
  EXPECT_EQ(cal.softwareVersion, "");
  EXPECT_EQ(cal.nomenclature, "");
  EXPECT_EQ(cal.serialNumber, "");
  EXPECT_EQ(cal.srcPowerLevelId, 3);
  EXPECT_EQ(cal.calType, 2);
  EXPECT_EQ(cal.flag, 0);
  EXPECT_EQ(cal.user, "");
  EXPECT_EQ(cal.notes, "");
  EXPECT_EQ(cal.numPoints, 0);
  EXPECT_EQ(cal.numStandards, 0);
  EXPECT_EQ(cal.body.temperature, -1.0);
  EXPECT_FALSE(cal.body.temperatureValid);
  EXPECT_EQ(cal.body.freqs.GetSize(), 0);
  EXPECT_EQ(cal.body.measRe.GetSize(), 0);
  EXPECT_TRUE(cal.body.standards.empty());
  EXPECT_EQ(cal.body.hwConfig.NumSamples, 0);
  EXPECT_EQ(cal.body.hwConfig.IQBandwidth, 0.0);
  EXPECT_EQ(cal.body.calKit.CalKitInfo.openOffsetZ0Ohm, 0.0);
  EXPECT_EQ(cal.body.calKit.OpaqueBlock[1023], 0);
}

// Every field is first moved off its initial value where the reset is expected to restore it or to
// leave it alone, so both outcomes are visible afterwards.
TEST(VNACalibration, ResetForCalibrationStampsTheRecordAndEmptiesTheBody) {
  VNACalibration cal;
  cal.user = "ops";
  cal.notes = "port 1";
  cal.flag = 7;
  // Not the initial 3, so that finding 1 after the reset shows the value was kept and not set
  // again.
  cal.srcPowerLevelId = 1;
  cal.numPoints = 201;
  cal.body.hwConfig = {40e6, 11200, -20.0, -10.0, true, 10.0, true};
  cal.body.calKit.CalKitInfo.openOffsetZ0Ohm = 50.0;
  cal.body.calKit.OpaqueValue[3] = 9;
  cal.body.freqs.Resize(4);
  cal.body.measRe.Resize(2, 4);
  cal.body.measIm.Resize(2, 4);
  cal.body.standards = {0, 1};
  cal.body.temperature = 30.0;
  cal.body.temperatureValid = true;

  // The time, model and serial number come from the caller, which lets this test run without an
  // instrument. The software version is not part of the stamp; the reset fills it in itself.
  const VNACalibrationStamp stamp{1712345678, "VYXB03A", "B0123456"};
  // The arguments are the calibration type, the number of standards and the stamp. The count 3
  // goes into the record only: body.standards is left empty.
  cal.ResetForCalibration(1, 3, stamp);

  EXPECT_EQ(cal.calDateTime, 1712345678);
  EXPECT_EQ(cal.softwareVersion, "3.23.0022.0");
  EXPECT_EQ(cal.nomenclature, "VYXB03A");
  EXPECT_EQ(cal.serialNumber, "B0123456");
  EXPECT_EQ(cal.calType, 1);
  EXPECT_EQ(cal.numStandards, 3);
  EXPECT_EQ(cal.body.freqs.GetSize(), 0);
  EXPECT_EQ(cal.body.measRe.GetSize(), 0);
  EXPECT_EQ(cal.body.measIm.GetSize(), 0);
  EXPECT_TRUE(cal.body.standards.empty());
  EXPECT_EQ(cal.body.temperature, -1.0);
  EXPECT_FALSE(cal.body.temperatureValid);
  EXPECT_EQ(cal.body.hwConfig.IQBandwidth, 0.0);
  EXPECT_EQ(cal.body.hwConfig.NumSamples, 0);
  EXPECT_FALSE(cal.body.hwConfig.AutoRF);
  EXPECT_FALSE(cal.body.hwConfig.PA);
  EXPECT_EQ(cal.body.calKit.CalKitInfo.openOffsetZ0Ohm, 0.0);
  EXPECT_EQ(cal.body.calKit.OpaqueValue[3], 0);
  // What the client set stays.
  EXPECT_EQ(cal.user, "ops");
  EXPECT_EQ(cal.notes, "port 1");
  EXPECT_EQ(cal.flag, 7);
  EXPECT_EQ(cal.srcPowerLevelId, 1);
  EXPECT_EQ(cal.numPoints, 201);
}

TEST(VNACalibration, LibraryStampNamesTheConnectedInstrument) {
  ManagerTestBench bench("bexel:B0123456,model=VYXB03A");
  // The connection has to come first, because the stamp takes its model and serial number from the
  // connected instrument.
  ASSERT_EQ(DEVICE_Connect(0), noError);
  const std::int64_t before = CalStampSecondsNow();
  const VNACalibrationStamp stamp = VNACalibrationStamp::Now();
  const std::int64_t after = CalStampSecondsNow();
  EXPECT_EQ(stamp.nomenclature, "VYXB03A");
  EXPECT_EQ(stamp.serialNumber, "B0123456");
  EXPECT_GE(stamp.calDateTime, before);
  EXPECT_LE(stamp.calDateTime, after);
}

// Without a connection the stamp still gets its time, and only the two identity texts stay empty.
TEST(VNACalibration, LibraryStampWithoutAnInstrumentHasNoIdentity) {
  ManagerTestBench bench;
  const std::int64_t before = CalStampSecondsNow();
  const VNACalibrationStamp stamp = VNACalibrationStamp::Now();
  EXPECT_EQ(stamp.nomenclature, "");
  EXPECT_EQ(stamp.serialNumber, "");
  EXPECT_GE(stamp.calDateTime, before);
}

}  // namespace
}  // namespace VYX_API::test
