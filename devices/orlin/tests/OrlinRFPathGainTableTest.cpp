// The RF path gain table (block 5): a calibration stored through slots 6 and
// 7 against the golden block (the plan's LF rows skipped, the first record
// from 0 Hz, the packed records' zero bytes), the golden block read back
// (records, gains, the legacy form, a fourth gain vector missing), the
// defaults of the reset by board revision, the look-up's edge cases as one
// table (defaults without data, the record edges, one point in a band, the
// first point never in a window, the window of up to four points, a band
// without points, a frequency outside the plan, no combination), the
// refused arguments of slots 6, 7, 8, 11 and 13, the IF-path step of the
// default plan, and a calibration whose vectors disagree refused on writing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "devices/common/HardwareRecords.h"
#include "devices/common/iRFPathGainCalibConstant.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"

namespace {

using VYX_API::BandRecord;
using VYX_API::ReturnStatus;
using VYXOrlin_API::RFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainCalSetup;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::WithWord;
using VYXOrlin_API::test::kGoldenRFPathGain;

// A band-table row as the built-in tables hold it (the word the tuning does
// not read is 1, as in every built-in row).
BandRecord RFGainPlanRow(double startHz, double stopHz, bool lf, std::int32_t band, std::int32_t firstIF,
                         std::int32_t lo2, bool lo1High, bool swap) {
  BandRecord r{};
  r.StartFreq = startHz;
  r.StopFreq = stopHz;
  r.LFPath = lf;
  r.FilterBand = band;
  r.Reserved = firstIF;
  r.SecondLOSetting = lo2;
  r.Lo1RfOuputSelected = 1;
  r.LO1HighSide = lo1High;
  r.SwapIQ = swap;
  return r;
}

// The plan of the golden block: an LF row, then its two RF rows.
const BandRecord kRFGainGoldenPlan[] = {
    RFGainPlanRow(0.0, 700e6, true, 1, 1, 1, true, false),
    RFGainPlanRow(700e6, 1.85e9, false, 2, 1, 1, true, true),
    RFGainPlanRow(1.85e9, 2.7e9, false, 3, 0, 0, true, true),
};
const double kRFGainGoldenFreqs[] = {1.0e9, 1.5e9, 2.2e9};
const float kRFGainGoldenGains[4][3] = {
    {-20.5f, -21.0f, -22.25f}, {-5.5f, -6.0f, -6.75f}, {7.0f, 6.5f, 5.25f}, {21.5f, 21.0f, 20.0f}};

// The gains of every combination at each frequency: a smooth curve of the
// frequency, offset by the combination's step.
using RFGainCurve = std::function<double(double hz)>;

// A table on bench whose data were calibrated over freqs with the band plan
// in use and read back (the way a table holds records: only from a parse).
std::unique_ptr<RFPathGainCalibConstant> RFGainTableCalibratedOver(OrlinCalibBench& bench,
                                                                    const std::vector<double>& freqs,
                                                                    const RFGainCurve& curve) {
  RFPathGainCalibConstant writer(bench.Hardware(), &bench.usb);
  writer.Reset();
  EXPECT_EQ(writer.SetFreqs(static_cast<std::int32_t>(freqs.size()), freqs.data()), 0);
  for (std::int32_t k = 0; k < 4; ++k) {
    std::vector<float> gains;
    for (const double f : freqs) gains.push_back(static_cast<float>(curve(f) + 10.0 * k));
    EXPECT_EQ(writer.SetCalibData(k, static_cast<std::int32_t>(gains.size()), gains.data()), 0);
  }
  auto table = std::make_unique<RFPathGainCalibConstant>(bench.Hardware(), &bench.usb);
  table->Reset();
  EXPECT_EQ(DeserializeExact(*table, SerializedBytes(writer)), 0);
  return table;
}

// The library's interpolation over the points lo..hi of (freqs, gains) at hz.
double RFGainHermiteOver(const std::vector<double>& freqs, const std::vector<double>& gains, int lo, int hi,
                         double hz) {
  DSPL::VecReal64 x(hi - lo + 1), y(hi - lo + 1);
  for (int i = lo; i <= hi; ++i) {
    x[i - lo] = freqs[static_cast<std::size_t>(i)];
    y[i - lo] = gains[static_cast<std::size_t>(i)];
  }
  DSPL::CubicHermiteInterpolation hermite;
  double out = 0.0;
  hermite.Interpolate(out, x, y, hz);
  return out;
}

double RFGainLevelConstant(OrlinCalibBench& bench, int index) {
  VYX_API::LevelConstants c{};
  bench.Hardware()->GetLevelConstants(&c);
  return c.Values[index];
}

// ------------------------------------------------------------ the payload

TEST(OrlinRFPathGainTable, ACalibrationStoredThroughItsSlotsIsTheGoldenBlock) {
  OrlinCalibBench bench;
  bench.Hardware()->SetBandTable(kRFGainGoldenPlan, 3);
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iRFPathGainCalibConstant& face = table;
  ASSERT_EQ(face.SetFreqs(3, kRFGainGoldenFreqs), 0);
  for (std::int32_t k = 0; k < 4; ++k) ASSERT_EQ(face.SetCalibData(k, 3, kRFGainGoldenGains[k]), 0);
  EXPECT_FALSE(face.IsLoaded()) << "storing does not load the table";
  EXPECT_EQ(SerializedBytes(table), kGoldenRFPathGain)
      << "the plan's RF rows, the first from 0 Hz, packed with their zero bytes";
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[5], kGoldenRFPathGain);
  EXPECT_TRUE(face.IsLoaded()) << "the write does";
}

TEST(OrlinRFPathGainTable, TheGoldenBlockReadsBackWithItsRecordsAndGains) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  bench.usb.blocks[5] = kGoldenRFPathGain;
  DSPL::iRFPathGainCalibConstant& face = table;
  ASSERT_EQ(face.ReadFromDevice(), 0);
  EXPECT_TRUE(face.IsLoaded());
  EXPECT_FALSE(face.IsLegacyFormat());
  EXPECT_EQ(table.GetStoredVersion(), 1);

  const std::vector<BandRecord>& records = table.GetBandRecords();
  ASSERT_EQ(records.size(), 2u);
  const struct {
    double start, stop;
    std::int32_t band, firstIF, lo2;
  } expected[] = {{0.0, 1.85e9, 2, 1, 1}, {1.85e9, 2.7e9, 3, 0, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].StartFreq, expected[i].start);
    EXPECT_EQ(records[i].StopFreq, expected[i].stop);
    EXPECT_FALSE(records[i].LFPath);
    EXPECT_EQ(records[i].FilterBand, expected[i].band);
    EXPECT_EQ(records[i].Reserved, expected[i].firstIF);
    EXPECT_EQ(records[i].SecondLOSetting, expected[i].lo2);
    EXPECT_TRUE(records[i].LO1HighSide);
    EXPECT_TRUE(records[i].SwapIQ);
    EXPECT_EQ(records[i].Lo1RfOuputSelected, 0) << "the words the tuning does not read";
    EXPECT_EQ(records[i].RFPathSelected, 0);
  }
  for (std::int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    std::int32_t count = 0;
    float* gains = nullptr;
    double* freqs = nullptr;
    ASSERT_EQ(face.GetCalibData(k, &count, &gains, &freqs), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<float>(gains, gains + 3), std::vector<float>(kRFGainGoldenGains[k], kRFGainGoldenGains[k] + 3));
    EXPECT_EQ(std::vector<double>(freqs, freqs + 3), std::vector<double>(kRFGainGoldenFreqs, kRFGainGoldenFreqs + 3));
    delete[] gains;
    delete[] freqs;
  }
  // Written back, the records are those of the plan in use (the default
  // plan's twelve RF rows), not the ones read.
  const CalibBytes back = SerializedBytes(table);
  ASSERT_EQ(back.size(), 40u + 12u * 40u + 3u * 24u);
  EXPECT_EQ(back[8], 12) << "the record count";
  EXPECT_EQ(CalibBytes(back.end() - 72, back.end()), CalibBytes(kGoldenRFPathGain.end() - 72, kGoldenRFPathGain.end()));
}

TEST(OrlinRFPathGainTable, TheLegacyVersionIsReadAndAFourthVectorIsRequired) {
  const struct {
    const char* what;
    std::int32_t version, vectors;
    ReturnStatus status;
    bool legacy;
  } cases[] = {
      {"version 0, the legacy form", 0, 4, 0, true},
      {"version 1", 1, 4, 0, false},
      {"three gain vectors", 1, 3, 3307, false},
      {"three gain vectors in the legacy form", 0, 3, 3307, true},
      {"five gain vectors", 1, 5, 3307, false},
      {"version 2", 2, 4, 3307, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrlinCalibBench bench;
    RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
    table.Reset();
    EXPECT_EQ(DeserializeExact(table, WithWord(WithWord(kGoldenRFPathGain, 0, c.version), 24, c.vectors)), c.status);
    EXPECT_EQ(table.IsLegacyFormat(), c.legacy) << "set before anything is checked";
    EXPECT_EQ(table.GetStoredVersion(), c.version);
    EXPECT_EQ(table.IsLoaded(), c.status == 0);
    EXPECT_EQ(table.GetBandRecords().size(), c.status == 0 ? 2u : 0u) << "a refused payload changes no data";
  }
}

TEST(OrlinRFPathGainTable, GainsOfAnotherLengthThanTheFrequenciesAreRefused) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(DeserializeExact(table, kGoldenRFPathGain), 0);
  // Two gains a vector beside three frequencies: a look-up would read the
  // third gain beyond its vector.
  EXPECT_EQ(DeserializeExact(table, WithWord(kGoldenRFPathGain, 28, 2)), 3307);
  EXPECT_TRUE(table.IsLoaded()) << "the data read before stay";
  EXPECT_EQ(table.GetGain_dB(1, 2.5e9), -6.75);
}

// ------------------------------------------------------------ the reset

TEST(OrlinRFPathGainTable, TheResetTakesTheDefaultsFromTheLevelConstantsOfTheBoard) {
  const struct {
    std::uint8_t pcb;
    double defaultGain[4];
    float calLevel[4];
    double lowIFPathDelta;
  } cases[] = {
      // -5.3 + (-14.6 | 0 | 12.4 | 12.4 + 14.6); -31 less each gain, truncated.
      {3, {-19.9, -5.3, 7.1, 21.7}, {-16.0f, -31.0f, -43.0f, -58.0f}, 5.3},
      {2, {-22.9, -8.5, 3.9, 12.3}, {-16.0f, -31.0f, -43.0f, -51.0f}, -1.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pcb));
    OrlinCalibBench bench(c.pcb);
    RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
    ASSERT_EQ(bench.Hardware()->GetCalibrationBoardFlag(), 1) << "every Orlin board lowers by 6 dB";
    table.Reset();
    RFPathGainCalSetup setup;
    ASSERT_EQ(table.GetCalSetup(&setup), 0);
    EXPECT_EQ(setup.IQBandwidth, 40e6);
    EXPECT_EQ(setup.CaptureLength, 8000);
    EXPECT_EQ(setup.RFAttenSetting, 0.0);
    EXPECT_EQ(setup.IFVGASetting, 20.0);
    for (std::int32_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(setup.DefaultGain[k], c.defaultGain[k], 1e-12);
      float level = 0.0f;
      ASSERT_EQ(table.GetCalLevel(k, &level), 0);
      EXPECT_EQ(level, c.calLevel[k]);
    }
    EXPECT_DOUBLE_EQ(table.GetLowIFPathDelta(), c.lowIFPathDelta);
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.GetCalSetup(nullptr), 302);
  }
}

// ------------------------------------------------------------ look-ups

struct RFGainLookupCase {
  const char* name;
  std::uint8_t pcb;
  std::vector<double> freqs;  // calibration frequencies (none: no data)
  std::int32_t combination;
  double hz;
  // The expected gain from the bench, the table's frequencies and gains.
  std::function<double(OrlinCalibBench&, const std::vector<double>& gains)> expected;
};

void PrintTo(const RFGainLookupCase& c, std::ostream* os) { *os << c.name; }

// A smooth, not linear, gain curve in dB of the frequency.
double RFGainCurveDb(double hz) { return -3.0 - 0.4 * std::sin(hz / 0.37e9) - 0.2 * (hz / 1e9); }

double RFGainDefault(OrlinCalibBench& bench, std::int32_t combination, bool lowIF) {
  RFPathGainCalibConstant probe(bench.Hardware(), &bench.usb);
  probe.Reset();
  RFPathGainCalSetup setup;
  probe.GetCalSetup(&setup);
  return setup.DefaultGain[combination] + (lowIF ? RFGainLevelConstant(bench, cHWOrlin::kLowIFPathDelta) : 0.0);
}

const std::vector<double> kRFGainBandTwoPoints = {0.5e9, 0.8e9, 1.0e9, 1.2e9, 1.4e9, 1.6e9, 2.0e9};

const RFGainLookupCase kRFGainLookupCases[] = {
    // Without data: the defaults of the level constants.
    {"NoDataIF1HighIsTheNominalPathGain", 3, {}, 1, 1e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainLevelConstant(b, cHWOrlin::kNominalPathGain); }},
    {"NoDataIF1LowAddsTheLevelConstantsStep", 3, {}, 1, 2e9,
     [](OrlinCalibBench& b, const std::vector<double>&) {
       return RFGainLevelConstant(b, cHWOrlin::kNominalPathGain) + RFGainLevelConstant(b, cHWOrlin::kLowIFPathDelta);
     }},
    {"NoDataCombination3OnIF1Low", 3, {}, 3, 2e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 3, true); }},
    {"NoDataRevision2IF1Low", 2, {}, 0, 2.4e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 0, true); }},
    // A state that is no combination: the all-off path's default.
    {"NoCombinationIsTheAllOffDefault", 3, {}, 4, 2e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 1, true); }},
    {"NoCombinationWithDataIsTheAllOffDefault", 3, kRFGainBandTwoPoints, 4, 1e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 1, false); }},
    {"ANegativeCombinationToo", 3, kRFGainBandTwoPoints, -1, 1e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 1, false); }},
    // Four points of band 2 around 1.1 GHz (points 1 to 4 of 0.8..1.6 GHz,
    // the band's end at 1.85 GHz; point 0 lies in band 1).
    {"FourPointsAroundTheFrequency", 3, kRFGainBandTwoPoints, 2, 1.1e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return RFGainHermiteOver(kRFGainBandTwoPoints, g, 1, 4, 1.1e9); }},
    {"AtACalibrationPoint", 3, kRFGainBandTwoPoints, 2, 1.2e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return g[3]; }},
    // Near the band's top only the band's points: 1.2 to 1.6 GHz (2 GHz is band 3's).
    {"TheBandsLastPointsOnly", 3, kRFGainBandTwoPoints, 1, 1.8e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return RFGainHermiteOver(kRFGainBandTwoPoints, g, 4, 5, 1.8e9); }},
    // Below the band's first point the window starts there (0.8 GHz), never
    // at point 0 (0.5 GHz) across the band edge.
    {"BelowTheBandsFirstPoint", 3, kRFGainBandTwoPoints, 0, 0.75e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return RFGainHermiteOver(kRFGainBandTwoPoints, g, 1, 2, 0.75e9); }},
    // The table's first point is never in a window, even in its own band:
    // band 1 (22-700 MHz) holds point 0 only, so its window is empty and the
    // default answers.
    {"TheFirstPointIsNeverInAWindow", 3, kRFGainBandTwoPoints, 1, 0.5e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 1, false); }},
    // Exactly one point inside band 2: its gain across the band.
    {"OnePointInABandAtItsStart", 3, {0.5e9, 1.0e9, 2.0e9, 2.5e9}, 3, 0.71e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return g[1]; }},
    {"OnePointInABandAtItsEnd", 3, {0.5e9, 1.0e9, 2.0e9, 2.5e9}, 3, 1.849e9,
     [](OrlinCalibBench&, const std::vector<double>& g) { return g[1]; }},
    // A band without a point (band 4, 2.7-3.7 GHz, between points of bands 2
    // and 5): the default gain, on IF1 low there.
    {"ABandWithoutAPointIsTheDefault", 3, {1.0e9, 1.5e9, 4.0e9, 4.1e9}, 2, 3.0e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 2, true); }},
    // Outside the plan: the default of the zeroed band settings (IF1 low).
    {"OutsideThePlanIsTheDefault", 3, kRFGainBandTwoPoints, 1, 9e9,
     [](OrlinCalibBench& b, const std::vector<double>&) { return RFGainDefault(b, 1, true); }},
    // Table A (revision 2): 3700-3800 and 3800-4570 MHz share band 5, IF1
    // high and LO1 below: 3800 MHz belongs to the second, whose points are
    // 3.9 and 4.0 GHz (the line through them), not the first's 3.75 GHz.
    {"AnEndFreqBelongsToTheNextRecord", 2, {0.5e9, 3.75e9, 3.9e9, 4.0e9, 4.7e9}, 1, 3.8e9,
     [](OrlinCalibBench&, const std::vector<double>& g) {
       return RFGainHermiteOver({0.5e9, 3.75e9, 3.9e9, 4.0e9, 4.7e9}, g, 2, 3, 3.8e9);
     }},
    {"JustBelowItTheFirstRecord", 2, {0.5e9, 3.75e9, 3.9e9, 4.0e9, 4.7e9}, 1, 3.8e9 - 1.0,
     [](OrlinCalibBench&, const std::vector<double>& g) { return g[1]; }},
};

class OrlinRFPathGainLookups : public ::testing::TestWithParam<RFGainLookupCase> {};

TEST_P(OrlinRFPathGainLookups, AnswerTheGainOfTheirCase) {
  const RFGainLookupCase& c = GetParam();
  OrlinCalibBench bench(c.pcb);
  std::unique_ptr<RFPathGainCalibConstant> table;
  std::vector<double> gains;
  const std::int32_t stored = c.combination >= 0 && c.combination < 4 ? c.combination : 1;
  if (c.freqs.empty()) {
    table = std::make_unique<RFPathGainCalibConstant>(bench.Hardware(), &bench.usb);
    table->Reset();
  } else {
    table = RFGainTableCalibratedOver(bench, c.freqs, RFGainCurveDb);
    for (const double f : c.freqs) gains.push_back(static_cast<float>(RFGainCurveDb(f) + 10.0 * stored));
    ASSERT_TRUE(table->IsLoaded());
  }
  EXPECT_NEAR(table->GetGain_dB(c.combination, c.hz), c.expected(bench, gains), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, OrlinRFPathGainLookups, ::testing::ValuesIn(kRFGainLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrlinRFPathGainTable, WithoutDataTheLevelConstantsStepNotTheTablesOwnIsAdded) {
  OrlinCalibBench bench;
  // Data whose IF-path step differs from the level constant's ...
  std::unique_ptr<RFPathGainCalibConstant> table =
      RFGainTableCalibratedOver(bench, {1e9, 4.0e9, 4.1e9, 4.17e9, 4.18e9, 4.2e9, 5e9}, RFGainCurveDb);
  const double measured = table->GetLowIFPathDelta();
  const double constant = RFGainLevelConstant(bench, cHWOrlin::kLowIFPathDelta);
  ASSERT_GT(std::fabs(measured - constant), 0.1);
  // ... then no longer loaded (a later read that failed).
  table->SetLoaded(false);
  EXPECT_EQ(table->GetLowIFPathDelta(), measured) << "the field keeps its measured value";
  const double nominal = RFGainLevelConstant(bench, cHWOrlin::kNominalPathGain);
  EXPECT_DOUBLE_EQ(table->GetGain_dB(1, 2e9), nominal + constant);
  EXPECT_DOUBLE_EQ(table->GetGain_dB(1, 1e9), nominal);
}

TEST(OrlinRFPathGainTable, AStateThatIsNoCombinationIsLoggedOnce) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  VYXOrlin_API::test::StartOrlinLog(VYX_API::LOG_ERROR);
  // The preamplifier without the ME amplifier is no combination.
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(table.GetGainForSettings_dB(false, true, false, 1e9), RFGainDefault(bench, 1, false));
  }
  EXPECT_EQ(table.GetGain_dB(4, 1e9), RFGainDefault(bench, 1, false));
  EXPECT_EQ(VYXOrlin_API::test::OrlinLogCount("is no amplifier combination"), 1);
}

TEST(OrlinRFPathGainTable, CombinationsAndTheirSwitchStatesAnswerEachOther) {
  OrlinCalibBench bench;
  std::unique_ptr<RFPathGainCalibConstant> table = RFGainTableCalibratedOver(bench, kRFGainBandTwoPoints, RFGainCurveDb);
  DSPL::iRFPathGainCalibConstant& face = *table;
  const struct {
    bool atten, preamp, meAmp;
    std::int32_t combination;
  } cases[] = {{true, false, false, 0},  {false, false, false, 1}, {false, false, true, 2},
               {false, true, true, 3},   {false, true, false, 4},  {true, true, true, 4},
               {true, false, true, 4},   {true, true, false, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combination * 100 + c.atten * 4 + c.preamp * 2 + c.meAmp);
    EXPECT_EQ(face.GetCombination(c.atten, c.preamp, c.meAmp), c.combination);
    EXPECT_EQ(face.GetGainForSettings_dB(c.atten, c.preamp, c.meAmp, 1.1e9), face.GetGain_dB(c.combination, 1.1e9));
    if (c.combination == 4) continue;
    EXPECT_TRUE(RFPathGainCalibConstant::IsCombinationValid(c.combination));
    bool atten = !c.atten, preamp = !c.preamp, meAmp = !c.meAmp;
    ASSERT_EQ(face.GetCombinationSettings(c.combination, &atten, &preamp, &meAmp), 0);
    EXPECT_EQ(atten, c.atten);
    EXPECT_EQ(preamp, c.preamp);
    EXPECT_EQ(meAmp, c.meAmp);
  }
  EXPECT_FALSE(RFPathGainCalibConstant::IsCombinationValid(4));
  EXPECT_FALSE(RFPathGainCalibConstant::IsCombinationValid(-1));
}

TEST(OrlinRFPathGainTable, FindBandAnswersTheRecordOfTheFrequency) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant empty(bench.Hardware(), &bench.usb);
  double start = -1.0, end = -1.0;
  EXPECT_TRUE(empty.FindBand(1e9, &start, &end));
  EXPECT_EQ(start, 0.0) << "no records";
  EXPECT_EQ(end, 0.0);

  std::unique_ptr<RFPathGainCalibConstant> table = RFGainTableCalibratedOver(bench, kRFGainBandTwoPoints, RFGainCurveDb);
  const struct {
    double hz, start, end;
  } cases[] = {
      {1e9, 700e6, 1.85e9},
      {1.85e9, 1.85e9, 2.7e9},  // the end belongs to the next record
      {30e6, 0.0, 700e6},       // the first record starts at 0 Hz
      {10e6, 0.0, 700e6},       // the LF row: band 1's record
      {9e9, 0.0, 700e6},        // outside the plan: record 0
      {4.2e9, 4.175e9, 4.225e9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_TRUE(table->FindBand(c.hz, &start, &end));
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  EXPECT_TRUE(table->FindBand(1e9, nullptr, nullptr));
}

TEST(OrlinRFPathGainTable, TheFirstPointEntersNoWindowOfTwoOrMorePoints) {
  OrlinCalibBench bench;
  std::unique_ptr<RFPathGainCalibConstant> table = RFGainTableCalibratedOver(bench, kRFGainBandTwoPoints, RFGainCurveDb);
  for (const double hz : {1e6, 30e6, 0.5e9, 0.6e9, 0.75e9, 1.0e9, 1.84e9, 2.0e9, 5e9, 9e9}) {
    SCOPED_TRACE(hz);
    std::int32_t lo = -1, hi = -1;
    table->FindPointWindow(hz, &lo, &hi);
    EXPECT_GE(lo, 1);
    EXPECT_LE(hi, 6);
    EXPECT_LE(hi - lo + 1, 4);
  }
}

// ------------------------------------------------------------ the IF-path step

TEST(OrlinRFPathGainTable, TheIFPathStepIsMeasuredWhereTheFirstIFChangesInsideABand) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant empty(bench.Hardware(), &bench.usb);
  empty.Reset();
  ASSERT_EQ(empty.UpdateLowIFPathDelta(), 0);
  EXPECT_DOUBLE_EQ(empty.GetLowIFPathDelta(), 5.3) << "without data: the level constant";

  // The default plan changes its first IF inside band 5 at 4175 MHz (IF1 low
  // below, IF1 high above): the step is the all-off gain just below less the
  // gain at the switch-over, the lines through 4.1 and 4.17 GHz and through
  // 4.18 and 4.2 GHz.
  const std::vector<double> freqs = {1e9, 4.0e9, 4.1e9, 4.17e9, 4.18e9, 4.2e9, 4.22e9, 5e9};
  const auto curve = [](double hz) { return hz < 4.175e9 ? 1.0 + (hz - 4.0e9) / 0.1e9 : -3.0 - (hz - 4.18e9) / 0.04e9; };
  std::unique_ptr<RFPathGainCalibConstant> table = RFGainTableCalibratedOver(bench, freqs, curve);
  std::vector<double> g;
  for (const double f : freqs) g.push_back(static_cast<float>(curve(f) + 10.0));
  const double below = RFGainHermiteOver(freqs, g, 2, 3, 4.175e9 - 10.0);
  const double at = RFGainHermiteOver(freqs, g, 4, 5, 4.175e9);
  EXPECT_NEAR(table->GetLowIFPathDelta(), below - at, 1e-9) << "taken at the end of the parse";
  table->SetLoaded(false);
  ASSERT_EQ(table->UpdateLowIFPathDelta(), 0);
  EXPECT_DOUBLE_EQ(table->GetLowIFPathDelta(), 5.3);
  table->SetLoaded(true);
  ASSERT_EQ(table->UpdateLowIFPathDelta(), 0);
  EXPECT_NEAR(table->GetLowIFPathDelta(), below - at, 1e-9);

  // Records without such a change (the golden block's two bands): the level constant.
  RFPathGainCalibConstant golden(bench.Hardware(), &bench.usb);
  golden.Reset();
  ASSERT_EQ(DeserializeExact(golden, kGoldenRFPathGain), 0);
  EXPECT_DOUBLE_EQ(golden.GetLowIFPathDelta(), 5.3);
}

// ------------------------------------------------------------ arguments and sizes

TEST(OrlinRFPathGainTable, RefusedArgumentsOfTheCalibrationSlotsChangeNothing) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(DeserializeExact(table, kGoldenRFPathGain), 0);
  DSPL::iRFPathGainCalibConstant& face = table;
  const CalibBytes held = SerializedBytes(table);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double freqs[] = {1e9, nan, 3e9};
  const double infinite[] = {1e9, std::numeric_limits<double>::infinity(), 3e9};
  const float gains[] = {1.0f, 2.0f, 3.0f};
  const float nanGains[] = {1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f};
  std::int32_t count = 0;
  float* g = nullptr;
  double* f = nullptr;
  float level = 0.0f;
  bool a = false, p = false, m = false;
  const struct {
    const char* what;
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"SetFreqs of no frequencies", [&] { return face.SetFreqs(0, kRFGainGoldenFreqs); }},
      {"SetFreqs of a negative count", [&] { return face.SetFreqs(-3, kRFGainGoldenFreqs); }},
      {"SetFreqs without frequencies", [&] { return face.SetFreqs(3, nullptr); }},
      {"SetFreqs of a frequency that is no number", [&] { return face.SetFreqs(3, freqs); }},
      {"SetFreqs of an infinite frequency", [&] { return face.SetFreqs(3, infinite); }},
      {"SetFreqs of more than a block holds", [&] { return face.SetFreqs(1 << 20, kRFGainGoldenFreqs); }},
      {"SetCalibData of combination -1", [&] { return face.SetCalibData(-1, 3, gains); }},
      {"SetCalibData of combination 4", [&] { return face.SetCalibData(4, 3, gains); }},
      {"SetCalibData of no gains", [&] { return face.SetCalibData(1, 0, gains); }},
      {"SetCalibData without gains", [&] { return face.SetCalibData(1, 3, nullptr); }},
      {"SetCalibData of a gain that is no number", [&] { return face.SetCalibData(1, 3, nanGains); }},
      {"GetCalibData of combination -1", [&] { return face.GetCalibData(-1, &count, &g, &f); }},
      {"GetCalibData of combination 4", [&] { return face.GetCalibData(4, &count, &g, &f); }},
      {"GetCalibData without a count", [&] { return face.GetCalibData(1, nullptr, &g, &f); }},
      {"GetCalibData without gains", [&] { return face.GetCalibData(1, &count, nullptr, &f); }},
      {"GetCombinationSettings of combination 4", [&] { return face.GetCombinationSettings(4, &a, &p, &m); }},
      {"GetCombinationSettings of combination -1", [&] { return face.GetCombinationSettings(-1, &a, &p, &m); }},
      {"GetCombinationSettings without outputs", [&] { return face.GetCombinationSettings(1, nullptr, &p, &m); }},
      {"GetCalLevel of combination 4", [&] { return face.GetCalLevel(4, &level); }},
      {"GetCalLevel of combination -1", [&] { return face.GetCalLevel(-1, &level); }},
      {"GetCalLevel without a level", [&] { return face.GetCalLevel(0, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 302);
    EXPECT_EQ(g, nullptr) << "nothing allocated";
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(SerializedBytes(table), held);
  }
  // Without the frequencies only the gains are handed out.
  ASSERT_EQ(face.GetCalibData(2, &count, &g, nullptr), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<float>(g, g + 3), std::vector<float>(kRFGainGoldenGains[2], kRFGainGoldenGains[2] + 3));
  delete[] g;
}

class OrlinRFPathGainWrites : public OrlinCalibFolderTest {};

TEST_F(OrlinRFPathGainWrites, VectorsThatDisagreeAreRefusedAndNothingIsWritten) {
  OrlinCalibBench bench;
  RFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  std::vector<double> freqs;
  for (int i = 0; i < 120; ++i) freqs.push_back(100e6 + 50e6 * i);
  const std::vector<float> gains(120, -5.0f);
  ASSERT_EQ(table.SetFreqs(120, freqs.data()), 0);
  for (std::int32_t k = 0; k < 4; ++k) ASSERT_EQ(table.SetCalibData(k, k == 2 ? 119 : 120, gains.data()), 0);
  ReturnStatus status = 0;
  EXPECT_TRUE(SerializedBytes(table, &status).empty());
  EXPECT_EQ(status, 3308);
  EXPECT_EQ(table.WriteToDevice(), 3308);
  EXPECT_EQ(bench.usb.blocks.count(5), 0u) << "nothing written to the instrument";
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_EQ(table.SaveDebugFile(), 3308);
  EXPECT_EQ(std::filesystem::file_size(HostPath("c:\\temp\\qx_rfspGainCC.bin")), 0u) << "the file stays empty";
  // The frequencies and combination 2's gains differ in number: handed out
  // together they would disagree.
  std::int32_t count = 0;
  float* g = nullptr;
  double* f = nullptr;
  EXPECT_EQ(table.GetCalibData(2, &count, &g, &f), 3308);
  EXPECT_EQ(g, nullptr);
  // The missing gain stored: the table writes.
  ASSERT_EQ(table.SetCalibData(2, 120, gains.data()), 0);
  ASSERT_EQ(table.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[5].size(), 40u + 12u * 40u + 120u * 24u);
}

}  // namespace
