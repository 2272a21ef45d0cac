// The calibration-table file framework, driven through a small derived table:
// the file image byte by byte, loading from the host copy of a flash file,
// writing back, the engineering copies, the flags, the checks of hostile
// files, the class-wide normalisation table and the two-point interpolation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "hostutil/StringConversion.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using Bytes = std::vector<std::uint8_t>;

// The last component must equal kTableName: the table keeps only the part after the last backslash
// as its flash name, and TableFile() builds the host path from that constant.
constexpr const char* kTablePath = "c:\\temp\\_pelterra\\qz_testCC.bin";
constexpr const char* kTableName = "qz_testCC.bin";

// Reads four bytes, lowest first, whatever the host's byte order. The caller must know that four
// bytes are there. Each byte is widened to 32 unsigned bits before the shift, so a top byte of
// 0x80 or more does not run into the sign bit of an int.
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Payload of the test table: version, count, the floats; count is the
// number of floats unless given.
Bytes PayloadWithCount(std::int32_t version, const std::vector<float>& values, std::uint32_t count) {
  // The count is written as given, not checked against the floats, so a test can build a payload
  // that lies about its length: two floats with a count of 1000 still give 16 bytes.
  Bytes b;
  Put32(b, static_cast<std::uint32_t>(version));
  Put32(b, count);
  for (float f : values) {
    std::uint32_t u;
    // Copies the bit pattern of the float; a conversion would turn 1.5 into 1.
    std::memcpy(&u, &f, 4);
    Put32(b, u);
  }
  return b;
}

// The honest form, 8 + 4 * n bytes: four floats give 24 bytes.
Bytes FloatsPayload(std::int32_t version, const std::vector<float>& values) {
  return PayloadWithCount(version, values, static_cast<std::uint32_t>(values.size()));
}

// "\nDate-Time: YYYY-MM-DD-hh-mm-ss\n"
bool IsDateTimeLine(const std::string& line) {
  // Only the lowercase 'd' stands for a digit. The capital 'D' of "Date-Time" is compared as it
  // is.
  const std::string pattern = "\nDate-Time: dddd-dd-dd-dd-dd-dd\n";
  // The equal length checked here keeps the index into the pattern within range in the loop below.
  if (line.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The conditional picks the test for each position: a digit where the pattern has 'd', the
    // very same character elsewhere. The cast is needed because isdigit is undefined for negative
    // char values.
    if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i]) return false;
  }
  return true;
}

// Adds the bytes as unsigned values, so 0xFF counts 255 and not -1; twelve of them give 3060.
std::uint32_t Sum(const Bytes& b) {
  std::uint32_t s = 0;
  for (std::uint8_t x : b) s += x;
  return s;
}

// A table file built independently of the framework.
Bytes Image(const std::string& header, const Bytes& payload) {
  // Layout: header size, checksum, header text, payload. The size includes the two leading words,
  // so an empty text gives 8, and it is also the offset of the payload. The checksum covers the
  // payload alone, so header text can vary without touching it.
  Bytes b;
  Put32(b, static_cast<std::uint32_t>(8 + header.size()));
  Put32(b, Sum(payload));
  b.insert(b.end(), header.begin(), header.end());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// The derived table: a version-3 list of floats (version 2 is read too).
class TestTable : public CalibConstantBase {
 public:
  // Keeps the pointer and not a copy, so the path string must outlive the table; the string
  // literals used here do. The full path serves the engineering copies, while SetFileName reduces
  // it to the flash name.
  TestTable(DataManagerBase& m, cHW& hw, const char* path = kTablePath) : CalibConstantBase(m, hw), m_path(path) {
    m_expectedVersion = 3;
    m_description = "Test calibration constants";
    SetFileName(path);
  }
  std::vector<float> values;
  // Any value but noError makes Serialize answer it before it allocates, which lets a test fail a
  // write at that step.
  ReturnStatus serializeStatus = noError;

  ReturnStatus LoadDebugFile() override { return LoadFromFile(m_path); }
  ReturnStatus SaveDebugFile() override { return SaveToFile(m_path); }
  // Hands out a new[] buffer and keeps no pointer to it, so releasing it falls to the caller. When
  // serializeStatus forces a failure, neither output is touched.
  ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override {
    if (serializeStatus != noError) return serializeStatus;
    const Bytes b = FloatsPayload(m_expectedVersion, values);
    *payload = new std::uint8_t[b.size()];
    std::memcpy(*payload, b.data(), b.size());
    *size = static_cast<std::int32_t>(b.size());
    return noError;
  }
  // Clears the enable flag first and sets it again only after the data are in place, so a refused
  // payload leaves the table disabled. The values are resized after the last check, so a refusal
  // also leaves the earlier data as they were.
  ReturnStatus ParsePayload(const std::uint8_t* p, std::int32_t size) override {
    SetEnable(false);
    // The size is checked in two steps so that the version can be judged before the count: a
    // four-byte payload with an unknown version answers 3307, and one with a known version 3308.
    if (size < 4) return 3308;
    m_versionRead = static_cast<std::int32_t>(Get32(p));
    if (m_versionRead != 3 && m_versionRead != 2) return 3307;
    if (size < 8) return 3308;
    const std::int32_t count = static_cast<std::int32_t>(Get32(p + 4));
    // Dividing the size keeps 4 * count from overflowing: with 16 bytes and a count of 1000, (16 -
    // 8) / 4 = 2 refuses it before the product is formed. The last comparison catches leftover
    // bytes: 17 bytes with a count of 2 pass the division but are not 8 + 8.
    if (count < 0 || count > (size - 8) / 4 || size != 8 + 4 * count) return 3308;
    values.resize(static_cast<std::size_t>(count));
    std::memcpy(values.data(), p + 8, 4 * static_cast<std::size_t>(count));
    SetEnable(true);
    return noError;
  }

 private:
  const char* m_path;
};

// A table with only the mandatory part.
class BareTable : public CalibConstantBase {
 public:
  using CalibConstantBase::CalibConstantBase;
  // Succeeds with a null payload of size 0. The other virtual methods stay those of the base
  // class, so the tests can see its defaults.
  ReturnStatus Serialize(std::uint8_t** payload, std::int32_t* size) override {
    *payload = nullptr;
    *size = 0;
    return noError;
  }
};

// These two numbers appear in the header as "FPGA Version: 3.120".
class VersionedRF : public FakeRFControl {
 public:
  unsigned GetFWMajorRev() override { return 3; }
  unsigned GetFWMinorRev() override { return 120; }
};

class CalibConstantBaseTest : public CalibTableFixture {
 protected:
  // A file that cannot be opened reads as empty, so the result alone does not tell a missing file
  // from an empty one.
  Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Replaces earlier content. The parent folder must exist; a failed write is not reported here
  // and shows up only in the checks that follow.
  void WriteFile(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // The host side of kTablePath: `root` stands for c:\temp.
  std::filesystem::path TableFile() const { return root / "_pelterra" / kTableName; }
  // Whether a temporary file of WriteToDevice is left in the engineering folder.
  bool TempFileExists() const {
    // Looks at the top level of the folder only. rfind with position 0 can match only at the start
    // of the name, which makes it a prefix test.
    for (const auto& entry : std::filesystem::directory_iterator(root))
      if (entry.path().filename().string().rfind(CalibConstantBase::kTempFilePrefix, 0) == 0) return true;
    return false;
  }

  // Members are constructed in this order, and hw takes references or pointers to the two before
  // it, so it must stay last.
  FakeDataManager manager;
  VersionedRF rf;
  FakeHW hw{manager, &rf};
};

TEST_F(CalibConstantBaseTest, ConstructionState) {
  // The station text and the normalisation table belong to the class and not to an object. Both
  // are filled before the table is constructed, to show that construction empties them.
  CalibConstantBase::SetTestStationVersion("left over");
  ASSERT_EQ(CalibConstantBase::SetNormAt(1e9, 2.5f), 0);
  BareTable t(manager, hw);
  EXPECT_FALSE(t.GetEnable());
  EXPECT_FALSE(t.IsValid());
  EXPECT_FALSE(t.IsLoaded());
  EXPECT_STREQ(t.GetFileName(), "unnamed.bin");
  EXPECT_EQ(t.GetHeaderSize(), 8);
  EXPECT_EQ(t.GetVersionRead(), 0);
  EXPECT_EQ(t.GetStartTemp(), 0.0);
  EXPECT_EQ(t.GetStopTemp(), 0.0);
  for (int i = 0; i < CalibConstantBase::kHeaderLineCount; ++i) EXPECT_STREQ(t.GetHeaderLine(i), "");
  EXPECT_STREQ(CalibConstantBase::GetTestStationVersion(), "");
  // Starts at a value the call must replace, so the 0 checked below can only come from GetNormAt.
  float v = -1;
  ASSERT_EQ(CalibConstantBase::GetNormAt(1e9, &v), 0);
  EXPECT_EQ(v, 0.0f);  // the table was emptied
  t.SetEnable(true);
  EXPECT_TRUE(t.GetEnable());
  EXPECT_TRUE(t.IsValid());
  // The base class answers -1 for both engineering copies, and its ParsePayload accepts an empty
  // payload, even a null one.
  EXPECT_EQ(t.LoadDebugFile(), -1);
  EXPECT_EQ(t.SaveDebugFile(), -1);
  EXPECT_EQ(t.ParsePayload(nullptr, 0), 0);
}

TEST_F(CalibConstantBaseTest, SetFileNameKeepsThePartAfterTheLastBackslash) {
  BareTable t(manager, hw);
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"c:\\temp\\_pelterra\\qz_ifChanRespCC.bin", "qz_ifChanRespCC.bin"},
      {"plain.bin", "plain.bin"},
      {"a\\", ""},
      {"c:\\x\\0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
  };
  // A path that ends in a backslash gives an empty name, and a 40-character name is cut to its
  // first 31 characters.
  for (const auto& c : cases) {
    t.SetFileName(c.path);
    EXPECT_STREQ(t.GetFileName(), c.name) << c.path;
  }
}

TEST_F(CalibConstantBaseTest, SavedFileIsByteExactAndLoadsBack) {
  TestTable t(manager, hw);
  t.values = {1.5f, -2.25f, 1e6f, 0.0f};
  manager.deviceTemperature = 31.5;
  // Takes the temperature of this moment as the start; BuildHeader takes the one it finds as the
  // stop. Hence the change from 31.5 to 40.25 between the two calls.
  t.RecordStartTemp();
  manager.deviceTemperature = 40.25;
  manager.nomenclature = "VYXB01A";
  manager.serialNumber = "B010101";
  // Must come after the table is constructed, because construction empties this text, and before
  // BuildHeader, which puts it into the header.
  CalibConstantBase::SetTestStationVersion("TS-7");
  t.BuildHeader();
  t.SetEnable(true);
  ASSERT_EQ(t.SaveDebugFile(), 0);

  // Indexed like GetHeaderLine, so entry 0 holds the place of the line that depends on the clock.
  const std::string expectedLines[] = {
      "",  // date and time, matched below
      "Start Temp: 31.50\n",        "Stop Temp: 40.25\n",
      "API Version: 3.23.0022.0\n", "FX3 Version: V1.2\n",
      "FPGA Version: 3.120\n",      "Test Station Version: TS-7\n",
      "Product Name: VYXB01A\n",    "Product S/N: B010101\n",
      "HW Board Version: 9\n",
  };
  EXPECT_TRUE(IsDateTimeLine(t.GetHeaderLine(0))) << t.GetHeaderLine(0);
  // Only the time line is taken from the table itself; the other nine come from the expected
  // texts, so the image compared below does not rest on what the table reports for them.
  std::string header = t.GetHeaderLine(0);
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(t.GetHeaderLine(i), expectedLines[i]);
    header += expectedLines[i];
  }
  EXPECT_EQ(t.GetHeaderSize(), static_cast<std::int32_t>(8 + header.size()));
  const Bytes payload = FloatsPayload(3, t.values);
  EXPECT_EQ(ReadFile(TableFile()), Image(header, payload));

  TestTable u(manager, hw);
  ASSERT_EQ(u.LoadDebugFile(), 0);
  EXPECT_EQ(u.values, t.values);
  EXPECT_EQ(u.GetVersionRead(), 3);
  EXPECT_TRUE(u.GetEnable());
  EXPECT_FALSE(u.IsLoaded());  // only ReadFromDevice sets it
  // The stop temperature is read back out of the header text.
  EXPECT_EQ(u.GetStopTemp(), 40.25);
  // A table that was only loaded writes an empty header of size 8.
  ASSERT_EQ(u.SaveToFile("c:\\temp\\_pelterra\\copy.bin"), 0);
  EXPECT_EQ(ReadFile(root / "_pelterra" / "copy.bin"), Image("", payload));
}

TEST_F(CalibConstantBaseTest, LongIdentityTextsAreCutToTheirField) {
  TestTable t(manager, hw);
  manager.nomenclature = std::string(120, 'N');
  CalibConstantBase::SetTestStationVersion(std::string(80, 'S').c_str());
  // The station text is cut twice: to 49 characters when it is set, and again when its header line
  // is built.
  EXPECT_EQ(std::strlen(CalibConstantBase::GetTestStationVersion()), 49u);
  t.BuildHeader();
  // A line holds 49 characters with its label: 14 + 35 here and 22 + 27 for the station. The cut
  // takes the closing line feed with it.
  EXPECT_EQ(std::string(t.GetHeaderLine(7)), "Product Name: " + std::string(35, 'N'));
  EXPECT_EQ(std::string(t.GetHeaderLine(6)), "Test Station Version: " + std::string(27, 'S'));
  // The header size must follow the lines as cut, because it gives the offset of the payload.
  std::int32_t size = 8;
  for (int i = 0; i < 10; ++i) size += static_cast<std::int32_t>(std::strlen(t.GetHeaderLine(i)));
  EXPECT_EQ(t.GetHeaderSize(), size);
}

TEST_F(CalibConstantBaseTest, WriteToDeviceStoresTheFileAndReadFromDeviceLoadsIt) {
  TestTable t(manager, hw);
  t.values = {7.0f, 8.5f};
  t.BuildHeader();
  ASSERT_EQ(t.SaveDebugFile(), 0);
  ASSERT_EQ(t.WriteToDevice(), 0);
  EXPECT_FALSE(TempFileExists());
  Bytes flash;
  ASSERT_TRUE(manager.GetFlashFile(0, kTableName, &flash));
  // The flash receives the same bytes as the engineering copy, header included.
  EXPECT_EQ(flash, ReadFile(TableFile()));

  TestTable r(manager, hw);
  ASSERT_EQ(r.ReadFromDevice(), 0);
  EXPECT_TRUE(r.IsLoaded());
  EXPECT_TRUE(r.GetEnable());
  EXPECT_EQ(r.values, t.values);
  EXPECT_NE(Log().find("}Loaded v3 qz_testCC.bin\n"), std::string::npos) << Log();

  // The loaded flag is cleared at the start of every read.
  manager.mounted[0] = false;
  // The table was loaded and enabled a moment ago; a failed read must not leave it looking loaded.
  EXPECT_EQ(r.ReadFromDevice(), 3402);
  EXPECT_FALSE(r.IsLoaded());
}

TEST_F(CalibConstantBaseTest, WriteFailuresLeaveNoTemporaryFile) {
  TestTable t(manager, hw);
  t.values = {1.0f};
  manager.mounted[0] = false;
  // The temporary file is written before the flash add is tried, so this failure must still remove
  // it.
  EXPECT_EQ(t.WriteToDevice(), 3402);  // the flash add's status
  EXPECT_FALSE(TempFileExists());

  manager.mounted[0] = true;
  t.serializeStatus = 3308;
  // Here the write stops earlier, at Serialize, and the flash add is not called, as the count
  // below shows.
  EXPECT_EQ(t.WriteToDevice(), 3308);
  EXPECT_FALSE(TempFileExists());
  EXPECT_EQ(manager.CallCount("AddFlashFile"), 1u);  // only the first attempt reached the flash
  EXPECT_FALSE(manager.GetFlashFile(0, kTableName, nullptr));

  // A failing Serialize leaves the file empty.
  EXPECT_EQ(t.SaveDebugFile(), 3308);
  // Checked first because file_size throws when the file is missing.
  ASSERT_TRUE(std::filesystem::exists(TableFile()));
  EXPECT_EQ(std::filesystem::file_size(TableFile()), 0u);
}

// A device manager whose flash add first lets a second table write (as a
// second write in this or another process would), and notes the host path
// and mode of every file it is given.
class OverlappingManager : public FakeDataManager {
 public:
  std::function<void()> during;
  std::vector<std::string> hostPaths;
  std::vector<unsigned> modes;
  ReturnStatus AddFlashFile(std::int32_t fs, const wchar_t* hostPath, const char* name, bool commit) override {
    const std::string path = wstring2string(hostPath);
    hostPaths.push_back(path);
    // lstat does not follow links, so a link handed over as the temporary file is noted as mode 0
    // and fails the check for 0600.
    struct stat st {};
    modes.push_back(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0u);
    // The hook is cleared before it runs. The nested write comes through this method again and
    // would otherwise start itself without end.
    if (auto run = std::exchange(during, nullptr)) run();
    // The first file is stored only after the nested write has finished. With a shared temporary
    // file, the second table's bytes would be stored under the first table's name.
    return FakeDataManager::AddFlashFile(fs, hostPath, name, commit);
  }
};

TEST_F(CalibConstantBaseTest, EachWriteToDeviceHasAPrivateTemporaryFile) {
  OverlappingManager flash;
  // This manager is not the fixture's, so the test mounts its volume itself.
  flash.mounted[0] = true;
  FakeHW flashHw{flash, &rf};
  TestTable first(flash, flashHw);
  first.values = {1.0f, 2.0f, 3.0f};
  TestTable second(flash, flashHw, "c:\\temp\\_pelterra\\qz_otherCC.bin");
  second.values = {9.0f};
  // A link planted where a fixed temporary name would be must not be followed.
  const std::filesystem::path victim = root / "victim.bin";
  WriteFile(victim, Bytes{1, 2, 3});
  std::filesystem::create_symlink(victim, root / "qz_calTemp.bin");

  // Stays -1 if the hook does not run, so a nested write that did not happen cannot pass as a
  // success.
  ReturnStatus secondStatus = -1;
  flash.during = [&] { secondStatus = second.WriteToDevice(); };
  ASSERT_EQ(first.WriteToDevice(), 0);
  ASSERT_EQ(secondStatus, 0);

  TestTable readFirst(flash, flashHw), readSecond(flash, flashHw, "c:\\temp\\_pelterra\\qz_otherCC.bin");
  ASSERT_EQ(readFirst.ReadFromDevice(), 0);
  ASSERT_EQ(readSecond.ReadFromDevice(), 0);
  EXPECT_EQ(readFirst.values, first.values);  // the overlapping write did not replace the first file
  EXPECT_EQ(readSecond.values, second.values);

  // Asserted before the entries are indexed. Entry 0 is the outer write, which is noted before its
  // hook runs, and entry 1 the nested one.
  ASSERT_EQ(flash.hostPaths.size(), 2u);
  EXPECT_NE(flash.hostPaths[0], flash.hostPaths[1]);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::filesystem::path(flash.hostPaths[i]).parent_path(), root) << flash.hostPaths[i];
    EXPECT_EQ(flash.modes[i], 0600u) << flash.hostPaths[i];
  }
  // The target of the link keeps its three bytes, so nothing was written through it.
  EXPECT_EQ(ReadFile(victim), (Bytes{1, 2, 3}));
  // The link is taken away first, so that it cannot count as a leftover if its name has the
  // temporary prefix.
  std::filesystem::remove(root / "qz_calTemp.bin");
  EXPECT_FALSE(TempFileExists());

  // Without an engineering folder of our own there is no temporary file, and nothing reaches the flash.
  std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::others_write);
  // With the folder writable by others the write is refused before the flash add, so the list of
  // host paths stays at two entries.
  EXPECT_EQ(first.WriteToDevice(), 3003);
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  EXPECT_EQ(flash.hostPaths.size(), 2u);
}

TEST_F(CalibConstantBaseTest, EngineeringCopiesStayInTheEngineeringFolder) {
  TestTable t(manager, hw);
  t.values = {1.0f};
  std::filesystem::remove_all(root / "_pelterra");
  EXPECT_EQ(t.SaveDebugFile(), 3003);  // the folder is not made on the fly
  EXPECT_EQ(t.LoadDebugFile(), 3003);
  // A path that climbs out of the engineering folder gets the same status as a missing folder or a
  // null path.
  EXPECT_EQ(t.SaveToFile("c:\\temp\\..\\..\\escape.bin"), 3003);
  EXPECT_EQ(t.SaveToFile(nullptr), 3003);
  EXPECT_EQ(t.LoadFromFile(nullptr), 3003);
  std::filesystem::create_directories(root / "_pelterra");
  ASSERT_EQ(t.SaveDebugFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(TableFile()));
}

struct BadFile {
  const char* what;
  Bytes image;
  ReturnStatus status;
  bool enableKept;  // a checksum failure keeps the flag; a parse clears it
};

TEST_F(CalibConstantBaseTest, BrokenAndHostileFilesAreRejectedAndLeaveTheTableLoadedButNotEnabled) {
  const Bytes good = FloatsPayload(3, {1.0f, 2.0f});
  // The last byte is the top byte of 2.0f, 0x40. It becomes 0x41, so the payload sums to one more
  // than the stored checksum.
  Bytes flipped = Image("", good);
  flipped.back() ^= 0x01;
  Bytes wrongSum = Image("", good);
  wrongSum[4] ^= 0x80;
  Bytes ones(12, 0xFF);  // checksum 255 * 12, taken unsigned: passes, then version -1 is refused
  Bytes bigHeader = Image("", good);
  // Gives 0x7FFFFFFF, the largest signed size; adding to it in 32 signed bits would overflow.
  bigHeader[0] = 0xFF, bigHeader[1] = 0xFF, bigHeader[2] = 0xFF, bigHeader[3] = 0x7F;
  Bytes negativeHeader = Image("", good);
  // Gives 0xFFFFFFFC, which is -4 as a signed size.
  negativeHeader[0] = 0xFC, negativeHeader[1] = 0xFF, negativeHeader[2] = 0xFF, negativeHeader[3] = 0xFF;
  Bytes smallHeader = Image("", good);
  smallHeader[0] = 4;
  Bytes pastEnd = Image("", good);
  // The file has 8 + 16 = 24 bytes, so the size becomes 25. A size equal to the file length is
  // accepted as an empty payload, which ParsePayload then refuses with 3308.
  pastEnd[0] = static_cast<std::uint8_t>(pastEnd.size() + 1);
  // The statuses follow the order of the checks: 3013 for the file's frame, 3005 for the checksum,
  // then 3307 and 3308 from ParsePayload. Only the last two reach the code that clears the enable
  // flag.
  const BadFile cases[] = {
      {"payload byte changed", flipped, 3005, true},
      {"checksum changed", wrongSum, 3005, true},
      {"all-0xFF payload", Image("", ones), 3307, false},
      {"unknown version", Image("", FloatsPayload(9, {1.0f})), 3307, false},
      {"count beyond the payload", Image("", PayloadWithCount(3, {1.0f, 2.0f}, 1000)), 3308, false},
      {"negative count", Image("", PayloadWithCount(3, {1.0f}, 0x80000000u)), 3308, false},
      {"no payload", Image("", {}), 3308, false},
      {"shorter than 8 bytes", Bytes{8, 0, 0, 0, 0}, 3013, true},
      {"empty file", Bytes{}, 3013, true},
      {"header size far beyond the file", bigHeader, 3013, true},
      {"negative header size", negativeHeader, 3013, true},
      {"header size below 8", smallHeader, 3013, true},
      {"header size one past the end", pastEnd, 3013, true},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    manager.PutFlashFile(0, kTableName, c.image);
    TestTable t(manager, hw);
    // A known value and a set flag, so that any change made by the failed read shows.
    t.values = {42.0f};
    t.SetEnable(true);
    GLOGGER().resetLog();
    EXPECT_EQ(t.ReadFromDevice(), c.status);
    // The loaded flag says that the file was fetched from the flash, not that its content was
    // accepted. After a checksum failure the enable flag also keeps its earlier value, so only the
    // returned status tells that the read failed.
    EXPECT_TRUE(t.IsLoaded());
    EXPECT_EQ(t.GetEnable(), c.enableKept);
    EXPECT_EQ(t.values, std::vector<float>{42.0f});  // the data stay as they were
    // The text ends at "API: " so that the test does not depend on what the line says after it.
    const std::string line = std::string("}Error ") + manager.GetErrorString(c.status) + " (" +
                             std::to_string(c.status) + ") loading cal file: qz_testCC.bin, API: ";
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
  }
  // An older accepted version and the unsigned checksum of high bytes.
  const Bytes older = FloatsPayload(2, {-1.0f, -2.0f, 1e-30f});
  manager.PutFlashFile(0, kTableName, Image("", older));
  TestTable t(manager, hw);
  ASSERT_EQ(t.ReadFromDevice(), 0);
  EXPECT_EQ(t.GetVersionRead(), 2);
  // Makes sure the sample needs more than one byte of checksum: -1.0f alone adds 0xBF + 0x80 =
  // 319.
  EXPECT_GT(Sum(older), 255u);
}

TEST_F(CalibConstantBaseTest, HeaderTextGivesTheStopTemperature) {
  // Header texts of 10 to 1000 bytes are accepted. Outside that range the size is logged and the
  // stop temperature stays 0, as the 1001-byte case shows although it holds a valid line. Inside
  // it, a value counts only if it is a number closed by a line feed.
  const struct {
    std::string header;
    double stopTemp;
    bool sizeLogged;
  } cases[] = {
      {"0123456789", 0.0, false},
      {"012345678", 0.0, true},
      {"\nDate-Time: x\nStop Temp: 12.50\nAPI Version: 1\n", 12.5, false},
      {"Stop Temp: -3.25\n", -3.25, false},
      {"..........Stop Temp: 12.5", 0.0, false},  // no line feed after the value
      {"Stop Temp: abc\n..........", 0.0, false},
      {"Stop Temp: 9\n" + std::string(987, '.'), 9.0, false},   // 1000 bytes
      {"Stop Temp: 9\n" + std::string(988, '.'), 0.0, true},    // 1001 bytes
      {"", 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.substr(0, 40));
    WriteFile(TableFile(), Image(c.header, FloatsPayload(3, {5.0f})));
    TestTable t(manager, hw);
    GLOGGER().resetLog();
    // The load succeeds in each case: a bad header text costs the stop temperature but not the
    // data.
    ASSERT_EQ(t.LoadDebugFile(), 0);
    EXPECT_EQ(t.GetStopTemp(), c.stopTemp);
    const std::string line = "}Invalid header size qz_testCC.bin, header size: " + std::to_string(c.header.size()) + ", API: ";
    EXPECT_EQ(Log().find(line) != std::string::npos, c.sizeLogged) << Log();
    EXPECT_EQ(t.values, std::vector<float>{5.0f});
  }
}

TEST_F(CalibConstantBaseTest, ReadFromDeviceWithoutAFileAnswersTheManagersStatusSilently) {
  TestTable t(manager, hw);
  EXPECT_EQ(t.ReadFromDevice(), 3406);
  EXPECT_FALSE(t.IsLoaded());
  EXPECT_FALSE(t.GetEnable());
  // A missing file is reported by status alone, unlike a broken one, which is also logged.
  EXPECT_EQ(Log().find("qz_testCC.bin"), std::string::npos) << Log();
}

TEST_F(CalibConstantBaseTest, BypassOptionLoadsOnlyTheFiveTables) {
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_CAL_FILES);
  const Bytes file = Image("", FloatsPayload(3, {3.0f}));
  manager.PutFlashFile(0, kTableName, file);
  manager.PutFlashFile(0, "QZ_REFOSCCC.BIN", file);
  TestTable skipped(manager, hw);
  EXPECT_EQ(skipped.ReadFromDevice(), 3003);
  EXPECT_FALSE(skipped.IsLoaded());
  // The skip is decided by name before the flash is asked for the file.
  EXPECT_EQ(manager.CallCount("RetrievePathToFlashFile"), 0u);
  EXPECT_NE(Log().find("}*** Skipped cal file: qz_testCC.bin\n"), std::string::npos) << Log();

  TestTable kept(manager, hw, "c:\\temp\\_pelterra\\QZ_REFOSCCC.BIN");
  EXPECT_EQ(kept.ReadFromDevice(), 0);
  EXPECT_TRUE(kept.IsLoaded());
  EXPECT_TRUE(kept.GetEnable());
}

TEST_F(CalibConstantBaseTest, NormalisationTableHoldsTenFrequencies) {
  // Constructed only to empty the class-wide table, which may hold entries from earlier tests.
  BareTable t(manager, hw);
  float v = -1;
  // Asking for an unknown frequency takes up an entry too. With the nine set below, the table is
  // full at ten.
  ASSERT_EQ(CalibConstantBase::GetNormAt(5e8, &v), 0);  // claims an entry, 0 dB
  EXPECT_EQ(v, 0.0f);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(CalibConstantBase::SetNormAt(1e9 * i, 0.5f * i), 0);
  // In a full table an unknown frequency is refused for reading as well as for writing, while the
  // ten known ones can still be changed.
  EXPECT_EQ(CalibConstantBase::SetNormAt(20e9, 1.0f), 3004);
  EXPECT_EQ(CalibConstantBase::GetNormAt(20e9, &v), 3004);
  EXPECT_EQ(CalibConstantBase::SetNormAt(3e9, -7.5f), 0);  // an existing entry is overwritten
  ASSERT_EQ(CalibConstantBase::GetNormAt(3e9, &v), 0);
  EXPECT_EQ(v, -7.5f);
  ASSERT_EQ(CalibConstantBase::GetNormAt(9e9, &v), 0);
  EXPECT_EQ(v, 4.5f);
  EXPECT_EQ(CalibConstantBase::GetNormAt(9e9, nullptr), 302);
  // Since constructing any table clears these entries for all of them, values set earlier do not
  // survive a later construction.
  BareTable again(manager, hw);  // every construction empties the table
  EXPECT_EQ(CalibConstantBase::SetNormAt(20e9, 1.0f), 0);
}

TEST_F(CalibConstantBaseTest, InterpolateLinearOnTwoPoints) {
  const BareTable t(manager, hw);
  EXPECT_EQ(t.InterpolateLinear(0.0, 10.0, 0.0, 100.0, 2.5), 25.0);
  // Outside the two points the line is extended and not clamped: -5 gives -50 and 15 gives 150.
  EXPECT_EQ(t.InterpolateLinear(0.0, 10.0, 0.0, 100.0, -5.0), -50.0);
  EXPECT_EQ(t.InterpolateLinear(0.0, 10.0, 0.0, 100.0, 15.0), 150.0);
  EXPECT_EQ(t.InterpolateLinear(1e9, 2e9, -3.0, -1.0, 1.5e9), -2.0);
  EXPECT_EQ(t.InterpolateLinear(0.0f, 10.0f, 0.0f, 100.0f, 2.5f), 25.0f);
  // A falling line past its second point: (5 - 2) / (4 - 2) = 1.5, so 1 + 1.5 * (0 - 1) = -0.5.
  // The values are exact in binary, which allows plain equality.
  EXPECT_EQ(t.InterpolateLinear(2.0f, 4.0f, 1.0f, 0.0f, 5.0f), -0.5f);
}

}  // namespace
}  // namespace VYX_API::test
