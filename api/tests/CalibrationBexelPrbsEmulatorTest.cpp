// The PRBS and HDR normalisation of the Bexel/Cazmir engine end to end, on the emulated
// instrument with the nominal calibration set and the device libraries' objects: the
// alignment step of a flat channel against the set's PRBS table finds no normalisation
// difference and no excess phase; the factory measurement of a flat channel, written to
// the instrument and loaded by a new connect, then an alignment with the IF channel
// tilted, recovers the tilt as the amplitude difference; the HDR run of a flat channel
// stores 0 dB and 0 rad and switches correction 4 on.  Every step leaves the source
// routing and calibration mode as normal operation has them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "platform/instrument/AlignmentSources.h"
#include "platform/instrument/FrontEndModel.h"
#include "platform/instrument/PrbsSources.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;
using VYXBexel_API::ChannelCorrection;

constexpr double kPrbsLineSpacingHz = 112e6 / 2047;
constexpr std::int64_t kPrbsFirstKeptLine = 786 - 457;

class CalibrationBexelPrbs : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = DeviceLibraryBench("bexel:B0000001,model=VYXB03A,cal=nominal");
    Connect();
  }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  void Connect() { ConnectBexelEngine(manager, engine); }
  // The instrument's input after a step: the RF input again, and calibration mode off.
  void ExpectStepEnded() {
    EXPECT_FALSE(manager->GetCalibrationMode());
    auto lock = bench->bus->Lock();
    EXPECT_FALSE(AlignmentSources::Routed(bench->Firmware().Registers()).has_value());
    EXPECT_FALSE(PrbsSources::Routed(bench->Firmware().Registers()).has_value()) << "a comb is still routed";
  }
  // The IF normalisation an alignment step left.
  struct Normalisation {
    DSPL::VecReal64 freqs, amplDiff, phaseDiff, excess;
  };
  Normalisation Normalised() {
    Normalisation n;
    EXPECT_TRUE(engine->GetIFNormCorrection(0).GetPrbsNormData(n.freqs, n.amplDiff, n.phaseDiff, n.excess));
    EXPECT_EQ(n.amplDiff.GetSize(), 915);
    EXPECT_EQ(n.excess.GetSize(), 915);
    return n;
  }

  // The converter's noise (counts rms) from now on.
  void SetConverterNoise(double rms) {
    auto lock = bench->bus->Lock();
    FrameGenerator::SignalModel model = bench->Firmware().Frames().Model();
    model.noiseRms = rms;
    bench->Firmware().Frames().SetModel(model);
  }

  // Declared first: the ProgramData root (no normalisation cache in it) outlives the manager.
  ScopedProgramDataRoot root{"engine-prbs"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  cCalibrationBexel* engine = nullptr;
};

TEST_F(CalibrationBexelPrbs, AFlatChannelMeetsTheNominalReference) {
  ASSERT_TRUE(engine->GetIFNormCorrection(0).HasMeasurement()) << "the set's PRBS table, loaded at connect";
  CalibrationBase& slots = *engine;
  ASSERT_EQ(slots.CalPRBSNormBexel_Normalize(), noError);
  ExpectStepEnded();
  const Normalisation n = Normalised();
  for (int i = 0; i < n.amplDiff.GetSize(); ++i) {
    ASSERT_NEAR(n.amplDiff[i], 0.0, 0.1) << "line " << i;
    ASSERT_NEAR(n.excess[i], 0.0, 0.01) << "line " << i;
  }
}

TEST_F(CalibrationBexelPrbs, TheFactoryMeasurementOfAFlatChannelLetsAnAlignmentRecoverATilt) {
  // Each of the 915 lines is compared between two measurements, each with its own
  // noise: at the usual 16 counts the widest of them reaches 0.1 dB now and then, at
  // 4 counts a quarter of that.
  SetConverterNoise(4.0);
  CalibrationBase& slots = *engine;
  ASSERT_EQ(slots.CalPRBSNorm_Measure(), noError);
  ExpectStepEnded();
  ASSERT_EQ(slots.CalPRBSNorm_WriteToDevice(), noError);
  ASSERT_EQ(DEVICE_Disconnect(), noError);
  Connect();
  SetConverterNoise(4.0);
  // The new connect's factory reference is the one measured.
  std::int32_t lines = 0;
  double* freqs = nullptr;
  float* magnitude = nullptr;
  float* phase = nullptr;
  ASSERT_EQ(engine->CalPRBSNorm_GetCalibData(0, &lines, &freqs, &magnitude, &phase), noError);
  ASSERT_EQ(lines, 915);
  EXPECT_NEAR(freqs[0], -457 * kPrbsLineSpacingHz - (786 * kPrbsLineSpacingHz - 43e6), 1e-3);
  EXPECT_NEAR(magnitude[457], 0.0f, 1e-6);
  delete[] freqs;
  delete[] magnitude;
  delete[] phase;
  ASSERT_TRUE(engine->GetIFNormCorrection(0).HasMeasurement());

  constexpr double kTiltDbPerMHz = 0.02;
  {
    auto lock = bench->bus->Lock();
    bench->Firmware().SetIFGainTiltDbPerMHz(kTiltDbPerMHz);
  }
  ASSERT_EQ(engine->CalPRBSNormBexel_Normalize(), noError);
  ExpectStepEnded();
  const Normalisation n = Normalised();
  // What the emulated front end tilts each line by, less the centre line's: the factory
  // level less the present one is its negative.
  std::vector<double> tilt;
  {
    auto lock = bench->bus->Lock();
    InstrumentFirmware& fw = bench->Firmware();
    const FrontEndModel::Settings settings = fw.FrontEnd();
    for (int i = 0; i < 915; ++i) {
      const FrontEndModel::Placement p = fw.PlaceInput(static_cast<double>(kPrbsFirstKeptLine + i) * kPrbsLineSpacingHz);
      ASSERT_TRUE(p.passed) << "line " << i;
      tilt.push_back(FrontEndModel::TiltDb(p.adcHz, settings, kTiltDbPerMHz));
    }
  }
  double largest = 0.0;
  for (int i = 0; i < 915; ++i) {
    const double want = -(tilt[static_cast<std::size_t>(i)] - tilt[457]);
    largest = std::max(largest, std::fabs(want));
    ASSERT_NEAR(n.amplDiff[i], want, 0.1) << "line " << i;
    ASSERT_NEAR(n.excess[i], 0.0, 0.01) << "line " << i;
  }
  EXPECT_GT(largest, 0.4) << "the tilt spans the lines";
}

TEST_F(CalibrationBexelPrbs, TheHdrRunOfAFlatChannelStoresNothingButTheChannelAndSwitchesCorrection4On) {
  {
    // A quiet converter: a line of the high-resolution comb is a couple of counts, and the
    // 9-point smoothing leaves 0.02 dB of the usual 16 counts' noise.
    auto lock = bench->bus->Lock();
    FrameGenerator::SignalModel model = bench->Firmware().Frames().Model();
    model.noiseRms = 2.0;
    bench->Firmware().Frames().SetModel(model);
  }
  ChannelCorrection& hdr = engine->GetCorrection(cCalibrationBexel::kCorrectionHDR);
  ASSERT_FALSE(hdr.GetCorrectionEnable());
  CalibrationBase& slots = *engine;
  ASSERT_EQ(slots.NormHDR_PRBSBexel_Run(), noError);
  ExpectStepEnded();
  DSPL::VecReal64 freqs, levels, phases;
  ASSERT_TRUE(engine->GetHDRNormCorrection().GetHdrNormData(freqs, levels, phases));
  ASSERT_EQ(levels.GetSize(), 587);
  for (int i = 0; i < levels.GetSize(); ++i) {
    ASSERT_NEAR(levels[i], 0.0, 0.05) << "point " << i;
    ASSERT_NEAR(phases[i], 0.0, 0.05) << "point " << i;
  }
  EXPECT_TRUE(hdr.GetHDREnable());
  EXPECT_TRUE(hdr.GetCorrectionEnable());
}

}  // namespace
}  // namespace VYX_API::test
