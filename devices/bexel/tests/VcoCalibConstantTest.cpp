// The LO1 and TG VCO preselection tables: the payload byte by byte, the
// calibration operations, the loader's refusals of bad versions and hostile
// headers, and the whole-table read the synthesizer drivers make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/VcoCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::Lo1VcoCalibConstant;
using VYXBexel_API::TgVcoCalibConstant;
using VYXBexel_API::VcoCalibConstant;

// Point i of the table is column i of the three settings rows below, so 4.6 GHz (i = 2) has core
// 1, band 7 and bias 2. The two arrays must keep the same number of points.
const std::vector<double> kVcoFreqs = {3.4e9, 3.9e9, 4.6e9, 5.3e9};
// Row-major: cores, bands, biases.
const std::vector<float> kSettings = {0, 0, 1, 1, 12, 40, 7, 30, 3, 3, 2, 2};

// The payload of kFreqs/kSettings written independently of the class.
Bytes GoldenVcoPayload() {
  PayloadBuilder b;
  // The 20-byte header holds version, row count, point count and the two data offsets. Four
  // doubles put the settings at 20 + 32 = 52, and twelve floats end the payload at 100.
  b.I32(0).I32(3).I32(4).I32(20).I32(52);
  for (double f : kVcoFreqs) b.F64(f);
  for (float s : kSettings) b.F32(s);
  return b.bytes;
}

// What a synthesizer driver does with the table it is given: it reads it in
// one piece and keys (core, band, bias) by frequency, skipping points below
// its lowest VCO frequency.
struct VcoChoice {
  int core, band, bias;
  bool operator==(const VcoChoice&) const = default;
};
// Returns an empty map when the table has no points, has other than three rows or fails to
// deliver, so a caller sees a failed read as a missing cache.
std::map<long long, VcoChoice> DriverRead(DSPL::iVcoCalibConstant& table, double lowestVco_Hz) {
  std::map<long long, VcoChoice> cache;
  const int n = table.GetPointCount();
  const int rows = table.GetRowCount();
  if (n < 1 || rows != 3) return cache;
  std::vector<double> freqs(static_cast<std::size_t>(n));
  std::vector<float> settings(static_cast<std::size_t>(rows) * n);
  std::int32_t count = 0;
  // The buffers were sized from the earlier GetPointCount, so a different count from GetTable
  // makes the result unusable.
  if (table.GetTable(&count, settings.data(), freqs.data()) != 0 || count != n) return cache;
  for (int i = 0; i < n; ++i) {
    if (freqs[i] < lowestVco_Hz) continue;
    // The key is the frequency in whole kHz, 3.9e9 Hz becoming 3900000, which makes lookups exact.
    // Core, band and bias of a point lie n entries apart, and a later point with the same key
    // would replace an earlier one.
    cache[std::llround(freqs[i] / 1e3)] = {static_cast<int>(settings[i]), static_cast<int>(settings[n + i]),
                                           static_cast<int>(settings[2 * n + i])};
  }
  return cache;
}

class VcoCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<Lo1VcoCalibConstant>(manager, hw);
  }
  // The frequency list has to come first: a new table has one point, and SetSettings refuses a
  // count other than the current point count.
  void Fill(VcoCalibConstant& t) {
    ASSERT_EQ(t.SetFreqList(static_cast<int>(kVcoFreqs.size()), kVcoFreqs.data()), 0);
    ASSERT_EQ(t.SetSettings(static_cast<int>(kVcoFreqs.size()), kSettings.data()), 0);
  }
  // Call it on a table of four points: the buffers are sized for that, and GetTable is not told
  // how large they are.
  void ExpectGolden(VcoCalibConstant& t) {
    std::int32_t n = 0;
    std::vector<double> f(4);
    std::vector<float> s(12);
    ASSERT_EQ(t.GetTable(&n, s.data(), f.data()), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f, kVcoFreqs);
    EXPECT_EQ(s, kSettings);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<VcoCalibConstant> table;
};

TEST_F(VcoCalibConstantTest, BothTablesConstructWithOnePointAndThreeRows) {
  Lo1VcoCalibConstant lo1(manager, hw);
  TgVcoCalibConstant tg(manager, hw);
  EXPECT_STREQ(lo1.GetDescription(), "LO1 VCO preselection calibration constants");
  EXPECT_STREQ(lo1.GetFileName(), "qz_lo1VcoCC.bin");
  EXPECT_STREQ(lo1.GetDebugPath(), "c:\\temp\\_pelterra\\qz_lo1VcoCC.bin");
  EXPECT_STREQ(tg.GetDescription(), "TG VCO preselection calibration constants");
  EXPECT_STREQ(tg.GetFileName(), "qz_tgVcoCC.bin");
  EXPECT_STREQ(tg.GetDebugPath(), "c:\\temp\\_pelterra\\qz_tgVcoCC.bin");
  // The casts give the list one element type, so both tables go through the same checks.
  for (VcoCalibConstant* t : {static_cast<VcoCalibConstant*>(&lo1), static_cast<VcoCalibConstant*>(&tg)}) {
    DSPL::iVcoCalibConstant& i = *t;
    CalibConstantBase& base = *t;
    EXPECT_EQ(base.GetExpectedVersion(), 0);
    EXPECT_FALSE(base.GetEnable());
    EXPECT_EQ(i.GetPointCount(), 1);
    EXPECT_EQ(i.GetRowCount(), 3);
    // The file slots of the interface are not this series'.
    EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
    EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  }
}

TEST_F(VcoCalibConstantTest, GoldenPayloadOfFourPointsReadsBack) {
  Fill(*table);
  EXPECT_FALSE(table->GetEnable());  // disabled until serialised
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(table->GetEnable());
  // The 20-byte header, four 8-byte frequencies and twelve 4-byte settings add up to 100.
  ASSERT_EQ(written.size(), 100u);
  EXPECT_EQ(written, GoldenVcoPayload());

  // Reads the bytes of an LO1 table into a TG table, which works because both share one payload
  // format.
  TgVcoCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), 0);
  ExpectGolden(back);
}

TEST_F(VcoCalibConstantTest, FlashAndEngineeringCopiesRoundTrip) {
  Fill(*table);
  DSPL::iVcoCalibConstant& i = *table;
  ASSERT_EQ(i.WriteToDevice(), 0);
  EXPECT_TRUE(table->GetEnable());
  Lo1VcoCalibConstant back(manager, hw);
  DSPL::iVcoCalibConstant& j = back;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(back.GetEnable());
  ExpectGolden(back);

  ASSERT_EQ(table->SaveDebugFile(), 0);
  // The debug path under c:\temp ends up below the fixture's root directory, where the file is
  // looked for.
  EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / "qz_lo1VcoCC.bin"));
  Lo1VcoCalibConstant copy(manager, hw);
  ASSERT_EQ(copy.LoadDebugFile(), 0);
  ExpectGolden(copy);
}

TEST_F(VcoCalibConstantTest, CalibrationOperationsCheckTheirArguments) {
  Fill(*table);
  // The value 9 does not occur in kSettings, so a refused call that still copied anything would
  // show in ExpectGolden.
  const std::vector<float> other(12, 9.0f);
  // Counts below 1, missing arrays and a count other than the point count change nothing.
  EXPECT_EQ(table->SetSettings(0, other.data()), 302);
  EXPECT_EQ(table->SetSettings(4, nullptr), 302);
  EXPECT_EQ(table->SetSettings(3, other.data()), 302);
  EXPECT_EQ(table->SetFreqList(0, kVcoFreqs.data()), 302);
  EXPECT_EQ(table->SetFreqList(4, nullptr), 302);
  ExpectGolden(*table);
  std::int32_t n = 0;
  // These buffers hold one point while the table has four, so the null checks must come before any
  // copying.
  float s[3];
  double f[1];
  EXPECT_EQ(table->GetTable(nullptr, s, f), 302);
  EXPECT_EQ(table->GetTable(&n, nullptr, f), 302);
  EXPECT_EQ(table->GetTable(&n, s, nullptr), 302);
}

TEST_F(VcoCalibConstantTest, SetFreqListKeepsSettingsOnlyForTheSameCount) {
  Fill(*table);
  table->SetEnable(true);
  // Each frequency moves up by 0.1 GHz while the count stays at four, so the settings must remain
  // and the enable flag must drop.
  const std::vector<double> moved = {3.5e9, 4.0e9, 4.7e9, 5.4e9};
  ASSERT_EQ(table->SetFreqList(4, moved.data()), 0);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_EQ(table->GetSettings().GetRows(), 3);
  ASSERT_EQ(table->GetSettings().GetCols(), 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(table->GetSettings()[r][c], kSettings[4 * r + c]) << r << c;

  const std::vector<double> six = {1e9, 2e9, 3e9, 4e9, 5e9, 6e9};
  ASSERT_EQ(table->SetFreqList(6, six.data()), 0);
  EXPECT_EQ(table->GetPointCount(), 6);
  EXPECT_EQ(table->GetSettings().GetRows(), 3);
  EXPECT_EQ(table->GetSettings().GetCols(), 6);
  // A point takes 8 bytes of frequency and three 4-byte settings, 20 in all, so six points and the
  // header make 140 bytes.
  EXPECT_EQ(SerializedPayload(*table).size(), 20u + 20 * 6);
}

TEST_F(VcoCalibConstantTest, VersionOneIsRefusedAndTheDataStay) {
  Fill(*table);
  // This load enables the table and records version 0, so the cleared flag and the version 1 seen
  // below come from the refused payload.
  ASSERT_EQ(ParseExact(*table, GoldenVcoPayload()), 0);
  Bytes v1 = GoldenVcoPayload();
  SetI32(v1, 0, 1);
  v1[20] ^= 0xff;  // would change the first frequency if it were read
  EXPECT_EQ(ParseExact(*table, v1), 3307);
  EXPECT_FALSE(table->GetEnable());
  // The version is recorded even though the payload is refused, so it does not describe the data
  // the table holds.
  EXPECT_EQ(table->GetVersionRead(), 1);
  ExpectGolden(*table);
}

TEST_F(VcoCalibConstantTest, HostileHeadersAreRefusedWithoutReadingOutside) {
  const Bytes good = GoldenVcoPayload();
  auto with = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    return b;
  };
  // Several cases miss the bounds narrowly. Five points need settings up to 52 + 60 = 112 of 100
  // bytes, and a settings offset of 53 ends at 101. Unlike in the one-port table, a payload that
  // is too short gives 3308 here and clears the enable flag.
  const std::vector<RefusedPayload> cases = {
      {"shorter than the version", Bytes(good.begin(), good.begin() + 3)},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 19)},
      {"settings cut short", Bytes(good.begin(), good.end() - 1)},
      {"two rows", with(4, 2)},
      {"four rows", with(4, 4)},
      {"no point", with(8, 0)},
      {"negative count", with(8, -1)},
      {"count beyond the payload", with(8, 5)},
      {"count that overflows", with(8, std::numeric_limits<std::int32_t>::max())},
      {"frequencies offset beyond the end", with(12, 100)},
      {"negative frequencies offset", with(12, -8)},
      {"settings offset past the end", with(16, 53)},
      {"negative settings offset", with(16, std::numeric_limits<std::int32_t>::min())},
  };
  for (const RefusedPayload& k : cases) {
    // A new, enabled table for each case keeps one refusal from hiding the next and makes the
    // clearing of the flag visible.
    table = std::make_unique<Lo1VcoCalibConstant>(manager, hw);
    table->SetEnable(true);
    EXPECT_EQ(ParseExact(*table, k.payload), 3308) << k.what;
    EXPECT_FALSE(table->GetEnable()) << k.what;
    // A failed load leaves the construction point in place.
    std::int32_t n = 0;
    // Filled with -1 so that the zeros checked below must come from the table. There is room for
    // one point, which is what a refused load has to leave.
    float s[3] = {-1, -1, -1};
    double f[1] = {-1};
    ASSERT_EQ(table->GetTable(&n, s, f), 0) << k.what;
    EXPECT_EQ(n, 1) << k.what;
    EXPECT_EQ(f[0], 0.0) << k.what;
    EXPECT_EQ(s[0], 0.0f) << k.what;
  }
}

TEST_F(VcoCalibConstantTest, DriversReadTheWholeTableThroughTheInterface) {
  Fill(*table);
  ASSERT_EQ(ParseExact(*table, SerializedPayload(*table)), 0);
  // The driver takes the table whatever its enable flag says.
  table->SetEnable(false);
  // Point 1 at 3.9 GHz reads settings 1, 5 and 9, which gives core 0, band 40 and bias 3.
  const auto cache = DriverRead(*table, 3.6e9);
  ASSERT_EQ(cache.size(), 3u);  // 3.4 GHz is below this driver's lowest VCO frequency
  EXPECT_EQ(cache.at(3900000), (VcoChoice{0, 40, 3}));
  EXPECT_EQ(cache.at(4600000), (VcoChoice{1, 7, 2}));
  EXPECT_EQ(cache.at(5300000), (VcoChoice{1, 30, 2}));
}

}  // namespace
}  // namespace VYX_API::test
