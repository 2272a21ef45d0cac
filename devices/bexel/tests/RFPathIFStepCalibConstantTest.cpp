// The IF attenuator and IF VGA tables: the 272-byte payload byte by byte,
// the setting index, the derived corrections with their interpolated and
// stepped look-ups, the defaults while not valid, the preparation of a
// re-measurement and the loader's refusals of short and hostile payloads and
// of settings that do not rise.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RFPathIFAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathIFVGACalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "devices/bexel/tests/RefusedPayloadCases.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::RFPathIFAttenCalibConstant;
using VYXBexel_API::RFPathIFVGACalibConstant;

// Both tables hold exactly this many settings. The 272-byte payload follows from it: 16 header
// bytes, then 32 settings and 32 values of four bytes each.
constexpr int kN = 32;

// The payload written from the layout, independently of the tables.
Bytes MakeIFStepPayload(const std::vector<float>& settings, const std::vector<float>& values,
                        std::int32_t version = 0) {
  PayloadBuilder b;
  // The header is four 32-bit integers: version, count, offset of the settings, offset of the
  // values. For 32 settings the offsets are 16 and 16 + 4 * 32 = 144.
  b.I32(version).I32(static_cast<std::int32_t>(settings.size())).I32(16).I32(16 + 4 * static_cast<std::int32_t>(settings.size()));
  for (float s : settings) b.F32(s);
  for (float v : values) b.F32(v);
  return b.bytes;
}

// Rises by one per index, so a first setting of 0 ends at 31 and one of -11 ends at 20.
std::vector<float> StepSettings(float first) {
  std::vector<float> s;
  for (int i = 0; i < kN; ++i) s.push_back(first + static_cast<float>(i));
  return s;
}

// An ideal attenuator: the level falls by one dB per setting.
std::vector<float> IdealAttenuator() {
  std::vector<float> v;
  for (int i = 0; i < kN; ++i) v.push_back(-static_cast<float>(i));
  return v;
}

// Copies by pointer and size into a std::vector, so that EXPECT_EQ can compare whole tables.
std::vector<float> Copy(const DSPL::VecReal32& v) { return std::vector<float>(v.GetPtr(), v.GetPtr() + v.GetSize()); }

// The tables are built in SetUp, after the base fixture is ready. They take manager and hw by
// name, so those members are declared first and outlive the tables at destruction.
class RFPathIFStepCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    atten = std::make_unique<RFPathIFAttenCalibConstant>(manager, hw);
    vga = std::make_unique<RFPathIFVGACalibConstant>(manager, hw);
  }
  // Look-ups and calibration calls go through the interface, while the state behind them is read
  // from the concrete object.
  DSPL::iRFPathIFAttenCalibConstant& A() { return *atten; }
  DSPL::iRFPathIFVGACalibConstant& V() { return *vga; }

  FakeDataManager manager;
  FakeRFControl rf;
  // Initialised from manager and the address of rf, so it must stay declared after both.
  FakeHW hw{manager, &rf};
  std::unique_ptr<RFPathIFAttenCalibConstant> atten;
  std::unique_ptr<RFPathIFVGACalibConstant> vga;
};

TEST_F(RFPathIFStepCalibConstantTest, ConstructionStateOfBothMembers) {
  EXPECT_STREQ(atten->GetDescription(), "RF signal path IF-Atten calibration constants");
  EXPECT_STREQ(atten->GetFileName(), "qz_rfspIFAttenCC.bin");
  EXPECT_STREQ(vga->GetDescription(), "RF signal path IF-VGA calibration constants");
  EXPECT_STREQ(vga->GetFileName(), "qz_rfspIFVGACC.bin");
  EXPECT_EQ(atten->GetExpectedVersion(), 0);
  EXPECT_EQ(vga->GetExpectedVersion(), 0);
  EXPECT_EQ(Copy(atten->GetSettings()), StepSettings(0.0f));
  EXPECT_EQ(Copy(vga->GetSettings()), StepSettings(-11.0f));
  EXPECT_FALSE(atten->IsValid());
  EXPECT_FALSE(vga->IsValid());

  // Holds just the fields in which the two tables' hardware settings differ; the rest are compared
  // with constants in the lambda.
  struct Record {
    double vga, ifAtten, firstSetting;
  };
  // Generic because each table has its own HWSettings type.
  auto check = [](const auto& s, const Record& r) {
    EXPECT_EQ(s.Span, 40e6);
    EXPECT_EQ(s.SampleCount, 32000);
    EXPECT_EQ(s.Averages, 1);
    EXPECT_EQ(s.RFAttenuation, 0.0);
    EXPECT_EQ(s.IFVGAGain, r.vga);
    EXPECT_EQ(s.IFAttenuation, r.ifAtten);
    for (int i = 0; i < kN; ++i) EXPECT_EQ(s.Settings[i], r.firstSetting + i);
  };
  RFPathIFAttenCalibConstant::HWSettings a{};
  RFPathIFVGACalibConstant::HWSettings v{};
  ASSERT_EQ(atten->GetHWSettings(&a), &a);
  ASSERT_EQ(vga->GetHWSettings(&v), &v);
  // Each table keeps the other stage at that stage's reference (VGA 12 here, attenuator 17 in the
  // next line) and starts its own stage at its first setting.
  check(a, {12.0, 0.0, 0.0});
  check(v, {-11.0, 17.0, -11.0});

  // The flags start true, so reading false proves that the call wrote each of them.
  bool b[4] = {true, true, true, true};
  ASSERT_EQ(A().GetTableInfo(3, &b[0], &b[1], &b[2], &b[3]), 0);
  EXPECT_FALSE(b[0] || b[1] || b[2] || b[3]);
  // One missing output pointer is enough for the call to answer 302.
  EXPECT_EQ(V().GetTableInfo(0, nullptr, &b[1], &b[2], &b[3]), 302);
  EXPECT_EQ(V().InitCalibData(32), 9901) << "not a table of this series";
  EXPECT_EQ(A().Reserved6(), 9901);
}

TEST_F(RFPathIFStepCalibConstantTest, DefaultsWhileNotValid) {
  // The default is the reference minus the setting: 17 - 20 = -3 for the attenuator and 12 - 20 =
  // -8 for the VGA. Fractions count too, as in 17 - 3.5 = 13.5.
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(20), -3.0);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrectionRelative_dB(20), -3.0);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(3.5), 13.5);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(20), -8.0);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(-11), 23.0);
}

TEST_F(RFPathIFStepCalibConstantTest, FindSettingIndex) {
  // The index is that of the last setting not above x, so 0.99 still gives 0 and 30.9 gives 30.
  // Values outside the table are held at index 0 or 31.
  const struct {
    double x;
    int index;
  } cases[] = {{-5, 0}, {0, 0}, {0.99, 0}, {1, 1}, {16.5, 16}, {17, 17}, {30.9, 30}, {31, 31}, {99, 31}};
  for (const auto& c : cases) EXPECT_EQ(atten->FindSettingIndex(c.x), c.index) << c.x;
  EXPECT_EQ(vga->FindSettingIndex(-11.5), 0);
  // Settings start at -11 and are one apart, so 12 lies at index 12 + 11 = 23, the VGA's reference
  // entry.
  EXPECT_EQ(vga->FindSettingIndex(12), 23);
  EXPECT_EQ(vga->FindSettingIndex(20), 31);
}

TEST_F(RFPathIFStepCalibConstantTest, IdealAttenuatorCorrections) {
  ASSERT_EQ(A().SetCalibData(kN, IdealAttenuator().data()), 0);
  EXPECT_TRUE(atten->IsValid());
  EXPECT_GT(atten->GetHeaderSize(), 8) << "the header was built";
  // A correction is the value less the value at the reference setting 17: -i - (-17) = 17 - i,
  // which is zero at the reference.
  for (int i = 0; i < kN; ++i) EXPECT_EQ(atten->GetCorrections()[i], 17.0f - i) << i;
  // Halfway between the corrections 1 at setting 16 and 0 at setting 17.
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(16.5), 0.5);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(17), 0.0);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrectionRelative_dB(16.5), 1.0) << "setting 16, no interpolation";
  // The relative look-up steps down to setting 31 and answers 17 - 31; it does not extrapolate.
  EXPECT_DOUBLE_EQ(A().GetAttenCorrectionRelative_dB(31.7), -14.0);
}

TEST_F(RFPathIFStepCalibConstantTest, ExtrapolationUsesTheEndSegments) {
  std::vector<float> values = IdealAttenuator();
  values[0] = 0.5f;     // corrections 17.5, 16: slope -1.5 between settings 0 and 1
  values[31] = -31.5f;  // corrections -13, -14.5: slope -1.5 between settings 30 and 31
  ASSERT_EQ(A().SetCalibData(kN, values.data()), 0);
  // Setting 40 lies 9 above the last one, so the last segment's slope gives -14.5 - 13.5 = -28.
  // Had the slope of an inner segment been used, the answer would be -23.5.
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(40), -14.5 - 1.5 * 9);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(31), -14.5);
  // Three below the first setting, along the first segment: 17.5 + 4.5 = 22.
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(-3), 17.5 + 1.5 * 3);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(0.5), 16.75);
}

TEST_F(RFPathIFStepCalibConstantTest, MeasuredVgaCorrectionsRiseWithTheSetting) {
  // A VGA whose level follows its gain; the default (12 - x) has the other sign.
  const std::vector<float> values = StepSettings(-11.0f);
  ASSERT_EQ(V().SetCalibData(kN, values.data()), 0);
  // The value 20 less the value 12 at the reference gives 8; at -10.25 it is -10.25 - 12 = -22.25.
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(20), 8.0);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(12), 0.0);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(-10.25), -22.25);
  // Disabling is enough to bring back the default 12 - 20, although the measured values were just
  // stored.
  vga->SetEnable(false);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(20), -8.0);
}

TEST_F(RFPathIFStepCalibConstantTest, SettingIndexValidity) {
  for (const auto& [index, valid] : std::vector<std::pair<int, bool>>{{0, true}, {31, true}, {32, false}, {-1, false}})
    EXPECT_EQ(V().IsSettingValid(index), valid) << index;
}

TEST_F(RFPathIFStepCalibConstantTest, CalibDataInAndOut) {
  std::vector<float> values = IdealAttenuator();
  // The count must be exactly 32: one fewer and one more are both refused, as is a null pointer.
  EXPECT_EQ(A().SetCalibData(31, values.data()), 302);
  EXPECT_EQ(A().SetCalibData(33, values.data()), 302);
  EXPECT_EQ(A().SetCalibData(kN, nullptr), 302);
  EXPECT_FALSE(atten->IsValid());
  EXPECT_EQ(atten->GetHeaderSize(), 8) << "nothing changed";
  // Breaks the steady fall of the values. That is accepted, because the rising order is demanded
  // of the settings and not of the measured values.
  values[5] = 7.25f;
  ASSERT_EQ(A().SetCalibData(kN, values.data()), 0);
  std::int32_t n = 0;
  // The fetch hands over an array which the caller must release with delete[], so its contents are
  // copied out first.
  float* out = nullptr;
  ASSERT_EQ(A().GetCalibData(&n, &out), 0);
  ASSERT_EQ(n, kN);
  const std::vector<float> got(out, out + n);
  delete[] out;
  EXPECT_EQ(got, values);
  EXPECT_EQ(A().GetCalibData(nullptr, &out), 302);
  EXPECT_EQ(A().GetCalibData(&n, nullptr), 302);
}

TEST_F(RFPathIFStepCalibConstantTest, ApplyNormalizationPreparesTheMeasurement) {
  // Registered through the base class and not on one table, so the Levels of both tables below
  // start from this -20.
  ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, -20.0f), 0);
  ASSERT_EQ(A().SetCalibData(kN, IdealAttenuator().data()), 0);
  ASSERT_EQ(V().SetCalibData(kN, StepSettings(-11.0f).data()), 0);
  // Must be set before ApplyNormalization, which takes the start temperature from the device.
  manager.deviceTemperature = 37.0;
  ASSERT_EQ(atten->ApplyNormalization(), 0);
  ASSERT_EQ(vga->ApplyNormalization(), 0);
  EXPECT_FALSE(atten->IsValid());
  EXPECT_FALSE(vga->IsValid());
  EXPECT_DOUBLE_EQ(atten->GetStartTemp(), 37.0);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(20), -3.0) << "defaults during the measurement";
  RFPathIFAttenCalibConstant::HWSettings a{};
  RFPathIFVGACalibConstant::HWSettings v{};
  atten->GetHWSettings(&a);
  vga->GetHWSettings(&v);
  for (int i = 0; i < kN; ++i) {
    // The level makes up for the setting: the attenuator's rises from -20 to 11 as attenuation is
    // added, the VGA's falls from -9 to -40 as gain is added.
    EXPECT_EQ(a.Levels[i], -20.0 + i) << i;
    EXPECT_EQ(v.Levels[i], -20.0 - (-11.0 + i)) << i;
  }
}

TEST_F(RFPathIFStepCalibConstantTest, ApplyNormalizationWithoutARegisteredLevel) {
  ASSERT_EQ(vga->ApplyNormalization(), 0);
  RFPathIFVGACalibConstant::HWSettings v{};
  vga->GetHWSettings(&v);
  // With no registered level the normalization counts as 0, leaving the negated setting: 11 for
  // -11 and -20 for 20.
  EXPECT_EQ(v.Levels[0], 11.0);
  EXPECT_EQ(v.Levels[31], -20.0);
}

TEST_F(RFPathIFStepCalibConstantTest, GoldenAttenuatorPayloadReadsBack) {
  std::vector<float> values = IdealAttenuator();
  // Both altered values are exact in binary, so the float comparisons further down can demand
  // equality.
  values[3] = -2.875f;
  values[30] = -30.125f;
  ASSERT_EQ(A().SetCalibData(kN, values.data()), 0);
  // Switched off first, so that the check after serialising shows it being switched on again.
  atten->SetEnable(false);
  const Bytes payload = SerializedPayload(*atten);
  ASSERT_EQ(payload.size(), 272u);
  EXPECT_EQ(payload, MakeIFStepPayload(StepSettings(0.0f), values));
  EXPECT_TRUE(atten->IsValid()) << "serialising enables the table";

  ASSERT_EQ(A().WriteToDevice(), 0);
  // Built on the same manager and hardware, so it reads what the first table has just written.
  RFPathIFAttenCalibConstant back(manager, hw);
  DSPL::iRFPathIFAttenCalibConstant& j = back;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(back.IsValid());
  EXPECT_EQ(Copy(back.GetSettings()), StepSettings(0.0f));
  EXPECT_EQ(Copy(back.GetValues()), values);
  // Settings and values fill the 272 bytes, so the corrections are not stored and the load has to
  // derive them again.
  EXPECT_EQ(Copy(back.GetCorrections()), Copy(atten->GetCorrections()));
  EXPECT_EQ(SerializedPayload(back), payload);
  EXPECT_DOUBLE_EQ(j.GetAttenCorrection_dB(16.5), A().GetAttenCorrection_dB(16.5));
}

TEST_F(RFPathIFStepCalibConstantTest, LoadedFileBringsItsOwnSettings) {
  // A VGA file whose settings start at -10: the reference 12 is setting index 22.
  std::vector<float> values;
  for (int i = 0; i < kN; ++i) values.push_back(0.5f * static_cast<float>(i));
  ASSERT_EQ(ParseExact(*vga, MakeIFStepPayload(StepSettings(-10.0f), values)), 0);
  EXPECT_TRUE(vga->IsValid());
  EXPECT_EQ(Copy(vga->GetSettings()), StepSettings(-10.0f));
  // With values of 0.5 * i the correction is 0.5 * (i - 22): 0 at index 22 and -11 at index 0.
  // Setting 13 is index 23 and gives 0.5.
  EXPECT_EQ(vga->GetCorrections()[22], 0.0f);
  EXPECT_EQ(vga->GetCorrections()[0], -11.0f);
  EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(13), 0.5);
}

TEST_F(RFPathIFStepCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const std::vector<float> values = IdealAttenuator();
  const Bytes good = MakeIFStepPayload(StepSettings(0.0f), values);
  // The unmodified payload must load, so that each refusal below comes from the one thing changed
  // in it.
  ASSERT_EQ(ParseExact(*atten, good), 0);
  // Patches one header integer in a copy: byte 0 is the version, 4 the count, 8 the settings
  // offset and 12 the values offset.
  auto with = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    return b;
  };
  const std::vector<float> settings = StepSettings(0.0f);
  // With 16 values to match, this makes a file that is consistent in itself, so the count alone is
  // the reason for its refusal.
  const std::vector<float> halfSettings(settings.begin(), settings.begin() + 16);
  const std::vector<float> halfValues(values.begin(), values.begin() + 16);
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  // 3307 answers a version or count the table does not take, 3308 a block that does not fit in the
  // bytes given. Settings at offset 200 would need 200 + 128 = 328 bytes of 272. The huge count is
  // refused as a count, before a block size worked out from it could matter.
  const std::vector<RefusedWith> cases = {
      {"empty", {}, 3308},
      {"three bytes", {0, 0, 0}, 3308},
      {"header cut", Bytes(good.begin(), good.begin() + 15), 3308},
      {"version 1", with(0, 1), 3307},
      {"n = 16", MakeIFStepPayload(halfSettings, halfValues), 3307},
      {"n = 16 in a full payload", with(4, 16), 3307},
      {"n = 2", with(4, 2), 3307},
      {"huge n", with(4, big), 3307},
      {"values cut", Bytes(good.begin(), good.end() - 1), 3308},
      {"settings outside", with(8, 200), 3308},
      {"settings at a negative offset", with(8, -16), 3308},
      {"values far away", with(12, big), 3308},
  };
  ExpectRefusedWith(*atten, cases);
  EXPECT_EQ(ParseExact(*vga, with(4, 16)), 3307);
  EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(20), -3.0) << "a refused table answers the defaults";
}

// Settings that do not rise strictly: two equal ones would give the
// interpolation a segment of no width (a division by zero), falling ones or
// numbers that are none a segment search that means nothing.  Each file is
// refused as malformed, and the table keeps its settings and answers its
// defaults.
TEST_F(RFPathIFStepCalibConstantTest, SettingsThatDoNotRiseAreRefused) {
  // Comparisons with NaN are false, so a check that merely looks for a next setting less than or
  // equal to the last would let it pass. The infinity does rise above 30 and has to be caught as
  // not finite.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The faults sit in the first pair, the last pair and between, so a check that stops one pair
  // short at either end would be noticed.
  const struct {
    const char* what;
    int at;
    float setting;  // settings[at] := this (the others 0 .. 31)
  } cases[] = {
      {"the first two equal", 1, 0.0f},  {"the last two equal", 31, 30.0f}, {"two equal in the middle", 16, 15.0f},
      {"one that falls", 10, 8.5f},       {"not a number", 5, nan},          {"an infinity at the end", 31, inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> settings = StepSettings(0.0f);
    settings[static_cast<std::size_t>(c.at)] = c.setting;
    const Bytes payload = MakeIFStepPayload(settings, IdealAttenuator());
    const std::vector<RefusedWith> refused = {{c.what, payload, 3307}};
    ExpectRefusedWith(*atten, refused);
    // The VGA table gets the same settings. A file may bring its own range, so what is refused is
    // the order and not the start at 0.
    ExpectRefusedWith(*vga, refused);
    EXPECT_EQ(Copy(atten->GetSettings()), StepSettings(0.0f)) << "the settings it had";
    EXPECT_EQ(Copy(vga->GetSettings()), StepSettings(-11.0f));
    // The points include the middles of the first, the sixteenth and the last segment, where the
    // equal settings would have left no width to divide by.
    for (const double x : {0.0, 0.5, 15.5, 30.5, 31.0}) {
      EXPECT_DOUBLE_EQ(A().GetAttenCorrection_dB(x), 17.0 - x) << x;
      EXPECT_DOUBLE_EQ(V().GetGainCorrection_dB(x), 12.0 - x) << x;
    }
  }
  // Rising settings that are not one dB apart are a file's own and are taken.
  std::vector<float> uneven = StepSettings(0.0f);
  // The last segment becomes ten wide, so the interpolation must divide by the real distance: 35.5
  // is 5.5 / 10 along it, giving -13 - 0.55.
  uneven[31] = 40.0f;
  ASSERT_EQ(ParseExact(*atten, MakeIFStepPayload(uneven, IdealAttenuator())), 0);
  EXPECT_NEAR(A().GetAttenCorrection_dB(35.5), -13.55, 1e-5) << "between (30, -13) and (40, -14)";
}

}  // namespace
}  // namespace VYX_API::test
