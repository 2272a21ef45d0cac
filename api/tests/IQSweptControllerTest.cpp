// The IQ swept controller over the real swept consumer, the recording device
// manager (its hardware preparation scripted per point), the recording RF
// control that stands for the instrument and streams the synthetic frames,
// and the hardware stand-in.  The slots are called one by one where the
// order of the register stream is the point (pacing, transactions, the
// cache and its index checks, a failing preparation, reuse of a cached
// configuration, a trigger wait that fails); whole sweeps show the trigger
// modes, the initial offset of long batched acquisitions and a change of
// the external gain, and carry a tone from the frames to the IQ result.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/swept/IQControllerAcquisitionConfig.h"
#include "api/swept/IQResult.h"
#include "api/tests/Eventually.h"
#include "api/tests/IQSweptTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/StrongestBin.h"

namespace VYX_API::test {
namespace {

constexpr auto kIQSwCtlWait = std::chrono::seconds(30);
constexpr double kIQSwCtlBandwidthHz = 40e6;
constexpr std::int32_t kIQSwCtlFrame = 8178;

double IQSwCtlPointHz(std::size_t index) { return 1e9 + 1e6 * static_cast<double>(index); }

// n points from 1 GHz in 1 MHz steps.
IQControllerAcquisitionConfig IQSwCtlPoints(std::size_t n, std::uint32_t triggerMode = 0,
                                            std::uint32_t recordLength = 0,
                                            double bandwidthHz = kIQSwCtlBandwidthHz) {
  IQControllerAcquisitionConfig c;
  for (std::size_t k = 0; k < n; ++k) {
    c.centerFrequencies.push_back(IQSwCtlPointHz(k));
    c.iqBandwidths.push_back(bandwidthHz);
  }
  c.recordLength = recordLength;
  c.triggerMode = triggerMode;
  return c;
}

class IQSweptControllerTest : public ::testing::Test {
 protected:
  IQSweptControllerTest() {
    StartLog(LOG_ERROR | LOG_SWEPT_IQ);
    manager.sweptConsumer = &consumer;
    manager.hw = &hw;
    manager.rfControl = &instrument;
    manager.sequencer = &sequencer;
  }

  // Every point of list answered by its own configuration, needing
  // requiredLength ADC samples (preTrigger before the trigger).
  void Script(const IQControllerAcquisitionConfig& list, std::int32_t requiredLength, std::int32_t preTrigger = 0) {
    for (std::size_t k = 0; k < list.PointCount(); ++k) {
      FakeDataManager::SweptIQPreparation p;
      p.config = SweptIQPointConfig(list.FrequencyAt(k), list.BandwidthAt(k), list.recordLength);
      p.requiredLength = requiredLength;
      p.preTriggerLength = preTrigger;
      manager.sweptIQPreparations[list.FrequencyAt(k)] = p;
    }
  }

  // The slots by hand, the controller's threads idle: the consumer active
  // and the cache sized for list.
  void Activate(IQControllerAcquisitionConfig& list) {
    std::uint32_t start = 0;
    ASSERT_EQ(controller.ActivateConsumer(list, start), noError);
    ASSERT_EQ(controller.PrepareAcquisitions(list), noError);
  }
  // One acquisition through the slot, bounded: a wait that never ends is
  // ended by stopping the consumer, and reported.
  ReturnStatus AcquireAt(std::uint32_t index, bool last, IQControllerAcquisitionConfig& list,
                         std::uint16_t statusBits = 0) {
    auto pending = std::async(std::launch::async, [&, index, last, statusBits] {
      return controller.AcquireDataAtFrequencyImplementation(index, list.FrequencyAt(index), true, last, list,
                                                             statusBits);
    });
    if (pending.wait_for(kIQSwCtlWait) != std::future_status::ready) {
      ADD_FAILURE() << "the acquisition at " << index << " never returned";
      consumer.Stop();
    }
    return pending.get();
  }
  // The oldest completed acquisition in the consumer (null when none came).
  std::unique_ptr<SweptAcquisitionData> Completed() {
    std::unique_ptr<SweptAcquisitionData> data;
    const bool came = Eventually([&] { return consumer.GetData(data) && data != nullptr; });
    EXPECT_TRUE(came) << "no acquisition completed";
    return data;
  }
  // The first n results of a sweep over list in groups of groupSize, the
  // sweep stopped afterwards; fewer when the results stopped coming.
  std::vector<std::unique_ptr<IQResult>> Sweep(const IQControllerAcquisitionConfig& list, std::uint32_t groupSize,
                                               int n) {
    std::vector<std::unique_ptr<IQResult>> results;
    EXPECT_EQ(controller.StartAcquisitions(list, groupSize, 0), noError);
    for (int k = 0; k < n; ++k) {
      auto result = Take();
      if (!result) break;
      results.push_back(std::move(result));
    }
    controller.StopAcquisitions();
    EXPECT_EQ(results.size(), static_cast<std::size_t>(n)) << "results that came";
    return results;
  }
  // The next result of a running sweep (null when none came).
  std::unique_ptr<IQResult> Take() {
    auto pending = std::async(std::launch::async, [this] {
      std::unique_ptr<IQResult> slot;
      controller.GetResult(slot, 0);
      return slot;
    });
    if (pending.wait_for(kIQSwCtlWait) != std::future_status::ready) {
      ADD_FAILURE() << "no result came";
      controller.StopAcquisitions();
    }
    return pending.get();
  }

  FakeDataManager manager;
  ConsumerSharedState shared;
  SweptConsumer consumer{&shared};
  SweptIQInstrument instrument{consumer};
  FakeHW hw{manager, &instrument};
  FrameDescriptorSequencer sequencer{&shared};
  IQSweptProbe controller{manager};  // stopped and joined first
};

// ---- pacing in the register stream and the result queue's capacity ----

struct IQSwCtlPacingCase {
  const char* name;
  bool sweepTuning;
  bool last;
  std::int32_t requiredLength;
  std::vector<std::string> journal;  // after the preparation's descriptor
  std::int32_t blockFrames;          // registered with the consumer
  std::uint64_t capacity;
  int timeUs;
};

void PrintTo(const IQSwCtlPacingCase& c, std::ostream* os) { *os << c.name; }

class IQSwCtlPacing : public IQSweptControllerTest, public ::testing::WithParamInterface<IQSwCtlPacingCase> {};

TEST_P(IQSwCtlPacing, AcquisitionIsPacedByAPauseInSweepTuningModeElseByItsFrameCount) {
  const IQSwCtlPacingCase& c = GetParam();
  instrument.SetOpen(false);  // only the register stream matters here
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1);
  Script(list, c.requiredLength);
  Activate(list);
  hw.sweepTuningMode = c.sweepTuning;
  ASSERT_EQ(AcquireAt(0, c.last, list), noError);

  std::vector<std::string> expected = {"open", "descriptor 1"};
  expected.insert(expected.end(), c.journal.begin(), c.journal.end());
  EXPECT_EQ(instrument.Journal(), expected);
  EXPECT_EQ(consumer.GetBlockFrames(), c.blockFrames);
  EXPECT_EQ(controller.ResultQueueCapacity(), c.capacity);
  EXPECT_TRUE(LogHas("freq 1000.000000MHz   totalIntegerAcqTimeInUs " + std::to_string(c.timeUs))) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQSwCtlPacing,
    ::testing::Values(
        IQSwCtlPacingCase{"GroupOfOneOneFrame", true, true, kIQSwCtlFrame, {"pause 46", "reset", "close"}, 1, 10, 146},
        IQSwCtlPacingCase{"GroupOfOneTwoFrames", true, true, 2 * kIQSwCtlFrame, {"pause 119", "reset", "close"}, 2, 9,
                          219},
        IQSwCtlPacingCase{"GroupOfOneEighteenFrames", true, true, 18 * kIQSwCtlFrame, {"pause 1287", "reset", "close"},
                          18, 1, 1387},
        IQSwCtlPacingCase{"SweepTuningNotLastOfGroup", true, false, 2 * kIQSwCtlFrame, {"pause 219", "close"}, 2, 9,
                          219},
        IQSwCtlPacingCase{"SweepTuningLongRecordNoOffset", true, true, 32713, {"pause 338", "reset", "close"}, 5, 5,
                          438},
        IQSwCtlPacingCase{"BatchedInsideGroup", false, false, 2 * kIQSwCtlFrame, {"frames 2"}, 2, 9, 219},
        IQSwCtlPacingCase{"BatchedLastOfGroup", false, true, 2 * kIQSwCtlFrame, {"frames 2", "close"}, 2, 9, 219},
        IQSwCtlPacingCase{"BatchedFourFrames", false, true, 32712, {"frames 4", "close"}, 4, 5, 365},
        IQSwCtlPacingCase{"BatchedLongRecordOneFrameMore", false, true, 32713, {"frames 6", "close"}, 6, 4, 511}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IQSweptControllerTest, ResultQueueCapacityFollowsTheAcquisitionTimeBudget) {
  struct Row {
    double budgetUs;
    std::uint32_t timeUs;
    std::uint64_t capacity;
  } rows[] = {
      {2000.0, 219, 9},  {2000.0, 146, 10}, {2000.0, 1387, 1}, {2000.0, 4001, 1},  // below one half: still one
      {2000.0, 800, 3},                                                        // 2.5 rounds away from zero
      {500.0, 146, 3},   {20000.0, 146, 10},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(IQSweptController::ResultQueueCapacity(r.budgetUs, r.timeUs), r.capacity)
        << r.budgetUs << " us over " << r.timeUs << " us";
  }
  // The budget the manager sets is the one the queue is sized by.
  instrument.SetOpen(false);
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1);
  Script(list, kIQSwCtlFrame);
  Activate(list);
  controller.SetAcquisitionTimeBudget(500.0);
  ASSERT_EQ(AcquireAt(0, true, list), noError);
  EXPECT_EQ(controller.ResultQueueCapacity(), 3u);
}

// ---- the cache and its index ----

TEST_F(IQSweptControllerTest, IndexOutsideTheCacheAndEveryIndexAfterItsResetAre302UntilTheNextPreparation) {
  IQControllerAcquisitionConfig list = IQSwCtlPoints(2);
  Script(list, kIQSwCtlFrame);
  Activate(list);
  for (std::uint32_t index : {2u, 7u}) {
    EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(index, 1e9, true, true, list, 0), errorParameter)
        << index;
  }
  ASSERT_EQ(controller.ResetAcquisitionCache(), noError);
  for (std::uint32_t index : {0u, 1u, 0u}) {
    EXPECT_EQ(AcquireAt(index, true, list), errorParameter) << index;
  }
  EXPECT_TRUE(instrument.Journal().empty()) << "refused before the register transaction";
  EXPECT_TRUE(manager.SweptIQPreparationCalls().empty());
  EXPECT_EQ(consumer.GetScheduledCount(), 0u);

  ASSERT_EQ(controller.PrepareAcquisitions(list), noError);
  EXPECT_EQ(AcquireAt(1, true, list), noError);
  ASSERT_EQ(manager.SweptIQPreparationCalls().size(), 1u);
  EXPECT_EQ(manager.SweptIQPreparationCalls()[0].centerFreq, IQSwCtlPointHz(1));
}

TEST_F(IQSweptControllerTest, PointsAreThoseWithBothAFrequencyAndABandwidth) {
  // A list whose bandwidths stop one point short: the cache has no slot for
  // the point without one, so its acquisition is refused, not read past the
  // list's end.
  IQControllerAcquisitionConfig list = IQSwCtlPoints(3);
  list.iqBandwidths.pop_back();
  ASSERT_EQ(list.PointCount(), 2u);
  Script(list, kIQSwCtlFrame);
  Activate(list);
  EXPECT_EQ(controller.AcquireDataAtFrequencyImplementation(2, IQSwCtlPointHz(2), true, true, list, 0), errorParameter);
  EXPECT_TRUE(manager.SweptIQPreparationCalls().empty());
  EXPECT_EQ(AcquireAt(1, true, list), noError);
}

TEST_F(IQSweptControllerTest, NegativePreTriggerCountFromThePreparationKeepsNoSamplesBeforeTheTrigger) {
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1, IQControllerAcquisitionConfig::kTriggerEveryPoint);
  Script(list, kIQSwCtlFrame, -500);
  instrument.trigger = SweptIQInstrument::Trigger{1, 700};
  instrument.framesPerDescriptor = 6;
  Activate(list);
  ASSERT_EQ(AcquireAt(0, true, list), noError);
  std::unique_ptr<SweptAcquisitionData> data = Completed();
  ASSERT_NE(data, nullptr);
  const SweptChannelRecord* record = data->FindChannel(0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->samples.GetSize(), kIQSwCtlFrame);
  // The record starts at the trigger, not 2^32 - 500 samples before it.
  EXPECT_FLOAT_EQ(record->samples[0], static_cast<float>(SweptSequenceSample(record->triggerTimestamp) / 32767.0));
}

struct IQSwCtlFailureCase {
  const char* name;
  ReturnStatus result;  // the slot's
  ReturnStatus status;  // through its status pointer
  ReturnStatus expected;
};

void PrintTo(const IQSwCtlFailureCase& c, std::ostream* os) { *os << c.name; }

class IQSwCtlPreparationFailure : public IQSweptControllerTest,
                                  public ::testing::WithParamInterface<IQSwCtlFailureCase> {};

TEST_P(IQSwCtlPreparationFailure, FailingPreparationIsReturnedAtOnceWithTheTransactionOpen) {
  const IQSwCtlFailureCase& c = GetParam();
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1);
  Script(list, 2 * kIQSwCtlFrame);
  Activate(list);
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].result = c.result;
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].status = c.status;
  EXPECT_EQ(AcquireAt(0, true, list, 0x4), c.expected);
  EXPECT_EQ(instrument.Journal(), (std::vector<std::string>{"open", "descriptor 1"}))
      << "nothing registered or paced, nothing closed";
  EXPECT_TRUE(instrument.TransactionOpen());
  EXPECT_EQ(consumer.GetScheduledCount(), 0u);
  EXPECT_EQ(controller.ResultQueueCapacity(), 10u);
  const auto calls = manager.SweptIQPreparationCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].changeMask, 0x4) << "the status bits reach the preparation";
  EXPECT_TRUE(calls[0].changedPreset);
  EXPECT_EQ(calls[0].iqBandwidth, kIQSwCtlBandwidthHz);

  // Nothing was cached: once the preparation succeeds the point is built
  // from an empty configuration.
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].result = noError;
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].status = noError;
  EXPECT_EQ(AcquireAt(0, true, list), noError);
  ASSERT_EQ(manager.SweptIQPreparationCalls().size(), 2u);
  EXPECT_EQ(manager.SweptIQPreparationCalls()[1].givenFrequency, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, IQSwCtlPreparationFailure,
                         ::testing::Values(IQSwCtlFailureCase{"SlotFails", errorFailed, noError, errorFailed},
                                           IQSwCtlFailureCase{"LockFailsThroughTheStatus", noError, 3009, 3009},
                                           IQSwCtlFailureCase{"BothTheSlotsOwnFirst", errorFailed, 3009, errorFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IQSweptControllerTest, UnchangedConfigurationTakesTheCachedEntryAndAChangedOneIsFilledAfresh) {
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1, IQControllerAcquisitionConfig::kTriggerEveryPoint);
  Script(list, 2 * kIQSwCtlFrame, 300);
  instrument.trigger = SweptIQInstrument::Trigger{1, 2000};
  instrument.framesPerDescriptor = 8;
  manager.sampleGainScaling = 2.0;
  Activate(list);
  ASSERT_EQ(AcquireAt(0, true, list), noError);

  // Other outputs, another gain and no trigger for the settings that did
  // not change: none of them is taken.
  list.triggerMode = IQControllerAcquisitionConfig::kTriggerNone;
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].requiredLength = 3 * kIQSwCtlFrame;
  manager.sweptIQPreparations[IQSwCtlPointHz(0)].preTriggerLength = 0;
  manager.sampleGainScaling = 5.0;
  ASSERT_EQ(AcquireAt(0, true, list), noError);

  // After the cache is marked invalid the point is built again.
  controller.InvalidateCache();
  ASSERT_EQ(AcquireAt(0, true, list), noError);

  const auto calls = manager.SweptIQPreparationCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].givenFrequency, 0.0) << "a new, empty configuration";
  EXPECT_EQ(calls[1].givenFrequency, IQSwCtlPointHz(0)) << "the cached configuration's clone";
  EXPECT_FALSE(calls[1].changed);
  EXPECT_EQ(calls[2].givenFrequency, 0.0);
  EXPECT_EQ(manager.GainScalingRefreshes(), (std::vector<bool>{true, true})) << "asked afresh for the changed ones";

  struct Expected {
    std::uint32_t samples;
    double gain;
    bool triggered;
    std::uint32_t preTrigger;
  } expected[] = {{2 * 8178, 2.0 / 32767.0, true, 300},
                  {2 * 8178, 2.0 / 32767.0, true, 300},
                  {3 * 8178, 5.0 / 32767.0, false, 0}};
  const MeasurementConfigBase* previous = nullptr;
  std::vector<std::unique_ptr<SweptAcquisitionData>> kept;
  for (int k = 0; k < 3; ++k) {
    std::unique_ptr<SweptAcquisitionData> data = Completed();
    ASSERT_NE(data, nullptr) << k;
    const SweptChannelRecord* record = data->FindChannel(0);
    ASSERT_NE(record, nullptr);
    const Expected& e = expected[k];
    ASSERT_EQ(record->samples.GetSize(), static_cast<int>(e.samples)) << k;
    EXPECT_EQ(record->triggerIndex != 0, e.triggered) << k;
    const std::uint64_t firstStamp = static_cast<std::uint64_t>(record->firstFrameId) * 8178;
    // The record's first sample: the pre-trigger samples before the trigger,
    // or the first sample of the acquisition.
    const std::uint64_t first = e.triggered ? record->triggerTimestamp - e.preTrigger : firstStamp;
    if (e.triggered) {
      EXPECT_EQ(record->triggerTimestamp % 8178, 2000u) << k;
    }
    for (int i : {0, 1, static_cast<int>(e.samples) - 1}) {
      EXPECT_FLOAT_EQ(record->samples[i], static_cast<float>(SweptSequenceSample(first + i) * e.gain)) << k << " " << i;
    }
    const auto* config = dynamic_cast<const IQMeasurementConfig*>(data->measurementConfig.get());
    ASSERT_NE(config, nullptr) << k;
    EXPECT_EQ(config->frequency, IQSwCtlPointHz(0));
    EXPECT_NE(config->channelFilter, nullptr) << "the filter came with the configuration";
    EXPECT_NE(config, previous) << "every acquisition has its own configuration";
    previous = config;
    kept.push_back(std::move(data));
  }
}

// ---- the initial offset of long batched acquisitions ----

struct IQSwCtlOffsetCase {
  const char* name;
  std::int32_t requiredLength;
  std::uint32_t offset;
  std::int32_t frames;
};

void PrintTo(const IQSwCtlOffsetCase& c, std::ostream* os) { *os << c.name; }

class IQSwCtlOffset : public IQSweptControllerTest, public ::testing::WithParamInterface<IQSwCtlOffsetCase> {};

TEST_P(IQSwCtlOffset, LongBatchedAcquisitionSkipsItsFirstFrameAndTheCacheKeepsNoOffset) {
  const IQSwCtlOffsetCase& c = GetParam();
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1);
  Script(list, c.requiredLength);
  instrument.framesPerDescriptor = c.frames + 1;
  Activate(list);
  hw.sweepTuningMode = false;
  // Twice: the second acquisition reuses the cached entry.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(AcquireAt(0, true, list), noError);
    std::unique_ptr<SweptAcquisitionData> data = Completed();
    ASSERT_NE(data, nullptr) << k;
    const SweptChannelRecord* record = data->FindChannel(0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->samples.GetSize(), c.requiredLength);
    const std::uint64_t firstStamp = static_cast<std::uint64_t>(record->firstFrameId) * 8178;
    EXPECT_EQ(record->timestamp - firstStamp, 2u * c.offset) << k << ": the record counts twice the offset";
    EXPECT_FLOAT_EQ(record->samples[0], static_cast<float>(SweptSequenceSample(firstStamp + c.offset) / 32767.0)) << k;
    EXPECT_EQ(consumer.GetBlockFrames(), c.frames) << k;
  }
  EXPECT_FALSE(manager.SweptIQPreparationCalls()[1].changed);
  std::vector<std::string> frameCounts;
  for (const std::string& event : instrument.Journal()) {
    if (event.rfind("frames ", 0) == 0) frameCounts.push_back(event);
  }
  const std::string count = "frames " + std::to_string(c.frames);
  EXPECT_EQ(frameCounts, (std::vector<std::string>{count, count}));
  EXPECT_EQ(LogHas("IQSweptController::InitAcquisitionConfig() Adding initial offset of 8178 adc samples"),
            c.offset != 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, IQSwCtlOffset,
                         ::testing::Values(IQSwCtlOffsetCase{"FourFramesExactly", 32712, 0, 4},
                                           IQSwCtlOffsetCase{"OneSampleMore", 32713, 8178, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IQSweptControllerTest, LongAcquisitionsOfABatchedSweepStartOneFrameLate) {
  // A whole sweep with bulk SPI: the run's first acquisition is a group of
  // one in sweep-tuning mode, the rest go in groups of twelve without it.
  instrument.firmwareFlag238 = true;
  instrument.framesPerDescriptor = 6;
  IQControllerAcquisitionConfig list = IQSwCtlPoints(3);
  Script(list, 32713);
  const std::vector<std::unique_ptr<IQResult>> results = Sweep(list, 12, 8);
  ASSERT_EQ(results.size(), 8u);
  for (std::size_t k = 0; k < results.size(); ++k) {
    const IQResult& r = *results[k];
    EXPECT_EQ(r.status, noError) << k;
    EXPECT_EQ(r.centerFrequency, IQSwCtlPointHz(k % 3)) << k;
    const std::uint64_t offset = k == 0 ? 0 : 8178;
    EXPECT_EQ(r.timestamp - static_cast<std::uint64_t>(r.firstFrameId) * 8178, 2 * offset) << k;
  }
}

// ---- triggered acquisitions ----

TEST_F(IQSweptControllerTest, TriggeredAcquisitionClosesTheTransactionWaitsAnd303WhenTheWaitFails) {
  IQControllerAcquisitionConfig list = IQSwCtlPoints(2);
  Script(list, 2 * kIQSwCtlFrame);
  Activate(list);
  ASSERT_EQ(AcquireAt(0, true, list), noError);  // untriggered: the capacity for two frames
  ASSERT_EQ(controller.ResultQueueCapacity(), 9u);
  instrument.SetOpen(false);
  instrument.ClearJournal();

  list.triggerMode = IQControllerAcquisitionConfig::kTriggerEveryPoint;
  auto pending = std::async(std::launch::async, [&] {
    return controller.AcquireDataAtFrequencyImplementation(1, IQSwCtlPointHz(1), true, true, list, 0);
  });
  // The register stream left before the wait (the instrument holds the frames).
  ASSERT_TRUE(Eventually([&] { return instrument.Journal().size() >= 3; }));
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "it waits";
  consumer.Stop();
  ASSERT_EQ(pending.wait_for(kIQSwCtlWait), std::future_status::ready);
  EXPECT_EQ(pending.get(), errorDataNotReady);
  EXPECT_EQ(instrument.Journal(), (std::vector<std::string>{"open", "descriptor 2", "close", "close"}))
      << "closed before the wait; no pause, no frame count";
  EXPECT_EQ(controller.ResultQueueCapacity(), 9u) << "unchanged by a triggered acquisition";
  EXPECT_TRUE(LogHas("IQSweptController::AcquireDataAtFrequencyImplementation() : Closing transaction."));
  EXPECT_TRUE(LogHas("IQSweptController::AcquireDataAtFrequencyImplementation() : WaitForTrigger failed for freq "
                     "1001.000000MHz."));
}

struct IQSwCtlTriggerCase {
  const char* name;
  std::uint32_t mode;
  std::vector<bool> triggered;  // by point
  std::uint64_t capacity;
  bool logsInvalidMode;
};

void PrintTo(const IQSwCtlTriggerCase& c, std::ostream* os) { *os << c.name; }

class IQSwCtlTriggerModes : public IQSweptControllerTest, public ::testing::WithParamInterface<IQSwCtlTriggerCase> {};

TEST_P(IQSwCtlTriggerModes, TriggerModeChoosesTheAcquisitionsThatWaitForATrigger) {
  const IQSwCtlTriggerCase& c = GetParam();
  instrument.trigger = SweptIQInstrument::Trigger{1, 3000};
  instrument.framesPerDescriptor = 6;
  IQControllerAcquisitionConfig list = IQSwCtlPoints(3, c.mode);
  Script(list, 2 * kIQSwCtlFrame);
  const std::vector<std::unique_ptr<IQResult>> results = Sweep(list, 1, 6);
  ASSERT_EQ(results.size(), 6u);
  for (std::size_t k = 0; k < results.size(); ++k) {
    const IQResult& r = *results[k];
    EXPECT_EQ(r.status, noError) << k;
    ASSERT_EQ(r.centerFrequency, IQSwCtlPointHz(k % 3)) << k;
    const std::uint64_t firstStamp = static_cast<std::uint64_t>(r.firstFrameId) * 8178;
    if (c.triggered[k % 3]) {
      EXPECT_NE(r.triggerIndex, 0) << k;
      EXPECT_EQ(r.triggerTimestamp % 8178, 3000u) << k << ": at the instrument's trigger";
    } else {
      EXPECT_EQ(r.triggerIndex, 0) << k;
      EXPECT_EQ(r.triggerTimestamp, firstStamp) << k << ": no trigger searched for";
    }
  }
  EXPECT_EQ(controller.ResultQueueCapacity(), c.capacity);
  EXPECT_EQ(LogHas("IQSweptController::IsAcquisitionTriggerEnabled() Invalid triggerMode 3"), c.logsInvalidMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IQSwCtlTriggerModes,
    ::testing::Values(IQSwCtlTriggerCase{"FirstPointOnly", 1, {true, false, false}, 9, false},
                      IQSwCtlTriggerCase{"EveryPoint", 2, {true, true, true}, 10, false},
                      IQSwCtlTriggerCase{"InvalidModeAcquiresUntriggered", 3, {false, false, false}, 9, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IQSweptControllerTest, TriggerModeTableOfPointsAndModes) {
  struct Row {
    std::uint32_t mode;
    std::uint32_t index;
    bool enabled;
  } rows[] = {{0, 0, false}, {0, 5, false}, {1, 0, true},  {1, 1, false},
              {2, 0, true},  {2, 9, true},  {3, 0, false}, {0xFFFFFFFF, 0, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(IQSweptController::IsAcquisitionTriggerEnabled(r.mode, r.index), r.enabled)
        << "mode " << r.mode << " index " << r.index;
  }
}

// ---- a change of the external gain ----

// The mean magnitude of the middle half of a block.
double IQSwCtlMeanMagnitude(const DSPL::VecCplx32& x) {
  const int n = x.GetSize();
  double sum = 0.0;
  for (int i = n / 4; i < 3 * n / 4; ++i) sum += std::hypot(x[i].re, x[i].im);
  return sum / (n / 2);
}

TEST_F(IQSweptControllerTest, ExternalGainChangeRebuildsEveryPointAtItsNextAcquisition) {
  // A tone 1 MHz above the digital IF: its IQ magnitude follows the gain.
  instrument.sample = [](std::uint64_t n) {
    return static_cast<std::int16_t>(
        std::lround(8000.0 * std::cos(2.0 * std::numbers::pi * 29e6 / 112e6 * static_cast<double>(n))));
  };
  instrument.framesPerDescriptor = 3;
  IQControllerAcquisitionConfig list = IQSwCtlPoints(3);
  Script(list, 2 * kIQSwCtlFrame);
  manager.sampleGainScaling = 1.0;
  // The manager marks the cache invalid while the sweep runs: here on the
  // acquire thread, right after the sixth preparation.
  manager.afterSweptIQPreparation = [this](std::size_t call) {
    if (call != 5) return;
    manager.sampleGainScaling = 4.0;
    controller.InvalidateCache();
  };
  const std::vector<std::unique_ptr<IQResult>> results = Sweep(list, 1, 12);
  ASSERT_EQ(results.size(), 12u);

  const auto calls = manager.SweptIQPreparationCalls();
  ASSERT_GE(calls.size(), 12u);
  for (std::size_t k = 0; k < 12; ++k) {
    const bool fresh = k < 3 || (k >= 6 && k < 9);
    EXPECT_EQ(calls[k].centerFreq, IQSwCtlPointHz(k % 3)) << k;
    EXPECT_EQ(calls[k].givenFrequency, fresh ? 0.0 : IQSwCtlPointHz(k % 3)) << k;
    EXPECT_EQ(calls[k].changed, fresh) << k;
  }
  for (std::size_t k = 0; k < 12; ++k) {
    ASSERT_EQ(results[k]->status, noError) << k;
    ASSERT_EQ(results[k]->centerFrequency, IQSwCtlPointHz(k % 3)) << k;
  }
  const double before = IQSwCtlMeanMagnitude(results[3]->samples);
  EXPECT_NEAR(before, 8000.0 / 32767.0, 0.01 * 8000.0 / 32767.0) << "the gain of the first build, reused";
  for (std::size_t k = 6; k < 12; ++k) {
    EXPECT_NEAR(IQSwCtlMeanMagnitude(results[k]->samples) / before, 4.0, 0.04) << k << ": the new gain";
  }
}

// ---- a tone from the frames to the IQ result ----

TEST_F(IQSweptControllerTest, ToneInTheFramesAppearsInTheResultAtItsOffsetWithTheTriggerTimeStamps) {
  constexpr double kBandwidth = 10e6;
  constexpr std::uint32_t kRecord = 2048;
  constexpr double kPosition = 25.0;
  auto config = SweptIQPointConfig(IQSwCtlPointHz(0), kBandwidth, kRecord, nullptr, kPosition);
  const double rate = kSweptIQAdcRateHz / config->decimation;
  // On a bin of the record's transform, about 1.25 MHz above the centre.
  const double offsetHz = std::round(1.25e6 / (rate / kRecord)) * rate / kRecord;
  instrument.sample = [offsetHz](std::uint64_t n) {
    return static_cast<std::int16_t>(std::lround(
        6000.0 * std::cos(2.0 * std::numbers::pi * (28e6 + offsetHz) / 112e6 * static_cast<double>(n))));
  };
  instrument.trigger = SweptIQInstrument::Trigger{2, 4321};
  IQControllerAcquisitionConfig list = IQSwCtlPoints(1, IQControllerAcquisitionConfig::kTriggerEveryPoint, kRecord,
                                                     kBandwidth);
  const FakeDataManager::SweptIQPreparation script = SweptIQScript(config);
  manager.sweptIQPreparations[IQSwCtlPointHz(0)] = script;
  instrument.framesPerDescriptor = script.requiredLength / kIQSwCtlFrame + 6;
  const std::vector<std::unique_ptr<IQResult>> results = Sweep(list, 1, 1);
  ASSERT_EQ(results.size(), 1u);
  const std::unique_ptr<IQResult>& result = results[0];
  ASSERT_EQ(result->status, noError);
  EXPECT_EQ(result->centerFrequency, IQSwCtlPointHz(0));
  EXPECT_EQ(result->iqBandwidth, kBandwidth);
  ASSERT_EQ(result->samples.GetSize(), static_cast<int>(kRecord));

  std::vector<::Cplx32> block(kRecord);
  for (std::uint32_t i = 0; i < kRecord; ++i) block[i] = {result->samples[i].re, result->samples[i].im};
  const StrongestBin peak = FindStrongestBin(block);
  EXPECT_NEAR(peak.OffsetHz(kRecord, rate), offsetHz, rate / kRecord);
  EXPECT_NEAR(peak.amplitude, 6000.0 / 32767.0, 0.05 * 6000.0 / 32767.0);

  // The trigger where the instrument put it, a quarter of the record before
  // it in IQ samples, the first sample that many ADC samples earlier.
  EXPECT_EQ(result->triggerTimestamp % 8178, 4321u);
  EXPECT_EQ(result->triggerSample, static_cast<std::uint64_t>(kRecord / 4));
  EXPECT_EQ(result->triggerTimestamp - result->firstSampleTimestamp,
            static_cast<std::uint64_t>(std::llround(kRecord / 4 * config->decimation)));
  EXPECT_EQ(result->acquisitionStatus, 0u);
  EXPECT_EQ(result->statusFlags & 0x80, 0x80) << "the trigger frame's flag";
}

}  // namespace
}  // namespace VYX_API::test
