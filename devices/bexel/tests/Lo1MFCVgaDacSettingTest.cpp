// The LO1 MFC VGA DAC table: the payload byte by byte, the entry list and
// its calibration operations, the two hardware steps of the factory
// procedure against the recording RF control, and the loader's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iADC.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/Lo1MFCVgaDacSetting.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "hostutil/LogMasks.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibConstantBase;
using VYXBexel_API::Lo1MFCVgaDacSetting;

// Builds a DAC table in the fixture, fills it from frequency and code pairs or parses a hand-built
// payload, and compares the bytes, entries, logs and return codes that come back.
// MakeVgaDacPayload lays out the expected bytes without using the table class, so a mistake in the
// class's writer cannot hide behind the same mistake in its reader. The fixture shows one table
// through two views, the interface and the calibration base, which share the entries and the
// enable flag. Loading or serialising sets that flag, while filling through the interface leaves
// it alone, so several tests depend on the order of these calls.
struct Pair {
  double mhz;
  std::uint16_t code;
};
// The frequencies have exact binary forms and at most three decimals, so they survive both the
// payload and the log text. The codes 40000 and 65535 lie above the signed 16-bit range and would
// turn negative if read as signed.
const std::vector<Pair> kThreeVgaDacPairs = {{7500.0, 1200}, {9250.125, 40000}, {18000.0, 65535}};

Bytes MakeVgaDacPayload(const std::vector<Pair>& entries, std::int32_t version = 0) {
  PayloadBuilder b;
  // The header is 12 bytes: version, count and the offset of the first entry, which is why the
  // third field is 12.
  b.I32(version).I32(static_cast<std::int32_t>(entries.size())).I32(12);
  // An entry takes 16 bytes: 8 for the frequency, 2 for the code and 6 of zero padding. Three
  // entries give 12 + 3 x 16 = 60 bytes.
  for (const Pair& p : entries) b.F64(p.mhz).U16(p.code).Zeros(6);
  return b.bytes;
}

// A monitor converter that records the channels read.
class RecordingADC : public iADC {
 public:
  double ReadVoltage(int channel) override {
    channels.push_back(channel);
    // 1.375 is exact in binary, so a test can compare the voltage with plain equality.
    return 1.375;
  }
  std::vector<int> channels;
};

class Lo1MFCVgaDacSettingTest : public CalibTableFixture {
 protected:
  void SetUp() override {
    CalibTableFixture::SetUp();
    // The base SetUp runs first; the table is then built anew for each test, disabled and without
    // entries.
    table = std::make_unique<Lo1MFCVgaDacSetting>(manager, hw);
  }
  DSPL::iLo1MFCVgaDacSetting& I() { return *table; }
  CalibConstantBase& Base() { return *table; }
  // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper,
  // and the calling test goes on.
  void Fill(const std::vector<Pair>& entries) {
    ASSERT_EQ(I().SetPointCount(static_cast<std::int32_t>(entries.size())), 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
      ASSERT_EQ(I().SetCalibData(static_cast<std::int32_t>(i), entries[i].mhz, entries[i].code), 0);
  }

  FakeDataManager manager;
  FakeRFControl rf;
  // Takes the manager and the RF control in its initialiser, so both must be declared above it.
  FakeHW hw{manager, &rf};
  std::unique_ptr<Lo1MFCVgaDacSetting> table;
};

TEST_F(Lo1MFCVgaDacSettingTest, ConstructionStateAndInterface) {
  EXPECT_STREQ(Base().GetDescription(), "LO1 MFC VGA DAC Amplitude Setting");
  EXPECT_STREQ(Base().GetFileName(), "qz_lo1MFCVgaDacSetting.bin");
  EXPECT_EQ(Base().GetExpectedVersion(), 0);
  EXPECT_TRUE(table->GetEntries().empty());
  // Starts as true so that the false read back shows the call really wrote it.
  bool on = true;
  EXPECT_EQ(I().GetEnable(&on), 0);
  EXPECT_FALSE(on);
  EXPECT_EQ(I().GetEnable(nullptr), 302);
  EXPECT_EQ(I().SetEnable(true), 0);
  // The flag set through the interface is seen through the base: both views share one state.
  EXPECT_TRUE(Base().GetEnable());
  EXPECT_EQ(I().Reserved1("x"), 9901);
  EXPECT_EQ(I().Reserved2("x"), 9901);
  EXPECT_EQ(I().LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_EQ(I().SaveToFile("c:\\temp\\_pelterra\\x.bin"), 9901);
}

TEST_F(Lo1MFCVgaDacSettingTest, GoldenPayloadsReadBack) {
  ReturnStatus rc = -1;
  // An empty table still writes its whole header: version 0, count 0 and entry offset 12.
  EXPECT_EQ(SerializedPayload(Base(), &rc), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0}));
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(I().GetEnable());  // serialising enables the table
  EXPECT_EQ(I().GetCount(), 0);

  // A new table is needed because the serialising above enabled the old one, and the next check
  // wants the flag still false after Fill.
  table = std::make_unique<Lo1MFCVgaDacSetting>(manager, hw);
  Fill(kThreeVgaDacPairs);
  EXPECT_FALSE(I().GetEnable());
  EXPECT_GT(Base().GetHeaderSize(), 8);
  const Bytes written = SerializedPayload(Base(), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(written.size(), 60u);
  EXPECT_EQ(written, MakeVgaDacPayload(kThreeVgaDacPairs));

  // Drops earlier log text so that the searches below can match only lines written by the load.
  GLOGGER().resetLog();
  Lo1MFCVgaDacSetting back(manager, hw);
  ASSERT_EQ(ParseExact(back, written), 0);
  DSPL::iLo1MFCVgaDacSetting& b = back;
  ASSERT_EQ(b.GetCount(), 3);
  double mhz = 0;
  std::uint16_t code = 0;
  // Index 2 is the last of three entries; 3 and -1 fall just outside and answer 302, as does a
  // null for either output.
  ASSERT_EQ(b.GetEntry(2, &mhz, &code), 0);
  EXPECT_EQ(mhz, 18000.0);
  EXPECT_EQ(code, 65535);
  EXPECT_EQ(b.GetEntry(3, &mhz, &code), 302);
  EXPECT_EQ(b.GetEntry(-1, &mhz, &code), 302);
  EXPECT_EQ(b.GetEntry(0, nullptr, &code), 302);
  EXPECT_EQ(b.GetEntry(0, &mhz, nullptr), 302);
  const std::string log = Log();
  // The columns are right-aligned: 7500.000 has three spaces before it, the longer 18000.000 only
  // two.
  EXPECT_NE(log.find("LO1 MFC VGA DAC Setting:   7500.000 MHz,      1200"), std::string::npos);
  EXPECT_NE(log.find("LO1 MFC VGA DAC Setting:   9250.125 MHz,     40000"), std::string::npos);
  EXPECT_NE(log.find("LO1 MFC VGA DAC Setting:  18000.000 MHz,     65535"), std::string::npos);
  EXPECT_EQ(SerializedPayload(back), written);

  // Without LOG_CAL_DATA the entries are not logged.
  GLOGGER().setCurrentLogMask(~LOG_CAL_DATA);
  // Without this reset the lines from the first load would still be in the log and the search
  // would find them.
  GLOGGER().resetLog();
  ASSERT_EQ(ParseExact(back, written), 0);
  EXPECT_EQ(Log().find("VGA DAC Setting"), std::string::npos);
}

TEST_F(Lo1MFCVgaDacSettingTest, FlashRoundTripThroughTheInterface) {
  Fill(kThreeVgaDacPairs);
  ASSERT_EQ(I().WriteToDevice(), 0);
  EXPECT_TRUE(I().GetEnable());
  // A second table on the same manager shares no entries with the first, so what it reads must
  // have come through the stored file.
  Lo1MFCVgaDacSetting back(manager, hw);
  DSPL::iLo1MFCVgaDacSetting& b = back;
  ASSERT_EQ(b.ReadFromDevice(), 0);
  EXPECT_EQ(b.GetCount(), 3);
  EXPECT_EQ(SerializedPayload(back), MakeVgaDacPayload(kThreeVgaDacPairs));
}

TEST_F(Lo1MFCVgaDacSettingTest, PointCountAndCalibData) {
  ASSERT_EQ(ParseExact(Base(), MakeVgaDacPayload(kThreeVgaDacPairs)), 0);
  Base().SetEnable(false);
  // Growing from 3 to 5 keeps the loaded entries and adds zeroed ones at indexes 3 and 4.
  ASSERT_EQ(I().SetPointCount(5), 0);
  EXPECT_EQ(I().GetCount(), 0);  // disabled: no entries to hand out
  ASSERT_EQ(table->GetEntries().size(), 5u);
  EXPECT_EQ(table->GetEntries()[1].Freq_MHz, 9250.125);
  for (int i : {3, 4}) {
    EXPECT_EQ(table->GetEntries()[i].Freq_MHz, 0.0);
    EXPECT_EQ(table->GetEntries()[i].DacCode, 0);
  }
  EXPECT_FALSE(I().GetEnable());
  // The code argument is wider than the 16-bit field: 70000 - 65536 = 4464 is what stays.
  EXPECT_EQ(I().SetCalibData(0, 6060.5, 70000), 0);
  EXPECT_EQ(table->GetEntries()[0].Freq_MHz, 6060.5);
  EXPECT_EQ(table->GetEntries()[0].DacCode, 4464);  // 70000 taken as 16 bits
  EXPECT_EQ(I().SetCalibData(5, 1.0, 1), 302);
  EXPECT_EQ(I().SetCalibData(-1, 1.0, 1), 302);
  // A negative count is refused before the list is touched, so its size is still 5 afterwards.
  EXPECT_EQ(I().SetPointCount(-1), 302);
  EXPECT_EQ(table->GetEntries().size(), 5u);
  ASSERT_EQ(I().SetPointCount(2), 0);
  EXPECT_EQ(table->GetEntries().size(), 2u);
}

TEST_F(Lo1MFCVgaDacSettingTest, SetDacCodeWritesClosesAndWaits) {
  rf.openTransaction();
  // Leaves work queued on purpose, so the checks below can show that SetDacCode flushes and closes
  // a transaction it did not open.
  rf.writeRegister(0x40, 0x1234);  // a write still pending in the open transaction
  ASSERT_EQ(I().SetDacCode(40000), 0);
  ASSERT_EQ(rf.AccessorCallCount("SetMFCLOControlDAC"), 1u);
  EXPECT_EQ(rf.AccessorValue("SetMFCLOControlDAC", -1), 40000.0);
  EXPECT_FALSE(rf.TransactionOpen());
  EXPECT_EQ(rf.PendingWrites(), 0u);
  // Exactly one transaction is recorded, the one opened above, and the only pause is a
  // synchronised sleep of 200 ms.
  ASSERT_EQ(rf.transactions.size(), 1u);
  ASSERT_EQ(rf.pauses.size(), 1u);
  EXPECT_EQ(rf.pauses[0].kind, FakeRFControl::PauseKind::SynchronizedSleepMs);
  EXPECT_EQ(rf.pauses[0].amount, 200u);

  // With no RF control behind the hardware the call answers 3004.
  FakeHW bare{manager, nullptr};
  Lo1MFCVgaDacSetting noRf(manager, bare);
  DSPL::iLo1MFCVgaDacSetting& n = noRf;
  EXPECT_EQ(n.SetDacCode(1), 3004);
}

TEST_F(Lo1MFCVgaDacSettingTest, ReadPowerDetectorReadsChannelTwoOfTheFourthMonitor) {
  double volts = 0.0;
  EXPECT_EQ(I().ReadPowerDetector(&volts), 3004);  // no converter
  RecordingADC adc, other;
  // Decoy converters sit in slots 0, 2 and 4, so a read through one of these wrong indexes would
  // show up in their channel list.
  rf.monitorADC[0] = rf.monitorADC[2] = rf.monitorADC[4] = &other;
  rf.monitorADC[3] = &adc;
  ASSERT_EQ(I().ReadPowerDetector(&volts), 0);
  EXPECT_EQ(volts, 1.375);
  EXPECT_EQ(adc.channels, std::vector<int>{2});
  EXPECT_TRUE(other.channels.empty());
  // The null check comes before the conversion: the channel list still holds one read afterwards.
  EXPECT_EQ(I().ReadPowerDetector(nullptr), 302);
  EXPECT_EQ(adc.channels.size(), 1u);
}

TEST_F(Lo1MFCVgaDacSettingTest, VersionsAboveZeroAndHostilePayloadsAreRefused) {
  const Bytes good = MakeVgaDacPayload(kThreeVgaDacPairs);
  std::vector<RefusedPayload> cases = {
      {"empty", {}},
      {"version cut", Bytes(good.begin(), good.begin() + 3)},
      {"header cut", Bytes(good.begin(), good.begin() + 11)},
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
  };
  // Each case copies the good payload and changes one 32-bit field, at byte 0 for the version, 4
  // for the count or 8 for the entry offset, so a refusal has a single cause.
  auto patched = [&](const char* what, std::size_t at, std::int32_t v) {
    Bytes b = good;
    SetI32(b, at, v);
    cases.push_back({what, b});
  };
  patched("version 1", 0, 1);
  patched("one entry more than held", 4, 4);
  patched("negative count", 4, -1);
  patched("count overflows", 4, 0x7fffffff);
  // 0x10000001 x 16 = 0x100000010, which keeps only 16 in 32 bits and would pass for a single
  // entry. The size check must therefore not wrap.
  patched("count x 16 wraps in 32 bits", 4, 0x10000001);
  // 13 + 3 x 16 = 61, one byte past the 60 held.
  patched("entries beyond the end", 8, 13);
  patched("negative entry offset", 8, -16);
  // Loads real entries first, so the empty list checked after the refusals is not just the initial
  // state.
  ASSERT_EQ(ParseExact(Base(), good), 0);
  ExpectRefused(Base(), cases);
  EXPECT_TRUE(table->GetEntries().empty());  // a refused payload leaves the table empty
  // Older versions are read.
  Bytes older = good;
  // The version is compared as a signed number with the expected 0, so -1 counts as older and
  // loads.
  SetI32(older, 0, -1);
  EXPECT_EQ(ParseExact(Base(), older), 0);
  EXPECT_EQ(I().GetCount(), 3);
}

}  // namespace
}  // namespace VYX_API::test
