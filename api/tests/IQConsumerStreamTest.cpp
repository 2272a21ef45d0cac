// IQ blocks through IQ streaming: the IQ block consumer drives a real IQ
// streaming consumer that the test feeds with frames as the producer would.
// A record is the stream's output from its second client block on, sample
// for sample (checked against a second stream fed the same frames), with
// the time stamps that ComputeAcqInfo derives from that block; a record of
// one sample returns one sample; the runs that take the block path instead
// (mode off, no record, trigger mode, no connected stream, a stream that
// does not start) say so; a stream record ignores the frames, a record
// stopped before it was read is gone, and disabling the mode joins its
// thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "api/consumers/IQConsumer.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/manager/ConsumerSharedState.h"
#include "api/tests/IQConsumerTestBench.h"
#include "api/tests/IQStreamTestBench.h"
#include "api/tests/FrameTestBench.h"
#include "sigcore/math/MathUtils.h"

namespace vyx_test {
namespace {

using DSPL::Cplx32;
using VYX_API::ConsumerSharedState;
using VYX_API::IQConsumer;
using VYX_API::IQStreamIQInfo;
using VYX_API::IQStreamLink;
using VYX_API::test::Eventually;

constexpr std::int32_t kClientBlock = 65536;  // the smallest client block at 40 MHz (D = 2)

class IQConsumerStream : public ::testing::Test {
 protected:
  void SetUp() override {
    VYX_API::IQStreamConsumer::SetInputBufferTimeLength(0.1);
    VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(0.1);
    stream.SetAcqBandwidth(40e6);
    stream.SetIFCenterFrequency(28e6);
    iq.SetIQStream({&stream, [this] { return connected; }, {}});
  }
  void TearDown() override {
    iq.IQStreamEnable(false);
    stream.Stop();
    VYX_API::IQStreamConsumer::SetInputBufferTimeLength(-1.0);
    VYX_API::IQStreamConsumer::SetOutputBufferTimeLength(-1.0);
  }
  // Feeds frames until the record is complete; the frames fed.
  int FeedUntilReady() {
    int fed = 0;
    // The stream stops by itself, or when the record is complete.
    while (!iq.IsDataReady() && stream.IsRunning() && fed < 2000) {
      stream.FeedPaced(1, id, ts);
      ++fed;
    }
    Eventually([&] { return iq.IsDataReady(); });
    return fed;
  }

  bool connected = true;
  ConsumerSharedState shared;
  IQStreamProbe stream{&shared};
  IQConsumer iq{&shared};
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
};

// The output of a fresh stream at 40 MHz fed `frames` frames from kT0 on,
// in client blocks of kClientBlock with their infos.
std::vector<Cplx32> ReferenceStream(int frames, std::int64_t samples, std::vector<IQStreamIQInfo>& infos) {
  ConsumerSharedState shared;
  IQStreamProbe ref(&shared);
  ref.SetAcqBandwidth(40e6);
  ref.SetIFCenterFrequency(28e6);
  ref.SetIQDataBufferSize(1, 1);
  EXPECT_EQ(ref.Start(), 0);
  std::uint32_t id = 1;
  std::uint64_t ts = kT0;
  ref.FeedPaced(frames, id, ts);
  std::vector<Cplx32> out;
  std::vector<Cplx32> block(static_cast<std::size_t>(ref.GetIQDataBufferSize()));
  while (static_cast<std::int64_t>(out.size()) < samples) {
    IQStreamIQInfo info{};
    std::int32_t n = 0;
    if (!Eventually([&] { return (n = ref.GetIQData(block.data(), &info)) > 0; })) break;
    infos.push_back(info);
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
  ref.Stop();
  return out;
}

TEST_F(IQConsumerStream, RecordIsTheStreamFromItsSecondClientBlockWithItsTimeStamps) {
  const struct {
    std::int32_t length;
    std::int32_t asked;
    std::int32_t returned;
    std::int64_t buffer;
  } cases[] = {{100000, 200000, 100000, 2 * kClientBlock}, {1, 10, 1, kClientBlock}};
  ASSERT_EQ(iq.IQStreamEnable(true), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    id = 1;
    ts = kT0;
    iq.SetTriggerPositionPercent(50.0);
    ASSERT_TRUE(iq.IQStreamStart(c.length));
    EXPECT_TRUE(iq.IsIQStreamRecord());
    EXPECT_TRUE(stream.IsRunning());
    EXPECT_EQ(stream.GetIQDataBufferSize(), kClientBlock);
    EXPECT_EQ(iq.GetIQStreamBufferSize(), c.buffer);
    EXPECT_EQ(iq.GetDecimation(), 2.0);
    EXPECT_FALSE(iq.IsDataReady());

    const int fed = FeedUntilReady();
    ASSERT_TRUE(iq.IsDataReady());
    EXPECT_TRUE(Eventually([&] { return !stream.IsRunning(); })) << "the record stops the stream";
    // Block 0 was thrown away; blocks 1 .. k hold the record.
    EXPECT_EQ(iq.GetIQStreamBlockCount(), (c.length + kClientBlock - 1) / kClientBlock);

    DSPL::VecCplx32 out;
    ASSERT_EQ(iq.GetIQData(out, c.asked, 28e6, 40e6, 112e6, 1.0), 0);
    ASSERT_EQ(out.GetSize(), c.returned);
    std::vector<IQStreamIQInfo> infos;
    const std::vector<Cplx32> ref = ReferenceStream(fed, kClientBlock + c.length, infos);
    ASSERT_GE(static_cast<std::int64_t>(ref.size()), kClientBlock + c.length);
    for (std::int32_t k = 0; k < c.returned; ++k) {
      ASSERT_EQ(out[k].re, ref[kClientBlock + k].re) << k;
      ASSERT_EQ(out[k].im, ref[kClientBlock + k].im) << k;
    }

    // The first kept block's time stamp; the trigger in the record's middle.
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(iq.GetFirstFrameTimestamp(), infos[1].timestamp);
    iq.ComputeAcqInfo();
    const VYX_API::IQBlkAcqInfo acq = iq.GetIQBlkAcqInfo();
    const std::int64_t triggerSample = static_cast<std::int64_t>(c.length * 2.0 * 50.0 / 100.0 + 0.5);
    EXPECT_EQ(acq.triggerTimestamp, infos[1].timestamp + triggerSample);
    EXPECT_EQ(acq.triggerSampleIndex, static_cast<std::uint64_t>(DSPL::MathUtils::Round(c.length * 0.5)));
    EXPECT_EQ(acq.sample0Timestamp,
              acq.triggerTimestamp - static_cast<std::uint64_t>(DSPL::MathUtils::Round(c.length * 0.5 * 2.0)));
    EXPECT_EQ(acq.acqStatus, 0u);
    VYX_API::ConsumerAcqInfo header{};
    ASSERT_EQ(iq.GetAcqInfo(&header), 0);
    EXPECT_EQ(header.firstFrameId, 666u);
    EXPECT_EQ(header.timestamp, infos[1].timestamp);
  }
}

TEST_F(IQConsumerStream, RunsThatTakeTheBlockPath) {
  const struct {
    const char* name;
    bool enable;
    std::int32_t length;
    bool triggerMode;
    bool connected;
    bool linked;
    VYX_API::ReturnStatus startStatus;
  } cases[] = {
      {"mode off", false, 1000, false, true, true, 0},
      {"no record", true, 0, false, true, true, 0},
      {"stop", true, -1, false, true, true, 0},
      {"trigger mode", true, 1000, true, true, true, 0},
      {"not connected", true, 1000, false, false, true, 0},
      {"no stream", true, 1000, false, true, false, 0},
      {"stream refuses", true, 1000, false, true, true, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IQConsumer other(&shared);
    int starts = 0;
    IQStreamLink link;
    if (c.linked) {
      link = {&stream, [&] { return c.connected; }, [&] {
                ++starts;
                return c.startStatus != 0 ? c.startStatus : stream.Start();
              }};
    }
    other.SetIQStream(link);
    ASSERT_EQ(other.IQStreamEnable(c.enable), 0);
    other.SetTriggerMode(c.triggerMode);
    EXPECT_FALSE(other.IQStreamStart(c.length));
    EXPECT_FALSE(other.IsIQStreamRecord());
    EXPECT_EQ(other.GetIQStreamBufferSize(), 0);
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(starts, c.startStatus != 0 ? 1 : 0);
    other.IQStreamEnable(false);
  }
}

TEST_F(IQConsumerStream, StreamRecordIgnoresFramesAndTriggerModeCollectsThem) {
  ASSERT_EQ(iq.IQStreamEnable(true), 0);
  iq.SetBlockFrames(2);
  ASSERT_TRUE(iq.IQStreamStart(1000));
  iq.CopyFrame(VYX_API::test::CraftedFrame(0).data());
  EXPECT_EQ(iq.GetRingHeldBytes(), 0) << "the stream collects this record";

  // Trigger mode with the mode still enabled: the block path, with its frames.
  iq.SetTriggerMode(true);
  ASSERT_FALSE(iq.IQStreamStart(1000));
  EXPECT_FALSE(stream.IsRunning());
  iq.ResetBuffers(true);
  iq.CopyFrame(VYX_API::test::CraftedFrame(0).data());
  EXPECT_EQ(iq.GetRingHeldBytes(), IQConsumer::kFrameBytes);
}

TEST_F(IQConsumerStream, RecordStoppedBeforeItWasReadIsGone) {
  ASSERT_EQ(iq.IQStreamEnable(true), 0);
  ASSERT_TRUE(iq.IQStreamStart(1000));
  FeedUntilReady();
  ASSERT_TRUE(iq.IsDataReady());
  iq.IQStreamStop();
  EXPECT_FALSE(iq.IsDataReady());
  DSPL::VecCplx32 out;
  EXPECT_EQ(iq.GetIQData(out, 1000, 28e6, 40e6, 112e6, 1.0), VYX_API::errorDataNotReady);
  EXPECT_EQ(iq.GetIQData(out, 0, 28e6, 40e6, 112e6, 1.0), VYX_API::errorDataNotReady);

  // A running stream record ends with the mode, and its thread is joined.
  ASSERT_TRUE(iq.IQStreamStart(1000));
  EXPECT_TRUE(stream.IsRunning());
  ASSERT_EQ(iq.IQStreamEnable(false), 0);
  EXPECT_FALSE(stream.IsRunning());
  EXPECT_FALSE(iq.IsIQStreamEnabled());
  EXPECT_FALSE(iq.IQStreamStart(1000));
}

}  // namespace
}  // namespace vyx_test
