// The flash file-system, product-information and flash-test functions of the
// C interface against the emulated instrument: the mode bracket around every
// file-system call, listings, deletion by pattern, the factory archive and
// its list of missing calibration files, and the product-information record
// in calibration block 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/flash/FlashFileSystem.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/SystemFlashArea.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "hostutil/zipFile.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/ProductInfoRecord.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/tests/ScratchFolder.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using vyx::test::ReadBytes;

// Byte i is seed + 13·i modulo 256, so Bytes(297, 1) starts 1, 14, 27. Two seeds differ at each
// position, which lets a test tell from content alone which file it got back.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13);
  return v;
}

// Names come out in table order, so a comparison with this vector also pins the order of the
// entries.
std::vector<std::string> Listed(FlashFileSystem& f) {
  std::vector<std::string> out;
  for (const FlashFileEntry& e : f.TableOfContents().Entries()) out.push_back(e.name);
  return out;
}

// A connected emulated Bexel whose system file system holds files.
class FlashExports : public ::testing::Test {
 protected:
  // Builds the bench, loads the flash, then connects. The order matters because the manager mounts
  // the file system during the connect and would otherwise find no files. The function returns
  // void because the ASSERT macros need that.
  void Connect(const std::vector<std::string>& names, const char* description = "bexel:B0000001,large=1") {
    bench = std::make_unique<ManagerTestBench>(description);
    std::vector<FlashImageBuilder::File> files;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Size and seed follow from the position in the list: 200, 297, 394, 491 and 588 bytes with
      // seeds 0 to 4. Tests rebuild the expected content from these numbers, so reordering the
      // names in a Connect call changes what they must compare with.
      files.push_back({names[i], Bytes(200 + 97 * i, static_cast<std::uint8_t>(i)), kT0});
    }
    FlashImageBuilder::Directory dir;
    // A generation of this test's own: the host cache outlives the test.
    const std::size_t tag = std::hash<std::string>{}(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Spreads the hash over the generation bytes, byte i taking hash byte i modulo 8; positions 0
    // and 8 therefore carry the same value.
    for (std::size_t i = 0; i < dir.generation.size(); ++i) dir.generation[i] = static_cast<std::uint8_t>(tag >> (i % 8 * 8));
    dir.createdUs = kT0;
    // With no names the flash stays as the emulator made it. The tests of an orlin and of the
    // product information need no files.
    if (!names.empty()) {
      ASSERT_TRUE(bench->Firmware().SystemFlash().Load(kAreaOffset, FlashImageBuilder::FileSystem(kSizeKiB, files, dir)));
    }
    ASSERT_EQ(DEVICE_Connect(0), 0);
    // The manager exists only once a connect was tried, so it is fetched here and must be fetched
    // again by a test that reconnects and goes on using the pointer.
    manager = cDataManager::Current();
    ASSERT_NE(manager, nullptr);
  }
  // Take the mark right before the call under test; Since(mark) then yields just the commands that
  // call sent, without those of the connect or of earlier calls.
  std::size_t Mark() { return bench->Commands().size(); }
  // The history is copied once so that both iterators belong to the same vector.
  std::vector<std::uint16_t> Since(std::size_t mark) {
    const std::vector<std::uint16_t> all = bench->Commands();
    return std::vector<std::uint16_t>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
  }

  // The host cache of serial B0000001 is this process's own: another test's
  // mount of another generation would purge the files this one archives.
  ScopedProgramDataRoot programData{"flash-exports"};
  // Declared after programData and so destroyed before it: the cache root still stands while the
  // bench is taken down.
  std::unique_ptr<ManagerTestBench> bench;
  // Not owned by the fixture; null until Connect has run.
  cDataManager* manager = nullptr;
};

TEST(FlashExportsWithoutManager, EveryFlashFunctionAnswers101) {
  // A manager left over from an earlier test in the process would turn the answers below into
  // something other than the "no manager" case.
  ASSERT_EQ(cDataManager::Current(), nullptr);
  char text[300];
  wchar_t path[300];
  bool exists = false;
  // The calls run while the list is built, in the order written; the loop afterwards only
  // compares. The buffers are valid, so a 101 cannot be mistaken for a refused argument.
  const std::vector<std::pair<const char*, ReturnStatus>> calls = {
      {"MountFactoryCalFlash", MountFactoryCalFlash(false)},
      {"MountFlash", MountFlash(0, true)},
      {"AddFactoryCalFlashFile", AddFactoryCalFlashFile(L"/x", "x", 1)},
      {"AddFlashFile", AddFlashFile(0, L"/x", "x", 1)},
      {"RetrievePathToFactoryCalFlashFile", RetrievePathToFactoryCalFlashFile(path, 300, "x")},
      {"RetrievePathToFlashFile", RetrievePathToFlashFile(0, path, 300, "x")},
      {"GetFactoryCalFlashDirectory", GetFactoryCalFlashDirectory(text, 300)},
      {"RetrieveFactoryCalFlashFile", RetrieveFactoryCalFlashFile(L"/x", "x")},
      {"DeleteFactoryCalFlashFile", DeleteFactoryCalFlashFile("*")},
      {"ExistFactoryCalFlashFile", ExistFactoryCalFlashFile("x", &exists)},
      {"GetFlashDirectory", GetFlashDirectory(0, text, 300)},
      {"RetrieveFlashFile", RetrieveFlashFile(0, L"/x", "x")},
      {"DeleteFlashFile", DeleteFlashFile(0, "*")},
      {"ExistFlashFile", ExistFlashFile(0, "x", &exists)},
      {"TestFactoryCalFlash", TestFactoryCalFlash(200)},
      {"TestFlash", TestFlash(7, 200)},
      {"GetFlashProductInfoData", GetFlashProductInfoData(text, text, text, text, 300)},
  };
  for (const auto& [name, status] : calls) EXPECT_EQ(status, 101) << name;
}

TEST(FlashExportsUnconnected, FunctionsThatChangeTheInstrumentCheckTheConnectionFirst) {
  ManagerTestBench bench;
  // Index 3 finds no instrument on this bench. The connect fails, yet it leaves a manager behind,
  // and that unconnected state is what the test needs.
  ASSERT_EQ(DEVICE_Connect(3), 101);
  ASSERT_NE(cDataManager::Current(), nullptr) << "an unconnected manager";
  // Counted after the failed connect, so whatever the attempt itself sent is not held against the
  // calls below.
  const std::size_t before = bench.Commands().size();
  // AddFlashFile names file system 1, the module's. On a connected instrument without a module,
  // calls for it answer 3402, so the 101 here also shows that the connection is checked before the
  // file system is looked up.
  const std::vector<std::pair<const char*, ReturnStatus>> calls = {
      {"MountFactoryCalFlash(true)", MountFactoryCalFlash(true)},
      {"MountFlash(0, true)", MountFlash(0, true)},
      {"AddFactoryCalFlashFile", AddFactoryCalFlashFile(L"/x", "x", 1)},
      {"AddFlashFile", AddFlashFile(1, L"/x", "x", 1)},
      {"DeleteFactoryCalFlashFile", DeleteFactoryCalFlashFile("*")},
      {"DeleteFlashFile", DeleteFlashFile(0, "*")},
      {"TestFactoryCalFlash", TestFactoryCalFlash(102)},
      {"TestFlash", TestFlash(0, 200)},
  };
  for (const auto& [name, status] : calls) EXPECT_EQ(status, 101) << name;
  EXPECT_EQ(bench.Commands().size(), before) << "nothing reached the instrument";
}

TEST_F(FlashExports, AnOrlinHasNoFileSystemAndNoFactoryArchive) {
  Connect({}, "orlin:O0000001");
  char text[400];
  std::size_t mark = Mark();
  // The missing file system is noticed only after the mode command has gone out, so the refusal
  // still has to send the closing one: exactly two commands 11.
  EXPECT_EQ(GetFlashDirectory(0, text, 400), 3402);
  EXPECT_EQ(Since(mark), (std::vector<std::uint16_t>{11, 11})) << "inside the mode bracket";

  const fs::path folder = fs::path(vyx::os::engineeringRoot()) / "orlin-archive";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // A leftover text proves that the output is cleared even when the archive is refused.
  std::string missing = "stale";
  mark = Mark();
  // Unlike the listing above, this refusal comes before the mode bracket is opened, and nothing is
  // written to the folder.
  EXPECT_EQ(manager->ArchiveFactoryCal(folder.string(), missing), 9901);
  EXPECT_TRUE(Since(mark).empty()) << "no mode command";
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(missing, "");
  // Test channel 200 is the factory archive, so both spellings of the test function pass on the
  // archive's own 9901.
  EXPECT_EQ(TestFactoryCalFlash(200), 9901);
  EXPECT_EQ(TestFlash(7, 200), 9901);
  fs::remove_all(folder);
}

TEST_F(FlashExports, ListingsAreBracketedAndANullBufferNeverReachesTheInstrument) {
  Connect({"qz_lo1VcoCC.bin", "NominalGain.cal", "qz_refOscCC.bin", "extra.bin", "another.bin"});
  std::size_t mark = Mark();
  // A null buffer is turned down with 302 ahead of the bracket. The 199 character buffer further
  // down gets 3420, the code the file system itself gives for a buffer below its minimum of 200.
  EXPECT_EQ(GetFactoryCalFlashDirectory(nullptr, 500), 302);
  EXPECT_EQ(GetFlashDirectory(0, nullptr, 500), 302);
  EXPECT_TRUE(Since(mark).empty()) << "no mode command on the wire";

  std::vector<char> text(4000);
  EXPECT_EQ(GetFactoryCalFlashDirectory(text.data(), 199), 3420);
  mark = Mark();
  ASSERT_EQ(GetFactoryCalFlashDirectory(text.data(), 4000), 0);
  // What is sent between the two mode commands depends on how the file system checks the flash, so
  // only the ends of the sequence are pinned.
  EXPECT_EQ(Since(mark).front(), 11);
  EXPECT_EQ(Since(mark).back(), 11);
  const std::string listing(text.data());
  // The first line describes the file system itself: its date, size 0 and the name "/".
  EXPECT_TRUE(std::regex_search(listing, std::regex("^\\d{4}-[A-Z][a-z]{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\|0\\|/\n")))
      << listing;
  // NominalGain.cal is the second name given to Connect, hence 200 + 97 = 297 bytes.
  EXPECT_NE(listing.find("|297|NominalGain.cal\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n\nFiles: 5 ("), std::string::npos);
  EXPECT_NE(listing.find("bytes available"), std::string::npos);
  std::vector<char> same(4000);
  // Only number 1 means the module flash. As nothing was changed in between, the text must equal
  // the factory listing character for character.
  ASSERT_EQ(GetFlashDirectory(7, same.data(), 4000), 0) << "any other number is the system file system";
  EXPECT_STREQ(same.data(), text.data());
  EXPECT_EQ(GetFlashDirectory(1, same.data(), 4000), 3402) << "no module fitted";

  bool exists = false;
  ASSERT_EQ(ExistFactoryCalFlashFile("NOMINALGAIN.CAL", &exists), 0);
  EXPECT_TRUE(exists);
  EXPECT_EQ(ExistFactoryCalFlashFile("x", nullptr), 302);
  const fs::path out = fs::path(vyx::os::engineeringRoot()) / "retrieve-test" / "retrieved.cal";
  // The folder has to exist first, since a retrieval into a missing folder fails instead of
  // creating it.
  fs::create_directories(out.parent_path());
  ASSERT_EQ(RetrieveFactoryCalFlashFile(out.wstring().c_str(), "nominalgain.cal"), 0);
  EXPECT_EQ(ReadBytes(out), Bytes(297, 1));
  fs::remove_all(out.parent_path());
}

TEST_F(FlashExports, ANameWithAnAsteriskDeletesByPatternCommittingEachRemoval) {
  Connect({"qz_lo1VcoCC.bin", "qz_rfspGainNormCC.bin", "gain.cal", "CalNorm.cal", "other.bin"});
  FlashFileSystem* system = manager->FileSystem(0);
  const std::uint32_t commits = system->HeaderWord(FlashFileSystem::H_COMMITS);
  // Removes names that contain "cal" unless they also contain "norm", without regard to case. Here
  // gain.cal goes, CalNorm.cal is kept by the exception, and the three others never matched.
  ASSERT_EQ(DeleteFactoryCalFlashFile("*cal~norm"), 0);
  EXPECT_EQ(Listed(*system), (std::vector<std::string>{"qz_lo1VcoCC.bin", "qz_rfspGainNormCC.bin", "CalNorm.cal",
                                                       "other.bin"}));
  EXPECT_EQ(system->HeaderWord(FlashFileSystem::H_COMMITS), commits + 1);
  EXPECT_EQ(DeleteFlashFile(0, "other.bin"), 0);
  // An exact name that is not listed answers 3416 and commits nothing, which the count at the end
  // relies on.
  EXPECT_EQ(DeleteFlashFile(0, "other.bin"), 3416);
  ASSERT_EQ(DeleteFlashFile(0, "*"), 0);
  EXPECT_TRUE(Listed(*system).empty());
  // One commit for gain.cal, one for other.bin and three for the files left to "*": 1 + 1 + 3 = 5.
  EXPECT_EQ(system->HeaderWord(FlashFileSystem::H_COMMITS), commits + 5) << "one commit per file";
  EXPECT_EQ(DeleteFlashFile(0, nullptr), 302);
}

TEST_F(FlashExports, TheFactoryArchiveHoldsEveryFileAndTheImageAndNamesTheMissingOnes) {
  // The second name is stored in capitals, so it counts as present only if the comparison with the
  // expected list ignores case. The last name is on no list and must still be archived.
  Connect({"qz_lo1VcoCC.bin", "QZ_REFOSCCC.BIN", "qz_tgVcoCC.bin", "unlisted.bin"});
  ASSERT_NE(bench->factory->hw, nullptr);
  // A reference into the emulated hardware: changing an option here changes what the next
  // ExpectedFactoryCalFiles call returns, 16 names without the MFC option and 23 with it.
  HardwareInfo& info = bench->factory->hw->hardwareInfo;
  info.MaxCenterFreq = 6.2e9;
  info.TgPresent = true;
  info.MfcPresent = false;
  const std::vector<std::string> expected = manager->ExpectedFactoryCalFiles();
  EXPECT_EQ(expected, (std::vector<std::string>{
                          "qz_lo1OutputPowerCC.qzt", "qz_lo1VcoCC.bin", "qz_refOscCC.bin", "qz_rfspGainNormCC.bin",
                          "qz_rfspIFAttenCC.bin", "qz_rfspIFVGACC.bin", "qz_prbsNormCalCC.bin",
                          "qz_rfspRF1dBAttenCC.bin", "qz_ifChanRespCC.bin", "qz_rfspRF20dBAttenCC.bin",
                          "qz_lfspGainCC.bin", "qz_rfChanRespCC.bin", "qz_prbsHighCalCC.bin", "qz_tgVcoCC.bin",
                          "qz_tgFlatnessCC.bin", "qz_vnaOnePortCC.bin"}));
  info.MfcPresent = true;
  EXPECT_EQ(manager->ExpectedFactoryCalFiles().size(), 23u);
  EXPECT_EQ(manager->ExpectedFactoryCalFiles().back(), "qz_lo1MFCVgaDacSetting.bin");
  // Back to the state in which expected was taken; otherwise the archive would also report the
  // seven further names.
  info.MfcPresent = false;

  const fs::path folder = fs::path(vyx::os::engineeringRoot()) / "archive-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string missing;
  ASSERT_EQ(manager->ArchiveFactoryCal(folder.string(), missing), 0);
  // The report keeps the order and spelling of the expected list, one name per line with a newline
  // after the last. Of 16 names three are on the flash, so 13 remain.
  std::string want;
  for (const std::string& name : expected) {
    if (name != "qz_lo1VcoCC.bin" && name != "qz_refOscCC.bin" && name != "qz_tgVcoCC.bin") want += name + "\n";
  }
  EXPECT_EQ(missing, want);
  const fs::path zip = folder / "VYXB01A_B0000001_0.zip";
  ASSERT_TRUE(fs::exists(zip));
  const fs::path extracted = folder / "out";
  // Four files and the image of the flash make five members.
  ASSERT_EQ(ZipFile(zip.string(), false).ExtractAll(extracted.string()), 5);
  EXPECT_EQ(ReadBytes(extracted / "qz_lo1VcoCC.bin"), Bytes(200, 0));
  EXPECT_EQ(ReadBytes(extracted / "QZ_REFOSCCC.BIN"), Bytes(297, 1));
  EXPECT_EQ(ReadBytes(extracted / "qz_tgVcoCC.bin"), Bytes(394, 2));
  EXPECT_EQ(ReadBytes(extracted / "unlisted.bin"), Bytes(491, 3));
  // The image is the entire system flash, not just the area of the file system.
  EXPECT_EQ(ReadBytes(extracted / "VYXB01A_B0000001.bin"), bench->Firmware().SystemFlash().Contents());
  fs::remove_all(folder);

  // Test channel 200 archives into the engineering folder "_pelterra", by either name.
  const fs::path pelterra = fs::path(vyx::os::engineeringRoot()) / "_pelterra";
  // Removed first because the archive takes the first free number: leftovers would shift the
  // numbers 0 and 1 expected below. The test channel creates the folder itself.
  fs::remove_all(pelterra);
  EXPECT_EQ(TestFactoryCalFlash(200), 0);
  EXPECT_EQ(TestFlash(7, 200), 0);
  EXPECT_TRUE(fs::exists(pelterra / "VYXB01A_B0000001_0.zip"));
  EXPECT_TRUE(fs::exists(pelterra / "VYXB01A_B0000001_1.zip"));
  EXPECT_FALSE(fs::exists(pelterra / "VYXB01A_B0000001_2.zip"));
  fs::remove_all(pelterra);
  const std::size_t mark = Mark();
  // The mode bracket surrounds the call even when the channel has nothing to do.
  EXPECT_EQ(TestFlash(7, 5), 0) << "an unknown channel does nothing";
  EXPECT_EQ(Since(mark), (std::vector<std::uint16_t>{11, 11}));
}

// A host path of wide characters that are no text (a lone surrogate, a value
// beyond U+10FFFF) names no file: refused, and the call ends with the mode
// command that returns the controller to run mode, as every other does.
TEST_F(FlashExports, AHostPathThatIsNoTextIsRefusedAndTheControllerLeavesFlashMode) {
  Connect({"qz_lo1VcoCC.bin"});
  // The x after \xD800 is no hex digit and so ends the escape. The second value needs a wchar_t of
  // 32 bits.
  for (const wchar_t* path : {L"/tmp/\xD800x", L"/tmp/\x110000"}) {
    std::size_t mark = Mark();
    // The direction decides the code: a bad destination path gives 3420, a bad source path 3415.
    EXPECT_EQ(RetrieveFactoryCalFlashFile(path, "qz_lo1VcoCC.bin"), 3420);
    std::vector<std::uint16_t> sent = Since(mark);
    // The count matters as much as the last command: a call that only opened the bracket would
    // also end with 11. As a fatal check it also keeps back() off an empty vector.
    ASSERT_GE(std::count(sent.begin(), sent.end(), 11), 2);
    EXPECT_EQ(sent.back(), 11);
    mark = Mark();
    EXPECT_EQ(AddFactoryCalFlashFile(path, "qz_new.bin", 1), 3415);
    sent = Since(mark);
    ASSERT_GE(std::count(sent.begin(), sent.end(), 11), 2);
    EXPECT_EQ(sent.back(), 11);
  }
  bool exists = false;
  // The instrument still answers and the refused calls left the stored file alone.
  ASSERT_EQ(ExistFactoryCalFlashFile("qz_lo1VcoCC.bin", &exists), 0);
  EXPECT_TRUE(exists);
}

TEST(FlashTestReport, AReportOfAThousandCharactersOrMoreDoesNotFitItsBuffer) {
  // The longest expected list (every option fitted) stays far below the limit, so the
  // boundary is pinned on the check itself.
  EXPECT_EQ(cDataManager::TestReportStatus(""), 0);
  // 999 characters and a terminator make 1000, the largest report accepted; one character more
  // gives 3211.
  EXPECT_EQ(cDataManager::TestReportStatus(std::string(999, 'n')), 0);
  EXPECT_EQ(cDataManager::TestReportStatus(std::string(1000, 'n')), 3211);
  EXPECT_EQ(cDataManager::TestReportStatus(std::string(5000, 'n')), 3211);
}

TEST_F(FlashExports, TheProductInformationIsLoggedOnTheFirstReadAfterEachConnect) {
  Connect({});
  // The text the log must hold for the record A, B, C, D stored below.
  const std::string line = "model: A,  product serial: B,  board serial: C,  options: D";
  // Reads the log afresh at each call and counts the occurrences of the line, so a second entry is
  // seen as well as a missing one.
  const auto count = [&] {
    const std::string text = LogText();
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  // Stored before the reconnect so that the first read after it already finds this record.
  ASSERT_TRUE(bench->Firmware().Blocks().Store(0, ProductInfoRecord::Build("A", "B", "C", "D")));
  ASSERT_EQ(DEVICE_Disconnect(), 0);
  // Started while disconnected, so nothing logged from the connect onwards escapes the count.
  StartLog(LOG_INFO_ALL);
  ASSERT_EQ(DEVICE_Connect(0), 0);
  manager = cDataManager::Current();
  char model[64], product[64], board[64], options[64];
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 64), 0);
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 64), 0);
  EXPECT_EQ(count(), 1u) << "once per connect";
  ASSERT_EQ(DEVICE_Disconnect(), 0);
  ASSERT_EQ(DEVICE_Connect(0), 0);
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 64), 0);
  EXPECT_EQ(count(), 2u) << "again after the next connect";
}

TEST_F(FlashExports, ProductInformationItemsAreReadAndRewrittenInTheirRecord) {
  Connect({});
  CalibrationBlocks& blocks = bench->Firmware().Blocks();
  ASSERT_TRUE(blocks.Store(0, ProductInfoRecord::Build("A", "B", "C", "D")));
  // Items are numbered 0 model, 1 product serial, 2 board serial, 3 options. Setting one rewrites
  // the record with the other three unchanged, and numbers outside 0 to 3 are refused with 302.
  ASSERT_EQ(manager->SetFlashProductInfoItem(2, "new board"), 0);
  EXPECT_EQ(blocks.Contents(0), ProductInfoRecord::Build("A", "B", "new board", "D"));
  char item[8];
  // Nine characters do not fit into 8 with a terminator, so seven are returned and the status is
  // still 0.
  ASSERT_EQ(manager->GetFlashProductInfoItem(2, item, 8), 0);
  EXPECT_STREQ(item, "new boa") << "cut to the output";
  EXPECT_EQ(manager->SetFlashProductInfoItem(4, "x"), 302);
  EXPECT_EQ(manager->GetFlashProductInfoItem(-1, item, 8), 302);
  // An item holds at most 255 characters; the rest is cut without an error, and the longer model
  // leaves the items behind it intact.
  ASSERT_EQ(manager->SetFlashProductInfoItem(0, std::string(300, 'm').c_str()), 0);
  EXPECT_EQ(blocks.Contents(0), ProductInfoRecord::Build(std::string(255, 'm'), "B", "new board", "D"));

  char model[300], product[300], board[300], options[300];
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 300), 0);
  EXPECT_EQ(std::string(model), std::string(255, 'm'));
  EXPECT_STREQ(board, "new board");
  EXPECT_EQ(GetFlashProductInfoData(model, product, board, nullptr, 300), 302);
  EXPECT_EQ(GetFlashProductInfoData(model, product, board, options, 0), 302);

  // An erased block is no failure: reads succeed and give fixed substitute texts, for the whole
  // record and for a single item alike.
  ASSERT_TRUE(blocks.Erase(0));
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 300), 0);
  EXPECT_STREQ(model, "vyxbxx");
  EXPECT_STREQ(product, "noProduct");
  EXPECT_STREQ(board, "noSerial");
  EXPECT_STREQ(options, "noOption");
  // The length applies to each of the four outputs, here three characters and the terminator.
  ASSERT_EQ(GetFlashProductInfoData(model, product, board, options, 4), 0);
  EXPECT_STREQ(product, "noP");
  ASSERT_EQ(manager->GetFlashProductInfoItem(2, model, 300), 0);
  EXPECT_STREQ(model, "noSerial");
}

}  // namespace
}  // namespace VYX_API::test
