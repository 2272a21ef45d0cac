// RF control's frame-descriptor register and the trigger settings written
// through their caches: levels clamped to the series' detector limit and
// split into their register halves, a repeated value writes nothing, and
// nothing is written (or remembered) before the family set-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"

namespace VYX_API::test {
namespace {

// Checks the register writes that RF control's trigger setters hand to a recording USB controller.
// The fixture installs family 1 before a test starts, and the first two tests compare the recorded
// entries with expected address and value pairs. The last test builds its own objects, because it
// needs the state before a family is installed.
class RFControlTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override { rf.InstallFamily(1); }

  // Earlier packets are dropped first, then the entries of all new packets are joined in order.
  // Packet boundaries are lost in the result, but the packets stay in usb for a separate count.
  std::vector<RegisterEntry> Writes(const std::function<void()>& calls) {
    usb.ClearPackets();
    calls();
    std::vector<RegisterEntry> all;
    for (const auto& p : usb.WritePackets()) all.insert(all.end(), p.items.begin(), p.items.end());
    return all;
  }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

TEST_F(RFControlTriggerTest, CachedSettingsWriteOnlyWhatChanged) {
  struct Step {
    const char* what;
    std::function<void(TestRFControl&)> call;
    std::vector<RegisterEntry> writes;
  };
  // The steps share one rf, so each expectation rests on the values earlier steps left behind. The
  // limit shows in the first: 0x2000000 goes out as 0xFFFF and 0x01FF, which is 0x1FFFFFF;
  // 0x7FFFFFFF is cut to the same value and writes nothing.
  const std::vector<Step> steps = {
      {"high above the clamp", [](TestRFControl& r) { r.SetIFPowerTriggerLevelHigh(0x2000000); },
       {Pair(0x50, 0xFFFF), Pair(0x51, 0x01FF)}},
      {"high above the clamp again", [](TestRFControl& r) { r.SetIFPowerTriggerLevelHigh(0x7FFFFFFF); }, {}},
      {"high below the clamp", [](TestRFControl& r) { r.SetIFPowerTriggerLevelHigh(0x12345); },
       {Pair(0x50, 0x2345), Pair(0x51, 0x0001)}},
      {"low", [](TestRFControl& r) { r.SetIFPowerTriggerLevelLow(0x12345); }, {Pair(0x52, 0x2345), Pair(0x53, 0x0001)}},
      {"low again", [](TestRFControl& r) { r.SetIFPowerTriggerLevelLow(0x12345); }, {}},
      {"delay 0 first", [](TestRFControl& r) { r.SetTriggerDelay(0); }, {Pair(0x47, 0)}},
      {"delay 0 again", [](TestRFControl& r) { r.SetTriggerDelay(0); }, {}},
      {"delay 112", [](TestRFControl& r) { r.SetTriggerDelay(112); }, {Pair(0x47, 112)}},
      {"computation on", [](TestRFControl& r) { r.SetIFPowerComputation(true); }, {Pair(0x8040, 0x0020)}},
      {"computation on again", [](TestRFControl& r) { r.SetIFPowerComputation(true); }, {}},
      {"computation off", [](TestRFControl& r) { r.SetIFPowerComputation(false); }, {Pair(0x4040, 0x0020)}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Writes([&] { s.call(rf); }), s.writes);
  }
}

TEST_F(RFControlTriggerTest, FrameDescriptorIsWrittenEveryTimeAndJoinsTheTransaction) {
  const auto writes = Writes([&] {
    rf.openTransaction();
    rf.SetFrameDescriptor(0xFFFF);
    rf.SetTriggerDelay(7);
    rf.SetFrameDescriptor(5);
    rf.SetFrameDescriptor(5);
    rf.closeTransaction();
  });
  EXPECT_EQ(usb.WritePackets().size(), 1u) << "one write packet for the whole transaction";
  EXPECT_EQ(writes, (std::vector<RegisterEntry>{Pair(0x43, 0xFFFF), Pair(0x47, 7), Pair(0x43, 5), Pair(0x43, 5)}));
}

TEST(RFControlTriggerBeforeFamily, NothingIsWrittenOrRememberedBeforeTheFamilySetUp) {
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  rf.SetFrameDescriptor(3);
  rf.SetTriggerDelay(9);
  rf.SetIFPowerTriggerLevelLow(1);
  EXPECT_TRUE(usb.WritePackets().empty());
  rf.InstallFamily(0);
  rf.SetTriggerDelay(9);
  rf.SetIFPowerTriggerLevelLow(1);
  const auto packets = usb.WritePackets();
  // The delay accounts for packets[0], which leaves two packets for the level's two halves.
  // Nothing is cleared after InstallFamily, so a packet sent by the set-up would also raise this
  // count.
  ASSERT_EQ(packets.size(), 3u) << "the first writes after the set-up are not taken for repeats";
  EXPECT_EQ(packets[0].items, (std::vector<RegisterEntry>{Pair(0x47, 9)}));
}

}  // namespace
}  // namespace VYX_API::test
