// The IQSTREAM_ functions end to end: the device manager with the real IQ
// block and IQ streaming consumers in their slots, connected to the emulated
// instrument (bus on real time) whose RF input carries a tone 1 MHz above
// the centre.  A stream to the client at 40 MHz delivers blocks with the tone
// at +1 MHz and the stop ends it; the setters' edges as one table; the wait
// and the text and pointer checks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/IQStreamConsumer.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace {

using namespace VYX_API;
using namespace VYX_API::test;

constexpr double kCentreHz = 1.5e9;

// |X(f)| / n of the samples at frequency f (Hz) and sample rate.
double Amplitude(const std::vector<float>& iq, int n, double f, double rate) {
  std::complex<double> sum = 0.0;
  for (int k = 0; k < n; ++k) {
    sum += std::complex<double>(iq[2 * k], iq[2 * k + 1]) * std::polar(1.0, -2.0 * M_PI * f * k / rate);
  }
  return std::abs(sum) / n;
}

class IQStreamExports : public ::testing::Test {
 protected:
  IQStreamExports() : bench("bexel:B0000001,tone=1501000000:8000", std::make_shared<SystemClock>()) {
    bench.factory->realIQConsumer = true;
    bench.factory->realIQStreamConsumer = true;
  }
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_EQ(CONFIG_SetCenterFreq(kCentreHz), noError);
  }
  void TearDown() override {
    IQSTREAM_SetInputBufferTimeLength(-1);
    IQSTREAM_SetOutputBufferTimeLength(-1);
  }
  IQStreamConsumer& Stream() { return *cDataManager::Current()->GetIQStreamConsumer(); }

  ManagerTestBench bench;
};

TEST_F(IQStreamExports, ClientStreamAt40MHzCarriesTheToneUntilTheStop) {
  ASSERT_EQ(IQSTREAM_SetAcqBandwidth(40e6), noError);
  ASSERT_EQ(IQSTREAM_SetOutputConfiguration(0, 0), noError);
  double bw = 0.0, rate = 0.0;
  ASSERT_EQ(IQSTREAM_GetAcqParameters(&bw, &rate), noError);
  EXPECT_GE(bw, 40e6);
  EXPECT_DOUBLE_EQ(rate, 56e6);
  int blockSize = 0;
  ASSERT_EQ(IQSTREAM_GetIQDataBufferSize(&blockSize), noError);
  ASSERT_GT(blockSize, 5600);

  ASSERT_EQ(IQSTREAM_Start(), noError);
  bool enabled = false;
  ASSERT_EQ(IQSTREAM_GetEnable(&enabled), noError);
  EXPECT_TRUE(enabled);
  ASSERT_EQ(DEVICE_Run(), noError);

  std::vector<float> iq(2 * static_cast<std::size_t>(blockSize));
  for (int block = 0; block < 3; ++block) {
    bool ready = false;
    ASSERT_EQ(IQSTREAM_WaitForIQDataReady(10000, &ready), noError);
    ASSERT_TRUE(ready);
    int n = 0;
    ::IQStreamIQInfo info{};
    ASSERT_EQ(IQSTREAM_GetIQData(iq.data(), &n, &info), noError);
    ASSERT_GE(n, 5600);
    EXPECT_GT(info.timestamp, 0u);
    EXPECT_GT(info.scaleFactor, 0.0);
    // Bins of 10 kHz over 5,600 samples: the tone's bin against its mirror and a quiet one.
    const double tone = Amplitude(iq, 5600, 1e6, rate);
    EXPECT_GT(tone, 100.0 * Amplitude(iq, 5600, -1e6, rate)) << "block " << block;
    EXPECT_GT(tone, 100.0 * Amplitude(iq, 5600, 7e6, rate)) << "block " << block;
  }
  EXPECT_EQ(Stream().GetDiscontinuityCount(), 0) << "no gap in the stream";

  ASSERT_EQ(IQSTREAM_Stop(), noError);
  ASSERT_EQ(IQSTREAM_GetEnabled(&enabled), noError);
  EXPECT_FALSE(enabled);
  bool ready = true;
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, &ready), 1304);
  EXPECT_FALSE(ready);
}

TEST_F(IQStreamExports, SettersHoldTheirRanges) {
  struct Case {
    const char* what;
    ReturnStatus (*set)(double);
    ReturnStatus (*get)(double*);  // null: the stream's requested bandwidth
    double value;
    double applied;
    ReturnStatus status;
  };
  const Case cases[] = {
      {"bandwidth below the minimum", IQSTREAM_SetAcqBandwidth, nullptr, 1.0, IQStreamConsumer::kMinBandwidthHz, 0},
      {"bandwidth above the maximum", IQSTREAM_SetAcqBandwidth, nullptr, 50e6, 40e6, 1303},
      {"input time negative", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, -1.0, 0.25, 0},
      {"input time short", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 0.05, 0.1, 302},
      {"input time long", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 20.0, 10.0, 302},
      {"input time inside", IQSTREAM_SetInputBufferTimeLength, IQSTREAM_GetInputBufferTimeLength, 2.0, 2.0, 0},
      {"output time negative", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, -1.0, 0.5, 0},
      {"output time short", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, 0.05, 0.1, 302},
      {"output time long", IQSTREAM_SetOutputBufferTimeLength, IQSTREAM_GetOutputBufferTimeLength, 20.0, 10.0, 302},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.set(c.value), c.status) << c.what;
    double applied = -1.0;
    if (c.get != nullptr) {
      ASSERT_EQ(c.get(&applied), noError) << c.what;
    } else {
      applied = Stream().GetRequestedBandwidth();
    }
    EXPECT_DOUBLE_EQ(applied, c.applied) << c.what;
  }
  double bw = 0.0;
  ASSERT_EQ(IQSTREAM_GetMaxAcqBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, 40e6);
  ASSERT_EQ(IQSTREAM_GetMinAcqBandwidth(&bw), noError);
  EXPECT_DOUBLE_EQ(bw, IQStreamConsumer::kMinBandwidthHz);
}

TEST_F(IQStreamExports, WaitWithoutStreamingAndNullArgumentsAreRefused) {
  bool ready = true;
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, &ready), 1304);
  EXPECT_FALSE(ready);
  EXPECT_EQ(IQSTREAM_WaitForIQDataReady(0, nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetEnable(nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetMaxAcqBandwidth(nullptr), 302);
  EXPECT_EQ(IQSTREAM_GetFileInfo(nullptr), 302);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase(nullptr), 302);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBaseW(nullptr), 302);
  int n = 0;
  EXPECT_EQ(IQSTREAM_GetIQData(nullptr, &n, nullptr), 302);
  // A narrow name longer than the conversion buffer is cut, not overrun.
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase(std::string(2000, 'a').c_str()), noError);
  EXPECT_EQ(IQSTREAM_SetDiskFilenameBase("run"), noError);
}

TEST(IQStreamExportsUnconnected, SettingsNeedingTheConsumerAnswerNotConnected) {
  ManagerTestBench bench;
  bool enabled = true;
  EXPECT_EQ(IQSTREAM_GetEnable(&enabled), 101);
  EXPECT_EQ(IQSTREAM_Start(), 101);
  EXPECT_EQ(IQSTREAM_ClearAcqStatus(), 101);
  double seconds = 0.0;
  EXPECT_EQ(IQSTREAM_GetInputBufferTimeLength(&seconds), noError) << "no connection needed";
  EXPECT_DOUBLE_EQ(seconds, 0.25);
}

}  // namespace
