// The two PRBS comb tables (PRBS normalisation and high-band phase): the
// payload of row 0 byte by byte, the calibration and read-out operations,
// the version rules of each table, the settings records and the loader's
// refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::HighPhaseCalibConstant;
using VYXBexel_API::PRBSNormCalibConstant;

// Checks both comb tables against a payload assembled by hand. MakeRow produces a synthetic
// measurement, Store feeds it to a table and ExpectRow reads it back, while MakeCombPayload writes
// the same row as bytes, so serialiser and parser are held to an outside reference and not just to
// each other. The typed suite runs the shared behaviour for both tables, with their differing
// names, versions and interfaces taken from CombTraits; two plain fixtures add what belongs to one
// table. State matters throughout: a fresh table is disabled, storing or loading a row enables it,
// and a refused load disables it.
constexpr int kLines = 915;
// Clock divided by sequence length, about 54.7 kHz between neighbouring lines. The value is not
// exact in binary, so expected frequencies must be computed with the same expression as the
// table's to compare equal.
constexpr double kSpacing = 112e6 / 2047;

// One measured row: the values and the tuning of the measurement.
struct Row {
  // The two vectors normally have equal length; one test shortens phase alone to provoke a
  // refusal.
  std::vector<float> magnitude, phase;
  double centre, first, spacing, reserved;
  bool highSide;
};

// The seed shifts all values and alternates highSide, so rows with different seeds cannot be
// mistaken for each other.
Row MakeRow(int seed, int lines = kLines) {
  // With 915 lines, 457 lie on either side of the centre, so the first line sits 457 spacings
  // below it: about 18 MHz for seed 0. The 457 is fixed, so a row made with another line count is
  // not centred.
  Row r{{}, {}, 43e6 + seed * 1e6, 43e6 + seed * 1e6 - 457 * kSpacing, kSpacing, 0.0, seed % 2 == 0};
  for (int j = 0; j < lines; ++j) {
    // Steps of 1/64 here and 1/128 for the phase are exact in a float, which lets the tests
    // compare with == instead of a tolerance.
    r.magnitude.push_back(-20.0f + 0.015625f * static_cast<float>(j) - static_cast<float>(seed));
    r.phase.push_back(-3.0f + 0.0078125f * static_cast<float>(j) + 0.5f * static_cast<float>(seed));
  }
  return r;
}

DSPL::VecReal32 Vec32(const std::vector<float>& v) {
  DSPL::VecReal32 out(static_cast<int>(v.size()));
  for (std::size_t j = 0; j < v.size(); ++j) out[static_cast<int>(j)] = v[j];
  return out;
}

// The payload of the layout, written independently of the tables.
Bytes MakeCombPayload(std::int32_t version, const Row& r) {
  // The line count comes from magnitude alone, so the two vectors must match for the offsets below
  // to hold.
  const auto c = static_cast<std::int32_t>(r.magnitude.size());
  PayloadBuilder b;
  // Five words make the 20-byte header: version, line count, then the offsets of the record,
  // magnitudes and phases. For 915 lines the phases start at 60 + 3660 = 3720 and the payload ends
  // at 7380.
  b.I32(version).I32(c).I32(20).I32(60).I32(60 + 4 * c);
  // The record takes 40 bytes: four doubles, one flag byte and seven zero bytes, which puts the
  // magnitudes at 20 + 40 = 60.
  b.F64(r.centre).F64(r.first).F64(r.spacing).F64(r.reserved).U8(r.highSide ? 1 : 0).Zeros(7);
  for (float v : r.magnitude) b.F32(v);
  for (float v : r.phase) b.F32(v);
  return b.bytes;
}

// What differs between the two tables. A further table in the typed suite needs its own
// specialisation, since the primary template is left undefined.
template <class Table>
struct CombTraits;
template <>
struct CombTraits<PRBSNormCalibConstant> {
  using Interface = DSPL::iPRBSNormCalibConstant;
  // The byte layout is the same for both tables; only this number and the range of accepted
  // versions differ.
  static constexpr std::int32_t kVersion = 2;
  static constexpr const char* kDescription = "PRBS normalization calibration constants";
  static constexpr const char* kFile = "qz_prbsNormCalCC.bin";
};
template <>
struct CombTraits<HighPhaseCalibConstant> {
  using Interface = DSPL::iHighPhaseCalibConstant;
  static constexpr std::int32_t kVersion = 0;
  static constexpr const char* kDescription = "Highband phase calibration constants";
  static constexpr const char* kFile = "qz_prbsHighCalCC.bin";
};

template <class Table>
class PRBSCombTableTest : public CalibTableFixture {
 protected:
  using T = CombTraits<Table>;
  void SetUp() override {
    CalibTableFixture::SetUp();
    // Built only after the base SetUp has run, and anew for each test, so no enable flag or row
    // carries over.
    table = std::make_unique<Table>(manager, hw);
  }
  // Goes through the interface, not the concrete class, and hands back the table's code so that
  // callers can expect refusals too.
  ReturnStatus Store(Table& t, std::int32_t row, const Row& r) {
    typename T::Interface& i = t;
    return i.SetCalibData(row, Vec32(r.magnitude), Vec32(r.phase), r.centre, r.first, r.spacing, r.reserved,
                          r.highSide);
  }
  // Row `row` through the full form, compared with r.
  void ExpectRow(Table& t, std::int32_t row, const Row& r) {
    std::int32_t lines = 0;
    double* f = nullptr;
    float *m = nullptr, *p = nullptr;
    double centre, first, spacing, reserved;
    // Starts as the opposite of the expected value, so a flag the table never writes fails the
    // comparison.
    bool highSide = !r.highSide;
    // An ASSERT here leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(t.GetCalibData(row, &lines, &f, &m, &p, &centre, &first, &spacing, &reserved, &highSide), 0);
    // The arrays come back owned by the caller and allocated with new[]; taking them over before
    // the next ASSERT keeps an early return from leaking them.
    const std::unique_ptr<double[]> freqs(f);
    const std::unique_ptr<float[]> mag(m), phase(p);
    ASSERT_EQ(lines, static_cast<std::int32_t>(r.magnitude.size()));
    EXPECT_EQ(centre, r.centre);
    EXPECT_EQ(first, r.first);
    EXPECT_EQ(spacing, r.spacing);
    EXPECT_EQ(reserved, r.reserved);
    EXPECT_EQ(highSide, r.highSide);
    EXPECT_EQ(std::vector<float>(mag.get(), mag.get() + lines), r.magnitude);
    EXPECT_EQ(std::vector<float>(phase.get(), phase.get() + lines), r.phase);
    for (int j = 0; j < lines; ++j) ASSERT_EQ(freqs[j], r.first + j * r.spacing) << j;
  }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<Table> table;
};

using CombTables = ::testing::Types<PRBSNormCalibConstant, HighPhaseCalibConstant>;
TYPED_TEST_SUITE(PRBSCombTableTest, CombTables);

TYPED_TEST(PRBSCombTableTest, ConstructionStateAndInterface) {
  using T = typename TestFixture::T;
  TypeParam& t = *this->table;
  EXPECT_STREQ(t.GetDescription(), T::kDescription);
  EXPECT_STREQ(t.GetFileName(), T::kFile);
  EXPECT_EQ(t.GetExpectedVersion(), T::kVersion);
  EXPECT_EQ(t.GetRows(), 1);
  EXPECT_EQ(t.GetLines(), kLines);
  EXPECT_EQ(t.GetPhases().GetRows(), 1);
  EXPECT_EQ(t.GetPhases().GetCols(), kLines);
  // A centre of zero marks a row that has received no data; the refusal test relies on the same
  // value.
  EXPECT_EQ(t.GetRowSettings(0).CenterFreq, 0.0);

  typename T::Interface& i = t;
  EXPECT_FALSE(i.GetEnable());
  // The unsupported operations answer 9901 whatever they are given, including the file calls with
  // a path.
  EXPECT_EQ(i.Reserved3(0), 9901);
  EXPECT_EQ(i.Reserved5(0), 9901);
  EXPECT_EQ(i.Reserved7(0), 9901);
  EXPECT_EQ(i.Reserved8(0.0), 9901);
  EXPECT_FALSE(i.ReservedFalse());
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
}

TYPED_TEST(PRBSCombTableTest, GoldenPayloadOf915LinesReadsBack) {
  using T = typename TestFixture::T;
  TypeParam& t = *this->table;
  const Row r = MakeRow(1);
  // Set before Store, because storing a row is what records the device temperature as the start
  // temperature.
  this->manager.deviceTemperature = 38.0;
  ASSERT_EQ(this->Store(t, 0, r), 0);
  EXPECT_TRUE(t.GetEnable());  // stored data enable the table
  EXPECT_EQ(t.GetStartTemp(), 38.0);
  // The header is built by the store: a table that has accepted nothing reports 8.
  EXPECT_GT(t.GetHeaderSize(), 8);

  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(t, &rc);
  ASSERT_EQ(rc, 0);
  // 60 + 8 * 915 = 7380 bytes, each line taking four for magnitude and four for phase.
  ASSERT_EQ(written.size(), 60u + 8u * kLines);
  EXPECT_EQ(written, MakeCombPayload(T::kVersion, r));

  // A second table does the reading, so values left in the first cannot hide a parse that skips a
  // field.
  TypeParam back(this->manager, this->hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), T::kVersion);
  this->ExpectRow(back, 0, r);
  EXPECT_EQ(SerializedPayload(back), written);
}

TYPED_TEST(PRBSCombTableTest, FlashAndEngineeringCopiesRoundTrip) {
  using T = typename TestFixture::T;
  TypeParam& t = *this->table;
  const Row r = MakeRow(2);
  ASSERT_EQ(this->Store(t, 0, r), 0);
  typename T::Interface& i = t;
  ASSERT_EQ(i.WriteToDevice(), 0);
  ASSERT_EQ(t.SaveDebugFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(this->root / "_pelterra" / T::kFile));
  // Both copies hold the same row, but each is read into a fresh table, so the second pass cannot
  // succeed on the data of the first.
  for (bool flash : {true, false}) {
    SCOPED_TRACE(flash);
    TypeParam back(this->manager, this->hw);
    typename T::Interface& j = back;
    ASSERT_EQ(flash ? j.ReadFromDevice() : back.LoadDebugFile(), 0);
    EXPECT_TRUE(j.GetEnable());
    this->ExpectRow(back, 0, r);
  }
}

TYPED_TEST(PRBSCombTableTest, OnlyRowZeroIsStored) {
  TypeParam& t = *this->table;
  typename TestFixture::T::Interface& i = t;
  // The table starts with one row, so the second must be made before it can be stored.
  i.Resize(2, kLines);
  ASSERT_EQ(t.GetRows(), 2);
  const Row r0 = MakeRow(0), r1 = MakeRow(3);
  ASSERT_EQ(this->Store(t, 0, r0), 0);
  ASSERT_EQ(this->Store(t, 1, r1), 0);
  // Row 1 is complete in memory; it is lost only on serialising, where the payload has room for
  // one row.
  this->ExpectRow(t, 1, r1);
  const Bytes written = SerializedPayload(t);
  EXPECT_EQ(written, MakeCombPayload(TestFixture::T::kVersion, r0));

  TypeParam back(this->manager, this->hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  // A load yields a one-row table, so asking it for row 1 is out of range and gives 302.
  EXPECT_EQ(back.GetRows(), 1);
  this->ExpectRow(back, 0, r0);
  std::int32_t lines;
  double* f = nullptr;
  float *m = nullptr, *p = nullptr;
  EXPECT_EQ(back.GetCalibData(1, &lines, &f, &m, &p), 302);
}

TYPED_TEST(PRBSCombTableTest, ResizeKeepsAtLeastOneRow) {
  TypeParam& t = *this->table;
  t.Resize(3, 10);
  EXPECT_EQ(t.GetRows(), 3);
  EXPECT_EQ(t.GetLines(), 10);
  EXPECT_EQ(t.GetPhases().GetRows(), 3);
  EXPECT_EQ(t.GetPhases().GetCols(), 10);
  EXPECT_EQ(t.GetRowSettings(2).CenterFreq, 0.0);
  // Each of these is ignored as a whole. The last has a valid row count but a negative line count,
  // and still leaves three rows, so neither dimension may be applied before both are checked.
  t.Resize(0, 10);
  t.Resize(-1, 10);
  t.Resize(1, -1);
  EXPECT_EQ(t.GetRows(), 3);
  EXPECT_EQ(t.GetLines(), 10);
  const Row r = MakeRow(0, 10);
  ASSERT_EQ(this->Store(t, 2, r), 0);
  this->ExpectRow(t, 2, r);
}

TYPED_TEST(PRBSCombTableTest, SetCalibDataRefusesRowsAndLengthsOutsideTheTable) {
  TypeParam& t = *this->table;
  // Two rows make index 2 the first one past the end, and let the long row be tried on a valid
  // index other than 0.
  t.Resize(2, kLines);
  const Row good = MakeRow(0), shortRow = MakeRow(0, kLines - 1), longRow = MakeRow(0, kLines + 1);
  Row mixed = good;
  // Leaves 915 magnitudes and 914 phases, so checking only one of the lengths would let it
  // through.
  mixed.phase.pop_back();
  const struct {
    const char* what;
    std::int32_t row;
    const Row* r;
  } cases[] = {{"row past the rows", 2, &good},
               {"negative row", -1, &good},
               {"one line short", 0, &shortRow},
               {"one line over", 1, &longRow},
               {"phase one short", 0, &mixed}};
  for (const auto& k : cases) EXPECT_EQ(this->Store(t, k.row, *k.r), 302) << k.what;
  // A refusal comes before any side effect: the flag stays off and the header keeps its initial
  // size of 8.
  EXPECT_FALSE(t.GetEnable());
  EXPECT_EQ(t.GetHeaderSize(), 8);
}

TYPED_TEST(PRBSCombTableTest, GetCalibDataRefusesBadRowsOutputsAndADisabledTable) {
  TypeParam& t = *this->table;
  typename TestFixture::T::Interface& i = t;
  std::int32_t lines = -1;
  double* f = nullptr;
  float *m = nullptr, *p = nullptr;
  // The arguments are valid here, so 3004 can only come from the disabled state; the 302 cases
  // below need the table enabled first.
  EXPECT_EQ(i.GetCalibData(0, &lines, &f, &m, &p), 3004);  // not enabled
  ASSERT_EQ(this->Store(t, 0, MakeRow(0)), 0);
  EXPECT_EQ(i.GetCalibData(1, &lines, &f, &m, &p), 302);
  EXPECT_EQ(i.GetCalibData(-1, &lines, &f, &m, &p), 302);
  EXPECT_EQ(i.GetCalibData(0, nullptr, &f, &m, &p), 302);
  EXPECT_EQ(i.GetCalibData(0, &lines, nullptr, &m, &p), 302);
  EXPECT_EQ(i.GetCalibData(0, &lines, &f, &m, nullptr), 302);
  double c, s, sp, res;
  EXPECT_EQ(t.GetCalibData(0, &lines, &f, &m, &p, &c, &s, &sp, &res, nullptr), 302);
  // Still the initial -1: outputs are untouched until all arguments have been accepted.
  EXPECT_EQ(lines, -1);
  ASSERT_EQ(i.GetCalibData(0, &lines, &f, &m, &p), 0);
  EXPECT_EQ(lines, kLines);
  EXPECT_EQ(f[914], MakeRow(0).first + 914 * kSpacing);
  delete[] f;
  delete[] m;
  delete[] p;
}

TYPED_TEST(PRBSCombTableTest, ShortAndHostilePayloadsAreRefused) {
  TypeParam& t = *this->table;
  // 7380 bytes with the phases ending exactly at the end, so moving an offset or count slightly
  // upward is enough to overrun.
  const Bytes good = MakeCombPayload(TestFixture::T::kVersion, MakeRow(1));
  const auto size = static_cast<std::int32_t>(good.size());
  std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"version cut", Bytes(good.begin(), good.begin() + 3)},
      {"header cut", Bytes(good.begin(), good.begin() + 19)},
      {"record cut", Bytes(good.begin(), good.begin() + 59)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
  };
  // Overwrites one header word of a good copy, so each case has a single defect. Positions are
  // bytes: 4 is the line count, 8 the record offset, 12 the magnitudes and 16 the phases.
  auto patched = [&](const char* what, std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    cases.push_back({what, b});
  };
  patched("one line more than held", 4, kLines + 1);
  patched("negative line count", 4, -1);
  patched("line count overflows", 4, 0x7fffffff);
  // 0x20000001 * 8 is 0x100000008, which is just 8 when cut to 32 bits, so a size check in 32-bit
  // arithmetic would accept it.
  patched("line count x 8 wraps in 32 bits", 4, 0x20000001);
  // A 40-byte record starting at size - 39 ends one byte past the payload.
  patched("record beyond the end", 8, size - 39);
  patched("negative record offset", 8, -20);
  // Starts at 7380 - 3660 + 1 = 3721, so the last magnitude ends one byte too far.
  patched("magnitudes beyond the end", 12, size - 4 * kLines + 1);
  patched("negative magnitude offset", 12, -60);
  patched("phases beyond the end", 16, size - 4 * kLines + 4);
  patched("phases far beyond", 16, 0x7ffffff0);
  ExpectRefused(t, cases);
  EXPECT_EQ(t.GetRowSettings(0).CenterFreq, 0.0);  // nothing taken
  // The refusals do no lasting harm: the same table then accepts the unaltered payload.
  EXPECT_EQ(ParseExact(t, good), 0);
}

// Fixes the table type so that checks for one table can use plain TEST_F with the shared fixture.
class PRBSNormTest : public PRBSCombTableTest<PRBSNormCalibConstant> {};

TEST_F(PRBSNormTest, SettingsRecordAndTheVersionReadField) {
  PRBSNormCalibConstant::HWSettings s{};
  ASSERT_EQ(table->GetHWSettings(&s), &s);
  // -1 stands until a payload has been accepted.
  EXPECT_EQ(s.VersionRead, -1);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.AnalysisBandwidth, 50e6);
  EXPECT_EQ(s.CenterFreq, 43e6);
  EXPECT_EQ(s.PRBSPeriods, 200);
  EXPECT_EQ(s.PRBSLength, 2047);
  EXPECT_EQ(s.PRBSClock, 112e6);
  // 200 periods of 2047 samples.
  EXPECT_EQ(s.SampleCount, 409400);
  EXPECT_EQ(s.LinesKept, 915);
  EXPECT_EQ(table->GetHWSettings(nullptr), nullptr);

  // Versions 0 to 2 are read and kept in the record; 3 and negative ones are
  // refused and leave it as it was.
  const struct {
    std::int32_t version;
    ReturnStatus rc;
    std::int32_t field;
  } cases[] = {{3, 3307, -1}, {1, 0, 1}, {3, 3307, 1}, {0, 0, 0}, {-1, 3307, 0}, {2, 0, 2}, {-2, 3307, 2}};
  // The order of the cases counts, as they share one table: the expected field is the version of
  // the last accepted load. After 1 is accepted, the refused 3 must still show 1.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.version);
    EXPECT_EQ(ParseExact(*table, MakeCombPayload(k.version, MakeRow(0))), k.rc);
    EXPECT_EQ(table->GetEnable(), k.rc == 0);
    // GetVersionRead follows the payload even when it is refused, unlike the field in the settings
    // record.
    EXPECT_EQ(table->GetVersionRead(), k.version);
    EXPECT_EQ(table->GetHWSettings(&s)->VersionRead, k.field);
  }
  // A short payload of an accepted version does not reach the record either.
  const Bytes full = MakeCombPayload(1, MakeRow(0));
  EXPECT_EQ(ParseExact(*table, Bytes(full.begin(), full.end() - 1)), 3307);
  EXPECT_EQ(table->GetHWSettings(&s)->VersionRead, 2);
}

// Same role as PRBSNormTest, for the high-band table.
class HighPhaseTest : public PRBSCombTableTest<HighPhaseCalibConstant> {};

TEST_F(HighPhaseTest, SettingsRecordSetValueAndVersionZeroOnly) {
  HighPhaseCalibConstant::HWSettings s{};
  ASSERT_EQ(table->GetHWSettings(&s), &s);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.AnalysisBandwidth, 50e6);
  EXPECT_EQ(s.CenterFreq, 4.501e9);
  EXPECT_EQ(s.PRBSCenterFreq, 43e6);
  EXPECT_EQ(s.PRBSPeriods, 200);
  EXPECT_EQ(s.PRBSLength, 2047);
  EXPECT_EQ(s.PRBSClock, 112e6);
  EXPECT_EQ(s.SampleCount, 409400);
  EXPECT_EQ(s.LinesKept, 915);

  DSPL::iHighPhaseCalibConstant& i = *table;
  // On this table SetValue changes the centre frequency of the settings record, which started at
  // 4.501 GHz.
  EXPECT_EQ(i.SetValue(5.0e9), 0);
  EXPECT_EQ(table->GetHWSettings(&s)->CenterFreq, 5.0e9);
  // Not stored in the file: a load keeps it.
  ASSERT_EQ(ParseExact(*table, MakeCombPayload(0, MakeRow(0))), 0);
  EXPECT_EQ(table->GetHWSettings(&s)->CenterFreq, 5.0e9);

  // 1 and 2 are accepted by the normalisation table but not here. The load above left the table
  // enabled, so the flag check shows that the refusal clears it.
  for (std::int32_t version : {1, 2, -1}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(ParseExact(*table, MakeCombPayload(version, MakeRow(0))), 3307);
    EXPECT_FALSE(table->GetEnable());
  }
}

}  // namespace
}  // namespace VYX_API::test
