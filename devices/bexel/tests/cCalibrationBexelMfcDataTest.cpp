// The MFC module's factory data in the engine over the recording stand-ins
// (the device manager's in-memory flash and a module of a chosen kind and
// board revision), on fixture folders the tests write: the store's folder
// and serial checks, its band sets, the archive, the module's flash touched
// only for a complete archive, its log file; the conversion's band counts,
// rows, titles and commits and the band files it refuses; and the LO1 VGA
// DAC slots reaching the container's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "api/hardware/MfcBoardRevision.h"
#include "api/tests/support/FileText.h"
#include "api/tests/support/ZoneScope.h"
#include "devices/bexel/calconst/MFCGainTable.h"
#include "devices/bexel/tests/CalibrationBexelBench.h"
#include "devices/bexel/tests/MfcCsoFixture.h"
#include "hostutil/zipFile.h"
#include "meascore/tests/EngineeringFolder.h"

namespace VYXBexel_API::test {
namespace {

namespace fs = std::filesystem;

using VYX_API::MfcBoardRevision;

// 2024-06-05 15:00:00 UTC.
constexpr std::int64_t kMfcClockSeconds = 1717599600;
// The text of that time in UTC, with the day padded by a blank. Log lines put it before a colon.
constexpr const char* kMfcClockText = "Wed Jun  5 15:00:00 2024";

std::string MfcFileText(const fs::path& path) { return VYX_API::test::FileText(path); }

std::vector<std::string> MfcLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends and adds no empty line after a final one, so the last element is
  // the last line of text.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The entry names of an archive, sorted.
std::vector<std::string> MfcArchiveEntries(const fs::path& archive, const fs::path& scratch) {
  // Files left from an earlier extraction would be listed as entries of this archive.
  fs::remove_all(scratch);
  std::vector<std::string> names;
  // An archive that yields no files gives an empty list, which then fails the caller's comparison.
  if (VYX_API::ZipFile(archive.string(), false).ExtractAll(scratch.string()) <= 0) return names;
  for (const auto& e : fs::directory_iterator(scratch)) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// A fixture with an MFC module in place and an empty data folder. The tests fill the folder,
// choose the module and then call the engine's store or conversion.
class MfcData : public CalibrationBexelBench {
 protected:
  void SetUp() override {
    CalibrationBexelBench::SetUp();
    folder = root / "testcso";
    fs::create_directories(folder);
    // File system 1 is the module's own flash, where the archive goes. File system 0 receives the
    // converted files.
    manager.mounted[1] = true;
    rf.mfcPresent = true;
    UseModule(false, VYX_API::Mfc32BoardRevision_RevC);
    Build();
    // The clock is set on the engine itself and so has to follow Build. It stands still, which
    // lets the log's time stamps be compared as text.
    engine->SetDumpClock([] { return kMfcClockSeconds; });
  }
  void TearDown() override {
    CalibrationBexelBench::TearDown();
    std::error_code ec;
    // The conversion unpacks into this folder under root. The error code keeps a failed removal
    // from throwing out of the teardown.
    fs::remove_all(root / "_cso-mfc-data", ec);
  }
  // May be called after the engine is built, as several tests do: the engine asks for the module
  // when a call needs it.
  void UseModule(bool is18GHz, MfcBoardRevision revision) {
    rf.mfc18GHzModule = is18GHz;
    rf.mfcBoardRevision = revision;
  }
  // The store requires the separator at the end and returns 302 without it. The conversion calls
  // in these tests are given the plain folder name.
  std::string Folder() const { return folder.string() + "/"; }
  void WriteConfig(const std::string& text) { WriteMfcCsoConfig(folder, text); }
  // Rewrites one band file. The limits are in MHz and the last argument is the number of data
  // lines, which lets a test write a file that is too short.
  void WriteBand(char letter, int band, int first, int last, int lines) {
    WriteMfcCsoBand(folder, letter, band, {first, last}, lines);
  }
  void WriteFolder(const std::vector<MfcCsoBand>& bands, int first = 1) { WriteMfcCsoFolder(folder, bands, first); }
  std::vector<std::string> FlashNames(int fileSystem) const { return manager.FlashFileNames(fileSystem); }

  MeasCoreTest::EngineeringFolder engineering{"mfc-"};  // before the fixture's root is taken
  fs::path folder;
};

TEST_F(MfcData, TheStoreChecksItsFolderAndSerialAndTouchesTheModuleOnlyForACompleteArchive) {
  struct Case {
    const char* what;
    // Runs after a complete folder has been written and the module reset, so a case states only
    // what it changes. It may be empty, and so may check.
    std::function<void()> arrange;
    std::function<ReturnStatus()> call;
    ReturnStatus status;
    std::function<void()> check;
  };
  // What the module's flash holds before each call. Finding it unchanged shows that the flash was
  // neither formatted nor written.
  const std::vector<std::string> kept = {"kept.bin"};
  const std::vector<Case> cases = {
      {"a folder without its separator", [&] { std::ofstream(folder / "log.txt") << "old run\n"; },
       [&] { return engine->CalGP_MFC_StoreCSOData(folder.string().c_str()); }, 302,
       [&] { EXPECT_EQ(MfcFileText(folder / "log.txt"), "old run\n") << "no log file touched"; }},
      {"no folder", nullptr, [&] { return engine->CalGP_MFC_StoreCSOData(nullptr); }, 302, nullptr},
      {"the serial of a line with blanks around it", nullptr,
       [&] { return engine->CalGP_MFC_StoreCSOData(Folder().c_str()); }, 0,
       [&] {
         // The configuration has ab-17 with blanks after it. They are trimmed and the letters
         // raised before the serial names the archive.
         EXPECT_TRUE(fs::exists(folder / "AB-17.zip"));
         EXPECT_EQ(manager.mfcSerialNumber, "AB-17");
         // kept.bin is gone, which shows that the module was formatted before the archive was
         // copied.
         EXPECT_EQ(FlashNames(1), std::vector<std::string>{"jx_mfc-cw-adjust.zip"}) << "formatted, then stored";
       }},
      {"blanks around the equals sign", [&] { WriteConfig("MFC serial number = ab-17\n"); },
       [&] { return engine->CalGP_MFC_StoreCSOData(Folder().c_str()); }, 302,
       [&] {
         // The key must stand directly before the equals sign, so this line is not recognised and
         // the log says that the serial is missing.
         EXPECT_EQ(MfcFileText(folder / "log.txt"),
                   std::string(kMfcClockText) + ": ERROR - Missing MFC serial number\n");
         EXPECT_EQ(FlashNames(1), kept);
         EXPECT_EQ(manager.mfcSerialNumber, "");
       }},
      {"a serial that would name a file outside the folder", [&] { WriteConfig("mfc serial number=../x\n"); },
       [&] { return engine->CalGP_MFC_StoreCSOData(Folder().c_str()); }, 302,
       [&] {
         // Raised to capitals, ../x would have put X.zip into root, one level above the folder. It
         // is refused before an archive is written.
         EXPECT_FALSE(fs::exists(root / "X.zip"));
         EXPECT_EQ(FlashNames(1), kept);
       }},
      {"a missing band file", [&] { fs::remove(folder / "Config_D_Band_7.csv"); },
       [&] { return engine->CalGP_MFC_StoreCSOData(Folder().c_str()); }, 4201,
       [&] {
         EXPECT_EQ(FlashNames(1), kept) << "the module's flash untouched";
         // The archive is completed before the module is touched, so a missing file means that its
         // flash is not even mounted.
         EXPECT_EQ(manager.CallCount("MountFlash"), 0u);
         EXPECT_NE(MfcFileText(folder / "log.txt").find(": ERROR Unable to add: " + Folder() + "Config_D_Band_7.csv\n"),
                   std::string::npos);
         // The serial is passed on only when the store succeeds.
         EXPECT_EQ(manager.mfcSerialNumber, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Each case starts from a complete set for the 32 GHz module chosen in SetUp, so the arranged
    // change is the sole cause of a failure.
    WriteFolder(kMfcCso32GHzBands);
    // Also empties the flash, which holds an archive after the case that succeeds.
    manager.MountFlash(1, true);
    manager.PutFlashFile(1, "kept.bin", {1, 2, 3});
    manager.mfcSerialNumber.clear();
    // Cleared after the mount above, which would otherwise be counted as one made by the store.
    manager.calls.clear();
    if (c.arrange) c.arrange();
    EXPECT_EQ(c.call(), c.status);
    if (c.check) c.check();
  }
}

TEST_F(MfcData, TheStoreLogsEveryStepWithItsTime) {
  // The expected times are written in UTC, so the zone is fixed for the comparison.
  VYX_API::test::ZoneScope utc("UTC0");
  UseModule(true, VYX_API::Mfc18BoardRevision_RevA);
  WriteFolder(kMfcCso18GHzBands);
  // The whole file is compared below, so this line must be gone: a store begins its log anew.
  std::ofstream(folder / "log.txt") << "an earlier run\n";
  ASSERT_EQ(engine->CalGP_MFC_StoreCSOData(Folder().c_str()), 0);
  // The order is part of the check: the serial in capitals, then config.txt, then the band files
  // by letter and number, 25 of them for five configurations of five bands.
  std::vector<std::string> want = {"Processing MFC module: AB-17", "Adding " + Folder() + "config.txt"};
  for (char letter : std::string("ABCDE"))
    for (int band = 1; band <= 5; ++band)
      want.push_back("Adding " + Folder() + "Config_" + letter + "_Band_" + std::to_string(band) + ".csv");
  // Formatting comes after the last file has been added, because from then on the old contents of
  // the module are lost.
  for (const char* line : {"Formatting MFC flash file system", "Copying data to MFC flash file system", "Complete"})
    want.push_back(line);
  std::string text;
  for (const std::string& line : want) text += std::string(kMfcClockText) + ": " + line + "\n";
  EXPECT_EQ(MfcFileText(folder / "log.txt"), text);
}

TEST_F(MfcData, TheBandSetsOfTheModulesAreStoredAndConverted) {
  struct Case {
    const char* what;
    bool is18GHz;
    MfcBoardRevision revision;
    const std::vector<MfcCsoBand>* bands;
    // The number in the name of the first band file. The set of revision 0 starts at 5, so its six
    // files per configuration are numbered 5 to 10.
    int firstBand;
    ReturnStatus convert;
  };
  const std::vector<Case> cases = {
      {"18 GHz, revision 10", true, VYX_API::Mfc18BoardRevision_RevA, &kMfcCso18GHzBands, 1, 0},
      {"32 GHz, revision 2", false, VYX_API::Mfc32BoardRevision_RevC, &kMfcCso32GHzBands, 1, 0},
      // Kept as the first boards have it: stored, but no band plan to convert with.
      {"32 GHz, revision 0", false, VYX_API::Mfc32BoardRevision_RevA, &kMfcCso32GHzBands, 5, 4202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    // The unpack folder is cleared as well, so a case cannot convert files left by the one before.
    fs::remove_all(root / "_cso-mfc-data");
    fs::create_directories(folder);
    UseModule(c.is18GHz, c.revision);
    // Revision 0 takes six bands. The others take as many as their table holds.
    const int bandCount = c.revision == VYX_API::Mfc32BoardRevision_RevA ? 6 : static_cast<int>(c.bands->size());
    std::vector<MfcCsoBand> written = *c.bands;
    // For revision 0 this cuts the list to six. The fill value would matter only for a list
    // shorter than the count.
    written.resize(static_cast<std::size_t>(bandCount), {7501, 10000});
    WriteFolder(written, c.firstBand);
    ASSERT_EQ(engine->CalGP_MFC_StoreCSOData(Folder().c_str()), 0);

    std::vector<std::string> entries = {"config.txt"};
    for (char letter : std::string("ABCDE"))
      for (int band = c.firstBand; band < c.firstBand + bandCount; ++band)
        entries.push_back("Config_" + std::string(1, letter) + "_Band_" + std::to_string(band) + ".csv");
    // Sorted to match MfcArchiveEntries. Plain string order puts Band_10 before Band_5, and the
    // capital C of the band files before config.txt.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(MfcArchiveEntries(folder / "AB-17.zip", root / "scratch"), entries);

    if (c.revision == VYX_API::Mfc32BoardRevision_RevA) {
      // The module has no archive to give: the engineering folder's serves.
      fs::copy_file(folder / "AB-17.zip", root / "cso-mfc-data.zip", fs::copy_options::overwrite_existing);
      // The conversion of a single configuration fails as well, though the count of 6 matches the
      // files, because this revision has no band plan.
      EXPECT_EQ(engine->AssembleCSOVNAData(folder.string().c_str(), "A", 6, 10, false), 4202);
    }
    // Cleared together with the log, so that the checks below see the conversion alone and not the
    // store before it.
    manager.flashAdds.clear();
    VYX_API::GLOGGER().resetLog();
    EXPECT_EQ(engine->CalGP_MFC_CSOConvertCalData(), c.convert);
    // The number extracted includes config.txt: five bands in five configurations make 26 files.
    EXPECT_NE(Log().find(std::to_string(entries.size()) + " files extracted to " + (root / "_cso-mfc-data").string()),
              std::string::npos);
    if (c.convert != 0) {
      // Without a band plan not even the first configuration may reach the flash. The checks on
      // its output are then skipped.
      EXPECT_TRUE(manager.flashAdds.empty());
      continue;
    }
    // Five configurations, committed with the last.
    std::vector<std::pair<std::string, bool>> adds;
    for (const auto& a : manager.flashAdds) {
      // The converted files go to file system 0, not back to the module's own.
      EXPECT_EQ(a.fileSystem, 0);
      adds.emplace_back(a.name, a.commit);
    }
    // The commit flag is set with the last file alone, so the names and flags are compared in
    // order as pairs.
    EXPECT_EQ(adds, (std::vector<std::pair<std::string, bool>>{{"jx_MFCGainConfig_A.csv", false},
                                                                {"jx_MFCGainConfig_B.csv", false},
                                                                {"jx_MFCGainConfig_C.csv", false},
                                                                {"jx_MFCGainConfig_D.csv", false},
                                                                {"jx_MFCGainConfig_E.csv", true}}));
    // Every band's rows: its start, then every 10 MHz from 9 MHz above it.
    const std::vector<std::string> lines = MfcLines(MfcFileText(root / "_cso-mfc-data" / "jx_MFCGainConfig_E.csv"));
    std::vector<double> rows;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] != '#' && line.find("FREQ") == std::string::npos) rows.push_back(std::stod(line));
    std::vector<double> want;
    for (const MfcCsoBand& b : *c.bands) {
      want.push_back(b.first / 1000.0);
      // A band starts 1 MHz above a round value, so the first step is 9 MHz. For 7501 to 10000
      // this gives 7501, then 7510, 7520 and so on up to 10000, or 251 rows.
      for (int mhz = b.first + 9; mhz <= b.last; mhz += 10) want.push_back(mhz / 1000.0);
    }
    // The lengths must agree before the loop indexes both vectors.
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_NEAR(rows[i], want[i], 1e-9) << "row " << i;
    if (!c.is18GHz) {
      // Band 1 of the 32 GHz module: 7.501 to 10.000 GHz.
      EXPECT_NEAR(rows[250], 10.0, 1e-9);
      EXPECT_NEAR(rows[251], 10.001, 1e-9);
    }
  }
}

TEST_F(MfcData, TheConvertedFilesHoldTheCommentsTitleAndInterpolatedColumns) {
  UseModule(true, VYX_API::Mfc18BoardRevision_RevB);
  WriteFolder(kMfcCso18GHzBands);
  // Converts the folder directly, without an archive. The output files are written beside the
  // input.
  ASSERT_EQ(engine->CalGP_MFC_LoadConfig(folder.string().c_str(), 5), 0);
  const std::vector<std::string> a = MfcLines(MfcFileText(folder / "jx_MFCGainConfig_A.csv"));
  // Two comment lines from config.txt and one from each band file come before the title. Band 1
  // rises by 0.1 dB from 7.501 to 9.000 GHz, so 9 MHz of its 1499 add 0.0006 dB and -0.500 becomes
  // -0.499. Further columns fall by 1 dB per step of attenuation.
  const std::vector<std::string> golden = {
      "#   mfc serial number=ab-17  ",
      "# Station 7",
      "# FilterBand: 1  # Config A band 1",
      "# FilterBand: 2  # Config A band 2",
      "# FilterBand: 3  # Config A band 3",
      "# FilterBand: 4  # Config A band 4",
      "# FilterBand: 5  # Config A band 5",
      "FREQ(GHz),BASELINE, ATTEN_0, ATTEN_1, ATTEN_2, ATTEN_3, ATTEN_4, ATTEN_5, ATTEN_6, ATTEN_7, ATTEN_8, ATTEN_9",
      "   7.501, 0,  -0.500,  -1.500,  -2.500,  -3.500,  -4.500,  -5.500,  -6.500,  -7.500,  -8.500,  -9.500",
      "   7.510, 0,  -0.499,  -1.499,  -2.499,  -3.499,  -4.499,  -5.499,  -6.499,  -7.499,  -8.499,  -9.499",
  };
  // Asserted first because the comparison takes this many lines from the start of the file.
  ASSERT_GE(a.size(), golden.size());
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(golden.size())), golden);
  // The end of band 1 and the start of band 2 (1.0 dB lower).
  const std::vector<std::string> boundary = {
      "   9.000, 0,  -0.400,  -1.400,  -2.400,  -3.400,  -4.400,  -5.400,  -6.400,  -7.400,  -8.400,  -9.400",
      "   9.001, 0,  -1.000,  -2.000,  -3.000,  -4.000,  -5.000,  -6.000,  -7.000,  -8.000,  -9.000, -10.000",
  };
  const auto at = std::find(a.begin(), a.end(), boundary[0]);
  ASSERT_NE(at, a.end());
  // The row after 9.000 has to be 9.001 with band 2's own value. Interpolating across the boundary
  // would give something in between.
  EXPECT_EQ(*(at + 1), boundary[1]);
  EXPECT_EQ(a.back(),
            "  18.000, 0,  -2.400,  -3.400,  -4.400,  -5.400,  -6.400,  -7.400,  -8.400,  -9.400, -10.400, -11.400");
  // Configuration A has 10 attenuation columns and E has 32, so its title is built in a loop.
  const std::vector<std::string> e = MfcLines(MfcFileText(folder / "jx_MFCGainConfig_E.csv"));
  std::string title = "FREQ(GHz),BASELINE";
  for (int j = 0; j < 32; ++j) title += ", ATTEN_" + std::to_string(j);
  // Index 7 follows the two lines of config.txt and the five band comments.
  EXPECT_EQ(e.at(7), title);
}

TEST_F(MfcData, TheConversionStopsAtTheFirstConfigurationThatFails) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    int bands;
    ReturnStatus status;
    // The files handed to the flash before the failure, in order. They show how far the conversion
    // got.
    std::vector<std::string> added;
  };
  // The configurations are converted from A to E. A short file in C leaves A and B added, while a
  // file missing from A leaves nothing. A band count that does not match the module, 5 or 20
  // instead of 8, fails before anything is added.
  const std::vector<Case> cases = {
      {"a band file of ten data lines", [&] { WriteBand('C', 2, 10001, 13000, 10); }, 8, 4202,
       {"jx_MFCGainConfig_A.csv", "jx_MFCGainConfig_B.csv"}},
      {"a band file that is missing", [&] { fs::remove(folder / "Config_A_Band_8.csv"); }, 8, 4202, {}},
      {"the wrong number of bands", nullptr, 5, 4202, {}},
      {"twenty bands", nullptr, 20, 4202, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFolder(kMfcCso32GHzBands);
    if (c.spoil) c.spoil();
    // The additions gather in the manager, so those of the case before are dropped.
    manager.flashAdds.clear();
    EXPECT_EQ(engine->CalGP_MFC_LoadConfig(folder.string().c_str(), c.bands), c.status);
    std::vector<std::string> added;
    for (const auto& a : manager.flashAdds) added.push_back(a.name);
    EXPECT_EQ(added, c.added);
  }
  // A configuration is a letter from A to E, never a part of a path.
  EXPECT_EQ(engine->AssembleCSOVNAData(folder.string().c_str(), "../A", 8, 10, false), 302);
  // A wrong letter or a null folder is a bad argument and gives 302. Band data that cannot be
  // converted gives 4202.
  EXPECT_EQ(engine->AssembleCSOVNAData(folder.string().c_str(), "F", 8, 10, false), 302);
  EXPECT_EQ(engine->AssembleCSOVNAData(nullptr, "A", 8, 10, false), 302);
}

TEST_F(MfcData, TheConversionReportsAnArchiveItCannotFindOrUnpack) {
  // Nothing in the module's flash.
  EXPECT_EQ(engine->CalGP_MFC_CSOConvertCalData(), 3406);
  // An archive that holds nothing usable.
  manager.PutFlashFile(1, "jx_mfc-cw-adjust.zip", {'n', 'o', 'p', 'e'});
  // An archive that is present but cannot be unpacked has a code of its own, apart from the 3406
  // for one that is not there.
  EXPECT_EQ(engine->CalGP_MFC_CSOConvertCalData(), 4202);
  EXPECT_TRUE(manager.flashAdds.empty());
  // A complete archive with an entry that would leave the unpack folder.
  UseModule(true, VYX_API::Mfc18BoardRevision_RevA);
  WriteFolder(kMfcCso18GHzBands);
  // The archive comes from a real store, so apart from the entry added next it is one the
  // conversion would accept.
  ASSERT_EQ(engine->CalGP_MFC_StoreCSOData(Folder().c_str()), 0);
  // Adds config.txt a second time under a name that leads out of the unpack folder. That folder
  // lies directly in root, so the file would land at root/escaped.csv.
  ASSERT_TRUE(VYX_API::ZipFile((folder / "AB-17.zip").string(), false).Add((folder / "config.txt").string(),
                                                                           "../escaped.csv"));
  std::ifstream archive(folder / "AB-17.zip", std::ios::binary);
  // Replaces the archive that the store put into the module with the altered one.
  manager.PutFlashFile(1, "jx_mfc-cw-adjust.zip", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(archive), {}));
  manager.flashAdds.clear();
  // One such entry makes the conversion refuse the whole archive. The good entries are not
  // converted either.
  EXPECT_EQ(engine->CalGP_MFC_CSOConvertCalData(), 4202);
  EXPECT_FALSE(fs::exists(root / "escaped.csv"));
  EXPECT_TRUE(manager.flashAdds.empty());
}

TEST_F(MfcData, TheVgaDacSlotsReachTheContainersTable) {
  // Taken from the engine's constants, so the entries can be read back without going through the
  // slots under test.
  DSPL::iLo1MFCVgaDacSetting& table = *engine->GetConstants().GetLo1MFCVgaDacSetting();
  ASSERT_EQ(engine->CalLO1MFCVgaDac_SetPointCount(3), 0);
  // With a count of 3 the valid indexes are 0 to 2, so this is the last entry and index 3 is the
  // first one refused.
  ASSERT_EQ(engine->CalLO1MFCVgaDac_SetCalibData(2, 12500.0, 1234), 0);
  EXPECT_EQ(engine->CalLO1MFCVgaDac_SetCalibData(3, 13000.0, 1), 302) << "the table's answer beyond its count";
  // 0x10000 is 65536, one more than 16 bits can hold. Cut to 16 bits it would become 0.
  EXPECT_EQ(engine->CalLO1MFCVgaDac_SetCalibData(1, 13000.0, 0x10000), 302) << "no code beyond 16 bits";
  EXPECT_EQ(engine->CalLO1MFCVgaDac_SetCalibData(1, std::nan(""), 5), 302) << "no frequency that is no number";
  manager.calls.clear();
  EXPECT_EQ(engine->CalLO1MFCVgaDac_WriteToDevice(), 0);
  EXPECT_GT(manager.CallCount("AddFlashFile"), 0u);
  // The refused calls must not have lengthened the table.
  ASSERT_EQ(table.GetCount(), 3);
  double mhz = 0.0;
  std::uint16_t code = 0;
  ASSERT_EQ(table.GetEntry(2, &mhz, &code), 0);
  EXPECT_EQ(mhz, 12500.0);
  EXPECT_EQ(code, 1234);
  // Entry 1 was the target of two refused calls. Had the one without a valid frequency been
  // stored, its code 5 would be seen here.
  ASSERT_EQ(table.GetEntry(1, &mhz, &code), 0);
  EXPECT_EQ(code, 0) << "the refused code was not stored";

  EXPECT_EQ(engine->CalLO1MFCVgaDac_ReadPowerDetector(nullptr), 302);
  // The direct path to the DAC has the same 16-bit limit as the table.
  EXPECT_EQ(engine->CalLO1MFCVgaDac_SetDacCode(0x10000), 302);
  // Emptied so that the first journal entry is the one made by the next call.
  rf.ClearJournal();
  EXPECT_EQ(engine->CalLO1MFCVgaDac_SetDacCode(700), 0);
  EXPECT_EQ(rf.Journal().front(), "SetMFCLOControlDAC 700") << "the code goes to the module's LO control DAC";
}

}  // namespace
}  // namespace VYXBexel_API::test
