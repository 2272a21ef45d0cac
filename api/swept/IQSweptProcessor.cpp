/*
 * Turns the reference channel's ADC samples of one acquisition into an IQResult. ProcessResult
 * checks that the settings, the channel record and the filter are there and fills in the
 * frequencies; ProcessChannel then down-converts, filters if enabled, cuts to the record length
 * and derives the time stamps. The scratch vector and the filter state are reused from call to
 * call, so calls on one processor must not overlap.
 */
#include "api/swept/IQSweptProcessor.h"

#include <cmath>
#include <cstdint>

#include "api/consumers/AdcPower.h"
#include "api/consumers/IQBlkAcqInfo.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/SweptChannelRecord.h"
#include "api/usb/UsbLog.h"
#include "devices/common/ChannelCorrectionFilterBase.h"
#include "sigcore/dsp/SFIRFilter.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

namespace {

// A count of samples or clock ticks rounded to the nearest integer (halves
// away from zero); 0 for what is not positive.
std::uint64_t IQSweptRoundedTicks(double value) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(value > 0.0)) return 0;
  // The limit lies just under 2^64 (about 1.845e19), beyond which the conversion to an integer
  // would be undefined.
  if (value >= 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::round(value));
}

}  // namespace

IQSweptProcessor::IQSweptProcessor(DataManagerBase& manager) : SweptProcessorBase(manager) {}

IQSweptProcessor::~IQSweptProcessor() = default;

ReturnStatus IQSweptProcessor::ProcessResult(const IQControllerAcquisitionConfig& config, SweptAcquisitionData& data,
                                             IQResult& result) {
  if (!data.measurementConfig) return errorFailed;
  VYX_USB_LOG(LOG_SWEPT_IQ, "IQSweptProcessor::ProcessResult beginning for result at %fMHz",
              data.measurementConfig->frequency / 1e6);
  // The record carries the configuration by its base class; one of another kind yields null here
  // and fails the result.
  auto* measurement = dynamic_cast<IQMeasurementConfig*>(data.measurementConfig.get());
  if (measurement == nullptr) return errorFailed;
  result.centerFrequency = measurement->frequency;
  result.acquisitionFrequency = measurement->acquisitionFrequency;
  result.iqBandwidth = measurement->iqBandwidth;
  const SweptChannelRecord* record = data.FindChannel(SweptAcquisitionConfig::kReferenceChannel);
  // The filter must exist even when it is disabled, because ProcessChannel dereferences it to ask.
  const ReturnStatus status = record != nullptr && measurement->channelFilter
                                  ? ProcessChannel(config, *measurement, *record, result)
                                  : errorFailed;
  VYX_USB_LOG(LOG_SWEPT_IQ, "IQSweptProcessor::ProcessResult ending for result at %fMHz", measurement->frequency / 1e6);
  return status;
}

ReturnStatus IQSweptProcessor::ProcessChannel(const IQControllerAcquisitionConfig& config,
                                              IQMeasurementConfig& measurement, const SweptChannelRecord& record,
                                              IQResult& result) {
  const double frequencyMHz = measurement.frequency / 1e6;
  // The mask is tested first so that the power is not computed over the whole record when nobody
  // logs it.
  if (UsbLogMaskSet(LOG_IQ_ADC_POWER) && record.samples.GetSize() > 0) {
    VYX_USB_LOG(LOG_IQ_ADC_POWER, "IQSweptProcessor::ProcessResult() ADC Power at %f MHz: %f dBm", frequencyMHz,
                static_cast<double>(AdcPowerDbm(record.samples)));
  }
  result.channelStatusFlags = record.statusFlags;
  result.timestamp = record.timestamp;
  result.firstFrameId = record.firstFrameId;
  result.triggerIndex = record.triggerIndex;
  result.secondTriggerIndex = record.secondTriggerIndex;
  result.ppsIndex = record.ppsIndex;
  // Added to the flags already in the result, not written over them.
  result.statusFlags = static_cast<std::uint16_t>(result.statusFlags | record.statusFlags);

  try {
    // Built inside the try block, since settings it cannot plan are reported by exception.
    DecimatingDigitalSource source(measurement.digitalIFFrequency, measurement.iqBandwidth, measurement.sampleRate);
    ChannelCorrectionFilterBase& filter = *measurement.channelFilter;
    if (filter.IsEnabled()) {
      VYX_USB_LOG(LOG_CHAN_CORR_TIME, "IQSweptProcessor::ProcessResult() Applying IF and Channel Filter for %f MHz...",
                  frequencyMHz);
      source.Apply(m_intermediate, record.samples, true, 0.0);
      VYX_USB_LOG(LOG_CHAN_CORR_TIME, "IQSweptProcessor::ProcessResult() : Starting Apply.");
      // A new acquisition: the previous point's samples stay out of this
      // record.  The held state keeps its taps and set-up for a point whose
      // filter has not changed.
      if (m_filterState) m_filterState->Flush();
      // This class never creates the state itself: it starts out null and is handed to the filter
      // by its owning pointer.
      filter.Apply(result.samples, m_intermediate, m_filterState);
      VYX_USB_LOG(LOG_CHAN_CORR_TIME,
                  "IQSweptProcessor::ProcessResult() Finished Applying IF and Channel Filter for %f MHz...",
                  frequencyMHz);
    } else {
      source.Apply(result.samples, record.samples, true, 0.0);
    }
  } catch (const DSPL::DSPLException& e) {
    // A point the digital source cannot plan, or a record too short for it:
    // the sweep goes on, this result carries the failure.
    const char* message = e.GetMessage() != nullptr ? e.GetMessage() : "";
    VYX_USB_LOG(LOG_ERROR, "IQSweptProcessor::ProcessResult() at %f MHz failed: %s (%d)", frequencyMHz, message,
                e.GetErrorCode());
    // No partly processed samples leave with a failed result; the fields copied from the record
    // above stay filled.
    result.samples.Resize(0);
    return errorFailed;
  }

  const std::uint32_t length = config.recordLength;
  // A record length of 0 keeps all samples, and a result that is already shorter is left as it is.
  if (length != 0 && static_cast<std::uint64_t>(result.samples.GetSize()) > length) {
    result.samples.Truncate(0, static_cast<int>(length));
  }
  // Taken after the cut, so the share refers to the samples handed out. With 1001 samples, 25
  // percent and a decimation of 8, share is 250.25: triggerSample becomes 250, while the first
  // sample lies 2002 ticks before the trigger. The unrounded share is what gets multiplied; 250 *
  // 8 would give 2000.
  const double share = static_cast<double>(result.samples.GetSize()) * measurement.triggerPosition / 100.0;
  result.triggerTimestamp = record.triggerTimestamp;
  result.triggerSample = IQSweptRoundedTicks(share);
  // Time stamps wrap as the instrument's 64-bit counter does.
  result.firstSampleTimestamp = record.triggerTimestamp - IQSweptRoundedTicks(share * measurement.decimation);
  // Derived from this channel's flags alone, not from the accumulated statusFlags.
  result.acquisitionStatus = IQAcqStatusFromFooterFlags(result.channelStatusFlags);
  return noError;
}

}  // namespace VYX_API
