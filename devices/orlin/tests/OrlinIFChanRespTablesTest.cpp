// The two IF channel-response tables.  Block 6: a calibration stored row by
// row (each tune recorded) against the golden block, the rows and paths read
// back, the arguments refused with the row unchanged, the container's reset
// that leaves no point records, and the interface slots it keeps.  Block 8:
// its defaults, the references stored as given against the golden block, a
// parse that holds every row back to front and writes it back in stored
// order, the full read-out with its frequency axis, the row count and index
// refused, and the alternate band plan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "devices/common/iIFChanRespCalibConstant.h"
#include "devices/common/iIFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "sigcore/infra/VecReal32.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::IFChanRespCalibConstant;
using VYXOrlin_API::IFChanRespNormCalSetup;
using VYXOrlin_API::IFChanRespNormCalibConstant;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::SerializedBytes;
using VYXOrlin_API::test::kGoldenIFChanResp;
using VYXOrlin_API::test::kGoldenIFChanRespNorm;

// One row as GetCalibData hands it out.
struct ChanRespRow {
  // Starts at -1 so that a result nobody filled in cannot pass for the success code 0.
  ReturnStatus status = -1;
  double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
  std::int32_t count = 0;
  std::vector<float> values;
  bool highSide = false;
};

// Reads one row by index or by path and takes over the array that the table allocates. For a path
// read the row number turns into a flag, 0 for false and anything else for true, so only rows 0
// and 1 have a path of their own.
ChanRespRow ReadChanRespRow(DSPL::iIFChanRespCalibConstant& t, std::int32_t row, bool byPath = false) {
  ChanRespRow r;
  float* values = nullptr;
  r.status = byPath ? t.GetCalibDataForPath(row != 0, &r.centre, &r.start, &r.step, &r.count, &values, &r.offset,
                                            &r.highSide)
                    : t.GetCalibData(row, &r.centre, &r.start, &r.step, &r.count, &values, &r.offset, &r.highSide);
  // After a refusal the pointer is still null, so the count is not used and the values stay empty;
  // delete[] on null does nothing.
  if (values != nullptr) r.values.assign(values, values + r.count);
  delete[] values;
  return r;
}

// One reference as GetCalibDataFull hands it out.
struct NormRow {
  ReturnStatus status = -1;
  std::int32_t count = 0;
  std::vector<double> freqs;
  std::vector<float> values;
  double centre = 0.0, start = 0.0, step = 0.0, offset = 0.0;
  bool highSide = false;
  std::int32_t second = -1;
};

// Same pattern as the block 6 reader, but with two arrays to take over, frequencies and values,
// both of the returned count. They are copied and released here, so the tests can compare plain
// vectors and leave early without a leak.
NormRow ReadNormRow(IFChanRespNormCalibConstant& t, std::int32_t row) {
  NormRow r;
  double* freqs = nullptr;
  float* values = nullptr;
  r.status = t.GetCalibDataFull(row, &r.count, &freqs, &values, &r.centre, &r.start, &r.step, &r.offset, &r.highSide,
                                &r.second);
  if (freqs != nullptr) r.freqs.assign(freqs, freqs + r.count);
  if (values != nullptr) r.values.assign(values, values + r.count);
  delete[] freqs;
  delete[] values;
  return r;
}

// Makes a vector exactly as long as the list. The length matters, because SetCalibData refuses a
// reference whose length differs from the table's column count.
DSPL::VecReal32 NormValues(std::initializer_list<float> v) {
  DSPL::VecReal32 out(static_cast<int>(v.size()));
  int i = 0;
  for (float x : v) out[i++] = x;
  return out;
}

// ------------------------------------------------------------ block 6

TEST(OrlinIFChanRespTable, ACalibrationStoredRowByRowIsTheGoldenBlock) {
  // A new table is 1 by 1 without point records, so InitCalibData has to set the shape before a
  // row can be stored. Each row is then given with its centre, start and step; 990 MHz with a step
  // of 10 MHz puts the three points at 990, 1000 and 1010 MHz.
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iIFChanRespCalibConstant& face = table;
  EXPECT_EQ(table.GetRows(), 1);
  EXPECT_EQ(table.GetCols(), 1);
  EXPECT_FALSE(table.HasPoints());
  ASSERT_EQ(face.InitCalibData(2, 3), 0);
  const float row0[] = {1.0f, 2.0f, 3.0f};
  const float row1[] = {-0.5f, -1.5f, 4.25f};
  ASSERT_EQ(face.SetCalibData(0, 1e9, 9.9e8, 1e7, 3, row0), 0);
  // Storing a row has a side effect on the hardware: it tunes to the row's centre and stays there.
  // Code that stores rows must expect the centre frequency to have moved.
  double tunedHz = 0.0;
  ASSERT_EQ(bench.Hardware()->GetCenterFreq(&tunedHz), 0);
  EXPECT_EQ(tunedHz, 1e9) << "each row tunes the instrument to its centre";
  ASSERT_EQ(face.SetCalibData(1, 2e9, 1.99e9, 1e7, 3, row1), 0);
  ASSERT_EQ(bench.Hardware()->GetCenterFreq(&tunedHz), 0);
  EXPECT_EQ(tunedHz, 2e9);
  EXPECT_FALSE(face.GetEnable()) << "storing rows does not load the table";
  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanResp);

  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[6], kGoldenIFChanResp);
  // The successful write is what marks the table as loaded; after the two SetCalibData calls alone
  // the flag was still false.
  EXPECT_TRUE(face.GetEnable());
}

TEST(OrlinIFChanRespTable, TheGoldenBlockReadsBackRowByRowAndPathByPath) {
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  // Places the block on the simulated device directly, so that reading is tested without the
  // table's own writing.
  bench.usb.blocks[6] = kGoldenIFChanResp;
  DSPL::iIFChanRespCalibConstant& face = table;
  ASSERT_EQ(face.ReadFromDevice(), 0);
  EXPECT_TRUE(face.GetEnable());
  const struct {
    std::int32_t row;
    double centre, start;
    std::vector<float> values;
  } cases[] = {{0, 1e9, 9.9e8, {1.0f, 2.0f, 3.0f}}, {1, 2e9, 1.99e9, {-0.5f, -1.5f, 4.25f}}};
  for (const auto& c : cases) {
    for (const bool byPath : {false, true}) {
      // The trace number holds both loop variables: 0 and 1 are row 0 by index and by path, 10 and
      // 11 the same for row 1.
      SCOPED_TRACE(c.row * 10 + byPath);
      const ChanRespRow r = ReadChanRespRow(face, c.row, byPath);
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.centre, c.centre);
      EXPECT_EQ(r.start, c.start);
      EXPECT_EQ(r.step, 1e7);
      // The offset and the side are not arguments of SetCalibData, yet the block built from stored
      // rows carries them, so the table fills them in itself.
      EXPECT_EQ(r.offset, 1250.0);
      EXPECT_TRUE(r.highSide);
      EXPECT_EQ(r.count, 3);
      EXPECT_EQ(r.values, c.values);
    }
  }
  EXPECT_EQ(ReadChanRespRow(face, 2).status, 302);
  EXPECT_EQ(ReadChanRespRow(face, -1).status, 302);
  double d = 0.0;
  EXPECT_EQ(face.GetIFChRespCalDiffMaxToCenter(0, &d), 9901) << "slot 5 keeps the interface's body";
}

// Row 1 is filled with 7.0 and every refused call offers -3.0, so a single value copied before the
// refusal would show. The count must equal the column count exactly; 400 and 402 are refused on
// either side of 401.
TEST(OrlinIFChanRespTable, RefusedArgumentsLeaveTheRowUnchanged) {
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iIFChanRespCalibConstant& face = table;
  ASSERT_EQ(face.InitCalibData(2, 401), 0);
  const std::vector<float> stored(401, 7.0f);
  ASSERT_EQ(face.SetCalibData(1, 1e9, 9.9e8, 1e5, 401, stored.data()), 0);
  const std::vector<float> other(401, -3.0f);
  // NaN needs its own case, because a check for negative numbers alone lets it through:
  // comparisons such as NaN < 0 are false.
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    std::int32_t row;
    double centre, start, step;
    std::int32_t count;
    const float* values;
  } cases[] = {
      {"count 400 into rows of 401", 1, 2e9, 1.99e9, 1e5, 400, other.data()},
      {"count 402", 1, 2e9, 1.99e9, 1e5, 402, other.data()},
      {"count 0", 1, 2e9, 1.99e9, 1e5, 0, other.data()},
      {"row 2 of two", 2, 2e9, 1.99e9, 1e5, 401, other.data()},
      {"row -1", -1, 2e9, 1.99e9, 1e5, 401, other.data()},
      {"negative centre", 1, -1.0, 1.99e9, 1e5, 401, other.data()},
      {"negative start", 1, 2e9, -1.0, 1e5, 401, other.data()},
      {"negative step", 1, 2e9, 1.99e9, -1e5, 401, other.data()},
      {"centre not a number", 1, kNaN, 1.99e9, 1e5, 401, other.data()},
      {"infinite step", 1, 2e9, 1.99e9, kInf, 401, other.data()},
      {"no values", 1, 2e9, 1.99e9, 1e5, 401, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(face.SetCalibData(c.row, c.centre, c.start, c.step, c.count, c.values), 302);
    // Row 1 is read back even when the refused call named row 2 or -1, so a write that landed in
    // the wrong row would be noticed too.
    const ChanRespRow r = ReadChanRespRow(face, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.values, stored);
    EXPECT_EQ(r.centre, 1e9);
    EXPECT_EQ(r.start, 9.9e8);
  }
  // One variable stands in for several outputs because only the status matters here; each call has
  // one null output that must be refused.
  double d = 0.0;
  std::int32_t n = 0;
  float* v = nullptr;
  bool b = false;
  EXPECT_EQ(face.GetCalibData(0, nullptr, &d, &d, &n, &v, &d, &b), 302);
  EXPECT_EQ(face.GetCalibData(0, &d, &d, &d, &n, nullptr, &d, &b), 302);
  EXPECT_EQ(face.GetCalibData(0, &d, &d, &d, &n, &v, &d, nullptr), 302);
  // A refused read must not allocate an array, since the caller has no reason to release one after
  // an error.
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(face.SetCalibData(0, 50e9, 7e9, 1e5, 401, other.data()), 302) << "a centre outside the band table";
  // Row 0 was not stored before, so it must still hold the zeros from InitCalibData after the
  // tuning to 50 GHz is refused.
  EXPECT_EQ(ReadChanRespRow(face, 0).values, std::vector<float>(401, 0.0f));
}

TEST(OrlinIFChanRespTable, InitCalibDataStartsAnUnloadedTableOfTheShape) {
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iIFChanRespCalibConstant& face = table;
  ASSERT_EQ(DeserializeExact(table, kGoldenIFChanResp), 0);
  ASSERT_TRUE(face.GetEnable());
  // Shapes that must be refused before anything is changed. In the last one the product of rows
  // and columns does not fit in 32 bits, so a size check computed in that width could be passed by
  // mistake.
  const struct {
    std::int32_t rows, cols;
    ReturnStatus status;
  } cases[] = {{-1, 3, 302}, {2, -1, 302}, {2, 200000, 302}, {30000, 3, 302}, {0x7FFFFFFF, 0x7FFFFFFF, 302}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(face.InitCalibData(c.rows, c.cols), c.status) << "a shape no block holds";
    EXPECT_TRUE(face.GetEnable());
    EXPECT_EQ(SerializedBytes(table), kGoldenIFChanResp);
  }
  ASSERT_EQ(face.InitCalibData(3, 5), 0);
  // An accepted shape replaces the data with zeros and clears the loaded flag, whereas the refused
  // shapes above left both alone.
  EXPECT_FALSE(face.GetEnable());
  EXPECT_EQ(table.GetRows(), 3);
  EXPECT_EQ(table.GetCols(), 5);
  const ChanRespRow r = ReadChanRespRow(face, 2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.values, std::vector<float>(5, 0.0f));
  EXPECT_EQ(r.centre, 0.0);
}

// The choice while there are no point records (after the container's
// reset): every operation that needs them answers 3004.
class OrlinIFChanRespFiles : public OrlinCalibFolderTest {};

TEST_F(OrlinIFChanRespFiles, AfterTheContainersResetThereAreNoPointRecords) {
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iIFChanRespCalibConstant& face = table;
  ASSERT_EQ(DeserializeExact(table, kGoldenIFChanResp), 0);
  // Reset removes the point records but not the loaded flag, so GetEnable alone does not tell
  // whether rows can be read; HasPoints does.
  table.Reset();
  EXPECT_FALSE(table.HasPoints());
  EXPECT_TRUE(face.GetEnable()) << "the reset leaves the loaded flag";
  EXPECT_EQ(ReadChanRespRow(face, 0).status, 3004);
  const float values[] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(face.SetCalibData(0, 1e9, 9.9e8, 1e7, 3, values), 3004);
  EXPECT_EQ(face.WriteToDevice(), 3004);
  EXPECT_EQ(bench.usb.blocks.count(6), 0u);
  // The save fails with 3004 but leaves an empty file behind, unlike the block 7 table, which
  // creates none. Loading that file is then refused as malformed (3307), and the failed load is
  // what finally clears the loaded flag.
  EXPECT_EQ(face.SaveToFile("c:\\temp\\qx_ifChanRespCC.bin"), 3004);
  ASSERT_EQ(face.LoadFromFile("c:\\temp\\qx_ifChanRespCC.bin"), 3307) << "the file was left empty";
  EXPECT_FALSE(face.GetEnable());
}

TEST(OrlinIFChanRespTable, ARefusedParseUnloadsTheTableAndKeepsItsData) {
  OrlinCalibBench bench;
  IFChanRespCalibConstant table(bench.Hardware(), &bench.usb);
  ASSERT_EQ(DeserializeExact(table, kGoldenIFChanResp), 0);
  // One byte short is the smallest damage to the length, and the parse must notice it before it
  // replaces any data.
  CalibBytes shorter(kGoldenIFChanResp.begin(), kGoldenIFChanResp.end() - 1);
  EXPECT_EQ(DeserializeExact(table, shorter), 3307);
  EXPECT_FALSE(table.IsLoaded());
  // Serialising does not ask for the loaded flag, so the old rows can still be compared after the
  // refused parse.
  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanResp);
}

// ------------------------------------------------------------ block 8

TEST(OrlinIFChanRespNormTable, ConstructionGivesTwoEmptyReferencesAndTheDefaultSetup) {
  OrlinCalibBench bench;
  IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
  EXPECT_FALSE(table.IsLoaded());
  // The width follows from the bins of the default setup: 530 - 30 + 1 = 501 points.
  EXPECT_EQ(table.GetCols(), 501);
  EXPECT_EQ(ReadNormRow(table, 0).status, 3004) << "nothing stored yet";
  IFChanRespNormCalSetup s;
  // Two fields are cleared first, so that the values checked below must have been written by
  // GetCalSetup and cannot be left over from the struct's own defaults.
  s.IQBandwidth = 0.0;
  s.NormCenterFreqs[1] = 0.0;
  ASSERT_EQ(table.GetCalSetup(&s), 0);
  EXPECT_EQ(s.IQBandwidth, 40e6);
  EXPECT_EQ(s.SamplesPerSpectrum, 1121);
  EXPECT_EQ(s.SpectrumLength, 1121);
  EXPECT_EQ(s.FirstBin, 30);
  EXPECT_EQ(s.LastBin, 530);
  EXPECT_EQ(s.OutputPoints, 501);
  EXPECT_EQ(s.Averages, 20000);
  EXPECT_EQ(s.InputAttenEnable, 1);
  EXPECT_EQ(s.PreampEnable, 1);
  EXPECT_EQ(s.MEAmpEnable, 1);
  EXPECT_EQ(s.RFAttenSetting, 0.0);
  EXPECT_EQ(s.IFVGASetting, 20.0);
  EXPECT_EQ(s.NormCenterFreqs[0], 2.16e9);
  EXPECT_EQ(s.NormCenterFreqs[1], 1.28e9);
  EXPECT_EQ(table.GetCalSetup(nullptr), 302);
  const CalibBytes bytes = SerializedBytes(table);
  // A header of 20 bytes, two records of 40 and two rows of 501 four-byte values make 20 + 80 +
  // 4008 = 4108 bytes. The block is written at its full size although no reference is stored yet.
  EXPECT_EQ(bytes.size(), 20u + 2 * 40 + 2 * 501 * 4);
}

TEST(OrlinIFChanRespNormTable, ReferencesStoredAsGivenAreTheGoldenBlock) {
  OrlinCalibBench bench;
  IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
  DSPL::iIFChanRespNormCalibConstant& face = table;
  face.InitCalibData(2, 3);
  // The arguments after the values are centre, start, step, offset and side. One stored reference
  // is enough to set the loaded flag, even while the other row is still zero; block 6 by contrast
  // waits for a write or a read.
  ASSERT_EQ(face.SetCalibData(0, NormValues({1.0f, 2.0f, 3.0f}), 2.16e9, 2.15e9, 4e4, 0.0, false), 0);
  EXPECT_TRUE(table.IsLoaded()) << "a stored reference makes the table valid at once";
  ASSERT_EQ(face.SetCalibData(1, NormValues({10.0f, 20.0f, 30.0f}), 1.28e9, 1.27e9, 4e4, -625.0, true), 0);
  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanRespNorm);
  std::int32_t count = 0;
  double* freqs = nullptr;
  float* values = nullptr;
  ASSERT_EQ(face.GetCalibData(1, &count, &freqs, &values), 0);
  // The arrays get owners before the next ASSERT, which returns from the test on failure and would
  // otherwise leak them.
  const std::unique_ptr<double[]> ownFreqs(freqs);
  const std::unique_ptr<float[]> ownValues(values);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{10.0f, 20.0f, 30.0f})) << "as given";
  // The axis is start + i * step, here 1270, 1270.04 and 1270.08 MHz.
  EXPECT_EQ(std::vector<double>(freqs, freqs + 3), (std::vector<double>{1.27e9, 1.27e9 + 4e4, 1.27e9 + 8e4}));

  bench.hw.rf.fwMajorRev = 1;
  ASSERT_EQ(face.WriteToDevice(), 0);
  EXPECT_EQ(bench.usb.blocks[8], kGoldenIFChanRespNorm);
}

// A parse holds each row back to front.  Written back, the rows keep the
// order the block stores (changed deliberately: written as held, every read
// and write-back would reverse the instrument's references).
TEST(OrlinIFChanRespNormTable, AParsedTableHoldsRowsReversedAndWritesThemBackAsStored) {
  OrlinCalibBench bench;
  IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
  ASSERT_EQ(DeserializeExact(table, kGoldenIFChanRespNorm), 0);
  EXPECT_TRUE(table.IsLoaded());
  const NormRow r0 = ReadNormRow(table, 0);
  ASSERT_EQ(r0.status, 0);
  // The block stores 1, 2, 3 for this row. A parsed reference is therefore read in the opposite
  // order to one given through SetCalibData, which comes back as given.
  EXPECT_EQ(r0.values, (std::vector<float>{3.0f, 2.0f, 1.0f}));
  EXPECT_EQ(r0.second, 0);
  EXPECT_EQ(r0.centre, 2.16e9);
  EXPECT_FALSE(r0.highSide);
  const NormRow r1 = ReadNormRow(table, 1);
  ASSERT_EQ(r1.status, 0);
  EXPECT_EQ(r1.values, (std::vector<float>{30.0f, 20.0f, 10.0f}));
  EXPECT_EQ(r1.second, 1);
  EXPECT_EQ(r1.count, 3);
  // Only the values are reversed; the frequency axis still rises from the start, so the first
  // value now stands at the lowest frequency.
  EXPECT_EQ(r1.freqs, (std::vector<double>{1.27e9, 1.27e9 + 4e4, 1.27e9 + 8e4}));
  EXPECT_EQ(r1.centre, 1.28e9);
  EXPECT_EQ(r1.start, 1.27e9);
  EXPECT_EQ(r1.step, 4e4);
  EXPECT_EQ(r1.offset, -625.0);
  EXPECT_TRUE(r1.highSide);

  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanRespNorm) << "written back as the block stores it";
  IFChanRespNormCalibConstant again(bench.Hardware(), &bench.usb);
  // Parsing the written bytes again must give the same held order. If the writer did not undo the
  // reversal, the rows would flip with every cycle.
  ASSERT_EQ(DeserializeExact(again, SerializedBytes(table)), 0);
  EXPECT_EQ(ReadNormRow(again, 0).values, r0.values) << "a second cycle reads the same";

  // A reference stored afterwards is written as given, the other as stored.
  ASSERT_EQ(table.SetCalibData(0, NormValues({5.0f, 6.0f, 7.0f}), 2.16e9, 2.15e9, 4e4, 0.0, false), 0);
  CalibBytes expected = kGoldenIFChanRespNorm;
  const CalibBytes row0 = {0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, 0x00, 0x00, 0xE0, 0x40};  // 5, 6, 7
  // Row 0 of the response begins at byte 100, after the 20-byte header and two 40-byte records,
  // and takes 12 bytes. Row 1 must stay as it was, so the table has to know for each row whether
  // it is held reversed.
  std::copy(row0.begin(), row0.end(), expected.begin() + 100);
  EXPECT_EQ(SerializedBytes(table), expected);
}

TEST(OrlinIFChanRespNormTable, RowCountsAndRowIndicesOutsideTheTwoReferencesAreRefused) {
  OrlinCalibBench bench;
  IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
  ASSERT_EQ(DeserializeExact(table, kGoldenIFChanRespNorm), 0);
  const struct {
    std::int32_t rows;
  } counts[] = {{1}, {3}, {0}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.rows);
    // Rows of three values, with the response after the stated records.
    CalibBytes payload = VYXOrlin_API::test::WithWord(CalibBytes(20 + 52 * c.rows, 0), 0, 1);
    // The words at 4 and 8 are the row and column counts, those at 12 and 16 the positions of the
    // records and the response. Each row adds 40 + 3 * 4 = 52 bytes, so one row gives 72 bytes
    // with the response at 60. The sizes agree with each other, which leaves the row count as the
    // reason for the refusal.
    payload = VYXOrlin_API::test::WithWord(payload, 4, c.rows);
    payload = VYXOrlin_API::test::WithWord(payload, 8, 3);
    payload = VYXOrlin_API::test::WithWord(payload, 12, 20);
    payload = VYXOrlin_API::test::WithWord(payload, 16, 20 + 40 * c.rows);
    EXPECT_EQ(DeserializeExact(table, payload), 3307);
    // A refused parse keeps the loaded flag here, while the block 6 table clears it.
    EXPECT_TRUE(table.IsLoaded()) << "the table is left as it was";
    EXPECT_EQ(SerializedBytes(table), kGoldenIFChanRespNorm);
  }
  const DSPL::VecReal32 three = NormValues({1.0f, 1.0f, 1.0f});
  EXPECT_EQ(table.SetCalibData(2, three, 1e9, 1e9, 1e4, 0.0, false), 302);
  EXPECT_EQ(table.SetCalibData(-1, three, 1e9, 1e9, 1e4, 0.0, false), 302);
  EXPECT_EQ(table.SetCalibData(0, NormValues({1.0f, 1.0f}), 1e9, 1e9, 1e4, 0.0, false), 302) << "two values of three";
  EXPECT_EQ(table.SetCalibData(0, three, std::numeric_limits<double>::quiet_NaN(), 1e9, 1e4, 0.0, false), 302);
  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanRespNorm);
  EXPECT_EQ(ReadNormRow(table, 2).status, 302);
  EXPECT_EQ(ReadNormRow(table, -1).status, 302);
  double* f = nullptr;
  float* v = nullptr;
  EXPECT_EQ(table.GetCalibData(0, nullptr, &f, &v), 302);
  EXPECT_EQ(f, nullptr);

  // InitCalibData gives no status that could be checked here, so the refusal of three rows shows
  // only in the unchanged bytes.
  table.InitCalibData(3, 10);
  EXPECT_EQ(SerializedBytes(table), kGoldenIFChanRespNorm) << "only two references";
  table.InitCalibData(2, 10);
  EXPECT_EQ(table.GetCols(), 10);
  EXPECT_TRUE(table.IsLoaded()) << "InitCalibData keeps the loaded flag";
  // The new shape starts with zeros while the loaded flag stays set, so after a change of shape
  // the flag does not prove that real references are present.
  EXPECT_EQ(ReadNormRow(table, 1).values, std::vector<float>(10, 0.0f));
}

TEST(OrlinIFChanRespNormTable, TheAlternatePlanMovesTheReferenceCentres) {
  OrlinCalibBench bench;
  IFChanRespNormCalibConstant table(bench.Hardware(), &bench.usb);
  // Switches to the alternate plan, back and over again on one table, so centres that could be
  // moved only once, or not moved back, would fail.
  const struct {
    bool alternate;
    double first, second;
  } steps[] = {{true, 1.88e9, 4.2e9}, {false, 2.16e9, 1.28e9}, {true, 1.88e9, 4.2e9}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.alternate);
    table.SetAltFreqPlan(s.alternate);
    EXPECT_EQ(table.GetAltFreqPlan(), s.alternate);
    IFChanRespNormCalSetup setup;
    ASSERT_EQ(table.GetCalSetup(&setup), 0);
    EXPECT_EQ(setup.NormCenterFreqs[0], s.first);
    EXPECT_EQ(setup.NormCenterFreqs[1], s.second);
    EXPECT_EQ(setup.IQBandwidth, 40e6) << "nothing else moves";
  }
  // Clears the flag and leaves the centres at their alternate values. To bring back 2.16 and 1.28
  // GHz a caller has to use SetAltFreqPlan(false), as the second step above does.
  table.ClearAltFreqPlan();
  EXPECT_FALSE(table.GetAltFreqPlan());
  IFChanRespNormCalSetup setup;
  ASSERT_EQ(table.GetCalSetup(&setup), 0);
  EXPECT_EQ(setup.NormCenterFreqs[0], 1.88e9) << "the reset clears the flag only";
}

}  // namespace
