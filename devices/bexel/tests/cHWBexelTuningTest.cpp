// Centre-frequency tuning of the Bexel/Cazmir hardware model on the recording
// RF control: rounding, clamps and the frequencies a tune leaves, the
// change-only path switches and the force flag, the spectrum inversion, the
// bypass option, the digital IF argument, the lock mask and the sweep tuning
// mode, the LO override file's centre-frequency offsets, the lock checks with
// their VCO cache and the injectable poll clock, the path delays and failed
// band look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/hardware/ConfigFile.h"
#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/FakeConfigFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/bexel/tests/TuningBench.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::FreqSettings;
using VYX_API::test::FakeDataManager;
using VYXBexel_API::cHWBexel;
using VYX_API::test::FakeConfigFile;
using VYXBexel_API::test::Append;
using VYXBexel_API::test::Has;
using VYXBexel_API::test::HasPrefix;
using VYXBexel_API::test::Journal;
using VYXBexel_API::test::JournalLO;
using VYXBexel_API::test::JournalRFControl;
using VYXBexel_API::test::OptionScope;
using VYXBexel_API::test::TuningBench;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;


// ------------------------------------------------------------ frequencies

struct FreqCase {
  const char* name;
  double cf;
  // A positive value becomes the digital IF as it stands; -1 asks for the one the tune computes.
  double digitalIF;
  // This is the requested centre after the clamps and rounding to a whole MHz, at least 1 MHz: 0
  // Hz is raised to 9 kHz, which would round to 0, and LO1 is programmed for 1 MHz.
  double lookedUp;      // the centre LO1 is programmed for
  bool lfPath;
  double scratchPad4;   // what the instrument is told
  double center;        // CenterFreq (after the clamp)
  // Off the LF path this is LO1 as read back less the first IF, so it carries the rounding: 5.62
  // GHz - 4.62 GHz = 1 GHz for a request of 1000.4 MHz. On the LF path it is the unrounded centre.
  double tuned;
  // The computed value is 28 MHz less the tuning offset. For 1000.4 MHz the offset is -0.4 MHz,
  // giving 28.4 MHz; for 1000.7 MHz it is +0.3 MHz, giving 27.7 MHz. On the LF path it equals the
  // centre itself.
  double digitalIFOut;
};

TEST(cHWBexelTuning, RoundingClampsAndTheFrequenciesATuneLeaves) {
  const FreqCase cases[] = {
      {"rounded down", 1000.4 * kMHz, -1, 1 * kGHz, false, 1 * kGHz, 1000.4 * kMHz, 1 * kGHz, 28.4 * kMHz},
      {"rounded up", 1000.7 * kMHz, -1, 1001 * kMHz, false, 1001 * kMHz, 1000.7 * kMHz, 1001 * kMHz, 27.7 * kMHz},
      {"LF path keeps the unrounded centre", 10.4 * kMHz, -1, 10 * kMHz, true, 10.4 * kMHz, 10.4 * kMHz, 10.4 * kMHz,
       10.4 * kMHz},
      {"above the model maximum", 9 * kGHz, -1, 7.5 * kGHz, false, 7.5 * kGHz, 7.5 * kGHz, 7.5 * kGHz, 28 * kMHz},
      {"0 Hz tunes 9 kHz on the LF path", 0.0, -1, 1 * kMHz, true, 9e3, 9e3, 9e3, 9e3},
      {"a positive digital IF replaces the computed one", 2 * kGHz, 30 * kMHz, 2 * kGHz, false, 2 * kGHz, 2 * kGHz,
       2 * kGHz, 30 * kMHz},
      {"-1 keeps it", 2 * kGHz, -1, 2 * kGHz, false, 2 * kGHz, 2 * kGHz, 2 * kGHz, 28 * kMHz},
  };
  for (const FreqCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own bench, because path switches and cached state left by one tune would
    // change what the next one does.
    TuningBench bench;
    cHWBexel& hw = bench.Ready();
    bench.Tune(c.cf, false, c.digitalIF);
    EXPECT_EQ(bench.lo1.lastCf, c.lookedUp);
    const FreqSettings& fs = *hw.GetHWSettings();
    EXPECT_EQ(fs.LFPath, c.lfPath);
    EXPECT_EQ(bench.rf.ScratchPadDouble(cHWBexel::kCenterFreqDouble), c.scratchPad4);
    EXPECT_EQ(fs.CenterFreq, c.center);
    EXPECT_DOUBLE_EQ(fs.TunedCenterFreq, c.tuned);
    // The offset is the tuned centre minus the clamped centre, not minus the request, so 9 GHz
    // clamped to 7.5 GHz still gives an offset of 0.
    EXPECT_DOUBLE_EQ(fs.TuningOffset, c.tuned - c.center);
    EXPECT_DOUBLE_EQ(fs.DigitalIFFreq, c.digitalIFOut);
    EXPECT_DOUBLE_EQ(hw.GetDigitalIFFreq(), c.digitalIFOut);
    double tuned = 0.0;
    EXPECT_EQ(hw.GetTunedCenterFreq(&tuned), 0);
    EXPECT_EQ(tuned, fs.TunedCenterFreq);
    EXPECT_EQ(fs.LO1Freq, bench.lo1.GetLOFreq()) << "LO1 as read back";
  }
}

TEST(cHWBexelTuning, ANaNCentreFrequencyIsRefusedBeforeAnythingIsWritten) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  EXPECT_EQ(hw.SetCenterFreq(std::nan(""), false, -1.0), VYX_API::errorParameter);
  // Not even the "Q clear" that opens a tune is journalled, so the parameter check runs before the
  // write queue is touched. A failed band look-up, by contrast, gets that far.
  EXPECT_TRUE(bench.rf.Journal().empty());
  EXPECT_EQ(hw.GetHWSettings()->CenterFreq, 1 * kGHz);
}

// ------------------------------------------------------------ path switches

TEST(cHWBexelTuning, ASameBandRetuneWritesNoPathSwitchAndTheForceFlagRewritesEverything) {
  // Ready leaves the model tuned to 1 GHz with an empty journal. The tests here rely on that
  // starting point: 1.5 GHz is a retune within the same band, and 5 GHz is a change of path.
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  // LO1 is the centre plus the 4.62 GHz first IF: 1.5 + 4.62 = 6.12 GHz. LO2 stays at 4.48 GHz and
  // is therefore not written. The closing 96 is the lock mask 0x60 in decimal.
  const Journal sameBand = {"Q clear", "LO1.SetLOFreq 6.12e+09", "Q 4 1500000000", "SetDisableRefToLO1 1", "Q commit",
                            "S 206 96"};
  EXPECT_EQ(bench.Tune(1.5 * kGHz), sameBand);

  hw.SetForceSettingsUpdate(true);
  // The journals are compared as whole vectors, so the order counts as well as the content: LO2
  // before LO1, then the path switches, then the queued centre frequency and its commit, and the
  // lock mask last.
  const Journal forced = {
      "Q clear",
      "LO2.SetLOFreq 4.48e+09",
      "LO1.SetLOFreq 6.12e+09",
      "SetLFPathEnable 0",
      "SetLFPathPowerUp 0",
      "SetLFAmpEnable 0",
      "SetIFAmp3Enable 1",
      "SetNarrowIFFilterInputSelectNarrow 0",
      "SetNarrowIFFilterOutputSelectWide 1",
      "SetRFLowPathSelect 1",
      "SetLO1RFLowbandSelect 1",
      "SetLO2RFHighbandSelect 0",
      "SetLO2HighFreqPowerEnable 1",
      "SetLO2LowFreqPowerEnable 0",
      "SetIF2LowSelect 1",
      "SetHighIFEnable 1",
      "SetLowIFEnable 0",
      "P 500",
      "SetLO1RfOutput 0",
      "SetFreqBandSelect 0",
      "SetDataInv 1",
      "Q 4 1500000000",
      "SetDisableRefToLO1 1",
      "Q commit",
      "S 206 96",
  };
  EXPECT_EQ(bench.Tune(1.5 * kGHz), forced);
  // A tune does not use up the force flag. It stays set until it is cleared, and the next tune is
  // then back to the short journal.
  EXPECT_TRUE(hw.ForceSettingsUpdate());
  hw.SetForceSettingsUpdate(false);
  EXPECT_EQ(bench.Tune(1.5 * kGHz), sameBand);
}

TEST(cHWBexelTuning, PathChangesToTheLowFirstIFTheLFPathAndBackOnAnOldBoard) {
  TuningBench bench(0, 5);
  cHWBexel& hw = bench.Ready();
  // 5 GHz: low first IF (1.26 GHz), second LO 1.12 GHz, filter band 2.
  const Journal low = bench.Tune(5 * kGHz);
  // LO1 is 5 + 1.26 = 6.26 GHz. Both first IFs lie 140 MHz above their second LO, 1.26 - 1.12 here
  // and 4.62 - 4.48 on the high path, so the second IF does not change with the path. SetDataInv
  // is missing because the inversion stays as the 1 GHz tune left it.
  const Journal lowExpected = {
      "Q clear",
      "LO2.SetLOFreq 1.12e+09",
      "LO1.SetLOFreq 6.26e+09",
      "SetNarrowIFFilterInputSelectNarrow 0",
      "SetNarrowIFFilterOutputSelectWide 1",
      "SetRFLowPathSelect 0",
      "SetLO1RFLowbandSelect 0",
      "SetLO2RFHighbandSelect 1",
      "SetLO2HighFreqPowerEnable 0",
      "SetLO2LowFreqPowerEnable 1",
      "SetIF2LowSelect 0",
      "SetHighIFEnable 0",
      "SetLowIFEnable 1",
      "P 1000",
      "SetMEAmpSelect 0",
      "SetFreqBandSelect 2",
      "Q 4 5000000000",
      "SetDisableRefToLO1 1",
      "Q commit",
      "S 206 96",
  };
  // (The ME amplifier follows the preamplifier, off, on the low first IF of an old board.)
  EXPECT_EQ(low, lowExpected);
  EXPECT_FALSE(hw.GetGainSettings()->MEAmpSelect);

  const Journal lf = bench.Tune(10 * kMHz);
  // The LOs return to the high first IF plan, 4.62 + 0.01 = 4.63 GHz for LO1, although both IF
  // paths are switched off. The inversion is cleared as well.
  const Journal lfExpected = {
      "Q clear",
      "LO2.SetLOFreq 4.48e+09",
      "LO1.SetLOFreq 4.63e+09",
      "SetLFPathEnable 1",
      "SetLFPathPowerUp 1",
      "SetLFAmpEnable 1",
      "SetIFAmp3Enable 0",
      "ClearMFCBandActive 1",
      "SetMFCHighBandPath 0",
      "SetHighIFEnable 0",
      "SetLowIFEnable 0",
      "SetRFLowPathSelect 0",
      "SetLO1RFLowbandSelect 1",
      "SetLO2HighFreqPowerEnable 0",
      "SetLO2LowFreqPowerEnable 0",
      "SetNarrowIFFilterInputSelectNarrow 0",
      "SetNarrowIFFilterOutputSelectWide 0",
      "SetMEAmpSelect 1",
      "SetDataInv 0",
      "Q 4 10000000",
      "SetDisableRefToLO1 1",
      "Q commit",
      "S 206 96",
  };
  EXPECT_EQ(lf, lfExpected) << "no filter band on the LF path";
  EXPECT_EQ(hw.GetHWSettings()->DigitalIFFreq, 10 * kMHz);
  EXPECT_TRUE(hw.GetLFPathSelected());
}

TEST(cHWBexelTuning, DonotSwapIQClearsTheInversionAndTheNextTuneSetsItAgain) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  ASSERT_TRUE(hw.GetHWSettings()->SwapIQ) << "the 22 MHz to 2.18 GHz band is inverted";
  // The second argument of Tune asks for no I/Q swap. The band is still the one of the 1 GHz tune,
  // so the inversion is the path setting that has to change here.
  const Journal upright = bench.Tune(1.5 * kGHz, true);
  EXPECT_TRUE(Has(upright, "SetDataInv 0"));
  EXPECT_FALSE(hw.GetHWSettings()->SwapIQ);
  // The request holds for one tune only: without it the band's own inversion applies again and is
  // written, because the state differs.
  const Journal inverted = bench.Tune(1.5 * kGHz, false);
  EXPECT_TRUE(Has(inverted, "SetDataInv 1"));
  EXPECT_TRUE(hw.GetHWSettings()->SwapIQ);
}

TEST(cHWBexelTuning, BypassTuningSwitchesThePathAndReadsTheFrequenciesBack) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  OptionScope options(VYX_API::OPT_BYPASS_TUNING);
  const Journal j = bench.Tune(5 * kGHz);
  EXPECT_FALSE(HasPrefix(j, "LO1.")) << "no synthesizer is touched";
  EXPECT_FALSE(HasPrefix(j, "LO2."));
  EXPECT_TRUE(Has(j, "SetLowIFEnable 1"));
  EXPECT_TRUE(Has(j, "SetFreqBandSelect 2"));
  const FreqSettings& fs = *hw.GetHWSettings();
  EXPECT_EQ(fs.LO1Freq, 5.62 * kGHz) << "LO1 still where the 1 GHz tune left it";
  // The path has moved to the low first IF while LO1 has not, so the tuned centre follows from the
  // real LO: 5.62 - 1.26 = 4.36 GHz. CenterFreq keeps the 5 GHz that was asked for.
  EXPECT_DOUBLE_EQ(fs.TunedCenterFreq, 5.62 * kGHz - 1.26 * kGHz);
  EXPECT_EQ(fs.CenterFreq, 5 * kGHz);
}

// ------------------------------------------------------------ lock mask

struct MaskCase {
  int architecture;
  bool tg;
  unsigned mask;
};

TEST(cHWBexelTuning, TheLockMaskNamesLO1AndLO2AndTheTGAndLO1ClockWhenInUse) {
  // The mask is a sum of bits: 0x60 for LO1 and LO2 together, 0x80 more with the TG on and 0x800
  // more on architecture 1 for the LO1 clock. With both extras it is 0x60 + 0x80 + 0x800 = 0x8E0.
  const MaskCase cases[] = {{0, false, 0x60}, {0, true, 0xE0}, {1, false, 0x860}, {1, true, 0x8E0}, {2, false, 0x60}};
  for (const MaskCase& c : cases) {
    SCOPED_TRACE("architecture " + std::to_string(c.architecture) + (c.tg ? ", TG on" : ", TG off"));
    TuningBench bench(c.architecture);
    cHWBexel& hw = bench.Ready();
    hw.TgState().Enabled = c.tg;
    const Journal j = bench.Tune(2.5 * kGHz);
    // The size is unsigned, so a journal of fewer than two entries would make size() - 2 wrap
    // around to a huge index.
    ASSERT_GE(j.size(), 2u);
    if (c.architecture == 1) {
      EXPECT_EQ(j[j.size() - 2], "S 195 100") << "the 100 us pause before the lock wait";
    } else {
      EXPECT_FALSE(Has(j, "S 195 100"));
    }
    // The journal holds the mask in decimal, so 0x8E0 is looked for as "S 206 2272".
    EXPECT_EQ(j.back(), "S 206 " + std::to_string(c.mask));
  }
}

TEST(cHWBexelTuning, SweepTuningModeZeroWritesNoMaskAndNoPause) {
  TuningBench bench(1);
  cHWBexel& hw = bench.Ready();
  EXPECT_TRUE(hw.GetSweepTuningMode()) << "1 after construction";
  hw.SetSweepTuningMode(false);
  EXPECT_FALSE(hw.GetSweepTuningMode());
  const Journal j = bench.Tune(2.5 * kGHz);
  EXPECT_FALSE(HasPrefix(j, "S 206"));
  EXPECT_FALSE(Has(j, "S 195 100"));
  EXPECT_TRUE(Has(j, "PLL.SetLOFreq 7.12e+09")) << "the tune itself still runs";
  // The option is set only now because the tune above needs the internal LO1. With the sweep
  // tuning mode on again, the missing mask can come only from the option.
  OptionScope options(VYX_API::OPT_DISABLE_INTERNAL_LO1);
  hw.SetSweepTuningMode(true);
  EXPECT_FALSE(HasPrefix(bench.Tune(2.6 * kGHz), "S 206")) << "nor without the internal LO1";
}

// ------------------------------------------------------------ LO1 programming

TEST(cHWBexelTuning, OnArchitecture1AnUncachedVcoParksThePllAndThePllFollowsLO1) {
  TuningBench bench(1);
  cHWBexel& hw = bench.Ready();
  Journal j = bench.Tune(2.5 * kGHz);
  // The lambda holds j by reference and so searches whatever journal was assigned last. A missing
  // entry gives the journal's size, which compares as later than any real entry, so the two
  // ASSERTs check presence first.
  const auto at = [&j](const std::string& e) { return std::find(j.begin(), j.end(), e) - j.begin(); };
  ASSERT_TRUE(Has(j, "SetDisableRefToLO1 0"));
  ASSERT_TRUE(Has(j, "PLL.SetPowerDown 1"));
  EXPECT_LT(at("SetDisableRefToLO1 0"), at("PLL.SetPowerDown 1"));
  EXPECT_LT(at("PLL.SetPowerDown 1"), at("LO1.SetLOFreq 7.12e+09"));
  EXPECT_LT(at("LO1.SetLOFreq 7.12e+09"), at("PLL.SetLOFreq 7.12e+09"));
  EXPECT_EQ(bench.pll.lastCf, 2.5 * kGHz);
  EXPECT_EQ(bench.pll.lastRef, bench.lo1.lastRef) << "both get the same reference";

  // Once the lock check cached the VCO, the same frequency leaves the PLL running.
  bool locked = false;
  // A successful lock check stores the VCO settings under the current LO1 frequency. That entry is
  // what lets the next tune to 2.5 GHz skip the PLL power-down.
  ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
  ASSERT_TRUE(locked);
  j = bench.Tune(2.5 * kGHz);
  EXPECT_FALSE(Has(j, "PLL.SetPowerDown 1"));
  // The LO1 frequency is read back from the PLL on this architecture.
  bench.pll.readBackOffset = 1000.0;
  bench.Tune(2.5 * kGHz);
  EXPECT_EQ(hw.GetHWSettings()->LO1Freq, 7.12 * kGHz + 1000.0);
}

// Without the LO1 PLL a tune with a cached VCO setting leaves LO1 in its
// pre-selection form, whose registers read back another frequency: the tune
// and the lock check take the frequency LO1 was given.
TEST(cHWBexelTuning, WithoutTheLO1PllACachedVcoTuneTakesTheFrequencyItProgrammed) {
  TuningBench bench(0);
  cHWBexel& hw = bench.Ready();
  // The read-back error stays on for the whole test, so the exact 6.12 GHz expected further down
  // can only come from the programmed value.
  bench.lo1.readBackOffset = -3 * kMHz;
  bench.Tune(1.5 * kGHz);
  EXPECT_EQ(hw.GetHWSettings()->LO1Freq, 6.12 * kGHz - 3 * kMHz) << "a calibrated VCO: its registers read back";
  bool locked = false;
  ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
  ASSERT_TRUE(bench.lo1.IsVcoCached(6.12 * kGHz));
  bench.Tune(1.5 * kGHz);
  EXPECT_EQ(hw.GetHWSettings()->LO1Freq, 6.12 * kGHz);
  // Had the read-back been used, LO1 would be 6.117 GHz and the tuned centre 3 MHz low, at 1.497
  // GHz, which would shift the digital IF from 28 MHz too.
  EXPECT_EQ(hw.GetHWSettings()->TunedCenterFreq, 1.5 * kGHz);
  EXPECT_EQ(hw.GetDigitalIFFreq(), 28 * kMHz);
  bench.rf.lastLockWaitResult = false;
  bench.rf.ClearJournal();
  ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
  // The entry is removed under the programmed frequency, the key it was cached with. The read-back
  // 6.117 GHz would miss it and leave a setting that no longer locks in the cache.
  EXPECT_TRUE(Has(bench.rf.Journal(), "LO1.RemoveVcoCacheEntry 6.12e+09"));
  EXPECT_FALSE(bench.lo1.IsVcoCached(6.12 * kGHz)) << "the next tune recalibrates";
}

TEST(cHWBexelTuning, TheOneArgumentLO1SlotProgramsForCentreZero) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  EXPECT_EQ(hw.SetLO1Freq(5 * kGHz), 0);
  EXPECT_EQ(bench.lo1.lastCf, 0.0);
  EXPECT_EQ(bench.lo1.GetLOFreq(), 5 * kGHz);
  // The LO and the centre are independent arguments: LO1 goes to 5.5 GHz as given, and the centre
  // of 1 GHz is passed along without entering the sum.
  EXPECT_EQ(hw.SetLO1Freq(5.5 * kGHz, 1 * kGHz, true), 0);
  EXPECT_EQ(bench.lo1.lastCf, 1 * kGHz);
  EXPECT_EQ(bench.lo1.GetLOFreq(), 5.5 * kGHz);
}

TEST(cHWBexelTuning, SecondLOFrequencies) {
  // The four values lie 140 MHz either side of the two first IFs: 1.12 and 1.4 GHz around 1.26
  // GHz, 4.48 and 4.76 GHz around 4.62 GHz. The combinations that give 0 have no second LO
  // frequency.
  EXPECT_EQ(cHWBexel::SecondLOFreq(0, 0), 1.12e9);
  EXPECT_EQ(cHWBexel::SecondLOFreq(1, 2), 4.48e9);
  EXPECT_EQ(cHWBexel::SecondLOFreq(2, 1), 1.4e9);
  EXPECT_EQ(cHWBexel::SecondLOFreq(3, 1), 4.76e9);
  EXPECT_EQ(cHWBexel::SecondLOFreq(2, 0), 0.0);
  EXPECT_EQ(cHWBexel::SecondLOFreq(3, 2), 0.0);
  EXPECT_EQ(cHWBexel::SecondLOFreq(4, 1), 0.0);
}

// The LO override file's CF lines move LO1 and LO2; the tuned centre takes
// the LO1 offset back out.
TEST(cHWBexelTuning, CentreFrequencyOffsetsOfTheLOOverrideFile) {
  const std::string path = vyx::os::engineeringFilePath(VYX_API::OverrideLOSettingsFile::kDefaultPath);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the bench is built. The second line is in lower case to show that the keyword's case
  // does not matter.
  std::ofstream(path) << "CF > 900 1100 OffsetLO1 3\n"
                         "CF > 900 1100 offsetlos 2\n"
                         "CF > 2000 3000 OffsetLO2 5\n";
  OptionScope options(VYX_API::OPT_USE_LO_OVERRIDES);
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  bench.Tune(1 * kGHz);
  // Both of the first two lines cover 1 GHz. The later one replaces the earlier, so the offset is
  // 2 MHz and not 3 + 2 = 5 MHz.
  EXPECT_EQ(bench.lo1.GetLOFreq(), 5.62 * kGHz + 2 * kMHz) << "the last matching line wins";
  // LO1 stands at 5.622 GHz. Less the 4.62 GHz first IF and the 2 MHz offset, that is 1 GHz again,
  // so a deliberate LO shift does not show up as a tuning offset.
  EXPECT_DOUBLE_EQ(hw.GetHWSettings()->TunedCenterFreq, 1 * kGHz);
  EXPECT_EQ(bench.lo2.GetLOFreq(), 4.48 * kGHz + 2 * kMHz) << "OffsetLOs moves LO2 too";
  EXPECT_EQ(hw.LoOffsetForCenterFreq(900 * kMHz, true), 0.0) << "the lower bound is outside";
  EXPECT_EQ(hw.LoOffsetForCenterFreq(1100 * kMHz, true), 2 * kMHz) << "the upper one inside";
  EXPECT_EQ(hw.LoOffsetForCenterFreq(2500 * kMHz, true), 0.0);
  // The flag selects the oscillator: true asks for the LO1 offset and false for LO2's. The third
  // line names LO2 alone, hence 0 for LO1 at the same centre.
  EXPECT_EQ(hw.LoOffsetForCenterFreq(2500 * kMHz, false), 5 * kMHz);
  // The file sits at the default path, so leaving it there would move the LOs of any later run
  // with the overrides on.
  std::filesystem::remove(path);
}

// ------------------------------------------------------------ lock checks

TEST(cHWBexelTuning, AnUnlockedLO1DropsItsVcoCacheEntryAndReadsBackAndTheTGToo) {
  for (const bool tgOn : {false, true}) {
    SCOPED_TRACE(tgOn ? "TG on" : "TG off");
    TuningBench bench;
    cHWBexel& hw = bench.Ready();
    hw.TgState().Enabled = tgOn;
    // The TG needs a frequency of its own because its cache entries are keyed by it. This comes
    // before the journal is cleared so that the call does not show up in the comparison.
    bench.tg.SetLOFreq(3 * kGHz);
    bool locked = false;
    bench.rf.ClearJournal();
    ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
    EXPECT_TRUE(locked);
    Journal expected = {"LO1.CacheVcoSettings 5.62e+09"};
    if (tgOn) expected.push_back("TG.CacheVcoSettings 3e+09");
    EXPECT_EQ(bench.rf.Journal(), expected);

    bench.rf.lastLockWaitResult = false;
    bench.rf.ClearJournal();
    ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0) << "a lock failure is no status";
    EXPECT_FALSE(locked);
    expected = {"LO1.RemoveVcoCacheEntry 5.62e+09", "LO1.ReadbackVcoSettings 0"};
    if (tgOn) Append(expected, {"TG.RemoveVcoCacheEntry 3e+09", "TG.ReadbackVcoSettings 0"});
    EXPECT_EQ(bench.rf.Journal(), expected);
    EXPECT_FALSE(bench.lo1.IsVcoCached(5.62 * kGHz));

    // The option lasts until the end of the loop body. It must be gone by the next pass, whose
    // first lock check expects LO1 to be cached again.
    OptionScope options(VYX_API::OPT_DISABLE_INTERNAL_LO1);
    bench.rf.ClearJournal();
    ASSERT_EQ(hw.CheckLo1LockStatus(&locked, 20000), 0);
    EXPECT_TRUE(locked) << "without the internal LO1 there is nothing to lock";
    EXPECT_TRUE(bench.rf.Journal().empty());
  }
}

TEST(cHWBexelTuning, TheLO2AndLO1ClockPollsRunOnTheInjectableClock) {
  TuningBench bench(1);
  cHWBexel& hw = bench.Ready();
  std::int64_t now = 0;
  // Each reading of the clock advances it by 7 us, so the timeouts run on counted readings and the
  // test never waits in real time.
  hw.SetLockPollClock([&now] { return now += 7; });
  int polls = 0;
  bench.rf.lo2Locked = [&polls] { return ++polls >= 4; };
  bool locked = false;
  ASSERT_EQ(hw.CheckLo2LockStatus(&locked, 1000), 0);
  EXPECT_TRUE(locked);
  EXPECT_EQ(polls, 4);

  polls = 0;
  // The hook counts its calls and never reports a lock, so only the timeout can end the polling:
  // 70 us in steps of 7 us is 10 polls. The clock was not reset after the first check, which shows
  // that the timeout is measured from the start of each check.
  bench.rf.lo2Locked = [&polls] { return ++polls < 0; };
  ASSERT_EQ(hw.CheckLo2LockStatus(&locked, 70), 0);
  EXPECT_FALSE(locked);
  EXPECT_EQ(polls, 10) << "polled until 70 us passed on the clock";

  polls = 0;
  bench.rf.lo1ClockLocked = [&polls] { return ++polls >= 2; };
  ASSERT_EQ(hw.CheckLo1ClockLockStatus(&locked, 1000), 0);
  EXPECT_TRUE(locked);
  EXPECT_EQ(polls, 2);
}

TEST(cHWBexelTuning, TheLO1ClockCheckAnswersLockedAtOnceOffArchitecture1) {
  TuningBench bench(0);
  cHWBexel& hw = bench.Ready();
  int polls = 0;
  // This hook would answer unlocked, so the locked result with a count of 0 proves that the
  // hardware is not asked at all.
  bench.rf.lo1ClockLocked = [&polls] { return ++polls < 0; };
  bool locked = false;
  ASSERT_EQ(hw.CheckLo1ClockLockStatus(&locked, 1000), 0);
  EXPECT_TRUE(locked);
  EXPECT_EQ(polls, 0);
}

// ------------------------------------------------------------ path delays

struct DelayCase {
  bool lf;
  std::int32_t rfPath;
  bool narrow;
  double delay;
};

TEST(cHWBexelTuning, PathDelaysOfEveryPathAndTheThreeDerivedOnes) {
  // The LF delay ignores both the RF path and the narrow filter, which the first two rows show.
  // Off the LF path the narrow filter adds about 2.04 us on RF path 1 and 2.03 us on RF path 0.
  const DelayCase cases[] = {
      {true, 0, false, 5.5e-8},    {true, 1, true, 5.5e-8},     {false, 1, false, 5.93e-7},
      {false, 1, true, 2.6332e-6}, {false, 0, false, 6.06e-7}, {false, 0, true, 2.6382e-6},
  };
  TuningBench bench;
  bench.rf.digitalPathDelaySamples = 56;
  cHWBexel& hw = bench.Ready();
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lf) + "/" + std::to_string(c.rfPath) + "/" + std::to_string(c.narrow));
    FreqSettings fs{};
    fs.LFPath = c.lf;
    fs.RFPathSelected = c.rfPath;
    // The filter choice is taken from the model and not from the record passed in, so it has to be
    // set here for each case.
    hw.SelectNarrowFilter(c.narrow);
    EXPECT_EQ(hw.GetPathDelay(&fs), c.delay);
    // The fixed offset equals 5.5 samples at 112 MHz and does not depend on the 56 samples that
    // the RF control reports.
    EXPECT_DOUBLE_EQ(hw.GetPathDelayWithOffset(&fs), c.delay + 4.910714285714286e-8);
    EXPECT_DOUBLE_EQ(hw.GetPathDelayCorrected(&fs), c.delay + 0.5e-6) << "56 samples at 112 MHz";
    // The trigger delay is the corrected delay less 170 ns. On the LF path that is 55 + 500 - 170
    // = 385 ns.
    EXPECT_DOUBLE_EQ(hw.GetTriggerPathDelay(&fs), c.delay + 0.5e-6 - 1.7e-7);
  }
  hw.SelectNarrowFilter(false);
  EXPECT_EQ(hw.GetPathDelay(nullptr), 6.06e-7) << "the live record: the 1 GHz tune";
}

// ------------------------------------------------------------ failures and small slots

TEST(cHWBexelTuning, AFailedBandLookupReturnsItsStatusWithNothingWritten) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  // The only row covers 1 to 2 GHz, so 5 GHz finds no band and gives errorParameter. An empty
  // table gives the different status errorFailed.
  VYX_API::BandRecord row{};
  row.StartFreq = 1 * kGHz;
  row.StopFreq = 2 * kGHz;
  hw.SetBandTable(&row, 1);
  const std::size_t sent = bench.rf.sentWrites.size();
  EXPECT_EQ(hw.SetCenterFreq(5 * kGHz, false, -1.0), VYX_API::errorParameter);
  hw.SetBandTable(nullptr, 0);
  EXPECT_EQ(hw.SetCenterFreq(5 * kGHz, false, -1.0), VYX_API::errorFailed);
  const Journal j = bench.rf.Journal();
  // Each attempt clears the queue and then stops before a commit. SetCenterFreq is called
  // directly, so the journal runs on over both attempts.
  EXPECT_EQ(j, (Journal{"Q clear", "Q clear"}));
  EXPECT_EQ(bench.rf.sentWrites.size(), sent);
  EXPECT_EQ(hw.GetHWSettings()->CenterFreq, 1 * kGHz) << "the live record is left alone";
}

TEST(cHWBexelTuning, TheFrameDescriptorGoesToTheRFControl) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  hw.SetFrameDescriptor(0xFFFF);
  hw.SetFrameDescriptor(12);
  EXPECT_EQ(bench.rf.frameDescriptors, (std::vector<std::uint16_t>{0xFFFF, 12}));
}

// The hardware configuration file is asked to reload at the end of every tune.
TEST(cHWBexelTuning, EveryTuneEndsWithTheConfigurationFilesReload) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  FakeConfigFile file;
  hw.SetConfigFile(&file);
  bench.Tune(1.5 * kGHz);
  bench.Tune(1.5 * kGHz);
  EXPECT_EQ(file.reloads, 2);
  EXPECT_NE(hw.SetCenterFreq(std::nan(""), false, -1.0), 0);
  EXPECT_EQ(file.reloads, 2) << "a refused tune reloads nothing";
  // The file is declared after the bench and so is destroyed before it. Detaching it keeps the
  // model from holding a pointer to a dead object.
  hw.SetConfigFile(nullptr);
}

// The configuration file's FILTERBAND entry, read by the reload at the end
// of a tune, replaces the band's filter band from the next tune on; once the
// file no longer holds it the band's own filter comes back.
TEST(cHWBexelTuning, TheConfigurationFilesFilterBandReachesTheNextTune) {
  TuningBench bench;
  cHWBexel& hw = bench.Ready();
  VYX_API::ConfigFile file(&hw, &bench.rf);
  const std::string path = vyx::os::engineeringFilePath(file.SettingsPath());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "FILTERBAND 3\n";
  file.SetEnabled(true);
  hw.SetConfigFile(&file);

  bench.Tune(5 * kGHz);
  EXPECT_EQ(hw.GetHWSettings()->FilterBand, 2) << "read at the end of this tune";
  // The band is the same as at 5 GHz, but the filter changes from 2 to 3, and that difference
  // alone causes the write.
  Journal j = bench.Tune(5.1 * kGHz);
  EXPECT_TRUE(Has(j, "SetFreqBandSelect 3"));
  EXPECT_EQ(hw.GetHWSettings()->FilterBand, 3);
  EXPECT_FALSE(Has(bench.Tune(5.2 * kGHz), "SetFreqBandSelect 3")) << "written once";

  // Opening the stream truncates the file, so the FILTERBAND line is gone and not merely followed
  // by a comment.
  std::ofstream(path) << "# no filter band any more\n";
  // This tune still runs with filter band 3, since the changed file is read only at its end. The
  // tune to 5.4 GHz is the first to use the band's own filter again.
  bench.Tune(5.3 * kGHz);
  j = bench.Tune(5.4 * kGHz);
  EXPECT_TRUE(Has(j, "SetFreqBandSelect 2"));
  EXPECT_EQ(hw.GetHWSettings()->FilterBand, 2);
  hw.SetConfigFile(nullptr);
  std::filesystem::remove(path);
}

}  // namespace
