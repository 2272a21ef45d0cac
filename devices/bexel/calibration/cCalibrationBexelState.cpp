#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::noError;

namespace {

// At or below this centre frequency the RF path is measured with the IF
// attenuator fully in (31 dB), the setting its normalisation refers to.
constexpr double kLowRFCentreHz = 25e6;
constexpr double kFullIFAttenuationDb = 31.0;
constexpr double kLFPathIFGainDb = -11.5;
constexpr double kTriggerPositionPercent = 50.0;

}  // namespace

ReturnStatus cCalibrationBexel::SetupHwForCalibration(double span, int samples, bool mfc10dB, bool atten20dB,
                                                      bool preamp, bool meAmp, double rfAtten, double ifVga,
                                                      double ifAtten, bool forceLF) {
  if (const ReturnStatus status = m_manager->SetIQBandwidth(span)) return status;
  SetAdcCaptureLength(samples);

  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  const bool meSelect = forceLF ? true : meAmp;
  Log(VYX_API::LOG_CAL,
      "SetupHwForCalibration(LF=%d  span=%f, samples=%d, 20dBAttn=%d preamp=%d meamp=%d rfAttn=%1.0f ifvga=%1.0f "
      "ifAtten=%1.0f meSelect=%d forceLF=%d)",
      settings.LFPath ? 1 : 0, span, samples, atten20dB ? 1 : 0, preamp ? 1 : 0, meAmp ? 1 : 0, rfAtten, ifVga,
      ifAtten, meSelect ? 1 : 0, forceLF ? 1 : 0);

  if (!settings.LFPath && settings.CenterFreq <= kLowRFCentreHz) ifAtten = kFullIFAttenuationDb;
  if (forceLF || settings.LFPath) {
    ifAtten = kFullIFAttenuationDb;
    ifVga = kLFPathIFGainDb;
  }

  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.SetMFC10dBEnable(mfc10dB, false);
  rf.Set20dBAttenSelect(atten20dB);
  rf.SetPreampSelect(preamp);
  rf.SetPreampEnable(preamp);
  rf.SetMFC20dBThruPreampPath(preamp ? 0 : atten20dB ? 2 : 1);
  rf.SetMEAmpSelect(meSelect);
  rf.SetMEAmpEnable(meAmp);
  if (VYX_API::iAttenuator* attenuator = rf.GetRFAttenuator()) attenuator->SetAttenuation(rfAtten);
  if (VYX_API::iAttenuator* attenuator = rf.GetStepAttenuator()) attenuator->SetAttenuation(rfAtten);
  if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(ifVga);
  if (VYX_API::iAttenuator* attenuator = rf.GetIFAttenuator()) attenuator->SetAttenuation(ifAtten);

  m_manager->SetTriggerMode(0);
  m_manager->SetTriggerPositionPercent(kTriggerPositionPercent);
  return noError;
}

}  // namespace VYXBexel_API
