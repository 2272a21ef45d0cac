// The alignment of a Bexel/Cazmir instrument end to end through the C interface, on the
// emulated instrument with the nominal calibration set and its internal alignment and
// PRBS sources: the run answers 0, measures the model's headrooms, writes the host's
// normalisation cache (the owner's alone), leaves the tuning, the reference level and
// the synthesizers as the client had them and the input tone at its level; the next
// connect of the same instrument restores the alignment (aligned when it was made after
// warm-up, on the manager's clock; in need of one when it was made before), and another
// instrument's connect refuses the cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/support/BexelEngine.h"
#include "api/tests/support/IQBlockCapture.h"
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "api/tests/support/StrongestBin.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "platform/instrument/SynthesizerDecoder.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::cCalibrationBexel;

constexpr const char* kAlignedInstrument = "bexel:B0000001,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm";
constexpr const char* kOtherInstrument = "bexel:B0000002,model=VYXB03A,cal=nominal,tone=1001000000:-20dBm";
constexpr double kAlignCentreHz = 1e9;
constexpr double kAlignRefLevelDbm = -10.0;
constexpr double kAlignToneOffsetHz = 1e6;
constexpr double kAlignToneDbm = -20.0;
// 40 MHz: 56 MS/s, so that 5,600 samples put the tone on bin 100.
constexpr double kAlignBandwidthHz = 40e6;
constexpr int kAlignRecord = 5600;
// The emulated front end's headrooms: the 112 MHz source (-11.2 dBm) through the RF
// path's 17.3 dB less 20 dB reads -13.9 dBm, 3.9 dB above 10 dBm - 20 dB; the 10 MHz
// source (-10.8 dBm) through the LF path's 18.1 dB reads -12.7 dBm: 2.7 dB.
constexpr double kModelRFHeadroomDb = 3.9;
constexpr double kModelLFHeadroomDb = 2.7;
// The connect's warm-up: 30 minutes.
constexpr std::uint64_t kPastWarmupMs = 31ull * 60 * 1000;

// One synthesizer as the emulator decodes its words: the same words, the same frequency.
void ExpectSameReading(const SynthesizerDecoder::Reading& after, const SynthesizerDecoder::Reading& before,
                       const char* name) {
  EXPECT_EQ(after.decoded, before.decoded) << name;
  EXPECT_EQ(after.fields, before.fields) << name;
  EXPECT_DOUBLE_EQ(after.hz, before.hz) << name;
}

class AlignmentBexelEmulator : public ::testing::Test {
 protected:
  void SetUp() override { Use(kAlignedInstrument); }
  void TearDown() override {
    if (cDataManager::Current() != nullptr) {
      EXPECT_EQ(DEVICE_Disconnect(), noError);
    }
    bench.reset();
  }
  void Use(const char* description) {
    bench.reset();
    bench = DeviceLibraryBench(description);
    Connect();
  }
  void Connect() { ConnectBexelEngine(manager, engine); }
  void Reconnect() {
    ASSERT_EQ(DEVICE_Disconnect(), noError);
    Connect();
  }
  bool Aligned() {
    bool aligned = true;
    EXPECT_EQ(IsAligned(&aligned), noError);
    return aligned;
  }
  bool Needed() {
    bool needed = false;
    EXPECT_EQ(ALIGN_GetAlignmentNeeded(&needed), noError);
    return needed;
  }
  SynthesizerDecoder::LoPlan LoPlan() {
    auto lock = bench->bus->Lock();
    return bench->Firmware().ProgrammedLoPlan();
  }
  std::filesystem::path CacheFile() const { return root.Path() / "Quvenne/VYX/NormalizationCache/norm.bin"; }
  // Whether the engine holds restored IF normalisation data (none before an alignment or
  // a restored cache).
  bool HoldsNormalisation() { return engine->GetIFNormCorrection(0).HasNormData(); }

  // Declared first: the ProgramData root outlives every manager, and holds no cache of
  // another test.
  ScopedProgramDataRoot root{"bexel-alignment"};
  std::unique_ptr<ManagerTestBench> bench;
  cDataManager* manager = nullptr;
  cCalibrationBexel* engine = nullptr;
};

TEST_F(AlignmentBexelEmulator, AnAlignmentAfterWarmUpIsCachedAndRestoredForTheSameInstrumentOnly) {
  ASSERT_EQ(CONFIG_SetReferenceLevel(kAlignRefLevelDbm), noError);
  ASSERT_EQ(IQBLK_SetIQBandwidth(kAlignBandwidthHz), noError);
  // Tuned back to a centre it was tuned to before, as the alignment's end tunes it: LO1
  // then keeps the VCO setting it found for it, and its words take that form.
  for (const double hz : {kAlignCentreHz, 2 * kAlignCentreHz, kAlignCentreHz}) {
    ASSERT_EQ(CONFIG_SetCenterFreq(hz), noError);
    AcquireIQBlock(kAlignRecord);
  }
  const SynthesizerDecoder::LoPlan before = LoPlan();
  ASSERT_TRUE(before.lo2.decoded) << before.lo2.fields;
  ASSERT_FALSE(std::filesystem::exists(CacheFile()));
  bench->clock->AdvanceMs(kPastWarmupMs);

  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  EXPECT_TRUE(Aligned());
  EXPECT_NEAR(engine->GetConstants().GetPathHeadroom(false), kModelRFHeadroomDb, 0.1);
  EXPECT_NEAR(engine->GetConstants().GetPathHeadroom(true), kModelLFHeadroomDb, 0.1);
  struct stat st {};
  ASSERT_EQ(::stat(CacheFile().c_str(), &st), 0) << CacheFile();
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The instrument as the client had it.
  double centre = 0.0, level = 0.0;
  ASSERT_EQ(CONFIG_GetCenterFreq(&centre), noError);
  ASSERT_EQ(CONFIG_GetReferenceLevel(&level), noError);
  EXPECT_EQ(centre, kAlignCentreHz);
  EXPECT_EQ(level, kAlignRefLevelDbm);
  const SynthesizerDecoder::LoPlan after = LoPlan();
  ExpectSameReading(after.lo1, before.lo1, "LO1");
  ExpectSameReading(after.lo2, before.lo2, "LO2");
  ExpectSameReading(after.lo1Pll, before.lo1Pll, "LO1 PLL");
  ExpectSameReading(after.lo1Clock, before.lo1Clock, "LO1 clock");
  const std::vector<::Cplx32> block = AcquireIQBlock(kAlignRecord);
  double rate = 0.0;
  ASSERT_EQ(IQBLK_GetIQSampleRate(&rate), noError);
  const int bin = static_cast<int>(kAlignToneOffsetHz / (rate / kAlignRecord));
  EXPECT_NEAR(20.0 * std::log10(BinAmplitude(block, bin)) + 10.0, kAlignToneDbm, 0.5) << "the tone after the alignment";

  // The same instrument again: the cache restores the alignment.
  Reconnect();
  EXPECT_TRUE(HoldsNormalisation());
  EXPECT_TRUE(engine->GetCorrection(cCalibrationBexel::kCorrectionHDR).GetHDREnable());
  EXPECT_TRUE(Aligned());
  EXPECT_FALSE(Needed());

  // Another instrument on this host: not its alignment.
  Use(kOtherInstrument);
  EXPECT_TRUE(LogHas("NormalizationCache::ReadHardwareInfoHeader() failed. Device serial number does not match "
                     "cache serial number."))
      << LogText();
  EXPECT_FALSE(HoldsNormalisation());
  EXPECT_FALSE(Aligned());
  EXPECT_TRUE(Needed());
}

TEST_F(AlignmentBexelEmulator, AnAlignmentBeforeWarmUpIsRestoredButAnotherOneIsNeeded) {
  ASSERT_EQ(ALIGN_RunAlignment(), noError);
  EXPECT_TRUE(Aligned());
  ASSERT_TRUE(std::filesystem::exists(CacheFile()));
  Reconnect();
  // The data are back, but the alignment counts as not made (3905).
  EXPECT_TRUE(HoldsNormalisation());
  EXPECT_FALSE(Aligned());
  EXPECT_TRUE(Needed());
}

}  // namespace
}  // namespace VYX_API::test
