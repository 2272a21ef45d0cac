// The Orlin level self tests (identifiers 13, 14, 15, 17, 19 and 20): the
// internal noise source measured with one element of the signal path in its
// two states.  Only the noise source is switched off afterwards; the rest of
// the path stays as the test left it.
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/manager/DataManagerBase.h"
#include "devices/orlin/cDiagnosticsOrlin.h"

namespace VYXOrlin_API {

namespace {

// Runs the level tests as two-state comparisons: measure the noise source, change one element,
// measure again, and compare the difference in dB with a limit. EST_ElementStep and EST_VGAStep
// both tune first, then call SetLevelTestPath, then take their readings through MeasureAt, which
// ends in EST_readADCPower. Each builds its result in the caller's stream and writes status, text
// and details to the report in that order. The details go to the report alone, so the stream holds
// only the test's own text.
constexpr double kLevelFirstTuneHz = 10e6;
constexpr double kLevelRFHz = 1e9;
constexpr double kLevelIFVGAFirstTuneHz = 2e9;
constexpr double kLevelLFHz = 10e6;
constexpr double kLevelIFGainDb = 20.0;
constexpr double kLevelAttenLowDb = 0.0;
constexpr double kLevelAttenHighDb = 10.0;

struct LevelVGAStep {
  int testId;
  double lowDb;
  double highDb;
  const char* passSeparator;  // the LF test's text has two spaces there
};
// The gain moves by 31.5 dB here (-11.5 to 20) and by 59 dB in the LF row (-25 to 34), both well
// above the shared 10 dB limit.
constexpr LevelVGAStep kLevelIFVGA = {19, -11.5, 20.0, " dB. Pass = "};
constexpr LevelVGAStep kLevelLFVGA = {20, -25.0, 34.0, " dB. Pass =  "};
constexpr double kLevelVGAPassDb = 10.0;

// Callers with only two values pass 0.0 for the rest, because printf-style formatting ignores
// surplus arguments. Longer text is cut at 99 characters plus the terminating zero, and a
// formatting error gives an empty string.
std::string LevelDetails(const char* format, double a, double b, double c, double d) {
  char buffer[cDiagnosticsOrlin::kDetailsLength + 1];
  const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
  if (n < 0) buffer[0] = '\0';
  return buffer;
}

}  // namespace

void cDiagnosticsOrlin::SetNoiseSource(bool on) {
  m_rfControl->SetNrmSourceSelect(on);
  m_rfControl->SetNrmSourceEnable(on);
}

// Leaves the preamplifier and the gain chips alone, so both callers set those themselves after
// this call. Without an RF attenuator object that step is skipped.
void cDiagnosticsOrlin::SetLevelTestPath() {
  SetNoiseSource(true);
  m_rfControl->Set20dBAttenEnable(true);
  if (VYX_API::iAttenuator* atten = m_rfControl->GetRFAttenuator()) atten->SetAttenuation(kLevelAttenLowDb);
  m_rfControl->SetMEAmpEnable(true);
  m_rfControl->SetMEAmpSelect(true);
}

double cDiagnosticsOrlin::MeasureAt(double centreHz) {
  m_manager->SetCenterFreq(centreHz);
  bool overrange = false;
  return EST_readADCPower(kLevelSamples, &overrange);
}

std::int32_t cDiagnosticsOrlin::EST_ElementStep(int testId, std::ostringstream& text) {
  m_manager->SetCenterFreq(kLevelFirstTuneHz);
  m_manager->SetCenterFreq(kLevelRFHz);
  SetLevelTestPath();
  if (VYX_API::iGain* ifGain = m_rfControl->GetIFGain()) ifGain->SetGain(kLevelIFGainDb);
  m_rfControl->SetPreampEnable(true);
  m_rfControl->SetPreampSelect(true);

  const double first = MeasureAt(kLevelRFHz);
  double passDb = 0.0;
  // Each case changes one element only, so the difference between the readings belongs to that
  // element. The limit is chosen in the same place to keep the two together.
  switch (testId) {
    case 13:
      SetNoiseSource(false);
      passDb = 20.0;
      break;
    case 14:
      m_rfControl->SetPreampEnable(false);
      m_rfControl->SetPreampSelect(false);
      passDb = 15.0;
      break;
    case 15:
      if (VYX_API::iAttenuator* atten = m_rfControl->GetRFAttenuator()) atten->SetAttenuation(kLevelAttenHighDb);
      passDb = 8.0;
      break;
    default:  // 17
      m_rfControl->SetMEAmpEnable(false);
      m_rfControl->SetMEAmpSelect(false);
      passDb = 10.0;
      break;
  }
  const double second = MeasureAt(kLevelRFHz);
  SetNoiseSource(false);
  const double difference = first - second;

  text << std::fixed << std::setprecision(2);
  switch (testId) {
    case 13: text << "Power(Noise on) - Power(Noise off) = "; break;
    case 14: text << "Power(Preamp on) - Power(Preamp off) = "; break;
    case 15: text << "Power(" << kLevelAttenLowDb << ") - Power(" << kLevelAttenHighDb << ") = "; break;
    default: text << "Power(ME Amp on) - Power(ME Amp off) = "; break;
  }
  text << difference << " dB. Pass = " << passDb << " dB";

  // A difference equal to the limit passes. In test 15, readings of -30.0 and -39.5 dB give 9.50
  // dB, which meets the 8 dB limit.
  const std::int32_t status = difference >= passDb ? kTestPass : kTestFail;
  WriteStatus(status);
  WriteText(text.str());
  WriteText(LevelDetails(", Details: powerOn = %f dB, powerOff = %f dB", first, second, 0.0, 0.0));
  return status;
}

std::int32_t cDiagnosticsOrlin::EST_VGAStep(int testId, std::ostringstream& text) {
  // Any identifier other than 20 takes the IF row.
  const bool lf = testId == kLevelLFVGA.testId;
  const LevelVGAStep& step = lf ? kLevelLFVGA : kLevelIFVGA;
  const double centreHz = lf ? kLevelLFHz : kLevelRFHz;
  if (lf) {
    m_manager->SetCenterFreq(kLevelLFHz);
  } else {
    m_manager->SetCenterFreq(kLevelIFVGAFirstTuneHz);
    m_manager->SetCenterFreq(kLevelRFHz);
  }
  SetLevelTestPath();
  m_rfControl->SetPreampEnable(true);
  m_rfControl->SetPreampSelect(true);

  VYX_API::iGain* gain = lf ? m_rfControl->GetLFGain() : m_rfControl->GetIFGain();
  // Sets the gain once, then averages two readings as dB values, not as linear powers; -40 and -42
  // dB give -41. Each reading sets the centre frequency again. The low gain runs first, so the
  // chip is left at its high gain.
  auto meanAt = [&](double gainDb) {
    if (gain != nullptr) gain->SetGain(gainDb);
    const double a = MeasureAt(centreHz);
    const double b = MeasureAt(centreHz);
    return (a + b) / 2.0;
  };
  const double lowMean = meanAt(step.lowDb);
  const double highMean = meanAt(step.highDb);
  SetNoiseSource(false);
  const double difference = highMean - lowMean;

  text << std::fixed << std::setprecision(2) << "Power(" << step.lowDb << ") - Power(" << step.highDb
       << ") = " << difference << step.passSeparator << kLevelVGAPassDb << " dB";
  // The LF chip must step by more than the limit, the IF chip by at least it.
  const bool pass = lf ? difference > kLevelVGAPassDb : difference >= kLevelVGAPassDb;
  const std::int32_t status = pass ? kTestPass : kTestFail;
  WriteStatus(status);
  WriteText(text.str());
  WriteText(LevelDetails(", Details: power at %f = %f dB, %f = %f dB", step.lowDb, lowMean, step.highDb, highMean));
  return status;
}

}  // namespace VYXOrlin_API
