// The RF channel-response table: the payload byte by byte, the calibration
// passes for both preamplifier states, the calibration frequencies of a band
// table, the engineering dumps and the loader's refusals of short and
// hostile payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RFChanRespCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "devices/bexel/tests/RefusedPayloadCases.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::RFChanRespCalibConstant;

// Tests the response table from calibration to flash and back, using a payload written by hand as
// the reference. MakeRFChanRespContents supplies the data; Calibrate enters it through the two
// preamplifier passes, MakeRFChanRespPayload writes it as bytes, and ExpectRFChanRespContents
// compares what a table holds. Calibrating does not enable the table, whereas an accepted load
// does, so several tests set the flag by hand to see who clears it. The frequency tests are
// separate from this path: they depend only on the fake hardware's band table and maximum centre
// frequency.
constexpr double MHz = 1e6;

// A table's contents: IF offsets, RF frequencies, and the two k x m responses.
struct RFChanRespContents {
  // Both in Hz. Their sizes, m offsets and k frequencies, fix the shape of the responses, which
  // are indexed [frequency][offset].
  std::vector<double> offsets, freqs;
  std::vector<std::vector<float>> paOff, paOn;
};

// The values are multiples of 1/8, exact in a float, so they can be compared with ==. The two
// responses differ in start and slope, so swapping them is noticed.
RFChanRespContents MakeRFChanRespContents(int m, int k) {
  RFChanRespContents c;
  // The integer division puts zero at index m / 2: five offsets run from -20 to 20 MHz, while two
  // give -10 MHz and 0.
  for (int j = 0; j < m; ++j) c.offsets.push_back((j - m / 2) * 10 * MHz);
  for (int i = 0; i < k; ++i) c.freqs.push_back(23 * MHz + i * 10 * MHz);
  for (int i = 0; i < k; ++i) {
    std::vector<float> off, on;
    for (int j = 0; j < m; ++j) {
      off.push_back(-0.25f * j + 0.5f * static_cast<float>(i % 7));
      on.push_back(1.0f + 0.125f * j - 0.75f * static_cast<float>(i % 5));
    }
    c.paOff.push_back(off);
    c.paOn.push_back(on);
  }
  return c;
}

// The version 0 payload written from the layout, independently of the table.
Bytes MakeRFChanRespPayload(const RFChanRespContents& c, std::int32_t version = 0) {
  const auto m = static_cast<std::int32_t>(c.offsets.size()), k = static_cast<std::int32_t>(c.freqs.size());
  PayloadBuilder b;
  // Seven words make the 28-byte header: version, m, k and four offsets. For m = 5 and k = 100 the
  // blocks start at 28, 68, 868 and 2868, and the payload ends at 4868.
  b.I32(version).I32(m).I32(k).I32(28).I32(28 + 8 * m).I32(28 + 8 * m + 8 * k).I32(28 + 8 * m + 8 * k + 4 * m * k);
  for (double f : c.offsets) b.F64(f);
  for (double f : c.freqs) b.F64(f);
  // Rows are written one after another, so the m values of one RF frequency lie together.
  for (const auto& row : c.paOff)
    for (float v : row) b.F32(v);
  for (const auto& row : c.paOn)
    for (float v : row) b.F32(v);
  return b.bytes;
}

// Copies into a std::vector so that gtest can compare and print whole contents.
std::vector<double> Values(const DSPL::VecReal64& v) { return std::vector<double>(v.GetPtr(), v.GetPtr() + v.GetSize()); }

void ExpectRFChanRespContents(RFChanRespCalibConstant& table, const RFChanRespContents& c) {
  DSPL::VecReal64 offsets, freqs;
  DSPL::MatReal32 off, on;
  ASSERT_EQ(table.GetResponseTables(offsets, freqs, off, on), 0);
  EXPECT_EQ(Values(offsets), c.offsets);
  EXPECT_EQ(Values(freqs), c.freqs);
  // The shapes are asserted before the loops, since the element access below relies on them.
  ASSERT_EQ(off.GetRows(), static_cast<int>(c.freqs.size()));
  ASSERT_EQ(off.GetCols(), static_cast<int>(c.offsets.size()));
  ASSERT_EQ(on.GetRows(), off.GetRows());
  ASSERT_EQ(on.GetCols(), off.GetCols());
  for (int i = 0; i < off.GetRows(); ++i)
    for (int j = 0; j < off.GetCols(); ++j) {
      EXPECT_EQ(off[i][j], c.paOff[i][j]) << i << "," << j;
      EXPECT_EQ(on[i][j], c.paOn[i][j]) << i << "," << j;
    }
}

// A file that cannot be opened reads as an empty string, so a missing dump appears as a text
// mismatch.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RFChanRespCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    // Tests that need another limit overwrite this later; the value in force when the frequencies
    // are requested is the one that counts.
    hw.hardwareInfo.MaxCenterFreq = 7.5e9;
    table = std::make_unique<RFChanRespCalibConstant>(manager, hw);
  }
  // Both calibration passes as the factory calibration runs them.
  void Calibrate(const RFChanRespContents& c) {
    DSPL::iRFChanRespCalibConstant& i = *table;
    const auto m = static_cast<std::int32_t>(c.offsets.size()), k = static_cast<std::int32_t>(c.freqs.size());
    // InitCalibData selects the state that the following SetCalibData calls fill, so the rows of a
    // pass must come between its own Init and the next.
    for (bool preamp : {false, true}) {
      ASSERT_EQ(i.InitCalibData(preamp, m, c.offsets.data(), k, c.freqs.data()), 0);
      const auto& rows = preamp ? c.paOn : c.paOff;
      for (std::int32_t r = 0; r < k; ++r) ASSERT_EQ(i.SetCalibData(r, m, rows[r].data()), 0);
    }
  }
  // Takes start and stop in Hz and replaces the whole band table, so one test can call it
  // repeatedly with different bands.
  std::vector<double> CalFrequencies(const std::vector<std::pair<double, double>>& bands) {
    hw.bandTable.clear();
    for (const auto& [start, stop] : bands) {
      BandRecord b{};
      b.StartFreq = start;
      b.StopFreq = stop;
      hw.bandTable.push_back(b);
    }
    DSPL::VecReal64 freqs;
    freqs.Set(-1.0, 3);  // whatever was there is replaced
    static_cast<DSPL::iRFChanRespCalibConstant&>(*table).GetCalFrequencies(freqs);
    return Values(freqs);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<RFChanRespCalibConstant> table;
};

TEST_F(RFChanRespCalibConstantTest, ConstructionState) {
  EXPECT_STREQ(table->GetDescription(), "RF channel response calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_rfChanRespCC.bin");
  EXPECT_EQ(table->GetExpectedVersion(), 0);
  EXPECT_FALSE(static_cast<DSPL::iRFChanRespCalibConstant&>(*table).GetEnable());
  // The five default IF offsets are there from the start, but no RF frequencies, which is why the
  // table cannot be serialised yet.
  EXPECT_EQ(Values(table->GetIFOffsets()), (std::vector<double>{-20e6, -10e6, 0.0, 10e6, 20e6}));
  EXPECT_EQ(table->GetRFFrequencies().GetSize(), 0);
  EXPECT_EQ(table->GetResponse(false).GetRows(), 1);
  EXPECT_EQ(table->GetResponse(true).GetCols(), 1);
  EXPECT_EQ(table->GetResponse(false)[0][0], 0.0f);
  ReturnStatus rc = 0;
  EXPECT_TRUE(SerializedPayload(*table, &rc).empty()) << "no RF frequencies: nothing to write";
  // The code is checked as well as the empty result, because SerializedPayload returns no bytes
  // for any failure.
  EXPECT_EQ(rc, 3306);
}

TEST_F(RFChanRespCalibConstantTest, GoldenPayloadOf5OffsetsAnd100FrequenciesReadsBack) {
  const RFChanRespContents c = MakeRFChanRespContents(5, 100);
  Calibrate(c);
  EXPECT_FALSE(table->GetEnable()) << "a calibrated table stays disabled until read back";
  const Bytes payload = SerializedPayload(*table);
  // 28 header bytes, 40 for the offsets, 800 for the frequencies and 2000 for each response.
  EXPECT_EQ(payload.size(), 4868u);
  EXPECT_EQ(payload, MakeRFChanRespPayload(c));
  EXPECT_FALSE(table->GetEnable()) << "Serialize leaves the flag";

  ASSERT_EQ(static_cast<DSPL::iRFChanRespCalibConstant&>(*table).WriteToDevice(), 0);
  EXPECT_FALSE(table->GetEnable());
  // Reading into a new table proves that the contents come from the device and not from the
  // calibration above.
  RFChanRespCalibConstant back(manager, hw);
  DSPL::iRFChanRespCalibConstant& j = back;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(j.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), 0);
  ExpectRFChanRespContents(back, c);
  EXPECT_EQ(SerializedPayload(back), payload);
}

TEST_F(RFChanRespCalibConstantTest, SecondPassKeepsThePreampOffResponse) {
  const RFChanRespContents c = MakeRFChanRespContents(3, 4);
  DSPL::iRFChanRespCalibConstant& i = *table;
  ASSERT_EQ(i.InitCalibData(false, 3, c.offsets.data(), 4, c.freqs.data()), 0);
  EXPECT_FALSE(table->GetPreampSelect());
  for (int r = 0; r < 4; ++r) ASSERT_EQ(i.SetCalibData(r, 3, c.paOff[r].data()), 0);
  // Same m and k as the first pass, which is the condition for the preamp-off values to survive
  // this call.
  ASSERT_EQ(i.InitCalibData(true, 3, c.offsets.data(), 4, c.freqs.data()), 0);
  EXPECT_TRUE(table->GetPreampSelect());
  // A partial row fills its first columns only.
  const float two[2] = {9.0f, 8.0f};
  ASSERT_EQ(i.SetCalibData(1, 2, two), 0);
  const DSPL::MatReal32& off = table->GetResponse(false);
  const DSPL::MatReal32& on = table->GetResponse(true);
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(off[r][j], c.paOff[r][j]);
  EXPECT_EQ(on[1][0], 9.0f);
  EXPECT_EQ(on[1][1], 8.0f);
  // The third column was not supplied, so it keeps the zero set by InitCalibData.
  EXPECT_EQ(on[1][2], 0.0f);

  // A new shape starts from zero.
  ASSERT_EQ(i.InitCalibData(false, 2, c.offsets.data(), 4, c.freqs.data()), 0);
  EXPECT_EQ(table->GetResponse(false).GetCols(), 2);
  EXPECT_EQ(table->GetResponse(false)[0][0], 0.0f);
}

TEST_F(RFChanRespCalibConstantTest, OutOfRangeArgumentsChangeNothing) {
  const RFChanRespContents c = MakeRFChanRespContents(5, 3);
  DSPL::iRFChanRespCalibConstant& i = *table;
  // Selects preamp off with a valid call, so the refused calls below, which ask for preamp on,
  // would be noticed if they changed the selection.
  ASSERT_EQ(i.InitCalibData(false, 5, c.offsets.data(), 3, c.freqs.data()), 0);
  // Set by hand, because a calibrated table is disabled and a refused call that cleared the flag
  // would otherwise go unseen.
  table->SetEnable(true);
  EXPECT_EQ(i.InitCalibData(true, 0, c.offsets.data(), 3, c.freqs.data()), 302);
  EXPECT_EQ(i.InitCalibData(true, 5, c.offsets.data(), 0, c.freqs.data()), 302);
  EXPECT_EQ(i.InitCalibData(true, 5, nullptr, 3, c.freqs.data()), 302);
  EXPECT_EQ(i.InitCalibData(true, 5, c.offsets.data(), 3, nullptr), 302);
  EXPECT_TRUE(table->GetEnable());
  EXPECT_FALSE(table->GetPreampSelect());
  const std::int32_t headerBefore = table->GetHeaderSize();
  const float v[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    std::int32_t index, count;
    const float* values;
  };
  // With k = 3 and m = 5 the accepted rows are 0 to 2 and the accepted counts 1 to 5; each case
  // breaks one of these limits or passes null.
  for (const Case& k : {Case{"rfIndex = k", 3, 5, v}, Case{"negative rfIndex", -1, 5, v},
                        Case{"no values", 0, 0, v}, Case{"more than m values", 0, 6, v},
                        Case{"null values", 0, 5, nullptr}})
    EXPECT_EQ(i.SetCalibData(k.index, k.count, k.values), 302) << k.what;
  EXPECT_EQ(table->GetHeaderSize(), headerBefore) << "no header built";
  EXPECT_EQ(table->GetResponse(false)[0][0], 0.0f);
}

TEST_F(RFChanRespCalibConstantTest, CalFrequenciesOfTheLowBands) {
  const std::vector<double> got = CalFrequencies({{0, 22 * MHz}, {22 * MHz, 100 * MHz}, {100 * MHz, 400 * MHz}});
  // The direct band below 22 MHz adds nothing. The next is too narrow for the full pattern: it
  // runs in steps of 10 from 23 to 83 and then ends on 100, without a point at 93.
  std::vector<double> want = {23, 33, 43, 53, 63, 73, 83, 100, 101, 111, 121, 131};
  // The middle of the wide band goes by 15 MHz from 131 + 15 = 146. After 341 the next step would
  // be 356, beyond the limit of 400 - 45 = 355, so 355 itself closes the middle.
  for (int f = 146; f <= 341; f += 15) want.push_back(f);
  for (double f : {355.0, 370.0, 380.0, 390.0, 400.0}) want.push_back(f);
  for (double& f : want) f *= MHz;
  ASSERT_EQ(got.size(), 31u);
  EXPECT_EQ(got, want);
}

TEST_F(RFChanRespCalibConstantTest, CalFrequenciesAbove7_5GHzStepBy30MHz) {
  // The fixture's limit of 7.5 GHz would leave this band without points, as it starts right there.
  hw.hardwareInfo.MaxCenterFreq = 20e9;
  const std::vector<double> got = CalFrequencies({{0, 22 * MHz}, {7500 * MHz, 7800 * MHz}});
  // lo = 7501: edges 7501..7531; middle from 7561 by 30 up to h2 = 7740; edges 7770..7790; 7800.
  std::vector<double> want = {7501, 7511, 7521, 7531, 7561, 7591, 7621, 7651, 7681, 7711, 7740, 7770, 7780, 7790, 7800};
  for (double& f : want) f *= MHz;
  EXPECT_EQ(got, want);
}

TEST_F(RFChanRespCalibConstantTest, CalFrequenciesStopAtTheMaximum) {
  hw.hardwareInfo.MaxCenterFreq = 150 * MHz;
  // Band 2 starts at the maximum (start + 1 Hz above it): it and band 3 get no points;
  // band 1 is cut at the maximum.
  const std::vector<double> got =
      CalFrequencies({{0, 22 * MHz}, {22 * MHz, 200 * MHz}, {150 * MHz, 400 * MHz}, {400 * MHz, 800 * MHz}});
  // Band 1 is treated as ending at 150, not 200: the middle runs from 68 by 15 to 98, closes at
  // 150 - 45 = 105, and the upper edge is 120 to 150.
  std::vector<double> want = {23, 33, 43, 53, 68, 83, 98, 105, 120, 130, 140, 150};
  for (double& f : want) f *= MHz;
  EXPECT_EQ(got, want);
  EXPECT_TRUE(CalFrequencies({{0, 22 * MHz}}).empty()) << "the direct band alone has no points";
}

TEST_F(RFChanRespCalibConstantTest, EngineeringDumps) {
  // The dumps are written during a load only while this option is set, so it must precede
  // ParseExact.
  GLOGGER().setCurrentOptionMask(OPT_DUMP_CAL_DATA);
  const RFChanRespContents c = MakeRFChanRespContents(2, 2);
  ASSERT_EQ(ParseExact(*table, MakeRFChanRespPayload(c)), 0);
  // The first line holds the IF offsets after an empty cell; each later line starts with its RF
  // frequency. Every entry is followed by a comma and a space, which leaves one at the end of the
  // line.
  EXPECT_EQ(ReadText(root / "_pelterra" / "qz__rfcr_AmpPAOff.csv"),
            ",-1e+07, 0, \n2.3e+07, 0, -0.25, \n3.3e+07, 0.5, 0.25, \n");
  EXPECT_EQ(ReadText(root / "_pelterra" / "qz__rfcr_AmpPAOn.csv"),
            ",-1e+07, 0, \n2.3e+07, 1, 1.125, \n3.3e+07, 0.25, 0.375, \n");

  // Without the engineering folder the dump fails and so does the load.
  std::filesystem::remove_all(root / "_pelterra");
  table->SetEnable(true);
  // The payload is the one accepted above, so the refusal can only come from the missing folder,
  // which the load does not create.
  EXPECT_EQ(ParseExact(*table, MakeRFChanRespPayload(c)), 3307);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_FALSE(std::filesystem::exists(root / "_pelterra"));
}

TEST_F(RFChanRespCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const RFChanRespContents c = MakeRFChanRespContents(3, 2);
  const Bytes good = MakeRFChanRespPayload(c);
  // Loaded first so that there are contents to lose; the last check shows that none of the
  // refusals replaced them.
  ASSERT_EQ(ParseExact(*table, good), 0);
  // Replaces one header word of a good copy. Byte 0 is the version, 4 is m, 8 is k, and 12 to 24
  // hold the four block offsets.
  auto with = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    return b;
  };
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // For m = 3 and k = 2 the blocks start at 28, 52, 68 and 92 and the payload ends at 116. Raising
  // m to 4 makes the last response need 92 + 32 = 124 bytes, and raising k to 3 needs 128. A wrong
  // version gives 3307, a size or offset that does not fit 3308.
  const std::vector<RefusedWith> cases = {
      {"empty", {}, 3308},
      {"shorter than 8 bytes", Bytes(good.begin(), good.begin() + 7), 3308},
      {"header cut", Bytes(good.begin(), good.begin() + 27), 3308},
      {"last response cut", Bytes(good.begin(), good.end() - 1), 3308},
      {"version 1", with(0, 1), 3307},
      {"m beyond the payload", with(4, 4), 3308},
      {"k beyond the payload", with(8, 3), 3308},
      {"no IF offsets", with(4, 0), 3308},
      {"negative k", with(8, -2), 3308},
      {"m x k overflows", with(4, big), 3308},
      {"huge m and k", with(8, big), 3308},
      {"IF offsets outside", with(12, static_cast<std::int32_t>(good.size()) - 8), 3308},
      {"negative offset", with(16, -8), 3308},
      {"response outside", with(20, static_cast<std::int32_t>(good.size())), 3308},
      {"second response at the end", with(24, big), 3308},
  };
  ExpectRefusedWith(*table, cases);
  ExpectRFChanRespContents(*table, c);  // the data of the last accepted load stay
}

}  // namespace
}  // namespace VYX_API::test
