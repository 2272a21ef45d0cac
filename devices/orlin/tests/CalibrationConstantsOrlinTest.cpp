// The Orlin calibration-constants container on the hardware model and the
// recording USB controller: the status texts without any block (the seven
// titles in order, an empty text in simulation mode, the version texts, the
// error text never past its buffer for any size), the total path gain of the
// defaults on both paths with its log lines and the configuration file's
// three switches, Load (the reads with the fallback to the debug files, the
// calibration temperature handed to block 7, block 7 never read, a second
// Load after a failed read), the band-plan mismatch and the 32 slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/common/CalibrationBaseConstants.h"
#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "devices/orlin/tests/OrlinContainerTexts.h"
#include "hostutil/LogMasks.h"

namespace {

using VYX_API::ReturnStatus;
using VYXOrlin_API::CalibrationConstantsOrlin;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::OrlinCalibBench;
using VYXOrlin_API::test::AllOrlinTitles;
using VYXOrlin_API::test::OrlinCalibFolderTest;
using VYXOrlin_API::test::kOrlinListedTitles;

// The container on a bench, loaded.
struct OrlinContainerBench {
  // The container is made in the body, after the bench exists, because it is handed the bench's
  // manager, hardware and USB controller. The firmware revision is set before that, so a value
  // read during construction is already the right one.
  explicit OrlinContainerBench(std::uint8_t pcb = 3) : bench(pcb) {
    bench.hw.rf.fwMajorRev = 1;
    constants = std::make_unique<CalibrationConstantsOrlin>(bench.hw.manager, *bench.Hardware(), bench.usb);
  }
  std::string ErrorText() { return VYXOrlin_API::test::OrlinErrorText(*constants); }
  std::vector<std::string> Versions() { return VYXOrlin_API::test::OrlinVersionTexts(*constants); }
  // Tuned to cf (Hz) and levelled to refLevel (dBm) as the manager does it.
  void Settle(double cf, double refLevel) {
    // A failed ASSERT in this helper ends only Settle, not the calling test, which runs on with
    // the failure recorded. Tuning comes before levelling, so the gains are chosen for the new
    // frequency.
    ASSERT_EQ(bench.hw.Tune(cf), 0);
    ASSERT_EQ(bench.hw.Level(refLevel), 0);
  }
  // dB, the gain the RF path gain table answers without data for the settings
  // now: the level constants' path gain of the combination, with the IF1-low
  // step on that path.
  double DefaultRFPathGain() {
    VYX_API::LevelConstants c{};
    bench.Hardware()->GetLevelConstants(&c);
    const VYX_API::GainSettings& g = *bench.Hardware()->GetGainSettings();
    // The sum starts from the nominal path gain and adds one constant for each stage that is
    // switched in. The 1 dB attenuator and the IF VGA are left out because the tests account for
    // them separately.
    double d = c.Values[cHWOrlin::kNominalPathGain];
    if (g.RF20dBAttenSetting) d += c.Values[cHWOrlin::kTwentyDbLoss];
    if (g.MEAmpEnable) d += c.Values[cHWOrlin::kMEAmpGain];
    if (g.PreampEnable) d += c.Values[cHWOrlin::kPreampGain];
    // Reserved equal to 0 marks the IF1-low path here. The 2.2 GHz cases of the path gain test
    // assert this before they rely on it.
    if (bench.Hardware()->GetHWSettings()->Reserved == 0) d += c.Values[cHWOrlin::kLowIFPathDelta];
    return d;
  }

  // Declared before the container so that it is built first and destroyed last; the container
  // works on objects the bench owns.
  OrlinCalibBench bench;
  std::unique_ptr<CalibrationConstantsOrlin> constants;
};

TEST(OrlinConstantsContainer, WithoutAnyBlockTheSevenTitlesAreListedInOrder) {
  OrlinContainerBench b;
  b.constants->Load(false);
  EXPECT_EQ(b.ErrorText(), AllOrlinTitles());
  EXPECT_EQ(b.Versions(), std::vector<std::string>(7, "-1")) << "no table was parsed";
  // Simulation mode is switched on after Load, so the empty text shows that the mode is looked at
  // when the text is asked for and not only while loading.
  b.bench.hw.manager.simMode = true;
  EXPECT_EQ(b.ErrorText(), "");
  EXPECT_EQ(b.constants->GetCalibConstantFilesVersion(nullptr, nullptr, nullptr), 302);
}

TEST(OrlinConstantsContainer, TheErrorTextNeverRunsPastItsBuffer) {
  OrlinContainerBench b;
  b.constants->Load(false);
  const std::string full = AllOrlinTitles();
  // Sixteen '#' bytes lie behind the size passed to the call. Any write past that size changes one
  // of them and shows up in the last comparison of the loop.
  constexpr std::size_t kGuard = 16;
  // The sizes run from 1, which has room for the terminator alone, to the full length plus 1, the
  // smallest buffer that holds the whole text.
  for (std::size_t size = 1; size <= full.size() + 1; ++size) {
    SCOPED_TRACE(size);
    std::vector<char> buffer(size + kGuard, '#');
    ASSERT_EQ(b.constants->GetCalibConstantFilesErrorString(buffer.data(), static_cast<std::int32_t>(size)), 0);
    // strnlen stops at size, so a text without a terminator gives length == size and fails the
    // next assertion instead of reading on into the guard.
    const std::size_t length = strnlen(buffer.data(), size);
    ASSERT_LT(length, size) << "terminated inside the buffer";
    EXPECT_EQ(std::string(buffer.data(), length), full.substr(0, length)) << "a prefix of the full text";
    // One byte goes to the terminator: size 1 gives 0 characters, size 11 gives 10, and
    // full.size() + 1 gives the whole text.
    EXPECT_EQ(length, std::min(full.size(), size - 1)) << "as much as fits";
    EXPECT_EQ(std::string(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end()),
              std::string(kGuard, '#'));
  }
  EXPECT_EQ(b.constants->GetCalibConstantFilesErrorString(nullptr, 10), 0);
}

TEST(OrlinConstantsContainer, VersionTextsOfANewerStoredVersionAndOfLoadedTables) {
  OrlinContainerBench b;
  // Word 0 of the payload holds the stored version. Replacing it with 2 puts it above the highest
  // version the table accepts, which is 1.
  b.bench.usb.blocks[5] = VYXOrlin_API::test::WithWord(VYXOrlin_API::test::kGoldenRFPathGain, 0, 2);
  b.bench.usb.blocks[3] = VYXOrlin_API::test::kGoldenIFVGA;
  b.bench.usb.blocks[8] = VYXOrlin_API::test::kGoldenIFChanRespNorm;
  b.constants->Load(false);
  // The list is not in block order: block 3 answers at index 2, block 5 at index 3 and block 8 at
  // index 6. The tables without a block keep "-1".
  EXPECT_EQ(b.Versions(), (std::vector<std::string>{"-1", "-1", "0", "2 (INVALID, EXPECTED <= 1)", "-1", "-1", "1"}));
  // Only the titles at index 2 and 6 drop out. The table of the rejected version 2 stays listed
  // like one that has no block, although its version text shows what was stored.
  EXPECT_EQ(b.ErrorText(), std::string(kOrlinListedTitles[0]) + "\n" + kOrlinListedTitles[1] + "\n" +
                               kOrlinListedTitles[3] + "\n" + kOrlinListedTitles[4] + "\n" + kOrlinListedTitles[5] +
                               "\n");
}

TEST(OrlinConstantsContainer, PathGainOfTheDefaultsIsTheNegatedSumOfTheNominalGains) {
  const struct {
    const char* what;
    double cf, refLevel;
    bool lowIF;
  } cases[] = {{"1 GHz, -30 dBm (IF1 high)", 1e9, -30.0, false},
               {"1 GHz, +20 dBm (20 dB attenuator in)", 1e9, 20.0, false},
               {"2.2 GHz, -30 dBm (IF1 low)", 2.2e9, -30.0, true},
               {"2.2 GHz, 0 dBm", 2.2e9, 0.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrlinContainerBench b;
    b.constants->Load(false);
    b.Settle(c.cf, c.refLevel);
    // Makes sure the frequency really selects the intended IF path. The expected gain follows the
    // hardware's own setting, so without this check a case on the wrong path would still agree and
    // the IF1-low step would go untested.
    ASSERT_EQ(b.bench.Hardware()->GetHWSettings()->Reserved == 0, c.lowIF);
    const VYX_API::GainSettings& g = *b.bench.Hardware()->GetGainSettings();
    const double d = b.DefaultRFPathGain();
    // Attenuation lowers the gain and the VGA setting raises it, and the sum is negated. With a
    // table gain of 20, 5 dB of attenuation and a VGA gain of 3, the result would be -(20 - 5 + 3)
    // = -18.
    EXPECT_DOUBLE_EQ(b.constants->GetPathGainNorm(), -(d - g.RF1dBAttenSetting + g.IFVGASetting));
  }
}

TEST(OrlinConstantsContainer, PathGainOnTheLFPathAndItsLogLines) {
  OrlinContainerBench b;
  b.constants->Load(false);
  VYXOrlin_API::test::StartOrlinLog(VYX_API::LOG_APPLY_CAL);
  b.Settle(10e6, -20.0);
  ASSERT_TRUE(b.bench.Hardware()->GetHWSettings()->LFPath);
  VYX_API::LevelConstants c{};
  b.bench.Hardware()->GetLevelConstants(&c);
  // On the LF path the VGA setting is taken from Reserved2 and turned into a gain by the LF gain
  // model, whereas the RF path uses IFVGASetting directly as its gain.
  const double vga = b.bench.hw.lfGain.ComputeGain(b.bench.Hardware()->GetGainSettings()->Reserved2);
  const double total = -(c.Values[cHWOrlin::kLFPathGain] + vga);
  EXPECT_NEAR(b.constants->GetPathGainNorm(), total, 1e-5) << "the LF table keeps its default in single precision";
  char line[160];
  std::snprintf(line, sizeof line, "LF 10.000000 MHz, vgaGain: %1.2f  lfPathGain: %1.2f   totalPathGain: %1.2f", vga,
                c.Values[cHWOrlin::kLFPathGain], total);
  // GetPathGainNorm has been called once since the log was started, so its line must appear
  // exactly once. The expected text is formatted from the test's own values, which checks the
  // printed terms as well as the total.
  EXPECT_EQ(VYXOrlin_API::test::OrlinLogCount(line), 1) << VYXOrlin_API::test::OrlinLogText();

  b.Settle(1e9, -30.0);
  const double rf = b.constants->GetPathGainNorm();
  const VYX_API::GainSettings& g = *b.bench.Hardware()->GetGainSettings();
  // The attenuator is logged as a gain, hence the minus sign. The normalisation term is fixed
  // text, 0.00, since no calibration or current temperature has been set on this bench.
  std::snprintf(line, sizeof line,
                "RF 1000.000000 MHz, ifVGAGain: %1.2f  rfAttenGain: %1.2f   rfPathGain: %1.2f, rfPathGainNorm: 0.00, "
                "totalPathGain: %1.2f",
                g.IFVGASetting, -g.RF1dBAttenSetting, b.DefaultRFPathGain(), rf);
  EXPECT_EQ(VYXOrlin_API::test::OrlinLogCount(line), 1) << VYXOrlin_API::test::OrlinLogText();
  VYXOrlin_API::test::StartOrlinLog(0);
}

TEST(OrlinConstantsContainer, TheConfigurationFilesSwitchesOfThePathGain) {
  OrlinContainerBench b(7);
  b.constants->Load(false);
  // The two accessors reach the same table, one through its class and one through its interface.
  // The current temperature lies 32.24 - 14.91 = 17.33 degrees below that of the calibration,
  // which is worth 1.48 dB for combination 0.
  b.constants->GetRFPathGainNormCalibConstant().SetCalibrationTemperature(32.24);
  b.constants->GetRFPathGainNormConstant()->SetCurrentTemperature(14.91);
  b.Settle(500e6, 20.0);  // the 20 dB input attenuator in: combination 0
  const VYX_API::GainSettings& g = *b.bench.Hardware()->GetGainSettings();
  ASSERT_TRUE(g.RF20dBAttenSetting);
  ASSERT_FALSE(g.PreampEnable || g.MEAmpEnable);
  // The expected total without the temperature term. The cases below differ from it by exactly
  // 1.48 dB or by nothing.
  const double withoutTerm = -(b.DefaultRFPathGain() - g.RF1dBAttenSetting + g.IFVGASetting);
  EXPECT_NEAR(b.constants->GetPathGainNorm(), withoutTerm - 1.48, 1e-9) << "the temperature correction counts";

  VYX_API::HwConfigSettings& s = b.bench.hw.config.settings;
  // ApplyGainNormSet tells that the file contains the switch, and ApplyGainNorm is its value. The
  // check above ran with the switch not given and the term counted, so an absent switch acts like
  // the value 1.
  s.ApplyGainNormSet = true;
  s.ApplyGainNorm = false;
  EXPECT_NEAR(b.constants->GetPathGainNorm(), withoutTerm, 1e-9) << "APPLYGAINNORM 0 removes only that term";
  s.ApplyGainNorm = true;
  EXPECT_NEAR(b.constants->GetPathGainNorm(), withoutTerm - 1.48, 1e-9);

  // The forced total replaces the computed one and is returned unchanged, with no negation and no
  // temperature term. -12.25 is exact in binary, so plain equality is enough.
  s.TotalPathGainSet = true;
  s.TotalPathGain = -12.25;
  VYXOrlin_API::test::StartOrlinLog(VYX_API::LOG_APPLY_CAL);
  EXPECT_EQ(b.constants->GetPathGainNorm(), -12.25);
  EXPECT_EQ(VYXOrlin_API::test::OrlinLogCount("force totalPathGain -12.25"), 1);
  b.Settle(10e6, -20.0);
  EXPECT_EQ(b.constants->GetPathGainNorm(), -12.25) << "on the LF path as well";
  VYXOrlin_API::test::StartOrlinLog(0);
}

// ---- Load

TEST(OrlinConstantsContainer, LoadReadsTheBlocksHandsOverTheCalibrationTemperatureAndNeverReadsBlockSeven) {
  // A revision above 6 is needed because its form of block 1 carries the calibration temperature
  // that is handed on to block 7's table.
  OrlinContainerBench b(7);
  b.bench.usb.blocks[1] = VYXOrlin_API::test::kGoldenRefOscV1;  // 31.5 degrees
  b.bench.usb.blocks[2] = VYXOrlin_API::test::kGoldenLFPathGain;
  b.bench.usb.blocks[3] = VYXOrlin_API::test::kGoldenIFVGA;
  b.bench.usb.blocks[4] = VYXOrlin_API::test::kGoldenRFAtten;
  b.bench.usb.blocks[5] = VYXOrlin_API::test::kGoldenRFPathGain;
  b.bench.usb.blocks[6] = VYXOrlin_API::test::kGoldenIFChanResp;
  // Block 7 gets a valid payload on purpose: the table staying unloaded below then proves that the
  // block was not read, not merely that it was empty.
  b.bench.usb.blocks[7] = VYXOrlin_API::test::kGoldenGainNorm;
  b.bench.usb.blocks[8] = VYXOrlin_API::test::kGoldenIFChanRespNorm;
  b.constants->Load(false);
  // Block 7's table is not among the seven listed ones, so the text is empty even though that
  // table is not loaded.
  EXPECT_EQ(b.ErrorText(), "");
  const std::vector<std::string> versions = b.Versions();
  EXPECT_EQ(versions, (std::vector<std::string>{"1", "0", "0", "1", "1", "0", "1"}));
  VYXOrlin_API::RFPathGainNormCalibConstant& norm = b.constants->GetRFPathGainNormCalibConstant();
  EXPECT_FALSE(norm.IsLoaded()) << "block 7 holds only what a calibration stores";
  EXPECT_EQ(norm.GetStoredVersion(), -1);
  // Block 7 was not read, so the temperature can only have come from block 1, whose payload stores
  // 31.5 degrees.
  ASSERT_TRUE(norm.HasCalibrationTemperature());
  EXPECT_EQ(norm.GetCalibrationTemperatureC(), 31.5);
  EXPECT_EQ(b.bench.dac.codes.back(), 530u) << "block 1 programmed the reference oscillator";
}

TEST_F(OrlinCalibFolderTest, LoadWithFallbackWritesADebugFilesTableIntoTheInstrument) {
  OrlinContainerBench b;
  WriteFile(HostPath("c:\\temp\\qx_rfspIFVGACC.bin"), VYXOrlin_API::test::kGoldenIFVGA);
  // The file is already in place for this first Load, so the fallback flag is the only difference
  // between the two calls.
  b.constants->Load(false);
  EXPECT_EQ(b.bench.usb.blocks.count(3), 0u) << "without the fallback the file is not read";
  EXPECT_FALSE(b.constants->ListedTable(2)->IsLoaded());
  b.constants->Load(true);
  EXPECT_TRUE(b.constants->ListedTable(2)->IsLoaded());
  // The stored block equals the file byte for byte, so a later Load finds the table in the
  // instrument itself.
  EXPECT_EQ(b.bench.usb.blocks[3], VYXOrlin_API::test::kGoldenIFVGA);
  EXPECT_EQ(b.bench.usb.blocks.count(5), 0u) << "a table without its file is not written";
}

TEST(OrlinConstantsContainer, ASecondLoadAfterAFailedReadDoesNotReportATableLoaded) {
  OrlinContainerBench b;
  b.bench.usb.blocks[2] = VYXOrlin_API::test::kGoldenLFPathGain;
  b.bench.usb.blocks[6] = VYXOrlin_API::test::kGoldenIFChanResp;
  b.constants->Load(false);
  // Both tables must first be loaded, otherwise the second Load would have no earlier state to
  // clear and the test would prove nothing.
  ASSERT_TRUE(b.constants->ListedTable(5)->IsLoaded());
  ASSERT_TRUE(b.constants->ListedTable(4)->IsLoaded());
  // With the blocks removed, the next reads fail. Loaded flags kept from the first Load would hide
  // this, and old corrections would pass as current ones.
  b.bench.usb.blocks.erase(2);
  b.bench.usb.blocks.erase(6);
  b.constants->Load(false);
  EXPECT_FALSE(b.constants->ListedTable(5)->IsLoaded());
  EXPECT_FALSE(b.constants->ListedTable(4)->IsLoaded());
  EXPECT_EQ(b.ErrorText(), AllOrlinTitles());
}

TEST(OrlinConstantsContainer, ABandPlanMismatchListsTheLoadedRFPathGainTable) {
  OrlinContainerBench b;
  b.bench.usb.blocks[5] = VYXOrlin_API::test::kGoldenRFPathGain;
  b.constants->Load(false);
  // Block 5 is the only one stored, so the text names the other six tables and lacks the RF path
  // gain title at index 3.
  const std::string loaded = b.ErrorText();
  EXPECT_EQ(loaded.find(kOrlinListedTitles[3]), std::string::npos);
  EXPECT_FALSE(b.constants->IsRFPathGainBandPlanMismatch());
  // No Load follows: the mark alone brings the title back, since a table made for another band
  // plan must be reported although its payload was read.
  b.constants->MarkRFPathGainBandPlanMismatch();
  EXPECT_EQ(b.ErrorText(), AllOrlinTitles());
}

TEST(OrlinConstantsContainer, TheThirtyTwoSlots) {
  OrlinContainerBench b;
  b.constants->Load(false);
  CalibrationConstantsOrlin& c = *b.constants;
  // The calls go through the base class, as a user of the common interface makes them, so the test
  // covers what each slot answers there.
  VYX_API::CalibrationBaseConstants& base = c;
  // The table is converted to its interface before the addresses are compared as void*, because a
  // base subobject may lie at another address than the whole object.
  EXPECT_EQ(static_cast<void*>(base.GetRFPathGainConstant()), static_cast<void*>(static_cast<DSPL::iRFPathGainCalibConstant*>(&c.GetRFPathGainCalibConstant())));
  EXPECT_NE(base.GetRFPathIFVGAConstant(), nullptr);
  EXPECT_EQ(base.GetRefOscConstant(), static_cast<DSPL::iRefOscCalibConstant*>(&c.GetRefOscCalibConstant()));
  EXPECT_NE(base.GetRFPathRFAttenConstant(), nullptr);
  EXPECT_NE(base.GetIFChanRespConstant(), nullptr);
  EXPECT_NE(base.GetLFPathGainConstant(), nullptr);
  EXPECT_EQ(base.GetRFPathGainNormConstant(),
            static_cast<DSPL::iRFPathGainNormCalibConstant*>(&c.GetRFPathGainNormCalibConstant()));
  EXPECT_EQ(base.GetIFChanRespNormConstant(),
            static_cast<DSPL::iIFChanRespNormCalibConstant*>(&c.GetIFChanRespNormCalibConstant()));
  const struct {
    const char* slot;
    const void* value;
  } nulls[] = {{"3", base.GetRFPathIFAttenConstant()},        {"6", base.GetRFPathRF1dBAttenConstant()},
               {"7", base.GetRFPathRF20dBAttenConstant()},     {"8", base.GetRFPathRF10dBAttenConstant()},
               {"10", base.GetRFChanRespConstant()},           {"14", base.GetPRBSNormConstant()},
               {"15", base.GetHDRNormConstant()},              {"16", base.GetHighPhaseConstant()},
               {"17", base.GetTGFlatnessConstant()},           {"18", base.GetLo1VcoConstant()},
               {"19", base.GetTgVcoConstant()},                {"20", base.GetVNAOnePortConstant()},
               {"21", base.GetLo1OutputPowerConstant()},       {"22", base.GetLo1MFCOutputPowerConstant()},
               {"23", base.GetLo1VcoFreqOverrideConstant()},   {"24", base.GetLo1MFCVgaDacSetting()}};
  // The loop reports the slot number, so a failure names the accessor that unexpectedly returned a
  // table.
  for (const auto& n : nulls) EXPECT_EQ(n.value, nullptr) << "slot " << n.slot;
  // 25 to 27 above; 28 to 31 the base's.
  int power = -1, atten = -1, dac = -1;
  // The outputs start at -1, and the power keeping that value shows that the base's version does
  // not write it.
  base.GetTgFlatnessGain(1e9, -10.0, &power, &atten, &dac);
  EXPECT_EQ(power, -1);
  base.SetRFPathHeadroom(3.0);
  base.SetLFPathHeadroom(4.0);
  // The headrooms of 3.0 and 4.0 set just before have no effect: both paths go on answering 10.0.
  EXPECT_EQ(base.GetPathHeadroom(false), 10.0);
  EXPECT_EQ(base.GetPathHeadroom(true), 10.0);
  // The path gain depends on the current tuning and level, so the hardware is settled before it is
  // read through the base.
  b.Settle(1e9, -30.0);
  EXPECT_NE(base.GetPathGainNorm(), 0.0);
}

}  // namespace
