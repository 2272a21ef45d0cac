// The GNSS handler's reference-oscillator discipline on a scripted manager:
// the test plays the instrument, whose 1PPS stamps count a sample clock with
// the error  error0 + slope x (DAC code - 2048)  (the DAC code as the handler
// last wrote it, or as the test sets it "from outside"), one edge and one GGA
// sentence a second, 16 stepped cycles a second.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/hardware/GNSSHandler.h"
#include "api/manager/RefTime.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/support/FakeGNSSHandlerHost.h"

namespace VYX_API {
namespace {

using VYX_API::test::FakeGNSSHandlerHost;
using VYX_API::test::Gga;
using VYX_API::test::kTicksPerSecond;

class GNSSDisciplineTest : public ::testing::Test {
 protected:
  void SetUp() override { GNSSHandler::SetControlFileAllowed(false); }

  GNSSHandler& Make(std::uint8_t hardwareVersion = 3, std::uint32_t dac = 2048) {
    host.hardwareVersion = hardwareVersion;
    host.SetDACCode(dac);
    midScale = dac;
    GNSSHandlerClock clock;
    clock.hostSeconds = [this] { return hostNow.load(); };
    clock.utcSeconds = [] { return VYX_API::test::UtcSeconds(2024, 6, 15, 12, 0, 30); };
    clock.sleepMs = [this](std::uint32_t ms) { sleptMs += ms; };
    handler = std::make_unique<GNSSHandler>(host, clock);
    handler->Start(false);
    return *handler;
  }
  // The instrument's fractional frequency error now.
  double Error() {
    const double steps = (static_cast<double>(host.DACCode()) - static_cast<double>(midScale)) / dacPerStep;
    return error0 + slope * steps;
  }
  // One cycle without news.
  void Cycle() {
    hostNow += 0.0625;
    handler->RunCycle();
  }
  // A request, taken by the next cycle.
  void Request(std::int32_t type) {
    ASSERT_TRUE(handler->SetFreqRefCorrectionMode(type));
    Cycle();
  }
  // One second: the edge that ends it (and the GGA that dates it) in its
  // first cycle, then 15 cycles more.
  void Second() {
    ticks += static_cast<double>(kTicksPerSecond) * (1.0 + Error());
    ++second;
    const std::size_t settings = host.RefTimeSettings().size();
    sinceSet = settings != settingsSeen ? 0.0 : sinceSet + 1.0;
    settingsSeen = settings;
    host.SetSecondsSinceSet(sinceSet);
    host.PushTimestamp(std::llround(ticks));
    char time[16];
    std::snprintf(time, sizeof time, "12%02d%02d.00", (second / 60) % 60, second % 60);
    host.PushText(Gga(time));
    for (int i = 0; i < 16; ++i) Cycle();
  }
  // Seconds until done() holds, at most limit; the seconds it took (limit + 1 when never).
  template <class Done>
  int SecondsUntil(Done done, int limit = 60) {
    for (int s = 1; s <= limit; ++s) {
      Second();
      if (done()) return s;
    }
    return limit + 1;
  }
  GnssFreqRefState State() { return handler->GetFreqRefCorrectionState(); }
  double PublishedError() {
    double e = 0.0;
    handler->GetFreqRefCorrectionOffset(&e, nullptr);
    return e;
  }
  double PublishedDrift() {
    double d = 0.0;
    handler->GetFreqRefCorrectionOffset(nullptr, &d);
    return d;
  }
  // Reaches tracking from an error of 5e-7 that the DAC corrects (one step of 50).
  void Track(int phaseType = GNSSHandler::REQUEST_RUN) {
    error0 = 5e-7;
    slope = 1e-8;
    Request(phaseType);
    ASSERT_LE(SecondsUntil([&] { return State() == GNSS_FREQREF_TRACKING; }), 10);
    ASSERT_EQ(host.DACWrites(), std::vector<std::uint32_t>{(midScale / dacPerStep - 50) * dacPerStep});
  }

  FakeGNSSHandlerHost host;
  std::unique_ptr<GNSSHandler> handler;
  // The fake clock, safe to read on a handler's thread while the test moves it.
  std::atomic<double> hostNow{100.0};
  std::atomic<std::uint32_t> sleptMs{0};
  double error0 = 0.0;
  double slope = 0.0;  // fractional frequency per handler step of the DAC
  std::uint32_t midScale = 2048;
  std::uint32_t dacPerStep = 1;
  double ticks = 1000.0 * kTicksPerSecond;
  int second = 0;
  double sinceSet = 0.0;
  std::size_t settingsSeen = 0;
};

TEST_F(GNSSDisciplineTest, ASteadyErrorOfTwoPpmMovesTheDacBy200AtFiveSecondsAndStaysAcquiring) {
  Make();
  error0 = 2e-6;
  EXPECT_EQ(handler->NominalDacStep(), 1e-8);
  Request(GNSSHandler::REQUEST_RUN);
  EXPECT_EQ(State(), GNSS_FREQREF_ACQUIRING);
  EXPECT_EQ(handler->GetFreqRefCorrectionType(), GNSSHandler::REQUEST_RUN);
  std::int32_t status = -1, quality = -1;
  handler->GetFreqRefCorrectionStatus(&status, &quality);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(quality, 0);
  // The GGA of the first edge locks (the edge itself came before it); edges
  // 2 to 7 give the first measurement of 5 s.
  for (int s = 1; s <= 7; ++s) {
    EXPECT_TRUE(host.DACWrites().empty()) << s;
    Second();
  }
  EXPECT_EQ(host.DACWrites(), std::vector<std::uint32_t>{2048 - 200});
  EXPECT_EQ(State(), GNSS_FREQREF_ACQUIRING);
  EXPECT_DOUBLE_EQ(PublishedError(), 2e-6);
  EXPECT_EQ(handler->PpsCount(), 0) << "an adjustment restarts the history";
  for (int s = 0; s < 5; ++s) Second();
  EXPECT_EQ(host.DACWrites().size(), 1u) << "5 edges are 4 s";
  Second();
  EXPECT_EQ(host.DACWrites().size(), 2u) << "and 6 edges 5 s";
}

TEST_F(GNSSDisciplineTest, AnErrorOfHalfAPpmMovesTheDacBy50AndTracksInTheSameCycle) {
  Make();
  error0 = 5e-7;
  Request(GNSSHandler::REQUEST_RUN);
  for (int s = 1; s <= 7; ++s) Second();
  EXPECT_EQ(host.DACWrites(), std::vector<std::uint32_t>{2048 - 50});
  EXPECT_EQ(State(), GNSS_FREQREF_TRACKING);
  std::int32_t status = -1, quality = -1;
  handler->GetFreqRefCorrectionStatus(&status, &quality);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(quality, 1);
}

TEST_F(GNSSDisciplineTest, HardwareVersionNineWorksInSixtyFourCodes) {
  dacPerStep = 64;
  Make(9, 131072);
  EXPECT_EQ(handler->DacShift(), 6u);
  error0 = 2e-6;
  Request(GNSSHandler::REQUEST_RUN);
  for (int s = 1; s <= 7; ++s) Second();
  EXPECT_EQ(host.DACWrites(), std::vector<std::uint32_t>{(131072 / 64 - 200) * 64});
  // Another family's version 9 is no wide DAC.
  host.family = 0;
  GNSSHandler orlin(host, GNSSHandlerClock::System());
  EXPECT_EQ(orlin.DacShift(), 0u);
  EXPECT_EQ(orlin.NominalDacStep(), 1e-7);
}

TEST_F(GNSSDisciplineTest, ADacChangedFromOutsideIsAdoptedAndTheHistoryRestarts) {
  Make();
  error0 = 2e-6;
  Request(GNSSHandler::REQUEST_RUN);
  for (int s = 1; s <= 4; ++s) Second();
  ASSERT_EQ(handler->PpsCount(), 3);
  host.SetDACCode(2100);
  Cycle();
  EXPECT_EQ(handler->PpsCount(), 0);
  ASSERT_LE(SecondsUntil([&] { return !host.DACWrites().empty(); }), 6);
  EXPECT_EQ(host.DACWrites(), std::vector<std::uint32_t>{2100 - 200});
}

TEST_F(GNSSDisciplineTest, HoldFreezesTheDacWhileTheHistoryGrowsAndRunTracksAgainAtTheNextEdge) {
  Make();
  Track();
  Request(GNSSHandler::REQUEST_HOLD);
  EXPECT_EQ(State(), GNSS_FREQREF_HOLDING_INT);
  std::int32_t status = -1, quality = -1;
  handler->GetFreqRefCorrectionStatus(&status, &quality);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(quality, 0);
  error0 = 7e-7;  // drifting away: held all the same
  for (int s = 0; s < 12; ++s) Second();
  EXPECT_EQ(host.DACWrites().size(), 1u);
  EXPECT_GE(handler->PpsCount(), 11);
  EXPECT_EQ(State(), GNSS_FREQREF_HOLDING_INT);

  error0 = 5e-7;  // back where the DAC step corrects it
  // The history spans 10 s of 2e-7 by now: run waits for the next edge.
  for (int s = 0; s < 12; ++s) Second();
  Request(GNSSHandler::REQUEST_RUN);
  EXPECT_EQ(State(), GNSS_FREQREF_HOLDING_INT);
  Second();
  EXPECT_EQ(State(), GNSS_FREQREF_TRACKING);
  EXPECT_EQ(handler->GetFreqRefQuality(), 2) << "v between 2.5e-8 and 5e-7";
}

TEST_F(GNSSDisciplineTest, LosingTheLockHoldsAndTheLockBackAcquiresWhenTheErrorIsLarge) {
  Make();
  Track();
  host.PushText(VYX_API::test::Nmea("GPGGA,120000.00,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"));
  Cycle();
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(State(), GNSS_FREQREF_HOLDING_INT);
  error0 = 2e-6;  // the oscillator moved meanwhile: 1.5 ppm off the DAC's setting
  ASSERT_LE(SecondsUntil([&] { return State() != GNSS_FREQREF_HOLDING_INT; }), 10);
  EXPECT_EQ(State(), GNSS_FREQREF_ACQUIRING) << "5 s of 1.5 ppm";
  EXPECT_EQ(host.DACWrites().back(), 2048u - 50u - 150u) << "and stepped at once";
}

struct AdaptCase {
  const char* name;
  double slope;    // the DAC's true step
  bool accepted;
};

void PrintTo(const AdaptCase& c, std::ostream* os) { *os << c.name; }

class GNSSDisciplineStepAdapt : public GNSSDisciplineTest, public ::testing::WithParamInterface<AdaptCase> {};

// The error of 8 ticks in 5 s asks for one step; the next 20 s show what it did.
TEST_P(GNSSDisciplineStepAdapt, TheMeasuredStepIsTakenBetween06And14TimesTheNominal) {
  const AdaptCase& c = GetParam();
  Make();
  const std::filesystem::path trace =
      std::filesystem::temp_directory_path() / ("gnss-adapt-" + std::to_string(::getpid()) + c.name + ".txt");
  handler->SetEnableDebugOutput(GNSSHandler::DEBUG_FREQREF, trace.c_str());
  error0 = 8.0 / (5.0 * kTicksPerSecond);
  slope = c.slope;
  Request(GNSSHandler::REQUEST_RUN);
  for (int s = 1; s <= 7; ++s) Second();
  ASSERT_EQ(host.DACWrites(), std::vector<std::uint32_t>{2047});
  ASSERT_EQ(State(), GNSS_FREQREF_TRACKING);
  for (int s = 0; s < 22; ++s) Second();
  EXPECT_EQ(host.DACWrites().size(), 1u) << "no step in between";
  const double measured = error0 - (error0 - c.slope);
  if (c.accepted) {
    EXPECT_NEAR(handler->AdaptedDacStep(), measured, 5e-10);
  } else {
    EXPECT_EQ(handler->AdaptedDacStep(), 1e-8);
  }
  handler->Stop();
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("GFREQREF: DACStepAdapt: "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("GFREQREF: OFF => ACQUIRING, (DAC:2048)\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("GFREQREF: ACQUIRING => TRACKING ("), std::string::npos) << text.str();
  std::filesystem::remove(trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, GNSSDisciplineStepAdapt,
                         ::testing::Values(AdaptCase{"Larger", 1.2e-8, true}, AdaptCase{"Smaller", 0.9e-8, true},
                                           AdaptCase{"FarTooLarge", 1.75e-8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GNSSDisciplineTest, QualityRisesWithTimeAndFallsWithTheError) {
  Make();
  Track();
  std::vector<int> qualities{handler->GetFreqRefQuality()};
  auto note = [&] {
    if (handler->GetFreqRefQuality() != qualities.back()) qualities.push_back(handler->GetFreqRefQuality());
  };
  for (int s = 0; s < 25; ++s) {
    Second();
    note();
  }
  EXPECT_EQ(qualities, (std::vector<int>{1, 2, 3}));
  EXPECT_LT(std::fabs(PublishedError()), 2.5e-8);
  // 3e-7 off (a DAC moved from outside): down to 1 at the second measurement.
  host.SetDACCode(host.DACCode() + 30);
  for (int s = 0; s < 4; ++s) {
    Second();
    note();
  }
  EXPECT_EQ(qualities, (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(GNSSDisciplineTest, QualityStepsDownOneLevelForASmallError) {
  Make();
  Track();
  ASSERT_LE(SecondsUntil([&] { return handler->GetFreqRefQuality() == 3; }), 30);
  // 5e-8: more than quality 3 allows. The DAC moved from outside empties
  // the history in the cycle of the next edge, so the edge after it is the
  // first of the new history.
  host.SetDACCode(host.DACCode() + 5);
  for (int s = 0; s < 10; ++s) {
    Second();
    EXPECT_EQ(handler->GetFreqRefQuality(), 3) << s;
  }
  Second();
  EXPECT_EQ(handler->GetFreqRefQuality(), 2) << "at 9 s";

  // From 2, a large error gives 1, at 2 s.
  host.SetDACCode(host.DACCode() + 30);
  for (int s = 0; s < 3; ++s) {
    Second();
    EXPECT_EQ(handler->GetFreqRefQuality(), 2) << s;
  }
  Second();
  EXPECT_EQ(handler->GetFreqRefQuality(), 1);
}

TEST_F(GNSSDisciplineTest, PhaseTrackingStartsAtAGnssTimeSettingAdjustsAndStopsWhenTooFarOff) {
  Make();
  Track(GNSSHandler::REQUEST_RUN_PHASE);
  // The reference time set long ago is set again at the next edge, which
  // becomes the phase start.
  ASSERT_LE(SecondsUntil([&] { return handler->IsPhaseTrackingStarted(); }), 5);
  std::int32_t status = -1, quality = -1;
  handler->GetFreqRefCorrectionStatus(&status, &quality);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(handler->GetFreqRefCorrectionType(), GNSSHandler::REQUEST_RUN_PHASE);
  const std::size_t settings = host.RefTimeSettings().size();
  for (int s = 0; s < 12; ++s) Second();
  EXPECT_EQ(PublishedDrift(), 0.0) << "in phase";
  EXPECT_EQ(host.RefTimeSettings().size(), settings) << "no time setting while phase tracking";

  // 4e-8 fast: the phase runs ahead; past 1e-7 s with 10 s of history one step down.
  const std::uint32_t dac = host.DACCode() + 4;
  host.SetDACCode(dac);
  ASSERT_LE(SecondsUntil([&] { return host.DACWrites().size() > 1; }), 15);
  EXPECT_EQ(host.DACWrites().back(), dac - 1) << "one step, not the frequency loop's two";
  EXPECT_GT(PublishedDrift(), 1e-7);
  EXPECT_TRUE(handler->IsPhaseTrackingStarted());

  // 1.5e-5 fast: past 1e-4 s phase tracking stops, and the frequency loop acquires.
  host.SetDACCode(host.DACCode() + 1500);
  ASSERT_LE(SecondsUntil([&] { return !handler->IsPhaseTrackingStarted(); }), 12);
  EXPECT_EQ(PublishedDrift(), GNSSHandler::kNoEstimate);
  ASSERT_LE(SecondsUntil([&] { return State() == GNSS_FREQREF_ACQUIRING; }), 6);
}

TEST_F(GNSSDisciplineTest, ADisabledReceiverForcesTheLoopOffAndEnablingItAcquiresAgain) {
  Make();
  Track();
  host.SetGnssEnabled(false);
  Cycle();
  EXPECT_EQ(State(), GNSS_FREQREF_OFF);
  EXPECT_EQ(PublishedError(), GNSSHandler::kNoEstimate);
  EXPECT_EQ(PublishedDrift(), GNSSHandler::kNoEstimate);
  EXPECT_EQ(handler->GetFreqRefCorrectionType(), GNSSHandler::REQUEST_RUN) << "the request stays";
  host.SetGnssEnabled(true);
  Cycle();
  EXPECT_EQ(State(), GNSS_FREQREF_ACQUIRING);
}

TEST_F(GNSSDisciplineTest, OffStopsTheLoopAndAnOffRequestWhileOffChangesNothing) {
  Make();
  Track();
  Request(GNSSHandler::REQUEST_OFF);
  EXPECT_EQ(State(), GNSS_FREQREF_OFF);
  EXPECT_EQ(PublishedError(), GNSSHandler::kNoEstimate);
  for (int s = 0; s < 8; ++s) Second();
  EXPECT_EQ(host.DACWrites().size(), 1u);
  Request(7);  // not a request type: off as well
  EXPECT_EQ(handler->GetFreqRefCorrectionType(), 7);
  EXPECT_EQ(State(), GNSS_FREQREF_OFF);
}

TEST_F(GNSSDisciplineTest, ARequestWaitsForTheThreadToTakeThePreviousOne) {
  host.family = 1;
  GNSSHandler stopped(host, GNSSHandlerClock::System());
  EXPECT_FALSE(stopped.SetFreqRefCorrectionMode(GNSSHandler::REQUEST_RUN)) << "not running";
  EXPECT_EQ(stopped.GetFreqRefCorrectionType(), GNSSHandler::REQUEST_OFF);

  Make();
  ASSERT_TRUE(handler->SetFreqRefCorrectionMode(GNSSHandler::REQUEST_RUN));
  EXPECT_EQ(sleptMs.load(), 0u);
  // No cycle takes it: the next request gives up after its time-out.
  EXPECT_FALSE(handler->SetFreqRefCorrectionMode(GNSSHandler::REQUEST_HOLD));
  EXPECT_EQ(sleptMs.load(), GNSSHandler::kRequestWaitMs);
  EXPECT_EQ(handler->GetFreqRefCorrectionType(), GNSSHandler::REQUEST_RUN);
  Cycle();
  EXPECT_EQ(State(), GNSS_FREQREF_ACQUIRING);
  EXPECT_TRUE(handler->SetFreqRefCorrectionMode(GNSSHandler::REQUEST_HOLD));
  Cycle();
  EXPECT_EQ(State(), GNSS_FREQREF_HOLDING_INT);
}

// Requests from client threads while the handler's own thread runs (run
// under the thread sanitizer too).
TEST_F(GNSSDisciplineTest, RequestsFromClientsReachTheRunningThread) {
  host.family = 1;
  GNSSHandler threaded(host, GNSSHandlerClock::System());
  threaded.Start();
  std::vector<std::thread> clients;
  for (int t = 0; t < 2; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(threaded.SetFreqRefCorrectionMode(t == 0 ? GNSSHandler::REQUEST_RUN : GNSSHandler::REQUEST_HOLD));
        double e = 0.0, d = 0.0;
        threaded.GetFreqRefCorrectionOffset(&e, &d);
        std::int32_t status = 0, quality = 0;
        threaded.GetFreqRefCorrectionStatus(&status, &quality);
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_TRUE(threaded.SetFreqRefCorrectionMode(GNSSHandler::REQUEST_RUN));
  EXPECT_TRUE(threaded.SetFreqRefCorrectionMode(GNSSHandler::REQUEST_RUN)) << "the first was taken";
  threaded.Stop();
  EXPECT_EQ(threaded.GetFreqRefCorrectionState(), GNSS_FREQREF_OFF);
}

}  // namespace
}  // namespace VYX_API
