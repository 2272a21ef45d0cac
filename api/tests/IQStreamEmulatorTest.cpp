// IQ streaming end to end: the consumer registered with the USB controller's
// producer over the emulated instrument (on real time) and streamed to the
// client at D = 2 and D = 64.  The emulator's tone arrives at its offset
// from the IF centre at the level the scale factor predicts, its trigger at
// the output sample that the time stamps and the chain's delay predict, a
// 1PPS mark once per second of output, and no read reports a discontinuity
// or an overflow.  The producer runs in stream mode 3, which holds it back
// while the pipeline is behind instead of dropping frames (the instrument
// model keeps every frame and catches up), so that a busy test machine
// cannot lose input; the live rate without holding back is what the
// pipeline benchmark and its soak run measure.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/UsbDisconnectState.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr std::int64_t TRIGGER_AFTER_RUN = 5000000;  // ADC samples
// Status bits that must stay clear: discontinuity (0x2, 0x2000, 0x4000),
// frames dropped at the input (0x8), output blocks dropped (0x20).
constexpr std::uint32_t LOSS_BITS = 0x2 | 0x8 | 0x20 | 0x2000 | 0x4000;

struct Case {
  double bandwidthHz;
  std::int32_t decimation;
  double toneOffsetHz;
  double seconds;  // of output: one 1PPS mark at least, or two
};

class IQStreamEmulator : public ::testing::TestWithParam<Case> {
 protected:
  IQStreamEmulator() : bench("bexel:B0000001", std::make_shared<SystemClock>()), iq(&shared) {}
  void SetUp() override {
    StartLog(LOG_ERROR);
    usb = bench.ConnectStreamingWith(shared, iq);
  }
  void TearDown() override {
    iq.Stop();
    if (usb) usb->Disconnect();
  }
  std::uint64_t RunStartTick() { return bench.RunStartTick(); }
  // Amplitude of the component at f (cycles per sample) over x.
  static double Amplitude(const std::vector<std::complex<double>>& x, double f) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += x[i] * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i));
    return std::abs(sum) / static_cast<double>(x.size());
  }

  USBTestBench bench;
  ConsumerSharedState shared;
  IQStreamConsumer iq;
  std::unique_ptr<cUSBController> usb;  // joins the producer before the consumer goes
};

TEST_P(IQStreamEmulator, ToneTriggerAnd1ppsArriveWhereTheyArePredicted) {
  const Case c = GetParam();
  bench.SetToneAndTrigger(kIFHz + c.toneOffsetHz, kToneCounts, TRIGGER_AFTER_RUN);
  iq.SetIFCenterFrequency(kIFHz);
  iq.SetADCSampleRate(112e6);
  iq.SetGainScaling(1.0);
  iq.SetAcqBandwidth(c.bandwidthHz);
  ASSERT_EQ(iq.GetDecimation(), c.decimation);
  const double rate = iq.GetOutputSampleRate();
  ASSERT_EQ(iq.Start(), 0);
  ASSERT_TRUE(bench.RunHeldBack(*usb, shared));

  // The first 20 ms of output (whole tone cycles) for the level, every read's
  // info for the marks and the status.
  const std::size_t window = static_cast<std::size_t>(std::llround(0.02 * rate));
  std::vector<std::complex<double>> head;
  std::vector<std::int64_t> pps;
  std::vector<std::int64_t> triggers;
  std::uint64_t firstTimestamp = 0;
  std::uint32_t status = 0;
  std::int64_t received = 0;
  std::vector<DSPL::Cplx32> buffer(static_cast<std::size_t>(iq.GetIQDataBufferSize()));
  const auto target = static_cast<std::int64_t>(c.seconds * rate);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (received < target && std::chrono::steady_clock::now() < deadline) {
    IQStreamIQInfo info{};
    ProcBlockInfo blocks{};
    const std::int32_t n = iq.GetIQData(buffer.data(), &info, &blocks);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (received == 0) firstTimestamp = info.timestamp;
    EXPECT_EQ(info.timestamp, firstTimestamp + static_cast<std::uint64_t>(received * c.decimation))
        << "consecutive reads are consecutive in time";
    EXPECT_EQ(info.scaleFactor, 1.0);
    status |= info.acquisitionStatus;
    for (std::int32_t k = 0; k < info.triggerCount; ++k) triggers.push_back(received + info.triggerIndices[k]);
    if (blocks.ppsIndex >= 0) pps.push_back(received + blocks.ppsIndex);
    for (std::int32_t i = 0; i < n && head.size() < window; ++i) {
      head.emplace_back(buffer[static_cast<std::size_t>(i)].re, buffer[static_cast<std::size_t>(i)].im);
    }
    received += n;
  }
  ASSERT_GE(received, target) << "the stream kept coming";
  iq.Stop();
  ASSERT_TRUE(usb->Stop());

  EXPECT_EQ(status & (LOSS_BITS | (LOSS_BITS << 16)), 0u) << std::hex << status;
  EXPECT_EQ(firstTimestamp, RunStartTick() - static_cast<std::uint64_t>(std::llround(iq.GetTotalDelay())))
      << "the stream starts with the run's first frame";

  // The tone at its offset and level: the scale factor is 1 (float output in
  // volts), so a tone of A counts has the amplitude A / 32767.
  const double expected = kToneCounts / 32767.0;
  EXPECT_NEAR(Amplitude(head, c.toneOffsetHz / rate), expected, 0.02 * expected);
  EXPECT_LT(Amplitude(head, -c.toneOffsetHz / rate), 0.01 * expected) << "no image";
  EXPECT_LT(Amplitude(head, 2.0 * c.toneOffsetHz / rate), 0.01 * expected);

  // The trigger: ADC sample T of the run lands on output sample
  // round((T - first input sample + delay) / D).
  ASSERT_EQ(triggers.size(), 1u);
  const double delay = iq.GetTotalDelay();
  const double firstInput = static_cast<double>(firstTimestamp) + std::llround(delay);
  const double t = static_cast<double>(RunStartTick() + TRIGGER_AFTER_RUN);
  EXPECT_EQ(triggers[0], std::llround((t - firstInput + delay) / c.decimation));

  // The 1PPS mark: once per second of output, on the instrument's whole seconds.
  ASSERT_GE(pps.size(), c.seconds > 2.0 ? 2u : 1u);
  for (std::size_t k = 1; k < pps.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(pps[k] - pps[k - 1]), rate, 1.0) << k;
  }
  const double ppsTick = firstInput + static_cast<double>(pps[0]) * c.decimation - delay;
  const double fromSecond = std::fmod(ppsTick, 112e6);
  EXPECT_LE(std::min(fromSecond, 112e6 - fromSecond), c.decimation / 2.0) << "on a whole second of the sample clock";
}

INSTANTIATE_TEST_SUITE_P(Decimations, IQStreamEmulator,
                         ::testing::Values(Case{40e6, 2, 1e6, 1.1}, Case{1.25e6, 64, 100e3, 2.2}),
                         [](const auto& info) { return "D" + std::to_string(info.param.decimation); });

}  // namespace
}  // namespace VYX_API::test
