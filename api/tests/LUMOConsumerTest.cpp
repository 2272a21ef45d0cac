// The Lumo consumer with a recording stand-in of the engine, the test thread
// acting as the producer: records spaced by the FFT interval (samples between
// them skipped, or shared when the record is the longer), each stamped with
// the footer of the frame it starts in plus its offset there and the status
// of the frames passed; the interval cut to what the ring holds; the restart
// at a whole frame after an overflow; the playback block size following the
// interval; the hold of fast playback on a full ring; and the ready poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "api/consumers/LUMOConsumer.h"
#include "api/tests/FrameTestBench.h"
#include "api/usb/FrameFooter.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {
namespace {

using VYX_API::test::Eventually;

// Time stamps tick once per sample, so the footers of contiguous frames lie kFrame = 8,178 apart,
// and a sample's stamp is its frame's footer plus its offset in that frame.
constexpr std::int64_t kFrame = LUMOConsumer::kSamplesPerFrame;
// Kept below 32,767 so that each value fits a positive int16. A record shifted by fewer than
// 30,000 samples shows as wrong values; a shift of exactly 30,000 would look the same.
constexpr int kValuePeriod = 30000;  // sample values count stream positions modulo this

// The engine as the consumer sees it, recording every record it is given.
class RecordingEngine : public LumoEngine {
 public:
  struct Record {
    double timeStamp;
    bool triggered;
    double secondsBuffered;
    unsigned status;
    std::vector<int> values;  // the samples back in ADC counts
  };

  // Takes the interval in samples and hands it to the consumer in seconds: 20,000 samples at the
  // 112 MHz rate are about 179 microseconds. It overwrites the span too, so SetSpan has to come
  // after it.
  void Set(int numTdPts, std::int64_t intervalSamples) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_numTdPts = numTdPts;
    m_interval = static_cast<double>(intervalSamples) / LUMOConsumer::kSampleRate;
    m_span = m_interval;
  }
  void SetSpan(double seconds) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_span = seconds;
  }
  // From here on the worker stays inside Apply with its next record, as a slow engine would keep
  // it. Release has to come before the consumer is stopped, because the worker cannot end while it
  // waits here.
  void Hold() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_hold = true;
  }
  void Release() {
    {
      // The flag changes under the mutex that the wait in Apply uses, so the worker cannot test
      // it, miss the wake-up and sleep on.
      std::lock_guard<std::mutex> lock(m_lock);
      m_hold = false;
    }
    m_wake.notify_all();
  }
  // True once a record has been stored and the worker is blocked on it, not as soon as Hold was
  // called. A test that needs a stalled worker polls this first.
  bool Holding() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting;
  }
  std::vector<Record> Records() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
  }
  std::atomic<bool> frameAvailable{false};

  void GetSettings(int& numTdPts, double& span) override {
    std::lock_guard<std::mutex> lock(m_lock);
    numTdPts = m_numTdPts;
    span = m_span;
  }
  double GetDynamicFFtInterval() override {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_interval;
  }
  void Apply(DSPL::VecReal32& samples, double timeStamp, bool triggered, double buffered, unsigned status) override {
    Record r{timeStamp, triggered, buffered, status, {}};
    // The consumer delivers floats scaled by 1/32767. Multiplying back and rounding restores the
    // exact count, since the float error at 30,000 is far below one half; a plain cast could drop
    // 8,178 to 8,177.
    for (int i = 0; i < samples.GetSize(); ++i) r.values.push_back(static_cast<int>(std::lround(samples[i] * 32767.0)));
    std::unique_lock<std::mutex> lock(m_lock);
    // The record is stored before the wait and under the same lock as m_waiting, so a test that
    // sees Holding() also finds the record in Count(). The wait gives up the mutex, which keeps
    // the other accessors usable during a hold.
    m_records.push_back(std::move(r));
    m_waiting = m_hold;
    m_wake.wait(lock, [this] { return !m_hold; });
    m_waiting = false;
  }
  bool IsFrameBufferAvailable() override { return frameAvailable.load(); }

 private:
  std::mutex m_lock;
  std::condition_variable m_wake;
  int m_numTdPts = 0;
  double m_interval = 0.0;
  double m_span = 0.0;
  bool m_hold = false;
  bool m_waiting = false;
  std::vector<Record> m_records;
};

// Frames whose samples count their stream position and whose footers carry
// the time stamps and status words a case chooses.
class FrameFeed {
 public:
  explicit FrameFeed(LUMOConsumer& consumer) : m_consumer(consumer), m_frame(FrameFooter::FRAME_BYTES) {}

  // The next frame of the stream, with this footer time stamp and status.
  void Feed(std::uint64_t timeStamp, std::uint16_t status = 0, std::uint16_t descriptor = 0) {
    const std::int64_t first = m_position;
    // Values follow the stream position across frames: frame 1 starts with 8,178, and frame 3,
    // starting at 24,534, wraps to 0 at its sample 5,466.
    for (std::int64_t j = 0; j < kFrame; ++j) {
      const auto v = static_cast<std::int16_t>((first + j) % kValuePeriod);
      std::memcpy(&m_frame[static_cast<std::size_t>(2 * j)], &v, 2);
    }
    FrameFooter f;
    f.timeStamp = timeStamp;
    f.status = status;
    f.descriptor = descriptor;
    f.frameId = static_cast<std::uint32_t>(m_stamps.size());
    f.Write(m_frame.data());
    // One buffer serves all frames and the next Feed overwrites it, so the consumer has to take
    // its copy before CopyFrame returns.
    m_consumer.CopyFrame(m_frame.data());
    m_stamps.push_back(timeStamp);
    m_statuses.push_back(status);
    m_firsts.push_back(first);
    // Position and lists advance even if the consumer drops the frame. First() and Stamp()
    // therefore stay right for frames fed after an overflow or a reset.
    m_position += kFrame;
  }
  std::size_t Frames() const { return m_stamps.size(); }
  std::uint64_t Stamp(std::size_t frame) const { return m_stamps[frame]; }
  std::uint16_t Status(std::size_t frame) const { return m_statuses[frame]; }
  std::int64_t First(std::size_t frame) const { return m_firsts[frame]; }

 private:
  LUMOConsumer& m_consumer;
  std::vector<std::uint8_t> m_frame;
  std::int64_t m_position = 0;
  std::vector<std::uint64_t> m_stamps;
  std::vector<std::uint16_t> m_statuses;
  std::vector<std::int64_t> m_firsts;
};

// The record holds the n samples of the stream from position `first` on.
::testing::AssertionResult HoldsSamplesFrom(const RecordingEngine::Record& r, std::int64_t first, int n) {
  if (static_cast<int>(r.values.size()) != n)
    return ::testing::AssertionFailure() << r.values.size() << " samples, expected " << n;
  // Compares modulo the value period and stops at the first difference, so a failure names the
  // sample where the record leaves the stream.
  for (int k = 0; k < n; ++k) {
    if (r.values[static_cast<std::size_t>(k)] != (first + k) % kValuePeriod)
      return ::testing::AssertionFailure() << "sample " << k << " is " << r.values[static_cast<std::size_t>(k)]
                                           << ", expected stream position " << first + k;
  }
  return ::testing::AssertionSuccess();
}

// The consumer's worker uses both members. Each test makes its consumer as a local of the test
// body, so it is destroyed, and its worker joined, before they go.
class LUMOConsumerTest : public ::testing::Test {
 protected:
  ConsumerSharedState shared;
  RecordingEngine engine;
};

struct SpacingCase {
  const char* what;
  int numTdPts;
  std::int64_t intervalSamples;
  // A step other than 8,178 proves that a record's stamp comes from its own frame's footer and is
  // not counted on from the first. With 20,000, the record at position 16,000 lies 7,822 into
  // frame 1 and is stamped 1,027,822.
  std::uint64_t stampStep;  // between consecutive frame footers (8,178: contiguous)
  int frames;
};

class LUMOConsumerSpacing : public LUMOConsumerTest, public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(LUMOConsumerSpacing, RecordsStartOneIntervalApartStampedWithTheirFrameFooterPlusTheOffset) {
  const SpacingCase& c = GetParam();
  LUMOConsumer consumer(&shared, false);
  engine.Set(c.numTdPts, c.intervalSamples);
  consumer.Start(&engine);
  EXPECT_EQ(consumer.GetBlockFrames(), LUMOConsumer::kBlockFrames);
  FrameFeed feed(consumer);
  for (int i = 0; i < c.frames; ++i) {
    // A trigger in frame 3, an overrange in frame 5, a further status bit in the first frame.
    const std::uint16_t status = i == 3   ? FrameFooter::STATUS_TRIGGER
                                 : i == 5 ? FrameFooter::STATUS_EVENT0
                                 : i == 0 ? std::uint16_t{0x0004}
                                          : std::uint16_t{0};
    feed.Feed(1000000 + c.stampStep * static_cast<std::uint64_t>(i), status);
  }
  // Records whose samples and footers are surely all there.
  const std::int64_t total = c.frames * kFrame;
  const std::int64_t span = std::max<std::int64_t>(c.intervalSamples, c.numTdPts);
  // Counts the starts that leave room for a whole record or interval, plus one spare frame for the
  // footers. For 12 frames, interval 3,000 and 1,000 points: (98,136 - 3,000 - 8,178) / 3,000 + 1
  // = 29. The worker may deliver more, hence the >= below.
  const std::size_t expected = static_cast<std::size_t>((total - span - kFrame) / c.intervalSamples + 1);
  ASSERT_TRUE(Eventually([&] { return engine.Count() >= expected; })) << engine.Count() << " records";
  consumer.Stop();
  const auto records = engine.Records();
  for (std::size_t i = 0; i < expected; ++i) {
    SCOPED_TRACE(testing::Message() << "record " << i);
    const std::int64_t p = static_cast<std::int64_t>(i) * c.intervalSamples;
    const auto frame = static_cast<std::size_t>(p / kFrame);
    const std::int64_t offset = p % kFrame;
    // Exact comparison of doubles is sound here, as these stamps are whole numbers far below 2^53.
    EXPECT_EQ(records[i].timeStamp, static_cast<double>(feed.Stamp(frame) + static_cast<std::uint64_t>(offset)));
    EXPECT_TRUE(HoldsSamplesFrom(records[i], p, c.numTdPts));
    // The status of every frame that begins after this record's start, up to the next record's start.
    unsigned status = i == 0 ? feed.Status(0) : 0;
    // A frame that begins exactly at the next record's start still counts for this record; the
    // next one looks from the frame after it, so no status is counted twice. With interval 3,000,
    // record 8 starts at 24,000 in frame 2 and the next at 27,000 in frame 3, so record 8 carries
    // frame 3's trigger.
    const auto next = static_cast<std::size_t>((p + c.intervalSamples) / kFrame);
    for (std::size_t f = frame + 1; f <= next; ++f) status |= feed.Status(f);
    EXPECT_EQ(records[i].status, status);
    EXPECT_EQ(records[i].triggered, (status & FrameFooter::STATUS_TRIGGER) != 0);
  }
}

// Apart from the case with gaps, test names depend on the position in the list. A further case
// needs its own branch, or it would become a second "Contiguous", and gtest wants unique names.
INSTANTIATE_TEST_SUITE_P(
    Cases, LUMOConsumerSpacing,
    ::testing::Values(SpacingCase{"interval longer than the record", 1000, 3000, 8178, 12},
                      SpacingCase{"record near a frame's end, footers with gaps", 1000, 8000, 20000, 12},
                      SpacingCase{"record longer than the interval", 3000, 1000, 8178, 6},
                      SpacingCase{"contiguous records", 833, 833, 9000, 6}),
    [](const auto& info) { return std::string(info.param.what).find("gaps") != std::string::npos ? "NearFrameEnd"
                                  : info.index == 0                                                  ? "LongInterval"
                                  : info.index == 2                                                  ? "LongRecord"
                                                                                                     : "Contiguous"; });

class LUMOConsumerCut : public LUMOConsumerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LUMOConsumerCut, IntervalLongerThanTheRingAllowsIsCutToTheRing) {
  const bool simulation = GetParam();
  LUMOConsumer consumer(&shared, simulation);
  engine.Set(1000, 112000000);  // one second
  // Live, the span is just 1,000 samples, so the cut can come from the dynamic interval alone. In
  // simulation both are one second.
  engine.SetSpan(simulation ? 1.0 : 1000 / LUMOConsumer::kSampleRate);
  consumer.Start(&engine);
  FrameFeed feed(consumer);
  // The longest interval leaves one frame and one slot of the ring free: 1,999 frames, or
  // 16,347,822 samples in place of 112,000,000.
  const std::int64_t cut = LUMOConsumer::kSampleSlots - (kFrame + 1);
  ASSERT_EQ(cut, 1999 * kFrame);
  for (int i = 0; i < LUMOConsumer::kRingFrames; ++i) feed.Feed(5000 + 8178ull * static_cast<std::uint64_t>(i));
  EXPECT_FALSE(consumer.IsPaused()) << "2,000 frames fit";
  ASSERT_TRUE(Eventually([&] { return engine.Count() >= 1; }));
  // Taking the first record uses up one cut interval, 1,999 of the 2,000 frames. Without this wait
  // the second batch could meet a ring that is still full and pause the consumer.
  ASSERT_TRUE(Eventually([&] { return consumer.BufferedSamples() == kFrame; }));
  // One frame is left in the ring, so 1,999 more fill it without overflow and again make up a
  // whole interval.
  for (int i = 0; i < LUMOConsumer::kRingFrames - 1; ++i)
    feed.Feed(5000 + 8178ull * static_cast<std::uint64_t>(LUMOConsumer::kRingFrames + i));
  ASSERT_TRUE(Eventually([&] { return engine.Count() >= 2; }));
  consumer.Stop();
  const auto records = engine.Records();
  EXPECT_EQ(records[0].timeStamp, 5000.0);
  EXPECT_DOUBLE_EQ(records[0].secondsBuffered, kFrame / LUMOConsumer::kSampleRate);
  EXPECT_EQ(records[1].timeStamp, 5000.0 + static_cast<double>(cut));
  EXPECT_TRUE(HoldsSamplesFrom(records[1], cut, 1000));
}

INSTANTIATE_TEST_SUITE_P(Modes, LUMOConsumerCut, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Simulation" : "Live"; });

TEST_F(LUMOConsumerTest, AfterAnOverflowTheFirstRecordStartsAtAWholeFrameWithAFreshFooter) {
  LUMOConsumer consumer(&shared, false);
  engine.Set(1000, 1000);
  engine.Hold();
  consumer.Start(&engine);
  FrameFeed feed(consumer);
  feed.Feed(100);
  ASSERT_TRUE(Eventually([&] { return engine.Holding(); })) << "the worker is busy with the first record";
  int fed = 0;
  // The first frame and 1,999 more fill the ring. The 1,000 samples of the record already taken
  // free less than a frame, so the 2,000th frame fed here finds no room. The bound ends the loop
  // if no pause comes.
  while (!consumer.IsPaused() && fed < 3 * LUMOConsumer::kRingFrames) {
    feed.Feed(100 + 8178ull * feed.Frames());
    ++fed;
  }
  ASSERT_TRUE(consumer.IsPaused()) << "the full ring paused the consumer";
  EXPECT_EQ(fed, LUMOConsumer::kRingFrames) << "the ring held 2,000 frames (one was taken before the hold)";

  engine.Release();
  ASSERT_TRUE(Eventually([&] { return !consumer.IsPaused(); })) << "the worker saw the pause";
  EXPECT_EQ(consumer.BufferedSamples(), 0);
  EXPECT_EQ(consumer.BufferedFooters(), 0);
  // Counted once both rings are empty, so records[before] is the first one built from the frames
  // fed next. Their stamps start far from the old ones, which would expose a leftover footer.
  const std::size_t before = engine.Count();
  const std::size_t restart = feed.Frames();
  for (int i = 0; i < 4; ++i) feed.Feed(9000000 + 8178ull * static_cast<std::uint64_t>(i));
  ASSERT_TRUE(Eventually([&] { return engine.Count() >= before + 2; }));
  consumer.Stop();
  const auto records = engine.Records();
  EXPECT_EQ(records[before].timeStamp, 9000000.0);
  EXPECT_TRUE(HoldsSamplesFrom(records[before], feed.First(restart), 1000));
  EXPECT_EQ(records[before + 1].timeStamp, 9001000.0);
}

class LUMOConsumerPlayback : public LUMOConsumerTest, public ::testing::WithParamInterface<int> {};

TEST_P(LUMOConsumerPlayback, ChangedIntervalChangesTheBlockSizeAndEmptiesBothRings) {
  const int mode = GetParam();
  LUMOConsumer consumer(&shared, false);
  shared.pacingMode.store(mode);
  engine.Set(1000, 20000);
  consumer.Start(&engine);
  ASSERT_TRUE(Eventually([&] { return consumer.GetBlockFrames() == 3; })) << "ceil(20,000 / 8,178) frames";
  FrameFeed feed(consumer);
  feed.Feed(700);
  feed.Feed(700 + 8178);
  // Two frames hold 16,356 samples, less than the interval of 20,000, so the worker leaves them in
  // the ring and the reset below has something to empty.
  ASSERT_TRUE(Eventually([&] { return consumer.BufferedSamples() == 2 * kFrame; })) << "short of one interval";
  EXPECT_EQ(consumer.BufferedFooters(), 2);

  // 40,000 / 8,178 is 4.9, hence blocks of 5 frames. The worker finds the new interval by itself,
  // without a restart or a new frame.
  engine.Set(1000, 40000);
  ASSERT_TRUE(Eventually([&] {
    return consumer.GetBlockFrames() == 5 && consumer.BufferedSamples() == 0 && consumer.BufferedFooters() == 0;
  }));
  // Clears the flag first, so that in mode 2 a ready consumer below is the effect of a record and
  // not left over from the start or the reset.
  consumer.ClearReady();
  const std::size_t restart = feed.Frames();
  for (int i = 0; i < 6; ++i) feed.Feed(50000000 + 8178ull * static_cast<std::uint64_t>(i));
  ASSERT_TRUE(Eventually([&] { return engine.Count() >= 1; }));
  if (mode == 2) {
    EXPECT_TRUE(Eventually([&] { return consumer.IsReady(); })) << "each record lets the producer go on";
  }
  consumer.Stop();
  const auto records = engine.Records();
  EXPECT_EQ(records[0].timeStamp, 50000000.0) << "the reset frames are forgotten";
  EXPECT_TRUE(HoldsSamplesFrom(records[0], feed.First(restart), 1000));
}

INSTANTIATE_TEST_SUITE_P(Modes, LUMOConsumerPlayback, ::testing::Values(1, 2, 3));

// Counts the producer's waits for room; the n-th wait empties the rings.
class CountingLumoConsumer : public LUMOConsumer {
 public:
  using LUMOConsumer::LUMOConsumer;
  int waits = 0;
  int emptyAt = 0;

 protected:
  void WaitForRoom() override {
    // Returns at once instead of sleeping, so 50 waits cost no time. As the count is at least 1
    // here, emptyAt = 0 means that room never comes.
    if (++waits == emptyAt) ResetBuffers(true);
  }
};

TEST_F(LUMOConsumerTest, FullRingPausesTheConsumerAfterTheFastPlaybackHold) {
  struct Case {
    int mode;
    int emptyAt;
    int waits;
    bool paused;
  };
  // Modes 0 and 1 pause at once; 2 and 3 wait up to 50 times first. In the last case the third
  // wait empties the rings, so the frame is stored after all and the consumer runs on.
  const Case cases[] = {{0, 0, 0, true}, {1, 0, 0, true}, {2, 0, 50, true}, {3, 0, 50, true}, {3, 3, 3, false}};
  // Makes the constructor create the rings. Start is not called in this test, so no worker drains
  // them and the counts are exact.
  shared.allocateBuffers.store(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", room after wait " << c.emptyAt);
    CountingLumoConsumer consumer(&shared, false);
    shared.pacingMode.store(c.mode);
    consumer.emptyAt = c.emptyAt;
    ASSERT_TRUE(consumer.HasRings()) << "made at construction";
    FrameFeed feed(consumer);
    for (int i = 0; i < LUMOConsumer::kRingFrames; ++i) feed.Feed(8178ull * static_cast<std::uint64_t>(i));
    EXPECT_EQ(consumer.waits, 0);
    EXPECT_FALSE(consumer.IsPaused());
    feed.Feed(0);
    EXPECT_EQ(consumer.waits, c.waits);
    EXPECT_EQ(consumer.IsPaused(), c.paused);
    // After a pause the 2,000 old footers are still there: the producer drops the new frame and
    // leaves the emptying to the worker. After the reset, the one footer is that of the frame that
    // had waited.
    EXPECT_EQ(consumer.BufferedFooters(), c.paused ? LUMOConsumer::kRingFrames : 1);
  }
}

TEST_F(LUMOConsumerTest, StaleFramesAndFramesBeforeTheRingsExistAreIgnored) {
  LUMOConsumer consumer(&shared, false);
  EXPECT_FALSE(consumer.HasRings()) << "no rings before the first start without the allocate flag";
  FrameFeed feed(consumer);
  feed.Feed(0);
  // An interval of 1,000,000 samples needs more than 122 frames, so the worker takes none of those
  // fed here and the buffered counts can be checked without polling.
  engine.Set(1000, 1000000);
  consumer.Start(&engine);
  ASSERT_TRUE(consumer.HasRings());
  shared.currentFrameDescriptor.store(7);
  feed.Feed(0, 0, 6);
  EXPECT_EQ(consumer.BufferedSamples(), 0) << "a descriptor from before the last settings change";
  feed.Feed(0, 0, 7);
  EXPECT_EQ(consumer.BufferedSamples(), kFrame);
  consumer.ResetBuffers(false);
  EXPECT_EQ(consumer.BufferedSamples(), 0);
  EXPECT_EQ(consumer.BufferedFooters(), 0);
}

TEST_F(LUMOConsumerTest, WaitForDataReadyReportsNoFrameBeforeTheFirstStart) {
  LUMOConsumer consumer(&shared, false);
  engine.frameAvailable.store(true);
  // Preset to true, so the check below proves that the call writes false even though the engine
  // reports a frame.
  bool ready = true;
  EXPECT_EQ(consumer.WaitForDataReady(0, &ready), noError);
  EXPECT_FALSE(ready);
  ready = true;
  EXPECT_EQ(consumer.WaitForDataReady(3, &ready), noError);
  EXPECT_FALSE(ready);
  EXPECT_EQ(consumer.WaitForDataReady(0, nullptr), errorParameter);

  engine.Set(1000, 1000);
  consumer.Start(&engine);
  EXPECT_TRUE(consumer.IsRunning());
  EXPECT_EQ(consumer.WaitForDataReady(0, &ready), noError);
  EXPECT_TRUE(ready);
  engine.frameAvailable.store(false);
  consumer.SetStatusCode(3101);
  EXPECT_EQ(consumer.WaitForDataReady(2, &ready), 3101) << "the producer's disconnect reason";
  EXPECT_FALSE(ready);
  consumer.Stop();
  EXPECT_FALSE(consumer.IsRunning());
}

TEST_F(LUMOConsumerTest, StartAgainAfterStopResetsTheRingsAndDestructorStopsARunningConsumer) {
  auto consumer = std::make_unique<LUMOConsumer>(&shared, false);
  engine.Set(1000, 100000);
  // The cast selects the overload for the real engine; a bare nullptr would fit both pointer
  // types.
  consumer->Start(static_cast<DSPL::LumoProcessing*>(nullptr));
  EXPECT_FALSE(consumer->IsRunning()) << "no engine, no start";
  consumer->Start(&engine);
  FrameFeed feed(*consumer);
  feed.Feed(0);
  consumer->Stop();
  // Stop leaves the samples in the ring, as one frame is short of the 100,000 interval. Emptying
  // them and restoring the block size, set to 9 here to show it, is left to the next Start.
  EXPECT_EQ(consumer->BufferedSamples(), kFrame);
  consumer->SetBlockFrames(9);
  consumer->Start(&engine);
  EXPECT_EQ(consumer->BufferedSamples(), 0);
  EXPECT_EQ(consumer->GetBlockFrames(), LUMOConsumer::kBlockFrames);
  consumer.reset();  // joins the running worker
}

}  // namespace
}  // namespace VYX_API
