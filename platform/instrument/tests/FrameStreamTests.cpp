// The data endpoint: frames with footers, the signal model, queue order and the data-path
// faults, on the manual clock.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/instrument/FrameGenerator.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {
namespace {

// Reads the data endpoint in groups of 16 frames and checks footers and samples against what the
// instrument was told to do. Command 1 starts a run and command 2 stops it; waits on a read move
// the bench's clock, so the results are exact. Each footer carries a running id and the tick of
// the frame's first sample, at 112 ticks per microsecond. Nearly every check rests on these two:
// ids show frames lost or used up, and stamps give the time at which an expected sample is
// computed.
constexpr std::size_t FRAME = 16384;
// One read of 16 frames, 262144 bytes. It is signed to match the received byte counts, which are
// std::int32_t.
constexpr std::int32_t GROUP = 16 * FRAME;

// A decoded copy of a frame's last 24 bytes. The 8178 samples end at byte 16356, ahead of the
// footer. In status the tests use 0x02 for overrange, 0x40 for a second mark, 0x80 for a trigger
// and 0x200 for a valid gnss character.
struct Footer {
  std::uint8_t gnss;
  std::uint16_t descriptor;
  std::uint32_t id;
  std::uint16_t secondTrigger, trigger, pps, status;
  std::uint64_t stamp;
};

// Puts each field together from single bytes, low byte first, so the pointer needs no alignment.
// It must point to a whole frame of 16384 bytes. The upper halves are widened before they are
// shifted, which keeps them from overflowing an int.
Footer FooterOf(const std::uint8_t* frame) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(frame[at] | (frame[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (std::uint32_t{u16(at + 2)} << 16); };
  Footer f;
  f.gnss = frame[16360];
  f.descriptor = u16(16362);
  f.id = u32(16364);
  f.secondTrigger = u16(16368);
  f.trigger = u16(16370);
  f.pps = u16(16372);
  f.status = u16(16374);
  f.stamp = u32(16376) | (std::uint64_t{u32(16380)} << 32);
  return f;
}

// n counts samples, not bytes, and must stay below 8178 to keep clear of the footer.
std::int16_t Sample(const std::uint8_t* frame, std::size_t n) {
  return static_cast<std::int16_t>(frame[2 * n] | (frame[2 * n + 1] << 8));
}

using Stream = DataStream;

TEST(FrameStream, RunFillsQueuedReadsWithConsecutiveFramesAtTheLiveRate) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // The value of register 0x43 comes back as the descriptor in each footer, which is how a frame
  // is matched to the setting it was taken with.
  bench.WriteRegs({{0x43, 0x0005}});
  bench.clock->AdvanceUs(1000);
  bench.Send(1);
  Stream stream(bench);
  // The elapsed time checked after the loop is 48 * 8178 = 392544 ticks, or 3504.9 us. It is
  // rounded up to 3505 because the clock counts whole microseconds.
  const std::uint64_t start = bench.clock->NowUs();
  std::uint32_t expectId = 0;
  for (int group = 0; group < 3; ++group) {
    // Written before the third read is queued, so all 16 frames of that group must carry the new
    // value.
    if (group == 2) bench.WriteRegs({{0x43, 0x0006}});
    const auto bytes = stream.Group();
    for (int k = 0; k < 16; ++k) {
      const Footer f = FooterOf(&bytes[k * FRAME]);
      EXPECT_EQ(f.id, expectId++);
      // The run starts at 1000 us, which is tick 112000, and each frame is 8178 ticks after the
      // one before. The first frame of group 1 is therefore at 112000 + 16 * 8178 = 242848.
      EXPECT_EQ(f.stamp, 1000ull * 112 + (group * 16 + k) * 8178ull);
      EXPECT_EQ(f.descriptor, group == 2 ? 6 : 5);
    }
  }
  // 48 frames of 8,178 samples at 112 MS/s: the waits moved the clock to their completion.
  EXPECT_EQ(bench.clock->NowUs() - start, (48u * 8178u + 111u) / 112u);
  // This write comes before the count is read; 0x4A then holds the low word and 0x4B the high word
  // of the 48 frames.
  bench.WriteRegs({{0x8041, 0x4000}});
  EXPECT_EQ(bench.ReadRegs({0x4A, 0x4B}), (std::vector<std::uint16_t>{48, 0}));
}

TEST(FrameStream, ReadsCompleteInQueueOrderAndOnlyWhileRunning) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  Stream stream(bench);
  const int a = stream.Queue();
  const int b = stream.Queue();
  EXPECT_FALSE(stream.Wait(a, 100)) << "stopped: no frames";
  bench.Send(1);
  // Waits for the younger read first. The older one must then be complete with a zero wait, which
  // proves the order of filling.
  EXPECT_TRUE(stream.Wait(b));
  EXPECT_TRUE(stream.Wait(a, 0)) << "the older read was filled first";
  std::int32_t got = 0;
  ASSERT_TRUE(stream.Finish(a, got));
  ASSERT_TRUE(stream.Finish(b, got));
  EXPECT_EQ(FooterOf(stream.Buffer(a).data()).id + 16, FooterOf(stream.Buffer(b).data()).id);
  bench.Send(2);
  const int c = stream.Queue();
  EXPECT_FALSE(stream.Wait(c, 1000));
  // Ends the read that is still queued, since no frame will come to fill it; Finish then reports
  // failure.
  stream.Endpoint()->Abort();
  EXPECT_FALSE(stream.Finish(c, got));
}

TEST(FrameStream, FramesHeldAtAStopComeFirstInTheNextRun) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  // 20 frames are one whole group and four more, so the second group read below mixes held and new
  // frames.
  bench.Instrument().HoldFramesAtStop(20);
  bench.WriteRegs({{0x43, 0x0005}});
  bench.Send(1);
  Stream stream(bench);
  // FooterOf copies the fields out, so nothing refers to the group's buffer afterwards.
  const Footer last = FooterOf(&stream.Group()[15 * FRAME]);
  bench.Send(2);
  // Retuned while stopped: a new descriptor, and the next run starts later.
  bench.WriteRegs({{0x43, 0x0006}});
  bench.clock->AdvanceUs(5000);
  const int early = stream.Queue();
  EXPECT_TRUE(stream.Wait(early, 0)) << "held frames are there to read at once";
  bench.Send(1);
  // Read after the start command, as this is the tick from which the stamps of the new frames
  // count.
  const std::uint64_t runStart = bench.Firmware().Frames().RunStartTick();
  std::vector<Footer> footers;
  std::int32_t got = 0;
  ASSERT_TRUE(stream.Finish(early, got));
  for (int k = 0; k < 16; ++k) footers.push_back(FooterOf(&stream.Buffer(early)[k * FRAME]));
  const auto bytes = stream.Group();
  for (int k = 0; k < 16; ++k) footers.push_back(FooterOf(&bytes[k * FRAME]));
  for (std::size_t k = 0; k < footers.size(); ++k) {
    SCOPED_TRACE(k);
    // Ids continue across the stop although the stamps jump, so a host can tell a pause from lost
    // frames.
    EXPECT_EQ(footers[k].id, last.id + 1 + k) << "the ids run on";
    if (k < 20) {
      // Taken before the stop: its descriptor, stamps following the last frame read.
      EXPECT_EQ(footers[k].descriptor, 5);
      EXPECT_EQ(footers[k].stamp, last.stamp + 8178ull * (k + 1));
    } else {
      EXPECT_EQ(footers[k].descriptor, 6);
      // Frame 20 is the first of the new run and carries runStart itself.
      EXPECT_EQ(footers[k].stamp, runStart + 8178ull * (k - 20));
    }
  }
  // A removal empties the FIFO.
  bench.Send(2);
  bench.Instrument().Remove();
  bench.Instrument().Attach();
  ASSERT_TRUE(bench.Open());
  Stream again(bench);
  const int idle = again.Queue();
  EXPECT_FALSE(again.Wait(idle, 100)) << "stopped, nothing held";
  again.Endpoint()->Abort();
}

TEST(FrameStream, SamplesFollowTheSignalModel) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  FrameGenerator::SignalModel model;
  model.tones = {{10.5e6, 6000.0, 0.3}, {-3e6, 1500.0, 0.0}};
  // Without noise each sample can be held to within one count of the formula.
  model.noiseRms = 0.0;
  model.extraStatus = 0x0008;
  bench.Firmware().Frames().SetModel(model);
  bench.clock->AdvanceUs(777);
  bench.Send(1);
  Stream stream(bench);
  const auto bytes = stream.Group();
  // The first and the last frame of the group are compared, so a phase error that grows along the
  // run would show in the second.
  for (int k : {0, 15}) {
    const std::uint8_t* frame = &bytes[k * FRAME];
    const std::uint64_t t0 = FooterOf(frame).stamp;
    // The mask keeps bits 1 to 5: the extra status bit must be set and the overrange bit clear.
    EXPECT_EQ(FooterOf(frame).status & 0x3E, 0x08);
    for (std::size_t n = 0; n < 8178; n += 409) {
      // Time is taken from tick zero, not from the start of the run, because the phase of a tone
      // is tied to the tick count.
      const double t = static_cast<double>(t0 + n) / 112e6;
      const double expect = 6000.0 * std::cos(2 * M_PI * 10.5e6 * t + 0.3) + 1500.0 * std::cos(2 * M_PI * -3e6 * t);
      EXPECT_NEAR(Sample(frame, n), expect, 1.0) << "frame " << k << " sample " << n;
    }
  }
  // Noise: zero mean and the chosen spread.
  model.tones.clear();
  model.noiseRms = 100.0;
  bench.Firmware().Frames().SetModel(model);
  // The model was changed during the run, and the next group already follows it. With 8178 samples
  // and a spread of 100 the mean scatters by about 1.1 and the spread by about 0.8, so the limit
  // of 5 leaves ample room.
  const auto noise = stream.Group();
  double sum = 0, sq = 0;
  for (std::size_t n = 0; n < 8178; ++n) {
    sum += Sample(noise.data(), n);
    sq += double(Sample(noise.data(), n)) * Sample(noise.data(), n);
  }
  EXPECT_NEAR(sum / 8178, 0.0, 5.0);
  EXPECT_NEAR(std::sqrt(sq / 8178), 100.0, 5.0);
}

// The words a host writes for scratch-pad double 4 (words 1 to 3 of the double).
std::vector<std::pair<std::uint16_t, std::uint16_t>> CentreWords(double hz) {
  std::uint64_t bits = 0;
  // Copies the bit pattern, as a cast between the pointer types would break the aliasing rules.
  std::memcpy(&bits, &hz, sizeof bits);
  // The lowest 16 bits are not sent. For the centres used here, whole numbers of hertz below 2^31,
  // those bits are zero, so nothing is lost.
  return {{0x1005, static_cast<std::uint16_t>(bits >> 16)},
          {0x1006, static_cast<std::uint16_t>(bits >> 32)},
          {0x1007, static_cast<std::uint16_t>(bits >> 48)}};
}

TEST(FrameStream, RfTonesSitAtTheDigitalIFPlusTheirOffsetFromTheTunedCentre) {
  // Each tone entry gives a frequency in hertz and an amplitude in counts.
  InstrumentTestBench bench("bexel:B0001,tone=1501000000:6000,tone=1497500000.5:2000,tone=1600000000:9000");
  ASSERT_TRUE(bench.Open());
  FrameGenerator::SignalModel model = bench.Firmware().Frames().Model();
  ASSERT_TRUE(model.tones.empty()) << "RF tones replace the IF test tone";
  // All three tones stay in the model; the one too far from the centre only drops out of the
  // samples.
  ASSERT_EQ(model.rfTones.size(), 3u);
  model.noiseRms = 0.0;
  bench.Firmware().Frames().SetModel(model);
  Stream stream(bench);
  // Expected samples: tone a at 28 + 1 MHz, tone b at 28 - 2.4999995 MHz; the third lies
  // 100 MHz away, beyond the IF.
  auto check = [&](const std::vector<std::uint8_t>& bytes, double centre) {
    for (int k : {0, 15}) {
      const std::uint8_t* frame = &bytes[k * FRAME];
      const std::uint64_t t0 = FooterOf(frame).stamp;
      for (std::size_t n = 0; n < 8178; n += 211) {
        const double t = static_cast<double>(t0 + n) / 112e6;
        // At a centre of 1.5 GHz the tones lie at 29 MHz and 25.5000005 MHz; at 1.495 GHz they lie
        // at 34 MHz and 30.5000005 MHz. The third tone has no term, so any trace of it would break
        // the match.
        const double expect = 6000.0 * std::cos(2 * M_PI * (28e6 + 1501e6 - centre) * t) +
                              2000.0 * std::cos(2 * M_PI * (28e6 + 1497500000.5 - centre) * t);
        ASSERT_NEAR(Sample(frame, n), expect, 1.5) << "centre " << centre << " frame " << k << " sample " << n;
      }
    }
  };
  bench.WriteRegs(CentreWords(1.5e9));
  // Confirms that the three words were joined into the right double before the samples are judged
  // by it.
  EXPECT_DOUBLE_EQ(bench.Firmware().CentreFrequency(), 1.5e9);
  bench.Send(1);
  check(stream.Group(), 1.5e9);
  // A re-tune 5 MHz lower moves both tones up by 5 MHz from the next frame on.
  bench.WriteRegs(CentreWords(1.495e9));
  check(stream.Group(), 1.495e9);
}

TEST(FrameStream, OverrangeIsFlagged) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  FrameGenerator::SignalModel model;
  // The amplitude is above the 32767 a sample can hold. The 1 MHz tone has a period of 112 ticks,
  // so at a start on a whole microsecond the first sample is its crest.
  model.tones = {{1e6, 40000.0, 0.0}};
  bench.Firmware().Frames().SetModel(model);
  bench.Send(1);
  Stream stream(bench);
  const auto bytes = stream.Group();
  EXPECT_EQ(FooterOf(bytes.data()).status & 0x0002, 0x0002);
  // The value is held at the limit; a wrapped one would come out negative.
  EXPECT_EQ(Sample(bytes.data(), 0), 32767);
}

TEST(FrameStream, OnePpsTriggerAndGnssCharacters) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  FrameGenerator::SignalModel model;
  // Frame 2 covers samples 16356 to 24533, so the trigger falls there, at 20000 - 16356 = 3644.
  model.triggerSample = 20000;
  bench.Firmware().Frames().SetModel(model);
  // Ten microseconds before the full second, so the mark falls 1120 samples into the first frame.
  bench.clock->AdvanceUs(999990);  // first sample at tick 111,998,880
  bench.Send(1);
  Stream stream(bench);
  std::vector<std::uint8_t> all;
  // Each frame carries at most one character of text, so many are needed for the sentence. The 96
  // frames last about 7 ms, which is too short for a second mark to come again.
  for (int g = 0; g < 6; ++g) {
    const auto bytes = stream.Group();
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  const Footer first = FooterOf(all.data());
  EXPECT_EQ(first.stamp, 999990ull * 112);
  EXPECT_EQ(first.status & 0x40, 0x40);
  EXPECT_EQ(first.pps, 112000000 - first.stamp);
  EXPECT_EQ(first.status & 0x200, 0) << "no text before the first second";
  const Footer third = FooterOf(&all[2 * FRAME]);
  EXPECT_EQ(third.status & 0x80, 0x80);
  EXPECT_EQ(third.trigger, 20000 - 2 * 8178);
  std::string text;
  for (std::size_t k = 0; k < 96; ++k) {
    const Footer f = FooterOf(&all[k * FRAME]);
    EXPECT_EQ(f.status & 0x40, k == 0 ? 0x40 : 0) << k;
    EXPECT_EQ(f.status & 0x80, k == 2 ? 0x80 : 0) << k;
    // The character counts only where the status bit says so; other frames add nothing to the
    // text.
    if (f.status & 0x200) text.push_back(static_cast<char>(f.gnss));
  }
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  ASSERT_EQ(text.rfind("$GPRMC,120001.00,A,", 0), 0u) << text;
  ASSERT_FALSE(NmeaTail(text).empty()) << text;
  EXPECT_EQ(text.substr(text.find('*')), NmeaTail(text));
}

TEST(FrameStream, DataPathFaults) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(1);
  Stream stream(bench);
  UsbKitEndpoint* data = stream.Endpoint();
  std::int32_t got = 0;

  bench.Instrument().StallData(true);  // waits time out
  int slot = stream.Queue();
  const std::uint64_t before = bench.clock->NowUs();
  // Ten waits at the default time-out add up to 40 s, so each lasts 4 s. The read stays queued
  // throughout and completes once the stall is lifted.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(stream.Wait(slot));
  EXPECT_EQ(bench.clock->NowUs() - before, 40000000u);
  bench.Instrument().StallData(false);
  EXPECT_TRUE(stream.Wait(slot));
  EXPECT_TRUE(stream.Finish(slot, got));
  // The base for the id sum further down.
  const std::uint32_t lastId = FooterOf(&stream.Buffer(slot)[15 * FRAME]).id;

  bench.Instrument().FailNextDataTransfers(1, UsbKitNtStatus::DEVICE_DATA_ERROR, UsbKitUsbdStatus::XACT_ERROR);
  slot = stream.Queue();
  // Wait only tells that the transfer has ended, so it succeeds here too; the failure comes out of
  // Finish, with no bytes.
  EXPECT_TRUE(stream.Wait(slot));
  EXPECT_FALSE(stream.Finish(slot, got));
  EXPECT_EQ(got, 0);
  EXPECT_EQ(data->UsbdStatus(), UsbKitUsbdStatus::XACT_ERROR);

  bench.Instrument().ShortenNextDataTransfers(1, 100000);
  slot = stream.Queue();
  EXPECT_TRUE(stream.Wait(slot));
  // A short transfer counts as a success, so a caller has to look at got. 100000 bytes are six
  // whole frames and part of a seventh.
  EXPECT_TRUE(stream.Finish(slot, got));
  EXPECT_EQ(got, 100000);

  bench.Instrument().FailNextDataBegins(1, UsbKitNtStatus::INSUFFICIENT_RESOURCES, UsbKitUsbdStatus::XACT_ERROR);
  slot = stream.Queue();
  // A read that could not be started has no context. It also used up no frames, which is why the
  // id sum below has no part for it.
  EXPECT_EQ(stream.Context(slot), nullptr);
  EXPECT_EQ(data->NtStatus(), UsbKitNtStatus::INSUFFICIENT_RESOURCES);

  bench.Firmware().Frames().SkipFrameIds(3);
  const auto bytes = stream.Group();
  EXPECT_EQ(FooterOf(bytes.data()).id, lastId + 1 + 16 + 16 + 3) << "lost and short groups consumed their frames";
  EXPECT_EQ(FooterOf(&bytes[FRAME]).id, FooterOf(bytes.data()).id + 1);

  bench.Instrument().StallData(true);  // keep the read queued
  slot = stream.Queue();
  bench.Instrument().Remove();
  // The removal completes the queued read although the endpoint is stalled, so a host waiting on
  // it is released and learns the reason from the status.
  EXPECT_TRUE(stream.Wait(slot));
  EXPECT_FALSE(stream.Finish(slot, got));
  EXPECT_EQ(data->UsbdStatus(), UsbKitUsbdStatus::DEVICE_GONE);
}

// The frame log is what a test holds the host's stream against: its IDs must be the ones
// in the footers the host received, and it must say where a gap, a short and a failed
// transfer happened.
TEST(FrameStream, FrameLogRecordsEachTransfersFramesAndInjectedFaults) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(1);
  Stream stream(bench);
  std::int32_t got = 0;
  stream.Group();  // before the log is on: not recorded
  bench.Instrument().LogDataTransfers(true);

  // What the host got from one transfer. It is later compared with the log record of the same
  // index.
  struct Received {
    std::vector<std::uint32_t> ids;  // of the frames handed over whole
    std::vector<std::uint64_t> stamps;
    std::int32_t bytes = 0;
    bool ok = true;
  };
  std::vector<Received> received;
  // Runs one read from queue to finish and keeps its result, failed or not, so that received and
  // the log stay in step.
  auto transfer = [&] {
    const int slot = stream.Queue();
    EXPECT_TRUE(stream.Wait(slot));
    Received r;
    r.ok = stream.Finish(slot, got);
    // On a failure got is ignored and no frame is taken from the buffer.
    r.bytes = r.ok ? got : 0;
    // Counts only frames that fit whole into the received bytes: 3 * 16384 + 100 bytes give three
    // ids.
    for (std::int32_t k = 0; (k + 1) * static_cast<std::int32_t>(FRAME) <= r.bytes; ++k) {
      r.ids.push_back(FooterOf(&stream.Buffer(slot)[k * FRAME]).id);
      r.stamps.push_back(FooterOf(&stream.Buffer(slot)[k * FRAME]).stamp);
    }
    received.push_back(r);
  };
  transfer();
  // Each fault is armed just before the transfer it is meant to hit; the order has to match the
  // rows of expected below.
  bench.Instrument().DropNextFrames(5);
  transfer();
  bench.Instrument().ShortenNextDataTransfers(1, 3 * FRAME + 100);
  transfer();
  bench.Instrument().FailNextDataTransfers(1);
  transfer();
  transfer();

  const auto log = bench.Instrument().TakeDataTransferLog();
  ASSERT_EQ(log.size(), received.size());
  struct Expected {
    std::size_t bytes;
    bool failed, shortened;
    std::uint32_t skipped;
  };
  const Expected expected[] = {
      {GROUP, false, false, 0}, {GROUP, false, false, 5}, {3 * FRAME + 100, false, true, 0},
      {0, true, false, 0},      {GROUP, false, false, 0},
  };
  for (std::size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    // Numbering starts at zero with the first logged transfer; the group read before the log was
    // on is not counted.
    EXPECT_EQ(log[i].transfer, i);
    EXPECT_EQ(log[i].bytes, expected[i].bytes);
    EXPECT_EQ(log[i].failed, expected[i].failed);
    EXPECT_EQ(log[i].shortened, expected[i].shortened);
    EXPECT_EQ(log[i].idsSkippedBefore, expected[i].skipped);
    EXPECT_EQ(received[i].ok, !expected[i].failed);
    EXPECT_EQ(received[i].bytes, static_cast<std::int32_t>(log[i].bytes));
    // Every transfer took 16 frames, the lost and the short ones too.
    ASSERT_EQ(log[i].frameIds.size(), 16u);
    for (std::size_t k = 1; k < 16; ++k) EXPECT_EQ(log[i].frameIds[k], log[i].frameIds[k - 1] + 1);
    if (i > 0) {
      // The gap shows between records: after the five dropped frames the first id is 6 above the
      // last one of the record before.
      EXPECT_EQ(log[i].frameIds[0], log[i - 1].frameIds[15] + 1 + expected[i].skipped);
    }
    // The host's ids must be the first of the 16 in the record: 16 for a full transfer, three for
    // the short one and none for the failed one.
    const std::vector<std::uint32_t> whole(log[i].frameIds.begin(),
                                           log[i].frameIds.begin() + static_cast<std::ptrdiff_t>(received[i].ids.size()));
    EXPECT_EQ(received[i].ids, whole);
  }
  // The dropped frames were lost in the instrument: their time is missing too.
  EXPECT_EQ(received[1].stamps[0], received[0].stamps[15] + 6u * FrameGenerator::SAMPLES);
  EXPECT_TRUE(bench.Instrument().TakeDataTransferLog().empty()) << "taken records are gone";

  bench.Instrument().LogDataTransfers(false);
  transfer();
  ASSERT_EQ(received.back().ids.size(), 16u);
  // Frames go on as usual with the log off, so the ids continue from the last record taken.
  EXPECT_EQ(received.back().ids[0], log.back().frameIds[15] + 1);
  EXPECT_TRUE(bench.Instrument().TakeDataTransferLog().empty());
}

}  // namespace
}  // namespace VYX_API
