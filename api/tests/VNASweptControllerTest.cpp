// The VNA swept controller over the real swept consumer, the recording
// device manager and the hardware stand-in with its tracking-generator
// answers.  The slots are called one by one where what the manager is
// handed is the point (the captures of a point and their timing, the IF
// bandwidth's sample count, the settle time across band changes, tuning and
// run); a whole sweep over a tone instrument carries a reflection factor
// from the frames of both channels to the results that GetResult gives.
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/swept/VNAControllerAcquisitionConfig.h"
#include "api/swept/VNAMeasurementConfig.h"
#include "api/swept/VNAResult.h"
#include "api/swept/VNASweptController.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/VNASweptTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"

namespace VYX_API::test {
namespace {

constexpr auto kVNACtlWait = std::chrono::seconds(30);

VNAControllerAcquisitionConfig VNACtlPoints(std::size_t n, std::int32_t samples, std::uint16_t settle = 0,
                                            std::int32_t window = 0) {
  VNAControllerAcquisitionConfig c;
  for (std::size_t k = 0; k < n; ++k) c.frequencies.push_back(1e9 + 1e6 * static_cast<double>(k));
  c.defaultSampleCount = samples;
  c.settleTimeUs = settle;
  c.windowSelector = window;
  return c;
}

// The controller with what the template keeps in view.
class VNASweptProbe : public VNASweptController {
 public:
  using VNASweptController::VNASweptController;
  VNAControllerAcquisitionConfig Config() { return _acquisitionConfig; }
  std::uint32_t GroupSize() const { return _groupSize; }
  const VNASweptProcessor& Processor() const { return _acquisitionProcessor; }
};

class VNASweptControllerTest : public ::testing::Test {
 protected:
  VNASweptControllerTest() {
    StartLog(LOG_ERROR | LOG_VNA);
    manager.sweptConsumer = &consumer;
    manager.hw = &hw;
    manager.rfControl = &rf;
    hw.freqSettings.DigitalIFFreq = 28e6;
    hw.tgSettings.RequestedFreq = 1e9;
    hw.tgSettings.ActualFreq = 1e9 + 12.5;
    hw.tgSettings.IntegerBoundaryOffset = 1500.0;
    hw.tgFreq = 1e9 + 12.5;
  }

  // One point through the slot; the last AcquireVNAData call it made.
  FakeDataManager::VNADataCall AcquireOne(VNAControllerAcquisitionConfig& config, double frequency = 1e9) {
    EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(0, frequency, true, true, config, 0), noError);
    const auto calls = manager.VNADataCalls();
    if (calls.empty()) {
      ADD_FAILURE() << "no captures queued";
      return {};
    }
    return calls.back();
  }

  FakeDataManager manager;
  ConsumerSharedState shared;
  SweptConsumer consumer{&shared};
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  VNASweptProbe controller{manager};  // stopped and joined first
};

TEST_F(VNASweptControllerTest, APointQueuesTwoCapturesWithTheirTiming) {
  struct Case {
    std::int32_t samples;
    std::int32_t frames;
    std::int32_t timeUs;
  };
  const Case cases[] = {
      {112000, 14, 1095},
      {5936, 1, 146},
      {1120000, 138, 10149},
      // Longer than the instrument's 16-bit pause: the longest it can wait.
      {8000000, 979, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    auto config = VNACtlPoints(1, c.samples);
    const auto call = AcquireOne(config, 1.25e9);
    EXPECT_EQ(call.frames, c.frames);
    EXPECT_EQ(call.pauseUs, c.timeUs);
    ASSERT_EQ(call.acquisitions.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      const SweptAcquisitionConfig& a = call.acquisitions[k];
      EXPECT_EQ(a.channelKey, k);
      EXPECT_EQ(a.initialOffset, 2240u);
      EXPECT_EQ(a.sampleCount, static_cast<std::uint32_t>(c.samples));
      EXPECT_EQ(a.preTriggerSamples, 0u);
      EXPECT_DOUBLE_EQ(a.gainScaling, 1.0 / 32767.0);
      EXPECT_FALSE(a.triggerFlag);
      EXPECT_EQ(a.acquisitionId, call.acquisitions[0].acquisitionId);
      const auto* m = dynamic_cast<const VNAMeasurementConfig*>(a.measurementConfig.get());
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->frequency, 1.25e9);
      EXPECT_EQ(m->sampleRate, 112e6);
      EXPECT_DOUBLE_EQ(m->toneFrequency, 28e6 + 12.5);
      EXPECT_EQ(m->tgFrequency, 1e9 + 12.5);
    }
  }
  EXPECT_EQ(VNASweptController::Timing(112000).totalSamples, 114240);
  EXPECT_EQ(VNASweptController::Timing(5936).totalSamples, 8176);
}

TEST_F(VNASweptControllerTest, TheIFBandwidthSetsTheSampleCount) {
  struct Case {
    double ifbw;
    std::int32_t samples;
  };
  const Case cases[] = {{1000.0, 112000}, {200.0, 560000}, {100.0, 1120000}, {3000.0, 37333}};
  hw.vnaIFBandwidthKnown = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ifbw);
    StartLog(LOG_ERROR | LOG_VNA);
    hw.vnaIFBandwidthHz = c.ifbw;
    auto config = VNACtlPoints(1, 8000);
    const auto call = AcquireOne(config);
    ASSERT_EQ(call.acquisitions.size(), 2u);
    EXPECT_EQ(call.acquisitions[1].sampleCount, static_cast<std::uint32_t>(c.samples));
    EXPECT_EQ(call.frames, VNASweptController::Timing(c.samples).frames);
    char line[160];
    std::snprintf(line, sizeof line, "IBS: ReqFreq = 1000.000000 MHz, offsetIBS = 1500.00 Hz, Nsamples = %d (Default: 8000)",
                  static_cast<int>(c.samples));
    EXPECT_TRUE(LogHas(line)) << LogText();
  }
  EXPECT_EQ(hw.vnaIFBandwidthOffsets.back(), 1500.0);

  // No bandwidth for the offset: the sweep's own count, no line.
  StartLog(LOG_ERROR | LOG_VNA);
  hw.vnaIFBandwidthKnown = false;
  auto config = VNACtlPoints(1, 8000);
  EXPECT_EQ(AcquireOne(config).acquisitions[0].sampleCount, 8000u);
  EXPECT_FALSE(LogHas("IBS:"));
}

TEST_F(VNASweptControllerTest, SettleTimeGrowsWhenTheTrackingGeneratorChangesBand) {
  struct Step {
    bool lowBand;
    std::int32_t highRange;
    std::uint16_t settle;  // expected, with the sweep's 500 us
  };
  // The snapshot at activation: high band, range 0.
  const Step steps[] = {
      {false, 0, 500},     // as activated
      {true, 0, 10500},    // into the low band
      {true, 0, 500},      // staying there
      {true, 1, 500},      // the range moves within the low band
      {false, 1, 10500},   // back to the high band
      {false, 0, 10500},   // another high range
      {false, 0, 500},
  };
  auto config = VNACtlPoints(1, 5936, 500);
  std::uint32_t start = 0;
  ASSERT_EQ(controller.ActivateConsumer(config, start), noError);
  for (const Step& s : steps) {
    hw.tgSettings.DerivedFromLO1 = s.lowBand;
    hw.tgSettings.Above6800MHz = s.highRange;
    EXPECT_EQ(AcquireOne(config).firstPauseUs, s.settle) << s.lowBand << " " << s.highRange;
  }

  // A snapshot in the low band: the first point there adds nothing.
  hw.tgSettings.DerivedFromLO1 = true;
  ASSERT_EQ(controller.ActivateConsumer(config, start), noError);
  EXPECT_EQ(AcquireOne(config).firstPauseUs, 500);

  // A long settle time and a band change: as long as the instrument waits.
  hw.tgSettings.DerivedFromLO1 = false;
  config.settleTimeUs = 60000;
  EXPECT_EQ(AcquireOne(config).firstPauseUs, 65535);
}

TEST_F(VNASweptControllerTest, TuningRunAndCaptureStatusesComeFromTheManager) {
  auto config = VNACtlPoints(2, 5936);
  manager.centerFreqStatus = 3009;
  EXPECT_EQ(controller.PrepareFrequency(1.5e9, config, true), 3009);
  const auto tunes = manager.CenterFreqCalls();
  ASSERT_EQ(tunes.size(), 1u);
  EXPECT_EQ(tunes[0].frequency, 1.5e9);
  EXPECT_FALSE(tunes[0].donotSwapIQ);
  EXPECT_EQ(tunes[0].digitalIF, -1.0);

  manager.runStatus = 3004;
  EXPECT_EQ(controller.PrepareAcquisitions(config), noError);
  EXPECT_EQ(manager.RunCalls(), std::vector<bool>{false});
  EXPECT_EQ(controller.ResetAcquisitionCache(), noError);

  manager.vnaDataStatus = 302;
  EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(0, 1e9, true, true, config, 0), 302);
  hw.tgFreqStatus = 9901;
  EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(0, 1e9, true, true, config, 0), 9901);
  hw.tgFreqStatus = noError;
  config.defaultSampleCount = 0;
  EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(0, 1e9, true, true, config, 0), 302);
  EXPECT_EQ(manager.VNADataCalls().size(), 1u) << "only the capture the manager refused was queued";
}

TEST_F(VNASweptControllerTest, ASweepGivesTheReflectionFactorOfEveryPoint) {
  VNAToneInstrument::Tone tone;
  tone.frequencyHz = 28e6;  // the tuning's digital IF, no synthesis error
  tone.reflectionRe = -0.3;
  tone.reflectionIm = 0.45;
  VNAToneInstrument instrument(shared, consumer, tone);
  manager.onAcquireVNAData = [&](VNAAcquisitionList& list, std::int32_t frames) { instrument.Acquire(list, frames); };
  hw.tgSettings.ActualFreq = hw.tgSettings.RequestedFreq;
  hw.tgFreq = 1.75e9;

  auto config = VNACtlPoints(3, 11936, 0, 2);
  ASSERT_EQ(controller.StartAcquisitions(config), noError);
  std::vector<std::unique_ptr<VNAResult>> results;
  for (int k = 0; k < 4; ++k) {
    auto pending = std::async(std::launch::async, [this] {
      std::unique_ptr<VNAResult> slot;
      const ReturnStatus status = controller.GetResult(slot);
      EXPECT_EQ(status, noError);
      return slot;
    });
    if (pending.wait_for(kVNACtlWait) != std::future_status::ready) {
      ADD_FAILURE() << "no result came";
      controller.StopAcquisitions();
    }
    auto result = pending.get();
    if (!result) break;
    results.push_back(std::move(result));
  }
  EXPECT_EQ(controller.Processor().Window().type, 2);
  controller.StopAcquisitions();
  EXPECT_EQ(controller.GroupSize(), 1u) << "the worker's group size, read once it has stopped";
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t k = 0; k < results.size(); ++k) {
    SCOPED_TRACE(k);
    const VNAResult& r = *results[k];
    EXPECT_EQ(r.status, noError);
    EXPECT_EQ(r.statusFlags, 0);
    EXPECT_EQ(r.requestedFrequency, config.frequencies[k % 3]);
    EXPECT_EQ(r.tgFrequency, 1.75e9);
    const std::complex<double> got{r.reflection.re, r.reflection.im};
    EXPECT_LT(std::abs(got - std::complex<double>(tone.reflectionRe, tone.reflectionIm)), 1e-3) << got;
  }
  // Every point tuned first, one run for the sweep.
  const auto tunes = manager.CenterFreqCalls();
  ASSERT_GE(tunes.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(tunes[k].frequency, config.frequencies[k % 3]);
  EXPECT_EQ(manager.RunCalls(), std::vector<bool>{false});

  // The stop leaves nothing of the sweep.
  const VNAControllerAcquisitionConfig left = controller.Config();
  EXPECT_TRUE(left.frequencies.empty());
  EXPECT_EQ(left.defaultSampleCount, 0);
  EXPECT_EQ(left.settleTimeUs, 0);
  EXPECT_EQ(left.windowSelector, 0);
  EXPECT_EQ(controller.Processor().Window().type, 0);
  std::unique_ptr<VNAResult> slot;
  EXPECT_EQ(controller.GetResult(slot), 3014);
  EXPECT_EQ(slot, nullptr);
}

TEST(VNAControllerAcquisitionConfigTest, TheManagersRequestCompletesIntoAConfiguration) {
  VNARequest request;
  request.frequencies = {1e9, 2e9};
  struct Case {
    std::int32_t settle;
    std::uint16_t held;
  };
  for (const Case c : {Case{250, 250}, Case{70000, 65535}, Case{-5, 0}}) {
    SCOPED_TRACE(c.settle);
    const auto config = VNAControllerAcquisitionConfig::FromRequest(request, 112000, c.settle, 3);
    EXPECT_EQ(config.frequencies, request.frequencies);
    EXPECT_EQ(config.defaultSampleCount, 112000);
    EXPECT_EQ(config.settleTimeUs, c.held);
    EXPECT_EQ(config.windowSelector, 3);
    EXPECT_EQ(config.QueueTraceLength(), 112000u);
  }
}

}  // namespace
}  // namespace VYX_API::test
