// The swept consumer on frames built here: registration, frame matching by
// descriptor (the change marker, the 16-bit circle, frames older than every
// registration), acquisitions missed or cut short turned into retry requests
// (and the limit on retries), the queue depth and flow control, the trigger
// wait, the hand-over grouped by identifier and channel, the pause, and the
// frames it must ignore.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/swept/SweptConsumer.h"
#include "api/tests/SweptTestFrames.h"
#include "api/tests/USBTestBench.h"

namespace VYX_API::test {
namespace {

// The base part's paused flag, which the device manager sets through the
// other consumers' paths, set directly.
class PausableSweptConsumer : public SweptConsumer {
 public:
  using SweptConsumer::SweptConsumer;
  // This is a different pause from PauseConsumer: with this flag set CopyFrame ignores the frames,
  // whereas under PauseConsumer it still takes them and only ProcessingReady answers false.
  void SetBasePaused(bool paused) { m_paused.store(paused); }
};

// Bounds the waits on other threads, so that a wake-up that never comes is reported as a failed
// check.
constexpr auto kSweptWait = std::chrono::seconds(20);

// Only looks whether the result is there and leaves it in the future, so the caller can still call
// get() once. The futures must come from std::launch::async: a deferred one would never report
// ready here.
template <typename T>
bool SweptReady(std::future<T>& f) {
  return f.wait_for(kSweptWait) == std::future_status::ready;
}

// Holds one consumer with its shared state and plays both of its callers: Register stands for the
// controller that schedules acquisitions, Offer for the USB thread that brings frames. Nothing is
// scheduled before SetActive has started a run, so the tests that register acquisitions begin with
// it.
class SweptConsumerTest : public ::testing::Test {
 protected:
  SweptConsumerTest() { StartLog(LOG_ERROR | LOG_VNA_DETAIL | LOG_VNA | LOG_MEAS_MNGR); }

  // Registers an acquisition under descriptor d, as the sequencer leaves it.
  void Register(std::uint16_t d, std::int32_t frames, const SweptConfigSpec& spec) {
    // The descriptor is not an argument of SetCurrentFrameInfo: the consumer reads it from the
    // shared state while registering, so it must be stored first. Two calls with the same d put
    // two acquisitions under one descriptor, and they then fill one after the other.
    shared.currentFrameDescriptor.store(d);
    consumer.SetCurrentFrameInfo(frames, SweptConfig(spec));
  }
  void Offer(const FrameFooter& footer) {
    // The buffer lives only until this function returns, so CopyFrame has to have copied the
    // samples by then; the tests compare them long afterwards.
    const std::vector<std::uint8_t> frame = SweptFrame(footer);
    consumer.CopyFrame(frame.data());
  }
  void Offer(std::uint16_t d, std::uint32_t frameId, std::uint16_t status = 0) { Offer(SweptFooter(d, frameId, status)); }
  // Runs the header check alone, without copying samples. It is not free of effects: a descriptor
  // newer than a registered one can drop that acquisition and raise a retry request, just as a
  // whole frame would.
  bool Validate(std::uint16_t d) {
    const std::vector<std::uint8_t> frame = SweptFrame(SweptFooter(d, 0));
    return consumer.ValidateFrameHeader(frame.data());
  }
  // A true result alone does not prove that data came, since GetData also returns true with a null
  // pointer when no run is active. Callers therefore check the pointer as well.
  std::unique_ptr<SweptAcquisitionData> Take() {
    std::unique_ptr<SweptAcquisitionData> out;
    EXPECT_TRUE(consumer.GetData(out));
    return out;
  }

  // Declared before the consumer, which keeps a pointer to it: members are destroyed in reverse
  // order, so the state outlives its user.
  ConsumerSharedState shared;
  PausableSweptConsumer consumer{&shared};
};

TEST_F(SweptConsumerTest, FramesFillTheRegisteredAcquisitionsInTurnAndAreHandedOverAsData) {
  ASSERT_EQ(consumer.SetActive({0}), noError);
  EXPECT_TRUE(consumer.IsRunning());
  // The 100 samples skipped at the start and the 16,256 recorded add up to 16,356, exactly two
  // frames of 8178.
  Register(5, 2, {.id = 0, .sampleCount = 2 * 8178 - 100, .initialOffset = 100, .gain = 0.5, .frequencyHz = 1.25e9});
  Register(6, 1, {.id = 1, .sampleCount = 100, .frequencyHz = 2.5e9});
  EXPECT_EQ(consumer.GetScheduledCount(), 2u);
  EXPECT_EQ(consumer.GetBlockFrames(), 1) << "the last registration's frames";

  Offer(5, 10);
  EXPECT_EQ(consumer.GetScheduledCount(), 1u) << "the first frame made acquisition 0 current";
  EXPECT_EQ(consumer.GetCompletedCount(), 0u);
  std::unique_ptr<SweptAcquisitionData> none;
  EXPECT_FALSE(consumer.GetData(none)) << "nothing complete yet";
  Offer(5, 11);
  EXPECT_EQ(consumer.GetCompletedCount(), 1u);
  // With a single completed acquisition there is none before it, which is reported as -1.
  EXPECT_EQ(consumer.GetPreviousCompletedAcquisitionId(), -1);
  Offer(5, 12);  // the acquisition is complete: a frame of its settings more is not taken
  Offer(6, 13);
  EXPECT_EQ(consumer.GetCompletedCount(), 2u);
  EXPECT_EQ(consumer.GetScheduledCount(), 0u);
  EXPECT_EQ(consumer.GetPreviousCompletedAcquisitionId(), 0) << "the one before the most recent";

  auto first = Take();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->complete);
  EXPECT_EQ(first->channelKeys, std::vector<std::uint16_t>{0});
  ASSERT_NE(first->measurementConfig, nullptr);
  EXPECT_EQ(first->measurementConfig->frequency, 1.25e9);
  const SweptChannelRecord* record = first->FindChannel(0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->samples.GetSize(), 2 * 8178 - 100);
  for (int i = 0; i < record->samples.GetSize(); ++i) {
    // Sample 0 of the record is sample 10 * 8178 + 100 = 81,880 of the sequence, as frame 10 comes
    // first and the initial offset skips 100. The gain of 0.5 is applied before the value is
    // narrowed to float, so the comparison can be exact.
    ASSERT_EQ(record->samples[i], static_cast<float>(SweptSequenceSample(10u * 8178u + 100u + i) * 0.5)) << i;
  }
  EXPECT_EQ(record->firstFrameId, 10u);
  EXPECT_EQ(record->timestamp, 10u * 8178u + 200u);
  EXPECT_TRUE(LogHas("SweptConsumer::GetData() : Complete acquisition for frequency 1250.000000 MHz _dataList size 1"));

  auto second = Take();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->measurementConfig->frequency, 2.5e9);
  EXPECT_EQ(second->FindChannel(0)->firstFrameId, 13u);
  EXPECT_EQ(consumer.GetCompletedCount(), 0u);
}

// The marker 0xFFFF stands in frames stamped while the settings change and belongs to no
// acquisition. Between the two frames of acquisition 3 it must be turned away without ending that
// acquisition, so that frame 1 still completes it.
TEST_F(SweptConsumerTest, ChangeMarkerIsRejectedBeforeAnyLookUp) {
  consumer.SetActive({0});
  Register(5, 2, {.id = 3});
  Offer(5, 0);
  EXPECT_FALSE(Validate(0xFFFF));
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value()) << "the current acquisition was not taken for cut short";
  Offer(5, 1);
  EXPECT_EQ(consumer.GetCompletedCount(), 1u) << "and it completes with its next frame";
}

// One pair of descriptors and whether the received one counts as later than the registered one.
// Later means that the registered settings have gone by and their frames can no longer come.
struct DescriptorCircleCase {
  std::uint16_t registered;
  std::uint16_t received;
  bool newer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would show the raw bytes of the case.
void PrintTo(const DescriptorCircleCase& c, std::ostream* os) { *os << c.registered << " then " << c.received; }

class SweptDescriptorCircle : public ::testing::TestWithParam<DescriptorCircleCase> {};

TEST_P(SweptDescriptorCircle, HalfTheCircleAheadIsNewer) {
  EXPECT_EQ(SweptConsumer::IsNewerDescriptor(GetParam().registered, GetParam().received), GetParam().newer);
}

// From 5, the descriptors up to 32773 are newer and 32774 is already older; from 0xFFFE the count
// goes on across the wrap, so 2 is newer. The far edge is not the same everywhere: a distance of
// 32768 is newer from 5 (32773) but not from 0x7FFE (0xFFFE), so a plain 16-bit difference against
// one fixed limit cannot satisfy both cases.
INSTANTIATE_TEST_SUITE_P(Cases, SweptDescriptorCircle,
                         ::testing::Values(DescriptorCircleCase{5, 6, true}, DescriptorCircleCase{5, 5, false},
                                           DescriptorCircleCase{5, 4, false}, DescriptorCircleCase{5, 32773, true},
                                           DescriptorCircleCase{5, 32774, false},
                                           DescriptorCircleCase{0xFFFE, 2, true},
                                           DescriptorCircleCase{0xFFFE, 0x7FFE, true},
                                           DescriptorCircleCase{0xFFFE, 0x7FFF, false},
                                           DescriptorCircleCase{0xFFFE, 0xFFFD, false},
                                           DescriptorCircleCase{1, 0xFFFE, false},
                                           DescriptorCircleCase{0x7FFE, 0xFFFD, true},
                                           DescriptorCircleCase{0x7FFE, 0xFFFE, false}),
                         [](const auto& info) {
                           // GoogleTest needs names that are unique and made of letters, digits
                           // and underscores, hence the two numbers joined by words.
                           return "Registered" + std::to_string(info.param.registered) + "Received" +
                                  std::to_string(info.param.received);
                         });

// Descriptor 2 is newer than both registrations, 0xFFFE across the wrap and 1 directly, so both
// were missed. Only the first, identifier 8, becomes the request; identifier 9 is discarded with
// it, because the controller starts again from 8 and registers the later ones anew. The status
// bits are 0 as no frame of it had come.
TEST_F(SweptConsumerTest, AcquisitionRegisteredAtFFFEIsDroppedWhenDescriptorTwoArrives) {
  consumer.SetActive({0});
  Register(0xFFFE, 1, {.id = 8});
  Register(1, 1, {.id = 9});
  EXPECT_FALSE(Validate(2));
  const auto request = consumer.GetRetryAcquisition();
  ASSERT_TRUE(request.has_value()) << "its frames went by across the wrap";
  EXPECT_EQ(request->acquisitionId, 8u);
  EXPECT_EQ(request->statusBits, 0);
  EXPECT_EQ(consumer.GetScheduledCount(), 0u) << "the retry starts again from the dropped acquisition";
  EXPECT_TRUE(LogHas("Dropped Acquisition(s), dropped Reference frame ID 65534 AcqID 8 with 1 frames"));
}

// Descriptor 9 lies behind both 10 and 11, so it is a late frame of earlier settings. Taking it
// for a newer one would drop two acquisitions whose frames are still to come.
TEST_F(SweptConsumerTest, FrameOlderThanEveryRegistrationIsRejectedAndChangesNothing) {
  consumer.SetActive({0});
  Register(10, 1, {.id = 0});
  Register(11, 1, {.id = 1});
  EXPECT_FALSE(Validate(9));
  EXPECT_EQ(consumer.GetScheduledCount(), 2u);
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value());
  Offer(10, 0);
  Offer(11, 1);
  EXPECT_EQ(consumer.GetCompletedCount(), 2u) << "both still fill in turn";
}

// Each attempt gets one frame of three and is then cut short by a frame under the next descriptor.
// Six attempts end in a retry request; the seventh puts the partial acquisition in the completed
// queue, so that one point that keeps failing cannot hold up the sweep for ever.
TEST_F(SweptConsumerTest, SeventhRetryOfOneIdentifierIsRefusedAndThePartialAcquisitionHandedOn) {
  consumer.SetActive({0});
  for (int attempt = 1; attempt <= 7; ++attempt) {
    // Steps of two leave d + 1 free for the frame that cuts the attempt short: attempt 1 uses 102
    // and 103, attempt 2 uses 104 and 105. Each new registration is thus newer than the last
    // descriptor received.
    const auto d = static_cast<std::uint16_t>(100 + 2 * attempt);
    Register(d, 3, {.id = 4, .sampleCount = 3 * 8178});
    ASSERT_FALSE(consumer.GetRetryAcquisition().has_value()) << "registering the retried identifier clears the request";
    Offer(d, static_cast<std::uint32_t>(attempt * 10), 0x0004);
    Offer(static_cast<std::uint16_t>(d + 1), static_cast<std::uint32_t>(attempt * 10 + 1));  // the settings moved on
    const auto request = consumer.GetRetryAcquisition();
    if (attempt <= 6) {
      ASSERT_TRUE(request.has_value()) << "attempt " << attempt;
      EXPECT_EQ(request->acquisitionId, 4u);
      EXPECT_EQ(request->statusBits, 0x0004) << "the flags of the frame that had come";
      EXPECT_EQ(consumer.GetCompletedCount(), 0u);
    } else {
      EXPECT_FALSE(request.has_value()) << "the seventh is refused";
    }
  }
  EXPECT_TRUE(LogHas("SweptConsumer::SetRetryAcquisitionID() exceeded maximum number of retries for ID 4"));
  EXPECT_EQ(consumer.GetCompletedCount(), 1u) << "the partial acquisition goes on to processing";
  EXPECT_EQ(consumer.GetPreviousCompletedAcquisitionId(), 4) << "the controller forgets what came before it";
  std::unique_ptr<SweptAcquisitionData> out;
  EXPECT_FALSE(consumer.GetData(out)) << "one frame of three cannot fill the record";
  EXPECT_EQ(consumer.GetCompletedCount(), 0u) << "but it was taken";
  // False from GetData can still come with a record: here the partial one is taken from the queue
  // and returned with complete unset, so a caller has to look at that flag and not only at the
  // pointer.
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(out->complete);

  Register(200, 1, {.id = 5});
  Offer(200, 99);
  Offer(201, 100);
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value()) << "a completed acquisition is never retried";
  Register(202, 2, {.id = 6});
  Offer(202, 101);
  Offer(203, 102);
  ASSERT_TRUE(consumer.GetRetryAcquisition().has_value()) << "another identifier starts a fresh count";
  EXPECT_EQ(consumer.GetRetryAcquisition()->acquisitionId, 6u);
}

// A frame count per acquisition and the queue depth that must follow from it, the same for the
// scheduled and the completed queue.
struct QueueDepthCase {
  std::int32_t frames;
  std::uint64_t depth;
};

void PrintTo(const QueueDepthCase& c, std::ostream* os) { *os << c.frames << " frames"; }

class SweptQueueDepth : public ::testing::TestWithParam<QueueDepthCase> {};

TEST_P(SweptQueueDepth, BlockFramesSetAboutFiftyMillisecondsOfAcquisitions) {
  ConsumerSharedState shared;
  PausableSweptConsumer consumer(&shared);
  // Seven is none of the cases, so the count set below is a real change in each of them, 0
  // included.
  consumer.SetBlockFrames(7);
  consumer.SetBasePaused(true);
  consumer.SetBlockFrames(GetParam().frames);
  EXPECT_EQ(consumer.GetMaxScheduledAcquisitions(), GetParam().depth);
  EXPECT_EQ(consumer.GetMaxCompletedAcquisitions(), GetParam().depth);
  EXPECT_EQ(consumer.GetBlockFrames(), GetParam().frames);
  EXPECT_FALSE(consumer.IsPaused()) << "a new count clears the base paused flag";
}

// The depth is the number of whole acquisitions in 50 msec, held between 1 and 10. A frame lasts
// about 0.073 msec: 68 frames take 4.965 msec and give 10, 69 take 5.038 and give 9, 342 just fit
// twice, and 343 only once. At 5000 frames not even one fits and the lower limit applies; a count
// of 0 has no duration to divide by and gets 10.
INSTANTIATE_TEST_SUITE_P(Counts, SweptQueueDepth,
                         ::testing::Values(QueueDepthCase{0, 10}, QueueDepthCase{1, 10}, QueueDepthCase{68, 10},
                                           QueueDepthCase{69, 9}, QueueDepthCase{342, 2}, QueueDepthCase{343, 1},
                                           QueueDepthCase{5000, 1}),
                         [](const auto& info) { return "Frames" + std::to_string(info.param.frames); });

TEST_F(SweptConsumerTest, QueueDepthIsLogged) {
  consumer.SetBlockFrames(69);
  EXPECT_TRUE(LogHas("#Frames:  69   max scheduled queue: 9  max result queue: 9   AcqTime: 5.038 msec   "
                     "numAcqInTime: 9 (for 50 msec)"));
  // Without frames there is no acquisition time to print, so the line ends right after the queue
  // depths; the newline in the expected text checks that.
  consumer.SetBlockFrames(0);
  EXPECT_TRUE(LogHas("#Frames:   0   max scheduled queue:10  max result queue:10\n"));
}

// ProcessingReady compares the scheduled and the completed queue with the depth separately, and
// the acquisition being filled counts in neither. With a depth of 1 the gate is therefore closed
// after registration, open while the frames come in, closed again once the acquisition is
// complete, and open when GetData has taken it.
TEST_F(SweptConsumerTest, FlowControlHoldsTheAcquireThreadAtTheQueueDepth) {
  consumer.SetActive({0});
  Register(1, 343, {.id = 0, .sampleCount = 100});  // depth 1
  EXPECT_FALSE(consumer.ProcessingReady()) << "one acquisition scheduled";
  auto waiter = std::async(std::launch::async, [this] { return consumer.WaitForProcessingReady(); });
  const std::vector<std::uint8_t> frame = SweptFrame(SweptFooter(1, 0));
  consumer.CopyFrame(frame.data());
  // Now current, no longer scheduled: the waiter may go on.
  ASSERT_TRUE(SweptReady(waiter));
  EXPECT_TRUE(waiter.get()) << "the run is still active";
  // The first frame is already in, so 342 more make 343. The same bytes are offered each time: an
  // acquisition completes by the number of frames taken, although its 100 samples would fit in the
  // first.
  for (int i = 1; i < 343; ++i) consumer.CopyFrame(frame.data());
  ASSERT_EQ(consumer.GetCompletedCount(), 1u);
  EXPECT_FALSE(consumer.ProcessingReady()) << "one acquisition waits for processing";
  auto out = Take();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(consumer.ProcessingReady());
  Register(2, 343, {.id = 1});
  EXPECT_FALSE(consumer.ProcessingReady());
  consumer.Stop();
  EXPECT_TRUE(consumer.ProcessingReady()) << "without a run nothing is held";
}

// Identifier 0 never gets its reflection. As long as no later identifier is whole, GetData returns
// false and leaves the queue alone, since the missing channel may still come. Once both channels
// of identifier 1 are there, the older lone reference is given up, logged and erased together with
// the pair.
TEST_F(SweptConsumerTest, LoneReferenceBeforeALaterCompletePairIsErasedWithTheIncompleteDataLog) {
  consumer.SetActive({0, 1});
  Register(5, 1, {.id = 0, .sampleCount = 50, .channelKey = 0, .frequencyHz = 1.1e9});
  Offer(5, 0);
  Register(6, 1, {.id = 1, .sampleCount = 50, .channelKey = 0, .frequencyHz = 2.2e9});
  Register(6, 1, {.id = 1, .sampleCount = 60, .channelKey = 1, .frequencyHz = 2.2e9});
  Offer(6, 1);
  std::unique_ptr<SweptAcquisitionData> out;
  EXPECT_FALSE(consumer.GetData(out)) << "the reflection of identifier 1 has not come yet";
  Offer(6, 2);
  ASSERT_EQ(consumer.GetCompletedCount(), 3u);
  // The record completed just before the last one is the reference of identifier 1, yet the answer
  // is 0: the method looks for the last different identifier, not the last record.
  EXPECT_EQ(consumer.GetPreviousCompletedAcquisitionId(), 0) << "both channels of identifier 1 stay retryable";

  ASSERT_TRUE(consumer.GetData(out));
  EXPECT_TRUE(LogHas("SweptConsumer::GetData(): Incomplete Data for frequency 1100.000000 MHz"));
  EXPECT_EQ(consumer.GetCompletedCount(), 0u) << "the lone reference went with the pair";
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->complete);
  EXPECT_EQ(out->measurementConfig->frequency, 2.2e9);
  ASSERT_EQ(out->channels.size(), 2u);
  EXPECT_EQ(out->FindChannel(0)->firstFrameId, 1u);
  EXPECT_EQ(out->FindChannel(0)->samples.GetSize(), 50);
  EXPECT_EQ(out->FindChannel(1)->firstFrameId, 2u);
  EXPECT_EQ(out->FindChannel(1)->samples.GetSize(), 60);
}

// The acquisition for channel 3 still uses up frame 0, because frames are given out by descriptor
// and order without regard to the channels of the run. It is only passed over at the hand-over, so
// channel 0 starts with frame 1.
TEST_F(SweptConsumerTest, AcquisitionOfAChannelTheRunDoesNotUseIsSkipped) {
  consumer.SetActive({0});
  Register(5, 1, {.id = 2, .sampleCount = 10, .channelKey = 3});
  Register(5, 1, {.id = 2, .sampleCount = 20, .channelKey = 0});
  Offer(5, 0);
  Offer(5, 1);
  auto out = Take();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->complete);
  ASSERT_EQ(out->channels.size(), 1u);
  EXPECT_EQ(out->FindChannel(0)->firstFrameId, 1u);
  EXPECT_EQ(out->FindChannel(3), nullptr);
  EXPECT_EQ(consumer.GetCompletedCount(), 0u);
}

TEST_F(SweptConsumerTest, WaitForDataReturnsFalseOnceTheRunStops) {
  consumer.SetActive({0});
  auto waiting = std::async(std::launch::async, [this] {
    std::unique_ptr<SweptAcquisitionData> out;
    return consumer.WaitForData(out);
  });
  // Stop may come before the other thread has begun to wait or while it waits; the result has to
  // be false in both orders.
  consumer.Stop();
  ASSERT_TRUE(SweptReady(waiting));
  EXPECT_FALSE(waiting.get());
  auto afterStop = std::async(std::launch::async, [this] {
    // Starts with a record in the slot to show that WaitForData clears it, so that a caller never
    // mistakes old data for new.
    std::unique_ptr<SweptAcquisitionData> out = std::make_unique<SweptAcquisitionData>();
    const bool running = consumer.WaitForData(out);
    return !running && out == nullptr;
  });
  ASSERT_TRUE(SweptReady(afterStop)) << "after Stop it does not wait at all";
  EXPECT_TRUE(afterStop.get());
  std::unique_ptr<SweptAcquisitionData> out;
  EXPECT_TRUE(consumer.GetData(out)) << "GetData answers at once too, with no data";
  EXPECT_EQ(out, nullptr);
}

// The second frame completes the acquisition, and the record carries the number of its first. The
// lambda returns 0 when anything is missing, which is why the frames are numbered from 77.
TEST_F(SweptConsumerTest, WaitForDataWakesWithTheCompletedAcquisition) {
  consumer.SetActive({0});
  Register(4, 2, {.id = 0, .sampleCount = 300});
  auto waiting = std::async(std::launch::async, [this] {
    std::unique_ptr<SweptAcquisitionData> out;
    const bool running = consumer.WaitForData(out);
    return running && out != nullptr && out->complete ? out->FindChannel(0)->firstFrameId : 0u;
  });
  Offer(4, 77);
  Offer(4, 78);
  ASSERT_TRUE(SweptReady(waiting));
  EXPECT_EQ(waiting.get(), 77u);
}

// With the check off, descriptors play no part: the marker, an older and a newer one are all
// accepted, and the three frames fill the one acquisition in order of arrival. No descriptor can
// cut it short, so no retry arises either.
TEST_F(SweptConsumerTest, WithTheDescriptorCheckOffEveryFrameIsTaken) {
  consumer.SetActive({0});
  consumer.SetDescriptorCheck(false);
  Register(5, 3, {.id = 0, .sampleCount = 3 * 8178});
  for (const std::uint16_t d : {std::uint16_t{0xFFFF}, std::uint16_t{2}, std::uint16_t{5}}) {
    EXPECT_TRUE(Validate(d)) << d;
  }
  Offer(0xFFFF, 0);
  Offer(77, 1);
  Offer(3, 2);
  EXPECT_EQ(consumer.GetCompletedCount(), 1u);
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value());
}

// While a request is pending, the consumer takes nothing until the requested identifier is
// registered again. Otherwise identifier 1, registered under 8 before the controller has seen the
// request, would be filled ahead of identifier 0 and the results would come out of order.
TEST_F(SweptConsumerTest, PendingRetryRejectsFramesAndDropsOtherIdentifiersUntilTheRetriedOneRegisters) {
  consumer.SetActive({0});
  Register(5, 1, {.id = 0});
  Register(6, 1, {.id = 1});
  Register(7, 1, {.id = 2});
  Offer(6, 0);  // acquisition 0 was missed
  ASSERT_TRUE(consumer.GetRetryAcquisition().has_value());
  EXPECT_EQ(consumer.GetScheduledCount(), 0u) << "the acquisitions after it are discarded";
  Register(8, 1, {.id = 1});
  EXPECT_EQ(consumer.GetScheduledCount(), 0u) << "another identifier is dropped";
  EXPECT_FALSE(Validate(8));
  EXPECT_FALSE(Validate(9));
  EXPECT_FALSE(consumer.WaitForTrigger()) << "a trigger wait ends on the request";

  Register(9, 1, {.id = 0});
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value());
  EXPECT_TRUE(LogHas("SweptConsumer::SetCurrentFrameInfo() : First Retry acquisition received ID 0, frameDesc 9 (0x0009)"));
  Register(10, 1, {.id = 1});
  EXPECT_EQ(consumer.GetScheduledCount(), 2u);
  Offer(9, 1);
  Offer(10, 2);
  EXPECT_EQ(consumer.GetCompletedCount(), 2u);
}

// The trigger may fall anywhere in its frame, so one frame is added before the record and one for
// its run-on. Here it is at sample 8000 of frame 1: the record starts at sample 7000 of that
// frame, takes the 1178 samples left there and the first 7000 of frame 2.
TEST_F(SweptConsumerTest, TriggeredAcquisitionTakesTwoFramesMoreAndItsCompletionWakesWaitForTrigger) {
  consumer.SetActive({0});
  // A record of one frame, 1,000 samples of it before the trigger.
  Register(3, 1, {.id = 0, .sampleCount = 8178, .trigger = true, .preTrigger = 1000});
  EXPECT_EQ(consumer.GetBlockFrames(), 3) << "the record's frame, the trigger's and the history's";
  auto waiter = std::async(std::launch::async, [this] { return consumer.WaitForTrigger(); });
  Offer(3, 0);  // the history frame
  FrameFooter triggered = SweptFooter(3, 1, FrameFooter::STATUS_TRIGGER);
  triggered.triggerIndex = 8000;  // late in its frame
  Offer(triggered);
  EXPECT_EQ(consumer.GetCompletedCount(), 0u) << "the record runs on into the next frame";
  Offer(3, 2);
  ASSERT_TRUE(SweptReady(waiter));
  EXPECT_TRUE(waiter.get());
  EXPECT_TRUE(LogHas("SweptConsumer::CopyFrame found trigger for acquisition 0"));
  auto out = Take();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->complete);
  const SweptChannelRecord* record = out->FindChannel(0);
  // Counted from the start of the first frame taken, the history frame, and not within the frame
  // that held the trigger.
  EXPECT_EQ(record->triggerIndex, 8178 + 8000);
  EXPECT_EQ(record->statusFlags & 0x20, 0) << "a whole record";
  for (int i = 0; i < 8178; ++i) ASSERT_EQ(record->samples[i], SweptSequenceSample(8178u + 8000u - 1000u + i)) << i;

  consumer.Stop();
  EXPECT_FALSE(consumer.WaitForTrigger()) << "without a run it does not wait";
}

// PauseConsumer blocks until the acquire thread takes up the request in ProcessingReady. The
// acquisition being filled then starts over, because its frames would not be consecutive across
// the pause: frame 0 is dropped, and frames 1 and 2 make the record.
TEST_F(SweptConsumerTest, PauseIsAcknowledgedAtTheNextGroupBoundaryAndRestartsTheCurrentAcquisition) {
  consumer.SetActive({0});
  Register(5, 2, {.id = 0, .sampleCount = 2 * 8178});
  Offer(5, 0);  // half of acquisition 0 is in
  auto pause = std::async(std::launch::async, [this] { consumer.PauseConsumer(); });
  // The acquire thread asks before each group; the request is taken up there.
  while (pause.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) consumer.ProcessingReady();
  pause.get();
  EXPECT_FALSE(consumer.ProcessingReady()) << "paused";
  Offer(5, 1);
  EXPECT_EQ(consumer.GetCompletedCount(), 0u) << "the frame before the pause was dropped";
  Offer(5, 2);
  EXPECT_EQ(consumer.GetCompletedCount(), 1u);
  EXPECT_EQ(Take()->FindChannel(0)->firstFrameId, 1u);
  consumer.ResumeConsumer();
  EXPECT_TRUE(consumer.ProcessingReady());
}

// The acquire thread then sits in WaitForTrigger, so a pause that waited for ProcessingReady might
// never return. The call has to take up the request itself.
TEST_F(SweptConsumerTest, PauseIsAcknowledgedAtOnceWhileATriggeredAcquisitionWaits) {
  consumer.SetActive({0});
  Register(5, 1, {.id = 0, .trigger = true});
  Offer(5, 0);
  auto pause = std::async(std::launch::async, [this] { consumer.PauseConsumer(); });
  ASSERT_TRUE(SweptReady(pause)) << "nobody calls ProcessingReady while the acquire thread waits for the trigger";
  EXPECT_FALSE(consumer.ProcessingReady());
  consumer.ResumeConsumer();
  EXPECT_TRUE(consumer.ProcessingReady());
}

// With no run there is no acquire thread to answer, so the call must not wait, nor leave a pause
// behind that would hold the next run.
TEST_F(SweptConsumerTest, PauseWithoutARunReturnsAtOnceAndAWaitingPauseReturnsWhenTheRunEnds) {
  auto idle = std::async(std::launch::async, [this] { consumer.PauseConsumer(); });
  ASSERT_TRUE(SweptReady(idle));
  EXPECT_TRUE(consumer.ProcessingReady()) << "nothing was held";

  // Stop or Reset may overtake the pausing thread; it then finds no run and returns as in the idle
  // case above. ResumeConsumer withdraws the request before the next turn starts a new run.
  for (const bool reset : {false, true}) {
    consumer.SetActive({0});
    auto pause = std::async(std::launch::async, [this] { consumer.PauseConsumer(); });
    if (reset) {
      consumer.Reset();
    } else {
      consumer.Stop();
    }
    ASSERT_TRUE(SweptReady(pause)) << (reset ? "Reset" : "Stop");
    consumer.ResumeConsumer();
  }
}

// One state in which CopyFrame must leave frames alone: a pacing mode other than 0, or the paused
// flag of the base.
struct IgnoredFrameCase {
  const char* why;
  std::int32_t pacingMode;
  bool basePaused;
};

void PrintTo(const IgnoredFrameCase& c, std::ostream* os) { *os << c.why; }

class SweptIgnoredFrames : public ::testing::TestWithParam<IgnoredFrameCase> {};

TEST_P(SweptIgnoredFrames, FramesAreIgnoredDuringPlaybackAndWhileTheBaseIsPaused) {
  ConsumerSharedState shared;
  PausableSweptConsumer consumer(&shared);
  consumer.SetActive({0});
  shared.currentFrameDescriptor.store(5);
  consumer.SetCurrentFrameInfo(1, SweptConfig({.id = 0}));
  shared.pacingMode.store(GetParam().pacingMode);
  consumer.SetBasePaused(GetParam().basePaused);
  const std::vector<std::uint8_t> frame = SweptFrame(SweptFooter(5, 0));
  consumer.CopyFrame(frame.data());
  EXPECT_EQ(consumer.GetScheduledCount(), 1u) << GetParam().why << ": not even matched";
  EXPECT_EQ(consumer.GetCompletedCount(), 0u);
  shared.pacingMode.store(0);
  consumer.SetBasePaused(false);
  // The same frame is accepted once the state is lifted, which shows that the registration was
  // kept and that the frame itself was not at fault.
  consumer.CopyFrame(frame.data());
  EXPECT_EQ(consumer.GetCompletedCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweptIgnoredFrames,
                         ::testing::Values(IgnoredFrameCase{"RealTimePlayback", 1, false},
                                           IgnoredFrameCase{"FastPlayback", 3, false},
                                           IgnoredFrameCase{"BasePaused", 0, true}),
                         [](const auto& info) { return std::string(info.param.why); });

// Leaves one acquisition completed and two scheduled, so that Reset has both queues to empty, and
// a depth of 1 to bring back to 10. Two are scheduled at that depth because registration does not
// enforce it; holding back is left to callers of ProcessingReady.
TEST_F(SweptConsumerTest, ResetDropsEveryAcquisitionAndEndsTheRun) {
  consumer.SetActive({0, 1});
  Register(5, 1, {.id = 0});
  Offer(5, 0);
  Register(6, 1, {.id = 1});
  Register(7, 400, {.id = 2});
  ASSERT_EQ(consumer.GetMaxScheduledAcquisitions(), 1u);
  ASSERT_EQ(consumer.GetCompletedCount(), 1u);
  ASSERT_EQ(consumer.GetScheduledCount(), 2u);
  EXPECT_EQ(consumer.Reset(), noError);
  // Started after the run has ended, so it has to block until SetActive below begins a new one;
  // the refused registration in between does not count as activity.
  auto active = std::async(std::launch::async, [this] { return consumer.WaitForActive(); });
  EXPECT_FALSE(consumer.IsRunning());
  EXPECT_EQ(consumer.GetScheduledCount(), 0u);
  EXPECT_EQ(consumer.GetCompletedCount(), 0u);
  EXPECT_EQ(consumer.GetBlockFrames(), 0);
  EXPECT_EQ(consumer.GetMaxScheduledAcquisitions(), 10u);
  EXPECT_EQ(consumer.GetMaxCompletedAcquisitions(), 10u);
  Register(8, 1, {.id = 3});
  EXPECT_EQ(consumer.GetScheduledCount(), 0u) << "no registration without a run";
  consumer.SetActive({0});
  ASSERT_TRUE(SweptReady(active));
  EXPECT_TRUE(active.get());
}

// Valid counts run from 1 to kMaxFrames; 0, a negative count and one above the limit leave the
// queue empty. The log line names the identifier and the count, so a refusal can be traced to its
// acquisition.
TEST_F(SweptConsumerTest, RegistrationWithAFrameCountOutOfRangeIsRefused) {
  consumer.SetActive({0});
  for (const std::int32_t frames : {0, -1, SweptConsumer::kMaxFrames + 1}) {
    Register(5, frames, {.id = 6});
    EXPECT_EQ(consumer.GetScheduledCount(), 0u) << frames;
    EXPECT_TRUE(LogHas("SweptConsumer::SetCurrentFrameInfo() : AcqID 6 with " + std::to_string(frames) +
                       " frames refused"));
  }
}

}  // namespace
}  // namespace VYX_API::test
