// The DSP of the comb measurements on synthetic captures of a comb (FakeIQConsumer):
// the geometry of the defaults; the PRBS comb's lines in order, relative to the centre
// line, with their offsets signed by the LO1 side; the HDR comb against a reference that
// bends between its lines, read at each line itself, its phase left without trend and
// both smoothed; and the captures and references the measurement refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "api/tests/support/FakeIQConsumer.h"
#include "devices/bexel/calibration/CombAnalysis.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::test {
namespace {

using VYX_API::test::FakeIQConsumer;

// The PRBS comb of the IF normalisation's defaults, tuned 1,250 Hz off.
CombAnalysis::Capture PrbsDefaults() {
  CombAnalysis::Capture c;
  c.centreHz = 43e6;
  c.clockHz = 112e6;
  c.length = 2047;
  c.periods = 200;
  c.bandwidthHz = 50e6;
  c.sampleRateHz = 112e6;
  c.tuningOffsetHz = 1250.0;
  return c;
}

// The high-resolution comb of the HDR normalisation's defaults over fewer blocks.
CombAnalysis::Capture HdrOfBlocks(std::int32_t blocks) {
  CombAnalysis::Capture c;
  c.centreHz = 23e6;
  c.clockHz = 56e6;
  c.length = 16383;
  c.periods = blocks;
  c.samplesPerChip = 2;
  c.bandwidthHz = 2e6;
  c.sampleRateHz = 112e6;
  c.tuningOffsetHz = -700.0;
  return c;
}

// A capture of the lines first ... first + n - 1 of the comb (line m at m x spacing),
// placed as the tuning puts them (the requested centre at a quarter of the sample rate
// less the tuning offset), each at its level (dBm, full scale 10 dBm) and phase.
DSPL::VecReal32 CombCapture(const CombAnalysis::Capture& c, std::int64_t first, const std::vector<double>& dBm,
                            const std::vector<double>& rad) {
  FakeIQConsumer iq;
  iq.signal = FakeIQConsumer::Signal::PRBSComb;
  iq.combSpacingHz = c.clockHz / c.length;
  iq.combFirstLineHz = c.sampleRateHz / 4.0 - c.tuningOffsetHz + static_cast<double>(first) * iq.combSpacingHz - c.centreHz;
  iq.combLines = static_cast<int>(dBm.size());
  iq.combLevelsDbm = dBm;
  iq.combPhasesRad = rad;
  const std::vector<float> samples = iq.Capture(c.length * c.samplesPerChip * c.periods, 1.0f / 32767.0f);
  DSPL::VecReal32 out;
  out.Import(samples.data(), static_cast<int>(samples.size()));
  return out;
}

TEST(CombAnalysis, TheDefaultsGiveTheLinesAboutTheCentreLine) {
  CombAnalysis::Geometry g;
  ASSERT_TRUE(CombAnalysis::MakeGeometry(PrbsDefaults(), g));
  EXPECT_NEAR(g.spacingHz, 54714.216, 5e-4);
  EXPECT_NEAR(g.centreLineHz, 43005373.7, 0.05);
  EXPECT_NEAR(g.centreLineHz / g.spacingHz, 786.0, 1e-9);
  EXPECT_NEAR(g.offsetHz, 5373.7, 0.05);
  EXPECT_EQ(g.e, 457);
  EXPECT_EQ(g.blockLength, 2047);
  ASSERT_TRUE(CombAnalysis::MakeGeometry(HdrOfBlocks(100), g));
  EXPECT_NEAR(g.spacingHz, 3418.1774, 1e-4);
  EXPECT_NEAR(g.centreLineHz / g.spacingHz, 6729.0, 1e-9);
  EXPECT_EQ(g.e, 293);
  EXPECT_EQ(g.blockLength, 32766);
}

struct CombSideCase {
  const char* name;
  bool lo1HighSide;
  double offsetSign;  // of d in the lines' offsets
};

void PrintTo(const CombSideCase& c, std::ostream* os) { *os << c.name; }

class CombAnalysisSides : public ::testing::TestWithParam<CombSideCase> {};

// Line 786 + j at a level and phase of its own: bin i holds line 786 + i - 457, relative to
// line 786.  With LO1 on the low side the mix turns the other way and takes the mirror of
// the samples; the offsets are signed by the side in either case.
TEST_P(CombAnalysisSides, ThePrbsLinesComeInOrderRelativeToTheCentreLine) {
  const CombSideCase& side = GetParam();
  CombAnalysis::Capture c = PrbsDefaults();
  c.lo1HighSide = side.lo1HighSide;
  std::vector<double> dBm, rad;
  for (int j = -500; j <= 500; ++j) {
    dBm.push_back(-55.0 + 0.004 * j);
    rad.push_back(0.5 + 0.003 * j + 0.2 * std::sin(j / 7.0));
  }
  const DSPL::VecReal32 capture = CombCapture(c, 786 - 500, dBm, rad);
  CombAnalysis analysis;
  DSPL::VecReal64 freqs;
  DSPL::VecReal32 levels, phases;
  ASSERT_EQ(analysis.ApplyPrbs(capture, c, freqs, levels, phases), 0);
  ASSERT_EQ(freqs.GetSize(), 915);
  ASSERT_EQ(levels.GetSize(), 915);
  ASSERT_EQ(phases.GetSize(), 915);
  const double s = 112e6 / 2047;
  const double d = 786 * s - 43e6;
  for (int i = 0; i < 915; ++i) {
    EXPECT_NEAR(freqs[i], (i - 457) * s + side.offsetSign * d, 1e-6) << i;
    // The low side's mix takes the mirror image: the lines come reversed and conjugated.
    const int j = side.lo1HighSide ? i - 457 : 457 - i;
    const double sign = side.lo1HighSide ? 1.0 : -1.0;
    ASSERT_NEAR(levels[i], 0.004 * j, 0.01) << i;
    ASSERT_NEAR(std::remainder(phases[i] - sign * (rad[j + 500] - rad[500]), 2.0 * std::numbers::pi), 0.0, 2e-3)
        << i;
  }
  EXPECT_NEAR(levels[457], 0.0f, 1e-6);
  EXPECT_NEAR(phases[457], 0.0f, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sides, CombAnalysisSides,
                         ::testing::Values(CombSideCase{"HighSide", true, -1.0}, CombSideCase{"LowSide", false, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference that bends between its lines (a sinusoid of 40 lines in level, 37 in phase):
// the lines at it plus 2 dB read 2 dB and 0 rad everywhere, the reference taken at each line
// itself (read 0.27 of a line away, it would be off by up to 0.12 dB).
TEST(CombAnalysis, TheHdrCombIsReadAgainstTheReferenceAtEachLine) {
  const CombAnalysis::Capture c = HdrOfBlocks(4);
  const double s = 56e6 / 16383;
  constexpr std::int64_t kFirst = 6729 - 400;
  DSPL::VecReal64 refFreqs(801), refLevels(801), refPhases(801);
  std::vector<double> dBm, rad;
  for (int k = 0; k < 801; ++k) {
    const double line = static_cast<double>(kFirst + k);
    refFreqs[k] = line * 56e6 / 16383;
    refLevels[k] = -60.0 + 3.0 * std::sin(2.0 * std::numbers::pi * k / 40.0);
    refPhases[k] = 0.6 * std::sin(2.0 * std::numbers::pi * k / 37.0);
    // Summed over the blocks a line of peak amplitude a (full scale 1) reads blocks x a / 2.
    const double amplitude = 2.0 * std::pow(10.0, (refLevels[k] + 2.0) / 20.0) / c.periods;
    dBm.push_back(20.0 * std::log10(amplitude) + 10.0);
    rad.push_back(refPhases[k] + 0.01 * k - 0.3);
  }
  const DSPL::VecReal32 capture = CombCapture(c, kFirst, dBm, rad);
  CombAnalysis analysis;
  DSPL::VecReal64 freqs, levels, phases;
  ASSERT_EQ(analysis.ApplyHdr(capture, c, refFreqs, refLevels, refPhases, freqs, levels, phases), 0);
  ASSERT_EQ(freqs.GetSize(), 587);
  const double d = 6729 * s - 23e6;
  for (int i = 0; i < 587; ++i) {
    EXPECT_NEAR(freqs[i], (i - 293) * s + d, 1e-6) << i;
    ASSERT_NEAR(levels[i], 2.0, 0.01) << i;
    ASSERT_NEAR(phases[i], 0.0, 0.01) << i;
  }
}

TEST(CombAnalysis, ItRefusesWhatNoMeasurementHas) {
  CombAnalysis analysis;
  const CombAnalysis::Capture c = PrbsDefaults();
  DSPL::VecReal64 freqs(3);
  DSPL::VecReal32 levels(3), phases(3);
  freqs[0] = 7.0;
  // A capture one sample short of its blocks, and one of nothing.
  DSPL::VecReal32 shortCapture(2047 * 200 - 1);
  EXPECT_EQ(analysis.ApplyPrbs(shortCapture, c, freqs, levels, phases), 302);
  DSPL::VecReal32 silent(2047 * 200);
  EXPECT_EQ(analysis.ApplyPrbs(silent, c, freqs, levels, phases), 3004) << "no centre line to refer to";
  EXPECT_EQ(freqs.GetSize(), 3) << "the outputs as they were";
  EXPECT_EQ(freqs[0], 7.0);

  // Descriptions no capture has.
  CombAnalysis::Geometry g;
  CombAnalysis::Capture wide = c;
  wide.bandwidthHz = 112e6;  // more lines than a block has bins
  EXPECT_FALSE(CombAnalysis::MakeGeometry(wide, g));
  CombAnalysis::Capture empty = c;
  empty.length = 0;
  EXPECT_FALSE(CombAnalysis::MakeGeometry(empty, g));
  EXPECT_EQ(analysis.ApplyPrbs(silent, wide, freqs, levels, phases), 302);

  // A reference that does not reach the last kept line.
  const CombAnalysis::Capture h = HdrOfBlocks(1);
  DSPL::VecReal64 refFreqs(500), refLevels(500), refPhases(500);
  for (int k = 0; k < 500; ++k) refFreqs[k] = (6729 - 293 + k) * 56e6 / 16383;
  DSPL::VecReal32 hdr(32766);
  DSPL::VecReal64 out(2);
  EXPECT_EQ(analysis.ApplyHdr(hdr, h, refFreqs, refLevels, refPhases, freqs, out, out), 302);
  EXPECT_EQ(out.GetSize(), 2);
}

}  // namespace
}  // namespace VYXBexel_API::test
