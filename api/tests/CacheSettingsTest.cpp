// The host calibration cache's bookkeeping on a private root and a fake
// clock: the first use, an old "MRU.bin", eviction beyond ten instruments,
// a file where a folder belongs, a second use of the same instrument,
// foreign files, the modes written, and hostile instrument names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/flash/CacheSettings.h"
#include "hostutil/StringConversion.h"

namespace VYX_API {
namespace {

namespace fs = std::filesystem;

// Runs CacheSettings on a real folder tree in which each instrument has a model/serial folder and
// "MRU.bin" lists the instruments, latest use first. The CacheBench fixture gives each test an
// empty root and a clock read from its member now. A test typically prepares folders or a list
// with WriteMru, calls Use, and then checks the status, the folders and the list as ReadMru parses
// it. ReadMru and WriteMru hold their own copy of the file layout, so a change of format must be
// made here as well.
constexpr std::uint64_t kDayUs = 86400ull * 1000000ull;
// Times are microseconds on a scale that starts at another epoch than Unix time; kUnixEpochUs
// shifts a Unix time, here in seconds times a million, onto it.
constexpr std::uint64_t kNow = CacheSettings::kUnixEpochUs + 1797000000ull * 1000000ull;

// A cache root of the test's own below the test's ProgramData folder, and a clock it moves.
class CacheBench : public ::testing::Test {
 protected:
  // The root carries the test's name, so tests do not share a cache, and leftovers of an aborted
  // run are removed first.
  CacheBench() {
    const char* base = std::getenv("VYX_PROGRAMDATA");
    root = fs::path(base != nullptr ? base : "/tmp") /
           ("cache-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    // The clock reads now at each call, so a test moves time simply by changing the member.
    settings = std::make_unique<CacheSettings>(root.string(), [this] { return now; });
  }
  ~CacheBench() override { fs::remove_all(root); }

  // Also records the path handed out. It starts empty for each call, so lastPath shows whether a
  // refused call wrote one.
  ReturnStatus Use(const std::string& model, const std::string& serial, bool mfc = false) {
    std::wstring path;
    const ReturnStatus status = settings->GetCachingDirectory(path, model, serial, mfc);
    lastPath = wstring2string(path);
    return status;
  }

  // "MRU.bin" as written: version, count and the records' (time, model, serial).
  struct Mru {
    std::uint32_t version = 0, count = 0;
    std::vector<CacheSettings::MruRecord> records;
  };
  // Parses a 16-byte header and then 80-byte records: the time at 0, zeros at 8, the model at 16
  // and the serial at 48. A missing file or one shorter than the header gives version 0 and no
  // records.
  Mru ReadMru() {
    std::ifstream in(root / "MRU.bin", std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Mru m;
    if (b.size() < 16) return m;
    const auto u32 = [&](std::size_t at) {
      // The top byte is widened to unsigned first, because shifting a promoted int by 24 could run
      // into its sign bit.
      return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24);
    };
    m.version = u32(0);
    m.count = u32(4);
    // The records are counted by the file's size and not by its count field, so tests can check
    // one against the other.
    for (std::size_t at = 16; at + 80 <= b.size(); at += 80) {
      CacheSettings::MruRecord r;
      r.lastUseUs = u32(at) | std::uint64_t{u32(at + 4)} << 32;
      r.model = reinterpret_cast<const char*>(&b[at + 16]);
      r.serial = reinterpret_cast<const char*>(&b[at + 48]);
      EXPECT_EQ(u32(at + 8) | u32(at + 12), 0u) << "bytes 8-15 of a record are zero";
      m.records.push_back(r);
    }
    return m;
  }
  // The count is passed separately from the records so that a test can write a header that does
  // not match its content.
  void WriteMru(std::uint32_t version, std::uint32_t count, const std::vector<CacheSettings::MruRecord>& records) {
    fs::create_directories(root);
    // The zero fill supplies the bytes between the fields and the NUL that ends each name, as at
    // most 31 of its 32 bytes are copied. Record 1 starts at 16 + 80 = 96.
    std::vector<unsigned char> b(16 + 80 * records.size(), 0);
    std::memcpy(&b[0], &version, 4);
    std::memcpy(&b[4], &count, 4);
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::memcpy(&b[16 + 80 * i], &records[i].lastUseUs, 8);
      std::memcpy(&b[16 + 80 * i + 16], records[i].model.data(), std::min<std::size_t>(31, records[i].model.size()));
      std::memcpy(&b[16 + 80 * i + 48], records[i].serial.data(), std::min<std::size_t>(31, records[i].serial.size()));
    }
    // The temporary stream closes at the end of the statement, so the list is complete on disk
    // before the next call reads it.
    std::ofstream(root / "MRU.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  static mode_t Mode(const fs::path& p) {
    // Looks at a link itself and not its target; for a path that does not exist the zeroed
    // structure gives mode 0.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path root;
  std::uint64_t now = kNow;
  std::unique_ptr<CacheSettings> settings;
  std::string lastPath;
};

TEST_F(CacheBench, FirstUseWritesOneRecordAndBothFolders) {
  ASSERT_EQ(Use("VYXB03A", "B0000001"), noError);
  EXPECT_EQ(lastPath, (root / "VYXB03A/B0000001/FactoryCal/").string());
  EXPECT_TRUE(fs::is_directory(root / "VYXB03A/B0000001/FactoryCal"));
  EXPECT_TRUE(fs::is_directory(root / "VYXB03A/B0000001/MFCFactoryCal"));
  const Mru mru = ReadMru();
  EXPECT_EQ(mru.version, 2u);
  ASSERT_EQ(mru.count, 1u);
  ASSERT_EQ(mru.records.size(), 1u);
  EXPECT_EQ(mru.records[0].model, "VYXB03A");
  EXPECT_EQ(mru.records[0].serial, "B0000001");
  EXPECT_EQ(mru.records[0].lastUseUs, kNow);

  // The flag only selects which of the two folders is returned; the first call already created
  // both.
  ASSERT_EQ(Use("VYXB03A", "B0000001", true), noError);
  EXPECT_EQ(lastPath, (root / "VYXB03A/B0000001/MFCFactoryCal/").string());

  // The user's alone: folders 0700, the list 0600.
  EXPECT_EQ(Mode(root / "VYXB03A"), 0700u);
  EXPECT_EQ(Mode(root / "VYXB03A/B0000001/FactoryCal"), 0700u);
  EXPECT_EQ(Mode(root / "MRU.bin"), 0600u);
}

TEST_F(CacheBench, AnOldListThrowsTheWholeCacheAway) {
  fs::create_directories(root / "VYXO01/O0000009/FactoryCal");
  // A file inside the old folder means that the removal has to be recursive.
  std::ofstream(root / "VYXO01/O0000009/FactoryCal/table.bin") << "old";
  WriteMru(1, 1, {{kNow - kDayUs, "VYXO01", "O0000009"}});
  ASSERT_EQ(Use("VYXB01A", "B0000002"), noError);
  EXPECT_FALSE(fs::exists(root / "VYXO01"));
  EXPECT_TRUE(fs::is_directory(root / "VYXB01A/B0000002/FactoryCal"));
  const Mru mru = ReadMru();
  EXPECT_EQ(mru.version, 2u);
  ASSERT_EQ(mru.records.size(), 1u);
  EXPECT_EQ(mru.records[0].serial, "B0000002");
}

// Eleven records are listed and S3 is among them, so its use adds none. OLD was last used 20000 us
// plus the case's age ago: four days and a little is evicted, 20 ms is kept, and exactly three
// days (3 * kDayUs - 20000 + 20000) is kept too, so the limit itself does not count as expired.
TEST_F(CacheBench, MoreThanTenInstrumentsLoseTheOnesUnusedForThreeDays) {
  struct Case {
    std::uint64_t oldestAgeUs;
    std::size_t kept;
  };
  for (const Case c : {Case{4 * kDayUs, 10}, Case{0, 11}, Case{3 * kDayUs - 20000, 11}}) {
    SCOPED_TRACE(c.oldestAgeUs / kDayUs);
    fs::remove_all(root);
    std::vector<CacheSettings::MruRecord> records;
    // Last used 1 to 10 ms ago, so these are newer than OLD in every case.
    for (int i = 0; i < 10; ++i) records.push_back({kNow - static_cast<std::uint64_t>(i + 1) * 1000, "VYXB03A", "S" + std::to_string(i)});
    records.push_back({kNow - 20000 - c.oldestAgeUs, "VYXB01A", "OLD"});
    WriteMru(2, 11, records);
    fs::create_directories(root / "VYXB01A/OLD/FactoryCal");
    ASSERT_EQ(Use("VYXB03A", "S3"), noError);
    const Mru mru = ReadMru();
    EXPECT_EQ(mru.count, c.kept);
    // The folder on disk must go together with its record.
    EXPECT_EQ(fs::exists(root / "VYXB01A/OLD"), c.kept == 11);
    EXPECT_EQ(mru.records.front().serial, "S3") << "the instrument used now comes first";
  }
}

TEST_F(CacheBench, ASecondUseMovesTheRecordToTheFrontWithANewTime) {
  ASSERT_EQ(Use("VYXB03A", "A1"), noError);
  now += 1000;
  ASSERT_EQ(Use("VYXB03A", "A2"), noError);
  now += 1000;
  ASSERT_EQ(Use("VYXB03A", "A1"), noError);
  const Mru mru = ReadMru();
  // Still two records: the second use of A1 updates its entry and does not add a duplicate.
  ASSERT_EQ(mru.records.size(), 2u);
  EXPECT_EQ(mru.records[0].serial, "A1");
  EXPECT_EQ(mru.records[0].lastUseUs, kNow + 2000);
  EXPECT_EQ(mru.records[1].serial, "A2");
}

TEST_F(CacheBench, AFileWhereAFolderBelongsIsReplaced) {
  fs::create_directories(root / "VYXB03A");
  std::ofstream(root / "VYXB03A/B0000001") << "not a folder";
  ASSERT_EQ(Use("VYXB03A", "B0000001"), noError);
  EXPECT_TRUE(fs::is_directory(root / "VYXB03A/B0000001/FactoryCal"));

  // A link there is replaced too, and what it points at is left alone.
  const fs::path elsewhere = root.string() + "-elsewhere";
  fs::create_directories(elsewhere);
  fs::remove_all(root / "VYXB03A/B0000001");
  fs::create_directory_symlink(elsewhere, root / "VYXB03A/B0000001");
  ASSERT_EQ(Use("VYXB03A", "B0000001"), noError);
  EXPECT_FALSE(fs::is_symlink(root / "VYXB03A/B0000001"));
  // Empty means that no calibration folders were created through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove_all(elsewhere);
}

TEST_F(CacheBench, ForeignListsLoadNothingAndAreRewritten) {
  const struct {
    std::uint32_t version, count;
  } cases[] = {{2, 101}, {3, 1}, {2, 5 /* more than the file holds */}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version * 1000 + c.count);
    fs::remove_all(root);
    WriteMru(c.version, c.count, {{kNow, "VYXB03A", "OTHER"}});
    ASSERT_EQ(Use("VYXB03A", "MINE"), noError);
    const Mru mru = ReadMru();
    EXPECT_EQ(mru.version, 2u);
    // A wrong version or a count above 100 discards the list. A count of 5 with one record present
    // still keeps that record, so OTHER and MINE make 2.
    const bool keptOther = c.version == 2 && c.count <= 100;
    EXPECT_EQ(mru.count, keptOther ? 2u : 1u);
  }
}

TEST_F(CacheBench, HostileNamesCreateAndRemoveNothing) {
  // The name with a NUL needs its explicit length, or the string would end at "a". A name of 31
  // characters is one too long; 30 are accepted below.
  const std::string names[] = {"../x", "a/b", "..", ".", std::string(31, 'n'), "", "a\\b", std::string("a\nb"),
                               std::string("a\0b", 3)};
  ASSERT_EQ(Use("VYXB03A", "GOOD"), noError);
  for (const std::string& bad : names) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(CacheSettings::IsValidComponent(bad));
    // Each name is tried as model and as serial, since both become folder names.
    EXPECT_EQ(Use(bad, "S1"), CacheSettings::errorCreateCachePath);
    EXPECT_EQ(Use("VYXB03A", bad), CacheSettings::errorCreateCachePath);
    EXPECT_TRUE(lastPath.empty());
  }
  EXPECT_TRUE(CacheSettings::IsValidComponent(std::string(30, 'n')));
  EXPECT_FALSE(fs::exists(root.parent_path() / "x"));
  // Refused calls add no record; only GOOD is listed.
  EXPECT_EQ(ReadMru().count, 1u);

  // Records of a list that name no plain folder are dropped and never evicted from disk.
  const fs::path outside = root.parent_path() / "outside-the-cache";
  fs::create_directories(outside / "keep");
  std::vector<CacheSettings::MruRecord> records;
  for (int i = 0; i < 11; ++i) records.push_back({kNow, "VYXB03A", "S" + std::to_string(i)});
  // Joined to the root this record names the folder made above. Its age of ten days in a list of
  // more than ten would make it the one to evict, so the folder survives only if the record is
  // dropped first.
  records.push_back({kNow - 10 * kDayUs, "..", "outside-the-cache"});
  WriteMru(2, 12, records);
  ASSERT_EQ(Use("VYXB03A", "S0"), noError);
  EXPECT_TRUE(fs::exists(outside / "keep"));
  // The eleven valid records stay although they exceed ten, because none is older than three days.
  EXPECT_EQ(ReadMru().count, 11u);
  fs::remove_all(outside);
}

TEST_F(CacheBench, RemovalStaysStrictlyBelowTheRoot) {
  ASSERT_EQ(Use("VYXB03A", "B1"), noError);
  // The sibling's name begins with the root's full text, so a plain comparison of prefixes would
  // take it for a path inside the cache.
  const fs::path sibling = root.string() + "-sibling";
  fs::create_directories(sibling / "keep");
  // A refused removal also returns noError, so only the folders still present below prove that
  // nothing was deleted.
  EXPECT_EQ(settings->RemoveCachePath(sibling.string()), noError);
  EXPECT_EQ(settings->RemoveCachePath(root.string() + "/../" + sibling.filename().string()), noError);
  EXPECT_EQ(settings->RemoveCachePath("/etc"), noError);
  EXPECT_TRUE(fs::exists(sibling / "keep"));
  EXPECT_EQ(settings->RemoveCachePath((root / "VYXB03A/B1").string()), noError);
  EXPECT_FALSE(fs::exists(root / "VYXB03A/B1"));
  // Removing an instrument's folder leaves its model folder in place.
  EXPECT_TRUE(fs::exists(root / "VYXB03A"));
  fs::remove_all(sibling);
}

// A folder text with a NUL in a component is read by the system calls as a
// shorter name (".." for "..\0"): it names nothing below the root.  The root
// lies one level down in the test's own folder, so that what such a text would
// reach above it is the test's.
TEST_F(CacheBench, AFolderWithANulCreatesAndRemovesNothing) {
  using namespace std::string_literals;
  const fs::path inner = root / "inner";
  CacheSettings cache(inner.string(), [this] { return now; });
  std::wstring path;
  ASSERT_EQ(cache.GetCachingDirectory(path, "VYXB03A", "B1", false), noError);
  // The target for the longest text below: cut at its NULs, "VYXB03A/B1/../../../outside" climbs
  // from inner to root and arrives here.
  fs::create_directories(root / "outside" / "keep");
  // The s suffix keeps the NULs inside the strings; a plain literal would be cut at the first one.
  const std::string folders[] = {
      "..\0"s,
      inner.string() + "/..\0"s,
      "VYXB03A/..\0/..\0"s,
      "VYXB03A/B1/..\0/..\0/..\0/outside"s,
      "VYXB03A\0/x"s,
      "a\0b"s,
      "\0"s,
  };
  // Sorted because a directory iterator gives no fixed order. Only the paths are compared, not the
  // contents of files.
  const auto tree = [&] {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(fs::relative(e.path(), root));
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  const std::vector<std::string> before = tree();
  // Makes sure the snapshot holds the instrument's folder; two empty trees would compare equal and
  // prove nothing.
  ASSERT_NE(std::find(before.begin(), before.end(), "inner/VYXB03A/B1/FactoryCal"), before.end());
  for (const std::string& folder : folders) {
    // Prints the text with its NULs escaped, so that the failing case can be recognised.
    SCOPED_TRACE(::testing::PrintToString(folder));
    EXPECT_EQ(cache.CreateCachePath(folder), CacheSettings::errorCreateCachePath);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(cache.RemoveCachePath(folder), noError) << "refused, logged, nothing removed";
    EXPECT_EQ(tree(), before);
  }
}

TEST(CacheSettingsRoot, LivesBelowTheProgramDataRoot) {
  CacheSettings settings;
  const char* base = std::getenv("VYX_PROGRAMDATA");
  // Stops before a std::string is built from a null pointer in the next check.
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(settings.Root(), std::string(base) + "/Quvenne/VYX/USB/CalibrationCache/");
  // A root that is too long is reported when a folder is asked for, not by the constructor.
  CacheSettings tooLong(std::string(300, 'x'), [] { return kNow; });
  std::wstring path;
  EXPECT_EQ(tooLong.GetCachingDirectory(path, "VYXB03A", "B1", false), CacheSettings::errorSystemAppDataDirectory);
}

}  // namespace
}  // namespace VYX_API
