// The IF channel-response table: the payload byte by byte, the measurement
// settings by board, the calibration operations with their re-tune, the
// peak-to-centre differences and the loader's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/IFChanRespCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::IFChanRespCalibConstant;
using Record = IFChanRespCalibConstant::PointRecord;

// One response as the engine measures it, with the tuning it was taken at.
struct Response {
  // Frequencies are in Hz, and values[i] belongs to first + i * step.
  double centre, first, step, tuningOffset;
  bool highSide;
  std::vector<float> values;
};

// Settings of a record: RF attenuation, IF VGA gain, IF attenuation (dB).
struct RecordSettings {
  double rf, vga, ifAtten;
};

// The version 1 payload written from the layout, independently of the table.
Bytes MakeIFChanRespPayload(const std::vector<Record>& records, const std::vector<std::vector<float>>& responses,
                  std::int32_t version = 1) {
  // The header is five 32-bit integers, 20 bytes: version, record count, bins, offset of the
  // records, offset of the responses. With two records the responses start at 20 + 2 * 88 = 196.
  // The bin count comes from the first response, so all responses passed in must have the same
  // length.
  const auto n = static_cast<std::int32_t>(records.size());
  const auto k = responses.empty() ? 0 : static_cast<std::int32_t>(responses[0].size());
  PayloadBuilder b;
  b.I32(version).I32(n).I32(k).I32(20).I32(20 + 88 * n);
  for (const Record& r : records) {
    // A record takes 88 bytes: 16 for span, count and padding, 32 for the settings and reference,
    // 32 for the frequencies, 8 for the flag and its padding. The padding is written as zeros, so
    // a byte comparison also requires zeros there from the table.
    b.F64(r.Span).I32(r.SampleCount).Zeros(4);
    b.F64(r.RFAttenuation).F64(r.IFVGAGain).F64(r.IFAttenuation).F64(r.ReferenceValue);
    b.F64(r.CenterFreq).F64(r.FirstBinFreq).F64(r.BinStep).F64(r.TuningOffset);
    b.U8(r.LO1HighSide ? 1 : 0).Zeros(7);
  }
  // The rows follow each other without gaps: with five bins, response 1 starts 20 bytes after
  // response 0.
  for (const auto& row : responses)
    for (float v : row) b.F32(v);
  return b.bytes;
}

Record MakeRecord(const RecordSettings& s, double norm, const Response& r) {
  // 40e6 and 32768 are the span and sample count that InitCalibData gives each record, so they are
  // fixed here.
  return Record{40e6, 32768, s.rf, s.vga, s.ifAtten, norm, r.centre, r.first, r.step, r.tuningOffset, r.highSide};
}

// Goes field by field so that a failure names the field and padding inside the struct plays no
// part. Exact equality is right because the values are only stored and copied.
void ExpectRecord(const Record& got, const Record& want) {
  EXPECT_EQ(got.Span, want.Span);
  EXPECT_EQ(got.SampleCount, want.SampleCount);
  EXPECT_EQ(got.RFAttenuation, want.RFAttenuation);
  EXPECT_EQ(got.IFVGAGain, want.IFVGAGain);
  EXPECT_EQ(got.IFAttenuation, want.IFAttenuation);
  EXPECT_EQ(got.ReferenceValue, want.ReferenceValue);
  EXPECT_EQ(got.CenterFreq, want.CenterFreq);
  EXPECT_EQ(got.FirstBinFreq, want.FirstBinFreq);
  EXPECT_EQ(got.BinStep, want.BinStep);
  EXPECT_EQ(got.TuningOffset, want.TuningOffset);
  EXPECT_EQ(got.LO1HighSide, want.LO1HighSide);
}

// All the values are exact in binary, so they survive the trip through float unchanged. This
// response peaks at bin 2, its centre; kResponse1 peaks at bin 1, one step below its centre.
const Response kResponse0{2.0e9, 1.98e9, 10e6, 1250.0, true, {-1.5f, -0.25f, 0.0f, -0.75f, -3.0f}};
const Response kResponse1{3.0e9, 2.99e9, 5e6, -500.0, false, {0.5f, 1.0f, 0.125f, -2.0f, -6.5f}};

class IFChanRespCalibConstantTest : public CalibTableFixture {
 protected:
  // The base fixture is set up first; the table is then made on manager and hw, and tests may
  // replace it with a fresh one.
  void SetUp() override {
    CalibTableFixture::SetUp();
    table = std::make_unique<IFChanRespCalibConstant>(manager, hw);
  }
  // Stores r as response index through the calibration operation, with the
  // fake hardware model reporting r's tuning.
  ReturnStatus Store(std::int32_t index, const Response& r) {
    // SetCalibData has no arguments for the offset and the side: the table takes them from the
    // hardware model after tuning it. They must therefore be in place before the call.
    hw.freqSettings.TuningOffset = r.tuningOffset;
    hw.freqSettings.LO1HighSide = r.highSide;
    return table->SetCalibData(index, r.centre, r.first, r.step, static_cast<std::int32_t>(r.values.size()),
                               r.values.data());
  }
  // Counts the re-tunes in the fake's call list, which shows whether an operation reached the
  // hardware at all.
  long Tunes() const { return std::count(hw.calls.begin(), hw.calls.end(), std::string("SetCenterFreq")); }
  // A payload of one record per response with zero settings.
  static Bytes PayloadOf(const std::vector<Response>& responses) {
    std::vector<Record> records;
    std::vector<std::vector<float>> values;
    for (const Response& r : responses) {
      records.push_back(MakeRecord({0, 0, 0}, 0.0, r));
      values.push_back(r.values);
    }
    return MakeIFChanRespPayload(records, values);
  }
  // The preset of -100 cannot pass for a result: the default is 6, and a peak minus another bin of
  // the same response is never negative.
  double Diff(std::int32_t index) {
    double d = -100.0;
    EXPECT_EQ(table->GetIFChRespCalDiffMaxToCenter(index, &d), 0);
    return d;
  }

  // The table is declared last so that it is destroyed first, while the manager and hardware it
  // was built on still exist.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  std::unique_ptr<IFChanRespCalibConstant> table;
};

TEST_F(IFChanRespCalibConstantTest, ConstructionStateAndInterface) {
  EXPECT_STREQ(table->GetDescription(), "IF channel response calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_ifChanRespCC.bin");
  EXPECT_EQ(table->GetExpectedVersion(), 1);
  EXPECT_EQ(table->GetResponseCount(), 0);
  EXPECT_EQ(table->GetRecordCount(), 0);
  // The response store starts as one by one, not empty, although there are no records. Its shape
  // alone therefore does not tell whether an index is usable.
  EXPECT_EQ(table->GetResponses().GetRows(), 1);
  EXPECT_EQ(table->GetResponses().GetCols(), 1);

  DSPL::iIFChanRespCalibConstant& i = *table;
  EXPECT_FALSE(i.GetEnable());
  table->SetEnable(true);
  EXPECT_TRUE(i.GetEnable());
  // The answer is 9901 even with every output null, so this call needs no valid pointers.
  EXPECT_EQ(i.GetCalibDataForPath(false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 9901);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(i.SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  // Nothing calibrated or loaded: no record to read or write.
  double c, f, s, o;
  std::int32_t bins;
  float* resp = nullptr;
  bool hs;
  EXPECT_EQ(i.GetCalibData(0, &c, &f, &s, &bins, &resp, &o, &hs), 3004);
  std::int32_t size = 0;
  std::uint8_t* p = nullptr;
  // With nothing to write the call fails and hands out no buffer, so there is none to free.
  EXPECT_EQ(table->Serialize(&p, &size), 3306);
  EXPECT_EQ(p, nullptr);
}

TEST_F(IFChanRespCalibConstantTest, GoldenPayloadOfTwoResponsesReadsBack) {
  // The board decides the attenuations and gain that InitCalibData puts in the records, so it is
  // set first. Revision 12 with MFC gives the {13, 20, 11} and {10, 20, 21} expected below.
  hw.hardwareInfo.PcbRevision = 12;
  hw.hardwareInfo.MfcPresent = true;
  // The norm at 112 MHz is set through the base class, not on one table, and InitCalibData copies
  // it into each record's ReferenceValue. -1.25 is exact as a float, so it compares equal as a
  // double.
  ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, -1.25f), 0);
  DSPL::iIFChanRespCalibConstant& i = *table;
  ASSERT_EQ(i.InitCalibData(2, 5), 0);
  EXPECT_FALSE(i.GetEnable());
  ASSERT_EQ(Store(0, kResponse0), 0);
  ASSERT_EQ(Store(1, kResponse1), 0);
  // Each stored response tunes once, which leaves the hardware on the centre of the last one.
  EXPECT_EQ(Tunes(), 2);
  EXPECT_EQ(hw.freqSettings.CenterFreq, kResponse1.centre);
  EXPECT_FALSE(i.GetEnable());  // enabled only when the file is read back

  ReturnStatus rc = -1;
  const Bytes written = SerializedPayload(*table, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_FALSE(i.GetEnable());
  // Header, two records of 88 bytes, and two responses of five 4-byte floats: 236 bytes.
  ASSERT_EQ(written.size(), 20u + 176u + 40u);
  const std::vector<Record> records = {MakeRecord({13, 20, 11}, -1.25, kResponse0),
                                       MakeRecord({10, 20, 21}, -1.25, kResponse1)};
  EXPECT_EQ(written, MakeIFChanRespPayload(records, {kResponse0.values, kResponse1.values}));

  IFChanRespCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_TRUE(back.GetEnable());
  EXPECT_EQ(back.GetVersionRead(), 1);
  EXPECT_EQ(back.GetResponseCount(), 2);
  const Response* want[2] = {&kResponse0, &kResponse1};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    double centre, first, step, offset;
    std::int32_t bins = 0;
    float* raw = nullptr;
    // Starts as the opposite of the expected value, so a call that fails to write it is caught.
    bool highSide = !want[n]->highSide;
    ASSERT_EQ(back.GetCalibData(n, &centre, &first, &step, &bins, &raw, &offset, &highSide), 0);
    // The caller owns the array. It is taken over at once because a failing ASSERT below returns
    // from the test early.
    const std::unique_ptr<float[]> values(raw);
    EXPECT_EQ(centre, want[n]->centre);
    EXPECT_EQ(first, want[n]->first);
    EXPECT_EQ(step, want[n]->step);
    EXPECT_EQ(offset, want[n]->tuningOffset);
    EXPECT_EQ(highSide, want[n]->highSide);
    ASSERT_EQ(bins, 5);
    EXPECT_EQ(std::vector<float>(values.get(), values.get() + 5), want[n]->values);
    Record r{};
    ASSERT_EQ(back.GetPointSettings(&r, n), 0);
    ExpectRecord(r, records[n]);
  }
  // Saved again unchanged.
  EXPECT_EQ(SerializedPayload(back), written);
}

TEST_F(IFChanRespCalibConstantTest, FlashAndEngineeringCopiesRoundTrip) {
  ASSERT_EQ(table->InitCalibData(2, 5), 0);
  ASSERT_EQ(Store(0, kResponse0), 0);
  ASSERT_EQ(Store(1, kResponse1), 0);
  DSPL::iIFChanRespCalibConstant& i = *table;
  ASSERT_EQ(i.WriteToDevice(), 0);
  ASSERT_EQ(table->SaveDebugFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(root / "_pelterra" / "qz_ifChanRespCC.bin"));
  const Bytes payload = SerializedPayload(*table);

  for (bool flash : {true, false}) {
    SCOPED_TRACE(flash);
    // A fresh table for each source, so the data can only have come from the flash or from the
    // file.
    IFChanRespCalibConstant back(manager, hw);
    DSPL::iIFChanRespCalibConstant& j = back;
    ASSERT_EQ(flash ? j.ReadFromDevice() : back.LoadDebugFile(), 0);
    EXPECT_TRUE(j.GetEnable());
    EXPECT_EQ(SerializedPayload(back), payload);
  }
}

TEST_F(IFChanRespCalibConstantTest, InitCalibDataTakesTheSettingsOfTheBoard) {
  // The cases sit on both sides of revision 10. Revision 9 with MFC gets the same settings as
  // revision 0 without it. At 10 and 14 the MFC changes only the RF attenuation: 13 and 10 dB with
  // it, 17 and 15 without.
  const struct {
    std::int32_t pcb;
    bool mfc;
    RecordSettings r0, r1;
  } cases[] = {
      {0, false, {10, 12, 13}, {10, 12, 29}},  {9, true, {10, 12, 13}, {10, 12, 29}},
      {10, true, {13, 20, 11}, {10, 20, 21}},  {10, false, {17, 20, 11}, {15, 20, 21}},
      {14, false, {17, 20, 11}, {15, 20, 21}}, {14, true, {13, 20, 11}, {10, 20, 21}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "PCB " << k.pcb << (k.mfc ? " with" : " without") << " MFC");
    hw.hardwareInfo.PcbRevision = k.pcb;
    hw.hardwareInfo.MfcPresent = k.mfc;
    // The table is made again after the board is changed, so the result does not depend on when it
    // reads the hardware information.
    table = std::make_unique<IFChanRespCalibConstant>(manager, hw);
    ASSERT_EQ(CalibConstantBase::SetNormAt(112e6, 0.5f), 0);
    table->SetEnable(true);
    // InitCalibData takes the device temperature as the start temperature, so it has to be set
    // before that call.
    manager.deviceTemperature = 41.5;
    ASSERT_EQ(table->InitCalibData(3, 7), 0);
    EXPECT_FALSE(table->GetEnable());
    EXPECT_EQ(table->GetStartTemp(), 41.5);
    EXPECT_EQ(table->GetResponses().GetRows(), 3);
    EXPECT_EQ(table->GetResponses().GetCols(), 7);
    EXPECT_EQ(table->GetResponseCount(), 0);  // follows the last load
    // Only the first two records have board settings. A third one gets zeros there, though its
    // span, sample count and reference are filled like the others.
    const RecordSettings want[3] = {k.r0, k.r1, {0, 0, 0}};
    for (int n = 0; n < 3; ++n) {
      Record r{};
      ASSERT_EQ(table->GetPointSettings(&r, n), 0);
      ExpectRecord(r, Record{40e6, 32768, want[n].rf, want[n].vga, want[n].ifAtten, 0.5, 0, 0, 0, 0, false});
    }
    Record r{};
    EXPECT_EQ(table->GetPointSettings(&r, 3), 302);
    EXPECT_EQ(table->GetPointSettings(&r, -1), 302);
    EXPECT_EQ(table->GetPointSettings(nullptr, 0), 302);
  }
}

TEST_F(IFChanRespCalibConstantTest, InitCalibDataRefusesCountsItCannotFill) {
  table->SetEnable(true);
  // A count of 1 is refused although it is positive, while 2 is accepted elsewhere. In the last
  // pair 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, so the size must not be judged by
  // a 32-bit product.
  for (auto [count, bins] : {std::pair{1, 5}, {0, 5}, {-2, 5}, {2, 0}, {2, -1}, {0x10000, 0x10000}}) {
    SCOPED_TRACE(testing::Message() << count << " x " << bins);
    EXPECT_EQ(table->InitCalibData(count, bins), 302);
    EXPECT_EQ(table->GetRecordCount(), 0);
    // A successful call switches the table off, so finding it still on shows that the refusal came
    // before any change.
    EXPECT_TRUE(table->GetEnable());  // nothing changed
  }
  Record r{};
  EXPECT_EQ(table->GetPointSettings(&r, 0), 302);  // no records at all
}

TEST_F(IFChanRespCalibConstantTest, SetCalibDataRefusesBadArgumentsWithoutRetuning) {
  const std::vector<float> v(5, 1.0f), shortV(4, 1.0f);
  // No records yet (the construction shape is one response of one bin).
  EXPECT_EQ(table->SetCalibData(0, 1e9, 1e9, 1e6, 1, v.data()), 302);
  ASSERT_EQ(table->InitCalibData(2, 5), 0);
  // Each case spoils one thing and keeps the rest valid, so a refusal can be put down to it. With
  // six bins, v holds only five values: the count has to be checked before the values are read.
  const struct {
    const char* what;
    std::int32_t index;
    double centre, first, step;
    std::int32_t bins;
    const float* values;
  } cases[] = {
      {"bins one short", 0, 1e9, 1e9, 1e6, 4, shortV.data()},
      {"bins one over", 0, 1e9, 1e9, 1e6, 6, v.data()},
      {"index past the records", 2, 1e9, 1e9, 1e6, 5, v.data()},
      {"negative index", -1, 1e9, 1e9, 1e6, 5, v.data()},
      {"negative centre", 0, -1e9, 1e9, 1e6, 5, v.data()},
      {"negative first bin", 0, 1e9, -1.0, 1e6, 5, v.data()},
      {"negative step", 0, 1e9, 1e9, -1e6, 5, v.data()},
      {"no response", 0, 1e9, 1e9, 1e6, 5, nullptr},
  };
  for (const auto& k : cases)
    EXPECT_EQ(table->SetCalibData(k.index, k.centre, k.first, k.step, k.bins, k.values), 302) << k.what;
  // The arguments are checked before tuning, so a bad call leaves the hardware where it was.
  EXPECT_EQ(Tunes(), 0);
  EXPECT_EQ(table->GetHeaderSize(), 8);  // no header built either
}

TEST_F(IFChanRespCalibConstantTest, FailedTuneRecordsNothing) {
  ASSERT_EQ(table->InitCalibData(2, 5), 0);
  // The status of the tune is what SetCalibData returns, unchanged and after a single attempt.
  hw.tuneStatus = 3004;
  EXPECT_EQ(Store(0, kResponse0), 3004);
  EXPECT_EQ(Tunes(), 1);
  Record r{};
  ASSERT_EQ(table->GetPointSettings(&r, 0), 0);
  // Tuning comes before the record is filled, so after a failure the record still has the zeros
  // from InitCalibData.
  EXPECT_EQ(r.CenterFreq, 0.0);
  EXPECT_EQ(r.TuningOffset, 0.0);
  EXPECT_EQ(table->GetResponses()[0][2], 0.0f);
}

TEST_F(IFChanRespCalibConstantTest, GetCalibDataRefusesBadIndicesAndOutputs) {
  ASSERT_EQ(ParseExact(*table, PayloadOf({kResponse0, kResponse1})), 0);
  double c, f, s, o;
  std::int32_t bins;
  float* resp = nullptr;
  bool hs;
  EXPECT_EQ(table->GetCalibData(2, &c, &f, &s, &bins, &resp, &o, &hs), 302);
  EXPECT_EQ(table->GetCalibData(-1, &c, &f, &s, &bins, &resp, &o, &hs), 302);
  EXPECT_EQ(table->GetCalibData(0, nullptr, &f, &s, &bins, &resp, &o, &hs), 302);
  EXPECT_EQ(table->GetCalibData(0, &c, &f, &s, &bins, nullptr, &o, &hs), 302);
  EXPECT_EQ(table->GetCalibData(0, &c, &f, &s, &bins, &resp, &o, nullptr), 302);
  // None of the refused calls handed out an array, even those where only another output was null.
  EXPECT_EQ(resp, nullptr);
  // A disabled table still answers from its records.
  table->SetEnable(false);
  ASSERT_EQ(table->GetCalibData(1, &c, &f, &s, &bins, &resp, &o, &hs), 0);
  // A successful call gives the caller an array to release with delete[].
  delete[] resp;
  EXPECT_EQ(c, kResponse1.centre);
}

TEST_F(IFChanRespCalibConstantTest, DifferencesDefaultTo6dBBeforeAnyLoad) {
  // The defaults come with a status of 0, so a caller cannot tell them from computed values by the
  // return code.
  EXPECT_EQ(Diff(0), 6.0);
  EXPECT_EQ(Diff(1), 6.0);
  EXPECT_FALSE(table->DifferencesComputed());
  // The first request after a load computes them.
  ASSERT_EQ(ParseExact(*table, PayloadOf({kResponse0, kResponse1})), 0);
  EXPECT_EQ(Diff(0), 0.0);  // kResponse0 peaks at its centre bin
  EXPECT_TRUE(table->DifferencesComputed());
}

TEST_F(IFChanRespCalibConstantTest, DifferenceIsThePeakMinusTheBinNearestTheTunedCentre) {
  // offsetMHz is the peak bin's frequency minus that of the bin nearest the tuned centre, not
  // minus the tuned centre itself: 195 - 205 = -10 in the second case, although the centre is at
  // 204. When the centre lies below the first bin, bin 0 stands for it: 45 - 40 = 5.
  const struct {
    const char* what;
    Response r;
    double diff, offsetMHz;
  } cases[] = {
      {"peak at the centre bin", {100e6, 90e6, 5e6, 0.0, false, {-3.0f, -1.0f, 2.0f, -0.5f, -4.0f}}, 0.0, 0.0},
      // Tuned centre 204 MHz: nearest bin 205 MHz (3); peak at 195 MHz (1).
      {"tuning offset moves the centre", {200e6, 190e6, 5e6, 4e6, true, {1.0f, 5.0f, 2.0f, 3.0f, 0.0f}}, 2.0, -10.0},
      // Centre midway between bins 2 and 3, and two equal peaks: the first bin of each.
      {"ties take the first bin", {52.5e6, 40e6, 5e6, 0.0, false, {4.0f, 4.0f, 1.0f, 3.0f}}, 3.0, -10.0},
      {"centre below the first bin", {10e6, 40e6, 5e6, 0.0, false, {0.0f, 2.5f, 1.0f}}, 2.5, 5.0},
      {"one bin", {10e6, 10e6, 1e6, 0.0, false, {-7.0f}}, 0.0, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Computed differences are kept for the life of a table, so each case needs a new one.
    table = std::make_unique<IFChanRespCalibConstant>(manager, hw);
    ASSERT_EQ(ParseExact(*table, PayloadOf({k.r})), 0);
    // Emptied after the load, so the line found below comes from this request.
    GLOGGER().resetLog();
    EXPECT_DOUBLE_EQ(Diff(0), k.diff);
    EXPECT_EQ(Diff(1), 6.0);  // one response loaded: index 1 keeps its default
    char line[160];
    std::snprintf(line, sizeof line,
                  "IFChanRespCalibConstant::GetIFChRespCalDiffMaxToCenter(0) computed -->> Freq Offset: %1.2f MHz, "
                  "%1.2f dB",
                  k.offsetMHz, k.diff);
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
  }
}

TEST_F(IFChanRespCalibConstantTest, DifferencesAreComputedOnceAndKept) {
  ASSERT_EQ(ParseExact(*table, PayloadOf({kResponse0, kResponse1})), 0);
  // kResponse1: tuned centre 2,999.9995 MHz, nearest bin 3,000 MHz (2); peak at 2,995 MHz (1).
  EXPECT_EQ(Diff(1), 1.0 - 0.125);
  EXPECT_EQ(Diff(0), 0.0);
  const std::string log = Log();
  EXPECT_NE(log.find("GetIFChRespCalDiffMaxToCenter(0) computed"), std::string::npos);
  // The peak at 2,995 MHz lies 5 MHz below the centre bin, and 0.875 dB prints as 0.88.
  EXPECT_NE(log.find("GetIFChRespCalDiffMaxToCenter(1) computed -->> Freq Offset: -5.00 MHz, 0.88 dB"),
            std::string::npos);

  // Its peak of 9 is at bin 0 and its centre at bin 1 with 0, so computing again would give 9 for
  // both indices instead of the old values.
  const Response other{1e9, 0.99e9, 10e6, 0.0, false, {9.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
  ASSERT_EQ(ParseExact(*table, PayloadOf({other, other})), 0);
  GLOGGER().resetLog();
  EXPECT_EQ(Diff(0), 0.0);
  EXPECT_EQ(Diff(1), 1.0 - 0.125);
  EXPECT_EQ(Log().find("computed"), std::string::npos);
}

TEST_F(IFChanRespCalibConstantTest, DifferenceRefusesIndicesOutsideTheTwoPaths) {
  // The preset shows that a refused call does not write the output. Nothing is loaded here, and
  // index 0 or 1 with a valid pointer would answer 6.
  double d = -1.0;
  EXPECT_EQ(table->GetIFChRespCalDiffMaxToCenter(2, &d), 302);
  EXPECT_EQ(table->GetIFChRespCalDiffMaxToCenter(-1, &d), 302);
  EXPECT_EQ(table->GetIFChRespCalDiffMaxToCenter(0, nullptr), 302);
  EXPECT_EQ(d, -1.0);
}

TEST_F(IFChanRespCalibConstantTest, VersionsOtherThanOneAreRefused) {
  for (std::int32_t version : {0, 2, -1}) {
    SCOPED_TRACE(version);
    Bytes b = PayloadOf({kResponse0, kResponse1});
    // The version is the first integer of the payload, at offset 0.
    SetI32(b, 0, version);
    // Switched on first, so that the refused load is seen to switch it off.
    table->SetEnable(true);
    EXPECT_EQ(ParseExact(*table, b), 3307);
    EXPECT_FALSE(table->GetEnable());
    // The version that was read is kept even when refused, so a caller can still see what the
    // payload had.
    EXPECT_EQ(table->GetVersionRead(), version);
    EXPECT_EQ(table->GetRecordCount(), 0);
  }
}

TEST_F(IFChanRespCalibConstantTest, ShortAndHostilePayloadsAreRefused) {
  const Bytes good = PayloadOf({kResponse0, kResponse1});
  ASSERT_EQ(good.size(), 236u);
  // The cuts fall one byte short of a boundary: 19 of the 20 header bytes, and 195 of the 196 that
  // end the records.
  std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"version cut", Bytes(good.begin(), good.begin() + 3)},
      {"header cut", Bytes(good.begin(), good.begin() + 19)},
      {"records cut", Bytes(good.begin(), good.begin() + 20 + 88 * 2 - 1)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
  };
  // Overwrites header integers at byte offsets: 4 is the record count, 8 the bins, 12 the record
  // offset, 16 the response offset.
  auto patched = [&](const char* what, std::initializer_list<std::pair<std::size_t, std::int32_t>> fields) {
    Bytes b = good;
    for (auto [at, v] : fields) SetI32(b, at, v);
    cases.push_back({what, b});
  };
  // Two responses of six bins need 48 bytes after offset 196, and only 40 are there.
  patched("one more bin than held", {{8, 6}});
  // The response offset moves along to 284 to agree with three records, so only the payload's
  // length of 236 gives it away.
  patched("one more response than held", {{4, 3}, {16, 20 + 88 * 3}});
  patched("negative count", {{4, -1}});
  patched("negative bins", {{8, -5}});
  patched("count overflows", {{4, 0x7fffffff}});
  patched("bins overflow", {{8, 0x7fffffff}});
  // Each number is positive, but their product is 2^32. In 32 bits that is 0, as if no response
  // bytes were needed.
  patched("count x bins wraps to zero in 32 bits", {{4, 0x10000}, {8, 0x10000}});
  // Two records from offset 200 would end at 376, past the 236 bytes.
  patched("records beyond the end", {{12, 200}});
  patched("negative record offset", {{12, -88}});
  // The responses take 40 bytes, so from 197 they end at 237, a single byte too far.
  patched("responses beyond the end", {{16, 236 - 39}});
  patched("negative response offset", {{16, -4}});
  ExpectRefused(*table, cases);
  // No refused payload leaves records behind, and the table can still be loaded afterwards.
  EXPECT_EQ(table->GetRecordCount(), 0);
  EXPECT_EQ(ParseExact(*table, good), 0);  // the untouched payload loads
}

}  // namespace
}  // namespace VYX_API::test
