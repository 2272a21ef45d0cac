// The instrument's sequencer on the frame stream: while frames flow, the items of a
// write packet after a pause (mailbox 195, the pause register's writes), a frame count
// (mailbox 233) or a sync-timer reset (mailbox 188) take effect at their point of the
// stream, and a packet arriving meanwhile queues behind them; shown by the frame
// descriptor the frames carry.  Register reads see what has taken effect; a stop
// completes what is still queued; while stopped a packet takes effect at once.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/instrument/RegisterSequencer.h"

namespace VYX_API {
namespace {

constexpr std::size_t kSeqFrameBytes = 16384;
constexpr std::uint16_t kSeqDescriptor = 0x43;

using SeqItems = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

std::uint16_t SeqDescriptorOf(const std::vector<std::uint8_t>& group, int frame) {
  const std::size_t at = static_cast<std::size_t>(frame) * kSeqFrameBytes + 16362;
  return static_cast<std::uint16_t>(group[at] | (group[at + 1] << 8));
}

struct SequenceCase {
  const char* name;
  std::vector<SeqItems> packets;       // sent one after the other, frames flowing
  std::uint16_t readNow;               // the descriptor register read right after the packets
  std::vector<std::uint16_t> frames;   // descriptors of the frames from the one in progress on
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// 220 us are 24,640 sample ticks: the frame in progress when it ends is the fourth after
// the one it starts in (frames of 8,178 ticks).
const SequenceCase kSequenceCases[] = {
    // A frame count holds the next items for that many frames.
    {"FrameCount",
     {{{kSeqDescriptor, 1}, {0x10E9, 2}, {kSeqDescriptor, 2}, {0x10E9, 3}, {kSeqDescriptor, 3}}},
     1,
     {1, 1, 2, 2, 2, 3, 3}},
    // A pause holds them until the first frame that begins after it.
    {"Pause", {{{kSeqDescriptor, 1}, {0x10C3, 220}, {kSeqDescriptor, 2}}}, 1, {1, 1, 1, 1, 2, 2}},
    // Each write of the pause register pauses 50 us.
    {"PauseRegisterWrites", {{{kSeqDescriptor, 1}, {0x0000, 0}, {0x0000, 0}, {kSeqDescriptor, 2}}}, 1, {1, 1, 2, 2}},
    // A packet arriving during a wait queues behind it.
    {"PacketDuringAWait",
     {{{kSeqDescriptor, 1}, {0x10E9, 2}, {kSeqDescriptor, 2}, {0x10C3, 220}, {kSeqDescriptor, 3}, {0x10E9, 1}},
      {{kSeqDescriptor, 4}}},
     1,
     {1, 1, 2, 2, 2, 2, 3, 4, 4}},
    // A sync-timer reset holds the next packet for 100 us.
    {"SyncTimerReset", {{{kSeqDescriptor, 1}, {0x10BC, 0}}, {{kSeqDescriptor, 2}}}, 1, {1, 1, 2, 2}},
    // Without a wait a packet takes effect at once.
    {"NoWait", {{{kSeqDescriptor, 1}}, {{kSeqDescriptor, 2}}}, 2, {2, 2, 2}},
};

class RegisterSequencerStream : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RegisterSequencerStream, DescriptorsFollowTheWaitsOfThePackets) {
  const SequenceCase& c = GetParam();
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.WriteRegs({{kSeqDescriptor, 9}});
  bench.Send(1);
  DataStream stream(bench);
  ASSERT_EQ(SeqDescriptorOf(stream.Group(), 15), 9);
  // The wait moved the clock into frame 16: the packets take effect from it on.
  for (const SeqItems& packet : c.packets) ASSERT_EQ(bench.WriteRegs(packet).Status(), 0);
  EXPECT_EQ(bench.ReadReg(kSeqDescriptor), c.readNow) << "a read sees what has taken effect";
  const std::vector<std::uint8_t> group = stream.Group();
  for (std::size_t k = 0; k < c.frames.size(); ++k) {
    EXPECT_EQ(SeqDescriptorOf(group, static_cast<int>(k)), c.frames[k]) << "frame " << k;
  }
  EXPECT_EQ(bench.Firmware().Sequencer().Queued(), 0u) << "all taken effect by the end of the group";
}

INSTANTIATE_TEST_SUITE_P(Waits, RegisterSequencerStream, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

TEST(RegisterSequencer, AStopCompletesWhatIsQueuedAndWhileStoppedNothingWaits) {
  InstrumentTestBench bench;
  ASSERT_TRUE(bench.Open());
  bench.Send(1);
  DataStream stream(bench);
  stream.Group();
  ASSERT_EQ(bench.WriteRegs({{kSeqDescriptor, 7}, {0x10C3, 5000}, {kSeqDescriptor, 8}}).Status(), 0);
  EXPECT_EQ(bench.ReadReg(kSeqDescriptor), 7);
  bench.Send(2);
  EXPECT_EQ(bench.ReadReg(kSeqDescriptor), 8);
  ASSERT_EQ(bench.WriteRegs({{kSeqDescriptor, 5}, {0x10E9, 4}, {0x10C3, 1000}, {kSeqDescriptor, 6}}).Status(), 0);
  EXPECT_EQ(bench.ReadReg(kSeqDescriptor), 6);
  EXPECT_EQ(bench.Firmware().Sequencer().Queued(), 0u);
}

TEST(RegisterSequencer, SettingsAfterAWaitReachTheSamplesWithTheirFrames) {
  // The tuning of an RF tone (scratch-pad double 4, the centre) changes with the
  // descriptor: the frames of each descriptor carry the tone where its centre puts it.
  InstrumentTestBench bench("bexel:B0000001,tone=1001000000:8000");
  ASSERT_TRUE(bench.Open());
  FrameGenerator::SignalModel model = bench.Firmware().Frames().Model();
  model.tones.clear();
  model.noiseRms = 0.0;
  bench.Firmware().Frames().SetModel(model);
  auto centre = [](double hz) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof hz);
    std::memcpy(&bits, &hz, sizeof hz);
    return SeqItems{{0x1005, static_cast<std::uint16_t>(bits >> 16)},
                    {0x1006, static_cast<std::uint16_t>(bits >> 32)},
                    {0x1007, static_cast<std::uint16_t>(bits >> 48)}};
  };
  SeqItems packet = centre(1.0e9);
  packet.push_back({kSeqDescriptor, 1});
  packet.push_back({0x10E9, 2});
  for (const auto& item : centre(1.0005e9)) packet.push_back(item);
  packet.push_back({kSeqDescriptor, 2});
  bench.Send(1);
  DataStream stream(bench);
  stream.Group();
  ASSERT_EQ(bench.WriteRegs(packet).Status(), 0);
  const std::vector<std::uint8_t> group = stream.Group();
  // The tone at 28 MHz + 1 MHz, then + 0.5 MHz: its phase advance per sample tells.
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* frame = group.data() + static_cast<std::size_t>(k) * kSeqFrameBytes;
    const double expectHz = k < 2 ? 29e6 : 28.5e6;
    // Zero crossings over the frame: two per period.
    int crossings = 0;
    std::int16_t last = static_cast<std::int16_t>(frame[0] | (frame[1] << 8));
    for (std::size_t n = 1; n < 8178; ++n) {
      const auto v = static_cast<std::int16_t>(frame[2 * n] | (frame[2 * n + 1] << 8));
      if ((v >= 0) != (last >= 0)) ++crossings;
      last = v;
    }
    EXPECT_NEAR(crossings / 2.0 * 112e6 / 8178.0, expectHz, 20e3) << "frame " << k;
    EXPECT_EQ(SeqDescriptorOf(group, k), k < 2 ? 1 : 2) << "frame " << k;
  }
}

}  // namespace
}  // namespace VYX_API
