// The LO1 VCO frequency-override table: its payload byte by byte, the
// loader's refusals, the CSV export and import with their exact texts, the
// remark through CSV and flash, and the reading the hardware model makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/Lo1VcoFreqOverrideCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using Table = VYXBexel_API::Lo1VcoFreqOverrideCalibConstant;
using OverrideEntry = Table::Entry;

// Moves a list of frequency overrides and a free-text remark between three forms, the binary
// payload, a CSV text and the fake flash, and checks each against expected bytes or text written
// by hand. Most tests start from Load, which parses a golden payload, or from WriteCsv, which puts
// raw text where ImportCSV will look. The list is cleared before a load or import begins, so a
// failure leaves it empty, while a successful import also stores the result in flash. Unlike in
// the other tables, GetEnable answers true whatever the flag is; the flag shows through IsValid
// instead.
constexpr const char* kCsvPath = "c:\\temp\\_pelterra\\overrides.csv";
constexpr const char* kTitle =
    "# LO1 core(MHz)  RefFreq(MHz),  Range(MHz),  Freq Ofs (Hz),   unused1,   unused2,   unused3";

// The fractions are exact in binary and need at most three decimals, so the same values fit the
// byte comparisons and the CSV text. The negative offset and the -7 check the signed fields.
const std::vector<OverrideEntry> kEntries = {{5620.5, 112.0, 0.5, 1000, 1, 2, 3},
                                             {7123.25, 96.125, 1.75, -250, 0, -7, 9}};

// The payload of kEntries with a remark, written independently of the class.
Bytes GoldenOverridePayload(const std::string& remark) {
  PayloadBuilder b;
  // Version, count, remark offset and entries offset make a 16-byte header; the remark field takes
  // 256 bytes, so the entries start at 16 + 256 = 272.
  b.I32(0).I32(static_cast<std::int32_t>(kEntries.size())).I32(16).I32(272);
  // Pads a short remark with zeros and cuts a long one at 256 bytes. A remark that fills the field
  // therefore has no terminator.
  for (std::size_t i = 0; i < 256; ++i) b.U8(i < remark.size() ? static_cast<std::uint8_t>(remark[i]) : 0);
  // An entry is three doubles and four 32-bit integers, 3 x 8 + 4 x 4 = 40 bytes, without padding.
  for (const OverrideEntry& e : kEntries)
    b.F64(e.CoreFreq_MHz)
        .F64(e.RefFreq_MHz)
        .F64(e.Range_MHz)
        .I32(e.FreqOffset_Hz)
        .I32(e.Unused1)
        .I32(e.Unused2)
        .I32(e.Unused3);
  return b.bytes;
}

// The default tolerance of 0 demands exact frequencies, as after a binary load. The integers are
// compared exactly in either case.
void ExpectEntry(const OverrideEntry& got, const OverrideEntry& want, double tolerance = 0.0) {
  EXPECT_NEAR(got.CoreFreq_MHz, want.CoreFreq_MHz, tolerance);
  EXPECT_NEAR(got.RefFreq_MHz, want.RefFreq_MHz, tolerance);
  EXPECT_NEAR(got.Range_MHz, want.Range_MHz, tolerance);
  EXPECT_EQ(got.FreqOffset_Hz, want.FreqOffset_Hz);
  EXPECT_EQ(got.Unused1, want.Unused1);
  EXPECT_EQ(got.Unused2, want.Unused2);
  EXPECT_EQ(got.Unused3, want.Unused3);
}

class Lo1VcoFreqOverrideTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<Table>(manager, hw);
  }
  // The place on the host where the path in kCsvPath ends up, so a test can write or read the same
  // file the table uses.
  std::filesystem::path CsvFile() const { return root / "_pelterra" / "overrides.csv"; }
  // Binary mode keeps line ends as given, which matters to the tests that mix \n and \r\n. The
  // temporary stream closes at the end of the statement, so the text is on disk before the import.
  void WriteCsv(const std::string& text) const { std::ofstream(CsvFile(), std::ios::binary) << text; }
  std::string ReadCsv() const {
    std::ifstream in(CsvFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline does not produce an extra empty line, so the line counts below are those of
    // real lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The table holding kEntries and a remark, through a load.
  void Load(const std::string& remark) { ASSERT_EQ(ParseExact(*table, GoldenOverridePayload(remark)), 0); }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<Table> table;
};

TEST_F(Lo1VcoFreqOverrideTest, ConstructionAndInterfaceSlots) {
  Table& t = *table;
  DSPL::iLo1VcoFreqOverrideCalibConstant& i = t;
  CalibConstantBase& base = t;
  EXPECT_STREQ(base.GetDescription(), "LO1 VCO Frequency override calibration constants");
  EXPECT_STREQ(base.GetFileName(), "qz_lo1VcoFreqOverride.bin");
  EXPECT_EQ(base.GetExpectedVersion(), 0);
  // A new table is not valid although it reports itself enabled below: the two answers come from
  // different state.
  EXPECT_FALSE(base.IsValid());
  // Enabled whatever the flag says.
  EXPECT_TRUE(base.GetEnable());
  bool enabled = false;
  EXPECT_EQ(i.GetEnable(&enabled), 0);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(i.IsSupported());
  EXPECT_EQ(i.GetCount(), 0);
  EXPECT_TRUE(t.GetRemark().empty());
  double core = 0, ref = 0, range = 0;
  std::int32_t offset = 0;
  // With a count of 0 even index 0 is out of range.
  EXPECT_EQ(i.GetEntry(0, &core, &ref, &range, &offset), 302);
  EXPECT_EQ(i.Reserved3(), 9901);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
}

TEST_F(Lo1VcoFreqOverrideTest, GoldenPayloadOfTwoEntriesWithARemarkReadsBack) {
  ASSERT_EQ(ParseExact(*table, GoldenOverridePayload("bench 7, 2026-12")), 0);
  EXPECT_TRUE(table->IsValid());
  ASSERT_EQ(table->GetCount(), 2);
  EXPECT_EQ(table->GetRemark(), "bench 7, 2026-12");
  for (std::size_t k = 0; k < kEntries.size(); ++k) ExpectEntry(table->GetEntries()[k], kEntries[k]);
  EXPECT_NE(Log().find("LO1 VcoFreqOverrides: bench 7, 2026-12"), std::string::npos);
  EXPECT_NE(Log().find("LO1 VcoFreqOverrides:   5620.500 MHz,  112.000 MHz,    0.500,      1000,         1,         "
                       "2,         3"),
            std::string::npos);

  CalibConstantBase& base = *table;
  // Clears the flag so that the later IsValid check shows serialising sets it again.
  base.SetEnable(false);
  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(base.IsValid());
  // Header and remark take 272 bytes and the two entries 40 each, 352 in all.
  ASSERT_EQ(written.size(), 272u + 2 * 40);
  EXPECT_EQ(written, GoldenOverridePayload("bench 7, 2026-12"));

  double core = 0, ref = 0, range = 0;
  std::int32_t offset = 0;
  ASSERT_EQ(table->GetEntry(1, &core, &ref, &range, &offset), 0);
  EXPECT_EQ(core, 7123.25);
  EXPECT_EQ(ref, 96.125);
  EXPECT_EQ(range, 1.75);
  EXPECT_EQ(offset, -250);
  // Valid indexes are 0 and 1, so 2 and -1 are the nearest ones refused.
  EXPECT_EQ(table->GetEntry(2, &core, &ref, &range, &offset), 302);
  EXPECT_EQ(table->GetEntry(-1, &core, &ref, &range, &offset), 302);
}

TEST_F(Lo1VcoFreqOverrideTest, CountIgnoresTheEnableFlag) {
  Load("");
  CalibConstantBase& base = *table;
  base.SetEnable(false);
  EXPECT_FALSE(base.IsValid());
  // The count comes from the list alone, so a caller sees both entries even while IsValid is
  // false.
  EXPECT_EQ(table->GetCount(), 2);
}

TEST_F(Lo1VcoFreqOverrideTest, BadVersionsAndHostilePayloadsLeaveTheTableEmpty) {
  const Bytes good = GoldenOverridePayload("x");
  // Changes one field of a good payload: byte 0 is the version, 4 the count, 8 the remark offset
  // and 12 the entries offset.
  auto with = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    return b;
  };
  // A wrong version answers 3307 and a payload whose parts do not fit answers 3308. The good
  // payload is 352 bytes, so a remark at 352 - 255 = 97 ends at 353, and entries at 273 end at 273
  // + 80 = 353, each one byte too far.
  const struct {
    const char* what;
    Bytes payload;
    ReturnStatus status;
  } cases[] = {
      {"version 1", with(0, 1), 3307},
      {"shorter than the version", Bytes(good.begin(), good.begin() + 2), 3308},
      {"shorter than the header", Bytes(good.begin(), good.begin() + 15), 3308},
      {"remark cut short", Bytes(good.begin(), good.begin() + 200), 3308},
      {"remark offset past the end", with(8, static_cast<std::int32_t>(good.size()) - 255), 3308},
      {"negative remark offset", with(8, -16), 3308},
      {"last entry cut short", Bytes(good.begin(), good.end() - 1), 3308},
      {"one entry too many", with(4, 3), 3308},
      {"negative count", with(4, -1), 3308},
      {"count that overflows", with(4, std::numeric_limits<std::int32_t>::max()), 3308},
      {"entries offset past the end", with(12, 273), 3308},
      {"negative entries offset", with(12, std::numeric_limits<std::int32_t>::min()), 3308},
  };
  for (const auto& k : cases) {
    // Reloads a good table before each case; otherwise the emptiness checked below could be left
    // over from the case before.
    Load("before");
    EXPECT_EQ(ParseExact(*table, k.payload), k.status) << k.what;
    EXPECT_FALSE(table->IsValid()) << k.what;
    EXPECT_EQ(table->GetCount(), 0) << k.what;
    EXPECT_TRUE(table->GetRemark().empty()) << k.what;
  }
  // A remark filling its field has no terminator; the reader stops at the field's end.
  Bytes full = good;
  // Fills bytes 16 to 271, the whole remark field, right up to the first entry.
  for (int i = 0; i < 256; ++i) full[16 + i] = 'r';
  ASSERT_EQ(ParseExact(*table, full), 0);
  EXPECT_EQ(table->GetRemark(), std::string(256, 'r'));
}

TEST_F(Lo1VcoFreqOverrideTest, ExportOfAnEmptyListIsTwoLines) {
  ASSERT_EQ(table->ExportCSV(kCsvPath), 0);
  // An empty remark still gets its line, with the space after the colon, and the title follows
  // even without entries.
  EXPECT_EQ(ReadCsv(), std::string("#remark: \n") + kTitle + "\n");
}

TEST_F(Lo1VcoFreqOverrideTest, ExportWritesTheExactFormats) {
  Load("line B");
  ASSERT_EQ(table->ExportCSV(kCsvPath), 0);
  const auto lines = Lines(ReadCsv());
  // The remark line, the title and one line for each of the two entries.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "#remark: line B");
  EXPECT_EQ(lines[1], kTitle);
  // Frequencies are written with three decimals and the columns padded to a fixed width, so the
  // spaces are part of what is checked.
  EXPECT_EQ(lines[2], "   5620.500,      112.000,       0.500,            1000,         1,         2,         3");
  EXPECT_EQ(lines[3], "   7123.250,       96.125,       1.750,            -250,         0,        -7,         9");
}

TEST_F(Lo1VcoFreqOverrideTest, ExportThenImportGivesTheSameList) {
  Load("round trip");
  ASSERT_EQ(table->ExportCSV(kCsvPath), 0);
  Table back(manager, hw);
  // Importing into a second table makes sure the values come from the file and not from the
  // exporting object.
  ASSERT_EQ(back.ImportCSV(kCsvPath), 0);
  EXPECT_EQ(back.GetRemark(), "round trip");
  ASSERT_EQ(back.GetCount(), 2);
  // The CSV keeps three decimals, so rounding can move a value by up to half of the last place,
  // 0.0005.
  for (std::size_t k = 0; k < kEntries.size(); ++k) ExpectEntry(back.GetEntries()[k], kEntries[k], 5e-4);
  EXPECT_NE(Log().find("ImportCSV(c:\\temp\\_pelterra\\overrides.csv), 2 LO1 VCO frequency overrides read"),
            std::string::npos);
}

TEST_F(Lo1VcoFreqOverrideTest, ImportReadsDataCommentAndRemarkLines) {
  // The title line starts with # and must give no entry; the four entries expected below come from
  // the other lines.
  WriteCsv(std::string(kTitle) +
           "\n"
           "5620.5, 112, 0.5, 1000\n"
           "\n"
           "1, 2, 3, 4, 5, 6, 7, 8, 9\r\n"
           "some text #remark: abc\n"
           "x, 2.5,junk, 12abc\n");
  ASSERT_EQ(table->ImportCSV(kCsvPath), 0);
  // The remark is found even behind other text on its line, and that line adds no entry.
  EXPECT_EQ(table->GetRemark(), "abc");
  const auto& e = table->GetEntries();
  ASSERT_EQ(e.size(), 4u);
  ExpectEntry(e[0], {5620.5, 112.0, 0.5, 1000, 0, 0, 0});
  ExpectEntry(e[1], {0, 0, 0, 0, 0, 0, 0});  // the empty line
  ExpectEntry(e[2], {1, 2, 3, 4, 5, 6, 7});  // fields after the seventh ignored
  // Fields are read leniently: x and junk have no leading number and become 0, 12abc gives 12, and
  // missing fields stay 0.
  ExpectEntry(e[3], {0, 2.5, 0, 12, 0, 0, 0});
  // Stored in flash at once.
  Table stored(manager, hw);
  // Nothing here calls WriteToDevice, so the import must have done the storing.
  ASSERT_EQ(stored.ReadFromDevice(), 0);
  EXPECT_EQ(stored.GetCount(), 4);
  EXPECT_EQ(stored.GetRemark(), "abc");
}

TEST_F(Lo1VcoFreqOverrideTest, LongRemarkStaysWholeUntilStored) {
  // At 280 characters the remark is 24 longer than the 256-byte field in the payload.
  const std::string remark(280, 'q');
  WriteCsv("#remark: " + remark + "\n1, 2, 3, 4\n");
  ASSERT_EQ(table->ImportCSV(kCsvPath), 0);
  EXPECT_EQ(table->GetRemark(), remark);
  ASSERT_EQ(table->ExportCSV(kCsvPath), 0);
  EXPECT_EQ(Lines(ReadCsv())[0], "#remark: " + remark);
  Table reloaded(manager, hw);
  ASSERT_EQ(reloaded.ReadFromDevice(), 0);
  // Only the stored copy is cut, to its first 256 characters; the table in memory and the CSV it
  // exports keep all 280.
  EXPECT_EQ(reloaded.GetRemark(), remark.substr(0, 256));
  EXPECT_EQ(reloaded.GetCount(), 1);
}

TEST_F(Lo1VcoFreqOverrideTest, OverlongLinesAreLoggedAndSkipped) {
  // The ten characters of data plus kMaxCsvLine spaces make a line ten over the limit.
  const std::string longLine = "1, 2, 3, 4" + std::string(Table::kMaxCsvLine, ' ');
  // Padded to exactly kMaxCsvLine characters, the longest line still accepted. The \r that follows
  // it in the file does not count towards the length.
  const std::string atBound = "5, 6, 7, 8" + std::string(Table::kMaxCsvLine - 10, ' ');
  WriteCsv(longLine + "\n" + atBound + "\r\n9, 10, 11, 12");
  ASSERT_EQ(table->ImportCSV(kCsvPath), 0);
  const auto& e = table->GetEntries();
  // Three lines were written and one dropped: skipping the overlong line does not stop the import
  // or fail it.
  ASSERT_EQ(e.size(), 2u);
  ExpectEntry(e[0], {5, 6, 7, 8, 0, 0, 0});
  ExpectEntry(e[1], {9, 10, 11, 12, 0, 0, 0});  // a last line without a line end counts
  EXPECT_NE(Log().find("ImportCSV(c:\\temp\\_pelterra\\overrides.csv), line 1 longer than 4096 characters skipped"),
            std::string::npos);
}

TEST_F(Lo1VcoFreqOverrideTest, UnopenableFilesAnswer3003) {
  Load("kept?");
  // Puts a good copy in flash first, so the later read can show that the failed import did not
  // overwrite it.
  ASSERT_EQ(table->WriteToDevice(), 0);
  // A file that cannot be opened answers 3003, and by then the list in memory is already gone. A
  // caller who needs the old entries has to read them back from flash.
  EXPECT_EQ(table->ImportCSV("c:\\temp\\_pelterra\\missing.csv"), 3003);
  EXPECT_EQ(table->GetCount(), 0);  // cleared first
  EXPECT_FALSE(table->IsValid());
  EXPECT_NE(Log().find("ImportCSV(c:\\temp\\_pelterra\\missing.csv), unable to open file"), std::string::npos);
  // The flash keeps the old file.
  Table stored(manager, hw);
  ASSERT_EQ(stored.ReadFromDevice(), 0);
  EXPECT_EQ(stored.GetCount(), 2);

  // The export does not create a missing folder; it answers 3003 and logs the path.
  EXPECT_EQ(table->ExportCSV("c:\\temp\\_pelterra\\no such folder\\out.csv"), 3003);
  EXPECT_NE(Log().find("ExportCSV(c:\\temp\\_pelterra\\no such folder\\out.csv), unable to open file for writing"),
            std::string::npos);
}

TEST_F(Lo1VcoFreqOverrideTest, HardwareModelCopiesEveryEntry) {
  Load("");
  // What the hardware model does when it loads its calibration overrides.
  DSPL::iLo1VcoFreqOverrideCalibConstant& i = *table;
  ASSERT_TRUE(i.IsSupported());
  // The count is taken once and the entries are then fetched by index, all through the interface,
  // so a caller needs no access to the class's own list.
  const int count = i.GetCount();
  ASSERT_EQ(count, 2);
  for (int k = 0; k < count; ++k) {
    double core = 0, ref = 0, range = 0;
    std::int32_t offset = 0;
    ASSERT_EQ(i.GetEntry(k, &core, &ref, &range, &offset), 0);
    EXPECT_EQ(core, kEntries[k].CoreFreq_MHz);
    EXPECT_EQ(ref, kEntries[k].RefFreq_MHz);
    EXPECT_EQ(range, kEntries[k].Range_MHz);
    EXPECT_EQ(offset, kEntries[k].FreqOffset_Hz);
  }
}

}  // namespace
}  // namespace VYX_API::test
