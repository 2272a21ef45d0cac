// The IQ block consumer end to end: registered with the USB controller's
// producer over the emulated instrument (on real time), prepared as the
// device manager prepares a block run and run with the instrument's Run
// command.  The record's IQ samples show the emulator's tone at its offset
// from the digital IF, in its bin and at its amplitude; a triggered run
// (the emulator's trigger sample) gives the trigger index and time stamps
// that the acquisition record predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/IQConsumerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/UsbDisconnectState.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr double BANDWIDTH_HZ = 5e6;
constexpr std::int32_t RECORD = 2048;
constexpr std::int32_t TONE_BIN = 366;

class IQConsumerEmulator : public ::testing::Test {
 protected:
  IQConsumerEmulator() : bench("bexel:B0000001", std::make_shared<SystemClock>()), iq(&shared) {}
  void SetUp() override {
    StartLog(LOG_ERROR);
    usb = bench.ConnectStreamingWith(shared, iq);
  }
  void TearDown() override {
    if (usb) usb->Disconnect();
  }

  // One tone on the digital IF + offsetHz, and a trigger triggerSample samples into each run.
  void SetSignal(double offsetHz, std::int64_t triggerSample) {
    bench.SetToneAndTrigger(kIFHz + offsetHz, kToneCounts, triggerSample);
  }
  // Runs the instrument until the record is complete.
  void Acquire() {
    ASSERT_TRUE(usb->Run());
    ASSERT_TRUE(Eventually([&] { return iq.IsDataReady(); }));
    ASSERT_TRUE(usb->Stop());
  }
  std::uint64_t RunStartTick() { return bench.RunStartTick(); }
  // Magnitude of bin k of the record, divided by its length: a tone's amplitude on its bin.
  static double BinAmplitude(const DSPL::VecCplx32& x, int k) {
    std::complex<double> sum = 0.0;
    const int n = x.GetSize();
    for (int i = 0; i < n; ++i) {
      sum += std::complex<double>(x[i].re, x[i].im) * std::polar(1.0, -2.0 * M_PI * k * i / n);
    }
    return std::abs(sum) / n;
  }
  static void ExpectToneInItsBin(const DSPL::VecCplx32& out) {
    ASSERT_EQ(out.GetSize(), RECORD);
    const double expected = kToneCounts / 32767.0;
    EXPECT_NEAR(BinAmplitude(out, TONE_BIN), expected, 0.01 * expected);
    for (const int k : {TONE_BIN - 9, TONE_BIN + 9, RECORD - TONE_BIN, 0}) {
      EXPECT_LT(BinAmplitude(out, k), 0.01 * expected) << "bin " << k;
    }
  }

  USBTestBench bench;
  ConsumerSharedState shared;
  IQConsumer iq;
  std::unique_ptr<cUSBController> usb;  // joins the producer before the consumer goes
};

TEST_F(IQConsumerEmulator, FreeRunRecordHoldsTheToneAtItsOffsetAmplitudeAndBin) {
  const BlockPlan plan = PlanBlock(kIFHz, BANDWIDTH_HZ, RECORD, 50.0);
  SetSignal(plan.sampleRate * TONE_BIN / RECORD, -1);
  PrepareRun(iq, plan, RECORD, false, 50.0);
  Acquire();

  DSPL::VecCplx32 out;
  ASSERT_EQ(iq.GetIQData(out, RECORD, kIFHz, BANDWIDTH_HZ, 112e6, 1.0), noError);
  ExpectToneInItsBin(out);

  ConsumerAcqInfo info{};
  ASSERT_EQ(iq.GetAcqInfo(&info), noError);
  EXPECT_EQ(info.recordFlags & 0x3F, 0) << "no overrange or other status";
  EXPECT_EQ(info.timestamp, RunStartTick()) << "the run's first frame, converted from its first sample";
  EXPECT_EQ(iq.GetTriggerSample(), std::max<std::int64_t>(plan.preTriggerSamples, 0));
}

TEST_F(IQConsumerEmulator, TriggeredRunGivesThePredictedTriggerIndexAndTimeStamps) {
  const double position = 25.0;
  const std::int64_t triggerAfterRun = 200000;  // about 24 frames into the run
  const BlockPlan plan = PlanBlock(kIFHz, BANDWIDTH_HZ, RECORD, position);
  ASSERT_LT((plan.preTriggerSamples / 8178 + 1) * 8178, triggerAfterRun) << "the pre-trigger frames come first";
  SetSignal(plan.sampleRate * TONE_BIN / RECORD, triggerAfterRun);
  PrepareRun(iq, plan, RECORD, true, position);
  Acquire();

  DSPL::VecCplx32 out;
  ASSERT_EQ(iq.GetIQData(out, RECORD, kIFHz, BANDWIDTH_HZ, 112e6, 1.0), noError);
  ExpectToneInItsBin(out);

  const std::uint64_t trigger = RunStartTick() + static_cast<std::uint64_t>(triggerAfterRun);
  const IQBlkAcqInfo info = iq.GetIQBlkAcqInfo();
  EXPECT_EQ(info.triggerTimestamp, trigger);
  EXPECT_EQ(info.triggerSampleIndex, static_cast<std::uint64_t>(std::llround(RECORD * position / 100.0)));
  EXPECT_EQ(info.sample0Timestamp,
            trigger - static_cast<std::uint64_t>(std::llround(RECORD * position / 100.0 * plan.decimation)));
  ConsumerAcqInfo header{};
  ASSERT_EQ(iq.GetAcqInfo(&header), noError);
  EXPECT_EQ(header.timestamp, trigger - static_cast<std::uint64_t>(plan.preTriggerSamples))
      << "conversion starts the pre-trigger samples before the trigger";
  EXPECT_NE(header.recordFlags & FrameFooter::STATUS_TRIGGER, 0);
}

}  // namespace
}  // namespace VYX_API::test
