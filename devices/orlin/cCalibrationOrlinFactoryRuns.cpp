// The factory calibration runs of the Orlin engine that measure: the
// reference-oscillator DAC search against a precise external reference, the
// gain normalisation with the internal noise source at every RF band centre,
// and the IF normalisation references.  They block their caller for their
// captures and, in the reference-oscillator run, for long settling waits,
// which go through RF control's synchronised sleep (injectable, so that tests
// do not wait).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "api/hardware/ConfigFileBase.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iVoltSense.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/NormalizationDump.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using VYX_API::errorFailed;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The digital IF the gain normalisation tunes with: the default.
constexpr double kGainNormDefaultDigitalIFHz = -1.0;

// |reading - target| of a neighbour code the run may try; a code outside
// 0..maximum is never written and counts as infinitely far.
constexpr double kRefOscOutOfRange = std::numeric_limits<double>::infinity();

}  // namespace

// ------------------------------------------------------------ reference oscillator

double cCalibrationOrlin::RefOscVoltageAfter(unsigned waitMs) {
  // The wait comes before the read, so a caller that has just written a DAC code gets the voltage
  // after it had waitMs to settle. Both the target measurement and the search read through here.
  m_rfControl->SynchronizedSleep(waitMs);
  return m_rfControl->GetVoltageMonitor()->ReadVoltage(kRefOscMonitorChannel);
}

void cCalibrationOrlin::WriteRefOscCode(std::int32_t code) {
  m_rfControl->GetRefOscDAC()->SetValue(static_cast<unsigned>(code));
}

// Searches for the DAC code whose tuning voltage comes closest to the one seen under external
// lock. The two doubles are ignored. Once the search has started, *code is written on failure too,
// with the last code tried, so the return status alone tells a calibrated code from a leftover;
// errors before the search leave *code untouched.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_Run(unsigned* code, double, double) {
  if (code == nullptr) return errorParameter;
  // Without the monitor or the DAC there is nothing to search with.
  if (m_rfControl->GetVoltageMonitor() == nullptr || m_rfControl->GetRefOscDAC() == nullptr) return errorFailed;
  const std::int32_t maxCode = m_hw->GetHardwareInfo()->MaxRefOscDacCode;

  // The tuning voltage the oscillator settles at while locked to the
  // external reference is the target of the search.
  if (const ReturnStatus status = m_manager->SetExternalRefEnable(true)) {
    // Switching off again is best effort: its own status is dropped, so the caller sees why the
    // switch-on failed.
    m_manager->SetExternalRefEnable(false);
    return status;
  }
  double target = 0.0;
  double previous = 0.0;
  // Reads until two successive voltages agree within the tolerance, a sign that the loop has
  // settled. If they never do, the last of the kRefOscTargetReadings readings becomes the target.
  for (std::int32_t i = 0; i < kRefOscTargetReadings; ++i) {
    target = RefOscVoltageAfter(kRefOscReadingWaitMs);
    if (std::fabs(target - previous) < kRefOscToleranceV) break;
    previous = target;
  }
  // The external reference has to be off before the search, which needs the monitored voltage to
  // follow the DAC codes written below.
  if (const ReturnStatus status = m_manager->SetExternalRefEnable(false)) return status;

  // The search starts from the stored calibration code, so a unit calibrated before begins near
  // its answer. Code 0 is the start if GetDAC writes nothing.
  std::int32_t dacCode = 0;
  m_constants->GetRefOscCalibConstant().GetDAC(&dacCode);
  WriteRefOscCode(dacCode);
  m_rfControl->SynchronizedSleep(kRefOscFirstCodeWaitMs);

  std::int32_t lastTried = dacCode;
  bool hitBefore = false;
  // Leaving 0..maxCode ends the search like running out of steps does. With maxCode 1023, a step
  // up by 1 from 1023 gives 1024, which the condition rejects, and lastTried still holds 1023 for
  // the failure path.
  for (std::int32_t step = 0; step < kRefOscSearchSteps && dacCode >= 0 && dacCode <= maxCode; ++step) {
    lastTried = dacCode;
    WriteRefOscCode(dacCode);
    const double diff = RefOscVoltageAfter(kRefOscReadingWaitMs) - target;
    const double distance = std::fabs(diff);
    // A code is accepted only on its second hit in a row, so one noisy reading inside the
    // tolerance cannot end the search.
    if (distance < kRefOscToleranceV && hitBefore) {
      // Confirmed twice: the neighbours may still lie closer.
      auto neighbour = [&](std::int32_t c) {
        if (c < 0 || c > maxCode) return kRefOscOutOfRange;
        WriteRefOscCode(c);
        return std::fabs(RefOscVoltageAfter(kRefOscConfirmWaitMs) - target);
      };
      // Both readings move the DAC: after these two lines it holds a neighbour's code, not
      // dacCode, which is why the chosen code is written again before returning.
      const double below = neighbour(dacCode - 1);
      const double above = neighbour(dacCode + 1);
      std::int32_t result = dacCode;
      // A neighbour wins only if it is strictly closer than the confirmed code. With distances of
      // 3 mV at dacCode, 1 mV below and 5 mV above, the result is dacCode - 1; with 3, 3 and 3 it
      // stays dacCode. When both neighbours are equally close and better, the upper one is taken.
      if (above > below && distance > below) {
        result = dacCode - 1;
      } else if (above <= below && distance > above) {
        result = dacCode + 1;
      }
      *code = static_cast<unsigned>(result);
      WriteRefOscCode(result);
      return noError;
    }
    // First hit: dacCode stays as it is, so the next step measures the same code again after an
    // extra wait. The confirmation uses up one of the kRefOscSearchSteps.
    if (distance < kRefOscToleranceV) {
      hitBefore = true;
      m_rfControl->SynchronizedSleep(kRefOscConfirmWaitMs);
      continue;
    }
    // A miss cancels an earlier hit, since the two hits must be consecutive.
    hitBefore = false;
    // Far from the target the code moves by kRefOscCoarseStep, near it by 1. A reading above the
    // target lowers the code, which relies on the voltage rising with the code.
    const std::int32_t move = distance > kRefOscCoarseStepV ? kRefOscCoarseStep : 1;
    dacCode += diff > 0.0 ? -move : move;
  }
  *code = static_cast<unsigned>(lastTried);
  // The DAC is left at the code reported to the caller, here as on success.
  WriteRefOscCode(lastTried);
  return errorFailed;
}

// ------------------------------------------------------------ gain normalisation

ReturnStatus cCalibrationOrlin::MeasureGainNorm(DSPL::MatReal32& levels) {
  GainNormCalSetup setup;
  m_constants->GetRFPathGainNormCalibConstant().GetCalSetup(&setup);
  // A negative band count becomes 0 and a large one is cut to kMaxBands, so b stays within that
  // bound when it indexes BandCenters. The matrix has one row per gain combination and one column
  // per band.
  const std::int32_t bands = setup.BandCount < 0 ? 0 : std::min(setup.BandCount, GainNormCalSetup::kMaxBands);
  const std::int32_t rows = static_cast<std::int32_t>(sizeof setup.Combinations / sizeof setup.Combinations[0]);
  levels.Resize(rows, bands);

  VYX_API::RFControlBase& rf = *m_rfControl;
  // The noise source is the input for the whole measurement. The loops below have no early return,
  // so the switch-off after them is reached even when readings fail.
  rf.SetNrmSourceSelect(true);
  rf.SetNrmSourceEnable(true);
  RFPathGainCalibConstant& gain = m_constants->GetRFPathGainCalibConstant();
  for (std::int32_t r = 0; r < rows; ++r) {
    bool inputAtten = false, preamp = false, meAmp = false;
    gain.GetCombinationSettings(setup.Combinations[r], &inputAtten, &preamp, &meAmp);
    // The path is configured once per combination, and only the centre frequency changes from band
    // to band.
    ConfigureMeasurement(setup.IQBandwidth, setup.CaptureLength, setup.InputAttenEnable != 0, preamp, meAmp,
                         setup.RFAttenSetting, setup.IFVGASetting, 0.0);
    for (std::int32_t b = 0; b < bands; ++b) {
      m_hw->SetCenterFreq(setup.BandCenters[b], false, kGainNormDefaultDigitalIFHz);
      double watts = 0.0;
      std::int32_t taken = 0;
      float reading = 0.0f;
      // Averages power in watts, not in dBm: readings of -30 and -20 dBm give 0.0055 mW, about
      // -22.6 dBm, where averaging the dBm values would give -25. A failed reading ends the
      // series, and the mean then covers only the readings taken.
      for (std::int32_t a = 0; a < setup.Averages; ++a) {
        if (CalGP_GetAdcPower(&reading) != noError) break;
        watts += DSPL::UnitConversion::dBm2Watt(reading);
        ++taken;
      }
      // A first reading that fails leaves the value it wrote.
      levels[r][b] = taken > 0 ? static_cast<float>(DSPL::UnitConversion::Watt2dBm(watts / taken)) : reading;
    }
  }
  rf.SetNrmSourceSelect(false);
  rf.SetNrmSourceEnable(false);
  return noError;
}

// Stores the measured levels as the table's norm data, while the Normalize run passes the same
// kind of measurement to SetAlignGains.
ReturnStatus cCalibrationOrlin::CalRFSPGainNormOrlin_Measure() {
  DSPL::MatReal32 levels;
  MeasureGainNorm(levels);
  return m_constants->GetRFPathGainNormCalibConstant().SetNormData(levels);
}

ReturnStatus cCalibrationOrlin::CalRFSPGainNormOrlin_Normalize() {
  DSPL::MatReal32 levels;
  MeasureGainNorm(levels);
  RFPathGainNormCalibConstant& table = m_constants->GetRFPathGainNormCalibConstant();
  // The status is fixed before the optional report, so a report that cannot be written does not
  // change the result of the run.
  const ReturnStatus status = table.SetAlignGains(levels);
  VYX_API::ConfigFileBase* config = m_hw->GetConfigFile();
  if (config != nullptr) {
    // Zero-initialised, so the dump stays off if GetSettings fills nothing in.
    VYX_API::HwConfigSettings overrides{};
    config->GetSettings(&overrides);
    if (overrides.DumpGainNorm) {
      GainNormCalSetup setup;
      table.GetCalSetup(&setup);
      AppendGainNormReport(levels, setup);
    }
  }
  return status;
}

// Needs a levels matrix of at least three rows and no more columns than setup has band centres;
// MeasureGainNorm delivers the columns within kMaxBands.
void cCalibrationOrlin::AppendGainNormReport(const DSPL::MatReal32& levels, const GainNormCalSetup& setup) {
  VYX_API::NormalizationDump report(kGainNormReportPath, kGainNormReportMaxBytes);
  if (!report.IsOpen()) return;
  // An injected clock takes the place of the system time, which makes the report header
  // reproducible.
  const std::int64_t now = m_reportClock ? m_reportClock() : static_cast<std::int64_t>(std::time(nullptr));
  std::u16string serial;
  m_manager->GetSerialNumber(serial);
  report.Begin(now, serial);
  report.Print("%f degC\n", SensorTemperature());
  // One line per band: its centre frequency, then the levels of the first three gain combinations.
  for (std::int32_t b = 0; b < levels.GetCols(); ++b) {
    report.Print("%f,%f,%f,%f\n", setup.BandCenters[b], static_cast<double>(levels[0][b]),
                 static_cast<double>(levels[1][b]), static_cast<double>(levels[2][b]));
  }
}

// ------------------------------------------------------------ IF normalisation references

ReturnStatus cCalibrationOrlin::CalIFChanRespNormOrlin_Normalize() {
  IFChanRespNormCalibConstant& table = m_constants->GetIFChanRespNormCalibConstant();
  IFChanRespNormCalSetup setup;
  table.GetCalSetup(&setup);
  // The table is sized before the loop because SetCalibData fills it row by row. If a later row
  // fails, the rows before it have already been handed over.
  table.InitCalibData(IFChanRespNormCalibConstant::kRows, setup.OutputPoints);

  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.SetNrmSourceSelect(true);
  rf.SetNrmSourceEnable(true);
  ReturnStatus result = noError;
  // A failed measurement leaves by the break and a refused row by the loop condition; both paths
  // go through the switch-off of the noise source below.
  for (std::int32_t row = 0; row < IFChanRespNormCalibConstant::kRows && result == noError; ++row) {
    const double centreHz = setup.NormCenterFreqs[row];
    DSPL::VecReal64 freqs, levels;
    double offset = 0.0;
    bool loHighSide = false;
    result = MeasureIFNormalization(centreHz, setup, freqs, levels, &offset, &loHighSide, nullptr);
    if (result != noError) break;
    const std::int32_t n = levels.GetSize();
    DSPL::VecReal32 values(n);
    for (std::int32_t i = 0; i < n; ++i) values[i] = static_cast<float>(levels[i]);
    // Only the start and the step are stored, not the frequency list, so the points must be evenly
    // spaced. Points at 100.0 and 100.5 MHz give a start of 100.0 and a step of 0.5 MHz. A single
    // point gives step 0, and an empty list starts at the centre.
    const double stepHz = freqs.GetSize() > 1 ? freqs[1] - freqs[0] : 0.0;
    const double startHz = freqs.GetSize() > 0 ? freqs[0] : centreHz;
    result = table.SetCalibData(row, values, centreHz, startHz, stepHz, offset, loHighSide);
  }
  rf.SetNrmSourceSelect(false);
  rf.SetNrmSourceEnable(false);
  return result;
}

}  // namespace VYXOrlin_API
