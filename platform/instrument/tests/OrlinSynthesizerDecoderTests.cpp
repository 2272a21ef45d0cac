// The synthesizer words of the emulated Orlin board read back into the LO plan: the
// host's set-up and tune packets replayed on PCB revisions 3 and 2 give the LO1 and LO2
// the band plan computes and place each tone at the digital IF plus its offset; the
// words the drivers' own tests pin give the drivers' frequencies; the MAX2870 and
// ADF4360 words that leave a frequency undefined are reported with their reason; and the
// MAX2870's output stage right after the driver's Initialize words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/instrument/tests/InstrumentTestBench.h"
#include "platform/instrument/tests/OrlinTuneReplay.h"

namespace VYX_API::tune {
namespace {

// A tune as the band plan computes it: LO1 = IF1 + cf on the rows with LO1 above the
// signal, cf - IF1 below it (the synthesizer's own frequency where the request falls
// between its steps: 1,000.2 MHz tunes 1,000 MHz); LO2 at the row's second-LO setting
// (high 2.3 GHz; low 1.05 GHz above revision 2, 1.11 GHz below); the tone at cf +
// offset at the digital IF 28 MHz - (tuned - cf) plus that offset, or on the LF path at
// its own frequency.
struct OrlinPlanCase {
  const char* name;  // as in the replay list
  double lo1Hz;      // 0: LO1 not tuned (the LF path)
  double lo2Hz;
  bool lfPath;
  bool firstIFHigh;
  bool dataInversion;  // the row's SwapIQ
  double toneHz;
  double adcHz;
};

struct OrlinBoardCase {
  std::uint8_t pcbRevision;
  const OrlinTunePackets* tunes;
  std::vector<OrlinPlanCase> plan;
};

const OrlinBoardCase kOrlinBoards[] = {
    {3,
     kOrlinTunesRevision3,
     {
         {"10 MHz", 0.0, 1.05 * kGHz, true, true, false, 10.5 * kMHz, 10.5 * kMHz},
         {"1 GHz", 3.44 * kGHz, 2.3 * kGHz, false, true, true, 1001 * kMHz, 29 * kMHz},
         {"2.2 GHz", 3.39 * kGHz, 1.05 * kGHz, false, false, true, 2201 * kMHz, 29 * kMHz},
         {"5 GHz", 3.81 * kGHz, 1.05 * kGHz, false, false, false, 4999 * kMHz, 27 * kMHz},
         {"3.2 GHz", 4.39 * kGHz, 1.05 * kGHz, false, false, true, 3201 * kMHz, 29 * kMHz},
         {"1,000.2 MHz", 3.44 * kGHz, 2.3 * kGHz, false, true, true, 1001 * kMHz, 29 * kMHz},
     }},
    {2,
     kOrlinTunesRevision2,
     {
         {"10 MHz", 0.0, 1.11 * kGHz, true, true, false, 10.5 * kMHz, 10.5 * kMHz},
         {"1 GHz", 3.44 * kGHz, 2.3 * kGHz, false, true, true, 1001 * kMHz, 29 * kMHz},
         {"2.2 GHz", 4.64 * kGHz, 2.3 * kGHz, false, true, true, 2201 * kMHz, 29 * kMHz},
         {"5 GHz", 2.56 * kGHz, 2.3 * kGHz, false, true, false, 4999 * kMHz, 27 * kMHz},
         {"3.2 GHz", 4.45 * kGHz, 1.11 * kGHz, false, false, true, 3201 * kMHz, 29 * kMHz},
         {"1,000.2 MHz", 3.44 * kGHz, 2.3 * kGHz, false, true, true, 1001 * kMHz, 29 * kMHz},
     }},
};

// SPI transfers in one write packet each (an Orlin instrument takes no command 30).
void OrlinSpi(InstrumentTestBench& bench, std::uint16_t select, const std::vector<std::uint32_t>& words) {
  for (std::uint32_t w : words) VYX_API::Spi(bench, select, w);
}

// An Orlin board of the revision after the host's set-up packets.
struct OrlinBoard {
  explicit OrlinBoard(std::uint8_t pcbRevision)
      : bench("orlin:O0000001,pcb=" + std::to_string(pcbRevision)) {
    EXPECT_TRUE(bench.Open());
    Replay(bench, OrlinSetUp(pcbRevision).c_str());
  }
  InstrumentFirmware& Fw() { return bench.Firmware(); }
  InstrumentTestBench bench;
};

TEST(OrlinSynthesizerDecoder, TheHostsTunesGiveThePlanOfTheirBandOnBothBandTables) {
  for (const OrlinBoardCase& board : kOrlinBoards) {
    SCOPED_TRACE("PCB revision " + std::to_string(board.pcbRevision));
    OrlinBoard b(board.pcbRevision);
    for (std::size_t i = 0; i < board.plan.size(); ++i) {
      const OrlinPlanCase& c = board.plan[i];
      ASSERT_EQ(std::string(board.tunes[i].name), c.name);
      SCOPED_TRACE(c.name);
      Replay(b.bench, board.tunes[i].packets);
      const OrlinSynthesizerDecoder::LoPlan plan = b.Fw().OrlinLoPlan();
      ASSERT_TRUE(plan.lo2.decoded) << plan.lo2.fields;
      EXPECT_NEAR(plan.lo2.hz, c.lo2Hz, 1e-3) << plan.lo2.fields;
      if (c.lo1Hz > 0.0) {
        ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
        EXPECT_NEAR(plan.lo1.hz, c.lo1Hz, 1e-3) << plan.lo1.fields;
      }
      const OrlinFrontEndModel::Settings s = b.Fw().OrlinFrontEnd();
      EXPECT_EQ(s.lfPath, c.lfPath);
      if (!c.lfPath) {
        EXPECT_EQ(s.firstIFHigh, c.firstIFHigh);
      }
      EXPECT_EQ(s.dataInversion, c.dataInversion) << "the row's SwapIQ";
      const FrontEndModel::Placement placed = b.Fw().PlaceInput(c.toneHz);
      EXPECT_TRUE(placed.decoded) << placed.why;
      EXPECT_TRUE(placed.passed) << placed.why;
      EXPECT_NEAR(placed.adcHz, c.adcHz, 1e-3);
    }
  }
}

// ---- the drivers' own golden words ----

// The words the MAX2870 and ADF4360 drivers' tests pin: the MAX2870's Initialize (N 142,
// FRAC 2400, M 2800) then 1 GHz (divider 4, M 14, N 142, FRAC 12: VCO 4 GHz); the
// ADF4360's R counter, control latch of each revision and N latches of 2.3 GHz, 1.05 GHz
// (revision 3's low setting: 2.1 GHz halved) and 1.11 GHz (revision 2's).
struct GoldenWordsCase {
  const char* name;
  std::uint16_t select;
  std::vector<std::uint32_t> words;
  double hz;
};

TEST(OrlinSynthesizerDecoder, TheDriversGoldenWordsGiveTheirFrequencies) {
  const std::vector<std::uint32_t> max2870Initialize = {0x01400005, 0x62930384, 0x0000000B,
                                                        0x40013DC2, 0x2000D781, 0x00474B00};
  const GoldenWordsCase cases[] = {
      {"MAX2870 at 1 GHz", 0x4, {0x62A30184, 0x400133C2, 0x20008071, 0x00470060}, 1 * kGHz},
      {"ADF4360 at 2.3 GHz", 0x8, {0x240071, 0x0D5128, 0x00471E}, 2.3 * kGHz},
      {"ADF4360 low above revision 2", 0x8, {0x240071, 0x0D5128, 0x404116}, 1.05 * kGHz},
      {"ADF4360 low on revision 2", 0x8, {0x240071, 0x0B5120, 0x40450E}, 1.11 * kGHz},
  };
  for (const GoldenWordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentTestBench bench("orlin:O0000001");
    ASSERT_TRUE(bench.Open());
    if (c.select == 0x4) OrlinSpi(bench, 0x4, max2870Initialize);
    OrlinSpi(bench, c.select, c.words);
    const OrlinSynthesizerDecoder::LoPlan plan = bench.Firmware().OrlinLoPlan();
    const SynthesizerDecoder::Reading& reading = c.select == 0x4 ? plan.lo1 : plan.lo2;
    ASSERT_TRUE(reading.decoded) << reading.fields;
    EXPECT_EQ(reading.hz, c.hz) << reading.fields;
  }
}

// ---- words that leave a frequency undefined ----

// The MAX2870 words of the 1 GHz tune (VCO 3.44 GHz on output B; R4, R2, R1, R0) and the
// ADF4360 latches the set-up leaves (R counter, control, N at 2.3 GHz).
constexpr std::uint32_t kMax2870R4 = 0x62830384, kMax2870R2 = 0x400131C2, kMax2870R1 = 0x200081C1,
                        kMax2870R0 = 0x003D0180;
constexpr std::uint32_t kAdf4360R = 0x240071, kAdf4360Control = 0x0D5128, kAdf4360N = 0x00471E;

struct UndecodedCase {
  const char* name;
  std::uint16_t select;  // 0x4 LO1, 0x8 LO2
  std::vector<std::uint32_t> words;
  const char* reason;  // a part of the reading's text
};

void PrintTo(const UndecodedCase& c, std::ostream* os) { *os << c.name; }

class OrlinUndecoded : public ::testing::TestWithParam<UndecodedCase> {};

TEST_P(OrlinUndecoded, TheReadingSaysWhy) {
  const UndecodedCase& c = GetParam();
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  OrlinSpi(bench, 0x4, {kMax2870R4, kMax2870R2, kMax2870R1, kMax2870R0});
  OrlinSpi(bench, 0x8, {kAdf4360R, kAdf4360Control, kAdf4360N});
  InstrumentFirmware& fw = bench.Firmware();
  ASSERT_TRUE(fw.OrlinLoPlan().lo1.decoded) << fw.OrlinLoPlan().lo1.fields;
  ASSERT_TRUE(fw.OrlinLoPlan().lo2.decoded) << fw.OrlinLoPlan().lo2.fields;
  OrlinSpi(bench, c.select, c.words);
  const OrlinSynthesizerDecoder::LoPlan plan = fw.OrlinLoPlan();
  const SynthesizerDecoder::Reading& reading = c.select == 0x4 ? plan.lo1 : plan.lo2;
  EXPECT_FALSE(reading.decoded);
  EXPECT_NE(reading.fields.find(c.reason), std::string::npos) << reading.fields;
  EXPECT_TRUE((c.select == 0x4 ? plan.lo2 : plan.lo1).decoded) << "the other chip keeps its words";
  // The tune's tone is then placed nowhere, and says which LO.
  const FrontEndModel::Placement placed = fw.PlaceInput(1001 * kMHz);
  EXPECT_FALSE(placed.decoded);
  EXPECT_NE(placed.why.find(c.select == 0x4 ? "LO1" : "LO2"), std::string::npos) << placed.why;
}

INSTANTIATE_TEST_SUITE_P(
    Words, OrlinUndecoded,
    ::testing::Values(
        UndecodedCase{"Max2870ShutDown", 0x4, {kMax2870R2 | 0x20}, "SHDN 1"},
        UndecodedCase{"Max2870ChargePumpThreeStated", 0x4, {kMax2870R2 | 0x10}, "TRI 1"},
        UndecodedCase{"Max2870OutputBOff", 0x4, {kMax2870R4 & ~0x100u}, "RFB_EN 0"},
        UndecodedCase{"Max2870RZero", 0x4, {kMax2870R2 & ~(0x3FFu << 14)}, "R 0"},
        // FRAC 60 of M 56.
        UndecodedCase{"Max2870FracNotBelowM", 0x4, {(kMax2870R0 & ~(0xFFFu << 3)) | (60u << 3)}, "FRAC not below M"},
        UndecodedCase{"Max2870ModulusOne", 0x4, {(kMax2870R1 & ~(0xFFFu << 3)) | (1u << 3)}, "M below 2"},
        // N 220 (FRAC 48 of 56): a VCO of 6,184 MHz.
        UndecodedCase{"Max2870VcoAboveItsRange", 0x4, {(kMax2870R0 & ~(0xFFFFu << 15)) | (220u << 15)},
                      "outside 3,000 to 6,000 MHz"},
        UndecodedCase{"Adf4360PoweredDown", 0x8, {kAdf4360Control | (1u << 20)}, "PD1 1"},
        // B 2 (A 7): below the counter's least.
        UndecodedCase{"Adf4360BBelowThree", 0x8, {(kAdf4360N & ~(0x1FFFu << 8)) | (2u << 8)}, "B below 3"},
        // R 14: a VCO of 4.6 GHz.
        UndecodedCase{"Adf4360VcoAboveItsRange", 0x8, {(kAdf4360R & ~(0x3FFFu << 2)) | (14u << 2)},
                      "outside 2,050 to 2,450 MHz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrlinSynthesizerDecoder, ChipsNeverProgrammedAreNotDecoded) {
  InstrumentTestBench bench("orlin:O0000001");
  ASSERT_TRUE(bench.Open());
  InstrumentFirmware& fw = bench.Firmware();
  EXPECT_NE(fw.OrlinLoPlan().lo1.fields.find("MAX2870: register 0 not written"), std::string::npos)
      << fw.OrlinLoPlan().lo1.fields;
  EXPECT_NE(fw.OrlinLoPlan().lo2.fields.find("ADF4360: control latch not written"), std::string::npos)
      << fw.OrlinLoPlan().lo2.fields;
  // The N latch alone: the chip still lacks its R counter.
  OrlinSpi(bench, 0x8, {kAdf4360Control, kAdf4360N});
  EXPECT_NE(fw.OrlinLoPlan().lo2.fields.find("R counter latch not written"), std::string::npos)
      << fw.OrlinLoPlan().lo2.fields;
  // The Bexel/Cazmir chips' selects reach none of them.
  OrlinSpi(bench, 0x40, {kMax2870R0});
  EXPECT_FALSE(fw.OrlinLoPlan().lo1.decoded);
}

// After the set-up alone the MAX2870 holds the driver's Initialize words: the VCO at
// 4 GHz (N 142, FRAC 2400, M 2800), DIVA 1 and BDIV 1.  The chip takes BDIV 1 as output
// B from the VCO itself, so it runs at 4 GHz, where the driver's own reading (the VCO
// over 2^DIVA) gives 2 GHz.  The LF path never uses LO1 and every RF tune writes register
// 4 again with BDIV 1 only at divider 1, so no tune meets the difference.
TEST(OrlinSynthesizerDecoder, TheInitializeWordsPutTheVcoItselfOnOutputB) {
  OrlinBoard b(3);
  const OrlinSynthesizerDecoder::LoPlan plan = b.Fw().OrlinLoPlan();
  ASSERT_TRUE(plan.lo1.decoded) << plan.lo1.fields;
  EXPECT_NEAR(plan.lo1.hz, 4 * kGHz, 1e-3) << plan.lo1.fields;
  EXPECT_NE(plan.lo1.fields.find("N 142, FRAC 2400, M 2800"), std::string::npos) << plan.lo1.fields;
  EXPECT_NE(plan.lo1.fields.find("DIVA 1, BDIV 1"), std::string::npos) << plan.lo1.fields;
  EXPECT_NEAR(plan.lo2.hz, 1.05 * kGHz, 1e-3) << "Initialize parks LO2 low";
}

}  // namespace
}  // namespace VYX_API::tune
