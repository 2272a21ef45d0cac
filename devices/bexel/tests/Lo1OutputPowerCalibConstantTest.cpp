// The two LO1 output power tables: both payload versions byte by byte, the
// step look-up and the manufacturing override, the calibration operations,
// the RF table's low-band replacement and the loader's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/Lo1MFCOutputPowerCalibConstant.h"
#include "devices/bexel/calconst/Lo1OutputPowerCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::Lo1MFCOutputPowerCalibConstant;
using VYXBexel_API::Lo1OutputPowerCalibConstant;

// Runs the same typed tests over two sibling tables, whose differing interface, log prefix,
// description and file name come from a traits struct. Test data goes in through Store or a
// hand-built payload and comes out through Read, Level or serialising. Whether the current
// selection column is present decides the version: with it a table writes version 1, without it
// version 0. Storing or loading enables the table and ends a manufacturing override. The last
// tests use only the Lo1OutputPowerCalibConstant table, for its logging and for the low-band
// replacement, which stores its result in flash by itself.
struct Entries {
  std::vector<double> freqs;
  std::vector<std::int32_t> codes, sel;  // sel empty: no current selection column
};

// The negative code -4 checks that codes stay signed through payload, look-up and log. Each row
// has its own code and selection, so a look-up that lands on the wrong row is noticed.
const Entries kThreeLo1PowerEntries{{3.0e9, 4.0e9, 5.0e9}, {-4, 2, 5}, {3, 7, 15}};

// The payload of the layout, written independently of the tables.
Bytes MakeLo1PowerPayload(const Entries& e, std::int32_t version) {
  const auto n = static_cast<std::int32_t>(e.freqs.size());
  PayloadBuilder b;
  // The header is 20 bytes: version, count and the offsets of the three columns. With three
  // entries the codes start at 20 + 24 = 44 and the selections at 20 + 36 = 56. Version 0 carries
  // the last offset too, though no column follows.
  b.I32(version).I32(n).I32(20).I32(20 + 8 * n).I32(20 + 12 * n);
  for (double f : e.freqs) b.F64(f);
  for (std::int32_t c : e.codes) b.I32(c);
  if (version == 1)
    for (std::int32_t s : e.sel) b.I32(s);
  return b.bytes;
}

// Declared without a body, so using the fixture with a table that has no specialisation fails to
// compile.
template <class Table>
struct Lo1PowerTraits;
template <>
struct Lo1PowerTraits<Lo1OutputPowerCalibConstant> {
  using Interface = DSPL::iLo1OutputPowerCalibConstant;
  // The prefix this table puts on its log lines; the log tests build their expected text from it.
  static constexpr const char* kWord = "LO1";
  static constexpr const char* kDescription = "LO1 Output Power calibration constants";
  static constexpr const char* kFile = "qz_lo1OutputPowerCC.qzt";
};
template <>
struct Lo1PowerTraits<Lo1MFCOutputPowerCalibConstant> {
  using Interface = DSPL::iLo1MFCOutputPowerCalibConstant;
  static constexpr const char* kWord = "LO1 MFC";
  static constexpr const char* kDescription = "LO1 MFC Output Power calibration constants";
  static constexpr const char* kFile = "qz_lo1MFCOutputPowerCC.qzt";
};

// Each typed test runs once per table type. Since the base class depends on the template
// parameter, the test bodies reach its members through this->.
template <class Table>
class Lo1OutputPowerTest : public CalibTableFixture {
 protected:
  using T = Lo1PowerTraits<Table>;
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<Table>(manager, hw);
  }
  typename T::Interface& I() { return *table; }
  CalibConstantBase& Base() { return *table; }
  // An empty selection list is passed as a null pointer, which tells the table to have no such
  // column.
  ReturnStatus Store(const Entries& e) {
    return I().SetCalibData(static_cast<std::int32_t>(e.freqs.size()), e.freqs.data(), e.codes.data(),
                            e.sel.empty() ? nullptr : e.sel.data());
  }
  // The entries GetCalibData answers (sel filled only with the column).
  Entries Read(ReturnStatus* rc, bool withSel = true) {
    std::int32_t n = 0;
    // The pointers start as null so that the delete[] calls below do nothing when GetCalibData
    // refuses and hands out no arrays.
    double* f = nullptr;
    std::int32_t *c = nullptr, *s = nullptr;
    *rc = table->GetCalibData(&n, &f, &c, withSel ? &s : nullptr);
    Entries e;
    if (*rc == 0) {
      e.freqs.assign(f, f + n);
      e.codes.assign(c, c + n);
      // The pointer stays null when the column was not asked for, and the selection list is then
      // left empty.
      if (s) e.sel.assign(s, s + n);
    }
    // The arrays handed out belong to the caller, who must free them with delete[].
    delete[] f;
    delete[] c;
    delete[] s;
    return e;
  }
  std::pair<std::int32_t, std::int32_t> Level(double f, ReturnStatus want = 0) {
    // No test entry uses -99, so getting it back shows that a refused look-up left both outputs
    // untouched.
    std::int32_t code = -99, sel = -99;
    EXPECT_EQ(I().GetOutputLevel(f, &code, &sel), want) << f;
    return {code, sel};
  }

  FakeDataManager manager;
  FakeRFControl rf;
  // Built from the two members above it, so the declaration order matters.
  FakeHW hw{manager, &rf};
  std::unique_ptr<Table> table;
};

using Lo1PowerTables = ::testing::Types<Lo1OutputPowerCalibConstant, Lo1MFCOutputPowerCalibConstant>;
TYPED_TEST_SUITE(Lo1OutputPowerTest, Lo1PowerTables);

TYPED_TEST(Lo1OutputPowerTest, ConstructionStateAndInterface) {
  using T = typename TestFixture::T;
  EXPECT_STREQ(this->Base().GetDescription(), T::kDescription);
  EXPECT_STREQ(this->Base().GetFileName(), T::kFile);
  EXPECT_EQ(this->Base().GetExpectedVersion(), 1);
  EXPECT_EQ(this->table->GetEntryCount(), 0);
  auto& i = this->I();
  bool on = true;
  EXPECT_EQ(i.GetEnable(&on), 0);
  // The variable started as true, so this shows the call wrote the flag of a new, disabled table.
  EXPECT_FALSE(on);
  EXPECT_EQ(i.GetEnable(nullptr), 302);
  EXPECT_EQ(i.SetEnable(true), 0);
  EXPECT_TRUE(i.GetEnable());
  EXPECT_TRUE(this->Base().GetEnable());
  EXPECT_EQ(i.Reserved1(), 9901);
  EXPECT_EQ(i.Reserved3(), 9901);
  EXPECT_EQ(i.Reserved4(), 9901);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.qzt"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.qzt"), 9901);
}

TYPED_TEST(Lo1OutputPowerTest, GoldenPayloadsOfBothVersionsReadBack) {
  const Entries noSel{kThreeLo1PowerEntries.freqs, kThreeLo1PowerEntries.codes, {}};
  // The same frequencies and codes go through twice, with the selection column as version 1 and
  // without it as version 0.
  for (const auto& [entries, version] : {std::pair{kThreeLo1PowerEntries, 1}, std::pair{noSel, 0}}) {
    SCOPED_TRACE(version);
    // A new table for each pass keeps the first pass's column and version out of the second.
    this->table = std::make_unique<TypeParam>(this->manager, this->hw);
    ASSERT_EQ(this->Store(entries), 0);
    // Storing entries enables the table at once; no separate SetEnable is needed.
    EXPECT_TRUE(this->I().GetEnable());
    ReturnStatus rc = -1;
    const Bytes written = SerializedPayload(this->Base(), &rc);
    ASSERT_EQ(rc, 0);
    // Version 1 takes 20 + 3 x (8 + 4 + 4) = 68 bytes, version 0 takes 20 + 3 x (8 + 4) = 56.
    ASSERT_EQ(written.size(), version == 1 ? 68u : 56u);
    EXPECT_EQ(written, MakeLo1PowerPayload(entries, version));

    TypeParam back(this->manager, this->hw);
    ASSERT_EQ(ParseExact(back, written), 0);
    EXPECT_EQ(back.GetVersionRead(), version);
    EXPECT_EQ(back.HasCurrentSelection(), version == 1);
    EXPECT_EQ(SerializedPayload(back), written);  // saved again in its own version
    // Version 0 answers current selection 0.
    std::int32_t code = 0, sel = -1;
    // 4.2 GHz lies between the second and third entries and takes the second: code 2, selection 7.
    ASSERT_EQ(back.GetOutputLevel(4.2e9, &code, &sel), 0);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(sel, version == 1 ? 7 : 0);
  }
}

TYPED_TEST(Lo1OutputPowerTest, LookUpTakesTheLastEntryNotAboveTheFrequency) {
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  const struct {
    double f;
    int entry;
  } cases[] = {{2.0e9, 0}, {3.0e9, 0}, {3.999e9, 0}, {4.0e9, 1}, {4.5e9, 1}, {5.0e9, 2}, {6.0e9, 2}};
  // The entries start at 3, 4 and 5 GHz. 3.999 GHz still takes entry 0 and exactly 4 GHz already
  // takes entry 1, with no interpolation. Below the first frequency entry 0 answers, and above the
  // last one entry 2 does.
  for (const auto& k : cases) {
    const auto [code, sel] = this->Level(k.f);
    EXPECT_EQ(code, kThreeLo1PowerEntries.codes[k.entry]) << k.f;
    EXPECT_EQ(sel, kThreeLo1PowerEntries.sel[k.entry]) << k.f;
  }
}

TYPED_TEST(Lo1OutputPowerTest, OverrideAnswersWhileDisabledUntilNewEntries) {
  using T = typename TestFixture::T;
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  // The frequency given here appears in the log but does not limit the override: the look-up at 2
  // GHz below gets the same pair, 1 and 9.
  EXPECT_EQ(this->table->SetManufacturingOutputLevel(5.5e9, 1, 9), 0);
  // Setting the override clears the enable flag, yet look-ups still succeed, because the override
  // answers in place of the entries.
  EXPECT_FALSE(this->I().GetEnable());
  EXPECT_EQ(this->Level(2.0e9), std::make_pair(1, 9));
  const std::string log = this->Log();
  // Frequencies are held in Hz and logged in MHz with six decimals, so 5.5e9 prints as
  // 5500.000000.
  EXPECT_NE(log.find(std::string(T::kWord) + " SetManufacturingOutputLevel(5500.000000 MHz) setting MFG override: 1   outIsel: 9"),
            std::string::npos);
  EXPECT_NE(log.find(std::string(T::kWord) + " GetOutputLevel(2000.000000 MHz) using MFG override: 1 powerlevel   9 outIsel"),
            std::string::npos);
  const Entries fresh{{1.0e9, 8.0e9}, {3, -1}, {}};
  ASSERT_EQ(this->Store(fresh), 0);
  EXPECT_FALSE(this->table->IsOverrideActive());
  // 2 GHz is above the first new entry at 1 GHz and below the second at 8 GHz, so code 3 answers;
  // without a column the selection is 0.
  EXPECT_EQ(this->Level(2.0e9), std::make_pair(3, 0));
  EXPECT_EQ(this->Level(9.0e9), std::make_pair(-1, 0));
  // A load ends the override as well.
  this->table->SetManufacturingOutputLevel(1e9, 5, 5);
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  // The pair of entry 1 comes back, not the override's 5 and 5.
  EXPECT_EQ(this->Level(4.0e9), std::make_pair(2, 7));
}

TYPED_TEST(Lo1OutputPowerTest, LookUpRefusals) {
  // A table that is not enabled answers 3309; one that is enabled but empty answers 302. Callers
  // can tell the two apart.
  EXPECT_EQ(this->Level(4e9, 3309), std::make_pair(-99, -99));  // nothing loaded
  // A payload with a count of zero is valid: it loads and enables the table, although SetCalibData
  // refuses a count of zero.
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload({{}, {}, {}}, 1)), 0);
  EXPECT_TRUE(this->I().GetEnable());
  EXPECT_EQ(this->Level(4e9, 302), std::make_pair(-99, -99));  // enabled, no entries
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  std::int32_t code = 0;
  EXPECT_EQ(this->I().GetOutputLevel(4e9, &code, nullptr), 302);
  EXPECT_EQ(this->I().GetOutputLevel(4e9, nullptr, &code), 302);
}

TYPED_TEST(Lo1OutputPowerTest, GetCalibDataAndTheCurrentSelectionColumn) {
  ReturnStatus rc = -1;
  this->Read(&rc);
  EXPECT_EQ(rc, 302);  // not enabled
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 0)), 0);
  // With version 0 loaded there is no column, so leaving out the selection pointer is accepted.
  Entries e = this->Read(&rc, false);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(e.freqs, kThreeLo1PowerEntries.freqs);
  EXPECT_EQ(e.codes, kThreeLo1PowerEntries.codes);
  EXPECT_TRUE(e.sel.empty());
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  this->Read(&rc, false);
  EXPECT_EQ(rc, 302);  // the column exists: its pointer is needed
  e = this->Read(&rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(e.sel, kThreeLo1PowerEntries.sel);
  std::int32_t n;
  double* f;
  EXPECT_EQ(this->table->GetCalibData(&n, &f, nullptr, nullptr), 302);
  EXPECT_EQ(this->table->GetCalibData(nullptr, &f, nullptr, nullptr), 302);
}

TYPED_TEST(Lo1OutputPowerTest, SetCalibDataRefusesBadArgumentsAndStaysDisabled) {
  // Enabled beforehand so that the false seen after the refusal shows SetCalibData itself cleared
  // the flag. A refused store thus leaves the table disabled, not in its former state.
  this->Base().SetEnable(true);
  const double f[1] = {1e9};
  const std::int32_t c[1] = {2};
  EXPECT_EQ(this->I().SetCalibData(0, f, c, nullptr), 302);
  EXPECT_FALSE(this->I().GetEnable());
  this->Base().SetEnable(true);
  EXPECT_EQ(this->I().SetCalibData(1, nullptr, c, nullptr), 302);
  EXPECT_FALSE(this->I().GetEnable());
  EXPECT_EQ(this->I().SetCalibData(1, f, nullptr, nullptr), 302);
  EXPECT_EQ(this->I().SetCalibData(-1, f, c, nullptr), 302);
  // No entries were stored by the refused calls, and the header size is still 8.
  EXPECT_EQ(this->Base().GetHeaderSize(), 8);
}

TYPED_TEST(Lo1OutputPowerTest, VersionsAboveOneAndHostilePayloadsAreRefused) {
  const Bytes v0 = MakeLo1PowerPayload(kThreeLo1PowerEntries, 0), v1 = MakeLo1PowerPayload(kThreeLo1PowerEntries, 1);
  std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"version cut", Bytes(v1.begin(), v1.begin() + 3)},
      {"header cut", Bytes(v1.begin(), v1.begin() + 19)},
      {"version 0 one byte short", Bytes(v0.begin(), v0.end() - 1)},
      {"version 1 one byte short", Bytes(v1.begin(), v1.end() - 1)},
      {"version 1 data in a version 0 size", Bytes(v1.begin(), v1.begin() + 56)},
  };
  // Takes the base payload as an argument, since some fields are tested on version 0 and others on
  // version 1. The offsets are 0 version, 4 count, 8 frequencies, 12 codes and 16 selections.
  auto patched = [&](const char* what, const Bytes& base, std::size_t at, std::int32_t v) {
    Bytes b = base;
    SetI32(b, at, v);
    cases.push_back({what, b});
  };
  patched("version 2", v1, 0, 2);
  // With four entries the frequencies end at 52 and the codes at 60, both inside the 68 bytes.
  // Only the selections, ending at 56 + 16 = 72, run past the end, so each column needs its own
  // check.
  patched("one entry more than held", v1, 4, 4);
  patched("negative count", v0, 4, -1);
  patched("count overflows", v1, 4, 0x7fffffff);
  // An entry takes 16 bytes over the three columns, and 0x10000001 x 16 keeps only 16 in 32 bits,
  // so a wrapped product would look like one entry.
  patched("count x 16 wraps in 32 bits", v1, 4, 0x10000001);
  // 68 - 23 = 45, and 45 + 24 bytes of frequencies ends at 69, one past the payload.
  patched("frequencies beyond the end", v1, 8, 68 - 23);
  patched("negative code offset", v0, 12, -12);
  // 68 - 11 = 57, and 57 + 12 bytes of selections also ends at 69.
  patched("selections beyond the end", v1, 16, 68 - 11);
  ExpectRefused(this->Base(), cases);
  // A version 0 payload does not read its current selection offset.
  Bytes b = v0;
  SetI32(b, 16, 0x7fffffff);
  // An offset that would be refused in version 1 does no harm here, because version 0 has no
  // column to find with it.
  EXPECT_EQ(ParseExact(this->Base(), b), 0);
}

TYPED_TEST(Lo1OutputPowerTest, LoadLogsTheEntries) {
  using T = typename TestFixture::T;
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 1)), 0);
  std::string log = this->Log();
  EXPECT_NE(log.find(std::string(T::kWord) + " Output power level calibration data, version 1: 3 entries"),
            std::string::npos);
  EXPECT_NE(log.find("   Index 2: Freq: 5000.000000 MHz   OUTA_PWR:  5   OUT_I_SEL: 15"), std::string::npos);
  // Clears the version 1 lines so the next search sees only the version 0 load.
  GLOGGER().resetLog();
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 0)), 0);
  log = this->Log();
  // Version 0 entries are logged with other words than version 1, and without a selection.
  EXPECT_NE(log.find("   Index 0: Freq: 3000.000000 MHz   Power level: -4"), std::string::npos);
  // Leaves only errors enabled, so the load still succeeds but its entry lines disappear.
  GLOGGER().setCurrentLogMask(LOG_ERROR);
  GLOGGER().resetLog();
  ASSERT_EQ(ParseExact(this->Base(), MakeLo1PowerPayload(kThreeLo1PowerEntries, 0)), 0);
  EXPECT_EQ(this->Log().find("Index"), std::string::npos);
}

// Fixes the typed fixture to one table, so these tests can use TEST_F and name its members
// directly.
class Lo1RFTableTest : public Lo1OutputPowerTest<Lo1OutputPowerCalibConstant> {};

TEST_F(Lo1RFTableTest, SetCalibDataLogsEveryEntry) {
  ASSERT_EQ(Store(kThreeLo1PowerEntries), 0);
  EXPECT_NE(Log().find("Lo1OutputPowerCalibConstant::SetCalibData 1  freq:4000.0 MHz  power: 2  outisel: 7"),
            std::string::npos);
  Lo1MFCOutputPowerCalibConstant mfc(manager, hw);
  // Removes the lines of the first store; otherwise the search for SetCalibData would match them
  // and not show that the MFC table stays quiet.
  GLOGGER().resetLog();
  DSPL::iLo1MFCOutputPowerCalibConstant& m = mfc;
  ASSERT_EQ(m.SetCalibData(3, kThreeLo1PowerEntries.freqs.data(), kThreeLo1PowerEntries.codes.data(), nullptr), 0);
  EXPECT_EQ(Log().find("SetCalibData"), std::string::npos);
}

TEST_F(Lo1RFTableTest, ReplaceLowBandEntriesStoresVersionZero) {
  // Refused while the table holds nothing, and the next line shows that no file was written to
  // flash either.
  EXPECT_EQ(table->ReplaceLowBandEntries(), 3309);
  EXPECT_TRUE(manager.FlashFileNames(0).empty());
  // The 4 GHz entry is the one to be replaced. The selections are there to show that the
  // replacement drops the column.
  ASSERT_EQ(Store({{4.0e9, 4.8e9, 6.0e9}, {2, 3, 1}, {4, 5, 6}}), 0);
  ASSERT_EQ(table->ReplaceLowBandEntries(), 0);
  ReturnStatus rc = -1;
  const Entries e = Read(&rc, false);
  ASSERT_EQ(rc, 0);
  // The entry at 4 GHz gives way to two fixed ones at 4.62 and 4.701 GHz with codes -4 and 2;
  // those at 4.8 and 6 GHz stay as they were.
  EXPECT_EQ(e.freqs, (std::vector<double>{4.62e9, 4.701e9, 4.8e9, 6.0e9}));
  EXPECT_EQ(e.codes, (std::vector<std::int32_t>{-4, 2, 3, 1}));
  EXPECT_FALSE(table->HasCurrentSelection());
  // What reached the flash reads back as the same version 0 table.
  Lo1OutputPowerCalibConstant back(manager, hw);
  DSPL::iLo1OutputPowerCalibConstant& b = back;
  // The test never calls WriteToDevice, so a successful read shows that ReplaceLowBandEntries did
  // the writing.
  ASSERT_EQ(b.ReadFromDevice(), 0);
  EXPECT_EQ(back.GetVersionRead(), 0);
  EXPECT_EQ(SerializedPayload(back), MakeLo1PowerPayload({e.freqs, e.codes, {}}, 0));
  // 4 GHz is now below the first entry at 4.62 GHz and falls back to its code -4; 4.75 GHz lies
  // past 4.701 and takes code 2.
  EXPECT_EQ(Level(4.0e9), std::make_pair(-4, 0));
  EXPECT_EQ(Level(4.75e9), std::make_pair(2, 0));
}

}  // namespace
}  // namespace VYX_API::test
