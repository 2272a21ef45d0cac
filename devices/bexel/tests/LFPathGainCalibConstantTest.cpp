// The LF signal-path gain table: both payload layouts byte by byte, the
// checks of the loader (versions, gain range, hostile headers, engineering
// dumps), the look-ups and their nominal answers, and the calibration
// operations the calibration engine drives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/LFPathGainCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::LFPathGainCalibConstant;
using Bytes = std::vector<std::uint8_t>;
using Rows32 = std::vector<std::vector<float>>;
using Rows64 = std::vector<std::vector<double>>;

// The spacing is uneven on purpose of the look-ups: 10 MHz in the first segment, 20 MHz in the
// second. An interpolation that picked the wrong segment or divided by the wrong width would give
// a different answer.
const std::vector<double> kLFGainFreqs = {10e6, 20e6, 40e6};

// Copies the bit pattern instead of converting the number, so a gain reaches the payload exactly
// and can be compared with EXPECT_EQ after loading.
void PutF(Bytes& b, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, static_cast<std::int32_t>(u));
}
// Shifting the 64-bit pattern writes the lowest byte first whatever the byte order of the host.
void PutD(Bytes& b, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// The contents of a table: gains and temperatures [type][preamp], written
// into a payload independently of the table class.
struct LFGainContents {
  std::vector<double> freqs = kLFGainFreqs;
  // First index: 0 for the 1 dB step attenuator, 1 for the 20 dB pad, 2 for the 10 dB attenuator.
  // Second index: 1 with the preamp on. Each table is then [row][frequency], so its inner vectors
  // must be as long as freqs.
  Rows32 gains[3][2];
  Rows64 temps[3][2];
};

// Distinct values: gain = -(type + 1) * 3 - row * 1.5 - preamp * 0.25 - col * 0.125.
LFGainContents MakeLFGainContents(int rows1dB = 4) {
  LFGainContents c;
  // Only the 1 dB table has a variable number of rows. The other two hold one row with the section
  // out and one with it in.
  const int rows[3] = {rows1dB, 2, 2};
  for (int t = 0; t < 3; ++t)
    for (int p = 0; p < 2; ++p) {
      c.gains[t][p].assign(rows[t], std::vector<float>(c.freqs.size()));
      c.temps[t][p].assign(rows[t], std::vector<double>(c.freqs.size()));
      for (int r = 0; r < rows[t]; ++r)
        for (std::size_t k = 0; k < c.freqs.size(); ++k) {
          // Every term is a multiple of 1/8, so float holds the sums exactly. For type 1, preamp
          // on, row 1, column 2: -6 - 1.5 - 0.25 - 0.25 = -8, the last value of the CSV line
          // checked in EngineeringDumps.
          c.gains[t][p][r][k] = -(t + 1) * 3.0f - r * 1.5f - p * 0.25f - static_cast<float>(k) * 0.125f;
          c.temps[t][p][r][k] = 30.0 + t + 0.5 * r + 0.25 * p + 0.0625 * static_cast<double>(k);
        }
    }
  return c;
}

// The payload of the data-file layout: 56-byte header (76 with the MFC
// extension), blocks in file order, frequencies last.
Bytes MakeLFGainPayload(const LFGainContents& c, std::int32_t version) {
  // Version 10 and up selects the layout with the 10 dB tables. Below that gains[2] and temps[2]
  // are left out of the payload, whatever the contents hold.
  const bool mfc = version >= 10;
  const std::int32_t m = static_cast<std::int32_t>(c.freqs.size());
  const std::int32_t r1 = static_cast<std::int32_t>(c.gains[0][0].size());
  const std::int32_t r20 = static_cast<std::int32_t>(c.gains[1][0].size());
  const std::int32_t r10 = static_cast<std::int32_t>(c.gains[2][0].size());
  const std::int32_t h = mfc ? 76 : 56;
  Bytes b;
  Put32(b, version);
  Put32(b, 2);
  Put32(b, m);
  Put32(b, r1);
  Put32(b, r20);
  // Offsets count from the start of the payload. With r1 = 4, r20 = 2, m = 3 and h = 56: g1 = 56,
  // g20 = 56 + 96 = 152, t1 = 56 + 144 = 200, t20 = 200 + 192 = 392. The factors 8 and 16 cover
  // two preamp modes of 4-byte gains or 8-byte temperatures.
  const std::int32_t g1 = h, g20 = h + 8 * r1 * m, t1 = h + 8 * (r1 + r20) * m, t20 = t1 + 16 * r1 * m;
  const std::int32_t g10 = h + 24 * (r1 + r20) * m, t10 = g10 + 8 * r10 * m;
  // The frequencies follow the last table written. In the example above they start at 488 without
  // the 10 dB blocks, giving 512 bytes in all; with them h is 76, g10 = 508, t10 = 556 and the
  // frequencies start at 652.
  const std::int32_t f = mfc ? t10 + 16 * r10 * m : g10;
  // These nine offsets fill bytes 20 to 55, each preamp-off block directly before its preamp-on
  // block. The tests that patch the header rely on these positions, for instance 36 for t1 and 52
  // for the frequencies.
  for (std::int32_t v : {g1, g1 + 4 * r1 * m, g20, g20 + 4 * r20 * m, t1, t1 + 8 * r1 * m, t20, t20 + 8 * r20 * m, f})
    Put32(b, v);
  // The extension takes bytes 56 to 75: the 10 dB row count, then its two gain offsets and two
  // temperature offsets.
  if (mfc)
    for (std::int32_t v : {r10, g10, g10 + 4 * r10 * m, t10, t10 + 8 * r10 * m}) Put32(b, v);
  // The loops must run in the order the offsets assume: all gains of types 0 and 1 first, then all
  // their temperatures, with preamp off before on inside each type.
  for (int t : {0, 1})
    for (int p : {0, 1})
      for (const auto& row : c.gains[t][p])
        for (float v : row) PutF(b, v);
  for (int t : {0, 1})
    for (int p : {0, 1})
      for (const auto& row : c.temps[t][p])
        for (double v : row) PutD(b, v);
  if (mfc) {
    for (int p : {0, 1})
      for (const auto& row : c.gains[2][p])
        for (float v : row) PutF(b, v);
    for (int p : {0, 1})
      for (const auto& row : c.temps[2][p])
        for (double v : row) PutD(b, v);
  }
  for (double v : c.freqs) PutD(b, v);
  return b;
}

// Gives each test a fresh table on top of fake hardware, and two ways to fill it: Parse loads a
// payload, Calibrate goes through the calibration calls. Serialized and ExpectContents look at the
// result, either as bytes or table by table.
class LFPathGainCalibConstantTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<LFPathGainCalibConstant>(manager, hw);
  }
  ReturnStatus Parse(const Bytes& b) { return table->ParsePayload(b.data(), static_cast<std::int32_t>(b.size())); }
  // Serialize hands over an array made with new[], which is freed here after copying. If the
  // pointer stays null, n is ignored and the result is an empty vector, so callers that care about
  // failure pass rc.
  Bytes Serialized(ReturnStatus* rc = nullptr) {
    std::uint8_t* p = nullptr;
    std::int32_t n = 0;
    const ReturnStatus status = table->Serialize(&p, &n);
    if (rc) *rc = status;
    Bytes b(p, p + (p ? n : 0));
    delete[] p;
    return b;
  }
  // Fills the table through the calibration operations, the way the engine does.
  void Calibrate(const LFGainContents& c, int types) {
    // With types = 2 the 10 dB tables are never initialised and keep their 1 x 1 size, which
    // several tests depend on.
    for (int t = 0; t < types; ++t)
      for (bool p : {false, true}) {
        const auto& rows = c.gains[t][p];
        // Must come before the rows: it sizes the tables and sets the preamp mode, and
        // SetCalibData has no preamp argument of its own. The second pass, with the preamp on,
        // must also leave the preamp-off rows in place, because ExpectContents checks both modes.
        ASSERT_EQ(table->InitCalibData(t, p, static_cast<int>(rows.size()), static_cast<int>(c.freqs.size()),
                                       c.freqs.data()),
                  0);
        for (std::size_t r = 0; r < rows.size(); ++r)
          ASSERT_EQ(table->SetCalibData(t, static_cast<int>(r), static_cast<int>(rows[r].size()), rows[r].data(),
                                        c.temps[t][p][r].data()),
                    0);
      }
  }
  // Compares exactly, without a tolerance, since loading and saving must not change a value. The
  // sizes are asserted first so that a table of the wrong shape ends the check before it is
  // indexed.
  void ExpectContents(const LFPathGainCalibConstant& t, const LFGainContents& c, int types) {
    ASSERT_EQ(t.GetFrequencies().GetSize(), static_cast<int>(c.freqs.size()));
    for (std::size_t k = 0; k < c.freqs.size(); ++k) EXPECT_EQ(t.GetFrequencies()[static_cast<int>(k)], c.freqs[k]);
    for (int ty = 0; ty < types; ++ty)
      for (bool p : {false, true}) {
        const auto& g = t.GetGainTable(ty, p);
        const auto& tm = t.GetTempTable(ty, p);
        ASSERT_EQ(g.GetRows(), static_cast<int>(c.gains[ty][p].size()));
        ASSERT_EQ(g.GetCols(), static_cast<int>(c.freqs.size()));
        ASSERT_EQ(tm.GetRows(), g.GetRows());
        ASSERT_EQ(tm.GetCols(), g.GetCols());
        for (int r = 0; r < g.GetRows(); ++r)
          for (int k = 0; k < g.GetCols(); ++k) {
            // A failure prints type, preamp, row and column as adjoining digits: 0121 is type 0,
            // preamp on, row 2, column 1.
            EXPECT_EQ(g[r][k], c.gains[ty][p][r][k]) << ty << p << r << k;
            EXPECT_EQ(tm[r][k], c.temps[ty][p][r][k]) << ty << p << r << k;
          }
      }
  }

  // Declaration order matters: hw is built from manager and rf, so both must exist first, and
  // table comes last so that it is destroyed before the fakes it was given.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<LFPathGainCalibConstant> table;
};

TEST_F(LFPathGainCalibConstantTest, ConstructionStateAndInterfaceSlots) {
  LFPathGainCalibConstant& t = *table;
  EXPECT_STREQ(t.GetDescription(), "LF signal path gain calibration constants");
  EXPECT_STREQ(t.GetFileName(), "qz_lfspGainCC.bin");
  EXPECT_EQ(t.GetExpectedVersion(), 10);
  EXPECT_FALSE(t.GetPreampMode());
  EXPECT_EQ(t.GetFrequencies().GetSize(), 0);
  // A new table holds 1 x 1 gain and temperature tables although its frequency list is empty, so
  // the sizes do not agree until something is loaded or initialised.
  for (int ty = 0; ty < 3; ++ty)
    for (bool p : {false, true}) {
      EXPECT_EQ(t.GetGainTable(ty, p).GetRows(), 1);
      EXPECT_EQ(t.GetGainTable(ty, p).GetCols(), 1);
      EXPECT_EQ(t.GetTempTable(ty, p).GetRows(), 1);
      EXPECT_EQ(t.GetTempTable(ty, p).GetCols(), 1);
    }
  LFPathGainCalibConstant::HWSettings s{};
  t.GetHWSettings(&s, 0, 0);
  EXPECT_EQ(s.Span, 40e6);
  EXPECT_EQ(s.SampleCount, 262144);

  // The enable flag and the flash operations answer through both bases; the
  // file slots of the interface belong to the other series.
  DSPL::iLFPathGainCalibConstant& i = t;
  // The flag is set through one base and read through the other, which shows that both lead to the
  // same state.
  CalibConstantBase& base = t;
  EXPECT_FALSE(i.GetEnable());
  base.SetEnable(true);
  EXPECT_TRUE(i.GetEnable());
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.GetVGAGain_dB(1e6), 0.0);
  EXPECT_EQ(i.Reserved1(0, 0, 0.0), 9901);
  EXPECT_EQ(i.GetRangeIds(nullptr, nullptr), 9901);
}

TEST_F(LFPathGainCalibConstantTest, GoldenPayloadsOfBothLayoutsReadBack) {
  const LFGainContents c = MakeLFGainContents();
  const struct {
    bool mfc;
    std::int32_t version;
    std::size_t size;
    int types;
  } cases[] = {{false, 1, 56 + 152 * 3, 2}, {true, 10, 76 + 200 * 3, 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.version);
    rf.mfcPresent = k.mfc;
    // Rebuilt for each case so that the second one starts disabled and empty instead of inheriting
    // the first one's contents.
    table = std::make_unique<LFPathGainCalibConstant>(manager, hw);
    Calibrate(c, k.types);
    EXPECT_FALSE(table->GetEnable());  // disabled until serialised
    GLOGGER().resetLog();
    // Starts at a value that is not success, so the assertion below cannot pass unless Serialize's
    // status was stored.
    ReturnStatus rc = -1;
    const Bytes written = Serialized(&rc);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(table->GetEnable());
    ASSERT_EQ(written.size(), k.size);
    // Compared with bytes built independently of the table class. The round trip below would not
    // notice a layout mistake made alike in writing and reading; this does.
    EXPECT_EQ(written, MakeLFGainPayload(c, k.version));
    EXPECT_NE(Log().find(std::string("LF Path Gain Cal Data: Writing ") + (k.mfc ? "MFC" : "Non-MFC") +
                         " NVRam data format version " + std::to_string(k.version)),
              std::string::npos);

    LFPathGainCalibConstant back(manager, hw);
    ASSERT_EQ(back.ParsePayload(written.data(), static_cast<std::int32_t>(written.size())), 0);
    EXPECT_TRUE(back.GetEnable());
    EXPECT_EQ(back.GetVersionRead(), k.version);
    ExpectContents(back, c, k.types);
  }
}

TEST_F(LFPathGainCalibConstantTest, EngineeringCopyRoundTripsThroughTheFramework) {
  const LFGainContents c = MakeLFGainContents();
  Calibrate(c, 2);
  ASSERT_EQ(table->SaveDebugFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / "qz_lfspGainCC.bin"));
  // A second object loads the copy, so the values must come from the file and not from memory left
  // in the first table.
  LFPathGainCalibConstant back(manager, hw);
  ASSERT_EQ(back.LoadDebugFile(), 0);
  ExpectContents(back, c, 2);
}

TEST_F(LFPathGainCalibConstantTest, FlashRoundTripThroughTheInterface) {
  const LFGainContents c = MakeLFGainContents();
  Calibrate(c, 2);
  DSPL::iLFPathGainCalibConstant& i = *table;
  ASSERT_EQ(i.WriteToDevice(), 0);
  // Shares the fake manager and hardware with the first table but none of its storage, so the
  // contents have to travel through the device write and read.
  LFPathGainCalibConstant back(manager, hw);
  DSPL::iLFPathGainCalibConstant& j = back;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_TRUE(j.GetEnable());
  ExpectContents(back, c, 2);
}

TEST_F(LFPathGainCalibConstantTest, NonMFCLoadLeavesZeroed10dBTables) {
  LFGainContents c = MakeLFGainContents();
  ASSERT_EQ(Parse(MakeLFGainPayload(c, 1)), 0);
  for (bool p : {false, true}) {
    // The payload has no 10 dB blocks, yet the load must size these tables to two rows by the
    // number of frequencies and clear them, instead of leaving them at 1 x 1.
    const auto& g = table->GetGainTable(2, p);
    const auto& t = table->GetTempTable(2, p);
    ASSERT_EQ(g.GetRows(), 2);
    ASSERT_EQ(g.GetCols(), 3);
    ASSERT_EQ(t.GetRows(), 2);
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g[r][k], 0.0f);
        EXPECT_EQ(t[r][k], 0.0);
      }
  }
}

TEST_F(LFPathGainCalibConstantTest, VersionRulesRefuseWith3307) {
  const LFGainContents c = MakeLFGainContents();
  rf.mfcPresent = true;
  // Enabled beforehand, so that the check after the refusal shows that a failed load switches the
  // table off.
  table->SetEnable(true);
  EXPECT_EQ(Parse(MakeLFGainPayload(c, 1)), 3307);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_EQ(table->GetFrequencies().GetSize(), 0);  // nothing imported
  EXPECT_NE(Log().find("LF Path Gain Cal Data: MFC HW installed but loading non-MFC NVRam data format"),
            std::string::npos);

  rf.mfcPresent = false;
  GLOGGER().resetLog();
  Bytes negative = MakeLFGainPayload(c, 1);
  // Offset 0 is the version word. The refused value is still kept, as GetVersionRead returns -1
  // afterwards.
  SetI32(negative, 0, -1);
  EXPECT_EQ(Parse(negative), 3307);
  EXPECT_EQ(table->GetVersionRead(), -1);
  EXPECT_NE(Log().find("LF Path Gain Cal Data: Invalid NVRam data format version - -1"), std::string::npos);

  // A non-MFC instrument reads either layout.
  EXPECT_EQ(Parse(MakeLFGainPayload(c, 10)), 0);
  EXPECT_NE(Log().find("LF Path Gain Cal Data: Reading MFC NVRam data format version 10"), std::string::npos);
  ExpectContents(*table, c, 3);
}

TEST_F(LFPathGainCalibConstantTest, GainsOutOfRangeCountErrorsUnlessAllowed) {
  LFGainContents c = MakeLFGainContents();
  // The indices reappear in the log text: type 0 with preamp on, row 2, column 1, which is 20 MHz.
  c.gains[0][1][2][1] = 150.0f;
  c.gains[1][0][0][0] = -100.5f;
  c.temps[0][0][0][0] = 500.0;  // temperatures are not range-checked
  const Bytes b = MakeLFGainPayload(c, 1);
  EXPECT_EQ(Parse(b), 3309);
  EXPECT_FALSE(table->GetEnable());
  const std::string log = Log();
  EXPECT_NE(log.find("Unexpected LF _Atten1DbPAON data at 20.000 MHz, col=1, row=2, value=150.000"), std::string::npos);
  EXPECT_NE(log.find("Unexpected LF _Atten20DbPAOFF data at 10.000 MHz, col=0, row=0, value=-100.500"),
            std::string::npos);
  // A value in range is logged too, without the word Unexpected: -3 - 3 x 1.5 - 2 x 0.125 = -7.75.
  EXPECT_NE(log.find("LF _Atten1DbPAOFF data 40.000 MHz, col=2, row=3, value=-7.750"), std::string::npos);
  // The count of two shows that the loader goes on after the first bad gain, and that the
  // temperature of 500 is not counted.
  EXPECT_NE(log.find("Exiting LF calibration data load, 2 errors"), std::string::npos);

  // The same bytes now load and enable the table, so this option alone decides whether bad gains
  // stop the load.
  GLOGGER().setCurrentOptionMask(OPT_ALLOW_INVALID_CAL_DATA);
  EXPECT_EQ(Parse(b), 0);
  EXPECT_TRUE(table->GetEnable());
}

TEST_F(LFPathGainCalibConstantTest, ShortCorruptAndHostilePayloadsAreRefused) {
  // 512 bytes, the size against which the patched offsets and counts below are measured; goodMFC
  // has 676.
  const Bytes good = MakeLFGainPayload(MakeLFGainContents(), 1);
  const Bytes goodMFC = MakeLFGainPayload(MakeLFGainContents(), 10);
  struct Case {
    const char* what;
    Bytes payload;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"version only", Bytes(good.begin(), good.begin() + 4)});
  cases.push_back({"header cut", Bytes(good.begin(), good.begin() + 55)});
  cases.push_back({"MFC header cut", Bytes(goodMFC.begin(), goodMFC.begin() + 70)});
  // One byte short, which cuts into the last frequency.
  cases.push_back({"data cut", Bytes(good.begin(), good.end() - 1)});
  auto patched = [&](const char* what, const Bytes& base, std::size_t at, std::int32_t v) {
    Bytes b = base;
    SetI32(b, at, v);
    cases.push_back({what, b});
  };
  // Starts at 504 of 512 bytes, leaving room for one of the three frequencies. The start lies
  // inside the payload, so checking the offset alone is not enough.
  patched("frequencies past the end", good, 52, static_cast<std::int32_t>(good.size()) - 8);
  patched("negative offset", good, 20, -4);
  patched("offset far beyond", good, 36, 0x7fffff00);
  // 40 rows x 3 columns x 4 bytes = 480, and from offset 56 the first gain block would end at 536,
  // past the 512 bytes.
  patched("rows past the end", good, 12, 40);
  patched("negative count", good, 8, -3);
  // Times 4 bytes this is 0x100000004, which looks like 4 in 32 bits. The size check has to use
  // wider arithmetic to see the real length.
  patched("columns overflow 32-bit products", good, 8, 0x40000001);
  // 0x20000000 rows x 3 columns x 8 bytes is three times 2^32, so the temperature block would seem
  // to have no length at all in 32 bits.
  patched("rows overflow 32-bit products", good, 16, 0x20000000);
  patched("MFC rows past the end", goodMFC, 56, 100);
  // The last 10 dB temperature block would begin exactly at the end, with no bytes left for it.
  patched("MFC offset past the end", goodMFC, 72, static_cast<std::int32_t>(goodMFC.size()));
  {
    Bytes b = good;
    SetI32(b, 8, 0x10000);
    SetI32(b, 12, 0x10000);  // 2^32 elements: zero in 32-bit arithmetic
    cases.push_back({"rows x columns wrap to zero", b});
  }
  for (const Case& k : cases) {
    // Set again for every case, because the refusal before it has already cleared the flag.
    table->SetEnable(true);
    // Copied into a buffer of exactly its size, so that a read past the end is caught.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[k.payload.size()]);
    if (!k.payload.empty()) std::memcpy(exact.get(), k.payload.data(), k.payload.size());
    // The empty case passes a null pointer with size 0, so the loader must test the size before it
    // reads the version.
    EXPECT_EQ(table->ParsePayload(k.payload.empty() ? nullptr : exact.get(), static_cast<std::int32_t>(k.payload.size())),
              3307)
        << k.what;
    EXPECT_FALSE(table->GetEnable()) << k.what;
  }
  // Uses the table that has just refused every case, which shows that refusals leave nothing
  // behind that blocks a later load.
  EXPECT_EQ(Parse(good), 0);  // the untouched payload loads
}

// Step form over rows 0-3 (steps 0, 7, 8, 31); frequencies 10, 20, 40 MHz.
TEST_F(LFPathGainCalibConstantTest, LookUpCases) {
  LFGainContents c = MakeLFGainContents();
  const Rows32 off = {{-1.0f, -2.0f, -4.0f}, {-8.0f, -9.0f, -12.0f}, {-9.0f, -10.5f, -13.0f}, {-30.0f, -33.0f, -36.0f}};
  c.gains[0][0] = off;
  // For the pad and the 10 dB attenuator the answer is row 1 minus row 0 at the wanted frequency.
  // The preamp-on tables have a row 0 that is not zero, so returning row 1 alone would fail: -17 -
  // 5 = -22 at 40 MHz.
  c.gains[1][0] = {{-1.0f, -2.0f, -3.0f}, {-21.0f, -22.5f, -24.0f}};
  c.gains[1][1] = {{5.0f, 5.0f, 5.0f}, {-15.0f, -16.0f, -17.0f}};
  c.gains[2][0] = {{-1.0f, -1.0f, -1.0f}, {-11.0f, -12.0f, -14.0f}};
  c.gains[2][1] = {{1.0f, 1.0f, 1.0f}, {-8.0f, -9.0f, -10.0f}};
  ASSERT_EQ(Parse(MakeLFGainPayload(c, 10)), 0);
  LFPathGainCalibConstant& t = *table;

  // Expected values are written as the interpolation itself. Outside the table the end segment is
  // extended, not clamped: 5 MHz gives -1 + (-1)(-0.5) = -0.5. Attenuation beyond 31 dB likewise
  // extends the line through rows 2 and 3, and a negative setting counts by its magnitude.
  const struct {
    const char* what;
    double got, want;
  } cases[] = {
      {"below the table: first segment", t.RFAttn1_dB(false, 0.0f, 5e6), -1.0 + (-2.0 + 1.0) * (5.0 - 10.0) / 10.0},
      {"above the table: last segment", t.RFAttn1_dB(false, 0.0f, 50e6), -2.0 + (-4.0 + 2.0) * (50.0 - 20.0) / 20.0},
      {"at an inner point", t.RFAttn1_dB(false, 0.0f, 20e6), -2.0},
      {"between points", t.RFAttn1_dB(false, 0.0f, 30e6), -3.0},
      {"5 dB: 5/7 between rows 0 and 1", t.RFAttn1_dB(false, 5.0f, 10e6), -1.0 + (-8.0 + 1.0) * 5.0 / 7.0},
      {"-5 dB as 5 dB", t.RFAttn1_dB(false, -5.0f, 10e6), -1.0 + (-8.0 + 1.0) * 5.0 / 7.0},
      {"7.5 dB between rows 1 and 2", t.RFAttn1_dB(false, 7.5f, 20e6), -9.75},
      {"40 dB along rows 2 and 3", t.RFAttn1_dB(false, 40.0f, 10e6), -9.0 + (-30.0 + 9.0) * (40.0 - 8.0) / 23.0},
      {"preamp table", t.RFAttn1_dB(true, 31.0f, 10e6), -3.0 - 4.5 - 0.25},
      {"10 dB in, preamp off", t.GetAttenGain_dB(false, true, 30e6), -12.0 + 1.0 + (-14.0 + 12.0) * 0.5},
      {"10 dB in, preamp on", t.GetAttenGain_dB(true, true, 10e6), -9.0},
      {"10 dB out", t.GetAttenGain_dB(true, false, 10e6), 0.0},
      {"pad in, preamp off", t.GetAttenGainAlt_dB(false, true, 5e6), -20.0 + (-20.5 + 20.0) * -0.5},
      {"pad in, preamp on", t.GetAttenGainAlt_dB(true, true, 40e6), -22.0},
      {"pad out", t.GetAttenGainAlt_dB(false, false, 10e6), 0.0},
  };
  for (const auto& k : cases) EXPECT_NEAR(k.got, k.want, 1e-9) << k.what;
}

TEST_F(LFPathGainCalibConstantTest, VersionZeroUsesThePerBitForm) {
  LFGainContents c = MakeLFGainContents(6);
  // Row 0 all sections out; rows 1-5 only the 1, 2, 4, 8 or 16 dB section in.
  c.gains[0][0] = {{-1.0f, -2.0f, -3.0f}, {-2.1f, -3.0f, -4.0f}, {-3.0f, -4.0f, -5.0f},
                   {-5.2f, -6.0f, -7.0f}, {-9.5f, -10.0f, -11.0f}, {-17.0f, -18.0f, -19.0f}};
  // Version 0 selects the per-bit form, where each section adds its own difference from row 0 and
  // nothing is interpolated between rows.
  ASSERT_EQ(Parse(MakeLFGainPayload(c, 0)), 0);
  const auto& g = c.gains[0][0];
  // 13 dB is 8 + 4 + 1, so rows 1, 3 and 4 contribute. At 10 MHz: -1 - 1.1 - 4.2 - 8.5 = -14.8,
  // and at 20 MHz -15, which puts the 15 MHz answer at -14.9.
  auto at = [&](int col) { return g[0][col] + (g[1][col] - g[0][col]) + (g[3][col] - g[0][col]) + (g[4][col] - g[0][col]); };
  const double want13 = at(0) + (at(1) - at(0)) * 0.5;  // 15 MHz
  EXPECT_NEAR(table->RFAttn1_dB(false, 13.0f, 15e6), want13, 1e-5);
  EXPECT_NEAR(table->RFAttn1_dB(false, 12.5f, 15e6), want13, 1e-5);  // halves round away from zero
  EXPECT_NEAR(table->RFAttn1_dB(false, -12.5f, 15e6), want13, 1e-5);
  EXPECT_NEAR(table->RFAttn1_dB(false, 0.0f, 10e6), -1.0, 1e-6);
}

TEST_F(LFPathGainCalibConstantTest, NominalAnswersOfATableThatIsNotValid) {
  LFPathGainCalibConstant& t = *table;
  // Frequencies far apart show that the nominal answers do not depend on frequency. The signs
  // differ by preamp: the 10 dB section counts as +10 with the preamp on and -10 with it off, the
  // pad as 0 and -20.
  for (double f : {1e6, 30e6, 1e9}) {
    EXPECT_EQ(t.RFAttn1_dB(false, 12.0f, f), -12.0);
    EXPECT_EQ(t.RFAttn1_dB(true, -7.0f, f), -7.0);
    EXPECT_EQ(t.GetAttenGain_dB(true, true, f), 10.0);
    EXPECT_EQ(t.GetAttenGain_dB(false, true, f), -10.0);
    EXPECT_EQ(t.GetAttenGainAlt_dB(false, true, f), -20.0);
    EXPECT_EQ(t.GetAttenGainAlt_dB(true, true, f), 0.0);
    for (bool p : {false, true}) {
      EXPECT_EQ(t.GetAttenGain_dB(p, false, f), 0.0);
      EXPECT_EQ(t.GetAttenGainAlt_dB(p, false, f), 0.0);
    }
  }
  std::int32_t count = -1;
  float* gains = nullptr;
  double *freqs = nullptr, *temps = nullptr;
  // Even an unfilled table returns one point, taken from its 1 x 1 tables; the frequency comes
  // back as 0 although the list is empty.
  ASSERT_EQ(t.GetCalibData(0, 0, &count, &gains, &freqs, &temps), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(gains[0], 0.0f);
  EXPECT_EQ(freqs[0], 0.0);
  EXPECT_EQ(temps[0], 0.0);
  // The three arrays belong to the caller and are released with delete[].
  delete[] gains;
  delete[] freqs;
  delete[] temps;
}

TEST_F(LFPathGainCalibConstantTest, ValidTableWithUncalibrated10dBTablesAnswersNominally) {
  // Calibrated for types 0 and 1 and saved: the 10 dB tables are still 1 x 1,
  // and the version read is still 0 while the 1 dB tables have four rows.
  const LFGainContents c = MakeLFGainContents();
  Calibrate(c, 2);
  ReturnStatus rc = -1;
  // Called for its side effect: serialising enables the table, which makes the look-ups use
  // calibrated data.
  Serialized(&rc);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(table->IsValid());
  EXPECT_EQ(table->GetAttenGain_dB(true, true, 20e6), 10.0);
  EXPECT_EQ(table->GetAttenGain_dB(false, true, 20e6), -10.0);
  // In the step form 8 dB is row 2, here -6.125. The per-bit form would need row 4 for its 8 dB
  // section, which a four-row table does not have.
  EXPECT_NEAR(table->RFAttn1_dB(false, 8.0f, 20e6), c.gains[0][0][2][1], 1e-6);  // the step form
}

TEST_F(LFPathGainCalibConstantTest, OneFrequencyTableAnswersItsSingleValue) {
  LFGainContents c = MakeLFGainContents();
  c.freqs = {25e6};
  // Every row is cut to one column to match the single frequency; the payload writer emits whole
  // rows, so longer ones would shift all blocks after them.
  for (auto& types : c.gains)
    for (auto& rows : types)
      for (auto& row : rows) row.resize(1);
  for (auto& types : c.temps)
    for (auto& rows : types)
      for (auto& row : rows) row.resize(1);
  ASSERT_EQ(Parse(MakeLFGainPayload(c, 10)), 0);
  // With one point there is no segment to interpolate along, so the value must hold at 1 MHz and
  // at 1 GHz alike.
  EXPECT_EQ(table->RFAttn1_dB(false, 0.0f, 1e6), c.gains[0][0][0][0]);
  EXPECT_EQ(table->RFAttn1_dB(false, 0.0f, 1e9), c.gains[0][0][0][0]);
  EXPECT_NEAR(table->GetAttenGainAlt_dB(true, true, 7e6), c.gains[1][1][1][0] - c.gains[1][1][0][0], 1e-6);
}

TEST_F(LFPathGainCalibConstantTest, HWSettingsRecords) {
  LFPathGainCalibConstant& t = *table;
  LFPathGainCalibConstant::HWSettings s{};
  // An unknown type still returns the record, filled as for type 1, index 0 with all sections out,
  // and only the log tells of the bad argument.
  EXPECT_EQ(t.GetHWSettings(&s, 3, 0), &s);
  EXPECT_NE(Log().find("LFPathGainCalibConstant::GetHWSettings(3, 0)  - Invalid parameter"), std::string::npos);
  EXPECT_EQ(t.GetLastSettingsType(), 1);
  EXPECT_EQ(t.GetLastSettingsIndex(), 0);
  EXPECT_EQ(s.StepAtten_dB, 0.0f);
  EXPECT_EQ(s.Pad20dB, 0);
  EXPECT_EQ(s.MFCAtten10dB, 0);
  EXPECT_EQ(s.Preamp, 0);
  EXPECT_EQ(s.Span, 40e6);

  const double f = 1e6;
  ASSERT_EQ(t.InitCalibData(0, true, 4, 1, &f), 0);  // preamp mode on
  const struct {
    int type, index;
    float step;
    int pad, atten, lastType, lastIndex;
  } cases[] = {{0, 0, 0, 0, 0, 0, 0}, {0, 1, 7, 0, 0, 0, 1}, {0, 2, 8, 0, 0, 0, 2}, {0, 3, 31, 0, 0, 0, 3},
               {1, 1, 0, 1, 0, 1, 1}, {2, 0, 0, 0, 0, 2, 0}, {2, 1, 0, 0, 1, 2, 1}, {0, 4, 0, 0, 0, 0, 0},
               {1, -1, 0, 0, 0, 1, 0}};
  // The record s is reused, so each call must rewrite every field: after index 3 of type 0 left 31
  // dB, type 1 has to set the step back to 0. Index 4 and index -1 fall back to index 0.
  for (const auto& k : cases) {
    t.GetHWSettings(&s, k.type, k.index);
    EXPECT_EQ(s.StepAtten_dB, k.step) << k.type << k.index;
    EXPECT_EQ(s.Pad20dB, k.pad) << k.type << k.index;
    EXPECT_EQ(s.MFCAtten10dB, k.atten) << k.type << k.index;
    EXPECT_EQ(s.Preamp, 1);
    EXPECT_EQ(t.GetLastSettingsType(), k.lastType);
    EXPECT_EQ(t.GetLastSettingsIndex(), k.lastIndex);
  }
}

TEST_F(LFPathGainCalibConstantTest, InitCalibDataRejectsRowCountsAfterRecordingTheStart) {
  LFPathGainCalibConstant& t = *table;
  const double f[2] = {1e6, 2e6};
  manager.deviceTemperature = 42.5;
  t.SetEnable(true);
  // Five rows are too many for type 0. The start temperature and preamp mode are stored before
  // this check and stay changed, while the enable flag and the tables do not.
  EXPECT_EQ(t.InitCalibData(0, true, 5, 2, f), 302);
  EXPECT_EQ(t.GetStartTemp(), 42.5);
  EXPECT_TRUE(t.GetPreampMode());
  EXPECT_TRUE(t.GetEnable());  // nothing else changed
  EXPECT_EQ(t.GetGainTable(0, false).GetRows(), 1);

  EXPECT_EQ(t.InitCalibData(1, false, 3, 2, f), 302);
  EXPECT_EQ(t.InitCalibData(2, false, 0, 2, f), 302);
  EXPECT_EQ(t.InitCalibData(3, false, 1, 2, f), 302);
  EXPECT_EQ(t.InitCalibData(0, false, 1, 2, nullptr), 302);
  EXPECT_EQ(t.InitCalibData(0, false, 1, -1, f), 302);
  // The first accepted call clears the enable flag and sizes the tables of both preamp modes,
  // although only preamp off was named.
  EXPECT_EQ(t.InitCalibData(2, false, 2, 2, f), 0);
  EXPECT_FALSE(t.GetEnable());
  EXPECT_EQ(t.GetGainTable(2, true).GetRows(), 2);
  EXPECT_EQ(t.GetTempTable(2, true).GetCols(), 2);
}

TEST_F(LFPathGainCalibConstantTest, SettingValueOfEveryType) {
  LFPathGainCalibConstant& t = *table;
  // Sets the reference the expected values rest on. With the preamp off they are -7.5 plus the
  // attenuation, so 31 dB gives 23.5; with it on they lie 20 lower, so 31 dB gives 3.5.
  ASSERT_EQ(CalibConstantBase::SetNormAt(10e6, 2.5f), 0);
  const double f = 1e6;
  const struct {
    bool preamp;
    int type, index;
    float want;
  } cases[] = {{false, 0, 0, -7.5f}, {false, 0, 1, -0.5f}, {false, 0, 2, 0.5f}, {false, 0, 3, 23.5f},
               {false, 1, 0, -7.5f}, {false, 1, 1, 12.5f}, {false, 2, 0, -7.5f}, {false, 2, 1, 2.5f},
               {true, 0, 3, 3.5f},   {true, 1, 1, -7.5f},  {true, 2, 0, -27.5f}};
  for (const auto& k : cases) {
    // Called only to switch the preamp mode. It sizes a single type 0 row, yet index 3 and the
    // other types are still answered, so the setting does not depend on the table sizes.
    ASSERT_EQ(t.InitCalibData(0, k.preamp, 1, 1, &f), 0);
    float v = 0;
    ASSERT_EQ(t.GetSettingValue(k.type, k.index, &v), 0);
    EXPECT_EQ(v, k.want) << k.preamp << k.type << k.index;
  }
  float v = 0;
  EXPECT_EQ(t.GetSettingValue(0, 4, &v), 302);
  EXPECT_EQ(t.GetSettingValue(1, 2, &v), 302);
  EXPECT_EQ(t.GetSettingValue(3, 0, &v), 302);
  EXPECT_EQ(t.GetSettingValue(0, 0, nullptr), 302);
}

TEST_F(LFPathGainCalibConstantTest, CalibDataRowsAndCountsAreChecked) {
  const LFGainContents c = MakeLFGainContents();
  Calibrate(c, 2);  // last: type 1, preamp on
  LFPathGainCalibConstant& t = *table;
  const float g[4] = {1, 2, 3, 4};
  const double tm[4] = {1, 2, 3, 4};
  EXPECT_EQ(t.SetCalibData(1, 2, 3, g, tm), 302);   // row outside the table
  EXPECT_EQ(t.SetCalibData(1, -1, 3, g, tm), 302);
  EXPECT_EQ(t.SetCalibData(1, 0, 4, g, tm), 302);   // beyond its columns
  EXPECT_EQ(t.SetCalibData(3, 0, 1, g, tm), 302);
  EXPECT_EQ(t.SetCalibData(1, 0, 1, nullptr, tm), 302);
  EXPECT_EQ(t.SetCalibData(1, 0, 1, g, nullptr), 302);
  EXPECT_EQ(t.SetCalibData(1, 1, 2, g, tm), 0);     // a partial row
  ReturnStatus rc = -1;
  Serialized(&rc);
  ASSERT_EQ(rc, 0);

  std::int32_t count = 0;
  float* gains = nullptr;
  double *freqs = nullptr, *temps = nullptr;
  EXPECT_EQ(t.GetCalibData(0, 4, &count, &gains, &freqs, &temps), 302);
  EXPECT_EQ(t.GetCalibData(0, 0, nullptr, &gains, &freqs, &temps), 302);
  // Reads with the preamp on, the mode Calibrate left behind. The first two columns hold the
  // partial row written above, and the third keeps its calibrated value.
  ASSERT_EQ(t.GetCalibData(1, 1, &count, &gains, &freqs, &temps), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(gains[0], 1.0f);
  EXPECT_EQ(gains[1], 2.0f);
  EXPECT_EQ(gains[2], c.gains[1][1][1][2]);
  EXPECT_EQ(freqs[2], 40e6);
  EXPECT_EQ(temps[1], 2.0);
  delete[] gains;
  delete[] freqs;
  delete[] temps;

  // The given mode for one call; the mode is restored afterwards.
  ASSERT_TRUE(t.GetPreampMode());
  // Reads preamp-off data while the table is in preamp-on mode, which GetCalibData would only do
  // after another InitCalibData.
  ASSERT_EQ(t.GetCalibDataForMode(0, false, 3, &count, &gains, &freqs, &temps), 0);
  EXPECT_TRUE(t.GetPreampMode());
  EXPECT_EQ(gains[1], c.gains[0][0][3][1]);
  EXPECT_EQ(temps[1], c.temps[0][0][3][1]);
  delete[] gains;
  delete[] freqs;
  delete[] temps;
}

TEST_F(LFPathGainCalibConstantTest, SerializeWritesRealRowCountsAndRefusesInconsistentTables) {
  LFGainContents c = MakeLFGainContents(2);
  Calibrate(c, 2);
  ReturnStatus rc = -1;
  const Bytes written = Serialized(&rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(written, MakeLFGainPayload(c, 1));  // r1 = 2
  LFPathGainCalibConstant back(manager, hw);
  ASSERT_EQ(back.ParsePayload(written.data(), static_cast<std::int32_t>(written.size())), 0);
  ExpectContents(back, c, 2);
  EXPECT_NEAR(back.RFAttn1_dB(false, 7.0f, 10e6), c.gains[0][0][1][0], 1e-6);

  // Frequencies no longer matching the 1 dB columns: no empty file.
  const double f[5] = {1, 2, 3, 4, 5};
  // Replaces the three shared frequencies with five while the 1 dB tables keep three columns, so
  // the table can no longer be written consistently.
  ASSERT_EQ(table->InitCalibData(1, false, 2, 5, f), 0);
  table->SetEnable(false);
  Serialized(&rc);
  EXPECT_EQ(rc, 3306);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_EQ(table->SaveDebugFile(), 3306);

  // An MFC instrument writes the 10 dB tables too, so they must match as well.
  rf.mfcPresent = true;
  table = std::make_unique<LFPathGainCalibConstant>(manager, hw);
  // Leaves the 10 dB tables at 1 x 1, which does not match three frequencies. The same calibration
  // is accepted without the MFC, where those tables are not written.
  Calibrate(c, 2);
  Serialized(&rc);
  EXPECT_EQ(rc, 3306);
}

TEST_F(LFPathGainCalibConstantTest, EngineeringDumps) {
  GLOGGER().setCurrentOptionMask(OPT_DUMP_CAL_DATA);
  const LFGainContents c = MakeLFGainContents();
  ASSERT_EQ(Parse(MakeLFGainPayload(c, 10)), 0);
  for (const char* name : {"qz__lf_Atten1dBPAOFF.csv", "qz__lf_Atten1dBPAON.csv", "qz__lf_Atten20dBPAOFF.csv",
                           "qz__lf_Atten20dBPAON.csv", "qz__lf_Temp1dBPAOFF.csv", "qz__lf_Temp1dBPAON.csv",
                           "qz__lf_Temp20dBPAOFF.csv", "qz__lf_Temp20dBPAON.csv", "qz__lf_Atten10dBPAOFF.csv",
                           "qz__lf_Atten10dBPAON.csv", "qz__lf_Temp10dBPAOFF.csv", "qz__lf_Temp10dBPAON.csv"})
    EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / name)) << name;
  std::ifstream in(root / "_pelterra" / "qz__lf_Atten20dBPAON.csv");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is turned round against the table: one line per frequency, then row 0 and row 1, each
  // followed by a comma and a space. The first line is -6 - 0.25 = -6.25 and -6.25 - 1.5 = -7.75.
  EXPECT_EQ(text, "1e+07, -6.25, -7.75, \n2e+07, -6.375, -7.875, \n4e+07, -6.5, -8, \n");

  // Without the folder the dump cannot be written and the load fails.
  std::filesystem::remove_all(root / "_pelterra");
  table->SetEnable(true);
  // The payload is the one that loaded above, so only the failed dump can cause the refusal. The
  // loader must not create the folder itself, as the last check shows.
  EXPECT_EQ(Parse(MakeLFGainPayload(c, 10)), 3307);
  EXPECT_FALSE(table->GetEnable());
  EXPECT_FALSE(std::filesystem::exists(root / "_pelterra"));
}

}  // namespace
}  // namespace VYX_API::test
