// The RF path gain normalisation table: the version 2 payload byte by byte
// and the reading of version 1, the calibration points with their 25 dB
// check, the alignment drift, the fixed answers while not enabled, the log
// lines and the loader's refusals of short and hostile payloads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "devices/bexel/tests/RefusedPayloadCases.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::RFPathGainNormCalibConstant;

// One matrix, row-major: preamp off at 10 and 112 MHz, then preamp on.
using Block = std::array<float, 4>;

// The five blocks: PM, CAL, ALIGN, internal level, headroom.
struct GainNormContents {
  // The order matches the block order in the payload, and the tests fill the struct by position.
  // Within a block the row is the preamp state and the column the frequency.
  Block pm, cal, align, internal, headroom;
};

// The payload written from the layout, independently of the table: version
// 2 with all five blocks, version 1 with PM, CAL and ALIGN.
Bytes MakeGainNormPayload(const GainNormContents& c, std::int32_t version = 2) {
  // Both headers consist of 32-bit words: version, n, then one byte offset per block. Each block
  // holds 2 x 2 floats, 16 bytes. Version 2 has 7 words, so its data start at 28 and end at 92 +
  // 16 = 108.
  PayloadBuilder b;
  if (version == 2) {
    b.I32(2).I32(2).I32(28).I32(44).I32(60).I32(76).I32(92);
  } else {
    // Two offsets fewer make a header of 20 bytes, and the payload ends at 52 + 16 = 68.
    b.I32(version).I32(2).I32(20).I32(36).I32(52);
  }
  for (const Block* blk : {&c.pm, &c.cal, &c.align}) for (float v : *blk) b.F32(v);
  if (version == 2)
    for (const Block* blk : {&c.internal, &c.headroom}) for (float v : *blk) b.F32(v);
  return b.bytes;
}

// Flattens a matrix in the order of Block, so that expected and actual contents can be compared in
// one step.
Block Read(const DSPL::MatReal32& m) {
  EXPECT_EQ(m.GetRows(), 2);
  EXPECT_EQ(m.GetCols(), 2);
  return {m[0][0], m[0][1], m[1][0], m[1][1]};
}

// Compares floats exactly, which is sound because the values are stored and read back unchanged,
// or are computed from numbers that binary floats hold exactly.
void ExpectGainNormContents(const RFPathGainNormCalibConstant& t, const GainNormContents& c) {
  EXPECT_EQ(Read(t.GetPM()), c.pm);
  EXPECT_EQ(Read(t.GetCAL()), c.cal);
  EXPECT_EQ(Read(t.GetALIGN()), c.align);
  EXPECT_EQ(Read(t.GetInternalLevel()), c.internal);
  EXPECT_EQ(Read(t.GetHeadroomMatrix()), c.headroom);
}

// The table works on manager and hw, and hw in turn on rf, so these are declared before it and
// outlive it.
class RFPathGainNormCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    // The base fixture is prepared before the table is constructed.
    CalibTableFixture::SetUp();
    table = std::make_unique<RFPathGainNormCalibConstant>(manager, hw);
  }
  // Gives access to the table through its interface, the way the signal path code sees it.
  DSPL::iRFPathGainNormCalibConstant& I() { return *table; }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<RFPathGainNormCalibConstant> table;
};

// Until the table is enabled, the absolute level depends on the LF flag alone and the preamp state
// makes no difference; the drift is 0.
TEST_F(RFPathGainNormCalibConstantTest, ConstructionStateAndFixedAnswers) {
  EXPECT_STREQ(table->GetDescription(), "RF signal path gain normalization calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_rfspGainNormCC.bin");
  EXPECT_EQ(table->GetExpectedVersion(), 2);
  EXPECT_FALSE(table->GetEnable());
  for (bool preamp : {false, true}) {
    EXPECT_FLOAT_EQ(I().GetInternalAlignmentAbsoluteLevel_dBm(true, preamp), -10.8f);
    EXPECT_FLOAT_EQ(I().GetInternalAlignmentAbsoluteLevel_dBm(false, preamp), -11.2f);
    EXPECT_EQ(table->AlignCW(preamp, 0), 0.0);
  }
  // Starts zeroed, so each value checked below must have been filled in by the call, which also
  // returns the pointer it was given.
  RFPathGainNormCalibConstant::HWSettings s{};
  ASSERT_EQ(table->GetHWSettings(&s), &s);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.SampleCount, 100000);
  EXPECT_EQ(s.Averages, 5);
  EXPECT_EQ(s.RFAttenuation, 20.0);
  EXPECT_EQ(s.IFVGAGain, 12.0);
  EXPECT_EQ(s.IFAttenuation, 17.0);
  EXPECT_EQ(s.NormFrequencies[0], 10e6);
  EXPECT_EQ(s.NormFrequencies[1], 112e6);
  EXPECT_EQ(I().Reserved1(), 0.0);
  EXPECT_EQ(I().Reserved7(), 9901);
  EXPECT_EQ(I().LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  // The index order fixed here, 0 for 10 MHz and 1 for 112 MHz, is the column order of all the
  // matrices.
  std::int32_t n = 0;
  const double* freqs = nullptr;
  ASSERT_EQ(table->GetNormFrequencies(&n, &freqs), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(freqs[0], 10e6);
  EXPECT_EQ(freqs[1], 112e6);
}

// The registered levels are reached through static functions of the base class, not through this
// table. Initialisation copies them into the hardware settings.
TEST_F(RFPathGainNormCalibConstantTest, InitCalibDataTakesTheRegisteredReferenceLevels) {
  ASSERT_EQ(CalibConstantBase::SetNormAt(10e6, -3.5f), 0);
  manager.deviceTemperature = 33.0;
  // A point count of 3 is refused because the table has exactly two frequencies.
  EXPECT_EQ(I().InitCalibData(3), 302);
  EXPECT_DOUBLE_EQ(table->GetStartTemp(), 33.0) << "recorded before the check";
  ASSERT_EQ(I().InitCalibData(2), 0);
  RFPathGainNormCalibConstant::HWSettings s{};
  table->GetHWSettings(&s);
  EXPECT_EQ(s.ReferenceLevels[0], -3.5);
  EXPECT_EQ(s.ReferenceLevels[1], 0.0) << "112 MHz not yet registered";
  // Starts at 1 so that the 0 read below must have been written by the call.
  float v = 1.0f;
  ASSERT_EQ(CalibConstantBase::GetNormAt(112e6, &v), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(table->GetEnable()) << "the enable flag is left";
}

// The internal source level is the power meter reading shifted by the difference between the two
// ADC readings: -10 + (-32 - (-30)) = -12 dBm. The external ADC reading enters this result but is
// not stored as such.
TEST_F(RFPathGainNormCalibConstantTest, CalibrationPointWithoutTheModule) {
  ASSERT_EQ(I().InitCalibData(2), 0);
  ASSERT_EQ(I().SetCalibData(0, 10e6, -10.0f, -30.0f, -32.0f), 0);
  double f = 0;
  float pm = 0, cal = 0, align = 0;
  ASSERT_EQ(I().GetCalibData(0, &f, &pm, &cal, &align), 0);
  EXPECT_EQ(f, 10e6);
  EXPECT_EQ(pm, -10.0f);
  // CAL and ALIGN both receive the internal reading, so the drift starts at zero.
  EXPECT_EQ(cal, -32.0f);
  EXPECT_EQ(align, -32.0f);
  EXPECT_EQ(table->GetInternalLevel()[0][0], -12.0f);
  EXPECT_GT(table->GetHeaderSize(), 8) << "the header was built";
  const std::string log = Log();
  EXPECT_NE(log.find("RFPathGainNormCalibConstant::SetCalibData(normidx=0, normFreq=10.00, PpmExtCw=-10.00, "
                     "PadcExtCw=-30.00, PadcIntCw=-32.00)"),
            std::string::npos);
  EXPECT_NE(log.find("10 MHz internal CW signal, preamp: 0, measured -12.000 dBm"), std::string::npos);
  // The two ADC readings differ by 2 dB, well within the limit of 25, so no report is logged.
  EXPECT_EQ(log.find("max allowed"), std::string::npos);
}

// The external and internal readings are 28 dB apart, which exceeds 25. The call returns 3202 yet
// keeps the point, so a caller must go by the return code. The level follows the usual rule: -10 +
// (-30 - (-2)) = -38.
TEST_F(RFPathGainNormCalibConstantTest, CalibrationPointBeyond25dBIsStoredAndReported) {
  ASSERT_EQ(I().InitCalibData(2), 0);
  ASSERT_EQ(table->SelectPreampRow(true), 0);
  EXPECT_EQ(I().SetCalibData(1, 112e6, -10.0f, -2.0f, -30.0f), 3202);
  EXPECT_EQ(table->GetPM()[1][1], -10.0f);
  EXPECT_EQ(table->GetCAL()[1][1], -30.0f);
  EXPECT_EQ(table->GetInternalLevel()[1][1], -38.0f);
  EXPECT_EQ(table->GetPM()[0][1], 0.0f) << "only the selected row";
  const std::string log = Log();
  EXPECT_NE(log.find("Freq: 112 MHz,  Measured ext siggen: -2.00 dB,  Internal normalization source: -30.00 dB,  "
                     "Diff: 28.00 dB,  max allowed: 25.00 dB"),
            std::string::npos);
  EXPECT_NE(log.find("112 MHz internal CW signal, preamp: 1, measured -38.000 dBm"), std::string::npos);
}

// With the module fitted, the power meter argument is not stored in PM, which keeps its 0. It
// still enters the internal level, -10 - 2 = -12.
TEST_F(RFPathGainNormCalibConstantTest, ModuleFittedKeepsThePowerMeterLevel) {
  rf.mfcPresent = true;
  ASSERT_EQ(I().InitCalibData(2), 0);
  ASSERT_EQ(I().SetCalibData(0, 10e6, -10.0f, -30.0f, -32.0f), 0);
  EXPECT_EQ(table->GetPM()[0][0], 0.0f);
  EXPECT_EQ(table->GetCAL()[0][0], -32.0f);
  EXPECT_EQ(table->GetInternalLevel()[0][0], -12.0f);
}

// Arguments are checked before anything is logged or stored, so a refused call leaves the matrices
// as they were.
TEST_F(RFPathGainNormCalibConstantTest, BadIndexIsRefusedWithoutALog) {
  ASSERT_EQ(I().InitCalibData(2), 0);
  // Removes what the initialisation may have logged, so the search below sees only the refused
  // calls.
  GLOGGER().resetLog();
  EXPECT_EQ(I().SetCalibData(2, 10e6, -10.0f, -30.0f, -32.0f), 302);
  EXPECT_EQ(I().SetCalibData(-1, 10e6, -10.0f, -30.0f, -32.0f), 302);
  EXPECT_EQ(Log().find("SetCalibData"), std::string::npos);
  EXPECT_EQ(Read(table->GetCAL()), (Block{0, 0, 0, 0}));
  double f;
  float a, b, c;
  EXPECT_EQ(I().GetCalibData(2, &f, &a, &b, &c), 302);
  EXPECT_EQ(I().GetCalibData(0, nullptr, &a, &b, &c), 302);
  const float two[2] = {1, 2};
  // The array holds two levels, so a count of 3 must be turned down before any element is read.
  EXPECT_EQ(I().SetAlignLevels(3, two), 302);
  EXPECT_EQ(I().SetAlignLevels(2, nullptr), 302);
}

// The drift is CAL minus ALIGN for the selected preamp row and frequency, and it is reported only
// while the table is enabled. For 112 MHz that is -28.5 - (-29.0) = 0.5 dB.
TEST_F(RFPathGainNormCalibConstantTest, AlignCWIsTheDriftSinceCalibration) {
  ASSERT_EQ(I().InitCalibData(2), 0);
  ASSERT_EQ(I().SetCalibData(1, 112e6, -10.0f, -20.0f, -28.5f), 0);
  EXPECT_EQ(table->AlignCW(false, 1), 0.0) << "not enabled yet";
  table->SetEnable(true);
  EXPECT_EQ(table->AlignCW(false, 1), 0.0) << "right after calibration CAL equals ALIGN";
  const float levels[2] = {-31.5f, -29.0f};
  ASSERT_EQ(I().SetAlignLevels(2, levels), 0);
  GLOGGER().resetLog();
  EXPECT_DOUBLE_EQ(table->AlignCW(false, 1), 0.5);
  EXPECT_NE(Log().find("Align CW(preamp=0, LF=0):  CAL=-28.500  ALIGN=-29.000, diff = 0.500 dB"), std::string::npos);
  // No calibration point was set for 10 MHz, so CAL is still 0 there and the result is 0 -
  // (-31.5).
  EXPECT_DOUBLE_EQ(table->AlignCW(false, 0), 31.5);
  EXPECT_EQ(table->AlignCW(true, 1), 0.0) << "the other row is untouched";
  // An index outside the two frequencies yields 0 and not an error code.
  EXPECT_EQ(table->AlignCW(false, 2), 0.0);
  std::int32_t n = 0;
  const float* row = nullptr;
  ASSERT_EQ(table->GetAlignLevels(&n, &row), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(row[0], -31.5f);
  EXPECT_EQ(row[1], -29.0f);
}

TEST_F(RFPathGainNormCalibConstantTest, TableInfoFollowsThePreampRow) {
  // All four start as true, so the false answers prove that the call writes every output.
  bool mfc = true, pad = true, preamp = true, me = true;
  // The index is not checked against the number of frequencies: 7 is accepted, and the answer
  // depends on the selected row.
  ASSERT_EQ(I().GetTableInfo(7, &mfc, &pad, &preamp, &me), 0);
  EXPECT_FALSE(mfc || pad || preamp || me);
  table->SelectPreampRow(true);
  ASSERT_EQ(I().GetTableInfo(0, &mfc, &pad, &preamp, &me), 0);
  EXPECT_FALSE(mfc);
  EXPECT_TRUE(pad);
  EXPECT_TRUE(preamp);
  EXPECT_FALSE(me);
  EXPECT_EQ(I().GetTableInfo(0, nullptr, &pad, &preamp, &me), 302);
}

// The preamp row uses the same readings raised by 10 dB, so every block differs between its rows
// and a swapped row would be noticed. CAL and ALIGN differ as well, which exposes an exchange of
// those two blocks.
TEST_F(RFPathGainNormCalibConstantTest, GoldenVersion2PayloadReadsBackWithCalAndAlignApart) {
  ASSERT_EQ(I().InitCalibData(2), 0);
  for (bool preamp : {false, true}) {
    table->SelectPreampRow(preamp);
    const float p = preamp ? 10.0f : 0.0f;
    ASSERT_EQ(I().SetCalibData(0, 10e6, -10.0f + p, -30.0f + p, -32.0f + p), 0);
    ASSERT_EQ(I().SetCalibData(1, 112e6, -10.5f + p, -31.0f + p, -33.25f + p), 0);
    const float align[2] = {-32.5f + p, -34.0f + p};
    // Has to come after the calibration points, because SetCalibData overwrites ALIGN with the CAL
    // value.
    ASSERT_EQ(I().SetAlignLevels(2, align), 0);
  }
  // The preamp row is still selected here, yet the headroom goes to row 0; row 1 stays 0 in the
  // expected contents.
  ASSERT_EQ(I().SetHeadroom(2.5f, 4.125f), 0);
  const GainNormContents c{{-10.0f, -10.5f, 0.0f, -0.5f},
                   {-32.0f, -33.25f, -22.0f, -23.25f},
                   {-32.5f, -34.0f, -22.5f, -24.0f},
                   {-12.0f, -12.75f, -2.0f, -2.75f},
                   {2.5f, 4.125f, 0.0f, 0.0f}};
  ExpectGainNormContents(*table, c);
  // Setting data alone does not enable the table; serialising it below does.
  EXPECT_FALSE(table->GetEnable());
  const Bytes payload = SerializedPayload(*table);
  ASSERT_EQ(payload.size(), 108u);
  EXPECT_EQ(payload, MakeGainNormPayload(c));
  EXPECT_TRUE(table->GetEnable()) << "serialising enables the table";

  ASSERT_EQ(I().WriteToDevice(), 0);
  // A second table on the same manager, so that everything it reports must have come from the
  // written payload.
  RFPathGainNormCalibConstant back(manager, hw);
  ASSERT_EQ(static_cast<DSPL::iRFPathGainNormCalibConstant&>(back).ReadFromDevice(), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), 2);
  ExpectGainNormContents(back, c);
  float lf = 0, rfHeadroom = 0;
  ASSERT_EQ(static_cast<DSPL::iRFPathGainNormCalibConstant&>(back).GetHeadroom(&lf, &rfHeadroom), 0);
  EXPECT_EQ(lf, 2.5f);
  EXPECT_EQ(rfHeadroom, 4.125f);
  // Now enabled, the table answers with the stored level: LF off selects column 1 and preamp on
  // row 1, giving -0.5 + (-23.25 - (-21)) = -2.75.
  EXPECT_FLOAT_EQ(back.GetInternalAlignmentAbsoluteLevel_dBm(false, true), -2.75f);
  EXPECT_NE(Log().find("GetInternalAlignmentAbsoluteLevel_dBm() lf=0, preamp=1, level=-2.75 dBm"), std::string::npos);
  // The stored CAL and ALIGN are -23.25 and -24, so the drift survives the round trip.
  EXPECT_DOUBLE_EQ(back.AlignCW(true, 1), 0.75);
}

// Version 1 carries neither internal levels nor headroom. The loader fills the levels with the
// fixed answers in both preamp rows and the headroom with 2.7 and 3.9 in row 0 only.
TEST_F(RFPathGainNormCalibConstantTest, Version1TakesTheFixedLevelsAndLogsTheTable) {
  const GainNormContents v1{{-10, -11, -9, -8}, {-30, -31, -20, -21}, {-30.5f, -31.5f, -20.5f, -21.5f}, {}, {}};
  ASSERT_EQ(ParseExact(*table, MakeGainNormPayload(v1, 1)), 0);
  EXPECT_TRUE(table->GetEnable());
  EXPECT_EQ(table->GetVersionRead(), 1);
  const GainNormContents want{v1.pm, v1.cal, v1.align, {-10.8f, -11.2f, -10.8f, -11.2f}, {2.7f, 3.9f, 0.0f, 0.0f}};
  ExpectGainNormContents(*table, want);
  EXPECT_FLOAT_EQ(table->GetInternalAlignmentAbsoluteLevel_dBm(true, false), -10.8f);
  const std::string log = Log();
  // In these lines EXT shows the CAL block and INT the ALIGN block.
  for (const char* line :
       {" 10 MHz internal CW signal, preamp OFF: PM = -10.000 dBm,  EXT = -30.000 dBm, INT = -30.500 dBm",
        " 10 MHz internal CW signal, preamp ON: PM = -9.000 dBm,  EXT = -20.000 dBm, INT = -20.500 dBm",
        " 10 MHz internal CW signal, preamp OFF, -10.800 dBm", " 10 MHz internal CW signal, preamp  ON, -10.800 dBm",
        " 10 MHz headroom CW signal, 2.700 dB",
        "112 MHz internal CW signal, preamp OFF: PM = -11.000 dBm,  EXT = -31.000 dBm, INT = -31.500 dBm",
        "112 MHz internal CW signal, preamp ON: PM = -8.000 dBm,  EXT = -21.000 dBm, INT = -21.500 dBm",
        "112 MHz internal CW signal, preamp  ON, -11.200 dBm", "112 MHz headroom CW signal, 3.900 dB"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_LT(log.find(" 10 MHz headroom"), log.find("112 MHz internal CW signal, preamp OFF:")) << "column 0 first";

  // Without LOG_CAL_DATA nothing is logged.
  GLOGGER().setCurrentLogMask(~LOG_CAL_DATA);
  // Drops the lines of the first load, which would otherwise satisfy the search.
  GLOGGER().resetLog();
  ASSERT_EQ(ParseExact(*table, MakeGainNormPayload(v1, 1)), 0);
  EXPECT_EQ(Log().find("headroom CW signal"), std::string::npos);
}

// A refused payload must leave the matrices untouched but disable the table. A good load comes
// first, so that there is data to preserve and an enabled state to lose.
TEST_F(RFPathGainNormCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const GainNormContents c{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}};
  const Bytes good = MakeGainNormPayload(c);
  const Bytes good1 = MakeGainNormPayload(c, 1);
  ASSERT_EQ(ParseExact(*table, good), 0);
  // Takes the payload by value, so each case alters its own copy. Offset 0 is the version, 4 is n,
  // and 8 to 24 are the five block offsets.
  auto with = [](Bytes b, std::size_t at, std::int32_t v) {
    SetI32(b, at, v);
    return b;
  };
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // Unknown versions give 3307 and everything that does not fit gives 3308. Headers are cut one
  // byte short, at 27 and 19. A headroom offset of 93 would end at 109 in a payload of 108 bytes.
  // The largest offset would overflow a 32-bit sum of offset and block size, so the bounds check
  // has to withstand it.
  const std::vector<RefusedWith> cases = {
      {"empty", {}, 3308},
      {"three bytes", {2, 0, 0}, 3308},
      {"version 0", with(good, 0, 0), 3307},
      {"version 3", with(good, 0, 3), 3307},
      {"negative version", with(good, 0, -1), 3307},
      {"version 2 header cut", Bytes(good.begin(), good.begin() + 27), 3308},
      {"version 1 header cut", Bytes(good1.begin(), good1.begin() + 19), 3308},
      {"n = 3", with(good, 4, 3), 3308},
      {"n = 0", with(good, 4, 0), 3308},
      {"headroom cut", Bytes(good.begin(), good.end() - 1), 3308},
      {"ALIGN of version 1 cut", Bytes(good1.begin(), good1.end() - 4), 3308},
      {"PM outside", with(good, 8, 100), 3308},
      {"CAL negative", with(good, 12, -4), 3308},
      {"internal level far away", with(good, 20, big), 3308},
      {"headroom past the end", with(good, 24, 93), 3308},
  };
  ExpectRefusedWith(*table, cases);
  ExpectGainNormContents(*table, c);  // the data of the last accepted load stay
  // The stored level for this row and column is 15, so -10.8 shows that the refusal switched the
  // table back to the fixed answers.
  EXPECT_FLOAT_EQ(table->GetInternalAlignmentAbsoluteLevel_dBm(true, true), -10.8f) << "disabled: fixed answers";
}

}  // namespace
}  // namespace VYX_API::test
