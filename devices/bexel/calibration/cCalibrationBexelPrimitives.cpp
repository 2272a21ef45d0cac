/*
 * Takes ADC captures for the calibrations, turns them into tone and total power, and lists the
 * instrument's calibration bands. A capture runs through AcquireCapture, which starts the manager,
 * lets ReadStartedCapture wait, copy and judge the samples, and then stops it. The length read
 * comes from m_adcCaptureLength, so SetAdcCaptureLength, or a caller such as AcquireComb that sets
 * the member itself, has to come first. The power readings work on what the capture left and hand
 * its status back beside the value. The band queries share one count of covered bands and differ
 * in how they shift the edges.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "devices/common/iRFPathIFAttenCalibConstant.h"
#include "hostutil/LogMasks.h"
#include "platform/os/MessageBox.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace VYXBexel_API {

using VYX_API::errorDataNotReady;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

constexpr std::int32_t kCaptureTimeoutMs = 1000;
// Converter codes to samples: full scale 1.0.
constexpr float kSampleScale = 1.0f / 32767.0f;
// The inverse of kSampleScale, used to turn samples back into converter codes.
constexpr float kCodesPerFullScale = 32767.0f;

constexpr std::uint16_t kOverrangeBit = 0x0001;
// Bits 1 to 3 of the record flags; one set bit is enough to report an unlock.
constexpr std::uint16_t kUnlockBits = 0x000E;
// A further unlock bit, wired only on LO architecture 1.
constexpr std::uint16_t kArchitecture1UnlockBit = 0x0800;
constexpr std::int32_t kArchitectureWithExtraUnlock = 1;

constexpr double kLoadOhms = 50.0;

// The band tables count a band's stop as its own; the neighbours' values
// step off it by these.
constexpr double kBandStartStepHz = 1.0;
// Added to the inner band edges by GetCalBandEdges; the lowest start and the highest stop stay
// put.
constexpr double kBandEdgeMarginHz = 0.5e6;
constexpr double kBandStopStartOffsetHz = 1e6;

double AmplitudeToDbm(double amplitude) {
  const double rms = amplitude / std::sqrt(2.0);
  return DSPL::UnitConversion::Watt2dBm(rms * rms / kLoadOhms);
}

// The bands of the hardware model that the instrument covers: band 0 always,
// then every following band starting at or below the maximum frequency
// (less the step), up to the first that does not.
std::int32_t CoveredBands(VYX_API::cHW& hw, VYX_API::BandRecord*& bands) {
  std::int32_t n = 0;
  bands = nullptr;
  hw.GetBandTable(&n, &bands);
  if (bands == nullptr || n <= 0) return 0;
  const VYX_API::HardwareInfo* info = hw.GetHardwareInfo();
  // Without hardware information the limit is 0 Hz, so bands starting at or above zero are not
  // added to band 0.
  const double maxFreq = info != nullptr ? info->MaxCenterFreq : 0.0;
  std::int32_t count = 1;
  while (count < n && bands[count].StartFreq + kBandStartStepHz <= maxFreq) ++count;
  return count;
}

// A new array of the start-side pairs: (start, stop - 1 Hz), the last
// band's own stop closing the last pair.
double* StartPairs(const VYX_API::BandRecord* bands, std::int32_t count) {
  // The array holds two values per band and passes to the caller, who has to release it with
  // delete[].
  double* pairs = new double[2 * static_cast<std::size_t>(count)];
  for (std::int32_t i = 0; i < count; ++i) {
    pairs[2 * i] = bands[i].StartFreq;
    // Where one band stops and the next starts at 3 GHz, the lower pair ends at 2 999 999 999 Hz,
    // so the shared frequency belongs to one pair.
    pairs[2 * i + 1] = i == count - 1 ? bands[i].StopFreq : bands[i].StopFreq - kBandStartStepHz;
  }
  return pairs;
}

// A new array of the stop-side pairs: (start + 1 MHz, stop).
double* StopPairs(const VYX_API::BandRecord* bands, std::int32_t count) {
  double* pairs = new double[2 * static_cast<std::size_t>(count)];
  for (std::int32_t i = 0; i < count; ++i) {
    // A start of 3 GHz becomes 3.001 GHz, while the stop is kept exactly.
    pairs[2 * i] = bands[i].StartFreq + kBandStopStartOffsetHz;
    pairs[2 * i + 1] = bands[i].StopFreq;
  }
  return pairs;
}

// *out := the new array that make builds for the covered bands; none for no bands.
template <class Make>
ReturnStatus BandPairs(VYX_API::cHW& hw, double** out, Make make) {
  if (out == nullptr) return errorParameter;
  VYX_API::BandRecord* bands = nullptr;
  const std::int32_t count = CoveredBands(hw, bands);
  // With no bands *out keeps the value it came with and the result is still noError, so a caller
  // should set the pointer to null beforehand to recognise the case.
  if (count > 0) *out = make(bands, count);
  return noError;
}

}  // namespace

// ------------------------------------------------------------ ADC captures

ReturnStatus cCalibrationBexel::CalGP_AcquireADcData(DSPL::VecReal32& samples) {
  return AcquireCapture(samples, nullptr, true);
}

// The quiet form of the capture: it also asks for the timestamp, and an overrange or unlock comes
// back as a status without a log entry or message.
ReturnStatus cCalibrationBexel::CalGP_AcquireADcDataEx(DSPL::VecReal32& samples, std::uint64_t* timestamp) {
  return AcquireCapture(samples, timestamp, false);
}

ReturnStatus cCalibrationBexel::AcquireCapture(DSPL::VecReal32& samples, std::uint64_t* timestamp, bool report) {
  // A start that fails returns before Stop, which is reserved for captures that did start.
  if (const ReturnStatus status = m_manager->Run(false)) return status;
  const ReturnStatus result = ReadStartedCapture(samples, timestamp, report);
  // Every capture that was started is stopped, a failed or timed-out wait
  // included, so that no transfer is left running.
  m_manager->Stop();
  return result;
}

ReturnStatus cCalibrationBexel::ReadStartedCapture(DSPL::VecReal32& samples, std::uint64_t* timestamp, bool report) {
  bool ready = false;
  if (const ReturnStatus status = m_manager->WaitForIQDataReady(kCaptureTimeoutMs, &ready)) return status;
  // A wait that ends without an error can still have timed out; the ready flag tells the two
  // apart.
  if (!ready) return errorDataNotReady;

  const std::int32_t length = m_adcCaptureLength;
  samples.Resize(length);
  if (const ReturnStatus status = m_iqConsumer->GetADCSamples(samples, length, kSampleScale, timestamp)) {
    return status;
  }

  // The flags are judged after the samples are copied, so on overrange or unlock the caller still
  // receives the data along with the error.
  VYX_API::ConsumerAcqInfo info{};
  if (const ReturnStatus status = m_iqConsumer->GetAcqInfo(&info)) return status;
  const std::uint16_t word = info.recordFlags;
  VYX_API::GlobalLogger& logger = VYX_API::GLOGGER();
  // Overrange is tested before unlock: a word of 0x0003 carries both and returns the overrange,
  // the status on which AcquireComb adds attenuation and tries again.
  if (word & kOverrangeBit) {
    if (report && logger.isSetCurrentOptionMask(VYX_API::OPT_PAUSE_ADC_OVERRANGE)) {
      Log(VYX_API::LOG_ERROR, "CalGP_AcquireADcData(pts=%d)  *** ERROR %s (%d)", length,
          ErrorText(kStatusADCOverrange), kStatusADCOverrange);
      // In place of the pause: the message never waits for a user.
      vyx::os::showMessage("Error", "ADC Overrange detected.");
    }
    return kStatusADCOverrange;
  }
  // The mask is 0x000E, or 0x080E on LO architecture 1. Elsewhere the extra bit is ignored.
  std::uint16_t mask = kUnlockBits;
  const VYX_API::HardwareInfo* hardware = m_hw->GetHardwareInfo();
  if (hardware != nullptr && hardware->LOArchitecture == kArchitectureWithExtraUnlock) mask |= kArchitecture1UnlockBit;
  if (word & mask) {
    if (report) {
      Log(VYX_API::LOG_ERROR, "CalGP_AcquireADcData(pts=%d) UNLOCK, mask=0x%x  *** ERROR %s (%d)", length,
          static_cast<unsigned>(word), ErrorText(kStatusOscUnlock), kStatusOscUnlock);
      if (logger.isSetCurrentOptionMask(VYX_API::OPT_PAUSE_OSC_UNLOCK)) {
        vyx::os::showMessage("Error", "Oscillator Unlock detected.");
      }
    }
    return kStatusOscUnlock;
  }
  return noError;
}

const char* cCalibrationBexel::ErrorText(ReturnStatus status) const {
  const char* text = m_manager->GetErrorString(status);
  // Never null, because the result goes straight into %s arguments of the log calls.
  return text != nullptr ? text : "";
}

double cCalibrationBexel::SensorTemperature() const {
  VYX_API::iTempSense* sensor = m_rfControl->GetTempSensor();
  return sensor != nullptr ? sensor->ReadTemperature() : 0.0;
}

// ------------------------------------------------------------ tone and capture power

ReturnStatus cCalibrationBexel::CalGP_GetAdcPeakPower(float* dBm) {
  if (dBm == nullptr) return errorParameter;
  // A copy, so that the window, the offset and the log lines all use the tuning found at entry.
  const VYX_API::FreqSettings settings = *m_hw->GetHWSettings();
  const char* path = settings.LFPath ? "LF" : "RF";
  const double centreMHz = settings.CenterFreq / 1e6;
  Log(VYX_API::LOG_CAL_DETAIL, "CalGP_GetAdcPeakPower %s CF=%1.3f MHz", path, centreMHz);

  float start = 0.0f;
  float width = 0.0f;
  PeakPowerWindow(settings.LFPath, settings.CenterFreq, start, width);

  DSPL::VecReal32 samples;
  ReturnStatus status = noError;
  // One pass is certain; its level then sets the final count through PeakPowerPasses, and the
  // first reading stays in the average.
  std::int32_t passes = 1;
  double sum = 0.0;
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    // After a failed capture the later passes read the last one again.
    if (status == noError) status = CalGP_AcquireADcData(samples);
    float amplitude = 0.0f;
    m_cwEstimator.Estimate(amplitude, samples, start, width);
    sum += amplitude;
    if (pass == 0) {
      const double first = AmplitudeToDbm(amplitude);
      passes = PeakPowerPasses(first);
      Log(VYX_API::LOG_CAL_DETAIL, "CalGP_GetAdcPeakPower(samp=%d), power read=%1.3f dBm, taking %d averages",
          m_adcCaptureLength, first, passes);
    }
  }

  double offset = 0.0;
  if (!settings.LFPath && settings.CenterFreq <= kLowRFCentreHz) {
    // The set-up measures there with the IF attenuator fully in.
    if (DSPL::iRFPathIFAttenCalibConstant* atten = m_constants->GetRFPathIFAttenConstant()) {
      // The correction is subtracted from the reading: one of 2 dB lowers the result by 2 dB.
      // Without the table the offset stays 0.
      offset = -atten->GetAttenCorrection_dB(kFullIFAttenuationDb);
    }
  }
  // The mean is taken over amplitudes, not dB values: 0.1 and 0.3 average to 0.2, which is 0.4 mW
  // or about -3.98 dBm.
  const double power = AmplitudeToDbm(sum / passes) + offset;
  *dBm = static_cast<float>(power);
  Log(VYX_API::LOG_CAL_DETAIL, "CalGP_GetAdcPeakPower(nAvg=%d) %s CF=%1.3f MHz pwr=%1.3f ifGainOffset=%1.2f dB", passes,
      path, centreMHz, power, offset);
  // An overrange is logged as an event and other failures as errors. In both cases *dBm has
  // already been written, so callers must check the status before using it.
  if (status == kStatusADCOverrange) {
    Log(VYX_API::LOG_EVENT, "CalGP_GetAdcPeakPower(nAvg=%d)=%1.2f  %s (%d)", passes, power, ErrorText(status), status);
  } else if (status != noError) {
    Log(VYX_API::LOG_ERROR, "CalGP_GetAdcPeakPower(nAvg=%d)=%1.2f  *** ERROR %s (%d)", passes, power,
        ErrorText(status), status);
  }
  return status;
}

// Averages in watts: readings of 0 and 10 dBm give 5.5 mW, about 7.4 dBm, not 5. A count below 1
// is taken as 1.
double cCalibrationBexel::AveragedPeakPower(std::int32_t readings, ReturnStatus* first) {
  const std::int32_t n = std::max<std::int32_t>(readings, 1);
  double watts = 0.0;
  for (std::int32_t r = 0; r < n; ++r) {
    float dBm = 0.0f;
    if (const ReturnStatus status = CalGP_GetAdcPeakPower(&dBm)) {
      // Keeps the earliest error over several calls, so the caller must start *first at noError.
      // The failed point gives up its remaining readings and returns the marker level.
      if (*first == noError) *first = status;
      return kFailedPointDbm;
    }
    watts += DSPL::UnitConversion::dBm2Watt(static_cast<double>(dBm));
  }
  return DSPL::UnitConversion::Watt2dBm(watts / n);
}

ReturnStatus cCalibrationBexel::GetAdcPeakPowerCorrected(float* dBm) {
  if (dBm == nullptr) return errorParameter;
  // The normalisation is added whatever the status, so a failed reading is shifted too.
  const ReturnStatus status = CalGP_GetAdcPeakPower(dBm);
  *dBm = static_cast<float>(*dBm + m_constants->GetPathGainNorm());
  return status;
}

ReturnStatus cCalibrationBexel::CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode, std::int32_t* minCode) {
  if (power == nullptr) return errorParameter;
  DSPL::VecReal32 samples;
  const ReturnStatus status = CalGP_AcquireADcData(samples);
  double dBm = 0.0;
  m_iqConsumer->GetADCPower(&dBm, samples);
  *power = static_cast<float>(dBm);
  if (maxCode != nullptr || minCode != nullptr) {
    // Mul scales in place, so the codes get their own copy. The casts drop the fraction: a peak of
    // 0.5 is 16383.5 and is returned as 16383.
    DSPL::VecReal32 codes(samples);
    codes.Mul(kCodesPerFullScale);
    if (maxCode != nullptr) *maxCode = static_cast<std::int32_t>(codes.Max());
    if (minCode != nullptr) *minCode = static_cast<std::int32_t>(codes.Min());
  }
  return status;
}

ReturnStatus cCalibrationBexel::CalGP_GetAdcPower(float* power) {
  return CalGP_GetAdcPowerAndCodes(power, nullptr, nullptr);
}

// ------------------------------------------------------------ capture set-up and normalisation

ReturnStatus cCalibrationBexel::SetAdcCaptureLength(std::int32_t samples) {
  // Two real samples make the smallest record, one complex sample. A request for 1000 is rounded
  // up to 1024 and gives a record length of 512.
  if (samples < 2) return errorParameter;
  m_adcCaptureLength = DSPL::MathUtils::GetPowerOfTwoInteger_GTorEQ(samples);
  // The record length counts complex samples, two real ADC samples each.
  return m_manager->SetIQRecordLength(m_adcCaptureLength / 2);
}

ReturnStatus cCalibrationBexel::SetCalibrationPathMode(std::int32_t mode) {
  if (mode < 1 || mode > 3) return errorParameter;
  m_hw->SetSignalPathMode(mode);
  return noError;
}

ReturnStatus cCalibrationBexel::SetRFPathGainNorm(double freq, float dB) { return CalibConstantBase::SetNormAt(freq, dB); }

ReturnStatus cCalibrationBexel::GetRFPathGainNorm(double freq, float* dB) { return CalibConstantBase::GetNormAt(freq, dB); }

ReturnStatus cCalibrationBexel::CalGP_AlignCW(bool preamp, float* dB) {
  // The value is corrected in place, so *dB must hold the level on entry: -20 dB with a drift of
  // 0.5 dB becomes -20.5 dB.
  if (dB == nullptr) return errorParameter;
  // The drift of the internal source at the LF normalisation frequency.
  *dB = static_cast<float>(*dB - m_constants->GetRFPathGainNormCalibConstant().AlignCW(preamp, 0));
  return noError;
}

// ------------------------------------------------------------ calibration bands

ReturnStatus cCalibrationBexel::GetCalBandCount(std::int32_t* count) {
  if (count == nullptr) return errorParameter;
  VYX_API::BandRecord* bands = nullptr;
  *count = CoveredBands(*m_hw, bands);
  return noError;
}

ReturnStatus cCalibrationBexel::GetCalBandStartFreqs(double** freqs) { return BandPairs(*m_hw, freqs, StartPairs); }

ReturnStatus cCalibrationBexel::GetCalBandEdges(double** freqs) {
  return BandPairs(*m_hw, freqs, [](const VYX_API::BandRecord* bands, std::int32_t count) {
    double* pairs = StartPairs(bands, count);
    // Skips the first and last values. Bands of 10 to 100 and 100 to 200 MHz give 10, 100.499999,
    // 100.5 and 200 MHz; a single band is left unshifted.
    for (std::int32_t i = 1; i < 2 * count - 1; ++i) pairs[i] += kBandEdgeMarginHz;
    return pairs;
  });
}

ReturnStatus cCalibrationBexel::GetCalBandStopFreqs(double** freqs) { return BandPairs(*m_hw, freqs, StopPairs); }

}  // namespace VYXBexel_API
