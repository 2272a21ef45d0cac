// The IF VGA and IF attenuator normalisation of the Bexel/Cazmir engine over
// a synthetic front end: the RF attenuation each sweep takes from the RF
// path's headroom, the 32 settings with the record's others and the levels
// less the sweep's offset, calibration mode and the 112 MHz source for the
// sweep only; a failed reading ending its point at -999 while the sweep goes
// on, the first failure returned and the table left as it was; the dumps
// (when asked for, whatever the sweep returned; their size rule and their
// text) and the attenuator's linearity notice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "devices/bexel/calconst/RFPathIFAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFVGACalibConstant.h"
#include "devices/bexel/tests/NormalizationBench.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::GLOGGER;
using VYX_API::OPT_DEBUG_FILES;

// The two codes differ so that a test can tell which failure of a sweep was returned. In the tests
// that use both, this one comes at the earlier point, and it is also the larger, so a sweep that
// returned its last or its smallest code would be caught.
constexpr ReturnStatus kIFNormFirstFailure = 3010;
constexpr ReturnStatus kIFNormLaterFailure = 303;

// Helpers shared by the IF sweep tests. The engine, rf, manager and frontEnd come from the bench,
// so a level or hook set in one pass of a test's loop stays in force until it is replaced.
class IFNormTest : public NormalizationBench {
 protected:
  // Every value a journalled chip object was given since the journal was cleared.
  std::vector<double> Given(const std::string& name) {
    std::vector<double> values;
    // Values are kept in call order and repeats are not merged, so comparing the result with a
    // whole vector checks the values, their order and how many times the object was set.
    for (const auto& call : rf.accessorCalls)
      if (call.name == name) values.push_back(call.value);
    return values;
  }
  // The settings of a sweep in the order it must visit them: Steps(-11) runs from -11 to 20 and
  // Steps(0) from 0 to 31, 32 points in both.
  static std::vector<double> Steps(double first) {
    std::vector<double> v;
    for (int i = 0; i < cCalibrationBexel::kIFStepPoints; ++i) v.push_back(first + i);
    return v;
  }
  // The table's values, as a caller reads them.
  template <class Slot>
  std::vector<float> TableValues(Slot slot) {
    // The count starts at 0 and the pointer at null, so a getter that fails without setting them
    // gives an empty vector and a harmless delete.
    std::int32_t n = 0;
    float* values = nullptr;
    EXPECT_EQ((engine.get()->*slot)(&n, &values), 0);
    std::vector<float> out(values, values + n);
    // The getter hands over an array that its caller owns and must free with delete[], once the
    // values have been copied out.
    delete[] values;
    return out;
  }
  // Values of a table as though measured: a plain stage of 1 dB steps.
  template <class Table>
  static void FillTable(Table& table, float first) {
    std::vector<float> values;
    // Falls by 0.9 per setting, so a table filled from -20 ends at -47.9. The sweeps on the
    // synthetic front end move in steps of 1 dB, which keeps these values distinct from measured
    // ones.
    for (int i = 0; i < cCalibrationBexel::kIFStepPoints; ++i) values.push_back(first - 0.9f * static_cast<float>(i));
    // A failed ASSERT returns from this helper alone, and the calling test goes on. It is also why
    // the helper returns void.
    ASSERT_EQ(table.SetCalibData(cCalibrationBexel::kIFStepPoints, values.data()), 0);
  }
};

// ---- the RF attenuation of the sweeps

// The cases of a table run in one process: each sweep's captures plan a
// transform of their length once per process, which takes a second or so.
struct HeadroomCase {
  const char* name;
  double headroomDb;
  // The expected value is 12 dB less the headroom, rounded to a whole dB and held within 0 to 31.
  // The IF attenuator sweep does the same from 21 dB.
  double vgaRFAttenDb;
  double attenRFAttenDb;
};

// The two half cases are both needed to fix the rounding. A headroom of 0.5 gives 11.5 and 20.5,
// expected as 12 and 21; one of -0.5 gives 12.5 and 21.5, expected as 13 and 22. Rounding to even
// would miss at 20.5 and 12.5, and truncation would miss all four.
const HeadroomCase kHeadroomCases[] = {
    {"none", 0.0, 12.0, 21.0},
    {"15 dB", 15.0, 0.0, 6.0},
    {"negative result clamped to 0", 20.0, 0.0, 1.0},
    {"result above 31 clamped to 31", -25.0, 31.0, 31.0},
    {"halves away from zero", 0.5, 12.0, 21.0},
    {"halves up", -0.5, 13.0, 22.0},
    {"not a number counts as none", std::numeric_limits<double>::quiet_NaN(), 12.0, 21.0},
};

TEST_F(IFNormTest, BothSweepsTakeTheirRFAttenuationFromTheRFPathHeadroom) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  frontEnd.extraDb = [](const FrontEndIQConsumer::Snapshot& s) { return s.rfAttenDb; };  // strong at any attenuation
  for (const HeadroomCase& c : kHeadroomCases) {
    // The headroom changes while the engine stays the same, so the sweep has to read it when it
    // starts and not when the engine is built.
    cal.GetConstants().SetRFPathHeadroom(c.headroomDb);
    for (const bool attenuator : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (attenuator ? ", IF attenuator" : ", IF VGA"));
      // Without this the values of the sweep before would still be in the journal and the counts
      // below would be too high.
      rf.ClearJournal();
      DSPL::VecReal32 levels;
      ASSERT_EQ(attenuator ? cal.MeasureIFAttenNorm(levels) : cal.MeasureIFVgaNorm(levels), 0);
      const double expected = attenuator ? c.attenRFAttenDb : c.vgaRFAttenDb;
      // Both attenuators get the same value, and they get it at each of the 32 points, not once
      // ahead of the sweep. The vector's length checks that.
      EXPECT_EQ(Given("RFAtten.SetAttenuation"), std::vector<double>(cCalibrationBexel::kIFStepPoints, expected));
      EXPECT_EQ(Given("StepAtten.SetAttenuation"), std::vector<double>(cCalibrationBexel::kIFStepPoints, expected));
    }
  }
}

// ---- the sweeps

TEST_F(IFNormTest, TheVgaSweepSetsEachGainAgainstThe112MHzSourceAndStoresTheLevelsLessSevenDb) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  // 12 dB less a headroom of 12 leaves no RF attenuation, so the levels below depend on the IF
  // settings and the source alone.
  cal.GetConstants().SetRFPathHeadroom(12.0);  // RF attenuation 0 dB
  frontEnd.referenceDbm = 0.0;
  manager.calls.clear();
  DSPL::VecReal32 levels;
  ASSERT_EQ(cal.MeasureIFVgaNorm(levels), 0);

  // The gains must rise from -11 to 20 dB, each set once. A retry or a skipped setting would
  // change this list.
  EXPECT_EQ(Given("IFGain.SetGain"), Steps(-11.0));
  EXPECT_EQ(Given("IFAtten.SetAttenuation"), std::vector<double>(32, 17.0)) << "the record's IF attenuation";
  ASSERT_EQ(levels.GetSize(), 32);
  // The front end gives the reference level at 12 dB of gain, and the sweep takes 7 dB off. Index
  // 0 is gain -11: -23 less 7 is -30. Index 23 is gain 12 and gives -7, and index 31 is gain 20
  // and gives 1.
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(levels[i], (i - 11 - 12) - 7.0, 0.05) << "setting " << i - 11;
  // A snapshot holds the hardware's state at a capture, so these checks cover the time inside the
  // sweep. The ones after the loop cover what the sweep leaves behind.
  for (const FrontEndIQConsumer::Snapshot& s : frontEnd.seen) {
    EXPECT_EQ(s.sourcePath, 2);
    EXPECT_EQ(s.centreHz, 112e6);
    EXPECT_TRUE(s.calibrationMode);
    EXPECT_FALSE(s.preamp || s.pad);
  }
  EXPECT_EQ(RoutedSourcePath(rf), 0) << "the source is off afterwards";
  EXPECT_FALSE(manager.calibrationMode);
  EXPECT_EQ(rf.AccessorValue("SetInputSwitchSelect", 0), 1.0) << "back on the RF input";
  // Measuring hands the levels to the caller's vector and does not put the table into use.
  EXPECT_FALSE(cal.GetConstants().GetRFPathIFVGACalibConstant().GetEnable()) << "disabled until the store";
}

TEST_F(IFNormTest, TheAttenuatorSweepSetsEachAttenuationAndStoresTheLevelsLessFourteenDb) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  // This sweep starts from 21 dB, so it takes a headroom of 21 to bring its RF attenuation to 0.
  // With the 12 of the VGA test it would be 9 dB.
  cal.GetConstants().SetRFPathHeadroom(21.0);  // RF attenuation 0 dB
  frontEnd.referenceDbm = -20.0;
  DSPL::VecReal32 levels;
  ASSERT_EQ(cal.MeasureIFAttenNorm(levels), 0);

  // The setting is an attenuation here, so the sweep goes from 0 to 31 dB and the levels fall as
  // it advances.
  EXPECT_EQ(Given("IFAtten.SetAttenuation"), Steps(0.0));
  EXPECT_EQ(Given("IFGain.SetGain"), std::vector<double>(32, 12.0)) << "the record's IF gain";
  // The reference level belongs to 17 dB of IF attenuation. Setting 0 is 17 dB stronger: -20 + 17
  // - 14 = -17. Setting 17 gives -34 and setting 31 gives -48.
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(levels[i], -20.0 - (i - 17) - 14.0, 0.05) << "setting " << i;
  EXPECT_EQ(RoutedSourcePath(rf), 0);
  EXPECT_FALSE(manager.calibrationMode);
}

TEST_F(IFNormTest, AFailedReadingEndsItsPointAtMinus999AndTheSweepGoesOn) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  cal.GetConstants().SetRFPathHeadroom(12.0);
  frontEnd.referenceDbm = 0.0;
  // Gain 0 is index 11 and gain 5 is index 16, so the code 3010 arises before 303. The returns
  // must all deduce one type, hence ReturnStatus{0} on the last.
  frontEnd.failure = [](const FrontEndIQConsumer::Snapshot& s) {
    if (s.ifGainDb == 0.0) return kIFNormFirstFailure;
    if (s.ifGainDb == 5.0) return kIFNormLaterFailure;
    return ReturnStatus{0};
  };
  DSPL::VecReal32 levels;
  // The second failure must not replace the first, although the sweep carries on and meets it.
  EXPECT_EQ(cal.MeasureIFVgaNorm(levels), kIFNormFirstFailure);
  // The -999 of a failed point goes through the offset like a measured level: -999 - 7 = -1006. No
  // measurement is involved, so the comparison can be exact.
  EXPECT_EQ(levels[11], -1006.0f);
  EXPECT_EQ(levels[16], -1006.0f);
  // Gain 1 gives 1 - 12 - 7 = -18, the value it has in a sweep without failures. A failed point
  // must not disturb its neighbours.
  EXPECT_NEAR(levels[12], 1 - 12 - 7.0, 0.05) << "the point after a failed one is measured";
  EXPECT_NEAR(levels[31], 20 - 12 - 7.0, 0.05);
  EXPECT_EQ(Given("IFGain.SetGain"), Steps(-11.0)) << "all 32 points";
  // The source and calibration mode are put back on the failing path too. A sweep that returned
  // early without doing so would leave the source on for whatever runs next.
  EXPECT_EQ(RoutedSourcePath(rf), 0);
  EXPECT_FALSE(manager.calibrationMode);
}

// ---- the Store slots

TEST_F(IFNormTest, AFailedStoreLeavesTheTableAsItWasAndAGoodOneReplacesIt) {
  for (const bool attenuator : {false, true}) {
    SCOPED_TRACE(attenuator ? "IF attenuator" : "IF VGA");
    // The engine is built anew for each kind of table, so the second pass does not start from
    // constants the first one stored.
    cCalibrationBexel& cal = BuildOnFrontEnd();
    VYX_API::CalibrationBase& slots = cal;
    CalibrationConstantsBexel& constants = cal.GetConstants();
    if (attenuator) {
      // The table needs known contents before the failing store, or there would be nothing to
      // compare with afterwards.
      FillTable(constants.GetRFPathIFAttenCalibConstant(), -20.0f);
    } else {
      FillTable(constants.GetRFPathIFVGACalibConstant(), -20.0f);
    }
    // The two getters share one signature, so a single member pointer lets the rest of the loop
    // serve both tables.
    const auto getter = attenuator ? &VYX_API::CalibrationBase::CalRFSPIFAttenNorm_GetCalibData
                                   : &VYX_API::CalibrationBase::CalRFSPIFVgaNorm_GetCalibData;
    // Looks a setting up as a user of the table would, beside the raw values read by TableValues.
    // After the good store, setting 5 must give 17 - 5 = 12 dB for the attenuator and 5 - 12 = -7
    // dB for the VGA.
    const auto correction = [&](double x) {
      return attenuator ? constants.GetRFPathIFAttenConstant()->GetAttenCorrection_dB(x)
                        : constants.GetRFPathIFVGAConstant()->GetGainCorrection_dB(x);
    };
    const std::vector<float> before = TableValues(getter);
    // 5.5 lies between two settings, so this asks for a correction that is not at a stored point.
    const double correctionBefore = correction(5.5);

    frontEnd.failure = [](const FrontEndIQConsumer::Snapshot& s) {
      // One hook serves both sweeps. The VGA sweep holds the attenuator at 17 dB and so meets only
      // the gain of 13; the attenuator sweep holds the gain at 12 dB and meets only the
      // attenuation of 3.
      return s.ifGainDb == 13.0 || s.ifAttenDb == 3.0 ? kIFNormFirstFailure : ReturnStatus{0};
    };
    EXPECT_EQ(attenuator ? slots.CalRFSPIFAttenNorm_Store() : slots.CalRFSPIFVgaNorm_Store(), kIFNormFirstFailure);
    // The other 31 points were measured well, yet none of them may reach the table. It is replaced
    // as a whole or not at all.
    EXPECT_EQ(TableValues(getter), before);
    EXPECT_EQ(correction(5.5), correctionBefore) << "still in use with its values";
    EXPECT_FALSE(manager.calibrationMode);

    // Empties the hook so that the second store can succeed. It also leaves no failure in place
    // for the next pass.
    frontEnd.failure = nullptr;
    constants.SetRFPathHeadroom(attenuator ? 21.0 : 12.0);  // RF attenuation 0 dB
    frontEnd.referenceDbm = attenuator ? -20.0 : 0.0;
    ASSERT_EQ(attenuator ? slots.CalRFSPIFAttenNorm_Store() : slots.CalRFSPIFVgaNorm_Store(), 0);
    const std::vector<float> after = TableValues(getter);
    // The size is asserted first because the loop below indexes 32 values.
    ASSERT_EQ(after.size(), 32u);
    for (int i = 0; i < 32; ++i) {
      // The levels expected of a store are the ones the measuring calls return: the VGA's run from
      // -30 to 1 and the attenuator's from -17 to -48.
      const double expected = attenuator ? -20.0 - (i - 17) - 14.0 : (i - 11 - 12) - 7.0;
      EXPECT_NEAR(after[i], expected, 0.05) << i;
    }
    // A stage of exact 1 dB steps: each setting's correction is its distance
    // from the reference setting.
    EXPECT_NEAR(correction(5.0), attenuator ? 12.0 : -7.0, 0.1);
  }
}

TEST_F(IFNormTest, TheForwardingSlotsReachTheTables) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  VYX_API::CalibrationBase& slots = cal;
  // The tables get different first values, -3 and -7, so a slot that reached the wrong one would
  // show when they are read back.
  FillTable(cal.GetConstants().GetRFPathIFVGACalibConstant(), -3.0f);
  FillTable(cal.GetConstants().GetRFPathIFAttenCalibConstant(), -7.0f);
  ASSERT_EQ(slots.CalRFSPIFVgaNorm_WriteToDevice(), 0);
  ASSERT_EQ(slots.CalRFSPIFAttenNorm_WriteToDevice(), 0);
  EXPECT_FALSE(manager.calibrationMode);
  // Checking the mode alone would miss a slot that switched it on and off again, so the calls are
  // counted as well.
  EXPECT_EQ(manager.CallCount("SetCalibrationMode"), 0u) << "these families leave calibration mode alone";
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(manager.GetFlashFile(0, RFPathIFVGACalibConstant::kFlashFileName, &bytes));
  EXPECT_TRUE(manager.GetFlashFile(0, RFPathIFAttenCalibConstant::kFlashFileName, &bytes));

  // Overwrites both tables in memory. Without this, a read that did nothing would still find -3
  // and -7 there and pass.
  FillTable(cal.GetConstants().GetRFPathIFVGACalibConstant(), 5.0f);
  FillTable(cal.GetConstants().GetRFPathIFAttenCalibConstant(), 6.0f);
  ASSERT_EQ(slots.CalRFSPIFVgaNorm_ReadFromDevice(), 0);
  ASSERT_EQ(slots.CalRFSPIFAttenNorm_ReadFromDevice(), 0);
  EXPECT_EQ(TableValues(&VYX_API::CalibrationBase::CalRFSPIFVgaNorm_GetCalibData)[0], -3.0f);
  EXPECT_EQ(TableValues(&VYX_API::CalibrationBase::CalRFSPIFAttenNorm_GetCalibData)[0], -7.0f);
  // Null output pointers are refused with 302 in both families.
  EXPECT_EQ(slots.CalRFSPIFVgaNorm_GetCalibData(nullptr, nullptr), 302);
  EXPECT_EQ(slots.CalRFSPIFAttenNorm_GetCalibData(nullptr, nullptr), 302);
}

// ---- Normalize and the dumps

TEST_F(IFNormTest, NormalizeDumpsAFailedSweepWithItsFailedPointAndKeepsTheTable) {
  // The dumps are off unless asked for. The option mask asks for them here, with no configuration
  // file needed.
  GLOGGER().setCurrentOptionMask(OPT_DEBUG_FILES);
  // A dump is appended to an existing file, so text from an earlier run could satisfy the searches
  // below.
  RemoveDumps();
  cCalibrationBexel& cal = BuildOnFrontEnd();
  VYX_API::CalibrationBase& slots = cal;
  FillTable(cal.GetConstants().GetRFPathIFVGACalibConstant(), -20.0f);
  FillTable(cal.GetConstants().GetRFPathIFAttenCalibConstant(), -20.0f);
  const std::vector<float> vgaBefore = TableValues(&VYX_API::CalibrationBase::CalRFSPIFVgaNorm_GetCalibData);
  const std::vector<float> attenBefore = TableValues(&VYX_API::CalibrationBase::CalRFSPIFAttenNorm_GetCalibData);
  // Gain -10 is the second point of the VGA sweep and attenuation 30 the last but one of the
  // other. As in the store test, a sweep meets just the condition on its own setting.
  frontEnd.failure = [](const FrontEndIQConsumer::Snapshot& s) {
    return s.ifGainDb == -10.0 || s.ifAttenDb == 30.0 ? kIFNormLaterFailure : ReturnStatus{0};
  };

  // Writing the dump must not hide the sweep's status: the failure is returned although the file
  // was written.
  EXPECT_EQ(slots.CalRFSPIFVgaNorm_Normalize(), kIFNormLaterFailure);
  EXPECT_EQ(slots.CalRFSPIFAttenNorm_Normalize(), kIFNormLaterFailure);
  EXPECT_EQ(TableValues(&VYX_API::CalibrationBase::CalRFSPIFVgaNorm_GetCalibData), vgaBefore);
  EXPECT_EQ(TableValues(&VYX_API::CalibrationBase::CalRFSPIFAttenNorm_GetCalibData), attenBefore);

  const std::string vga = ReadDump(cCalibrationBexel::kIFVgaDumpPath);
  EXPECT_NE(vga.find("ERROR! Data Not Ready\n"), std::string::npos) << vga;
  EXPECT_NE(vga.find("VGA: -10:"), std::string::npos) << vga;
  // The failed point appears with its offset taken off: -999 - 7 here, and -999 - 14 = -1013 in
  // the attenuator's dump.
  EXPECT_NE(vga.find("Raw power reading: -1006.000 dB\n"), std::string::npos) << vga;
  const std::string atten = ReadDump(cCalibrationBexel::kIFAttenDumpPath);
  EXPECT_NE(atten.find("ERROR! Data Not Ready\n"), std::string::npos) << atten;
  EXPECT_NE(atten.find("IF Atten: 30:"), std::string::npos) << atten;
  EXPECT_NE(atten.find("Raw power reading: -1013.000 dB\n"), std::string::npos) << atten;
}

struct DumpSwitchCase {
  const char* name;
  bool option;
  bool configFile;
  bool configKey;
  // Expected when the option is set, or when a configuration file is present and its key is set.
  bool dumped;
};

const DumpSwitchCase kDumpSwitchCases[] = {
    {"neither", false, false, false, false},
    {"a configuration file without the key", false, true, false, false},
    {"the option", true, false, false, true},
    {"the configuration key", false, true, true, true},
};

TEST_F(IFNormTest, TheStepsDumpOnlyWithTheOptionOrTheConfigurationKey) {
  for (const DumpSwitchCase& c : kDumpSwitchCases) {
    SCOPED_TRACE(c.name);
    GLOGGER().setCurrentOptionMask(c.option ? OPT_DEBUG_FILES : 0);
    config.settings.DumpGainNorm = c.configKey;
    hw.SetConfigFile(c.configFile ? &config : nullptr);
    // Each case looks for the files themselves, so those of the case before must be gone.
    RemoveDumps();
    VYX_API::CalibrationBase& slots = BuildOnFrontEnd();
    frontEnd.extraDb = [](const FrontEndIQConsumer::Snapshot& s) { return s.rfAttenDb; };  // strong at any attenuation
    EXPECT_EQ(slots.CalRFSPIFVgaNorm_Normalize(), 0);
    EXPECT_EQ(slots.CalRFSPIFAttenNorm_Normalize(), 0);
    // The gain normalisation obeys the same switches as the two IF steps, so it is run along with
    // them.
    EXPECT_EQ(slots.CalRFSPGainNormBexel_Normalize(), 0);
    for (const char* path : {cCalibrationBexel::kIFVgaDumpPath, cCalibrationBexel::kIFAttenDumpPath,
                             cCalibrationBexel::kGainNormDumpPath}) {
      EXPECT_EQ(std::filesystem::exists(DumpFile(path)), c.dumped) << path;
    }
  }
  // The last case leaves hw pointing at config, so the pointer is taken back before the test ends.
  hw.SetConfigFile(nullptr);
}

// Levels and prior corrections of a dump: a VGA of 1 dB steps with small
// errors that the prior differed by.
DSPL::VecReal32 DumpLevels(float first, float step) {
  DSPL::VecReal32 v(32);
  // The errors repeat as 0, 0.125 and 0.25, which a float holds exactly, so the printed digits do
  // not depend on rounding. From -30 in steps of 1 the levels start -30, -28.875, -27.75, -27.
  for (int i = 0; i < 32; ++i) v[i] = first + step * static_cast<float>(i) + 0.125f * static_cast<float>(i % 3);
  return v;
}

DSPL::VecReal32 DumpPrior(float reference, float step) {
  DSPL::VecReal32 v(32);
  // Zero error falls at the reference index: 23 is the VGA's gain of 12 dB and 17 the attenuator's
  // 17 dB. The ripple here has a period of 2 against 3 in the levels, so the differences between
  // them vary from row to row.
  for (int i = 0; i < 32; ++i) v[i] = step * (static_cast<float>(i) - reference) + 0.25f * static_cast<float>(i % 2);
  return v;
}

TEST_F(IFNormTest, TheIFDumpBlocksMatchTheirGoldenText) {
  const VYX_API::test::ZoneScope utc("UTC0");  // the dumps' time lines the same everywhere
  RemoveDumps();
  cCalibrationBexel& cal = BuildOnFrontEnd();
  DSPL::VecReal32 vga = DumpLevels(-30.0f, 1.0f);
  const DSPL::VecReal32 vgaPrior = DumpPrior(23.0f, 1.0f);
  cal.DumpIFVgaNorm(cCalibrationBexel::kIFVgaDumpPath, vga, vgaPrior, 0);
  // Index 2 is gain -9. The second block goes into the same file, so the golden text covers a good
  // block followed by a failed one.
  vga[2] = -1006.0f;
  sensor.degC = 29.5;
  cal.DumpIFVgaNorm(cCalibrationBexel::kIFVgaDumpPath, vga, vgaPrior, kIFNormLaterFailure);
  EXPECT_EQ(ReadDump(cCalibrationBexel::kIFVgaDumpPath), ReadGolden("IFVgaNormDump.txt"));

  sensor.degC = 31.25;
  DSPL::VecReal32 atten = DumpLevels(-3.0f, -1.0f);
  const DSPL::VecReal32 attenPrior = DumpPrior(17.0f, -1.0f);
  cal.DumpIFAttenNorm(cCalibrationBexel::kIFAttenDumpPath, atten, attenPrior, 0);
  // The failed value of this sweep, -999 less 14, is placed at the last setting.
  atten[31] = -1013.0f;
  cal.DumpIFAttenNorm(cCalibrationBexel::kIFAttenDumpPath, atten, attenPrior, kIFNormFirstFailure);
  EXPECT_EQ(ReadDump(cCalibrationBexel::kIFAttenDumpPath), ReadGolden("IFAttenNormDump.txt"));
}

struct DumpSizeCase {
  const char* name;
  const char* path;
  // Size of the file before the dump, which decides between appending and starting afresh.
  std::size_t existingBytes;
  bool appended;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a case would be printed as raw bytes, pointers included, which can differ
// between runs.
void PrintTo(const DumpSizeCase& c, std::ostream* os) { *os << c.name; }

class NormalizationDumpSizeTest : public IFNormTest, public ::testing::WithParamInterface<DumpSizeCase> {};

TEST_P(NormalizationDumpSizeTest, ADumpIsAppendedToUpToItsLimitAndStartedAfreshBeyond) {
  const DumpSizeCase& c = GetParam();
  cCalibrationBexel& cal = BuildOnFrontEnd();
  // The filler is a letter that a block does not begin with, so the run of x at the start of the
  // file tells how much of the old content was kept.
  WriteDump(c.path, std::string(c.existingBytes, 'x'));
  const DSPL::VecReal32 levels = DumpLevels(-30.0f, 1.0f), prior = DumpPrior(23.0f, 1.0f);
  const std::string path = c.path;
  // The constant is compared as a std::string, by its text and not by its address. The gain dump
  // takes two sets of levels where the IF dumps take levels and prior corrections.
  if (path == cCalibrationBexel::kGainNormDumpPath) {
    cal.DumpGainNorm(c.path, DumpLevels(-20.0f, 1.0f), DumpLevels(2.0f, 1.0f), 0);
  } else if (path == cCalibrationBexel::kIFVgaDumpPath) {
    cal.DumpIFVgaNorm(c.path, levels, prior, 0);
  } else {
    cal.DumpIFAttenNorm(c.path, levels, prior, 0);
  }
  const std::string text = ReadDump(c.path);
  const std::size_t kept = text.find_first_not_of('x');
  // A file of nothing but x would mean that no block was written.
  ASSERT_NE(kept, std::string::npos);
  EXPECT_EQ(kept, c.appended ? c.existingBytes : 0u);
  // The date begins with the weekday, so the W holds only while the bench's dump clock stands on a
  // Wednesday.
  EXPECT_EQ(text.compare(kept, 2, "\nW"), 0) << "the block starts with an empty line and the date";
}

// The limit itself still allows appending: 3000000 bytes are kept and 3000001 are dropped, and
// likewise at 1000000 for the gain dump. The case names become part of the test names, so they
// must be without spaces, unlike those of the other tables.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NormalizationDumpSizeTest,
    ::testing::Values(DumpSizeCase{"IFVgaAtItsLimit", cCalibrationBexel::kIFVgaDumpPath, 3000000, true},
                      DumpSizeCase{"IFVgaBeyond", cCalibrationBexel::kIFVgaDumpPath, 3000001, false},
                      DumpSizeCase{"IFAttenAtItsLimit", cCalibrationBexel::kIFAttenDumpPath, 3000000, true},
                      DumpSizeCase{"IFAttenBeyond", cCalibrationBexel::kIFAttenDumpPath, 3000001, false},
                      DumpSizeCase{"GainNormAtItsLimit", cCalibrationBexel::kGainNormDumpPath, 1000000, true},
                      DumpSizeCase{"GainNormBeyond", cCalibrationBexel::kGainNormDumpPath, 1000001, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the attenuator's linearity

struct LinearityCase {
  const char* name;
  std::int32_t pcbRevision;
  double extraAtZeroDb;  // above the 1 dB steps: 17 dB apart without it
  bool notice;
};

// The limit is 18.2 dB between settings 0 and 17, and the offset of 14 dB cancels in the
// difference. The cases stand 0.1 dB to either side of it, more than the small error of a measured
// level.
const LinearityCase kLinearityCases[] = {
    {"18.3 dB on revision 3", 3, 1.3, true},
    {"18.3 dB on revision 2", 2, 1.3, false},
    {"18.1 dB on revision 3", 3, 1.1, false},
    {"19 dB on revision 9", 9, 2.0, true},
};

TEST_F(IFNormTest, AZeroDbLevelTooFarAboveThe17DbLevelIsReportedFromRevision3On) {
  GLOGGER().setCurrentOptionMask(OPT_DEBUG_FILES);
  cCalibrationBexel& cal = BuildOnFrontEnd();
  cal.GetConstants().SetRFPathHeadroom(21.0);  // RF attenuation 0 dB
  frontEnd.referenceDbm = -20.0;
  // Compared with everything written to stderr, so the wording and the line breaks are part of the
  // check.
  const std::string shown =
      "Error: IF Attenuation non-linearity issue detected.\n\nSee file c:\\temp\\_pelterra\\qz_ifAttenNorm.txt\n"
      "Observe IF Atten settings 0dB and 17dB.\nUnexpected difference - greater than 18.2\n";
  for (const LinearityCase& c : kLinearityCases) {
    SCOPED_TRACE(c.name);
    // The revision changes after the engine was built, so it has to be looked up at each
    // normalisation.
    hw.hardwareInfo.PcbRevision = c.pcbRevision;
    const double extra = c.extraAtZeroDb;
    // The extra level applies to setting 0 alone, so the 17 dB level stays put and the difference
    // grows by exactly this much.
    frontEnd.extraDb = [extra](const FrontEndIQConsumer::Snapshot& s) { return s.ifAttenDb == 0.0 ? extra : 0.0; };
    // The log gathers text across cases, and an earlier notice would be found again in a case that
    // expects none.
    GLOGGER().resetLog();
    ::testing::internal::CaptureStderr();
    // The notice is a report and not a failure, so the status is 0 in all four cases. EXPECT is
    // used so that the capture is always collected below.
    EXPECT_EQ(static_cast<VYX_API::CalibrationBase&>(cal).CalRFSPIFAttenNorm_Normalize(), 0);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, c.notice ? shown : "");
    EXPECT_EQ(Log().find("IF Attenuation non-linearity issue detected") != std::string::npos, c.notice) << Log();
  }
}

}  // namespace
}  // namespace VYXBexel_API::test
