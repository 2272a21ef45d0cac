// The LMX2594 driver's register image and field table, and the choice of
// phase-detector frequency, fraction and sigma-delta order for a tuning
// request, worked out from the tables and the driver state alone.

#include "api/hardware/LO_LMX2594.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

using Entry = LO_LMX2594::PfdTableEntry;
using PfdTable = LO_LMX2594::PfdTable;

// Opens the decision steps that a tuning request runs.
class TestLMX2594 : public LO_LMX2594 {
 public:
  using LO_LMX2594::LO_LMX2594;
  using LO_LMX2594::FindPfd;
  using LO_LMX2594::SelectIntegerModePfd;
  using LO_LMX2594::SelectRatedPfd;
  using LO_LMX2594::SetTuningTarget;

  // Stands in for a retune that names an identifier. A negative value means no request, and an
  // identifier found in neither table is dropped by the next search.
  void Request(std::int32_t id) { m_requestedId = id; }
  // The tables are taken by value and moved into the driver, so a test can reuse its own copies.
  // They have no effect until OPT_USE_LO_OVERRIDES is set.
  void SetOverrideTables(PfdTable integer, PfdTable fractional) {
    m_overrideIntegerTable = std::move(integer);
    m_overrideFractionalTable = std::move(fractional);
  }
  // The target has to be set first, because the search reads the LO, the VCO frequency and the
  // centre from the driver. The result points into the active table, or is null when no entry
  // fits, and is valid as long as that table is not replaced.
  const Entry* Tune(double loHz, double centerHz) {
    SetTuningTarget(loHz, centerHz);
    return FindPfd();
  }
};

// The search continues one character after each hit, so overlapping hits count as well. The
// settings test uses this to show that a message appears once and that no second one came with it.
int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LMX2594Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    StartLog(LOG_LMX_DETAIL | LOG_LO_DETAIL | LOG_ERROR);
  }
  // The option mask is global, and several tests switch the overrides or the power-down on without
  // switching them off again.
  void TearDown() override {
    GLOGGER().setCurrentOptionMask(0);
    GLOGGER().setDefaultLogMask();
  }

  // Returns the entry itself and not a copy, since the tests compare its address with the result
  // of a search. Equal addresses prove that the entry came from the built-in table and not from an
  // override with the same numbers. An unknown identifier throws.
  const Entry& BuiltIn(std::int32_t id) { return LO_LMX2594::BuiltInIntegerTable().at(id); }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

// Compares all 110 words, listed from R0 with ten to a row, so the entry at row 3, column 6 is R36
// = 0x004C, the N of 76. Later tests count on these words as the starting state.
TEST_F(LMX2594Test, DefaultImageIsThePowerOnRegisterSet) {
  const std::uint16_t expected[110] = {
      0x211C, 0x080B, 0x0500, 0x0642, 0x0A43, 0x00C8, 0xC802, 0x40B2, 0x2000, 0x0604,
      0x10D8, 0x0018, 0x5007, 0x4000, 0x1A50, 0x064F, 0x0080, 0x00FA, 0x0064, 0x27B7,
      0xE04C, 0x0401, 0x0001, 0x007C, 0x071A, 0x0624, 0x0DB0, 0x0002, 0x0488, 0x2108,
      0x2108, 0x43E8, 0x0393, 0x1E21, 0x0000, 0x0004, 0x004C, 0x0404, 0x0000, 0x0140,
      0x0000, 0x0000, 0x0000, 0x00A0, 0x1FA3, 0xC0C0, 0x07FF, 0x0300, 0x0300, 0x4180,
      0x0000, 0x0080, 0x0820, 0x0000, 0x0000, 0x0000, 0x0000, 0x0020, 0x8001, 0x0001,
      0x03E8, 0x00BC, 0x00AF, 0x0000, 0x1388, 0x0000, 0x01F4, 0x0000, 0x03E8, 0x0000,
      0x0000, 0x0081, 0x0000, 0x003F, 0x0000, 0x0800, 0x0000, 0x0000, 0x0000, 0x004C,
      0xCCCC, 0x0000, 0x0A00, 0x0000, 0x0001, 0xBF00, 0x0000, 0x0001, 0xD800, 0x0000,
      0x0001, 0xEC00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0888, 0x0400, 0x0000,
      0x0000, 0x0011, 0x3F00, 0x0000, 0x0000, 0x0021, 0x0000, 0x0000, 0x0000, 0x0000,
  };
  TestLMX2594 lo(&rf, kWindowBase);
  for (std::uint8_t r = 0; r < 110; ++r) {
    SCOPED_TRACE(int(r));
    EXPECT_TRUE(lo.HasImageWord(r));
    EXPECT_EQ(lo.ImageWord(r), expected[r]);
  }
  EXPECT_FALSE(lo.HasImageWord(110)) << "read-back registers have no image word";
  EXPECT_EQ(usb.PacketCount(), 0u) << "construction writes nothing";
  // Until the first tuning both frequencies read 112 MHz, a placeholder from construction and not
  // something the registers produce.
  EXPECT_EQ(lo.GetLOFreq(), 112e6);
  EXPECT_EQ(lo.GetRefFrequency(), 112e6);

  // Reloading starts from an empty image.
  lo.SetShadowRegister(5, 0x1234);
  lo.LoadDefaultRegisters();
  EXPECT_EQ(lo.ImageWord(5), 0x00C8u);

  const auto& fields = lo.Overrides().Fields();
  // The fields are registered in the order of the Field enumeration, so an enumerator can be used
  // as index here. A field inserted in one place and not in the other would shift all that follow.
  ASSERT_EQ(fields.size(), std::size_t{LO_LMX2594::kFieldCount});
  EXPECT_EQ(fields[LO_LMX2594::kPLL_N].device, 2594);
  EXPECT_STREQ(fields[LO_LMX2594::kRB_VCO_DACISET].name, "RB_VCO_DACISET");
  EXPECT_TRUE(lo.Overrides().IsEnabled());
}

// Separates the two copies the driver keeps: the image, which SetField and SetShadowRegister
// change, and the last-known chip words, which GetField reads and which follow after a write or a
// read.
TEST_F(LMX2594Test, FieldsWorkOnTheSixteenBitImageAndTheLastKnownWords) {
  struct Case {
    LO_LMX2594::Field field;
    const char* name;
    std::uint8_t reg, shift, length;
  };
  const Case cases[] = {
      {LO_LMX2594::kPOWERDN, "POWERDN", 0, 0, 1},       {LO_LMX2594::kPLL_R_PRE, "PLL_R_PRE", 12, 0, 12},
      {LO_LMX2594::kPLL_N, "PLL_N", 36, 0, 16},         {LO_LMX2594::kPFD_DLY_SEL, "PFD_DLY_SEL", 37, 8, 6},
      {LO_LMX2594::kOUTA_PWR, "OUTA_PWR", 44, 8, 6},    {LO_LMX2594::kOUTA_MUX, "OUTA_MUX", 45, 11, 2},
      {LO_LMX2594::kCHDIV, "CHDIV", 75, 6, 5},          {LO_LMX2594::kRB_VCO_SEL, "RB_VCO_SEL", 110, 5, 3},
      {LO_LMX2594::kRB_VCO_DACISET, "RB_VCO_DACISET", 112, 0, 9},
  };
  const LoFieldTableEntry* table = LO_LMX2594::LmxFieldTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(table[c.field].name, c.name);
    EXPECT_EQ(table[c.field].reg, c.reg);
    EXPECT_EQ(table[c.field].shift, c.shift);
    EXPECT_EQ(table[c.field].length, c.length);
  }

  TestLMX2594 lo(&rf, kWindowBase);
  // 0xFF is cut to 0x3F and shifted by 8, which gives 0x3F00. The low byte 0x04 of the power-on
  // word 0x0404 has to survive, so the result is 0x3F04.
  lo.SetField(LO_LMX2594::kPFD_DLY_SEL, 0xFF);  // cut to 6 bits
  EXPECT_EQ(lo.ImageWord(37), 0x3F04u);
  // The arguments are register, length and shift, in the reverse order of the field table, where
  // the shift comes before the length.
  EXPECT_EQ(lo.GetField(37, 6, 8), 0u) << "the chip has not been written";
  lo.SetShadowRegister(36, 0x1234ABCD);
  EXPECT_EQ(lo.ImageWord(36), 0xABCDu) << "16 bits per register";

  // Both writes happen inside one transaction and so leave as one packet, in the order of the
  // calls and not sorted by register number.
  rf.openTransaction();
  lo.WriteRegister(37);
  lo.WriteRegister(36);
  rf.closeTransaction();
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x3025, 0x3F04), Pair(0x3024, 0xABCD)}))
      << "one FPGA register per chip register";
  EXPECT_EQ(lo.GetField(37, 6, 8), 0x3Fu);
  EXPECT_EQ(lo.GetField(36, 16, 0), 0xABCDu);
  EXPECT_TRUE(LogHas("Write LMX2594 reg  37, 0x3f04"));

  usb.ClearPackets();
  // The read-back registers from 110 on are not part of the image. Setting such a field has no
  // effect, and writing the register returns 0 without sending a packet.
  lo.SetField(LO_LMX2594::kRB_VCO_SEL, 7);  // read-back register: no image word
  EXPECT_EQ(lo.WriteRegister(110), 0u);
  EXPECT_EQ(usb.PacketCount(), 0u);
  EXPECT_EQ(lo.GetField(112, 9, 0), 0u) << "kept, nothing read back yet";
  EXPECT_FALSE(lo.HasImageWord(110));
}

// With the option set, construction itself sends the one write the chip gets: R0 with bit 0,
// POWERDN, set. The power-on words are not loaded, so the image holds R0 and nothing else.
TEST_F(LMX2594Test, DisabledInternalLo1PowersTheChipDownOnce) {
  GLOGGER().setCurrentOptionMask(OPT_DISABLE_INTERNAL_LO1);
  TestLMX2594 lo(&rf, kWindowBase);
  for (std::uint8_t r = 1; r < 110; ++r) EXPECT_FALSE(lo.HasImageWord(r)) << int(r);
  EXPECT_EQ(lo.ImageWord(0), 0x2011u);
  const auto packets = usb.WritePackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x3000, 0x2011)}));
  EXPECT_TRUE(lo.Overrides().Fields().empty()) << "no field registration while powered down";
}

// The LO is limited to 4.62 to 13.59 GHz. Below 7.5 GHz the VCO runs at twice the LO and the
// divider is 2, so 7.4 GHz needs 14.8 GHz while 7.5 GHz is used directly. One driver serves all
// cases, so a divider left from the case before would show.
TEST_F(LMX2594Test, TuningTargetIsClampedAndDividedBelowTheVcoRange) {
  struct Case {
    double requestHz, loHz;
    std::uint16_t divider;
    double vcoHz;
  };
  const Case cases[] = {
      {1e9, 4.62e9, 2, 9.24e9},
      {20e9, 13.59e9, 1, 13.59e9},
      {7.4e9, 7.4e9, 2, 14.8e9},
      {7.5e9, 7.5e9, 1, 7.5e9},
  };
  TestLMX2594 lo(&rf, kWindowBase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestHz);
    lo.SetTuningTarget(c.requestHz, 1e9);
    EXPECT_EQ(lo.LoFreqHz(), c.loHz);
    EXPECT_EQ(lo.GetLOFreq(), c.loHz);
    EXPECT_EQ(lo.OutputDivider(), c.divider);
    EXPECT_EQ(lo.CurrentState().vcoFreqHz, c.vcoHz);
    EXPECT_EQ(lo.CenterFreqHz(), 1e9);
  }
}

// The VCO of 11.2 GHz divides by 90, 80, 70 and 60 for entries 1, 2, 3 and 5, but gives 66.67 for
// entry 4. Entry 5 wins as the highest fPfd whose multiples keep clear of the 1 GHz centre.
TEST_F(LMX2594Test, IntegerModeTakesTheHighestDividingFpfdClearOfTheCentre) {
  TestLMX2594 lo(&rf, kWindowBase);
  const Entry* e = lo.Tune(5.6e9, 1e9);
  ASSERT_EQ(e, &BuiltIn(5));
  const auto& s = lo.CurrentState();
  EXPECT_EQ(s.vcoFreqHz, 11.2e9);
  EXPECT_EQ(s.fPfdHz, 1120e6 / 6);
  EXPECT_EQ(s.mashOrder, 0u);
  EXPECT_EQ(s.pllN, 60u);
  EXPECT_EQ(s.pllNum, 0u) << "integer mode adds no numerator offset";
  EXPECT_EQ(s.pllDen, 4294967040u);
  EXPECT_EQ(s.pfdDelay, 1);
  EXPECT_NEAR(s.freqErrorHz, 0.0, 1e-3);
  const std::string log = LogText();
  // The residual is the distance from the centre to the nearest multiple of fPfd: 8 x 124.444 MHz
  // = 995.556 MHz leaves 4.444 MHz, and 5 x 186.667 MHz = 933.333 MHz leaves 66.667 MHz.
  EXPECT_NE(log.find("fPfd = 124.444444MHz [1], distance to residual = 4.444444MHz"), std::string::npos);
  EXPECT_NE(log.find("fPfd = 140.000000MHz [2], distance to residual = 20.000000MHz"), std::string::npos);
  EXPECT_NE(log.find("fPfd = 160.000000MHz [3], distance to residual = 40.000000MHz"), std::string::npos);
  EXPECT_NE(log.find("fPfd = 186.666667MHz [5], distance to residual = 66.666667MHz"), std::string::npos);
  EXPECT_EQ(log.find("[4], distance to residual"), std::string::npos) << "168 MHz does not divide 11.2 GHz";
  EXPECT_EQ(log.find("Integer Mode Spurious Avoidance for CF"), std::string::npos);

  // Only 1 and 2 divide and neither clears the centre: both are rated (0), the last one is used.
  StartLog(LOG_LMX_DETAIL);
  lo.SetOverrideTables({{1, BuiltIn(1)}, {2, BuiltIn(2)}}, {});
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  const Entry* chosen = lo.Tune(5.6e9, 1e9);
  // The result is compared with the driver's own table, since the override tables hold copies and
  // the addresses of the built-in entries no longer match.
  EXPECT_EQ(chosen, &lo.ActiveIntegerTable().at(2));
  // 140 MHz does divide 11.2 GHz, yet the order is not 0: once integer mode has been ruled out for
  // the centre, the entry is used in fractional mode.
  EXPECT_NE(lo.CurrentState().mashOrder, 0u);
  EXPECT_EQ(lo.SelectIntegerModePfd(lo.ActiveIntegerTable()), nullptr);
  EXPECT_TRUE(LogHas("LMX2594: Integer Mode Spurious Avoidance for CF of 1000.000000MHz"));
}

// 11.1 GHz is no multiple of any built-in fPfd, so the entries are rated by their distance to an
// integer multiple and to the centre, and the best one is used with a fraction.
TEST_F(LMX2594Test, WithoutADividingFpfdTheBestRatedEntryIsFractional) {
  TestLMX2594 lo(&rf, kWindowBase);
  const Entry* e = lo.Tune(5.55e9, 1e9);
  ASSERT_EQ(e, &BuiltIn(5));
  const auto& s = lo.CurrentState();
  EXPECT_EQ(s.vcoFreqHz, 11.1e9);
  EXPECT_EQ(s.fPfdHz, 1120e6 / 6);
  EXPECT_EQ(s.pllN, 59u);
  EXPECT_EQ(s.pllDen, 4294967040u);
  // 11.1 GHz / 186.667 MHz is 59 + 13 / 28, and 13 / 28 of 4294967040 is exactly 1994091840. The
  // added 1 moves the VCO by fPfd / DEN = 186.667 MHz / 4294967040 = 0.0435 Hz, which is the error
  // checked below.
  EXPECT_EQ(s.pllNum, 1994091841u) << "the rounded fraction plus the numerator offset 1";
  EXPECT_EQ(s.mashOrder, 4u);
  EXPECT_EQ(s.pfdDelay, 6);
  EXPECT_NEAR(s.freqErrorHz, 0.0435, 0.001);
  EXPECT_TRUE(LogHas("LMX2594: Final Integer/Spurious Avoidance: fPfd = 186.666667MHz"));

  // The rating is the product of the distance to integer over 6 MHz and the distance to residual
  // over 22 MHz. Entry 3 gives 60 / 6 x 40 / 22 = 18.18 and entry 5 gives 86.67 / 6 x 66.67 / 22 =
  // 43.77. Entries 1, 2 and 4 lie 4.4, 20 and 8 MHz from the centre and rate 0.
  const double ratings[] = {0.0, 0.0, 18.18, 0.0, 43.77};
  for (std::int32_t id = 1; id <= 5; ++id) {
    SCOPED_TRACE(id);
    EXPECT_NEAR(LO_LMX2594::RatePfd(1e9, 11.1e9, BuiltIn(id).fPfdHz).rating, ratings[id - 1], 0.005);
  }
  EXPECT_TRUE(LogHas("fPfd = 160.000000MHz [3], distance to Int = 60.000000MHz, distance to residual = 40.000000MHz, "
                     "rating = 18.181818"));
}

// The check applies to centres above 0 and below 7.5 GHz. Outside that range the distance is
// reported as 2.2 GHz, large enough not to reject an entry.
TEST_F(LMX2594Test, ResidualIsOnlyCheckedForCentresInsideTheSpurRange) {
  struct Case {
    double centerHz, fPfdHz, distanceHz;
  };
  const Case cases[] = {
      {0.0, 160e6, 2.2e9},
      {-1e6, 160e6, 2.2e9},
      {7.5e9, 160e6, 2.2e9},
      {8e9, 140e6, 2.2e9},
      {7.4e9, 160e6, 40e6},          // 46 x 160 MHz = 7.36 GHz
      {1e9, 1120e6 / 9, 4444444.0},  // whole hertz
      {100e6, 140e6, 40e6},          // below the first multiple
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centerHz);
    // The comparison is exact because the distance comes back in whole hertz: 4444444.4 becomes
    // 4444444.
    EXPECT_EQ(LO_LMX2594::DistanceToResidual(c.centerHz, c.fPfdHz), c.distanceHz);
  }

  // Outside the range the residual term is 1 and the alternative rating is the distance to integer.
  for (double centerHz : {0.0, 7.5e9}) {
    SCOPED_TRACE(centerHz);
    const auto r = LO_LMX2594::RatePfd(centerHz, 11.1e9, 1120e6 / 6);
    EXPECT_NEAR(r.distanceToIntegerHz, 86666667.0, 1.0);
    // RatePfd marks a skipped residual check with -1 MHz, not with the 2.2 GHz of
    // DistanceToResidual, so the two results must not be mixed.
    EXPECT_EQ(r.distanceToResidualHz, -1e6);
    EXPECT_NEAR(r.rating, 86666667.0 / 6e6, 1e-6);
    EXPECT_NEAR(r.altRating, 86.666667, 1e-6);
  }
  const auto inside = LO_LMX2594::RatePfd(1e9, 11.1e9, 1120e6 / 6);
  EXPECT_NEAR(inside.altRating, (86.666667 - 6) * (66.666667 - 22), 1e-3);
  EXPECT_EQ(LO_LMX2594::RatePfd(0.0, 11.1e9, 250e6).rating, 0.0) << "N of 44 is too small above 10 GHz";
  // 9.9 GHz / 225 MHz would be exactly 44 and rate 0 for lying on an integer multiple. The factor
  // 0.999 moves it 9.9 MHz away while N stays 44, so the rating shows the limit for N alone.
  EXPECT_GT(LO_LMX2594::RatePfd(0.0, 9.9e9, 225e6 * 0.999).rating, 0.0) << "44 is enough at 10 GHz and below";

  // A centre of 0 rejects nothing for spurs: 124.44 MHz divides 11.2 GHz with 90.
  TestLMX2594 lo(&rf, kWindowBase);
  lo.SetOverrideTables({{1, BuiltIn(1)}, {2, BuiltIn(2)}}, {});
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  // With the 1 GHz centre this pair of entries ended in fractional mode. With a centre of 0 the
  // spur check is skipped, and the higher of the two is used as an integer: 11.2 GHz / 140 MHz =
  // 80.
  const Entry* chosen = lo.Tune(5.6e9, 0.0);
  EXPECT_EQ(chosen, &lo.ActiveIntegerTable().at(2));
  EXPECT_EQ(lo.CurrentState().mashOrder, 0u);
  EXPECT_EQ(lo.CurrentState().pllN, 80u);
}

// Walks through the fallbacks of the search. Rated entries that score 0 are still usable, and
// which of them is taken depends on whether a fractional table exists; an entry that cannot be
// rated at all sends the search to the fractional table.
TEST_F(LMX2594Test, EmptyFractionalTableFallsBackToTheIntegerTable) {
  Entry unrated = BuiltIn(5);  // 373.33 MHz: above the rated range, divides nothing here
  unrated.fPfdHz = 1120e6 / 3;
  // The divider is changed along with fPfd, so that 1,120 MHz / 3 = 373.33 MHz still holds and the
  // entry is consistent.
  unrated.pllRPre = 3;
  Entry fractional = BuiltIn(3);
  fractional.fractionType = 1;
  const PfdTable zeroRated = {{1, BuiltIn(1)}, {4, BuiltIn(4)}, {9, unrated}};
  // At VCO 11.1 GHz and a centre of 1 GHz, entries 1 and 4 both rate 0; 1 has the better alternative rating.
  struct Case {
    const char* what;
    PfdTable integer, fractional;
    std::int32_t id;  // expected, negative: in the fractional table
  };
  const std::vector<Case> cases = {
      {"every rating 0, no fractional table: the last rated", zeroRated, {}, 4},
      {"every rating 0, fractional table present: the best alternative", zeroRated, {{150, fractional}}, 1},
      {"no integer entry rated: the fractional table", {{9, unrated}}, {{150, fractional}}, -150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestLMX2594 lo(&rf, kWindowBase);
    lo.SetOverrideTables(c.integer, c.fractional);
    GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
    const Entry* e = lo.Tune(5.55e9, 1e9);
    // The sign of the expected identifier names the table, so -150 means entry 150 of the
    // fractional table. The address is taken after the search from the driver's own tables.
    const Entry* want = c.id > 0 ? &lo.ActiveIntegerTable().at(c.id) : &lo.ActiveFractionalTable().at(-c.id);
    EXPECT_EQ(e, want);
  }

  StartLog(LOG_ERROR);
  TestLMX2594 lo(&rf, kWindowBase);
  lo.SetOverrideTables({{9, unrated}}, {});
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  // This is a copy, not a reference, so the comparison below can show that a failed search left N
  // and fPfd as they were.
  const LO_LMX2594::State before = lo.CurrentState();
  EXPECT_EQ(lo.Tune(5.55e9, 1e9), nullptr);
  EXPECT_EQ(lo.CurrentState().pllN, before.pllN);
  EXPECT_EQ(lo.CurrentState().fPfdHz, before.fPfdHz);
  EXPECT_TRUE(LogHas("LMX2594: Integer/Spurious Avoidance: Failed to find non-zero rated fPfd, CF == 1000MHz, LO1 == "
                     "5550MHz"));
  EXPECT_TRUE(LogHas("LMX2594: No suitable PFD found for L01 frequency of 5550.000000 MHz (CF == 1000.000000 MHz)"));
}

// An identifier can be forced in two ways: by a request, or by a line of the override file.
// Forcing selects the entry, but whether it runs as integer or fractional still depends on whether
// its fPfd divides the VCO frequency.
TEST_F(LMX2594Test, ForcedIdentifiersSkipTheSpurChecks) {
  TestLMX2594 lo(&rf, kWindowBase);
  lo.Request(3);
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(3));
  EXPECT_EQ(lo.ForcedIdentifier(), 3);
  EXPECT_EQ(lo.CurrentState().mashOrder, 0u);
  EXPECT_EQ(lo.CurrentState().pllN, 70u);
  EXPECT_TRUE(LogHas("LMX2594: Forcing LO override for CF ==  1000MHz, PFD Unique ID == 3"));
  EXPECT_TRUE(LogHas("LMX2594: Using Integer Mode Override: fPfd = 160.000000MHz [3]"));

  // 11.2 GHz / 168 MHz is 66.67, so the forced entry is used with a fraction and not refused.
  lo.Request(4);  // 168 MHz does not divide 11.2 GHz
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(4));
  EXPECT_NE(lo.CurrentState().mashOrder, 0u);
  EXPECT_TRUE(LogHas("LMX2594: Using Fractional Mode Override: fPfd = 168.000000MHz [4]"));

  lo.Request(42);  // in neither table: dropped
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(5));
  EXPECT_EQ(lo.ForcedIdentifier(), -1);

  // The override file: the centre's line first, else the LO's.
  lo.Request(-1);
  // The line forces entry 2 for LO frequencies above 5000 MHz. It is loaded while the option is
  // off, and takes effect without being read again as soon as the option is set.
  lo.Overrides().ProcessConfigFileCmd("SA > 5000 2594 PFDOverrideLO1 2");
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(5)) << "the file counts only with the option";
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(2));
  lo.Overrides().ProcessConfigFileCmd("SA < 2000 2594 PFDOverrideCF 1");
  // A centre of 1 GHz is below 2000 MHz, so the centre's line now wins over the LO's. Entry 1 is
  // taken although its residual of 4.44 MHz would rule it out in a free choice.
  EXPECT_EQ(lo.Tune(5.6e9, 1e9), &BuiltIn(1));
  EXPECT_EQ(lo.ForcedIdentifier(), 1);
  // A centre of 3 GHz does not match the centre's line, so the LO's line with entry 2 applies
  // again.
  EXPECT_EQ(lo.Tune(5.6e9, 3e9), &BuiltIn(2));
}

// At 160 MHz, 11.1 GHz is 69.375, so the plain type with base 320 gives 120 / 320 and the reduced
// type 3 / 8. Type 2 scales the base to the largest multiple that fits in 32 bits: 1120 x 3834792
// = 4294967040.
TEST_F(LMX2594Test, FractionTypesFormNumAndDen) {
  struct Case {
    const char* what;
    double fPfdHz, vcoHz;
    std::uint32_t base, type;
    std::int32_t offset;
    std::uint32_t n, num, den;
  };
  // The offset can cross a whole number. 11199.5 MHz is 69 + 319 / 320, and one more makes it 70 +
  // 0; 11.04 GHz is exactly 69, and one less makes it 68 + 319 / 320. NUM therefore stays below
  // DEN.
  const Case cases[] = {
      {"largest denominator", 1120e6 / 9, 11.1e9, 1120, 2, 0, 89, 843654240, 1120u * 3834792u},
      {"reduced", 160e6, 11.1e9, 320, 0, 0, 69, 3, 8},
      {"reduced, no fraction", 160e6, 11.2e9, 320, 0, 0, 70, 0, 1},
      {"plain", 160e6, 11.1e9, 320, 1, 0, 69, 120, 320},
      {"offset", 160e6, 11.1e9, 320, 1, 5, 69, 125, 320},
      {"offset carries into N", 160e6, 11199.5e6, 320, 1, 1, 70, 0, 320},
      {"negative offset borrows from N", 160e6, 11.04e9, 320, 1, -1, 68, 319, 320},
      {"base denominator 0 counts as 1", 160e6, 11.1e9, 0, 1, 0, 69, 0, 1},
      {"unknown type keeps NUM and DEN", 160e6, 11.1e9, 320, 7, 1, 69, 6, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preset NUM 5 and DEN 9 matter for the unknown type: N is still computed, DEN stays 9,
    // and the offset of 1 is added to the old NUM, which gives 6.
    LO_LMX2594::Fraction f{1, 5, 9, 0.0};
    LO_LMX2594::ComputeFractionalN(c.fPfdHz, c.vcoHz, c.base, c.type, c.offset, f);
    EXPECT_EQ(f.n, c.n);
    EXPECT_EQ(f.num, c.num);
    EXPECT_EQ(f.den, c.den);
    // The error is the programmed frequency minus the wanted one, so an offset shows up in it: 125
    // / 320 instead of 120 / 320 puts the VCO 2.5 MHz too high.
    const double programmed = (f.n + static_cast<double>(f.num) / f.den) * c.fPfdHz;
    EXPECT_NEAR(f.freqErrorHz, programmed - c.vcoHz, 1e-3);
  }
}

// Each order needs a minimum N and a delay that grow with the VCO frequency. The pairs of cases
// sit on both sides of a limit: order 0 changes 10 Hz above 12.5 GHz, order 2 changes 10 Hz above
// 10 GHz, and order 1 has its first step 10 kHz above 10 GHz.
TEST_F(LMX2594Test, MashOrderTableGivesMinimumNAndDelay) {
  struct Case {
    std::uint32_t order;
    double vcoHz;
    std::uint32_t minN;
    std::uint16_t delay;
  };
  const Case cases[] = {
      {0, 12500000009.0, 28, 1}, {0, 12500000010.0, 32, 2}, {1, 10000009999.0, 28, 1},
      {1, 10000010000.0, 32, 2}, {1, 12500000009.0, 32, 2}, {1, 12500000010.0, 36, 3},
      {2, 10000000009.0, 32, 2}, {2, 10000000010.0, 36, 3}, {3, 9e9, 36, 3},
      {3, 11e9, 40, 4},          {4, 9e9, 44, 5},           {4, 11e9, 48, 6},
  };
  const Entry plain = BuiltIn(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order << " at " << c.vcoHz);
    LO_LMX2594::FracOrderParams p;
    LO_LMX2594::getFracOrderParams(plain, c.order, c.vcoHz, p);
    EXPECT_EQ(p.minN, c.minN);
    EXPECT_EQ(p.pfdDelay, c.delay);
    EXPECT_DOUBLE_EQ(p.vcoPerMinN, c.vcoHz / c.minN);
  }

  struct Offset {
    std::int8_t offset;
    std::uint16_t delay;  // order 4 above 10 GHz: 6 before the offset
  };
  // The sum of delay and offset is limited to 1 to 10. From 6, an offset of 3 gives 9, 60 is cut
  // to 10, and -6 would give 0 but is raised to 1.
  for (const Offset& o : {Offset{3, 9}, Offset{4, 10}, Offset{60, 10}, Offset{-5, 1}, Offset{-6, 1}, Offset{-100, 1}}) {
    SCOPED_TRACE(int(o.offset));
    Entry e = plain;
    e.delayOffset = o.offset;
    LO_LMX2594::FracOrderParams p;
    LO_LMX2594::getFracOrderParams(e, 4, 11e9, p);
    EXPECT_EQ(p.pfdDelay, o.delay);
  }

  // An order above 4 is logged and leaves the output untouched, so a caller that ignores the
  // message goes on with whatever it put there before.
  LO_LMX2594::FracOrderParams kept{7, 3, 1.5};
  LO_LMX2594::getFracOrderParams(plain, 5, 11e9, kept);
  EXPECT_EQ(kept.minN, 7u);
  EXPECT_EQ(kept.pfdDelay, 3);
  EXPECT_EQ(kept.vcoPerMinN, 1.5);
  EXPECT_TRUE(LogHas("LO_LMX2594::getFracOrderParams(5, 11000000000) - Invalid mashOrder"));
}

// The highest order is taken whose minimum N is met and whose fPfd limit holds. At 11 GHz, N 48
// allows order 4 and N 47 drops to 3; an fPfd of 250 MHz drops to 3 as well, while 240 MHz still
// allows 4. An N of 0 selects integer mode, order 0.
TEST_F(LMX2594Test, MashOrderFollowsNAndFpfd) {
  struct Case {
    double vcoHz, fPfdHz;
    std::uint32_t n, order;
    std::uint16_t delay;
  };
  const Case cases[] = {
      {11e9, 186e6, 0, 0, 1},     {11e9, 186e6, 48, 4, 6},    {11e9, 240e6, 48, 4, 6},
      {11e9, 250e6, 48, 3, 4},    {11e9, 186e6, 47, 3, 4},    {11e9, 186e6, 40, 3, 4},
      {11e9, 186e6, 39, 2, 3},    {11e9, 186e6, 36, 2, 3},    {11e9, 186e6, 35, 1, 2},
      {10000000010.0, 186e6, 48, 4, 6},
      {10000000009.0, 186e6, 44, 4, 5}, {9e9, 250e6, 44, 3, 3}, {9e9, 186e6, 43, 3, 3},
      {9e9, 186e6, 36, 3, 3},     {9e9, 186e6, 35, 2, 2},     {9e9, 186e6, 32, 2, 2},
      {9e9, 186e6, 31, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " at " << c.vcoHz << ", " << c.fPfdHz);
    Entry e = BuiltIn(5);
    e.fPfdHz = c.fPfdHz;
    const auto m = LO_LMX2594::SelectMashOrder(e, c.vcoHz, c.n);
    EXPECT_EQ(m.order, c.order);
    EXPECT_EQ(m.pfdDelay, c.delay);
  }
}

// The two adjustments depend on fPfd and the clock divider depends on OSCin, independently of each
// other. Exactly 2.5, 5 and 10 MHz already belong to the next step, whereas 100, 150 and 200 MHz
// for fPfd and 200, 400 and 800 MHz for OSCin still belong to the lower one.
TEST_F(LMX2594Test, CalibrationClockSettingsFollowFpfdAndOscIn) {
  struct Case {
    double fPfdHz, oscInHz;
    std::uint16_t lpfd, hpfd, calClkDiv;
  };
  const Case cases[] = {
      {2.4e6, 200e6, 3, 0, 0},   {2.5e6, 200.1e6, 2, 0, 1}, {4.9e6, 400e6, 2, 0, 1},   {5e6, 400.1e6, 1, 0, 2},
      {9.9e6, 800e6, 1, 0, 2},   {10e6, 800.1e6, 0, 0, 3},  {100e6, 1120e6, 0, 0, 3},  {100.1e6, 336e6, 0, 1, 1},
      {150e6, 336e6, 0, 1, 1},   {150.1e6, 336e6, 0, 2, 1}, {200e6, 336e6, 0, 2, 1},   {200.1e6, 336e6, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fPfdHz << ", " << c.oscInHz);
    const auto a = LO_LMX2594::ComputeFcalAdjust(c.fPfdHz, c.oscInHz);
    EXPECT_EQ(a.lpfdAdj, c.lpfd);
    EXPECT_EQ(a.hpfdAdj, c.hpfd);
    EXPECT_EQ(a.calClkDiv, c.calClkDiv);
  }
}

// An entry is good when reference x doubler x multiplier / (pre-divider x divider) gives its
// stated fPfd. Entry 7 states 150 MHz but its dividers give 1120 / 7 = 160 MHz.
TEST_F(LMX2594Test, PfdTableEntriesMustGiveTheirFpfd) {
  EXPECT_TRUE(LO_LMX2594::ValidatePfdTable(LO_LMX2594::BuiltInIntegerTable()));
  EXPECT_TRUE(LO_LMX2594::ValidatePfdTable(LO_LMX2594::BuiltInFractionalTable()));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Validated fPfd entry for 124.444444MHz [1]"));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Validated fPfd entry for 168.000000MHz [4]"));

  Entry wrong = BuiltIn(3);
  wrong.fPfdHz = 150e6;
  Entry doubled = BuiltIn(4);  // 336 MHz x 2 x 3 / (2 x 4) = 252 MHz
  doubled.fPfdHz = 252e6;
  doubled.osc2x = 1;
  doubled.mult = 3;
  doubled.pllR = 4;
  Entry zeroDivider = BuiltIn(3);
  // A divider of 0 has to be reported as a bad entry and not divided by. All three entries produce
  // a message, so the check goes on after the first bad one.
  zeroDivider.pllR = 0;
  const PfdTable table = {{7, wrong}, {8, doubled}, {9, zeroDivider}};
  EXPECT_FALSE(LO_LMX2594::ValidatePfdTable(table));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Bad fPfd table entry for 150.000000MHz [7]"));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Validated fPfd entry for 252.000000MHz [8]"));
  EXPECT_TRUE(LogHas("LO_LMX2594::LO_LMX2594() - Bad fPfd table entry for 160.000000MHz [9]"));

  // A bad entry stays usable: forced, it is tuned with its own fPfd.
  TestLMX2594 lo(&rf, kWindowBase);
  lo.SetOverrideTables(table, {});
  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  lo.Request(7);
  const Entry* chosen = lo.Tune(5.55e9, 1e9);
  EXPECT_EQ(chosen, &lo.ActiveIntegerTable().at(7));
  // 11.1 GHz / 150 MHz is 74, so N follows the stated fPfd and not the 160 MHz that the dividers
  // give. Validation reports an entry but does not remove it.
  EXPECT_EQ(lo.CurrentState().pllN, 74u);
}

// Starts each case from a state that breaks no limit and changes as little as possible, so that
// exactly one message is expected.
TEST_F(LMX2594Test, SettingsCheckNamesEachBrokenLimitOnce) {
  // The state of the fractional tuning to 5.55 GHz: every check passes.
  const Entry entry5 = LO_LMX2594::BuiltInIntegerTable().at(5);
  LO_LMX2594::State good;
  good.oscInHz = 1120e6;
  good.vcoFreqHz = 11.1e9;
  good.fPfdHz = entry5.fPfdHz;
  good.pllN = 59;
  good.pllNum = 1994091841;
  good.pllDen = 4294967040u;
  good.mashOrder = 4;
  good.pfdDelay = 6;
  good.fcalLpfdAdj = 0;
  good.fcalHpfdAdj = 2;
  good.calClkDiv = 3;
  good.outBPoweredDown = true;

  using Change = std::function<void(LO_LMX2594::State&, Entry&)>;
  // Some changes touch a second value to keep other checks quiet: with fPfd at 250 MHz the high
  // adjustment has to be 3, and with the VCO at 7 GHz the delay for order 4 is 5. The multiplier
  // cases move the pre-divider: 1120 / 40 = 28 MHz is too low an input, and 1120 / 20 x 3 = 168
  // MHz too low an output.
  struct Case {
    Change change;
    const char* message;  // nullptr: none
  };
  const std::vector<Case> cases = {
      {[](auto&, auto&) {}, nullptr},
      {[](auto&, Entry& e) { e.osc2x = 1; }, "Maximum Input Frequency for the OSCin doubler is 700 MHz"},
      {[](auto&, Entry& e) { e.mult = 2; }, "A Multiply value of 2 is not supported"},
      {[](auto&, Entry& e) { e.mult = 7; }, "Multiply Values of greater than 6 are not supported"},
      {[](auto&, Entry& e) { e.mult = 3, e.pllRPre = 40; }, "Minimum input frequency to the Multiplier is 30 MHz"},
      {[](auto&, Entry& e) { e.mult = 3; }, "Maximum input frequency to the Multiplier is 70 MHz"},
      {[](auto&, Entry& e) { e.mult = 3, e.pllRPre = 20; },
       "When the multiplier is engaged, the output frequency has to be at least 180 MHz"},
      {[](auto&, Entry& e) { e.mult = 5, e.pllRPre = 20; },
       "When the multiplier is engaged, the output frequency can not be greater than 250 MHz"},
      {[](auto&, Entry& e) { e.pllRPre = 2, e.pllR = 2; },
       "The PLL_R divider maximum input freqeuncy is 250 MHz, the PLL_R_PRE divider needs to to reduce this input "
       "frequency"},
      {[](auto&, Entry& e) { e.pllR = 2; }, nullptr},  // 186.67 MHz into PLL_R is fine
      {[](auto& s, auto&) { s.pllNum = s.pllDen; }, "Numerator is >= Denominator, 4294967040l >= 4294967040l"},
      {[](auto& s, auto&) { s.pllN = 27; }, "PLL_N values below 28 are not supported"},
      {[](auto& s, auto&) { s.pllN = 47; },
       "This PLL_N value is too low for this MASH_ORDER, but could be supported if the MASH_ORDER is reduced"},
      {[](auto& s, auto&) { s.pfdDelay = 5; }, "Invalid PFD_DLY_SELECT, should be 6"},
      {[](auto& s, Entry& e) { s.pfdDelay = 5, e.delayOffset = -1; }, nullptr},
      {[](auto& s, auto&) { s.fPfdHz = 250e6, s.fcalHpfdAdj = 3; },
       "Maximum Phase Detector Frequency for this MASH_ORDER is 240MHz"},
      {[](auto& s, auto&) { s.fPfdHz = 310e6, s.fcalHpfdAdj = 3, s.mashOrder = 3, s.pfdDelay = 4; },
       "Maximum Phase Detector Frequency for this MASH_ORDER is 300MHz"},
      {[](auto& s, auto&) { s.vcoFreqHz = 7e9, s.pfdDelay = 5; }, "Minimum VCO Frequency is 7.5 GHz"},
      {[](auto& s, auto&) { s.vcoFreqHz = 15.5e9; }, "Maximum VCO Frequency is 15 GHz"},
      {[](auto& s, auto&) { s.fcalLpfdAdj = 1; }, "FCAL_LPFD_ADJ should be set to 0 for this phase detector frequency"},
      {[](auto& s, auto&) { s.fcalHpfdAdj = 0; }, "FCAL_HPFD_ADJ should be set to 2 for this phase detector frequency"},
      {[](auto& s, auto&) { s.calClkDiv = 2; },
       "For this OSCin freuqency, CAL_CLK_DIV needs to be set to 3 for proper VCO Calibration"},
      {[](auto& s, auto&) { s.oscInHz = 336e6; },
       "VCO calibration time can be improved by adjusting CAL_CLK_DIV down to 1"},
      {[](auto& s, auto&) { s.outAPoweredDown = true; }, "Output A should always be powered on"},
      {[](auto& s, auto&) { s.outBPoweredDown = false; }, "Output B should always be powered off"},
      {[](auto& s, auto&) { s.chDiv = 4; },
       " The maximum frequency of 10 GHz for current channel divider value has been exceeded"},
      {[](auto& s, auto&) { s.chDiv = 5, s.vcoFreqHz = 11.4e9; },
       " The maximum frequency of 11 GHz for current channel divider value has been exceeded"},
      {[](auto& s, auto&) { s.chDiv = 5; }, nullptr},
      {[](auto& s, auto&) { s.chDiv = 17, s.vcoPhaseSync = true; },
       " VCO Phase SYNC for channel divider does not work above a channel divide value of 256"},
      {[](auto& s, auto&) { s.chDiv = 17; }, nullptr},
  };
  const std::string prefix = "LO_LMX2594::validateLMXsettings() - ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "no message");
    // State and entry are copied for every case, so a change does not carry over to the next one.
    LO_LMX2594::State s = good;
    Entry e = entry5;
    c.change(s, e);
    // Starting the log again limits the count below to the messages of this case.
    StartLog(LOG_ERROR);
    LO_LMX2594::validateLMXsettings(s, e);
    const std::string log = LogText();
    // Counting the bare prefix catches extra messages as well. The check further down then shows
    // that the single message is the expected one.
    EXPECT_EQ(Occurrences(log, prefix), c.message ? 1 : 0) << log;
    if (c.message) {
      EXPECT_EQ(Occurrences(log, prefix + c.message), 1) << log;
    }
  }
}

}  // namespace
}  // namespace VYX_API::test
