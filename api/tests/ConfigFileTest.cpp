// The hardware configuration file: keywords and their effects through RF
// control and its chip objects, the table blocks handed to the hardware
// model, the re-read rules of Reload, the dump, the enable switch and the
// process-wide numbering.
#include "api/hardware/ConfigFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// The tests write a settings file with a chosen modification time, call Reload and compare what
// comes out of it. They look at the record that GetSettings copies out, the setter calls logged by
// the RF control and chip fakes, the table vectors of the hardware model and the text of the dump
// file. Reload skips a file whose time and content are both unchanged, so a test that needs a
// second read must change the time, change the text or switch the object off and on. Each
// ConfigFile derives its paths from its own number, so a second object in a test has files of its
// own.
class RecordingAttenuator : public iAttenuator {
 public:
  void SetAttenuation(double db) override { set.push_back(db); }
  void SetAttenuation(double db, std::uint8_t) override { setWithExtra.push_back(db); }
  std::vector<double> set, setWithExtra;
};

class RecordingGain : public iGain {
 public:
  void SetGain(double db) override { set.push_back(db); }
  std::vector<double> set;
};

class ConfigFileTest : public ::testing::Test {
 protected:
  // The chip fakes must be linked into rf before any Reload, since attenuator and gain lines are
  // delivered through those pointers. The number in the file name starts over with each process,
  // so files of an earlier run can lie at the same path and are removed first.
  void SetUp() override {
    rf.rfAttenuator = &rfAttenuator;
    rf.ifGain = &ifGain;
    rf.lfGain = &lfGain;
    m_settingsPath = vyx::os::engineeringFilePath(file.SettingsPath());
    m_dumpPath = vyx::os::engineeringFilePath(file.DumpPath());
    std::filesystem::create_directories(std::filesystem::path(m_settingsPath).parent_path());
    // Uses remove_all and not remove because one test puts a directory in place of the settings
    // file.
    std::filesystem::remove_all(m_settingsPath);
    std::filesystem::remove(m_dumpPath);
    // A new object starts disabled, and Reload would return false without looking at the file.
    file.SetEnabled(true);
    StartLog(LOG_ERROR);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_settingsPath);
    std::filesystem::remove(m_dumpPath);
    // StartLog changed the mask of the process-wide logger, so it is put back for the tests that
    // follow.
    GLOGGER().setDefaultLogMask();
  }

  // The settings file with the given modification time (seconds).
  void Write(const std::string& text, long seconds = 1000) {
    // The temporary stream is closed at the end of this statement, before Touch runs. A stream
    // still open could flush later and replace the chosen time with the current one.
    std::ofstream(m_settingsPath, std::ios::binary | std::ios::trunc) << text;
    Touch(seconds);
  }
  void Touch(long seconds) {
    // Access and modification time both get whole seconds, so the tests depend neither on the
    // clock nor on the time resolution of the file system.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, m_settingsPath.c_str(), times, 0), 0);
  }
  // GetSettings fills the caller's record and returns the same pointer, which is checked on each
  // call. The caller gets a copy that later reloads do not alter.
  HwConfigSettings Settings() {
    HwConfigSettings s{};
    EXPECT_EQ(file.GetSettings(&s), &s);
    return s;
  }
  // A missing dump reads as an empty string, so a test that must tell missing from empty uses
  // DumpExists.
  std::string Dump() const {
    std::ifstream in(m_dumpPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool DumpExists() const { return std::filesystem::exists(m_dumpPath); }

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  RecordingAttenuator rfAttenuator;
  RecordingGain ifGain, lfGain;
  // Constructed with the addresses of hw and rf, so it has to stay declared after both. It is then
  // also destroyed before them.
  ConfigFile file{&hw, &rf};
  std::string m_settingsPath, m_dumpPath;
};

// The dump of a record without settings and a hardware model without tables.
constexpr const char* kEmptyDump =
    "\n"
    "\n#StartFreq EndFreq LFPath FilterBand FirstIFPath LO1HighSide SecondLOSetting SwapIQ"
    "\nFREQBANDTABLE"
    "\n"
    "\n#StartFreq FilterBand IF1Freq InputPathLoss TwentyDbLoss PreampGain RFAttenError MEAmpGain IFPathLossDelta "
    "IFGainError"
    "\nREFLEVELTABLE";

TEST_F(ConfigFileTest, LowerCaseKeywordSetsThePreamplifierSelect) {
  Write("preamp 1\n");
  EXPECT_TRUE(file.Reload());
  const HwConfigSettings s = Settings();
  EXPECT_TRUE(s.Loaded);
  // The record carries the file's own time, here the default that Write sets, not the time of the
  // read.
  EXPECT_EQ(s.ModificationTime, 1000);
  EXPECT_TRUE(s.PreampSelectSet);
  EXPECT_TRUE(s.PreampSelect);
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 1u);
  EXPECT_EQ(rf.AccessorValue("SetPreampSelect", -1.0), 1.0);
}

// One keyword line, the record it leaves and the hardware call it makes.
struct KeywordCase {
  const char* line;
  // Captureless lambdas convert to these plain function pointers, which lets each row name its own
  // field.
  bool (*isSet)(const HwConfigSettings&);
  // Flags, integers and real numbers are all returned as double so that one comparison serves
  // every row.
  double (*value)(const HwConfigSettings&);
  double expected;
  const char* accessor;  // RF control setter expected with the value, or null
};

const KeywordCase kKeywordCases[] = {
    {"20DBATTEN 1", [](const HwConfigSettings& s) { return s.TwentyDbAttenSet; },
     [](const HwConfigSettings& s) { return double(s.TwentyDbAtten); }, 1.0, "Set20dBAttenEnable"},
    {"20dBAtten 2", [](const HwConfigSettings& s) { return s.TwentyDbAttenSet; },
     [](const HwConfigSettings& s) { return double(s.TwentyDbAtten); }, 0.0, "Set20dBAttenEnable"},
    {"PREAMP 1.9", [](const HwConfigSettings& s) { return s.PreampSelectSet; },
     [](const HwConfigSettings& s) { return double(s.PreampSelect); }, 1.0, "SetPreampSelect"},
    {"MEAMP 0", [](const HwConfigSettings& s) { return s.MEAmpSelectSet; },
     [](const HwConfigSettings& s) { return double(s.MEAmpSelect); }, 0.0, "SetMEAmpSelect"},
    {"MEAMP 1 7 8", [](const HwConfigSettings& s) { return s.MEAmpSelectSet; },
     [](const HwConfigSettings& s) { return double(s.MEAmpSelect); }, 1.0, "SetMEAmpSelect"},
    {"FILTERBAND 258.7", [](const HwConfigSettings& s) { return s.FilterBandSet; },
     [](const HwConfigSettings& s) { return double(s.FilterBand); }, 258.0, nullptr},
    {"TOTALPATHGAIN -12.25", [](const HwConfigSettings& s) { return s.TotalPathGainSet; },
     [](const HwConfigSettings& s) { return s.TotalPathGain; }, -12.25, nullptr},
    {"REFLEVELCONFIG 3.9", [](const HwConfigSettings& s) { return s.RefLevelConfigSet; },
     [](const HwConfigSettings& s) { return double(s.RefLevelConfig); }, 3.0, nullptr},
    {"REFLEVELCONFIG 1e12", [](const HwConfigSettings& s) { return s.RefLevelConfigSet; },
     [](const HwConfigSettings& s) { return double(s.RefLevelConfig); }, 2147483647.0, nullptr},
    {"APPLYGAINALIGN 1", [](const HwConfigSettings& s) { return s.ApplyGainAlignSet; },
     [](const HwConfigSettings& s) { return double(s.ApplyGainAlign); }, 1.0, nullptr},
    {"APPLYIFCRALIGN 0.5", [](const HwConfigSettings& s) { return s.ApplyIFCRAlignSet; },
     [](const HwConfigSettings& s) { return double(s.ApplyIFCRAlign); }, 0.0, nullptr},
    {"ApplyChanCorrCalib 1", [](const HwConfigSettings& s) { return s.ApplyChanCorrCalibSet; },
     [](const HwConfigSettings& s) { return double(s.ApplyChanCorrCalib); }, 1.0, nullptr},
    {"APPLYGAINNORM -1", [](const HwConfigSettings& s) { return s.ApplyGainNormSet; },
     [](const HwConfigSettings& s) { return double(s.ApplyGainNorm); }, 0.0, nullptr},
    {"CALCADCPOWER", [](const HwConfigSettings& s) { return s.CalcADCPower; },
     [](const HwConfigSettings&) { return 0.0; }, 0.0, nullptr},
    {"DUMPSETTINGS", [](const HwConfigSettings& s) { return s.DumpSettings; },
     [](const HwConfigSettings&) { return 0.0; }, 0.0, nullptr},
    {"dumpgainnorm", [](const HwConfigSettings& s) { return s.DumpGainNorm; },
     [](const HwConfigSettings&) { return 0.0; }, 0.0, nullptr},
};

TEST_F(ConfigFileTest, EachKeywordSetsItsRecordAndItsHardware) {
  long seconds = 2000;
  for (const KeywordCase& c : kKeywordCases) {
    SCOPED_TRACE(c.line);
    // Dropping the calls of the previous row makes the count of one below belong to this keyword
    // alone.
    rf.accessorCalls.clear();
    // The time goes up by one second per row, 2001, 2002 and so on, so each file is newer than the
    // last.
    Write(std::string(c.line) + "\n", ++seconds);
    ASSERT_TRUE(file.Reload());
    const HwConfigSettings s = Settings();
    EXPECT_TRUE(c.isSet(s));
    EXPECT_DOUBLE_EQ(c.value(s), c.expected);
    if (c.accessor != nullptr) {
      // Exactly one call means the keyword reached its own setter and no other recorded one.
      ASSERT_EQ(rf.accessorCalls.size(), 1u);
      EXPECT_EQ(rf.accessorCalls[0].name, c.accessor);
      EXPECT_DOUBLE_EQ(rf.accessorCalls[0].value, c.expected);
    }
  }
}

// 258 is 0x102, so the record keeps the full number while the band select receives the low byte,
// 2. The two values differ, which is why the keyword table lists no setter for FILTERBAND and the
// call is checked here.
TEST_F(ConfigFileTest, FilterBandGoesOutWithItsLowEightBits) {
  Write("FILTERBAND 258\n");
  ASSERT_TRUE(file.Reload());
  EXPECT_EQ(Settings().FilterBand, 258);
  ASSERT_EQ(rf.AccessorCallCount("SetFreqBandSelect"), 1u);
  EXPECT_EQ(rf.AccessorValue("SetFreqBandSelect", -1.0), 2.0);
}

TEST_F(ConfigFileTest, AttenuatorAndGainLinesReachTheChipObjects) {
  Write("RFATTEN 12.5\nIFVGA -3.5\nLFVGA 7\n");
  ASSERT_TRUE(file.Reload());
  EXPECT_EQ(rfAttenuator.set, std::vector<double>{12.5});
  // The attenuator has two overloads, and the configuration line must use the one with a single
  // argument.
  EXPECT_TRUE(rfAttenuator.setWithExtra.empty());
  EXPECT_EQ(ifGain.set, std::vector<double>{-3.5});
  EXPECT_EQ(lfGain.set, std::vector<double>{7.0});
  const HwConfigSettings s = Settings();
  EXPECT_TRUE(s.RFAttenSet && s.IFVGASet && s.LFVGASet);
  EXPECT_DOUBLE_EQ(s.RFAtten, 12.5);
  EXPECT_DOUBLE_EQ(s.IFVGA, -3.5);
  EXPECT_DOUBLE_EQ(s.LFVGA, 7.0);

  // Without the chip objects the record is still kept.
  rf.rfAttenuator = nullptr;
  rf.ifGain = nullptr;
  // The later time of 1001 makes the file count as changed. It has no LFVGA line, so the gain
  // object still linked is not involved.
  Write("RFATTEN 3\nIFVGA 4\n", 1001);
  ASSERT_TRUE(file.Reload());
  EXPECT_TRUE(Settings().RFAttenSet);
  // Still the single entry of the first read: the 3 dB went into the record but to no chip object.
  EXPECT_EQ(rfAttenuator.set.size(), 1u);
}

TEST_F(ConfigFileTest, FirstLineNoReadLeavesEverythingClearedButLoadedAndDumps) {
  Write("NOREAD\nPREAMP 1\nCALCADCPOWER\n");
  // Stopping at NOREAD is a successful read, so the result is true and the record counts as
  // loaded, although the lines after it have no effect.
  EXPECT_TRUE(file.Reload());
  const HwConfigSettings s = Settings();
  EXPECT_TRUE(s.Loaded);
  EXPECT_TRUE(s.Stop);
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_FALSE(s.CalcADCPower);
  EXPECT_TRUE(rf.accessorCalls.empty());
  // The exact match shows that NOREAD itself is not written to the dump and that both table
  // headings appear even when there are no rows.
  EXPECT_EQ(Dump(), kEmptyDump);
}

TEST_F(ConfigFileTest, TouchedUnchangedFileIsReadAgainAndReapplied) {
  Write("PREAMP 1\n", 1000);
  ASSERT_TRUE(file.Reload());
  EXPECT_FALSE(file.Reload()) << "same time, same content";
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 1u);

  // Only the time moves, yet that is enough for a full read: the setter count rises from 1 to 2
  // although the value is the same.
  Touch(1010);
  EXPECT_TRUE(file.Reload());
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 2u);
  EXPECT_EQ(Settings().ModificationTime, 1010);

  // Same time, other content (an edit inside the clock's resolution).
  Write("PREAMP 0\n", 1010);
  // The time stays at 1010, so the changed text alone has to trigger this read.
  EXPECT_TRUE(file.Reload());
  EXPECT_FALSE(Settings().PreampSelect);
}

TEST_F(ConfigFileTest, ModuleAttenuatorNeedsTheHighBandModule) {
  hw.hardwareInfo.MfcPresent = false;
  Write("MFC10DBATTEN 1\n");
  ASSERT_TRUE(file.Reload());
  // Without the module the keyword leaves no trace at all: neither flag, value nor setter call.
  EXPECT_FALSE(Settings().MFC10dBAttenSet);
  EXPECT_FALSE(Settings().MFC10dBAtten);
  EXPECT_EQ(rf.AccessorCallCount("SetMFC10dBEnable"), 0u);

  hw.hardwareInfo.MfcPresent = true;
  // The presence of the module is not part of the re-read test, so the file needs a new time
  // before the same line is evaluated again.
  Touch(1001);
  ASSERT_TRUE(file.Reload());
  EXPECT_TRUE(Settings().MFC10dBAttenSet);
  EXPECT_TRUE(Settings().MFC10dBAtten);
  EXPECT_EQ(rf.AccessorValue("SetMFC10dBEnable", -1.0), 1.0);
  // The fake records the forced form of the setter under a separate name, so the two can be told
  // apart.
  EXPECT_EQ(rf.AccessorCallCount("SetMFC10dBEnable(force)"), 0u) << "not forced";
}

TEST_F(ConfigFileTest, BandTableAtTheEndOfTheFileIsInstalled) {
  Write("FREQBANDTABLE\n"
        "9e3 22e6 1 0 0 0 0 0\n"
        "22e6 3.5e9 0 2 1 1 3 1\n"
        "3.5e9 7.5e9 0 4 0 5 1 -2");  // no line break at the end
  ASSERT_TRUE(file.Reload());
  // The third row ends with the file instead of a line break or an empty line and must still be
  // counted.
  ASSERT_EQ(hw.bandTable.size(), 3u);
  const BandRecord& low = hw.bandTable[0];
  EXPECT_DOUBLE_EQ(low.StartFreq, 9e3);
  EXPECT_DOUBLE_EQ(low.StopFreq, 22e6);
  EXPECT_TRUE(low.LFPath);
  // The second row, 22e6 3.5e9 0 2 1 1 3 1, maps in order to start, stop, LF path, filter band, RF
  // path, LO1 high side, second LO setting and I/Q swap.
  const BandRecord& mid = hw.bandTable[1];
  EXPECT_FALSE(mid.LFPath);
  EXPECT_EQ(mid.FilterBand, 2);
  EXPECT_EQ(mid.RFPathSelected, 1);
  EXPECT_TRUE(mid.LO1HighSide);
  EXPECT_EQ(mid.SecondLOSetting, 3);
  EXPECT_TRUE(mid.SwapIQ);
  // This field and the next have no column in the file and are left at zero.
  EXPECT_EQ(mid.Reserved, 0);
  EXPECT_EQ(mid.Lo1RfOuputSelected, 0);
  const BandRecord& high = hw.bandTable[2];
  // Flag columns of a table follow another rule than on/off keywords: here 5 and -2 both mean
  // true, whereas a keyword takes only 1 as on.
  EXPECT_TRUE(high.LO1HighSide) << "any non-zero value";
  EXPECT_TRUE(high.SwapIQ);
}

TEST_F(ConfigFileTest, TableBlocksEndAtAnEmptyLineAndReadingGoesOn) {
  Write("REFLEVELTABLE\n"
        "1e9 3 1.26e9 1.5 20.5 15 0.25 12 -0.5 0.75\n"
        "# a comment inside the block\n"
        "2e9 4 4.62e9\n"  // short row: the rest is zero
        "\n"
        "PREAMP 1\n");
  ASSERT_TRUE(file.Reload());
  // The comment line inside the block neither ends it nor becomes a row, so two rows remain.
  ASSERT_EQ(hw.freqGridTable.size(), 2u);
  const FreqGridRecord& a = hw.freqGridTable[0];
  EXPECT_DOUBLE_EQ(a.Frequency, 1e9);
  EXPECT_EQ(a.Value, 3);
  const double expected[8] = {1.26e9, 1.5, 20.5, 15, 0.25, 12, -0.5, 0.75};
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(a.Values[i], expected[i]) << i;
  // A row with only three of its ten numbers is kept, with the seven missing ones set to zero, and
  // is also reported in the log.
  const FreqGridRecord& b = hw.freqGridTable[1];
  EXPECT_EQ(b.Value, 4);
  EXPECT_DOUBLE_EQ(b.Values[0], 4.62e9);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(b.Values[i], 0.0) << i;
  EXPECT_TRUE(Settings().PreampSelectSet) << "the keyword after the block is read";
  EXPECT_TRUE(LogHas("line(s) of")) << "the short row is reported";
  EXPECT_TRUE(LogHas("the first at line 4: '2e9 4 4.62e9'"));
}

TEST_F(ConfigFileTest, LongTablesAreCutWithALogLine) {
  std::string text = "FREQBANDTABLE\n";
  // The row index doubles as start frequency, so the last row kept shows which part was cut: 507
  // rows are written, 0 to 506, and the row with 499 must be the last.
  for (int i = 0; i < ConfigFile::kMaxBandRows + 7; ++i) text += std::to_string(i) + " 1 0 0 0 0 0 0\n";
  text += "\nREFLEVELTABLE\n";
  for (int i = 0; i < ConfigFile::kMaxRefLevelRows + 1; ++i) text += std::to_string(i) + " 1 2 3 4 5 6 7 8 9\n";
  text += "\nLFVGA 2\n";
  Write(text);
  ASSERT_TRUE(file.Reload());
  ASSERT_EQ(hw.bandTable.size(), static_cast<std::size_t>(ConfigFile::kMaxBandRows));
  EXPECT_DOUBLE_EQ(hw.bandTable.back().StartFreq, ConfigFile::kMaxBandRows - 1.0);
  ASSERT_EQ(hw.freqGridTable.size(), static_cast<std::size_t>(ConfigFile::kMaxRefLevelRows));
  EXPECT_TRUE(LogHas("FREQBANDTABLE of '"));
  // The literal numbers also pin the limits: changing either constant in ConfigFile breaks these
  // two lines.
  EXPECT_TRUE(LogHas("holds 507 rows, only the first 500 are used"));
  EXPECT_TRUE(LogHas("holds 1001 rows, only the first 1000 are used"));
  EXPECT_EQ(lfGain.set, std::vector<double>{2.0}) << "the cut rows are consumed, the next keyword is read";
}

// Uses a second object because the fixture has already enabled its own.
TEST_F(ConfigFileTest, DisabledObjectNeverReads) {
  ConfigFile other{&hw, &rf};
  const std::string path = vyx::os::engineeringFilePath(other.SettingsPath());
  const std::string dump = vyx::os::engineeringFilePath(other.DumpPath());
  std::ofstream(path) << "PREAMP 1\n";
  EXPECT_FALSE(other.IsEnabled());
  EXPECT_FALSE(other.Reload());
  HwConfigSettings s{};
  other.GetSettings(&s);
  EXPECT_FALSE(s.Loaded);
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_TRUE(rf.accessorCalls.empty());
  EXPECT_FALSE(std::filesystem::exists(dump));
  // TearDown knows only the paths of the fixture's object, so this file is removed here.
  std::filesystem::remove(path);
}

TEST_F(ConfigFileTest, DisablingResetsAndEnablingReadsTheSameFileAgain) {
  Write("PREAMP 1\nDUMPSETTINGS\n");
  ASSERT_TRUE(file.Reload());
  file.SetEnabled(false);
  // SetEnabled(false) clears the record by itself, without a Reload.
  HwConfigSettings s = Settings();
  EXPECT_FALSE(s.Loaded);
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_FALSE(s.DumpSettings);
  // A value may therefore be left over from an earlier read, and code using the record has to look
  // at the matching Set flag first.
  EXPECT_TRUE(s.PreampSelect) << "values are kept, only the flags go";
  EXPECT_FALSE(file.Reload());

  file.SetEnabled(true);
  EXPECT_TRUE(file.Reload()) << "the unchanged file counts as new after the reset";
  EXPECT_TRUE(Settings().PreampSelectSet);
  // The second read sends the keyword to the hardware again, although the setting never changed
  // there.
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 2u);
}

TEST_F(ConfigFileTest, DeletedFileResetsTheRecordAndWritesTheDump) {
  // This row is placed straight into the hardware model. Finding it in the dump later shows that
  // the dump takes its tables from the model and not from the settings file.
  hw.bandTable.push_back(BandRecord{1e6, 2e6, false, 1, 0, 0, 0, 0, false, false});
  Write("PREAMP 1\nCALCADCPOWER\n");
  ASSERT_TRUE(file.Reload());
  EXPECT_NE(Dump().find("\nPREAMP 1"), std::string::npos);

  std::filesystem::remove(m_settingsPath);
  // False means that no settings were read, even though this call clears the record and writes a
  // new dump.
  EXPECT_FALSE(file.Reload());
  const HwConfigSettings s = Settings();
  EXPECT_FALSE(s.Loaded);
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_FALSE(s.CalcADCPower);
  const std::string dump = Dump();
  // The search is case-sensitive, so the word PreampGain in the table heading does not match.
  EXPECT_EQ(dump.find("PREAMP"), std::string::npos);
  EXPECT_NE(dump.find("\nFREQBANDTABLE\n1.000000e+06 2.000000e+06 0 1 0 0 0 0"), std::string::npos);

  // Nothing loaded any more: a second look neither resets nor dumps.
  std::filesystem::remove(m_dumpPath);
  EXPECT_FALSE(file.Reload());
  EXPECT_FALSE(DumpExists());
}

TEST_F(ConfigFileTest, FileThatCannotBeReadChangesNothing) {
  Write("PREAMP 1\n");
  ASSERT_TRUE(file.Reload());
  std::filesystem::remove(m_settingsPath);
  std::filesystem::create_directory(m_settingsPath);  // exists, but is no file
  // The first read wrote a dump, which has to go before its absence can prove anything.
  std::filesystem::remove(m_dumpPath);
  EXPECT_FALSE(file.Reload());
  EXPECT_FALSE(file.Reload());
  // Unlike a deleted file, an unreadable one leaves the earlier record in force, and no dump is
  // written.
  EXPECT_TRUE(Settings().Loaded);
  EXPECT_TRUE(Settings().PreampSelectSet);
  EXPECT_FALSE(DumpExists());
  EXPECT_TRUE(LogHas("ConfigFile::Reload() unable to read"));
}

TEST_F(ConfigFileTest, ResetLineForgetsWhatCameBefore) {
  Write("PREAMP 1\nCALCADCPOWER\nRESET\nMEAMP 1\n");
  ASSERT_TRUE(file.Reload());
  const HwConfigSettings s = Settings();
  EXPECT_TRUE(s.Loaded);
  // RESET clears the flags gathered so far but does not end the read, so the MEAMP line after it
  // still counts.
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_FALSE(s.CalcADCPower);
  EXPECT_TRUE(s.MEAmpSelectSet);
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 1u) << "hardware already set stays set";
}

TEST_F(ConfigFileTest, CommentsUnknownWordsAndMissingNumbersAreIgnoredAndLoggedOnce) {
  Write("# PREAMP 1\n"
        "\n"
        "   \n"
        "PREAMP\n"
        "RFATTEN abc\n"
        "FOO 1\n"
        "IFVGA nan\n"
        "LFVGA -inf\n"
        "MEAMP 1\n");
  ASSERT_TRUE(file.Reload());
  const HwConfigSettings s = Settings();
  EXPECT_FALSE(s.PreampSelectSet);
  EXPECT_FALSE(s.RFAttenSet);
  EXPECT_TRUE(s.MEAmpSelectSet);
  EXPECT_EQ(rf.AccessorCallCount("SetPreampSelect"), 0u);
  EXPECT_TRUE(rfAttenuator.set.empty());
  EXPECT_TRUE(ifGain.set.empty()) << "a number that is not finite counts as none";
  EXPECT_TRUE(lfGain.set.empty());
  EXPECT_FALSE(s.IFVGASet);
  const std::string log = LogText();
  EXPECT_NE(log.find("ConfigFile::Reload() 5 line(s) of '"), std::string::npos) << log;
  EXPECT_NE(log.find("the first at line 4: 'PREAMP'"), std::string::npos) << log;
  // The inner search finds the first report and the outer one starts just behind it, so any second
  // report would be found.
  EXPECT_EQ(log.find("line(s) of", log.find("line(s) of") + 1), std::string::npos) << "one line per read";
}

TEST_F(ConfigFileTest, GoldenDumpOfSettingsAndBothTables) {
  Write("PREAMP 1\n"
        "rfatten 10.5\n"
        "20DBATTEN 0\n"
        "FILTERBAND 3\n"
        "DUMPSETTINGS\n"
        "CALCADCPOWER\n"
        "APPLYGAINNORM 1\n"
        "IFVGA -2\n"
        "FREQBANDTABLE\n"
        "9e3 2.2e7 1 0 0 0 0 0\n"
        "2.2e7 7.5e9 0 2 1 1 3 1\n"
        "\n"
        "REFLEVELTABLE\n"
        "1e9 2 1.26e9 1.5 20 15 0.25 12 -0.5 0.75\n");
  ASSERT_TRUE(file.Reload());
  // The dump has its own fixed order: 20DBATTEN comes before PREAMP although the file has them the
  // other way round. A keyword is written when its flag is set, whatever its value, which is why
  // 20DBATTEN 0 appears. Real numbers have six decimals and an exponent, so 10.5 becomes
  // 1.050000e+01.
  EXPECT_EQ(Dump(),
            "\n20DBATTEN 0"
            "\nPREAMP 1"
            "\nRFATTEN 1.050000e+01"
            "\nFILTERBAND 3"
            "\nIFVGA -2.000000e+00"
            "\nCALCADCPOWER"
            "\nDUMPSETTINGS"
            "\nAPPLYGAINNORM 1"
            "\n"
            "\n#StartFreq EndFreq LFPath FilterBand FirstIFPath LO1HighSide SecondLOSetting SwapIQ"
            "\nFREQBANDTABLE"
            "\n9.000000e+03 2.200000e+07 1 0 0 0 0 0"
            "\n2.200000e+07 7.500000e+09 0 2 1 1 3 1"
            "\n"
            "\n#StartFreq FilterBand IF1Freq InputPathLoss TwentyDbLoss PreampGain RFAttenError MEAmpGain "
            "IFPathLossDelta IFGainError"
            "\nREFLEVELTABLE"
            "\n1.000000e+09 2 1.260000e+09 1.500000e+00 2.000000e+01 1.500000e+01 2.500000e-01 1.200000e+01 "
            "-5.000000e-01 7.500000e-01");
}

TEST_F(ConfigFileTest, DumpReadsBackAsTheSameSettingsAndTables) {
  // Needed for the MFC10DBATTEN line, which is dropped when the model reports no module.
  hw.hardwareInfo.MfcPresent = true;
  Write("MFC10DBATTEN 1\nLFVGA 1.25\nTOTALPATHGAIN 30\nREFLEVELCONFIG 2\nDUMPGAINNORM\n"
        "FREQBANDTABLE\n1e6 2e6 0 1 0 1 2 0\n\nREFLEVELTABLE\n5e8 1 0 0 0 0 0 0 0 9\n");
  ASSERT_TRUE(file.Reload());
  const HwConfigSettings first = Settings();
  const std::vector<BandRecord> bands = hw.bandTable;
  const std::string dump = Dump();

  // With both tables emptied, the rows checked below can only come from reading the dump.
  hw.bandTable.clear();
  hw.freqGridTable.clear();
  // This works because the dump keeps to the input format: its headings start with # and are
  // skipped as comments, and the empty line before the second heading ends the band block, so
  // REFLEVELTABLE is read as a keyword.
  Write(dump, 1005);
  ASSERT_TRUE(file.Reload());
  const HwConfigSettings second = Settings();
  EXPECT_TRUE(second.MFC10dBAttenSet && second.LFVGASet && second.TotalPathGainSet && second.RefLevelConfigSet &&
              second.DumpGainNorm);
  EXPECT_DOUBLE_EQ(second.LFVGA, first.LFVGA);
  EXPECT_EQ(second.RefLevelConfig, 2);
  ASSERT_EQ(hw.bandTable.size(), 1u);
  EXPECT_EQ(hw.bandTable[0].SecondLOSetting, bands[0].SecondLOSetting);
  EXPECT_EQ(hw.bandTable[0].LO1HighSide, bands[0].LO1HighSide);
  ASSERT_EQ(hw.freqGridTable.size(), 1u);
  EXPECT_DOUBLE_EQ(hw.freqGridTable[0].Values[7], 9.0);
  // Reading a dump and dumping again gives the same text, so no setting is lost or altered on the
  // way.
  EXPECT_EQ(Dump(), dump);
}

TEST_F(ConfigFileTest, HardwareModelReloadsAtTuneAndLevelChange) {
  hw.SetConfigFile(&file);
  Write("PREAMP 1\n");
  ASSERT_EQ(hw.SetCenterFreq(1e9, false, -1.0), noError);
  ASSERT_EQ(hw.SetReferenceLevel(-10.0), noError);
  // One entry for each call, in call order: true for the tune, which meets the new file, and false
  // for the level change, which finds it unchanged.
  EXPECT_EQ(hw.configReloads, (std::vector<bool>{true, false}));
  // The fixture destroys file before hw, so the model must not be left with a pointer to it.
  hw.SetConfigFile(nullptr);
}

TEST_F(ConfigFileTest, NumbersComeFromOneProcessWideCounter) {
  // NextNumber only looks at the counter and does not advance it, as the next object built
  // receives exactly this number.
  const std::uint32_t next = ConfigFile::NextNumber();
  EXPECT_GT(next, file.Number());
  ConfigFile a{nullptr, nullptr};
  ConfigFile b{nullptr, nullptr};
  EXPECT_EQ(a.Number(), next);
  EXPECT_EQ(b.Number(), next + 1);
  EXPECT_EQ(b.SettingsPath(), "c:\\temp\\qx_hwConfig_" + std::to_string(next + 1) + ".txt");
  EXPECT_EQ(b.DumpPath(), "c:\\temp\\dump_qx_hwConfig_" + std::to_string(next + 1) + ".txt");
  // The path in Windows form is only a name: its last part is placed under the engineering
  // directory of the running system.
  EXPECT_EQ(vyx::os::engineeringFilePath(b.SettingsPath()),
            vyx::os::engineeringRoot() + "/qx_hwConfig_" + std::to_string(next + 1) + ".txt");
}

TEST_F(ConfigFileTest, ObjectWithoutHardwareOrRFControlReadsAndDumps) {
  ConfigFile bare{nullptr, nullptr};
  const std::string path = vyx::os::engineeringFilePath(bare.SettingsPath());
  const std::string dump = vyx::os::engineeringFilePath(bare.DumpPath());
  // The table row has no model to go to, and the read must still succeed.
  std::ofstream(path) << "PREAMP 1\nMFC10DBATTEN 1\nFREQBANDTABLE\n1 2 0 0 0 0 0 0\n";
  bare.SetEnabled(true);
  EXPECT_TRUE(bare.Reload());
  HwConfigSettings s{};
  bare.GetSettings(&s);
  EXPECT_TRUE(s.PreampSelectSet);
  EXPECT_FALSE(s.MFC10dBAttenSet) << "no hardware model reports the module";
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  // The band row is missing from the dump because rows come from the hardware model and there is
  // none here.
  EXPECT_EQ(text.str(), std::string("\nPREAMP 1") + kEmptyDump);
  std::filesystem::remove(path);
  std::filesystem::remove(dump);
}

// Entry of a virtual function in its class's table (the interface has no
// virtual destructor, so its three operations are entries 0 to 2).
template <class Pmf>
std::ptrdiff_t TableEntry(Pmf pmf) {
  // Relies on the common Itanium C++ ABI, where the first word of a pointer to a virtual member
  // function is 1 plus the byte offset in the table. On a 64-bit system entry 2 is stored as 17,
  // and (17 - 1) / 8 gives 2 again. A function that is not virtual holds an even address there and
  // yields -1.
  std::uintptr_t raw = 0;
  // Such a pointer is larger than one word, and only its first word is wanted.
  std::memcpy(&raw, &pmf, sizeof raw);
  return (raw & 1u) != 0u ? static_cast<std::ptrdiff_t>((raw - 1u) / sizeof(void*)) : -1;
}

TEST(ConfigFileInterface, ThreeOperationsInSlotOrderAndTheRecordInFieldOrder) {
  EXPECT_EQ(TableEntry(&ConfigFileBase::GetSettings), 0);
  EXPECT_EQ(TableEntry(&ConfigFileBase::Reload), 1);
  EXPECT_EQ(TableEntry(&ConfigFileBase::Reset), 2);

  using S = HwConfigSettings;
  const std::size_t order[] = {
      offsetof(S, Loaded), offsetof(S, ModificationTime), offsetof(S, Stop), offsetof(S, TwentyDbAttenSet),
      offsetof(S, TwentyDbAtten), offsetof(S, PreampSelectSet), offsetof(S, PreampSelect),
      offsetof(S, MEAmpSelectSet), offsetof(S, MEAmpSelect), offsetof(S, RFAttenSet), offsetof(S, RFAtten),
      offsetof(S, MFC10dBAttenSet), offsetof(S, MFC10dBAtten), offsetof(S, FilterBandSet), offsetof(S, FilterBand),
      offsetof(S, IFVGASet), offsetof(S, IFVGA), offsetof(S, LFVGASet), offsetof(S, LFVGA),
      offsetof(S, TotalPathGainSet), offsetof(S, TotalPathGain), offsetof(S, CalcADCPower), offsetof(S, DumpSettings),
      offsetof(S, RefLevelConfigSet), offsetof(S, RefLevelConfig), offsetof(S, ApplyGainAlignSet),
      offsetof(S, ApplyGainAlign), offsetof(S, ApplyIFCRAlignSet), offsetof(S, ApplyIFCRAlign),
      offsetof(S, ApplyChanCorrCalibSet), offsetof(S, ApplyChanCorrCalib), offsetof(S, ApplyGainNormSet),
      offsetof(S, ApplyGainNorm), offsetof(S, DumpGainNorm), offsetof(S, StaticRefLevel)};
  // Strictly rising offsets fix the order of the fields: swapping two of them in the record fails
  // at the index printed.
  for (std::size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  EXPECT_EQ(offsetof(S, ModificationTime), 8u);
  // With an eight-byte time at 8 to 15, the eight flags from Stop to RFAttenSet take one byte
  // each, 16 to 23, and RFAtten follows at 24 without padding.
  EXPECT_EQ(offsetof(S, RFAtten), 24u);
}

// The enable switch runs on a client thread while the tuning thread reloads
// (run under the thread sanitizer).
TEST_F(ConfigFileTest, EnableSwitchAndReloadOnTwoThreads) {
  Write("PREAMP 1\nFREQBANDTABLE\n1 2 0 0 0 0 0 0\n");
  std::thread client([this] {
    // Even steps enable and odd ones disable, so the loop ends disabled at 199 and the call after
    // it is needed.
    for (int i = 0; i < 200; ++i) file.SetEnabled(i % 2 == 0);
    file.SetEnabled(true);
  });
  for (int i = 0; i < 200; ++i) {
    // The result depends on the timing of the other thread and is not checked.
    file.Reload();
    Settings();
  }
  client.join();
  // The reloads above may all have run before the last enabling, so one more is needed for a
  // certain result.
  file.Reload();
  EXPECT_TRUE(Settings().PreampSelectSet);
}

// GetSettings on one thread while another switches the file off and reads
// it again: each copy is one record whole, its keywords all set with the
// loaded flag or all cleared without it, never half of each (run under the
// thread sanitizer).
TEST_F(ConfigFileTest, SettingsReadOnAnotherThreadAreEachOneWholeRecord) {
  Write("PREAMP 1\nRFATTEN 5\nIFVGA 3\nREFLEVELCONFIG 2\nAPPLYGAINNORM 1\n");
  // Loading once before the writer starts gives the reader a loaded record to find from the
  // beginning.
  ASSERT_TRUE(file.Reload());
  std::atomic<bool> done{false};
  std::thread writer([this, &done] {
    for (int i = 0; i < 300; ++i) {
      file.SetEnabled(false);
      file.SetEnabled(true);
      // Switching off made the unchanged file count as new, so each round really reads it again.
      file.Reload();
    }
    done.store(true);
  });
  int mixed = 0;
  bool sawLoaded = false;
  while (!done.load()) {
    const HwConfigSettings s = Settings();
    const bool loaded = s.Loaded;
    // Guards against a run that passes only because the reader saw nothing but cleared records.
    sawLoaded |= loaded;
    // The five flags belong to the five lines of the file, so each must agree with the loaded flag
    // of the same copy. A single difference means that the copy was taken halfway through a
    // change.
    if (s.PreampSelectSet != loaded || s.RFAttenSet != loaded || s.IFVGASet != loaded ||
        s.RefLevelConfigSet != loaded || s.ApplyGainNormSet != loaded) {
      ++mixed;
    }
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_TRUE(sawLoaded);
  const HwConfigSettings last = Settings();
  // The writer's last step is a Reload, so after the join the record must be complete.
  EXPECT_TRUE(last.Loaded && last.PreampSelectSet && last.ApplyGainNormSet);
  EXPECT_EQ(last.RFAtten, 5.0);
  EXPECT_EQ(last.RefLevelConfig, 2);
}

}  // namespace
}  // namespace VYX_API::test
