// The capture primitives and the alignment of the Orlin engine: ADC captures
// and their power, the measurement set-up that bypasses the gain plan, and
// the IF normalisation against the internal noise source that the alignment
// runs at two centre frequencies.
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "sigcore/dsp/Spectrum.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXOrlin_API {

using VYX_API::errorDataNotReady;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// Load resistance that CalGP_GetAdcPeakPower divides the squared RMS voltage by to get watts.
constexpr double kOrlinLoadOhms = 50.0;
// Turns a normalised sample into a signed code: 1.0 becomes 32767, and -0.5 becomes -16383 once
// the cast has dropped the fraction.
constexpr float kOrlinCodesPerFullScale = 32767.0f;
constexpr double kOrlinTriggerPositionPercent = 50.0;
constexpr std::int32_t kOrlinFreeRunTrigger = 0;

// The calibration mode of the device manager, restored when the scope ends.
class CalibrationModeScope {
 public:
  explicit CalibrationModeScope(VYX_API::DataManagerBase& manager)
      : m_manager(manager), m_saved(manager.GetCalibrationMode()) {
    // The previous mode is already saved by the initialiser list when this line overwrites it, so
    // nested scopes each hand back the mode they found.
    m_manager.SetCalibrationMode(true);
  }
  ~CalibrationModeScope() { m_manager.SetCalibrationMode(m_saved); }
  CalibrationModeScope(const CalibrationModeScope&) = delete;
  CalibrationModeScope& operator=(const CalibrationModeScope&) = delete;

 private:
  // Held by reference, so the manager has to outlive the scope.
  VYX_API::DataManagerBase& m_manager;
  bool m_saved;
};

// The internal normalisation source on or off, in one register transaction.
void SwitchNormalizationSource(VYX_API::RFControlBase& rf, bool on) {
  rf.openTransaction();
  rf.SetNrmSourceSelect(on);
  rf.SetNrmSourceEnable(on);
  rf.closeTransaction();
}

}  // namespace

// ------------------------------------------------------------ ADC captures

ReturnStatus cCalibrationOrlin::CaptureADC(DSPL::VecReal32& samples) {
  // A run that fails to start returns at once: there is nothing to stop, and the caller's vector
  // is untouched.
  if (const ReturnStatus status = m_manager->Run(false)) return status;
  bool ready = false;
  ReturnStatus status = m_manager->WaitForIQDataReady(kCaptureTimeoutMs, &ready);
  // The wait can return noError with the ready flag still false; that becomes an error here so
  // that no samples are fetched.
  if (status == noError && !ready) status = errorDataNotReady;
  // Every capture that was started is stopped, a timed-out wait included, so
  // that no transfer is left running.
  const ReturnStatus stopped = m_manager->Stop();
  // A failed wait is reported ahead of a failed stop, because it came first.
  if (status != noError) return status;
  if (stopped != noError) return stopped;
  // The resize happens only after a complete capture. After an earlier failure the vector keeps
  // the size it came with, which CalGP_GetAdcPowerAndCodes uses to detect that there are no codes.
  samples.Resize(m_adcCaptureLength);
  return m_iqConsumer->GetADCSamples(samples, m_adcCaptureLength, kSampleScale, nullptr);
}

ReturnStatus cCalibrationOrlin::CalGP_GetAdcPeakPower(float* dBm) {
  if (dBm == nullptr) return errorParameter;
  // Sized before the capture because the estimator below runs even when CaptureADC failed ahead of
  // its own resize.
  DSPL::VecReal32 samples(m_adcCaptureLength);
  const ReturnStatus status = CaptureADC(samples);
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  float start = kWideWindowStart;
  float width = kWideWindowWidth;
  // The LF path is tested first, so it takes its own window whatever the digital IF is. Otherwise
  // a digital IF at or below the limit picks the narrow window, and the rest keep the wide one.
  if (settings.LFPath) {
    start = kLFWindowStart;
    width = kLFWindowWidth;
  } else if (settings.DigitalIFFreq <= kNarrowWindowDigitalIFHz) {
    start = kNarrowWindowStart;
    width = kNarrowWindowWidth;
  }
  float amplitude = 0.0f;
  m_cwEstimator.Estimate(amplitude, samples, start, width);
  // The estimator gives a sine's peak amplitude, so power is (A/sqrt 2) squared over 50 ohms: an
  // amplitude of 1.0 gives 0.5 / 50 = 0.01 W, which is 10 dBm.
  const double rms = amplitude / std::sqrt(2.0);
  // Written after a failed capture too: the caller reads the status.
  *dBm = static_cast<float>(DSPL::UnitConversion::Watt2dBm(rms * rms / kOrlinLoadOhms));
  return status;
}

ReturnStatus cCalibrationOrlin::CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode, std::int32_t* minCode) {
  if (power == nullptr) return errorParameter;
  DSPL::VecReal32 samples;
  const ReturnStatus status = CaptureADC(samples);
  double dBm = 0.0;
  m_iqConsumer->GetADCPower(&dBm, samples);
  *power = static_cast<float>(dBm);
  // Both code outputs are optional, and they are left unwritten when the capture delivered no
  // samples, since an empty vector has no extremes.
  if ((maxCode != nullptr || minCode != nullptr) && samples.GetSize() > 0) {
    // The scaling works on a copy, so the captured samples keep their normalised values.
    DSPL::VecReal32 codes(samples);
    codes.Mul(kOrlinCodesPerFullScale);
    if (maxCode != nullptr) *maxCode = static_cast<std::int32_t>(codes.Max());
    if (minCode != nullptr) *minCode = static_cast<std::int32_t>(codes.Min());
  }
  return status;
}

ReturnStatus cCalibrationOrlin::CalGP_GetAdcPower(float* power) { return CalGP_GetAdcPowerAndCodes(power, nullptr, nullptr); }

// ------------------------------------------------------------ measurement set-up

ReturnStatus cCalibrationOrlin::ConfigureMeasurement(double iqBandwidth, std::int32_t captureLength, bool inputAtten,
                                                     bool preamp, bool meAmp, double rfAttenDb, double ifVgaDb,
                                                     double lfVgaDb) {
  // The first error is remembered while the remaining settings are still applied. The returned
  // status covers the bandwidth and the capture length only.
  ReturnStatus first = m_manager->SetIQBandwidth(iqBandwidth);
  const ReturnStatus length = SetAdcCaptureLength(captureLength);
  if (first == noError) first = length;

  VYX_API::RFControlBase& rf = *m_rfControl;
  // These settings go straight to the RF control, so the manager's cached gain settings no longer
  // match the hardware afterwards; NormDataOrlin_Run re-tunes for that reason.
  rf.openTransaction();
  rf.Set20dBAttenEnable(inputAtten);
  rf.SetPreampSelect(preamp);
  rf.SetMEAmpSelect(meAmp);
  // The attenuator and both gain stages are optional: a null pointer skips that stage without an
  // error.
  if (VYX_API::iAttenuator* attenuator = rf.GetRFAttenuator()) attenuator->SetAttenuation(rfAttenDb);
  if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(ifVgaDb);
  if (VYX_API::iGain* gain = rf.GetLFGain()) gain->SetGain(lfVgaDb);
  rf.closeTransaction();

  m_manager->SetTriggerMode(kOrlinFreeRunTrigger);
  m_manager->SetTriggerPositionPercent(kOrlinTriggerPositionPercent);
  return first;
}

// ------------------------------------------------------------ IF normalisation

ReturnStatus cCalibrationOrlin::MeasureIFNormalization(double centreHz, const IFChanRespNormCalSetup& setup,
                                                       DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                                                       double* tuningOffset, bool* lo1HighSide,
                                                       std::int32_t* firstIFPath) {
  const std::int32_t first = setup.FirstBin;
  const std::int32_t last = setup.LastBin;
  const std::int32_t block = setup.SamplesPerSpectrum;
  const std::int32_t length = setup.SpectrumLength;
  const std::int32_t blocks = setup.Averages;
  // A set-up record from the instrument is checked before it sizes anything.
  if (block < 1 || length < 2 || blocks < 1 || first < 0 || last < first || last >= length || block > length ||
      setup.OutputPoints < 1) {
    return errorParameter;
  }
  // The product is formed in 64 bits because it can exceed the 32-bit capture length: 65536
  // samples times 40000 averages is 2,621,440,000, above INT32_MAX, and is refused.
  const std::int64_t total = static_cast<std::int64_t>(block) * blocks;
  if (total > INT32_MAX) return errorParameter;

  // Placed after the parameter checks and before the first setting, so every later return restores
  // the calibration mode.
  CalibrationModeScope mode(*m_manager);
  // One capture holds all the averages back to back, hence the length of block times blocks.
  if (const ReturnStatus status =
          ConfigureMeasurement(setup.IQBandwidth, static_cast<std::int32_t>(total), setup.InputAttenEnable != 0,
                               setup.PreampEnable != 0, setup.MEAmpEnable != 0, setup.RFAttenSetting,
                               setup.IFVGASetting, 0.0)) {
    return status;
  }
  DSPL::Spectrum spectrum(length);
  spectrum.SetUnit(DSPL::PowerUnitInLinear);
  if (const ReturnStatus status = m_manager->SetCenterFreqInternal(centreHz)) return status;
  // Read after the tune, so that the rate belongs to the centre frequency being measured.
  double fs = 0.0;
  if (const ReturnStatus status = m_manager->GetADCSampleRate(&fs)) return status;
  const double step = fs / (length - 1);
  // Puts the middle of the kept bins on the centre. With bins 100 to 200 and a step of 100 kHz,
  // the axis starts 50 steps, or 5 MHz, below it; an odd span rounds down in the integer division.
  const double start = centreHz - ((last - first) / 2) * step;
  freqs.Resize(setup.OutputPoints);
  for (std::int32_t i = 0; i < setup.OutputPoints; ++i) freqs[i] = start + i * step;

  DSPL::VecReal32 samples;
  if (const ReturnStatus status = CaptureADC(samples)) return status;
  // Taken after the capture, so the tuning offset and LO side describe the tune that produced
  // these samples.
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  if (tuningOffset != nullptr) *tuningOffset = settings.TuningOffset;
  if (lo1HighSide != nullptr) *lo1HighSide = settings.LO1HighSide;
  if (firstIFPath != nullptr) *firstIFPath = settings.Reserved;

  // Both end bins are included: 100 to 200 keeps 101.
  const std::int32_t kept = last - first + 1;
  DSPL::VecReal64 sum(kept);
  sum.SetZero();
  DSPL::VecReal32 blockSamples(block);
  DSPL::VecReal32 magnitudes;
  for (std::int32_t b = 0; b < blocks; ++b) {
    // Block b starts at b * block. The total was checked against INT32_MAX, so this index cannot
    // overflow, and the last block ends exactly at the capture's end.
    const float* from = samples.GetPtr(b * block);
    for (std::int32_t i = 0; i < block; ++i) blockSamples[i] = from[i];
    spectrum.Apply(magnitudes, blockSamples);
    for (std::int32_t i = 0; i < kept; ++i) sum[i] += magnitudes[first + i];
  }
  levels.Resize(kept);
  // The average is taken on the linear values and converted once; averaging decibels would give a
  // different level.
  for (std::int32_t i = 0; i < kept; ++i) levels[i] = DSPL::UnitConversion::VoltageRatio2dB(sum[i] / blocks);
  return noError;
}

ReturnStatus cCalibrationOrlin::RunAlignment() {
  Log(kAlignmentLogMask, "%s", "Alignment started");
  const ReturnStatus status = NormDataOrlin_Run();
  Log(kAlignmentLogMask, "Alignment finished, return code %d", status);
  return status;
}

ReturnStatus cCalibrationOrlin::NormDataOrlin_Run() {
  // Saved before the loop, because each measurement moves the centre frequency.
  double savedCentreHz = 0.0;
  double savedRefLevelDbm = 0.0;
  m_manager->GetCenterFreq(&savedCentreHz);
  m_manager->GetReferenceLevel(&savedRefLevelDbm);

  IFChanRespNormCalSetup setup;
  m_constants->GetIFChanRespNormCalibConstant().GetCalSetup(&setup);

  SwitchNormalizationSource(*m_rfControl, true);
  ReturnStatus result = noError;
  // The first failure leaves the loop by break, not return, so the source is still switched off
  // and the settings are still restored below.
  for (const double centreHz : setup.NormCenterFreqs) {
    DSPL::VecReal64 freqs, levels;
    double offset = 0.0;
    bool loHighSide = false;
    std::int32_t firstIF = 0;
    result = MeasureIFNormalization(centreHz, setup, freqs, levels, &offset, &loHighSide, &firstIF);
    if (result != noError) break;
    // The spectrum's bins run the other way from the stored references.
    const std::int32_t n = levels.GetSize();
    // Only the levels are reversed, the frequencies stay ascending. With five levels, 0 swaps with
    // 4 and 1 with 3, and the middle one stays.
    for (std::int32_t i = 0; i < n / 2; ++i) std::swap(levels[i], levels[n - 1 - i]);
    result = IFNormOf(firstIF).Normalize(freqs, levels, centreHz, offset, loHighSide);
    if (result != noError) break;
  }

  // The drift may have changed: the IF-path corrections rebuild.
  m_channelCorrections[kCorrectionIF1High]->InvalidateExternal();
  m_channelCorrections[kCorrectionIF1Low]->InvalidateExternal();
  SwitchNormalizationSource(*m_rfControl, false);
  // The measurement wrote past the gain plan's cache: three forced re-tunes
  // bring every cached setting back onto the instrument.
  m_manager->ResetCachedValues(kRestoreTuneFirstHz, savedRefLevelDbm);
  m_manager->ResetCachedValues(kRestoreTuneSecondHz, savedRefLevelDbm);
  // This tune has to come last, since it is the one that leaves the instrument at the saved centre
  // frequency.
  m_manager->ResetCachedValues(savedCentreHz, savedRefLevelDbm);

  Log(kAlignmentLogMask, "Alignment complete %1.1f degC, returned to CF: %1.6f MHz, RLEV: %1.0f dBm",
      SensorTemperature(), savedCentreHz / 1e6, savedRefLevelDbm);
  return result;
}

}  // namespace VYXOrlin_API
