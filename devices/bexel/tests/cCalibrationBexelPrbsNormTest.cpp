// The PRBS and HDR normalisation of the Bexel/Cazmir engine over a synthetic comb: the
// factory measurement storing the 915 lines about line 786 with the tuning; the
// hardware plan by the table's version and the board's revision, and the overrange rule;
// an invalid table sending nothing; the alignment step recovering a tilt as the amplitude
// difference and leaving no excess phase, and corrections 0 and 1 rebuilding their
// response at the next query; the HDR run storing the comb less the built-in reference and
// switching correction 4 on; after every comb measurement, also a failed one, the source
// routing, calibration mode and the narrow filter back to normal, and a failed one storing
// nothing and returning its status (the high-band phase's factory measurement among
// them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"
#include "devices/bexel/tests/CombBench.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::test {
namespace {

constexpr std::uint16_t kCombOverrangeWord = 0x0001;
constexpr std::uint16_t kCombUnlockWord = 0x0002;
constexpr double kCombLineDbm = -55.0;

class PrbsHdrNormTest : public CombBench {
 protected:
  PRBSNormCalibConstant& Table() { return engine->GetConstants().GetPRBSNormCalibConstant(); }
  // The built-in channel reference's phases (915).
  std::vector<double> ReferencePhases() const {
    const DSPL::VecCplx64& reference = engine->GetIFNormCorrection(0).GetReference();
    std::vector<double> phases;
    for (int i = 0; i < reference.GetSize(); ++i) phases.push_back(reference[i].im);
    return phases;
  }
  // A comb at the reference's phases (no phase beyond it), tilted and sloped as given
  // (dB per MHz and rad per line from the centre line), the centre line at kCombLineDbm.
  void ReferenceComb(double tiltDbPerMHz, double slopeRad) {
    const std::vector<double> ref = ReferencePhases();
    SetPrbsComb([=](std::int64_t j, double& dBm, double& rad) {
      const std::int64_t i = j + 457;
      dBm = kCombLineDbm + tiltDbPerMHz * static_cast<double>(j) * kPrbsSpacingHz / 1e6;
      rad = (i >= 0 && i < 915 ? ref[static_cast<std::size_t>(i)] : 0.0) + slopeRad * static_cast<double>(j);
    });
  }
  // A factory measurement of a flat comb at the reference phases, taken as the engine's
  // construction takes it.
  void Calibrate() {
    ReferenceComb(0.0, 0.0);
    ASSERT_EQ(engine->CalPRBSNorm_Measure(), 0);
    ASSERT_EQ(engine->LoadPrbsNormReference(), 0);
    ASSERT_TRUE(engine->GetIFNormCorrection(0).HasMeasurement());
  }
  // The table's row 0: its settings and values.
  StoredRow Stored() { return StoredCombRow(Table()); }
  // The table as loaded from a payload of this version (its own row).
  void LoadVersion(std::int32_t version) {
    std::uint8_t* payload = nullptr;
    std::int32_t size = 0;
    ASSERT_EQ(Table().Serialize(&payload, &size), 0);
    std::memcpy(payload, &version, sizeof version);
    const ReturnStatus status = Table().ParsePayload(payload, size);
    delete[] payload;
    ASSERT_EQ(status, 0);
    PRBSNormCalibConstant::HWSettings record{};
    ASSERT_EQ(Table().GetHWSettings(&record)->VersionRead, version);
  }
  // The capture status words of the next captures in order, 0 after them.
  void StatusWords(std::vector<std::uint16_t> words) {
    auto left = std::make_shared<std::vector<std::uint16_t>>(std::move(words));
    comb.statusFor = [left](const CombIQConsumer::Snapshot&) {
      if (left->empty()) return std::uint16_t{0};
      const std::uint16_t w = left->front();
      left->erase(left->begin());
      return w;
    };
  }
  // The PRBS comb measured through the engine's measurement alone (routed first).
  ReturnStatus MeasureComb(DSPL::VecReal64& freqs, DSPL::VecReal32& levels, DSPL::VecReal32& phases, bool& high) {
    engine->SetCalibrationSourcePath(cCalibrationBexel::kSourcePathPRBS);
    return engine->MeasurePrbsComb(43e6, freqs, levels, phases, high);
  }
  void ExpectBackToNormal() {
    EXPECT_EQ(RoutedCombPath(rf), 0) << "the source routing of normal operation";
    EXPECT_FALSE(manager.calibrationMode);
    EXPECT_FALSE(hw.narrowFilter);
  }
};

// ---- the factory measurement

TEST_F(PrbsHdrNormTest, TheFactoryMeasurementStoresThe915LinesAboutLine786) {
  cCalibrationBexel& cal = BuildOnComb();
  // Each line's level and phase of its own (a slope and a bend each), so that only the
  // right line in the right bin reads right.
  const auto level = [](double j) { return 0.002 * j + 0.5 * std::sin(j / 3.0); };
  const auto phase = [](double j) { return 0.001 * j + 0.1 * std::sin(j / 5.0); };
  SetPrbsComb([=](std::int64_t j, double& dBm, double& rad) {
    dBm = kCombLineDbm + level(static_cast<double>(j));
    rad = 0.7 + phase(static_cast<double>(j));
  });
  ASSERT_EQ(cal.CalPRBSNorm_Measure(), 0);
  const StoredRow row = Stored();
  ASSERT_EQ(row.status, 0);
  ASSERT_EQ(row.lines, 915);
  const double s = 112e6 / 2047;
  const double d = 786 * s - 43e6;
  EXPECT_NEAR(d, 5373.7, 0.05);
  EXPECT_EQ(row.centre, 43e6);
  EXPECT_NEAR(row.first, -457 * s - d, 1e-6) << "LO1 on the high side: the offsets less d";
  EXPECT_NEAR(row.spacing, s, 1e-6);
  EXPECT_EQ(row.reserved, 0.0);
  EXPECT_TRUE(row.lo1HighSide);
  for (int i = 0; i < 915; ++i) {
    const double j = i - 457;
    // (The lines' images at negative frequencies leak into the kept bins by up to a few
    // hundredths of a decibel.)
    ASSERT_NEAR(row.levels[static_cast<std::size_t>(i)], level(j), 0.03) << i;
    ASSERT_NEAR(std::remainder(row.phases[static_cast<std::size_t>(i)] - phase(j), 2.0 * std::numbers::pi), 0.0, 2e-3)
        << i;
  }
  // One capture of exactly the settings' samples on the fixed plan of a board before
  // revision 10, routed to the PRBS, in calibration mode; then everything as before.
  ASSERT_EQ(comb.snapshots.size(), 1u);
  const CombIQConsumer::Snapshot& s0 = comb.snapshots[0];
  EXPECT_EQ(s0.samples, 409400);
  EXPECT_EQ(s0.route, 3);
  EXPECT_TRUE(s0.setUp.calibrationMode);
  EXPECT_FALSE(s0.narrowFilter);
  EXPECT_EQ(s0.setUp.centreHz, 43e6);
  EXPECT_EQ(manager.iqBandwidth, 40e6);
  EXPECT_EQ(cal.GetAdcCaptureLength(), 524288) << "the set-up's length, to a power of two";
  ExpectBackToNormal();
}

struct CombPlanCase {
  const char* name;
  std::int32_t version;  // -1: no table read
  std::int32_t pcbRevision;
  double rfAttenDb, ifAttenDb, ifGainDb;
  bool pad;
};

void PrintTo(const CombPlanCase& c, std::ostream* os) { *os << c.name; }

class PrbsPlanTest : public PrbsHdrNormTest, public ::testing::WithParamInterface<CombPlanCase> {};

TEST_P(PrbsPlanTest, ThePlanFollowsTheTablesVersionAndTheBoard) {
  const CombPlanCase& c = GetParam();
  hw.hardwareInfo.PcbRevision = c.pcbRevision;
  BuildOnComb();
  ReferenceComb(0.0, 0.0);
  if (c.version >= 0) LoadVersion(c.version);
  DSPL::VecReal64 freqs;
  DSPL::VecReal32 levels, phases;
  bool high = false;
  ASSERT_EQ(MeasureComb(freqs, levels, phases, high), 0);
  ASSERT_EQ(comb.snapshots.size(), 1u);
  const CombIQConsumer::Snapshot& s = comb.snapshots[0];
  EXPECT_EQ(s.setUp.rfAttenDb, c.rfAttenDb);
  EXPECT_EQ(s.setUp.ifAttenDb, c.ifAttenDb);
  EXPECT_EQ(s.setUp.ifGainDb, c.ifGainDb);
  EXPECT_EQ(s.setUp.pad, c.pad) << "the 20 dB attenuator";
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PrbsPlanTest,
    ::testing::Values(CombPlanCase{"NoTableBeforeRevision10", -1, 9, 15.0, 24.0, 12.0, false},
                      CombPlanCase{"NoTableFromRevision10", -1, 10, 10.0, 10.0, 20.0, true},
                      CombPlanCase{"Version1OnRevision10", 1, 10, 15.0, 24.0, 12.0, false},
                      CombPlanCase{"Version0OnRevision12", 0, 12, 15.0, 24.0, 12.0, false},
                      CombPlanCase{"Version2OnRevision10", 2, 10, 10.0, 10.0, 20.0, true},
                      CombPlanCase{"Version2BeforeRevision10", 2, 9, 15.0, 24.0, 12.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CombOverrangeCase {
  const char* name;
  int overranges;
  std::uint16_t word;  // of those captures
  ReturnStatus status;
  std::vector<double> ifAttenDb, rfAttenDb;  // of each capture
};

void PrintTo(const CombOverrangeCase& c, std::ostream* os) { *os << c.name; }

class PrbsOverrangeTest : public PrbsHdrNormTest, public ::testing::WithParamInterface<CombOverrangeCase> {};

TEST_P(PrbsOverrangeTest, AnOverrangedCaptureIsTakenAgainWithMoreAttenuation) {
  const CombOverrangeCase& c = GetParam();
  BuildOnComb();
  ReferenceComb(0.0, 0.0);
  StatusWords(std::vector<std::uint16_t>(static_cast<std::size_t>(c.overranges), c.word));
  DSPL::VecReal64 freqs;
  DSPL::VecReal32 levels, phases;
  bool high = false;
  EXPECT_EQ(MeasureComb(freqs, levels, phases, high), c.status);
  std::vector<double> ifAtten, rfAtten;
  for (const CombIQConsumer::Snapshot& s : comb.snapshots) {
    ifAtten.push_back(s.setUp.ifAttenDb);
    rfAtten.push_back(s.setUp.rfAttenDb);
    EXPECT_EQ(s.setUp.centreHz, 43e6) << "tuned again for every capture";
  }
  EXPECT_EQ(ifAtten, c.ifAttenDb);
  EXPECT_EQ(rfAtten, c.rfAttenDb);
  EXPECT_EQ(freqs.GetSize(), c.status == 0 ? 915 : 0);
  EXPECT_FALSE(manager.calibrationMode);
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, PrbsOverrangeTest,
    ::testing::Values(
        CombOverrangeCase{"ThreeOverranges", 3, kCombOverrangeWord, 0, {24, 27, 30, 31}, {15, 15, 15, 18}},
        CombOverrangeCase{"SixOverranges", 6, kCombOverrangeWord, cCalibrationBexel::kStatusADCOverrange,
                          {24, 27, 30, 31, 31, 31}, {15, 15, 15, 18, 21, 24}},
        CombOverrangeCase{"AnUnlockEndsTheAttempts", 1, kCombUnlockWord, cCalibrationBexel::kStatusOscUnlock, {24}, {15}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the alignment step

TEST_F(PrbsHdrNormTest, WithoutAValidTableTheStepAnswers0AndSendsNothing) {
  cCalibrationBexel& cal = BuildOnComb();
  ReferenceComb(0.0, 0.0);
  ASSERT_FALSE(Table().IsValid());
  rf.ClearJournal();
  manager.calls.clear();
  EXPECT_EQ(cal.CalPRBSNormBexel_Normalize(), 0);
  EXPECT_TRUE(rf.Journal().empty());
  EXPECT_TRUE(manager.calls.empty());
  EXPECT_TRUE(comb.snapshots.empty());
  EXPECT_FALSE(cal.GetCorrection(cCalibrationBexel::kCorrectionRFLowIF).GetLevelCorrectionEnable());
}

// The factory comb flat at the reference's phases; at the alignment the channel tilts by
// 0.02 dB per MHz and delays the comb (a phase slope): the amplitude difference is the
// tilt taken back, the phase difference the slope taken back, the excess phase nothing.
TEST_F(PrbsHdrNormTest, TheStepRecoversATiltAndLeavesNoExcessPhase) {
  cCalibrationBexel& cal = BuildOnComb();
  Calibrate();
  constexpr double kTiltDbPerMHz = 0.02;
  constexpr double kSlopeRad = 0.004;
  ReferenceComb(kTiltDbPerMHz, kSlopeRad);
  ASSERT_EQ(cal.CalPRBSNormBexel_Normalize(), 0);
  DSPL::VecReal64 freqs, amplDiff, phaseDiff, excess;
  ASSERT_TRUE(cal.GetIFNormCorrection(0).GetPrbsNormData(freqs, amplDiff, phaseDiff, excess));
  ASSERT_EQ(amplDiff.GetSize(), 915);
  ASSERT_EQ(excess.GetSize(), 915);
  const double s = 112e6 / 2047;
  for (int i = 0; i < 915; ++i) {
    const double j = i - 457;
    ASSERT_NEAR(freqs[i], j * s - (786 * s - 43e6), 1e-6) << i;
    ASSERT_NEAR(amplDiff[i], -kTiltDbPerMHz * j * s / 1e6, 0.05) << i;
    ASSERT_NEAR(std::remainder(phaseDiff[i] + kSlopeRad * j, 2.0 * std::numbers::pi), 0.0, 0.01) << i;
    ASSERT_NEAR(excess[i], 0.0, 2e-3) << i;
  }
  ExpectBackToNormal();
}

TEST_F(PrbsHdrNormTest, AfterTheStepCorrections0And1RebuildTheirResponseAtTheNextQuery) {
  WriteIFTable();
  cCalibrationBexel& cal = BuildOnComb();
  Calibrate();
  // Each RF correction current once, so that it holds the IF normalisation.
  std::unique_ptr<VYX_API::ChannelCorrectionFilterBase> filter;
  std::vector<int> before;
  for (const std::int32_t rfPath : {1, 0}) {
    hw.freqSettings.RFPathSelected = rfPath;
    std::uint8_t enabled = 0;
    ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
    ASSERT_EQ(enabled, 1);
    ChannelCorrection& cc = cal.GetCorrection(rfPath != 0 ? cCalibrationBexel::kCorrectionRFLowIF
                                                          : cCalibrationBexel::kCorrectionRFHighIF);
    EXPECT_FALSE(cc.GetLevelCorrectionEnable());
    cc.SetSampleRateAndBandwidth(14e6, 10e6);
    ASSERT_EQ(cc.GetChannel(filter), 0);
    ASSERT_EQ(cc.GetChannel(filter), 0);
    before.push_back(cc.GetWorkCounts().responseAssemblies);
  }
  ReferenceComb(0.01, 0.0);
  ASSERT_EQ(cal.CalPRBSNormBexel_Normalize(), 0);
  for (const std::int32_t i : {cCalibrationBexel::kCorrectionRFLowIF, cCalibrationBexel::kCorrectionRFHighIF}) {
    ChannelCorrection& cc = cal.GetCorrection(i);
    EXPECT_TRUE(cc.GetLevelCorrectionEnable()) << i;
    ASSERT_EQ(cc.GetChannel(filter), 0);
    ASSERT_EQ(cc.GetChannel(filter), 0);
    EXPECT_EQ(cc.GetWorkCounts().responseAssemblies, before[static_cast<std::size_t>(i)] + 1) << i;
  }
  // With a valid table the selection now corrects the phase too.
  std::uint8_t enabled = 0;
  ASSERT_EQ(cal.UpdateCorrectionState(&enabled), 0);
  EXPECT_TRUE(cal.GetCorrection(cCalibrationBexel::kCorrectionRFHighIF).GetPhaseCorrectionEnable());
}

// ---- the HDR normalisation

// The high-resolution comb at the built-in reference's lines, each at its level plus
// 1.5 dB (as the measurement reads a level: the line's amplitude summed over the blocks)
// and at its phase: 1.5 dB and 0 rad at every stored point.
TEST_F(PrbsHdrNormTest, TheHdrRunStoresTheCombLessTheReferenceAndSwitchesCorrection4On) {
  cCalibrationBexel& cal = BuildOnComb();
  DSPL::VecReal64 refFreqs, refLevels, refPhases;
  cal.GetHDRNormCorrection().GetReference(refFreqs, refLevels, refPhases);
  ASSERT_EQ(refFreqs.GetSize(), 879);
  comb.hiRes.spacingHz = kHiResSpacingHz;
  comb.hiRes.firstLine = 6288;
  comb.hiRes.lines = 879;
  comb.hiRes.shape = [&](std::int64_t line, double& dBm, double& rad) {
    const int k = static_cast<int>(line - 6288);
    const double amplitude = 2.0 * std::pow(10.0, (refLevels[k] + 1.5) / 20.0) / 100.0;
    dBm = 20.0 * std::log10(amplitude) + 10.0;
    rad = refPhases[k] - 0.002 * k;  // a delay: a phase slope
  };
  ChannelCorrection& hdr = cal.GetCorrection(cCalibrationBexel::kCorrectionHDR);
  ASSERT_FALSE(hdr.GetCorrectionEnable());
  ASSERT_EQ(cal.NormHDR_PRBSBexel_Run(), 0);
  DSPL::VecReal64 freqs, levels, phases;
  ASSERT_TRUE(cal.GetHDRNormCorrection().GetHdrNormData(freqs, levels, phases));
  ASSERT_EQ(levels.GetSize(), 587);
  const double s = 56e6 / 16383;
  const double d = 6729 * s - 23e6;
  for (int i = 0; i < 587; ++i) {
    ASSERT_NEAR(freqs[i], (i - 293) * s + d, 1e-6) << i;
    ASSERT_NEAR(levels[i], 1.5, 0.01) << i;
    ASSERT_NEAR(phases[i], 0.0, 0.01) << i;
  }
  EXPECT_TRUE(hdr.GetHDREnable());
  EXPECT_TRUE(hdr.GetCorrectionEnable());
  // The HDR settings: 2 x 100 sequences, the narrow filter, routed to the high-resolution PRBS.
  ASSERT_EQ(comb.snapshots.size(), 1u);
  EXPECT_EQ(comb.snapshots[0].samples, 2 * 100 * 16383);
  EXPECT_EQ(comb.snapshots[0].route, 5);
  EXPECT_TRUE(comb.snapshots[0].narrowFilter);
  EXPECT_TRUE(comb.snapshots[0].setUp.calibrationMode);
  EXPECT_EQ(comb.snapshots[0].setUp.centreHz, 23e6);
  EXPECT_EQ(comb.snapshots[0].setUp.rfAttenDb, 10.0);
  EXPECT_EQ(comb.snapshots[0].setUp.ifGainDb, 12.0);
  EXPECT_EQ(manager.iqBandwidth, 3e6);
  ExpectBackToNormal();
}

// ---- failures

struct CombFailureCase {
  const char* name;
  int slot;  // 134, 138, 139 or 140 (the high-band phase's factory measurement)
  std::function<void(CombIQConsumer&, FakeDataManager&)> fail;
  ReturnStatus status;
  bool captured;  // the failure came after a capture was asked for
};

void PrintTo(const CombFailureCase& c, std::ostream* os) { *os << c.name; }

class CombFailureTest : public PrbsHdrNormTest, public ::testing::WithParamInterface<CombFailureCase> {};

const auto kCombUnlocked = [](CombIQConsumer& c, FakeDataManager&) {
  c.statusFor = [](const CombIQConsumer::Snapshot&) { return kCombUnlockWord; };
};
const auto kCombNoData = [](CombIQConsumer& c, FakeDataManager&) {
  c.failWith = [](const CombIQConsumer::Snapshot&) { return ReturnStatus{303}; };
};
const auto kCombSetUpRefused = [](CombIQConsumer&, FakeDataManager& m) { m.iqBandwidthStatus = 3010; };

// A failed measurement returns its status, changes nothing it would have stored, and
// leaves the source routing, calibration mode and the narrow filter as normal operation
// has them, whatever failed.
TEST_P(CombFailureTest, AFailedMeasurementStoresNothingAndLeavesTheInstrumentAsBefore) {
  const CombFailureCase& c = GetParam();
  cCalibrationBexel& cal = BuildOnComb();
  ReferenceComb(0.0, 0.0);
  if (c.slot == 138) Calibrate();
  comb.snapshots.clear();
  HighPhaseCalibConstant& highBand = cal.GetConstants().GetHighPhaseCalibConstant();
  const auto stored = [&] { return c.slot == 140 ? StoredCombRow(highBand) : Stored(); };
  const StoredRow before = stored();
  c.fail(comb, manager);
  manager.calls.clear();
  const ReturnStatus status = c.slot == 134   ? cal.CalPRBSNorm_Measure()
                              : c.slot == 138 ? cal.CalPRBSNormBexel_Normalize()
                              : c.slot == 139 ? cal.NormHDR_PRBSBexel_Run()
                                              : cal.CalHighPhase_Measure();
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(comb.snapshots.empty(), !c.captured);
  for (const CombIQConsumer::Snapshot& s : comb.snapshots) {
    EXPECT_EQ(s.route, c.slot == 139 ? 5 : c.slot == 140 ? 4 : 3);
    EXPECT_TRUE(s.setUp.calibrationMode);
    EXPECT_EQ(s.narrowFilter, c.slot == 139);
  }
  if (!c.captured) { EXPECT_EQ(manager.CallCount("SetIQBandwidth"), 1u) << "the set-up's failure ends it at once"; }
  ExpectBackToNormal();
  // Nothing stored.
  const StoredRow after = stored();
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.levels, before.levels);
  EXPECT_FALSE(highBand.IsValid());
  EXPECT_FALSE(cal.GetIFNormCorrection(0).HasNormData());
  EXPECT_FALSE(cal.GetHDRNormCorrection().IsValid());
  EXPECT_FALSE(cal.GetCorrection(cCalibrationBexel::kCorrectionHDR).GetHDREnable());
  EXPECT_FALSE(cal.GetCorrection(cCalibrationBexel::kCorrectionHDR).GetCorrectionEnable());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CombFailureTest,
    ::testing::Values(CombFailureCase{"FactoryUnlocked", 134, kCombUnlocked, cCalibrationBexel::kStatusOscUnlock, true},
                      CombFailureCase{"FactoryWithoutData", 134, kCombNoData, 303, true},
                      CombFailureCase{"FactorySetUpRefused", 134, kCombSetUpRefused, 3010, false},
                      CombFailureCase{"AlignmentUnlocked", 138, kCombUnlocked, cCalibrationBexel::kStatusOscUnlock, true},
                      CombFailureCase{"AlignmentSetUpRefused", 138, kCombSetUpRefused, 3010, false},
                      CombFailureCase{"HdrUnlocked", 139, kCombUnlocked, cCalibrationBexel::kStatusOscUnlock, true},
                      CombFailureCase{"HdrWithoutData", 139, kCombNoData, 303, true},
                      CombFailureCase{"HdrSetUpRefused", 139, kCombSetUpRefused, 3010, false},
                      CombFailureCase{"HighBandUnlocked", 140, kCombUnlocked, cCalibrationBexel::kStatusOscUnlock, true},
                      CombFailureCase{"HighBandWithoutData", 140, kCombNoData, 303, true},
                      CombFailureCase{"HighBandSetUpRefused", 140, kCombSetUpRefused, 3010, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace VYXBexel_API::test
