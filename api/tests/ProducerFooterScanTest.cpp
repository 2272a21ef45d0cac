// The producer's footer scan on hand-built groups: the GNSS ring's overflow rule, the
// 1PPS mark under a time-stamp offset, and the event slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tests/ProducerTestSupport.h"
#include "api/usb/BasicFrame.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/Producer.h"

namespace VYX_API::test {
namespace {

class ScanningProducer : public Producer {
 public:
  explicit ScanningProducer(ConsumerSharedState* shared) : Producer(shared, StreamingParameters{}) {}
  using Producer::ApplyTimeTrigger;
  using Producer::ScanFrameFooters;

  // Scans groups of 16 frames that carry text, one byte a frame (a short last group);
  // status: the flags of every frame.
  void Feed(const std::string& text, std::uint16_t status = FrameFooter::STATUS_GNSS) {
    for (std::size_t at = 0; at < text.size(); at += 16) {
      const int n = static_cast<int>(std::min<std::size_t>(16, text.size() - at));
      HostGroup group(n, 0);
      for (int i = 0; i < n; ++i) {
        FrameFooter f = group.Footer(i);
        f.status = status;
        f.gnssByte = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        group.SetFooter(i, f);
      }
      ScanFrameFooters(&group);
    }
  }
};

TEST(ProducerFooterScan, HostGroupSharesItsBufferWithTheSource) {
  std::shared_ptr<std::uint8_t[]> buffer(new std::uint8_t[2 * IFrame::FRAME_BYTES]());
  FrameFooter f;
  f.frameId = 41;
  f.Write(buffer.get() + IFrame::FRAME_BYTES);
  BasicFrame group(buffer, 2);
  EXPECT_FALSE(group.GetValid()) << "not valid until the source says so";
  EXPECT_EQ(group.FramesPerGroup(), 2);
  EXPECT_EQ(group.FrameBytes(), 16384);
  EXPECT_EQ(group.GetData(), buffer.get());
  buffer.reset();  // the source lets go: the group keeps the frames
  EXPECT_EQ(group.Buffer().use_count(), 1);
  EXPECT_EQ(FrameFooter::Read(group.GetData() + IFrame::FRAME_BYTES).frameId, 41u);
}

TEST(ProducerFooterScan, FullGnssRingIsEmptiedBeforeTheNextByte) {
  std::string sent;
  for (int k = 0; k < Producer::GNSS_RING_BYTES; ++k) sent.push_back(static_cast<char>('a' + k % 26));
  ConsumerSharedState shared;
  std::vector<char> out(5000);

  ScanningProducer full(&shared);
  full.Feed(sent);
  full.Feed("X", 0);  // a byte without the valid flag is not taken
  ASSERT_EQ(full.ReadGnssBytes(out.data(), 5000), Producer::GNSS_RING_BYTES);
  EXPECT_EQ(std::string(out.data(), sent.size()), sent);

  ScanningProducer overflow(&shared);
  overflow.Feed(sent + "Z");
  ASSERT_EQ(overflow.ReadGnssBytes(out.data(), 5000), 1);
  EXPECT_EQ(out[0], 'Z');
}

struct PpsCase {
  std::uint64_t offset;
  std::uint16_t index;        // 1PPS index in frame 0
  int markedFrame;            // -1: the mark is lost
  std::uint16_t markedIndex;
};

TEST(ProducerFooterScan, OffsetMovesThePpsMark) {
  const PpsCase cases[] = {
      {0, 100, 0, 100},
      {50, 100, 0, 150},          // stays in the frame at index + offset
      {8000, 177, 0, 8177},       // last sample of the frame
      {8000, 178, 1, 0},          // first sample of the next frame
      {8000, 3022, 1, 2844},
      {16000, 356, -1, 0},        // beyond the next frame: lost
  };
  for (const PpsCase& c : cases) {
    ConsumerSharedState shared;
    ScanningProducer producer(&shared);
    producer.SetTimeStampOffset(c.offset);
    HostGroup group(2, 1000000);
    FrameFooter f = group.Footer(0);
    f.status = FrameFooter::STATUS_PPS;
    f.ppsIndex = c.index;
    group.SetFooter(0, f);
    producer.ScanFrameFooters(&group);
    for (int i = 0; i < 2; ++i) {
      const FrameFooter r = group.Footer(i);
      EXPECT_EQ(r.timeStamp, 1000000 + 8178ull * i - c.offset);
      const bool marked = (r.status & FrameFooter::STATUS_PPS) != 0;
      EXPECT_EQ(marked, i == c.markedFrame) << "offset " << c.offset << " index " << c.index << " frame " << i;
      if (marked) {
        EXPECT_EQ(r.ppsIndex, c.markedIndex);
      }
    }
    std::uint64_t pps = 0;
    EXPECT_EQ(producer.GetEventStatus(Producer::EVENT_PPS, &pps), c.markedFrame >= 0);
    if (c.markedFrame >= 0) {
      EXPECT_EQ(pps, 1000000 + 8178ull * c.markedFrame - c.offset + c.markedIndex);
    }
  }
}

TEST(ProducerFooterScan, EventSlotsTakeFirstTriggerAndLastEventZero) {
  ConsumerSharedState shared;
  ScanningProducer producer(&shared);
  producer.Start();  // running: the event-0 and latest slots are kept for reading
  HostGroup group(4, 5000);
  const std::uint16_t status[4] = {FrameFooter::STATUS_EVENT0, FrameFooter::STATUS_TRIGGER,
                                   FrameFooter::STATUS_TRIGGER | FrameFooter::STATUS_EVENT0, 0};
  for (int i = 0; i < 4; ++i) {
    FrameFooter f = group.Footer(i);
    f.status = status[i];
    f.triggerIndex = static_cast<std::uint16_t>(10 + i);
    group.SetFooter(i, f);
  }
  producer.ScanFrameFooters(&group);
  std::uint64_t v = 0;
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_TRIGGER, &v));
  EXPECT_EQ(v, 5000u + 8178u + 11u);
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_0, &v));
  EXPECT_EQ(v, 5000u + 2u * 8178u);
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_LATEST_TIME_STAMP, &v));
  EXPECT_EQ(v, 5000u + 3u * 8178u);
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_LATEST_TIME_STAMP, &v));  // not cleared by reading

  // A group without event 0 clears its slot; the trigger slot is only written by a trigger.
  HostGroup quiet(1, 90000);
  producer.ScanFrameFooters(&quiet);
  producer.ScanFrameFooters(&group);
  producer.ScanFrameFooters(&quiet);
  EXPECT_FALSE(producer.GetEventStatus(Producer::EVENT_0, &v));
  EXPECT_TRUE(producer.GetEventStatus(Producer::EVENT_TRIGGER, &v));
  EXPECT_EQ(v, 5000u + 8178u + 11u);
  producer.Disconnect();
}

TEST(ProducerFooterScan, ForcedTriggerKeepsAnInstrumentTrigger) {
  ConsumerSharedState shared;
  ScanningProducer producer(&shared);
  HostGroup plain(2, 0);
  producer.ForceTrigger();
  producer.ApplyTimeTrigger(&plain);
  EXPECT_EQ(plain.Footer(0).status, FrameFooter::STATUS_TRIGGER);
  EXPECT_EQ(plain.Footer(0).triggerIndex, 0);
  EXPECT_EQ(plain.Footer(1).status, 0);

  HostGroup marked(1, 0);
  FrameFooter f = marked.Footer(0);
  f.status = FrameFooter::STATUS_TRIGGER;
  f.triggerIndex = 4000;
  marked.SetFooter(0, f);
  producer.ForceTrigger();
  producer.ApplyTimeTrigger(&marked);
  EXPECT_EQ(marked.Footer(0).triggerIndex, 4000);
  // Consumed either way: the next group is not marked.
  HostGroup next(1, 0);
  producer.ApplyTimeTrigger(&next);
  EXPECT_EQ(next.Footer(0).status, 0);
}

}  // namespace
}  // namespace VYX_API::test
