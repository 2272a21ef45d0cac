// The ADC headroom and the high-band phase of the Bexel/Cazmir engine over synthetic
// captures: the headroom of each alignment tone below full scale less the RF
// attenuation, the 50 dB limit of each tone (3901, 3902), the first failure kept, a
// failed tone's headroom not stored, the set-up of each tone (the LF path's own IF stage
// at 10 MHz) and the log line; the high-band factory measurement storing its comb at the
// table's measurement centre with the plan of the board and a settling pause after every
// set-up, and everything back to normal operation afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/tests/CombBench.h"

namespace VYXBexel_API::test {
namespace {

constexpr ReturnStatus kHeadroomNoData = 303;
constexpr ReturnStatus kHeadroomTransferFailure = 3104;
// Below this the following hardware model tunes on the LF path.
constexpr double kHeadroomLFBelowHz = 22e6;
// The RF path's tone a little off the 28 MHz digital IF: a tone at a quarter of the
// sample rate repeats every four samples, and so would the rounding of its few codes.
constexpr double kHeadroomRFToneAtAdcHz = 28.1e6;

// A hardware model whose tuning follows the device manager's centre frequency, on the
// LF path below 22 MHz, as the instrument's does.
class FollowingHW : public FakeHW {
 public:
  FollowingHW(FakeDataManager& manager, RFControlBase* rf) : FakeHW(manager, rf), m_manager(manager) {}
  const VYX_API::FreqSettings* GetHWSettings() override {
    freqSettings.CenterFreq = m_manager.centerFreq;
    freqSettings.LFPath = m_manager.centerFreq < kHeadroomLFBelowHz;
    return &freqSettings;
  }

 private:
  FakeDataManager& m_manager;
};

// Captures of the alignment tone the calibration routing selects (source path 1 the
// 10 MHz, 2 the 112 MHz tone), at the ADC level the test gives it, where the tone window
// of the path looks (about the centre on the LF path, near 28 MHz on the RF path); a capture
// fails with the status given for its tone.  Every capture's set-up is kept.
class AlignmentToneConsumer : public FakeIQConsumer {
 public:
  struct Seen {
    std::int32_t sourcePath;
    bool calibrationMode;
    double centreHz;
    double rfAttenDb, ifGainDb, ifAttenDb;
  };
  AlignmentToneConsumer(JournalRFControl& rf, FakeDataManager& manager, FollowingHW& hw)
      : m_rf(rf), m_manager(manager), m_hw(hw) {
    writeSamples = [](DSPL::VecReal32& out, const std::vector<float>& v) {
      out.Import(v.data(), static_cast<int>(v.size()));
    };
  }

  std::map<std::int32_t, double> toneDbm;
  std::map<std::int32_t, ReturnStatus> failures;
  std::vector<Seen> seen;

  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                             std::uint64_t* timestampOut) override {
    const Seen s{RoutedSourcePath(m_rf),
                 m_manager.calibrationMode,
                 m_manager.centerFreq,
                 LastJournalValue(m_rf, "RFAtten.SetAttenuation", 0.0),
                 LastJournalValue(m_rf, "IFGain.SetGain", 0.0),
                 LastJournalValue(m_rf, "IFAtten.SetAttenuation", 0.0)};
    seen.push_back(s);
    if (const auto f = failures.find(s.sourcePath); f != failures.end()) return f->second;
    const auto tone = toneDbm.find(s.sourcePath);
    signal = tone != toneDbm.end() ? Signal::CW : Signal::None;
    if (tone != toneDbm.end()) cwLevelDbm = tone->second;
    cwFrequencyHz = m_hw.freqSettings.LFPath ? m_hw.freqSettings.CenterFreq : kHeadroomRFToneAtAdcHz;
    return FakeIQConsumer::GetADCSamples(out, count, scale, timestampOut);
  }

 private:
  JournalRFControl& m_rf;
  FakeDataManager& m_manager;
  FollowingHW& m_hw;
};

class HeadroomTest : public NormalizationBench {
 protected:
  void SetUp() override {
    NormalizationBench::SetUp();
    following.hardwareInfo = hw.hardwareInfo;
    engine = std::make_unique<cCalibrationBexel>(manager, rf, following, usb, tones);
  }
  CalibrationConstantsBexel& Constants() { return engine->GetConstants(); }

  FollowingHW following{manager, &rf};
  AlignmentToneConsumer tones{rf, manager, following};
};

// ---- the headroom of one tone

struct CWHeadroomCase {
  const char* name;
  std::optional<double> toneDbm;  // none: the capture fails
  double rfAttenDb;
  ReturnStatus status;
  double headroomDb;
};

const CWHeadroomCase kCWHeadroomCases[] = {
    {"a tone read at -20 dBm at 20 dB", -20.0, 20.0, 0, 10.0},
    {"the same tone at 10 dB", -20.0, 10.0, 0, 20.0},
    {"a weak tone", -61.0, 20.0, 0, 51.0},
    // 10 dBm - (-999 dBm) - 20 dB.
    {"a failed reading", std::nullopt, 20.0, kHeadroomNoData, 989.0},
};

TEST_F(HeadroomTest, TheHeadroomIsFullScaleLessTheToneLessTheRFAttenuationAndItIsLogged) {
  for (const CWHeadroomCase& c : kCWHeadroomCases) {
    SCOPED_TRACE(c.name);
    tones.toneDbm.clear();
    tones.failures.clear();
    if (c.toneDbm) {
      tones.toneDbm[cCalibrationBexel::kSourcePath112MHz] = *c.toneDbm;
    } else {
      tones.failures[cCalibrationBexel::kSourcePath112MHz] = c.status;
    }
    tones.seen.clear();
    engine->SetCalibrationSourcePath(cCalibrationBexel::kSourcePath112MHz);
    VYX_API::GLOGGER().resetLog();
    double headroom = 0.0;
    EXPECT_EQ(engine->MeasureCWHeadroom(112e6, 40e6, 8000, 1, c.rfAttenDb, headroom), c.status);
    EXPECT_NEAR(headroom, c.headroomDb, c.toneDbm ? 0.05 : 1e-9);
    ASSERT_FALSE(tones.seen.empty());
    for (const AlignmentToneConsumer::Seen& s : tones.seen) {
      EXPECT_EQ(s.centreHz, 112e6);
      EXPECT_EQ(s.rfAttenDb, c.rfAttenDb);
      EXPECT_EQ(s.ifGainDb, 12.0);
      EXPECT_EQ(s.ifAttenDb, 17.0);
    }
    char line[128];
    std::snprintf(line, sizeof line,
                  "*** MeasureCWHeadroom(freq=112 MHz, ifAtt=17, ifVGA=12, rfAtt=%1.0f) = %1.2f dB", c.rfAttenDb,
                  headroom);
    EXPECT_NE(Log().find(line), std::string::npos) << line << "\n" << Log();
  }
  EXPECT_EQ(manager.iqBandwidth, 40e6);
  EXPECT_EQ(engine->GetAdcCaptureLength(), 8192) << "8,000 samples, to a power of two";
}

// ---- the alignment step

struct ADCHeadroomCase {
  const char* name;
  std::optional<double> rfToneDbm, lfToneDbm;  // none: the tone's capture fails
  ReturnStatus status;
  double rfHeadroomDb, lfHeadroomDb;  // in the container afterwards
};

void PrintTo(const ADCHeadroomCase& c, std::ostream* os) { *os << c.name; }

class ADCHeadroomTest : public HeadroomTest, public ::testing::WithParamInterface<ADCHeadroomCase> {};

// The container starts at its 4 dB (RF path) and 3 dB (LF path).  A tone that cannot be
// read leaves the headroom there: from -999 dBm it would be about 989 dB, which the gain
// plan would take for every reference level.
TEST_P(ADCHeadroomTest, EachToneGivesItsPathsHeadroomAndTheFirstFailureIsTheResult) {
  const ADCHeadroomCase& c = GetParam();
  ASSERT_EQ(Constants().GetPathHeadroom(false), 4.0);
  ASSERT_EQ(Constants().GetPathHeadroom(true), 3.0);
  const std::pair<std::int32_t, std::optional<double>> plan[] = {{cCalibrationBexel::kSourcePath112MHz, c.rfToneDbm},
                                                                 {cCalibrationBexel::kSourcePath10MHz, c.lfToneDbm}};
  for (const auto& [path, dBm] : plan) {
    if (dBm) {
      tones.toneDbm[path] = *dBm;
    } else {
      tones.failures[path] = path == cCalibrationBexel::kSourcePath112MHz ? kHeadroomNoData : kHeadroomTransferFailure;
    }
  }
  VYX_API::CalibrationBase& slots = *engine;
  EXPECT_EQ(slots.MeasureADCHeadroom(), c.status);
  EXPECT_NEAR(Constants().GetPathHeadroom(false), c.rfHeadroomDb, 0.05);
  EXPECT_NEAR(Constants().GetPathHeadroom(true), c.lfHeadroomDb, 0.05);

  // The 112 MHz tone on the RF path, then the 10 MHz tone on the LF path with the IF
  // stage the LF path measures with; in calibration mode throughout.
  ASSERT_FALSE(tones.seen.empty());
  EXPECT_EQ(tones.seen.front().sourcePath, cCalibrationBexel::kSourcePath112MHz);
  EXPECT_EQ(tones.seen.back().sourcePath, cCalibrationBexel::kSourcePath10MHz);
  for (const AlignmentToneConsumer::Seen& s : tones.seen) {
    const bool rf = s.sourcePath == cCalibrationBexel::kSourcePath112MHz;
    EXPECT_EQ(s.centreHz, rf ? 112e6 : 10e6);
    EXPECT_TRUE(s.calibrationMode);
    EXPECT_EQ(s.rfAttenDb, 20.0);
    EXPECT_EQ(s.ifGainDb, rf ? 12.0 : -11.5);
    EXPECT_EQ(s.ifAttenDb, rf ? 17.0 : 31.0);
  }
  EXPECT_EQ(RoutedSourcePath(rf), 0) << "the source off";
  EXPECT_FALSE(manager.calibrationMode);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ADCHeadroomTest,
    ::testing::Values(
        ADCHeadroomCase{"BothAt20dBmBelow", -20.0, -20.0, 0, 10.0, 10.0},
        ADCHeadroomCase{"A112MHzToneAt61dBmBelow", -61.0, -20.0, cCalibrationBexel::kStatus112MHzTooLow, 51.0, 10.0},
        ADCHeadroomCase{"A10MHzToneAt61dBmBelow", -20.0, -61.0, cCalibrationBexel::kStatus10MHzTooLow, 10.0, 51.0},
        ADCHeadroomCase{"BothWeakTheFirstCounts", -61.0, -61.0, cCalibrationBexel::kStatus112MHzTooLow, 51.0, 51.0},
        ADCHeadroomCase{"AFailed112MHzReadKeepsItsStatus", std::nullopt, -20.0, kHeadroomNoData, 4.0, 10.0},
        ADCHeadroomCase{"AFailed112MHzReadBeforeAWeak10MHzTone", std::nullopt, -61.0, kHeadroomNoData, 4.0, 51.0},
        ADCHeadroomCase{"AFailed10MHzRead", -20.0, std::nullopt, kHeadroomTransferFailure, 10.0, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the high-band phase

class HighBandPhaseTest : public CombBench {
 protected:
  HighPhaseCalibConstant& Table() { return engine->GetConstants().GetHighPhaseCalibConstant(); }
};

struct HighPhasePlanCase {
  const char* name;
  std::int32_t pcbRevision;
  double ifAttenDb, ifGainDb;
};

void PrintTo(const HighPhasePlanCase& c, std::ostream* os) { *os << c.name; }

class HighPhaseMeasureTest : public HighBandPhaseTest, public ::testing::WithParamInterface<HighPhasePlanCase> {};

// Two overranged captures before a good one: three set-ups, each followed by its
// settling pause before its capture.
TEST_P(HighPhaseMeasureTest, TheCombIsStoredAtTheMeasurementCentreWithAPauseAfterEachSetUp) {
  const HighPhasePlanCase& c = GetParam();
  hw.hardwareInfo.PcbRevision = c.pcbRevision;
  cCalibrationBexel& cal = BuildOnComb();
  const auto level = [](double j) { return 0.003 * j - 0.4 * std::cos(j / 7.0); };
  const auto phase = [](double j) { return -0.001 * j + 0.1 * std::sin(j / 4.0); };
  SetPrbsLines(comb.highBand, [=](std::int64_t j, double& dBm, double& rad) {
    dBm = -52.0 + level(static_cast<double>(j));
    rad = -0.3 + phase(static_cast<double>(j));
  });
  std::vector<std::size_t> pausesAtCapture;
  int captures = 0;
  comb.statusFor = [&](const CombIQConsumer::Snapshot&) {
    std::size_t settled = 0;
    for (const FakeRFControl::Pause& p : rf.pauses)
      if (p.kind == FakeRFControl::PauseKind::SynchronizedSleepMs && p.amount == 3000) ++settled;
    pausesAtCapture.push_back(settled);
    return ++captures <= 2 ? std::uint16_t{0x0001} : std::uint16_t{0};
  };
  constexpr double kCentreHz = 5.25e9;
  ASSERT_EQ(cal.CalHighPhase_SetValue(kCentreHz), 0);
  ASSERT_EQ(cal.CalHighPhase_Measure(), 0);

  const StoredRow row = StoredCombRow(Table());
  ASSERT_EQ(row.status, 0);
  ASSERT_EQ(row.lines, 915);
  const double s = kPrbsSpacingHz;
  const double d = 786 * s - 43e6;
  EXPECT_EQ(row.centre, kCentreHz);
  EXPECT_NEAR(row.first, -457 * s - d, 1e-6) << "about the PRBS centre, LO1 on the high side";
  EXPECT_NEAR(row.spacing, s, 1e-6);
  EXPECT_TRUE(row.lo1HighSide);
  // (The lines' images at negative frequencies leak into the kept bins: a few hundredths
  // of a decibel, a few milliradians; a neighbouring line's phase differs by up to ten
  // times that.)
  for (int i = 0; i < 915; ++i) {
    const double j = i - 457;
    ASSERT_NEAR(row.levels[static_cast<std::size_t>(i)], level(j) - level(0.0), 0.03) << i;
    ASSERT_NEAR(std::remainder(row.phases[static_cast<std::size_t>(i)] - (phase(j) - phase(0.0)), 2.0 * std::numbers::pi),
                0.0, 3e-3)
        << i;
  }
  EXPECT_TRUE(Table().IsValid());

  EXPECT_EQ(pausesAtCapture, (std::vector<std::size_t>{1, 2, 3}));
  ASSERT_EQ(comb.snapshots.size(), 3u);
  const double ifAtten[3] = {c.ifAttenDb, c.ifAttenDb + 3.0, c.ifAttenDb + 6.0};
  for (std::size_t k = 0; k < 3; ++k) {
    const CombIQConsumer::Snapshot& snap = comb.snapshots[k];
    EXPECT_EQ(snap.route, 4) << "the PRBS through the input path";
    EXPECT_EQ(snap.setUp.centreHz, kCentreHz);
    EXPECT_TRUE(snap.setUp.calibrationMode);
    EXPECT_EQ(snap.setUp.rfAttenDb, 10.0);
    EXPECT_EQ(snap.setUp.ifAttenDb, std::min(ifAtten[k], 31.0));
    EXPECT_EQ(snap.setUp.ifGainDb, c.ifGainDb);
    EXPECT_FALSE(snap.setUp.pad);
    EXPECT_EQ(snap.samples, 409400);
  }
  EXPECT_EQ(RoutedCombPath(rf), 0);
  EXPECT_FALSE(manager.calibrationMode);
}

INSTANTIATE_TEST_SUITE_P(Boards, HighPhaseMeasureTest,
                         ::testing::Values(HighPhasePlanCase{"BeforeRevision10", 9, 20.0, 12.0},
                                           HighPhasePlanCase{"FromRevision10", 10, 17.0, 20.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighBandPhaseTest, TheOtherSlotsForwardToTheTable) {
  WriteCombTable<HighPhaseCalibConstant>(5, 4.75e9);
  cCalibrationBexel& cal = BuildOnComb();
  ASSERT_TRUE(Table().IsValid()) << "read at construction";
  std::int32_t lines = 0;
  double* freqs = nullptr;
  float* magnitude = nullptr;
  float* phase = nullptr;
  ASSERT_EQ(cal.CalHighPhase_GetCalibData(0, &lines, &freqs, &magnitude, &phase), 0);
  ASSERT_EQ(lines, 5);
  EXPECT_NEAR(freqs[1] - freqs[0], 1e6 / 5, 1e-6);
  EXPECT_FLOAT_EQ(magnitude[3], -0.03f);
  EXPECT_FLOAT_EQ(phase[4], 0.004f);
  delete[] freqs;
  delete[] magnitude;
  delete[] phase;
  EXPECT_EQ(cal.CalHighPhase_GetCalibData(1, &lines, &freqs, &magnitude, &phase), 302) << "no row 1";

  ASSERT_EQ(cal.CalHighPhase_SetValue(6e9), 0);
  HighPhaseCalibConstant::HWSettings record{};
  EXPECT_EQ(Table().GetHWSettings(&record)->CenterFreq, 6e9);
  // Written to the instrument and read back into a table that forgot it.
  ASSERT_EQ(cal.CalHighPhase_WriteToDevice(), 0);
  Table().Resize(1, 0);
  ASSERT_EQ(cal.CalHighPhase_ReadFromDevice(), 0);
  EXPECT_EQ(StoredCombRow(Table()).lines, 5);
}

}  // namespace
}  // namespace VYXBexel_API::test
