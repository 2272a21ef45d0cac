// The RF path gain normalisation table (block 7): the temperature correction
// over a table of cases (the drift set by board revision and band plan, the
// calibration temperature or the set's fallback term, the temperature and
// frequency limits, the configuration file's switch), the measurement stored
// from the band centres of the band table in use against the golden block,
// the golden block read and written back, the refusals of the measurement
// and of the read-outs, and the writes refused on old firmware and without
// data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::GainNormCalSetup;
using VYXOrlin_API::RFPathGainNormCalibConstant;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::kGoldenGainNorm;

// Builds a level matrix with one row per inner list. The column count comes from the first row
// alone, so no later row may be longer than it; an empty list gives a matrix of 0 by 0. For
// example {{1.0f, nan}} becomes 1 by 2.
DSPL::MatReal32 NormLevels(std::vector<std::vector<float>> rows) {
  DSPL::MatReal32 m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) m[static_cast<int>(r)][c] = rows[r][c];
  }
  return m;
}

// The levels of the golden block (combinations 1 to 3 at two band centres).
DSPL::MatReal32 GoldenNormLevels() { return NormLevels({{-5.5f, -6.25f}, {7.0f, 6.5f}, {21.5f, 20.75f}}); }

// One row of the correction table. An empty optional means that the matching setter is not called
// at all, which is a different case from handing over a zero: the table then has to work from what
// it holds after Reset.
struct CorrectionCase {
  const char* what;
  std::uint8_t pcbRevision;
  bool legacyPlan;
  std::optional<double> calTemperature;  // handed over by the container
  std::optional<double> temperature;     // slot 12
  bool configFile;                       // the hardware has a configuration file
  std::optional<bool> applyGainAlign;    // APPLYGAINALIGN given
  bool alignGains;                       // SetAlignGains given a measurement
  double freq;
  std::int32_t combination;
  double expected;                       // dB
};

// Set A (boards above revision 6), combination 0, band 0 holds 2.78, 1.48,
// 0.0, -1.05, -2.32 at -5.05, 14.91, 32.24, 43.78, 58.74 degrees; band 13
// 3.37, 1.85, 0.0, -1.34, -3.0.  Set B (older boards, legacy plan) band 0
// combination 0 holds 1.09 at 15.5 degrees, fallback 0.47; set C band 0
// combination 0 1.584135488 at 16.93, fallback -0.1.
const CorrectionCase kCorrectionCases[] = {
    {"no temperature given yet", 7, false, 32.24, std::nullopt, true, std::nullopt, false, 5e8, 0, 0.0},
    {"a measurement alone gives no temperature", 7, false, 32.24, std::nullopt, true, std::nullopt, true, 5e8, 0,
     0.0},
    {"set A at its calibration temperature", 7, false, 40.0, 40.0, true, std::nullopt, false, 3e9, 2, 0.0},
    {"set A band 0 from 32.24 to 14.91 degrees", 7, false, 32.24, 14.91, true, std::nullopt, false, 5e8, 0, 1.48},
    {"set A with the measurement given too", 7, false, 32.24, 14.91, true, std::nullopt, true, 5e8, 0, 1.48},
    {"set A without a calibration temperature uses the fallback", 7, false, std::nullopt, 14.91, true,
     std::nullopt, false, 5e8, 0, 1.48 - 0.1},
    {"set C at its reference without a calibration temperature", 3, false, std::nullopt, 34.282, true,
     std::nullopt, false, 1e9, 1, -0.1},
    {"set C ignores a calibration temperature", 3, false, 20.0, 16.93, true, std::nullopt, false, 5e8, 0,
     1.584135488 - 0.1},
    {"set B on the legacy plan below revision 7", 3, true, std::nullopt, 15.5, true, std::nullopt, false, 5e8, 0,
     1.09 + 0.47},
    {"the legacy plan does not leave set A", 7, true, 32.24, 14.91, true, std::nullopt, false, 5e8, 0, 1.48},
    {"250 degrees", 7, false, 32.24, 250.0, true, std::nullopt, false, 5e8, 0, 0.0},
    {"-150 degrees", 7, false, 32.24, -150.0, true, std::nullopt, false, 5e8, 0, 0.0},
    {"80 degrees extrapolates beyond the last breakpoint", 7, false, 32.24, 80.0, true, std::nullopt, false, 5e8, 0,
     -1.05 + (-2.32 + 1.05) * (80.0 - 43.78) / (58.74 - 43.78)},
    {"-20 degrees extrapolates below the first breakpoint", 7, false, 32.24, -20.0, true, std::nullopt, false, 5e8,
     0, 2.78 + (1.48 - 2.78) * (-20.0 + 5.05) / (14.91 + 5.05)},
    {"below 22 MHz", 7, false, 32.24, 14.91, true, std::nullopt, false, 10e6, 0, 0.0},
    {"at 22 MHz band 0", 7, false, 32.24, 14.91, true, std::nullopt, false, 22e6, 0, 1.48},
    {"above 6220 MHz the last band", 7, false, 32.24, 14.91, true, std::nullopt, false, 7e9, 0, 1.85},
    {"combination 4", 7, false, 32.24, 14.91, true, std::nullopt, false, 5e8, 4, 0.0},
    {"combination -1", 7, false, 32.24, 14.91, true, std::nullopt, false, 5e8, -1, 0.0},
    {"APPLYGAINALIGN 0", 7, false, 32.24, 14.91, true, false, false, 5e8, 0, 0.0},
    {"APPLYGAINALIGN 1", 7, false, 32.24, 14.91, true, true, false, 5e8, 0, 1.48},
    {"no configuration file", 7, false, 32.24, 14.91, false, std::nullopt, false, 5e8, 0, 0.0},
};

// Builds a new bench and table for each case, so no temperature, switch or measurement carries
// over from the case before. The configuration is changed before the table is constructed, and the
// setters follow Reset because Reset drops the calibration temperature.
TEST(OrlinGainNormCorrection, TheCasesOfTheTemperatureCorrection) {
  for (const CorrectionCase& c : kCorrectionCases) {
    SCOPED_TRACE(c.what);
    OrlinCalibBench bench(c.pcbRevision);
    if (!c.configFile) bench.Hardware()->SetConfigFile(nullptr);
    // The switch takes two fields, one saying that it was given and one with its value. Without it
    // the correction still applies (1.48 dB in the plain 14.91 degree case), so only a given 0
    // turns the correction off.
    if (c.applyGainAlign) {
      bench.hw.config.settings.ApplyGainAlignSet = true;
      bench.hw.config.settings.ApplyGainAlign = *c.applyGainAlign;
    }
    RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
    table.Reset();
    table.SetLegacyBandPlan(c.legacyPlan);
    if (c.calTemperature) table.SetCalibrationTemperature(*c.calTemperature);
    // The current temperature goes in through the interface and the result is read from the
    // concrete class, so the case also shows that slot 12 reaches the table's own body.
    DSPL::iRFPathGainNormCalibConstant& face = table;
    if (c.temperature) face.SetCurrentTemperature(*c.temperature);
    if (c.alignGains) { ASSERT_EQ(table.SetAlignGains(GoldenNormLevels()), 0); }
    // With 32.24 degrees as calibration temperature, where set A has a drift of 0.0, the result is
    // the drift at the current temperature: 1.48 dB at 14.91 degrees. Without one the fallback is
    // added, 1.48 - 0.1 = 1.38 dB. Outside the breakpoints the nearest segment is extended, so 80
    // degrees gives about -4.12 dB and -20 degrees about 3.75 dB.
    EXPECT_NEAR(table.GetTemperatureCorrection(c.freq, c.combination), c.expected, 1e-9);
  }
}

// Follows one table through its states, so the order of the steps matters: corrected, switched off
// by Reset, still off after a refused measurement, on again after an accepted one. Every later
// expectation depends on the 14.91 degrees given near the start.
TEST(OrlinGainNormCorrection, ResetSwitchesTheCorrectionOffAndAMeasurementOnAgain) {
  OrlinCalibBench bench(7);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  table.SetCalibrationTemperature(32.24);
  table.SetCurrentTemperature(14.91);
  ASSERT_NEAR(table.GetTemperatureCorrection(5e8, 0), 1.48, 1e-9);
  table.Reset();
  EXPECT_EQ(table.GetTemperatureCorrection(5e8, 0), 0.0);
  EXPECT_FALSE(table.HasCalibrationTemperature());
  // The last temperature given stays; a measurement switches the correction
  // on again, now with the fallback term (no calibration temperature).
  EXPECT_EQ(table.SetAlignGains(DSPL::MatReal32()), 302);
  // The empty matrix was refused with 302, and a refused measurement must not switch the
  // correction on.
  EXPECT_EQ(table.GetTemperatureCorrection(5e8, 0), 0.0);
  ASSERT_EQ(table.SetAlignGains(GoldenNormLevels()), 0);
  EXPECT_NEAR(table.GetTemperatureCorrection(5e8, 0), 1.48 - 0.1, 1e-9);
  // A temperature that is not a number changes nothing, nor does an
  // infinite calibration temperature; an infinite current one gives no
  // correction (it lies beyond 200 degrees).
  table.SetCurrentTemperature(std::numeric_limits<double>::quiet_NaN());
  // The calibration temperature was cleared by Reset above, so if either of the next two values
  // were taken, HasCalibrationTemperature would turn true and the fallback term would drop out of
  // the result.
  table.SetCalibrationTemperature(std::numeric_limits<double>::quiet_NaN());
  table.SetCalibrationTemperature(std::numeric_limits<double>::infinity());
  // A stored NaN would compare unequal to 14.91, so this exact comparison also shows that the NaN
  // was not taken over.
  EXPECT_EQ(table.GetCurrentTemperatureC(), 14.91);
  EXPECT_FALSE(table.HasCalibrationTemperature());
  EXPECT_NEAR(table.GetTemperatureCorrection(5e8, 0), 1.48 - 0.1, 1e-9);
  table.SetCurrentTemperature(std::numeric_limits<double>::infinity());
  EXPECT_EQ(table.GetTemperatureCorrection(5e8, 0), 0.0);
}

// Calls Drift directly, with band, temperature and combination, to test the interpolation without
// the fallback, the limits or the switch. Halfway between 14.91 and 32.24 degrees (23.575) the
// drift runs from 1.48 to 0.0, so 0.74 dB is expected.
TEST(OrlinGainNormCorrection, DriftIsRelativeToTheMiddleBreakpointOfTheSetInUse) {
  OrlinCalibBench bench(7);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  EXPECT_EQ(table.DriftSet(), VYXOrlin_API::TemperatureDrift::kSetA);
  EXPECT_NEAR(table.Drift(0, 32.24, 0), 0.0, 1e-12);
  EXPECT_NEAR(table.Drift(0, 43.78, 0), -1.05, 1e-12);
  EXPECT_NEAR(table.Drift(0, (14.91 + 32.24) / 2, 0), 1.48 / 2, 1e-12) << "on the line between two breakpoints";
  EXPECT_NEAR(table.Drift(13, 58.74, 0), -3.0, 1e-12);
  // Set A has bands 0 to 13 and combinations 0 to 3. One step past either end must answer exactly
  // 0.0 and not read beyond the table.
  EXPECT_EQ(table.Drift(14, 20.0, 0), 0.0) << "no band 14";
  EXPECT_EQ(table.Drift(0, 20.0, 4), 0.0) << "no combination 4";
}

// ---- the stored measurement and the payload

TEST(OrlinGainNormTable, ResetTakesTheBandCentresOfTheTableInUse) {
  // The centres are the middle of a band's start and stop: revision 1 begins with (21 + 700) / 2 =
  // 360.5 MHz, revision 3 with 361 MHz. The two revisions differ in the number of bands as well,
  // 18 against 12.
  const struct {
    std::uint8_t pcb;
    std::int32_t bands;
    double first, last;  // Hz
  } cases[] = {{1, 18, (21e6 + 700e6) / 2, (7400e6 + 8100e6) / 2}, {3, 12, 361e6, 7750e6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pcb));
    OrlinCalibBench bench(c.pcb);
    RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
    GainNormCalSetup setup;
    ASSERT_EQ(table.GetCalSetup(&setup), 0);
    // Before Reset the table has no centres, so Reset has to come before a measurement is stored
    // by column.
    EXPECT_EQ(setup.BandCount, 0);
    table.Reset();
    ASSERT_EQ(table.GetCalSetup(&setup), 0);
    EXPECT_EQ(setup.BandCount, c.bands);
    EXPECT_EQ(setup.BandCenters[0], c.first);
    EXPECT_EQ(setup.BandCenters[c.bands - 1], c.last);
    // The entry after the last band stays zero, so the centre array must have room for at least
    // one entry more than the 18 bands of revision 1.
    EXPECT_EQ(setup.BandCenters[c.bands], 0.0);
    EXPECT_EQ(setup.IQBandwidth, 40e6);
    EXPECT_EQ(setup.CaptureLength, 100000);
    EXPECT_EQ(setup.IFVGASetting, 20.0);
    EXPECT_EQ(setup.Combinations[0], 1);
    EXPECT_EQ(setup.Combinations[2], 3);
    EXPECT_EQ(table.GetCalSetup(nullptr), 302);
  }
}

// The golden levels have two columns while revision 3 has twelve centres. A measurement may cover
// fewer bands than the plan has; its columns then belong to the first centres, and only that many
// band records are kept.
TEST(OrlinGainNormTable, AMeasurementStoredAtTheBandCentresIsTheGoldenBlock) {
  OrlinCalibBench bench(3);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(table.SetNormData(GoldenNormLevels()), 0);
  EXPECT_TRUE(table.IsLoaded());
  ASSERT_EQ(table.GetNormBands().size(), 2u);
  for (std::int32_t i = 0; i < 2; ++i) {
    // Stored band i is record i + 1 of the hardware's band table, because the normalisation skips
    // record 0. The records are compared field by field with the hardware's own.
    const VYX_API::BandRecord want = bench.Hardware()->GetBandRecord(i + 1);
    const VYX_API::BandRecord& got = table.GetNormBands()[static_cast<std::size_t>(i)];
    EXPECT_EQ(got.StartFreq, want.StartFreq);
    EXPECT_EQ(got.StopFreq, want.StopFreq);
    EXPECT_EQ(got.FilterBand, want.FilterBand);
    EXPECT_EQ(got.Reserved, want.Reserved);
  }
  EXPECT_EQ(SerializedBytes(table), kGoldenGainNorm);
}

// Parses into a table that was not reset, so the frequencies and band records below can come only
// from the block. The centres agree with the stored limits: (700 + 1850) / 2 = 1275 MHz for the
// second band.
TEST(OrlinGainNormTable, TheGoldenBlockReadsBackAndWritesBackUnchanged) {
  OrlinCalibBench bench(3);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  ASSERT_EQ(DeserializeExact(table, kGoldenGainNorm), 0);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.GetStoredVersion(), 0);
  DSPL::VecReal64 freqs;
  DSPL::MatReal32 levels;
  ASSERT_EQ(table.GetNormData(freqs, levels), 0);
  ASSERT_EQ(freqs.GetSize(), 2);
  EXPECT_EQ(freqs[0], 361e6);
  EXPECT_EQ(freqs[1], 1275e6);
  EXPECT_TRUE(levels == GoldenNormLevels());
  ASSERT_EQ(table.GetNormBands().size(), 2u);
  const VYX_API::BandRecord& second = table.GetNormBands()[1];
  EXPECT_EQ(second.StartFreq, 700e6);
  EXPECT_EQ(second.StopFreq, 1850e6);
  EXPECT_FALSE(second.LFPath);
  EXPECT_EQ(second.FilterBand, 2);
  EXPECT_EQ(second.Reserved, 1);
  EXPECT_EQ(second.SecondLOSetting, 1);
  EXPECT_EQ(second.Lo1RfOuputSelected, 1);
  EXPECT_EQ(second.RFPathSelected, 0);
  EXPECT_TRUE(second.LO1HighSide);
  EXPECT_TRUE(second.SwapIQ);

  std::int32_t count = 0;
  double* rowFreqs = nullptr;
  float* row = nullptr;
  // GetCalibData allocates both arrays and the caller releases them with delete[]. Row 2 is the
  // last of the three combinations, which makes 3 the first index to be refused below.
  ASSERT_EQ(table.GetCalibData(2, &count, &rowFreqs, &row), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(rowFreqs[1], 1275e6);
  EXPECT_EQ(row[0], 21.5f);
  EXPECT_EQ(row[1], 20.75f);
  delete[] rowFreqs;
  delete[] row;
  // Both pointers are already released here and are not read again; for the refused calls only the
  // status counts.
  EXPECT_EQ(table.GetCalibData(3, &count, &rowFreqs, &row), 302);
  EXPECT_EQ(table.GetCalibData(-1, &count, &rowFreqs, &row), 302);
  EXPECT_EQ(table.GetCalibData(0, nullptr, &rowFreqs, &row), 302);
  EXPECT_EQ(SerializedBytes(table), kGoldenGainNorm);
}

TEST(OrlinGainNormTable, RefusedMeasurementsLeaveTheTableAsItWas) {
  OrlinCalibBench bench(3);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(table.SetNormData(GoldenNormLevels()), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Revision 3 has twelve band centres, so thirteen columns is the smallest width that no longer
  // fits.
  std::vector<float> thirteen(13, 1.0f);
  const struct {
    const char* what;
    DSPL::MatReal32 levels;
  } cases[] = {
      {"no rows", DSPL::MatReal32()},
      {"no columns", DSPL::MatReal32(3, 0)},
      {"more columns than band centres", NormLevels({thirteen})},
      {"a level that is not a number", NormLevels({{1.0f, nan}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table.SetNormData(c.levels), 302);
    // Comparing the whole serialised block would reveal a measurement that was stored in part
    // before the refusal, such as the 1.0 that stands ahead of the NaN.
    EXPECT_EQ(SerializedBytes(table), kGoldenGainNorm);
  }
  // A centre outside every band of the table in use (a plan without the
  // first band, set after the reset).
  std::int32_t rows = 0;
  VYX_API::BandRecord* plan = nullptr;
  bench.Hardware()->GetBandTable(&rows, &plan);
  std::vector<VYX_API::BandRecord> withoutBand1(plan, plan + rows);
  // Record 1 is the band around 361 MHz. The table took that centre at its Reset and still holds
  // it, but the hardware now has no band for it, so the first column of the next measurement
  // cannot be placed.
  withoutBand1.erase(withoutBand1.begin() + 1);
  bench.Hardware()->SetBandTable(withoutBand1.data(), static_cast<std::int32_t>(withoutBand1.size()));
  EXPECT_EQ(table.SetNormData(NormLevels({{1.0f, 2.0f}})), 302);
  EXPECT_EQ(SerializedBytes(table), kGoldenGainNorm);
}

TEST_F(OrlinCalibFolderTest, AGainNormTableWithoutDataIsNeitherWrittenNorSaved) {
  OrlinCalibBench bench(3);
  // Firmware 1.x may write this block, so the refusals below come from the missing data (3004) and
  // not from the firmware check (102).
  bench.hw.rf.fwMajorRev = 1;
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::VecReal64 freqs;
  DSPL::MatReal32 levels;
  EXPECT_EQ(table.GetNormData(freqs, levels), 3004);
  std::int32_t count = 0;
  double* rowFreqs = nullptr;
  float* row = nullptr;
  EXPECT_EQ(table.GetCalibData(0, &count, &rowFreqs, &row), 3004);
  ReturnStatus status = 0;
  EXPECT_TRUE(SerializedBytes(table, &status).empty());
  EXPECT_EQ(status, 3004);
  DSPL::iRFPathGainNormCalibConstant& face = table;
  EXPECT_EQ(face.WriteToDevice(), 3004);
  // Looks the block up with count, because indexing with [7] would create an empty entry.
  EXPECT_EQ(bench.usb.blocks.count(7), 0u);
  const std::filesystem::path file = HostPath("c:\\temp\\gain_norm.bin");
  EXPECT_EQ(face.SaveToFile("c:\\temp\\gain_norm.bin"), 3004);
  // The refusal has to come before the file is created. This check also needs a folder without a
  // file left by an earlier run, which is why the test removes its file at the end.
  EXPECT_FALSE(std::filesystem::exists(file));
  // With data both succeed and read back.
  ASSERT_EQ(table.SetNormData(GoldenNormLevels()), 0);
  ASSERT_EQ(face.SaveToFile("c:\\temp\\gain_norm.bin"), 0);
  EXPECT_EQ(FileBytes(file), kGoldenGainNorm);
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[7], kGoldenGainNorm);
  // A second table on the same simulated device reads the block, so the comparison covers what was
  // written and not what the first table still holds.
  RFPathGainNormCalibConstant back(bench.Hardware(), &bench.usb);
  ASSERT_EQ(static_cast<DSPL::iRFPathGainNormCalibConstant&>(back).ReadFromDevice(), 0);
  EXPECT_EQ(SerializedBytes(back), kGoldenGainNorm);
  std::filesystem::remove(file);
}

// The version is compared as major and minor together: 1.0 may write although its minor number is
// below 6. The table is loaded first, since without data the answer would be 3004 and the firmware
// rule would not show.
TEST(OrlinGainNormTable, WritingNeedsFirmwareNewerThan0Point6) {
  const struct {
    unsigned major, minor;
    ReturnStatus status;
  } cases[] = {{0, 6, 102}, {0, 0, 102}, {0, 7, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    OrlinCalibBench bench(3);
    bench.hw.rf.fwMajorRev = c.major;
    bench.hw.rf.fwMinorRev = c.minor;
    RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
    ASSERT_EQ(DeserializeExact(table, kGoldenGainNorm), 0);
    EXPECT_EQ(static_cast<DSPL::iRFPathGainNormCalibConstant&>(table).WriteToDevice(), c.status);
    // A refused write must leave no block 7 on the device, not even an empty one.
    EXPECT_EQ(bench.usb.blocks.count(7), c.status == 0 ? 1u : 0u);
  }
}

TEST(OrlinGainNormTable, TheInterfaceKeepsItsOwnBodiesInSlotsOneToTen) {
  OrlinCalibBench bench(3);
  RFPathGainNormCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iRFPathGainNormCalibConstant& face = table;
  // The value has no visible effect: Reserved1 still answers 0.0 afterwards.
  face.SetAuxValue(12.5);
  EXPECT_EQ(face.Reserved1(), 0.0);
  EXPECT_EQ(face.GetInternalAlignmentAbsoluteLevel_dBm(false, true), 0.0f);
  EXPECT_EQ(face.InitCalibData(2), 9901);
  double freq = 0.0;
  float pm = 0.0f, cal = 0.0f, align = 0.0f;
  // This overload, with one frequency and three levels, belongs to the interface and is a
  // different method from the row read-out used above, so it is called through the interface
  // reference.
  EXPECT_EQ(face.GetCalibData(0, &freq, &pm, &cal, &align), 9901);
  EXPECT_EQ(face.SetHeadroom(1.0f, 2.0f), 9901);
  float lf = 0.0f, rf = 0.0f;
  EXPECT_EQ(face.GetHeadroom(&lf, &rf), 9901);
  EXPECT_EQ(table.GetName(), std::string("RF signal path gain normalization calibration constants"));
  EXPECT_EQ(table.GetBlockId(), 7);
  EXPECT_EQ(table.GetFormatVersion(), 0);
}

}  // namespace
