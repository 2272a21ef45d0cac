// The hardware model's engineering aids of the gain plan: the IF gain rule
// table and the module band attenuation table (columns, comments, the PCB
// revision filter, the rule match), the IF override file (operators, names,
// last match, the re-read rules), the MFC LO1 DAC interpolation and the
// settings dump against its golden file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"
#include "devices/bexel/hw/OverrideIFSettingsFile.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::test::FakeDataManager;
using VYXBexel_API::cHWBexel;
using VYXBexel_API::OverrideIFSettingsFile;
using VYXBexel_API::test::JournalRFControl;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;
// Preset for output arguments. None of the tables in these tests yields -99, so finding it
// afterwards proves that a call without a match left the caller's variable alone.
constexpr double kUntouched = -99.0;

// The constants and the log texts carry Windows paths such as c:\temp; the helpers here go through
// this mapping to reach the file on disk.
std::string PathOf(const char* windowsPath) { return vyx::os::engineeringFilePath(windowsPath); }

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// call can read the whole file. Binary mode keeps line ends exactly as written in the test.
void WriteFile(const char* windowsPath, const std::string& text) {
  std::ofstream(PathOf(windowsPath), std::ios::binary | std::ios::trunc) << text;
}

// Sets access and modification time alike, in whole seconds. A failed ASSERT here leaves this
// helper only; the calling test runs on.
void SetTime(const char* windowsPath, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, PathOf(windowsPath).c_str(), times, 0), 0);
}

class GainOverridesTest : public VYX_API::test::CalibTableFixture {
 protected:
  // The fake's revision has to be set before GetInstrumentLimits runs, since that call fetches it.
  // Revision 7 is the one most rows of kRules carry, and Initialize later filters by it without
  // being told.
  void SetUp() override {
    CalibTableFixture::SetUp();
    rf.pcbRevision = 7;
    hw = std::make_unique<cHWBexel>(manager, rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);  // reads the PCB revision
  }
  // The DAC table is shared by the whole process and one test replaces it, so the default is put
  // back here; otherwise later tests would interpolate over the replacement.
  void TearDown() override {
    hw.reset();
    VYXBexel_API::WorkingMfcLo1VgaDacTable() = VYXBexel_API::DefaultMfcLo1VgaDacTable();
    CalibTableFixture::TearDown();
  }

  // The hardware object is built from the two members above it and is declared last, so it is
  // destroyed before them even without the explicit reset.
  FakeDataManager manager;
  JournalRFControl rf;
  std::unique_ptr<cHWBexel> hw;
};

// ------------------------------------------------------------ IF gain rules

constexpr const char* kRules =
    "# rule, cf MHz, ref level dBm, RF atten dB, preamp, IF atten, IF VGA, PCB\n"
    "1, 100, 200, -50, 0, 0, 10, 0, 12, 5, 7\n"
    "2,300,400,-50,0,0,10,0,1,2,7 # ignored whole\n"
    "3,300,400,-50,0,0,10,0,1,2,6\n"
    "1,2\n"
    "4,5,6,7,8\n"
    "1,2,3,4,5,6,7,8,9,10,11,12\n"
    "\n"
    "5,170,200,-20,0,5,10,0,20,8,7\n"
    "6,500,600,-50,0,-1,10,1,3,4,7\n";

// After the rule number come low and high pairs for frequency, reference level and RF attenuation,
// then preamp, the two results and the revision. A range excludes its low end and includes its
// high end: rule 1 takes 100 < cf <= 200. Rule 6 starts its attenuation at -1 so that 0 dB can
// match.
TEST_F(GainOverridesTest, IFGainRuleCases) {
  WriteFile(cHWBexel::kIFGainRulesFile, kRules);
  ASSERT_TRUE(hw->LoadIFGainRules(cHWBexel::kIFGainRulesFile, 7));
  EXPECT_EQ(hw->IFGainRules().size(), 3u) << "rules 1, 5 and 6 of revision 7";

  struct Case {
    const char* what;
    double cfHz, refLevel, rfAtten;
    bool preamp;
    bool matches;
    double ifAtten, ifVga;
  };
  // Rule 5 narrows rule 1 to 170 < cf <= 200, levels above -20 and attenuations above 5. At 200
  // MHz, -10 dBm and 10 dB both fit and the later row gives 20 and 8; at 170 MHz rule 5 is shut
  // out by its own low end. Frequency is cut to whole MHz before the comparison but attenuation is
  // not: 100.9 becomes 100 and fails, while 0.5 still exceeds 0.
  const Case cases[] = {
      {"rule 1", 150 * kMHz, -10, 10, false, true, 12, 5},
      {"cf on the exclusive lower bound", 100 * kMHz, -10, 10, false, false, kUntouched, kUntouched},
      {"cf truncated to whole MHz: 100.9 MHz is 100", 100.9 * kMHz, -10, 10, false, false, kUntouched, kUntouched},
      {"cf on the upper bound, where rule 5 matches too: the last wins", 200 * kMHz, -10, 10, false, true, 20, 8},
      {"rule 1 alone below 170 MHz", 170 * kMHz, -10, 10, false, true, 12, 5},
      {"ref level on its lower bound", 150 * kMHz, -50, 10, false, false, kUntouched, kUntouched},
      {"ref level on its upper bound", 150 * kMHz, 0, 10, false, true, 12, 5},
      {"RF attenuation on its lower bound", 150 * kMHz, -10, 0, false, false, kUntouched, kUntouched},
      {"RF attenuation between whole dB", 150 * kMHz, -10, 0.5, false, true, 12, 5},
      {"the preamplifier on", 150 * kMHz, -10, 10, true, false, kUntouched, kUntouched},
      {"rule 6 wants the preamplifier", 550 * kMHz, -10, 0, true, true, 3, 4},
      {"a '#' after the last field drops the line", 350 * kMHz, -10, 10, false, false, kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh presets in each round, so that a result of the previous case cannot pass for one of
    // this case.
    double ifAtten = kUntouched, ifVga = kUntouched;
    EXPECT_EQ(hw->ApplyIFGainRules(c.cfHz, c.refLevel, c.rfAtten, c.preamp, &ifAtten, &ifVga), c.matches);
    EXPECT_EQ(ifAtten, c.ifAtten);
    EXPECT_EQ(ifVga, c.ifVga);
  }
  // Rows with a wrong column count fall into two groups: 5 or 12 fields are reported with the line
  // in brackets, while one or two fields are dropped silently. That is why the search below is for
  // the bracketed form of the short row.
  const std::string log = Log();
  EXPECT_NE(log.find("Loading Gain override: 1, 100, 200, -50, 0, 0, 10, 0, 12, 5, 7"), std::string::npos);
  EXPECT_NE(log.find("Loaded c:\\temp\\_pelterra\\qz_SystemGainOverride.csv"), std::string::npos);
  EXPECT_NE(log.find("System IF settings override table c:\\temp\\_pelterra\\qz_SystemGainOverride.csv, "
                     "Bad column count(5): [4,5,6,7,8]"),
            std::string::npos);
  EXPECT_NE(log.find("Bad column count(12): [1,2,3,4,5,6,7,8,9,10,11,12]"), std::string::npos);
  EXPECT_NE(log.find("CF 150 MHz - matched IFGain rule 1: ifattn=12, ifvga=5"), std::string::npos);
  EXPECT_EQ(log.find("[1,2]"), std::string::npos) << "two fields: skipped without a word";
  EXPECT_EQ(log.find("rule, cf MHz"), std::string::npos) << "comments: skipped without a word";
  EXPECT_EQ(log.find("Bad column count(1)"), std::string::npos) << "an empty line is one field";
  EXPECT_EQ(log.find("ignored whole"), std::string::npos);
}

TEST_F(GainOverridesTest, FieldsConvertAsAtoiDoes) {
  // Both rows have eleven fields and revision 7, so both are kept. The empty fifth field still
  // holds its column; if it were swallowed, the later values would shift. In the first row 2e2
  // reads as 2, which leaves a low limit of 100 above a high limit of 2: the loader does not
  // reject such a reversed range.
  WriteFile(cHWBexel::kIFGainRulesFile, "  9, 100x, 2e2,-50,,0,10.9,0, 12 dB,+5,7\n99999999999,1,2,3,4,5,6,7,8,9,7\n");
  ASSERT_TRUE(hw->LoadIFGainRules(cHWBexel::kIFGainRulesFile, 7));
  ASSERT_EQ(hw->IFGainRules().size(), 2u);
  const cHWBexel::IFGainRule& r = hw->IFGainRules()[0];
  EXPECT_EQ(r.number, 9);
  EXPECT_EQ(r.cfLowMHz, 100);
  EXPECT_EQ(r.cfHighMHz, 2) << "digits up to the first other character";
  EXPECT_EQ(r.refLevelHigh, 0) << "an empty field is 0";
  EXPECT_EQ(r.rfAttenHigh, 10);
  EXPECT_EQ(r.ifAttenDB, 12);
  EXPECT_EQ(r.ifVgaDB, 5);
  EXPECT_EQ(hw->IFGainRules()[1].number, INT32_MAX) << "held inside the int32 range";
}

TEST_F(GainOverridesTest, OtherRevisionsAndAnAbsentFileLeaveNoRules) {
  WriteFile(cHWBexel::kIFGainRulesFile, kRules);
  // The file is present and readable, yet none of its rows is for revision 8. The return value
  // therefore tells whether rules were kept, not whether the file could be opened.
  EXPECT_FALSE(hw->LoadIFGainRules(cHWBexel::kIFGainRulesFile, 8));
  EXPECT_FALSE(hw->IFGainRulesLoaded());
  // Fills the table again so that the failed load below has something to clear; without this the
  // emptiness check would prove nothing.
  ASSERT_TRUE(hw->LoadIFGainRules(cHWBexel::kIFGainRulesFile, 7));
  std::filesystem::remove(PathOf(cHWBexel::kIFGainRulesFile));
  EXPECT_FALSE(hw->LoadIFGainRules(cHWBexel::kIFGainRulesFile, 7));
  EXPECT_TRUE(hw->IFGainRules().empty()) << "the table is emptied first";
  double ifAtten = kUntouched, ifVga = kUntouched;
  EXPECT_FALSE(hw->ApplyIFGainRules(150 * kMHz, -10, 10, false, &ifAtten, &ifVga));
  EXPECT_EQ(ifAtten, kUntouched);
}

// ------------------------------------------------------------ module band attenuation

TEST_F(GainOverridesTest, ModuleBandAttenuationTakesTheFirstRowWithinNineDecibels) {
  // Band 12 has three rows: 15 is out of range and passed over, 4 is taken, 6 comes too late. This
  // is the reverse of the IF gain rules, where the last match wins. Band 7 has only 10 and -1,
  // both refused, while band 9 shows that 0 is a valid attenuation and not a sign of no entry.
  WriteFile(cHWBexel::kMfcBandAttenuationFile,
            "# band, dB\n3,2\n12,15\n12,4\n12,6\n7,10\n7,-1\n5,5,5\n5\n#5,5\n9,0\n");
  ASSERT_TRUE(hw->LoadMfcBandAttenuationOverrides(cHWBexel::kMfcBandAttenuationFile));
  struct Case {
    std::int32_t band;
    bool found;
    std::int32_t attenDB;
  };
  const Case cases[] = {{12, true, 4}, {3, true, 2}, {9, true, 0}, {7, false, -5}, {5, false, -5}, {0, false, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    // Negative, so it differs from each value a lookup here may return, including the valid 0.
    std::int32_t atten = -5;
    EXPECT_EQ(hw->MfcBandAttenuationOverride(c.band, &atten), c.found);
    EXPECT_EQ(atten, c.attenDB);
  }
  const std::string log = Log();
  // The row with 15 dB is logged as loading although the lookup for band 12 passes over it, so
  // this log line does not mean that the value will be used.
  EXPECT_NE(log.find("Loading MFC attenuation override: 12,15"), std::string::npos);
  EXPECT_NE(log.find("Loaded c:\\temp\\_pelterra\\qz_mfcBandAtten.csv"), std::string::npos);
  EXPECT_EQ(log.find("5,5,5"), std::string::npos) << "other lines are skipped without a word";
}

TEST_F(GainOverridesTest, InitializeReadsBothTablesForItsRevision) {
  WriteFile(cHWBexel::kIFGainRulesFile, kRules);
  WriteFile(cHWBexel::kMfcBandAttenuationFile, "12,4\n");
  // No revision is passed: Initialize must use the one read in SetUp, or the rows of revision 7
  // would not be found.
  hw->Initialize();
  double ifAtten = kUntouched, ifVga = kUntouched;
  EXPECT_TRUE(hw->ApplyIFGainRules(150 * kMHz, -10, 10, false, &ifAtten, &ifVga));
  EXPECT_EQ(ifAtten, 12);
  std::int32_t atten = 0;
  EXPECT_TRUE(hw->MfcBandAttenuationOverride(12, &atten));
  EXPECT_EQ(atten, 4);

  std::filesystem::remove(PathOf(cHWBexel::kIFGainRulesFile));
  std::filesystem::remove(PathOf(cHWBexel::kMfcBandAttenuationFile));
  // With both files gone, a second call has to drop the rules of the first one. Only the return
  // values are checked, because the output variables still hold the earlier results.
  hw->Initialize();
  EXPECT_FALSE(hw->ApplyIFGainRules(150 * kMHz, -10, 10, false, &ifAtten, &ifVga)) << "read again each time";
  EXPECT_FALSE(hw->MfcBandAttenuationOverride(12, &atten));
}

// ------------------------------------------------------------ IF override file

class IFOverrideFileTest : public VYX_API::test::CalibTableFixture {
 protected:
  // The override file sits at one fixed path, so it is removed before the base fixture is torn
  // down to keep one test's overrides from reaching the next.
  void TearDown() override {
    std::filesystem::remove(PathOf(OverrideIFSettingsFile::kDefaultPath));
    CalibTableFixture::TearDown();
  }
  // Stamps the file with a chosen time, which lets the reload tests decide whether the time
  // changed without depending on the clock.
  static void Write(const std::string& text, long seconds) {
    WriteFile(OverrideIFSettingsFile::kDefaultPath, text);
    SetTime(OverrideIFSettingsFile::kDefaultPath, seconds);
  }
  OverrideIFSettingsFile file;
};

TEST_F(IFOverrideFileTest, TheLastMatchWinsWhateverTheCase) {
  // A line is an operator, a frequency in MHz, a setting name and a value, while Apply takes Hz.
  Write("# IF overrides\n> 1000 atten 10\n> 2000 ATTEN 20\n= 1500 vga 7\n< 500 Vga -3.5\n", 1000);
  ASSERT_TRUE(file.Reload());
  struct Case {
    const char* name;
    double hz;
    bool found;
    double value;
  };
  // At 2.5 GHz both atten lines match and the later one gives 20; at 1.5 GHz only the first does.
  // The > and < comparisons are strict, so 1 GHz and 500 MHz find nothing. The = comparison has no
  // tolerance worth the name: 0.01 Hz off already misses.
  const Case cases[] = {
      {"atten", 2.5 * kGHz, true, 20},     {"Atten", 1.5 * kGHz, true, 10},
      {"atten", 1 * kGHz, false, kUntouched}, {"vga", 1.5 * kGHz, true, 7},
      {"vga", 1.5 * kGHz + 0.01, false, kUntouched}, {"VGA", 499 * kMHz, true, -3.5},
      {"vga", 500 * kMHz, false, kUntouched}, {"gain", 2.5 * kGHz, false, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.hz));
    double value = kUntouched;
    EXPECT_EQ(file.Apply(c.name, c.hz, &value), c.found);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_NE(Log().find("Applying IF override atten, freq 2500.000000 MHz, value: 20.0"), std::string::npos);
}

TEST_F(IFOverrideFileTest, MalformedLinesAreLoggedAndSkipped) {
  const std::string longName(100, 'n');
  // Columns are counted up to the first one that does not convert. The third line has four words
  // but counts as 1, because x is not a number and reading stops there.
  Write("= 1000 atten\n! 1000 atten 5\n> x atten 5\n> 1000 " + longName + " 6\n", 1000);
  ASSERT_TRUE(file.Reload());
  ASSERT_EQ(file.Entries().size(), 1u) << "only the line with the long name";
  EXPECT_EQ(std::string(file.Entries()[0].name), longName.substr(0, 79)) << "cut to 79 characters";
  double value = 0;
  // A lookup has to use the shortened name. The value 6 also shows that the surplus characters
  // were discarded and not taken for the value column.
  EXPECT_TRUE(file.Apply(longName.substr(0, 79).c_str(), 2 * kGHz, &value));
  EXPECT_EQ(value, 6);
  const std::string log = Log();
  EXPECT_NE(log.find("OverrideIFSettingsFile::ProcessConfigFileCmd() 4 columns expected, 3 found.  Line: '= 1000 atten'"),
            std::string::npos);
  EXPECT_NE(log.find("OverrideIFSettingsFile::ProcessConfigFileCmd unexpected relational operator: '!', Line: "
                     "'! 1000 atten 5'"),
            std::string::npos);
  EXPECT_NE(log.find("4 columns expected, 1 found.  Line: '> x atten 5'"), std::string::npos);
  EXPECT_NE(log.find("setting name longer than 79 characters cut to '" + longName.substr(0, 79) + "'"),
            std::string::npos);
}

TEST_F(IFOverrideFileTest, ALongLineCountsAsSeveral) {
  // Padding the first command to 499 characters fills one read, so the text after it is parsed as
  // a command of its own although no line end separates them. At 20 MHz the second command, above
  // 10 MHz, is the one that applies.
  std::string first = "> 1000 vga 4";
  first.resize(499, ' ');
  Write(first + "> 10 atten 9\n", 1000);
  ASSERT_TRUE(file.Reload());
  ASSERT_EQ(file.Entries().size(), 2u);
  double value = 0;
  EXPECT_TRUE(file.Apply("atten", 20 * kMHz, &value));
  EXPECT_EQ(value, 9);
}

TEST_F(IFOverrideFileTest, ReloadReadsAgainOnlyWhenTimeOrContentChanged) {
  double value = 0;
  EXPECT_FALSE(file.Reload()) << "no file";
  Write("> 1000 atten 10\n", 1000);
  ASSERT_TRUE(file.Reload());
  EXPECT_FALSE(file.Reload()) << "unchanged";
  SetTime(OverrideIFSettingsFile::kDefaultPath, 2000);
  EXPECT_TRUE(file.Reload()) << "touched without a change: read again";
  EXPECT_EQ(file.Entries().size(), 1u);
  // The text has the same length and the same time as before, 10 having become 11, so neither time
  // nor size could reveal the change; the content itself has to be compared.
  Write("> 1000 atten 11\n", 2000);
  EXPECT_TRUE(file.Reload()) << "same time, new content";
  EXPECT_TRUE(file.Apply("atten", 2 * kGHz, &value));
  EXPECT_EQ(value, 11);
  std::filesystem::remove(PathOf(OverrideIFSettingsFile::kDefaultPath));
  // Reload returns false here just as for an unchanged file, although the entries were cleared. A
  // caller that needs to tell the two apart has to look at IsLoaded or the entries.
  EXPECT_FALSE(file.Reload());
  EXPECT_TRUE(file.Entries().empty()) << "a deleted file clears the entries";
  EXPECT_FALSE(file.IsLoaded());
  // Content and time equal those of the last successful load. Reload can return true only if the
  // deletion also made it forget what it had remembered.
  Write("> 1000 atten 11\n", 2000);
  EXPECT_TRUE(file.Reload()) << "the same file again counts as new";
  file.SetEnabled(false);
  Write("> 1000 atten 12\n", 3000);
  // Time and content both differ from the last load, so being disabled is the sole reason for the
  // false.
  EXPECT_FALSE(file.Reload()) << "disabled";
}

// ------------------------------------------------------------ MFC LO1 DAC map

TEST_F(GainOverridesTest, TheDacCodeInterpolatesOverTheDefaultMap) {
  ASSERT_EQ(VYXBexel_API::WorkingMfcLo1VgaDacTable().size(), 61u);
  struct Case {
    double mhz;
    std::uint16_t code;
  };
  // Codes are linear between neighbouring keys and held at the end codes outside them. The 6080
  // case tells truncation from rounding, which would give 1045. The 9850.3 case lies on a falling
  // stretch, where the code drops by 320 within 100 MHz.
  const Case cases[] = {
      {5000, 1040},     // below the first key: its code, no extrapolation
      {6060.5, 1040},   // the first key
      {6080, 1044},     // 1040 + 10 / 39.5 x 19.5 = 1044.94, truncated
      {6100, 1050},     // a key
      {6150, 1065},     // half way to 1080
      {9850.3, 809},    // 970 - 320 / 100 x 50.3 = 809.04
      {10450, 250},     // half way down to the first 0
      {11310, 0},       // the last key
      {20000, 0},       // above the last key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mhz);
    EXPECT_EQ(hw->MfcLo1DacCode(c.mhz), c.code);
  }
  // The same hardware object is kept, so this also shows that the working table is consulted at
  // each call and not copied at construction. Half way between 10 and 21 is 15.5, which rounding
  // would turn into 16.
  VYXBexel_API::WorkingMfcLo1VgaDacTable() = {{100.0, 10}, {200.0, 21}};
  EXPECT_EQ(hw->MfcLo1DacCode(150), 15) << "15.5 truncated";
  EXPECT_EQ(hw->MfcLo1DacCode(50), 10);
  EXPECT_EQ(hw->MfcLo1DacCode(300), 21) << "the last code above the last key";
}

// ------------------------------------------------------------ settings dump

std::string GoldenPath() {
  // The environment variable takes precedence. Without it the directory of this source is cut from
  // __FILE__, which works only if the compiler was given a path with forward slashes that still
  // resolves from the working directory.
  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  const std::string base = root != nullptr ? std::string(root) + "/devices/bexel/tests" : [] {
    const std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/'));
  }();
  return base + "/golden/SettingsDump.txt";
}

// A file that cannot be opened yields an empty string and no error, so callers have to check for
// emptiness themselves.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(GainOverridesTest, TheSettingsDumpMatchesItsGoldenFile) {
  // The tuning and the gain plan fill these records; here the test does.
  auto& f = *const_cast<VYX_API::FreqSettings*>(hw->GetHWSettings());
  auto& g = *const_cast<VYX_API::GainSettings*>(hw->GetGainSettings());
  f.CenterFreq = 1.5 * kGHz;
  // Has a fraction of a hertz and differs from CenterFreq, so a dump that mixed up the two or
  // changed the printed precision would not match.
  f.TunedCenterFreq = 1500000123.456;
  f.LFPath = false;
  f.FilterBand = 7;
  f.Lo1RfOuputSelected = 2;
  f.LO1HighSide = true;
  f.RFPathSelected = 1;
  f.LO1Freq = 6.12 * kGHz;
  f.IF1Freq = 4.62 * kGHz;
  f.DigitalIFFreq = 28 * kMHz;
  g.RefLevel = -12.5;
  g.RF20dBAttenSetting = true;
  g.PreampEnable = false;
  g.MEAmpEnable = true;
  g.RF1dBAttenSetting = 10;
  g.MFC10dBAttenSetting = false;
  g.IFVGASetting = 5.25;
  g.LFVGASetting = true;
  // Longer old content is laid down first; if the dump overwrote without truncating, a tail of x
  // characters could remain and break the comparison.
  WriteFile(cHWBexel::kSettingsDumpFile, std::string(2000, 'x'));  // replaced whole

  hw->DumpSettings();
  const std::string golden = ReadAll(GoldenPath());
  // Checked before the comparison, since an unreadable golden file and an empty dump would
  // otherwise count as equal.
  ASSERT_FALSE(golden.empty()) << "cannot read " << GoldenPath();
  // Both sides are read in binary, so line ends and trailing blanks count as differences too.
  EXPECT_EQ(ReadAll(PathOf(cHWBexel::kSettingsDumpFile)), golden);
}

}  // namespace
