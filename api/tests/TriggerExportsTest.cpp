// The TRIG_ functions through the C interface on the real controller and the
// emulated instrument: stored settings read back, the forced trigger in the
// frames that reach the consumers, and the connection check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

// These tests set a trigger value through one export and read it back through another, on a
// connected bench. Many settings exist under two names, and mixing them shows that both reach the
// same stored value. The last test goes further and streams real frames: it waits for a few
// groups, forces a trigger, and finds the mark in the frame footers a consumer has recorded.
// Frames come in groups of 16, which is the basis of its index arithmetic.
TEST(TriggerExports, IFPowerTriggerLevelIsStoredAsGiven) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The list includes values far beyond any real power level, because the level must come back
  // without clamping or rounding.
  for (const double dBm : {-250.0, -40.5, 0.0, 12.25, 1e6}) {
    SCOPED_TRACE(dBm);
    double back = 0.0;
    ASSERT_EQ(TRIG_SetIFPowerTriggerLevel(dBm), noError);
    ASSERT_EQ(TRIG_GetIFPowerTriggerLevel(&back), noError);
    EXPECT_EQ(back, dBm);
    // The sign is flipped so that a leftover from the first write cannot pass. Only 0.0 gains
    // nothing from this, as -0.0 compares equal to it.
    ASSERT_EQ(SetIFPowerTriggerLevel(-dBm), noError);
    ASSERT_EQ(GetIFPowerTriggerLevel(&back), noError);
    EXPECT_EQ(back, -dBm);
  }
}

TEST(TriggerExports, SettingsReadBack) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  int value = -1;
  double percent = -1.0;
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(GetTriggerMode(&value), noError);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(SetTriggerSource(1), noError);
  ASSERT_EQ(TRIG_GetTriggerSource(&value), noError);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(TRIG_SetTriggerTransition(2), noError);
  ASSERT_EQ(GetTriggerTransition(&value), noError);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(TRIG_SetTriggerPositionPercent(12.5), noError);
  ASSERT_EQ(GetTriggerPositionPercent(&percent), noError);
  EXPECT_DOUBLE_EQ(percent, 12.5);
  // The setter reports success although it ignores 150, so a caller can notice the refusal only by
  // reading the value back, which is still 12.5.
  ASSERT_EQ(SetTriggerPositionPercent(150.0), noError) << "out of range: ignored";
  ASSERT_EQ(TRIG_GetTriggerPositionPercent(&percent), noError);
  EXPECT_DOUBLE_EQ(percent, 12.5);

  std::int64_t seconds = 0;
  std::uint64_t ns = 0, repeat = 0;
  ASSERT_EQ(TRIG_SetTriggerTime(1700000100, 250, 1000000), noError);
  ASSERT_EQ(TRIG_GetTriggerTime(&seconds, &ns, &repeat), noError);
  EXPECT_EQ(seconds, 1700000100);
  EXPECT_EQ(ns, 250u);
  EXPECT_EQ(repeat, 1000000u);

  EXPECT_EQ(TRIG_GetTriggerMode(nullptr), errorParameter);
  EXPECT_EQ(TRIG_GetIFPowerTriggerLevel(nullptr), errorParameter);
  EXPECT_EQ(TRIG_GetTriggerPositionPercent(nullptr), errorParameter);
}

TEST(TriggerExports, TriggerEachStitchIsOnlyTheConnectionCheck) {
  ManagerTestBench bench;
  // Called before any connect, so the missing connection is the only thing that can go wrong.
  EXPECT_EQ(TRIG_SetTriggerEachStitch(), errorNotConnected);
  int mode = 0;
  EXPECT_EQ(TRIG_GetTriggerMode(&mode), errorNotConnected);
  EXPECT_EQ(TRIG_ForceTrigger(), errorNotConnected);
  EXPECT_EQ(TRIG_SetIFPowerTriggerLevel(-10.0), errorNotConnected);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(TRIG_SetTriggerEachStitch(), noError);
}

TEST(TriggerExports, ForcedTriggerMarksTheFirstFrameOfTheNextGroup) {
  ManagerTestBench bench("bexel:B0000001", std::make_shared<SystemClock>());
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // Taken after the connect and owned by the bench's factory, so the reference must not outlive
  // the bench.
  RecordingConsumer& iq = *bench.factory->consumers[DeviceLayerFactory::CONSUMER_IQ];
  ASSERT_EQ(cDataManager::Current()->SetIQRecordLength(4096), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  // 64 frames are four whole groups, so the stream is well under way before the trigger is
  // requested.
  ASSERT_TRUE(Eventually([&] { return iq.Count() >= 16 * 4; }));
  const std::size_t before = iq.Count();
  ASSERT_EQ(ForceTrigger(), noError);
  const auto markedSoFar = [&] {
    // Each poll works on its own copy of the footers, since frames are still arriving.
    const auto f = iq.Footers();
    return std::count_if(f.begin(), f.end(),
                         [](const FrameFooter& x) { return (x.status & FrameFooter::STATUS_TRIGGER) != 0; });
  };
  EXPECT_TRUE(Eventually([&] { return markedSoFar() > 0; })) << "a group carries the forced trigger";
  // Then a few more groups, which carry none.
  const std::size_t marking = iq.Count();
  ASSERT_TRUE(Eventually([&] { return iq.Count() >= marking + 16 * 4; }));
  ASSERT_EQ(DEVICE_Stop(), noError);

  // Read after the stop, so the list is complete for the checks below.
  const auto footers = iq.Footers();
  int marked = 0;
  for (std::size_t k = 0; k < footers.size(); ++k) {
    if ((footers[k].status & FrameFooter::STATUS_TRIGGER) == 0) continue;
    ++marked;
    EXPECT_EQ(k % 16, 0u) << "the first frame of a group";
    // The request may fall inside a group, so the bound is rounded down to that group's start.
    // With 70 frames seen before it, 70 - 6 = 64 is the earliest index allowed.
    EXPECT_GE(k, before - before % 16) << "a group after the request";
    EXPECT_EQ(footers[k].triggerIndex, 0);
  }
  // A forced trigger is used up by one group. Had it stayed set, the groups that followed would be
  // marked as well.
  EXPECT_EQ(marked, 1);
}

}  // namespace
}  // namespace VYX_API::test
