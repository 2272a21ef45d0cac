// The reference-level gain plan of the Bexel/Cazmir hardware model on the
// journalling RF control: a case table of plans with their settings and
// trace values (auto and user attenuation, the ACPR and VNA modes, the
// module, the preamplifier, the low-frequency IF restrictions, the option
// and revision variants of the IF stage, the LF path), the calibration
// look-ups with and without a container, the module band attenuation with
// its scratch-pad word, the write order and the change-only writes, the
// configuration file's overrides, the query of the RF attenuation and the
// small gain slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/ConfigFileBase.h"
#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/hw/BandPlansBexel.h"
#include "devices/bexel/hw/GainPlanCalibration.h"
#include "devices/bexel/hw/OverrideIFSettingsFile.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/HWBexelBench.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"

namespace {

using VYX_API::FreqSettings;
using VYX_API::GainSettings;
using VYXBexel_API::cHWBexel;
using VYXBexel_API::GainPlanCalibration;
using VYXBexel_API::test::Bench;
using VYX_API::test::FakeConfigFile;
using VYXBexel_API::test::JournalRFControl;
using VYXBexel_API::test::OptionScope;

using VYX_API::test::kGHz;
using VYX_API::test::kMHz;

const char* OverrideIFSettingsFilePath() { return VYXBexel_API::OverrideIFSettingsFile::kDefaultPath; }

// ------------------------------------------------------------ the trace

void StartTrace() {
  // The mask is set before the reset, so whatever the reset itself logs under it lands at the
  // front of the new trace; TracedSinceStart drops that one line. The logger is one global object,
  // so a test that makes several benches calls this again before each plan it wants to read alone.
  VYX_API::GLOGGER().setCurrentLogMask(VYX_API::LOG_REF_CALC | VYX_API::LOG_ERROR);
  VYX_API::GLOGGER().resetLog();
}

// Copies the log text out and cuts it into messages. A log line reaches the result only if it
// holds a '}', and what stands before the message is cut off, so results from two runs can be
// compared although their times differ. An empty log gives an empty vector.
std::vector<std::string> TraceLines() {
  // One MiB of zero bytes: the string below is read up to the first zero, so an untouched buffer
  // reads as empty text.
  std::vector<char> buffer(1 << 20);
  VYX_API::GLOGGER().dumpLogData(buffer.data(), static_cast<int>(buffer.size()));
  std::vector<std::string> lines;
  const std::string text(buffer.data());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; it then runs to the end of the text, and start passes
    // the size and ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // "[time]{pid}" and the optional "[interval]" before the message.
    std::size_t message = line.find('}');
    if (message != std::string::npos) {
      ++message;
      if (line.compare(message, 1, "[") == 0) message = line.find(']', message) + 1;
      lines.push_back(line.substr(message));
    }
    start = end + 1;
  }
  return lines;
}

// The values of every trace line that starts with name, in order.
std::vector<double> TraceValues(const std::string& name) {
  // The values keep the order of the trace, so a quantity that the plan computes twice, as the IF
  // gains are in two passes, gives its first-pass value at the front.
  std::vector<double> values;
  for (const std::string& line : TraceLines()) {
    // The name must stand at the start of the message and be followed by the bracket, so
    // "gainIFVGA" does not pick up "targetGainIFVGA(11.8)". atof stops at the first character that
    // is no part of a number: "rfGain(-20)" gives -20.
    if (line.compare(0, name.size() + 1, name + "(") == 0) values.push_back(std::atof(line.c_str() + name.size() + 1));
  }
  return values;
}

// The first value traced under name (NaN, and a failure, when there is none).
double First(const std::string& name) {
  const std::vector<double> values = TraceValues(name);
  if (values.empty()) {
    // ADD_FAILURE does not leave the test; the NaN returned next also fails any EXPECT_NEAR it is
    // compared in, and front() is never called on an empty vector.
    ADD_FAILURE() << "no trace of " << name;
    return std::nan("");
  }
  return values.front();
}

// Looks for the text anywhere in a message, unlike TraceValues, which wants the name at its start.
// Use it for sentences and for values that stand inside them.
bool TraceHas(const std::string& text) {
  for (const std::string& line : TraceLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// ------------------------------------------------------------ the plan case table

struct Trace {
  const char* name;
  double first;  // the first value traced under the name
};

// One row of the case table: the set-up, then the settings expected from it. A row is begun as an
// aggregate from its first three members, what, cfHz and rl, so these must stay first and in this
// order; every other member keeps the default below unless the row sets it.
struct PlanCase {
  const char* what;
  double cfHz;
  double rl;
  // Instrument and requests.
  bool mfc = false;
  // Revision 7 is the plain board of these tests: no ME amplifier, and the default bounds of the
  // IF stage.
  int pcb = 7;
  bool preamp = false;
  bool autoAtten = true;
  // A gain, so attenuation is negative: -35 asks for 35 dB. The rows that set it also turn
  // autoAtten off.
  double userAtten = 0.0;
  std::int32_t optimization = 0;
  std::uint8_t vnaMode = 0;
  // With mode 3 the frequency chooses the path: the rows put 1 GHz on the RF path and 10 MHz on
  // the LF path. Mode 2 forces the RF path at 10 MHz.
  std::int32_t pathMode = 3;
  std::uint64_t options = 0;
  // Expected settings.
  bool pad = false;
  bool mfc10 = false;
  // The expected attenuator settings are positive dB, while the traces give the same quantity as a
  // negative gain: a traced gainIFAtten of -14 becomes the setting 14.
  double rf1dB = 0.0;
  double ifAtten = 0.0;
  double ifVga = 0.0;
  bool meAmpEnable = false;
  bool meAmpSelect = false;
  // Only the names listed are checked, each against its first traced value. That value can differ
  // from the final setting, because later steps and limits of the plan still change it.
  std::vector<Trace> traces = {};
};

// The nominal plan (no container): ADC overrange -11.2 + 4 dB on the RF path
// and -10.8 + 3 dB on the LF path, the signal 4 + 6 dB below it, no path gain.
std::vector<PlanCase> PlanCases() {
  // The rows build on one chain of numbers: the ADC target less the level at the mixer is the gain
  // still needed, which the IF attenuator and the IF gain then share. A changed constant in the
  // plan therefore moves many rows at once.
  std::vector<PlanCase> cases;
  {
    // Traced through: -11.2 + 4 = -7.2 dBm overrange, less 10 dB is -17.2 at the ADC. With -20 dBm
    // at the mixer 2.8 dB are needed. Less the default IF gain 12 and 5 dB more, -14.2 is left for
    // the IF attenuator, rounded to 14; the IF gain target is then 2.8 + 14 - 5 = 11.8, rounded to
    // 12.
    PlanCase c{"rl 0 dBm, auto: RF gain -20, the pad in, the step attenuator 0", 1 * kGHz, 0.0};
    c.pad = true, c.rf1dB = 0, c.ifAtten = 14, c.ifVga = 12;
    c.traces = {{"ADCOverrange", -7.2},    {"targetSignalBelowADCO", 10}, {"targetPowerAtADC", -17.2},
                {"gainRFPath", 0},         {"targetRfGain", -20},         {"rfGain", -20},
                {"refAtMixer", -20},       {"totalGainNeeded", 2.8},      {"targetGainIFAtten", -14.2},
                {"gainIFAtten", -14},      {"targetGainIFVGA", 11.8},     {"gainIFVGA", 12}};
    cases.push_back(c);
  }
  {
    // Needed are -17.2 + 60 = 42.8 dB. The first pass stops at its bounds, -3 for the attenuator
    // and 17 for the IF gain, which leaves 42.8 + 3 - 5 - 17 = 23.8. The second pass takes the
    // last 3 dB of attenuation out and raises the IF gain to its upper bound 20.
    PlanCase c{"rl -50 dBm, auto: 30 dB clipped to -10, both IF passes", 1 * kGHz, -50.0};
    c.rf1dB = 10, c.ifAtten = 0, c.ifVga = 20;
    c.traces = {{"targetRfGain", 30},       {"rfGain", -10},   {"refAtMixer", -60},       {"totalGainNeeded", 42.8},
                {"targetGainIFAtten", 25.8}, {"gainIFAtten", -3}, {"targetGainIFVGA", 40.8}, {"gainIFVGA", 17},
                {"gainRemaining", 23.8}};
    cases.push_back(c);
  }
  {
    // The ACPR mode gives up the 10 dB minimum attenuation of the row above. The first
    // targetRfGain is still 30; the raised value 40 appears inside a sentence of the trace, which
    // TraceValues does not count.
    PlanCase c{"rl -50 dBm in the ACPR mode: clipped to 0", 1 * kGHz, -50.0};
    c.optimization = 1, c.rf1dB = 0, c.ifAtten = 0, c.ifVga = 20;
    c.traces = {{"targetRfGain", 30}, {"rfGain", 0}, {"refAtMixer", -50}};
    cases.push_back(c);
  }
  {
    // The 35 dB are split over three switches: 10 on the module, 20 on the pad and 5 on the step
    // attenuator. The level at the mixer counts them all: -10 - 35 = -45 dBm.
    PlanCase c{"user -35 dB with the module: 10 dB attenuator, pad, 5 dB on the step", 1 * kGHz, -10.0};
    c.mfc = true, c.autoAtten = false, c.userAtten = -35;
    c.mfc10 = true, c.pad = true, c.rf1dB = 5, c.ifAtten = 0, c.ifVga = 20;
    c.traces = {{"targetRfGain", -35}, {"rfGain", -35}, {"refAtMixer", -45}, {"RF1dBAttenSetting", 5}};
    cases.push_back(c);
  }
  {
    // The module's 10 dB come on top of the request here and are not counted: the mixer level is
    // -10 - 15 = -25 dBm and the IF stage is planned for that. Needed are 7.8 dB, so the IF
    // attenuator gets 7.8 - 17 = -9.2, rounded to 9, and the IF gain 12.
    PlanCase c{"VNA mode with the module: the 10 dB attenuator in, the step keeps the RF gain", 1 * kGHz, -10.0};
    c.mfc = true, c.autoAtten = false, c.userAtten = -15, c.vnaMode = 1;
    c.mfc10 = true, c.pad = false, c.rf1dB = 15, c.ifAtten = 9, c.ifVga = 12;
    c.traces = {{"rfGain", -15}, {"refAtMixer", -25}, {"RF1dBAttenSetting", 15}};
    cases.push_back(c);
  }
  {
    PlanCase c{"VNA mode without the module leaves the 10 dB attenuator out", 1 * kGHz, -10.0};
    c.autoAtten = false, c.userAtten = -15, c.vnaMode = 1;
    c.rf1dB = 15, c.ifAtten = 9, c.ifVga = 12;
    cases.push_back(c);
  }
  {
    // The preamplifier's 25 dB make the target -20 - 25 = -45. The module's attenuator takes 10,
    // and 35 remain for a step attenuator that ends at 31. The traced rfGain and mixer level still
    // hold the full 45 dB, so the IF stage comes out as in the first row.
    PlanCase c{"the module with the preamplifier: never the pad, the step clipped to 31", 1 * kGHz, 0.0};
    c.mfc = true, c.preamp = true;
    c.mfc10 = true, c.pad = false, c.rf1dB = 31, c.ifAtten = 14, c.ifVga = 12;
    c.traces = {{"gainPreamp", 25}, {"targetRfGain", -45}, {"rfGain", -45}, {"refAtMixer", -20},
                {"RF1dBAttenSetting", 31}};
    cases.push_back(c);
  }
  {
    // Without a table the preamplifier counts for 0 dB on this path, which is why the settings
    // equal those of the 0 dBm row without it.
    PlanCase c{"the preamplifier without the module: the pad still goes in", 1 * kGHz, 0.0};
    c.preamp = true, c.pad = true, c.rf1dB = 0, c.ifAtten = 14, c.ifVga = 12;
    cases.push_back(c);
  }
  {
    // The trace shows the IF gain before the last limit: gainIFVGA is 17 in the first pass, while
    // the setting ends at the default 12. The attenuator is held at 15 although the target, +25.8
    // dB, asks for none.
    PlanCase c{"23.5 MHz on the RF path: IF attenuation at least 15, IF gain at most the default", 23.5 * kMHz, -50.0};
    c.rf1dB = 10, c.ifAtten = 15, c.ifVga = 12;
    c.traces = {{"targetGainIFAtten", 25.8}, {"gainIFAtten", -15}, {"gainIFVGA", 17}};
    cases.push_back(c);
  }
  {
    // The target alone would give 14 dB of IF attenuation as at 1 GHz; the low centre raises it to
    // 27. The IF gain is traced as 15 and cut to the default 12 afterwards.
    PlanCase c{"10 MHz forced onto the RF path: IF attenuation 27", 10 * kMHz, 0.0};
    c.pathMode = 2, c.pad = true, c.rf1dB = 0, c.ifAtten = 27, c.ifVga = 12;
    c.traces = {{"targetGainIFAtten", -14.2}, {"gainIFAtten", -27}, {"gainIFVGA", 15}};
    cases.push_back(c);
  }
  {
    // The 14 dB of the 0 dBm row plus 10 dB give 24; the IF gain stays at 12.
    PlanCase c{"30 MHz: 10 dB more IF attenuation below 40 MHz, no restriction", 30 * kMHz, 0.0};
    c.pad = true, c.rf1dB = 0, c.ifAtten = 24, c.ifVga = 12;
    cases.push_back(c);
  }
  {
    // The LF target is -10.8 + 3 - 10 = -17.8 dBm and is reached by the step attenuator alone:
    // 17.8 is rounded to 18. The pad stays out, and the IF stage does not depend on the level.
    PlanCase c{"the LF path, rl 0 dBm: the LF target and the fixed IF stage", 10 * kMHz, 0.0};
    c.rf1dB = 18, c.ifAtten = 31.5, c.ifVga = -11.5;
    c.traces = {{"ADCOverrange", -7.8}, {"targetPowerAtADC", -17.8}, {"targetRfGain", -17.8}, {"rfGain", -18}};
    cases.push_back(c);
  }
  {
    // The target asks for only -17.8 + 10 = -7.8 dB, and the 10 dB minimum of the automatic mode
    // raises that to 10.
    PlanCase c{"the LF path, rl -10 dBm: at least 10 dB", 10 * kMHz, -10.0};
    c.rf1dB = 10, c.ifAtten = 31.5, c.ifVga = -11.5;
    cases.push_back(c);
  }
  {
    // A higher default IF gain is paid back by the attenuator dB for dB: 2.8 - 5 - 16 = -18.2
    // gives 18, where the default 12 gave 14. The VGA18 and VGA20 rows follow the same sum, with
    // 20 and 22.
    PlanCase c{"option VGA16", 1 * kGHz, 0.0};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA16, c.pad = true, c.ifAtten = 18, c.ifVga = 16;
    cases.push_back(c);
  }
  {
    PlanCase c{"option VGA18", 1 * kGHz, 0.0};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA18, c.pad = true, c.ifAtten = 20, c.ifVga = 18;
    cases.push_back(c);
  }
  {
    PlanCase c{"option VGA20", 1 * kGHz, 0.0};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA20, c.pad = true, c.ifAtten = 22, c.ifVga = 20;
    cases.push_back(c);
  }
  {
    PlanCase c{"VGA16 and VGA20: the later rule wins", 1 * kGHz, 0.0};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA16 | VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA20;
    c.pad = true, c.ifAtten = 22, c.ifVga = 20;
    cases.push_back(c);
  }
  {
    PlanCase c{"revision 10 takes the VGA20 defaults", 1 * kGHz, 0.0};
    c.pcb = 10, c.pad = true, c.ifAtten = 22, c.ifVga = 20;
    cases.push_back(c);
  }
  {
    // Where the default stage moves from 17 in the first pass to 20 in the second, this option
    // holds the IF gain at 16 in both.
    PlanCase c{"option VGA16 bounds at -50 dBm: 16 in both passes", 1 * kGHz, -50.0};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA16, c.rf1dB = 10, c.ifAtten = 0, c.ifVga = 16;
    cases.push_back(c);
  }
  {
    // This level is chosen so that the first-pass bound decides: 15.4 dB are needed, the
    // attenuator target is 15.4 - 17 = -1.6, and the bound makes it -3. The IF gain target is then
    // 15.4 + 3 - 5 = 13.4, and the 0.4 dB left over changes nothing in the second pass.
    PlanCase c{"default first-pass IF bound -3 dB", 1 * kGHz, -22.6};
    c.rf1dB = 10, c.ifAtten = 3, c.ifVga = 13;
    c.traces = {{"totalGainNeeded", 15.4}, {"gainIFAtten", -3}, {"targetGainIFVGA", 13.4}, {"gainIFVGA", 13}};
    cases.push_back(c);
  }
  {
    // With the default gain 16 the attenuator target is 15.4 - 5 - 16 = -5.6, rounded to -6. The
    // IF gain would be 16.4 and ends at 16; the remaining 0.4 dB moves neither setting.
    PlanCase c{"VGA16 first-pass IF bound 0 dB and both VGA bounds 16", 1 * kGHz, -22.6};
    c.options = VYX_API::OPT_PROTOTYPE_IF2_SETTINGS_VGA16, c.rf1dB = 10, c.ifAtten = 6, c.ifVga = 16;
    c.traces = {{"gainIFAtten", -6}, {"gainRemaining", 0.4}};
    cases.push_back(c);
  }
  {
    // Both bounds drop: the first pass stops at 12 instead of 17 and the second at 15 instead of
    // 20. The row after it shows that the revision alone does not do this.
    PlanCase c{"revision 9 in VNA mode: the VGA bounds 5 dB lower", 1 * kGHz, -50.0};
    c.pcb = 9, c.vnaMode = 1, c.rf1dB = 10, c.ifAtten = 0, c.ifVga = 15;
    c.traces = {{"gainIFVGA", 12}};
    cases.push_back(c);
  }
  {
    PlanCase c{"revision 9 outside VNA mode keeps the bounds", 1 * kGHz, -50.0};
    c.pcb = 9, c.rf1dB = 10, c.ifAtten = 0, c.ifVga = 20;
    cases.push_back(c);
  }
  {
    // The ADC target falls to -7.2 - 14 = -21.2 dBm, so -1.2 dB are needed and the IF attenuator
    // takes all 4 dB: 18 instead of 14.
    PlanCase c{"OPT_EXTRA_4DB_TO_ADC_OVERRANGE: 4 dB further below the overrange", 1 * kGHz, 0.0};
    c.options = VYX_API::OPT_EXTRA_4DB_TO_ADC_OVERRANGE, c.pad = true, c.ifAtten = 18, c.ifVga = 12;
    c.traces = {{"targetSignalBelowADCO", 14}, {"targetPowerAtADC", -21.2}};
    cases.push_back(c);
  }
  {
    PlanCase c{"revision 5 on band 2: the ME amplifier follows the preamplifier", 5 * kGHz, -50.0};
    c.pcb = 5, c.preamp = true, c.rf1dB = 10, c.ifAtten = 0, c.ifVga = 20;
    c.meAmpEnable = true, c.meAmpSelect = true;
    cases.push_back(c);
  }
  {
    // The preamplifier is on here as in the row above, yet the amplifier stays off: the band
    // decides about the enable, while the select is set in both rows.
    PlanCase c{"revision 5 on band 0: the ME amplifier off and selected", 1 * kGHz, -10.0};
    c.pcb = 5, c.preamp = true, c.rf1dB = 10, c.ifAtten = 14, c.ifVga = 12;
    c.meAmpEnable = false, c.meAmpSelect = true;
    cases.push_back(c);
  }
  {
    // The 10 dB minimum belongs to the automatic mode; a user request of 0 is taken as it is, even
    // at a level where the automatic plan would still attenuate.
    PlanCase c{"rl -60 dBm with user attenuation 0: no attenuation at all", 1 * kGHz, -60.0};
    c.autoAtten = false, c.userAtten = 0, c.rf1dB = 0, c.ifAtten = 0, c.ifVga = 20;
    cases.push_back(c);
  }
  return cases;
}

// ------------------------------------------------------------ calibration look-ups

// Tables with simple answers that show which arguments the plan asks with:
// every path loses 1 dB per GHz, the preamplifiers add 20 dB, the
// attenuators attenuate by their setting.
class SlopeRF1dB : public DSPL::iRFPathRF1dBAttenCalibConstant {
 public:
  // Example: preamplifier on, 0 dB, 1 GHz gives 20 - 1 = 19 dB. The difference between
  // preamplifier on and off is 20 dB at any frequency.
  double Gain_dB(bool preamp, double atten, double hz) override { return -atten - hz / kGHz + (preamp ? 20 : 0); }
};
class SlopeRF10dB : public DSPL::iRFPathRF10dBAttenCalibConstant {
 public:
  // The slope is 2 dB per GHz, twice that of the 1 dB table, so a traced path gain tells which of
  // the two tables the plan asked.
  double Gain_dB(bool preamp, bool in, double hz) override { return (in ? -10 : 0) - 2 * hz / kGHz + (preamp ? 20 : 0); }
};
class SlopeLF : public DSPL::iLFPathGainCalibConstant {
 public:
  // The slope is 1 dB per 10 MHz, steep enough to show within the LF range: 1 dB lost at 10 MHz, 2
  // dB at 20 MHz.
  double RFAttn1_dB(bool preamp, float atten, double hz) override { return -atten - hz / (10 * kMHz) + (preamp ? 20 : 0); }
};
class FixedGainNorm : public DSPL::iRFPathGainNormCalibConstant {
 public:
  // Three distinct levels, so the traced ADCOverrange tells which path and preamplifier state was
  // asked for. The LF level does not depend on the preamplifier.
  float GetInternalAlignmentAbsoluteLevel_dBm(bool lf, bool preamp) override { return lf ? -9.0f : (preamp ? -30.0f : -12.0f); }
};
class FixedIFResponse : public DSPL::iIFChanRespCalibConstant {
 public:
  // Every index asked for, in order; a test reads it to see which first-IF response each plan used
  // and that the LF path used none.
  std::vector<std::int32_t> asked;
  VYX_API::ReturnStatus GetIFChRespCalDiffMaxToCenter(std::int32_t index, double* diff) override {
    asked.push_back(index);
    *diff = index == 0 ? 2.5 : 1.5;
    return VYX_API::noError;
  }
};

// A container of the series as the plan sees it: the tables a test hands it
// (null: absent) and its own headroom.
class PlanContainer : public VYX_API::test::FakeCalibrationConstants {
 public:
  // The table pointers stay null until a test sets them, and the plan must then fall back to its
  // nominal values. The container does not own the tables: the tests hand it objects of their own
  // scope.
  explicit PlanContainer(VYX_API::DataManagerBase& manager) : FakeCalibrationConstants(manager) {}
  DSPL::iRFPathRF1dBAttenCalibConstant* rf1dB = nullptr;
  DSPL::iRFPathRF10dBAttenCalibConstant* rf10dB = nullptr;
  DSPL::iLFPathGainCalibConstant* lf = nullptr;
  DSPL::iRFPathGainNormCalibConstant* norm = nullptr;
  DSPL::iIFChanRespCalibConstant* ifResponse = nullptr;
  // The same headroom as the plan takes without a container, so a container without tables leaves
  // the plan unchanged. A test that wants to see the container's headroom used must set other
  // values.
  double headroomLF = 3.0, headroomRF = 4.0;
  DSPL::iRFPathRF1dBAttenCalibConstant* GetRFPathRF1dBAttenConstant() override { return rf1dB; }
  DSPL::iRFPathRF10dBAttenCalibConstant* GetRFPathRF10dBAttenConstant() override { return rf10dB; }
  DSPL::iLFPathGainCalibConstant* GetLFPathGainConstant() override { return lf; }
  DSPL::iRFPathGainNormCalibConstant* GetRFPathGainNormConstant() override { return norm; }
  DSPL::iIFChanRespCalibConstant* GetIFChanRespConstant() override { return ifResponse; }
  double GetPathHeadroom(bool lfPath) override { return lfPath ? headroomLF : headroomRF; }
};

// The hardware model of a case, made and set up as the manager leaves it.
cHWBexel& MakeFor(Bench& bench, const PlanCase& c) {
  // The module and the board revision are set on the RF control before the model is made, so they
  // stand whenever the model first reads them. The options of the case are not applied here: the
  // caller must open an OptionScope before.
  bench.rf.mfcPresent = c.mfc;
  bench.rf.pcbRevision = static_cast<std::uint8_t>(c.pcb);
  cHWBexel& hw = bench.Make();
  hw.SetPreampEnable(c.preamp);
  hw.SetAutoAttenuationMode(c.autoAtten);
  hw.SetRFAttenuator(c.userAtten);
  hw.SetSignalPathOptimizationMode(c.optimization);
  hw.SetLoRfOutput(c.vnaMode);
  hw.SetSignalPathMode(c.pathMode);
  return hw;
}

// Computes a plan in the two steps a caller needs: first the band settings of the centre, then the
// gain plan for the level on them. It leaves the last argument of GetRefLevelSettings at its
// default, with which a module band attenuation is sent to the scratch pad when it changed.
GainSettings PlanAt(cHWBexel& hw, double cfHz, double rl) {
  FreqSettings fs{};
  EXPECT_EQ(hw.GetCenterFreqSettings(cfHz, &fs), 0);
  GainSettings out{};
  EXPECT_EQ(hw.GetRefLevelSettings(rl, fs, &out), 0);
  return out;
}

// Each row is planned three times on one model: traced, with an empty container, and with tracing
// off. The first plan is checked against the row and the other two against the first.
TEST(cHWBexelGainPlan, CaseTableOfSettingsAndTraceValues) {
  for (const PlanCase& c : PlanCases()) {
    SCOPED_TRACE(c.what);
    // The scope is opened before the bench, so the options hold while the model is made as well as
    // while it plans.
    OptionScope options(c.options);
    Bench bench;
    cHWBexel& hw = MakeFor(bench, c);
    // Started after the set-up, so that nothing traced while the model was made can be taken for a
    // first value of the plan.
    StartTrace();
    const GainSettings g = PlanAt(hw, c.cfHz, c.rl);
    EXPECT_EQ(g.PreampEnable, c.preamp);
    EXPECT_EQ(g.RF20dBAttenSetting, c.pad);
    EXPECT_EQ(g.MFC10dBAttenSetting, c.mfc10);
    EXPECT_EQ(g.RF1dBAttenSetting, c.rf1dB);
    EXPECT_EQ(g.IFAttenSetting, c.ifAtten);
    EXPECT_EQ(g.IFVGASetting, c.ifVga);
    EXPECT_EQ(g.MEAmpEnable, c.meAmpEnable);
    EXPECT_EQ(g.MEAmpSelect, c.meAmpSelect);
    // No row expects the LF gain switch; elsewhere in these tests only the configuration file
    // turns it on.
    EXPECT_FALSE(g.LFVGASetting);
    for (const Trace& t : c.traces) {
      const std::vector<double> values = TraceValues(t.name);
      // An ASSERT, since front() on an empty vector is undefined; it ends the whole test, not just
      // this row.
      ASSERT_FALSE(values.empty()) << t.name;
      EXPECT_NEAR(values.front(), t.first, 1e-3) << t.name;
    }
    EXPECT_TRUE(bench.rf.Journal().empty()) << "computing a plan writes nothing";
    // A container of the series without valid tables plans the same.
    PlanContainer empty(bench.manager);
    hw.SetCalibrationConstants(&empty);
    const GainSettings withContainer = PlanAt(hw, c.cfHz, c.rl);
    // Compares the whole record byte by byte, including fields that the checks above do not name.
    EXPECT_EQ(0, std::memcmp(&g, &withContainer, sizeof g));
    // So does the plan nobody traces.
    VYX_API::GLOGGER().setCurrentLogMask(0);
    // Guards against work that the plan does only while it is being logged: with the mask at 0 the
    // result must still be the same.
    const GainSettings untraced = PlanAt(hw, c.cfHz, c.rl);
    EXPECT_EQ(0, std::memcmp(&g, &untraced, sizeof g));
  }
}

TEST(cHWBexelGainPlan, TheTraceNamesItsStepsAndItsEdges) {
  Bench bench;
  PlanCase c{"", 1 * kGHz, 0.0};
  // The sum behind the second text: the target is -20 - 25 = -45 dB, the module takes 10, and -35
  // is left for a step attenuator that ends at 31.
  c.mfc = true, c.preamp = true;
  cHWBexel& hw = MakeFor(bench, c);
  StartTrace();
  PlanAt(hw, 1 * kGHz, 0.0);
  EXPECT_TRUE(TraceHas("GetRefLevelSettings - rl:0 dBm, cf:1000.000000 MHz"));
  EXPECT_TRUE(TraceHas("Remaining RF gain exceeds max attenuator setting, -35"));

  Bench acpr;
  PlanCase a{"", 1 * kGHz, -50.0};
  a.optimization = 1;
  cHWBexel& hwAcpr = MakeFor(acpr, a);
  StartTrace();
  PlanAt(hwAcpr, 1 * kGHz, -50.0);
  // The -50 dBm level gives a target of -20 + 50 = 30 dB, and the mode adds 10.
  EXPECT_TRUE(TraceHas("ACPR mode, increasing front end gain by 10 dB, new targetRfGain(40)"));

  Bench vna;
  PlanCase v{"", 1 * kGHz, -10.0};
  v.mfc = true, v.vnaMode = 1;
  cHWBexel& hwVna = MakeFor(vna, v);
  StartTrace();
  PlanAt(hwVna, 1 * kGHz, -10.0);
  EXPECT_TRUE(TraceHas("VNA mode - newSetting.MFC10dBAttenSetting = true;"));

  Bench low;
  cHWBexel& hwLow = MakeFor(low, PlanCase{"", 23.5 * kMHz, -50.0});
  StartTrace();
  PlanAt(hwLow, 23.5 * kMHz, -50.0);
  // The text prints the centre in whole megahertz, so 23.5 appears as 24.
  EXPECT_TRUE(TraceHas("VGA restricted to 12 at cf: 24 MHz"));
}

TEST(GainPlanCalibration, WithoutAContainerOrATableEveryLookUpAnswersTheNominalValue) {
  Bench bench;
  PlanContainer empty(bench.manager);
  // Both entries are cast to the base pointer because a braced list in a range-for needs one
  // common type, which nullptr and a PlanContainer pointer do not give.
  for (VYX_API::CalibrationBaseConstants* container : {static_cast<VYX_API::CalibrationBaseConstants*>(nullptr),
                                                       static_cast<VYX_API::CalibrationBaseConstants*>(&empty)}) {
    SCOPED_TRACE(container == nullptr ? "no container" : "a container without tables");
    const GainPlanCalibration cal(container);
    // The first argument selects the LF path, the second the preamplifier. EXPECT_DOUBLE_EQ allows
    // a few units in the last place, so the nominal level may not pass through a float on its way.
    EXPECT_DOUBLE_EQ(cal.InternalAlignmentLevel(true, false), -10.8);
    EXPECT_DOUBLE_EQ(cal.InternalAlignmentLevel(false, true), -11.2);
    EXPECT_EQ(cal.PathHeadroom(true), 3.0);
    EXPECT_EQ(cal.PathHeadroom(false), 4.0);
    // This margin and 4 dB more make the 10 dB of targetSignalBelowADCO in the case table.
    EXPECT_EQ(cal.IFResponseMargin(0), 6.0);
    EXPECT_EQ(cal.IFResponseMargin(1), 6.0);
    // The sign of the attenuation asked for does not matter: -12 and 7 come back as gains of -12
    // and -7. The nominal answer knows neither the preamplifier nor the frequency.
    EXPECT_EQ(cal.RF1dBPathGain(true, -12.0, 3 * kGHz), -12.0);
    EXPECT_EQ(cal.RF1dBPathGain(false, 7.0, 3 * kGHz), -7.0);
    // Here the nominal preamplifier does count: 20 - 10 = 10 dB with the attenuator in, and 20 dB
    // with it out two lines below.
    EXPECT_EQ(cal.RF10dBPathGain(true, true, kGHz), 10.0);
    EXPECT_EQ(cal.RF10dBPathGain(false, true, kGHz), -10.0);
    EXPECT_EQ(cal.RF10dBPathGain(true, false, kGHz), 20.0);
    EXPECT_EQ(cal.RF10dBPathGain(false, false, kGHz), 0.0);
    EXPECT_EQ(cal.LFPathGain(true, 10 * kMHz), 0.0);
  }
}

// The tables are built so that each traced value names its source. The same container serves a
// model without the module, one with it, and then the first model again on the LF path, with the
// preamplifier on throughout.
TEST(cHWBexelGainPlan, CalibratedTablesAreAskedForThePathTheBandAndTheFrequency) {
  Bench bench;
  SlopeRF1dB rf1dB;
  SlopeRF10dB rf10dB;
  SlopeLF lf;
  FixedGainNorm norm;
  FixedIFResponse ifResponse;
  PlanContainer container(bench.manager);
  container.rf1dB = &rf1dB, container.rf10dB = &rf10dB, container.lf = &lf, container.norm = &norm;
  container.ifResponse = &ifResponse, container.headroomRF = 5.0, container.headroomLF = 2.0;

  // RF path without the module, 1 GHz (high first IF), preamp on.
  cHWBexel& hw = bench.Make();
  hw.SetCalibrationConstants(&container);
  hw.SetPreampEnable(true);
  StartTrace();
  PlanAt(hw, 1 * kGHz, -10.0);
  // The alignment level for the preamplifier, -30, plus the container's own headroom 5: neither is
  // the nominal value, so both must have come from the container.
  EXPECT_NEAR(First("ADCOverrange"), -30.0 + 5.0, 1e-3);
  EXPECT_NEAR(First("targetSignalBelowADCO"), 4.0 + 2.5, 1e-3);
  // The 1 dB table loses 1 dB per GHz, so 0.112 dB is its loss at 112 MHz. The next value is the
  // loss at 1 GHz less this one, 0.888 dB.
  EXPECT_NEAR(First("referenceGain"), 0.112, 1e-3);
  EXPECT_NEAR(First("gainRFPath"), 1.0 - 0.112, 1e-3);
  EXPECT_NEAR(First("gainPreamp"), 20.0, 1e-3);
  // The target comes to -30 dB. The path value of 0.888 dB does not enter it; the measured
  // preamplifier gain does.
  EXPECT_NEAR(First("targetRfGain"), -20.0 - (-10.0 + 20.0), 1e-3);
  // 5 GHz takes the low first IF: the second response.
  PlanAt(hw, 5 * kGHz, -10.0);
  // Two plans, two look-ups: one per plan, with index 0 at 1 GHz and index 1 at 5 GHz. The list is
  // checked before the module's plan below adds to it.
  EXPECT_EQ(ifResponse.asked, (std::vector<std::int32_t>{0, 1}));

  // RF path with the module: the 10 dB table at 112 MHz and cf, the module preamplifier 25 dB.
  Bench module;
  // A second bench, since the module has to be present before the model is made.
  module.rf.mfcPresent = true;
  cHWBexel& hwModule = module.Make();
  hwModule.SetCalibrationConstants(&container);
  hwModule.SetPreampEnable(true);
  StartTrace();
  PlanAt(hwModule, 2 * kGHz, -10.0);
  EXPECT_NEAR(First("referenceGain"), 0.224, 1e-3);
  EXPECT_NEAR(First("gainRFPath"), 4.0 - 0.224, 1e-3);
  // The table in the container would give 20 dB, so 25 shows that the module's preamplifier gain
  // is not looked up there.
  EXPECT_NEAR(First("gainPreamp"), 25.0, 1e-3);

  // The LF path: the LF table at 10 MHz and cf, 6 dB margin, LF headroom.
  StartTrace();
  // Back on the first model, whose preamplifier is still on: the target is -7 - 10 = -17 dBm at
  // the ADC, and -17 - 10 = -27 dB on the attenuator. A margin of 10 shows that the IF response
  // table, which would give 6.5 or 5.5, is not used on this path.
  PlanAt(hw, 20 * kMHz, -10.0);
  EXPECT_NEAR(First("ADCOverrange"), -9.0 + 2.0, 1e-3);
  EXPECT_NEAR(First("targetSignalBelowADCO"), 10.0, 1e-3);
  EXPECT_NEAR(First("referenceGain"), 1.0, 1e-3);
  EXPECT_NEAR(First("gainRFPath"), 2.0 - 1.0, 1e-3);
  EXPECT_NEAR(First("gainPreamp"), 20.0, 1e-3);
  EXPECT_NEAR(First("targetRfGain"), -17.0 - (-10.0 + 20.0), 1e-3);
}

// ------------------------------------------------------------ engineering tables and files

// The engineering folder "c:\temp\_pelterra\" of this test, made empty.
class EngineeringFiles : public ::testing::Test {
 protected:
  // The folder is emptied before each test as well as after it, so files left by a run that broke
  // off cannot act as overrides. remove_all accepts a folder that does not exist.
  void SetUp() override {
    folder = std::filesystem::path(vyx::os::engineeringRoot()) / "_pelterra";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Replaces the file as a whole. The stream is a temporary that closes at the end of the
  // statement, so the text is complete on disk before the model loads it; the binary mode keeps
  // the line ends as written.
  static void Write(const char* windowsPath, const std::string& text) {
    std::ofstream(vyx::os::engineeringFilePath(windowsPath), std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::path folder;
};

// An RF control whose module maps every high band b to module band b - 9
// with a nominal attenuation.
class ModuleBandRFControl : public JournalRFControl {
 public:
  // Left public so that a test can change the module's answer between two plans of the same model.
  std::uint8_t nominal = 3;
  // High band 9 becomes module band 0. The map holds for high bands only, and the answer is always
  // a success.
  bool GetMfcBandInfo(std::int32_t band, std::int32_t* moduleBand, std::uint8_t* attenuation) override {
    *moduleBand = band - 9;
    *attenuation = nominal;
    return true;
  }
};

using ModuleBench = VYXBexel_API::test::BasicBench<ModuleBandRFControl>;

// Picks the journal entries of scratch-pad word 30, written as "S 30 value". The blank after the
// number keeps out ids that merely begin with 30.
std::vector<std::string> ScratchWord30(JournalRFControl& rf) {
  std::vector<std::string> words;
  for (const std::string& entry : rf.Journal()) {
    if (entry.rfind("S 30 ", 0) == 0) words.push_back(entry);
  }
  return words;
}

// The steps build on each other: each one checks the word against the value last sent, so the
// order of the blocks is part of the test.
TEST_F(EngineeringFiles, ModuleBandAttenuationWithItsOverrideRowAndScratchPadWord30WrittenOnce) {
  ModuleBench bench;
  bench.rf.mfcPresent = true;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  hw.SetAutoAttenuationMode(false);
  hw.SetRFAttenuator(-20);
  FreqSettings fs{};
  ASSERT_EQ(hw.GetCenterFreqSettings(10 * kGHz, &fs), 0);
  // Without a high band there is no module attenuation to test, and the index taken from the band
  // below would mean nothing.
  ASSERT_TRUE(hw.IsHighBandIndex(fs.FilterBand));
  const int moduleBand = fs.FilterBand - 9;

  // The module's own attenuation: 3 dB off the RF gain and the mixer level.
  StartTrace();
  GainSettings g{};
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_TRUE(g.MFC10dBAttenSetting);
  EXPECT_FALSE(g.RF20dBAttenSetting);
  // The 20 dB asked for and the module's 3 dB make 23; its switched attenuator takes 10 and the
  // step attenuator the remaining 13. That is also why the mixer level is traced as -10 - 23 = -33
  // dBm.
  EXPECT_EQ(g.RF1dBAttenSetting, 13.0);
  EXPECT_TRUE(TraceHas("MFC band index: " + std::to_string(moduleBand) + ", using 3 dB atten"));
  EXPECT_TRUE(TraceHas("refAtMixer(-33) lowered by 3 dB"));
  EXPECT_EQ(ScratchWord30(bench.rf), std::vector<std::string>{"S 30 3"});
  bench.rf.ClearJournal();
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_TRUE(ScratchWord30(bench.rf).empty()) << "an unchanged attenuation is not sent again";

  // An override row out of range is passed over; the next one for the band wins.
  Write(cHWBexel::kMfcBandAttenuationFile, std::to_string(moduleBand) + ",15\n" + std::to_string(moduleBand) +
                                               ",5\n" + std::to_string(moduleBand) + ",7\n");
  // Of the three rows for this band, 15 is out of range, 5 is taken and 7 is not reached. The step
  // attenuator moves to 20 + 5 - 10 = 15.
  hw.LoadMfcBandAttenuationOverrides(cHWBexel::kMfcBandAttenuationFile);
  StartTrace();
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_EQ(g.RF1dBAttenSetting, 15.0);
  EXPECT_TRUE(TraceHas("MFC band index: " + std::to_string(moduleBand) + ", using 5 dB atten override"));
  EXPECT_EQ(ScratchWord30(bench.rf), std::vector<std::string>{"S 30 5"});

  // The query of the RF attenuation sends nothing, not even a changed attenuation.
  std::filesystem::remove(vyx::os::engineeringFilePath(cHWBexel::kMfcBandAttenuationFile));
  // Loading after the file is gone clears the overrides, so the module's own value counts again.
  hw.LoadMfcBandAttenuationOverrides(cHWBexel::kMfcBandAttenuationFile);
  bench.rf.nominal = 4;
  bench.rf.ClearJournal();
  bench.manager.referenceLevel = -10.0;
  bench.manager.centerFreq = 10 * kGHz;
  // The query plans for the manager's level and centre: 20 + 4 less the 10 dB of the module leaves
  // 14 on the step. The last word sent is still 5, so the plan after it must send the 4; had the
  // query stored the new value, that write would be lost.
  EXPECT_EQ(hw.GetRFAttenuator(), -(14.0 + 10.0));
  EXPECT_TRUE(bench.rf.Journal().empty());
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_EQ(ScratchWord30(bench.rf), std::vector<std::string>{"S 30 4"});

  // No attenuation: nothing lowered, 0 sent once.
  bench.rf.nominal = 0;
  bench.rf.ClearJournal();
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_EQ(g.RF1dBAttenSetting, 10.0);
  EXPECT_EQ(ScratchWord30(bench.rf), std::vector<std::string>{"S 30 0"});

  // A band below the module's takes no module attenuation.
  ASSERT_EQ(hw.GetCenterFreqSettings(1 * kGHz, &fs), 0);
  bench.rf.ClearJournal();
  hw.GetRefLevelSettings(-10.0, fs, &g);
  EXPECT_EQ(g.RF1dBAttenSetting, 10.0);
  EXPECT_TRUE(ScratchWord30(bench.rf).empty());
}

TEST_F(EngineeringFiles, IFGainRulesMatchTheTotalRFAttenuationAndTheLastMatchWins) {
  // The cf, rl and RF attenuation columns are pairs of lower and upper limit. Rule 4 covers the
  // same range as rule 1 and stands last, so it would win with 1 and 1 if the rules of another
  // board were not left out.
  Write(cHWBexel::kIFGainRulesFile,
        "# rule, cf MHz, rl dBm, RF attenuation dB, preamp, IF atten, IF VGA, PCB\n"
        "1, 900, 1100, -50, 0, 0, 10, 0, 12, 5, 7\n"
        "2, 999, 1000, -20, -5, 5, 10, 0, 30, 3, 7\n"
        "3, 900, 1100, -50, 0, 30, 40, 0, 8, 9, 7\n"
        "4, 900, 1100, -50, 0, 0, 10, 0, 1, 1, 8\n");
  Bench bench;
  bench.rf.pcbRevision = 7;
  bench.rf.mfcPresent = true;
  cHWBexel& hw = bench.Make();
  ASSERT_TRUE(hw.LoadIFGainRules(cHWBexel::kIFGainRulesFile, 7));
  // The reference plan comes from a bench of its own that loads no rules; its result is returned
  // by value and outlives that bench.
  const GainSettings plain = [] {
    Bench b;
    b.rf.pcbRevision = 7;
    b.rf.mfcPresent = true;
    return PlanAt(b.Make(), 1 * kGHz, -30.0);
  }();
  // The first row: -10 dBm asks for 10 dB of attenuation, within both 0 to 10 of rule 1 and 5 to
  // 10 of rule 2. In the last row the step attenuator alone holds only 5 dB, which would not match
  // rule 3; the sum of 35 dB does.
  const struct {
    const char* what;
    double rl;
    bool preamp;
    bool autoAtten;
    double user;
    double ifAtten, ifVga;
  } cases[] = {
      {"rules 1 and 2 match: the last wins", -10.0, false, true, 0.0, 30, 3},
      {"only rule 1 (rl outside rule 2)", -30.0, false, true, 0.0, 12, 5},
      {"the preamplifier state must match", -30.0, true, true, 0.0, -1, -1},
      {"the whole RF attenuation asked (35 dB, split over the switches) matches rule 3", -10.0, false, false, -35.0, 8, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hw.SetPreampEnable(c.preamp);
    hw.SetAutoAttenuationMode(c.autoAtten);
    hw.SetRFAttenuator(c.user);
    StartTrace();
    const GainSettings g = PlanAt(hw, 1 * kGHz, c.rl);
    // The value -1 marks a row where no rule may match; only the trace is checked then.
    if (c.ifAtten < 0) {
      EXPECT_FALSE(TraceHas("matched IFGain rule"));
      continue;
    }
    EXPECT_EQ(g.IFAttenSetting, c.ifAtten);
    EXPECT_EQ(g.IFVGASetting, c.ifVga);
  }
  EXPECT_NE(plain.IFAttenSetting, 12.0) << "the plan's own values differ from the rule's";
}

TEST_F(EngineeringFiles, TheIFOverrideFileReplacesTheIFSettingsWithItsOptionOnly) {
  // Each line names a lower frequency limit in MHz and one of the two IF settings, so a setting
  // without a matching line keeps the plan's value.
  Write(OverrideIFSettingsFilePath(), "> 900 atten 7.5\n> 900 VGA 4\n> 2000 atten 11\n");
  Bench bench;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  ASSERT_TRUE(hw.m_ifOverrideFile.Reload());
  const GainSettings plain = PlanAt(hw, 1 * kGHz, 0.0);
  EXPECT_EQ(plain.IFAttenSetting, 14.0) << "without the option the file is not applied";
  // Opened only after the plain plan and held to the end of the test. The three plans after it use
  // the file that is already loaded.
  OptionScope options(VYX_API::OPT_USE_IF_OVERRIDES);
  const GainSettings at1GHz = PlanAt(hw, 1 * kGHz, 0.0);
  EXPECT_EQ(at1GHz.IFAttenSetting, 7.5);
  EXPECT_EQ(at1GHz.IFVGASetting, 4.0);
  // Both attenuator lines match at 3 GHz, 900 and 2000, and the later one replaces 7.5 by 11.
  const GainSettings at3GHz = PlanAt(hw, 3 * kGHz, 0.0);
  EXPECT_EQ(at3GHz.IFAttenSetting, 11.0) << "the last matching line";
  const GainSettings at800MHz = PlanAt(hw, 800 * kMHz, 0.0);
  EXPECT_EQ(at800MHz.IFAttenSetting, plain.IFAttenSetting);
  EXPECT_EQ(at800MHz.IFVGASetting, plain.IFVGASetting);
}

// The first change runs with the entry off and must leave no file, so the file found after the
// second change comes from that one alone.
TEST_F(EngineeringFiles, TheDumpSettingsEntryWritesTheDumpAfterTheWrites) {
  Bench bench;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  FakeConfigFile file;
  hw.SetConfigFile(&file);
  const std::string dump = vyx::os::engineeringFilePath(cHWBexel::kSettingsDumpFile);
  ASSERT_EQ(hw.SetReferenceLevel(-12.0), 0);
  EXPECT_FALSE(std::filesystem::exists(dump));
  file.settings.DumpSettings = true;
  ASSERT_EQ(hw.SetReferenceLevel(-13.0), 0);
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("RefLevel:           -13\n"), std::string::npos) << text.str();
  // At -13 dBm the automatic plan would need less than 10 dB, so the 10 dB minimum is what the
  // dump shows.
  EXPECT_NE(text.str().find("RFAttenSetting:     10\n"), std::string::npos) << text.str();
}

// ------------------------------------------------------------ writes

struct WriteStep {
  // One call in a sequence on a single model. The writes are the complete journal of that call and
  // depend on the state the step before has left, so a row cannot be moved or taken out alone.
  bool preamp;
  double rl;
  std::vector<std::string> writes;
};

// The centre frequency in use is 1 MHz before the first tune; the RF path
// is forced there, so the plan runs on the RF path (pad in at 0 dBm, 10 dB
// on the step attenuator at -50 dBm, the IF stage unchanged at 27/12).
TEST(cHWBexelGainPlanWrites, ChangeOnlyWritesInOrderWithThePathWordsOfThePreampAndThePad) {
  // The path word follows from what changed, not only from the state reached: preamplifier and pad
  // both end up on in steps 4 and 6, but the pad's change writes 2 and the preamplifier's writes
  // 0. Likewise taking the pad out writes 1 without the preamplifier and no path word with it.
  const WriteStep steps[] = {
      {false, 0.0, {"SetMFC20dBThruPreampPath 2", "Set20dBAttenSelect 1", "IFAtten.SetAttenuation 27", "IFGain.SetGain 12"}},
      {false, 0.0, {}},
      {false, -50.0,
       {"SetMFC20dBThruPreampPath 1", "Set20dBAttenSelect 0", "StepAtten.SetAttenuation 10",
        "RFAtten.SetAttenuation(ch0) 10"}},
      {true, -50.0, {"SetMFC20dBThruPreampPath 0", "SetPreampEnable 1", "SetPreampSelect 1"}},
      {true, 0.0,
       {"SetMFC20dBThruPreampPath 2", "Set20dBAttenSelect 1", "StepAtten.SetAttenuation 0",
        "RFAtten.SetAttenuation(ch0) 0"}},
      {false, 0.0, {"SetPreampEnable 0", "SetPreampSelect 0"}},  // path 3: the pad stays in
      {true, 0.0, {"SetMFC20dBThruPreampPath 0", "SetPreampEnable 1", "SetPreampSelect 1"}},
      {true, -50.0, {"Set20dBAttenSelect 0", "StepAtten.SetAttenuation 10", "RFAtten.SetAttenuation(ch0) 10"}},
  };
  Bench bench;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  hw.SetSignalPathMode(2);
  int index = 0;
  for (const WriteStep& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    bench.rf.ClearJournal();
    // The request alone writes nothing; SetReferenceLevel makes the plan and writes both the
    // preamplifier and the attenuators.
    hw.SetPreampEnable(step.preamp);
    EXPECT_EQ(hw.SetReferenceLevel(step.rl), 0);
    EXPECT_EQ(bench.rf.Journal(), step.writes);
    EXPECT_EQ(hw.GetGainSettings()->RefLevel, step.rl);
  }
  // The reference level goes to scratch-pad double 8 only when it changes.
  std::vector<double> levels;
  for (const auto& w : bench.rf.scratchPadWrites) {
    if (w.isDouble && w.id == 8) levels.push_back(w.value);
  }
  // The record starts at level 0, so the two first steps at 0 dBm write no level. Only steps 2, 4
  // and 7 change it.
  EXPECT_EQ(levels, (std::vector<double>{-50.0, 0.0, -50.0}));
}

// A revision 5 board with the module: the first call after construction
// writes every setting that is not zero, a repeat nothing, the force flag
// every setting in the write order (the ME amplifier below revision 6 and
// the module's attenuator only with the module), the reference level too.
TEST(cHWBexelGainPlanWrites, FirstCallWritesTheNonZeroSettingsAndTheForceFlagWritesAllInOrder) {
  Bench bench;
  bench.rf.pcbRevision = 5;
  bench.rf.mfcPresent = true;
  cHWBexel& hw = bench.Make();
  hw.SetSignalPathMode(2);
  // Reads the list anew at each call. ClearJournal does not empty it, so the levels add up over
  // the whole test.
  const auto doubles = [&] {
    std::vector<double> levels;
    for (const auto& w : bench.rf.scratchPadWrites) {
      if (w.isDouble && w.id == 8) levels.push_back(w.value);
    }
    return levels;
  };
  bench.rf.ClearJournal();
  ASSERT_EQ(hw.SetReferenceLevel(-10.0), 0);
  // At -10 dBm the module's attenuator takes the whole 10 dB; the pad and the step attenuator stay
  // at 0, the value the record starts with, and are therefore not written.
  EXPECT_EQ(bench.rf.Journal(), (std::vector<std::string>{"SetMEAmpSelect 1", "SetMFC10dBEnable 1,0",
                                                          "IFAtten.SetAttenuation 27", "IFGain.SetGain 12"}));
  EXPECT_EQ(doubles(), std::vector<double>{-10.0});
  bench.rf.ClearJournal();
  ASSERT_EQ(hw.SetReferenceLevel(-10.0), 0);
  EXPECT_TRUE(bench.rf.Journal().empty());

  hw.SetForceSettingsUpdate(true);
  ASSERT_EQ(hw.SetReferenceLevel(-10.0), 0);
  // The path word appears twice, once ahead of the preamplifier's switches and once ahead of the
  // pad, because each of the two steps writes its own.
  EXPECT_EQ(bench.rf.Journal(),
            (std::vector<std::string>{"SetMFC20dBThruPreampPath 1", "SetPreampEnable 0", "SetPreampSelect 0",
                                      "SetMFC20dBThruPreampPath 1", "Set20dBAttenSelect 0", "StepAtten.SetAttenuation 0",
                                      "RFAtten.SetAttenuation(ch0) 0", "SetMEAmpEnable 0", "SetMEAmpSelect 1",
                                      "SetMFC10dBEnable 1,0", "IFAtten.SetAttenuation 27", "IFGain.SetGain 12"}));
  EXPECT_EQ(doubles(), (std::vector<double>{-10.0, -10.0}));
  hw.SetForceSettingsUpdate(false);
  bench.rf.ClearJournal();
  ASSERT_EQ(hw.SetReferenceLevel(-10.0), 0);
  // The forced writes leave the record equal to the plan, so with the flag off again the
  // change-only rule finds nothing to do.
  EXPECT_TRUE(bench.rf.Journal().empty());
}

// The comparison is traced for equal values too, as the two lines with 0 and 0 show. Every
// previous value is 0 because this is the first call on a new model.
TEST(cHWBexelGainPlanWrites, ComparisonsAreTracedBeforeEachSetting) {
  Bench bench;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  hw.SetSignalPathMode(2);
  StartTrace();
  hw.SetReferenceLevel(-50.0);
  EXPECT_TRUE(TraceHas("Current PreampEnable = 0, Prev PreampEnable = 0"));
  EXPECT_TRUE(TraceHas("Current RF20dBAttenSetting = 0, Prev RF20dBAttenSetting = 0"));
  EXPECT_TRUE(TraceHas("Current RF1dBAttenSetting = 10, Prev RF1dBAttenSetting = 0"));
  EXPECT_TRUE(TraceHas("Current IFAttenSetting = 27, Prev IFAttenSetting = 0"));
  EXPECT_TRUE(TraceHas("Current IFVGASetting = 12, Prev IFVGASetting = 0"));
  EXPECT_TRUE(TraceHas("Current RefLevel = -50, Prev RefLevel = 0"));
  EXPECT_FALSE(TraceHas("MEAmpEnable =")) << "revision 7 has no ME amplifier";
  EXPECT_FALSE(TraceHas("MFC10dBAttenSetting =")) << "no module";
}

TEST(cHWBexelGainPlanWrites, ThePlanUsesTheTunedCentreFrequencyInWholeMegahertz) {
  // The centre is rounded to the nearest megahertz, with the half going up: 1000.4 gives 1000 and
  // 1000.5 gives 1001. It does not fall below 1 MHz, so 0.4 MHz is planned as 1 and not as 0.
  const struct {
    double cfHz;
    const char* traced;
  } cases[] = {
      {1000.4 * kMHz, "cf:1000.000000 MHz"},
      {1000.5 * kMHz, "cf:1001.000000 MHz"},
      {5 * kGHz, "cf:5000.000000 MHz"},
      {0.4 * kMHz, "cf:1.000000 MHz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traced);
    Bench bench;
    bench.rf.pcbRevision = 7;
    cHWBexel& hw = bench.Make();
    ASSERT_EQ(hw.SetCenterFreq(c.cfHz, false, -1.0), 0);
    // Started after the tune, so that only the plan of the level change is searched.
    StartTrace();
    ASSERT_EQ(hw.SetReferenceLevel(-10.0), 0);
    EXPECT_TRUE(TraceHas(std::string("GetRefLevelSettings - rl:-10 dBm, ") + c.traced));
  }
}

// ------------------------------------------------------------ the configuration file

TEST(cHWBexelGainPlanConfigFile, EveryReferenceLevelChangeReloadsTheFileAndItsOverridesReplaceThePlan) {
  Bench bench;
  bench.rf.pcbRevision = 7;
  cHWBexel& hw = bench.Make();
  hw.SetSignalPathMode(2);
  FakeConfigFile file;
  hw.SetConfigFile(&file);
  ASSERT_EQ(hw.SetReferenceLevel(0.0), 0);
  EXPECT_EQ(file.reloads, 1);
  // A copy, because GetGainSettings points to the live record and the next call changes it. The
  // reference g below is meant to follow that record.
  const GainSettings plan = *hw.GetGainSettings();
  EXPECT_TRUE(plan.RF20dBAttenSetting);

  // Each entry is a pair: the Set flag says that it is present, the other member holds the value.
  // As o refers to the fake's own settings, later changes to it reach the model at once.
  VYX_API::HwConfigSettings& o = file.settings;
  o.TwentyDbAttenSet = true, o.TwentyDbAtten = false;
  o.PreampSelectSet = true, o.PreampSelect = true;
  o.MEAmpSelectSet = true, o.MEAmpSelect = true;
  o.RFAttenSet = true, o.RFAtten = 7.0;
  o.MFC10dBAttenSet = true, o.MFC10dBAtten = true;
  o.IFVGASet = true, o.IFVGA = 9.0;
  // The record holds only a switch for this entry: 0.5 turns it on, and -1 further down turns it
  // off.
  o.LFVGASet = true, o.LFVGA = 0.5;
  ASSERT_EQ(hw.SetReferenceLevel(0.0), 0);
  EXPECT_EQ(file.reloads, 2) << "the file is asked to re-read itself at every change";
  const GainSettings& g = *hw.GetGainSettings();
  EXPECT_FALSE(g.RF20dBAttenSetting);
  EXPECT_TRUE(g.PreampEnable);
  EXPECT_TRUE(g.MEAmpEnable);
  EXPECT_FALSE(g.MEAmpSelect) << "MEAMP sets the enable only";
  EXPECT_EQ(g.RF1dBAttenSetting, 7.0);
  EXPECT_TRUE(g.MFC10dBAttenSetting);
  EXPECT_EQ(g.IFVGASetting, 9.0);
  EXPECT_TRUE(g.LFVGASetting);
  EXPECT_EQ(g.IFAttenSetting, plan.IFAttenSetting) << "no override of the IF attenuation";
  EXPECT_FALSE(hw.GetPreampEnable()) << "the request itself is untouched";

  // The query of the RF attenuation takes the overrides too, without a reload.
  bench.manager.referenceLevel = 0.0;
  bench.manager.centerFreq = 1 * kMHz;
  // The overrides put 7 dB on the step, take the pad out and set the module's 10 dB, which counts
  // although this bench has no module: -17 dB in all.
  EXPECT_EQ(hw.GetRFAttenuator(), -(7.0 + 10.0));
  EXPECT_EQ(file.reloads, 2);

  o.LFVGA = -1.0;
  o.RFAttenSet = false;
  ASSERT_EQ(hw.SetReferenceLevel(0.0), 0);
  EXPECT_FALSE(hw.GetGainSettings()->LFVGASetting);
  EXPECT_EQ(hw.GetGainSettings()->RF1dBAttenSetting, plan.RF1dBAttenSetting) << "an entry without its flag is absent";
}

// ------------------------------------------------------------ the query

TEST(cHWBexelGainPlanQuery, GetRFAttenuatorLeavesTheHardwareAndTheLiveRecordUntouched) {
  // The last row shows the largest attenuation without the module: 20 dB on the pad and 31 on the
  // step make 51. With the module, 35 dB are split into 10, 20 and 5.
  const struct {
    const char* what;
    bool mfc;
    bool autoAtten;
    double user;
    double rl;
    double expected;
  } cases[] = {
      {"auto, 0 dBm: the pad", false, true, 0.0, 0.0, -20.0},
      {"auto, -50 dBm: 10 dB on the step", false, true, 0.0, -50.0, -10.0},
      {"user -35 dB with the module", true, false, -35.0, -10.0, -35.0},
      {"user -51 dB without the module: the step stops at 31", false, false, -51.0, -10.0, -51.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench;
    bench.rf.mfcPresent = c.mfc;
    cHWBexel& hw = bench.Make();
    hw.SetAutoAttenuationMode(c.autoAtten);
    hw.SetRFAttenuator(c.user);
    // Brings the live record to a level that none of the queries uses, so a query that stored its
    // own plan would show in the comparison below.
    ASSERT_EQ(hw.SetReferenceLevel(-20.0), 0);
    const GainSettings live = *hw.GetGainSettings();
    bench.rf.ClearJournal();
    const std::size_t scratch = bench.rf.scratchPadWrites.size();
    // The query takes its level and centre from the manager, not from the live record.
    bench.manager.referenceLevel = c.rl;
    bench.manager.centerFreq = 1 * kGHz;
    EXPECT_EQ(hw.GetRFAttenuator(), c.expected);
    EXPECT_TRUE(bench.rf.Journal().empty());
    EXPECT_EQ(bench.rf.scratchPadWrites.size(), scratch);
    EXPECT_EQ(0, std::memcmp(&live, hw.GetGainSettings(), sizeof live));
  }
}

TEST(cHWBexelGainPlanQuery, AFrequencyOutsideTheBandTableIsClampedToItAndLogged) {
  Bench bench;
  cHWBexel& hw = bench.Make();  // the 21-row table up to 31.8 GHz
  bench.manager.referenceLevel = 0.0;
  bench.manager.centerFreq = 40 * kGHz;
  StartTrace();
  const double outside = hw.GetRFAttenuator();
  EXPECT_TRUE(TraceHas("40000.000000 MHz is outside the band table, using 31800.000000 MHz"));
  bench.manager.centerFreq = 31.8 * kGHz;
  // The same attenuation as at the table's upper end itself, so the clamped centre really was used
  // for the plan and not only for the log text.
  EXPECT_EQ(outside, hw.GetRFAttenuator());
}

// ------------------------------------------------------------ the band settings of the plan

VYX_API::BandRecord BandRow(double startHz, double stopHz, bool lf, std::int32_t band, std::int32_t rfPath) {
  // The fields not named below stay zero.
  VYX_API::BandRecord row{};
  row.StartFreq = startHz, row.StopFreq = stopHz, row.LFPath = lf, row.FilterBand = band, row.RFPathSelected = rfPath;
  return row;
}

// The lines traced since StartTrace, without the log's own line of the reset.
std::vector<std::string> TracedSinceStart() {
  // The reset's own line would stand in front of every trace; it is removed only if it is there,
  // so an empty trace stays empty.
  std::vector<std::string> lines = TraceLines();
  if (!lines.empty() && lines.front() == "Logger reset") lines.erase(lines.begin());
  return lines;
}

// The centres around every edge of the table (one below, on it, one above),
// between the edges and outside the table, and NaN.
std::vector<double> CentresAround(const VYX_API::BandRecord* table, std::int32_t count) {
  // Needs a table with at least one row. For a table that starts at 9 kHz the first centre is
  // negative, which must be clamped like any other. A table of four rows gives 3 + 4 * 7 = 31
  // centres.
  std::vector<double> centres = {table[0].StartFreq - 1 * kMHz, table[count - 1].StopFreq + 1 * kGHz, std::nan("")};
  for (std::int32_t i = 0; i < count; ++i) {
    for (const double edge : {table[i].StartFreq, table[i].StopFreq}) {
      for (const double hz : {edge - 1.0, edge, edge + 1.0}) centres.push_back(hz);
    }
    centres.push_back((table[i].StartFreq + table[i].StopFreq) / 2);
  }
  return centres;
}

// The plan reads the band settings of its centre from the band table itself
// (GetCenterFreqSettings fills a whole record and reads the configuration
// file once more): the same plan, traced line for line, as the plan on the
// record GetCenterFreqSettings gives, for centres around the rows' edges
// and outside the table, in every signal-path mode, with and without the
// file's FILTERBAND entry, on the built-in table and on one with a gap and
// an overlap.  Revision 5 with the module: the ME amplifier follows band 0,
// the module attenuation the high bands, the IF margin the first-IF path.
TEST(cHWBexelGainPlanBand, ThePlanHasTheBandSettingsOfGetCenterFreqSettings) {
  const std::vector<VYX_API::BandRecord> ragged = {
      BandRow(9e3, 22 * kMHz, true, 0, 0),
      BandRow(22 * kMHz, 2 * kGHz, false, 1, 1),
      BandRow(2.5 * kGHz, 6 * kGHz, false, 2, 0),  // a gap below
      BandRow(5 * kGHz, 9 * kGHz, false, 12, 0),   // overlapping the row below
  };
  const struct {
    // The pair of false and 0 against true and 0 shows that the flag decides, not the value. Band
    // 13 is a high band and brings the module attenuation in.
    bool set;
    std::int32_t band;
  } entries[] = {{false, 0}, {true, 0}, {true, 3}, {true, 13}};
  for (const bool builtIn : {true, false}) {
    for (const std::int32_t mode : {0, 1, 2, 3}) {
      for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(builtIn ? "built-in table" : "ragged table") + ", path mode " + std::to_string(mode) +
                     (entry.set ? ", FILTERBAND " + std::to_string(entry.band) : ""));
        ModuleBench bench;
        bench.rf.mfcPresent = true;
        bench.rf.pcbRevision = 5;
        cHWBexel& hw = bench.Make();
        FixedIFResponse ifResponse;
        PlanContainer container(bench.manager);
        container.ifResponse = &ifResponse;
        hw.SetCalibrationConstants(&container);
        hw.SetSignalPathMode(mode);
        FakeConfigFile file;
        file.settings.FilterBandSet = entry.set, file.settings.FilterBand = entry.band;
        hw.SetConfigFile(&file);
        if (!builtIn) hw.SetBandTable(ragged.data(), static_cast<std::int32_t>(ragged.size()));
        std::int32_t count = 0;
        VYX_API::BandRecord* table = nullptr;
        // Reads back the table in use, so the centres fit whichever of the two tables is active.
        hw.GetBandTable(&count, &table);
        ASSERT_GT(count, 0);
        bench.manager.referenceLevel = -30.0;
        for (const double hz : CentresAround(table, count)) {
          SCOPED_TRACE(hz);
          bench.manager.centerFreq = hz;
          StartTrace();
          const double attenuation = hw.GetRFAttenuator();
          // Taken before the next StartTrace, which empties the log that both plans share.
          std::vector<std::string> plan = TracedSinceStart();

          // Both comparisons are false for NaN, so it does not count as outside: no clamp line is
          // expected, and both ways plan with the NaN itself.
          const bool outside = hz < table[0].StartFreq || hz > table[count - 1].StopFreq;
          const double at = outside ? (hz < table[0].StartFreq ? table[0].StartFreq : table[count - 1].StopFreq) : hz;
          ASSERT_FALSE(plan.empty());
          EXPECT_EQ(plan.front().find("is outside the band table") != std::string::npos, outside) << plan.front();
          // Only the query clamps and logs that. The second plan is asked at the clamped frequency
          // directly, so its trace has no such line.
          if (outside) plan.erase(plan.begin());
          StartTrace();
          FreqSettings fs{};
          ASSERT_EQ(hw.GetCenterFreqSettings(at, &fs), 0);
          GainSettings g{};
          // The last argument false keeps the plan from sending the module attenuation, as in the
          // query; the journal checked after the loop must stay empty.
          hw.GetRefLevelSettings(-30.0, fs, &g, false);
          EXPECT_EQ(plan, TracedSinceStart());
          // The query answers the sum of the three switches as a negative number; the two bool
          // settings count as 0 or 1.
          EXPECT_EQ(attenuation, -(g.RF1dBAttenSetting + 20.0 * g.RF20dBAttenSetting + 10.0 * g.MFC10dBAttenSetting));

          // Tracing is off for this one call; StartTrace sets the mask again for the next centre.
          VYX_API::GLOGGER().setCurrentLogMask(0);
          EXPECT_EQ(hw.GetRFAttenuator(), attenuation) << "untraced";
        }
        EXPECT_TRUE(bench.rf.Journal().empty());
      }
    }
  }
}

// Without a band table the plan is made on the RF path at the centre asked for.
TEST(cHWBexelGainPlanBand, WithoutABandTableThePlanIsMadeOnTheRFPathAndLogged) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  hw.SetSignalPathMode(1);  // forcing the LF path is a rule of the band look-up: no look-up, no LF path
  hw.SetBandTable(nullptr, 0);
  bench.manager.referenceLevel = -30.0;
  bench.manager.centerFreq = 12 * kMHz;
  StartTrace();
  const double attenuation = hw.GetRFAttenuator();
  std::vector<std::string> plan = TracedSinceStart();
  ASSERT_FALSE(plan.empty());
  EXPECT_NE(plan.front().find("no band settings for 12.000000 MHz, using the RF path"), std::string::npos);
  plan.erase(plan.begin());
  StartTrace();
  FreqSettings fs{};
  // Everything but the centre stays zero, which means the RF path and band 0: the record the plan
  // has to fall back to.
  fs.CenterFreq = 12 * kMHz;
  GainSettings g{};
  hw.GetRefLevelSettings(-30.0, fs, &g, false);
  EXPECT_EQ(plan, TracedSinceStart());
  EXPECT_EQ(attenuation, -(g.RF1dBAttenSetting + 20.0 * g.RF20dBAttenSetting + 10.0 * g.MFC10dBAttenSetting));
}

// ------------------------------------------------------------ small slots

TEST(cHWBexelGainSlots, DefaultsAndTheUserRFAttenuationClamp) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  EXPECT_FALSE(hw.GetPreampEnable());
  EXPECT_FALSE(hw.GetNarrowFilterSelect());
  EXPECT_EQ(hw.GetRFAttenuatorSetting(), 0.0);
  EXPECT_TRUE(hw.GetAutoAttenuationMode());
  EXPECT_EQ(hw.GetSignalPathOptimizationMode(), 0);
  EXPECT_EQ(hw.GetLoRfOutput(), 0);
  // Requests are rounded to whole dB, with halves away from zero, and held between -51 and 0:
  // -10.5 is stored as -11, -60.4 as -51, and a positive request as 0.
  const std::pair<double, double> clamps[] = {{-60.4, -51}, {2, 0}, {-10.5, -11}, {-3.4, -3}, {-51, -51}, {-0.4, 0}};
  for (const auto& [asked, stored] : clamps) {
    hw.SetRFAttenuator(asked);
    EXPECT_EQ(hw.GetRFAttenuatorSetting(), stored) << asked;
  }
  hw.SetPreampEnable(true);
  hw.SetAutoAttenuationMode(false);
  hw.SetSignalPathOptimizationMode(1);
  EXPECT_TRUE(hw.GetPreampEnable());
  EXPECT_FALSE(hw.GetAutoAttenuationMode());
  EXPECT_EQ(hw.GetSignalPathOptimizationMode(), 1);
  EXPECT_TRUE(bench.rf.Journal().empty()) << "the requests are only stored";
  VYX_API::LevelConstants constants{};
  hw.GetLevelConstants(&constants);
  const double expected[] = {-5.3, -15.0, 9.7, -14.6, 12.4, 14.6, -10.0, 5.3, -10.7, 100000000.0};
  // Compared exactly and by position. The loop runs to kLevelConstantCount, so the list above must
  // have as many entries.
  for (int i = 0; i < VYX_API::kLevelConstantCount; ++i) EXPECT_EQ(constants.Values[i], expected[i]) << i;
}

TEST(cHWBexelGainSlots, NarrowFilterSelectWritesTheSwitchesOnlyOnAChange) {
  Bench bench;
  cHWBexel& hw = bench.Make();
  // A new model already holds false, so this request is no change.
  hw.SetNarrowFilterSelect(false);
  EXPECT_TRUE(bench.rf.Journal().empty()) << "the stored value writes nothing";
  hw.SetNarrowFilterSelect(true);
  EXPECT_EQ(bench.rf.Journal(),
            (std::vector<std::string>{"SetNarrowIFFilterInputSelectNarrow 1", "SetNarrowIFFilterOutputSelectWide 0"}));
  EXPECT_TRUE(hw.GetNarrowFilterSelect());
  bench.rf.ClearJournal();
  hw.SetNarrowFilterSelect(true);
  EXPECT_TRUE(bench.rf.Journal().empty());
  // Also sets up the LF part below: the request there must be a change again, or nothing would be
  // written.
  hw.SetNarrowFilterSelect(false);
  EXPECT_EQ(bench.rf.Journal(),
            (std::vector<std::string>{"SetNarrowIFFilterInputSelectNarrow 0", "SetNarrowIFFilterOutputSelectWide 1"}));
  // On the LF path both switches stay at 0.
  ASSERT_EQ(hw.SetCenterFreq(10 * kMHz, false, -1.0), 0);
  ASSERT_TRUE(hw.GetLFPathSelected());
  bench.rf.ClearJournal();
  hw.SetNarrowFilterSelect(true);
  // The request is on, yet both words are 0: the path overrules the filter choice, and the change
  // is still written.
  EXPECT_EQ(bench.rf.Journal(),
            (std::vector<std::string>{"SetNarrowIFFilterInputSelectNarrow 0", "SetNarrowIFFilterOutputSelectWide 0"}));
}

TEST(cHWBexelGainSlots, TheVnaModeIsStoredAndHandedToTheLO1Synthesizers) {
  Bench bench;
  bench.rf.loArchitecture = 1;
  VYXBexel_API::test::TestLO pll{0, 0.0};
  // The second synthesizer is handed to the RF control before the model is made. The mode must
  // then reach both it and the bench's own one.
  bench.rf.lo1Pll = &pll;
  cHWBexel& hw = bench.Make();
  hw.SetLoRfOutput(1);
  EXPECT_EQ(hw.GetLoRfOutput(), 1);
  EXPECT_EQ(hw.VnaModeFlag(), 1);
  EXPECT_EQ(bench.lo1.GetLoRfOutput(), VYX_API::LoRfOutput_1);
  EXPECT_EQ(pll.GetLoRfOutput(), VYX_API::LoRfOutput_1);
  hw.SetLoRfOutput(0);
  EXPECT_EQ(hw.GetLoRfOutput(), 0);
  EXPECT_EQ(bench.lo1.GetLoRfOutput(), VYX_API::LoRfOutput_0);
}

}  // namespace
