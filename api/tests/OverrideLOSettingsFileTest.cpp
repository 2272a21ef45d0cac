// The LO override file: columns, rounding, operators, look-ups, their log
// lines and the re-read rules of Load.

#include "api/hardware/overrides/OverrideLOSettingsFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/tests/USBTestBench.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using File = OverrideLOSettingsFile;

// Each test starts with no override file, overrides enabled and a log that takes info and error
// lines. The parsing tests feed single lines to ProcessConfigFileCmd and then query the object,
// while the re-read test goes through Write and Load. Both ways fill the same list, and its
// zero-based index is what FindLine returns and MatchLine, FindField and GetFieldOverride take.
class OverrideLOSettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = vyx::os::engineeringFilePath(File::kDefaultPath);
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
    // A file left at the default path would make the first Load of the re-read test succeed where
    // it expects no file.
    std::filesystem::remove(m_path);
    file.SetEnabled(true);
    StartLog(LOG_INFO_ALL | LOG_ERROR);
  }
  void TearDown() override {
    std::filesystem::remove(m_path);
    GLOGGER().setDefaultLogMask();
  }

  // Replaces the file and sets its time stamp to a chosen whole second, so a test can change the
  // text and the stamp independently and without waiting for the clock.
  void Write(const std::string& text, long seconds) {
    // The temporary stream closes at the end of this statement. The data must be on the file
    // before utimensat, since a later flush would move the stamp again.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), times, 0), 0);
  }

  File file;
  std::string m_path;
};

TEST_F(OverrideLOSettingsFileTest, ColumnsRoundingAndModes) {
  file.ProcessConfigFileCmd("sa = 3500 5354.6 Frac1 2.5");
  // Modes are matched whatever their case. The value column is truncated after adding 0.5, so -7
  // gives -6.5 and then -6, while 2.5 in the line above gives 3.
  file.ProcessConfigFileCmd("Tg > 1000.25 4155.4 Mod2 -7");
  // A CF line gives its columns another meaning: lower bound, upper bound, the word Step and the
  // step size, all in MHz and stored in Hz.
  file.ProcessConfigFileCmd("cf < 100 200 Step 2.5");
  ASSERT_EQ(file.LineCount(), 3);
  const LoOverrideLine& sa = file.Lines()[0];
  EXPECT_EQ(sa.mode, File::kModeSA);
  EXPECT_EQ(sa.op, File::kOpEqual);
  EXPECT_EQ(sa.device, 5355) << "5354.6 is part 5355";
  EXPECT_DOUBLE_EQ(sa.frequencyMHz, 3500.0);
  EXPECT_STREQ(sa.name, "Frac1");
  EXPECT_EQ(sa.value, 3);
  const LoOverrideLine& tg = file.Lines()[1];
  EXPECT_EQ(tg.mode, File::kModeTG);
  EXPECT_EQ(tg.op, File::kOpGreater);
  EXPECT_EQ(tg.device, 4155);
  EXPECT_EQ(tg.value, -6) << "the integer part of value + 0.5";
  const LoOverrideLine& cf = file.Lines()[2];
  EXPECT_EQ(cf.mode, File::kModeCF);
  EXPECT_EQ(cf.op, File::kOpLess);
  EXPECT_DOUBLE_EQ(cf.cfLowerHz, 100e6);
  EXPECT_DOUBLE_EQ(cf.cfUpperHz, 200e6);
  EXPECT_DOUBLE_EQ(cf.cfStepHz, 2.5e6);
  EXPECT_EQ(file.FindLine(File::kModeCF, "Step", 0, 0.0), -1) << "no look-up matches CF lines";

  EXPECT_TRUE(LogHas("Loading LO override line 1 for SA, device 5355, = 3500.000000 MHz, Frac1 = 3"));
  // The log prints the value as an unsigned 32-bit number, so the stored -6 appears as 4294967296
  // - 6 = 4294967290.
  EXPECT_TRUE(LogHas("Loading LO override line 2 for TG, device 4155, > 1000.250000 MHz, Mod2 = 4294967290"));
  EXPECT_TRUE(LogHas("Loading CF override line 3  100.000000 MHz < CF <= 200.000000 MHz --> Step by 2.5 MHz"));
}

TEST_F(OverrideLOSettingsFileTest, MalformedLinesAreLoggedAndSkipped) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The count in the first two messages is of columns converted, not of words present. With x
  // where a frequency belongs, conversion stops after the mode and the operator, hence 2 found
  // although the line has six words.
  const Case cases[] = {
      {"SA = 3500 5355 Frac1",
       "OverrideLOSettingsFile::ProcessConfigFileCmd() 6 columns expected, 5 found.  Line: 'SA = 3500 5355 Frac1'"},
      {"SA = x 5355 Frac1 3",
       "OverrideLOSettingsFile::ProcessConfigFileCmd() 6 columns expected, 2 found.  Line: 'SA = x 5355 Frac1 3'"},
      {"XY = 3500 5355 Frac1 3",
       "OverrideLOSettingsFile::ProcessConfigFileCmd unexpected mode 'XY', expected SA, TG, or CF, Line: "
       "'XY = 3500 5355 Frac1 3'"},
      {"SA ! 3500 5355 Frac1 3",
       "OverrideLOSettingsFile::ProcessConfigFileCmd unexpected relational operator: '!', Line: "
       "'SA ! 3500 5355 Frac1 3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    file.ProcessConfigFileCmd(c.line);
    // The object is shared by the cases, so a count of 0 after each shows that none of the
    // rejected lines left an entry behind.
    EXPECT_EQ(file.LineCount(), 0);
    EXPECT_TRUE(LogHas(c.message));
  }
  // A bad mode still has its operator checked.
  StartLog(LOG_ERROR);
  file.ProcessConfigFileCmd("XY ! 1 2 N 3");
  EXPECT_TRUE(LogHas("unexpected mode 'XY'"));
  EXPECT_TRUE(LogHas("unexpected relational operator: '!'"));
  EXPECT_EQ(file.LineCount(), 0);
}

TEST_F(OverrideLOSettingsFileTest, ConditionsAndTheLaterLineWins) {
  file.ProcessConfigFileCmd("SA = 3500.0005 5355 LockWait 100");
  file.ProcessConfigFileCmd("SA > 3000 5355 LockWait 200");
  file.ProcessConfigFileCmd("SA < 3000 5355 LockWait 300");
  file.ProcessConfigFileCmd("TG = 5000 5355 LockWait 400");
  struct Case {
    int mode;
    double freqMHz;
    int line;  // -1: none
  };
  const Case cases[] = {
      {File::kModeSA, 3500.0, 1},     // '=' holds, but the '>' line after it holds as well
      {File::kModeSA, 2999.0, 2},
      {File::kModeSA, 3000.0, -1},    // neither '<' nor '>' at the bound itself
      {File::kModeSA, 5000.0, 1},     // the TG line at 5000 is not for SA
      {File::kModeTG, 5000.0, 3},
      {File::kModeTG, 5000.002, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.freqMHz);
    // The query is in lower case while the file lines say LockWait: names are compared without
    // regard to case.
    EXPECT_EQ(file.FindLine(c.mode, "lockwait", 5355, c.freqMHz), c.line);
  }
  EXPECT_EQ(file.FindLine(File::kModeSA, "LockWait", 4155, 3500.0), -1) << "another device";
  EXPECT_TRUE(file.MatchLine(File::kModeSA, 0, 5355, 3500.0)) << "3500.0005 is within 0.001 MHz of 3500";
  // The distance is 0.0015 MHz, just outside the tolerance.
  EXPECT_FALSE(file.MatchLine(File::kModeSA, 0, 5355, 3500.002));
  EXPECT_FALSE(file.MatchLine(File::kModeSA, 3, 5355, 5000.0)) << "a TG line is not found by an SA query";
  EXPECT_TRUE(file.MatchLine(File::kModeTG, 3, 5355, 5000.0));
  EXPECT_FALSE(file.MatchLine(File::kModeSA, 4, 5355, 3500.0)) << "no such line";
  // A failed FindLine gives -1, and passing that on is answered with false.
  EXPECT_FALSE(file.MatchLine(File::kModeSA, -1, 5355, 3500.0));

  std::uint16_t value = 0;
  ASSERT_TRUE(file.GetNamedOverride("LockWait", File::kModeSA, 5355, 3500.0, &value));
  EXPECT_EQ(value, 200);
  EXPECT_TRUE(LogHas("Applying LO override LockWait: mode SA, device 5355, freq 3500.000000 MHz, value: 200"));
  // 3000 lies on the bound of both the '<' and the '>' line, so neither applies.
  EXPECT_FALSE(file.GetNamedOverride("LockWait", File::kModeSA, 5355, 3000.0, &value));
}

TEST_F(OverrideLOSettingsFileTest, FieldOverridesNameRegisteredFields) {
  // The arguments after the name are register, bit, length and an identifier. FindField answers
  // with the position in order of registration, GetFieldOverride with the identifier: CPCurrent of
  // 5355 is at position 2 but comes back as 16.
  file.AddField(5355, "Frac1", 1, 4, 24, 3);
  file.AddField(4155, "Frac1", 1, 4, 24, 7);
  file.AddField(5355, "CPCurrent", 4, 10, 4, 16);
  file.ProcessConfigFileCmd("SA > 100 5355 cpcurrent 13");
  file.ProcessConfigFileCmd("SA > 100 5355 NoSuchField 1");
  // 65536 does not fit in 16 bits. Field overrides are handed out as 32-bit values, so it must
  // arrive whole, unlike GetNamedOverride, whose result is 16 bits wide.
  file.ProcessConfigFileCmd("SA > 100 4155 FRAC1 65536");
  EXPECT_EQ(file.FindField(0, 5355), 2);
  EXPECT_EQ(file.FindField(1, 5355), -1);
  EXPECT_EQ(file.FindField(2, 4155), 1);
  EXPECT_EQ(file.FindField(2, 5355), 0) << "the line's name, looked up among the asked device's fields";
  // CPCurrent is registered for 5355 only, so the same name finds nothing for 4155.
  EXPECT_EQ(file.FindField(0, 4155), -1);
  EXPECT_EQ(file.FindField(3, 5355), -1) << "no such line";

  std::uint8_t field = 0;
  std::uint32_t value = 0;
  ASSERT_TRUE(file.GetFieldOverride(File::kModeSA, 0, 5355, 4620.0, &field, &value));
  EXPECT_EQ(field, 16);
  EXPECT_EQ(value, 13u);
  // The message shows the name as spelled in the override line, not as registered, and counts
  // lines from 0, whereas the loading messages count from 1.
  EXPECT_TRUE(LogHas("Applying LO override: mode SA, line 0, device 5355, lo 4620.000000 MHz, cpcurrent = 13 (0xd) "
                     "(reg=4,bit=10,len=4)"));
  EXPECT_FALSE(file.GetFieldOverride(File::kModeSA, 1, 5355, 4620.0, &field, &value)) << "not a field";
  EXPECT_FALSE(file.GetFieldOverride(File::kModeSA, 0, 5355, 50.0, &field, &value)) << "condition fails";
  EXPECT_FALSE(file.GetFieldOverride(File::kModeTG, 0, 5355, 4620.0, &field, &value)) << "another mode";
  ASSERT_TRUE(file.GetFieldOverride(File::kModeSA, 2, 4155, 4620.0, &field, &value));
  EXPECT_EQ(field, 7);
  EXPECT_EQ(value, 65536u);

  // Clearing drops the registered fields along with the lines, so fields must be registered again
  // before further field look-ups.
  file.ClearEntries();
  EXPECT_EQ(file.LineCount(), 0);
  EXPECT_TRUE(file.Fields().empty());
}

TEST_F(OverrideLOSettingsFileTest, NamedLookupsAndTheirLogLines) {
  file.ProcessConfigFileCmd("SA > 0 5355 RDivByTwo 1");
  file.ProcessConfigFileCmd("SA > 0 5355 RCounter 4");
  // The reference is written in Hz, unlike the frequency column in MHz. The look-up returns Hz and
  // only its log line converts to MHz.
  file.ProcessConfigFileCmd("TG > 0 5355 RefFrequency 100000000");
  file.ProcessConfigFileCmd("SA > 0 2594 PFDOverrideCF 12");
  file.ProcessConfigFileCmd("SA > 5000 2594 PFDOverrideLO1 105");

  std::int32_t div = 0, r = 0;
  // The PFD override combines two separate lines, RDivByTwo and RCounter, and succeeds only when
  // both apply.
  ASSERT_TRUE(file.GetPfdOverride(File::kModeSA, 5355, 4620.0, &div, &r));
  EXPECT_EQ(div, 1);
  EXPECT_EQ(r, 4);
  EXPECT_TRUE(LogHas("LO override PFD: mode SA, device 5355, freq 4620.000000 MHz, refDivider 1, rCounter 4"));
  EXPECT_FALSE(file.GetPfdOverride(File::kModeTG, 5355, 4620.0, &div, &r)) << "both lines are needed";

  double ref = 0.0;
  ASSERT_TRUE(file.GetRefFrequencyOverride(File::kModeTG, 5355, 4620.0, &ref));
  EXPECT_DOUBLE_EQ(ref, 100e6);
  EXPECT_TRUE(LogHas("LO override reference frequency: mode TG, device 5355, freq 4620.000000 MHz, "
                     "RefFreq 100.000000 MHz"));
  EXPECT_FALSE(file.GetRefFrequencyOverride(File::kModeSA, 5355, 4620.0, &ref));

  std::int32_t id = -1;
  // The CF and LO1 look-ups take no mode or device. They use SA and device 2594, as their log
  // lines show, so the lines in the file must carry those two.
  ASSERT_TRUE(file.GetPfdOverrideCF(2400.0, &id));
  EXPECT_EQ(id, 12);
  EXPECT_TRUE(LogHas("LO override PFD for CF: mode SA, device 2594, freq 2400.000000 MHz, PFD Unique ID 12"));
  // 2400 MHz does not exceed the 5000 MHz of the LO1 line; the 6000 MHz query below does.
  EXPECT_FALSE(file.GetPfdOverrideLO1(2400.0, &id));
  ASSERT_TRUE(file.GetPfdOverrideLO1(6000.0, &id));
  EXPECT_EQ(id, 105);
  EXPECT_TRUE(LogHas("LO override PFD for LO1: mode SA, device 2594, freq 6000.000000 MHz, PFD Unique ID 105"));
}

TEST_F(OverrideLOSettingsFileTest, LongNamesAreCut) {
  const std::string longName(120, 'n');
  file.ProcessConfigFileCmd(("SA > 0 5355 " + longName + " 1").c_str());
  ASSERT_EQ(file.LineCount(), 1);
  EXPECT_EQ(std::string(file.Lines()[0].name), longName.substr(0, File::kNameChars));
  // The field is registered with the full 120 characters while the line holds the cut name, so the
  // match must be limited to the same length on both sides.
  file.AddField(5355, longName.c_str(), 0, 0, 1, 0);
  EXPECT_EQ(file.FindField(0, 5355), 0) << "the cut names still meet";
}

TEST_F(OverrideLOSettingsFileTest, LoadReadsAgainOnlyWhenTheFileChanged) {
  EXPECT_FALSE(file.Load()) << "no file";
  EXPECT_FALSE(file.IsLoaded());

  // The same name stands twice to show that file order decides, as it does for lines given
  // directly. The last line ends in CR LF and must still count as an override.
  Write("# overrides\n\nSA > 0 5355 LockWait 10\nSA > 0 5355 LockWait 20\r\n", 1000);
  EXPECT_TRUE(file.Load());
  EXPECT_TRUE(file.IsLoaded());
  ASSERT_EQ(file.LineCount(), 2) << "comments and empty lines are skipped";
  EXPECT_EQ(file.FindLine(File::kModeSA, "LockWait", 5355, 1.0), 1);

  StartLog(LOG_INFO_ALL);
  // Load returns true only when it has read the file. False covers a missing, unchanged,
  // unreadable or disabled file alike, so IsLoaded and the line count tell what is in force.
  EXPECT_FALSE(file.Load()) << "unchanged";
  EXPECT_FALSE(LogHas("Loading LO override line")) << "an unchanged file is not parsed again";
  EXPECT_EQ(file.LineCount(), 2);

  // The text is identical and only the stamp moves, which is enough for a new read.
  Write("# overrides\n\nSA > 0 5355 LockWait 10\nSA > 0 5355 LockWait 20\r\n", 1001);
  EXPECT_TRUE(file.Load()) << "touched";
  EXPECT_EQ(file.LineCount(), 2) << "the lines are rebuilt, not appended";

  // Here the stamp stays and the text is shorter, so the time stamp alone must not decide whether
  // the file is unchanged.
  Write("SA > 0 5355 LockWait 30\n", 1001);
  EXPECT_TRUE(file.Load()) << "edited under the same time stamp";
  ASSERT_EQ(file.LineCount(), 1);
  EXPECT_EQ(file.Lines()[0].value, 30);

  std::filesystem::remove(m_path);
  EXPECT_FALSE(file.Load());
  EXPECT_EQ(file.LineCount(), 0) << "a deleted file leaves no overrides";
  EXPECT_FALSE(file.IsLoaded());

  // Text and stamp equal those of the last successful load. Deletion must therefore forget what
  // was remembered, or this file would pass as unchanged and leave no overrides.
  Write("SA > 0 5355 LockWait 30\n", 1001);
  EXPECT_TRUE(file.Load()) << "the same file again after its deletion";

  // The new stamp and value make Load want to read the file, so the refusal below comes from the
  // permissions.
  Write("SA > 0 5355 LockWait 40\n", 1002);
  ASSERT_EQ(::chmod(m_path.c_str(), 0), 0);
  if (::access(m_path.c_str(), R_OK) != 0) {  // (a privileged user reads it anyway)
    EXPECT_FALSE(file.Load());
    EXPECT_EQ(file.LineCount(), 1) << "an unreadable file keeps the lines in force";
    // Deleting the file clears the lines, but failing to open it keeps them: the value is still
    // 30, not the 40 now in the file.
    EXPECT_EQ(file.Lines()[0].value, 30);
  }
  ASSERT_EQ(::chmod(m_path.c_str(), 0600), 0);

  // The file is readable again, and for an ordinary user its last edit has not been loaded yet, so
  // the false result comes from the switch alone.
  file.SetEnabled(false);
  EXPECT_FALSE(file.Load());
}

}  // namespace
}  // namespace VYX_API::test
