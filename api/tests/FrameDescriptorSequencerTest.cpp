// The frame-descriptor sequencer: 0xFFFF stamped while a change runs, then
// the next descriptor stamped and published; descriptors 1 to 0xFFFE with the
// wrap to 1; changes from several threads never interleave.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "api/manager/FrameDescriptorSequencer.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"

namespace VYX_API::test {
namespace {

// Checks the sequencer against a fake hardware object that records each stamped descriptor in
// order. A test hands Apply a step as a callable, then compares three views of the result: the
// hardware record, the descriptor published in the shared state, and the sequencer's own counter.
// Each test builds a fresh bench, so counting starts from zero every time.
constexpr std::uint16_t kChanging = FrameDescriptorSequencer::kChanging;

// Member order matters: hw is built from manager and sequencer holds a pointer to shared, so both
// must be declared after what they refer to.
struct SequencerBench {
  FakeDataManager manager;
  FakeHW hw{manager, nullptr};
  ConsumerSharedState shared;
  FrameDescriptorSequencer sequencer{&shared};
};

TEST(FrameDescriptorSequencer, StepRunsWhileTheHardwareStampsTheChangeMarker) {
  SequencerBench b;
  std::vector<std::uint16_t> stampedDuringStep;
  // Starts at a value the test never expects, so a step that did not run cannot pass for one that
  // read 0.
  std::uint16_t publishedDuringStep = 0xABCD;
  const ReturnStatus status = b.sequencer.Apply(&b.hw, [&] {
    stampedDuringStep = b.hw.frameDescriptors;
    publishedDuringStep = b.shared.currentFrameDescriptor.load();
    return ReturnStatus{3009};
  });
  EXPECT_EQ(status, 3009) << "the step's status, whatever it is";
  EXPECT_EQ(stampedDuringStep, (std::vector<std::uint16_t>{kChanging}));
  EXPECT_EQ(publishedDuringStep, 0) << "consumers keep the old descriptor until the change is complete";
  EXPECT_EQ(b.hw.frameDescriptors, (std::vector<std::uint16_t>{kChanging, 1}));
  EXPECT_EQ(b.shared.currentFrameDescriptor.load(), 1);
  EXPECT_EQ(b.sequencer.Counter(), 1);
}

TEST(FrameDescriptorSequencer, DescriptorsRunToFFFEAndWrapToOneNeverPublishingTheMarker) {
  SequencerBench b;
  ASSERT_EQ(b.shared.currentFrameDescriptor.load(), 0);
  for (std::uint32_t change = 1; change <= 0xFFFEu + 2u; ++change) {
    // Without the clear, the record would keep growing and the two-entry comparison below would
    // fail from the second change on.
    b.hw.frameDescriptors.clear();
    b.sequencer.Apply(&b.hw, [] { return noError; });
    // Change 65,534 expects 65,534 itself; change 65,535 expects 65,535 - 65,534 = 1.
    const std::uint16_t expected = change <= 0xFFFEu ? static_cast<std::uint16_t>(change)
                                                     : static_cast<std::uint16_t>(change - 0xFFFEu);
    ASSERT_EQ(b.shared.currentFrameDescriptor.load(), expected) << "change " << change;
    ASSERT_EQ(b.hw.frameDescriptors, (std::vector<std::uint16_t>{kChanging, expected})) << "change " << change;
  }
  // 65,534 changes end at 0xFFFE; the 65,535th stores 1 and the next 2.
  EXPECT_EQ(b.sequencer.Counter(), 2);
}

TEST(FrameDescriptorSequencer, WithoutHardwareOnlyThePublishedDescriptorAdvances) {
  SequencerBench b;
  bool ran = false;
  // The bench's hardware exists but is not passed in, so its record must stay empty while the step
  // still runs.
  EXPECT_EQ(b.sequencer.Apply(nullptr, [&] {
    ran = true;
    return noError;
  }), noError);
  EXPECT_TRUE(ran);
  EXPECT_EQ(b.shared.currentFrameDescriptor.load(), 1);
  EXPECT_TRUE(b.hw.frameDescriptors.empty());
}

TEST(FrameDescriptorSequencer, ChangesFromSeveralThreadsDoNotInterleave) {
  SequencerBench b;
  constexpr int kThreads = 4;
  constexpr int kChanges = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kChanges; ++i) {
        // The hardware record is only touched under the sequencer's mutex.
        b.sequencer.Apply(&b.hw, [&] { return b.hw.frameDescriptors.back() == kChanging ? noError : errorFailed; });
      }
    });
  }
  // Joining first makes the unlocked reads below free of races.
  for (std::thread& t : threads) t.join();
  const std::vector<std::uint16_t>& d = b.hw.frameDescriptors;
  // 2 * 4 * 500 = 4,000 entries; asserting the size also keeps d[k + 1] in bounds.
  ASSERT_EQ(d.size(), 2u * kThreads * kChanges);
  // Entries go in pairs: k = 0 expects descriptor 1 and k = 3,998 expects 2,000, well short of the
  // wrap. Two overlapping changes would break the alternation.
  for (std::size_t k = 0; k < d.size(); k += 2) {
    ASSERT_EQ(d[k], kChanging) << k;
    ASSERT_EQ(d[k + 1], static_cast<std::uint16_t>(k / 2 + 1)) << "each change stamps the next descriptor";
  }
  EXPECT_EQ(b.shared.currentFrameDescriptor.load(), kThreads * kChanges);
}

}  // namespace
}  // namespace VYX_API::test
