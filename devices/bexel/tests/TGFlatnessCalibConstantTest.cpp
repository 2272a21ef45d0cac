// The tracking-generator flatness table: its payload byte by byte, the
// look-up of the generator settings for a power (bracket search, power
// register, attenuation, DAC interpolation and extensions, nominal and error
// answers), hostile payloads and the calibration operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/TGFlatnessCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::TGFlatnessCalibConstant;
using Column = std::vector<std::int32_t>;

// Points 1-4 GHz, reference power -5 dBm; "DAC 2" is 400 codes below "DAC 1"
// everywhere; every code grows by 100 a point.
struct TGFlatnessContents {
  std::vector<double> freqs = {1e9, 2e9, 3e9, 4e9};
  float refPower = -5.0f;
  // The columns in payload order are PWR, DAC 1, DAC 2, ATTEN 7, ATTEN 8 and ATTEN 30. Equal steps
  // of 100 per point make interpolated codes easy to work out by hand.
  Column columns[6] = {{10, 20, 30, 40},         {1000, 1100, 1200, 1300}, {600, 700, 800, 900},
                       {3000, 3100, 3200, 3300}, {3400, 3500, 3600, 3700}, {5000, 5100, 5200, 5300}};
  // Cuts the frequencies and all columns together, because the payload has a single count for all
  // of them.
  void Resize(std::size_t n) {
    freqs.resize(n);
    for (Column& c : columns) c.resize(n);
  }
};

// Lays out a 40-byte header, then the frequencies as doubles, then six columns of 32-bit codes, 40
// + 32n bytes in all. The header holds the version, the count, the offset of the frequencies, six
// column offsets and the reference power.
Bytes MakeTGFlatnessPayload(const TGFlatnessContents& c, std::int32_t version = 0) {
  const std::int32_t n = static_cast<std::int32_t>(c.freqs.size());
  PayloadBuilder b;
  b.I32(version).I32(n).I32(40);
  // Each column starts 4n bytes after the one before it, behind the 8n bytes of frequencies. With
  // four points the offsets are 72, 88, 104, 120, 136 and 152, and the payload ends at 168.
  for (int k = 0; k < 6; ++k) b.I32(40 + 8 * n + 4 * n * k);
  b.F32(c.refPower);
  for (double f : c.freqs) b.F64(f);
  for (const Column& col : c.columns)
    for (std::int32_t v : col) b.I32(v);
  return b.bytes;
}

struct TGSettings {
  std::int32_t reg6, att, dac;
  bool operator==(const TGSettings& o) const { return reg6 == o.reg6 && att == o.att && dac == o.dac; }
};

// Gives a failed comparison readable values in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const TGSettings& s) {
  return os << "{" << s.reg6 << ", " << s.att << ", " << s.dac << "}";
}

class TGFlatnessCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<TGFlatnessCalibConstant>(manager, hw);
  }
  TGSettings Lookup(double f, double p) {
    // 99 is not an expected setting in these tests, so an output that was not written stands out.
    TGSettings s{99, 99, 99};
    table->Gain_dB(f, p, &s.reg6, &s.att, &s.dac);
    return s;
  }
  void Calibrate(const TGFlatnessContents& c) {
    const std::int32_t n = static_cast<std::int32_t>(c.freqs.size());
    // InitCalibData has to come first: it sets the number of points, and the later calls refuse
    // data of another length.
    ASSERT_EQ(table->InitCalibData(n, c.freqs.data()), 0);
    ASSERT_EQ(table->SetCalibData(n, c.freqs.data(), c.columns[0].data(), c.columns[1].data(), c.columns[2].data(),
                                  c.refPower),
              0);
    // Power table types 0, 1 and 2 are ATTEN 7, ATTEN 8 and ATTEN 30, stored as columns 3 to 5.
    for (int type = 0; type < 3; ++type) ASSERT_EQ(table->SetPowerTable(type, n, c.columns[3 + type].data()), 0);
  }
  static void ExpectContents(const TGFlatnessCalibConstant& t, const TGFlatnessContents& c) {
    // Must hold before the loop, which indexes the table by the expected number of points.
    ASSERT_EQ(t.GetFrequencies().GetSize(), static_cast<int>(c.freqs.size()));
    EXPECT_EQ(t.GetReferencePower(), c.refPower);
    for (std::size_t i = 0; i < c.freqs.size(); ++i) {
      EXPECT_EQ(t.GetFrequencies()[static_cast<int>(i)], c.freqs[i]);
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(t.GetColumn(static_cast<TGFlatnessCalibConstant::Column>(k))[static_cast<int>(i)], c.columns[k][i])
            << k << i;
    }
  }

  // The fakes are declared before the table so that they outlive it.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<TGFlatnessCalibConstant> table;
};

TEST_F(TGFlatnessCalibConstantTest, ConstructionStateAndInterfaceSlots) {
  EXPECT_STREQ(table->GetDescription(), "TG Flatness calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_tgFlatnessCC.bin");
  EXPECT_EQ(table->GetFrequencies().GetSize(), 1);
  EXPECT_EQ(table->GetReferencePower(), 0.0f);
  TGFlatnessCalibConstant::HWSettings s{};
  EXPECT_EQ(table->GetHWSettings(&s), &s);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.SampleCount, 8192);
  EXPECT_EQ(s.RFAttenuation, 10.0);
  EXPECT_EQ(s.IFVGAGain, 12.0);
  EXPECT_EQ(s.IFAttenuation, 17.0);
  EXPECT_EQ(s.MFC10dBAtten + s.Atten20dB + s.Preamp + s.MEAmp, 0);

  DSPL::iTGFlatnessCalibConstant& i = *table;
  // Starts as true, so the call has to write false for the check to pass.
  bool enabled = true;
  ASSERT_EQ(i.GetEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
  ASSERT_EQ(i.SetEnable(true), 0);
  // Enabling alone makes the table valid, even with no calibration loaded.
  EXPECT_TRUE(table->IsValid());
  EXPECT_EQ(i.Reserved2(), 9901);
  EXPECT_EQ(i.Reserved10(), 9901);
}

TEST_F(TGFlatnessCalibConstantTest, GoldenPayloadReadsBackEqual) {
  TGFlatnessContents c;
  // Three points give 40 + 32 x 3 = 136 bytes, the size checked below.
  c.Resize(3);
  Calibrate(c);
  // Calibrating leaves the table disabled; it is writing the payload that enables it, as the
  // second check shows.
  EXPECT_FALSE(table->GetEnable());
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(table->GetEnable());
  ASSERT_EQ(written.size(), 136u);
  EXPECT_EQ(written, MakeTGFlatnessPayload(c));

  TGFlatnessCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  ExpectContents(back, c);
  // Loading logs one line per point, with each code followed by its difference from the point
  // before. The first point has none and shows 0; at 2 GHz DAC 1 shows 1100 - 1000 = 100.
  const std::string log = Log();
  EXPECT_NE(log.find("tgFlatness         FREQ            PWR      DAC 1(diff)       DAC 2(diff)     ATTEN 7(diff)     "
                     "ATTEN 8(diff)    ATTEN 30(diff)"),
            std::string::npos);
  EXPECT_NE(log.find("tgFlatness  1000.000000 MHz:        10,      1000(    0),       600(    0),      3000(    0),"
                     "      3400(    0),      5000(    0)"),
            std::string::npos);
  EXPECT_NE(log.find("tgFlatness  2000.000000 MHz:        20,      1100(  100),       700(  100),      3100(  100),"
                     "      3500(  100),      5100(  100)"),
            std::string::npos);

  // The same contents must also survive the path through the device, read back by a table that has
  // not seen them.
  ASSERT_EQ(table->WriteToDevice(), 0);
  TGFlatnessCalibConstant fromFlash(manager, hw);
  ASSERT_EQ(fromFlash.ReadFromDevice(), 0);
  ExpectContents(fromFlash, c);
}

// The attenuation is the power minus the reference of -5 dBm, cut toward zero and at most 0. At
// -22 dBm, 10 is added first: -12 + 5 = -7, and the ATTEN 7 code 3025 at 1.25 GHz drops by 400 to
// 2625. At -21.9 dBm the -16.9 becomes -16, which is 8/22 of the way from 3425 to 5025, so 4006
// after the cut. Above -3 dBm the code rises by 40 per dB: 0 dBm adds 120.
TEST_F(TGFlatnessCalibConstantTest, SettingsForAPower) {
  ASSERT_EQ(ParseExact(*table, MakeTGFlatnessPayload(TGFlatnessContents{})), 0);
  const struct {
    const char* what;
    double f, p;
    TGSettings expected;
  } cases[] = {
      {"-3 dBm: the PWR column (a tie takes the upper point), no DAC extension", 1.5e9, -3.0, {20, 0, 1050}},
      {"-2.5 dBm: reg6 5, D changed by -0.05 x (DAC 2 - DAC 1)", 1.5e9, -2.5, {5, 0, 1070}},
      {"-22 dBm: p + 10 for att, the whole DAC 2 - DAC 1 added", 1.25e9, -22.0, {10, -7, 2625}},
      {"-21.9 dBm: p itself, between ATTEN 8 and ATTEN 30", 1.25e9, -21.9, {10, -16, 4006}},
      {"above the reference power: att clamped to 0", 2e9, -4.0, {20, 0, 1100}},
      {"above the reference power and -3 dBm: the extension too", 2e9, 0.0, {5, 0, 1220}},
      {"att -7: the ATTEN 7 point", 3e9, -12.0, {30, -7, 3200}},
      {"att -7.5 truncated toward zero", 3e9, -12.5, {30, -7, 3200}},
      {"att -8: the ATTEN 8 point", 3e9, -13.0, {30, -8, 3600}},
      {"below the first point: along the first segment", 0.5e9, -5.0, {10, 0, 950}},
      {"above the last point: along the last segment", 5e9, -5.0, {40, 0, 1400}},
  };
  for (const auto& k : cases) EXPECT_EQ(Lookup(k.f, k.p), k.expected) << k.what;

  // Clears the lines of the earlier look-ups, so the trace found below belongs to this one call.
  GLOGGER().resetLog();
  Lookup(1.5e9, -3.0);
  EXPECT_NE(Log().find("TGFlatnessCalibConstant::Gain_dB(freq=1500.000000 MHz, power=-3.0 dBm) reg6=20, att=0, "
                       "dac=1050"),
            std::string::npos);
}

// A code of 0 marks a point that cannot be used. At 2.5 GHz the bracket is 2 to 3 GHz; losing 3
// GHz moves it to 1 to 2 GHz, and the line is extended to 1000 + 1.5 x 100 = 1150. Losing 2 GHz
// also spoils the pair below, so 3 to 4 GHz is used: 1200 - 50 = 1150. The PWR code comes from the
// nearer point of the moved bracket.
TEST_F(TGFlatnessCalibConstantTest, UnreachedPointsMoveTheBracket) {
  const struct {
    const char* what;
    int point;  // ATTEN 7 of this point is not calibrated
    TGSettings expected;
  } cases[] = {
      {"the pair below is usable", 2, {20, 0, 1150}},
      {"none below: the pair above", 1, {30, 0, 1150}},
  };
  for (const auto& k : cases) {
    // Fresh contents for each case, so that only one point is unusable at a time.
    TGFlatnessContents c;
    c.columns[TGFlatnessCalibConstant::kAtten7][k.point] = 0;
    ASSERT_EQ(ParseExact(*table, MakeTGFlatnessPayload(c)), 0);
    EXPECT_EQ(Lookup(2.5e9, -5.0), k.expected) << k.what;
  }
  // A power that needs only ATTEN 8 and 30 keeps the bracket of f.
  EXPECT_EQ(Lookup(2.5e9, -13.0).reg6, 30);
}

TEST_F(TGFlatnessCalibConstantTest, NominalAndErrorAnswers) {
  // No payload has been loaded yet, so the nominal settings come back with a DAC code of 0; the
  // failed bracket search below answers 2000 instead.
  EXPECT_EQ(Lookup(2e9, -10.0), (TGSettings{-4, 0, 0})) << "not valid";
  TGFlatnessContents c;
  // Negative codes are unusable just like 0. The loader accepts them, so it is the look-up that
  // has to cope when no pair of points is left.
  for (std::int32_t& v : c.columns[TGFlatnessCalibConstant::kAtten7]) v = -1;
  ASSERT_EQ(ParseExact(*table, MakeTGFlatnessPayload(c)), 0);
  // Clears the log so that the missing trace line is judged on this look-up alone.
  GLOGGER().resetLog();
  EXPECT_EQ(Lookup(2.5e9, -5.0), (TGSettings{-4, 0, 2000})) << "no usable bracket";
  const std::string log = Log();
  EXPECT_NE(log.find("TGFlatnessCalibConstant::Gain_dB(freq=2500000000.000000, power=-5.000000) lowerFreqIndex=2  "
                     "upperFreqIndex=3"),
            std::string::npos);
  EXPECT_EQ(log.find("reg6="), std::string::npos) << "no trace line";
  // Null outputs are not written.
  table->Gain_dB(2e9, -13.0, nullptr, nullptr, nullptr);
}

TEST_F(TGFlatnessCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const Bytes good = MakeTGFlatnessPayload(TGFlatnessContents{});
  // Takes the payload by value and returns the changed copy, so each case starts from the same
  // good bytes.
  auto with = [](std::size_t at, std::int32_t v, Bytes b) {
    SetI32(b, at, v);
    return b;
  };
  const std::int32_t size = static_cast<std::int32_t>(good.size());
  // One point is well formed but refused, since a look-up needs two points to draw a line.
  TGFlatnessContents one;
  one.Resize(1);
  // The patched positions are header fields: 4 is the count, 8 the frequency offset, 12 PWR, 20
  // DAC 2, 24 ATTEN 7 and 32 ATTEN 30. The bounds check must not wrap: 0x40000000 points x 4 bytes
  // is 0 in 32 bits, and 0x7FFFFFF0 + 16 passes the largest signed value. At size - 8 a column of
  // 16 bytes begins inside the payload but ends beyond it.
  const std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"three bytes", Bytes(good.begin(), good.begin() + 3)},
      {"version 1", with(0, 1, good)},
      {"header cut short", Bytes(good.begin(), good.begin() + 39)},
      {"last byte missing", Bytes(good.begin(), good.end() - 1)},
      {"no points", with(4, 0, good)},
      {"negative count", with(4, -2, good)},
      {"one point", MakeTGFlatnessPayload(one)},
      {"a count no payload holds", with(4, 0x40000000, good)},
      {"frequencies beyond the end", with(8, size - 8, good)},
      {"PWR negative", with(12, -16, good)},
      {"DAC 2 at the end", with(20, size, good)},
      {"ATTEN 30 overlapping the end", with(32, size - 8, good)},
      {"ATTEN 7 far out", with(24, 0x7FFFFFF0, good)},
  };
  ExpectRefused(*table, cases);
  // The refused payloads leave the single point from construction in place.
  EXPECT_EQ(table->GetFrequencies().GetSize(), 1);

  // The reference power is taken before the version check.
  TGFlatnessContents other;
  other.refPower = -7.5f;
  // The refusal does not undo this one field: the reference power has already changed to -7.5 when
  // the version is rejected.
  EXPECT_EQ(ParseExact(*table, MakeTGFlatnessPayload(other, 1)), 3307);
  EXPECT_EQ(table->GetReferencePower(), -7.5f);
}

TEST_F(TGFlatnessCalibConstantTest, CalibrationOperations) {
  // Set before calibrating, because the start temperature is taken from the device during that
  // sequence.
  manager.deviceTemperature = 33.0;
  const TGFlatnessContents c;
  Calibrate(c);
  EXPECT_EQ(table->GetStartTemp(), 33.0);
  ExpectContents(*table, c);

  std::int32_t n = 0;
  double* f = nullptr;
  std::int32_t *pwr = nullptr, *dac1 = nullptr, *dac2 = nullptr;
  float ref = 0;
  // GetTable allocates the four arrays and hands them to the caller, who has to release them with
  // delete[]; GetPowerTable does the same with its one.
  ASSERT_EQ(table->GetTable(&n, &f, &pwr, &dac1, &dac2, &ref), 0);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(ref, -5.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f[i], c.freqs[i]);
    EXPECT_EQ(pwr[i], c.columns[0][i]);
    EXPECT_EQ(dac1[i], c.columns[1][i]);
    EXPECT_EQ(dac2[i], c.columns[2][i]);
  }
  delete[] f;
  delete[] pwr;
  delete[] dac1;
  delete[] dac2;
  // Type 3 has no table behind it, yet the call succeeds and returns four zeros, which must be
  // released like the others.
  for (int type = 0; type < 4; ++type) {
    std::int32_t* v = nullptr;
    ASSERT_EQ(table->GetPowerTable(type, &n, &v), 0);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], type < 3 ? c.columns[3 + type][i] : 0) << type << i;
    delete[] v;
  }

  // Five values, so that the call that claims five points still has real data behind it.
  const std::int32_t codes[5] = {1, 2, 3, 4, 5};
  // The calls run while this array is being filled, and the loop afterwards only compares the
  // stored statuses.
  const struct {
    const char* what;
    ReturnStatus rc;
  } bad[] = {
      {"power table of 3 values", table->SetPowerTable(0, 3, codes)},
      {"power table without values", table->SetPowerTable(0, 4, nullptr)},
      {"calib data of 5 values", table->SetCalibData(5, c.freqs.data(), codes, codes, codes, 1.0f)},
      {"calib data without DAC 2", table->SetCalibData(4, c.freqs.data(), codes, codes, nullptr, 1.0f)},
      {"table without count", table->GetTable(nullptr, &f, &pwr, &dac1, &dac2, &ref)},
      {"power table without count", table->GetPowerTable(0, nullptr, &pwr)},
      {"one frequency", table->InitCalibData(1, c.freqs.data())},
      {"no frequencies", table->InitCalibData(4, nullptr)},
  };
  for (const auto& k : bad) EXPECT_EQ(k.rc, 302) << k.what;
  ASSERT_EQ(table->SetPowerTable(7, 4, codes), 0) << "another type changes nothing";
  // Covers the refused calls as well: none of them may have changed a frequency, a column or the
  // reference power.
  ExpectContents(*table, c);

  // InitCalibData with an unchanged count keeps the columns.
  ASSERT_EQ(table->InitCalibData(4, c.freqs.data()), 0);
  // A recalibration on the same number of points can thus begin without losing the codes already
  // stored.
  ExpectContents(*table, c);
  GLOGGER().resetLog();
  ASSERT_EQ(table->SetCalibData(4, c.freqs.data(), codes, codes, codes, 2.0f), 0);
  EXPECT_NE(Log().find("TGFlatnessCalibConstant::SetCalibData 4 4"), std::string::npos);
  EXPECT_EQ(table->GetReferencePower(), 2.0f);
  // Only four of the five codes are taken, so the last point holds 4.
  EXPECT_EQ(table->GetColumn(TGFlatnessCalibConstant::kDac2)[3], 4);
}

}  // namespace
}  // namespace VYX_API::test
