// The IQ block exports end to end: the device manager with the real IQ block
// consumer in its slot, connected to the emulated instrument (on real time)
// whose RF input carries a tone.  The block shows the tone at its offset from
// the centre frequency, on its bin and at the level the emulator's amplitude
// and the gain scaling give, and follows a re-tune; a hardware trigger gives
// the header's trigger index and the acquisition record's trigger sample; the
// retrieval gate answers 303 to a second caller and to every caller during a
// disconnect; a removal ends a wait with 3101; the setters clamp; the older
// getters refuse a start index; the connect's priming acquisition is on the
// wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQRecordTimeLimit.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/StrongestBin.h"
#include "api/usb/cUSBController.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double kBlockCentreHz = 1.5e9;
constexpr double kBlockToneHz = kBlockCentreHz + 1e6;

class IQBlockExports : public ::testing::Test {
 protected:
  IQBlockExports()
      : bench("bexel:B0000001,tone=" + std::to_string(static_cast<long long>(kBlockToneHz)) + ":8000",
              std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->iqConsumer, nullptr);
    ASSERT_EQ(cDataManager::Current()->GetIQConsumer(), bench.factory->iqConsumer);
    bench.factory->calibration->constants.pathGainNormDb = kPathGainNormDb;
    ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  }
  cDataManager& Manager() { return *cDataManager::Current(); }
  void SetTrigger(std::int64_t samplesAfterRun) {
    auto lock = bench.bus->Lock();
    auto model = bench.Firmware().Frames().Model();
    model.triggerSample = samplesAfterRun;
    bench.Firmware().Frames().SetModel(model);
  }
  std::uint64_t RunStartTick() {
    auto lock = bench.bus->Lock();
    return bench.Firmware().Frames().RunStartTick();
  }
  std::vector<::Cplx32> Acquire(int records) { return AcquireIQBlock(records); }
  // The strongest bin's offset (Hz) and its level in dB relative to the expected amplitude.
  void ExpectTone(const std::vector<::Cplx32>& block, double offsetHz) {
    double rate = 0.0;
    ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
    ASSERT_DOUBLE_EQ(rate, 56e6);
    const StrongestBin peak = FindStrongestBin(block);
    const int n = static_cast<int>(block.size());
    EXPECT_NEAR(peak.OffsetHz(n, rate), offsetHz, rate / n) << "within one bin";
    const double expected = kToneCounts / 32767.0 * std::pow(10.0, kPathGainNormDb / 20.0);
    EXPECT_NEAR(20.0 * std::log10(peak.amplitude / expected), 0.0, 0.2) << "level against the emulator's amplitude";
  }

  ManagerTestBench bench;
};

TEST_F(IQBlockExports, ToneAppearsAtItsOffsetAndLevelAndFollowsARetune) {
  ASSERT_EQ(CONFIG_SetCenterFreq(kBlockCentreHz), noError);
  ExpectTone(Acquire(kToneRecord), 1e6);
  ::IQHeader header{};
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_DOUBLE_EQ(header.centerFrequency, kBlockCentreHz);
  EXPECT_DOUBLE_EQ(header.iqBandwidth, 40e6);

  // 5 MHz lower: the same RF tone now lies 6 MHz above the centre.
  ASSERT_EQ(CONFIG_SetCenterFreq(kBlockCentreHz - 5e6), noError);
  ExpectTone(Acquire(kToneRecord), 6e6);
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_DOUBLE_EQ(header.centerFrequency, kBlockCentreHz - 5e6);
}

// The same manager with the real IQ streaming consumer in its slot as well.
class IQBlockThroughStreaming : public IQBlockExports {
 protected:
  IQBlockThroughStreaming() { bench.factory->realIQStreamConsumer = true; }
};

TEST_F(IQBlockThroughStreaming, RecordThroughIQStreamingShowsTheToneAndTheBlockPathReturns) {
  IQConsumer* iq = Manager().GetIQConsumer();
  ASSERT_NE(Manager().GetIQStreamConsumer(), nullptr);
  ASSERT_EQ(CONFIG_SetCenterFreq(kBlockCentreHz), noError);
  ASSERT_EQ(IQBLK_IQStreamEnable(true), noError);
  // 50 records' worth (5 ms): the first and the last 5,600 samples carry the tone.
  const std::vector<::Cplx32> record = Acquire(50 * kToneRecord);
  EXPECT_GE(iq->GetIQStreamBlockCount(), 1) << "collected from the stream";
  ExpectTone(std::vector<::Cplx32>(record.begin(), record.begin() + kToneRecord), 1e6);
  ExpectTone(std::vector<::Cplx32>(record.end() - kToneRecord, record.end()), 1e6);
  EXPECT_FALSE(Manager().GetIQStreamConsumer()->IsRunning()) << "the stop ends the stream";

  ASSERT_EQ(IQBLK_IQStreamEnable(false), noError);
  EXPECT_FALSE(iq->IsIQStreamEnabled());
  ExpectTone(Acquire(kToneRecord), 1e6);
  EXPECT_FALSE(iq->IsIQStreamRecord());
}

TEST_F(IQBlockExports, BlockCopiesNeverExceedTheRequestAndAgreeAcrossLayouts) {
  // A record of 1,000 read with smaller requests: each layout delivers exactly what was asked.
  std::vector<float> interleaved(2 * 1000 + 8, -7.0f);
  ASSERT_EQ(IQBLK_SetIQRecordLength(1000), noError);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  bool ready = false;
  ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
  ASSERT_TRUE(ready);
  int length = -1;
  ASSERT_EQ(IQBLK_GetIQData(interleaved.data(), &length, 600), noError);
  EXPECT_EQ(length, 600);
  EXPECT_EQ(interleaved[2 * 600], -7.0f) << "nothing past the request";
  ASSERT_EQ(DEVICE_Stop(), noError);

  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
  std::vector<float> i(1008, -7.0f), q(1008, -7.0f);
  ASSERT_EQ(IQBLK_GetIQDataDeinterleaved(i.data(), q.data(), &length, 2000), noError);
  EXPECT_EQ(length, 1000) << "the record length at most";
  EXPECT_EQ(i[1000], -7.0f);
  EXPECT_EQ(q[1000], -7.0f);
  ASSERT_EQ(DEVICE_Stop(), noError);
  // Consumed: a second read of the same block has nothing.
  EXPECT_EQ(IQBLK_GetIQDataDeinterleaved(i.data(), q.data(), &length, 10), errorDataNotReady);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(IQBLK_GetIQData(interleaved.data(), &length, 10), errorDataNotReady);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(IQBLK_GetIQDataCplx(nullptr, &length, 10), errorParameter);
  EXPECT_EQ(IQBLK_GetIQData(interleaved.data(), nullptr, 10), errorParameter);
}

TEST_F(IQBlockExports, HardwareTriggerGivesTheHeaderIndexAndTheAcquisitionTriggerSample) {
  const std::int64_t triggerAfterRun = 200000;  // about 24 frames into the run
  const double position = 25.0;
  const int records = 2048;
  SetTrigger(triggerAfterRun);
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(TRIG_SetTriggerPositionPercent(position), noError);
  double readBack = 0.0;
  ASSERT_EQ(TRIG_GetTriggerPositionPercent(&readBack), noError);
  EXPECT_EQ(readBack, position);
  EXPECT_EQ(bench.factory->iqConsumer->GetTriggerPositionPercent(), position) << "kept in the IQ block consumer";
  EXPECT_TRUE(bench.factory->iqConsumer->GetTriggerMode());
  Acquire(records);

  const std::uint64_t trigger = RunStartTick() + static_cast<std::uint64_t>(triggerAfterRun);
  ::IQBlkAcqInfo info{};
  ASSERT_EQ(IQBLK_GetIQAcqInfo(&info), noError);
  EXPECT_EQ(info.triggerTimestamp, trigger);
  EXPECT_EQ(info.triggerSampleIndex, static_cast<std::uint64_t>(std::llround(records * position / 100.0)));
  EXPECT_EQ(info.sample0Timestamp, trigger - static_cast<std::uint64_t>(
                                                 std::llround(records * position / 100.0 * Manager().BlockPlan().decimation)));
  ::IQHeader header{};
  ASSERT_EQ(GetIQHeader(&header), noError);
  EXPECT_NE(header.acqStatus & 0x80, 0) << "a frame of the block carries the trigger";
  EXPECT_EQ(header.triggerIndex % 8178, triggerAfterRun % 8178) << "the trigger's place in its frame";
  EXPECT_EQ(trigger - header.timestamp, static_cast<std::uint64_t>(Manager().BlockPlan().preTriggerSamples))
      << "the block starts the pre-trigger samples before the trigger";
  ::IQBlkAcqInfo same{};
  ASSERT_EQ(GetIQAcqInfo(&same), noError);
  EXPECT_EQ(same.triggerTimestamp, info.triggerTimestamp);
}

TEST_F(IQBlockExports, SecondRetrievalWhileAWaitRunsGets303) {
  // Triggered with no trigger coming: the wait holds the gate until one is forced.
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  ReturnStatus waited = -1;
  bool ready = false;
  // The poll below takes the gate for a moment too: a wait that starts during
  // it is itself the second retrieval and gets 303, so the waiter tries again.
  std::atomic<bool> waitEnded{false};
  std::thread waiter([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      waited = IQBLK_WaitForIQDataReady(20000, &ready);
    } while (waited == errorDataNotReady && std::chrono::steady_clock::now() < deadline);
    waitEnded.store(true);
  });
  ::IQHeader header{};
  // Outside a wait the header is always there; inside one it is refused.
  EXPECT_TRUE(Eventually([&] { return GetIQHeader(&header) == errorDataNotReady; }));
  std::vector<::Cplx32> block(1024);
  int length = -1;
  EXPECT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, 1024), errorDataNotReady);
  EXPECT_EQ(length, 0);
  ::IQBlkAcqInfo info{};
  EXPECT_EQ(IQBLK_GetIQAcqInfo(&info), errorDataNotReady);
  bool other = true;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &other), errorDataNotReady);
  EXPECT_FALSE(other);
  // A forced trigger marks the next frame the producer hands on; one forced
  // before the acquisition's frames arrive (a busy machine) is taken by an
  // earlier frame, so the test forces again until the wait ends.
  const auto forceUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waitEnded.load() && std::chrono::steady_clock::now() < forceUntil) {
    if (TRIG_ForceTrigger() != noError) {
      ADD_FAILURE() << "TRIG_ForceTrigger";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  waiter.join();
  EXPECT_EQ(waited, noError);
  EXPECT_TRUE(ready);
  EXPECT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, 1024), noError) << "the gate is free again";
  EXPECT_EQ(length, 1024);
}

TEST_F(IQBlockExports, TimeOutOfZeroChecksOnce) {
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  bool ready = true;
  // Nothing acquired since the connect's priming block was taken by a preparation.
  ASSERT_EQ(DEVICE_PrepareForRun(), noError);
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), noError);
  EXPECT_FALSE(ready);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  EXPECT_TRUE(Eventually([&] { return IQBLK_WaitForIQDataReady(0, &ready) == noError && ready; }));
}

TEST_F(IQBlockExports, EveryRetrievalDuringDisconnectGets303) {
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  Acquire(1024);
  std::vector<ReturnStatus> during;
  bench.factory->journal.onEvent = [&](const std::string& event) {
    if (event != "rfcontrol PowerDownRFPaths") return;
    bool ready = true;
    during.push_back(IQBLK_WaitForIQDataReady(0, &ready));
    ::IQHeader header{};
    during.push_back(GetIQHeader(&header));
    ::IQBlkAcqInfo info{};
    during.push_back(IQBLK_GetIQAcqInfo(&info));
    std::vector<::Cplx32> block(16);
    int length = 0;
    during.push_back(IQBLK_GetIQDataCplx(block.data(), &length, 16));
  };
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  bench.factory->journal.onEvent = nullptr;
  EXPECT_EQ(during, std::vector<ReturnStatus>(4, errorDataNotReady));
}

TEST_F(IQBlockExports, RemovalDuringAWaitEndsItWith3101) {
  ASSERT_EQ(TRIG_SetTriggerMode(1), noError);
  ASSERT_EQ(IQBLK_SetIQRecordLength(1024), noError);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  std::thread remover([&] {
    ::IQHeader header{};
    // Once the wait holds the gate, the instrument goes.
    if (Eventually([&] { return GetIQHeader(&header) == errorDataNotReady; })) bench.Instrument().Remove();
  });
  bool ready = true;
  // The remover's poll takes the gate for a moment too: a wait that starts
  // during it is the second retrieval and gets 303, so the wait tries again.
  ReturnStatus status = errorDataNotReady;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    status = IQBLK_WaitForIQDataReady(20000, &ready);
  } while (status == errorDataNotReady && std::chrono::steady_clock::now() < deadline);
  remover.join();
  EXPECT_EQ(status, 3101);
  EXPECT_FALSE(ready);
}

TEST_F(IQBlockExports, BandwidthIsHeldToTheInstrumentsRange) {
  double bw = 0.0;
  EXPECT_EQ(IQBLK_SetIQBandwidth(1e9), errorParameter);
  ASSERT_EQ(IQBLK_GetIQBandwidth(&bw), noError);
  EXPECT_EQ(bw, 40e6) << "the held value is applied";
  EXPECT_EQ(IQBLK_SetIQBandwidth(1.0), errorParameter);
  ASSERT_EQ(GetIQBandwidth(&bw), noError);
  EXPECT_EQ(bw, 100.0);
  EXPECT_EQ(IQBLK_SetIQBandwidth(5e6), noError);
  ASSERT_EQ(IQBLK_GetIQBandwidth(&bw), noError);
  EXPECT_EQ(bw, 5e6);
  EXPECT_EQ(SetIQBandwidth(1e9), noError) << "the older name stores as given";
  double max = 0.0, min = 0.0;
  ASSERT_EQ(IQBLK_GetMaxIQBandwidth(&max), noError);
  ASSERT_EQ(IQBLK_GetMinIQBandwidth(&min), noError);
  EXPECT_EQ(max, 40e6);
  EXPECT_EQ(min, 100.0);
  int samples = -1;
  ASSERT_EQ(IQBLK_SetIQRecordLength(4096), noError);
  ASSERT_EQ(IQBLK_GetIQRecordLength(&samples), noError);
  EXPECT_EQ(samples, 4096);
}

TEST_F(IQBlockExports, OlderGetterRefusesAStartIndexWithoutTouchingTheArray) {
  ASSERT_EQ(IQBLK_SetIQRecordLength(100), noError);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  bool ready = false;
  ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
  ASSERT_TRUE(ready);
  std::vector<float> iq(200, -7.0f);
  EXPECT_EQ(GetIQData(iq.data(), 1, 100), errorParameter);
  EXPECT_TRUE(std::all_of(iq.begin(), iq.end(), [](float v) { return v == -7.0f; }));
  EXPECT_EQ(GetIQData(iq.data(), 0, 100), noError) << "the block is still there";
  EXPECT_NE(iq[0], -7.0f);
  ASSERT_EQ(IQBLK_AcquireIQData(), noError);
  ASSERT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
  std::vector<::Cplx32> block(200);
  EXPECT_EQ(GetIQDataCplx(block.data(), 0, 200), errorParameter) << "fewer samples than asked for";
}

TEST(IQBlockExportsUnconnected, WaitAnswers101WithTheFlagFalseAndTheRecordTimeNeedsNoConnection) {
  ManagerTestBench bench;
  bool ready = true;
  EXPECT_EQ(IQBLK_WaitForIQDataReady(0, &ready), errorNotConnected);
  EXPECT_FALSE(ready);
  int samples = 7;
  EXPECT_EQ(IQBLK_GetMaxIQRecordLength(&samples), errorNotConnected);
  EXPECT_EQ(samples, 0);

  struct Case {
    double seconds;
    ReturnStatus status;
    double stored;
  };
  const Case cases[] = {{0.5, errorParameter, 1.0}, {12.0, errorParameter, 9.0}, {3.0, noError, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(IQBLK_SetIQRecordMaximumTimeLength(c.seconds), c.status);
    double stored = 0.0;
    ASSERT_EQ(IQBLK_GetIQRecordMaximumTimeLength(&stored), noError);
    EXPECT_EQ(stored, c.stored);
  }
  EXPECT_EQ(IQBLK_GetIQRecordMaximumTimeLength(nullptr), errorParameter);
  IQRecordTimeLimit::Set(IQRecordTimeLimit::kDefaultSeconds);
}

TEST(IQBlockPriming, ConnectTakesOneBlockOfThePrimingLengthOnTheWire) {
  ManagerTestBench bench;  // the manual bus clock: the producer's waits move it on
  bench.factory->realIQConsumer = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  const std::size_t run = bench.FindCommand(cUSBController::CMD_RUN);
  ASSERT_NE(run, std::string::npos);
  EXPECT_EQ(bench.FindCommand(cUSBController::CMD_RUN, run + 1), std::string::npos) << "one run";
  const std::vector<std::uint16_t> before = bench.Wire().Words(run - 1);
  ASSERT_GT(before.size(), 5u);
  EXPECT_TRUE(before[2] == cUSBController::CMD_WR_REG || before[2] == cUSBController::CMD_WR_REG_OV)
      << "the preparation's one write packet right before the run";
  EXPECT_EQ(before[4], 0x43) << "opened by the frame descriptor";
  EXPECT_EQ(before[5], 0xFFFF);
  EXPECT_NE(bench.FindCommand(cUSBController::CMD_STOP, run + 1), std::string::npos);
  const cDataManager::IQBlockPlan& plan = cDataManager::Current()->BlockPlan();
  EXPECT_EQ(plan.recordLength, cDataManager::kPrimingRecordLength);
  EXPECT_EQ(plan.blockFrames, 31);
  EXPECT_TRUE(bench.factory->iqConsumer->IsDataReady()) << "its frames arrived before the stop";
  EXPECT_FALSE(LogHas("priming acquisition failed"));
}

}  // namespace
}  // namespace VYX_API::test
