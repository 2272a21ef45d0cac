// The RF attenuator table (block 4) and the IF VGA table (block 3): each
// calibration stored through its operations against its golden block and
// the golden block read back; the attenuator's bilinear look-up as a table
// (0 dB at every frequency, inside the grid, 31.5 dB and frequencies beyond
// both ends extrapolated, an ideal attenuator without data or without a
// grid), a stored row unseen by the look-ups until the write, the set-ups'
// calibration levels lowered on the boards whose flag is set, the VGA's line
// between settings and beyond them, its 31-setting payload refused, and the
// refused arguments of both with the tables unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "devices/common/iRFPathIFVGACalibConstant.h"
#include "devices/common/iRFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::IFVGACalSetup;
using VYXOrlin_API::RFAttenCalSetup;
using VYXOrlin_API::RFPathIFVGACalibConstant;
using VYXOrlin_API::RFPathRFAttenCalibConstant;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::WithWord;
using VYXOrlin_API::test::kGoldenIFVGA;
using VYXOrlin_API::test::kGoldenRFAtten;

// The golden attenuator block's data: gain of setting i at frequency j =
// g0[j] - setting - 0.25 x ((i + j) mod 3), g0 = -5, -5.5, -7 dB.
const double kAttenGoldenFreqs[] = {1e8, 2e9, 6e9};
// The steps are uneven (2 dB, then 4 dB, 5 dB at the end), so a look-up that weighted by row index
// instead of by setting would miss the expected gains below.
const double kAttenGoldenSettings[] = {0, 2, 6, 10, 14, 18, 22, 26, 31};

// The index i must be 0 to 8, as nothing here checks it. Row 3 (10 dB) gives -15, -15.75 and
// -17.5. Every value is a multiple of 0.25 and so exact as a float, which is why the tests may
// compare rows with EXPECT_EQ.
std::vector<float> AttenGoldenRow(int i) {
  const double g0[] = {-5.0, -5.5, -7.0};
  std::vector<float> row;
  // The last term bends each row away from its nominal setting. Row 2 (6 dB) is -11.5, -11.5,
  // -13.25 and row 0 is -5, -5.75, -7.5, so the relative gains are -6.5, -5.75, -5.75 and not a
  // flat -6.
  for (int j = 0; j < 3; ++j) row.push_back(static_cast<float>(g0[j] - kAttenGoldenSettings[i] - 0.25 * ((i + j) % 3)));
  return row;
}

// A table already loaded with the golden block. It works on the bench's hardware and USB objects,
// so the bench has to be declared before it and outlive it.
struct AttenGoldenTable {
  explicit AttenGoldenTable(OrlinCalibBench& bench) : table(bench.Hardware(), &bench.usb) {
    table.Reset();
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed parse is reported here and the test goes on.
    EXPECT_EQ(DeserializeExact(table, kGoldenRFAtten), 0);
  }
  RFPathRFAttenCalibConstant table;
};

// ------------------------------------------------------------ RF attenuator

TEST(OrlinRFAttenTable, ACalibrationStoredRowByRowIsTheGoldenBlock) {
  OrlinCalibBench bench;
  RFPathRFAttenCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(table.InitCalibData(3, kAttenGoldenFreqs), 0);
  // The row is a temporary that dies with this statement, so the table has to take its own copy of
  // the gains during the call.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(table.SetCalibData(i, 3, AttenGoldenRow(i).data()), 0) << i;
  // Storing rows is not enough to make the attenuator table count as loaded; the write further
  // down does that.
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_EQ(SerializedBytes(table), kGoldenRFAtten) << "the settings of the set-up, the gains as stored";
  DSPL::iRFPathRFAttenCalibConstant& face = table;
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[4], kGoldenRFAtten);
  EXPECT_TRUE(table.IsLoaded());
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    std::int32_t count = 0;
    float* gains = nullptr;
    double* freqs = nullptr;
    ASSERT_EQ(table.GetCalibData(i, &count, &gains, &freqs), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<float>(gains, gains + 3), AttenGoldenRow(i));
    EXPECT_EQ(std::vector<double>(freqs, freqs + 3), std::vector<double>(kAttenGoldenFreqs, kAttenGoldenFreqs + 3));
    // GetCalibData hands over arrays that the caller owns, so both are released with delete[] in
    // each pass.
    delete[] gains;
    delete[] freqs;
  }
}

// Each stored gain is taken relative to the 0 dB row at the same frequency, which is why 0 dB
// answers 0 although the stored gains there are -5, -5.75 and -7.5.
TEST(OrlinRFAttenTable, TheLookUpIsBilinearOverTheRelativeGains) {
  OrlinCalibBench bench;
  AttenGoldenTable golden(bench);
  DSPL::iRFPathRFAttenCalibConstant& face = golden.table;
  // Relative gains (dB) by setting at 0.1, 2 and 6 GHz: 0 dB 0 0 0; 6 dB
  // -6.5 -5.75 -5.75; 10 dB -10 -10 -10; 14 dB -14.25 -14.25 -13.5; 26 dB
  // -26.25 -26.25 -25.5; 31 dB -31.5 -30.75 -30.75.
  const struct {
    const char* what;
    double atten, hz, expected;
  } cases[] = {
      {"0 dB at 0.1 GHz", 0.0, 1e8, 0.0},
      {"0 dB at 2 GHz", 0.0, 2e9, 0.0},
      {"0 dB at 6 GHz", 0.0, 6e9, 0.0},
      {"a calibrated point", 10.0, 2e9, -10.0},
      {"between settings and frequencies", 12.0, 1e9, -12.125},
      {"between the last two frequencies", 14.0, 4e9, -13.875},
      {"31.5 dB along 26..31 dB", 31.5, 1e8, -31.5 + 0.1 * (-31.5 + 26.25)},
      {"31.5 dB at 6 GHz", 31.5, 6e9, -31.275},
      {"31.5 dB above the last frequency", 31.5, 7e9, -31.29375},
      {"above the last frequency", 14.0, 7e9, -13.3125},
      {"below the first frequency", 6.0, 5e7, -6.519736842105263},
      {"below the first setting", -1.0, 2e9, 1.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Outside the grid the nearest cell's lines are continued. For 31.5 dB at 7 GHz, the 26 and 31
    // dB rows give -31.2 at 2 GHz and -31.275 at 6 GHz; a further quarter of that step gives
    // -31.29375. Likewise -1 dB follows the line from 0 to -2.25 at 2 dB, giving +1.125.
    EXPECT_NEAR(face.GetAttenGain_dB(c.atten, c.hz), c.expected, 1e-9);
  }
}

TEST(OrlinRFAttenTable, WithoutDataOrWithoutAGridTheAttenuatorIsIdeal) {
  OrlinCalibBench bench;
  RFPathRFAttenCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iRFPathRFAttenCalibConstant& face = table;
  for (const double hz : {0.0, 1e8, 3e9, 9e9}) {
    // Exact comparison is possible because the ideal answer is just the negated setting, with no
    // interpolation and no dependence on the frequency, 0 Hz included.
    EXPECT_EQ(face.GetAttenGain_dB(10.0, hz), -10.0) << hz;
    EXPECT_EQ(face.GetAttenGain_dB(0.0, hz), 0.0) << hz;
    EXPECT_EQ(face.GetAttenGain_dB(31.5, hz), -31.5) << hz;
  }
  const struct {
    const char* what;
    CalibBytes payload;
  } cases[] = {
      // One frequency (the settings' offsets as the header states them).
      {"one frequency", WithWord(kGoldenRFAtten, 8, 1)},
      {"one setting", WithWord(kGoldenRFAtten, 4, 1)},
      {"no setting", WithWord(kGoldenRFAtten, 4, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RFPathRFAttenCalibConstant parsed(bench.Hardware(), &bench.usb);
    ASSERT_EQ(DeserializeExact(parsed, c.payload), 0);
    // These payloads are accepted and set the loaded flag, so the flag alone does not tell whether
    // there is a grid to interpolate in. A line needs two points on both axes.
    ASSERT_TRUE(parsed.IsLoaded());
    // The golden data would give -12.125 here, halfway between -10 and -14.25, so -12 shows that
    // the ideal attenuator answered.
    EXPECT_EQ(parsed.GetAttenGain_dB(12.0, 2e9), -12.0);
  }
  // A loaded table reset again keeps its flag with one frequency.
  AttenGoldenTable golden(bench);
  golden.table.Reset();
  ASSERT_TRUE(golden.table.IsLoaded());
  // Again -12.125 would mean that gains from before the reset were still in use.
  EXPECT_EQ(golden.table.GetAttenGain_dB(12.0, 1e9), -12.0);
}

// One pass of this test saves to a file, hence the folder fixture instead of a plain TEST.
class OrlinRFAttenWrites : public OrlinCalibFolderTest {};

TEST_F(OrlinRFAttenWrites, AStoredRowIsUnseenByTheLookUpsUntilTheTableIsWritten) {
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "SaveToFile" : "WriteToDevice");
    // A new bench and table for each pass, so that the second does not start from the row changed
    // by the first.
    OrlinCalibBench bench;
    AttenGoldenTable golden(bench);
    RFPathRFAttenCalibConstant& table = golden.table;
    DSPL::iRFPathRFAttenCalibConstant& face = table;
    // Row 3 is the 10 dB setting. Its golden gain at 2 GHz is -15.75, which this replaces with
    // -17.
    const float row[] = {-16.0f, -17.0f, -18.0f};
    ASSERT_EQ(table.SetCalibData(3, 3, row), 0);
    EXPECT_NEAR(face.GetAttenGain_dB(10.0, 2e9), -10.0, 1e-9) << "the relative gains before the calibration";
    ASSERT_EQ(toFile ? face.SaveToFile("c:\\temp\\atten.bin") : face.WriteToDevice(), 0);
    // The 0 dB row still holds -5.75 at 2 GHz, so the new relative gain is -17 + 5.75 = -11.25.
    EXPECT_NEAR(face.GetAttenGain_dB(10.0, 2e9), -17.0 + 5.75, 1e-9) << "rebuilt by the write";
  }
}

TEST(OrlinRFAttenTable, TheSetUpsCalibrationLevelsAreLoweredOnFlaggedBoards) {
  OrlinCalibBench bench;
  RFPathRFAttenCalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  RFAttenCalSetup setup;
  ASSERT_EQ(table.GetCalSetup(&setup), 0);
  EXPECT_EQ(setup.IQBandwidth, 40e6);
  EXPECT_EQ(setup.CaptureLength, 8000);
  // One sum checks that all three switches are off, which works as long as none of them can be
  // negative.
  EXPECT_EQ(setup.InputAttenEnable + setup.PreampEnable + setup.MEAmpEnable, 0);
  // 20 dB is the highest of the VGA's 32 settings, which run from -11 to 20.
  EXPECT_EQ(setup.IFVGASetting, 20.0);
  // The levels as GetCalLevel answers them, the lowering already included. They rise with the
  // attenuation, from -31 at 0 dB to -5 at 31 dB.
  const float levels[] = {-31, -31, -31, -21, -21, -13, -13, -5, -5};
  for (std::int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(setup.AttenSetting[i], kAttenGoldenSettings[i]);
    float level = 0.0f;
    ASSERT_EQ(table.GetCalLevel(i, &level), 0);
    EXPECT_EQ(level, levels[i]);
  }
  // 99 is a marker: it must still be there after the refused calls, which shows that they leave
  // the output alone.
  float level = 99.0f;
  EXPECT_EQ(table.GetCalLevel(9, &level), 302);
  EXPECT_EQ(table.GetCalLevel(-1, &level), 302);
  EXPECT_EQ(table.GetCalLevel(0, nullptr), 302);
  EXPECT_EQ(level, 99.0f);
  EXPECT_EQ(table.GetCalSetup(nullptr), 302);
}

TEST(OrlinRFAttenTable, RefusedArgumentsChangeNothing) {
  OrlinCalibBench bench;
  AttenGoldenTable golden(bench);
  RFPathRFAttenCalibConstant& table = golden.table;
  // Four values, so that the case with one gain too many still points at readable memory and is
  // refused for its count alone.
  const float row[] = {-1.0f, -2.0f, -3.0f, -4.0f};
  // The bad value sits in the middle, so a store that checked gain by gain while copying would
  // leave the first one changed in the table.
  const float nanRow[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), -3.0f};
  const double nanFreqs[] = {1e8, std::numeric_limits<double>::quiet_NaN()};
  std::int32_t count = 0;
  float* gains = nullptr;
  double* freqs = nullptr;
  const struct {
    const char* what;
    // The lambdas capture the locals by reference and run only in the loop below, one after the
    // other on the same table.
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"SetCalibData of row -1", [&] { return table.SetCalibData(-1, 3, row); }},
      {"SetCalibData of row 9", [&] { return table.SetCalibData(9, 3, row); }},
      {"SetCalibData of no gains", [&] { return table.SetCalibData(1, 0, row); }},
      {"SetCalibData of more gains than frequencies", [&] { return table.SetCalibData(1, 4, row); }},
      {"SetCalibData without gains", [&] { return table.SetCalibData(1, 3, nullptr); }},
      {"SetCalibData of a gain that is no number", [&] { return table.SetCalibData(1, 3, nanRow); }},
      {"GetCalibData of row 9", [&] { return table.GetCalibData(9, &count, &gains, &freqs); }},
      {"GetCalibData of row -1", [&] { return table.GetCalibData(-1, &count, &gains, &freqs); }},
      {"GetCalibData without a count", [&] { return table.GetCalibData(0, nullptr, &gains, &freqs); }},
      {"GetCalibData without frequencies", [&] { return table.GetCalibData(0, &count, &gains, nullptr); }},
      {"InitCalibData of no frequencies", [&] { return table.InitCalibData(0, kAttenGoldenFreqs); }},
      {"InitCalibData without frequencies", [&] { return table.InitCalibData(3, nullptr); }},
      {"InitCalibData of a frequency that is no number", [&] { return table.InitCalibData(2, nanFreqs); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 302);
    // The pointer is shared by all the cases, so an array allocated by a refused GetCalibData
    // would show here.
    EXPECT_EQ(gains, nullptr);
    EXPECT_TRUE(table.IsLoaded());
    // Comparing the whole block catches a partial store as well, such as a frequency list replaced
    // before its NaN was found.
    EXPECT_EQ(SerializedBytes(table), kGoldenRFAtten);
  }
  // Fewer gains than frequencies store the row's first ones.
  ASSERT_EQ(table.SetCalibData(1, 2, row), 0);
  ASSERT_EQ(table.GetCalibData(1, &count, &gains, &freqs), 0);
  // The third gain is row 1's old one, -7 - 2 - 0 = -9. The range ends at count, so a count other
  // than 3 fails the comparison too.
  EXPECT_EQ(std::vector<float>(gains, gains + count), (std::vector<float>{-1.0f, -2.0f, AttenGoldenRow(1)[2]}));
  delete[] gains;
  delete[] freqs;
}

// ------------------------------------------------------------ IF VGA

TEST(OrlinIFVGATable, ACalibrationStoredAtOnceIsTheGoldenBlockAndValidAtOnce) {
  OrlinCalibBench bench;
  RFPathIFVGACalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  DSPL::iRFPathIFVGACalibConstant& face = table;
  EXPECT_EQ(face.GetGainCorrection_dB(5.0), 5.0) << "an ideal amplifier without data";
  std::vector<float> gains;
  // Multiples of 0.125, exact as floats. Index 11 is the 0 dB setting and holds 0.875, the
  // reference that the corrections are taken against.
  for (int i = 0; i < 32; ++i) gains.push_back(static_cast<float>(-11 + i) + 0.5f + 0.125f * static_cast<float>(i % 4));
  ASSERT_EQ(face.InitCalibData(32), 0);
  ASSERT_EQ(face.SetCalibData(32, gains.data()), 0);
  // Unlike the attenuator table, which needs a write first, this one takes all its gains in a
  // single call and is usable straight after it.
  EXPECT_TRUE(table.IsLoaded()) << "valid as soon as the calibration is stored";
  EXPECT_EQ(face.GetGainCorrection_dB(0.0), 0.0);
  EXPECT_EQ(SerializedBytes(table), kGoldenIFVGA);
  EXPECT_EQ(kGoldenIFVGA.size(), 272u);
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[3], kGoldenIFVGA);
  std::int32_t count = 0;
  float* back = nullptr;
  ASSERT_EQ(face.GetCalibData(&count, &back), 0);
  EXPECT_EQ(std::vector<float>(back, back + count), gains);
  delete[] back;
  // The array behind back is already released, so the pointer must not be read or freed again
  // after these two refused calls.
  EXPECT_EQ(face.GetCalibData(nullptr, &back), 302);
  EXPECT_EQ(face.GetCalibData(&count, nullptr), 302);

  // A new calibration makes the table invalid until its data are stored.
  ASSERT_EQ(face.InitCalibData(32), 0);
  EXPECT_FALSE(table.IsLoaded());
  // With the data still in use this would be 4.625 (5.5 - 0.875); 5.0 is the ideal amplifier
  // again.
  EXPECT_EQ(face.GetGainCorrection_dB(5.0), 5.0);
}

TEST(OrlinIFVGATable, TheCorrectionIsTheLineBetweenNeighbouringSettings) {
  OrlinCalibBench bench;
  RFPathIFVGACalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  // The block is placed in the bench's USB store so that the table is filled through the device
  // read and not by a direct parse.
  bench.usb.blocks[3] = kGoldenIFVGA;
  ASSERT_EQ(table.ReadFromDevice(), 0);
  EXPECT_EQ(SerializedBytes(table), kGoldenIFVGA);
  DSPL::iRFPathIFVGACalibConstant& face = table;
  // Relative gain of setting s (index i) = s - 0.375 + 0.125 x (i mod 4).
  const struct {
    double setting, expected;
  } cases[] = {
      {0.0, 0.0},          {5.0, 4.625},      {5.5, 5.1875},   {-10.5, -10.8125}, {20.0, 20.0},
      {21.0, 21.125},      {-11.5, -11.9375}, {-11.0, -11.375}, {19.5, 19.4375},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // For 5.5 dB the neighbours are 4.625 and 5.75, whose middle is 5.1875. Beyond the ends the
    // outer pair's line goes on: 18.875 and 20 at 19 and 20 dB give 21.125 at 21 dB.
    EXPECT_DOUBLE_EQ(face.GetGainCorrection_dB(c.setting), c.expected);
  }
  const struct {
    double x;
    std::int32_t index;
  } settings[] = {{-20.0, 0}, {-11.0, 0}, {-10.5, 0}, {-10.0, 1}, {0.0, 11}, {0.99, 11},
                  {19.99, 30}, {20.0, 31}, {100.0, 31}};
  // FindSetting answers the setting at or below x, not the nearest one (0.99 gives 11), and is
  // held within 0 to 31. Index 31 has no upper neighbour, so beyond 20 dB the line has to come
  // from indices 30 and 31.
  for (const auto& s : settings) EXPECT_EQ(table.FindSetting(s.x), s.index) << s.x;
}

TEST(OrlinIFVGATable, RefusedPayloadsAndArgumentsChangeNothing) {
  OrlinCalibBench bench;
  RFPathIFVGACalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  ASSERT_EQ(DeserializeExact(table, kGoldenIFVGA), 0);
  DSPL::iRFPathIFVGACalibConstant& face = table;
  // All ones, unlike the golden gains, so a call wrongly accepted would change the serialized
  // block. Only 32 values exist, so a count of 33 has to be refused before any gain is read.
  std::vector<float> gains(32, 1.0f);
  std::vector<float> nanGains(32, 1.0f);
  nanGains[7] = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<ReturnStatus()> call;
    // Refused payloads and refused arguments answer different codes, 3307 and 302, so each case
    // carries its own.
    ReturnStatus status;
  } cases[] = {
      {"31 settings", [&] { return DeserializeExact(table, WithWord(kGoldenIFVGA, 4, 31)); }, 3307},
      {"33 settings", [&] { return DeserializeExact(table, WithWord(kGoldenIFVGA, 4, 33)); }, 3307},
      {"version 1", [&] { return DeserializeExact(table, WithWord(kGoldenIFVGA, 0, 1)); }, 3307},
      {"the gains beyond the end", [&] { return DeserializeExact(table, WithWord(kGoldenIFVGA, 12, 148)); }, 3307},
      {"SetCalibData of 31 gains", [&] { return face.SetCalibData(31, gains.data()); }, 302},
      {"SetCalibData of 33 gains", [&] { return face.SetCalibData(33, gains.data()); }, 302},
      {"SetCalibData without gains", [&] { return face.SetCalibData(32, nullptr); }, 302},
      {"SetCalibData of a gain that is no number", [&] { return face.SetCalibData(32, nanGains.data()); }, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.status);
    EXPECT_TRUE(table.IsLoaded());
    // Every case starts from the golden block and must leave it whole. In the offset case, 32
    // floats from byte 148 would end at 276, past the block's 272 bytes.
    EXPECT_EQ(SerializedBytes(table), kGoldenIFVGA);
  }
  // One variable serves all four outputs, as only the returned status matters here.
  bool flag = false;
  EXPECT_EQ(face.GetTableInfo(0, &flag, &flag, &flag, &flag), 9901) << "slot 5 keeps the interface's body";
  EXPECT_EQ(face.Reserved6(), 9901);
  // False even though the table is loaded at this point.
  EXPECT_FALSE(face.IsSettingValid(0));
}

TEST(OrlinIFVGATable, TheSetUpsCalibrationLevelsAreLoweredOnFlaggedBoards) {
  OrlinCalibBench bench;
  RFPathIFVGACalibConstant table(bench.Hardware(), &bench.usb);
  table.Reset();
  IFVGACalSetup setup;
  ASSERT_EQ(table.GetCalSetup(&setup), 0);
  EXPECT_EQ(setup.IQBandwidth, 40e6);
  EXPECT_EQ(setup.CaptureLength, 8000);
  EXPECT_EQ(setup.InputAttenEnable + setup.PreampEnable + setup.MEAmpEnable, 0);
  EXPECT_EQ(setup.RFAttenSetting, 0.0);
  EXPECT_EQ(setup.FirstSetting, -11.0);
  for (std::int32_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    // The settings go up in steps of 1 dB, so index i is -11 + i and the last, 31, is 20 dB.
    EXPECT_EQ(setup.SettingValue[i], -11.0 + i);
    float level = 0.0f;
    ASSERT_EQ(table.GetCalLevel(i, &level), 0);
    // The same level for every setting, where the attenuator's levels change with the row.
    EXPECT_EQ(level, -21.0f) << "-15 dBm lowered by 6 dB";
  }
  float level = 99.0f;
  // 32 is the first index past the table; together with -1 it pins both ends of the accepted
  // range.
  EXPECT_EQ(table.GetCalLevel(32, &level), 302);
  EXPECT_EQ(table.GetCalLevel(-1, &level), 302);
  EXPECT_EQ(table.GetCalLevel(0, nullptr), 302);
  EXPECT_EQ(level, 99.0f);
  EXPECT_EQ(table.GetCalSetup(nullptr), 302);
}

}  // namespace
