// The flash file system against the emulated instrument's flash, with the
// host cache on private roots and a fake clock: placement, format and the
// header's bytes, replacement, packing, the limits, a flash written by
// another host (FlashImageBuilder) or by a second file system, directories
// that must be refused before anything is read through them, hostile names,
// the module flash that is erased whole at every commit, and the manager's
// mount at connect with the path of a calibration file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "api/flash/CacheSettings.h"
#include "api/flash/FlashDevice.h"
#include "api/flash/FlashFileSystem.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/SystemFlashArea.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/USBTestBench.h"
#include "hostutil/StringConversion.h"
#include "hostutil/zipFile.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/os/tests/ScratchFolder.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using vyx::test::ReadBytes;

// Times here are 64-bit microseconds, so tests write moments as kT0 plus a number of seconds times
// this.
constexpr std::uint64_t kSecondUs = 1000000u;

// 7·i alone repeats after 256 bytes, which would make each flash page of a file equal to the next.
// The i / 251 term breaks that: byte 0 is seed, byte 256 is seed + 1. A page stored or read in the
// wrong place therefore shows up in a comparison.
std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return v;
}

// Assembled byte by byte, so it depends neither on the host's byte order nor on the alignment of
// p.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// The inverse of Le32, low byte first: 0x01020304 is stored as 04 03 02 01.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One emulated instrument in flash mode, its system flash as a device, and file
// systems on it, each with a cache root of its own and the bench's clock.
class FfsBench : public ::testing::Test {
 protected:
  // Enters flash mode once and stays there, because these tests call FlashFileSystem directly,
  // without the manager's mode bracket. Failures use EXPECT, since the fatal ASSERT macros cannot
  // be used in a constructor.
  explicit FfsBench(const std::string& description = "bexel:B0000001,large=1") : bench(description) {
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
    EXPECT_TRUE(usb->ChangeControllerMode(1));
    device = std::make_unique<FlashDevice>(FlashDevice::KIND_SYSTEM, usb.get(), 16, false);
    const char* base = std::getenv("VYX_PROGRAMDATA");
    // A folder per test name keeps the caches of different tests apart; it is emptied first in
    // case an aborted run left one.
    rootBase = fs::path(base != nullptr ? base : "/tmp") /
               ("ffs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(rootBase);
  }
  ~FfsBench() override { fs::remove_all(rootBase); }

  // Host names stand for computers: the same name gives a second object the cache folder of the
  // first, like a new process on one host, while another name starts with a cache of its own. The
  // clock lambdas read now through this, so a change of now takes effect at once and the object
  // must not outlive the fixture.
  std::unique_ptr<FlashFileSystem> Make(const std::string& host = "a", std::uint32_t startKiB = kStartKiB,
                                        std::uint32_t sizeKiB = kSizeKiB, FlashDevice* on = nullptr) {
    auto cache = std::make_unique<CacheSettings>((rootBase / host).string(), [this] { return now; });
    return std::make_unique<FlashFileSystem>(on != nullptr ? on : device.get(), startKiB, sizeKiB, std::move(cache),
                                             [this] { return now; });
  }
  // The cache folder of a host's file system (system flash).
  fs::path Folder(const std::string& host = "a", const char* sub = "FactoryCal") const {
    // The model and serial parts are the names the tests pass to Mount; the path is right only
    // after a mount with those two.
    return rootBase / host / "VYXB06A" / "B0000001" / sub;
  }
  FlashMemory& Flash() { return bench.Firmware().SystemFlash(); }
  // Reads the emulated memory directly, past device and cache, so it shows what was really
  // written. The page is a flash page: data page n of the standard area is 6432 + n. The range
  // must lie inside the flash.
  std::vector<std::uint8_t> FlashBytes(std::size_t page, std::size_t bytes) {
    const auto& all = Flash().Contents();
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(page * 256),
                                     all.begin() + static_cast<std::ptrdiff_t>(page * 256 + bytes));
  }
  // With commit false the file waits for a later Commit, which lets a test gather several
  // additions in one.
  ReturnStatus Add(FlashFileSystem& f, const std::string& name, const std::vector<std::uint8_t>& data,
                   bool commit = true) {
    return f.AddFileFromMemoryBuffer(data.data(), static_cast<std::uint32_t>(data.size()), name, commit);
  }
  // The buffer covers the whole data area, so no stored file can be too large for it. After a
  // failure the result is empty; pass status to tell the reasons apart.
  std::vector<std::uint8_t> Retrieve(FlashFileSystem& f, const std::string& name, ReturnStatus* status = nullptr) {
    std::vector<std::uint8_t> out(f.DataPages() * 256u);
    std::uint32_t length = 0;
    const ReturnStatus s = f.RetrieveFileToMemoryBuffer(out.data(), static_cast<std::uint32_t>(out.size()), &length, name);
    if (status != nullptr) *status = s;
    out.resize(s == 0 ? length : 0);
    return out;
  }

  // The order of these members is needed: the controller is made from the bench and the device
  // holds a bare pointer to the controller, so destruction in reverse order takes down the user
  // before what it uses.
  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<FlashDevice> device;
  fs::path rootBase;
  // The fake clock. It stands still unless a test moves it, which makes the stored times exact
  // numbers.
  std::uint64_t now = kT0;
};

TEST(FlashTime, TheUnixEpochIsJulianDay2440588InMicroseconds) {
  EXPECT_EQ(CacheSettings::kUnixEpochUs, 210866803200000000ull);
  EXPECT_EQ(CacheSettings::kUnixEpochUs, 2440588ull * 86400ull * kSecondUs);
  EXPECT_EQ(FlashImageBuilder::UNIX_EPOCH_US, CacheSettings::kUnixEpochUs) << "host and emulator agree";
  const std::uint64_t nowUs = FlashFileSystem::SystemNowUs();
  // A clock that counted from 1970 would give about 1.7e15 and fall far below this bound of more
  // than 2.1e17, so the check proves that SystemNowUs starts at the Julian day zero.
  EXPECT_GT(nowUs, CacheSettings::kUnixEpochUs + 1700000000ull * kSecondUs);
}

TEST_F(FfsBench, TheSystemFileSystemSitsAt1600KiBAndProtectsWhatLiesBelow) {
  auto f = Make();
  // The figures follow from one another: 1600 KiB in sub-sectors of 4 KiB is number 400, and 240
  // of them end at 639. With 16 pages each, that is pages 6400 to 10239. The first 32 of the 3840
  // pages hold the directory, leaving 3808 for data, with data page 0 at 6432.
  EXPECT_EQ(f->FirstSubSector(), 400u);
  EXPECT_EQ(f->FirstSubSector() + f->SubSectors() - 1, 639u);
  EXPECT_EQ(f->FirstPage(), 6400u);
  EXPECT_EQ(f->FirstPage() + f->Pages() - 1, 10239u);
  EXPECT_EQ(f->DataPages(), 3808u);
  EXPECT_EQ(f->DataPageToFlash(0), 6432u);
  EXPECT_EQ(f->MountName(), "QVN_VYX_USB_DEFAULT");
  EXPECT_FALSE(f->IsMounted());

  std::uint8_t page[256];
  std::memset(page, 0, sizeof page);
  // The last page and the last sub-sector before the area are refused, even though the file system
  // is not mounted yet.
  EXPECT_EQ(device->WritePage(6399, page), 3403) << "below the file system";
  EXPECT_EQ(device->EraseSubSectors(399, 1), 3403);

  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  EXPECT_EQ(f->MountName(), "QVN_VYX_USB_VYXB06A_B0000001");
  const std::vector<std::uint8_t> data = PatternBytes(600, 3);
  ASSERT_EQ(Add(*f, "first.cal", data), 0);
  // The magic word stands at byte 4 because the first four bytes are the header's checksum.
  EXPECT_EQ(Le32(FlashBytes(6400, 8).data() + 4), FlashFileSystem::MAGIC) << "header at page 6,400";
  // An entry takes 56 bytes: the first data page is at byte 8, the size at 12 and the name at 24.
  const std::vector<std::uint8_t> entry = FlashBytes(6401, 56);
  EXPECT_EQ(Le32(&entry[8]), 0u) << "first data page";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&entry[24])), "first.cal") << "entry table at page 6,401";
  EXPECT_EQ(FlashBytes(6432, 600), data) << "data page 0 at flash page 6,432";
  // 600 bytes are two full pages and 88 bytes of a third; the other 168 bytes of that page must
  // stay erased.
  const std::vector<std::uint8_t> pad = FlashBytes(6432 + 2, 256);
  EXPECT_TRUE(std::all_of(pad.begin() + 88, pad.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(FfsBench, AnErasedAreaIsInvalidUntilFormattedAndTheHeaderIsWhatTheFormatSays) {
  auto f = Make();
  // Without permission to format, the mount reports 3216 and leaves the area alone; the mount with
  // true further down formats it.
  EXPECT_EQ(f->Mount("VYXB06A", "B0000001", false), 3216);
  EXPECT_FALSE(f->IsMounted());
  std::vector<std::uint8_t> some(10, 1);
  EXPECT_EQ(Add(*f, "x", some), 3402) << "nothing works on an unmounted file system";

  // Moved away from kT0 so that the header's two times must come from the clock at the moment of
  // formatting.
  now = kT0 + 42 * kSecondUs;
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  EXPECT_TRUE(f->IsMounted());
  EXPECT_FALSE(f->IsDirty());
  EXPECT_EQ(f->TableOfContents().Count(), 0u);

  // The header as the table of fields lays it out, built here on its own.
  const std::vector<std::uint8_t> written = FlashBytes(6400, 256);
  std::array<std::uint8_t, 256> golden;
  // Bytes that no field covers, 36 to 39 and 132 to 255, are expected to be 0xFF.
  golden.fill(0xFF);
  const auto put = [&](std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) golden[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(4, 0xDADADADA, 4);
  // The generation is random, so it is taken over from the flash; the two checks of its version
  // and variant bits below stand in for a comparison.
  std::copy(written.begin() + 8, written.begin() + 24, golden.begin() + 8);
  put(24, 256, 4), put(28, 0, 4), put(32, 0, 4), put(40, kT0 + 42 * kSecondUs, 8), put(48, kT0 + 42 * kSecondUs, 8);
  put(56, 0, 4), put(60, 0, 4), put(64, 0, 4), put(68, 0, 4), put(72, 32, 4), put(76, 8192, 4), put(80, 3808, 4);
  put(84, 256, 4), put(88, 0, 4), put(92, 256, 4), put(96, 0, 4), put(100, 0, 4), put(104, 0, 8), put(112, 1, 4);
  put(116, 0, 4), put(120, 4096, 4), put(124, 0, 8);
  // Comes last because the checksum covers bytes 4 to 255, which must all be in place by then.
  put(0, FlashImageBuilder::Crc32(golden.data() + 4, 252), 4);
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), written.begin()));
  EXPECT_EQ((written[8 + 6] & 0xF0), 0x40) << "a version 4 UUID";
  EXPECT_EQ((written[8 + 8] & 0xC0), 0x80) << "of the RFC 4122 variant";
  EXPECT_TRUE(std::equal(written.begin(), written.end(), f->Header().begin()));

  // "CacheIndex": the header and the whole table, 0xFF where no entry is.
  const std::vector<std::uint8_t> index = ReadBytes(Folder() / "CacheIndex");
  // 256 bytes of header and 15 pages of table, 4096 together. The table has room for 68 entries of
  // 56 bytes, 3808 bytes, and 32 bytes that no entry uses.
  ASSERT_EQ(index.size(), 256u + 3840u);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), index.begin()));
  EXPECT_TRUE(std::all_of(index.begin() + 256, index.end(), [](std::uint8_t b) { return b == 0xFF; }));
  struct stat st {};
  ASSERT_EQ(::stat((Folder() / "CacheIndex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::vector<std::uint8_t> first(written.begin() + 8, written.begin() + 24);
  // An explicit format draws a new generation even on a valid file system, so one written before
  // it can be told from one written after it.
  ASSERT_EQ(f->Format(), 0);
  const std::vector<std::uint8_t> again = FlashBytes(6400 + 0, 24);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), again.begin() + 8)) << "every format draws a new generation";
}

TEST_F(FfsBench, ANameDifferingOnlyInCaseReplacesTheFileAndDiscardsItsPages) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  ASSERT_EQ(Add(*f, "Cal.bin", PatternBytes(600, 1)), 0);
  const std::vector<std::uint8_t> replacement = PatternBytes(300, 9);
  // The new content goes to fresh pages before the old ones are given up: 600 bytes took data
  // pages 0 to 2, the 300 bytes take 3 and 4. That leaves 3 discarded and 2 used pages, and the
  // next free page is their sum, 5.
  ASSERT_EQ(Add(*f, "CAL.BIN", replacement), 0);
  EXPECT_EQ(f->TableOfContents().Count(), 1u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_FILES), 1u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_DISCARDED), 3u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_USED), 2u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_NEXT_FREE), 5u);
  // HeaderTime serves here to read a 64-bit field that is a byte count, 600 + 300.
  EXPECT_EQ(f->HeaderTime(FlashFileSystem::H_BYTES_ADDED), 900u) << "removal does not subtract";
  EXPECT_EQ(f->TableOfContents().Entries()[0].firstPage, 3u);
  EXPECT_EQ(Retrieve(*f, "cal.BIN"), replacement);
  bool exists = false;
  ASSERT_EQ(f->ExistFile("cal.bin", &exists), 0);
  EXPECT_TRUE(exists);
  // The three pages of the replaced file are skipped, not overwritten: flash has to be erased
  // before it can be written again.
  EXPECT_EQ(FlashBytes(6432 + 3, 300), replacement);
}

TEST_F(FfsBench, AnAddAtTheEndPacksFirstThenFits) {
  // 136 KiB: 34 sub-sectors, 512 data pages.
  auto f = Make("a", kStartKiB, 136);
  ASSERT_EQ(f->DataPages(), 512u);
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  // b ends 10 bytes short of a page, so it still takes 200 pages but the move has a partly filled
  // last page to carry along.
  const std::vector<std::uint8_t> a = PatternBytes(200 * 256, 1), b = PatternBytes(200 * 256 - 10, 2),
                                  c = PatternBytes(150 * 256, 3);
  ASSERT_EQ(Add(*f, "a.cal", a), 0);
  ASSERT_EQ(Add(*f, "b.cal", b), 0);
  ASSERT_EQ(f->RemoveFile("a.cal", true), 0);
  // Removing a file does not move the end: a and b keep pages 0 to 399 occupied, 200 of them
  // discarded, and just 112 are free behind them.
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_NEXT_FREE), 400u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_DISCARDED), 200u);

  // 150 pages do not fit into the 112 at the end but do fit into 312 with the discarded ones, so
  // this add has to pack. Then b lies at 0 to 199, c at 200 to 349, and the next free page is 350.
  ASSERT_EQ(Add(*f, "c.cal", c), 0);
  const auto& entries = f->TableOfContents().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "b.cal");
  EXPECT_EQ(entries[0].firstPage, 0u) << "rewritten from the host cache at data page 0";
  EXPECT_EQ(entries[1].firstPage, 200u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_DISCARDED), 0u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_NEXT_FREE), 350u);
  EXPECT_EQ(FlashBytes(6432, b.size()), b);
  EXPECT_EQ(FlashBytes(6432 + 200, c.size()), c);

  // Another host reads what the pack left.
  auto other = Make("b", kStartKiB, 136);
  // Host b has an empty cache, so its copies can come only from the flash and show that the packed
  // directory and data agree.
  ASSERT_EQ(other->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_EQ(Retrieve(*other, "b.cal"), b);
  EXPECT_EQ(Retrieve(*other, "c.cal"), c);
}

TEST_F(FfsBench, SizesAndCountsBeyondTheLimitsAreRefused) {
  auto f = Make("a", kStartKiB, 136);
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  std::vector<std::uint8_t> none;
  // An empty file is refused by its size of 0, with the same 3409 as one that is a byte larger
  // than the whole data area.
  EXPECT_EQ(f->AddFileFromMemoryBuffer(none.data(), 0, "empty", true), 3409);
  EXPECT_EQ(Add(*f, "huge", PatternBytes(512 * 256 + 1, 0)), 3409);
  // Each file takes one page, so 68 of the 512 pages are used and it is the table, not the space,
  // that runs out. Without a commit each, the loop needs a single one at the end.
  for (int i = 0; i < 68; ++i) ASSERT_EQ(Add(*f, "file" + std::to_string(i), PatternBytes(10, i), false), 0) << i;
  EXPECT_EQ(Add(*f, "file68", PatternBytes(10, 0)), 3412);
  EXPECT_EQ(Add(*f, "FILE7", PatternBytes(20, 7)), 0) << "a replacement is no 69th file";
  ASSERT_EQ(f->Commit(), 0);
  // 68 entries take 3808 of the table's 3840 bytes; a 69th would need 3864.
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_TABLE_LENGTH), 68u * 56u);
}

TEST_F(FfsBench, ARefusedReplacementKeepsTheListedFile) {
  auto f = Make("a", kStartKiB, 136);
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  const std::vector<std::uint8_t> keep = PatternBytes(100 * 256, 5);
  ASSERT_EQ(Add(*f, "keep.cal", keep), 0);
  ASSERT_EQ(Add(*f, "big.cal", PatternBytes(300 * 256, 6)), 0);
  // 400 of 512 pages are taken. Even with the 100 pages of the old file there are 212, fewer than
  // the 250 needed, so the add is refused with 3410. The check has to come before the old file is
  // dropped, as the unchanged counts and the clean state show.
  EXPECT_EQ(Add(*f, "KEEP.cal", PatternBytes(250 * 256, 7)), 3410) << "212 pages free beside the replaced 100";
  EXPECT_EQ(f->TableOfContents().Count(), 2u);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_DISCARDED), 0u);
  EXPECT_EQ(Retrieve(*f, "keep.cal"), keep);
  EXPECT_FALSE(f->IsDirty());
}

TEST_F(FfsBench, NamesThatAreNoPlainFileNamesNeverReachTheHost) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  const std::vector<std::uint8_t> data = PatternBytes(10, 1);
  // The name field holds 32 bytes with its terminator, so 32 letters are one too many. The others
  // are names that a host would read as a folder or a path, or that hold control characters.
  const std::vector<std::string> names = {"", ".", "..", "../escape", "a/b", "a\\b", "tab\there", "del\x7f",
                                         std::string(32, 'n')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Add(*f, name, data), 3420);
  }
  EXPECT_FALSE(fs::exists(Folder() / ".." / "escape"));
  // Two names alike in their first 30 characters keep their own cache files.
  const std::string stem(30, 'c');
  ASSERT_EQ(Add(*f, stem + "1", PatternBytes(10, 1)), 0);
  ASSERT_EQ(Add(*f, stem + "2", PatternBytes(10, 2)), 0);
  EXPECT_EQ(ReadBytes(Folder() / (stem + "1")), PatternBytes(10, 1));
  EXPECT_EQ(ReadBytes(Folder() / (stem + "2")), PatternBytes(10, 2));
  struct stat st {};
  ASSERT_EQ(::stat((Folder() / (stem + "1")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file's own time counts from 1970 in seconds, so the Julian offset is taken off before
  // dividing.
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_mtime), (kT0 - CacheSettings::kUnixEpochUs) / kSecondUs)
      << "the last-write time is the time the file was added";
}

TEST_F(FfsBench, AFlashWrittenByAnotherHostIsCopiedWholeIntoTheCache) {
  FlashImageBuilder::Directory dir;
  for (std::size_t i = 0; i < 16; ++i) dir.generation[i] = static_cast<std::uint8_t>(0xA0 + i);
  // The creation, the commit and each file get moments of their own, so a field copied from the
  // wrong place would be noticed.
  dir.createdUs = kT0 - 1000 * kSecondUs;
  dir.committedUs = kT0 - 10 * kSecondUs;
  dir.commits = 7;
  const std::vector<FlashImageBuilder::File> files = {{"gain.cal", PatternBytes(1000, 1), kT0 - 500 * kSecondUs},
                                                      {"Flatness.CAL", PatternBytes(256, 2), kT0 - 20 * kSecondUs}};
  const std::vector<std::uint8_t> area = FlashImageBuilder::FileSystem(kSizeKiB, files, dir);
  ASSERT_FALSE(area.empty());
  ASSERT_TRUE(Flash().Load(kAreaOffset, area));

  auto f = Make();
  // Mounted without permission to format, so the foreign directory has to be accepted as it
  // stands, generation and commit count included.
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_TRUE(std::equal(dir.generation.begin(), dir.generation.end(), f->Header().begin() + 8));
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_COMMITS), 7u);
  for (const auto& file : files) {
    EXPECT_EQ(ReadBytes(Folder() / file.name), file.data) << file.name;
    struct stat st {};
    ASSERT_EQ(::stat((Folder() / file.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_mtime), (file.addedUs - CacheSettings::kUnixEpochUs) / kSecondUs);
  }
  const std::vector<std::uint8_t> index = ReadBytes(Folder() / "CacheIndex");
  ASSERT_EQ(index.size(), 4096u);
  // The host's copy is the flash directory byte for byte: the header, two entries of 56 bytes, and
  // erased bytes up to the end of the table.
  EXPECT_TRUE(std::equal(area.begin(), area.begin() + 256 + 2 * 56, index.begin()));
  EXPECT_TRUE(std::all_of(index.begin() + 256 + 2 * 56, index.end(), [](std::uint8_t b) { return b == 0xFF; }));

  // A new process of the same host starts from "CacheIndex" and reads no file again.
  auto again = Make();
  // Made with the same host name, the second object finds the cache the first one filled. Commands
  // are counted from here, so the reads of the first mount do not matter.
  const std::size_t before = bench.Firmware().CommandHistory().size();
  ASSERT_EQ(again->Mount("VYXB06A", "B0000001", false), 0);
  const auto history = bench.Firmware().CommandHistory();
  EXPECT_EQ(std::count(history.begin() + static_cast<std::ptrdiff_t>(before), history.end(), std::uint16_t{29}), 0)
      << "no multi-page reads";
  // Any case of the name finds the file, and the content is right although no file data was read
  // in this mount.
  EXPECT_EQ(Retrieve(*again, "FLATNESS.cal"), files[1].data);
}

TEST_F(FfsBench, TwoFileSystemsOverOneFlashSeeEachOthersCommits) {
  auto a = Make("a");
  auto b = Make("b");
  ASSERT_EQ(a->Mount("VYXB06A", "B0000001", true), 0);
  ASSERT_EQ(b->Mount("VYXB06A", "B0000001", false), 0);
  ASSERT_EQ(Add(*a, "from_a.cal", PatternBytes(700, 1)), 0);
  // b is not mounted again in between: it notices by itself that the flash was committed by
  // someone else and takes over the new directory and file.
  EXPECT_EQ(Retrieve(*b, "from_a.cal"), PatternBytes(700, 1));
  ASSERT_EQ(Add(*b, "from_b.cal", PatternBytes(70, 2)), 0);
  bool exists = false;
  ASSERT_EQ(a->ExistFile("from_b.cal", &exists), 0);
  EXPECT_TRUE(exists);
  EXPECT_EQ(Retrieve(*a, "from_b.cal"), PatternBytes(70, 2));
  // The retrieval also left a copy in a's own cache folder.
  EXPECT_EQ(ReadBytes(Folder("a") / "from_b.cal"), PatternBytes(70, 2));
  ASSERT_EQ(b->RemoveFile("from_a.cal", true), 0);
  ReturnStatus status = 0;
  // Only the status is of interest. a still has a cached copy of the removed file, but the current
  // directory decides, so the answer is 3416.
  Retrieve(*a, "from_a.cal", &status);
  EXPECT_EQ(status, 3416);
  EXPECT_EQ(a->RemoveFile("from_a.cal", true), 3416);
}

// Directories whose counts, offsets or names cannot be trusted, each with valid CRCs.
TEST_F(FfsBench, ADirectoryThatCannotBeTrustedIsInvalidBeforeAnythingIsReadThroughIt) {
  FlashImageBuilder::Directory dir;
  dir.generation.fill(0x11);
  const std::vector<FlashImageBuilder::File> files = {{"one.cal", PatternBytes(600, 1), kT0},
                                                      {"two.cal", PatternBytes(300, 2), kT0}};
  // The sound directory each case starts from: one.cal takes data pages 0 to 2 and two.cal 3 and
  // 4, so used and next free are both 5 and nothing is discarded.
  const std::vector<std::uint8_t> good = FlashImageBuilder::FileSystem(kSizeKiB, files, dir);
  // Makes a spoilt directory pass its checksums again, so that a refusal must come from the
  // content. The table goes first because its checksum is stored in the header, which the second
  // one covers. The length is capped at the table's 3840 bytes in case the spoilt field is larger.
  const auto fixCrcs = [](std::vector<std::uint8_t>& area) {
    const std::uint32_t length = std::min<std::uint32_t>(Le32(&area[96]), 3840);
    PutLe32(&area[100], FlashImageBuilder::Crc32(&area[256], length));
    PutLe32(&area[0], FlashImageBuilder::Crc32(&area[4], 252));
  };
  // One way of spoiling: what labels a failure, and spoil changes a copy of the area in place.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  // Header offsets: 60 next free page, 64 discarded, 68 used, 88 files, 96 table length; the
  // entries start at 256. Several cases keep related fields in step so that just one rule is
  // broken. With used and next free at 4 the sum still holds, but the files need 5 pages. 5 used
  // plus 4995 discarded is 5000, yet the area has 3808. A two-page file at 3807 ends one page
  // outside, and at 10 it lies behind next free page 5.
  const Case cases[] = {
      {"table longer than 68 entries", [](auto& a) { PutLe32(&a[96], 69 * 56), PutLe32(&a[88], 69); }},
      {"table length not 56 per file", [](auto& a) { PutLe32(&a[96], 100); }},
      {"file past the data area", [](auto& a) { PutLe32(&a[256 + 56 + 8], 3807); }},
      {"file past the next free page", [](auto& a) { PutLe32(&a[256 + 56 + 8], 10); }},
      {"size past the data area", [](auto& a) { PutLe32(&a[256 + 12], 0xFFFFFF00u); }},
      {"used pages not the files' pages", [](auto& a) { PutLe32(&a[68], 4), PutLe32(&a[60], 4); }},
      {"next free not used plus discarded", [](auto& a) { PutLe32(&a[64], 9); }},
      {"next free past the area", [](auto& a) { PutLe32(&a[60], 5000), PutLe32(&a[64], 4995); }},
      {"name with a slash", [](auto& a) { std::memcpy(&a[256 + 24], "../x.cal", 9); }},
      {"name ..", [](auto& a) { std::memcpy(&a[256 + 24], "..\0", 3); }},
      {"name without a terminator", [](auto& a) { std::memset(&a[256 + 24], 'n', 32); }},
      {"empty name", [](auto& a) { a[256 + 24] = 0; }},
      {"control character", [](auto& a) { a[256 + 26] = '\n'; }},
      // One cache file per name: two entries of a name (in any case) cannot both be held.
      {"a name twice", [](auto& a) { std::memcpy(&a[256 + 56 + 24], "one.cal", 8); }},
      {"a name twice in two cases", [](auto& a) { std::memcpy(&a[256 + 56 + 24], "ONE.Cal", 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> area = good;
    c.spoil(area);
    fixCrcs(area);
    ASSERT_TRUE(Flash().Load(kAreaOffset, area));
    // Clears the cache of the case before, so the mount has nothing but the spoilt flash to go by.
    fs::remove_all(rootBase);
    auto f = Make();
    // Refused as if the area were no file system at all, and no directory is left in the cache for
    // a later mount to pick up.
    EXPECT_EQ(f->Mount("VYXB06A", "B0000001", false), 3216);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_FALSE(fs::exists(Folder() / "CacheIndex"));
    EXPECT_FALSE(fs::exists(rootBase / "a" / "VYXB06A" / "x.cal"));
  }
  // The same checks guard "CacheIndex": a spoilt host copy is ignored and the flash read again.
  ASSERT_TRUE(Flash().Load(kAreaOffset, good));
  fs::remove_all(rootBase);
  {
    // The inner scope ends this object before its "CacheIndex" is tampered with; the one made
    // afterwards has to start from the file on disk.
    auto f = Make();
    ASSERT_EQ(f->Mount("VYXB06A", "B0000001", false), 0);
  }
  std::vector<std::uint8_t> index = ReadBytes(Folder() / "CacheIndex");
  std::memcpy(&index[256 + 24], "../../../../evil", 17);
  // The index has the layout of the flash directory, so the same helper repairs its checksums. The
  // false name must then be caught by the content checks.
  fixCrcs(index);
  {
    std::ofstream out(Folder() / "CacheIndex", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
  }
  auto f = Make();
  // A bad host copy is no error for the caller: the mount falls back to the flash, which still
  // holds the sound directory.
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_EQ(f->TableOfContents().Entries()[0].name, "one.cal");
  EXPECT_EQ(ReadBytes(Folder() / "CacheIndex"), std::vector<std::uint8_t>(ReadBytes(Folder() / "CacheIndex")));
  // Eight bytes take in the terminator, so nothing of the longer false name may follow.
  EXPECT_EQ(std::memcmp(ReadBytes(Folder() / "CacheIndex").data() + 256 + 24, "one.cal", 8), 0) << "rewritten";
}

TEST_F(FfsBench, HostCommitsAreTheBytesTheEmulatorsBuilderWritesForTheSameFiles) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  // Formatting, adding and committing happen at three different times, 0, 5 and 9 seconds after
  // kT0, and the builder gets the same three for its fields.
  now = kT0 + 5 * kSecondUs;
  // The sizes cover a single byte, exactly one page, and 19 full pages with 136 bytes in a
  // twentieth, so the padding is compared as well.
  const std::vector<FlashImageBuilder::File> files = {{"a.cal", PatternBytes(1, 1), now},
                                                      {"bb.cal", PatternBytes(256, 2), now},
                                                      {"ccc.cal", PatternBytes(5000, 3), now}};
  for (const auto& file : files) ASSERT_EQ(Add(*f, file.name, file.data, false), 0);
  now = kT0 + 9 * kSecondUs;
  ASSERT_EQ(f->Commit(), 0);
  FlashImageBuilder::Directory dir;
  // The generation is random and has to be taken from the host's header for the two images to be
  // equal.
  std::copy(f->Header().begin() + 8, f->Header().begin() + 24, dir.generation.begin());
  dir.createdUs = kT0;
  dir.committedUs = kT0 + 9 * kSecondUs;
  // The format was the first commit and the explicit one the second; the three adds without commit
  // do not count.
  dir.commits = 2;
  const std::vector<std::uint8_t> expected = FlashImageBuilder::FileSystem(kSizeKiB, files, dir);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(FlashBytes(6400, expected.size()) == expected);
}

TEST_F(FfsBench, RetrievalsAndPathsAnswerForWhatIsListed) {
  auto f = Make();
  wchar_t path[300];
  EXPECT_EQ(f->RetrievePathToFlashFile(path, 300, "x"), 3402);
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  ASSERT_EQ(Add(*f, "Table.cal", PatternBytes(400, 4)), 0);
  ASSERT_EQ(f->RetrievePathToFlashFile(path, 300, "table.CAL"), 0);
  EXPECT_EQ(wstring2string(path), (Folder() / "Table.cal").string()) << "the listed spelling";
  const std::size_t length = std::wcslen(path);
  // The buffer must exceed the path by three characters: length + 2 is refused with 3211, and
  // length + 3 is the smallest that works.
  EXPECT_EQ(f->RetrievePathToFlashFile(path, static_cast<std::int32_t>(length + 2), "Table.cal"), 3211);
  EXPECT_EQ(f->RetrievePathToFlashFile(path, static_cast<std::int32_t>(length + 3), "Table.cal"), 0);
  // The codes for an unlisted name differ by call: 3406 when asking for the path, 3416 when asking
  // for the content.
  EXPECT_EQ(f->RetrievePathToFlashFile(path, 300, "absent"), 3406);
  EXPECT_EQ(f->RetrievePathToFlashFile(nullptr, 300, "Table.cal"), 3420);

  std::vector<std::uint8_t> small(399);
  std::uint32_t got = 0;
  // One byte short of the 400: the file is not cut to fit but refused.
  EXPECT_EQ(f->RetrieveFileToMemoryBuffer(small.data(), 399, &got, "Table.cal"), 3417);
  EXPECT_EQ(f->RetrieveFileToMemoryBuffer(small.data(), 399, &got, "absent"), 3416);

  const fs::path out = rootBase / "out.bin";
  ASSERT_EQ(f->RetrieveFile(string2wstring(out.string()), "TABLE.cal"), 0);
  EXPECT_EQ(ReadBytes(out), PatternBytes(400, 4));
  // The retrieval does not create folders.
  EXPECT_EQ(f->RetrieveFile(string2wstring((rootBase / "no" / "such" / "x").string()), "Table.cal"), 3421);

  const fs::path in = rootBase / "in.bin";
  { std::ofstream(in, std::ios::binary).write("hello", 5); }
  ASSERT_EQ(f->AddFile(string2wstring(in.string()), "hello.txt", true), 0);
  EXPECT_EQ(Retrieve(*f, "hello.txt"), std::vector<std::uint8_t>({'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(f->AddFile(string2wstring((rootBase / "missing").string()), "m", true), 3413);
  // An empty path is a bad argument, 3420, whereas a path to a file that does not exist gives
  // 3413.
  EXPECT_EQ(f->AddFile(L"", "m", true), 3420);

  // A cache copy that no longer matches its entry is reported, not handed out.
  { std::ofstream(Folder() / "Table.cal", std::ios::binary | std::ios::trunc).write("x", 1); }
  ReturnStatus status = 0;
  // The cached file is now 1 byte long while its entry says 400; the wrong size gives 3406.
  Retrieve(*f, "Table.cal", &status);
  EXPECT_EQ(status, 3406);
  std::vector<std::uint8_t> other = PatternBytes(400, 5);
  { std::ofstream(Folder() / "Table.cal", std::ios::binary | std::ios::trunc).write(reinterpret_cast<char*>(other.data()), 400); }
  // This time the size is right and the bytes are not, so the content itself has to be checked
  // against the entry; that answers 3405.
  Retrieve(*f, "Table.cal", &status);
  EXPECT_EQ(status, 3405);
}

// Adds an instrument with the module and a second device for its flash, on the controller the base
// class has already connected and put into flash mode.
class MfcFfsBench : public FfsBench {
 protected:
  MfcFfsBench() : FfsBench("bexel:B0000001,large=1,mfc") {
    mfc = std::make_unique<FlashDevice>(FlashDevice::KIND_MFC, usb.get(), 2, false);
  }
  std::unique_ptr<FlashDevice> mfc;
};

TEST_F(MfcFfsBench, AModuleFlashErasedAtEveryCommitStillHoldsEveryFile) {
  auto f = Make("a", 576, 1472, mfc.get());
  f->SetMfcBoardRevision(11);
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_FLASH_KIND), 1u);
  ASSERT_EQ(Add(*f, "first.cal", PatternBytes(900, 1)), 0);
  // This commit erases the whole module flash, so first.cal has to be written again together with
  // the new file.
  ASSERT_EQ(Add(*f, "second.cal", PatternBytes(300, 2)), 0);
  // A host with its own empty cache: what it retrieves must have been on the flash, so first.cal
  // cannot merely have survived in the cache of host a.
  auto other = Make("b", 576, 1472, mfc.get());
  other->SetMfcBoardRevision(11);
  ASSERT_EQ(other->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_EQ(Retrieve(*other, "first.cal"), PatternBytes(900, 1)) << "rewritten after the erase";
  EXPECT_EQ(Retrieve(*other, "second.cal"), PatternBytes(300, 2));
  // Files of the module are cached under a folder name of their own, apart from those of the
  // system flash.
  EXPECT_TRUE(fs::exists(Folder("b", "MFCFactoryCal") / "first.cal"));
}

// ------------------------------------------------------------ whole-directory operations

std::vector<std::string> Names(const FlashFileSystem& f) {
  std::vector<std::string> out;
  for (const FlashFileEntry& e : f.TableOfContents().Entries()) out.push_back(e.name);
  return out;
}

TEST_F(FfsBench, PatternRemovalCommitsEveryRemovalAndKeepsTheExceptions) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  // Chosen for the pattern "*CAL~norm": Gain.CAL and xcalx match, NormCal.bin and CALnorm match
  // but are excepted, and other.bin does not match.
  const std::vector<std::string> all = {"Gain.CAL", "NormCal.bin", "other.bin", "CALnorm", "xcalx"};
  for (std::size_t i = 0; i < all.size(); ++i)
    ASSERT_EQ(Add(*f, all[i], PatternBytes(300, static_cast<std::uint8_t>(i))), 0);

  EXPECT_EQ(f->RemoveFiles("cal"), 3420) << "a pattern starts with an asterisk";
  EXPECT_EQ(f->RemoveFiles("*" + std::string(100, 'a')), 3420) << "101 characters";
  // A pattern without a match is a success, unlike an exact name that is not listed.
  EXPECT_EQ(f->RemoveFiles("*nothing"), 0);
  EXPECT_EQ(Names(*f), all);

  ASSERT_EQ(f->RemoveFiles("*CAL~norm"), 0);
  EXPECT_EQ(Names(*f), (std::vector<std::string>{"NormCal.bin", "other.bin", "CALnorm"}));
  // Read through another host to show that the removals reached the flash and not just the first
  // object's directory.
  auto other = Make("b");
  ASSERT_EQ(other->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_EQ(Names(*other), Names(*f)) << "committed on the flash";

  const std::uint32_t commits = f->HeaderWord(FlashFileSystem::H_COMMITS);
  ASSERT_EQ(f->RemoveFiles("*"), 0);
  EXPECT_TRUE(Names(*f).empty());
  // Three files were left, and each is removed with a commit of its own rather than all at once.
  EXPECT_EQ(f->HeaderWord(FlashFileSystem::H_COMMITS), commits + 3) << "one commit per removal";
  ASSERT_EQ(other->Mount("VYXB06A", "B0000001", false), 0);
  EXPECT_TRUE(Names(*other).empty());

  auto unmounted = Make("c");
  EXPECT_EQ(unmounted->RemoveFiles("*"), 3402);
}

// Fixes the time zone to UTC for the test, so the dates in the expected listing do not depend on
// the machine, and puts the old setting back afterwards.
class FfsListing : public FfsBench {
 protected:
  FfsListing() {
    const char* tz = std::getenv("TZ");
    // The text is copied because the pointer from getenv may not survive the setenv that follows.
    if (tz != nullptr) oldTz = tz, hadTz = true;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~FfsListing() override {
    if (hadTz) {
      ::setenv("TZ", oldTz.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::string oldTz;
  // Tells a variable that was set to an empty text from one that was not set; the latter has to be
  // removed again, not set.
  bool hadTz = false;
};

TEST_F(FfsListing, TheListingNamesEveryFileAndDropsItsTailWhenRoomIsShort) {
  auto f = Make();
  // kT0 is a midnight, so this is 09:05:00, the time on the "/" line. The 61 seconds added after
  // the mount give 09:06:01 for the files and for the last modification.
  now = kT0 + (9 * 3600 + 5 * 60) * kSecondUs;
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  now += 61 * kSecondUs;
  ASSERT_EQ(Add(*f, "qz_lo1VcoCC.bin", PatternBytes(600, 1)), 0);
  ASSERT_EQ(Add(*f, "qz_refOscCC.bin", PatternBytes(300, 2)), 0);
  ASSERT_EQ(Add(*f, "qz_ifChanRespCC.bin", PatternBytes(10, 3)), 0);
  ASSERT_EQ(Add(*f, "qz_rfChanRespCC.bin", PatternBytes(256, 4)), 0);
  ASSERT_EQ(Add(*f, "jx_MFCGainConfig_A.csv", PatternBytes(257, 5)), 0);
  // Leaves two discarded pages, the 512 bytes of the last line, and the entries behind it keep
  // their order.
  ASSERT_EQ(f->RemoveFile("qz_refOscCC.bin", true), 0);

  std::vector<char> buffer(4000, 'x');
  ASSERT_EQ(f->GetFileList(buffer.data(), 4000), 0);
  const std::string lines =
      "2026-Dec-17 09:05:00|0|/\n"
      "2026-Dec-17 09:06:01|600|qz_lo1VcoCC.bin\n"
      "2026-Dec-17 09:06:01|10|qz_ifChanRespCC.bin\n"
      "2026-Dec-17 09:06:01|256|qz_rfChanRespCC.bin\n"
      "2026-Dec-17 09:06:01|257|jx_MFCGainConfig_A.csv\n"
      "\n\nFiles: 4 (1123 bytes";
  // Pages of the four remaining files: 600, 10, 256 and 257 bytes take 3, 1, 1 and 2. A single
  // byte over 256 costs a whole page.
  const std::uint32_t used = 3 + 1 + 1 + 2;
  // Discarded pages count as available because packing can win them back: (3808 - 7) · 256 =
  // 973056 bytes.
  const std::string tail = ", " + std::to_string((3808 - used) * 256) + " bytes available, 512 bytes discarded)" +
                           "\n\nLast modification: 2026-Dec-17 09:06:01\n";
  EXPECT_EQ(std::string(buffer.data()), lines + tail);

  // The next checks need a buffer just above this length to fail for lack of room, 3211. Below 200
  // characters it would be turned down with 3420 instead.
  ASSERT_GE(lines.size(), 200u);
  EXPECT_EQ(f->GetFileList(buffer.data(), 199), 3420);
  EXPECT_EQ(f->GetFileList(nullptr, 4000), 3420);
  // The shortest complete text is the lines, a closing bracket and the terminator, so one
  // character more than the lines is not enough.
  EXPECT_EQ(f->GetFileList(buffer.data(), static_cast<std::int32_t>(lines.size() + 1)), 3211);
  // Between these two sizes the tail is left out and the bracket is closed early, still with
  // status 0. The tail appears only from 161 characters of room onwards, although the one here has
  // just 88.
  for (const std::size_t size : {lines.size() + 2, lines.size() + 160}) {
    // Refilled so that the end of the text must have been written by this very call.
    std::fill(buffer.begin(), buffer.end(), 'x');
    ASSERT_EQ(f->GetFileList(buffer.data(), static_cast<std::int32_t>(size)), 0) << size;
    EXPECT_EQ(std::string(buffer.data()), lines + ")") << size;
  }
  ASSERT_EQ(f->GetFileList(buffer.data(), static_cast<std::int32_t>(lines.size() + 161)), 0);
  EXPECT_EQ(std::string(buffer.data()), lines + tail);

  auto unmounted = Make("c");
  EXPECT_EQ(unmounted->GetFileList(buffer.data(), 4000), 3402);
}

class FfsArchive : public FfsBench {
 protected:
  // Points TMPDIR at an empty folder of the test's own, so that a temporary image left behind by
  // Archive can be seen. Both folders lie under rootBase, which the base class has already cleared
  // and removes at the end.
  FfsArchive() {
    out = rootBase / "archive";
    tmp = rootBase / "tmp";
    fs::create_directories(out);
    fs::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp = old, hadTmp = true;
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  // Runs before the base destructor, so the environment is restored before the folder it named is
  // deleted.
  ~FfsArchive() override {
    if (hadTmp) {
      ::setenv("TMPDIR", oldTmp.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  fs::path out, tmp;
  std::string oldTmp;
  bool hadTmp = false;
};

TEST_F(FfsArchive, TheArchiveHoldsEveryFileAndTheFlashImageAndNamesWhatIsMissing) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  ASSERT_EQ(Add(*f, "qz_lo1VcoCC.bin", PatternBytes(600, 1)), 0);
  ASSERT_EQ(Add(*f, "NominalGain.cal", PatternBytes(3000, 2)), 0);
  { std::ofstream(out / "VYXB06A_B0000001_0.zip") << "taken"; }

  std::string missing = "stale";
  // The wanted names are compared without regard to case. Those absent are reported in the order
  // and spelling given here, one per line, and the stale text is replaced.
  ASSERT_EQ(f->Archive(out.string(), {"QZ_LO1VCOCC.BIN", "qz_refOscCC.bin", "nominalgain.cal", "jx_x.csv"}, missing),
            0);
  EXPECT_EQ(missing, "qz_refOscCC.bin\njx_x.csv\n");
  const fs::path zip = out / "VYXB06A_B0000001_1.zip";
  ASSERT_TRUE(fs::exists(zip)) << "the first free number";
  const fs::path extracted = rootBase / "extracted";
  // Two files and the image of the flash.
  ASSERT_EQ(ZipFile(zip.string(), false).ExtractAll(extracted.string()), 3);
  EXPECT_EQ(ReadBytes(extracted / "qz_lo1VcoCC.bin"), PatternBytes(600, 1));
  EXPECT_EQ(ReadBytes(extracted / "NominalGain.cal"), PatternBytes(3000, 2));
  EXPECT_EQ(ReadBytes(extracted / "VYXB06A_B0000001.bin"), Flash().Contents()) << "the whole flash";
  EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary image is gone";

  // With nothing expected nothing can be missing, so the old report must be emptied; the archive
  // itself takes the next free number, 2.
  ASSERT_EQ(f->Archive(out.string(), {}, missing), 0);
  EXPECT_EQ(missing, "");
  EXPECT_TRUE(fs::exists(out / "VYXB06A_B0000001_2.zip"));
}

TEST_F(FfsArchive, AnArchiveIsRefusedForAMissingFolderAFileOrAFullSetOfNames) {
  auto f = Make();
  std::string missing = "stale";
  // The report is cleared but not filled: without a mounted file system there is no directory to
  // compare with.
  EXPECT_EQ(f->Archive(out.string(), {"a"}, missing), 3402) << "not mounted";
  EXPECT_EQ(missing, "");
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  // A missing folder, 3422, is told apart from a path that names a plain file, 3423.
  EXPECT_EQ(f->Archive((out / "absent").string(), {}, missing), 3422);
  { std::ofstream(out / "plain") << "x"; }
  EXPECT_EQ(f->Archive((out / "plain").string(), {}, missing), 3423);
  // Takes each number from 0 to 99. Every file holds its own number, so the check of the last one
  // would notice if an archive had been written over it.
  for (int n = 0; n < 100; ++n) {
    std::ofstream(out / ("VYXB06A_B0000001_" + std::to_string(n) + ".zip")) << n;
  }
  EXPECT_EQ(f->Archive(out.string(), {"a"}, missing), 3425);
  EXPECT_EQ(ReadBytes(out / "VYXB06A_B0000001_99.zip"), std::vector<std::uint8_t>({'9', '9'})) << "untouched";
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A name of bytes that are no UTF-8 is a plain flash name (another host may
// have written it): the archive holds it like any other, and the wide path
// that cannot spell it is refused instead of thrown at the caller.
TEST_F(FfsArchive, ANameThatIsNoUtf8IsArchivedAndItsWidePathRefused) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  // The byte 0xE9 opens a three-byte sequence in UTF-8, but the s that follows cannot continue it,
  // so the name is no valid UTF-8.
  const std::string latin = "m\xe9sure.cal";
  ASSERT_EQ(Add(*f, "qz_lo1VcoCC.bin", PatternBytes(600, 1)), 0);
  ASSERT_EQ(Add(*f, latin, PatternBytes(900, 3)), 0);
  std::string missing;
  ASSERT_EQ(f->Archive(out.string(), {latin}, missing), 0);
  EXPECT_EQ(missing, "");
  const fs::path extracted = rootBase / "extracted";
  ASSERT_EQ(ZipFile((out / "VYXB06A_B0000001_0.zip").string(), false).ExtractAll(extracted.string()), 3);
  // (A zip reader spells a name that is no UTF-8 as code page 437.)
  int found = 0;
  // The extracted file may be spelt differently, so it is looked for by its content.
  for (const auto& e : fs::directory_iterator(extracted)) found += ReadBytes(e.path()) == PatternBytes(900, 3) ? 1 : 0;
  EXPECT_EQ(found, 1);
  wchar_t path[1000];
  ReturnStatus status = 0;
  // The buffer has ample room, so the 3420 is about the name and not about space, which would be
  // 3211.
  EXPECT_NO_THROW(status = f->RetrievePathToFlashFile(path, 1000, latin));
  EXPECT_EQ(status, 3420);
  EXPECT_EQ(f->RetrievePathToFlashFile(path, 1000, "qz_lo1VcoCC.bin"), 0) << "the others keep their paths";
}

// An archive that fails after it began leaves nothing behind: no archive of
// some of the files under the name a complete one would have.
TEST_F(FfsArchive, AFailedArchiveLeavesNoPartOfItInTheFolder) {
  auto f = Make();
  ASSERT_EQ(f->Mount("VYXB06A", "B0000001", true), 0);
  ASSERT_EQ(Add(*f, "qz_lo1VcoCC.bin", PatternBytes(600, 1)), 0);
  ASSERT_EQ(Add(*f, "qz_refOscCC.bin", PatternBytes(700, 2)), 0);
  // With one cached copy gone and the other intact, part of the files can still be archived, which
  // is the situation to be cleaned up.
  fs::remove(Folder() / "qz_refOscCC.bin");  // its cached copy went missing
  std::string missing;
  EXPECT_EQ(f->Archive(out.string(), {}, missing), 3424);
  // Neither a partial archive nor the temporary image may stay; a later run would otherwise find
  // the number taken.
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(fs::is_empty(tmp));
}

// ------------------------------------------------------------ the manager

TEST(FlashManager, AConnectMountsTheSystemFileSystemAndFindsACalibrationFile) {
  ScopedProgramDataRoot programData("flash-manager");  // a host cache no other test purges
  ManagerTestBench bench("bexel:B0000001,large=1");
  FlashImageBuilder::Directory dir;
  dir.generation.fill(0x5A);
  const std::vector<std::uint8_t> table = PatternBytes(3000, 8);
  const std::vector<std::uint8_t> area =
      FlashImageBuilder::FileSystem(kSizeKiB, {{"NominalGain.cal", table, kT0}}, dir);
  // Has to precede the connect, which mounts the file system and fills the cache.
  ASSERT_TRUE(bench.Firmware().SystemFlash().Load(kAreaOffset, area));
  ASSERT_EQ(DEVICE_Connect(0), 0);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  FlashFileSystem* system = manager->FileSystem(0);
  ASSERT_NE(system, nullptr);
  // The test never calls Mount itself, so the connect must have done it.
  EXPECT_TRUE(system->IsMounted());
  EXPECT_EQ(system->FirstPage(), 6400u);
  EXPECT_EQ(manager->FileSystem(1), nullptr) << "no module fitted";

  wchar_t path[260];
  const std::size_t before = bench.Commands().size();
  ASSERT_EQ(manager->RetrievePathToFlashFile(0, path, 260, "nominalgain.cal"), 0);
  EXPECT_EQ(ReadBytes(wstring2string(path)), table);
  const std::vector<std::uint16_t> commands = bench.Commands();
  // The file was cached at the connect, so looking up its path sends nothing between the two mode
  // commands.
  ASSERT_EQ(commands.size(), before + 2) << "the mode bracket and nothing else";
  EXPECT_EQ(commands[before], 11);
  EXPECT_EQ(commands[before + 1], 11);
  EXPECT_EQ(manager->RetrievePathToFlashFile(1, path, 260, "nominalgain.cal"), 3402);

  // Two levels up from the cached file, outside the folder in which the cache keeps its copies.
  const fs::path in = fs::path(wstring2string(path)).parent_path().parent_path() / "new.bin";
  { std::ofstream(in, std::ios::binary).write("abc", 3); }
  ASSERT_EQ(manager->AddFlashFile(0, string2wstring(in.string()).c_str(), "new.bin", true), 0);
  // Mounted again without formatting: the new file must still be listed, which shows that the add
  // was committed.
  ASSERT_EQ(manager->MountFlash(0, false), 0);
  ASSERT_EQ(manager->RetrievePathToFlashFile(0, path, 260, "new.bin"), 0);
  EXPECT_EQ(ReadBytes(wstring2string(path)), std::vector<std::uint8_t>({'a', 'b', 'c'}));
  EXPECT_EQ(DEVICE_Disconnect(), 0);
}

TEST(FlashManager, AnOrlinHasNoFileSystem) {
  ManagerTestBench bench("orlin:O0000001");
  ASSERT_EQ(DEVICE_Connect(0), 0);
  cDataManager* manager = cDataManager::Current();
  // The pointer is null, so the manager's functions have to check it before use; they answer 3402,
  // as for a module that is not fitted.
  EXPECT_EQ(manager->FileSystem(0), nullptr);
  EXPECT_EQ(manager->MountFlash(0, false), 3402);
  wchar_t path[260];
  EXPECT_EQ(manager->RetrievePathToFlashFile(0, path, 260, "x"), 3402);
  EXPECT_EQ(DEVICE_Disconnect(), 0);
}

}  // namespace
}  // namespace VYX_API::test
