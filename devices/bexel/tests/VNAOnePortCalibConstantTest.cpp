// The VNA one-port calibration table: its version 1 payload byte by byte,
// the read-only version 0 payload (band 0 only), the band level records from
// the hardware model, the measured flags, the accessors and their argument
// checks, and hostile payloads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::VNAOnePortCalibConstant;
using Rows = std::vector<std::vector<double>>;

// A hardware model with the band level records of the VNA modes (slot 91).
class VnaHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  // Both records differ in their numbers from the ones MakeVnaContents supplies (-20 against -21
  // for band 0), so a comparison shows whether a table holds the model's record or a calibrated
  // one.
  TgLevelLimits records[2] = {{-20.0, -10.0, true, -10.0, false}, {-44.0, -30.0, false, 0.0, false}};
  // The mode is the index of the record, and band b of the table is expected to hold records[b]. A
  // mode other than 0 or 1, or a null out, is refused before anything is written.
  ReturnStatus GetTgLevelLimits(std::int32_t mode, TgLevelLimits* out) override {
    if (mode < 0 || mode > 1 || !out) return errorParameter;
    *out = records[mode];
    return noError;
  }
};

// [band] real, imaginary and temperature rows of the three standards.
struct VnaContents {
  std::vector<double> freqs = {1e9, 2e9, 3e9};
  Rows real[2], imag[2], temps[2];
  TgLevelLimits levels[2] = {{-21.0, -11.0, true, -9.0, true}, {-45.0, -31.0, false, 2.0, true}};
  double span = 40e6;
  // Has no initial value: MakeVnaContents fills it, so a VnaContents made any other way must set
  // the kit before it is read.
  double kit[14];
};

// Gives the two bands separate value ranges, so a mixed-up band, standard or matrix shows in a
// comparison. For band 1, standard 2, point 1 the real part is 0.5 - 0.25 + 0.01 + 1 = 1.26, the
// imaginary part -0.5 + 0.02 - 1 = -1.48 and the temperature 30 + 2 + 0.5 + 5 = 37.5.
VnaContents MakeVnaContents() {
  VnaContents c;
  for (int b = 0; b < 2; ++b) {
    c.real[b].assign(3, std::vector<double>(3));
    c.imag[b].assign(3, std::vector<double>(3));
    c.temps[b].assign(3, std::vector<double>(3));
    for (int s = 0; s < 3; ++s)
      for (int k = 0; k < 3; ++k) {
        c.real[b][s][k] = 0.5 - 0.125 * s + 0.01 * k + b;
        c.imag[b][s][k] = -0.25 * s + 0.02 * k - b;
        c.temps[b][s][k] = 30.0 + s + 0.5 * k + 5 * b;
      }
  }
  // Adds a tiny part to each whole number, such as 1 + 2e-12 for entry 1. A kit value narrowed to
  // float on its way through the table would lose that part and no longer compare equal.
  for (int i = 0; i < 14; ++i) c.kit[i] = 1e-12 * (i + 1) + i;
  return c;
}

// Writes one band record in 32 bytes: two doubles, two flag bytes, six zero bytes that bring the
// next double to a multiple of 8, and the attenuation. The header sizes of both payload versions
// count on this length.
void PutLevels(PayloadBuilder& b, const TgLevelLimits& l) {
  b.F64(l.RefLevel).F64(l.TgOutputLevel).U8(l.PreampEnable).U8(l.AutoAttenuation).Zeros(6).F64(l.RFAttenuation);
}

// Writes the matrix one standard after another, with the points of a standard side by side, so a 3
// by 3 matrix takes 72 bytes.
void PutMatrix(PayloadBuilder& b, const Rows& rows) {
  for (const auto& row : rows)
    for (double v : row) b.F64(v);
}

// Version 1: 232-byte header, frequencies, six matrices.
Bytes MakePayloadV1(const VnaContents& c) {
  const std::int32_t n = 3, s = 3, m = 8 * s * n;
  // With three points the frequencies take bytes 232 to 255, the band 0 matrices start at 256 and
  // the band 1 matrices at 256 + 3 * 72 = 472. The payload ends at 688.
  const std::int32_t f = 232, b0 = f + 8 * n, b1 = b0 + 3 * m;
  PayloadBuilder b;
  // The first 32 bytes are version, point count, standard count, frequency offset and the three
  // band 0 matrix offsets at 16, 20 and 24, then four zero bytes. The refusal test patches these
  // fields by position.
  b.I32(1).I32(n).I32(s).I32(f).I32(b0).I32(b0 + m).I32(b0 + 2 * m).Zeros(4);
  PutLevels(b, c.levels[0]);
  // The band 1 offsets stand at 64, 68 and 72, after the band 0 record, and four zero bytes put
  // the band 1 record at 80. The span follows at 112 and the kit at 120, which closes the header
  // at 120 + 14 * 8 = 232.
  b.I32(b1).I32(b1 + m).I32(b1 + 2 * m).Zeros(4);
  PutLevels(b, c.levels[1]);
  b.F64(c.span);
  for (double k : c.kit) b.F64(k);
  for (double v : c.freqs) b.F64(v);
  for (int band = 0; band < 2; ++band) {
    PutMatrix(b, c.real[band]);
    PutMatrix(b, c.imag[band]);
    PutMatrix(b, c.temps[band]);
  }
  return b.bytes;
}

// Version 0: band 0 alone, span at 64, kit at 72, data from 184.
Bytes MakePayloadV0(const VnaContents& c) {
  // Without the band 1 offsets and record the header is 48 bytes shorter than in version 1. The
  // matrices start at 184 + 24 = 208 and the payload ends at 208 + 216 = 424.
  const std::int32_t n = 3, s = 3, m = 8 * s * n, f = 184, b0 = f + 8 * n;
  PayloadBuilder b;
  b.I32(0).I32(n).I32(s).I32(f).I32(b0).I32(b0 + m).I32(b0 + 2 * m).Zeros(4);
  PutLevels(b, c.levels[0]);
  b.F64(c.span);
  for (double k : c.kit) b.F64(k);
  for (double v : c.freqs) b.F64(v);
  PutMatrix(b, c.real[0]);
  PutMatrix(b, c.imag[0]);
  PutMatrix(b, c.temps[0]);
  return b.bytes;
}

// Compares the doubles exactly, which suits levels that are stored and copied without any
// arithmetic.
bool SameLevels(const TgLevelLimits& a, const TgLevelLimits& b) {
  return a.RefLevel == b.RefLevel && a.TgOutputLevel == b.TgOutputLevel && a.AutoAttenuation == b.AutoAttenuation &&
         a.RFAttenuation == b.RFAttenuation && a.PreampEnable == b.PreampEnable;
}

class VNAOnePortCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<VNAOnePortCalibConstant>(manager, hw);
  }
  // The engine's calibration run: start, the band records, every standard.
  void Calibrate(VNAOnePortCalibConstant& t, const VnaContents& c, int bands = 2) {
    // Has to come first: InitCalibData sets the point count that SetMeasuredData checks, and it
    // also reloads the band records from the hardware model, so records set before it would be
    // lost.
    ASSERT_EQ(t.InitCalibData(3, 3, c.freqs.data(), c.kit), 0);
    for (int b = 0; b < 2; ++b) ASSERT_EQ(t.SetBandLevelRecord(b, &c.levels[b]), 0);
    // With bands = 1 both band records are still set, but band 1 gets no measured data and its
    // flag stays as InitCalibData left it.
    for (int b = 0; b < bands; ++b)
      for (int s = 0; s < 3; ++s)
        ASSERT_EQ(t.SetMeasuredData(b, s, 3, c.real[b][s].data(), c.imag[b][s].data(), c.temps[b][s].data()), 0);
  }
  // Needs an enabled table with a measured band, since GetMeasuredStandards answers 3309
  // otherwise. The sizes are asserted before the loops, so a result of the wrong size ends the
  // helper instead of being indexed past its end.
  static void ExpectBand(const VNAOnePortCalibConstant& t, const VnaContents& c, int band) {
    DSPL::VecReal64 f;
    DSPL::MatReal64 re, im, tm;
    ASSERT_EQ(t.GetMeasuredStandards(band, f, re, im, tm), 0) << band;
    ASSERT_EQ(f.GetSize(), 3);
    ASSERT_EQ(re.GetRows(), 3);
    ASSERT_EQ(re.GetCols(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f[k], c.freqs[k]);
    for (int s = 0; s < 3; ++s)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(re[s][k], c.real[band][s][k]);
        EXPECT_EQ(im[s][k], c.imag[band][s][k]);
        EXPECT_EQ(tm[s][k], c.temps[band][s][k]);
      }
  }
  // The bands argument limits the record check to the bands the source supplied: a version 0
  // payload brings the record of band 0 alone. The record length has no field in the payload and
  // is not compared.
  static void ExpectSettings(const VNAOnePortCalibConstant& t, const VnaContents& c, int bands) {
    VNAOnePortCalibConstant::MeasurementSettings m{};
    t.GetMeasurementSettings(&m);
    EXPECT_EQ(m.Span, c.span);
    for (int b = 0; b < bands; ++b) EXPECT_TRUE(SameLevels(m.Band[b], c.levels[b])) << b;
    double kit[14];
    t.GetCalKit(kit);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(kit[i], c.kit[i]);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  // Takes the address of rf and a reference to manager, so both are declared above it. The table
  // comes last and is therefore destroyed before the model it was built on.
  VnaHW hw{manager, &rf};
  std::unique_ptr<VNAOnePortCalibConstant> table;
};

TEST_F(VNAOnePortCalibConstantTest, ConstructionTakesTheBandRecordsOfTheHardwareModel) {
  EXPECT_STREQ(table->GetDescription(), "VNA One Port calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_vnaOnePortCC.bin");
  EXPECT_EQ(table->GetExpectedVersion(), 1);
  VNAOnePortCalibConstant::MeasurementSettings m{};
  table->GetMeasurementSettings(&m);
  EXPECT_EQ(m.Span, 40e6);
  EXPECT_EQ(m.RecordLength, 112000);
  EXPECT_TRUE(SameLevels(m.Band[0], hw.records[0]));
  EXPECT_TRUE(SameLevels(m.Band[1], hw.records[1]));
  for (double k : m.CalKit) EXPECT_EQ(k, 0.0);
  EXPECT_FALSE(table->IsBandMeasured(0));
  EXPECT_FALSE(table->IsBandMeasured(1));
  // A band number outside 0 and 1 is answered with false, not with an error code.
  EXPECT_FALSE(table->IsBandMeasured(2));
  // Before InitCalibData the matrices already have their three standard rows, with a single point
  // column.
  EXPECT_EQ(table->GetRealTable(1).GetRows(), 3);
  EXPECT_EQ(table->GetRealTable(1).GetCols(), 1);

  DSPL::iVNAOnePortCalibConstant& i = *table;
  // Starts as true, so the false checked below must have been written by GetEnable.
  bool enabled = true;
  ASSERT_EQ(i.GetEnable(&enabled), 0);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(i.GetEnable());
  EXPECT_EQ(i.Reserved1(), 9901);
  EXPECT_EQ(i.Reserved7(), 9901);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  DSPL::VecReal64 f;
  DSPL::MatReal64 re, im, tm;
  EXPECT_EQ(table->GetMeasuredStandards(0, f, re, im, tm), 3309) << "not enabled, nothing measured";
}

TEST_F(VNAOnePortCalibConstantTest, GoldenVersion1PayloadReadsBackEqual) {
  const VnaContents c = MakeVnaContents();
  Calibrate(*table, c);
  // Calibrating alone leaves the table disabled; serialising it is what sets the flag, as the
  // check after SerializedPayload shows.
  EXPECT_FALSE(table->GetEnable());
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(table->GetEnable());
  // The parts are the 232-byte header, 3 frequencies of 8 bytes and 6 matrices of 72 bytes, 688
  // bytes together.
  ASSERT_EQ(written.size(), 232u + 24 + 432);
  EXPECT_EQ(written, MakePayloadV1(c));

  // A separate table does the reading, so the values compared below come from the bytes and not
  // from what the first table still holds.
  VNAOnePortCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_TRUE(back.IsBandMeasured(0));
  EXPECT_TRUE(back.IsBandMeasured(1));
  ExpectBand(back, c, 0);
  ExpectBand(back, c, 1);
  ExpectSettings(back, c, 2);

  DSPL::iVNAOnePortCalibConstant& i = *table;
  ASSERT_EQ(i.WriteToDevice(), 0);
  // Shares just the manager and the hardware model with the table that was written, so its
  // contents must have travelled through the device storage.
  VNAOnePortCalibConstant fromFlash(manager, hw);
  DSPL::iVNAOnePortCalibConstant& j = fromFlash;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(j.GetEnable());
  ExpectBand(fromFlash, c, 1);
}

TEST_F(VNAOnePortCalibConstantTest, Version0LoadsBand0Only) {
  const VnaContents c = MakeVnaContents();
  // The older layout is accepted although the table's expected version is 1, and loading it
  // enables the table like a version 1 payload does.
  ASSERT_EQ(ParseExact(*table, MakePayloadV0(c)), 0);
  EXPECT_EQ(table->GetVersionRead(), 0);
  EXPECT_TRUE(table->GetEnable());
  EXPECT_TRUE(table->IsBandMeasured(0));
  EXPECT_FALSE(table->IsBandMeasured(1));
  ExpectBand(*table, c, 0);
  ExpectSettings(*table, c, 1);
  VNAOnePortCalibConstant::MeasurementSettings m{};
  table->GetMeasurementSettings(&m);
  EXPECT_TRUE(SameLevels(m.Band[1], hw.records[1])) << "band 1 keeps its record";

  // Band 1 answers 3309 until it is measured.
  DSPL::VecReal64 f;
  DSPL::MatReal64 re, im, tm;
  EXPECT_EQ(table->GetMeasuredStandards(1, f, re, im, tm), 3309);
  EXPECT_EQ(f.GetSize(), 0) << "outputs untouched";
  // The load has already set the three-point frequency list, so band 1 can be measured without
  // another InitCalibData. The enable flag also survives SetMeasuredData, or ExpectBand below
  // would get 3309.
  for (int s = 0; s < 3; ++s)
    ASSERT_EQ(table->SetMeasuredData(1, s, 3, c.real[1][s].data(), c.imag[1][s].data(), c.temps[1][s].data()), 0);
  EXPECT_TRUE(table->IsBandMeasured(1));
  ExpectBand(*table, c, 1);
}

// Deliberately not as the table once behaved: InitCalibData kept the
// measured flags whatever the frequencies, so a band measured on another
// list was handed out as measured after the resize.  With an unchanged list
// the flags stay.
TEST_F(VNAOnePortCalibConstantTest, NewFrequencyListClearsTheMeasuredFlags) {
  const VnaContents c = MakeVnaContents();
  Calibrate(*table, c, 1);
  EXPECT_TRUE(table->IsBandMeasured(0));
  EXPECT_FALSE(table->IsBandMeasured(1));
  ASSERT_EQ(table->InitCalibData(3, 3, c.freqs.data(), c.kit), 0);
  EXPECT_TRUE(table->IsBandMeasured(0)) << "same list: the flag stays";

  // A fourth point changes the count, so the matrices of both bands must be resized to four
  // columns.
  const double other[4] = {1e9, 2e9, 3e9, 4e9};
  ASSERT_EQ(table->InitCalibData(3, 4, other, c.kit), 0);
  EXPECT_FALSE(table->IsBandMeasured(0));
  EXPECT_EQ(table->GetRealTable(0).GetCols(), 4);
  EXPECT_EQ(table->GetTempTable(1).GetCols(), 4);
  // Brings back the three-point list and measures band 0 again, so that the next check starts from
  // a flag that is set.
  Calibrate(*table, c, 1);
  // Differs from the measured list in its last frequency alone (3.5 GHz for 3 GHz), which a
  // comparison of the counts would miss.
  const double shifted[3] = {1e9, 2e9, 3.5e9};
  ASSERT_EQ(table->InitCalibData(3, 3, shifted, c.kit), 0);
  EXPECT_FALSE(table->IsBandMeasured(0)) << "same count, other frequencies";
}

TEST_F(VNAOnePortCalibConstantTest, InitCalibDataRefreshesBandRecordsAndTakesTheKit) {
  manager.deviceTemperature = 37.0;
  VnaContents c = MakeVnaContents();
  // Gives band 1 levels that differ from the model's record; InitCalibData is expected to replace
  // them.
  ASSERT_EQ(table->SetBandLevels(1, -33.0, -47.0), 0);
  // Changed after the table was constructed, so the check below passes only if InitCalibData asks
  // the model again instead of reusing the record taken at construction.
  hw.records[1].RFAttenuation = 5.0;
  // Enabled first, so that the false below shows InitCalibData clearing the flag.
  static_cast<VYXBexel_API::CalibConstantBase&>(*table).SetEnable(true);
  ASSERT_EQ(table->InitCalibData(3, 3, c.freqs.data(), c.kit), 0);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_EQ(table->GetStartTemp(), 37.0);
  VNAOnePortCalibConstant::MeasurementSettings m{};
  table->GetMeasurementSettings(&m);
  EXPECT_TRUE(SameLevels(m.Band[1], hw.records[1]));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(m.CalKit[i], c.kit[i]);

  // The output level is the first argument and the reference level the second, as the two checks
  // below show.
  ASSERT_EQ(table->SetBand0Levels(-12.0, -22.0), 0);
  table->GetMeasurementSettings(&m);
  EXPECT_EQ(m.Band[0].TgOutputLevel, -12.0);
  EXPECT_EQ(m.Band[0].RefLevel, -22.0);
  // The settings were read just before, so writing the whole structure back changes the record
  // length and leaves the other fields as they were.
  m.RecordLength = 5000;
  table->SetMeasurementSettings(&m);
  VNAOnePortCalibConstant::MeasurementSettings back{};
  table->GetMeasurementSettings(&back);
  EXPECT_EQ(back.RecordLength, 5000);

  EXPECT_EQ(table->InitCalibData(0, 3, c.freqs.data(), c.kit), 302);
  EXPECT_EQ(table->InitCalibData(3, 0, c.freqs.data(), c.kit), 302);
  EXPECT_EQ(table->InitCalibData(3, 3, nullptr, c.kit), 302);
  EXPECT_EQ(table->InitCalibData(3, 3, c.freqs.data(), nullptr), 302);
}

TEST_F(VNAOnePortCalibConstantTest, ArgumentChecksOfTheSetters) {
  const VnaContents c = MakeVnaContents();
  Calibrate(*table, c);
  // Holds four values so that even the call with a count of 4 is given a large enough array; that
  // count is refused because the table has three points.
  const double v[4] = {1, 2, 3, 4};
  const TgLevelLimits level{-1.0, -2.0, true, -3.0, true};
  // The calls run in list order while this array is built, so all the refused calls have been made
  // before the first result is checked.
  const struct {
    const char* what;
    ReturnStatus rc;
  } bad[] = {
      {"measured data of 2 values", table->SetMeasuredData(0, 0, 2, v, v, v)},
      {"measured data of 4 values", table->SetMeasuredData(0, 0, 4, v, v, v)},
      {"measured data of band 2", table->SetMeasuredData(2, 0, 3, v, v, v)},
      {"measured data of band -1", table->SetMeasuredData(-1, 0, 3, v, v, v)},
      {"measured data of standard 3", table->SetMeasuredData(0, 3, 3, v, v, v)},
      {"measured data without imaginary parts", table->SetMeasuredData(0, 0, 3, v, nullptr, v)},
      {"band record of band 2", table->SetBandLevelRecord(2, &level)},
      {"band record missing", table->SetBandLevelRecord(0, nullptr)},
      {"band levels of band 2", table->SetBandLevels(2, -1.0, -2.0)},
      {"band levels of band -1", table->SetBandLevels(-1, -1.0, -2.0)},
  };
  for (const auto& k : bad) EXPECT_EQ(k.rc, 302) << k.what;
  ExpectSettings(*table, c, 2);
  // Comparing the complete payload also covers the measured data and frequencies, which
  // ExpectSettings does not look at.
  ASSERT_EQ(SerializedPayload(*table), MakePayloadV1(c)) << "nothing changed";
}

TEST_F(VNAOnePortCalibConstantTest, AccessorsAndTheirBounds) {
  const VnaContents c = MakeVnaContents();
  Calibrate(*table, c);
  std::int32_t n = 0;
  const double *f = nullptr, *re = nullptr, *im = nullptr, *tm = nullptr;
  ASSERT_EQ(table->GetStandardArrays(1, 2, &n, &f, &re, &im, &tm), 0);
  ASSERT_EQ(n, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f[k], c.freqs[k]);
    EXPECT_EQ(re[k], c.real[1][2][k]);
    EXPECT_EQ(im[k], c.imag[1][2][k]);
    EXPECT_EQ(tm[k], c.temps[1][2][k]);
  }
  ASSERT_EQ(table->GetStandardData(0, 1, &re, &im, &tm), 0);
  EXPECT_EQ(re[2], c.real[0][1][2]);
  ASSERT_EQ(table->GetCalFreqs(&n, &f), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(f[1], 2e9);

  // A band other than 0 or 1 or a standard other than 0-2: null pointers and 302.
  const struct {
    int band, standard;
  } outside[] = {{2, 0}, {-1, 0}, {0, 3}, {1, -1}};
  for (const auto& k : outside) {
    // Set to a valid address first, so a null pointer afterwards proves that the refused call
    // cleared its outputs.
    f = re = im = tm = c.freqs.data();
    EXPECT_EQ(table->GetStandardArrays(k.band, k.standard, &n, &f, &re, &im, &tm), 302) << k.band << k.standard;
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(re, nullptr);
    EXPECT_EQ(tm, nullptr);
    re = im = tm = c.freqs.data();
    EXPECT_EQ(table->GetStandardData(k.band, k.standard, &re, &im, &tm), 302);
    EXPECT_EQ(im, nullptr);
  }

  DSPL::VecReal64 fv, rv, iv, tv;
  // The standard is not range-checked here, unlike in GetStandardArrays: 5 falls back to row 0.
  // The band is still checked, and band 2 below gives 302.
  ASSERT_EQ(table->GetStandardVectors(0, 5, fv, rv, iv, tv), 0);
  ASSERT_EQ(rv.GetSize(), 3);
  EXPECT_EQ(rv[1], c.real[0][0][1]) << "a standard other than 1 or 2 reads row 0";
  ASSERT_EQ(table->GetStandardVectors(1, 2, fv, rv, iv, tv), 0);
  EXPECT_EQ(tv[2], c.temps[1][2][2]);
  EXPECT_EQ(table->GetStandardVectors(2, 0, fv, rv, iv, tv), 302);
  DSPL::VecReal64 out;
  ASSERT_EQ(table->GetFreqVector(out), 0);
  EXPECT_EQ(out.GetSize(), 3);
  DSPL::MatReal64 a, b, d;
  // The table is not enabled at this point, so getting 302 for band 2 and 3309 for band 0 shows
  // that the band is checked before the enable flag.
  EXPECT_EQ(table->GetMeasuredStandards(2, fv, a, b, d), 302);
  EXPECT_EQ(table->GetMeasuredStandards(0, fv, a, b, d), 3309) << "measured but not enabled";
}

TEST_F(VNAOnePortCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const VnaContents c = MakeVnaContents();
  const Bytes v1 = MakePayloadV1(c), v0 = MakePayloadV0(c);
  // Patches one 32-bit field at a byte offset in a copy of the payload. Because it takes and
  // returns the bytes by value, calls can be nested to change two fields and v1 and v0 stay
  // intact.
  auto with = [](std::size_t at, std::int32_t v, Bytes b) {
    SetI32(b, at, v);
    return b;
  };
  // Short payloads: 302 and the enable flag as it was; another version: 3307, likewise.
  const struct {
    const char* what;
    Bytes payload;
    ReturnStatus rc;
  } unchanged[] = {
      {"empty", {}, 302},
      {"three bytes", Bytes(v1.begin(), v1.begin() + 3), 302},
      {"version 1 below 232 bytes", Bytes(v1.begin(), v1.begin() + 231), 302},
      {"version 0 below 184 bytes", Bytes(v0.begin(), v0.begin() + 183), 302},
      {"version 2", with(0, 2, v1), 3307},
      {"version -1", with(0, -1, v1), 3307},
  };
  for (const auto& k : unchanged)
    for (bool enabled : {false, true}) {
      // Both starting states are tried, since a flag that is simply cleared or set by the refusal
      // would pass with one of them.
      static_cast<VYXBexel_API::CalibConstantBase&>(*table).SetEnable(enabled);
      EXPECT_EQ(ParseExact(*table, k.payload), k.rc) << k.what;
      EXPECT_EQ(table->GetEnable(), enabled) << k.what;
    }

  const std::int32_t size1 = static_cast<std::int32_t>(v1.size());
  // The offsets are aimed at the bounds checks. Frequencies at 688 - 16 = 672 need 24 bytes and
  // end 8 past the payload; 0x7FFFFFF0 plus 72 leaves the 32-bit range; two counts of 2^30 times 8
  // bytes make 2^63, one more than a signed 64-bit integer holds.
  const std::vector<RefusedPayload> refused = {
      {"no frequencies", with(4, 0, v1)},
      {"negative frequency count", with(4, -3, v1)},
      {"no standards", with(8, 0, v1)},
      {"a frequency count no payload holds", with(4, 0x40000000, v1)},
      {"counts whose product overflows", with(8, 0x40000000, with(4, 0x40000000, v1))},
      {"last byte missing", Bytes(v1.begin(), v1.end() - 1)},
      {"frequencies beyond the end", with(12, size1 - 16, v1)},
      {"band 0 real parts negative", with(16, -8, v1)},
      {"band 0 temperatures at the end", with(24, size1, v1)},
      {"band 1 imaginary parts overlapping the end", with(68, size1 - 8, v1)},
      {"band 1 temperatures far out", with(72, 0x7FFFFFF0, v1)},
      {"version 0 band 0 imaginary parts beyond the end", with(20, static_cast<std::int32_t>(v0.size()), v0)},
      {"version 0 cut short", Bytes(v0.begin(), v0.end() - 1)},
  };
  ExpectRefused(*table, refused);
  EXPECT_FALSE(table->IsBandMeasured(0)) << "nothing was loaded";
}

}  // namespace
}  // namespace VYX_API::test
