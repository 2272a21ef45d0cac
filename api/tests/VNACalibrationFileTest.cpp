// The VNA calibration file: the bytes of one record (built here field by
// field from the layout), the round trip, a fresh record, empty texts, the
// paths that cannot be opened or written, and a table of damaged files that
// the reader refuses with 3004, each with its log line and without one
// element read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/swept/VNACalibration.h"
#include "api/tests/USBTestBench.h"
#include "platform/os/tests/ScratchFolder.h"

namespace VYX_API::test {
namespace {

namespace fs = std::filesystem;
using CalFileBytes = std::vector<std::uint8_t>;

// Appends values as the file holds them: native little-endian, back to back.
class CalFileBuilder {
 public:
  // The type argument fixes how many bytes a value takes: Put<std::uint8_t>(1) adds one byte,
  // where a plain Put(1) would deduce int and add four. Pass scalars only, since a struct would
  // bring its padding along.
  template <class T>
  CalFileBuilder& Put(T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
    return *this;
  }
  // A text has no length in front of it, only a NUL behind it, so "ops" takes four bytes and an
  // empty text takes one.
  CalFileBuilder& Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  CalFileBuilder& Raw(const std::uint8_t* p, std::size_t n) {
    bytes.insert(bytes.end(), p, p + n);
    return *this;
  }
  CalFileBytes bytes;
};

// Goes through operator<< into memory, without a file. The string carries its own length, so the
// NUL bytes inside the record do not cut it short.
std::string CalFileText(const VNACalibration& cal) {
  std::ostringstream out(std::ios::binary);
  out << cal;
  return out.str();
}

CalFileBytes CalFileOf(const VNACalibration& cal) {
  const std::string s = CalFileText(cal);
  return CalFileBytes(s.begin(), s.end());
}

// A record of two standards over three frequencies, with every field set
// to a value of its own.
VNACalibration GoldenCalRecord() {
  VNACalibration cal;
  cal.calDateTime = 1700000000;
  cal.softwareVersion = "3.23.0022.0";
  cal.nomenclature = "VYXB03A";
  cal.serialNumber = "B0123456";
  cal.srcPowerLevelId = 1;
  cal.calType = 1;
  cal.flag = 0xA5;
  cal.user = "ops";
  cal.notes = "bench 4";
  cal.numPoints = 3;
  // Deliberately not the two standards the body holds: this count stays out of the file, and a
  // read leaves it at 0.
  cal.numStandards = 3;
  auto& kit = cal.body.calKit.CalKitInfo;
  // The first seven values are the short's and the last seven the open's. The file holds the
  // open's first, so a writer that copied the struct straight through would fail the byte
  // comparison.
  kit = {31.5, 50.0, 1.1e9, 2.1, -0.5, 0.25, -0.01, 29.0, 49.5, 1.3e9, 49.4, -310.0, 23.2, -0.16};
  for (int i = 0; i < 8; ++i) cal.body.calKit.OpaqueValue[i] = static_cast<std::uint8_t>(0xF0 + i);
  // Since 7 and 256 share no factor, the pattern runs through all 256 byte values before it
  // repeats (3, 10, 17 and so on), so a block copied from the wrong offset shows up.
  for (int i = 0; i < 1024; ++i) cal.body.calKit.OpaqueBlock[i] = static_cast<std::uint8_t>(i * 7 + 3);
  cal.body.temperature = 31.25;
  // False here although the reader sets it to true, which lets the read-back test see that the
  // value comes from the reader and not from the file.
  cal.body.temperatureValid = false;
  // Both flags are true and the attenuation is 12.5, so that a read giving AutoRF false and
  // RFAtten 0 proves these two were left out of the file.
  cal.body.hwConfig = {40e6, 11200, -20.0, -10.0, true, 12.5, true};
  cal.body.freqs.Resize(3);
  cal.body.freqs[0] = 1e6;
  cal.body.freqs[1] = 2.5e9;
  cal.body.freqs[2] = 6e9;
  const double re[] = {0.91, 0.88, 0.85, -0.97, -0.95, -0.93};
  const double im[] = {0.01, -0.12, -0.31, 0.02, 0.17, 0.33};
  // Two rows, one per standard, and three columns, one per frequency. The reader refuses shapes
  // that disagree, so the sizes of freqs, both matrices and standards must be changed together.
  cal.body.measRe.Import(re, 2, 3);
  cal.body.measIm.Import(im, 2, 3);
  cal.body.standards = {0, 1};
  return cal;
}

// The golden record's file, from the layout.
CalFileBytes GoldenCalFile() {
  // The parts add up to 62 bytes up to and including the point count, 1,144 for the cal kit, 37
  // for the temperature and hardware settings, and 152 from the frequency count on: 1,395 in all.
  CalFileBuilder b;
  b.Put<std::int64_t>(1700000000).Text("3.23.0022.0").Text("VYXB03A").Text("B0123456");
  b.Put<std::int32_t>(1).Put<std::int32_t>(1).Put<std::uint8_t>(0xA5).Text("ops").Text("bench 4");
  b.Put<std::int32_t>(3);
  // The open standard's values first, then the short's.
  for (double v : {29.0, 49.5, 1.3e9, 49.4, -310.0, 23.2, -0.16}) b.Put(v);
  for (double v : {31.5, 50.0, 1.1e9, 2.1, -0.5, 0.25, -0.01}) b.Put(v);
  for (int i = 0; i < 8; ++i) b.Put(static_cast<std::uint8_t>(0xF0 + i));
  for (int i = 0; i < 1024; ++i) b.Put(static_cast<std::uint8_t>(i * 7 + 3));
  // The one flag byte at the end is PA. AutoRF, RFAtten and temperatureValid have no bytes here.
  b.Put(31.25).Put(40e6).Put<std::int32_t>(11200).Put(-20.0).Put(-10.0).Put<std::uint8_t>(1);
  b.Put<std::int32_t>(3).Put(1e6).Put(2.5e9).Put(6e9);
  b.Put<std::int32_t>(2).Put<std::int32_t>(3);
  for (double v : {0.91, 0.88, 0.85, -0.97, -0.95, -0.93}) b.Put(v);
  b.Put<std::int32_t>(2).Put<std::int32_t>(3);
  for (double v : {0.01, -0.12, -0.31, 0.02, 0.17, 0.33}) b.Put(v);
  b.Put<std::int32_t>(2).Put<std::int32_t>(0).Put<std::int32_t>(1);
  return b.bytes;
}

// Bytes of the golden file from its frequency count on: count and three
// frequencies, two 2 x 3 matrices with their shapes, the standards.
constexpr std::size_t kCalBodyTail = 4 + 3 * 8 + 2 * (8 + 6 * 8) + 4 + 2 * 4;

// Compares only what the file carries. numStandards, temperatureValid, AutoRF and RFAtten are left
// out because they differ after a read: the golden record has numStandards 3, and a record read
// from its file has 0. The tests that care check those fields themselves.
void ExpectSameCalRecord(const VNACalibration& got, const VNACalibration& want) {
  EXPECT_EQ(got.calDateTime, want.calDateTime);
  EXPECT_EQ(got.softwareVersion, want.softwareVersion);
  EXPECT_EQ(got.nomenclature, want.nomenclature);
  EXPECT_EQ(got.serialNumber, want.serialNumber);
  EXPECT_EQ(got.srcPowerLevelId, want.srcPowerLevelId);
  EXPECT_EQ(got.calType, want.calType);
  EXPECT_EQ(got.flag, want.flag);
  EXPECT_EQ(got.user, want.user);
  EXPECT_EQ(got.notes, want.notes);
  EXPECT_EQ(got.numPoints, want.numPoints);
  // One comparison covers the 14 kit values and both opaque parts. It is bit for bit, so a value
  // that was rounded on its way through the file would fail.
  EXPECT_EQ(std::memcmp(&got.body.calKit, &want.body.calKit, sizeof got.body.calKit), 0) << "the cal kit";
  EXPECT_EQ(got.body.temperature, want.body.temperature);
  EXPECT_EQ(got.body.hwConfig.IQBandwidth, want.body.hwConfig.IQBandwidth);
  EXPECT_EQ(got.body.hwConfig.NumSamples, want.body.hwConfig.NumSamples);
  EXPECT_EQ(got.body.hwConfig.RxRefLevel, want.body.hwConfig.RxRefLevel);
  EXPECT_EQ(got.body.hwConfig.SrcPwrLevelIndBm, want.body.hwConfig.SrcPwrLevelIndBm);
  EXPECT_EQ(got.body.hwConfig.PA, want.body.hwConfig.PA);
  EXPECT_TRUE(got.body.freqs == want.body.freqs);
  EXPECT_TRUE(got.body.measRe == want.body.measRe);
  EXPECT_TRUE(got.body.measIm == want.body.measIm);
  EXPECT_EQ(got.body.standards, want.body.standards);
}

class VNACalibrationFileTest : public ::testing::Test {
 protected:
  // The refusal tests look for error lines in the log, so logging has to be running before the
  // reader is called.
  VNACalibrationFileTest() { StartLog(LOG_ERROR); }

  std::string Path(const std::string& name) const { return scratch.File(name); }
  std::string WriteBytes(const std::string& name, const CalFileBytes& bytes) const {
    const std::string path = Path(name);
    // The qualified name is needed: inside the class a plain WriteBytes would find this member and
    // not the free function.
    vyx::test::WriteBytes(path, bytes);
    return path;
  }
  static CalFileBytes ReadBytes(const std::string& path) { return vyx::test::ReadBytes(path); }

  vyx::test::ScratchFolder scratch;
};

TEST_F(VNACalibrationFileTest, RecordWritesTheLayoutsBytes) {
  const CalFileBytes bytes = CalFileOf(GoldenCalRecord());
  const CalFileBytes golden = GoldenCalFile();
  EXPECT_EQ(bytes.size(), 1395u) << "no padding; AutoRF, RFAtten, the record's standards count and the valid flag "
                                    "are not written";
  // The hand-built file is measured as well, so a slip in the builder can be told from a slip in
  // the writer.
  EXPECT_EQ(golden.size(), 1395u);
  EXPECT_EQ(bytes, golden);
  // The first bytes as a reader elsewhere sees them: the time, then the
  // version text and its NUL.
  const std::uint8_t head[] = {0x00, 0xF1, 0x53, 0x65, 0, 0, 0, 0, '3', '.', '2', '3', '.', '0',
                               '0',  '2',  '2',  '.',  '0', 0};
  ASSERT_GE(bytes.size(), sizeof head);
  EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
}

TEST_F(VNACalibrationFileTest, RecordReadsBackEqualWithTheTemperatureValid) {
  const VNACalibration written = GoldenCalRecord();
  const std::string path = Path("golden.cal");
  ASSERT_EQ(WriteCalibrationFile(written, path), noError);
  EXPECT_EQ(ReadBytes(path), GoldenCalFile());

  VNACalibration back;
  ASSERT_EQ(ReadCalibrationFile(back, path), noError);
  ExpectSameCalRecord(back, written);
  EXPECT_TRUE(back.body.temperatureValid);
  EXPECT_FALSE(back.body.hwConfig.AutoRF) << "not in the file";
  EXPECT_EQ(back.body.hwConfig.RFAtten, 0.0) << "not in the file";
  EXPECT_EQ(back.numStandards, 0) << "not in the file";
}

TEST_F(VNACalibrationFileTest, ReadingIntoAUsedRecordLeavesNothingOfItsOwnBody) {
  // The target starts out larger than the record to be read, with nine frequencies and two rows of
  // three, so anything kept from it would show in the sizes below.
  VNACalibration used = GoldenCalRecord();
  used.body.hwConfig.AutoRF = true;
  used.body.hwConfig.RFAtten = 30.0;
  used.body.freqs.Resize(9);
  VNACalibration small;
  small.body.freqs.Resize(1);
  small.body.freqs[0] = 5e8;
  small.body.measRe.Resize(1, 1);
  small.body.measIm.Resize(1, 1);
  small.body.standards = {0};
  small.body.temperature = 20.0;
  std::istringstream in(CalFileText(small));
  in >> used;
  // good() is also false once the end of the input has been hit, so this shows that the reader
  // takes the record's last byte without trying to read past it.
  ASSERT_TRUE(in.good());
  EXPECT_EQ(used.body.freqs.GetSize(), 1);
  EXPECT_EQ(used.body.measRe.GetRows(), 1);
  EXPECT_EQ(used.body.measRe.GetCols(), 1);
  EXPECT_EQ(used.body.standards, std::vector<std::int32_t>{0});
  EXPECT_FALSE(used.body.hwConfig.AutoRF) << "a calibration read back has no automatic attenuation";
  EXPECT_EQ(used.body.hwConfig.RFAtten, 0.0);
}

TEST_F(VNACalibrationFileTest, FreshRecordWritesButDoesNotReadBack) {
  const VNACalibration fresh;
  EXPECT_EQ(fresh.srcPowerLevelId, 3);
  EXPECT_EQ(fresh.calType, 2);
  EXPECT_EQ(fresh.body.temperature, -1.0);
  EXPECT_FALSE(fresh.body.temperatureValid);
  const std::string path = Path("fresh.cal");
  ASSERT_EQ(WriteCalibrationFile(fresh, path), noError);
  // Every body count is 0: the vector, both matrices as 0 x 0, the standards.
  const CalFileBytes bytes = ReadBytes(path);
  // The 24 bytes are six 4-byte counts: one for the frequencies, two for each matrix shape and one
  // for the standards.
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(CalFileBytes(bytes.end() - 24, bytes.end()), CalFileBytes(24, 0));
  VNACalibration back;
  // The writer accepts an empty body, but the reader needs at least one frequency and stops at the
  // first count.
  EXPECT_EQ(ReadCalibrationFile(back, path), errorFailed);
  EXPECT_TRUE(LogHas("VNACalibration::operator>>() Invalid numFreqs : 0, API"));
}

TEST_F(VNACalibrationFileTest, EmptyUserAndNotesAreSingleNulBytes) {
  VNACalibration cal = GoldenCalRecord();
  cal.user.clear();
  cal.notes.clear();
  const CalFileBytes bytes = CalFileOf(cal);
  // calDateTime, the three identity texts, power level, type, flag.
  const std::size_t userAt = 8 + 12 + 8 + 9 + 4 + 4 + 1;
  // userAt is 46. The two NUL bytes lie at 46 and 47 and the point count at 48 to 51, so these
  // bytes must exist before they are looked at.
  ASSERT_GT(bytes.size(), userAt + 6);
  EXPECT_EQ(bytes[userAt], 0);
  EXPECT_EQ(bytes[userAt + 1], 0);
  std::int32_t numPoints = 0;
  std::memcpy(&numPoints, bytes.data() + userAt + 2, sizeof numPoints);
  EXPECT_EQ(numPoints, 3) << "the point count follows the two NUL bytes";
  EXPECT_EQ(bytes.size(), GoldenCalFile().size() - 10) << "\"ops\" and \"bench 4\" with their NULs were 12 bytes";

  std::istringstream in(CalFileText(cal));
  // Starts with both texts filled, so the empty texts below can only come from the read.
  VNACalibration back = GoldenCalRecord();
  in >> back;
  ASSERT_TRUE(in.good());
  EXPECT_EQ(back.user, "");
  EXPECT_EQ(back.notes, "");
}

TEST_F(VNACalibrationFileTest, TextEndsAtItsFirstNul) {
  VNACalibration cal = GoldenCalRecord();
  // The length is given because a string made from the bare literal would already end at the NUL.
  // The writer has to stop there too: if it wrote all four characters, the reader would take "s"
  // for the notes and every later field would be out of place.
  cal.user = std::string("op\0s", 4);
  std::istringstream in(CalFileText(cal));
  VNACalibration back;
  in >> back;
  ASSERT_TRUE(in.good()) << "the file stays readable";
  EXPECT_EQ(back.user, "op");
  EXPECT_EQ(back.notes, "bench 4");
}

TEST_F(VNACalibrationFileTest, PathThatCannotBeOpenedGives3003) {
  const std::string missing = Path("no-such-folder/cal.bin");
  // 3003 means the file could not be opened. Whatever goes wrong after the opening gives
  // errorFailed, which is 3004.
  EXPECT_EQ(WriteCalibrationFile(GoldenCalRecord(), missing), 3003);
  VNACalibration cal;
  EXPECT_EQ(ReadCalibrationFile(cal, missing), 3003);
  EXPECT_EQ(WriteCalibrationFile(GoldenCalRecord(), scratch.Path().string()), 3003) << "a folder";
  EXPECT_EQ(cal.calType, 2) << "the record untouched";
}

TEST_F(VNACalibrationFileTest, WriteThatDoesNotReachTheFileIsAFailure) {
  // /dev/full opens normally and fails every write for lack of space. The record is small enough
  // to wait in a stream buffer, so the error may appear only when the buffer is flushed, and the
  // writer's result has to cover that too.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(WriteCalibrationFile(GoldenCalRecord(), "/dev/full"), errorFailed);
}

TEST_F(VNACalibrationFileTest, FileCutInsideTheFrequencyListGives3004) {
  CalFileBytes bytes = GoldenCalFile();
  // Leaves 1,395 - 152 + 16 = 1,259 bytes: the count of 3 and then 12 bytes, one and a half
  // frequencies where 24 bytes are needed.
  bytes.resize(bytes.size() - kCalBodyTail + 4 + 12);
  VNACalibration cal;
  EXPECT_EQ(ReadCalibrationFile(cal, WriteBytes("cut.cal", bytes)), errorFailed);
  EXPECT_EQ(cal.body.freqs.GetSize(), 0);
}

TEST_F(VNACalibrationFileTest, DamagedFilesAreRefusedBeforeAnyElementIsRead) {
  const CalFileBytes golden = GoldenCalFile();
  // Offsets from the frequency count on.
  const std::size_t a = golden.size() - kCalBodyTail;
  // With a at 1,243 the first shape is at 1,271 and 1,275, the second at 1,327 and 1,331, and the
  // standards count at 1,383. Each step over a matrix is 8 bytes of shape and 48 of elements.
  const std::size_t rows1 = a + 4 + 24, cols1 = rows1 + 4, rows2 = rows1 + 8 + 48, cols2 = rows2 + 4;
  const std::size_t numStandards = rows2 + 8 + 48;
  // As a count of doubles this would be about 16 GiB, so the reader must refuse it before making
  // room for the elements.
  constexpr std::int32_t kHuge = 0x7FFFFFFF;
  struct Case {
    const char* name;
    // Zero can mean none because no case replaces anything at the start of the file, where
    // calDateTime lies.
    std::size_t at;        // where the count is replaced; 0: none
    std::int32_t value;
    std::size_t cutTo;     // the file's length; 0: whole
    // Null where a wrong but possible count moves the fields behind it, and the refusal comes from
    // misplaced bytes. With numFreqs 2, the third frequency 6e9 is read as the matrix shape, and
    // its low four bytes give -1073741824 rows.
    const char* logged;    // the line the refusal logs
  };
  // The cases follow the reader's rules: one to three rows, as many columns as frequencies, a
  // second matrix shaped like the first, and as many standards as rows. A frequency or standards
  // count also has to fit the bytes left, so a cut inside either list is reported as an invalid
  // count.
  const Case cases[] = {
      {"numFreqs negative", a, -1, 0, "Invalid numFreqs : -1"},
      {"numFreqs zero", a, 0, 0, "Invalid numFreqs : 0"},
      {"numFreqs past the end", a, kHuge, 0, "Invalid numFreqs : 2147483647"},
      {"numFreqs below the columns", a, 2, 0, nullptr},
      {"first numRows negative", rows1, -1, 0, "Invalid numRows : -1"},
      {"first numRows zero", rows1, 0, 0, "Invalid numRows : 0"},
      {"first numRows above three", rows1, 4, 0, "Invalid numRows : 4"},
      {"first numRows past the end", rows1, kHuge, 0, "Invalid numRows : 2147483647"},
      {"first numRows other than the standards", rows1, 3, 0, nullptr},
      {"first numCols negative", cols1, -1, 0, "Invalid numCols : -1"},
      {"first numCols zero", cols1, 0, 0, "Invalid numCols : 0"},
      {"first numCols other than the frequencies", cols1, 2, 0, "Invalid numCols : 2"},
      {"first numCols past the end", cols1, kHuge, 0, "Invalid numCols : 2147483647"},
      {"second numRows negative", rows2, -1, 0, "Invalid numRows : -1"},
      {"second numRows zero", rows2, 0, 0, "Invalid numRows : 0"},
      {"second matrix of fewer rows", rows2, 1, 0, "Invalid numRows : 1"},
      {"second matrix of more rows", rows2, 3, 0, "Invalid numRows : 3"},
      {"second numCols negative", cols2, -1, 0, "Invalid numCols : -1"},
      {"second numCols zero", cols2, 0, 0, "Invalid numCols : 0"},
      {"second matrix of fewer columns", cols2, 2, 0, "Invalid numCols : 2"},
      {"second numCols past the end", cols2, kHuge, 0, "Invalid numCols : 2147483647"},
      {"numStandards negative", numStandards, -1, 0, "Invalid numStandards : -1"},
      {"numStandards zero", numStandards, 0, 0, "Invalid numStandards : 0"},
      {"numStandards below the rows", numStandards, 1, 0, "Invalid numStandards : 1"},
      {"numStandards above the rows", numStandards, 3, 0, "Invalid numStandards : 3"},
      {"numStandards past the end", numStandards, kHuge, 0, "Invalid numStandards : 2147483647"},
      {"empty file", 0, 0, 1, "The file ends inside calDateTime"},
      {"cut inside the version text", 0, 0, 8 + 5, "The file ends inside softwareVersion before its NUL"},
      {"cut inside the notes", 0, 0, 8 + 12 + 8 + 9 + 9 + 4 + 3, "The file ends inside notes before its NUL"},
      {"cut inside the kit block", 0, 0, a - 60, "The file ends inside the cal kit"},
      {"cut inside numFreqs", 0, 0, a + 2, "The file ends inside numFreqs"},
      {"cut inside the frequencies", 0, 0, a + 4 + 20, "Invalid numFreqs : 3"},
      {"cut inside the first matrix", 0, 0, rows1 + 8 + 20, "The file ends inside measRe"},
      {"cut inside the second shape", 0, 0, rows2 + 2, "The file ends inside numRows"},
      {"cut inside the second matrix", 0, 0, rows2 + 8 + 47, "The file ends inside measIm"},
      {"cut before the standards", 0, 0, numStandards, "The file ends inside numStandards"},
      {"cut inside the standards", 0, 0, numStandards + 4 + 4, "Invalid numStandards : 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Started again for each case, since several cases expect the same line, such as "Invalid
    // numRows : -1" for either matrix.
    StartLog(LOG_ERROR);
    CalFileBytes bytes = golden;
    // Copied by memcpy because the counts lie at odd offsets such as 1,243, where an int32 may not
    // be accessed directly.
    if (c.at != 0) std::memcpy(bytes.data() + c.at, &c.value, sizeof c.value);
    // cutTo 1 stands for the empty file.
    if (c.cutTo != 0) bytes.resize(c.cutTo == 1 ? 0 : c.cutTo);
    VNACalibration cal;
    EXPECT_EQ(ReadCalibrationFile(cal, WriteBytes("damaged.cal", bytes)), errorFailed);
    if (c.logged != nullptr) {
      EXPECT_TRUE(LogHas(std::string("VNACalibration::operator>>() ") + c.logged + ", API"))
          << LogText();
    }
    // Holds even where the damage lies behind good data, as in "cut inside the standards": the
    // reader must not leave a half-filled body in the caller's record.
    EXPECT_EQ(cal.body.freqs.GetSize(), 0) << "no frequency read";
    EXPECT_EQ(cal.body.measRe.GetSize(), 0) << "no element read";
    EXPECT_EQ(cal.body.measIm.GetSize(), 0);
    EXPECT_TRUE(cal.body.standards.empty());
  }
}

TEST_F(VNACalibrationFileTest, TrailingBytesAfterTheRecordAreLeftUnread) {
  CalFileBytes bytes = GoldenCalFile();
  // The bytes left in a file are an upper limit for its counts and need not be used up, so three
  // more of them change nothing.
  bytes.insert(bytes.end(), {1, 2, 3});
  VNACalibration cal;
  EXPECT_EQ(ReadCalibrationFile(cal, WriteBytes("long.cal", bytes)), noError);
  ExpectSameCalRecord(cal, GoldenCalRecord());
}

}  // namespace
}  // namespace VYX_API::test
