// The reference-level gain plan of the Orlin hardware model on the recording
// RF control: the plan's edge cases as one table (both revisions' constants,
// IF1 high and low, the combination limits, the attenuator's 31.5 dB, the IF
// and LF VGA at their ends, the calibrated and the nominal mode over
// calibration tables that answer other gains than the nominal ones), the six
// configuration-file overrides, the LF path keeping the RF settings, the
// writes in their order through the tuning's cache (first level, same level,
// re-tune, the LF path's clearing of the ME amplifier, the forced update),
// the gain record's layout and the settings dump's gain lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "api/tests/support/FakeCalibrationConstants.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "devices/common/HardwareRecords.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/tests/HWOrlinBench.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::GainSettings;
using VYX_API::HwConfigSettings;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::OrlinBench;
using VYXOrlin_API::test::OrlinFileText;
using VYXOrlin_API::test::OrlinGoldenPath;

// Centres of the default plan (table C, PCB revision 3) and of table A
// (revisions 1 and 2): the RF path on IF1 high and on IF1 low, the LF path.
constexpr double kGainIF1HighHz = 1e9;     // 700-1850 MHz (table A: 700-1700 MHz)
constexpr double kGainIF1LowHzC = 2e9;     // 1850-2700 MHz of table C
constexpr double kGainIF1LowHzA = 2.4e9;   // 2380-2470 MHz of table A
constexpr double kGainLFPathHz = 10e6;

// The gains of the level constants of revision 3 without data (dB), which the
// tables below answer with their own deviations added.
constexpr double kRev3DefaultGain[4] = {-5.3 - 14.6, -5.3, -5.3 + 12.4, -5.3 + 12.4 + 14.6};
constexpr double kRev3LFPathGain = -10.7;

// Calibration tables whose gains differ from the nominal ones by stated
// amounts, so that a plan shows which it used.
class GainPlanRFPathTable : public DSPL::iRFPathGainCalibConstant {
 public:
  double offset[4] = {0.0, 0.0, 0.0, 0.0};  // dB added to combination k
  double lowIFPathDelta = 0.0;              // dB added on IF1 low and answered by slot 3
  double GetGain_dB(std::int32_t k, double freq) override {
    // The IF1-low stretch of table C around the centre the tests use.
    const bool lowIF = freq >= 1.85e9 && freq < 2.7e9;
    return kRev3DefaultGain[k] + offset[k] + (lowIF ? lowIFPathDelta : 0.0);
  }
  double GetLowIFPathDelta() override { return lowIFPathDelta; }
  VYX_API::ReturnStatus GetCombinationSettings(std::int32_t k, bool* attenIn, bool* preamp, bool* meAmp) override {
    if (k < 0 || k > 3) return VYX_API::errorParameter;
    *attenIn = k == 0;
    *preamp = k == 3;
    *meAmp = k >= 2;
    return VYX_API::noError;
  }
};

class GainPlanRFAttenTable : public DSPL::iRFPathRFAttenCalibConstant {
 public:
  double error = 0.0;  // dB beyond the ideal attenuator
  double GetAttenGain_dB(double atten, double) override { return -atten + error; }
};

class GainPlanIFVGATable : public DSPL::iRFPathIFVGACalibConstant {
 public:
  double error = 0.0;
  double GetGainCorrection_dB(double setting) override { return setting + error; }
};

class GainPlanLFPathTable : public DSPL::iLFPathGainCalibConstant {
 public:
  double pathError = 0.0;  // dB beyond the level constant's path gain
  double GetVGAGain_dB(double setting) override { return setting; }
  double InterpolateGain(double, double) override { return kRev3LFPathGain + pathError; }
};

class GainPlanContainer : public VYX_API::test::FakeCalibrationConstants {
 public:
  using FakeCalibrationConstants::FakeCalibrationConstants;
  GainPlanRFPathTable rfPath;
  GainPlanRFAttenTable rfAtten;
  GainPlanIFVGATable ifVGA;
  GainPlanLFPathTable lfPath;
  DSPL::iRFPathGainCalibConstant* GetRFPathGainConstant() override { return &rfPath; }
  DSPL::iRFPathRFAttenCalibConstant* GetRFPathRFAttenConstant() override { return &rfAtten; }
  DSPL::iRFPathIFVGACalibConstant* GetRFPathIFVGAConstant() override { return &ifVGA; }
  DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant() override { return &lfPath; }
};

// The gain record as text: "atten20 preamp meAmp rfAtten ifVGA lfVGA".
std::string GainRecordText(const GainSettings& g) {
  std::ostringstream text;
  text << g.RF20dBAttenSetting << " " << g.PreampEnable << " " << g.MEAmpEnable << " " << g.RF1dBAttenSetting << " "
       << g.IFVGASetting << " " << g.Reserved2;
  return text.str();
}

// ------------------------------------------------------------ the plan's edge cases

// Nominal: REFLEVELCONFIG 0 and no container; NoContainer: neither; the
// others hold the container below, ConfigOne and ConfigZero with
// REFLEVELCONFIG 1 and 0.
enum class PlanMode { Nominal, NoContainer, Calibrated, ConfigOne, ConfigZero };

struct LevelCase {
  const char* name;
  std::uint8_t pcb;
  double cfHz;
  double refLevelDbm;
  PlanMode mode;
  const char* expected;  // GainRecordText
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

// Rev 3 constants: front end -15, 20 dB attenuator -14.6, preamplifier 14.6,
// ME amplifier 12.4, IF section 9.7, IF1 low +5.3, LF path -10.7; rev 2:
// -15, -14.4, 8.4, 12.4, 6.5, -1.3, -7.5.  The full scale is 10 dBm, so the
// target gain is minus the level.  The LF VGA stays at Initialize's 0 on the
// RF path, the RF settings at Initialize's on the LF path.
const LevelCase kLevelCases[] = {
    // -30 - 15 - 14.6 < -25, -45 < -25, -32.6 < -25, -30 + 12 = -18: combination
    // 3 and 7 dB; the IF VGA covers 30 - (12 - 7 + 9.7) = 15.3.
    {"Minus30OnIF1High", 3, kGainIF1HighHz, -30.0, PlanMode::Nominal, "0 1 1 7 15 0"},
    // 20 - 29.6 = -9.6: combination 0, Round(15.4) = 15 dB, 14.9 left.
    {"Plus20OnIF1High", 3, kGainIF1HighHz, 20.0, PlanMode::Nominal, "1 0 0 15 14 0"},
    // -10 - 15 is the mixer level itself: combination 1, nothing to take off
    // (0 dB), 10 - (-15 + 9.7) = 15.3 left.
    {"AtTheMixerLevel", 3, kGainIF1HighHz, -10.0, PlanMode::Nominal, "0 0 0 0 15 0"},
    // Combination 3 stays below -25 dBm: no attenuation; 28.3 left, the IF VGA's maximum.
    {"SoLowThatCombination3StaysBelow", 3, kGainIF1HighHz, -50.0, PlanMode::Nominal, "0 1 1 0 20 0"},
    {"LowCombination3WithoutAttenuation", 3, kGainIF1HighHz, -40.0, PlanMode::Nominal, "0 1 1 0 18 0"},
    // Round(60.4) limited to 31.5 dB; -65 + 51.4 = -13.6 left: the IF VGA's -11.
    {"SoHighThat31Point5IsReached", 3, kGainIF1HighHz, 65.0, PlanMode::Nominal, "1 0 0 31.5 -11 0"},
    // IF1 low adds 5.3 dB to the path: 10.2 left instead of 15.5.
    {"IF1LowAddsLowIFPathDelta", 3, kGainIF1LowHzC, -30.2, PlanMode::Nominal, "0 1 1 7 10 0"},
    {"IF1HighBesideIt", 3, kGainIF1HighHz, -30.2, PlanMode::Nominal, "0 1 1 7 15 0"},
    // Revision 2: combination 3 gives -30 + 5.8 = -24.2, Round(0.8) = 1 dB, 18.7 left.
    {"Revision2Minus30", 2, kGainIF1HighHz, -30.0, PlanMode::Nominal, "0 1 1 1 18 0"},
    {"Revision2Plus20", 2, kGainIF1HighHz, 20.0, PlanMode::Nominal, "1 0 0 16 18 0"},
    // Revision 2's IF1 low loses 1.3 dB: 19.4 left instead of 18.1.
    {"Revision2IF1LowLosesLowIFPathDelta", 2, kGainIF1LowHzA, -29.4, PlanMode::Nominal, "0 1 1 1 19 0"},
    {"Revision2IF1HighBesideIt", 2, kGainIF1HighHz, -29.4, PlanMode::Nominal, "0 1 1 1 18 0"},
    // The LF path: the last setting whose -10.7 dB + the chip's realised gain
    // stays at or below minus the level (11 dB realises 11.05 > 10.7).
    {"LFPath0dBm", 3, kGainLFPathHz, 0.0, PlanMode::Nominal, "1 0 0 0 0 10"},
    {"LFPathRevision2", 2, kGainLFPathHz, 0.0, PlanMode::Nominal, "1 0 0 0 0 7"},
    // -10 dB already exceeds the target: -11; none does: 34.
    {"LFVGAAtMinus11", 3, kGainLFPathHz, 25.0, PlanMode::Nominal, "1 0 0 0 0 -11"},
    {"LFVGAAtItsMaximum", 3, kGainLFPathHz, -40.0, PlanMode::Nominal, "1 0 0 0 0 34"},
    // Without a container the calibrated mode plans with the nominal formulas.
    {"NoContainerPlansNominally", 3, kGainIF1HighHz, -30.0, PlanMode::NoContainer, "0 1 1 7 15 0"},
    {"NoContainerLFPath", 3, kGainLFPathHz, 0.0, PlanMode::NoContainer, "1 0 0 0 0 10"},
    // The container's tables (combination 3 3 dB weaker, the attenuator 0.6 dB
    // lossier, the IF VGA 0.5 dB stronger, the LF path 2 dB weaker): the
    // front end of combination 3 is 9 dB, so 4 dB; 30 - (18.7 - 4.6) = 15.9
    // left, reached at 15 (15.5 dB).
    {"CalibratedByDefault", 3, kGainIF1HighHz, -30.0, PlanMode::Calibrated, "0 1 1 4 15 0"},
    {"ReflevelConfig1KeepsCalibrated", 3, kGainIF1HighHz, -30.0, PlanMode::ConfigOne, "0 1 1 4 15 0"},
    // Nominal gains, but the IF VGA table in both modes: 15.3 left, reached at 14.
    {"ReflevelConfig0IsNominal", 3, kGainIF1HighHz, -30.0, PlanMode::ConfigZero, "0 1 1 7 14 0"},
    // The table's own IF1-low step (4 dB), not the level constant's: the
    // front end stays 9 dB; 30 - (22.7 - 4.6) = 11.9 left.
    {"CalibratedIF1LowUsesTheTablesDelta", 3, kGainIF1LowHzC, -30.0, PlanMode::Calibrated, "0 1 1 4 11 0"},
    // 2 dB less path gain: 13 - 12.7 > 0.
    {"CalibratedLFPath", 3, kGainLFPathHz, 0.0, PlanMode::Calibrated, "1 0 0 0 0 12"},
};

class OrlinGainPlanCases : public ::testing::TestWithParam<LevelCase> {};

TEST_P(OrlinGainPlanCases, ChooseTheSettingsOfTheLevel) {
  const LevelCase& c = GetParam();
  OrlinBench bench(c.pcb);
  cHWOrlin& hw = bench.Initialized();
  GainPlanContainer container(bench.manager);
  container.rfPath.offset[3] = -3.0;
  container.rfPath.lowIFPathDelta = 4.0;
  container.rfAtten.error = -0.6;
  container.ifVGA.error = 0.5;
  container.lfPath.pathError = -2.0;
  if (c.mode != PlanMode::Nominal && c.mode != PlanMode::NoContainer) hw.SetCalibrationConstants(&container);
  bench.config.settings.RefLevelConfigSet =
      c.mode == PlanMode::Nominal || c.mode == PlanMode::ConfigOne || c.mode == PlanMode::ConfigZero;
  bench.config.settings.RefLevelConfig = c.mode == PlanMode::ConfigOne ? 1 : 0;
  ASSERT_EQ(bench.Tune(c.cfHz), 0);
  ASSERT_EQ(bench.Level(c.refLevelDbm), 0);
  const GainSettings& g = *hw.GetGainSettings();
  EXPECT_EQ(GainRecordText(g), c.expected);
  EXPECT_EQ(g.RefLevel, c.refLevelDbm);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, OrlinGainPlanCases, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ overrides

struct OverrideCase {
  const char* name;
  std::function<void(HwConfigSettings&)> set;
  const char* expected;  // GainRecordText at -30 dBm on IF1 high (plan: "0 1 1 7 15 0")
};

TEST(cHWOrlinGainPlan, EachOverrideReplacesOnlyItsValue) {
  const OverrideCase cases[] = {
      {"20DBATTEN", [](HwConfigSettings& s) {
         s.TwentyDbAttenSet = true;
         s.TwentyDbAtten = true;
       }, "1 1 1 7 15 0"},
      {"PREAMP", [](HwConfigSettings& s) {
         s.PreampSelectSet = true;
         s.PreampSelect = false;
       }, "0 0 1 7 15 0"},
      {"MEAMP", [](HwConfigSettings& s) {
         s.MEAmpSelectSet = true;
         s.MEAmpSelect = false;
       }, "0 1 0 7 15 0"},
      {"RFATTEN", [](HwConfigSettings& s) {
         s.RFAttenSet = true;
         s.RFAtten = 12.5;
       }, "0 1 1 12.5 15 0"},
      {"IFVGA", [](HwConfigSettings& s) {
         s.IFVGASet = true;
         s.IFVGA = -3.5;
       }, "0 1 1 7 -3.5 0"},
      {"LFVGA", [](HwConfigSettings& s) {
         s.LFVGASet = true;
         s.LFVGA = 21.0;
       }, "0 1 1 7 15 21"},
      // A value without its flag is absent.
      {"IFVGAValueAlone", [](HwConfigSettings& s) { s.IFVGA = -3.5; }, "0 1 1 7 15 0"},
  };
  for (const OverrideCase& c : cases) {
    OrlinBench bench(3);
    bench.Initialized();
    c.set(bench.config.settings);
    ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
    ASSERT_EQ(bench.Level(-30.0), 0);
    EXPECT_EQ(GainRecordText(*bench.hw->GetGainSettings()), c.expected) << c.name;
  }
  // On the LF path too, after the plan.
  OrlinBench bench(3);
  bench.Initialized();
  bench.config.settings.LFVGASet = true;
  bench.config.settings.LFVGA = -4.0;
  ASSERT_EQ(bench.Tune(kGainLFPathHz), 0);
  bench.Forget();
  ASSERT_EQ(bench.Level(0.0), 0);
  EXPECT_EQ(GainRecordText(*bench.hw->GetGainSettings()), "1 0 0 0 0 -4");
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"LFGain.SetGain -4"}));
}

// ------------------------------------------------------------ the writes

TEST(cHWOrlinGainPlan, WritesTheChangedSettingsOfThePathInTheirOrderThroughTheCache) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  bench.Forget();
  // The first level writes both doubles of the RF path (their cache starts
  // at 1e6), 0 dB included; the input attenuator leaves the path.
  ASSERT_EQ(bench.Level(-40.0), 0);
  EXPECT_EQ(bench.Calls(true), (std::vector<std::string>{"{", "SetPreampSelect 1", "SetMEAmpSelect 1",
                                                         "RFAtten.SetAttenuation 0", "IFGain.SetGain 18",
                                                         "Set20dBAttenEnable 0", "}"}));
  bench.Forget();
  ASSERT_EQ(bench.Level(-40.0), 0);
  EXPECT_TRUE(bench.Calls().empty()) << "the same level again writes nothing";
  ASSERT_EQ(bench.Level(-30.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"RFAtten.SetAttenuation 7", "IFGain.SetGain 15"}));
  bench.Forget();
  ASSERT_EQ(bench.Level(20.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"SetPreampSelect 0", "SetMEAmpSelect 0",
                                                     "RFAtten.SetAttenuation 15", "IFGain.SetGain 14",
                                                     "Set20dBAttenEnable 1"}));

  // A re-tune into another band does not plan again by itself.
  const std::string before = GainRecordText(*hw.GetGainSettings());
  bench.Forget();
  ASSERT_EQ(bench.Tune(kGainIF1LowHzC), 0);
  for (const std::string& call : bench.Calls()) {
    EXPECT_EQ(call.find("Gain"), std::string::npos) << call;
    EXPECT_EQ(call.find("Atten"), std::string::npos) << call;
    EXPECT_EQ(call.find("Preamp"), std::string::npos) << call;
    EXPECT_EQ(call.find("MEAmp"), std::string::npos) << call;
  }
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), before);

  // The forced update writes every setting of the path, changed or not.
  hw.SetForceSettingsUpdate(true);
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  bench.Forget();
  ASSERT_EQ(bench.Level(20.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"SetPreampSelect 0", "SetMEAmpSelect 0",
                                                     "RFAtten.SetAttenuation 15", "IFGain.SetGain 14",
                                                     "Set20dBAttenEnable 1"}));
}

TEST(cHWOrlinGainPlan, TheLFPathChangesOnlyTheLFVGAAndPutsTheInputAttenuatorIn) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  ASSERT_EQ(bench.Level(-30.0), 0);
  ASSERT_EQ(GainRecordText(*hw.GetGainSettings()), "0 1 1 7 15 0");
  // The tune to the LF path takes the ME amplifier out before it powers the
  // LF path up: the amplifier is not in that path.
  bench.Forget();
  ASSERT_EQ(bench.Tune(kGainLFPathHz), 0);
  const std::vector<std::string> tune = bench.Calls();
  ASSERT_GE(tune.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(tune.begin(), tune.begin() + 3),
            (std::vector<std::string>{"SetMEAmpSelect 0", "SetLFPathPowerUp 1", "SetIFPathSelect 0"}));
  // The first level there writes the LF VGA (its cache starts at 1e6) and
  // the input attenuator; the RF switches, attenuator and IF VGA keep their
  // values in the record and on the hardware.
  bench.Forget();
  ASSERT_EQ(bench.Level(0.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"LFGain.SetGain 10", "Set20dBAttenEnable 1"}));
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "1 1 1 7 15 10");
  bench.Forget();
  ASSERT_EQ(bench.Level(0.0), 0);
  EXPECT_TRUE(bench.Calls().empty());
  ASSERT_EQ(bench.Level(-40.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"LFGain.SetGain 34"}));
  // Back on the RF path the plan puts the ME amplifier back: the tune had
  // taken it out, the preamplifier kept its state.
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  bench.Forget();
  ASSERT_EQ(bench.Level(-30.0), 0);
  EXPECT_EQ(bench.Calls(), (std::vector<std::string>{"SetMEAmpSelect 1", "Set20dBAttenEnable 0"}));
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "0 1 1 7 15 34");
}

TEST(cHWOrlinGainPlan, EveryLevelReadsTheFileAgainAndALevelThatIsNotANumberChangesNothing) {
  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  const int reloads = bench.config.reloads;
  ASSERT_EQ(bench.Level(-30.0), 0);
  EXPECT_EQ(bench.config.reloads, reloads + 1);
  bench.Forget();
  EXPECT_EQ(bench.Level(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_TRUE(bench.Calls().empty());
  EXPECT_EQ(hw.GetGainSettings()->RefLevel, -30.0);
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "0 1 1 7 15 0");
  // Infinite levels end at the limits.
  ASSERT_EQ(bench.Level(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "1 0 0 31.5 -11 0");
  ASSERT_EQ(bench.Level(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "0 1 1 0 20 0");
  // Without a configuration file every entry is absent: the calibrated mode
  // without a container, the nominal formulas.
  hw.SetConfigFile(nullptr);
  ASSERT_EQ(bench.Level(20.0), 0);
  EXPECT_EQ(GainRecordText(*hw.GetGainSettings()), "1 0 0 15 14 0");
}

// ------------------------------------------------------------ the record

TEST(cHWOrlinGainPlan, TheGainRecordKeepsTheSharedLayoutAndTheFieldsTheSeriesDoesNotUseStayZero) {
  struct Offset {
    const char* field;
    std::size_t actual, expected;
  };
  const Offset offsets[] = {
      {"RefLevel", offsetof(GainSettings, RefLevel), 0},
      {"PreampEnable", offsetof(GainSettings, PreampEnable), 8},
      {"Reserved1", offsetof(GainSettings, Reserved1), 9},
      {"MEAmpEnable", offsetof(GainSettings, MEAmpEnable), 10},
      {"MEAmpSelect", offsetof(GainSettings, MEAmpSelect), 11},
      {"RF1dBAttenSetting (the RF attenuator)", offsetof(GainSettings, RF1dBAttenSetting), 16},
      {"RF20dBAttenSetting (InputAttenEnable)", offsetof(GainSettings, RF20dBAttenSetting), 24},
      {"MFC10dBAttenSetting", offsetof(GainSettings, MFC10dBAttenSetting), 25},
      {"IFVGASetting", offsetof(GainSettings, IFVGASetting), 32},
      {"IFAttenSetting", offsetof(GainSettings, IFAttenSetting), 40},
      {"LFVGASetting (a byte)", offsetof(GainSettings, LFVGASetting), 48},
      {"Reserved2 (the LF VGA, dB)", offsetof(GainSettings, Reserved2), 56},
      {"sizeof GainSettings", sizeof(GainSettings), 64},
  };
  for (const Offset& o : offsets) EXPECT_EQ(o.actual, o.expected) << o.field;

  OrlinBench bench(3);
  cHWOrlin& hw = bench.Initialized();
  for (double cf : {kGainIF1HighHz, kGainLFPathHz}) {
    ASSERT_EQ(bench.Tune(cf), 0);
    for (double level : {-60.0, -30.0, 0.0, 30.0}) {
      ASSERT_EQ(bench.Level(level), 0);
      const GainSettings& g = *hw.GetGainSettings();
      EXPECT_FALSE(g.Reserved1);
      EXPECT_FALSE(g.MEAmpSelect);
      EXPECT_FALSE(g.MFC10dBAttenSetting);
      EXPECT_EQ(g.IFAttenSetting, 0.0);
      EXPECT_FALSE(g.LFVGASetting);
    }
  }
}

// ------------------------------------------------------------ the settings dump

TEST(cHWOrlinGainPlan, TheDumpSwitchWritesThePlannedGainLines) {
  const std::string path = vyx::os::engineeringFilePath(cHWOrlin::kSettingsDumpFile);
  ASSERT_FALSE(path.empty());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::filesystem::remove_all(path, ec);
  OrlinBench bench(3);
  bench.Initialized();
  ASSERT_EQ(bench.Tune(kGainLFPathHz), 0);
  ASSERT_EQ(bench.Level(0.0), 0);
  ASSERT_EQ(bench.Tune(kGainIF1HighHz), 0);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no dump without the switch";
  bench.config.settings.DumpSettings = true;
  ASSERT_EQ(bench.Level(-30.0), 0);
  EXPECT_EQ(OrlinFileText(path), OrlinFileText(OrlinGoldenPath("SettingsDumpGainPlan.txt")));
  std::filesystem::remove_all(path, ec);
}

}  // namespace
