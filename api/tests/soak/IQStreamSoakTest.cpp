// A minute of IQ streaming at D = 2 (56 MS/s out of 112 MS/s in) from the
// emulated instrument through the real producer, at the live rate: the
// producer does not hold back (pacing mode 0), so a pipeline that falls
// behind real time drops frames at its input (status 0x8) or output blocks
// (0x20).  Every read over the minute must keep those bits and the
// discontinuity bits clear, and the output must keep pace with the input.
// The run takes a quiet machine: it is labelled "soak" and left out of the
// regular test run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/FrameTestBench.h"
#include "api/tests/USBTestBench.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/tests/PrivateTestPrefix.h"

static ::testing::Environment* const g_privatePrefix =
    ::testing::AddGlobalTestEnvironment(new vyx::test::PrivateTestPrefix);

namespace VYX_API::test {
namespace {

constexpr double kRunSeconds = 60.0;
// Discontinuity (0x2, 0x2000, 0x4000), input frames dropped (0x8), output
// blocks dropped (0x20), each in the live and the sticky half.
constexpr std::uint32_t kLossBits = 0x2 | 0x8 | 0x20 | 0x2000 | 0x4000;

TEST(IQStreamSoak, OneMinuteAtDecimationTwoLosesNothing) {
  StartLog(LOG_ERROR);
  USBTestBench bench("bexel:B0000001", std::make_shared<SystemClock>());
  ConsumerSharedState shared;
  IQStreamConsumer iq(&shared);
  std::unique_ptr<cUSBController> usb = bench.ConnectStreamingWith(shared, iq);
  ASSERT_TRUE(usb);
  bench.SetToneAndTrigger(28e6 + 1e6, 8000.0, -1);
  iq.SetIFCenterFrequency(28e6);
  iq.SetADCSampleRate(112e6);
  iq.SetGainScaling(1.0);
  iq.SetAcqBandwidth(40e6);
  ASSERT_EQ(iq.GetDecimation(), 2);
  const double rate = iq.GetOutputSampleRate();
  ASSERT_EQ(iq.Start(), 0);
  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Eventually([&] { return iq.GetFramesProcessed() > 0; }));

  std::vector<DSPL::Cplx32> buffer(static_cast<std::size_t>(iq.GetIQDataBufferSize()));
  std::uint32_t status = 0;
  std::int64_t received = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration<double>(kRunSeconds);
  while (std::chrono::steady_clock::now() < end) {
    IQStreamIQInfo info{};
    const std::int32_t n = iq.GetIQData(buffer.data(), &info);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    status |= info.acquisitionStatus;
    received += n;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  iq.Stop();
  ASSERT_TRUE(usb->Stop());
  usb->Disconnect();

  EXPECT_EQ(status & (kLossBits | (kLossBits << 16)), 0u) << std::hex << status;
  EXPECT_EQ(iq.GetFramesDropped(), 0u);
  // The output kept pace: within a second's worth of the run's length (the
  // pipeline's start-up and its rings' depth).
  EXPECT_GE(static_cast<double>(received), (elapsed - 1.0) * rate);
}

}  // namespace
}  // namespace VYX_API::test
