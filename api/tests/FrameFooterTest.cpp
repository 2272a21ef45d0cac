// Footer fields at their byte offsets, by hand-built frames and by the emulated instrument's
// frames taken through the USB frame source.
#include <gtest/gtest.h>

#include <vector>

#include "api/tests/FrameTestBench.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/USBFrameSource.h"

namespace VYX_API::test {
namespace {

void PutLE(std::vector<std::uint8_t>& f, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(FrameFooter, ReadsEveryFieldAtItsOffset) {
  std::vector<std::uint8_t> f(FrameFooter::FRAME_BYTES, 0);
  PutLE(f, 16356, 0xA1B2C3D4u, 4);
  f[16360] = 'G';
  f[16361] = 0x5A;
  PutLE(f, 16362, 0x1234, 2);
  PutLE(f, 16364, 0x89ABCDEFu, 4);
  PutLE(f, 16368, 8177, 2);
  PutLE(f, 16370, 4321, 2);
  PutLE(f, 16372, 17, 2);
  PutLE(f, 16374, 0x03FF, 2);
  PutLE(f, 16376, 0xF123456789ABCDEFull, 8);
  PutLE(f, 0, 0x8001, 2);       // sample 0: -32767
  PutLE(f, 2 * 8177, 0x7FFF, 2);  // last sample

  const FrameFooter footer = FrameFooter::Read(f.data());
  EXPECT_EQ(footer.instrumentWord, 0xA1B2C3D4u);
  EXPECT_EQ(footer.gnssByte, 'G');
  EXPECT_EQ(footer.descriptor, 0x1234);
  EXPECT_EQ(footer.frameId, 0x89ABCDEFu);
  EXPECT_EQ(footer.secondTriggerIndex, 8177);
  EXPECT_EQ(footer.triggerIndex, 4321);
  EXPECT_EQ(footer.ppsIndex, 17);
  EXPECT_EQ(footer.status, 0x03FF);
  EXPECT_EQ(footer.timeStamp, 0xF123456789ABCDEFull);
  EXPECT_EQ(FrameFooter::Sample(f.data(), 0), -32767);
  EXPECT_EQ(FrameFooter::Sample(f.data(), 8177), 32767);

  // Written back into a blank frame it gives the same bytes; the unused byte and the
  // samples are not touched.
  std::vector<std::uint8_t> g(FrameFooter::FRAME_BYTES, 0);
  g[16361] = 0x77;
  footer.Write(g.data());
  for (std::size_t i = 16356; i < FrameFooter::FRAME_BYTES; ++i) {
    if (i == 16361) {
      EXPECT_EQ(g[i], 0x77);
    } else {
      EXPECT_EQ(g[i], f[i]) << "byte " << i;
    }
  }
  for (std::size_t i = 0; i < 16356; ++i) ASSERT_EQ(g[i], 0) << "byte " << i;
}

TEST(FrameFooter, EmulatedFramesCarryDescriptorIdsTimeStampsAndPps) {
  FrameTestBench bench;
  bench.WriteRegister(0x43, 0x2A5);  // frame-descriptor register
  bench.Run();
  std::atomic<bool> running{true};
  USBFrameSource source(*bench.data);
  source.Start(&running);

  std::vector<FrameFooter> footers;
  std::int16_t peak = 0;
  // 1,000 groups span more than one second of sample clock: at least one 1PPS edge.
  for (int g = 0; g < 1000; ++g) {
    bool disconnected = false;
    ReturnStatus reason = 0;
    IFrame* group = source.GetFrames(disconnected, reason, nullptr);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->GetValid());
    ASSERT_FALSE(disconnected);
    for (int i = 0; i < group->FramesPerGroup(); ++i) {
      const std::uint8_t* frame = group->GetData() + static_cast<std::size_t>(i) * FrameFooter::FRAME_BYTES;
      footers.push_back(FrameFooter::Read(frame));
      if (g == 0 && i == 0) {
        for (std::size_t n = 0; n < FrameFooter::SAMPLES_PER_FRAME; ++n) {
          peak = std::max<std::int16_t>(peak, FrameFooter::Sample(frame, n));
        }
      }
    }
    source.ReleaseFrames(group, disconnected, reason, nullptr);
    ASSERT_FALSE(disconnected);
  }
  source.Stop();

  int ppsEdges = 0;
  for (std::size_t k = 0; k < footers.size(); ++k) {
    const FrameFooter& f = footers[k];
    EXPECT_EQ(f.descriptor, 0x2A5);
    if (k > 0) {
      ASSERT_EQ(f.frameId, footers[k - 1].frameId + 1) << "frame " << k;
      ASSERT_EQ(f.timeStamp, footers[k - 1].timeStamp + FrameFooter::SAMPLES_PER_FRAME) << "frame " << k;
    }
    if ((f.status & FrameFooter::STATUS_PPS) != 0) {
      ++ppsEdges;
      ASSERT_LT(f.ppsIndex, FrameFooter::SAMPLES_PER_FRAME);
      // The edge sits on a whole second of the sample clock.
      EXPECT_EQ((f.timeStamp + f.ppsIndex) % FrameFooter::TICKS_PER_SECOND, 0u);
    }
  }
  EXPECT_GE(ppsEdges, 1);
  // The default signal model is a tone of 8,000 counts peak: the samples are decoded.
  EXPECT_GT(peak, 7000);
  EXPECT_LE(peak, 8200);
}

}  // namespace
}  // namespace VYX_API::test
