// The recording header block: its byte layout, the round trip, reading older
// and short files, typed access, the version-text parse and the fill from
// the device manager (against the test fakes).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/consumers/RecordingHeaderSource.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeRecordingManager.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API::test {
namespace {

using ByteVector = std::vector<unsigned char>;

// Closing in the destructor also covers a Write that throws halfway, and a temporary file vanishes
// when it is closed.
struct TmpFile {
  std::FILE* f = std::tmpfile();
  ~TmpFile() { std::fclose(f); }
};

ByteVector Written(VersionedHeaderFile& header) {
  TmpFile file;
  header.Write(file.f);
  // The position after Write is the number of bytes written, so the size comes from the file
  // itself and the tests can check it against 16384.
  ByteVector out(std::size_t(std::ftell(file.f)));
  std::rewind(file.f);
  EXPECT_EQ(std::fread(out.data(), 1, out.size(), file.f), out.size());
  return out;
}

void ReadFrom(VersionedHeaderFile& header, const ByteVector& bytes) {
  TmpFile file;
  std::fwrite(bytes.data(), 1, bytes.size(), file.f);
  std::rewind(file.f);
  header.Read(file.f);
}

// Copies the bytes instead of casting the pointer, because items sit at unaligned offsets: the
// double at 2084 is not on an 8-byte boundary. The value is taken in the host's byte order.
template <typename T>
T At(const ByteVector& b, std::size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// The range is half open: the byte at the end offset is not looked at.
bool AllZeroBytes(const ByteVector& b, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST(VersionedHeaderFile, FreshHeaderLayout) {
  VYXVersionedHeaderFile header(nullptr);
  ByteVector b = Written(header);
  ASSERT_EQ(b.size(), 16384u);
  EXPECT_EQ(ByteVector(b.begin() + 512, b.begin() + 520), (ByteVector{0x78, 0x56, 0x34, 0x12, 1, 2, 0, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[596]), 6), "VYXO01");
  EXPECT_TRUE(AllZeroBytes(b, 602, 628));
  EXPECT_TRUE(AllZeroBytes(b, 16384 - 4096, 16384));
  EXPECT_EQ(At<std::uint32_t>(b, 2048), 161u);
  // Six 32-bit values, low byte first: 16384, 16384, 0, 8178, 16356 and 28. 16356 is twice 8178.
  EXPECT_EQ((ByteVector(b.begin() + 2052, b.begin() + 2076)),
            (ByteVector{0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0xF2, 0x1F, 0, 0, 0xE4, 0x3F, 0, 0, 28, 0, 0, 0}));
  EXPECT_EQ(At<double>(b, 2084), 112e6);
  EXPECT_EQ(At<double>(b, 2092), 40e6);
  // The times are read from the clock when the header is made, so only a lower bound can be
  // tested.
  EXPECT_GE(At<std::int32_t>(b, 2108), 2024);  // Wall_Time year
  EXPECT_GE(At<std::int32_t>(b, 2152), 2024);  // UTC_Time year
  EXPECT_GE(At<std::int32_t>(b, 2192), 2024);  // Start_WallTime year
  EXPECT_EQ(At<std::uint32_t>(b, 4096), 3u);
  EXPECT_TRUE(AllZeroBytes(b, 4100, 16384 - 4096));
}

TEST(VersionedHeaderFile, WriteReadWriteGivesTheSameBytes) {
  VYXVersionedHeaderFile first(nullptr);
  ASSERT_TRUE(first.SetStringItem("FileID", "File_ID", VYXVersionedHeaderFile::kFileId));
  ASSERT_TRUE(first.SetStringItem("VersionInfo", "Device_SN", "B020304"));
  ASSERT_TRUE(first.SetDoubleItem("InstrumentSetup", "Trigger_Level", -12.5));
  ASSERT_TRUE(first.SetAlignmentState(true));
  ASSERT_TRUE(first.SetUInt64Item("Start_Timestamp", 0x1122334455667788ull));
  std::vector<float> ramp(501);
  for (int i = 0; i < 501; ++i) ramp[i] = float(i) * 0.5f;
  ASSERT_TRUE(first.SetCorrectionTable("Phase_Table", ramp.data()));
  ByteVector once = Written(first);

  VYXVersionedHeaderFile second(nullptr);
  ReadFrom(second, once);
  // Comparing whole blocks catches an item that is read with a wrong size or in a wrong order,
  // even one that no getter below asks for.
  EXPECT_EQ(Written(second), once);
  std::string serial;
  ASSERT_TRUE(second.GetStringItem("VersionInfo", "Device_SN", serial));
  EXPECT_EQ(serial, "B020304");
  ChannelCorrectionTable phase;
  ASSERT_TRUE(second.GetCorrectionTable("Phase_Table", phase));
  EXPECT_EQ(phase.values[500], 250.0f);
}

// A format 1.0.0 file as an older recorder wrote it: no 1.1.0 or 1.2.0 items,
// so the InstrumentSetup cluster follows Device_SN after 428 bytes.
TEST(VersionedHeaderFile, ReadsFormat100) {
  ByteVector b(16384, 0);
  std::memcpy(&b[0], "Quvenne VYXOrlin Data File", 26);
  const unsigned char version[8] = {0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0};
  // Bytes 4 to 7 hold format 1.0.0, and this decides which items the reader expects in the rest of
  // the block.
  std::memcpy(&b[512], version, 8);
  std::memcpy(&b[532], "O123456", 7);
  std::memcpy(&b[596], "NOTAMODEL", 9);  // padding in 1.0.0: never read
  const double refLevel = -7.25;
  std::memcpy(&b[1024], &refLevel, 8);

  VYXVersionedHeaderFile header(nullptr);
  ReadFrom(header, b);
  EXPECT_EQ(header.GetHeaderVersion(), (VersionTriple{1, 0, 0}));
  std::string text;
  ASSERT_TRUE(header.GetStringItem("VersionInfo", "Device_SN", text));
  EXPECT_EQ(text, "O123456");
  double value = 0;
  ASSERT_TRUE(header.GetDoubleItem("InstrumentSetup", "Reference_Level", value));
  EXPECT_EQ(value, refLevel);
  // The getters refuse items that the format read does not have, although the object still holds
  // their constructed values.
  EXPECT_FALSE(header.GetStringItem("VersionInfo", "Device_Nomenclature", text));
  WallTime t;
  EXPECT_FALSE(header.GetWallTimeItem("UTC_Time", t));
  EXPECT_FALSE(header.GetWallTimeItem("Start_WallTime", t));
  std::uint64_t u64 = 0;
  EXPECT_FALSE(header.GetUInt64Item("Start_Timestamp", u64));
  std::uint32_t u32 = 0;
  EXPECT_FALSE(header.GetUIntItem("DataFormat", "RefTime_Source", u32));
  // The format decides item by item, not by cluster: this item exists in 1.0.0 while
  // RefTime_Source in the same cluster does not.
  EXPECT_TRUE(header.GetUIntItem("DataFormat", "File_Data_Type", u32));

  // Written again at 1.0.0 the block keeps its layout, and the model-name
  // item, kept as constructed, is not written.
  ByteVector again = Written(header);
  ASSERT_EQ(again.size(), 16384u);
  EXPECT_EQ(At<double>(again, 1024), refLevel);
  EXPECT_TRUE(AllZeroBytes(again, 596, 1024));
}

TEST(VersionedHeaderFile, ShortFileReadsAsFormat100) {
  VYXVersionedHeaderFile writer(nullptr);
  writer.SetStringItem("FileID", "File_ID", "abc");
  ByteVector b = Written(writer);
  // The format version takes up bytes 516 to 519, so a file of 519 bytes lacks just its last byte.
  // The version cannot be read and 1.0.0 is assumed, while File_ID lies wholly inside what is
  // left.
  b.resize(519);
  VYXVersionedHeaderFile header(nullptr);
  ReadFrom(header, b);
  EXPECT_EQ(header.GetHeaderVersion(), (VersionTriple{1, 0, 0}));
  std::string text;
  ASSERT_TRUE(header.GetStringItem("FileID", "File_ID", text));
  EXPECT_EQ(text, "abc");
  // The version items lay beyond the end: unchanged.
  VersionTriple format;
  ASSERT_TRUE(header.GetVersionInfoTriple("File_Format", format));
  EXPECT_EQ(format, (VersionTriple{1, 2, 0}));
}

TEST(VersionedHeaderFile, BoolItemsTakeAnyNonZeroByteAsTrue) {
  VYXVersionedHeaderFile writer(nullptr);
  ByteVector b = Written(writer);
  b[1048] = 0x7F;  // Alignment_State
  VYXVersionedHeaderFile header(nullptr);
  ReadFrom(header, b);
  bool aligned = false;
  ASSERT_TRUE(header.GetAlignmentState(aligned));
  EXPECT_TRUE(aligned);
  // The odd byte is not carried through: a true item is written as 1.
  EXPECT_EQ(Written(header)[1048], 1);
}

TEST(VersionedHeaderFile, TypedAccessRefusesWrongTypeAndMissingNames) {
  VYXVersionedHeaderFile header(nullptr);
  EXPECT_FALSE(header.SetUIntItem("InstrumentSetup", "Trigger_Level", 5));
  EXPECT_FALSE(header.SetDoubleItem("NoSuchCluster", "Trigger_Level", 5.0));
  EXPECT_FALSE(header.SetDoubleItem("InstrumentSetup", "NoSuchItem", 5.0));
  EXPECT_FALSE(header.SetUInt64Item("Wall_Time", 1));
  EXPECT_FALSE(header.SetCorrectionTable("Phase_Table", nullptr));
  // Starts at a value other than the expected one, so the 0.0 proves both that the getter wrote it
  // and that the refused setter changed nothing.
  double level = 1.0;
  ASSERT_TRUE(header.GetDoubleItem("InstrumentSetup", "Trigger_Level", level));
  EXPECT_EQ(level, 0.0);
  // The name of an item is not found as a cluster.
  EXPECT_EQ(header.FindCluster("Trigger_Level"), nullptr);
  ASSERT_NE(header.FindCluster("SignalPath"), nullptr);
}

TEST(VersionedHeaderFile, LongSerialMakesWriteFailAtItsItem) {
  VYXVersionedHeaderFile header(nullptr);
  // The setter accepts any length; the limit is enforced only in Write. The item is 64 bytes wide,
  // from 532 to 596, so 65 characters fail and 64 fit with no room for a terminator.
  ASSERT_TRUE(header.SetStringItem("VersionInfo", "Device_SN", std::string(65, 'S')));
  TmpFile file;
  try {
    header.Write(file.f);
    FAIL() << "no length error";
  } catch (const std::length_error& e) {
    EXPECT_NE(std::string(e.what()).find("Device_SN"), std::string::npos) << e.what();
  }
  ASSERT_TRUE(header.SetStringItem("VersionInfo", "Device_SN", std::string(64, 'S')));
  EXPECT_EQ(Written(header).size(), 16384u);
}

// Leading text before the digits is skipped and a fourth part is ignored. Numbers wrap to the
// field's width: 70000 becomes 4464 in the 16-bit build, and 300 becomes 44 in the 8-bit major.
// With two parts the build repeats them, minor in the high byte: 1.5 gives 0x0501.
TEST(VersionTriple, FromText) {
  struct Case {
    const char* text;
    VersionTriple expected;
  } cases[] = {
      {"3.23.0022.0", {3, 23, 22}},
      {"V1.2.3", {1, 2, 3}},
      {"V1.5", {1, 5, 0x0501}},
      {"1.2.70000", {1, 2, std::uint16_t(70000)}},
      {"300.1.1", {std::uint8_t(300), 1, 1}},
  };
  for (const Case& c : cases) {
    VersionTriple v = VersionTriple::FromText(c.text);
    EXPECT_EQ(v, c.expected) << c.text << " gave " << int(v.major) << "." << int(v.minor) << "." << v.build;
  }
  // A run of digits too long for any integer is taken modulo 2^32, not overflowed.
  EXPECT_NO_THROW(VersionTriple::FromText("99999999999999999999.1.1"));
  // A triple of zeros is refused just like a text with no digits, so 0.0.0 cannot be used as a
  // version.
  for (const char* bad : {"", "0.0.0", "V", "..."}) {
    try {
      VersionTriple::FromText(bad);
      ADD_FAILURE() << "accepted \"" << bad << "\"";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string(bad) + " is not in proper dotted triple notation");
    }
  }
}

// --- the fill ----------------------------------------------------------

struct FillBench : RecordingManagerBench {
  // The manager belongs to the base, which is built first, so its address is valid here.
  VYXVersionedHeaderFile header{&manager};
  FillBench() { header.SetDataMode(1); }
};

TEST(VYXVersionedHeaderFileFill, EveryItemFromTheManager) {
  FillBench bench;
  ASSERT_EQ(bench.header.FillFromInstrument(), noError);
  ByteVector b = Written(bench.header);
  ASSERT_EQ(b.size(), 16384u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "Quvenne VYXOrlin Data File");
  EXPECT_TRUE(AllZeroBytes(b, 26, 512));
  // Three versions of four bytes each. The second and third came from two-part texts, so their
  // build bytes repeat major and minor: 1, 2, 1, 2 and 3, 120, 3, 120.
  EXPECT_EQ(ByteVector(b.begin() + 520, b.begin() + 532), (ByteVector{3, 23, 22, 0, 1, 2, 1, 2, 3, 120, 3, 120}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[532])), "B010101");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[596])), "VYXB01A");
  EXPECT_EQ(At<double>(b, 1024), -10.0);
  EXPECT_EQ(At<double>(b, 1032), 2.4e9);
  EXPECT_EQ(At<double>(b, 1040), 40.0);
  EXPECT_EQ(At<std::uint32_t>(b, 1056), 1u);
  EXPECT_EQ(At<std::uint32_t>(b, 1060), 2u);
  EXPECT_EQ(At<std::uint32_t>(b, 1064), 3u);
  EXPECT_EQ(At<double>(b, 1068), -33.5);
  EXPECT_EQ(At<std::uint32_t>(b, 2052), 16384u);
  EXPECT_EQ(At<std::uint32_t>(b, 2068), 16356u);
  EXPECT_EQ(At<double>(b, 2076), 28e6);
  EXPECT_EQ(At<std::uint32_t>(b, 2104), 0u);
  // 1700000000 s is 2023-11-14 22:13:20 UTC.
  WallTime utc = At<WallTime>(b, 2152);
  EXPECT_EQ((std::vector<int>{utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second, utc.nanoseconds}),
            (std::vector<int>{2023, 11, 14, 22, 13, 20, 123456789}));
  // The local time depends on the machine's time zone, so only the part that no zone shifts is
  // compared.
  EXPECT_EQ(At<WallTime>(b, 2108).nanoseconds, 123456789);
  EXPECT_EQ(At<std::uint64_t>(b, 2136), 0xABCDEF0123ull);
  EXPECT_EQ(At<std::uint64_t>(b, 2144), 112000000u);
  EXPECT_EQ(At<std::uint32_t>(b, 2180), 2u);
  EXPECT_EQ(At<std::uint64_t>(b, 2184), 0u);
  EXPECT_EQ(At<double>(b, 3072), 3.0 / 32767.0);
  EXPECT_EQ(At<double>(b, 3080), 4.25e-6);
  EXPECT_EQ(At<std::uint32_t>(b, 4096), 1u);
  // The count of valid points comes before three tables of 501 floats, 2004 bytes each, at 4356,
  // 6360 and 8364. Index 2 is therefore the last point filled, and the rest of the table must stay
  // zero.
  EXPECT_EQ(At<std::uint32_t>(b, 4352), 3u);
  EXPECT_EQ(At<float>(b, 4356 + 4 * 2), 3e6f);
  EXPECT_EQ(At<float>(b, 6360 + 4 * 2), -1.0f);
  EXPECT_EQ(At<float>(b, 8364 + 4 * 2), 4.0f);
  EXPECT_TRUE(AllZeroBytes(b, 4356 + 12, 6360));
}

TEST(VYXVersionedHeaderFileFill, CorrectionCases) {
  {  // more points than a table holds: the first 501 are kept
    FillBench bench;
    bench.calibration.correction.points = 600;
    ASSERT_EQ(bench.header.FillFromInstrument(), noError);
    ByteVector b = Written(bench.header);
    EXPECT_EQ(At<std::uint32_t>(b, 4352), 501u);
    // Index 500 is the last one a table holds. The points past it are dropped without an error,
    // and the stored count is the cut one, not 600.
    EXPECT_EQ(At<float>(b, 4356 + 4 * 500), 501e6f);
    EXPECT_EQ(At<float>(b, 6360), 0.0f);
    EXPECT_EQ(At<float>(b, 6360 + 4 * 500), -250.0f);
  }
  {  // the LF path and a failing table
    FillBench bench;
    bench.hw.freqSettings.LFPath = true;
    bench.calibration.correction.throws = true;
    // A correction that throws does not fail the fill: the path is still recorded as 0, the count
    // is 0 and the tables stay empty.
    ASSERT_EQ(bench.header.FillFromInstrument(), noError);
    ByteVector b = Written(bench.header);
    EXPECT_EQ(At<std::uint32_t>(b, 4096), 0u);
    EXPECT_EQ(At<std::uint32_t>(b, 4352), 0u);
    EXPECT_TRUE(AllZeroBytes(b, 4356, 10368));
  }
  {  // no enabled correction: construction values
    FillBench bench;
    bench.calibration.correction.enabled = false;
    ASSERT_EQ(bench.header.FillFromInstrument(), noError);
    ByteVector b = Written(bench.header);
    // With the correction disabled this item keeps its constructed 3, unlike the 1 and 0 that the
    // two signal paths give.
    EXPECT_EQ(At<std::uint32_t>(b, 4096), 3u);
    EXPECT_TRUE(AllZeroBytes(b, 4100, 10368));
  }
}

TEST(VYXVersionedHeaderFileFill, LongSerialIsCutToTheItem) {
  FillBench bench;
  // The fill has to cut the text itself, because a longer one would be accepted by the setter and
  // then make Write throw.
  bench.manager.serialNumber = std::string(80, 'Q');
  ASSERT_EQ(bench.header.FillFromInstrument(), noError);
  std::string serial;
  ASSERT_TRUE(bench.header.GetStringItem("VersionInfo", "Device_SN", serial));
  EXPECT_EQ(serial, std::string(64, 'Q'));
  EXPECT_EQ(Written(bench.header).size(), 16384u);
}

TEST(VYXVersionedHeaderFileFill, FailuresComeBackAsStatus) {
  {  // a manager that cannot serve the fill
    FakeDataManager plain;
    VYXVersionedHeaderFile header(&plain);
    EXPECT_EQ(header.FillFromInstrument(), errorNotConnected);
    EXPECT_EQ(VYXVersionedHeaderFile(nullptr).FillFromInstrument(), errorNotConnected);
  }
  {  // no firmware version: the parse refuses the empty text
    FillBench bench;
    // The empty version text makes FromText throw, and the fill turns that exception into a status
    // for its caller.
    bench.manager.identityStatus = 3801;
    EXPECT_EQ(bench.header.FillFromInstrument(), errorParameter);
  }
  {  // the connection lost after the first checkpoint: the reference level is set, nothing after it
    FillBench bench;
    // The fill checks the connection between its steps and does not roll back, so a failed fill
    // leaves a partly filled header. With one check left, the step after the second check is never
    // reached.
    bench.manager.checksLeft = 1;
    EXPECT_EQ(bench.header.FillFromInstrument(), errorNotConnected);
    double v = 0;
    bench.header.GetDoubleItem("InstrumentSetup", "Reference_Level", v);
    EXPECT_EQ(v, -10.0);
    bench.header.GetDoubleItem("InstrumentSetup", "RF_Center_Frequency", v);
    EXPECT_EQ(v, 0.0);
  }
}

}  // namespace
}  // namespace VYX_API::test
