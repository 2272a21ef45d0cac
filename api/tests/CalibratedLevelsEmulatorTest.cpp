// Tone levels end to end on the emulated instrument with the device
// libraries' RF control, hardware model, calibration engine and IQ block
// consumer.  With the nominal calibration set (cal=nominal), whose tables
// are flat, tones placed across the band read their placed level within
// 0.5 dB in the IQ block and in a spectrum trace, at 10, 20 and 40 MHz
// bandwidth and reference levels of -30, 0 and +10 dBm: on the LF path at
// 10 MHz (a point of the LF table) and at 20.5 MHz (between two), on the RF
// path at 1 and 5 GHz and on the high-band module's path at 15 GHz; the
// channel correction of each path is in use throughout.  And a reference
// level set while frames flow (after a trace, or in a free run) scales the
// next block by the gain plan it switched to.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"

namespace VYX_API::test {
namespace {

constexpr double kLevelsMHz = 1e6;
constexpr double kLevelsToleranceDb = 0.5;
// 5,600 samples at 1.4 times the bandwidth: bins of bandwidth / 4,000.
constexpr int kLevelsRecord = 5600;
constexpr int kLevelsTracePoints = 801;
// The tones' offsets from the centre as fractions of the bandwidth (on bins
// of the block and points of the trace), each tone 10, 14 or 18 dB below the
// reference level in turn (together below full scale, above the noise).
constexpr double kLevelsToneFractions[] = {-0.44, -0.27, -0.11, 0.06, 0.22, 0.39};
constexpr double kLevelsBelowReferenceDb[] = {10.0, 14.0, 18.0};

enum class LevelsPath { LF, RF, Module };

struct LevelsBench {
  const char* name;
  const char* bus;
  std::vector<double> centresHz;
};

void PrintTo(const LevelsBench& b, std::ostream* os) { *os << b.name; }

struct LevelsTone {
  double offsetHz;  // where the block and the trace show it
  double inputHz;   // where it enters the instrument
  double levelDbm;
};

// On the LF path the input is sampled as it is: an offset below 0 Hz of
// input shows the mirror of the input at the negative of that frequency.
std::vector<LevelsTone> PlacedTones(double cfHz, double bwHz, double refDbm, bool lf) {
  std::vector<LevelsTone> tones;
  int i = 0;
  for (double fraction : kLevelsToneFractions) {
    const double offset = fraction * bwHz;
    const double input = lf ? std::fabs(cfHz + offset) : cfHz + offset;
    tones.push_back({offset, input, refDbm - kLevelsBelowReferenceDb[i++ % 3]});
  }
  return tones;
}

void SetInputTones(ManagerTestBench& bench, const std::vector<LevelsTone>& tones) {
  std::vector<InstrumentSpec::InputTone> inputs;
  for (const LevelsTone& t : tones) inputs.push_back({t.inputHz, t.levelDbm});
  auto lock = bench.bus->Lock();
  bench.Firmware().SetInputTones(inputs);
}

// The level (dBm) of a block's bin at offsetHz: peak volts in 50 ohms.
double BlockDbm(const std::vector<::Cplx32>& block, double rate, double offsetHz) {
  const int n = static_cast<int>(block.size());
  const int bin = static_cast<int>(std::lround(offsetHz / (rate / n)));
  return 20.0 * std::log10(BinAmplitude(block, (bin + n) % n)) + 10.0;
}

// One trace of the span about the centre; the spectrum measurement is left
// disabled and the instrument running, as a client leaves it.
std::vector<float> LevelsTrace(double spanHz) {
  ::SpectrumSettings s{};
  s.span = spanHz;
  s.rbw = 100e3;
  s.vbw = 300e3;
  s.traceLength = kLevelsTracePoints;
  EXPECT_EQ(SPECTRUM_SetEnable(true), noError);
  EXPECT_EQ(SPECTRUM_SetSettings(&s), noError);
  EXPECT_EQ(SPECTRUM_AcquireTrace(), noError);
  bool ready = false;
  EXPECT_EQ(SPECTRUM_WaitForTraceReady(20000, &ready), noError);
  EXPECT_TRUE(ready);
  std::vector<float> trace(kLevelsTracePoints, -999.0f);
  int points = -1;
  EXPECT_EQ(SPECTRUM_GetTrace(0, kLevelsTracePoints, trace.data(), &points), noError);
  EXPECT_EQ(points, kLevelsTracePoints);
  EXPECT_EQ(SPECTRUM_SetEnable(false), noError);
  return trace;
}

class CalibratedLevels : public ::testing::TestWithParam<LevelsBench> {};

TEST_P(CalibratedLevels, TonesAcrossTheBandReadTheirLevelInTheIQBlockAndTheSpectrumTrace) {
  // Declared first: no normalisation cache of another test reaches the engine.
  ScopedProgramDataRoot root{"calibrated-levels"};
  std::unique_ptr<ManagerTestBench> bench = DeviceLibraryBench(GetParam().bus);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  cDataManager* manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  for (double cf : GetParam().centresHz) {
    const LevelsPath path = cf < 22 * kLevelsMHz ? LevelsPath::LF : cf > 10e9 ? LevelsPath::Module : LevelsPath::RF;
    for (double ref : {-30.0, 0.0, 10.0}) {
      for (double bw : {10e6, 20e6, 40e6}) {
        SCOPED_TRACE(std::to_string(cf / kLevelsMHz) + " MHz, reference level " + std::to_string(ref) + " dBm, " +
                     std::to_string(bw / kLevelsMHz) + " MHz");
        ASSERT_EQ(CONFIG_SetCenterFreq(cf), noError);
        ASSERT_EQ(CONFIG_SetReferenceLevel(ref), noError);
        ASSERT_EQ(IQBLK_SetIQBandwidth(bw), noError);
        const std::vector<LevelsTone> tones = PlacedTones(cf, bw, ref, path == LevelsPath::LF);
        SetInputTones(*bench, tones);

        const std::vector<::Cplx32> block = AcquireIQBlock(kLevelsRecord);
        double rate = 0.0;
        ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
        ASSERT_DOUBLE_EQ(rate, 1.4 * bw);
        {
          auto lock = bench->bus->Lock();
          const FrontEndModel::Settings s = bench->Firmware().FrontEnd();
          ASSERT_EQ(s.lfPath, path == LevelsPath::LF);
          ASSERT_EQ(s.modulePath, path == LevelsPath::Module);
        }
        ChannelCorrectionBase* correction = manager->GetCalibration()->GetChannelCorrection();
        ASSERT_NE(correction, nullptr);
        EXPECT_TRUE(correction->GetCorrectionEnable());
        for (const LevelsTone& t : tones) {
          EXPECT_NEAR(BlockDbm(block, rate, t.offsetHz), t.levelDbm, kLevelsToleranceDb)
              << "the tone at " << t.offsetHz / kLevelsMHz << " MHz in the IQ block";
        }

        // A trace may not start below 0 Hz: 10 MHz has none of 40 MHz.
        if (cf - bw / 2.0 < 0.0) continue;
        const std::vector<float> trace = LevelsTrace(bw);
        // The next case changes the input: transfers queued while the
        // instrument runs on would still bring frames of these tones.
        EXPECT_EQ(DEVICE_Stop(), noError);
        for (const LevelsTone& t : tones) {
          const auto point = static_cast<std::size_t>(std::lround((t.offsetHz + bw / 2.0) / (bw / (kLevelsTracePoints - 1))));
          EXPECT_NEAR(trace[point], t.levelDbm, kLevelsToleranceDb)
              << "the tone at " << t.offsetHz / kLevelsMHz << " MHz in the trace";
        }
      }
    }
  }
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

INSTANTIATE_TEST_SUITE_P(
    NominalSet, CalibratedLevels,
    ::testing::Values(LevelsBench{"VYXB03A", "bexel:B0000001,model=VYXB03A,cal=nominal",
                                  {10 * kLevelsMHz, 20.5 * kLevelsMHz, 1e9, 5e9}},
                      LevelsBench{"VYXB06AWithTheModule", "bexel:B0000001,model=VYXB06A,mfc,cal=nominal", {15e9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibratedLevelsWhileRunning, AReferenceLevelSetWhileFramesFlowScalesTheNextBlock) {
  // The instrument keeps running after a trace and in a free run; a new
  // reference level goes to the hardware at once (from 0 to -30 dBm the pad
  // out and the IF gain up), and the next block must carry its scaling.
  ScopedProgramDataRoot root{"levels-while-running"};
  std::unique_ptr<ManagerTestBench> bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,cal=nominal");
  ASSERT_EQ(DEVICE_Connect(0), noError);
  ASSERT_EQ(CONFIG_SetCenterFreq(1e9), noError);
  ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  const LevelsTone tone{4e6, 1.004e9, -40.0};
  SetInputTones(*bench, {tone});
  const auto blockDbm = [&] {
    EXPECT_EQ(IQBLK_SetIQRecordLength(kLevelsRecord), noError);
    EXPECT_EQ(IQBLK_AcquireIQData(), noError);
    bool ready = false;
    EXPECT_EQ(IQBLK_WaitForIQDataReady(10000, &ready), noError);
    EXPECT_TRUE(ready);
    std::vector<::Cplx32> block(kLevelsRecord);
    int length = 0;
    EXPECT_EQ(IQBLK_GetIQDataCplx(block.data(), &length, kLevelsRecord), noError);
    double rate = 0.0;
    EXPECT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
    return BlockDbm(block, rate, tone.offsetHz);
  };

  // After a trace.
  ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
  LevelsTrace(40e6);
  bool running = false;
  ASSERT_EQ(DEVICE_GetEnable(&running), noError);
  ASSERT_TRUE(running);
  ASSERT_EQ(CONFIG_SetReferenceLevel(-30.0), noError);
  EXPECT_NEAR(blockDbm(), tone.levelDbm, kLevelsToleranceDb) << "the first block at -30 dBm after the trace";

  // In a free run, both ways.
  ASSERT_EQ(DEVICE_Run(), noError);
  for (double ref : {0.0, -30.0}) {
    ASSERT_EQ(CONFIG_SetReferenceLevel(ref), noError);
    EXPECT_NEAR(blockDbm(), tone.levelDbm, kLevelsToleranceDb) << "the first block at " << ref << " dBm";
  }
  EXPECT_EQ(DEVICE_Stop(), noError);
  EXPECT_EQ(DEVICE_Disconnect(), noError);
}

}  // namespace
}  // namespace VYX_API::test
