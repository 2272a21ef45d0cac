// The producer's time trigger on hand-built groups: the trigger time converted to the
// instrument's ticks lands on the right frame and sample, repeats at its interval, follows
// the time-stamp offset, and is armed only by the triggered mode with the time source.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/tests/ProducerTestSupport.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/Producer.h"

namespace VYX_API::test {
namespace {

constexpr std::uint64_t T0 = 30000000000ull;  // first frame's time stamp (about 268 s in)
constexpr int FRAMES = 16;
constexpr std::int64_t REF_SECONDS = 2000;    // the reference point: 2,000 s 0 ns at T0

class TriggeringProducer : public Producer {
 public:
  explicit TriggeringProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  using Producer::ApplyTimeTrigger;
};

// A producer with the reference time at hand, armed or not.
struct TriggerBench {
  explicit TriggerBench(bool armed = true) {
    producer.SetTimeReference(&reference);
    producer.SetTimeTriggerMode(armed);
    producer.SetTimeTriggerSource(armed);
  }
  ConsumerSharedState shared;
  TickReference reference{REF_SECONDS, 0, T0};
  TriggeringProducer producer{&shared};
};

// Frame -> trigger index of every marked frame.
std::map<int, std::uint16_t> Marks(HostGroup& group) {
  std::map<int, std::uint16_t> marks;
  for (int i = 0; i < group.FramesPerGroup(); ++i) {
    const FrameFooter f = group.Footer(i);
    if ((f.status & FrameFooter::STATUS_TRIGGER) != 0) marks[i] = f.triggerIndex;
  }
  return marks;
}

// The frames of a 16-frame group at T0 that the trigger times first + k * interval fall
// into, found by walking the times one by one (the first time in a frame marks it).
std::map<int, std::uint16_t> Expected(std::int64_t firstFromT0, std::uint64_t interval) {
  std::map<int, std::uint16_t> marks;
  const std::int64_t end = static_cast<std::int64_t>(FRAMES * 8178);
  for (std::int64_t t = firstFromT0; t < end; t += static_cast<std::int64_t>(interval)) {
    if (t >= 0) marks.emplace(static_cast<int>(t / 8178), static_cast<std::uint16_t>(t % 8178));
    if (interval == 0) break;
  }
  return marks;
}

struct TriggerCase {
  const char* name;
  std::int64_t seconds;
  std::uint64_t nanoseconds;
  std::uint64_t intervalNs;
  std::uint64_t offset;
  std::int64_t firstFromT0;    // the trigger time, ticks after T0 (worked out by hand)
  std::uint64_t intervalTicks;
  std::size_t marked;          // frames marked
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TimeTrigger : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TimeTrigger, MarksTheFramesHoldingTheTriggerTimes) {
  const TriggerCase& c = GetParam();
  TriggerBench bench;
  TriggeringProducer& producer = bench.producer;
  producer.SetTimeStampOffset(c.offset);
  ASSERT_TRUE(producer.SetTriggerTime(c.seconds, c.nanoseconds, c.intervalNs));
  HostGroup group(FRAMES, T0);
  producer.ApplyTimeTrigger(&group);
  const auto marks = Marks(group);
  EXPECT_EQ(marks, Expected(c.firstFromT0, c.intervalTicks));
  EXPECT_EQ(marks.size(), c.marked);
  for (int i = 0; i < FRAMES; ++i) EXPECT_EQ(group.Footer(i).timeStamp, T0 + 8178ull * i) << "stamps untouched";
}

// 1 ns is 0.112 ticks; the last sample of the group is 16 * 8,178 - 1 = 130,847 ticks in.
INSTANTIATE_TEST_SUITE_P(
    Producer, TimeTrigger,
    ::testing::Values(
        TriggerCase{"InsideAFrame", 2000, 250000, 0, 0, 28000, 0, 1},            // frame 3, sample 3,466
        TriggerCase{"FirstSample", 2000, 0, 0, 0, 0, 0, 1},
        TriggerCase{"LastSampleOfTheGroup", 2000, 1168277, 0, 0, 130847, 0, 1},   // 130,847.02 ticks
        TriggerCase{"PastTheGroup", 2000, 1168286, 0, 0, 130848, 0, 0},
        TriggerCase{"BeforeTheGroup", 1999, 999999000, 0, 0, -112, 0, 0},
        TriggerCase{"RepeatsFromBeforeTheGroup", 1999, 999000000, 100000, 0, 0, 11200, 12},
        TriggerCase{"SeveralInAFrameMarkTheFirst", 2000, 1000, 2000, 0, 112, 224, 16},
        TriggerCase{"OffsetMovesTheTriggerTime", 2000, 0, 0, 5000, 5000, 0, 1},
        TriggerCase{"SecondsZeroTakeTheReferenceSecond", 0, 777, 1000000000, 0, 0, 112000000, 1},
        // 200 s: 2e11 ns times 112,000,000 ticks per second leaves 64 bits, whole seconds do not.
        TriggerCase{"IntervalOfMinutes", 1800, 0, 200000000000ull, 0, 0, 22400000000ull, 1}),
    [](const ::testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// Frames whose stamps lie within one repeat interval of 2^64: the next trigger time past
// a frame may lie beyond the counter's range, and must not come back wrapped into the
// frame.  The expectation is worked out as the distance from each frame's stamp to the
// next trigger time, which never leaves 64 bits even where that time does.
TEST(TimeTrigger, StampsNearTheEndOfTheCounterMarkOnlyTheFramesHoldingATriggerTime) {
  constexpr std::uint64_t SECOND = 112000000;  // the interval in ticks
  constexpr std::uint64_t LAST = ~std::uint64_t{0};  // 2^64 - 1
  // The last trigger time (T0 + k seconds) below 2^64 - 8,178.
  const std::uint64_t lastTrigger = T0 + (LAST - 8177 - T0) / SECOND * SECOND;
  struct Case {
    const char* name;
    int frames;
    std::uint64_t firstStamp;
  };
  const Case cases[] = {
      {"LastFrameBelowTheEnd", 1, LAST - 8177},
      {"FrameAfterTheLastTrigger", 1, lastTrigger + 8178},
      {"FrameHoldingTheLastTrigger", 1, lastTrigger - 100},
      {"GroupEndingAtTheEnd", 16, LAST - (16 * 8178 - 1)},
      {"GroupHoldingTheLastTrigger", 16, lastTrigger - 5 * 8178 - 7},
      {"GroupBetweenTheLastTriggerAndTheEnd", 4, lastTrigger + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerBench bench;
    ASSERT_TRUE(bench.producer.SetTriggerTime(2000, 0, 1000000000));
    HostGroup group(c.frames, c.firstStamp);
    bench.producer.ApplyTimeTrigger(&group);
    std::map<int, std::uint16_t> expected;
    for (int i = 0; i < c.frames; ++i) {
      const std::uint64_t stamp = group.Footer(i).timeStamp;
      const std::uint64_t toNext = (SECOND - (stamp - T0) % SECOND) % SECOND;
      if (toNext <= 8177) expected.emplace(i, static_cast<std::uint16_t>(toNext));
    }
    EXPECT_EQ(Marks(group), expected);
    for (const auto& [frame, index] : Marks(group)) EXPECT_LT(index, 8178) << "frame " << frame;
  }
}

TEST(TimeTrigger, ArmedOnlyByTheTriggeredModeWithTheTimeSource) {
  TriggerBench bench(false);
  TriggeringProducer& producer = bench.producer;
  ASSERT_TRUE(producer.SetTriggerTime(2000, 250000, 0));
  const std::pair<bool, bool> flags[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& [mode, source] : flags) {
    producer.SetTimeTriggerMode(mode);
    producer.SetTimeTriggerSource(source);
    HostGroup group(FRAMES, T0);
    producer.ApplyTimeTrigger(&group);
    const auto expected = mode && source ? std::map<int, std::uint16_t>{{3, 3466}} : std::map<int, std::uint16_t>{};
    EXPECT_EQ(Marks(group), expected) << "mode " << mode << " source " << source;
  }
}

TEST(TimeTrigger, RefusedWithoutATimeOrAReferenceTime) {
  ConsumerSharedState shared;
  TickReference reference(REF_SECONDS, 0, T0);
  TriggeringProducer producer(&shared);
  EXPECT_FALSE(producer.SetTriggerTime(2000, 0, 0)) << "no reference time to convert with";
  producer.SetTimeReference(&reference);
  EXPECT_FALSE(producer.SetTriggerTime(0, 5, 0));
  EXPECT_TRUE(producer.SetTriggerTime(0, 0, 1000));
}

TEST(TimeTrigger, EachGroupIsMarkedFromTheSameTimeAndItsInterval) {
  // Every millisecond (112,000 ticks) from T0: groups of 130,848 ticks hold one or two.
  TriggerBench bench;
  TriggeringProducer& producer = bench.producer;
  ASSERT_TRUE(producer.SetTriggerTime(2000, 0, 1000000));
  std::uint64_t next = T0;
  for (int g = 0; g < 5; ++g) {
    const std::uint64_t start = T0 + static_cast<std::uint64_t>(g) * FRAMES * 8178;
    HostGroup group(FRAMES, start);
    producer.ApplyTimeTrigger(&group);
    std::map<int, std::uint16_t> expected;
    for (; next < start + FRAMES * 8178; next += 112000) {
      expected.emplace(static_cast<int>((next - start) / 8178), static_cast<std::uint16_t>((next - start) % 8178));
    }
    EXPECT_EQ(Marks(group), expected) << "group " << g;
  }
}

TEST(TimeTrigger, ATimeTriggerTakesThePlaceOfAForcedOne) {
  TriggerBench bench;
  TriggeringProducer& producer = bench.producer;
  ASSERT_TRUE(producer.SetTriggerTime(2000, 250000, 0));

  producer.ForceTrigger();
  HostGroup marked(FRAMES, T0);
  producer.ApplyTimeTrigger(&marked);
  EXPECT_EQ(Marks(marked), (std::map<int, std::uint16_t>{{3, 3466}})) << "no forced mark on frame 0";

  // A group the trigger time does not reach leaves the forced trigger to mark frame 0.
  producer.ForceTrigger();
  HostGroup later(FRAMES, T0 + FRAMES * 8178);
  producer.ApplyTimeTrigger(&later);
  EXPECT_EQ(Marks(later), (std::map<int, std::uint16_t>{{0, 0}}));
}

TEST(TimeTrigger, SingleFrameGroupsAreMarkedOnTheirOwn) {
  TriggerBench bench;
  TriggeringProducer& producer = bench.producer;
  ASSERT_TRUE(producer.SetTriggerTime(2000, 0, 100000));  // every 11,200 ticks from T0
  std::map<int, std::uint16_t> marks;
  for (int i = 0; i < FRAMES; ++i) {
    HostGroup one(1, T0 + 8178ull * i);
    producer.ApplyTimeTrigger(&one);
    const auto m = Marks(one);
    if (!m.empty()) marks[i] = m.begin()->second;
  }
  EXPECT_EQ(marks, Expected(0, 11200));
}

}  // namespace
}  // namespace VYX_API::test
