// The Orlin calibration engine over the recording stand-ins: the hardware
// model on the recording RF control, a device manager that tunes that model
// and records the alignment's re-tunes, the synthetic IQ consumer, and
// channel corrections that record the calls made on them.  The nominal
// calibration set of the board's class fills the calibration blocks where a
// test needs loaded tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/consumers/IQRecordTimeLimit.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "devices/orlin/nominal/NominalCalibrationSetOrlin.h"
#include "devices/orlin/tests/OrlinCalibBench.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::cCalibrationOrlin;
using VYXOrlin_API::ChannelCorrection;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::WireEngineSamples;

// A device manager whose internal tunes move the bench's hardware model (as
// the real one tunes through it) and that records every forced re-tune.
class EngineTuningManager : public VYX_API::test::FakeDataManager {
 public:
  explicit EngineTuningManager(OrlinCalibBench& bench) : m_bench(bench) {}
  // The tune is recorded before it is tried, so failed ones are listed too. The base call keeps
  // the fake's own state current, while the status returned is that of the hardware model.
  ReturnStatus SetCenterFreqInternal(double cf) override {
    tunes.push_back(cf);
    FakeDataManager::SetCenterFreqInternal(cf);
    return m_bench.hw.Tune(cf);
  }
  // Kept in a list separate from tunes, so a test can tell the measurement's own tuning from the
  // re-tunes around it.
  ReturnStatus ResetCachedValues(double cf, double refLevel) override {
    retunes.emplace_back(cf, refLevel);
    return FakeDataManager::ResetCachedValues(cf, refLevel);
  }
  std::vector<double> tunes;
  std::vector<std::pair<double, double>> retunes;

 private:
  OrlinCalibBench& m_bench;
};

// A channel correction that writes each tuning call into a shared journal.
class JournalCorrection : public ChannelCorrection {
 public:
  // All corrections of an engine write to one journal, and the index at the start of each entry
  // tells them apart. The journal is held by reference and has to outlive the correction.
  JournalCorrection(std::vector<std::string>& journal, std::int32_t index) : m_journal(journal), m_index(index) {}
  void SetIFOffsetFreq(double hz) override {
    Note("SetIFOffsetFreq", hz);
    ChannelCorrection::SetIFOffsetFreq(hz);
  }
  // Noted under the name of the value it receives, since the method's own name says nothing about
  // it.
  void ReservedNoOp(int loHighSide) override {
    Note("LO1HighSide", loHighSide);
    ChannelCorrection::ReservedNoOp(loHighSide);
  }
  void SetCenterFreq(double hz) override {
    Note("SetCenterFreq", hz);
    ChannelCorrection::SetCenterFreq(hz);
  }
  void SetPreampSetting(int row) override {
    Note("SetPreampSetting", row);
    ChannelCorrection::SetPreampSetting(row);
  }
  // A pointer does not fit the numeric journal, so the entry carries 0 and the pointer is kept in
  // attachedNorm for the test to compare.
  void SetIFNormCorrection(VYX_API::IFNormCorrectionBase* correction) override {
    attachedNorm = correction;
    Note("SetIFNormCorrection", 0);
    ChannelCorrection::SetIFNormCorrection(correction);
  }
  void SetPhaseCorrectionEnable(bool on) override {
    Note("SetPhaseCorrectionEnable", on);
    ChannelCorrection::SetPhaseCorrectionEnable(on);
  }
  // The column limits do not pass through a journalled call, so they are read directly from the
  // base class's members.
  int FirstFlatnessColumn() const { return m_flatnessFirstColumn; }
  int LastFlatnessColumn() const { return m_flatnessLastColumn; }
  VYX_API::IFNormCorrectionBase* attachedNorm = nullptr;

 private:
  // Ten significant digits print frequencies below 10 GHz to the whole hertz: 2.16e9 becomes
  // "2160000000". The expected lines in the tests have to use the same format.
  void Note(const char* name, double value) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %s %.10g", m_index, name, value);
    m_journal.emplace_back(text);
  }
  std::vector<std::string>& m_journal;
  std::int32_t m_index;
};

// An engine whose corrections come from a factory that makes journalling ones. The factory
// captures the journal by reference, so the journal has to be declared before the engine.
class JournalEngine : public cCalibrationOrlin {
 public:
  JournalEngine(VYX_API::DataManagerBase& manager, OrlinCalibBench& bench, VYX_API::IQConsumerInterface& iq,
                std::vector<std::string>& journal)
      : cCalibrationOrlin(manager, bench.hw.rf, *bench.hw.hw, bench.usb, iq, [&journal](std::int32_t index) {
          return new JournalCorrection(journal, index);
        }) {}
  // The cast is valid because the factory passed to the base class creates nothing but
  // JournalCorrection objects.
  JournalCorrection& Recorded(std::int32_t index) { return static_cast<JournalCorrection&>(Correction(index)); }
};

// The LF gain chip in its high- or low-gain mode.
class ModeLFGain : public VYX_API::iGain {
 public:
  // Ignores the gain: the tests set the mode directly through high.
  void SetGain(double) override {}
  bool GetHighGainMode() override { return high; }
  bool high = false;
};

class OrlinEngineTest : public ::testing::Test {
 protected:
  // The board revision is a parameter of the bench. The engine is created last, after the manager,
  // the IQ samples and the journal it refers to are ready.
  explicit OrlinEngineTest(std::uint8_t pcbRevision = 3) : bench(pcbRevision), manager(bench) {
    bench.hw.rf.fwMajorRev = 1;
    WireEngineSamples(iq);
    engine = std::make_unique<JournalEngine>(manager, bench, iq, journal);
  }
  // The nominal set of the board's class in the blocks, then the tables loaded.
  void LoadNominalSet(VYXOrlin_API::nominal::BoardClass boardClass) {
    std::vector<std::vector<std::uint8_t>> payloads;
    // A failed ASSERT leaves only this helper, so the calling test carries on and fails on its own
    // checks.
    ASSERT_EQ(VYXOrlin_API::nominal::MakePayloads(boardClass, payloads), 0);
    // Payload 0 goes to block 1 and payload 7 to block 8. With fewer than eight payloads, at()
    // throws instead of reading past the end.
    for (std::int32_t block = 1; block <= 8; ++block) bench.usb.blocks[block] = payloads.at(block - 1);
    // Filling the blocks alone does not change the engine; this call loads the tables from them.
    engine->LoadNormalizationCache();
  }
  const VYX_API::FreqSettings& Settings() { return *bench.hw.hw->GetHWSettings(); }
  std::vector<std::string> AccessorNames() const {
    std::vector<std::string> out;
    // The value is cut to an integer, which suits the switches compared here but would hide a
    // fraction.
    for (const auto& c : bench.hw.rf.accessorCalls) out.push_back(c.name + " " + std::to_string(int(c.value)));
    return out;
  }

  OrlinCalibBench bench;
  EngineTuningManager manager;
  VYX_API::test::FakeIQConsumer iq;
  std::vector<std::string> journal;
  std::unique_ptr<JournalEngine> engine;
};

// ------------------------------------------------------------ construction and fixed slots

TEST_F(OrlinEngineTest, HandsItsContainerToTheHardwareModelAndIsTheSelfTestEngineUntilDestroyed) {
  EXPECT_EQ(engine->GetCalibrationConstants(), &engine->Constants());
  EXPECT_EQ(cCalibrationOrlin::SelfTestInstance(), engine.get());
  EXPECT_EQ(engine->GetAdcCaptureLength(), 8192);
  // No correction is current until one has been selected for a tuning.
  EXPECT_EQ(engine->GetChannelCorrection(), nullptr);
  engine.reset();
  // A self test after a reconnect must find no freed engine.
  EXPECT_EQ(cCalibrationOrlin::SelfTestInstance(), nullptr);
}

TEST_F(OrlinEngineTest, FixedSlotsAnswerTheirValues) {
  EXPECT_EQ(engine->UpdateAllChannelCorrections(), 4);
  EXPECT_EQ(engine->SetAllChannelCorrectionsExternalGain(3.5), 4);
  // Modes 0 and 4 are refused and mode 2 is accepted.
  EXPECT_EQ(engine->SetCalibrationPathMode(0), 302);
  EXPECT_EQ(engine->SetCalibrationPathMode(4), 302);
  EXPECT_EQ(engine->SetCalibrationPathMode(2), 0);
  double degC = 0.0;
  ASSERT_EQ(engine->GetAlignTempLimitUpper(&degC), 0);
  EXPECT_EQ(degC, 3.0);
  // Reset so that the second limit cannot pass on the value left by the first, as both are 3.0.
  degC = 0.0;
  ASSERT_EQ(engine->GetAlignTempLimitLower(&degC), 0);
  EXPECT_EQ(degC, 3.0);
  std::int32_t minutes = 0;
  ASSERT_EQ(engine->GetMinutesForFirstAlignment(&minutes), 0);
  EXPECT_EQ(minutes, 30);
  ASSERT_EQ(engine->GetMinutesForOtherAlignment(&minutes), 0);
  EXPECT_EQ(minutes, 60);
  // A null output pointer is answered with 302 instead of being written through.
  EXPECT_EQ(engine->GetAlignTempLimitUpper(nullptr), 302);
  EXPECT_EQ(engine->GetMinutesForOtherAlignment(nullptr), 302);
  EXPECT_EQ(engine->CalGP_GetAdcPeakPower(nullptr), 302);
  EXPECT_EQ(engine->CalGP_GetAdcPowerAndCodes(nullptr, nullptr, nullptr), 302);
  EXPECT_EQ(engine->GetAdcPeakPowerCorrected(nullptr), 9901);
  EXPECT_EQ(engine->SetTestStationVersion("x"), 9901);
  EXPECT_EQ(iq.captures, 0) << "a refused call captures nothing";
}

TEST_F(OrlinEngineTest, CaptureLengthRoundsUpToAPowerOfTwoWithinTheLongestRecord) {
  struct Case {
    std::int32_t request;
    ReturnStatus status;
    std::int32_t length;
    std::int32_t recordLength;
  };
  // The longest record allowed, in samples at 112 MHz. One sample more has to be refused.
  const std::int32_t longest = static_cast<std::int32_t>(VYX_API::IQRecordTimeLimit::kDefaultSeconds * 112e6);
  // An accepted length is rounded up to a power of two and the IQ record gets half of it: 3
  // becomes 4 with a record of 2. A refused request leaves the length at 8192 and the record
  // length at 0.
  const Case cases[] = {
      {1, 302, 8192, 0},          {3, 0, 4, 2}, {8192, 0, 8192, 4096}, {1 << 25, 0, 1 << 25, 1 << 24},
      {longest + 1, 302, 8192, 0}, {0, 302, 8192, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // Each case gets its own engine, so that a refused request is seen to keep the default and not
    // the length set by an earlier case.
    OrlinCalibBench b;
    EngineTuningManager m(b);
    std::vector<std::string> j;
    JournalEngine e(m, b, iq, j);
    EXPECT_EQ(e.SetAdcCaptureLength(c.request), c.status);
    EXPECT_EQ(e.GetAdcCaptureLength(), c.length);
    EXPECT_EQ(m.iqRecordLength, c.recordLength);
  }
}

// ------------------------------------------------------------ correction per tuning

TEST_F(OrlinEngineTest, SelectsTheCorrectionOfThePathTuned) {
  ModeLFGain lfGain;
  bench.hw.rf.lfGain = &lfGain;
  struct Case {
    double cf;
    bool lfHighGain;
    std::int32_t correction;
  };
  // The two 10 MHz rows differ only in the mode of the LF gain chip, which alone decides between
  // the two LF corrections.
  const Case cases[] = {
      {1e9, false, cCalibrationOrlin::kCorrectionIF1High},
      {5e9, false, cCalibrationOrlin::kCorrectionIF1Low},
      {10e6, true, cCalibrationOrlin::kCorrectionLFHighGain},
      {10e6, false, cCalibrationOrlin::kCorrectionLFLowGain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cf);
    ASSERT_EQ(bench.hw.Tune(c.cf), 0);
    // Set after the tuning, so the engine has to ask the chip for its mode when it selects.
    lfGain.high = c.lfHighGain;
    engine->SelectChannelCorrection();
    EXPECT_EQ(engine->GetChannelCorrection(), &engine->Correction(c.correction));
  }
}

TEST_F(OrlinEngineTest, UpdateCorrectionStateConfiguresTheSelectedCorrectionInOrder) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  ASSERT_EQ(bench.hw.Tune(1e9), 0);
  // Loading the tables may also have made calls on the corrections, and only those of the update
  // are compared.
  journal.clear();
  std::uint8_t enabled = 0;
  ASSERT_EQ(engine->UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  // A copy of the tuning in force, from which the expected arguments are worked out.
  const VYX_API::FreqSettings s = Settings();
  ASSERT_EQ(s.Reserved, 1) << "1 GHz tunes on the high first IF";
  char line[5][96];
  // The offset is the requested centre minus the one actually tuned, and the correction itself is
  // then centred on the tuned one.
  std::snprintf(line[0], sizeof line[0], "0 SetIFOffsetFreq %.10g", s.CenterFreq - s.TunedCenterFreq);
  std::snprintf(line[1], sizeof line[1], "0 LO1HighSide %d", s.LO1HighSide ? 1 : 0);
  std::snprintf(line[2], sizeof line[2], "0 SetCenterFreq %.10g", s.TunedCenterFreq);
  std::snprintf(line[3], sizeof line[3], "0 SetPreampSetting %d", engine->GetPreampSetting());
  std::snprintf(line[4], sizeof line[4], "0 SetIFNormCorrection 0");
  const std::vector<std::string> expected = {line[0], line[1], line[2], line[3], line[4],
                                             "0 SetPhaseCorrectionEnable 1"};
  EXPECT_EQ(journal, expected);
  JournalCorrection& current = engine->Recorded(0);
  // The correction of the high first IF has to receive the normalisation of that same first IF,
  // which the journal's 0 cannot show.
  EXPECT_EQ(current.attachedNorm, &engine->IFNorm(cCalibrationOrlin::kIFNormIF1High));
  EXPECT_TRUE(current.GetCorrectionEnable());

  // The band's columns of the RF path gain grid: from the band's start to
  // the last point below its end.
  auto& gain = engine->Constants().GetRFPathGainCalibConstant();
  double start = 0.0, end = 0.0;
  gain.FindBand(s.CenterFreq, &start, &end);
  std::int32_t count = 0;
  float* gains = nullptr;
  double* freqs = nullptr;
  ASSERT_EQ(gain.GetCalibData(0, &count, &gains, &freqs), 0);
  // The start values mean "not found": count is one past the last column and -1 is before the
  // first.
  int first = count, last = -1;
  // The start belongs to the band and the end does not. With grid points at 600, 700 and 800 MHz
  // and a band from 700 to 800, both first and last become 1.
  for (int i = 0; i < count; ++i) {
    if (freqs[i] >= start && first == count) first = i;
    if (freqs[i] < end) last = i;
  }
  delete[] gains;
  delete[] freqs;
  // Without a grid point at or above the band's start, the column checks would compare a
  // placeholder.
  ASSERT_LT(first, count);
  EXPECT_EQ(current.FirstFlatnessColumn(), first);
  EXPECT_EQ(current.LastFlatnessColumn(), last);
}

TEST_F(OrlinEngineTest, LoadingTheNominalSetEnablesEveryPathAndAttachesBothReferences) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  for (std::int32_t k = 0; k < cCalibrationOrlin::kChannelCorrectionCount; ++k) {
    EXPECT_TRUE(engine->Correction(k).GetCorrectionEnable()) << k;
  }
  // Each reference goes to the correction of the first IF its centre tunes on.
  for (const double cf : VYXOrlin_API::IFChanRespNormCalibConstant::kNormCenterFreqs) {
    // The centre is looked up without tuning to it. Index 0 is the normalisation for the high
    // first IF and index 1 the one for the low first IF.
    VYX_API::FreqSettings s{};
    ASSERT_EQ(bench.hw.hw->GetCenterFreqSettings(cf, &s), 0);
    EXPECT_TRUE(engine->IFNorm(s.Reserved == 1 ? 0 : 1).HasReference()) << cf;
  }
}

TEST_F(OrlinEngineTest, WithoutTheNormalizationTableNoCorrectionKeepsAReference) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  // The first load has attached the references; the block is then removed and the tables are
  // loaded again. This shows that old references are dropped and not just left unset.
  bench.usb.blocks.erase(8);
  engine->LoadNormalizationCache();
  EXPECT_FALSE(engine->IFNorm(0).HasReference());
  EXPECT_FALSE(engine->IFNorm(1).HasReference());
  EXPECT_TRUE(engine->Correction(0).GetCorrectionEnable()) << "the other tables still load";
}

TEST_F(OrlinEngineTest, WithoutTablesTheCorrectionStaysOffAndIsLeftAlone) {
  ASSERT_EQ(bench.hw.Tune(1e9), 0);
  // Starts at 1 so that the 0 below has to be written by the call.
  std::uint8_t enabled = 1;
  ASSERT_EQ(engine->UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  // The correction for the path is still selected, but the empty journal shows that it was not
  // configured.
  EXPECT_EQ(engine->GetChannelCorrection(), &engine->Correction(0));
  EXPECT_TRUE(journal.empty());
}

TEST_F(OrlinEngineTest, ChanCorrCalibZeroInTheConfigurationFileSwitchesTheCorrectionOff) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  // The Set flag says the file has the entry, and the second flag carries its value, here off. The
  // tables are loaded, so the missing correction can only come from this setting.
  bench.hw.config.settings.ApplyChanCorrCalibSet = true;
  bench.hw.config.settings.ApplyChanCorrCalib = false;
  ASSERT_EQ(bench.hw.Tune(1e9), 0);
  std::uint8_t enabled = 1;
  ASSERT_EQ(engine->UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 0);
  EXPECT_FALSE(engine->Correction(0).GetCorrectionEnable());
}

TEST_F(OrlinEngineTest, IFCRAlignZeroInTheConfigurationFileTurnsOnlyTheDriftOff) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  bench.hw.config.settings.ApplyIFCRAlignSet = true;
  bench.hw.config.settings.ApplyIFCRAlign = false;
  ASSERT_EQ(bench.hw.Tune(5e9), 0);
  std::uint8_t enabled = 0;
  ASSERT_EQ(engine->UpdateCorrectionState(&enabled), 0);
  EXPECT_EQ(enabled, 1);
  // back() on an empty vector is undefined, so the journal has to be checked first.
  ASSERT_FALSE(journal.empty());
  // The leading 1 is the correction of the low first IF, on which 5 GHz tunes. Its phase
  // correction is switched off while the correction as a whole stays enabled.
  EXPECT_EQ(journal.back(), "1 SetPhaseCorrectionEnable 0");
}

TEST_F(OrlinEngineTest, SingleCorrectionModeAlwaysWorksOnThePlaybackCorrection) {
  LoadNominalSet(VYXOrlin_API::nominal::BoardClass::Revisions3To6);
  engine->SetUseSingleCorrection(true);
  EXPECT_TRUE(engine->GetUseSingleCorrection());
  // These three centres would otherwise select three different corrections: the high first IF, the
  // low first IF and an LF one.
  for (const double cf : {1e9, 5e9, 10e6}) {
    SCOPED_TRACE(cf);
    ASSERT_EQ(bench.hw.Tune(cf), 0);
    journal.clear();
    std::uint8_t enabled = 0;
    ASSERT_EQ(engine->UpdateCorrectionState(&enabled), 0);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(engine->GetChannelCorrection(), &engine->PlaybackCorrection());
    ASSERT_FALSE(journal.empty());
    // The journal index of the playback correction is 4. Looking at each entry makes sure that no
    // call also reached another correction.
    for (const std::string& entry : journal) EXPECT_EQ(entry.substr(0, 2), "4 ") << entry;
  }
}

// ------------------------------------------------------------ captures and power

TEST_F(OrlinEngineTest, PeakPowerSearchesTheWindowOfThePath) {
  iq.cwLevelDbm = -12.0;
  struct Case {
    double cf;
    double digitalIF;
    double toneHz;
    bool found;
  };
  // Half of 112 MHz is 56 MHz and 90 % of that is 50.4 MHz, so on the LF path 45 MHz lies inside
  // the window and 53 MHz outside. A digital IF of 30.5 MHz instead of 30 is enough to bring the
  // 20 MHz tone into the search.
  const Case cases[] = {
      // A digital IF of exactly 30 MHz: only the bins around the middle.
      {1e9, 30e6, 28e6, true},
      {1e9, 30e6, 20e6, false},
      {1e9, 30.5e6, 20e6, true},
      // The LF path: 0 to 90 % of half the sample rate.
      {10e6, -1.0, 45e6, true},
      {10e6, -1.0, 53e6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toneHz);
    ASSERT_EQ(bench.hw.Tune(c.cf, false, c.digitalIF), 0);
    // The rows with -1 are the LF ones and have no digital IF to compare; there the test makes
    // sure that the LF path was really taken.
    if (c.digitalIF > 0) {
      ASSERT_EQ(Settings().DigitalIFFreq, c.digitalIF);
    } else {
      ASSERT_TRUE(Settings().LFPath);
    }
    iq.cwFrequencyHz = c.toneHz;
    float dBm = 0.0f;
    ASSERT_EQ(engine->CalGP_GetAdcPeakPower(&dBm), 0);
    if (c.found) {
      EXPECT_NEAR(dBm, -12.0, 0.1);
    } else {
      // A tone outside the window must not be found at all, so the result has to lie at least 48
      // dB below its level.
      EXPECT_LT(dBm, -60.0);
    }
  }
}

TEST_F(OrlinEngineTest, ACaptureNotReadyIsStoppedAndAnswers303) {
  manager.dataReady = false;
  float dBm = 1.0f;
  EXPECT_EQ(engine->CalGP_GetAdcPeakPower(&dBm), 303);
  // The wait is bounded at 1000 ms, so a capture that never gets ready cannot hang the engine.
  EXPECT_EQ(manager.waitTimeoutMs, 1000);
  const std::vector<std::string> expected = {"Run", "WaitForIQDataReady", "Stop"};
  std::vector<std::string> runCalls;
  for (const std::string& c : manager.calls)
    if (c == "Run" || c == "WaitForIQDataReady" || c == "Stop") runCalls.push_back(c);
  EXPECT_EQ(runCalls, expected);
  // No samples may be fetched after the timeout, as they would not belong to this run.
  EXPECT_EQ(iq.captures, 0);
}

TEST_F(OrlinEngineTest, AdcPowerAndCodesReadTheCapture) {
  iq.cwLevelDbm = -10.0;
  iq.cwFrequencyHz = 10e6;
  float power = 0.0f;
  std::int32_t maxCode = 0, minCode = 0;
  ASSERT_EQ(engine->CalGP_GetAdcPowerAndCodes(&power, &maxCode, &minCode), 0);
  EXPECT_NEAR(power, -10.0, 0.1);
  // -10 dBm into 50 ohm: 0.1 V peak, a tenth of full scale.
  EXPECT_NEAR(maxCode, 3277, 40);
  // A tenth of 32768 is 3276.8, or 3277 rounded. The margin of 40 codes, about 1.2 %, allows for
  // samples that miss the crest of the tone.
  EXPECT_NEAR(minCode, -3277, 40);
  float only = 0.0f;
  ASSERT_EQ(engine->CalGP_GetAdcPower(&only), 0);
  // Both slots measure the same steady tone, so they have to agree closely although each is called
  // separately.
  EXPECT_NEAR(only, power, 0.01);
}

// ------------------------------------------------------------ alignment

TEST_F(OrlinEngineTest, AFailedFirstMeasurementChangesNoDriftButRestoresSourceAndTuning) {
  manager.centerFreq = 2.5e9;
  manager.referenceLevel = -25.0;
  manager.dataReady = false;
  // Drops the calls recorded so far, so that the search below starts with those of the alignment.
  bench.hw.Forget();
  EXPECT_EQ(engine->RunAlignment(), 303);
  EXPECT_EQ(manager.tunes, std::vector<double>{2.16e9}) << "stops at the first error";
  EXPECT_EQ(engine->IFNorm(0).GetMeasurement().GetSize(), 0);
  EXPECT_EQ(engine->IFNorm(1).GetMeasurement().GetSize(), 0);
  // The last re-tune goes back to the user's own centre, and all three carry the user's reference
  // level. They have to happen even though the measurement failed.
  const std::vector<std::pair<double, double>> retunes = {{10e6, -25.0}, {112e6, -25.0}, {2.5e9, -25.0}};
  EXPECT_EQ(manager.retunes, retunes);
  // The source on and then off, each pair alone in one transaction.
  const std::vector<std::string> calls = AccessorNames();
  for (const int on : {1, 0}) {
    SCOPED_TRACE(on);
    const std::string select = "SetNrmSourceSelect " + std::to_string(on);
    std::size_t i = 0;
    while (i < calls.size() && calls[i] != select) ++i;
    // The entry before the match and the two after it are read next, so the match may be neither
    // first nor within the last two.
    ASSERT_GT(i, 0u);
    ASSERT_LT(i + 2, calls.size());
    // A brace in the record marks where a transaction opens or closes. Select and enable have to
    // stand alone between the two, so that they take effect together.
    EXPECT_EQ(calls[i - 1], "{ 0");
    EXPECT_EQ(calls[i + 1], "SetNrmSourceEnable " + std::to_string(on));
    EXPECT_EQ(calls[i + 2], "} 0");
  }
  EXPECT_FALSE(bench.hw.rf.GetNrmSourceEnable()) << "the source is off afterwards";
  EXPECT_FALSE(manager.calibrationMode) << "the calibration mode is restored";
}

// One board revision and frequency plan, with the two centres the alignment has to tune to, in
// that order.
struct AlignmentPlanCase {
  std::uint8_t pcbRevision;
  bool legacyPlan;
  double centres[2];
};

// The bench needs the revision when it is constructed, so the test builds its own objects from the
// parameter instead of using the engine fixture.
class OrlinAlignmentPlanTest : public ::testing::TestWithParam<AlignmentPlanCase> {};

TEST_P(OrlinAlignmentPlanTest, MeasuresBothCentresIntoTheCorrectionOfTheirFirstIF) {
  const AlignmentPlanCase& c = GetParam();
  OrlinCalibBench bench(c.pcbRevision);
  bench.hw.rf.fwMajorRev = 1;
  EngineTuningManager manager(bench);
  manager.centerFreq = 3e9;
  manager.referenceLevel = -10.0;
  VYX_API::test::FakeIQConsumer iq;
  // The tone is replaced by plain noise, which stands for the noise source and should give a level
  // response.
  iq.signal = VYX_API::test::FakeIQConsumer::Signal::None;
  iq.noiseVolts = 0.01;
  WireEngineSamples(iq);
  std::vector<std::string> journal;
  JournalEngine engine(manager, bench, iq, journal);
  // The plan has to be chosen before the run, because it decides which centres are measured.
  engine.Constants().GetIFChanRespNormCalibConstant().SetAltFreqPlan(c.legacyPlan);

  ASSERT_EQ(engine.RunAlignment(), 0);
  ASSERT_EQ(manager.tunes.size(), 2u);
  EXPECT_EQ(manager.tunes[0], c.centres[0]);
  EXPECT_EQ(manager.tunes[1], c.centres[1]);
  // 1121 * 20000 is 22420000 samples. 2^24 is 16777216 and too short, so the length becomes 2^25
  // or 33554432.
  EXPECT_EQ(engine.GetAdcCaptureLength(), 1 << 25) << "1121 x 20000 samples rounded up";
  EXPECT_EQ(manager.iqBandwidth, 40e6);
  // Which first IF each centre lands on decides the correction it updates.
  std::int32_t measured[2] = {0, 0};
  for (const double cf : c.centres) {
    VYX_API::FreqSettings s{};
    ASSERT_EQ(bench.hw.hw->GetCenterFreqSettings(cf, &s), 0);
    // Counts the centres per first IF. In stated tables B and C, 2.16 GHz lies in a row with the
    // low first IF and 1.28 GHz in one with the high, so each count becomes 1.
    ++measured[s.Reserved == 1 ? 0 : 1];
  }
  // In stated table A both 1.28 and 2.16 GHz lie in rows with the high first IF, which leaves the
  // low one without a measurement.
  if (c.pcbRevision < 3) {
    EXPECT_EQ(measured[0], 2) << "band table A puts both centres on the high first IF";
  }
  for (std::int32_t k = 0; k < 2; ++k) {
    // The size stays at 501 even if both centres land on the same first IF, so a second
    // measurement does not lengthen the first. A first IF without a centre keeps an empty
    // measurement.
    EXPECT_EQ(engine.IFNorm(k).GetMeasurement().GetSize(), measured[k] > 0 ? 501 : 0) << k;
  }
  // Flat noise reads one level over the kept bins.
  const auto& levels = engine.IFNorm(measured[0] > 0 ? 0 : 1).GetMeasurement();
  ASSERT_EQ(levels.GetSize(), 501);
  double lo = levels[0], hi = levels[0];
  for (int i = 0; i < levels.GetSize(); ++i) {
    lo = std::min(lo, levels[i]);
    hi = std::max(hi, levels[i]);
  }
  // The noise is random, so the levels are allowed to spread, but by less than 1 dB.
  EXPECT_LT(hi - lo, 1.0);
  // The same three re-tunes as after a failed run, so the user's centre and level come back on
  // success as well.
  const std::vector<std::pair<double, double>> retunes = {{10e6, -10.0}, {112e6, -10.0}, {3e9, -10.0}};
  EXPECT_EQ(manager.retunes, retunes);
}

// Revision 1 covers a board with both centres on one first IF. Revision 3 runs with both plans,
// whose centres differ.
INSTANTIATE_TEST_SUITE_P(Plans, OrlinAlignmentPlanTest,
                         ::testing::Values(AlignmentPlanCase{1, false, {2.16e9, 1.28e9}},
                                           AlignmentPlanCase{3, false, {2.16e9, 1.28e9}},
                                           AlignmentPlanCase{3, true, {1.88e9, 4.2e9}}));

}  // namespace
