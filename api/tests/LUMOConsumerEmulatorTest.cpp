// The Lumo consumer end to end: the emulated instrument's tone, in real time
// through the USB controller and the real producer, into the consumer and the
// real persistence-spectrum engine, whose completed frame shows the tone in
// its column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "api/consumers/LUMOConsumer.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/UsbDisconnectState.h"
#include "meascore/LumoProcessing.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

using DSPL::LumoProcessing;

constexpr double kLumoToneHz = 30e6;
constexpr double kCenterHz = 28e6;
constexpr double kLumoSpanHz = 40e6;
constexpr int kLumoColumns = 401;

TEST(LUMOConsumerEmulator, ToneOfTheInstrumentShowsInItsColumnOfTheCompletedFrame) {
  StartLog(LOG_ERROR);
  UsbDisconnectState::SetDisconnected(false, 0);
  USBTestBench bench("bexel:B0000001", std::make_shared<SystemClock>());
  {
    auto lock = bench.bus->Lock();
    auto model = bench.Instrument().Firmware().Frames().Model();
    model.tones = {{kLumoToneHz, 8000.0, 0.0}};
    bench.Instrument().Firmware().Frames().SetModel(model);
  }
  LumoProcessing lumo;
  lumo.InitTimeStampTicksPerSecond(LUMOConsumer::kSampleRate);
  // Short frames (a millisecond of FFTs each), so that one completes soon in every build.
  lumo.Initialize(201, 2, 249700, 1000, 16e-6, 300e3);
  lumo.SetParameters(LUMOConsumer::kSampleRate, kLumoSpanHz, 300e3, kCenterHz, kLumoColumns, 1, LumoProcessing::dBm,
                     20.0, -120.0, false, 1.0, false);
  lumo.Configure(true, false);

  ConsumerSharedState shared;
  LUMOConsumer consumer(&shared, false);  // outlives the controller and its producer
  std::unique_ptr<cUSBController> usb = bench.MakeStreamingController(shared);
  usb->GetProducer()->AddConsumer(&consumer);
  ASSERT_EQ(usb->Connect(0), 0);
  consumer.Start(&lumo);
  ASSERT_TRUE(usb->Run());
  bool ready = false;
  ASSERT_EQ(consumer.WaitForDataReady(60000, &ready), noError);
  ASSERT_TRUE(ready) << "a completed frame";
  EXPECT_TRUE(usb->Stop());
  consumer.Stop();

  const DSPL::LumoFrameBuffer& frame = *lumo.GetFrameBuffer();
  ASSERT_GT(frame.FrameCount, 0);
  EXPECT_GT(frame.TimeStamp, 0.0) << "instrument time stamps";
  const DSPL::VecReal32& maxTrace = frame.SpectrumTraces[0];
  ASSERT_EQ(maxTrace.GetSize(), frame.SpectrumTraceLength);
  int numFdPts = 0;
  double start = 0, stop = 0, step = 0;
  lumo.GetFreqSettings(numFdPts, start, stop, step);
  const int decimation = numFdPts / frame.SpectrumTraceLength;
  const int expected = static_cast<int>(std::lround((kLumoToneHz - start) / step)) / decimation;
  const float* t = maxTrace.GetPtr(0);
  const int peak = static_cast<int>(std::max_element(t, t + maxTrace.GetSize()) - t);
  EXPECT_LE(std::abs(peak - expected), 1) << "tone at trace point " << expected << ", peak at " << peak;
  std::vector<float> sorted(t, t + maxTrace.GetSize());
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  EXPECT_GT(t[peak], 1000.0f * sorted[sorted.size() / 2]) << "the tone stands well above the noise";

  // The hit bitmap: the tone's column has hits in the rows of its level, a column far from it none there.
  const int width = frame.SpectrumBitmapWidth;
  const int column = expected * width / frame.SpectrumTraceLength;
  const int far = (column + width / 2) % width;
  float toneHits = 0.0f, farHits = 0.0f;
  for (int row = 0; row < frame.SpectrumBitmapHeight / 2; ++row) {
    toneHits += frame.SpectrumBitmap[row * width + column];
    farHits += frame.SpectrumBitmap[row * width + far];
  }
  EXPECT_GT(toneHits, 0.0f);
  EXPECT_EQ(farHits, 0.0f);
  lumo.FinishFrameBuffer();
  EXPECT_FALSE(usb->Disconnect());
}

}  // namespace
}  // namespace VYX_API::test
