// The RF path gain normalisation of the Bexel/Cazmir engine over a synthetic
// front end: the source path of each normalisation frequency, the table's
// set-up per preamplifier state and the readings averaged as watts; the
// factory family (its start with the ADC headroom measurement before
// calibration mode, the set-up slot, the internal level and the forwarding
// slots); the alignment step storing each preamplifier state that measured
// well and keeping the row of one that failed; the dump's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/tests/NormalizationBench.h"
#include "devices/bexel/tests/VirtualSlotOverride.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::GLOGGER;
using VYX_API::OPT_DEBUG_FILES;

// Injected through the front end's failure hook or as the headroom answer. It differs from 0 and
// from 302, the status the slots refuse bad arguments with, so a match shows the injected status
// came through unchanged.
constexpr ReturnStatus kGainNormFailure = 3010;

class GainNormTest : public NormalizationBench {
 protected:
  // The table belongs to the engine, so the reference holds only while that engine lives; a test
  // that builds its own engine has to do so before calling this.
  RFPathGainNormCalibConstant& Table() { return engine->GetConstants().GetRFPathGainNormCalibConstant(); }
  // The table's ALIGN row of a preamplifier state.
  std::vector<float> AlignRow(bool preamp) {
    // Row 0 is preamplifier off and row 1 is on. The two points are copied out by value, so a row
    // taken before a measurement still holds the old numbers when the table has changed.
    const DSPL::MatReal32& align = Table().GetALIGN();
    const int r = preamp ? 1 : 0;
    return {align[r][0], align[r][1]};
  }
  // A calibrated table: CAL and ALIGN of both rows set.
  void Calibrate() {
    // An ASSERT in a helper leaves only the helper: after a failure here the calling test is
    // marked failed but runs on.
    ASSERT_EQ(Table().InitCalibData(2), 0);
    for (const bool preamp : {false, true}) {
      // The selected row is the one SetCalibData fills, so the selection has to come before the
      // two writes.
      Table().SelectPreampRow(preamp);
      // The last argument ends up in both CAL and ALIGN. That leaves -40 and -42 in the off row
      // and -41 and -43 in the on row, far from the -8 and -3 dBm the alignment step measures, so
      // a kept row cannot be mistaken for a new one.
      ASSERT_EQ(Table().SetCalibData(0, 10e6, -10.8f, -20.0f, preamp ? -41.0f : -40.0f), 0);
      ASSERT_EQ(Table().SetCalibData(1, 112e6, -11.2f, -21.0f, preamp ? -43.0f : -42.0f), 0);
    }
  }
};

// ---- the measurement

// The cases of a table run in one process: the captures of 131,072 samples
// plan their transform once per process, which takes some seconds.
struct SourcePathCase {
  const char* name;
  // Written into the table before the measurement; paths holds the source path expected at the
  // same index, with 0 for a frequency that has no source.
  double freqs[2];
  std::int32_t paths[2];
};

// The fraction is dropped, not rounded: 10000000.7 Hz becomes 10000000 and takes path 1, while
// 9999999.9 Hz becomes 9999999 and takes none. The swapped row shows that the path follows the
// frequency and not the index of the point.
const SourcePathCase kSourcePathCases[] = {
    {"as the table is built", {10e6, 112e6}, {1, 2}},
    {"fractions cut", {10000000.7, 112000000.5}, {1, 2}},
    {"just below", {9999999.9, 111999999.0}, {0, 0}},
    {"swapped", {112e6, 10e6}, {2, 1}},
    {"another frequency", {50e6, 10e6}, {0, 1}},
};

TEST_F(GainNormTest, EachNormalisationFrequencyTakesTheSourceOfItsWholeHertz) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  frontEnd.referenceDbm = 12.0;  // one capture a reading
  // The record's frequencies are the table's own; the test moves them.
  std::int32_t n = 0;
  const double* freqs = nullptr;
  ASSERT_EQ(Table().GetNormFrequencies(&n, &freqs), 0);
  ASSERT_EQ(n, 2);
  for (const SourcePathCase& c : kSourcePathCases) {
    SCOPED_TRACE(c.name);
    // The pointer leads to the table's own storage, so a write here changes what the next
    // measurement tunes to and stays in place. Each case therefore sets both entries.
    const_cast<double*>(freqs)[0] = c.freqs[0];
    const_cast<double*>(freqs)[1] = c.freqs[1];
    // Without this the captures of the previous case would be counted with those of this one.
    frontEnd.seen.clear();
    DSPL::VecReal32 levels;
    ASSERT_EQ(cal.MeasureGainNorm(false, levels), 0);
    // Exact doubles work as keys because the centre is tuned with its fraction intact; only the
    // choice of source cuts it. A centre rounded to 10000000 would miss the key 10000000.7 below.
    std::map<double, std::vector<std::int32_t>> pathsAt;
    for (const FrontEndIQConsumer::Snapshot& s : frontEnd.seen) {
      pathsAt[s.centreHz].push_back(s.sourcePath);
      EXPECT_TRUE(s.calibrationMode);
    }
    ASSERT_EQ(pathsAt.size(), 2u) << "tuned to each frequency";
    for (int i = 0; i < 2; ++i) {
      // Five readings of one capture each make up a point, and the source must stay the same for
      // all five.
      EXPECT_EQ(pathsAt[c.freqs[i]], std::vector<std::int32_t>(5, c.paths[i])) << "point " << i;
    }
    EXPECT_EQ(RoutedSourcePath(rf), 0);
    EXPECT_FALSE(manager.calibrationMode);
  }
}

TEST_F(GainNormTest, AMeasurementTakesTheTableSetUpAndAveragesItsReadingsAsWatts) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  // Preamplifier on (with the pad, as the table has it) at the record's 20 dB
  // RF attenuation: 12 + 25 - 20 - 20 = -3 dBm; every fifth reading 10 dB higher.
  frontEnd.referenceDbm = 12.0;
  int captures = 0;
  // The count runs on over both points: captures 5 and 10 are raised, so each group of five holds
  // exactly one high reading. The lambda refers to the local count, so nothing may capture after
  // this test's body ends.
  frontEnd.extraDb = [&captures](const FrontEndIQConsumer::Snapshot&) { return ++captures % 5 == 0 ? 10.0 : 0.0; };
  DSPL::VecReal32 levels;
  ASSERT_EQ(cal.MeasureGainNorm(true, levels), 0);
  ASSERT_EQ(levels.GetSize(), 2);
  // (4 x 1 + 10) / 5 = 2.8 times the power of -3 dBm, not its 2 dB mean.
  EXPECT_NEAR(levels[0], -3.0 + 4.472, 0.05);
  EXPECT_NEAR(levels[1], -3.0 + 4.472, 0.05);
  // The measurement leaves the row of its preamplifier state selected in the table.
  EXPECT_TRUE(Table().GetPreampSelect());
  for (const FrontEndIQConsumer::Snapshot& s : frontEnd.seen) {
    EXPECT_TRUE(s.preamp);
    EXPECT_TRUE(s.pad);
    EXPECT_EQ(s.rfAttenDb, 20.0);
    EXPECT_EQ(s.ifGainDb, 12.0);
    EXPECT_EQ(s.ifAttenDb, 17.0);
  }
  EXPECT_EQ(manager.iqBandwidth, 40e6);
  EXPECT_EQ(cal.GetAdcCaptureLength(), 131072) << "100,000 samples, to a power of two";
}

TEST_F(GainNormTest, AFailedReadingEndsItsPointAtMinus999) {
  cCalibrationBexel& cal = BuildOnFrontEnd();
  frontEnd.referenceDbm = 12.0;
  // Only the 10 MHz point fails, which shows that the loop goes on to the second point and still
  // returns the first one's status.
  frontEnd.failure = [](const FrontEndIQConsumer::Snapshot& s) {
    return s.centreHz == 10e6 ? kGainNormFailure : ReturnStatus{0};
  };
  DSPL::VecReal32 levels;
  EXPECT_EQ(cal.MeasureGainNorm(false, levels), kGainNormFailure);
  EXPECT_EQ(levels[0], -999.0f);
  // Preamplifier and pad are both out here, so only the 20 dB RF attenuation counts: 12 - 20 = -8
  // dBm.
  EXPECT_NEAR(levels[1], 12.0 - 20.0, 0.05) << "the other point is measured";
  EXPECT_EQ(RoutedSourcePath(rf), 0);
  EXPECT_FALSE(manager.calibrationMode);
}

// ---- the factory family

struct GainNormSetupCase {
  const char* name;
  bool preamp, zeroRfAtten;
  // The attenuation expected: 0 dB when zeroRfAtten is set, otherwise the 20 dB of the table's
  // record. The preamplifier state has no influence on it.
  double rfAttenDb;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const GainNormSetupCase& c, std::ostream* os) { *os << c.name; }

class GainNormSetupTest : public GainNormTest, public ::testing::WithParamInterface<GainNormSetupCase> {};

TEST_P(GainNormSetupTest, TheSetUpSlotTakesThePreampStateAndItsRFAttenuation) {
  const GainNormSetupCase& c = GetParam();
  // The family is called through the base class interface, so the test covers the Bexel engine as
  // a caller that knows only CalibrationBase would use it.
  VYX_API::CalibrationBase& slots = BuildOnFrontEnd();
  ASSERT_EQ(slots.CalRFSPGainNorm_SetupHw(c.preamp, c.zeroRfAtten), 0);
  EXPECT_EQ(Table().GetPreampSelect(), c.preamp);
  const FrontEndIQConsumer::Snapshot s = frontEnd.Now();
  EXPECT_EQ(s.preamp, c.preamp);
  EXPECT_EQ(rf.AccessorValue("SetPreampSelect", -1), c.preamp ? 1.0 : 0.0);
  EXPECT_EQ(s.pad, c.preamp) << "the pad goes in with the preamplifier";
  EXPECT_EQ(s.rfAttenDb, c.rfAttenDb);
  EXPECT_EQ(LastJournalValue(rf, "StepAtten.SetAttenuation", -1), c.rfAttenDb);
  EXPECT_EQ(s.ifGainDb, 12.0);
  EXPECT_EQ(s.ifAttenDb, 17.0);
  EXPECT_EQ(engine->GetAdcCaptureLength(), 131072);
}

// The names become part of the test names, where GoogleTest accepts no spaces; the tables that are
// looped over inside one test are free of that rule.
INSTANTIATE_TEST_SUITE_P(States, GainNormSetupTest,
                         ::testing::Values(GainNormSetupCase{"PreampAtZeroAttenuation", true, true, 0.0},
                                           GainNormSetupCase{"PreampAtTheRecordsAttenuation", true, false, 20.0},
                                           GainNormSetupCase{"NoPreampAtZeroAttenuation", false, true, 0.0},
                                           GainNormSetupCase{"NoPreampAtTheRecordsAttenuation", false, false, 20.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GainNormTest, TheStartRefusesACountOtherThanTwoWithoutMeasuring) {
  VYX_API::CalibrationBase& slots = BuildOnFrontEnd();
  float lf = 0.0f, rfHeadroom = 0.0f;
  // Values other than zero, because the table's start zeroes the headroom: finding 2.5 and 3.5
  // afterwards proves that the count was refused before the table was touched.
  Table().SetHeadroom(2.5f, 3.5f);
  // Drops the calls made while the engine was built, so the count of SetCalibrationMode below
  // belongs to the slot alone.
  manager.calls.clear();
  EXPECT_EQ(slots.CalRFSPGainNorm_InitCalibData(3), 302);
  EXPECT_TRUE(frontEnd.seen.empty());
  EXPECT_EQ(manager.CallCount("SetCalibrationMode"), 0u);
  Table().GetHeadroom(&lf, &rfHeadroom);
  EXPECT_EQ(lf, 2.5f);
  EXPECT_EQ(rfHeadroom, 3.5f);
}

// The stand-in of the ADC headroom measurement: what it sees, and what it
// leaves in the container as a measurement would.
struct HeadroomStandIn {
  // The replacement is a plain function without captures, so what it needs and records has to be
  // static. It outlives a test, and each test must set it afresh before the call.
  static inline FakeDataManager* manager = nullptr;
  static inline ReturnStatus answer = 0;
  static inline std::vector<bool> calibrationModeSeen;
  static inline std::vector<float> tableCalSeen;
  // It takes the place of a member function, so the object arrives as an explicit first parameter.
  static ReturnStatus Measure(VYX_API::CalibrationBase* self) {
    auto* bexel = static_cast<cCalibrationBexel*>(self);
    calibrationModeSeen.push_back(manager->calibrationMode);
    // Records the first CAL value at the moment of the call: -40 would mean the calibrated table
    // was still in place, 0 that its start had already run.
    tableCalSeen.push_back(bexel->GetConstants().GetRFPathGainNormCalibConstant().GetCAL()[0][0]);
    if (answer == 0) {
      // Both numbers are exact in binary, so they can be compared for equality after passing from
      // double to float.
      bexel->GetConstants().SetLFPathHeadroom(2.25);
      bexel->GetConstants().SetRFPathHeadroom(3.75);
    }
    return answer;
  }
};

struct StartCase {
  const char* name;
  ReturnStatus headroomAnswer;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class GainNormStartTest : public GainNormTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GainNormStartTest, TheStartMeasuresTheHeadroomBeforeCalibrationModeAndStoresIt) {
  const StartCase& c = GetParam();
  cCalibrationBexel& cal = BuildOnFrontEnd();
  Calibrate();
  // Has to follow Calibrate, whose InitCalibData would zero the headroom again. With 1 stored in
  // both paths, the zeros expected after a failure can only come from the slot's own start of the
  // table.
  Table().SetHeadroom(1.0f, 1.0f);
  HeadroomStandIn::manager = &manager;
  HeadroomStandIn::answer = c.headroomAnswer;
  HeadroomStandIn::calibrationModeSeen.clear();
  HeadroomStandIn::tableCalSeen.clear();
  const VirtualSlotOverride headroom(cal, &VYX_API::CalibrationBase::MeasureADCHeadroom, &HeadroomStandIn::Measure);

  EXPECT_EQ(static_cast<VYX_API::CalibrationBase&>(cal).CalRFSPGainNorm_InitCalibData(2), c.headroomAnswer);
  // Comparing with a vector of one element checks the number of calls together with the value
  // seen.
  EXPECT_EQ(HeadroomStandIn::calibrationModeSeen, std::vector<bool>{false}) << "called once, before calibration mode";
  EXPECT_EQ(HeadroomStandIn::tableCalSeen, std::vector<float>{0.0f}) << "after the table's start";
  float lf = 0.0f, rfHeadroom = 0.0f;
  Table().GetHeadroom(&lf, &rfHeadroom);
  // The order in the slot is table start, headroom measurement, storing, calibration mode. A
  // failed measurement returns after the second step, so the last two must leave no trace.
  if (c.headroomAnswer == 0) {
    EXPECT_EQ(lf, 2.25f);
    EXPECT_EQ(rfHeadroom, 3.75f);
    EXPECT_TRUE(manager.calibrationMode);
  } else {
    EXPECT_EQ(lf, 0.0f) << "the table's start zeroed it, nothing was stored";
    EXPECT_EQ(rfHeadroom, 0.0f);
    EXPECT_FALSE(manager.calibrationMode);
  }
}

INSTANTIATE_TEST_SUITE_P(Headroom, GainNormStartTest,
                         ::testing::Values(StartCase{"Measured", 0}, StartCase{"Failed", kGainNormFailure}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GainNormTest, TheFamilysOtherSlotsReachTheTable) {
  VYX_API::CalibrationBase& slots = BuildOnFrontEnd();
  // A static setter, so the norm is not held by this engine's table. Both are set before
  // InitCalibData, and the internal level read next is the one given for 10 MHz.
  ASSERT_EQ(CalibConstantBase::SetNormAt(10e6, -10.65f), 0);
  ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, -11.4f), 0);
  ASSERT_EQ(Table().InitCalibData(2), 0);
  float level = 0.0f;
  ASSERT_EQ(slots.CalRFSPGainNorm_GetInternalLevel(&level), 0);
  EXPECT_EQ(level, -10.65f);
  EXPECT_EQ(slots.CalRFSPGainNorm_GetInternalLevel(nullptr), 302);

  Table().SelectPreampRow(false);
  ASSERT_EQ(slots.CalRFSPGainNorm_SetCalibData(0, 10e6, -10.0f, -30, -32), 0);
  double freq = 0.0;
  float pm = 0.0f, cal = 0.0f, align = 0.0f;
  ASSERT_EQ(slots.CalRFSPGainNorm_GetCalibData(0, &freq, &pm, &cal, &align), 0);
  EXPECT_EQ(freq, 10e6);
  EXPECT_EQ(pm, -10.0f);
  EXPECT_EQ(cal, -32.0f);
  EXPECT_EQ(align, -32.0f);
  EXPECT_EQ(Table().GetInternalLevel()[0][0], -12.0f) << "-32 - (-30) + (-10)";
  // The table was started with two points, so index 2 is the first one outside it.
  EXPECT_EQ(slots.CalRFSPGainNorm_GetCalibData(2, &freq, &pm, &cal, &align), 302);

  // Switched on by hand because this test starts the table directly and not through the slot that
  // would enter calibration mode; otherwise the check after the write would prove nothing.
  manager.calibrationMode = true;
  ASSERT_EQ(slots.CalRFSPGainNorm_WriteToDevice(), 0);
  EXPECT_FALSE(manager.calibrationMode) << "the calibration ends";
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(manager.GetFlashFile(0, RFPathGainNormCalibConstant::kFlashFileName, &bytes));
  // Overwrites the -32 in memory with -3, so the value found after the read can only have come
  // from the device.
  ASSERT_EQ(slots.CalRFSPGainNorm_SetCalibData(0, 10e6, -1.0f, -2, -3), 0);
  ASSERT_EQ(slots.CalRFSPGainNorm_ReadFromDevice(), 0);
  ASSERT_EQ(slots.CalRFSPGainNorm_GetCalibData(0, &freq, &pm, &cal, &align), 0);
  EXPECT_EQ(cal, -32.0f) << "read back as written";
}

// ---- the alignment step

struct AlignCase {
  const char* name;
  bool failPreampOff, failPreampOn;
};

const AlignCase kAlignCases[] = {
    {"both measured", false, false},
    {"preamp on failed", false, true},
    {"preamp off failed", true, false},
    {"both failed", true, true},
};

TEST_F(GainNormTest, EachStateThatMeasuredWellBecomesItsAlignRowAndTheFirstFailureTheResult) {
  // The dump is a debug file, and this test reads one for each case.
  GLOGGER().setCurrentOptionMask(OPT_DEBUG_FILES);
  BuildOnFrontEnd();
  frontEnd.referenceDbm = 12.0;
  for (const AlignCase& c : kAlignCases) {
    SCOPED_TRACE(c.name);
    // A dump left by the previous case could otherwise satisfy, or spoil, the text checks at the
    // end of this one.
    RemoveDumps();
    // Restores both rows, since the previous case may have replaced them with measured levels.
    Calibrate();
    const std::vector<float> offBefore = AlignRow(false), onBefore = AlignRow(true);
    frontEnd.failure = [&c](const FrontEndIQConsumer::Snapshot& s) {
      // The preamplifier state in the snapshot tells which of the two measurements is running; a
      // state chosen to fail does so at both frequencies.
      return (s.preamp ? c.failPreampOn : c.failPreampOff) ? kGainNormFailure : ReturnStatus{0};
    };

    const ReturnStatus expected = c.failPreampOff || c.failPreampOn ? kGainNormFailure : 0;
    EXPECT_EQ(engine->CalRFSPGainNormBexel_Normalize(), expected);
    const std::vector<float> off = AlignRow(false), on = AlignRow(true);
    // The two states are independent: a failure with the preamplifier off neither stops the
    // measurement with it on nor keeps that row from being stored.
    if (c.failPreampOff) {
      EXPECT_EQ(off, offBefore);
    } else {
      EXPECT_NEAR(off[0], 12.0 - 20.0, 0.05);
      EXPECT_NEAR(off[1], 12.0 - 20.0, 0.05);
    }
    if (c.failPreampOn) {
      EXPECT_EQ(on, onBefore);
    } else {
      EXPECT_NEAR(on[0], 12.0 - 20.0 + 25.0 - 20.0, 0.05);
      EXPECT_NEAR(on[1], 12.0 - 20.0 + 25.0 - 20.0, 0.05);
    }
    EXPECT_EQ(RoutedSourcePath(rf), 0);
    EXPECT_FALSE(manager.calibrationMode);
    const std::string dump = ReadDump(cCalibrationBexel::kGainNormDumpPath);
    // The error line must appear exactly when the step failed, while the column header is there
    // either way.
    EXPECT_EQ(dump.find("ERROR! External Reference Not Enabled\n") != std::string::npos, expected != 0) << dump;
    EXPECT_NE(dump.find(" FREQ(MHz)    PA OFF (dB)     PA ON (dB)    degC\n"), std::string::npos) << dump;
  }
}

TEST_F(GainNormTest, TheDumpBlocksMatchTheirGoldenText) {
  const VYX_API::test::ZoneScope utc("UTC0");  // the dumps' time lines the same everywhere
  // Both dumps below go to the same path and are compared as one text, so an older dump must not
  // be there.
  RemoveDumps();
  cCalibrationBexel& cal = BuildOnFrontEnd();
  DSPL::VecReal32 off(2), on(2);
  off[0] = -41.2345f;
  off[1] = -42.5f;
  on[0] = -36.0625f;
  on[1] = -37.75f;
  cal.DumpGainNorm(cCalibrationBexel::kGainNormDumpPath, off, on, 0);
  // The level a failed reading leaves, here paired with the failure status as a real measurement
  // would return them.
  on[1] = -999.0f;
  // Changed between the two dumps, so the second block has to show a temperature read at its own
  // time.
  sensor.degC = 28.125;
  cal.DumpGainNorm(cCalibrationBexel::kGainNormDumpPath, off, on, kGainNormFailure);
  EXPECT_EQ(ReadDump(cCalibrationBexel::kGainNormDumpPath), ReadGolden("GainNormDump.txt"));
}

}  // namespace
}  // namespace VYXBexel_API::test
