// The engineering functions of the C interface against the emulated
// instrument: the self tests reaching the family's self-test object with
// their arguments (and what they answer without one), the frame statistics
// of a run with a frame-ID gap and the level and counter resets, the raw ADC
// capture, the battery registers, the 28 V supply's two fields, the
// calibration engineering calls on the Bexel/Cazmir engine over the nominal
// calibration set, the RF-settings callback, and the answers without a
// manager, before a connect and for missing result pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/Eventually.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/usb/FrameStats.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/ManualClock.h"
#include "platform/instrument/SystemClock.h"
#include "platform/instrument/SystemFileSystem.h"

namespace VYX_API::test {
namespace {

using DiagnosticsCall = FakeDiagnostics::Call;

// Turns a status into text so that each table row can compare one string, whether the export
// answers with a status, a bool or a name.
std::string EstAnswer(ReturnStatus status) { return std::to_string(status); }

// ---- self tests ----

class EngineeringSelfTests : public ::testing::Test {
 protected:
  // The self-test object is fetched after the connect because without one the manager has none.
  // Its call list is then emptied, so that a test sees the calls of its own exports. A fatal
  // failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    diagnostics = bench.factory->diagnostics;
    ASSERT_NE(diagnostics, nullptr);
    diagnostics->calls.clear();
  }

  ManagerTestBench bench;
  // Borrowed from the factory and not deleted by the fixture; null until SetUp has connected.
  FakeDiagnostics* diagnostics = nullptr;
};

// Each export makes one call of the operation of its name, with the caller's
// arguments (its very pointers), and hands back what the object answered;
// the operations without a result give 0.
TEST_F(EngineeringSelfTests, EachReachesTheSelfTestObjectWithItsArgumentsAndReturnsItsAnswer) {
  // The answers differ from what an export would give by default: 3702 instead of 0, a result of
  // 2, and false for the POST. An export that dropped the object's answer would therefore show in
  // the text.
  diagnostics->status = 3702;
  diagnostics->testResult = 2;
  diagnostics->queryStatus = 1;
  diagnostics->queryText = "LO1 unlocked";
  diagnostics->postSuccess = false;
  diagnostics->testName = "Temp. Sensor    ";
  // Start values that the fake does not answer with, so a result that was never written stays
  // visible as -1 or "unset" in the compared string.
  int result = -1;
  int status = -1;
  char text[300] = "unset";
  double limit = -1.0;
  const char* folder = "/tmp/vyx-self-tests";

  // The expected call holds the operation's name, its numbers, its pointers and its text. The
  // pointers are compared as addresses, so an export that passed on a local variable of its own
  // and copied the result back would fail.
  struct Case {
    const char* name;
    std::function<std::string()> call;  // the export's answer (and what it wrote) as text
    DiagnosticsCall expected;
    std::string answer;
  };
  const Case cases[] = {
      {"EST_RunTest",
       [&] {
         // The export runs in a statement of its own because the operands of + have no fixed order
         // of evaluation: in one expression, result could be read before the call wrote it. With
         // the answers set above this gives "3702 2".
         const std::string status = EstAnswer(EST_RunTest(7, &result));
         return status + " " + std::to_string(result);
       },
       {"EST_RunTest", {7}, {&result}, ""}, "3702 2"},
      {"EST_QueryStatus",
       [&] {
         // The local is called answer here, not status, because the next line needs the outer
         // status that the export writes.
         const std::string answer = EstAnswer(EST_QueryStatus(4, &status, text));
         return answer + " " + std::to_string(status) + " " + text;
       },
       {"EST_QueryStatus", {4}, {&status, text}, ""}, "3702 1 LO1 unlocked"},
      {"EST_StartNewTestSet", [&] { return EstAnswer(EST_StartNewTestSet(folder)); },
       {"EST_StartNewTestSet", {}, {folder}, folder}, "3702"},
      {"EST_RunPOST", [&] { return EstAnswer(EST_RunPOST(3)); }, {"EST_RunPOST", {3}, {}, ""}, "3702"},
      {"EST_GetPOSTSuccess", [&] { return std::string(EST_GetPOSTSuccess() ? "true" : "false"); },
       {"EST_GetPOSTSuccess", {}, {}, ""}, "false"},
      {"EST_SetAllDefaultLimits", [&] { return EstAnswer(EST_SetAllDefaultLimits()); },
       {"EST_SetAllDefaultLimits", {}, {}, ""}, "0"},
      {"EST_SetTestLimit", [&] { return EstAnswer(EST_SetTestLimit(8, 2, 4.62e9)); },
       {"EST_SetTestLimit", {8, 2, 4.62e9}, {}, ""}, "0"},
      {"EST_GetTestLimit",
       [&] {
         // The expected text is made by the same std::to_string, which prints six decimals, so the
         // comparison does not depend on how a double of this size is written by hand.
         const std::string status = EstAnswer(EST_GetTestLimit(8, 2, &limit));
         return status + " " + std::to_string(limit);
       },
       {"EST_GetTestLimit", {8, 2}, {&limit}, ""}, "0 " + std::to_string(4.62e9)},
      {"EST_SaveTestLimits", [&] { return EstAnswer(EST_SaveTestLimits(folder)); },
       {"EST_SaveTestLimits", {}, {folder}, folder}, "0"},
      {"EST_LoadTestLimits", [&] { return EstAnswer(EST_LoadTestLimits(folder)); },
       {"EST_LoadTestLimits", {}, {folder}, folder}, "3702"},
      {"EST_GetTestName", [&] { return std::string(EST_GetTestName(2)); }, {"EST_GetTestName", {2}, {}, ""},
       "Temp. Sensor    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the comparison with a list of one call also proves that the
    // export made no second call.
    diagnostics->calls.clear();
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(diagnostics->calls, std::vector<DiagnosticsCall>{c.expected});
  }
}

// A missing result pointer or folder name is refused before the call.
TEST_F(EngineeringSelfTests, AMissingResultPointerOrFolderNameIs302AndReachesNothing) {
  // Valid targets for the arguments that are present. Each case then lacks exactly one thing, and
  // the refusal can only come from that one.
  int value = 0;
  char text[300] = {};
  double limit = 0.0;
  struct Case {
    const char* name;
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"EST_RunTest", [] { return EST_RunTest(1, nullptr); }},
      {"EST_QueryStatus status", [&] { return EST_QueryStatus(1, nullptr, text); }},
      {"EST_QueryStatus text", [&] { return EST_QueryStatus(1, &value, nullptr); }},
      {"EST_StartNewTestSet", [] { return EST_StartNewTestSet(nullptr); }},
      {"EST_GetTestLimit", [] { return EST_GetTestLimit(1, 0, nullptr); }},
      {"EST_SaveTestLimits", [] { return EST_SaveTestLimits(nullptr); }},
      {"EST_LoadTestLimits", [] { return EST_LoadTestLimits(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), errorParameter);
  }
  // Checked once after the loop: the list has only grown since SetUp emptied it, so one call let
  // through by any case would still be in it.
  EXPECT_TRUE(diagnostics->calls.empty());
  EXPECT_EQ(limit, 0.0);
}

// The status exports with valid arguments, for the states without a self-test object.
std::vector<std::pair<const char*, std::function<ReturnStatus()>>> SelfTestStatusCalls() {
  // Static because the returned functions outlive this one: they use these variables without
  // capturing them, and locals would be gone by the time a test makes the calls.
  static int value = 0;
  static char text[300] = {};
  static double limit = 0.0;
  return {
      {"EST_RunTest", [] { return EST_RunTest(1, &value); }},
      {"EST_QueryStatus", [] { return EST_QueryStatus(1, &value, text); }},
      {"EST_StartNewTestSet", [] { return EST_StartNewTestSet("/tmp"); }},
      {"EST_RunPOST", [] { return EST_RunPOST(1); }},
      {"EST_SetAllDefaultLimits", [] { return EST_SetAllDefaultLimits(); }},
      {"EST_SetTestLimit", [] { return EST_SetTestLimit(1, 0, 2.0); }},
      {"EST_GetTestLimit", [] { return EST_GetTestLimit(1, 0, &limit); }},
      {"EST_SaveTestLimits", [] { return EST_SaveTestLimits("/tmp"); }},
      {"EST_LoadTestLimits", [] { return EST_LoadTestLimits("/tmp"); }},
  };
}

// Without a self-test object the answer depends on whether a manager exists: errorNotConnected
// when there is none, errorNotSupported when there is one, be it in simulation or not yet
// connected.
TEST(EngineeringSelfTestsWithoutObject, AnswerNotSupportedWithAManagerAndNotConnectedWithout) {
  struct State {
    const char* name;
    std::function<void()> make;
    ReturnStatus status;
  } states[] = {
      {"no manager", [] {}, errorNotConnected},
      {"simulation", [] { ASSERT_EQ(SetSimMode(), noError); }, errorNotSupported},
      {"before a connect", [] { ASSERT_EQ(DEVICE_Reset(0), noError); }, errorNotSupported},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    // Built anew in each pass, so that the state made for one row does not carry over into the
    // next.
    ManagerTestBench bench;
    // An ASSERT inside these functions leaves only the function itself. A state that could not be
    // made is reported as a failure, but the loop goes on with its checks.
    s.make();
    // With no manager there is nothing to ask. In the other states the missing object is confirmed
    // first, since it is the reason for the expected errorNotSupported.
    if (cDataManager::Current() != nullptr) {
      ASSERT_EQ(cDataManager::Current()->GetDiagnostics(), nullptr);
    }
    for (const auto& [name, call] : SelfTestStatusCalls()) {
      EXPECT_EQ(call(), s.status) << name;
    }
    // These two exports have no status to return, so the missing object shows as fixed answers:
    // false and "NA", the same in the three states.
    EXPECT_FALSE(EST_GetPOSTSuccess());
    EXPECT_STREQ(EST_GetTestName(3), "NA");
  }
}

// ---- frame statistics ----

// Restores the process-wide statistics level (off) when a test ends.
struct FrameStatsLevelScope {
  // A destructor, so that the level also goes back to 0 when a failed ASSERT leaves the test
  // early. The level is shared by the process and would otherwise reach the tests that run later.
  ~FrameStatsLevelScope() { FrameStats::SetLevel(0); }
};

// Hands over all four structures although one is wanted, because the export refuses a missing
// pointer. The check is an EXPECT since an ASSERT cannot be used in a function that returns a
// value. Each call also counts as a report, which moves the "previous get" figures of the text
// report.
FrameStatsCounters CountersNow() {
  FrameStatsCounts counts{};
  FrameStatsCounters counters{};
  FrameStatsTimeStamps stamps{};
  FrameStatsTimes times{};
  EXPECT_EQ(FrameStatsGetData(&counts, &counters, &stamps, &times), noError);
  return counters;
}

// Frames with these IDs counted by the producer's statistics, as its thread counts them.
void CountFrames(const std::vector<std::uint32_t>& ids) {
  // Needs a manager with a USB controller, so a test has to connect before it calls this.
  Producer* producer = cDataManager::Current()->USBController()->GetProducer();
  producer->WithFrameStats([&](FrameStats& stats) {
    for (std::size_t k = 0; k < ids.size(); ++k) {
      FrameFooter footer;
      footer.frameId = ids[k];
      // Time stamps rise by 8178 a frame whatever the IDs do: 8178, 16356, 24534 and so on. A gap
      // in the IDs is thus the one irregularity in these frames.
      footer.timeStamp = 8178 * (k + 1);
      stats.AddFrame(footer, static_cast<int>(k));
    }
  });
}

TEST(EngineeringFrameStats, EnableSetsOrKeepsTheLevelAndResetKeepsItBothClearingTheCounters) {
  // Declared before the bench and therefore destroyed after it: the level is reset once the
  // manager is gone.
  FrameStatsLevelScope levelScope;
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  struct Step {
    const char* name;
    std::function<ReturnStatus()> call;
    // The steps build on each other. The -1 row expects 3 because the row before it set 3, and the
    // last reset expects 1 for the same reason, so the rows cannot be reordered freely.
    std::int32_t level;  // afterwards
  } steps[] = {
      {"FrameStatsEnable(3)", [] { return FrameStatsEnable(3); }, 3},
      {"FrameStatsEnable(-1)", [] { return FrameStatsEnable(-1); }, 3},
      {"FrameStatsReset", [] { return FrameStatsReset(); }, 3},
      {"FrameStatsEnable(1)", [] { return FrameStatsEnable(1); }, 1},
      {"FrameStatsReset at level 1", [] { return FrameStatsReset(); }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Frames have to be counted before the call under test, and the level starts at 0, which is
    // off. The maximum raises 0 to 1 but leaves a 3 from an earlier step alone, which the rows
    // that keep the level rely on.
    FrameStats::SetLevel(std::max(FrameStats::Level(), 1));
    // Four frames with one gap: after 41 the statistics expect 42 and get 45, which is one error,
    // while 46 follows 45 correctly.
    CountFrames({40, 41, 45, 46});
    const FrameStatsCounters before = CountersNow();
    // Shows that there was something to clear. Without these two checks, the zeros after the call
    // would also appear if nothing had ever been counted.
    ASSERT_EQ(before.framesSeen, 4u) << "counted before the call";
    ASSERT_EQ(before.frameIdErrors, 1u);
    ASSERT_EQ(s.call(), noError);
    EXPECT_EQ(FrameStats::Level(), s.level);
    const FrameStatsCounters after = CountersNow();
    EXPECT_EQ(after.framesSeen, 0u);
    EXPECT_EQ(after.frameIdErrors, 0u);
    EXPECT_EQ(after.actualIdAtLastError, 0u);
    EXPECT_EQ(after.expectedIdAtLastError, 0u);
  }
  ASSERT_EQ(FrameStatsEnable(0), noError);
  EXPECT_EQ(FrameStats::Level(), 0) << "off";
}

// A run on the emulated instrument, with a gap of five frame IDs injected
// while it streams: the statistics saw the frames and exactly that gap.
TEST(EngineeringFrameStats, AnEmulatorRunWithAFrameIdGapIsReportedWithTheIdsAtTheGap) {
  FrameStatsLevelScope levelScope;
  // Uses the system clock so that the emulated instrument streams on by itself while the test
  // polls.
  ManagerTestBench bench("bexel:B0000001", std::make_shared<SystemClock>());
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(FrameStatsEnable(1), noError);
  ASSERT_EQ(DEVICE_Run(), noError);
  // Waits for 64 frames, so that the gap falls into a stream that is well under way and not at its
  // start.
  ASSERT_TRUE(Eventually([] { return CountersNow().framesSeen >= 16 * 4; }));
  std::uint32_t expectedId = 0;
  {
    // The ID is read and the skip is set under one hold of the bus lock, so that no frame goes out
    // in between and expectedId is the ID the next frame would have had. If that is 100, the next
    // frame carries 105. The block ends the hold before the polling below starts.
    auto lock = bench.bus->Lock();
    expectedId = bench.Firmware().FrameId();
    bench.Firmware().Frames().SkipFrameIds(5);
  }
  ASSERT_TRUE(Eventually([] { return CountersNow().frameIdErrors > 0; }));
  // Read after the error has shown up, so it may already include frames behind the gap. Another 64
  // frames from here put the end of the run clearly after the error, which the strict comparisons
  // below need.
  const std::uint32_t seenAtGap = CountersNow().framesSeen;
  ASSERT_TRUE(Eventually([&] { return CountersNow().framesSeen >= seenAtGap + 16 * 4; }));
  ASSERT_EQ(DEVICE_Stop(), noError);

  FrameStatsCounts counts{};
  FrameStatsCounters counters{};
  FrameStatsTimeStamps stamps{};
  FrameStatsTimes times{};
  // Read after the stop, when no more frames are counted. The text report fetched further down can
  // therefore be compared with exactly these numbers.
  ASSERT_EQ(FrameStatsGetData(&counts, &counters, &stamps, &times), noError);
  EXPECT_EQ(counts.counters, 7u);
  EXPECT_EQ(counts.timeStamps, 2u);
  EXPECT_EQ(counts.times, 4u);
  EXPECT_GE(counters.framesSeen, seenAtGap + 16 * 4);
  EXPECT_EQ(counters.frameIdErrors, 1u);
  EXPECT_EQ(counters.actualIdAtLastError, expectedId + 5);
  EXPECT_EQ(counters.expectedIdAtLastError, expectedId);
  // Together with the next check this places the error inside the run: some frames were counted
  // before it and some after it.
  EXPECT_GT(counters.framesAtLastError, 0u);
  EXPECT_LT(counters.framesAtLastError, counters.framesSeen);
  EXPECT_GT(stamps.atLastError, 0u);
  EXPECT_GT(stamps.latest, stamps.atLastError);
  // The distance between the two stamps has to be a multiple of the step of one frame, so a stamp
  // taken from anywhere but a frame would most likely leave a remainder.
  EXPECT_EQ((stamps.latest - stamps.atLastError) % 8178, 0u) << "whole frames apart";
  EXPECT_LE(times.startWall, times.stopWall);

  char* text = nullptr;
  ASSERT_EQ(FrameStatsGetString(&text), noError);
  ASSERT_NE(text, nullptr);
  // A copy, because the buffer belongs to the library: the test does not free it, and the copy is
  // what the buffer is compared with after the other calls.
  const std::string report = text;
  // Searching backwards from position 0 can only match at the very start, so this tests how the
  // report begins.
  EXPECT_EQ(report.rfind("FrameStats:\n", 0), 0u) << report;
  EXPECT_NE(report.find("FrameIDErrorCount:1  FrameIDValue(Act/Exp):" + std::to_string(expectedId + 5) + "/" +
                        std::to_string(expectedId) + "\n"),
            std::string::npos)
      << report;
  // The space after the number is part of the search. Without it, a count of 64 would also be
  // found in 640.
  EXPECT_NE(report.find("FrameCountCurrent:" + std::to_string(counters.framesSeen) + " "), std::string::npos)
      << report;
  EXPECT_NE(report.find("FrameCountAtPrevGet:" + std::to_string(counters.framesSeen) + " "), std::string::npos)
      << "the data read counts as the previous report: " << report;

  // The text stays as it was through other calls, until the next FrameStatsGetString.
  ASSERT_EQ(FrameStatsGetData(&counts, &counters, &stamps, &times), noError);
  // Clears the counters but must not touch the text already handed out. The next
  // FrameStatsGetString then reports an error count of 0 where the first one had 1.
  ASSERT_EQ(FrameStatsReset(), noError);
  EXPECT_EQ(std::string(text), report);
  char* next = nullptr;
  ASSERT_EQ(FrameStatsGetString(&next), noError);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(std::string(next).find("FrameIDErrorCount:0 "), std::string::npos) << next;
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

// ---- ADC capture ----

// What the instrument of description answers to a free-running capture of
// samples, asked of a firmware of its own in 500-sample chunks: the samples,
// and the acquisition status of the first chunk.
std::vector<std::int16_t> EmulatorCapture(const std::string& description, int samples, std::uint16_t* status) {
  // This firmware is separate from the one behind the bench, so the expected samples do not pass
  // through the host code under test. That works because equal descriptions give equal captures.
  std::vector<InstrumentSpec> specs;
  std::string error;
  EXPECT_TRUE(EmulatorConfig::Parse(description, specs, error)) << error;
  ManualClock clock;
  InstrumentFirmware firmware(specs.at(0), clock);
  std::vector<std::int16_t> out;
  // 1024 samples take three requests, of 500, 500 and 24. The sequence number goes up with each
  // request and also marks the first one, which differs in one word.
  for (int done = 0, sequence = 0; done < samples; ++sequence) {
    const int chunk = std::min(500, samples - done);
    // The words that change are the first (sequence plus one), the fifth and the sixth (the
    // chunk's length). The fifth is 3072 for the first request and 2048 afterwards, so the first
    // one has the bit 1024 in addition.
    const std::uint16_t request[] = {static_cast<std::uint16_t>(sequence + 1), 14, 25, 0,
                                     static_cast<std::uint16_t>(sequence == 0 ? 3072 : 2048),
                                     static_cast<std::uint16_t>(chunk), 0xFFFF};
    std::uint8_t bytes[sizeof request];
    // Bytes are laid out low byte first by hand, which gives the same packet on any host.
    for (std::size_t i = 0; i < std::size(request); ++i) {
      bytes[2 * i] = static_cast<std::uint8_t>(request[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<std::uint8_t>(request[i] >> 8);
    }
    const std::vector<std::uint8_t> reply = firmware.Execute(bytes, sizeof bytes);
    // Joins two bytes, low one first. Because at() checks the index, a reply that is too short
    // throws and fails the test instead of being read past its end.
    const auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(reply.at(2 * i) | (reply.at(2 * i + 1) << 8)); };
    EXPECT_EQ(word(3), 0) << "reply status";
    // The length counts the status word in front of the samples: a chunk of 24 is announced as 25.
    // Word 9 is that status, and the samples start at word 10.
    EXPECT_EQ(word(8), chunk + 1);
    if (sequence == 0) *status = word(9);
    // The cast brings back the sign: the word 0xFFFF becomes the sample -1.
    for (int i = 0; i < chunk; ++i) out.push_back(static_cast<std::int16_t>(word(10 + static_cast<std::size_t>(i))));
    done += chunk;
  }
  return out;
}

TEST(EngineeringADCCapture, ReturnsTheInstrumentsCaptureWithItsAcquisitionStatus) {
  const std::string description = "bexel:B0000001";
  std::uint16_t emulatorStatus = 0;
  const std::vector<std::int16_t> expected = EmulatorCapture(description, 1024, &emulatorStatus);
  ManagerTestBench bench(description);
  // Buffer and status start with patterns of their own, so the checks after the refused calls can
  // tell that neither was written.
  std::vector<std::int16_t> buffer(1024, 0x7777);
  std::uint16_t status = 0xAAAA;
  EXPECT_EQ(GetCaptureADCData(buffer.data(), 1024, &status, true, false), errorNotConnected) << "no manager";
  ASSERT_EQ(DEVICE_Reset(0), noError);
  EXPECT_EQ(GetCaptureADCData(buffer.data(), 1024, &status, true, false), errorNotConnected) << "before a connect";
  EXPECT_EQ(buffer[0], 0x7777);
  EXPECT_EQ(status, 0xAAAA);
  ASSERT_EQ(DEVICE_Connect(0), noError);

  // Free-running: taken at once.
  ASSERT_EQ(GetCaptureADCData(buffer.data(), 1024, &status, true, false), noError);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(status, emulatorStatus);

  // Triggered: armed, waiting for the trigger once, then captured.
  bench.Firmware().SetAdcTriggerPolls(1);
  // The second call below passes false for both flags and so does not arm again. It collects what
  // the armed capture has taken since, and the single poll set above makes the trigger come in
  // time for it.
  std::vector<std::int16_t> triggered(1024, 0x7777);
  // Waiting is not an error: the export returns noError and leaves the buffer as it was. A caller
  // has to look at bit 0 of the status before using the samples.
  ASSERT_EQ(GetCaptureADCData(triggered.data(), 1024, &status, false, true), noError);
  EXPECT_EQ(status & 1u, 1u) << "waiting for the trigger";
  EXPECT_EQ(triggered[0], 0x7777) << "no samples yet";
  ASSERT_EQ(GetCaptureADCData(triggered.data(), 1024, &status, false, false), noError);
  EXPECT_EQ(status & 1u, 0u);
  EXPECT_EQ(status, emulatorStatus) << "captured";
  EXPECT_EQ(triggered, expected);

  EXPECT_EQ(GetCaptureADCData(nullptr, 1024, &status, true, false), errorParameter);
  // The length is checked as well: 1024 samples are accepted above, 1000 are refused.
  EXPECT_EQ(GetCaptureADCData(buffer.data(), 1000, &status, true, false), errorParameter);
}

// ---- battery registers ----

TEST(EngineeringBattery, TheRegistersReadThroughTheInterface) {
  ManagerTestBench bench;
  int value = -1;
  EXPECT_EQ(ReadBatteryChargerRegisterValue(7, &value), errorNotConnected) << "no manager";
  ASSERT_EQ(DEVICE_Reset(0), noError);
  EXPECT_EQ(ReadBatteryRegisterValue(0x0D, &value), errorNotConnected) << "before a connect";
  EXPECT_EQ(value, -1);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  RegisterFile& registers = bench.Firmware().Registers();
  // The charger's registers lie at 0x2500 plus the register number and the battery's at 0x2400
  // plus the number, so charger register 7 is address 0x2507. The values are put straight into the
  // register file, not sent through the interface.
  registers.Poke(0x2500 + 7, 0x1234);
  registers.Poke(0x2500 + 5, 0xFFFF);
  registers.Poke(0x2400 + 0x0D, 87);

  // The two failures treat the result differently. A register that reads 0xFFFF gives 3601 and
  // still hands that value out, while a charger status without the bit 0x4000, as in 0x0321, gives
  // 3603 and leaves the result at -1.
  struct Case {
    const char* name;
    std::uint16_t chargerStatus;  // charger register 19
    ReturnStatus (*read)(int, int*);
    int reg;
    ReturnStatus status;
    int value;  // afterwards, from -1
  } cases[] = {
      {"charger register", 0x4000, ReadBatteryChargerRegisterValue, 7, noError, 0x1234},
      {"charger out of reach", 0x4000, ReadBatteryChargerRegisterValue, 5, 3601, 0xFFFF},
      {"battery register", 0x4000, ReadBatteryRegisterValue, 0x0D, noError, 87},
      {"no battery bit", 0x0321, ReadBatteryRegisterValue, 0x0D, 3603, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registers.Poke(0x2500 + 19, c.chargerStatus);
    // Set back for each row, since the last row expects to find -1 and not the 87 read just before
    // it.
    value = -1;
    EXPECT_EQ(c.read(c.reg, &value), c.status);
    EXPECT_EQ(value, c.value);
  }
}

// ---- 28 V supply ----

// The (address, value) items of the write packets sent from packet from on.
std::vector<std::pair<std::uint16_t, std::uint16_t>> SupplyWrites(ManagerTestBench& bench, std::size_t from) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> items;
  for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> w = bench.Wire().Words(i);
    // Word 2 is the command and word 3 the number of items. Packets that are too short for an item
    // or carry another command are passed over, so reads in between do not disturb the list.
    if (w.size() < 5 || (w[2] != cUSBController::CMD_WR_REG && w[2] != cUSBController::CMD_WR_REG_OV)) continue;
    // Items are pairs from word 4 on: item 0 is words 4 and 5, item 1 words 6 and 7. The second
    // condition stops at the packet's end even if the announced count is larger.
    for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) items.emplace_back(w[4 + 2 * k], w[5 + 2 * k]);
  }
  return items;
}

TEST(Engineering28Volt, ThePowerFieldThenTheOutputFieldAndTheOutputReadsBack) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  constexpr std::uint16_t kSupply = 0x18;
  constexpr std::uint16_t kPower = 0x0002;
  constexpr std::uint16_t kOutput = 0x0004;
  RegisterFile& registers = bench.Firmware().Registers();

  // Remembers how many packets were sent so far, so that the writes of the connect stay out of the
  // comparison.
  std::size_t from = bench.Wire().Count();
  ASSERT_EQ(Set28VoltSourceEnable(true), noError);
  using Items = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  // The top bits of the address select the kind of write: 0x8018 sets the bits given as value and
  // 0x4018 below clears them. Each field goes out as an item of its own, and comparing vectors
  // also fixes their order.
  EXPECT_EQ(SupplyWrites(bench, from), (Items{{0x8000 | kSupply, kPower}, {0x8000 | kSupply, kOutput}}))
      << "set-bit writes, power first";
  // Masked to the two fields, because the register's other bits are not this test's concern.
  EXPECT_EQ(registers.Peek(kSupply) & (kPower | kOutput), kPower | kOutput);
  EXPECT_TRUE(Get28VoltSourceEnable());

  from = bench.Wire().Count();
  ASSERT_EQ(Set28VoltSourceEnable(false), noError);
  EXPECT_EQ(SupplyWrites(bench, from), (Items{{0x4000 | kSupply, kPower}, {0x4000 | kSupply, kOutput}}))
      << "clear-bit writes, power first";
  EXPECT_EQ(registers.Peek(kSupply) & (kPower | kOutput), 0);
  EXPECT_FALSE(Get28VoltSourceEnable());

  // The getter reads the output field, whatever the power field holds.
  registers.Poke(kSupply, kPower);
  EXPECT_FALSE(Get28VoltSourceEnable());
  registers.Poke(kSupply, kOutput);
  EXPECT_TRUE(Get28VoltSourceEnable());
}

// ---- calibration engineering on the Bexel/Cazmir engine ----

class EngineeringCalibration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The description selects the model and the nominal calibration set, which gives the manager
    // the real engine. The conversion below is checked for null, since the tests call the engine
    // directly.
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,pcb=11,cal=nominal");
    ASSERT_EQ(DEVICE_Connect(0), noError);
    engine = AsBexelEngine(cDataManager::Current()->GetCalibration());
    ASSERT_NE(engine, nullptr);
  }
  // Also runs when SetUp has failed, hence the check for null. The flag has to be cleared while
  // the connection still exists, because the engine pointer is not to be used after the
  // disconnect.
  void TearDown() override {
    // The warm-up flag is the process's.
    if (engine != nullptr) engine->Set_CAL_Warmup(false);
    DEVICE_Disconnect();
    bench.reset();
  }

  // Declared first: the ProgramData root (no normalisation cache in it) outlives the manager.
  ScopedProgramDataRoot root{"engineering-calibration"};
  std::unique_ptr<ManagerTestBench> bench;
  VYXBexel_API::cCalibrationBexel* engine = nullptr;
};

TEST_F(EngineeringCalibration, TheWarmupFlagReachesTheEngine) {
  // Starts as true so that the expected false proves that the export wrote it.
  bool on = true;
  ASSERT_EQ(Get_CAL_Warmup(&on), noError);
  EXPECT_FALSE(on);
  // The engine asks for the warm-up sweep of the tracking generator; the
  // manager does not run one yet, and the flag is set all the same.
  ASSERT_EQ(Set_CAL_Warmup(true), noError);
  ASSERT_EQ(Get_CAL_Warmup(&on), noError);
  EXPECT_TRUE(on);
  // Asks the engine itself as well, so that a flag kept only on the export's side would not pass.
  bool engineSays = false;
  ASSERT_EQ(engine->Get_CAL_Warmup(&engineSays), noError);
  EXPECT_TRUE(engineSays);
  ASSERT_EQ(Set_CAL_Warmup(false), noError);
  ASSERT_EQ(Get_CAL_Warmup(&on), noError);
  EXPECT_FALSE(on);
  EXPECT_EQ(Get_CAL_Warmup(nullptr), errorParameter);
  // The export reaches the engine's derivation: with LO1 unlocked the first
  // frequency fails its five attempts.
  bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0002);
  EXPECT_EQ(CAL_LO1VCO_DeriveTuningTable(), 3009);
  bench->Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
}

TEST_F(EngineeringCalibration, TheNominalSetHasNoErrorTextAndEveryTableInTheVersionList) {
  char text[2000] = "unset";
  ASSERT_EQ(GetCalibConstantFilesErrorString(text, sizeof text), noError);
  EXPECT_STREQ(text, "");

  // Room for 20 entries, more than the 14 tables expected below. The export is not told the size
  // of the arrays, so this number has to stay at or above the count it lists.
  constexpr int kEntries = 20;
  // Filled with x and without a terminating zero, so the export has to end each string itself for
  // the comparisons below to work.
  std::vector<std::vector<char>> nameFields(kEntries, std::vector<char>(200, 'x'));
  std::vector<std::vector<char>> versionFields(kEntries, std::vector<char>(100, 'x'));
  std::vector<char*> names, versions;
  for (int i = 0; i < kEntries; ++i) {
    names.push_back(nameFields[i].data());
    versions.push_back(versionFields[i].data());
  }
  // If the export left the count at -1, the loop below would not run and the final comparison
  // would fail on an empty list.
  int count = -1;
  ASSERT_EQ(GetCalibConstantFilesVersion(names.data(), versions.data(), &count), noError);
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) {
    listed.push_back(names[i]);
    const std::string version = versions[i];
    EXPECT_FALSE(version.empty()) << names[i];
    EXPECT_EQ(version.find_first_not_of("0123456789"), std::string::npos)
        << names[i] << ": a version read, not missing or invalid: " << version;
  }

  // Each table file of the instrument's set, and the table it holds, in the list's order.
  const std::pair<const char*, const char*> tables[] = {
      {"qz_lo1OutputPowerCC.qzt", "LO1 Output Power calibration constants"},
      {"qz_lo1VcoFreqOverride.bin", "LO1 VCO Frequency override calibration constants"},
      {"qz_lo1VcoCC.bin", "LO1 VCO preselection calibration constants"},
      {"qz_rfspIFVGACC.bin", "RF signal path IF-VGA calibration constants"},
      {"qz_rfspIFAttenCC.bin", "RF signal path IF-Atten calibration constants"},
      {"qz_refOscCC.bin", "Reference Oscillator calibration constants"},
      {"qz_rfspRF1dBAttenCC.bin", "RF signal path RF 1dB attenuator calibration constants"},
      {"qz_rfspRF20dBAttenCC.bin", "RF signal path RF 20dB attenuator calibration constants"},
      {"qz_ifChanRespCC.bin", "IF channel response calibration constants"},
      {"qz_rfChanRespCC.bin", "RF channel response calibration constants"},
      {"qz_lfspGainCC.bin", "LF signal path gain calibration constants"},
      {"qz_rfspGainNormCC.bin", "RF signal path gain normalization calibration constants"},
      {"qz_prbsNormCalCC.bin", "PRBS normalization calibration constants"},
      {"qz_prbsHighCalCC.bin", "Highband phase calibration constants"},
  };
  std::vector<FlashImageBuilder::File> files;
  std::string error;
  // Asks the emulator which files this instrument's nominal set contains. The names are compared
  // as sets, since their order in the flash does not matter; a file added to the set without a row
  // above fails here.
  ASSERT_TRUE(SystemFileSystem::NominalFiles(bench->Instrument(0).Spec(), files, error)) << error;
  std::set<std::string> setFiles, tableFiles;
  for (const FlashImageBuilder::File& f : files) setFiles.insert(f.name);
  std::vector<std::string> expected;
  for (const auto& [file, description] : tables) {
    tableFiles.insert(file);
    expected.push_back(description);
  }
  EXPECT_EQ(tableFiles, setFiles) << "the table above covers the instrument's set";
  // Compared as vectors, so the order of the list and its length count as well as the names.
  EXPECT_EQ(listed, expected);
}

// Shows which check comes first: before the connect the answer is errorNotConnected, although this
// engine would not support the calls anyway. Only a connected manager passes them on to the
// engine.
TEST(EngineeringCalibrationFakes, TheEngineCallsCheckTheConnection) {
  ManagerTestBench bench;
  bool on = false;
  ASSERT_EQ(DEVICE_Reset(0), noError);
  EXPECT_EQ(Get_CAL_Warmup(&on), errorNotConnected);
  EXPECT_EQ(Set_CAL_Warmup(true), errorNotConnected);
  EXPECT_EQ(CAL_LO1VCO_DeriveTuningTable(), errorNotConnected);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The fake engine keeps the interface's default bodies.
  EXPECT_EQ(Get_CAL_Warmup(&on), errorNotSupported);
  EXPECT_EQ(Set_CAL_Warmup(true), errorNotSupported);
  EXPECT_EQ(CAL_LO1VCO_DeriveTuningTable(), errorNotSupported);
}

// ---- reference lock time and the RF-settings callback ----

TEST(EngineeringProduct, TheLastExternalReferenceLockTimeComesFromTheProductPart) {
  ManagerTestBench bench;
  // Set before the connect, because the product part that reports this time does not exist until
  // then.
  bench.factory->extRefLockTimeMs = 4321;
  std::int64_t ms = -1;
  ASSERT_EQ(DEVICE_Reset(0), noError);
  EXPECT_EQ(GetLastElapsedExtRefLockTimeMilliseconds(&ms), errorNotSupported) << "no product part before a connect";
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(GetLastElapsedExtRefLockTimeMilliseconds(&ms), noError);
  EXPECT_EQ(ms, 4321);
}

// Two functions so that a replaced registration can be told from a kept one. The tests look at the
// stored address and never need a call.
void SettingsChangedA() {}
void SettingsChangedB() {}

TEST(EngineeringCallback, TheSettingsCallbackIsKeptInTheManager) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Reset(0), noError);
  ASSERT_EQ(RF_RegisterSettingsChangedCallback(SettingsChangedA), noError) << "no connection needed";
  EXPECT_EQ(cDataManager::Current()->SettingsChangedCallback(), &SettingsChangedA);
  ASSERT_EQ(RF_RegisterSettingsChangedCallback(SettingsChangedB), noError);
  EXPECT_EQ(cDataManager::Current()->SettingsChangedCallback(), &SettingsChangedB);
  // Null is accepted here, unlike for the result pointers elsewhere, and removes the registration.
  ASSERT_EQ(RF_RegisterSettingsChangedCallback(nullptr), noError);
  EXPECT_EQ(cDataManager::Current()->SettingsChangedCallback(), nullptr);
}

// ---- without a manager, and missing result pointers ----

// Room for what the exports of this file write.
struct EngineeringOutputs {
  bool on = false;
  int value = 0;
  char text[100] = {};
  // Points into the same object, so a copy of the structure would still refer to the text of the
  // original. The tests use it in place, by reference.
  char* fields[1] = {text};
  char* report = nullptr;
  std::int64_t ms = 0;
  std::int16_t samples[1024] = {};
  std::uint16_t status = 0;
  FrameStatsCounts counts{};
  FrameStatsCounters counters{};
  FrameStatsTimeStamps stamps{};
  FrameStatsTimes times{};
};

TEST(EngineeringWithoutManager, EveryStatusExportIsNotConnectedAndTheQueriesAnswerTheirDefaults) {
  ManagerTestBench bench;
  // Building the bench alone makes no manager; the tests above get theirs from a reset, a connect
  // or the simulation mode. The answers below depend on this.
  ASSERT_EQ(cDataManager::Current(), nullptr);
  EngineeringOutputs o;
  // Names the members in the order of their declaration, so a member added to or moved in
  // EngineeringOutputs has to be changed here and in the next test too.
  auto& [on, value, text, fields, report, ms, samples, status, counts, counters, stamps, times] = o;
  // Names and versions can share the single slot because the call is refused before it writes
  // anything.
  char** names = fields;
  char** versions = fields;
  struct Case {
    const char* name;
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"Get_CAL_Warmup", [&] { return Get_CAL_Warmup(&on); }},
      {"Set_CAL_Warmup", [] { return Set_CAL_Warmup(true); }},
      {"CAL_LO1VCO_DeriveTuningTable", [] { return CAL_LO1VCO_DeriveTuningTable(); }},
      {"GetCalibConstantFilesVersion", [&] { return GetCalibConstantFilesVersion(names, versions, &value); }},
      {"GetCalibConstantFilesErrorString", [&] { return GetCalibConstantFilesErrorString(text, sizeof text); }},
      {"GetLastElapsedExtRefLockTimeMilliseconds", [&] { return GetLastElapsedExtRefLockTimeMilliseconds(&ms); }},
      {"Set28VoltSourceEnable", [] { return Set28VoltSourceEnable(true); }},
      {"ReadBatteryChargerRegisterValue", [&] { return ReadBatteryChargerRegisterValue(1, &value); }},
      {"ReadBatteryRegisterValue", [&] { return ReadBatteryRegisterValue(1, &value); }},
      {"GetCaptureADCData", [&] { return GetCaptureADCData(samples, 1024, &status, true, false); }},
      {"RF_RegisterSettingsChangedCallback", [] { return RF_RegisterSettingsChangedCallback(SettingsChangedA); }},
      {"FrameStatsEnable", [] { return FrameStatsEnable(1); }},
      {"FrameStatsReset", [] { return FrameStatsReset(); }},
      {"FrameStatsGetData", [&] { return FrameStatsGetData(&counts, &counters, &stamps, &times); }},
      {"FrameStatsGetString", [&] { return FrameStatsGetString(&report); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), errorNotConnected) << c.name;
  for (const auto& [name, call] : SelfTestStatusCalls()) EXPECT_EQ(call(), errorNotConnected) << name;
  EXPECT_EQ(report, nullptr);
  EXPECT_FALSE(Get28VoltSourceEnable());
  EXPECT_FALSE(EST_GetPOSTSuccess());
  EXPECT_STREQ(EST_GetTestName(0), "NA");
  // The FrameStatsEnable(1) in the table was refused, so it must not have changed the level of the
  // process either.
  EXPECT_EQ(FrameStats::Level(), 0) << "the level is left alone";
}

TEST(EngineeringNullPointers, AMissingResultPointerIs302) {
  ManagerTestBench bench;
  // Connected first, so that the missing pointer, or the size of 0, is the one reason left to
  // refuse a call.
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EngineeringOutputs o;
  auto& [on, value, text, fields, report, ms, samples, status, counts, counters, stamps, times] = o;
  struct Case {
    const char* name;
    std::function<ReturnStatus()> call;
  } cases[] = {
      {"Get_CAL_Warmup", [] { return Get_CAL_Warmup(nullptr); }},
      {"GetCalibConstantFilesVersion names", [&] { return GetCalibConstantFilesVersion(nullptr, fields, &value); }},
      {"GetCalibConstantFilesVersion versions", [&] { return GetCalibConstantFilesVersion(fields, nullptr, &value); }},
      {"GetCalibConstantFilesVersion count", [&] { return GetCalibConstantFilesVersion(fields, fields, nullptr); }},
      {"GetCalibConstantFilesErrorString", [] { return GetCalibConstantFilesErrorString(nullptr, 100); }},
      {"GetCalibConstantFilesErrorString size 0", [&] { return GetCalibConstantFilesErrorString(text, 0); }},
      {"GetLastElapsedExtRefLockTimeMilliseconds", [] { return GetLastElapsedExtRefLockTimeMilliseconds(nullptr); }},
      {"ReadBatteryChargerRegisterValue", [] { return ReadBatteryChargerRegisterValue(1, nullptr); }},
      {"ReadBatteryRegisterValue", [] { return ReadBatteryRegisterValue(1, nullptr); }},
      {"GetCaptureADCData", [&] { return GetCaptureADCData(nullptr, 1024, &status, true, false); }},
      {"FrameStatsGetData counts", [&] { return FrameStatsGetData(nullptr, &counters, &stamps, &times); }},
      {"FrameStatsGetData counters", [&] { return FrameStatsGetData(&counts, nullptr, &stamps, &times); }},
      {"FrameStatsGetData time stamps", [&] { return FrameStatsGetData(&counts, &counters, nullptr, &times); }},
      {"FrameStatsGetData times", [&] { return FrameStatsGetData(&counts, &counters, &stamps, nullptr); }},
      {"FrameStatsGetString", [] { return FrameStatsGetString(nullptr); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), errorParameter) << c.name;
}

}  // namespace
}  // namespace VYX_API::test
