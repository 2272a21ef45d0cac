// The ADC headroom of the Bexel/Cazmir engine: how far the internal 112 MHz
// and 10 MHz alignment tones lie below the converter's full scale at a fixed
// set-up, measured at every alignment (slot 169) and kept in the constants
// container, where the gain plan and the IF normalisation sweeps take it.
#include <cstdint>

#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

using VYX_API::noError;

namespace {

// The converter's full scale: a sine of 1 V peak (0.5 V squared rms) into
// 50 ohms, 10 dBm.
constexpr double kHeadroomFullScaleWatts = 0.5 / 50.0;

}  // namespace

// ------------------------------------------------------------ ADC headroom

ReturnStatus cCalibrationBexel::MeasureCWHeadroom(double freq, double span, int samples, int passes, double rfAtten,
                                                  double& headroom) {
  m_manager->SetCenterFreq(freq, false, -1.0);
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  // A failed set-up is reported, but the tone is read all the same.
  ReturnStatus first = SetupHwForCalibration(span, samples, false, false, false, false, rfAtten, kHeadroomIFGainDb,
                                             kHeadroomIFAttenDb, settings.LFPath);
  const double measuredDbm = AveragedPeakPower(passes, &first);
  headroom = DSPL::UnitConversion::Watt2dBm(kHeadroomFullScaleWatts) - measuredDbm - rfAtten;
  Log(VYX_API::LOG_REF_CALC, "*** MeasureCWHeadroom(freq=%1.0f MHz, ifAtt=%1.0f, ifVGA=%1.0f, rfAtt=%1.0f) = %1.2f dB",
      freq / 1e6, kHeadroomIFAttenDb, kHeadroomIFGainDb, rfAtten, headroom);
  return first;
}

ReturnStatus cCalibrationBexel::MeasureADCHeadroom() {
  m_manager->SetCalibrationMode(true);

  // A headroom whose tone could not be read is computed from -999 dBm (about
  // 989 dB): stored, the gain plan would take it for every reference level and
  // the IF normalisations of the same alignment for their RF attenuation.
  // The container keeps the headroom it had instead; the status tells.
  SetCalibrationSourcePath(kSourcePath112MHz);
  double rfHeadroom = 0.0;
  ReturnStatus result = MeasureCWHeadroom(kHeadroomRFToneHz, kHeadroomSpanHz, kHeadroomSamples, kHeadroomPasses,
                                          kHeadroomRFAttenDb, rfHeadroom);
  if (result == noError) {
    if (rfHeadroom > kHeadroomLimitDb) result = kStatus112MHzTooLow;
    m_constants->SetRFPathHeadroom(rfHeadroom);
  }

  SetCalibrationSourcePath(kSourcePath10MHz);
  double lfHeadroom = 0.0;
  const ReturnStatus lfStatus = MeasureCWHeadroom(kHeadroomLFToneHz, kHeadroomSpanHz, kHeadroomSamples,
                                                  kHeadroomPasses, kHeadroomRFAttenDb, lfHeadroom);
  if (result == noError) result = lfStatus;
  if (lfStatus == noError) {
    if (result == noError && lfHeadroom > kHeadroomLimitDb) result = kStatus10MHzTooLow;
    m_constants->SetLFPathHeadroom(lfHeadroom);
  }

  SetCalibrationSourcePath(kSourcePathOff);
  m_manager->SetCalibrationMode(false);
  return result;
}

}  // namespace VYXBexel_API
