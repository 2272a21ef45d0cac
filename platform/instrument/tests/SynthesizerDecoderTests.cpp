// The synthesizer words of the emulated board read back into the LO plan: the host's
// write packets of the tuning golden lists replayed (PCB revision 3: 1 GHz after
// Initialize, a same-band re-tune in the integer pre-selection form, 5 GHz on the low first
// IF, 10 MHz on the LF path), the LO1 chain of LO architecture 1 (the LMX2571 clock into
// the ADF4155 that locks the ADF5355's VCO) and the LMX2594 and HMC704 of revision 9 from
// words built field by field from the chips' register tables, the tracking generator's
// ADF5355 on its own chip select and bulk device, and the words that leave a frequency
// undefined.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/TuneReplay.h"

namespace VYX_API::tune {
namespace {

// The plan of a tune as the band plan computes it: the band plan's first IF and second LO, LO1 = cf + IF1
// (every band below 7.5 GHz), and the tone at cf + 1 MHz at 28 MHz + 1 MHz after the data
// inversion, or on the LF path at its own frequency.
struct TuneCase {
  const char* name;
  const char* packets;
  double cfHz;
  double lo1Hz;
  double lo2Hz;
  bool lfPath;
  double toneHz;
  double adcHz;
};

TEST(SynthesizerDecoder, GoldenTunesOfTheDefaultRevisionGiveThePlanOfTheirBand) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  ASSERT_EQ(fw.ProgrammedLoPlan().architecture, 0) << "PCB revision 3";
  Replay(bench, kHmc833Initialize);
  const TuneCase cases[] = {
      {"1 GHz after Initialize", kInitialize, 1 * kGHz, 5.62 * kGHz, 4.48 * kGHz, false, 1.001 * kGHz, 29 * kMHz},
      {"5 GHz on the low first IF", kLowFirstIF, 5 * kGHz, 6.26 * kGHz, 1.12 * kGHz, false, 4.999 * kGHz, 27 * kMHz},
      {"10 MHz on the LF path", kLFPath, 10 * kMHz, 4.63 * kGHz, 4.48 * kGHz, true, 10.5 * kMHz, 10.5 * kMHz},
  };
  for (const TuneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Replay(bench, c.packets);
    EXPECT_EQ(fw.CentreFrequency(), c.cfHz);
    const SynthesizerDecoder::LoPlan plan = fw.ProgrammedLoPlan();
    ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
    ASSERT_TRUE(plan.lo2.decoded) << plan.lo2.fields;
    EXPECT_NEAR(plan.lo1.hz, c.lo1Hz, 1.0) << plan.lo1.fields;
    EXPECT_NEAR(plan.lo2.hz, c.lo2Hz, 1e-3) << plan.lo2.fields;
    EXPECT_EQ(fw.FrontEnd().lfPath, c.lfPath);
    EXPECT_EQ(fw.FrontEnd().dataInversion, !c.lfPath) << "the bands' SwapIQ";
    const FrontEndModel::Placement placed = fw.PlaceInput(c.toneHz);
    EXPECT_TRUE(placed.decoded) << placed.why;
    EXPECT_TRUE(placed.passed);
    EXPECT_NEAR(placed.adcHz, c.adcHz, 1.0);
  }
}

TEST(SynthesizerDecoder, ThePreSelectionFormWithoutAPllIsReportedAndTheToneKeepsTheCentreRule) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  Replay(bench, kHmc833Initialize);
  Replay(bench, kInitialize);
  ASSERT_TRUE(fw.ProgrammedLoPlan().lo1.decoded);
  // A cached VCO: an integer N with Mod2 0 and the VCO's band forced.
  Replay(bench, kSameBand);
  const SynthesizerDecoder::LoPlan plan = fw.ProgrammedLoPlan();
  EXPECT_FALSE(plan.lo1.decoded);
  EXPECT_NE(plan.lo1.fields.find("Int 47"), std::string::npos) << plan.lo1.fields;
  EXPECT_NE(plan.lo1.fields.find("Mod2 0"), std::string::npos) << plan.lo1.fields;
  EXPECT_TRUE(plan.lo2.decoded) << "LO2 keeps its words";
  const FrontEndModel::Placement placed = fw.PlaceInput(1.001 * kGHz);
  EXPECT_FALSE(placed.decoded);
  EXPECT_NE(placed.why.find("LO1"), std::string::npos) << placed.why;

  // The input tone then lies at the digital IF plus its distance from the centre.
  fw.SetInputTones({{1.001 * kGHz, -20.0}});
  std::vector<std::uint8_t> frame(FrameGenerator::FRAME_BYTES);
  fw.NextFrame(frame.data());
  ASSERT_EQ(fw.Frames().PlacedTones().size(), 1u);
  EXPECT_NEAR(fw.Frames().PlacedTones()[0].frequencyHz, 29 * kMHz, 1e-3);
}

TEST(SynthesizerDecoder, ChipsNeverProgrammedAreNotDecoded) {
  for (const char* description : {"bexel:B1,pcb=3", "bexel:B1,pcb=6", "bexel:B1,pcb=9"}) {
    SCOPED_TRACE(description);
    InstrumentTestBench bench(description);
    ASSERT_TRUE(bench.Open());
    const SynthesizerDecoder::LoPlan plan = bench.Firmware().ProgrammedLoPlan();
    EXPECT_FALSE(plan.lo1.decoded);
    EXPECT_FALSE(plan.lo2.decoded);
    EXPECT_NE(plan.lo1.fields.find("not written"), std::string::npos) << plan.lo1.fields;
    EXPECT_FALSE(bench.Firmware().PlaceInput(1 * kGHz).decoded);
  }
}

// ---- LO architecture 1: LMX2571 -> ADF4155 -> ADF5355 VCO ----

// LMX2571 profile F1 words (address << 16 | data) of a row of its table: N, CHDIV1 (4 to
// 7), CHDIV2; pre-R 1, R 1, multiplier 1, integer mode.
std::vector<std::uint32_t> Lmx2571Row(std::uint32_t n, std::uint32_t chdiv1, std::uint32_t chdiv2) {
  return {0x000083,                                                                       // R0: F1F2_SEL 0
          Word(0x040000, {{0, 12, n}}),                                                   // R4: PLL_N_F1
          0x050101,                                                                       // R5: PLL_R_PRE_F1, PLL_R_F1
          Word(0x060000, {{0, 5, 1}, {5, 3, 4}, {8, 2, chdiv1 & 3}, {10, 3, chdiv2}, {13, 3, 7}})};  // R6
}

// ADF4155 registers 0 to 4 for N = INT + (FRAC1 + FRAC2 / MOD2) / 2^24, halved reference, R.
std::vector<std::uint32_t> Adf4155(std::uint32_t intN, std::uint32_t frac1, std::uint32_t mod2, std::uint32_t frac2,
                                   std::uint32_t r) {
  return {Word(4, {{25, 1, 1}, {15, 10, r}, {10, 4, 2}, {7, 1, 1}, {8, 1, 1}, {14, 1, 1}, {27, 3, 6}}),
          Word(3, {{4, 14, frac2}}), Word(2, {{4, 14, mod2}}), Word(1, {{4, 24, frac1}}),
          Word(0, {{4, 16, intN}, {20, 1, 1}})};
}

TEST(SynthesizerDecoder, ArchitectureOneTakesLO1FromThePllOnItsClockThroughTheVcoOutputStage) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A,pcb=6");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  ASSERT_EQ(fw.ProgrammedLoPlan().architecture, 1);
  // The clock at its 112 MHz row (N 20, /5, /8) and the PLL at 5.62 GHz with its 20 kHz
  // VCO offset: PFD 56 MHz, MOD2 112, N = 5,620.02 / 56 = 100.3575.
  Bulk(bench, 14, Lmx2571Row(20, 5, 3));
  Bulk(bench, 12, Adf4155(100, 5997854, 112, 40, 1));
  Spi(bench, 0x40, {Adf5355Output(false, 0)});
  SynthesizerDecoder::LoPlan plan = fw.ProgrammedLoPlan();
  ASSERT_TRUE(plan.lo1Clock.decoded) << plan.lo1Clock.fields;
  EXPECT_DOUBLE_EQ(plan.lo1Clock.hz, 112 * kMHz);
  ASSERT_TRUE(plan.lo1Pll.decoded) << plan.lo1Pll.fields;
  // FRAC2 / MOD2 as the chip takes it: 40 / 112 of the last 2^-24 step (the driver rounds
  // the half-residual into FRAC2), 1.1 Hz below the wanted VCO.
  EXPECT_NEAR(plan.lo1Pll.hz, 5620020000.0, 2.0) << plan.lo1Pll.fields;
  ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
  EXPECT_DOUBLE_EQ(plan.lo1.hz, plan.lo1Pll.hz);

  // The PLL follows its reference: the 80 MHz row (N 20, /7, /8).
  Bulk(bench, 14, Lmx2571Row(20, 7, 3));
  plan = fw.ProgrammedLoPlan();
  EXPECT_DOUBLE_EQ(plan.lo1Clock.hz, 80 * kMHz) << plan.lo1Clock.fields;
  EXPECT_NEAR(plan.lo1.hz, 5620020000.0 * 80.0 / 112.0, 2.0);

  // Above 6.8 GHz the VCO's doubled output; below 3.4 GHz its divided one.
  Spi(bench, 0x40, {Adf5355Output(true, 0)});
  EXPECT_NEAR(fw.ProgrammedLoPlan().lo1.hz, 2.0 * 5620020000.0 * 80.0 / 112.0, 4.0);
  Spi(bench, 0x40, {Adf5355Output(false, 1)});
  EXPECT_NEAR(fw.ProgrammedLoPlan().lo1.hz, 0.5 * 5620020000.0 * 80.0 / 112.0, 1.0);

  // A PLL without its clock is no plan.
  Bulk(bench, 14, {0x000083 | 0x40});  // profile F2 selected
  plan = fw.ProgrammedLoPlan();
  EXPECT_FALSE(plan.lo1.decoded);
  EXPECT_NE(plan.lo1.fields.find("F1F2_SEL"), std::string::npos) << plan.lo1.fields;
}

// ---- revision 9: LMX2594 in its register window, HMC704 on the band switch ----

TEST(SynthesizerDecoder, RevisionNineReadsTheLmx2594WindowAndTheLO2BandSwitch) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A,pcb=9");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  ASSERT_EQ(fw.ProgrammedLoPlan().architecture, 2);
  // LO 5.55 GHz at a 1 GHz centre: VCO 11.1 GHz, fPfd 1,120 MHz / 6, N 59, the largest
  // denominator for base 1,120 and the rounded numerator plus 1, MASH order 4, output A
  // from the channel divider (/2).
  const std::uint32_t den = 4294967040u;
  const std::uint32_t num = 1994091841u;
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> window = {
      {0x3000 | 9, 0x0604},   {0x3000 | 10, 0x10D8}, {0x3000 | 11, 0x0018}, {0x3000 | 12, 0x5006},
      {0x3000 | 34, 0x0000},  {0x3000 | 36, 59},     {0x3000 | 38, static_cast<std::uint16_t>(den >> 16)},
      {0x3000 | 39, static_cast<std::uint16_t>(den)}, {0x3000 | 42, static_cast<std::uint16_t>(num >> 16)},
      {0x3000 | 43, static_cast<std::uint16_t>(num)}, {0x3000 | 44, 0x1FA4}, {0x3000 | 45, 0xC0C0},
      {0x3000 | 75, 0x0800},  {0x3000 | 0, 0x211C},  {0x8036, 0x4000}};
  ASSERT_EQ(bench.WriteRegs(window, 30, 3072).Status(), 0);
  Spi(bench, 0x2000, {0x0000000C});  // an HMC704 register word
  SynthesizerDecoder::LoPlan plan = fw.ProgrammedLoPlan();
  ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
  EXPECT_NEAR(plan.lo1.hz, 5.55 * kGHz, 0.1) << plan.lo1.fields;
  ASSERT_TRUE(plan.lo2.decoded) << plan.lo2.fields;
  EXPECT_EQ(plan.lo2.hz, 4.48 * kGHz) << "band switch high";

  // OSCin 336 MHz without the LO1 clock's high-frequency path; the LO2 band switch low.
  ASSERT_EQ(bench.WriteRegs({{0x4036, 0x4000}, {0x8036, 0x0080}}, 30, 3072).Status(), 0);
  plan = fw.ProgrammedLoPlan();
  EXPECT_NEAR(plan.lo1.hz, 5.55 * kGHz * 336.0 / 1120.0, 0.1);
  EXPECT_EQ(plan.lo2.hz, 1.12 * kGHz);

  // Output A from the VCO itself; then powered down.
  ASSERT_EQ(bench.WriteRegs({{0x8036, 0x4000}, {0x3000 | 45, 0xC8C0}}, 30, 3072).Status(), 0);
  EXPECT_NEAR(fw.ProgrammedLoPlan().lo1.hz, 11.1 * kGHz, 0.2);
  ASSERT_EQ(bench.WriteRegs({{0x3000 | 0, 0x211D}}, 30, 3072).Status(), 0);
  plan = fw.ProgrammedLoPlan();
  EXPECT_FALSE(plan.lo1.decoded);
  EXPECT_NE(plan.lo1.fields.find("POWERDN"), std::string::npos) << plan.lo1.fields;
}

TEST(SynthesizerDecoder, HmcLO2ParkPointsFromItsRegisterAndVcoWords) {
  InstrumentTestBench bench("bexel:B0000001,model=VYXB03A");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  // Register word (data << 1) | (register << 25); VCO sub-register s with value v through
  // register 5 as (s << 3) | (v << 7).
  auto reg = [](std::uint32_t r, std::uint32_t data) { return (data << 1) | (r << 25); };
  auto vco = [&reg](std::uint32_t s, std::uint32_t v) { return reg(5, (s << 3) | (v << 7)); };
  Spi(bench, 0x2000, {reg(2, 1), vco(3, 81), vco(2, 130), vco(0, 0), reg(3, 20)});
  EXPECT_DOUBLE_EQ(fw.ProgrammedLoPlan().lo2.hz, 1.12 * kGHz) << "k 2: VCO 2.24 GHz divided by 2";
  Spi(bench, 0x2000, {vco(3, 64), vco(2, 193), vco(0, 0), reg(3, 20)});
  EXPECT_DOUBLE_EQ(fw.ProgrammedLoPlan().lo2.hz, 4.48 * kGHz) << "k 0.5: VCO 2.24 GHz doubled";
  Spi(bench, 0x2000, {reg(2, 2)});
  EXPECT_DOUBLE_EQ(fw.ProgrammedLoPlan().lo2.hz, 2.24 * kGHz) << "R 2 halves the VCO";
  Spi(bench, 0x2000, {reg(2, 0)});
  EXPECT_FALSE(fw.ProgrammedLoPlan().lo2.decoded);
}

// ---- the tracking generator's ADF5355 (chip select 0x0400, bulk device 10) ----

struct TgWordsCase {
  const char* name;
  bool bulk;
  double vcoHz;
  bool doubled;
  std::uint32_t dividerExponent;
  std::uint32_t powerCode;  // register 6 bits 5:4
  double outputHz;
  double powerDbm;
};

TEST(SynthesizerDecoder, TheTrackingGeneratorsWordsGiveItsOutputOnTheBoardReferenceApartFromLO1) {
  const TgWordsCase cases[] = {
      {"single transfers, the VCO itself", false, 4.62 * kGHz, false, 0, 0, 4.62 * kGHz, -4.0},
      {"a bulk block, the doubled VCO", true, 3.5 * kGHz, true, 0, 3, 7.0 * kGHz, 5.0},
      {"single transfers, the VCO divided by 2", false, 3.6 * kGHz, false, 1, 2, 1.8 * kGHz, 2.0},
  };
  for (const TgWordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* description : {"bexel:B1,tg=1", "bexel:B1,tg=1,pcb=6"}) {
      SCOPED_TRACE(description);
      InstrumentTestBench bench(description);
      ASSERT_TRUE(bench.Open());
      InstrumentFirmware& fw = bench.Firmware();
      double dbm = 0.0;
      EXPECT_FALSE(fw.ProgrammedTgOutput().decoded);
      EXPECT_FALSE(fw.ProgrammedTgPowerDbm(&dbm));
      std::vector<std::uint32_t> words = Adf5355Words(c.vcoHz, 112 * kMHz, 1, c.doubled);
      words.back() = Word(Adf5355Output(c.doubled, c.dividerExponent), {{4, 2, c.powerCode}});
      if (c.bulk) {
        Bulk(bench, 10, words);
      } else {
        Spi(bench, 0x0400, words);
      }
      const SynthesizerDecoder::Reading tg = fw.ProgrammedTgOutput();
      ASSERT_TRUE(tg.decoded) << tg.fields;
      EXPECT_NEAR(tg.hz, c.outputHz, 1.0) << tg.fields;
      EXPECT_NE(tg.fields.find("TG ADF5355"), std::string::npos) << tg.fields;
      ASSERT_TRUE(fw.ProgrammedTgPowerDbm(&dbm));
      EXPECT_EQ(dbm, c.powerDbm);
      EXPECT_FALSE(fw.ProgrammedLoPlan().lo1.decoded) << "LO1 keeps its own words";

      // LO1's words reach LO1 alone; a power-on forgets the generator's.
      Spi(bench, 0x0040, Adf5355Words(5.62 * kGHz, 98 * kMHz, 1, false));
      EXPECT_NEAR(fw.ProgrammedTgOutput().hz, c.outputHz, 1.0);
      fw.PowerOn();
      EXPECT_FALSE(fw.ProgrammedTgOutput().decoded);
      EXPECT_FALSE(fw.ProgrammedTgPowerDbm(&dbm));
    }
  }
}

}  // namespace
}  // namespace VYX_API::tune
