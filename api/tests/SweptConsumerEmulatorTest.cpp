// The swept consumer end to end: registered with the USB controller's
// producer over the emulated instrument (on real time), its acquisitions
// registered under frame descriptors that the frame-descriptor sequencer
// writes to the instrument through RF control, as the swept controller's
// hardware preparation does.  The instrument stamps the descriptor into
// every frame; a process thread waits for the data as the controller's does.
// Acquisitions are filled by descriptor, one whose descriptor the instrument
// skipped becomes a retry request, and records of one and of two channels
// hold the emulator's tone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <future>
#include <memory>
#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/tests/SweptEmulatorRig.h"
#include "api/tests/SweptTestFrames.h"

namespace VYX_API::test {
namespace {

constexpr double kFullScale = 32767.0;
constexpr double kToneCounts = 8000.0;
// Records of whole frames; the tone lies on a bin of a two-frame record
// (a whole number of cycles in it).
constexpr std::uint32_t kRecord = 2 * 8178;
constexpr int kToneBin = 1500;
constexpr double kToneHz = kToneBin * 112e6 / kRecord;

class SweptConsumerEmulator : public ::testing::Test, protected SweptEmulatorRig {
 protected:
  void SetUp() override {
    StartLog(LOG_ERROR);
    bench.SetToneAndTrigger(kToneHz, kToneCounts, -1);
    Connect();
  }
  void TearDown() override {
    consumer.Stop();  // releases a process thread still waiting
    Disconnect();
  }

  // A change of settings under a new descriptor, stamped by the instrument
  // from here on; the descriptor.
  std::uint16_t NewDescriptor() {
    EXPECT_EQ(sequencer.Apply(hw.get(), [] { return noError; }), noError);
    return sequencer.Counter();
  }
  void Register(const SweptConfigSpec& spec) {
    const auto frames = static_cast<std::int32_t>((spec.sampleCount + spec.initialOffset + 8177) / 8178);
    consumer.SetCurrentFrameInfo(frames, SweptConfig(spec));
  }
  static SweptConfigSpec Acquisition(std::int32_t id, std::uint16_t key = SweptAcquisitionConfig::kReferenceChannel) {
    return {.id = id, .sampleCount = kRecord, .channelKey = key, .gain = 1.0 / kFullScale, .frequencyHz = 1e9 + id};
  }
  // The controller's process thread: the next data record (null when none
  // came in time or the run ended).
  std::future<std::unique_ptr<SweptAcquisitionData>> ProcessThread() {
    return std::async(std::launch::async, [this] {
      std::unique_ptr<SweptAcquisitionData> out;
      if (!consumer.WaitForData(out)) out.reset();
      return out;
    });
  }
  std::unique_ptr<SweptAcquisitionData> Await(std::future<std::unique_ptr<SweptAcquisitionData>>& pending) {
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no data came";
      consumer.Stop();
    }
    return pending.get();
  }

  // Amplitude at bin k of the record (its length's DFT, divided by the
  // length): half the amplitude of a real tone on that bin.
  static double BinAmplitude(const DSPL::VecReal32& x, int k) {
    std::complex<double> sum = 0.0;
    const int n = x.GetSize();
    for (int i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * M_PI * k * i / n);
    return std::abs(sum) / n;
  }
  static void ExpectTone(const SweptChannelRecord& record) {
    ASSERT_EQ(record.samples.GetSize(), static_cast<int>(kRecord));
    const double expected = kToneCounts / kFullScale / 2.0;
    EXPECT_NEAR(BinAmplitude(record.samples, kToneBin), expected, 0.01 * expected);
    for (const int k : {kToneBin - 40, kToneBin + 40, 3 * kToneBin, 1}) {
      EXPECT_LT(BinAmplitude(record.samples, k), 0.01 * expected) << "bin " << k;
    }
    EXPECT_EQ(record.statusFlags & 0x20, 0) << "no frames missing";
  }
};

TEST_F(SweptConsumerEmulator, AcquisitionsAreFilledByTheDescriptorTheyWereRegisteredUnder) {
  consumer.SetActive({0});
  NewDescriptor();
  Register(Acquisition(0));
  auto pending = ProcessThread();
  ASSERT_TRUE(usb->Run());
  auto first = Await(pending);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->complete);
  const SweptChannelRecord& a = first->channels[0];
  ExpectTone(a);
  EXPECT_EQ(a.timestamp, bench.RunStartTick()) << "the run's first frame";

  // New settings while the instrument runs: the frames of the old ones, and
  // those stamped while the change was made, are not taken.
  NewDescriptor();
  pending = ProcessThread();
  Register(Acquisition(1));
  auto second = Await(pending);
  ASSERT_TRUE(usb->Stop());
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->complete);
  EXPECT_EQ(second->measurementConfig->frequency, 1e9 + 1);
  const SweptChannelRecord& b = second->channels[0];
  ExpectTone(b);
  EXPECT_GT(b.firstFrameId, a.firstFrameId + 1);
  EXPECT_EQ(b.timestamp - a.timestamp, static_cast<std::uint64_t>(b.firstFrameId - a.firstFrameId) * 8178u)
      << "the instrument's own time stamps of those frames";
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value());
}

TEST_F(SweptConsumerEmulator, SkippedDescriptorBecomesARetryRequestAndTheRetryIsDelivered) {
  consumer.SetActive({0});
  NewDescriptor();
  Register(Acquisition(0));
  NewDescriptor();  // the instrument never takes acquisition 0
  Register(Acquisition(1));
  ASSERT_TRUE(usb->Run());
  ASSERT_TRUE(Eventually([&] { return consumer.GetRetryAcquisition().has_value(); }));
  ASSERT_TRUE(usb->Stop());
  EXPECT_EQ(consumer.GetRetryAcquisition()->acquisitionId, 0u);
  EXPECT_EQ(consumer.GetScheduledCount(), 0u) << "acquisition 1 waits for the retry";

  // The controller takes both again under one new descriptor.
  NewDescriptor();
  Register(Acquisition(0));
  Register(Acquisition(1));
  EXPECT_FALSE(consumer.GetRetryAcquisition().has_value());
  auto pending = ProcessThread();
  ASSERT_TRUE(usb->Run());
  auto retried = Await(pending);
  pending = ProcessThread();
  auto next = Await(pending);
  ASSERT_TRUE(usb->Stop());
  ASSERT_NE(retried, nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(retried->measurementConfig->frequency, 1e9);
  EXPECT_EQ(next->measurementConfig->frequency, 1e9 + 1);
  ExpectTone(retried->channels[0]);
  ExpectTone(next->channels[0]);
  EXPECT_EQ(next->channels[0].firstFrameId, retried->channels[0].firstFrameId + 2) << "one after the other";
}

TEST_F(SweptConsumerEmulator, TwoChannelAcquisitionIsDeliveredAsOneCompleteRecord) {
  consumer.SetActive({SweptAcquisitionConfig::kReferenceChannel, SweptAcquisitionConfig::kReflectChannel});
  NewDescriptor();
  Register(Acquisition(0, SweptAcquisitionConfig::kReferenceChannel));
  Register(Acquisition(0, SweptAcquisitionConfig::kReflectChannel));
  auto pending = ProcessThread();
  ASSERT_TRUE(usb->Run());
  auto data = Await(pending);
  ASSERT_TRUE(usb->Stop());
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->complete);
  ASSERT_EQ(data->channels.size(), 2u);
  const SweptChannelRecord* reference = data->FindChannel(SweptAcquisitionConfig::kReferenceChannel);
  const SweptChannelRecord* reflection = data->FindChannel(SweptAcquisitionConfig::kReflectChannel);
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(reflection, nullptr);
  ExpectTone(*reference);
  ExpectTone(*reflection);
  EXPECT_EQ(reference->timestamp, bench.RunStartTick());
  EXPECT_EQ(reflection->firstFrameId, reference->firstFrameId + 2) << "the reflection follows the reference";
  EXPECT_EQ(reflection->timestamp, reference->timestamp + 2u * 8178u);
}

}  // namespace
}  // namespace VYX_API::test
