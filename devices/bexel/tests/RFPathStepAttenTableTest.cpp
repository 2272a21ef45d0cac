// The RF 10 dB and 20 dB attenuator tables: their payload byte by byte, the
// loader's checks (versions, row count from the header, gain range, hostile
// headers, the 10 dB table's factory PA-on flag and dumps), the look-ups with
// their nominal answers, the 10 dB temperature correction, the calibration
// operations the calibration engine drives, and the switch states of all
// three RF attenuator tables (the 1 dB table's too).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RFPathRF10dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF1dBAttenCalibConstant.h"
#include "devices/bexel/calconst/RFPathRF20dBAttenCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::RFPathRF10dBAttenCalibConstant;
using VYXBexel_API::RFPathRF1dBAttenCalibConstant;
using VYXBexel_API::RFPathRF20dBAttenCalibConstant;
using Rows32 = std::vector<std::vector<float>>;
using Rows64 = std::vector<std::vector<double>>;

// A hardware model whose RF path selection the test sets.
class PathHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  // Starts as false, so the RF path counts as selected until a case sets it. Tables built on this
  // object see a later change, because it is read through the virtual call below.
  bool rfPathDeselected = false;
  bool IsRFPathDeselected() override { return rfPathDeselected; }
};

// [preamp] tables of `rows` rows over 6, 7 and 9 GHz.
struct StepAttenContents {
  // The steps are uneven, 1 GHz and then 2 GHz, so the two segments have different slopes and a
  // look-up that picks the wrong one gives a different answer. Only 9 GHz lies above 7.5 GHz,
  // which the factory flag test relies on.
  std::vector<double> freqs = {6e9, 7e9, 9e9};
  // Indexed [preamp][row][column]: preamp 0 is PAOFF and 1 is PAON, row 0 is the attenuator out
  // and row 1 in, and the column is the frequency.
  Rows32 gains[2];
  Rows64 temps[2];
};

// PAOFF: out -1, -2, -4; in -11, -12.5, -15.  PAON: out 19, 18, 16; in 9, 7, 4
// (above 0 dB at 9 GHz).  Temperatures 35 + row + column + preamp.
StepAttenContents MakeStepAttenContents(int rows = 2) {
  // The literal below holds three rows, so rows must be at most 3; a larger count would read past
  // it.
  StepAttenContents c;
  const float g[2][3][3] = {{{-1, -2, -4}, {-11, -12.5f, -15}, {-21, -22, -23}},
                            {{19, 18, 16}, {9, 7, 4}, {-1, -2, -3}}};
  for (int p = 0; p < 2; ++p) {
    c.gains[p].assign(rows, std::vector<float>(3));
    c.temps[p].assign(rows, std::vector<double>(3));
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < 3; ++k) {
        c.gains[p][r][k] = g[p][r][k];
        // For example PAON, row 1, column 2 gives 35 + 1 + 2 + 1 = 39. Every value is above 30, so
        // a correction towards 30 degC raises each gain.
        c.temps[p][r][k] = 35.0 + r + k + p;
      }
  }
  return c;
}

// The payload layout, written independently of the table classes.
Bytes MakeStepAttenPayload(const StepAttenContents& c, std::int32_t version = 0) {
  // The row count is taken from the PAOFF gains alone, so all four tables must have that many
  // rows, each as long as freqs; otherwise the offsets would not match the data appended below.
  const std::int32_t rows = static_cast<std::int32_t>(c.gains[0].size());
  const std::int32_t m = static_cast<std::int32_t>(c.freqs.size());
  // The header is eight 32-bit values, 32 bytes. With 2 rows and 3 frequencies the gains start at
  // 56 and 80 and the temperatures at 104 and 152, and the payload ends at 200.
  const std::int32_t g0 = 32 + 8 * m, g1 = g0 + 4 * rows * m, t0 = g1 + 4 * rows * m, t1 = t0 + 8 * rows * m;
  PayloadBuilder b;
  // The order fixes the byte positions the refusal test patches: version at 0, rows at 4,
  // frequency count at 8, then the offsets of the frequencies at 12, the gains at 16 and 20 and
  // the temperatures at 24 and 28.
  b.I32(version).I32(rows).I32(m).I32(32).I32(g0).I32(g1).I32(t0).I32(t1);
  for (double f : c.freqs) b.F64(f);
  // Both gain tables come before both temperature tables, matching the order of the offsets in the
  // header.
  for (int p = 0; p < 2; ++p)
    for (const auto& row : c.gains[p])
      for (float v : row) b.F32(v);
  for (int p = 0; p < 2; ++p)
    for (const auto& row : c.temps[p])
      for (double v : row) b.F64(v);
  return b.bytes;
}

template <class Table>
class RFPathStepAttenTableTest : public CalibTableFixture {
 protected:
  // The base set-up runs first, so the fixture's environment is ready before the table is
  // constructed.
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<Table>(manager, hw);
  }
  // Fills the table through the calibration operations, PAOFF then PAON.
  static void Calibrate(Table& t, const StepAttenContents& c) {
    // The order matters: the 10 dB table refuses PAON until PAOFF has been initialised. The table
    // is left in PAON mode, which later fetches and setting values depend on.
    for (bool p : {false, true}) {
      ASSERT_EQ(t.InitCalibData(p, static_cast<int>(c.freqs.size()), c.freqs.data()), 0);
      // Writes exactly rows 0 and 1 with three columns, so the contents need at least that much. A
      // failed ASSERT returns from this helper only, and the calling test goes on.
      for (std::uint32_t r = 0; r < 2; ++r)
        ASSERT_EQ(t.SetCalibData(r, 3, c.gains[p][r].data(), c.temps[p][r].data()), 0);
    }
  }
  static void ExpectContents(const Table& t, const StepAttenContents& c) {
    // The sizes are asserted before the loops index anything, so a table of the wrong shape ends
    // the helper instead of being read out of range.
    ASSERT_EQ(t.GetFrequencies().GetSize(), static_cast<int>(c.freqs.size()));
    for (std::size_t k = 0; k < c.freqs.size(); ++k) EXPECT_EQ(t.GetFrequencies()[static_cast<int>(k)], c.freqs[k]);
    for (bool p : {false, true}) {
      const auto& g = t.GetGainTable(p);
      const auto& tm = t.GetTempTable(p);
      ASSERT_EQ(g.GetRows(), static_cast<int>(c.gains[p].size()));
      ASSERT_EQ(g.GetCols(), static_cast<int>(c.freqs.size()));
      for (int r = 0; r < g.GetRows(); ++r)
        for (int k = 0; k < g.GetCols(); ++k) {
          // Exact comparison is right here, since gains stay float and temperatures stay double
          // all the way and nothing is computed on them.
          EXPECT_EQ(g[r][k], c.gains[p][r][k]) << p << r << k;
          EXPECT_EQ(tm[r][k], c.temps[p][r][k]) << p << r << k;
        }
    }
  }

  // The order of these members is needed: hw takes the manager and rf, and the table takes the
  // manager and hw. Destruction runs in reverse, so the table goes before the objects it was built
  // on.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<Table> table;
};

using StepAttenTables = ::testing::Types<RFPathRF10dBAttenCalibConstant, RFPathRF20dBAttenCalibConstant>;
// Each TYPED_TEST below runs once per table class, with TypeParam naming the class. The fixture is
// a dependent base there, so its members need this->.
TYPED_TEST_SUITE(RFPathStepAttenTableTest, StepAttenTables);

TYPED_TEST(RFPathStepAttenTableTest, ConstructionStateAndSlots) {
  TypeParam& t = *this->table;
  EXPECT_EQ(t.GetExpectedVersion(), 0);
  EXPECT_FALSE(t.GetPreampMode());
  // Before any data the table already has a shape: one frequency and two rows of one column. The
  // refusal test uses this size to show that nothing was stored.
  EXPECT_EQ(t.GetFrequencies().GetSize(), 1);
  for (bool p : {false, true}) {
    EXPECT_EQ(t.GetGainTable(p).GetRows(), 2);
    EXPECT_EQ(t.GetGainTable(p).GetCols(), 1);
  }
  // Zero-initialised, so the non-zero values expected below must come from GetHWSettings, which
  // fills the caller's struct and returns the same pointer.
  typename TypeParam::HWSettings s{};
  EXPECT_EQ(t.GetHWSettings(&s), &s);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.SampleCount, 8000);
  EXPECT_EQ(s.RFAttenuation, 0.0);
  EXPECT_EQ(s.IFVGAGain, 12.0);
  EXPECT_EQ(s.IFAttenuation, 17.0);
  EXPECT_EQ(s.Preamp, 0);
  // Valid indexes are 0 and 1, the two attenuator states, whatever row count a payload brings.
  EXPECT_FALSE(t.IsIndexValid(2));
  EXPECT_FALSE(t.IsIndexValid(-1));
  EXPECT_TRUE(t.IsIndexValid(1));
  using Interface = std::conditional_t<std::is_same_v<TypeParam, RFPathRF10dBAttenCalibConstant>,
                                       DSPL::iRFPathRF10dBAttenCalibConstant, DSPL::iRFPathRF20dBAttenCalibConstant>;
  // The reference binds only if the table derives from the interface chosen for it, so this line
  // also checks the inheritance at compile time.
  Interface& i = t;
  EXPECT_EQ(i.Reserved7(), 9901);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
}

TYPED_TEST(RFPathStepAttenTableTest, GoldenPayloadReadsBackEqual) {
  const StepAttenContents c = MakeStepAttenContents();
  this->Calibrate(*this->table, c);
  // Calibration alone leaves the table disabled; serialising it is what enables it, as checked
  // after the next call.
  EXPECT_FALSE(this->table->GetEnable());
  // Starts at a value other than 0, so the check below fails if the status is never written.
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*this->table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(this->table->GetEnable());
  // Each frequency costs 56 bytes: 8 for itself, 2 x 2 gains of 4 bytes and 2 x 2 temperatures of
  // 8. Three of them plus the 32-byte header make 200.
  ASSERT_EQ(written.size(), 32u + 56 * 3);
  EXPECT_EQ(written, MakeStepAttenPayload(c));

  TypeParam back(this->manager, this->hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  this->ExpectContents(back, c);

  // Through the interface: the flash round trip.
  ASSERT_EQ(this->table->WriteToDevice(), 0);
  // A fresh object, so its contents can only come from what WriteToDevice stored behind the shared
  // manager and hardware model.
  TypeParam fromFlash(this->manager, this->hw);
  ASSERT_EQ(fromFlash.ReadFromDevice(), 0);
  this->ExpectContents(fromFlash, c);
}

TYPED_TEST(RFPathStepAttenTableTest, RowCountComesFromTheHeader) {
  // Three rows make a payload of 272 bytes: 56 for header and frequencies, plus 3 x 3 x 2 cells of
  // 12 bytes each.
  const StepAttenContents three = MakeStepAttenContents(3);
  ASSERT_EQ(ParseExact(*this->table, MakeStepAttenPayload(three)), 0);
  this->ExpectContents(*this->table, three);
  // Rows 0 and 1 are what the table writes back.
  const Bytes written = SerializedPayload(*this->table);
  // The third row is dropped on writing, so the output equals the default two-row payload of 200
  // bytes and the header says 2 again.
  EXPECT_EQ(written, MakeStepAttenPayload(MakeStepAttenContents()));
}

TYPED_TEST(RFPathStepAttenTableTest, OutOfRangeGainsAnswer3309) {
  StepAttenContents c = MakeStepAttenContents();
  // PAON, row 0, column 2 is the 9000 MHz point, the position the log line must name. The value is
  // exact in binary, so it prints as 100.250.
  c.gains[1][0][2] = 100.25f;
  c.temps[0][0][0] = 400.0;  // temperatures are not range-checked
  const Bytes b = MakeStepAttenPayload(c);
  EXPECT_EQ(ParseExact(*this->table, b), 3309);
  EXPECT_FALSE(this->table->GetEnable());
  const std::string name = std::is_same_v<TypeParam, RFPathRF10dBAttenCalibConstant> ? "10dB" : "20dB";
  const std::string log = this->Log();
  EXPECT_NE(log.find("Unexpected " + name + " _ccGainPAON data at 9000 MHz, col=2, row=0, value=100.250"),
            std::string::npos);
  // The count of 1 also proves that the 400 degree temperature was not taken as an error.
  EXPECT_NE(log.find("Exiting RF " + name + " calibration data load, 1 errors"), std::string::npos);
  // The two tables spell the field differently in their data lines, with a leading underscore for
  // 10 dB and without one for 20 dB, so the expected text is chosen by name.
  const std::string dataLine = name == "10dB" ? "10dB _ccGainPAOFF data 7000 MHz, col=1, row=1, value=-12.500"
                                              : "20dB ccGainPAOFF data 7000 MHz, col=1, row=1, value=-12.500";
  EXPECT_NE(log.find(dataLine), std::string::npos);

  // With this option the same bytes load with status 0 and enable the table, although the gain is
  // still out of range.
  GLOGGER().setCurrentOptionMask(OPT_ALLOW_INVALID_CAL_DATA);
  EXPECT_EQ(ParseExact(*this->table, b), 0);
  EXPECT_TRUE(this->table->GetEnable());
}

TYPED_TEST(RFPathStepAttenTableTest, ShortAndHostilePayloadsAreRefused) {
  const Bytes good = MakeStepAttenPayload(MakeStepAttenContents());
  // Takes the payload by value, so good stays intact for the next case and calls can be nested to
  // patch two fields.
  auto with = [](std::size_t at, std::int32_t v, Bytes b) {
    SetI32(b, at, v);
    return b;
  };
  const std::int32_t size = static_cast<std::int32_t>(good.size());
  StepAttenContents oneFreq = MakeStepAttenContents();
  // Everything is cut to one column, so the payload agrees with its own header and can only be
  // refused for having a single frequency.
  oneFreq.freqs.resize(1);
  for (int p = 0; p < 2; ++p) {
    for (auto& row : oneFreq.gains[p]) row.resize(1);
    for (auto& row : oneFreq.temps[p]) row.resize(1);
  }
  // Each offset case just fails to fit: size - 16 leaves 16 bytes for 24 bytes of frequencies,
  // size - 40 leaves 40 for 48 bytes of temperatures, and 0x7FFFFFF0 + 24 exceeds a signed 32-bit
  // value. The overflow case multiplies to 2^60, which is 0 in 32 bits, so a size check done in 32
  // bits would accept it.
  const std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"three bytes", Bytes(good.begin(), good.begin() + 3)},
      {"version 1", with(0, 1, good)},
      {"version -1", with(0, -1, good)},
      {"header cut short", Bytes(good.begin(), good.begin() + 28)},
      {"last byte missing", Bytes(good.begin(), good.end() - 1)},
      {"no rows", with(4, 0, good)},
      {"one row", with(4, 1, good)},
      {"negative rows", with(4, -2, good)},
      {"no frequencies", with(8, 0, good)},
      {"negative frequency count", with(8, -3, good)},
      {"one frequency", MakeStepAttenPayload(oneFreq)},
      {"counts whose product overflows", with(8, 0x40000000, with(4, 0x40000000, good))},
      {"frequencies beyond the end", with(12, size - 16, good)},
      {"gain PAOFF negative", with(16, -4, good)},
      {"gain PAON past the end", with(20, 0x7FFFFFF0, good)},
      {"temperature PAOFF overlapping the end", with(24, size - 40, good)},
      {"temperature PAON at the end", with(28, size, good)},
  };
  ExpectRefused(*this->table, cases);
  // Still the size from construction, so none of the refused payloads left its frequencies behind.
  EXPECT_EQ(this->table->GetFrequencies().GetSize(), 1);
}

TYPED_TEST(RFPathStepAttenTableTest, CalibDataOperations) {
  const StepAttenContents c = MakeStepAttenContents();
  this->Calibrate(*this->table, c);
  TypeParam& t = *this->table;
  std::int32_t n = 0;
  float* g = nullptr;
  double *f = nullptr, *tm = nullptr;
  ASSERT_EQ(t.GetCalibData(1, &n, &g, &f, &tm), 0);
  ASSERT_EQ(n, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(g[k], c.gains[1][1][k]);  // the PAON mode of the last InitCalibData
    EXPECT_EQ(f[k], c.freqs[k]);
    EXPECT_EQ(tm[k], c.temps[1][1][k]);
  }
  // A successful GetCalibData hands over three arrays that the caller owns and must release with
  // delete[].
  delete[] g;
  delete[] f;
  delete[] tm;
  const float gains[3] = {1, 2, 3};
  const double temps[3] = {4, 5, 6};
  // The calls run while the array is being initialised, so all of them are done before the first
  // status is checked and before the gains are compared.
  const struct {
    const char* what;
    ReturnStatus rc;
  } bad[] = {
      {"index 2", t.SetCalibData(2, 3, gains, temps)},
      {"count 0", t.SetCalibData(0, 0, gains, temps)},
      {"count beyond the frequencies", t.SetCalibData(0, 4, gains, temps)},
      {"no gains", t.SetCalibData(0, 3, nullptr, temps)},
      {"no temperatures", t.SetCalibData(0, 3, gains, nullptr)},
      {"fetch index 2", t.GetCalibData(2, &n, &g, &f, &tm)},
      {"fetch without temperatures", t.GetCalibData(0, &n, &g, &f, nullptr)},
  };
  for (const auto& k : bad) EXPECT_EQ(k.rc, 302) << k.what;
  // The table is still in PAON mode, so a wrongly accepted call for index 0 would have replaced 19
  // with 1 here.
  EXPECT_EQ(t.GetGainTable(true)[0][0], c.gains[1][0][0]) << "nothing changed";
  float v = 0;
  EXPECT_EQ(t.GetSettingValue(2, &v), 302);
  EXPECT_EQ(t.GetSettingValue(0, nullptr), 302);
}

// The setting values of both tables: x and x + the attenuator's step, 30 dB
// less in the preamp-on mode.
TEST(RFPathStepAttenSettings, SettingValuesFollowTheNormalisationAndPreampMode) {
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  RFPathRF10dBAttenCalibConstant ten(manager, hw);
  RFPathRF20dBAttenCalibConstant twenty(manager, hw);
  // A static call on the base class: the one value of 2.5 feeds the setting values of both tables.
  ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, 2.5f), 0);
  const double freqs[3] = {6e9, 7e9, 9e9};
  ASSERT_EQ(ten.InitCalibData(false, 3, freqs), 0);
  ASSERT_EQ(twenty.InitCalibData(true, 3, freqs), 0);  // the 20 dB table may start with PAON
  float v = 0;
  ASSERT_EQ(ten.GetSettingValue(1, &v), 0);
  // 2.5 + 10 for the attenuator in; index 0 below gives the plain 2.5. These values are exact in
  // float, so they are compared without tolerance.
  EXPECT_EQ(v, 12.5f);
  ASSERT_EQ(ten.GetSettingValue(0, &v), 0);
  EXPECT_EQ(v, 2.5f);
  ASSERT_EQ(twenty.GetSettingValue(1, &v), 0);
  // 2.5 + 20 - 30 = -7.5, as this table was initialised in PAON mode.
  EXPECT_EQ(v, 22.5f - 30.0f);
  // Accepted because PAOFF was initialised above; no SetCalibData call is needed in between.
  ASSERT_EQ(ten.InitCalibData(true, 3, freqs), 0);
  ASSERT_EQ(ten.GetSettingValue(1, &v), 0);
  EXPECT_EQ(v, 12.5f - 30.0f);
  RFPathRF10dBAttenCalibConstant::HWSettings s{};
  ten.GetHWSettings(&s);
  EXPECT_EQ(s.Preamp, 1);
  // The hardware settings keep 2.5 + 10 without the 30 dB reduction, even though Preamp is 1 and
  // GetSettingValue answers -17.5 for the same index.
  EXPECT_EQ(s.SettingValues[1], 12.5);
}

// Fixes the table type, so the TEST_F bodies can name the fixture's members without this->.
class RFPathRF10dBTest : public RFPathStepAttenTableTest<RFPathRF10dBAttenCalibConstant> {};

TEST_F(RFPathRF10dBTest, AbsoluteGainLookUpsAndNominalAnswers) {
  // Not valid: nominal attenuator and preamp gains.
  const struct {
    bool preamp, in;
    // The nominal answer is a sum: 20 dB for the preamp on and -10 dB for the attenuator in, so
    // both together give 10.
    double expected;
  } nominal[] = {{true, true, 10.0}, {false, true, -10.0}, {true, false, 20.0}, {false, false, 0.0}};
  for (const auto& k : nominal) EXPECT_EQ(table->Gain_dB(k.preamp, k.in, 8e9), k.expected) << k.preamp << k.in;

  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 0);
  // Outside the range the nearest segment is extended. PAON in falls from 9 to 7 between 6 and 7
  // GHz, so 5 GHz gives 11; PAON out falls from 18 to 16 between 7 and 9 GHz, so 10 GHz gives 15.
  const struct {
    const char* what;
    bool preamp, in;
    double freq, expected;
  } cases[] = {
      {"between the first two frequencies", false, false, 6.5e9, -1.5},
      {"at an inner point: the segment that starts there", false, true, 7e9, -12.5},
      {"below the first frequency", true, true, 5e9, 11.0},
      {"above the last frequency", true, false, 10e9, 15.0},
  };
  for (const auto& k : cases) EXPECT_NEAR(table->Gain_dB(k.preamp, k.in, k.freq), k.expected, 1e-9) << k.what;
}

TEST_F(RFPathRF10dBTest, PreampOnCalibrationNeedsThePreampOffDataFirst) {
  // The temporary contents live until the end of the full expression, so the frequency pointer
  // stays valid during the call.
  EXPECT_EQ(table->InitCalibData(true, 3, MakeStepAttenContents().freqs.data()), 3309);
  EXPECT_FALSE(table->GetPreampMode());
  EXPECT_NE(Log().find("RFPathRF10dBAttenCalibConstant::InitCalibData() - Cannot initialize Preamp On calib data prior "
                       "to having Preamp Off calib data"),
            std::string::npos);

  const StepAttenContents c = MakeStepAttenContents();
  ASSERT_EQ(table->InitCalibData(false, 3, c.freqs.data()), 0);
  for (std::uint32_t r = 0; r < 2; ++r) ASSERT_EQ(table->SetCalibData(r, 3, c.gains[0][r].data(), c.temps[0][r].data()), 0);
  // Differs from the PAOFF list in both count and values, so the checks below show that a PAON
  // initialisation ignores the frequencies it is given.
  const double otherFreqs[2] = {1e9, 2e9};
  ASSERT_EQ(table->InitCalibData(true, 2, otherFreqs), 0);
  EXPECT_TRUE(table->GetPreampMode());
  EXPECT_EQ(table->GetFrequencies()[0], 6e9) << "frequencies and PAOFF data stay";
  EXPECT_EQ(table->GetGainTable(false)[1][2], -15.0f);

  // In the PAON mode the rest of the row becomes 0.
  const float gains[2] = {9, 7};
  const double temps[2] = {36, 37};
  // Two values for a table of three columns are accepted; only a count above the number of
  // frequencies is refused.
  ASSERT_EQ(table->SetCalibData(1, 2, gains, temps), 0);
  EXPECT_EQ(table->GetGainTable(true)[1][1], 7.0f);
  EXPECT_EQ(table->GetGainTable(true)[1][2], 0.0f);
  EXPECT_EQ(table->GetTempTable(true)[1][2], 0.0);
}

TEST_F(RFPathRF10dBTest, FactoryPAOnFlagFromPAONDataBeyond7500MHz) {
  StepAttenContents c = MakeStepAttenContents();
  // Exactly 0 must not set the flag: the comparison is strict.
  c.gains[1][0][2] = 0.0f;  // 9 GHz: no PAON value above 0 dB there
  c.gains[1][1][2] = -1.0f;
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(c)), 0);
  EXPECT_FALSE(table->GetFactoryPAOn()) << "values above 0 dB at 6 and 7 GHz only";
  // Checked before the next load, which does write this message.
  EXPECT_EQ(Log().find("MFG calibrated MFC PA ON"), std::string::npos);

  // The default contents have 16 and 4 dB at 9 GHz in PAON, so this load sets the flag.
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 0);
  EXPECT_TRUE(table->GetFactoryPAOn());
  EXPECT_NE(Log().find("MFG calibrated MFC PA ON"), std::string::npos);
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(c)), 0);
  EXPECT_TRUE(table->GetFactoryPAOn()) << "never cleared";
}

TEST_F(RFPathRF10dBTest, TemperatureCorrection) {
  const StepAttenContents c = MakeStepAttenContents();
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(c)), 0);
  // Drops the messages of the load, so the text searched for below comes from the correction.
  GLOGGER().resetLog();
  // A calibration temperature of 20.0 is treated as missing: the call logs it, answers 0 and
  // leaves the gains as they were.
  EXPECT_EQ(table->ApplyTemperatureCorrection(20.0, 0.09f), 0);
  EXPECT_NE(Log().find("Missing alignment temperature at calibration, 20.00 degC"), std::string::npos);
  ExpectContents(*table, c);

  GLOGGER().setCurrentOptionMask(OPT_BYPASS_CAL_TEMP_ADJUSTMENT);
  EXPECT_EQ(table->ApplyTemperatureCorrection(30.0, 0.09f), 0);
  ExpectContents(*table, c);
  // The bypass has to be switched off again, or the next correction would also do nothing.
  GLOGGER().setCurrentOptionMask(0);

  // Each gain moves by (its own temperature - 30) x 0.09. The first PAOFF cell has 35 degC, so -1
  // + 5 x 0.09 = -0.55, the value in the log line below. Gains are float, hence the tolerance of
  // 1e-5.
  EXPECT_EQ(table->ApplyTemperatureCorrection(30.0, 0.09f), 0);
  for (bool p : {false, true})
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(table->GetGainTable(p)[r][k], c.gains[p][r][k] + (c.temps[p][r][k] - 30.0) * 0.09, 1e-5)
            << p << r << k;
  const std::string log = Log();
  EXPECT_NE(log.find("Alignment at calibration: 30.00 degC.   Applying correction: 0.09 dB/deg"), std::string::npos);
  EXPECT_NE(log.find("10dB _ccGainPAOFF data at  6000.0 MHz, col=    0, row=0, oldvalue= -1.000  degC diff= 5.00  "
                     "dB change=  0.45   newvalue= -0.550"),
            std::string::npos);
  EXPECT_NE(log.find("10dB _ccGainPAON data at  9000.0 MHz, col=    2, row=1"), std::string::npos);

  // A disabled table is left alone.
  table->SetEnable(false);
  // Taken after the first correction. If the disabled table were still processed, 40 degC would
  // move this cell by (35 - 40) x 0.09 = -0.45 dB.
  const float before = table->GetGainTable(false)[0][0];
  EXPECT_EQ(table->ApplyTemperatureCorrection(40.0, 0.09f), 0);
  EXPECT_EQ(table->GetGainTable(false)[0][0], before);
}

TEST_F(RFPathRF10dBTest, EngineeringDumps) {
  GLOGGER().setCurrentOptionMask(OPT_DUMP_CAL_DATA);
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 0);
  for (const char* name : {"qz__rf10dB_preampOff.csv", "qz__rf10dB_preampOn.csv", "qz__rf10dB_tempPreampOff.csv",
                           "qz__rf10dB_tempPreampOn.csv"})
    EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / name)) << name;
  std::ifstream in(root / "_pelterra" / "qz__rf10dB_preampOff.csv");
  std::string line;
  std::getline(in, line);
  // The dump has one line per frequency: the frequency, then the gain of row 0 and of row 1, each
  // followed by a comma and a space.
  EXPECT_EQ(line, "6e+09, -1, -11, ");
  // With the directory gone the dumps cannot be written, and as the dump option is still set, the
  // load answers 3307 for a payload that loaded before.
  std::filesystem::remove_all(root / "_pelterra");
  EXPECT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 3307);

}

class RFPathRF20dBTest : public RFPathStepAttenTableTest<RFPathRF20dBAttenCalibConstant> {};

TEST_F(RFPathRF20dBTest, ChangeLookUpsAndNominalAnswers) {
  // This table answers the change the attenuator makes, not an absolute gain. Without data that is
  // -19.9 dB for the attenuator in with the preamp off, and 0 in the other three states.
  EXPECT_EQ(table->Gain_dB(false, true, 8e9), -19.9);
  EXPECT_EQ(table->Gain_dB(true, true, 8e9), 0.0);
  EXPECT_EQ(table->Gain_dB(false, false, 8e9), 0.0);
  EXPECT_EQ(table->Gain_dB(true, false, 8e9), 0.0);

  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 0);
  // Changes: PAOFF -10, -10.5, -11; PAON -10, -11, -12.
  const struct {
    const char* what;
    bool preamp, in;
    double freq, expected;
  } cases[] = {
      {"attenuator out", false, false, 6.5e9, 0.0},
      {"between the first two frequencies", false, true, 6.5e9, -10.25},
      {"at an inner point", true, true, 8e9, -11.5},
      {"below the first frequency", false, true, 5e9, -9.5},
      {"above the last frequency", true, true, 10e9, -12.5},
  };
  for (const auto& k : cases) EXPECT_NEAR(table->Gain_dB(k.preamp, k.in, k.freq), k.expected, 1e-9) << k.what;

  // No dumps of its own.
  GLOGGER().setCurrentOptionMask(OPT_DUMP_CAL_DATA);
  ASSERT_EQ(ParseExact(*table, MakeStepAttenPayload(MakeStepAttenContents())), 0);
  // is_empty throws for a path that does not exist, so the directory itself has to be there; only
  // files in it are ruled out.
  EXPECT_TRUE(std::filesystem::is_empty(root / "_pelterra"));
}

// The switch states each table's calibration points need: the 10 dB table
// its module attenuator, the 20 dB table its attenuator, and the 1 dB and
// 20 dB tables the ME amplifier with the preamp on the selected RF path.
TEST(RFPathAttenTableInfo, SwitchStatesOfTheCalibrationPoints) {
  FakeDataManager manager;
  FakeRFControl rf;
  PathHW hw{manager, &rf};
  RFPathRF1dBAttenCalibConstant one(manager, hw);
  RFPathRF10dBAttenCalibConstant ten(manager, hw);
  RFPathRF20dBAttenCalibConstant twenty(manager, hw);
  using Info = std::function<ReturnStatus(std::int32_t, bool*, bool*, bool*, bool*)>;
  // Gives the three table classes one callable type, so they can share the case list. The table is
  // captured by reference and must outlive the callable.
  auto info = [](auto& t) -> Info {
    return [&t](std::int32_t i, bool* a, bool* b, bool* c, bool* d) { return t.GetTableInfo(i, a, b, c, d); };
  };
  const struct {
    const char* table;
    Info get;
    std::int32_t index;
    bool preamp, deselected;
    // The expected outputs; index, preamp and deselected are the inputs of the case.
    bool mfc10dB, atten20dB, meAmp;
  } cases[] = {
      {"1 dB", info(one), 2, true, false, false, false, true},
      {"1 dB", info(one), 3, true, true, false, false, false},
      {"1 dB", info(one), 0, false, false, false, false, false},
      {"10 dB", info(ten), 1, true, false, true, false, false},
      {"10 dB", info(ten), 0, true, false, false, false, false},
      {"20 dB", info(twenty), 1, true, false, false, true, true},
      {"20 dB", info(twenty), 0, true, true, false, false, false},
      {"20 dB", info(twenty), 1, false, false, false, true, false},
  };
  for (const auto& k : cases) {
    // Set before each call, because the tables were built once and must ask for the path selection
    // each time.
    hw.rfPathDeselected = k.deselected;
    // The outputs start as the opposite of what is expected, so a flag the call never writes fails
    // the check. The preamp flag is an input and starts at the value of the case.
    bool mfc = !k.mfc10dB, atten20 = !k.atten20dB, preamp = k.preamp, meAmp = !k.meAmp;
    ASSERT_EQ(k.get(k.index, &mfc, &atten20, &preamp, &meAmp), 0) << k.table << k.index;
    EXPECT_EQ(mfc, k.mfc10dB) << k.table << k.index;
    EXPECT_EQ(atten20, k.atten20dB) << k.table << k.index;
    EXPECT_EQ(meAmp, k.meAmp) << k.table << k.index;
    EXPECT_EQ(preamp, k.preamp) << "the caller's preamp mode stays";
  }
  bool a = false, b = false, c = false, d = false;
  // A negative index is refused by all three tables, and so is a null pointer, tried here for the
  // preamp flag and for the first output.
  for (const Info& get : {info(one), info(ten), info(twenty)}) {
    EXPECT_EQ(get(-1, &a, &b, &c, &d), 302);
    EXPECT_EQ(get(0, &a, &b, nullptr, &d), 302);
    EXPECT_EQ(get(0, nullptr, &b, &c, &d), 302);
  }
  // The upper limits differ: the 1 dB table answers index 3 above and refuses 4, while the 10 dB
  // table refuses 2.
  EXPECT_EQ(one.GetTableInfo(4, &a, &b, &c, &d), 302);
  EXPECT_EQ(ten.GetTableInfo(2, &a, &b, &c, &d), 302);
}

}  // namespace
}  // namespace VYX_API::test
