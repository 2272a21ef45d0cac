// The Bexel/Cazmir calibration engine over the nominal calibration set of the
// emulated instrument (cal=nominal), with the device libraries' RF control,
// hardware model, engine and IQ block consumer: the connect builds the engine
// once the flash file system is mounted, so that every table it expects is
// there and enabled and the IF channel response switches the RF corrections
// on; a tone of -20 dBm then reads -20 dBm in the IQ block, the container's
// path-gain normalisation giving the gain scaling, and it comes through the
// high first IF's channel correction (flat in the nominal set) at the level
// the bypassed correction gives it, the block acquired with the filter's
// extra samples.  And the alignment's normalisation steps against the
// internal sources: the IF VGA and IF attenuator normalisations store the
// front end's 1 dB steps at the levels the set recorded, and the RF path
// gain normalisation finds the set's calibration levels, so that the drift
// the path-gain normalisation takes out stays 0 and the tone keeps its
// level; every step leaves the source and calibration mode off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/consumers/AbstractRevisionInfo.h"
#include "api/exports/VYX_API.h"
#include "api/flash/FlashFileSystem.h"
#include "api/manager/cDataManager.h"
#include "api/tests/EmulatorTestFigures.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/CalibDataValues.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/RFPathGainNormCalibConstant.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"
#include "platform/instrument/AlignmentSources.h"
#include "sigcore/infra/MatReal32.h"
#include "sigcore/math/UnitConversion.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;
using VYXBexel_API::ChannelCorrection;

constexpr double kNominalCentreHz = 1e9;
constexpr double kNominalToneDbm = -20.0;

class CalibrationBexelNominal : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm");
    ASSERT_EQ(DEVICE_Connect(0), noError);
    manager = cDataManager::Current();
    ASSERT_NE(manager, nullptr);
    engine = AsBexelEngine(manager->GetCalibration());
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  // Tuned to 1 GHz at reference level 0 dBm over 40 MHz: the tone lies 1 MHz above the centre.
  void Tune() {
    ASSERT_EQ(CONFIG_SetCenterFreq(kNominalCentreHz), noError);
    ASSERT_EQ(CONFIG_SetReferenceLevel(0.0), noError);
    ASSERT_EQ(IQBLK_SetIQBandwidth(40e6), noError);
  }
  // One block through the C interface, and its strongest bin.
  StrongestBin AcquireTone() {
    const std::vector<::Cplx32> block = AcquireIQBlock(kToneRecord);
    double rate = 0.0;
    EXPECT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
    const StrongestBin peak = FindStrongestBin(block);
    EXPECT_NEAR(peak.OffsetHz(kToneRecord, rate), kToneOffsetHz, rate / kToneRecord) << "within one bin";
    return peak;
  }

  // The instrument's input after an alignment step: the RF input again, and
  // calibration mode off.
  void ExpectStepEnded() {
    EXPECT_FALSE(manager->GetCalibrationMode());
    auto lock = bench->bus->Lock();
    EXPECT_FALSE(AlignmentSources::Routed(bench->Firmware().Registers()).has_value()) << "a source is still routed";
  }

  // Declared first: the ProgramData root (no normalisation cache in it)
  // outlives the manager.
  ScopedProgramDataRoot root{"engine-nominal"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  cCalibrationBexel* engine = nullptr;
};

TEST_F(CalibrationBexelNominal, TheConnectBuildsTheEngineOverEveryTableOfTheSet) {
  EXPECT_EQ(engine, bench->factory->madeCalibration);
  ASSERT_NE(manager->FileSystem(0), nullptr);
  EXPECT_TRUE(manager->FileSystem(0)->IsMounted());

  char text[2000] = "unset";
  ASSERT_EQ(engine->GetCalibrationConstants()->GetCalibConstantFilesErrorString(text, sizeof text), 0);
  EXPECT_STREQ(text, "") << "every expected table is there and enabled";

  // The version list as the manager hands it out: a version read for every entry.
  constexpr int kEntries = VYXBexel_API::CalibrationConstantsBexel::kMaxVersionEntries;
  std::vector<std::vector<char>> nameFields(kEntries, std::vector<char>(200, '\0'));
  std::vector<std::vector<char>> versionFields(kEntries, std::vector<char>(100, '\0'));
  std::vector<char*> names, versions;
  for (int i = 0; i < kEntries; ++i) {
    names.push_back(nameFields[i].data());
    versions.push_back(versionFields[i].data());
  }
  std::int32_t count = 0;
  ASSERT_NE(manager->GetVersionInfo(), nullptr);
  ASSERT_EQ(manager->GetVersionInfo()->GetCalibConstantFilesVersion(names.data(), versions.data(), &count), 0);
  EXPECT_GT(count, 10);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_NE(std::strlen(names[i]), 0u);
    const std::string version = versions[i];
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.find_first_not_of("0123456789"), std::string::npos) << version;
  }

  // The IF channel response switched the RF corrections on and gave them a
  // response; the LF path gain table the LF ones.
  for (int i : {cCalibrationBexel::kCorrectionRFLowIF, cCalibrationBexel::kCorrectionRFHighIF,
                cCalibrationBexel::kCorrectionLFPreampOn, cCalibrationBexel::kCorrectionLFPreampOff}) {
    EXPECT_TRUE(engine->GetCorrection(i).GetCorrectionEnable()) << i;
    EXPECT_TRUE(engine->GetCorrection(i).HasResponse()) << i;
  }
  EXPECT_FALSE(engine->GetCorrection(cCalibrationBexel::kCorrectionHDR).GetCorrectionEnable());

  // The reference oscillator's nominal code, the one the manager took at connect.
  std::int32_t code = 0;
  EXPECT_EQ(engine->CalRefOsc_GetDAC(&code), 0);
  EXPECT_EQ(code, 512);
}

TEST_F(CalibrationBexelNominal, WithoutANormalisationCacheTheCacheLoadChangesNothing) {
  ASSERT_FALSE(std::filesystem::exists(engine->GetNormalizationCache().GetPath()));
  std::vector<bool> before;
  for (int i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i) {
    before.push_back(engine->GetCorrection(i).GetCorrectionEnable());
    before.push_back(engine->GetCorrection(i).GetHDREnable());
  }
  engine->LoadNormalizationCache();
  std::vector<bool> after;
  for (int i = 0; i < cCalibrationBexel::kChannelCorrectionCount; ++i) {
    after.push_back(engine->GetCorrection(i).GetCorrectionEnable());
    after.push_back(engine->GetCorrection(i).GetHDREnable());
  }
  EXPECT_EQ(after, before);
  EXPECT_FALSE(engine->GetIFNormCorrection(0).HasNormData());
  EXPECT_FALSE(engine->GetHDRNormCorrection().IsValid());
}

TEST_F(CalibrationBexelNominal, TheToneReadsItsLevelWithTheGainScalingOfThePathGainNormalisation) {
  Tune();
  const StrongestBin tone = AcquireTone();
  EXPECT_NEAR(tone.Dbm(), kNominalToneDbm, 0.5);
  // The scaling the block was given is the container's normalisation of the
  // present set-up, which takes the front end's gain back out.
  const double norm = engine->GetConstants().GetPathGainNorm();
  EXPECT_LT(norm, -1.0);
  EXPECT_NEAR(manager->GetSampleGainScalingFactor(false), DSPL::UnitConversion::dB2VoltageRatio(norm), 1e-6);
}

TEST_F(CalibrationBexelNominal, TheHighFirstIFCorrectionPassesTheToneAtTheBypassedLevel) {
  Tune();
  ASSERT_EQ(manager->GetHW()->GetHWSettings()->RFPathSelected, 0) << "1 GHz is tuned over the high first IF";
  const StrongestBin corrected = AcquireTone();
  // The run preparation chose correction 1 and found it enabled: the block
  // took the filter's extra samples and went through its filter.
  ChannelCorrection& high = engine->GetCorrection(cCalibrationBexel::kCorrectionRFHighIF);
  EXPECT_EQ(engine->GetChannelCorrection(), &high);
  std::uint8_t enabled = 0;
  engine->UpdateCorrectionState(&enabled);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(high.GetFilterLength(), 2 * 1001);
  EXPECT_GE(high.GetWorkCounts().filterDesigns, 1);
  const cDataManager::IQBlockPlan withFilter = manager->BlockPlan();

  GLOGGER().setCurrentOptionMask(GLOGGER().getCurrentOptionMask() | OPT_BYPASS_CHANNEL_CORR);
  const StrongestBin bypassed = AcquireTone();
  GLOGGER().setCurrentOptionMask(GLOGGER().getCurrentOptionMask() & ~OPT_BYPASS_CHANNEL_CORR);
  EXPECT_EQ(corrected.bin, bypassed.bin);
  EXPECT_NEAR(corrected.Dbm(), bypassed.Dbm(), 0.1) << "the nominal response is flat";
  EXPECT_NEAR(bypassed.Dbm(), kNominalToneDbm, 0.5);

  // With the correction switched off the block is the filter's extra
  // samples shorter (at the ADC rate: decimation times 2 x 1,001).
  high.SetCorrectionEnable(false);
  AcquireTone();
  const cDataManager::IQBlockPlan withoutFilter = manager->BlockPlan();
  EXPECT_EQ(withFilter.recordLength, withoutFilter.recordLength);
  EXPECT_EQ(withFilter.totalSamples - withoutFilter.totalSamples,
            static_cast<std::int64_t>(withFilter.decimation) * 2 * 1001);
}

TEST_F(CalibrationBexelNominal, TheIFNormalisationsStoreTheFrontEndsOneDbStepsAtTheNominalLevels) {
  CalibrationBase& slots = *engine;
  for (const bool attenuator : {false, true}) {
    SCOPED_TRACE(attenuator ? "IF attenuator" : "IF VGA");
    const auto stored = [&] {
      return attenuator ? CalibDataValues(*engine->GetConstants().GetRFPathIFAttenConstant())
                        : CalibDataValues(*engine->GetConstants().GetRFPathIFVGAConstant());
    };
    const std::vector<float> nominal = stored();
    ASSERT_EQ(nominal.size(), 32u);
    ASSERT_EQ(attenuator ? slots.CalRFSPIFAttenNorm_Normalize() : slots.CalRFSPIFVgaNorm_Normalize(), noError);
    ExpectStepEnded();
    const std::vector<float> levels = stored();
    ASSERT_EQ(levels.size(), 32u);
    // 1 dB more gain a step of the VGA, 1 dB more attenuation a step of the attenuator.
    const double step = attenuator ? -1.0 : 1.0;
    for (int i = 1; i < 32; ++i) EXPECT_NEAR(levels[i] - levels[i - 1], step, 0.1) << "setting index " << i;
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(levels[i], nominal[i], 0.1) << "setting index " << i;
  }
}

TEST_F(CalibrationBexelNominal, TheGainNormalisationFindsTheCalibrationLevelsAndTheToneKeepsItsLevel) {
  Tune();
  const double before = AcquireTone().Dbm();
  EXPECT_NEAR(before, kNominalToneDbm, 0.5);

  CalibrationBase& slots = *engine;
  ASSERT_EQ(slots.CalRFSPGainNormBexel_Normalize(), noError);
  ExpectStepEnded();
  VYXBexel_API::RFPathGainNormCalibConstant& table = engine->GetConstants().GetRFPathGainNormCalibConstant();
  const DSPL::MatReal32& cal = table.GetCAL();
  const DSPL::MatReal32& align = table.GetALIGN();
  for (int preamp = 0; preamp < 2; ++preamp) {
    for (int point = 0; point < 2; ++point) {
      SCOPED_TRACE(testing::Message() << "preamp " << preamp << ", point " << point);
      EXPECT_NEAR(align[preamp][point], cal[preamp][point], 0.1);
      EXPECT_NEAR(table.AlignCW(preamp == 1, point), 0.0, 0.1);
    }
    float drift = 0.0f;
    ASSERT_EQ(slots.CalGP_AlignCW(preamp == 1, &drift), noError);
    EXPECT_NEAR(drift, 0.0, 0.1) << "the drift CalGP_AlignCW takes out, preamp " << preamp;
  }

  // Tuned afresh, as an alignment leaves the instrument.
  ASSERT_EQ(manager->ResetCachedValues(kNominalCentreHz, 0.0), noError);
  Tune();
  EXPECT_NEAR(AcquireTone().Dbm(), before, 0.1);
}

}  // namespace
}  // namespace VYX_API::test
