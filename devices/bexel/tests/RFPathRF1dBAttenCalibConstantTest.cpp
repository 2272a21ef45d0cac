// The RF step-attenuator table: its payload byte by byte (PAON blocks written
// first, read by offsets), both look-up forms with their nominal answers,
// the range check that leaves out-of-range data unused, the engineering
// dumps, hostile payloads, and the calibration operations the calibration
// engine drives (its GetTableInfo: RFPathStepAttenTableTest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RFPathRF1dBAttenCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::RFPathRF1dBAttenCalibConstant;
using Rows32 = std::vector<std::vector<float>>;
using Rows64 = std::vector<std::vector<double>>;

// Unevenly spaced on purpose: interpolation has to weigh by frequency and not by column, so 3 GHz
// is the middle of the last segment.
const std::vector<double> kAtten1dBFreqs = {1e9, 2e9, 4e9};

// The contents of a table, [preamp] for the gain and temperature tables.
struct Atten1dBContents {
  // Row r of the tables below belongs to steps[r] and column k to freqs[k]; the defaults are the
  // four steps of the version 1 form.
  std::vector<float> steps = {0.0f, 7.0f, 8.0f, 31.0f};
  std::vector<double> freqs = kAtten1dBFreqs;
  // Index 0 is PAOFF and 1 is PAON. Gains are floats and temperatures doubles, which is why their
  // blocks differ in size in the payload.
  Rows32 raw[2];
  Rows64 temps[2];
};

// Row 0 the unattenuated gain, rows 1-3 that gain plus the step's change;
// PAON 20 dB above PAOFF with changes 1 dB larger.
Atten1dBContents MakeAtten1dBContents() {
  Atten1dBContents c;
  const float row0[3] = {-2.0f, -3.0f, -5.0f};
  const float change[4][3] = {{0, 0, 0}, {-7.0f, -7.5f, -8.0f}, {-8.0f, -8.5f, -9.0f}, {-31.0f, -32.0f, -34.0f}};
  for (int p = 0; p < 2; ++p) {
    c.raw[p].assign(4, std::vector<float>(3));
    c.temps[p].assign(4, std::vector<double>(3));
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 3; ++k) {
        // For example PAON, row 1, first column: -2 + 20 - 7 - 1 = 10. The extra 1 dB makes the
        // PAON changes differ from the PAOFF ones, so reading the wrong block shows even after row
        // 0 is subtracted.
        c.raw[p][r][k] = row0[k] + 20.0f * p + change[r][k] - (r > 0 ? 1.0f * p : 0.0f);
        // The quarter degree marks the PAON block. The terms are exact in binary, so the values
        // can be compared for equality after a round trip.
        c.temps[p][r][k] = 30.0 + r + 0.5 * k + 0.25 * p;
      }
  }
  return c;
}

// The per-bit form of a version 0 file: row 0 all sections out, rows 1-5 the
// 1, 2, 4, 8 and 16 dB sections alone.
Atten1dBContents MakeBitContents() {
  Atten1dBContents c;
  c.steps = {0.0f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
  const float row0[3] = {-2.0f, -3.0f, -5.0f};
  // The 4 dB row is off its nominal value at the first frequency and the 8 dB row at the second,
  // so a sum shows which rows and which columns went into it.
  const float change[6][3] = {{0, 0, 0},          {-1.0f, -1.0f, -1.0f},  {-2.0f, -2.0f, -2.0f},
                              {-4.25f, -4.0f, -4.0f}, {-8.0f, -8.5f, -8.0f}, {-16.0f, -16.0f, -16.0f}};
  for (int p = 0; p < 2; ++p) {
    c.raw[p].assign(6, std::vector<float>(3));
    c.temps[p].assign(6, std::vector<double>(3, 25.0));
    for (int r = 0; r < 6; ++r)
      for (int k = 0; k < 3; ++k) c.raw[p][r][k] = row0[k] + 20.0f * p + change[r][k];
  }
  return c;
}

// The payload as the table writes it: header, steps, frequencies, then PAON
// before PAOFF.  paonFirst false swaps the blocks (and their offsets), which
// a reader must follow.
Bytes MakeAtten1dBPayload(const Atten1dBContents& c, std::int32_t version, bool paonFirst = true) {
  const std::int32_t n = static_cast<std::int32_t>(c.steps.size()), m = static_cast<std::int32_t>(c.freqs.size());
  // Nine 32-bit integers make the 36 header bytes, followed by 4-byte steps and 8-byte
  // frequencies. Four steps and three frequencies put the data at 36 + 16 + 24 = 76.
  const std::int32_t data = 36 + 4 * n + 8 * m;
  const int first = paonFirst ? 1 : 0, second = 1 - first;
  std::int32_t rawAt[2], tempAt[2];
  // The two gain blocks come first at 4 * n * m bytes each, then the two temperature blocks at 8 *
  // n * m. For 4 by 3 they start 0, 48, 96 and 192 bytes after data.
  rawAt[first] = data;
  rawAt[second] = data + 4 * n * m;
  tempAt[first] = data + 8 * n * m;
  tempAt[second] = data + 16 * n * m;
  PayloadBuilder b;
  // The header names the PAOFF offset before the PAON one in both layouts; a swap changes the
  // offset values and not their places.
  b.I32(version).I32(n).I32(m).I32(36).I32(36 + 4 * n).I32(rawAt[0]).I32(rawAt[1]).I32(tempAt[0]).I32(tempAt[1]);
  for (float s : c.steps) b.F32(s);
  for (double f : c.freqs) b.F64(f);
  // Must run in the order from which the offsets were worked out, here and in the temperature
  // loop; otherwise the header would point at the other mode's block.
  for (int p : {first, second})
    for (const auto& row : c.raw[p])
      for (float v : row) b.F32(v);
  for (int p : {first, second})
    for (const auto& row : c.temps[p])
      for (double v : row) b.F64(v);
  return b.bytes;
}

// SetUp gives each test a freshly constructed table. Calibrate fills a table as a calibration run
// would, and ExpectContents compares steps, frequencies and both modes' tables with the source
// contents.
class RFPathRF1dBAttenCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<RFPathRF1dBAttenCalibConstant>(manager, hw);
  }
  // Fills the table through the calibration operations, PAOFF then PAON.
  void Calibrate(RFPathRF1dBAttenCalibConstant& t, const Atten1dBContents& c) {
    for (bool p : {false, true}) {
      // Starting a mode also selects it for the SetCalibData calls that follow. The second start
      // must keep the PAOFF data, and it leaves the table in PAON mode.
      ASSERT_EQ(t.InitCalibData(p, static_cast<int>(c.freqs.size()), c.freqs.data()), 0);
      for (std::uint32_t r = 0; r < 4; ++r)
        ASSERT_EQ(t.SetCalibData(r, 3, c.raw[p][r].data(), c.temps[p][r].data()), 0);
    }
  }
  // Also checks the derived tables, so it suits a table after serialising or loading, when these
  // have been built.
  static void ExpectContents(const RFPathRF1dBAttenCalibConstant& t, const Atten1dBContents& c) {
    ASSERT_EQ(t.GetSteps().GetSize(), static_cast<int>(c.steps.size()));
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(t.GetSteps()[static_cast<int>(i)], c.steps[i]);
    ASSERT_EQ(t.GetFrequencies().GetSize(), static_cast<int>(c.freqs.size()));
    for (std::size_t k = 0; k < c.freqs.size(); ++k) EXPECT_EQ(t.GetFrequencies()[static_cast<int>(k)], c.freqs[k]);
    for (bool p : {false, true}) {
      const auto& g = t.GetRawGainTable(p);
      const auto& d = t.GetDerivedGainTable(p);
      const auto& tm = t.GetTempTable(p);
      ASSERT_EQ(g.GetRows(), static_cast<int>(c.raw[p].size()));
      ASSERT_EQ(g.GetCols(), static_cast<int>(c.freqs.size()));
      ASSERT_EQ(d.GetRows(), g.GetRows());
      ASSERT_EQ(d.GetCols(), g.GetCols());
      for (int r = 0; r < g.GetRows(); ++r)
        for (int k = 0; k < g.GetCols(); ++k) {
          EXPECT_EQ(g[r][k], c.raw[p][r][k]) << p << r << k;
          EXPECT_EQ(tm[r][k], c.temps[p][r][k]) << p << r << k;
          // Row 0 of the derived table keeps the absolute gain and the other rows hold the change
          // from it. With the contents above, PAOFF row 1 at 1 GHz is -9 - (-2) = -7.
          EXPECT_EQ(d[r][k], r == 0 ? c.raw[p][0][k] : c.raw[p][r][k] - c.raw[p][0][k]) << p << r << k;
        }
    }
  }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<RFPathRF1dBAttenCalibConstant> table;
};

TEST_F(RFPathRF1dBAttenCalibConstantTest, ConstructionStateAndInterfaceSlots) {
  RFPathRF1dBAttenCalibConstant& t = *table;
  EXPECT_STREQ(t.GetDescription(), "RF signal path RF 1dB attenuator calibration constants");
  EXPECT_STREQ(t.GetFileName(), "qz_rfspRF1dBAttenCC.bin");
  EXPECT_EQ(t.GetExpectedVersion(), 1);
  EXPECT_FALSE(t.GetPreampMode());
  // Before any data there is a single frequency column, but the four step rows already exist.
  EXPECT_EQ(t.GetFrequencies().GetSize(), 1);
  EXPECT_EQ(t.GetSteps().GetSize(), 4);
  for (bool p : {false, true}) {
    EXPECT_EQ(t.GetRawGainTable(p).GetRows(), 4);
    EXPECT_EQ(t.GetRawGainTable(p).GetCols(), 1);
    EXPECT_EQ(t.GetTempTable(p).GetRows(), 4);
  }
  RFPathRF1dBAttenCalibConstant::HWSettings s{};
  EXPECT_EQ(t.GetHWSettings(&s), &s);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.SampleCount, 8000);
  EXPECT_EQ(s.IFVGAGain, 12.0);
  EXPECT_EQ(s.IFAttenuation, 17.0);
  EXPECT_EQ(s.Preamp, 0);
  const double nominal[4] = {0, 7, 8, 31};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.NominalRFAttenuation[i], nominal[i]);

  DSPL::iRFPathRF1dBAttenCalibConstant& i = t;
  CalibConstantBase& base = t;
  EXPECT_FALSE(i.GetEnable());
  // Set through the base class and read through the interface: both must work on the same flag.
  base.SetEnable(true);
  EXPECT_TRUE(i.GetEnable());
  EXPECT_EQ(i.Reserved8(), 9901);
  // The two file operations answer 9901 here, as the reserved slot does; the device and debug
  // copies are the ways to store this table.
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  // Indices run from 0 to 3, one for each step, and a negative index is refused rather than
  // wrapped.
  for (int k : {-1, 4}) EXPECT_FALSE(i.IsIndexValid(k));
  for (int k : {0, 3}) EXPECT_TRUE(i.IsIndexValid(k));
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, GoldenPayloadReadsBackEqual) {
  const Atten1dBContents c = MakeAtten1dBContents();
  Calibrate(*table, c);
  EXPECT_FALSE(table->GetEnable());  // disabled until serialised
  // Starts at a value other than 0, so the check below proves that the helper reported success.
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(table->GetEnable());
  // Header, four steps and three frequencies, then twelve cells of 24 bytes: a 4-byte gain and an
  // 8-byte temperature for each of the two modes. The sum is 364.
  ASSERT_EQ(written.size(), 36u + 16 + 24 + 24 * 12);
  EXPECT_EQ(written, MakeAtten1dBPayload(c, 1));
  ExpectContents(*table, c);  // the derived tables were rebuilt for the write

  RFPathRF1dBAttenCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), 1);
  ExpectContents(back, c);

  // The reader goes by the offsets, not by the order of the blocks.
  RFPathRF1dBAttenCalibConstant swapped(manager, hw);
  // The same contents with PAOFF written first. A reader that assumed the block order would
  // exchange the two modes here.
  ASSERT_EQ(ParseExact(swapped, MakeAtten1dBPayload(c, 1, false)), 0);
  ExpectContents(swapped, c);
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, FlashAndEngineeringCopiesRoundTrip) {
  const Atten1dBContents c = MakeAtten1dBContents();
  Calibrate(*table, c);
  DSPL::iRFPathRF1dBAttenCalibConstant& i = *table;
  ASSERT_EQ(i.WriteToDevice(), 0);
  // A new table on the same manager, so what it holds afterwards can come only from the copy that
  // was written.
  RFPathRF1dBAttenCalibConstant fromFlash(manager, hw);
  DSPL::iRFPathRF1dBAttenCalibConstant& j = fromFlash;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(j.GetEnable());
  ExpectContents(fromFlash, c);

  ASSERT_EQ(table->SaveDebugFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / "qz_rfspRF1dBAttenCC.bin"));
  // Again a new table, this time filled from the debug file and not from the device copy.
  RFPathRF1dBAttenCalibConstant fromCopy(manager, hw);
  ASSERT_EQ(fromCopy.LoadDebugFile(), 0);
  ExpectContents(fromCopy, c);
}

// Step form (version 1): steps 0, 7, 8, 31; row 0 -2, -3, -5 dB at 1, 2, 4 GHz;
// changes of rows 1-3: (-7, -7.5, -8), (-8, -8.5, -9), (-31, -32, -34).
TEST_F(RFPathRF1dBAttenCalibConstantTest, StepFormLookUps) {
  ASSERT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeAtten1dBContents(), 1)), 0);
  // Without the module the answer is row 0 plus the interpolated change, with it the change alone.
  // For 7.5 dB at 3 GHz row 0 gives -4 and rows 1 and 2 give -7.75 and -8.75, so -4 - 8.25 =
  // -12.25. Frequencies outside the list are extrapolated: 8 dB at 0.5 GHz is -1.5 - 7.75 = -9.25.
  const struct {
    const char* what;
    bool mfc, preamp;
    double atten, freq, expected;
  } cases[] = {
      {"0 dB between the first two frequencies", false, false, 0.0, 1.5e9, -2.5},
      {"5 dB at an inner point: 5/7 from row 0 to row 1", false, false, 5.0, 2e9, -3.0 - 7.5 * 5.0 / 7.0},
      {"negative attenuation by its magnitude", false, false, -5.0, 2e9, -3.0 - 7.5 * 5.0 / 7.0},
      {"40 dB extrapolates along rows 2 and 3", false, false, 40.0, 4e9, -14.0 - 25.0 * 32.0 / 23.0},
      {"8 dB below the first frequency", false, false, 8.0, 0.5e9, -9.25},
      {"31 dB above the last frequency", false, false, 31.0, 5e9, -41.0},
      {"7.5 dB between rows 1 and 2 at 3 GHz", false, false, 7.5, 3e9, -12.25},
      {"preamp on reads the PAON tables", false, true, 7.0, 1e9, 18.0 - 8.0},
      {"with the module: 0 dB is no change", true, false, 0.0, 1.5e9, 0.0},
      {"with the module: 5 dB is 5/7 of row 1's change", true, false, 5.0, 2e9, -7.5 * 5.0 / 7.0},
      {"with the module: 40 dB along the changes of rows 2 and 3", true, false, 40.0, 4e9,
       -9.0 - 25.0 * 32.0 / 23.0},
  };
  for (const auto& k : cases) {
    // Changed between look-ups on one loaded table, so the presence of the module has to be asked
    // at each look-up and not kept from the load.
    rf.mfcPresent = k.mfc;
    EXPECT_NEAR(table->Gain_dB(k.preamp, k.atten, k.freq), k.expected, 1e-9) << k.what;
  }
}

// Per-bit form (version 0): rows 1-5 the 1, 2, 4, 8, 16 dB sections; at 1 and
// 2 GHz the changes of rows 1, 3 and 4 are (-1, -1), (-4.25, -4), (-8, -8.5).
TEST_F(RFPathRF1dBAttenCalibConstantTest, BitSumFormOfVersion0Files) {
  ASSERT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeBitContents(), 0)), 0);
  EXPECT_EQ(table->GetVersionRead(), 0);
  // The attenuation is rounded to whole dB and split into sections: 13 = 8 + 4 + 1 adds rows 4, 3
  // and 1 to row 0. That gives -15.25 at 1 GHz and -16.5 at 2 GHz, so -15.875 halfway. 12.4
  // becomes 12 and drops row 1.
  const struct {
    double atten, expected;
  } cases[] = {
      {13.0, 0.5 * (-2 - 1 - 4.25 - 8) + 0.5 * (-3 - 1 - 4 - 8.5)},  // rows 1, 3, 4
      {-13.0, 0.5 * (-2 - 1 - 4.25 - 8) + 0.5 * (-3 - 1 - 4 - 8.5)},
      {12.5, 0.5 * (-2 - 1 - 4.25 - 8) + 0.5 * (-3 - 1 - 4 - 8.5)},  // halves away from zero
      {12.4, 0.5 * (-2 - 4.25 - 8) + 0.5 * (-3 - 4 - 8.5)},          // rows 3, 4
      {0.0, -2.5},
  };
  for (const auto& k : cases)
    for (bool mfc : {false, true}) {
      rf.mfcPresent = mfc;  // the per-bit form knows no module form
      EXPECT_NEAR(table->Gain_dB(false, k.atten, 1.5e9), k.expected, 1e-9) << k.atten;
    }
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, NominalAnswersWhileNotValid) {
  // The nominal answer is the negated magnitude of the attenuation. Neither the frequency, not
  // even 0, nor the preamp changes it.
  for (double f : {0.0, 1e9, 40e9}) {
    EXPECT_EQ(table->Gain_dB(false, 12.0, f), -12.0);
    EXPECT_EQ(table->Gain_dB(true, -12.0, f), -12.0);
  }
  // A calibration in progress disables the loaded table again.
  ASSERT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeAtten1dBContents(), 1)), 0);
  // Starting a calibration must switch the table off: the loaded data would answer about -15.6
  // here, so -12 shows that the nominal form is in use.
  ASSERT_EQ(table->InitCalibData(false, 3, kAtten1dBFreqs.data()), 0);
  EXPECT_EQ(table->Gain_dB(false, 12.0, 2e9), -12.0);
}

// A table calibrated in this session is in the step form, whatever file it
// was loaded from before: the per-bit look-up would read rows 4 and 5 of a
// four-row table.
TEST_F(RFPathRF1dBAttenCalibConstantTest, CalibratedTableUsesTheStepForm) {
  // Leaves a six-row table of the per-bit form behind, the state from which the calibration has to
  // switch over.
  ASSERT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeBitContents(), 0)), 0);
  const Atten1dBContents c = MakeAtten1dBContents();
  Calibrate(*table, c);
  // Serialising also enables the table, which the look-up below depends on. The 364 bytes show
  // that it is back to four rows.
  ASSERT_EQ(SerializedPayload(*table).size(), 364u);
  EXPECT_NEAR(table->Gain_dB(false, 5.0, 2e9), -3.0 - 7.5 * 5.0 / 7.0, 1e-9);

  RFPathRF1dBAttenCalibConstant fresh(manager, hw);
  Calibrate(fresh, c);
  ASSERT_EQ(SerializedPayload(fresh).size(), 364u);
  // A per-bit file reports 0 as well, so the look-up form cannot be chosen from this number alone.
  EXPECT_EQ(fresh.GetVersionRead(), 0);  // nothing was parsed
  EXPECT_NEAR(fresh.Gain_dB(false, 40.0, 4e9), -14.0 - 25.0 * 32.0 / 23.0, 1e-9);
}

// Deliberately not as the load once behaved: out-of-range gains used to leave
// the table enabled after answering 3309; now such data are not used unless
// OPT_ALLOW_INVALID_CAL_DATA is set, as with the 10 dB and 20 dB tables.
TEST_F(RFPathRF1dBAttenCalibConstantTest, OutOfRangeGainsAnswer3309AndStayUnused) {
  Atten1dBContents c = MakeAtten1dBContents();
  // PAON, row 2, column 1, which the log must name as the 8 dB step at 2000 MHz.
  c.raw[1][2][1] = 150.0f;
  c.raw[0][0][0] = -100.5f;
  c.temps[0][0][0] = 500.0;  // temperatures are not range-checked
  const Bytes b = MakeAtten1dBPayload(c, 1);
  // Enabled beforehand, so that the check after the load proves that the refusal switched it off.
  table->SetEnable(true);
  EXPECT_EQ(ParseExact(*table, b), 3309);
  EXPECT_FALSE(table->GetEnable());
  // The loaded data would have given -3 - 7.5 = -10.5.
  EXPECT_EQ(table->Gain_dB(false, 7.0, 2e9), -7.0);  // the nominal answer
  const std::string log = Log();
  EXPECT_NE(log.find("Unexpected _ccPathGainPAON data at 2000 MHz, atten=8, col=1, row=2, value=150.000"),
            std::string::npos);
  EXPECT_NE(log.find("Unexpected _ccPathGainPAOFF data at 1000 MHz, atten=0, col=0, row=0, value=-100.500"),
            std::string::npos);
  // Values within the range are logged too. This one is PAOFF row 3 at 4 GHz, -5 - 34 = -39.
  EXPECT_NE(log.find("qz__rf_Atten1dBPAOFF data 4000 MHz, atten=31, col=2, row=3, value=-39.000"),
            std::string::npos);
  EXPECT_NE(log.find("qz_rf_Atten1dBPAON data 1000 MHz, atten=7, col=0, row=1, value=10.000"), std::string::npos);
  // Two errors for the two altered gains; the temperature of 500 is not counted.
  EXPECT_NE(log.find("Exiting RF 1dB calibration data load, 2 errors"), std::string::npos);

  GLOGGER().setCurrentOptionMask(OPT_ALLOW_INVALID_CAL_DATA);
  // The same bytes as before: with the option set the load answers 0, enables the table and keeps
  // the odd gains as they are.
  EXPECT_EQ(ParseExact(*table, b), 0);
  EXPECT_TRUE(table->GetEnable());
  ExpectContents(*table, c);
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, EngineeringDumpsOfTheLoad) {
  GLOGGER().setCurrentOptionMask(OPT_DUMP_CAL_DATA);
  ASSERT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeAtten1dBContents(), 1)), 0);
  // Six dumps: raw gains, temperatures and derived gains, each for both modes.
  for (const char* name : {"qz__rf_Atten1dBPAOFF.csv", "qz_rf_Atten1dBPAON.csv", "qz__ccTempDataPAON.csv",
                           "qz__ccTempDataPAOFF.csv", "qz__ccGainPAOFF.csv", "qz__ccGainPAON.csv"})
    EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / name)) << name;
  std::ifstream in(root / "_pelterra" / "qz__ccGainPAOFF.csv");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // The dump is turned round against the table: steps run across and frequencies down. The empty
  // first cell stands above the frequency column.
  EXPECT_EQ(first, ",0, 7, 8, 31, ");
  // The derived table at 1 GHz: the absolute gain -2 of row 0, then the changes of the three
  // steps.
  EXPECT_EQ(second, "1e+09, -2, -7, -8, -31, ");

  // A dump that cannot be written ends the load with 3307.
  std::filesystem::remove_all(root / "_pelterra");
  EXPECT_EQ(ParseExact(*table, MakeAtten1dBPayload(MakeAtten1dBContents(), 1)), 3307);
  // The first load had enabled the table, so a load that fails as late as its dumps must switch it
  // off again.
  EXPECT_FALSE(table->GetEnable());
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const Atten1dBContents c = MakeAtten1dBContents();
  const Bytes good = MakeAtten1dBPayload(c, 1);
  // Takes its source as an argument, so that patches can be nested, as the case with two huge
  // counts does.
  auto with = [&](std::size_t at, std::int32_t v, const Bytes& from) {
    Bytes b = from;
    SetI32(b, at, v);
    return b;
  };
  // Offsets and sizes agree in this file and the next. They are refused because a single frequency
  // or a single step leaves no segment to interpolate in.
  Atten1dBContents oneFreq = c;
  oneFreq.freqs.resize(1);
  for (int p = 0; p < 2; ++p) {
    for (auto& row : oneFreq.raw[p]) row.resize(1);
    for (auto& row : oneFreq.temps[p]) row.resize(1);
  }
  Atten1dBContents oneStep = c;
  oneStep.steps.resize(1);
  for (int p = 0; p < 2; ++p) {
    oneStep.raw[p].resize(1);
    oneStep.temps[p].resize(1);
  }
  // The per-bit form needs row 5 for its 16 dB section, so a version 0 file of five rows must be
  // refused although it is complete in itself.
  Atten1dBContents fiveBits = MakeBitContents();
  fiveBits.steps.resize(5);
  for (int p = 0; p < 2; ++p) {
    fiveBits.raw[p].resize(5);
    fiveBits.temps[p].resize(5);
  }
  // Header bytes 4 and 8 hold the counts, 12 and 16 the offsets of steps and frequencies, 20 and
  // 24 those of the gains, 28 and 32 those of the temperatures. With both counts at 0x40000000,
  // four bytes per step already make 2^32, which wraps to 0 in 32 bits; sizes must be worked out
  // wider or the counts bounded first.
  const std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"three bytes", Bytes(good.begin(), good.begin() + 3)},
      {"version 2", with(0, 2, good)},
      {"header cut short", Bytes(good.begin(), good.begin() + 30)},
      {"last byte missing", Bytes(good.begin(), good.end() - 1)},
      {"no steps", with(4, 0, good)},
      {"negative step count", with(4, -4, good)},
      {"no frequencies", with(8, 0, good)},
      {"negative frequency count", with(8, -3, good)},
      {"counts whose product overflows", with(8, 0x40000000, with(4, 0x40000000, good))},
      {"one frequency", MakeAtten1dBPayload(oneFreq, 1)},
      {"one step", MakeAtten1dBPayload(oneStep, 1)},
      {"version 0 of five rows", MakeAtten1dBPayload(fiveBits, 0)},
      {"steps beyond the end", with(12, static_cast<std::int32_t>(good.size()) - 8, good)},
      {"frequencies before the start", with(16, -8, good)},
      {"raw PAOFF beyond the end", with(20, static_cast<std::int32_t>(good.size()), good)},
      {"raw PAON past the end", with(24, 0x7FFFFFF0, good)},
      {"temperature PAOFF overlapping the end", with(28, static_cast<std::int32_t>(good.size()) - 40, good)},
      {"temperature PAON negative", with(32, -1, good)},
  };
  ExpectRefused(*table, cases);
  // A refused payload leaves the table's data as they were.
  EXPECT_EQ(table->GetFrequencies().GetSize(), 1);
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, CalibrationStartAndSettingValues) {
  ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, -1.5f), 0);
  // Has to be set before InitCalibData, which records it as the start temperature.
  manager.deviceTemperature = 41.5;
  table->SetEnable(true);
  ASSERT_EQ(table->InitCalibData(true, 3, kAtten1dBFreqs.data()), 0);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_EQ(table->GetStartTemp(), 41.5);
  EXPECT_TRUE(table->GetPreampMode());
  EXPECT_EQ(table->GetFrequencies().GetSize(), 3);
  // Starting PAON sizes the tables of both modes, so the two always share one frequency list.
  for (bool p : {false, true}) {
    EXPECT_EQ(table->GetRawGainTable(p).GetRows(), 4);
    EXPECT_EQ(table->GetRawGainTable(p).GetCols(), 3);
    EXPECT_EQ(table->GetTempTable(p).GetCols(), 3);
  }
  RFPathRF1dBAttenCalibConstant::HWSettings s{};
  table->GetHWSettings(&s);
  EXPECT_EQ(s.Preamp, 1);
  const float nominal[4] = {0, 7, 8, 31};
  for (int i = 0; i < 4; ++i) {
    // SettingValues is the registered level plus the nominal step, without the preamp's share:
    // -1.5 + 31 = 29.5 at the last index, even in PAON mode.
    EXPECT_EQ(s.SettingValues[i], -1.5 + nominal[i]);
    float v = 0;
    ASSERT_EQ(table->GetSettingValue(i, &v), 0);
    // GetSettingValue does take the preamp into account, so the last index gives 29.5 - 30 = -0.5.
    EXPECT_EQ(v, -1.5f + nominal[i] - 30.0f) << "30 dB less with the preamp on";
  }
  ASSERT_EQ(table->InitCalibData(false, 3, kAtten1dBFreqs.data()), 0);
  float v = 0;
  ASSERT_EQ(table->GetSettingValue(3, &v), 0);
  // With the preamp off the 30 dB are not taken away, and the value equals the one in
  // SettingValues.
  EXPECT_EQ(v, 29.5f);
  EXPECT_EQ(table->GetSettingValue(4, &v), 302);
  EXPECT_EQ(table->GetSettingValue(0, nullptr), 302);

  // Fewer than two frequencies or no list: refused, nothing changed.
  EXPECT_EQ(table->InitCalibData(true, 1, kAtten1dBFreqs.data()), 302);
  EXPECT_EQ(table->InitCalibData(true, 3, nullptr), 302);
  // The refused calls asked for the preamp on, so arguments have to be checked before the mode is
  // changed.
  EXPECT_FALSE(table->GetPreampMode());
}

TEST_F(RFPathRF1dBAttenCalibConstantTest, CalibDataStoreAndFetchByPreampMode) {
  const Atten1dBContents c = MakeAtten1dBContents();
  Calibrate(*table, c);
  // Resizing to the same shape kept the PAOFF data.
  for (bool p : {false, true}) {
    std::int32_t n = 0;
    float* g = nullptr;
    double *f = nullptr, *t = nullptr;
    // Row 2 of either mode can be fetched whichever mode is selected. The gains, frequencies and
    // temperatures come back as three arrays, each to be released by the caller with delete[].
    ASSERT_EQ(table->GetCalibDataForMode(2, p, &n, &g, &f, &t), 0);
    ASSERT_EQ(n, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g[k], c.raw[p][2][k]);
      EXPECT_EQ(f[k], kAtten1dBFreqs[k]);
      EXPECT_EQ(t[k], c.temps[p][2][k]);
    }
    delete[] g;
    delete[] f;
    delete[] t;
  }
  EXPECT_TRUE(table->GetPreampMode()) << "GetCalibDataForMode restores the mode";

  // Row 0 of the PAON table holds 18, 17 and 15, so a refused call that still stored something
  // would show in the check of its first cell.
  const float gains[3] = {1, 2, 3};
  const double temps[3] = {4, 5, 6};
  std::int32_t n = 0;
  float* g = nullptr;
  double *f = nullptr, *t = nullptr;
  // The calls run while this array is being initialised, so all eight are done before the first
  // answer is checked.
  const struct {
    const char* what;
    ReturnStatus rc;
  } bad[] = {
      {"index 4", table->SetCalibData(4, 3, gains, temps)},
      {"count 0", table->SetCalibData(0, 0, gains, temps)},
      {"count beyond the frequencies", table->SetCalibData(0, 4, gains, temps)},
      {"no gains", table->SetCalibData(0, 3, nullptr, temps)},
      {"no temperatures", table->SetCalibData(0, 3, gains, nullptr)},
      {"fetch index 4", table->GetCalibData(4, &n, &g, &f, &t)},
      {"fetch without count", table->GetCalibData(0, nullptr, &g, &f, &t)},
      {"fetch without gains", table->GetCalibData(0, &n, nullptr, &f, &t)},
  };
  for (const auto& k : bad) EXPECT_EQ(k.rc, 302) << k.what;
  EXPECT_EQ(table->GetRawGainTable(true)[0][0], c.raw[1][0][0]) << "nothing changed";

  // A count below the number of frequencies is allowed and fills the first columns. The third
  // keeps its calibrated -5 + 20 - 34 - 1 = -20.
  ASSERT_EQ(table->SetCalibData(3, 2, gains, temps), 0);
  EXPECT_EQ(table->GetRawGainTable(true)[3][1], 2.0f);
  EXPECT_EQ(table->GetRawGainTable(true)[3][2], c.raw[1][3][2]) << "only count values";
  // Nothing was serialised in this test, so storing the data must have been enough to build the
  // header.
  EXPECT_NE(std::string(table->GetHeaderLine(2)).find("Stop Temp: "), std::string::npos) << "the header was built";
}

}  // namespace
}  // namespace VYX_API::test
