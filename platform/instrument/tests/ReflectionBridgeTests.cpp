// The reflection bridge of a Bexel/Cazmir instrument with a tracking generator: the
// generator's tone reaches the receiver through the path the bridge fields select (the
// reference arm, the reflection arm with the load's raw reflection, the crossover, or
// nothing) for each load; the sequencer's markers stamp their inline slots with the
// ticks of the frame stream; bridge fields written after a wait switch the tone at
// their sample, inside a frame.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ReflectionBridge.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API {
namespace {

using tune::Adf5355Words;
using tune::kGHz;
using tune::kMHz;

constexpr std::size_t kBridgeFrameBytes = 16384;
constexpr std::size_t kBridgeSamples = 8178;
// 112 samples hold 29 whole cycles of the tone: windows of such lengths see no leakage.
constexpr std::size_t kBridgeWholeCycles = 112;
constexpr std::size_t kBridgeFrameWindow = 73 * kBridgeWholeCycles;
constexpr double kBridgeToneRfHz = 4.62 * kGHz;
constexpr double kBridgeCentreHz = 4.619 * kGHz;  // the tone at the 28 MHz IF + 1 MHz
constexpr double kBridgeToneAdcHz = 29 * kMHz;
// Register 0x35: generator on, high band, no crossover (bit 10 set), bridge select, enable.
constexpr std::uint16_t kGenOn = 0x0001 | 0x0010 | 0x0400;
constexpr std::uint16_t kReferenceWord = kGenOn;
constexpr std::uint16_t kReflectionWord = kGenOn | (2u << 8) | 0x0002;
constexpr std::uint16_t kCrossoverWord = 0x0001 | 0x0010;
constexpr std::uint16_t kIsolatedWord = kGenOn | (1u << 8);

// A bench whose generator puts its tone at kBridgeToneRfHz, -10 dBm, and no other signal.
struct BridgeBench {
  explicit BridgeBench(const std::string& description = "bexel:B1,tg=1") : bench(description) {
    EXPECT_TRUE(bench.Open());
    FrameGenerator::SignalModel model = bench.Firmware().Frames().Model();
    model.tones.clear();
    model.noiseRms = 0.0;
    bench.Firmware().Frames().SetModel(model);
    tune::Spi(bench, 0x0400, Adf5355Words(kBridgeToneRfHz, 112 * kMHz, 1, false));
    tune::WriteCentre(bench, kBridgeCentreHz);
    EXPECT_EQ(bench.WriteRegs({{ReflectionBridge::MAILBOX_GENERATOR_LEVEL, 1000}}).Status(), 0);
  }
  InstrumentTestBench bench;
};

std::int16_t BridgeSample(const std::uint8_t* frame, std::size_t n) {
  return static_cast<std::int16_t>(frame[2 * n] | (frame[2 * n + 1] << 8));
}

std::uint64_t BridgeStamp(const std::uint8_t* frame) {
  std::uint64_t t = 0;
  for (int b = 7; b >= 0; --b) t = (t << 8) | frame[16376 + b];
  return t;
}

// The tone's complex amplitude over samples [first, first + count) of a frame whose
// first sample is at tick t0: referred to tick 0, so that frames and windows compare.
std::complex<double> BridgePhasor(const std::uint8_t* frame, std::uint64_t t0, std::size_t first,
                                  std::size_t count) {
  std::complex<double> sum;
  const double w = 2.0 * std::numbers::pi * kBridgeToneAdcHz / 112e6;
  for (std::size_t n = first; n < first + count; ++n) {
    const double tick = static_cast<double>((t0 + n) % 112000000u);
    sum += static_cast<double>(BridgeSample(frame, n)) * std::polar(1.0, -w * tick);
  }
  return 2.0 * sum / static_cast<double>(count);
}

// The tone of one whole frame of the stream with register 0x35 set to `word`.
std::complex<double> BridgeFramePhasor(BridgeBench& b, std::uint16_t word) {
  EXPECT_EQ(b.bench.WriteRegs({{ReflectionBridge::REG_TRACKING_GENERATOR, word}}).Status(), 0);
  b.bench.Send(1);
  DataStream stream(b.bench);
  const std::vector<std::uint8_t> group = stream.Group();
  b.bench.Send(2);
  const std::uint8_t* frame = group.data() + 3 * kBridgeFrameBytes;
  return BridgePhasor(frame, BridgeStamp(frame), 0, kBridgeFrameWindow);
}

TEST(ReflectionBridge, LoadsAreTheirStandardsAndTheKnownDevice) {
  const double f = 2 * kGHz;
  const double w = 2.0 * std::numbers::pi * f;
  EXPECT_EQ(ReflectionBridge::LoadReflection(ReflectionBridge::Load::Matched, f), std::complex<double>(0.0, 0.0));
  const std::complex<double> dut = ReflectionBridge::LoadReflection(ReflectionBridge::Load::KnownDevice, f);
  EXPECT_NEAR(std::abs(dut), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(std::arg(-dut), std::remainder(-2.0 * w * 100e-12, 2.0 * std::numbers::pi), 1e-9);
  const std::complex<double> sh = ReflectionBridge::LoadReflection(ReflectionBridge::Load::Short, f);
  EXPECT_NEAR(std::abs(sh), 1.0, 1e-12);
  EXPECT_NEAR(std::arg(-sh), std::remainder(-2.0 * w * 42.063e-12, 2.0 * std::numbers::pi), 1e-9);
  const std::complex<double> op = ReflectionBridge::LoadReflection(ReflectionBridge::Load::Open, f);
  EXPECT_NEAR(std::abs(op), 1.0, 1e-12);
  // The fringe capacitance adds to the offset's phase: about -2 atan(w C Z0).
  const double c = 99.14e-15 + 353.6e-27 * f + 62.23e-36 * f * f;
  EXPECT_NEAR(std::arg(op), -2.0 * std::atan(w * c * 50.0) - 2.0 * w * 37.026e-12, 1e-9);
  // The raw reflection of a matched load is the directivity alone.
  EXPECT_NEAR(std::abs(ReflectionBridge::RawReflection(ReflectionBridge::Load::Matched, f)), 0.03, 1e-12);
}

TEST(ReflectionBridge, TheFieldsChooseThePath) {
  struct Case {
    std::uint16_t word;
    ReflectionBridge::Path path;
  };
  const Case cases[] = {
      {kReferenceWord, ReflectionBridge::Path::Reference},
      {kReflectionWord, ReflectionBridge::Path::Reflection},
      {kReflectionWord & ~0x0002, ReflectionBridge::Path::None},  // the bridge not enabled
      {kCrossoverWord, ReflectionBridge::Path::Crossover},
      {kCrossoverWord | (3u << 8), ReflectionBridge::Path::Crossover},
      {kIsolatedWord, ReflectionBridge::Path::None},
      {kReferenceWord & ~0x0001, ReflectionBridge::Path::None},  // the generator off
  };
  for (const Case& c : cases) {
    RegisterFile registers;
    registers.Poke(ReflectionBridge::REG_TRACKING_GENERATOR, c.word);
    EXPECT_EQ(ReflectionBridge::Routed(registers), c.path) << std::hex << c.word;
  }
}

TEST(ReflectionBridge, EachPathCarriesTheGeneratorsToneForEachLoad) {
  struct Case {
    const char* name;
    ReflectionBridge::Load load;
  };
  const Case cases[] = {{"open", ReflectionBridge::Load::Open},
                        {"short", ReflectionBridge::Load::Short},
                        {"load", ReflectionBridge::Load::Matched},
                        {"dut", ReflectionBridge::Load::KnownDevice}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The load from the description.
    BridgeBench b(std::string("bexel:B1,tg=1,load=") + c.name);
    ASSERT_EQ(b.bench.Firmware().ReflectionLoad(), c.load);
    const std::complex<double> reference = BridgeFramePhasor(b, kReferenceWord);
    ASSERT_GT(std::abs(reference), 100.0);
    const std::complex<double> reflection = BridgeFramePhasor(b, kReflectionWord);
    const std::complex<double> expected = ReflectionBridge::RawReflection(c.load, kBridgeToneRfHz);
    EXPECT_NEAR(std::abs(reflection / reference - expected), 0.0, 2e-3);
    const std::complex<double> crossover = BridgeFramePhasor(b, kCrossoverWord);
    EXPECT_NEAR(std::abs(crossover / reference), std::pow(10.0, -20.0 / 20.0), 1e-3);
    EXPECT_LT(std::abs(BridgeFramePhasor(b, kIsolatedWord)), 1.0);
  }
  // A test's call changes the load.
  BridgeBench b;
  EXPECT_EQ(b.bench.Firmware().ReflectionLoad(), ReflectionBridge::Load::Matched);
  b.bench.Firmware().SetReflectionLoad(ReflectionBridge::Load::Short);
  const std::complex<double> reference = BridgeFramePhasor(b, kReferenceWord);
  const std::complex<double> reflection = BridgeFramePhasor(b, kReflectionWord);
  EXPECT_NEAR(std::abs(reflection / reference -
                       ReflectionBridge::RawReflection(ReflectionBridge::Load::Short, kBridgeToneRfHz)),
              0.0, 2e-3);
}

TEST(ReflectionBridge, TheGeneratorsLevelAndItsAbsence) {
  BridgeBench b;
  const std::complex<double> at10 = BridgeFramePhasor(b, kReferenceWord);
  ASSERT_EQ(b.bench.WriteRegs({{ReflectionBridge::MAILBOX_GENERATOR_LEVEL, 3000}}).Status(), 0);
  const std::complex<double> at30 = BridgeFramePhasor(b, kReferenceWord);
  EXPECT_NEAR(20.0 * std::log10(std::abs(at30) / std::abs(at10)), -20.0, 0.05);
  // No tracking generator fitted: no tone.
  BridgeBench without("bexel:B1");
  EXPECT_LT(std::abs(BridgeFramePhasor(without, kReferenceWord)), 1.0);
}

TEST(ReflectionBridge, MarkersStampTheirSlotsAndTheSwitchFallsInsideAFrame) {
  BridgeBench b("bexel:B1,tg=1,load=dut");
  ASSERT_EQ(b.bench.WriteRegs({{ReflectionBridge::REG_TRACKING_GENERATOR, kReferenceWord}}).Status(), 0);
  b.bench.Send(1);
  DataStream stream(b.bench);
  stream.Group();
  // The reference window after 300 us, the switch 700 us later, the reflection
  // window's marker 20 us after it.
  ASSERT_EQ(b.bench
                .WriteRegs({{0x10C3, 300},
                            {0x10D5, 0},
                            {0x10C3, 0},
                            {0x10D5, 1},
                            {0x10C3, 700},
                            {ReflectionBridge::REG_TRACKING_GENERATOR, kReflectionWord},
                            {0x10C3, 0},
                            {0x10C3, 20},
                            {0x10D5, 2},
                            {0x10C3, 700},
                            {0x10D5, 3}})
                .Status(),
            0);
  std::vector<std::uint16_t> addresses;
  for (std::uint16_t r = 0; r < 16; ++r) addresses.push_back(InstrumentFirmware::REG_INLINE_TIME_STAMPS + r);
  const std::vector<std::uint16_t> words = b.bench.ReadRegs(addresses);
  std::uint64_t marker[4] = {};
  for (int k = 0; k < 4; ++k) {
    for (int i = 3; i >= 0; --i) marker[k] = (marker[k] << 16) | words[4 * k + i];
  }
  EXPECT_EQ(marker[1] - marker[0], 0u);
  EXPECT_EQ(marker[2] - marker[1], (700u + 20u) * 112u);
  EXPECT_EQ(marker[3] - marker[2], 700u * 112u);
  // Slots no marker wrote keep the packets' arrival stamps, which move on by one slot a
  // packet; the markers' stay.
  const std::vector<std::uint16_t> pair =
      b.bench.ReadRegs({InstrumentFirmware::REG_INLINE_TIME_STAMPS + 4 * 8, InstrumentFirmware::REG_INLINE_TIME_STAMPS + 4 * 9});
  EXPECT_EQ(b.bench.ReadReg(InstrumentFirmware::REG_INLINE_TIME_STAMPS + 4 * 9), pair[0]);
  EXPECT_EQ(b.bench.ReadReg(InstrumentFirmware::REG_INLINE_TIME_STAMPS + 4 * 1), words[4]);

  const std::uint64_t switchTick = marker[1] + 700u * 112u;
  std::vector<std::uint8_t> frames;
  for (int g = 0; g < 4; ++g) {
    const std::vector<std::uint8_t> group = stream.Group();
    frames.insert(frames.end(), group.begin(), group.end());
  }
  b.bench.Send(2);
  const std::uint64_t first = BridgeStamp(frames.data());
  ASSERT_LT(first, marker[0]) << "the markers lie in the frames fetched";
  const std::size_t frameIndex = static_cast<std::size_t>((switchTick - first) / kBridgeSamples);
  ASSERT_LT((frameIndex + 1) * kBridgeFrameBytes, frames.size() + 1);
  const std::uint8_t* frame = frames.data() + frameIndex * kBridgeFrameBytes;
  const std::uint64_t t0 = BridgeStamp(frame);
  const std::size_t at = static_cast<std::size_t>(switchTick - t0);
  // Windows of whole cycles on either side of the switch's sample.
  const std::size_t room = std::min(at, kBridgeSamples - at);
  const std::size_t window = std::min<std::size_t>(room / kBridgeWholeCycles, 9) * kBridgeWholeCycles;
  ASSERT_GE(window, kBridgeWholeCycles) << "the switch at sample " << at;
  // Before the switch's sample the reference arm, from it on the reflection arm.
  const std::complex<double> reference = BridgePhasor(frame, t0, at - window, window);
  const std::complex<double> reflection = BridgePhasor(frame, t0, at, window);
  const std::complex<double> expected =
      ReflectionBridge::RawReflection(ReflectionBridge::Load::KnownDevice, kBridgeToneRfHz);
  EXPECT_NEAR(std::abs(reflection / reference - expected), 0.0, 5e-3);
  // The frame before holds the reference arm alone.
  const std::uint8_t* previous = frame - kBridgeFrameBytes;
  EXPECT_NEAR(std::abs(BridgePhasor(previous, BridgeStamp(previous), 0, kBridgeFrameWindow) / reference - 1.0), 0.0, 5e-3);
}

TEST(ReflectionBridge, TheDescriptionRefusesAnUnknownLoad) {
  std::vector<InstrumentSpec> specs;
  std::string error;
  EXPECT_FALSE(EmulatorConfig::Parse("bexel:B1,tg=1,load=half", specs, error));
  EXPECT_NE(error.find("load must be open, short, load or dut"), std::string::npos) << error;
}

}  // namespace
}  // namespace VYX_API
