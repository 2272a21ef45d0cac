// The swept controller template driven through its test instance over the
// real swept consumer, fed by the synthetic frame source: where a run starts
// and how it wraps, acquisition groups and the sweep-tuning mode, retries
// (the requested points again, a request for what is no longer scheduled),
// the result queue full at a stop, the waits of GetResult and IsResultReady,
// a consumer in error, failed activations and acquisitions, the queue trace,
// an empty point list, many starts and stops, and the destructor during a
// sweep.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/swept/SweptController.h"
#include "api/tests/Eventually.h"
#include "api/tests/SweptControllerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// Upper bound for operations that may hang, not an expected duration: a passing test returns as
// soon as the awaited thread is done, so a larger value slows failures only.
constexpr auto kSweptCtlWait = std::chrono::seconds(30);

// Point 0 is at 1000 MHz and each further point 1 MHz higher, so index 3 gives 1.003e9 Hz. The
// tests compare these doubles for equality, so the formula has to agree exactly with the
// frequencies in the lists made by TestSweptPoints.
double SweptCtlPointHz(std::uint32_t index) { return 1e9 + 1e6 * index; }

// Counts only the calling thread's CPU time, so both readings of a difference must be taken in the
// thread being measured.
double SweptCtlThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Sums the CPU time of all threads of the process, which lets a test notice a spinning worker
// thread that it has no handle on.
double SweptCtlProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The log's lines that contain text.
std::vector<std::string> SweptCtlLogLines(const std::string& text) {
  // The whole log text is searched at each call, so matches from an earlier run in the same test
  // are counted again along with the new ones.
  std::vector<std::string> found;
  std::istringstream in(LogText());
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

// Wires one controller to a real consumer, a frame source and fake hardware. A test sets its fakes
// and hooks first, starts a run, takes results, stops, and only then compares what the controller,
// the hardware and the log recorded.
class SweptControllerTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the controller is constructed before these
  // pointers are set. They only have to be in place when a test calls StartAcquisitions, which
  // answers 302 without a swept consumer.
  SweptControllerTest() {
    StartLog(LOG_ERROR);
    manager.sweptConsumer = &consumer;
    manager.hw = &hw;
    manager.rfControl = &rf;
  }

  // GetResult of ctl in another thread, bounded: a sweep that never delivers
  // is stopped (which ends the wait) and reported.
  static std::pair<ReturnStatus, std::unique_ptr<TestSweptResult>> TakeFrom(TestSweptController& ctl,
                                                                            std::int32_t timeoutMs = 0) {
    // The async launch policy forces a real thread. A deferred task would run only inside get(),
    // and wait_for could then not bound it.
    auto pending = std::async(std::launch::async, [&ctl, timeoutMs] {
      std::unique_ptr<TestSweptResult> slot;
      const ReturnStatus status = ctl.GetResult(slot, timeoutMs);
      return std::make_pair(status, std::move(slot));
    });
    // The stop has to come before get(): it ends the blocked GetResult, so get() below returns and
    // the test fails with a message instead of hanging.
    if (pending.wait_for(kSweptCtlWait) != std::future_status::ready) {
      ADD_FAILURE() << "no result came";
      ctl.StopAcquisitions();
    }
    return pending.get();
  }
  // The next result (null when none came).
  std::unique_ptr<TestSweptResult> Take() {
    // A zero timeout makes GetResult wait without a limit of its own; TakeFrom supplies the bound.
    // The status returned by the call must equal the one stored in the result, also for results
    // that carry an error.
    auto [status, slot] = TakeFrom(controller);
    EXPECT_NE(slot, nullptr) << "status " << status;
    if (slot) {
      EXPECT_EQ(status, slot->status);
    }
    // A structured binding is not moved from implicitly by return, and a unique_ptr cannot be
    // copied, so the explicit move is needed.
    return std::move(slot);
  }
  // The count runs on over all runs of one controller, so a test with several runs must add the
  // count it had before the start.
  bool AcquiredAtLeast(std::size_t n) {
    return Eventually([&] { return controller.AcquisitionCount() >= n; });
  }
  // Stops in another thread, bounded; whether it returned.
  bool StopPromptly(TestSweptController& ctl) {
    auto stopping = std::async(std::launch::async, [&ctl] { ctl.StopAcquisitions(); });
    return stopping.wait_for(kSweptCtlWait) == std::future_status::ready;
  }

  // Declaration order carries the lifetimes: hw refers to manager and rf, the consumer to shared,
  // the source to shared and consumer, and the controller to manager and source. Destruction goes
  // the other way round, so whatever uses another member goes before it. Keep new members in that
  // order.
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  ConsumerSharedState shared;
  SweptConsumer consumer{&shared};
  SweptFrameSource source{shared, consumer};
  TestSweptController controller{manager, source};  // stopped and joined first
};

// ---- where a run starts and how it wraps ----

struct SweptCtlStartCase {
  const char* name;
  std::size_t points;
  // May equal or exceed the number of points; such a run starts at point 0.
  std::uint32_t initialIndex;
  std::vector<std::uint32_t> indices;  // of the first acquisitions
  // Expected only where the run really starts at a later point and is then set back to 0 for the
  // following passes. An index at or beyond the point count leaves no such line.
  bool logsTheChange;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages; without it the parameter would be shown as raw bytes.
void PrintTo(const SweptCtlStartCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlStartIndex : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlStartCase> {};

TEST_P(SweptCtlStartIndex, SweepStartsAtTheGivenPointAndWrapsToPointZero) {
  const SweptCtlStartCase& c = GetParam();
  StartLog(LOG_ERROR | LOG_SWEPT_IQ);
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(c.points), 1, c.initialIndex), noError);
  // Identifiers count acquisitions, not points. With 3 points and a start at 1, the third result
  // (k = 2) has identifier 2 but belongs to point 0, at 1000 MHz.
  for (std::size_t k = 0; k < c.indices.size(); ++k) {
    auto result = Take();
    ASSERT_NE(result, nullptr) << k;
    EXPECT_EQ(result->status, noError);
    EXPECT_EQ(result->frequency, SweptCtlPointHz(c.indices[k])) << k;
    EXPECT_EQ(result->acquisitionId, static_cast<std::int32_t>(k));
    // One frame holds 8178 samples, and the list here asks for single frames; the group tests
    // expect the same number multiplied by their frame count.
    EXPECT_EQ(result->samples, 8178);
  }
  // Stopping first ends the growth of the recorded list. The sweep runs ahead of the results
  // taken, so there may be more acquisitions than results, which is why the size is checked with
  // GE.
  controller.StopAcquisitions();
  const auto acquisitions = controller.Acquisitions();
  ASSERT_GE(acquisitions.size(), c.indices.size());
  for (std::size_t k = 0; k < c.indices.size(); ++k) {
    EXPECT_EQ(acquisitions[k].index, c.indices[k]) << k;
    EXPECT_EQ(acquisitions[k].frequency, SweptCtlPointHz(c.indices[k])) << k;
    EXPECT_EQ(acquisitions[k].acquisitionId, k);
    // A group size of 1 was passed to StartAcquisitions, so each acquisition both opens and closes
    // its group.
    EXPECT_TRUE(acquisitions[k].first && acquisitions[k].last) << "groups of one: " << k;
  }
  EXPECT_EQ(LogHas("SweptController::AcquireData() changing initialAcquisitionIndex from " +
                   std::to_string(c.initialIndex) + " to 0"),
            c.logsTheChange);
  // Preparation belongs to the run, not to the pass: in the first case the list wraps twice within
  // seven results and the count is still 1.
  EXPECT_EQ(controller.preparations.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptCtlStartIndex,
    ::testing::Values(SweptCtlStartCase{"InsideTheList", 3, 1, {1, 2, 0, 1, 2, 0, 1}, true},
                      SweptCtlStartCase{"AtThePointCount", 3, 3, {0, 1, 2, 0, 1}, false},
                      SweptCtlStartCase{"BeyondThePointCount", 3, 7, {0, 1, 2, 0}, false},
                      SweptCtlStartCase{"OnePointOverAndOver", 1, 0, {0, 0, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- acquisition groups ----

struct SweptCtlGroupCase {
  const char* name;
  bool bulkSpi;  // slot 19
  // The cases sit on both sides of the limit: 30 frames are still batched, 31 are not, even with
  // bulk SPI.
  std::int32_t frames;
  bool batched;  // groups of 12 after the first acquisition
};

void PrintTo(const SweptCtlGroupCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlGroups : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlGroupCase> {};

TEST_P(SweptCtlGroups, ShortAcquisitionsAreBatchedInGroupsOfTwelveWhereBulkSpiIsSupported) {
  const SweptCtlGroupCase& c = GetParam();
  // Written before the start, while no sweep thread of this controller is running that could read
  // it at the same time.
  rf.firmwareFlag238 = c.bulkSpi;
  constexpr std::size_t kSeen = 26;  // the first acquisition and two groups of 12, and one more
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(5, c.frames), 12, 0), noError);
  for (std::size_t k = 0; k < kSeen; ++k) {
    // Groups do not end at the end of the list. With 5 points, the first batched group holds
    // acquisitions 1 to 12, that is points 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2.
    auto result = Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->frequency, SweptCtlPointHz(static_cast<std::uint32_t>(k % 5))) << k;
    EXPECT_EQ(result->samples, c.frames * 8178);
  }
  controller.StopAcquisitions();
  const auto acquisitions = controller.Acquisitions();
  ASSERT_GE(acquisitions.size(), kSeen);
  for (std::size_t k = 0; k < kSeen; ++k) {
    // Acquisition 0 stands alone, so groups are counted from 1: k = 1 and 13 open one, k = 12 and
    // 24 close one, and k = 25 opens the third. The test for k == 0 must come before the
    // subtraction, because k is unsigned and k - 1 would wrap round.
    const bool opens = !c.batched || k == 0 || (k - 1) % 12 == 0;
    const bool closes = !c.batched || k == 0 || (k - 1) % 12 == 11;
    EXPECT_EQ(acquisitions[k].first, opens) << k;
    EXPECT_EQ(acquisitions[k].last, closes) << k;
    // An unbatched acquisition and the lone first one run with the mode on; members of a batched
    // group run with it off.
    EXPECT_EQ(acquisitions[k].sweepTuningMode, !c.batched || k == 0)
        << k << ": on for a group of one, off inside a batched group";
  }
  EXPECT_TRUE(hw.sweepTuningMode) << "the mode the run found";
  // Calling back() on an empty vector is undefined, so the check must abort the test rather than
  // merely record a failure.
  ASSERT_FALSE(hw.sweepTuningModes.empty());
  EXPECT_TRUE(hw.sweepTuningModes.back());
}

INSTANTIATE_TEST_SUITE_P(Cases, SweptCtlGroups,
                         ::testing::Values(SweptCtlGroupCase{"ThirtyFramesWithBulkSpi", true, 30, true},
                                           SweptCtlGroupCase{"ThirtyOneFramesWithBulkSpi", true, 31, false},
                                           SweptCtlGroupCase{"OneFrameWithoutBulkSpi", false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SweptCtlModeCase {
  const char* name;
  bool bulkSpi;
  std::int32_t frames;
  bool modeBefore;       // the hardware's when the run starts
  // Counted from 0, so the run ends with holdAt + 1 acquisitions, the held one included.
  std::int32_t holdAt;   // the acquisition the stop comes in
  // Includes writes that do not change the value, so the list shows how often the hardware was
  // addressed and not only its transitions.
  std::vector<bool> modesSet;  // every mode the hardware was given
};

void PrintTo(const SweptCtlModeCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlTuningMode : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlModeCase> {};

TEST_P(SweptCtlTuningMode, FirstOfAGroupSavesTheModeItsLastRestoresItAndSoDoesTheEndOfTheLoop) {
  const SweptCtlModeCase& c = GetParam();
  rf.firmwareFlag238 = c.bulkSpi;
  hw.sweepTuningMode = c.modeBefore;
  // Holding the sweep inside a known acquisition makes the list of mode changes repeatable; a
  // free-running sweep would add a varying number of them before the stop arrived.
  controller.holdAt = c.holdAt;
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(20, c.frames), 12, 0), noError);
  ASSERT_TRUE(AcquiredAtLeast(static_cast<std::size_t>(c.holdAt) + 1));
  controller.StopAcquisitions();
  // For groups of one with the hold at 2, three acquisitions each give on and off, six writes, and
  // the end of the loop adds a seventh. In the batched case, acquisitions 1 to 5 share the single
  // write of false, and the group's own closing write is not reached.
  EXPECT_EQ(hw.sweepTuningModes, c.modesSet);
  EXPECT_EQ(hw.sweepTuningMode, c.modeBefore);
  EXPECT_EQ(controller.AcquisitionCount(), static_cast<std::size_t>(c.holdAt) + 1) << "the stop came in the held one";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptCtlTuningMode,
    ::testing::Values(
        // Each of the three: on, then back to off; the loop's end: off again.
        SweptCtlModeCase{"GroupsOfOne", false, 1, false, 2, {true, false, true, false, true, false, false}},
        // The first acquisition alone, then the batched group that the stop
        // ends after its fifth member: off for it, back on at the loop's end.
        SweptCtlModeCase{"BatchedGroupEndedByTheStop", true, 30, true, 5, {true, true, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- retries ----

struct SweptCtlRetryCase {
  const char* name;
  std::size_t points;
  // Its leading values are the acquisition to cut, how many of its two frames still come, and the
  // status flags that go with the request.
  SweptFrameSource::Cut cut;
  // The sweep waits in this acquisition until the retry request is there. Those from the cut one
  // up to this one are registered by then, and therefore all have to be taken again.
  std::int32_t holdAt;
  // The option alone makes no dump: the retry must also have status bits 0. The second case sets
  // the option but retries with 0x0004, and expects none.
  bool dumpOption;
  // (index, status bits) of the acquisitions from the cut one on.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> from;
  // Points of the results, in order.
  std::vector<std::uint32_t> results;
  bool dumps;
};

void PrintTo(const SweptCtlRetryCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlRetry : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlRetryCase> {
 protected:
  // With the error_code overload a directory that cannot be opened gives an empty range instead of
  // an exception, so no directory counts as no dumps. The rfind call with position 0 is a prefix
  // test on the file name.
  static std::vector<std::filesystem::path> Dumps() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(vyx::os::engineeringRoot(), ec)) {
      if (e.path().filename().string().rfind("VYX_API_LOG_", 0) == 0) found.push_back(e.path());
    }
    return found;
  }
  // Dumps are files in a shared directory and would outlast the process; left there, they would be
  // found by the next case. The list is complete before the first removal, so the directory does
  // not change while it is iterated.
  void TearDown() override {
    for (const auto& p : Dumps()) std::filesystem::remove(p);
  }
};

TEST_P(SweptCtlRetry, RequestedAcquisitionAndTheLaterOnesAreTakenAgainEachItsOwnGroup) {
  const SweptCtlRetryCase& c = GetParam();
  // Clears what an aborted earlier run may have left, since the check at the end only asks whether
  // a dump exists.
  for (const auto& p : Dumps()) std::filesystem::remove(p);
  StartLog(LOG_ERROR | LOG_RETRY);
  if (c.dumpOption) GLOGGER().setCurrentOptionMask(DUMP_LOG_ON_RETRY_STATUS_0);
  // Acquisitions of two frames: one of them may come before the cut.
  source.CutOnce(c.cut);
  controller.holdAt = c.holdAt;
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(c.points, 2), 12, 0), noError);
  // The client sees a plain sweep: the retaken point takes the place of the cut one, as in 0, 1,
  // 2, 3, 0, 1 for the missed last point.
  for (std::size_t k = 0; k < c.results.size(); ++k) {
    auto result = Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->status, noError);
    EXPECT_EQ(result->frequency, SweptCtlPointHz(c.results[k])) << k << ": none lost, none twice";
    EXPECT_EQ(result->statusFlags & 0x20, 0) << "whole records only";
  }
  controller.StopAcquisitions();
  // The mask belongs to the logger and not to the fixture, so it would otherwise stay in force for
  // the tests that follow.
  GLOGGER().setCurrentOptionMask(0);

  const auto acquisitions = controller.Acquisitions();
  // Up to the retry, identifiers, positions in the record and point indices coincide, because the
  // run starts at 0 and the cut comes in the first pass. That is why the identifier can be used
  // here as a position and below as a point index.
  const auto cutId = static_cast<std::size_t>(c.cut.acquisitionId);
  ASSERT_GE(acquisitions.size(), cutId + c.from.size());
  for (std::size_t k = 0; k < cutId; ++k) EXPECT_EQ(acquisitions[k].index, k);
  for (std::size_t k = 0; k < c.from.size(); ++k) {
    // The sequence starts with the failed attempt. For a cut at 2 and a hold at 3 it reads 2, 3 as
    // first taken, then 2 with the flags and 3 without, then 4, 5 and 0.
    const auto& a = acquisitions[cutId + k];
    EXPECT_EQ(a.index, c.from[k].first) << k;
    EXPECT_EQ(a.statusBits, c.from[k].second) << k;
    // The run was started with a group size of 12, yet acquisitions around a retry are expected to
    // stand alone, with the tuning mode of a group of one.
    EXPECT_TRUE(a.first && a.last) << k;
    EXPECT_TRUE(a.sweepTuningMode) << k;
  }
  // The identifiers run again from the requested one.
  const std::size_t retriedFrom = cutId + 1 + static_cast<std::size_t>(c.holdAt - c.cut.acquisitionId);
  // The position works out as holdAt + 1: with the cut at 2 and the hold at 3 it is 2 + 1 + 1 = 4,
  // the first acquisition after the held one, and it carries identifier 2 again.
  EXPECT_EQ(acquisitions[retriedFrom].acquisitionId, static_cast<std::uint32_t>(c.cut.acquisitionId));

  // std::to_string prints a double with six decimals and the flags in decimal, so point 3 with no
  // flags reads "1003.000000 MHz with status bits 0", and 0x0004 reads 4.
  const auto retryLine = "SweptController::Retrying acquisition at frequency " +
                         std::to_string(SweptCtlPointHz(static_cast<std::uint32_t>(c.cut.acquisitionId)) / 1e6) +
                         " MHz with status bits " + std::to_string(c.cut.statusFlags);
  EXPECT_TRUE(LogHas(retryLine)) << retryLine;
  const auto dumps = Dumps();
  EXPECT_EQ(!dumps.empty(), c.dumps);
  // The text is read only when a file exists; whether one should exist has been checked just
  // before.
  if (!dumps.empty()) {
    std::ifstream in(dumps[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("LOG DUMP - Retry acq at freq " +
                        std::to_string(SweptCtlPointHz(static_cast<std::uint32_t>(c.cut.acquisitionId)) / 1e6) +
                        " MHz, status bits 0"),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptCtlRetry,
    ::testing::Values(
        // The last point's frames never come: it is taken again, and the
        // sweep goes on at point 0.
        SweptCtlRetryCase{"LastPointMissed", 4, {3, 0, 0, true}, 3, true,
                          {{3, 0}, {3, 0}, {0, 0}, {1, 0}}, {0, 1, 2, 3, 0, 1}, true},
        // Half of it came, flagged unlocked: the flags go with the retry,
        // and no dump is made for them.
        SweptCtlRetryCase{"LastPointCutShortUnlocked", 4, {3, 1, 0x0004, true}, 3, true,
                          {{3, 0}, {3, 0x0004}, {0, 0}}, {0, 1, 2, 3, 0}, false},
        // Point 2 is cut short when point 3 is already registered: both are
        // taken again, the flags only with the first.
        SweptCtlRetryCase{"TwoPointsFromTheRequestedOne", 6, {2, 1, 0x0004, false}, 3, false,
                          {{2, 0}, {3, 0}, {2, 0x0004}, {3, 0}, {4, 0}, {5, 0}, {0, 0}}, {0, 1, 2, 3, 4, 5, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SweptControllerTest, RetryRequestForWhatIsNoLongerScheduledIsClearedAndTheSweepGoesOn) {
  // A registration the controller never scheduled, just before point 2;
  // its frames never come, so the consumer asks for it (and drops point 2).
  controller.strayBefore = 2;
  source.CutOnce({TestSweptController::kStrayId, 0, 0, false});
  // The hold keeps the sweep at point 2 until the request has arrived, so the controller meets the
  // request at a known place.
  controller.holdAt = 2;  // until the request is there
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(5), 1, 0), noError);
  // Identifier 2 is absent because the consumer dropped that point together with the stray
  // registration. The request matches nothing in the schedule, so the sweep is not wound back and
  // point 2 is not taken again in this pass.
  for (const std::int32_t id : {0, 1, 3, 4, 5}) {
    auto result = Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->acquisitionId, id);
  }
  controller.StopAcquisitions();
  const auto acquisitions = controller.Acquisitions();
  ASSERT_GE(acquisitions.size(), 6u);
  // Six acquisitions cover one pass and the wrap: the last has identifier 5 and point 0.
  // Identifiers without a repeat show that no retry took place.
  for (std::uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(acquisitions[k].index, k % 5) << "the point it was about to acquire, nothing again";
    EXPECT_EQ(acquisitions[k].acquisitionId, k);
    EXPECT_EQ(acquisitions[k].statusBits, 0);
  }
  EXPECT_FALSE(LogHas("SweptController::Retrying acquisition"));
}

// ---- the result queue and the waits ----

TEST_F(SweptControllerTest, StopWhileTheResultQueueIsFullReturnsAndDiscardsThePendingResult) {
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(3), 1, 0), noError);
  // Nobody takes results: ten fill the queue, the eleventh waits for room.
  ASSERT_TRUE(Eventually([&] {
    // The queue size alone is not enough: it reaches ten before the eleventh result has been made.
    // Only both conditions together show a processor with a finished result in hand and no room
    // for it.
    return controller.GetResultQueueSize() == TestSweptController::kResultQueueCapacity &&
           controller.Processor().processed.load() >= 11;
  }));
  ASSERT_TRUE(StopPromptly(controller));
  // The stop must release the processor waiting for room and empty the queue; otherwise joining
  // that thread would not end.
  EXPECT_EQ(controller.GetResultQueueSize(), 0u);
  EXPECT_EQ(TestSweptResult::alive.load(), 0) << "the queued results and the pending one are deleted";
  std::unique_ptr<TestSweptResult> slot;
  EXPECT_EQ(controller.GetResult(slot, 0), 3014);
}

struct SweptCtlWaitCase {
  const char* name;
  // Selects what ends the wait, and with it whether a null result is expected.
  bool endedByStop;  // else by a result
};

void PrintTo(const SweptCtlWaitCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlUntimedWait : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlWaitCase> {};

TEST_P(SweptCtlUntimedWait, GetResultWithoutTimeOutBlocksUntilAResultOrTheStop) {
  // With the source closed the run is active but delivers nothing, so GetResult has a reason to
  // wait and does not answer 3014 as for a stopped controller.
  source.SetOpen(false);
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(2), 1, 0), noError);
  struct Outcome {
    ReturnStatus status;
    std::unique_ptr<TestSweptResult> slot;
    double cpuMs;
    double wallMs;
  };
  // Both clocks are read in the waiting thread itself, since the CPU clock used here is per
  // thread; reading it in the test's thread would measure the sleep below.
  auto waiting = std::async(std::launch::async, [this] {
    const double cpu = SweptCtlThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TestSweptResult> slot;
    const ReturnStatus status = controller.GetResult(slot, 0);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return Outcome{status, std::move(slot), SweptCtlThreadCpuMs() - cpu, wall};
  });
  // Long enough for a waiter that polls without blocking to show it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A zero wait only asks for the state of the future.
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "nothing to return yet";
  if (GetParam().endedByStop) {
    controller.StopAcquisitions();
  } else {
    source.SetOpen(true);
  }
  if (waiting.wait_for(kSweptCtlWait) != std::future_status::ready) {
    ADD_FAILURE() << "the wait did not end";
    controller.StopAcquisitions();
  }
  const Outcome outcome = waiting.get();
  // A stop that ends a wait already under way gives noError with a null result, unlike a call made
  // after the stop, which gives 3014. A client therefore has to check the pointer as well as the
  // status.
  EXPECT_EQ(outcome.status, noError);
  if (GetParam().endedByStop) {
    EXPECT_EQ(outcome.slot, nullptr);
  } else {
    ASSERT_NE(outcome.slot, nullptr);
    EXPECT_EQ(outcome.slot->frequency, SweptCtlPointHz(0));
  }
  // For a wait of 300 ms this allows just under 75 ms of CPU time, which leaves room for start-up
  // and scheduling but not for a polling loop.
  EXPECT_LT(outcome.cpuMs, 0.25 * outcome.wallMs) << "the client's thread sleeps while it waits";
}

INSTANTIATE_TEST_SUITE_P(Cases, SweptCtlUntimedWait,
                         ::testing::Values(SweptCtlWaitCase{"EndedByAResult", false},
                                           SweptCtlWaitCase{"EndedByTheStop", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SweptControllerTest, StoppedControllerAnswers3014AtOnce) {
  StartLog(LOG_SWEPT_IQ);
  // A controller that was not yet started and one that was stopped after a run must answer alike.
  for (const bool afterARun : {false, true}) {
    if (afterARun) {
      ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(2), 1, 0), noError);
      ASSERT_NE(Take(), nullptr);
      bool ready = false;
      EXPECT_EQ(controller.IsResultReady(&ready, 20000), noError);
      EXPECT_TRUE(ready) << "the sweep goes on delivering";
      controller.StopAcquisitions();
    }
    std::unique_ptr<TestSweptResult> slot;
    // A timeout of 0 otherwise means waiting without limit, so the inactive state has to be
    // noticed before the wait begins.
    EXPECT_EQ(controller.GetResult(slot, 0), 3014) << afterARun;
    EXPECT_EQ(slot, nullptr);
    // Starts as true so that the check below proves the call wrote false even though it returned
    // an error.
    bool ready = true;
    EXPECT_EQ(controller.IsResultReady(&ready, 0), 3014);
    EXPECT_FALSE(ready);
  }
  // The controller is stopped here too, so the answer 302 shows that the null pointer is checked
  // ahead of the inactive state.
  EXPECT_EQ(controller.IsResultReady(nullptr, 0), 302);
  EXPECT_TRUE(LogHas("SweptController::GetResult() : Consumer not active."));
  EXPECT_TRUE(LogHas("SweptController::IsResultReady() : Consumer not active."));
}

TEST_F(SweptControllerTest, StartWithoutASweptConsumerGives302AndStartsNothing) {
  manager.sweptConsumer = nullptr;
  EXPECT_EQ(controller.StartAcquisitions(TestSweptPoints(2), 1, 0), 302);
  // The missing consumer is noticed before the first activation attempt, and the controller stays
  // in its stopped state.
  EXPECT_EQ(controller.activations.load(), 0);
  std::unique_ptr<TestSweptResult> slot;
  EXPECT_EQ(controller.GetResult(slot, 0), 3014) << "still stopped";
}

TEST_F(SweptControllerTest, FailingActivationIsLoggedAndTriedAgain) {
  controller.activationFailures = 2;
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(2), 1, 0), noError);
  // Two failures and the attempt that succeeds. The count is read straight after the start without
  // waiting, so StartAcquisitions returns only once activation has succeeded.
  EXPECT_EQ(controller.activations.load(), 3);
  EXPECT_EQ(SweptCtlLogLines("SweptController::AcquireData : Consumer initialization failed : Failed").size(), 2u);
  auto result = Take();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->frequency, SweptCtlPointHz(0));
}

TEST_F(SweptControllerTest, ConsumerInErrorEndsEveryProcessorStepWith3014UntilItClears) {
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(3), 1, 0), noError);
  auto before = Take();
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->status, noError);

  consumer.SetStatusCode(3101);  // the producer's, when the instrument is removed
  bool ready = true;
  // IsResultReady passes on the consumer's own code, whereas the results made during the error
  // carry 3014. The two are not interchangeable for a client.
  EXPECT_EQ(controller.IsResultReady(&ready, 0), 3101);
  EXPECT_FALSE(ready);
  // What was queued before comes first; then only 3014, without data.
  std::unique_ptr<TestSweptResult> result;
  // Skips the good results still queued, at most ten and one waiting for room, so 40 rounds are
  // ample. A null result keeps the loop going, which also lets it start.
  for (int k = 0; k < 40 && (!result || result->status == noError); ++k) result = Take();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->status, 3014);
  for (int k = 0; k < 5; ++k) {
    result = Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->status, 3014);
    EXPECT_EQ(result->statusFlags, 0);
    // An identifier of -1 and empty flags mark a result that belongs to no acquisition, so it must
    // not be mapped to a point.
    EXPECT_EQ(result->acquisitionId, -1);
  }

  consumer.SetStatusCode(noError);
  // Error results made before the code was cleared are still queued and come out first; the loop
  // passes over them.
  for (int k = 0; k < 40 && result && result->status != noError; ++k) result = Take();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->status, noError) << "the sweep went on";
  EXPECT_GT(result->acquisitionId, before->acquisitionId);
  // The run began at point 0 with 3 points, so the identifier modulo 3 is the point: identifier 7
  // belongs to point 1, at 1001 MHz.
  EXPECT_EQ(result->frequency, SweptCtlPointHz(static_cast<std::uint32_t>(result->acquisitionId % 3)));
  EXPECT_EQ(controller.IsResultReady(&ready, 20000), noError);
}

TEST_F(SweptControllerTest, RepeatedAcquisitionErrorIsLoggedOncePerRunWithItsCount) {
  // Makes the acquisitions fail with the lock error, so nothing leaves the schedule by completing
  // and it fills up.
  controller.acquisitionStatus = 3009;
  const std::string full = "Error at 1000.000000MHz freqIdx 0 : Local oscillator did not achieve lock";
  const std::regex repeats(R"(the error "Local oscillator did not achieve lock" came again at (\d+) more points)");
  for (int run = 1; run <= 2; ++run) {
    // Acquisitions are counted over both runs; the difference gives those of this run alone.
    const std::size_t before = controller.AcquisitionCount();
    ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(4), 1, 0), noError);
    // Enough that the schedule reaches its bound: nothing completes.
    ASSERT_TRUE(AcquiredAtLeast(before + 1100));
    controller.StopAcquisitions();
    // Taken after the stop, when the number can no longer rise and the summary line has been
    // logged.
    const std::size_t made = controller.AcquisitionCount() - before;
    // The log keeps the lines of the first run, so the second expects two. Point 0 fails again on
    // each pass, yet only the first failure of a run is written in full.
    EXPECT_EQ(SweptCtlLogLines(full).size(), static_cast<std::size_t>(run)) << "one line per run";
    const auto counted = SweptCtlLogLines("came again at");
    ASSERT_EQ(counted.size(), static_cast<std::size_t>(run));
    // The match refers to characters inside counted.back(), so that vector must stay alive and
    // unchanged until m has been read.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(counted.back(), m, repeats)) << counted.back();
    // The first failure has its own line and is left out of the count: 1100 acquisitions give
    // 1099.
    EXPECT_EQ(std::stoul(m[1]), made - 1) << "every failure after the first";
  }
  std::size_t most = 0;
  // Equality with the largest value shows two things: the bound was reached and it was not
  // exceeded.
  for (const auto& a : controller.Acquisitions()) most = std::max(most, a.scheduled);
  EXPECT_EQ(most, TestSweptController::kMaxScheduledRecords) << "the schedule is bounded";
}

// ---- the queue trace ----

struct SweptCtlTraceCase {
  const char* name;
  // With 0 the trace has no length to print, and lines of the long form must not appear.
  std::uint32_t recordLength;
};

void PrintTo(const SweptCtlTraceCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlQueueTrace : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlTraceCase> {};

TEST_P(SweptCtlQueueTrace, PushesAndPopsLogTheThreeQueues) {
  StartLog(LOG_AUTOSTEP_Q);
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(2, 1, GetParam().recordLength), 1, 0), noError);
  for (int k = 0; k < 3; ++k) ASSERT_NE(Take(), nullptr);
  controller.StopAcquisitions();
  // Each number takes two characters, padded with a blank when below 10, and the pattern is tied
  // to the end of the line.
  const std::string counts = R"( sch: [ \d]\d     if: [ \d]\d    iq: [ \d]\d$)";
  const std::regex withLength(R"(\}#IQ samples:  8178   \[QUEUES\])" + counts);
  // Blanks stand where the other form prints the sample count, so that the queue columns line up
  // in the log.
  const std::regex without(R"(\}                     \[QUEUES\])" + counts);
  bool pushLine = false, popLine = false;
  std::istringstream in(LogText());
  for (std::string line; std::getline(in, line);) {
    if (line.find("[QUEUES]") == std::string::npos) continue;
    const bool longForm = std::regex_search(line, withLength);
    const bool shortForm = std::regex_search(line, without);
    // Each queue line must match one of the two forms exactly; a change in the log's spacing fails
    // here.
    EXPECT_TRUE(longForm || shortForm) << line;
    if (GetParam().recordLength == 0) {
      EXPECT_FALSE(longForm) << line;
    }
    pushLine = pushLine || longForm;
    popLine = popLine || shortForm;
  }
  // Pushes are recognised by the long form, so they can be told apart only when a record length is
  // set; pops use the short form in both cases.
  EXPECT_EQ(pushLine, GetParam().recordLength != 0);
  EXPECT_TRUE(popLine) << "every result taken";
}

INSTANTIATE_TEST_SUITE_P(Cases, SweptCtlQueueTrace,
                         ::testing::Values(SweptCtlTraceCase{"WithARecordLength", 8178},
                                           SweptCtlTraceCase{"WithoutOne", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- starts, stops and the end ----

TEST_F(SweptControllerTest, EmptyPointListHoldsTheRunWithoutWorkUntilTheStop) {
  ASSERT_EQ(controller.StartAcquisitions(TestSweptConfig{}, 1, 0), noError);
  // The whole process is measured because the threads that might spin belong to the controller,
  // while this thread only sleeps.
  const double cpu = SweptCtlProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(SweptCtlProcessCpuMs() - cpu, 0.25 * wall) << "no thread spins over the empty list";
  // The threads are idle with nothing to wake them but the stop, so this also shows that the stop
  // reaches them there.
  ASSERT_TRUE(StopPromptly(controller));
  EXPECT_EQ(controller.AcquisitionCount(), 0u);
  ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(1), 1, 0), noError);
  ASSERT_NE(Take(), nullptr) << "a list with points runs after it";
}

struct SweptCtlCycleCase {
  const char* name;
  // When false, the processor has nothing to complete, and the stop comes directly after the
  // start.
  bool framesFlow;
};

void PrintTo(const SweptCtlCycleCase& c, std::ostream* os) { *os << c.name; }

class SweptCtlCycles : public SweptControllerTest, public ::testing::WithParamInterface<SweptCtlCycleCase> {};

TEST_P(SweptCtlCycles, HundredStartsAndStopsNeverHang) {
  source.SetOpen(GetParam().framesFlow);
  for (int cycle = 0; cycle < 100; ++cycle) {
    // The counter is not reset between runs, so each cycle compares with the value it found.
    const int processed = controller.Processor().processed.load();
    // Start indices go 0, 1, 2, 3 and round again; with 3 points, index 3 lies beyond the list and
    // begins at point 0.
    ASSERT_EQ(controller.StartAcquisitions(TestSweptPoints(3), 1, static_cast<std::uint32_t>(cycle % 4)), noError);
    if (GetParam().framesFlow) {
      // Waiting for one processed record puts the stop in the middle of a working sweep. Without
      // frames this condition would not come true, so it is skipped.
      ASSERT_TRUE(Eventually([&] { return controller.Processor().processed.load() > processed; })) << cycle;
    }
    ASSERT_TRUE(StopPromptly(controller)) << cycle;
    // Checked without a wait: when StopAcquisitions returns, the consumer must already be stopped
    // and the queue empty, so the next start finds a clean state.
    ASSERT_FALSE(consumer.IsRunning());
    ASSERT_EQ(controller.GetResultQueueSize(), 0u);
    std::unique_ptr<TestSweptResult> slot;
    ASSERT_EQ(controller.GetResult(slot, 0), 3014);
  }
  EXPECT_EQ(controller.Processor().releases.load(), 100) << "the buffers released at every stop";
  EXPECT_EQ(TestSweptResult::alive.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SweptCtlCycles,
                         ::testing::Values(SweptCtlCycleCase{"FramesFlowing", true},
                                           SweptCtlCycleCase{"NoFrames", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SweptControllerTest, DestructorDuringARunningSweepJoinsBothThreads) {
  StartLog(LOG_ERROR | LOG_SWEPT_IQ);
  // A separate controller on the same manager and source, so that its destruction can be timed;
  // the fixture's own one is not started in this test.
  auto running = std::make_unique<TestSweptController>(manager, source);
  ASSERT_EQ(running->StartAcquisitions(TestSweptPoints(3), 1, 0), noError);
  // The result taken here is a temporary that is deleted at the end of the statement, so it does
  // not count in the check for live results below.
  ASSERT_NE(TakeFrom(*running).second, nullptr);
  ASSERT_TRUE(Eventually([&] { return running->GetResultQueueSize() > 0; })) << "results wait in the queue";
  // The reset runs in another thread to give the destructor a time limit. The lambda refers to
  // running, which is declared earlier and so outlives the future, whose own destructor waits for
  // the task.
  auto ending = std::async(std::launch::async, [&running] { running.reset(); });
  ASSERT_EQ(ending.wait_for(kSweptCtlWait), std::future_status::ready);
  EXPECT_FALSE(consumer.IsRunning());
  // Results still queued at the moment of destruction must be deleted with the controller,
  // although no stop was called.
  EXPECT_EQ(TestSweptResult::alive.load(), 0);
  EXPECT_TRUE(LogHas("SweptController Destructor beginning."));
  // The destructor has returned by now, so finding the exit lines of both threads shows that each
  // ran to its end.
  EXPECT_TRUE(LogHas("SweptController::ProcessData: Exiting thread"));
  EXPECT_TRUE(LogHas("SweptController::AcquireData: Exiting thread"));
}

}  // namespace
}  // namespace VYX_API::test
