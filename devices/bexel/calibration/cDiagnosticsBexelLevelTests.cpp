// The power-level and high-band module self tests, identifiers 11 to 27: the
// levels of the internal 10 MHz and 112 MHz calibration sources, the gain step
// of each switchable front-end element measured with the 112 MHz source, and
// the sensors of the high-band module.  Every test brings the signal path back
// to what it was before (SetupCWTestPath and RestoreTestPath always pair).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iADC.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cDiagnosticsBexel.h"
#include "devices/common/CalibrationBase.h"

namespace VYXBexel_API {

namespace {

// Measures signal levels and sensor readings of the analogue path and judges them against the
// limit table. The level tests describe their settings as small functions and hand them to
// MeasureCWSource (one level against limits) or MeasureGainStep (the difference of two levels).
// Both call SetupCWTestPath, measure with EST_readADCPower and finish with RestoreTestPath.
// EST_MFC uses the same pair around a sensor reading. The saved path lives in one process-wide
// object, so a setup must be followed by its restore before the next setup.
constexpr int kLvlLFCWTestId = 11;
constexpr int kLvlRFCWTestId = 12;
constexpr int kLvlPreampTestId = 14;
constexpr int kLvlRFAttenTestId = 15;
constexpr int kLvl20dBTestId = 16;
constexpr int kLvlIFAttenTestId = 18;
constexpr int kLvlIFVGATestId = 19;
constexpr int kLvlMFCTempTestId = 21;
constexpr int kLvlMFCPreampCurrentTestId = 22;
constexpr int kLvlMFCMidAmpTestId = 23;
constexpr int kLvlMFCIFAmpTestId = 24;
constexpr int kLvlMFCLODetectTestId = 25;
constexpr int kLvlMFCPlusSupplyTestId = 26;
constexpr int kLvlMFCMinusSupplyTestId = 27;

// 32 frames of 8,178 samples.
constexpr int kLvlSamples = 32 * cDiagnosticsBexel::kFrameSamples;

constexpr double kLvl10MHz = 10e6;
// Both source frequencies lie below kLvlSourcePathLimitHz, so SetupCWTestPath routes a source for
// them. The module test frequency of 10 GHz lies above it and gets none.
constexpr double kLvl112MHz = 112e6;
constexpr double kLvlModuleTestHz = 10e9;
// Below this the internal sources can reach the input.
constexpr double kLvlSourcePathLimitHz = 113e6;
constexpr std::int32_t kLvlSourcePathInput = 0;
constexpr std::int32_t kLvlSourcePath10MHz = 1;
constexpr std::int32_t kLvlSourcePath112MHz = 2;
constexpr double kLvlModule10dBAttenuation = -10.0;
constexpr unsigned kLvlModuleSettleMs = 250;

constexpr double kLvlRFAttenHigh = 31.75;
constexpr double kLvlIFAttenHigh = 31.75;
constexpr double kLvlIFGainLow = -11.5;
constexpr double kLvlIFGainHigh = 20.0;

// The preamplifier's gain differs on the early boards: below revision 6 it may
// be as low as 18 dB, on revision 6 as high as 31 dB.
constexpr std::uint8_t kLvlPreampRevision = 6;
constexpr double kLvlPreampEarlyLower = 18.0;
constexpr double kLvlPreampRevision6Upper = 31.0;

constexpr const char* kLvlOverrangeText = "ADC Overrange during test.";

// The signal path as a test found it.  One set per process: the tests of two
// diagnostics objects must not run at the same time.
struct LvlSavedPath {
  // The path is kept twice: the front-end elements as the hardware reports them, and below them
  // the manager's own view of preamplifier, attenuation and tuning. Both are needed because the
  // tests set elements directly, past the manager.
  bool preampEnable = false;
  bool preampSelect = false;
  bool atten20dBSelect = false;
  double ifAttenuation = 0.0;
  double rfAttenuation = 0.0;
  double ifGain = 0.0;
  double centerFreq = 0.0;
  double referenceLevel = 0.0;
  bool managerPreamp = false;
  bool autoAttenuation = false;
  double managerRFAttenuation = 0.0;
};

// SetupCWTestPath overwrites this without a check. A second setup before the restore would save
// the test's settings as if they were the client's, and the real ones would be lost.
LvlSavedPath g_lvlSavedPath;

// One module sensor test: which converter (3 to 5) and channel, and its lines.
struct LvlModuleSensor {
  // The lookup key in EST_MFC; each identifier has one row.
  int testId;
  int converter;
  int channel;
  const char* tooLow;   // the reading and the lower limit
  const char* tooHigh;  // the reading and the upper limit
  const char* result;
};

// The temperature test, 21, has no row because it reads a temperature sensor and not a converter.
// The limit strings each take two doubles and the result string one, so a new row must keep to
// these forms: the strings go straight to the printf-style report calls.
const LvlModuleSensor kLvlModuleSensors[] = {
    {kLvlMFCPreampCurrentTestId, 3, 1, "MFC Preamp current (%1.2f mA) too low, limit is %1.2f mA",
     "MFC Preamp current (%1.2f mA) too high, limit is %1.2f mA", "MFC Preamp Current = %1.2f mA."},
    {kLvlMFCMidAmpTestId, 3, 2, "MFC mid engine amp current (%1.2f mA) too low, limit is %1.2f mA",
     "MFC mid engine amp current (%1.2f mA) too high, limit is %1.2f mA", "MFC Mid Engine Amp Current = %1.2f mA."},
    {kLvlMFCIFAmpTestId, 3, 4, "MFC IF amp current (%1.2f mA) too low, limit is %1.2f mA",
     "MFC IF amp current (%1.2f mA) too high, limit is %1.2f mA", "MFC IF Amp Current = %1.2f mA."},
    {kLvlMFCLODetectTestId, 4, 2, "MFC LO output power detector (%1.3f V) too low, limit is %1.3f V",
     "MFC LO output power detector (%1.3f V) too high, limit is %1.3f V", "MFC LO Level Detect = %1.3f V."},
    {kLvlMFCPlusSupplyTestId, 5, 1, "MFC +3.3V supply current (%1.2f mA) too low, limit is %1.2f mA",
     "MFC +3.3V supply current (%1.2f mA) too high, limit is %1.2f mA", "MFC +3.3V Supply Current = %1.2f mA."},
    {kLvlMFCMinusSupplyTestId, 5, 3, "MFC -3.3V supply current (%1.2f mA) too low, limit is %1.2f mA",
     "MFC -3.3V supply current (%1.2f mA) too high, limit is %1.2f mA", "MFC -3.3V Supply Current = %1.2f mA."},
};

}  // namespace

// ------------------------------------------------------------ the test path

void cDiagnosticsBexel::SetupCWTestPath(double frequencyHz, bool lowSource) {
  // Everything is read and saved before the first setting is changed. A new setting touched by a
  // test needs a field in LvlSavedPath, a read here and a write in RestoreTestPath.
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::DataManagerBase& manager = *m_manager;
  LvlSavedPath& saved = g_lvlSavedPath;
  saved.preampEnable = rf.GetPreampEnable();
  saved.preampSelect = rf.GetPreampSelect();
  saved.atten20dBSelect = rf.Get20dBAttenSelect();
  VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator();
  VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator();
  VYX_API::iGain* ifGain = rf.GetIFGain();
  // An element that is absent is saved as 0.0, and RestoreTestPath skips it by the same null
  // check.
  saved.ifAttenuation = ifAtten != nullptr ? ifAtten->GetAttenuation() : 0.0;
  saved.rfAttenuation = rfAtten != nullptr ? rfAtten->GetAttenuation() : 0.0;
  saved.ifGain = ifGain != nullptr ? ifGain->GetGain() : 0.0;
  manager.GetCenterFreq(&saved.centerFreq);
  manager.GetReferenceLevel(&saved.referenceLevel);
  manager.GetPreampEnable(&saved.managerPreamp);
  manager.GetAutoAttenuationMode(&saved.autoAttenuation);
  manager.GetRFAttenuator(&saved.managerRFAttenuation);

  manager.SetPreampEnable(false);
  // Automatic attenuation goes off before the attenuator is set, so that the manager does not
  // choose a value of its own during the measurement.
  manager.SetAutoAttenuationMode(false);
  // The module's own 10 dB attenuator counts as RF attenuation already.
  manager.SetRFAttenuator(rf.IsMFCPresent() && rf.GetMFC10dBEnable() ? kLvlModule10dBAttenuation : 0.0);
  manager.ResetCachedValues(frequencyHz, 0.0);
  // At 10 or 112 MHz the chosen internal source is routed to the input; lowSource picks the 10 MHz
  // one. For 10 GHz the flag has no effect and the source path is left alone.
  if (frequencyHz < kLvlSourcePathLimitHz) {
    if (VYX_API::CalibrationBase* calibration = manager.GetCalibration()) {
      calibration->SetCalibrationSourcePath(lowSource ? kLvlSourcePath10MHz : kLvlSourcePath112MHz);
    }
  }
}

void cDiagnosticsBexel::RestoreTestPath() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::DataManagerBase& manager = *m_manager;
  const LvlSavedPath& saved = g_lvlSavedPath;
  // The manager's settings go back first and the single elements after them, so the values read
  // from the hardware have the last word over anything the manager calls may have set.
  manager.SetCenterFreq(saved.centerFreq);
  manager.SetReferenceLevel(saved.referenceLevel);
  manager.SetPreampEnable(saved.managerPreamp);
  manager.SetAutoAttenuationMode(saved.autoAttenuation);
  manager.SetRFAttenuator(saved.managerRFAttenuation);

  rf.SetPreampEnable(saved.preampEnable);
  rf.SetPreampSelect(saved.preampSelect);
  if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(saved.ifAttenuation);
  if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(saved.rfAttenuation, 0);
  if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(saved.ifGain);
  rf.Set20dBAttenSelect(saved.atten20dBSelect);

  // Source path and calibration mode are not among the saved values: they always end at the
  // external input and off.
  if (VYX_API::CalibrationBase* calibration = manager.GetCalibration()) {
    calibration->SetCalibrationSourcePath(kLvlSourcePathInput);
  }
  manager.SetCalibrationMode(false);
}

// Written as a negated comparison so that a NaN level counts as too low, as does a level exactly
// at the minimum.
bool cDiagnosticsBexel::SignalTooLow(double levelDb) const { return !(levelDb > m_minimumTestSignalDb); }

// ------------------------------------------------------------ tests 11 and 12: the CW sources

std::int32_t cDiagnosticsBexel::MeasureCWSource(int testId, const char* testName, double frequencyHz, bool lowSource,
                                                const std::function<void()>& settings, const char* heading,
                                                const char* resultForm) {
  // The settings function must not be empty, as it is called unchecked, and resultForm must take
  // exactly one double.
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader(testName);
  SetupCWTestPath(frequencyHz, lowSource);
  // The transaction covers calibration mode and element settings together and closes before the
  // measurement, because EST_readADCPower opens one of its own. The test's settings come after the
  // calibration mode is switched on, so they are the last ones written.
  rf.openTransaction();
  m_manager->SetCalibrationMode(true);
  rf.Set20dBAttenSelect(false);
  settings();
  rf.closeTransaction();

  bool overrange = false;
  const double level = EST_readADCPower(kLvlSamples, &overrange);
  // The path is back before the level is judged, so both returns below leave the receiver as the
  // client had it.
  RestoreTestPath();

  const TestLimits& limits = Limits(testId);
  const double lower = limits[0];
  const double upper = limits[1];
  ReportLine("%s", heading);
  ReportLine("Limits = %f, %f", upper, lower);
  ReportLine("CW Power = %f", level);
  const std::int32_t status = OutsideLimits(level, upper, lower) ? kTestFail : kTestPass;
  // An overrange replaces the verdict, even when the level lies within the limits: a clipped
  // signal gives no usable level.
  if (overrange) {
    RecordResult(testId, kTestFail, "%s", kLvlOverrangeText);
    return kTestFail;
  }
  RecordResult(testId, status, resultForm, level);
  return status;
}

// Only the RF attenuator is set for the 10 MHz source, to 20 dB; the IF elements stay as the setup
// left them.
std::int32_t cDiagnosticsBexel::EST_LF_CW() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  return MeasureCWSource(
      kLvlLFCWTestId, "VYXBexel_API::cDiagnosticsBexel::EST_LF_CW", kLvl10MHz, true,
      [&rf] {
        if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(20.0);
      },
      "Testing power level of 10MHz CW source", "10MHz CW Power: %1.3f dB.");
}

// The 112 MHz source is measured with all three elements fixed, 20 dB RF and 17 dB IF attenuation
// and 12 dB IF gain, so the level does not depend on the client's settings.
std::int32_t cDiagnosticsBexel::EST_RF_CW() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  return MeasureCWSource(
      kLvlRFCWTestId, "VYXBexel_API::cDiagnosticsBexel::EST_RF_CW", kLvl112MHz, false,
      [&rf] {
        if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(20.0);
        if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(17.0);
        if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(12.0);
      },
      "Testing power level of 112MHz CW source", "112MHz CW Power: %1.3f dB.");
}

// ------------------------------------------------------------ tests 14 to 19: the gain steps

std::int32_t cDiagnosticsBexel::MeasureGainStep(const GainStep& step) {
  // The optional beforeCalibrationMode hook is the only one tested for presence; fixed, first and
  // second must be filled in by the caller. The elements in fixed stay the same for both readings,
  // so the difference shows only the element that first and second switch.
  WriteTestHeader(step.testName);
  SetupCWTestPath(kLvl112MHz, false);
  if (step.beforeCalibrationMode) step.beforeCalibrationMode();
  m_manager->SetCalibrationMode(true);
  step.fixed();

  bool overrange = false;
  step.first();
  // Both readings share one flag, which EST_readADCPower never clears, so an overrange in either
  // of them fails the test.
  const double first = EST_readADCPower(kLvlSamples, &overrange);
  step.second();
  const double second = EST_readADCPower(kLvlSamples, &overrange);
  // The result is a - b whatever the order of measuring. With aIsFirst false, a first reading of
  // -20 dB and a second of -51.75 dB give a = -51.75, b = -20 and a difference of -31.75 dB, so an
  // attenuator's limits are negative.
  const double a = step.aIsFirst ? first : second;
  const double b = step.aIsFirst ? second : first;

  const TestLimits& limits = Limits(step.testId);
  double lower = limits[0];
  double upper = limits[1];
  if (step.testId == kLvlPreampTestId) {
    const std::uint8_t revision = m_rfControl->GetPCBRevision();
    // Revision 5 gets a lower limit of 18 dB and keeps the table's upper one; revision 6 keeps the
    // table's lower limit and gets 31 dB as the upper one; from revision 7 on the table holds for
    // both.
    if (revision < kLvlPreampRevision) lower = kLvlPreampEarlyLower;
    if (revision == kLvlPreampRevision) upper = kLvlPreampRevision6Upper;
  }
  ReportLine("%s", step.heading.c_str());
  ReportLine("Lower Limit = %f", lower);
  ReportLine("Upper Limit = %f", upper);
  ReportLine("Power On = %f", a);
  ReportLine("Power Off = %f", b);
  ReportLine("Difference = %f", a - b);

  // The check is meant for the reading that should be the stronger of the two, since the other may
  // be weak by design. Each test chooses it through tooLowOnA.
  const double checked = step.tooLowOnA ? a : b;
  std::int32_t status = kTestFail;
  // A weak signal is reported ahead of an overrange, and in both cases the difference is not
  // judged: status keeps its initial fail.
  if (SignalTooLow(checked)) {
    RecordResult(step.testId, kTestFail,
                 "Test signal level too low (%1.3f dB). Verify test signal is working properly. ", checked);
  } else if (overrange) {
    RecordResult(step.testId, kTestFail, "%s", kLvlOverrangeText);
  } else {
    status = OutsideLimits(a - b, upper, lower) ? kTestFail : kTestPass;
    RecordResult(step.testId, status, "Gain: %1.3f dB.", a - b);
  }
  RestoreTestPath();
  return status;
}

namespace {

// The format may hold one or two floating conversions; with one, y is passed but ignored by
// snprintf. Longer text is cut at kLineLength and still ends in a zero.
std::string LvlFormat(const char* format, double x, double y = 0.0) {
  char text[cDiagnosticsBexel::kLineLength + 1] = {};
  std::snprintf(text, sizeof text, format, x, y);
  return text;
}

}  // namespace

// Enable and select are switched together, so a is the level with both on and b with both off. The
// difference is the gain, and the level check looks at a, the amplified reading.
std::int32_t cDiagnosticsBexel::EST_Preamp() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  GainStep step;
  step.testId = kLvlPreampTestId;
  step.testName = "VYXBexel_API::cDiagnosticsBexel::EST_Preamp";
  step.heading = "Testing power difference between Preamp on and off";
  step.fixed = [&rf] {
    if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(10.0, 0);
    if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(31.0);
    if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(0.0);
  };
  step.first = [&rf] {
    rf.SetPreampEnable(true);
    rf.SetPreampSelect(true);
  };
  step.second = [&rf] {
    rf.SetPreampEnable(false);
    rf.SetPreampSelect(false);
  };
  step.aIsFirst = true;
  step.tooLowOnA = true;
  return MeasureGainStep(step);
}

// The attenuator goes from 0 to 31.75 dB and a is the attenuated reading, so a working part gives
// about -31.75 dB. The level check uses b, taken without attenuation.
std::int32_t cDiagnosticsBexel::EST_RFAtten() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator();
  GainStep step;
  step.testId = kLvlRFAttenTestId;
  step.testName = "VYXBexel_API::cDiagnosticsBexel::EST_RFAtten";
  step.heading = LvlFormat("Testing power difference between RF attenuator off and on(%f)", kLvlRFAttenHigh);
  step.fixed = [&rf] {
    if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(30.0);
    if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(12.0);
  };
  step.first = [rfAtten] {
    // Without the attenuator neither step changes anything, and the two readings are of the same
    // path.
    if (rfAtten != nullptr) rfAtten->SetAttenuation(0.0, 0);
  };
  step.second = [rfAtten] {
    if (rfAtten != nullptr) rfAtten->SetAttenuation(kLvlRFAttenHigh, 0);
  };
  step.aIsFirst = false;
  step.tooLowOnA = false;
  return MeasureGainStep(step);
}

// Here a is the reading with the element selected, measured first, and b the one without it, which
// the level check uses. The RF attenuator is held at 0 dB so that the selected element is the only
// one changed in front.
std::int32_t cDiagnosticsBexel::EST_20DbAttenuator() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  GainStep step;
  step.testId = kLvl20dBTestId;
  step.testName = "VYXBexel_API::cDiagnosticsBexel::EST_20DbAttenuator";
  step.heading = "Testing power difference between 20dB attenuator on and off";
  step.fixed = [&rf] {
    if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(30.0);
    if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(12.0);
    if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(0.0);
  };
  step.first = [&rf] { rf.Set20dBAttenSelect(true); };
  step.second = [&rf] { rf.Set20dBAttenSelect(false); };
  step.aIsFirst = true;
  step.tooLowOnA = false;
  return MeasureGainStep(step);
}

// Built like the RF attenuator test, with the RF attenuator now fixed at 15 dB and the IF gain at
// 0 dB. The attenuated reading is again a, so the expected difference is about -31.75 dB.
std::int32_t cDiagnosticsBexel::EST_IFAtten() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator();
  GainStep step;
  step.testId = kLvlIFAttenTestId;
  step.testName = "VYXBexel_API::cDiagnosticsBexel::EST_IFAtten";
  step.heading = LvlFormat("Testing power difference between IF attenuator off and on(%f)", kLvlIFAttenHigh);
  step.fixed = [&rf] {
    if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(15.0);
    if (VYX_API::iGain* ifGain = rf.GetIFGain()) ifGain->SetGain(0.0);
  };
  step.first = [ifAtten] {
    if (ifAtten != nullptr) ifAtten->SetAttenuation(0.0);
  };
  step.second = [ifAtten] {
    if (ifAtten != nullptr) ifAtten->SetAttenuation(kLvlIFAttenHigh);
  };
  step.aIsFirst = false;
  step.tooLowOnA = false;
  return MeasureGainStep(step);
}

// The gain runs from -11.5 to 20 dB and a is the reading at high gain, so the nominal difference
// is 20 - (-11.5) = 31.5 dB. The level check uses a, as the low-gain reading is weak by design.
std::int32_t cDiagnosticsBexel::EST_IFVGA() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iGain* ifGain = rf.GetIFGain();
  GainStep step;
  step.testId = kLvlIFVGATestId;
  step.testName = "VYXBexel_API::cDiagnosticsBexel::EST_IFVGA";
  step.heading =
      LvlFormat("Testing power difference between IF VGA low(%f) and high(%f)", kLvlIFGainLow, kLvlIFGainHigh);
  // Of the gain-step tests this one alone uses the hook: the IF attenuator is set to 8 dB before
  // calibration mode goes on, the RF attenuator after it.
  step.beforeCalibrationMode = [&rf] {
    if (VYX_API::iAttenuator* ifAtten = rf.GetIFAttenuator()) ifAtten->SetAttenuation(8.0);
  };
  step.fixed = [&rf] {
    if (VYX_API::iAttenuator* rfAtten = rf.GetRFAttenuator()) rfAtten->SetAttenuation(30.0);
  };
  step.first = [ifGain] {
    if (ifGain != nullptr) ifGain->SetGain(kLvlIFGainLow);
  };
  step.second = [ifGain] {
    if (ifGain != nullptr) ifGain->SetGain(kLvlIFGainHigh);
  };
  step.aIsFirst = false;
  step.tooLowOnA = true;
  return MeasureGainStep(step);
}

// ------------------------------------------------------------ tests 21 to 27: the high-band module

std::int32_t cDiagnosticsBexel::EST_MFC(int testId) {
  // testId must be 21 to 27. Apart from 21 it has to have a row in kLvlModuleSensors, because the
  // row found is used without a null check.
  VYX_API::RFControlBase& rf = *m_rfControl;
  WriteTestHeader("VYXBexel_API::cDiagnosticsBexel::EST_MFC");
  // Leaves before anything is saved or changed, so no restore is needed on this return.
  if (!rf.IsMFCPresent()) {
    ReportLine("EST_MFC(), MFC not present - returning NA");
    RecordResult(testId, kTestNotApplicable, "MFC hardware not installed");
    return kTestNotApplicable;
  }

  rf.openTransaction();
  // High-band select and module preamplifier are not part of LvlSavedPath, so they are kept here,
  // and read before the setup can change them.
  const bool savedHighBand = rf.GetMFCHighBandSelect();
  const bool savedPreamp = rf.GetMFCPreampEnable();
  SetupCWTestPath(kLvlModuleTestHz, false);
  rf.closeTransaction();
  rf.openTransaction();
  // Done after the setup so that the test's own choice of band is the last one written.
  rf.SetMFCHighBandSelect(false);
  rf.closeTransaction();

  const bool module18GHz = rf.IsMFC18GHzModule();
  // Tests 22 and 25 need the module preamplifier on, and test 26 only on the 18 GHz module; the
  // others are read with it as the setup left it. The wait lets the current settle before it is
  // read.
  const bool preampOn = testId == kLvlMFCPreampCurrentTestId || testId == kLvlMFCLODetectTestId ||
                        (testId == kLvlMFCPlusSupplyTestId && module18GHz);
  if (preampOn) {
    rf.SetMFCPreampEnable(true);
    rf.SynchronizedSleep(kLvlModuleSettleMs);
  }

  const TestLimits& limits = Limits(testId);
  const double lower = limits[0];
  const double upper = limits[1];
  std::int32_t status = kTestPass;
  if (testId == kLvlMFCTempTestId) {
    VYX_API::iTempSense* sensor = rf.GetTempSensor2();
    double degC = 0.0;
    // Only a failed read fails this test; the temperature is reported without a comparison with
    // limits.
    if (sensor == nullptr || !sensor->ReadChannelTemperature(1, &degC)) {
      ReportError("Failed to read MFC temperature sensor 1");
      status = kTestFail;
      RecordResult(testId, status, "Failed to read sensor.");
    } else {
      RecordResult(testId, status, "MFC Temp = %2.1f degC.", degC);
    }
  } else {
    const LvlModuleSensor* sensor = nullptr;
    for (const LvlModuleSensor& s : kLvlModuleSensors) {
      if (s.testId == testId) sensor = &s;
    }
    // The mid engine amplifier sits on channel 3 of the 18 GHz module.
    const int channel = testId == kLvlMFCMidAmpTestId && module18GHz ? 3 : sensor->channel;
    VYX_API::iADC* converter = sensor->converter == 3   ? rf.GetMonitorADC3()
                               : sensor->converter == 4 ? rf.GetMonitorADC4()
                                                        : rf.GetMonitorADC5();
    // A missing converter gives 0.0, which is then judged like a real reading.
    const double reading = converter != nullptr ? converter->ReadVoltage(channel) : 0.0;
    // Taken as the converter gives it: every unit is judged on what it reads
    // (a unit with other acceptance limits carries them in its limits file).
    if (reading < lower) {
      status = kTestFail;
      ReportLine(sensor->tooLow, reading, lower);
    } else if (reading > upper) {
      status = kTestFail;
      ReportLine(sensor->tooHigh, reading, upper);
    }
    RecordResult(testId, status, sensor->result, reading);
  }

  rf.openTransaction();
  // The common path goes back first, then the module's own two settings, so that they end at the
  // values saved at the start.
  RestoreTestPath();
  // Needed only if this test switched the preamplifier on; one that was on before is left alone.
  if (preampOn && !savedPreamp) rf.SetMFCPreampEnable(savedPreamp);
  rf.SetMFCHighBandSelect(savedHighBand);
  rf.closeTransaction();
  return status;
}

}  // namespace VYXBexel_API
