// The reference-oscillator table: the 8-byte payload, the DAC writes of
// SetDAC and of an accepted load (seen on the recording RF control's DAC),
// the hardware default while not valid and the loader's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "api/hardware/iDAC.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/RefOscCalibConstant.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"
#include "devices/bexel/tests/RefusedPayloadCases.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::RefOscCalibConstant;

// The reference-oscillator DAC of the fake RF control: every (code, mode) written.
class RecordingDAC : public iDAC {
 public:
  using iDAC::SetValue;
  // Keeps the calls in order and touches nothing else, so an empty list proves that the table made
  // no write through this overload.
  void SetValue(unsigned code, unsigned mode) override { writes.push_back({code, mode}); }
  struct Write {
    unsigned code, mode;
    // Lets whole lists of writes be compared, which checks their number and order along with the
    // values.
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;
};

using Writes = std::vector<RecordingDAC::Write>;

// The version comes first and the code second, four bytes each with the low byte first: 700 is
// 0x2BC and becomes BC 02 00 00.
Bytes RefOscPayload(std::int32_t version, std::int32_t code) { return PayloadBuilder().I32(version).I32(code).bytes; }

class RefOscCalibConstantTest : public CalibTableFixture {
 protected:
  // The DAC and the default code are in place before the table is built, so a write made by the
  // constructor would be recorded.
  void SetUp() override {
    CalibTableFixture::SetUp();
    rf.refOscDAC = &dac;
    hw.hardwareInfo.DefaultRefOscDacCode = 512;
    table = std::make_unique<RefOscCalibConstant>(manager, hw);
  }
  std::int32_t Dac() {
    // Starts at -1 so that a call which leaves its output unwritten cannot pass for a real code.
    std::int32_t code = -1;
    EXPECT_EQ(table->GetDAC(&code), 0);
    return code;
  }

  // The order of these members matters: hw is built from manager and rf, and the table, declared
  // last, is destroyed before the objects it was given.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  RecordingDAC dac;
  std::unique_ptr<RefOscCalibConstant> table;
};

TEST_F(RefOscCalibConstantTest, ConstructionAnswersTheHardwareDefault) {
  EXPECT_STREQ(table->GetDescription(), "Reference Oscillator calibration constants");
  EXPECT_STREQ(table->GetFileName(), "qz_refOscCC.bin");
  EXPECT_EQ(table->GetExpectedVersion(), 0);
  EXPECT_FALSE(table->IsValid());
  EXPECT_EQ(Dac(), 512);
  // Changed after construction on purpose: a table that had copied the default would still answer
  // 512.
  hw.hardwareInfo.DefaultRefOscDacCode = 2048;
  EXPECT_EQ(Dac(), 2048) << "read from the hardware model each time";
  DSPL::iRefOscCalibConstant& i = *table;
  // A null output is refused with a status and not written through.
  EXPECT_EQ(i.GetDAC(nullptr), 302);
  EXPECT_EQ(i.LoadFromFile("c:\\temp\\_pelterra\\x.bin"), 9901);
  EXPECT_TRUE(dac.writes.empty()) << "construction touches no hardware";
}

TEST_F(RefOscCalibConstantTest, SetDacWritesAtOnceAndGoldenPayload) {
  // Set before SetDAC, because that call is what records the device temperature as the start
  // temperature.
  manager.deviceTemperature = 41.5;
  DSPL::iRefOscCalibConstant& i = *table;
  ASSERT_EQ(i.SetDAC(700), 0);
  EXPECT_TRUE(table->IsValid()) << "valid without any file";
  EXPECT_EQ(Dac(), 700);
  EXPECT_EQ(dac.writes, (Writes{{700, 0}}));
  EXPECT_DOUBLE_EQ(table->GetStartTemp(), 41.5);
  EXPECT_GT(table->GetHeaderSize(), 8) << "the header was built";

  const Bytes golden = {0x00, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x00, 0x00};
  EXPECT_EQ(SerializedPayload(*table), golden);
  EXPECT_EQ(RefOscPayload(0, 700), golden);

  // A second table on the same hardware has to read these bytes back into the same code and then
  // serialise to the same bytes.
  RefOscCalibConstant back(manager, hw);
  ASSERT_EQ(ParseExact(back, golden), 0);
  std::int32_t code = 0;
  ASSERT_EQ(back.GetDAC(&code), 0);
  EXPECT_EQ(code, 700);
  EXPECT_EQ(SerializedPayload(back), golden);
}

TEST_F(RefOscCalibConstantTest, AcceptedLoadWritesTheDacRefusedLoadLeavesIt) {
  ASSERT_EQ(ParseExact(*table, RefOscPayload(0, 2047)), 0);
  EXPECT_EQ(dac.writes, (Writes{{2047, 0}}));
  EXPECT_EQ(Dac(), 2047);
  EXPECT_EQ(table->GetVersionRead(), 0);

  // Both tables write to the same recorder, so the accepted load's write is dropped here; anything
  // found later comes from a refused load.
  dac.writes.clear();
  RefOscCalibConstant other(manager, hw);
  EXPECT_EQ(ParseExact(other, RefOscPayload(1, 900)), 3307);
  // The version is stored even though it causes the refusal, so a caller can still ask which one
  // was found.
  EXPECT_EQ(other.GetVersionRead(), 1);
  EXPECT_TRUE(dac.writes.empty());
  std::int32_t code = 0;
  ASSERT_EQ(other.GetDAC(&code), 0);
  EXPECT_EQ(code, 512);

  // A refused load after an accepted one: disabled, the DAC as it was.
  EXPECT_EQ(ParseExact(*table, RefOscPayload(1, 900)), 3307);
  EXPECT_FALSE(table->IsValid());
  EXPECT_TRUE(dac.writes.empty());
  // The table now answers the default of 512, although the last code written to the DAC was 2047:
  // a refusal changes the answer but does not retune the oscillator.
  EXPECT_EQ(Dac(), 512);
}

TEST_F(RefOscCalibConstantTest, FlashRoundTripRetunesTheOscillator) {
  DSPL::iRefOscCalibConstant& i = *table;
  ASSERT_EQ(i.SetDAC(1234), 0);
  ASSERT_EQ(i.WriteToDevice(), 0);
  // Drops the write made by SetDAC, so the single entry expected below can only come from reading
  // the flash.
  dac.writes.clear();
  RefOscCalibConstant back(manager, hw);
  DSPL::iRefOscCalibConstant& j = back;
  ASSERT_EQ(j.ReadFromDevice(), 0);
  EXPECT_EQ(dac.writes, (Writes{{1234, 0}}));
  std::int32_t code = 0;
  ASSERT_EQ(j.GetDAC(&code), 0);
  EXPECT_EQ(code, 1234);
}

// The version is judged as soon as its four bytes are there, before the code is read. Seven bytes
// of version 1 therefore answer 3307, while seven bytes of version 0 answer 3308 for the missing
// byte.
TEST_F(RefOscCalibConstantTest, ShortPayloadsAreRefusedWithoutTouchingTheDac) {
  ExpectRefusedWith(*table, {
                                {"empty", {}, 3308},
                                {"half a version", {0x00, 0x00}, 3308},
                                {"version only", {0, 0, 0, 0}, 3308},
                                {"seven bytes", {0, 0, 0, 0, 0xBC, 0x02, 0x00}, 3308},
                                {"seven bytes of version 1", {1, 0, 0, 0, 0xBC, 0x02, 0x00}, 3307},
                            });
  EXPECT_TRUE(dac.writes.empty());
  EXPECT_EQ(Dac(), 512);
}

TEST_F(RefOscCalibConstantTest, BoardWithoutDacStillTakesTheCode) {
  // Without a DAC the write is skipped but the code is still kept and the call succeeds. The
  // second half does the same for a load on hardware that has no RF control at all.
  rf.refOscDAC = nullptr;
  ASSERT_EQ(table->SetDAC(800), 0);
  EXPECT_EQ(Dac(), 800);
  FakeHW noRF{manager, nullptr};
  RefOscCalibConstant t(manager, noRF);
  EXPECT_EQ(ParseExact(t, RefOscPayload(0, 5)), 0);
  std::int32_t code = 0;
  ASSERT_EQ(t.GetDAC(&code), 0);
  EXPECT_EQ(code, 5);
}

}  // namespace
}  // namespace VYX_API::test
