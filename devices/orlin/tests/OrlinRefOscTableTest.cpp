// The reference-oscillator table (block 1): the two payload forms against
// their golden bytes, the form written by board revision and not by where
// the data came from, the DAC programmed on every load and SetDAC, the
// temperature reads of SetDAC with a sensor that does not answer, the
// defaults of a table never loaded, the container's reset, and a round trip
// through the recording USB controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "devices/common/iRefOscCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"

namespace {

using VYXOrlin_API::RefOscCalibConstant;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::kGoldenRefOscV0;
using VYXOrlin_API::test::kGoldenRefOscV1;

// The table on a bench of the PCB revision, reset as the container does before loading.
struct RefOscBench {
  // The order of the two members matters: bench is declared first, so it exists before the table
  // is built from its hardware and its USB controller, and it is destroyed after the table.
  explicit RefOscBench(std::uint8_t pcbRevision) : bench(pcbRevision), table(bench.Hardware(), &bench.usb) {
    table.Reset();
  }
  // Passes the status out and returns the value, so a test can check either. The -999.0 remains
  // visible if the call leaves t unwritten, and it lies outside every reading these tests accept.
  double Temperature(VYX_API::ReturnStatus* status) const {
    double t = -999.0;
    *status = table.GetCalibrationTemperature(&t);
    return t;
  }
  OrlinCalibBench bench;
  RefOscCalibConstant table;
};

// Revision 3 reads and writes the short form, so the bytes must come back unchanged. Loading alone
// programs the DAC, once, with the stored code 530. The missing temperature shows up as status
// 3004, while the table itself still counts as valid.
TEST(OrlinRefOscTable, AVersionZeroPayloadProgramsTheDacAndKnowsNoTemperature) {
  RefOscBench b(3);
  ASSERT_EQ(DeserializeExact(b.table, kGoldenRefOscV0), 0);
  EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{530}));
  EXPECT_TRUE(b.table.IsValid());
  std::int32_t code = 0;
  ASSERT_EQ(b.table.GetDAC(&code), 0);
  EXPECT_EQ(code, 530);
  VYX_API::ReturnStatus status = 0;
  b.Temperature(&status);
  EXPECT_EQ(status, 3004);
  EXPECT_EQ(SerializedBytes(b.table), kGoldenRefOscV0);
}

// Revisions 3, 5 and 6 write version 0; revisions 7 and 8 write version 1. Reading has no such
// limit, so a table can hold a temperature that its board's form has no room for.
TEST(OrlinRefOscTable, TheBoardChoosesTheFormWrittenWhateverTheFormRead) {
  const struct {
    std::uint8_t pcbRevision;
    std::int32_t formatVersion;
    const CalibBytes& read;
    const CalibBytes& written;
  } cases[] = {
      {5, 0, kGoldenRefOscV1, kGoldenRefOscV0},  // the temperature is dropped
      {3, 0, kGoldenRefOscV0, kGoldenRefOscV0},
      {6, 0, kGoldenRefOscV1, kGoldenRefOscV0},
      {7, 1, kGoldenRefOscV1, kGoldenRefOscV1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pcbRevision));
    RefOscBench b(c.pcbRevision);
    EXPECT_EQ(b.table.GetFormatVersion(), c.formatVersion);
    ASSERT_EQ(DeserializeExact(b.table, c.read), 0) << "both forms are read on every board";
    // The stored version follows the payload, while the format version follows the board. Revision
    // 5 loaded with the long form therefore reports stored version 1 and format version 0.
    EXPECT_EQ(b.table.GetStoredVersion(), c.read == kGoldenRefOscV1 ? 1 : 0);
    EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{530}));
    EXPECT_EQ(SerializedBytes(b.table), c.written);
  }
  // A version-0 payload on a newer board: written in the long form with no temperature.
  RefOscBench newer(8);
  ASSERT_EQ(DeserializeExact(newer.table, kGoldenRefOscV0), 0);
  const CalibBytes written = SerializedBytes(newer.table);
  ASSERT_EQ(written.size(), 16u);
  // Both fields are little-endian 32-bit values: version 1, then the code, 0x12 + 0x02 * 256 =
  // 530. The last eight bytes are the temperature as a double, and all zeros there is 0.0.
  EXPECT_EQ(CalibBytes(written.begin(), written.begin() + 8), (CalibBytes{1, 0, 0, 0, 0x12, 0x02, 0, 0}));
  EXPECT_EQ(CalibBytes(written.begin() + 8, written.end()), CalibBytes(8, 0));
}

// A plausible first reading ends the search, so the sensor is read once. The result must match the
// golden long form byte for byte, which ties code 530 and temperature 31.5 to their places in the
// payload.
TEST(OrlinRefOscTable, SetDacOnANewerBoardWritesTheGoldenLongForm) {
  RefOscBench b(7);
  b.bench.sensor.readings = {31.5};
  ASSERT_EQ(b.table.SetDAC(530), 0);
  EXPECT_EQ(b.bench.sensor.reads, 1);
  EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{530}));
  EXPECT_TRUE(b.table.IsLoaded());
  VYX_API::ReturnStatus status = 0;
  EXPECT_EQ(b.Temperature(&status), 31.5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(SerializedBytes(b.table), kGoldenRefOscV1);
}

// SetDAC takes the first plausible reading and gives up with 3004 after ten. The cases accept
// -100.0 and 100.0 and refuse -273.0, 100.5, 150.0 and NaN. With {-273.0, 150.0, 42.0} it reads
// three times and keeps 42.0. Lists with one implausible value still expect ten reads, so the
// bench sensor has to go on answering past the end of its list.
TEST(OrlinRefOscTable, SetDacReadsTheSensorUntilItIsPlausible) {
  const double kAbsent = -273.0;
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<double> readings;
    VYX_API::ReturnStatus status;
    int reads;
  } cases[] = {
      {"never plausible", std::vector<double>(10, kAbsent), 3004, 10},
      {"not a number", {kNaN}, 3004, 10},
      {"too hot", {100.5}, 3004, 10},
      {"plausible at the tenth reading", {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
                                          kAbsent, -100.0}, 0, 10},
      {"plausible at the third", {kAbsent, 150.0, 42.0}, 0, 3},
      {"the upper edge", {100.0}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefOscBench b(7);
    b.bench.sensor.readings = c.readings;
    EXPECT_EQ(b.table.SetDAC(530), c.status);
    EXPECT_EQ(b.bench.sensor.reads, c.reads);
    VYX_API::ReturnStatus status = 0;
    const double t = b.Temperature(&status);
    // The temperature is settled before the DAC is touched, so a refusal leaves the hardware and
    // the loaded flag as they were. In each successful case the accepted reading is the last of
    // its list, which is why back() is the expected temperature.
    if (c.status != 0) {
      EXPECT_TRUE(b.bench.dac.codes.empty()) << "no DAC write";
      EXPECT_FALSE(b.table.IsLoaded());
      EXPECT_EQ(status, 3004);
    } else {
      EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{530}));
      EXPECT_EQ(status, 0);
      EXPECT_EQ(t, c.readings.back());
    }
  }
  // The pointer is cleared after the table was built, so this case relies on the table looking up
  // the sensor when SetDAC runs. A missing sensor ends like an implausible one: 3004 and no DAC
  // write.
  RefOscBench noSensor(7);
  noSensor.bench.hw.rf.tempSensor = nullptr;
  EXPECT_EQ(noSensor.table.SetDAC(530), 3004);
  EXPECT_TRUE(noSensor.bench.dac.codes.empty());
}

// Starting code at -1 shows that 512 was written by the call. Null output pointers are answered
// with 302 in both getters, a different status from the 3004 that means no temperature is known.
TEST(OrlinRefOscTable, ANeverLoadedTableAnswersTheHardwareDefault) {
  RefOscBench b(3);
  DSPL::iRefOscCalibConstant& face = b.table;
  std::int32_t code = -1;
  EXPECT_EQ(face.GetDAC(&code), 0);
  EXPECT_EQ(code, 512);
  EXPECT_EQ(face.GetDAC(nullptr), 302) << "the choice for a null code";
  EXPECT_EQ(b.table.GetCalibrationTemperature(nullptr), 302);
  VYX_API::ReturnStatus status = 0;
  b.Temperature(&status);
  EXPECT_EQ(status, 3004);
  // A refused SetDAC keeps its code, but the table stays on the default.
  b.bench.sensor.readings = {-273.0};
  EXPECT_EQ(face.SetDAC(700), 3004);
  EXPECT_EQ(face.GetDAC(&code), 0);
  EXPECT_EQ(code, 512);
}

// Reset clears the temperature alone, so a table that was loaded goes on answering 530 and does
// not fall back to 512. The payload stays 16 bytes long because its form depends on the board and
// not on whether a temperature is known.
TEST(OrlinRefOscTable, ResetForgetsTheTemperatureAndKeepsCodeAndLoadedFlag) {
  RefOscBench b(7);
  ASSERT_EQ(DeserializeExact(b.table, kGoldenRefOscV1), 0);
  b.table.Reset();
  EXPECT_TRUE(b.table.IsLoaded());
  std::int32_t code = 0;
  ASSERT_EQ(b.table.GetDAC(&code), 0);
  EXPECT_EQ(code, 530);
  VYX_API::ReturnStatus status = 0;
  b.Temperature(&status);
  EXPECT_EQ(status, 3004);
  const CalibBytes written = SerializedBytes(b.table);
  ASSERT_EQ(written.size(), 16u);
  EXPECT_EQ(CalibBytes(written.begin() + 8, written.end()), CalibBytes(8, 0)) << "the temperature is 0 again";
}

// A stored temperature that is no number is written back as read but never handed on.
TEST(OrlinRefOscTable, ANonFiniteStoredTemperatureCountsAsNone) {
  RefOscBench b(7);
  CalibBytes payload = kGoldenRefOscV1;
  // Bytes 8 to 15 hold the temperature. With every bit set, the exponent is all ones and the
  // mantissa is not zero, which makes the double a NaN. The load still succeeds and programs the
  // DAC; only the temperature getter refuses. The final check compares bytes, since a NaN never
  // equals itself as a number.
  for (int i = 8; i < 16; ++i) payload[i] = 0xFF;  // a NaN
  ASSERT_EQ(DeserializeExact(b.table, payload), 0);
  EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{530}));
  VYX_API::ReturnStatus status = 0;
  b.Temperature(&status);
  EXPECT_EQ(status, 3004);
  EXPECT_EQ(SerializedBytes(b.table), payload);
}

TEST(OrlinRefOscTable, WrittenToTheInstrumentAndReadBackIntoAFreshTable) {
  RefOscBench b(7);
  b.bench.sensor.readings = {-12.25};
  ASSERT_EQ(b.table.SetDAC(300), 0);
  DSPL::iRefOscCalibConstant& face = b.table;
  ASSERT_EQ(face.WriteToDevice(), 0);
  // The count is checked first because indexing the map with a missing key would insert an empty
  // block.
  ASSERT_EQ(b.bench.usb.blocks.count(1), 1u);
  EXPECT_EQ(b.bench.usb.blocks[1], SerializedBytes(b.table));

  // The second table shares the bench with the first, so it reads the block just written, and its
  // DAC write is added to the same list of codes. The temperature -12.25 is exact in binary, so it
  // can be compared without a tolerance.
  RefOscCalibConstant fresh(b.bench.Hardware(), &b.bench.usb);
  fresh.Reset();
  DSPL::iRefOscCalibConstant& freshFace = fresh;
  ASSERT_EQ(freshFace.ReadFromDevice(), 0);
  EXPECT_EQ(b.bench.dac.codes, (std::vector<unsigned>{300, 300})) << "SetDAC, then the load";
  std::int32_t code = 0;
  ASSERT_EQ(freshFace.GetDAC(&code), 0);
  EXPECT_EQ(code, 300);
  double t = 0.0;
  ASSERT_EQ(fresh.GetCalibrationTemperature(&t), 0);
  EXPECT_EQ(t, -12.25);
}

}  // namespace
