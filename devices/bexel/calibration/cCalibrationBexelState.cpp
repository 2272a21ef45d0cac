/*
 * Prepares the receiver for calibration captures, routes the internal calibration sources and
 * keeps the channel correction in step with the tuning. UpdateCorrectionState works on the
 * settings it finds when called, so a later change of tuning or preamp takes another call to reach
 * the correction. It selects one correction object, keeps it in m_currentChannelCorrection and
 * fills it with offset, centre, orientation and the IF normalisation that LoadNormalizationCache
 * reads. A playback correction, when in use, replaces both the selection and the live frequencies.
 * The warm-up flag is shared by the whole process, while the rest belongs to the calibration
 * object.
 */
#include <atomic>
#include <cstdint>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/PlaybackCorrectionTable.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// Replaces the caller's IF gain on the LF path, together with the full IF attenuation.
constexpr double kLFPathIFGainDb = -11.5;
constexpr double kTriggerPositionPercent = 50.0;

// One instrument is connected per process: the flag follows the last request.
std::atomic<bool> g_calWarmup{false};

// The playback record's flag: true for a correction over absolute input
// frequencies (recorded on the LF path), false for one over the IF channel
// about the 28 MHz IF centre.
std::uint8_t PlaybackMode(const VYX_API::PlaybackCorrectionTable& record) {
  return record.rfCorrection ? ChannelCorrection::kModeLF : ChannelCorrection::kModeRF;
}

// Band range of a frequency; -1.0 for what the look-up leaves unset.
void BandRange(VYX_API::cHW& hw, double hz, double& start, double& stop) {
  start = -1.0;
  stop = -1.0;
  hw.GetBandRange(hz, &start, &stop);
}

}  // namespace

ReturnStatus cCalibrationBexel::SetupHwForCalibration(double span, int samples, bool mfc10dB, bool atten20dB,
                                                      bool preamp, bool meAmp, double rfAtten, double ifVga,
                                                      double ifAtten, bool forceLF) {
  // The bandwidth comes first because its failure ends the set-up: a refused span returns before a
  // switch or attenuator is touched.
  if (const ReturnStatus status = m_manager->SetIQBandwidth(span)) return status;
  SetAdcCaptureLength(samples);

  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  // Selecting the amplifier's path and powering the amplifier are separate. With forceLF true and
  // meAmp false the path is selected (1) while the enable further down stays off (0).
  const bool meSelect = forceLF ? true : meAmp;
  // Logged before the overrides below, so ifvga and ifAtten show what the caller asked for, not
  // necessarily what is set.
  Log(VYX_API::LOG_CAL,
      "SetupHwForCalibration(LF=%d  span=%f, samples=%d, 20dBAttn=%d preamp=%d meamp=%d rfAttn=%1.0f ifvga=%1.0f "
      "ifAtten=%1.0f meSelect=%d forceLF=%d)",
      settings.LFPath ? 1 : 0, span, samples, atten20dB ? 1 : 0, preamp ? 1 : 0, meAmp ? 1 : 0, rfAtten, ifVga,
      ifAtten, meSelect ? 1 : 0, forceLF ? 1 : 0);

  // On the RF path a centre at or below the low limit forces the IF attenuation alone, and the
  // caller's ifVga still holds. The LF path, live or forced, overrides both values.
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
  // The preamp wins over the 20 dB pad here: preamp on gives 0 whatever atten20dB says, otherwise
  // the pad gives 2 and its absence 1.
  rf.SetMFC20dBThruPreampPath(preamp ? 0 : atten20dB ? 2 : 1);
  rf.SetMEAmpSelect(meSelect);
  rf.SetMEAmpEnable(meAmp);
  // The same rfAtten goes to the RF attenuator and to the step attenuator. Each stage is optional,
  // and one that the hardware lacks (null) is skipped without an error.
  if (VYX_API::iAttenuator* attenuator = rf.GetRFAttenuator()) attenuator->SetAttenuation(rfAtten);
  if (VYX_API::iAttenuator* attenuator = rf.GetStepAttenuator()) attenuator->SetAttenuation(rfAtten);
  if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(ifVga);
  if (VYX_API::iAttenuator* attenuator = rf.GetIFAttenuator()) attenuator->SetAttenuation(ifAtten);

  m_manager->SetTriggerMode(0);
  m_manager->SetTriggerPositionPercent(kTriggerPositionPercent);
  return noError;
}

// ------------------------------------------------------------ correction state

void cCalibrationBexel::LoadNormalizationCache() {
  // A cache that cannot be read leaves the HDR correction's enables as they were. After a good
  // read the correction is told of the new data before it is switched on.
  if (m_normalizationCache.ReadCache(*m_constants, m_ifNormCorrections[0], m_hdrNormCorrections[0], *m_manager) !=
      noError) {
    return;
  }
  ChannelCorrection& hdr = m_channelCorrections[kCorrectionHDR];
  hdr.hdrNormChanged();
  hdr.SetHDREnable(true);
  hdr.SetCorrectionEnable(true);
}

// Picks one of four corrections: on the LF path by the state of the preamp, on the RF path by the
// selected IF. It also sets the phase flag of the one it picks, which UpdateCorrectionState reads
// afterwards.
void cCalibrationBexel::SelectChannelCorrection() {
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  if (settings.LFPath) {
    m_currentChannelCorrection =
        &m_channelCorrections[m_rfControl->GetPreampEnable() ? kCorrectionLFPreampOn : kCorrectionLFPreampOff];
    m_currentChannelCorrection->SetPhaseCorrectionEnable(false);
    return;
  }
  // Any RF path number other than 0 uses the low IF correction, and 0 the high IF one.
  m_currentChannelCorrection =
      &m_channelCorrections[settings.RFPathSelected != 0 ? kCorrectionRFLowIF : kCorrectionRFHighIF];
  // The phase is corrected only against a PRBS normalisation made with a
  // valid factory reference.
  const bool phase = m_constants->GetPRBSNormCalibConstant().IsValid() &&
                     m_currentChannelCorrection->GetLevelCorrectionEnable();
  m_currentChannelCorrection->SetPhaseCorrectionEnable(phase);
}

// Having no usable correction is not an error: the method returns noError and reports 0 through
// correctionEnabled, which may be null if the caller does not need it.
ReturnStatus cCalibrationBexel::UpdateCorrectionState(std::uint8_t* correctionEnabled) {
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  // Signed distance of the wanted centre from the tuned one: a centre of 101 MHz with the hardware
  // tuned to 100 MHz gives +1 MHz.
  double ifOffset = settings.CenterFreq - settings.TunedCenterFreq;
  const std::uint8_t orientation = settings.SwapIQ ? 0 : 1;
  double centre = settings.TunedCenterFreq;
  const int preamp = GetPreampSetting();

  if (m_useSingleCorrection) {
    m_currentChannelCorrection = m_playbackChannelCorrection;
  } else {
    SelectChannelCorrection();
  }
  ChannelCorrection* current = m_currentChannelCorrection;
  std::uint8_t enabled = 0;
  if (current != nullptr) {
    // HDR mode is cleared even when the correction turns out to be disabled, because this comes
    // before the early return.
    current->SetHDRMode(false);
    enabled = current->GetCorrectionEnable() ? 1 : 0;
  }
  if (correctionEnabled != nullptr) *correctionEnabled = enabled;
  if (enabled != 1) return noError;
  // The phase flag is kept here and written back after the setters below, so the choice made
  // during selection is what the correction ends up with. Past the check above, current cannot be
  // null.
  const bool phase = current->GetPhaseCorrectionEnable();

  // A recorded correction belongs to the frequencies of its recording, so its own offset and
  // centre replace the live ones before they are handed over below.
  if (m_useSingleCorrection) {
    const VYX_API::PlaybackCorrectionTable& record = m_playbackCorrection;
    ifOffset = record.ifOffsetHz;
    centre = record.frequencyHz;
    m_playbackChannelCorrection->SetEqualizationData(PlaybackMode(record), record.frequencyTable,
                                                     record.amplitudeTable, record.phaseTable);
  }
  current->SetIFOffsetFreq(ifOffset);
  current->SetPathIndex(orientation);
  current->SetCenterFreq(centre);
  current->SetPreampSetting(preamp);
  current->SetIFNormCorrection(&m_ifNormCorrections[0]);
  current->SetPhaseCorrectionEnable(phase);
  // Band limits are looked up just for flatness correction. A frequency without a band arrives as
  // -1.0 for both ends, not as the 0.0 the variables start with.
  if (current->GetFlatnessCorrectionEnable()) {
    double start = 0.0, stop = 0.0;
    BandRange(*m_hw, settings.CenterFreq, start, stop);
    current->SetIFFreqRange(start, stop);
    BandRange(*m_hw, current->GetIFCenterFreq(), start, stop);
    current->SetRFFreqRange(start, stop);
  }
  return noError;
}

std::int32_t cCalibrationBexel::GetPreampSetting() { return m_hw->GetGainSettings()->PreampEnable ? 1 : 0; }

// ------------------------------------------------------------ calibration sources

ReturnStatus cCalibrationBexel::SetCalibrationSourcePath(std::int32_t type) {
  struct Route {
    bool norm125MHz, norm10MHz, prbsReset, sourceEnable, sourceSelect, bridge, prbs, prbsHiRes, prbsOutDisable, input;
  };
  static constexpr Route kNormalOperation = {false, false, true, false, false, true, false, false, true, true};
  // The row number is the type, and the columns follow the order of Route's fields. A new field or
  // row therefore has to keep both orders, and the range check below has to grow with the table.
  static constexpr Route kRoutes[] = {
      kNormalOperation,
      {false, true, true, true, true, false, false, false, true, false},    // 1: 10 MHz alignment tone
      {true, true, true, true, true, false, false, false, true, false},     // 2: 112 MHz alignment tone
      {false, false, false, false, false, false, true, false, true, false},  // 3: internal PRBS
      {false, false, false, false, false, false, true, false, false, true},  // 4: PRBS to the input path
      {false, false, false, false, false, false, true, true, true, false},   // 5: high-resolution PRBS
  };
  // Type 0 and types outside 1 to 5, such as -1 or 6, restore normal operation instead of failing.
  const Route& r = type >= 1 && type <= 5 ? kRoutes[type] : kNormalOperation;
  VYX_API::RFControlBase& rf = *m_rfControl;
  // Every switch of the route is written on each call, so the result does not depend on the route
  // set before.
  rf.SetNorm125MHzSelect(r.norm125MHz);
  rf.SetNorm10MHzEnable(r.norm10MHz);
  rf.SetNormPRBSReset(r.prbsReset);
  rf.SetNrmSourceEnable(r.sourceEnable);
  rf.SetNrmSourceSelect(r.sourceSelect);
  rf.SetBridgeSwitchSelect(r.bridge);
  rf.SetPRBSEnable(r.prbs);
  rf.SetPRBSHiResEnable(r.prbsHiRes);
  rf.SetPRBSOutputDisable(r.prbsOutDisable);
  rf.SetInputSwitchSelect(r.input);
  return noError;
}

// ------------------------------------------------------------ warm-up and re-alignment thresholds

ReturnStatus cCalibrationBexel::Get_CAL_Warmup(bool* on) {
  if (on == nullptr) return errorParameter;
  *on = g_calWarmup.load(std::memory_order_relaxed);
  return noError;
}

ReturnStatus cCalibrationBexel::Set_CAL_Warmup(bool on) {
  if (on) {
    m_manager->SetTgSweepParams(kWarmupSweepStartHz, kWarmupSweepStopHz, kWarmupSweepPoints, kWarmupSweepMode);
    m_manager->TgSweepRun();
  } else {
    m_manager->TgSweepStop();
  }
  // Relaxed order is enough because the flag stands alone: no other data is published through it.
  g_calWarmup.store(on, std::memory_order_relaxed);
  return noError;
}

// The upper and the lower limit both return the same constant, so a change to it moves both.
ReturnStatus cCalibrationBexel::GetAlignTempLimitUpper(double* degC) {
  if (degC == nullptr) return errorParameter;
  *degC = kAlignTempLimitDegC;
  return noError;
}

ReturnStatus cCalibrationBexel::GetAlignTempLimitLower(double* degC) {
  if (degC == nullptr) return errorParameter;
  *degC = kAlignTempLimitDegC;
  return noError;
}

ReturnStatus cCalibrationBexel::GetMinutesForFirstAlignment(std::int32_t* minutes) {
  if (minutes == nullptr) return errorParameter;
  *minutes = kMinutesForFirstAlignment;
  return noError;
}

ReturnStatus cCalibrationBexel::GetMinutesForOtherAlignment(std::int32_t* minutes) {
  if (minutes == nullptr) return errorParameter;
  *minutes = kMinutesForOtherAlignment;
  return noError;
}

}  // namespace VYXBexel_API
