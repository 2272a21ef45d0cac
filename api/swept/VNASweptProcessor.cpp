/*
 * Reduces two sampled records of the same tone to one complex ratio, reflection over reference.
 * ProcessResult first copies the frequencies, then checks the reference and the reflection in
 * turn, and only then weights, trims and estimates both records in place. The raw ratio still
 * contains the phase the tone gained between the captures, which the timestamps are used to
 * remove. The window is kept between points, and ReleaseBuffers frees it.
 */
#include "api/swept/VNASweptProcessor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/VNAMeasurementConfig.h"
#include "api/usb/UsbLog.h"
#include "meascore/CWPhasorEstimator.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

namespace {

// The record at the place of the first key 0 in the key list (null: none).
SweptChannelRecord* VNAProcReferenceRecord(SweptAcquisitionData& data) {
  // The key list and the records are matched by position, so a key whose place lies beyond the
  // records counts as no reference.
  const auto key = std::find(data.channelKeys.begin(), data.channelKeys.end(), SweptAcquisitionConfig::kReferenceChannel);
  if (key == data.channelKeys.end()) return nullptr;
  const auto place = static_cast<std::size_t>(key - data.channelKeys.begin());
  return place < data.channels.size() ? &data.channels[place] : nullptr;
}

}  // namespace

VNASweptProcessor::VNASweptProcessor(DataManagerBase& manager) : SweptProcessorBase(manager) {}

VNASweptProcessor::~VNASweptProcessor() = default;

ReturnStatus VNASweptProcessor::CaptureStatus(std::uint16_t statusFlags) {
  // The order sets the priority when several bits are set: 0x0003 reports overrange, and 0x0022
  // reports the unlock rather than the missing frames.
  if ((statusFlags & kOverrangeBit) != 0) return kAdcOverrange;
  if ((statusFlags & kUnlockBits) != 0) return kOscillatorUnlock;
  if ((statusFlags & kMissingFramesBit) != 0) return errorDataNotReady;
  return noError;
}

ReturnStatus VNASweptProcessor::ProcessResult(const VNAControllerAcquisitionConfig& config,
                                              SweptAcquisitionData& data, VNAResult& result) {
  // The cast gives null both for an absent configuration and for one of another type.
  const auto* measurement = dynamic_cast<const VNAMeasurementConfig*>(data.measurementConfig.get());
  if (measurement == nullptr) return errorFailed;
  // Filled in before the checks that follow, so a point that fails them still carries its
  // frequencies.
  result.requestedFrequency = measurement->frequency;
  result.tgFrequency = measurement->tgFrequency;

  SweptChannelRecord* reference = VNAProcReferenceRecord(data);
  if (reference == nullptr) return errorFailed;
  // A bad reference ends the step here, and the result then holds the reference's flags without
  // those of the reflection.
  result.statusFlags = static_cast<std::uint16_t>(result.statusFlags | reference->statusFlags);
  if (const ReturnStatus status = CaptureStatus(reference->statusFlags); status != noError) return status;

  SweptChannelRecord* reflection = data.FindChannel(SweptAcquisitionConfig::kReflectChannel);
  if (reflection == nullptr) return errorFailed;
  result.statusFlags = static_cast<std::uint16_t>(result.statusFlags | reflection->statusFlags);
  if (const ReturnStatus status = CaptureStatus(reflection->statusFlags); status != noError) return status;

  // Records of 11,200 and 11,000 samples are both estimated over 11,000.
  const int n = std::min(reference->samples.GetSize(), reflection->samples.GetSize());
  const double tone = measurement->toneFrequency;
  const double rate = measurement->sampleRate;
  try {
    DSPL::CWPhasorEstimator estimator(n, tone, rate);
    // A selector the window does not know leaves it as it was.
    m_window.Update(n, config.windowSelector);
    if (m_window.type != 0) {
      const int length = m_window.coefficients.GetSize();
      if (reference->samples.GetSize() == length) reference->samples.Mul(m_window.coefficients);
      if (reflection->samples.GetSize() == length) reflection->samples.Mul(m_window.coefficients);
    }
    // Both phasors over the samples both records have.
    if (reference->samples.GetSize() > n) reference->samples.Truncate(0, n);
    if (reflection->samples.GetSize() > n) reflection->samples.Truncate(0, n);
    const DSPL::Cplx64 pRef = estimator.EstimatePhasor(reference->samples);
    const DSPL::Cplx64 pRefl = estimator.EstimatePhasor(reflection->samples);

    // The reflection capture starts delta samples after the reference: the
    // tone has advanced by 2 pi delta tone / rate meanwhile.
    const std::uint64_t delta = reflection->timestamp >= reference->timestamp
                                    ? reflection->timestamp - reference->timestamp
                                    : reference->timestamp - reflection->timestamp;
    // Whole turns do not affect the phase, so only the fraction is kept, which keeps the angle
    // small for sine and cosine. A delta of 13,440 samples at 28,000,150 Hz and 112 MS/s is
    // 3,360.018 cycles: 0.018 remains, a turn back of about 6.5 degrees.
    const double cycles = std::fmod(static_cast<double>(delta) * tone / rate, 1.0);
    const double angle = -2.0 * std::numbers::pi * cycles;
    const double turnRe = std::cos(angle);
    const double turnIm = std::sin(angle);
    // Complex division written out: the reflection times the conjugate of the reference, over the
    // reference's squared magnitude. A reflection of 1 over a reference of 2i gives 0 - 0.5i. A
    // gain common to both captures cancels here.
    const double norm = pRef.re * pRef.re + pRef.im * pRef.im;
    const double ratioRe = (pRefl.re * pRef.re + pRefl.im * pRef.im) / norm;
    const double ratioIm = (pRefl.im * pRef.re - pRefl.re * pRef.im) / norm;
    // Multiplies by a phasor of length one, so the phase changes and the magnitude stays.
    result.reflection.re = ratioRe * turnRe - ratioIm * turnIm;
    result.reflection.im = ratioRe * turnIm + ratioIm * turnRe;
  } catch (const DSPL::DSPLException& e) {
    // Empty records, or a tone or rate the estimate cannot take: the sweep
    // goes on, this point carries the failure.
    VYX_USB_LOG(LOG_ERROR, "VNASweptProcessor::ProcessResult() at %f MHz failed (%d)", measurement->frequency / 1e6,
                e.GetErrorCode());
    return errorFailed;
  }
  return noError;
}

ReturnStatus VNASweptProcessor::ReleaseBuffers() {
  m_window.Release();
  return noError;
}

}  // namespace VYX_API
