// The LF path gain table (block 2): a calibration stored through its slots
// against the golden block and the golden block read back (rows by
// identifier and by range), the reset's calibration levels by decade, the
// look-ups without data (the chip's realised gain, the level constant) and
// with data (the 0 dB reference, a setting no nominal entry matches, the
// response below, inside and above the frequencies, the range the chip uses
// for a setting), the refused payloads (three rows, too few settings) and
// the refused arguments of InitCalibData, SetVGACalibData and
// SetPathCalibData with the table unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/hardware/LFGain_AD8370.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/iLFPathGainCalibConstant.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/CubicHermiteInterpolation.h"

namespace {

using VYX_API::LFGain_AD8370;
using VYX_API::ReturnStatus;
using VYXOrlin_API::LFPathGainCalibConstant;
using VYXOrlin_API::LFPathGainCalSetup;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::WithWord;
using VYXOrlin_API::test::kGoldenLFPathGain;

// The golden block's data.
const std::int32_t kLFGoldenIds[] = {5, 2};
// Ascending, in hertz. The response cases further down are placed around both ends: below 1 MHz,
// between the points, and beyond 20 MHz.
const double kLFGoldenFreqs[] = {1e6, 5e6, 20e6};
// One gain per setting from -11 dB (index 0) to 0 dB (index 11), so the last entry, 0.25, is the
// one of the 0 dB reference. The array is also borrowed by the refusal cases that need more than
// three readable values.
const float kLFGoldenMeasured[] = {-10.5f, -9.75f, -8.5f, -7.75f, -6.5f, -5.75f,
                                   -4.5f,  -3.75f, -2.5f, -1.75f, -0.5f, 0.25f};
// Row 0 belongs to identifier 5 and row 1 to identifier 2, in the order of kLFGoldenIds. The
// values have exact binary forms, so the tests may compare them with EXPECT_EQ.
const float kLFGoldenRows[2][3] = {{-10.5f, -10.75f, -11.5f}, {-9.25f, -9.5f, -10.25f}};

// The gain the LF chip realises for a request (dB), as the table compares it.
float LFRealised(double db) { return static_cast<float>(LFGain_AD8370::GainOf(LFGain_AD8370::CodeFor(db))); }

// Asks the bench's hardware instead of holding a number, because the constant differs with the
// board revision. This is the answer expected of InterpolateGain whenever the table has no usable
// response.
double LFLevelConstantPathGain(OrlinCalibBench& bench) {
  VYX_API::LevelConstants c{};
  bench.Hardware()->GetLevelConstants(&c);
  return c.Values[cHWOrlin::kLFPathGain];
}

// A table of the bench holding the golden block.
struct LFGoldenTable {
  explicit LFGoldenTable(OrlinCalibBench& bench) : table(bench.Hardware(), &bench.usb) {
    table.Reset();
    EXPECT_EQ(DeserializeExact(table, kGoldenLFPathGain), 0);
  }
  LFPathGainCalibConstant table;
};

// The status starts at -1, which is neither the 0 of a success nor the 302 of a refusal, so a read
// that returns nothing meaningful cannot pass for either.
struct LFRow {
  ReturnStatus status = -1;
  std::vector<float> gains;
  std::vector<double> freqs;
};

// Runs one read of a row and takes over what it allocated: the two arrays come from the table with
// new[] and belong to the caller. They are copied into vectors and released here, so the tests
// compare values without handling ownership.
LFRow ReadLFRow(const std::function<ReturnStatus(std::int32_t*, float**, double**)>& read) {
  LFRow r;
  std::int32_t count = -1;
  float* gains = nullptr;
  double* freqs = nullptr;
  r.status = read(&count, &gains, &freqs);
  // A pointer still null after a refused read leaves its vector empty, which is what the refused
  // cases check. The delete[] calls need no such test, as deleting null does nothing.
  if (gains != nullptr) r.gains.assign(gains, gains + count);
  if (freqs != nullptr) r.freqs.assign(freqs, freqs + count);
  delete[] gains;
  delete[] freqs;
  return r;
}

TEST(OrlinLFPathGainTable, ACalibrationStoredThroughItsSlotsIsTheGoldenBlock) {
  // The golden block's nominal gains are those of an ideal chip (-11 to 0
  // dB): a bench without the LF gain chip.
  OrlinCalibBench bench;
  // Must come before InitCalibData, which fills the nominal gains: with the chip present they
  // would be its realised gains, and the bytes would have to match those instead of the ideal
  // steps.
  bench.hw.rf.lfGain = nullptr;
  LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iLFPathGainCalibConstant& face = table;
  // Fixes the shape first: 12 settings, 2 rows, 3 frequencies. The two setters that follow check
  // their counts and identifiers against it, so they cannot be called earlier.
  ASSERT_EQ(table.InitCalibData(12, 2, kLFGoldenIds, 3, kLFGoldenFreqs), 0);
  ASSERT_EQ(face.SetVGACalibData(12, kLFGoldenMeasured), 0);
  // The first argument is a range identifier and not a row index: 5 selects row 0, 2 selects row
  // 1.
  ASSERT_EQ(face.SetPathCalibData(5, 3, kLFGoldenRows[0]), 0);
  ASSERT_EQ(face.SetPathCalibData(2, 3, kLFGoldenRows[1]), 0);
  EXPECT_FALSE(face.GetEnable()) << "storing does not load the table";
  EXPECT_EQ(SerializedBytes(table), kGoldenLFPathGain);
  // Writing is the step that enables the table: the flag is still false after the last setter and
  // true once the bytes are in block 2.
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[2], kGoldenLFPathGain);
  EXPECT_TRUE(face.GetEnable());
}

TEST(OrlinLFPathGainTable, TheGoldenBlockReadsBackByIdentifierAndByRange) {
  OrlinCalibBench bench;
  LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  bench.usb.blocks[2] = kGoldenLFPathGain;
  DSPL::iLFPathGainCalibConstant& face = table;
  ASSERT_EQ(face.ReadFromDevice(), 0);
  EXPECT_TRUE(face.GetEnable());
  EXPECT_EQ(SerializedBytes(table), kGoldenLFPathGain);

  std::int32_t rows = 0;
  std::int32_t* ids = nullptr;
  // The identifiers come back in row order, not sorted, in an array the caller releases.
  ASSERT_EQ(face.GetRangeIds(&rows, &ids), 0);
  EXPECT_EQ(std::vector<std::int32_t>(ids, ids + rows), (std::vector<std::int32_t>{5, 2}));
  delete[] ids;
  const std::vector<double> freqs(kLFGoldenFreqs, kLFGoldenFreqs + 3);
  // Each case wraps one look-up behind the signature ReadLFRow expects. Cases that test a missing
  // output pass nullptr in its place and ignore the matching parameter. The row number is an index
  // into kLFGoldenRows.
  const struct {
    const char* what;
    std::function<ReturnStatus(std::int32_t*, float**, double**)> read;
    int row;  // -1: refused
  } cases[] = {
      {"identifier 5", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(5, n, g, f); }, 0},
      {"identifier 2", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(2, n, g, f); }, 1},
      {"the first range", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibDataForRange(true, n, g, f); }, 0},
      {"the second range", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibDataForRange(false, n, g, f); }, 1},
      {"identifier 0, a row's index but no identifier", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(0, n, g, f); }, -1},
      {"identifier 1", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(1, n, g, f); }, -1},
      {"identifier -1", [&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(-1, n, g, f); }, -1},
      {"no count", [&](std::int32_t*, float** g, double** f) { return face.GetPathCalibData(5, nullptr, g, f); }, -1},
      {"no gains", [&](std::int32_t* n, float**, double** f) { return face.GetPathCalibData(5, n, nullptr, f); }, -1},
      {"no frequencies", [&](std::int32_t* n, float** g, double**) { return face.GetPathCalibDataForRange(true, n, g, nullptr); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LFRow r = ReadLFRow(c.read);
    // A refusal has to report 302 and leave the gains pointer null; only then is the copied vector
    // empty.
    if (c.row < 0) {
      EXPECT_EQ(r.status, 302);
      EXPECT_TRUE(r.gains.empty()) << "nothing allocated";
      continue;
    }
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.gains, std::vector<float>(kLFGoldenRows[c.row], kLFGoldenRows[c.row] + 3));
    EXPECT_EQ(r.freqs, freqs);
  }
  std::int32_t count = 0;
  float* nominal = nullptr;
  ASSERT_EQ(table.GetVGANominal(&count, &nominal), 0);
  ASSERT_EQ(count, 12);
  // These come from the block and not from the gain chip this bench carries, hence the exact ideal
  // ends: index 0 is -11 dB, index 11 is 0 dB.
  EXPECT_EQ(nominal[0], -11.0f);
  EXPECT_EQ(nominal[11], 0.0f);
  delete[] nominal;
  EXPECT_EQ(table.GetVGANominal(nullptr, &nominal), 302);
  EXPECT_EQ(face.GetRangeIds(nullptr, &ids), 302);
}

TEST(OrlinLFPathGainTable, TheResetGivesTheCalibrationLevelsByDecade) {
  // The fixed terms of the sum cancel (10 - 12 + 2 = 0), so the start is the negated level
  // constant cut to whole dB. The two revisions have different constants and hence different
  // starts.
  const struct {
    std::uint8_t pcb;
    float start;  // 10 - 12 - the level constant + 2, truncated
  } cases[] = {{3, 10.0f}, {2, 7.0f}};
  for (const auto& c : cases) {
    // Without the cast an 8-bit value would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.pcb));
    OrlinCalibBench bench(c.pcb);
    LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
    table.Reset();
    LFPathGainCalSetup setup;
    ASSERT_EQ(table.GetCalSetup(&setup), 0);
    EXPECT_EQ(setup.IQBandwidth, 40e6);
    EXPECT_EQ(setup.CaptureLength, 32768);
    // Both ends of each group of ten are listed, since that is where an index error shows: index 9
    // is still at the start, index 10 is 10 dB lower. On revision 3 the levels run from 10 dB down
    // to 10 - 40 = -30 dB at index 45, the last one.
    const struct {
      std::int32_t index;
      float below;  // dB below the start
    } levels[] = {{0, 0}, {9, 0}, {10, 10}, {19, 10}, {20, 20}, {29, 20}, {30, 30}, {39, 30}, {40, 40}, {45, 40}};
    for (const auto& l : levels) {
      float level = 99.0f;
      ASSERT_EQ(table.GetCalLevel(l.index, &level), 0) << l.index;
      EXPECT_EQ(level, c.start - l.below) << l.index;
    }
    // A value no level takes. It must survive the refused calls, which shows that they do not
    // write to their output.
    float level = 99.0f;
    EXPECT_EQ(table.GetCalLevel(46, &level), 302);
    EXPECT_EQ(table.GetCalLevel(-1, &level), 302);
    EXPECT_EQ(table.GetCalLevel(0, nullptr), 302);
    EXPECT_EQ(level, 99.0f);
    EXPECT_EQ(table.GetCalSetup(nullptr), 302);
  }
  // The setting is the index minus 11: 0 gives -11 dB, 11 gives the 0 dB reference and 45 gives
  // the highest, 34 dB.
  EXPECT_EQ(LFPathGainCalibConstant::SettingForIndex(0), -11.0);
  EXPECT_EQ(LFPathGainCalibConstant::SettingForIndex(11), 0.0);
  EXPECT_EQ(LFPathGainCalibConstant::SettingForIndex(45), 34.0);
}

TEST(OrlinLFPathGainTable, WithoutDataTheChipsGainAndTheLevelConstantAnswer) {
  OrlinCalibBench bench;
  LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iLFPathGainCalibConstant& face = table;
  EXPECT_EQ(face.GetVGAGain_dB(10.0), LFRealised(10.0));
  EXPECT_NE(face.GetVGAGain_dB(10.0), 10.0) << "the realised gain, not the request";
  // Neither the frequency nor the setting may matter here, so the cases reach from DC to 1 GHz and
  // cover settings on both sides of the 0 dB reference.
  for (const double hz : {0.0, 1e3, 1e6, 21.9e6, 1e9}) {
    for (const double setting : {-11.0, 0.0, 20.0}) {
      EXPECT_DOUBLE_EQ(face.InterpolateGain(setting, hz), LFLevelConstantPathGain(bench)) << hz << " " << setting;
    }
  }
  // A loaded table reset again (a second load) keeps its flag but has a
  // 1 x 1 response beside its three frequencies: still the level constant.
  LFGoldenTable golden(bench);
  golden.table.Reset();
  // The flag survives Reset, so it does not prove that a response is there; the look-up has to
  // check the shape as well.
  ASSERT_TRUE(golden.table.GetEnable());
  EXPECT_DOUBLE_EQ(golden.table.InterpolateGain(0.0, 5e6), LFLevelConstantPathGain(bench));
  // Starts at the success value so that 3308 can only have been written by the refused
  // serialisation.
  ReturnStatus status = 0;
  EXPECT_TRUE(SerializedBytes(golden.table, &status).empty());
  EXPECT_EQ(status, 3308) << "three frequencies, one column";
}

TEST(OrlinLFPathGainTable, WithDataTheVGAGainIsRelativeToTheZeroDbSetting) {
  OrlinCalibBench bench;
  LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iLFPathGainCalibConstant& face = table;
  // All 46 settings, -11 to 34 dB, so that index 11 is again the 0 dB reference. The path rows are
  // not stored, as only the VGA gains are looked up here.
  ASSERT_EQ(table.InitCalibData(46, 2, kLFGoldenIds, 3, kLFGoldenFreqs), 0);
  std::vector<float> measured;
  // A common offset of -1.5 dB, which the reference removes, plus a ripple repeating every five
  // settings, which it does not always. For 17 dB (index 28) the entry is 17 + 0.09 - 1.5 = 15.59,
  // the reference is 0.03 - 1.5 = -1.47, and the answer is 17.06 dB.
  for (int i = 0; i < 46; ++i) measured.push_back(static_cast<float>(i - 11) + 0.03f * static_cast<float>(i % 5) - 1.5f);
  ASSERT_EQ(face.SetVGACalibData(46, measured.data()), 0);
  // The setters leave the table disabled, and a disabled table would answer with the chip's gain,
  // so the flag is set by hand in place of a write.
  table.SetLoaded(true);
  EXPECT_EQ(face.GetVGAGain_dB(0.0), 0.0) << "the reference itself";
  const struct {
    double setting;
    int index;  // -1: no nominal entry matches
  } cases[] = {{-11.0, 0}, {-1.0, 10}, {1.0, 12}, {10.0, 21}, {17.0, 28}, {20.0, 31}, {34.0, 45}, {0.5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // The difference is taken in float because the comparison below is exact; a double subtraction
    // could differ in the last bits. A request of 0.5 dB lies between the settings and falls back
    // to the chip's realised gain.
    const float expected = c.index >= 0 ? measured[static_cast<std::size_t>(c.index)] - measured[11] : LFRealised(c.setting);
    EXPECT_EQ(face.GetVGAGain_dB(c.setting), expected);
  }
  std::int32_t count = 0;
  float* nominal = nullptr;
  ASSERT_EQ(table.GetVGANominal(&count, &nominal), 0);
  ASSERT_EQ(count, 46);
  for (int i = 0; i < 46; ++i) EXPECT_EQ(nominal[i], LFRealised(i - 11.0)) << "the chip's gain of setting " << i - 11;
  delete[] nominal;
}

// The library's interpolation over points lo..hi of a golden row at hz.
double LFHermiteOver(int row, int lo, int hi, double hz) {
  // Both ends are included, hence the + 1: points 0 to 2 give three entries. Indices are shifted
  // by lo because the vectors start at zero.
  DSPL::VecReal64 x(hi - lo + 1), y(hi - lo + 1);
  for (int i = lo; i <= hi; ++i) {
    x[i - lo] = kLFGoldenFreqs[i];
    y[i - lo] = kLFGoldenRows[row][i];
  }
  DSPL::CubicHermiteInterpolation hermite;
  double out = 0.0;
  hermite.Interpolate(out, x, y, hz);
  return out;
}

TEST(OrlinLFPathGainTable, TheResponseOfTheChipsRangeBelowInsideAndAboveTheFrequencies) {
  OrlinCalibBench bench;
  LFGoldenTable golden(bench);
  DSPL::iLFPathGainCalibConstant& face = golden.table;
  // The chip's high gain bit chooses the row: 10 dB must lie in the low range (row 0) and 20 dB in
  // the high range (row 1). Every case below rests on this, so the test stops if it does not hold.
  ASSERT_FALSE(LFGain_AD8370::CodeFor(10.0) & LFGain_AD8370::kHighGainBit);
  ASSERT_TRUE(LFGain_AD8370::CodeFor(20.0) & LFGain_AD8370::kHighGainBit);
  // Both rows end with a fall of 0.75 dB over 15 MHz, or 0.05 dB per MHz. At 30 MHz row 0
  // therefore gives -11.5 - 0.5 = -12.0, and at 35 MHz row 1 gives -10.25 - 0.75 = -11.0. The
  // points at 1 MHz and 20 MHz check that the regions join at the stored values.
  const struct {
    const char* what;
    double setting, hz, expected;
  } cases[] = {
      // Below the first frequency: the row's first value as it stands.
      {"below, low range", 10.0, 0.5e6, -10.5},
      {"below, high range", 20.0, 0.0, -9.25},
      {"at the first frequency", 10.0, 1e6, -10.5},
      // Inside: the three points.
      {"inside", 10.0, 3e6, LFHermiteOver(0, 0, 2, 3e6)},
      {"inside, high range", 20.0, 12e6, LFHermiteOver(1, 0, 2, 12e6)},
      // Above the last: the line through the last two points.
      {"above", 10.0, 30e6, -12.0},
      {"above, high range", 20.0, 35e6, -10.25 - 0.75},
      {"at the last frequency", 20.0, 20e6, -10.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(face.InterpolateGain(c.setting, c.hz), c.expected, 1e-9);
  }
  // Guards the inside cases: at 3 MHz the line through the first two points gives -10.625, and if
  // three points gave the same, those cases could not tell which points the table uses.
  EXPECT_NE(LFHermiteOver(0, 0, 2, 3e6), LFHermiteOver(0, 0, 1, 3e6)) << "three points differ from the line";
}

TEST(OrlinLFPathGainTable, RefusedPayloadsLeaveTheTableAsItWas) {
  // Each payload is the golden block with a single word replaced, so the refusal can only come
  // from that word. Eleven settings end at index 10 and miss index 11, the 0 dB reference.
  const struct {
    const char* what;
    CalibBytes payload;
  } cases[] = {
      {"three rows", WithWord(kGoldenLFPathGain, 8, 3)},
      {"one row", WithWord(kGoldenLFPathGain, 8, 1)},
      {"version 1", WithWord(kGoldenLFPathGain, 0, 1)},
      {"eleven settings, no 0 dB reference", WithWord(kGoldenLFPathGain, 4, 11)},
      {"no settings", WithWord(kGoldenLFPathGain, 4, 0)},
      {"the identifiers beyond the end", WithWord(kGoldenLFPathGain, 24, 184)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench and table for each case, so one refused payload cannot influence the next.
    OrlinCalibBench bench;
    LFGoldenTable golden(bench);
    EXPECT_EQ(DeserializeExact(golden.table, c.payload), 3307);
    EXPECT_TRUE(golden.table.GetEnable());
    // The refusal must come before anything is taken over: the flag is still set and the bytes are
    // those of the earlier load.
    EXPECT_EQ(SerializedBytes(golden.table), kGoldenLFPathGain);
  }
  // Twelve settings suffice.
  OrlinCalibBench bench;
  // The smallest accepted count, with indices 0 to 11. The table is loaded here without a Reset
  // before it.
  LFPathGainCalibConstant table(bench.Hardware(), &bench.usb);
  EXPECT_EQ(DeserializeExact(table, kGoldenLFPathGain), 0);
}

TEST(OrlinLFPathGainTable, RefusedCalibrationArgumentsChangeNothing) {
  OrlinCalibBench bench;
  LFGoldenTable golden(bench);
  LFPathGainCalibConstant& table = golden.table;
  DSPL::iLFPathGainCalibConstant& face = table;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The bad value sits in the middle here and in badGains, so a check of the first or last element
  // alone would miss it.
  const double badFreqs[] = {1e6, nan, 20e6};
  const float badGains[] = {1.0f, std::numeric_limits<float>::infinity(), 2.0f};
  // Holds three identifiers so that the case of three rows is refused for its row count and not
  // for a short array.
  const std::int32_t threeIds[] = {5, 2, 7};
  // The case of 1 << 20 frequencies passes an array of three, so the size has to be refused before
  // the values are read. For the same reason the case of four gains passes the longer array of
  // measured gains.
  const struct {
    const char* what;
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"InitCalibData of one row", [&] { return table.InitCalibData(12, 1, kLFGoldenIds, 3, kLFGoldenFreqs); }},
      {"InitCalibData of three rows", [&] { return table.InitCalibData(12, 3, threeIds, 3, kLFGoldenFreqs); }},
      {"InitCalibData of no settings", [&] { return table.InitCalibData(0, 2, kLFGoldenIds, 3, kLFGoldenFreqs); }},
      {"InitCalibData of no frequencies", [&] { return table.InitCalibData(12, 2, kLFGoldenIds, 0, kLFGoldenFreqs); }},
      {"InitCalibData without identifiers", [&] { return table.InitCalibData(12, 2, nullptr, 3, kLFGoldenFreqs); }},
      {"InitCalibData without frequencies", [&] { return table.InitCalibData(12, 2, kLFGoldenIds, 3, nullptr); }},
      {"InitCalibData of a frequency that is no number", [&] { return table.InitCalibData(12, 2, kLFGoldenIds, 3, badFreqs); }},
      {"InitCalibData of more than a block holds", [&] { return table.InitCalibData(12, 2, kLFGoldenIds, 1 << 20, kLFGoldenFreqs); }},
      {"SetVGACalibData of another count", [&] { return face.SetVGACalibData(11, kLFGoldenMeasured); }},
      {"SetVGACalibData without gains", [&] { return face.SetVGACalibData(12, nullptr); }},
      {"SetVGACalibData of no gains", [&] { return face.SetVGACalibData(0, kLFGoldenMeasured); }},
      {"SetPathCalibData of an identifier no row has", [&] { return face.SetPathCalibData(7, 3, kLFGoldenRows[0]); }},
      {"SetPathCalibData of row 0's index", [&] { return face.SetPathCalibData(0, 3, kLFGoldenRows[0]); }},
      {"SetPathCalibData of a negative identifier", [&] { return face.SetPathCalibData(-5, 3, kLFGoldenRows[0]); }},
      {"SetPathCalibData of a negative count", [&] { return face.SetPathCalibData(5, -1, kLFGoldenRows[0]); }},
      {"SetPathCalibData of more gains than frequencies", [&] { return face.SetPathCalibData(5, 4, kLFGoldenMeasured); }},
      {"SetPathCalibData without gains", [&] { return face.SetPathCalibData(5, 3, nullptr); }},
      {"SetPathCalibData of an infinite gain", [&] { return face.SetPathCalibData(5, 3, badGains); }},
  };
  // All cases share one table, so a change left behind by any of them would show in the byte
  // comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 302);
    EXPECT_TRUE(table.GetEnable());
    EXPECT_EQ(SerializedBytes(table), kGoldenLFPathGain);
  }
  // Storing part of a row, and none of it.
  const float two[] = {-1.0f, -2.0f};
  // Fewer gains than frequencies are accepted and fill the row from its start; the third value
  // keeps its golden -10.25, as the read below shows. A count of zero is refused.
  ASSERT_EQ(face.SetPathCalibData(2, 2, two), 0);
  ASSERT_EQ(face.SetPathCalibData(2, 0, nullptr), 302) << "no values at all";
  const LFRow r = ReadLFRow([&](std::int32_t* n, float** g, double** f) { return face.GetPathCalibData(2, n, g, f); });
  EXPECT_EQ(r.gains, (std::vector<float>{-1.0f, -2.0f, -10.25f}));

  // Eleven settings have no 0 dB reference: the calibration cannot store them.
  ASSERT_EQ(table.InitCalibData(11, 2, kLFGoldenIds, 3, kLFGoldenFreqs), 0);
  EXPECT_FALSE(table.GetEnable()) << "a new calibration";
  EXPECT_EQ(face.SetVGACalibData(11, kLFGoldenMeasured), 302);
}

}  // namespace
