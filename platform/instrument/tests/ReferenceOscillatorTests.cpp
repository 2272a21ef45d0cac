// The reference oscillator: the sample clock's fractional frequency error,
// corrected by the reference DAC's code as the SPI engine receives it, in the
// 1PPS stamps of the auxiliary data, the time-stamp registers and the frames.
#include "platform/instrument/tests/InstrumentTestBench.h"

#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ReferenceOscillator.h"

namespace VYX_API {
namespace {

// Ticks of the sample clock in one second when its error is zero.
constexpr std::uint64_t R = 112000000;

// The 1PPS stamp of the auxiliary data now (record 4, payload words 1 to 4).
std::uint64_t PpsStamp(InstrumentTestBench& bench) {
  // Mask 0x10 asks for record 4 alone, so its key is word 7, its length word 8 and its payload
  // starts at word 9. The stamp is therefore in words 10 to 13, lowest word first.
  const Reply r = bench.Send(25, {0x10, 0});
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.w.size() > 13 ? r.w[7] : 0xFFFF, 4);
  if (r.w.size() <= 13) return 0;
  return r.w[10] | (std::uint64_t{r.w[11]} << 16) | (std::uint64_t{r.w[12]} << 32) |
         (std::uint64_t{r.w[13]} << 48);
}

// The time-stamp registers after a latch.
std::uint64_t LatchedTicks(InstrumentTestBench& bench) {
  // The latch must come before the reads, so that the four words belong to one count.
  bench.WriteRegs({{0x41, 0x8000}});
  const std::vector<std::uint16_t> w = bench.ReadRegs({0x4C, 0x4D, 0x4E, 0x4F});
  return w[0] | (std::uint64_t{w[1]} << 16) | (std::uint64_t{w[2]} << 32) | (std::uint64_t{w[3]} << 48);
}

TEST(ReferenceOscillator, WithoutAModelTheClockIsExactAndTheDacChangesNothing) {
  InstrumentTestBench bench("bexel:B0001");
  ASSERT_TRUE(bench.Open());
  // With a model at 1e-8 a code, 1000 would lie 1,048 codes below mid-scale and cost about 3,521
  // ticks over these three seconds, so an effect would show in the stamps.
  Spi(bench, 0x0004, 1000);
  bench.clock->AdvanceUs(3000000);
  EXPECT_EQ(PpsStamp(bench), 3 * R);
  EXPECT_EQ(LatchedTicks(bench), 3 * R);
  EXPECT_FALSE(bench.Firmware().RefOscillator().Modelled());
  EXPECT_EQ(bench.Firmware().RefOscillator().FractionalError(), 0.0);
}

TEST(ReferenceOscillator, TheErrorRunsTheClockFastAndTheDacCodeCorrectsIt) {
  InstrumentTestBench bench("bexel:B0001,refosc=1e-6");
  ASSERT_TRUE(bench.Open());
  ReferenceOscillator& osc = bench.Firmware().RefOscillator();
  EXPECT_EQ(osc.DacCode(), 2048u);
  bench.clock->AdvanceUs(2000000);
  // An error of 1e-6 adds 112 ticks to each second of 112,000,000.
  EXPECT_EQ(PpsStamp(bench), 2 * (R + 112));
  // 100 codes down at 1e-8 a code: the clock is exact from here on.
  bench.clock->AdvanceUs(500000);
  // The new code acts from 2.5 s on and leaves the ticks already counted alone. The third second
  // thus gains 56 ticks from its fast half; applying the corrected rate to the past would lose the
  // earlier surplus too.
  Spi(bench, 0x0004, 2048 - 100);
  EXPECT_EQ(osc.DacCode(), 1948u);
  EXPECT_DOUBLE_EQ(osc.FractionalError(), 0.0);
  bench.clock->AdvanceUs(500000);
  const std::uint64_t third = PpsStamp(bench);
  EXPECT_EQ(third, 2 * (R + 112) + R + 56) << "half a second fast, half exact";
  bench.clock->AdvanceUs(1000000);
  EXPECT_EQ(PpsStamp(bench) - third, R);
  // The clock stands exactly at 4 s, so the running count equals the stamp of that second.
  EXPECT_EQ(LatchedTicks(bench), third + R);
  // Other chip selects leave it alone; a power-on returns the DAC to mid-scale.
  Spi(bench, 0x0200, 0);
  EXPECT_EQ(osc.DacCode(), 1948u);
  // The configured error applies at mid-scale, so returning to code 2048 brings back the full
  // 1e-6.
  bench.Firmware().PowerOn();
  EXPECT_EQ(osc.DacCode(), 2048u);
  EXPECT_DOUBLE_EQ(osc.FractionalError(), 1e-6);
}

// One board's description and a DAC transfer on its chip select, with the code and the fractional
// error expected after it.
struct DacCase {
  const char* description;
  std::uint16_t select;
  std::uint32_t word;      // the DAC's SPI word
  std::uint32_t code;      // the code it carries
  double error;            // afterwards
};

TEST(ReferenceOscillator, EachBoardsDacAndSlope) {
  // The error is the configured one plus the slope times the code's distance from mid-scale: for
  // the cazmir entry, -2e-6 + 100 x 2e-8 = 0. With pcb=9 the code sits above two low bits and
  // mid-scale is 131072, so 6,400 codes correct what 100 do on the 2048-centred DAC. An error of 0
  // still enables the model, as the last entry's single code shows.
  const DacCase cases[] = {
      {"bexel:B0001,refosc=1e-6", 0x0004, 0x1000 | 1948, 1948, 0.0},  // mode bits ignored
      {"bexel:B0001,pcb=9,refosc=1e-6", 0x0004, (131072u - 6400u) << 2, 131072 - 6400, 0.0},
      {"cazmir:C0001,refosc=-2e-6:2e-8", 0x0004, 2048 + 100, 2148, 0.0},
      {"orlin:O0001,refosc=1e-5", 0x0020, ((412u | 0xFC00u) << 2) & 0xFFFF, 412, 0.0},
      {"bexel:B0001,refosc=0", 0x0004, 2049, 2049, 1e-8},
  };
  for (const DacCase& c : cases) {
    SCOPED_TRACE(c.description);
    InstrumentTestBench bench(c.description);
    ASSERT_TRUE(bench.Open());
    Spi(bench, c.select, c.word);
    EXPECT_EQ(bench.Firmware().RefOscillator().DacCode(), c.code);
    // The tolerance absorbs floating-point rounding yet is far below the effect of one code.
    EXPECT_NEAR(bench.Firmware().RefOscillator().FractionalError(), c.error, 1e-15);
  }
}

TEST(ReferenceOscillator, FramesFollowTheSampleClock) {
  InstrumentTestBench bench("bexel:B0001,refosc=1e-3");
  ASSERT_TRUE(bench.Open());
  bench.clock->AdvanceUs(1000000);
  ASSERT_EQ(bench.Send(1).Status(), 0);
  InstrumentFirmware& fw = bench.Firmware();
  EXPECT_EQ(fw.Frames().RunStartTick(), R + R / 1000) << "the run starts at the fast clock's tick";
  bench.clock->AdvanceUs(1000000);
  // The second second yields 112,112,000 ticks, or 13,708 full frames of 8,178 samples; an exact
  // clock would give 13,695. The next frame lacks 202 samples, less than two microseconds of the
  // fast clock.
  const std::uint64_t expected = (R + R / 1000) / 8178;
  EXPECT_EQ(fw.FramesAvailable(), expected);
  const std::uint64_t due = fw.FramesDueUs(expected + 1);
  EXPECT_GT(due, bench.clock->NowUs());
  // The difference is unsigned, so it relies on the due time being later than now, as checked
  // above.
  const std::uint64_t lateBy = due - bench.clock->NowUs();
  bench.clock->AdvanceUs(lateBy - 1);
  EXPECT_EQ(fw.FramesAvailable(), expected) << "one microsecond before it is due";
  bench.clock->AdvanceUs(1);
  EXPECT_EQ(fw.FramesAvailable(), expected + 1);
}

TEST(ReferenceOscillator, TheDescriptionsForm) {
  std::vector<InstrumentSpec> s;
  std::string error;
  ASSERT_TRUE(EmulatorConfig::Parse("bexel,refosc=1e-6;orlin,REFOSC=-2.5e-7:3e-8;cazmir", s, error)) << error;
  EXPECT_TRUE(s[0].refOsc);
  EXPECT_EQ(s[0].refOscError, 1e-6);
  // Zero stands for a slope left out of the description. It cannot be confused with a written one,
  // because a slope of 0 is refused below.
  EXPECT_EQ(s[0].refOscSlope, 0.0);
  EXPECT_TRUE(s[1].refOsc);
  EXPECT_EQ(s[1].refOscError, -2.5e-7);
  EXPECT_EQ(s[1].refOscSlope, 3e-8);
  EXPECT_FALSE(s[2].refOsc);
  // Refused in turn: no value, an empty value, an error too large (1e-3 is accepted above), slopes
  // of zero, below zero and too large, and text that is no number.
  for (const char* bad : {"bexel,refosc", "bexel,refosc=", "bexel,refosc=2e-3", "bexel,refosc=1e-6:0",
                          "bexel,refosc=1e-6:-1e-8", "bexel,refosc=1e-6:1e-4", "bexel,refosc=x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(EmulatorConfig::Parse(bad, s, error));
  }
}

}  // namespace
}  // namespace VYX_API
