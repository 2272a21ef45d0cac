/*
 * Runs one swept IQ acquisition per point: it has the device manager prepare the instrument,
 * registers the acquisition with the swept consumer, then either waits for a trigger or paces the
 * instrument. PrepareAcquisitions sizes the per-point cache and must come before
 * AcquireDataAtFrequencyImplementation, which rejects an index without a slot. An acquisition
 * offers the manager a copy of the point's cached measurement settings, and the manager's changed
 * flag decides whether InitAcquisitionConfig reuses the cached values or replaces them. The
 * duration of untriggered acquisitions also sets the capacity of the result queue.
 */
#include "api/swept/IQSweptController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/hardware/RFControlBase.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/SweptConsumer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cHW.h"

namespace VYX_API {

namespace {

// The header's threshold of 32712 samples for four frames puts this at 8178. It is signed 64-bit
// so that the frame arithmetic below is done at that width.
constexpr std::int64_t kIQSweptFrameSamples = static_cast<std::int64_t>(FrameFooter::SAMPLES_PER_FRAME);
// Full-scale ADC counts: the gain scaling is per count.
constexpr double kIQSweptFullScale = 32767.0;
constexpr std::uint64_t kIQSweptMaxQueue = 10;

// A count the manager gave out, as the unsigned field it fills.
std::uint32_t IQSweptCount(std::int32_t value) { return value > 0 ? static_cast<std::uint32_t>(value) : 0; }

}  // namespace

IQSweptController::IQSweptController(DataManagerBase& manager) : SweptController(manager) {}

IQSweptController::~IQSweptController() {
  // The threads call the slots, which use this part of the object.
  ShutdownThreads();
}

ReturnStatus IQSweptController::ActivateConsumer(IQControllerAcquisitionConfig&, std::uint32_t&) {
  SweptConsumer* consumer = _dataManager->GetSweptConsumer();
  if (consumer == nullptr) return errorParameter;
  return consumer->SetActive({SweptAcquisitionConfig::kReferenceChannel});
}

// Nothing to do per frequency: the tuning is requested with the rest of the preparation in
// AcquireDataAtFrequencyImplementation.
ReturnStatus IQSweptController::PrepareFrequency(double, IQControllerAcquisitionConfig&, bool) { return noError; }

ReturnStatus IQSweptController::PrepareAcquisitions(IQControllerAcquisitionConfig& config) {
  // Entries at indexes that remain are kept, so a point prepared in an earlier run offers its
  // settings again; added slots start empty.
  _configCache.resize(config.PointCount());
  return noError;
}

ReturnStatus IQSweptController::ResetAcquisitionCache() {
  _configCache.clear();
  return noError;
}

bool IQSweptController::IsAcquisitionTriggerEnabled(std::uint32_t triggerMode, std::uint32_t index) {
  switch (triggerMode) {
    case IQControllerAcquisitionConfig::kTriggerNone:
      return false;
    case IQControllerAcquisitionConfig::kTriggerFirstPoint:
      return index == 0;
    case IQControllerAcquisitionConfig::kTriggerEveryPoint:
      return true;
    default:
      VYX_USB_LOG(LOG_ERROR, "IQSweptController::IsAcquisitionTriggerEnabled() Invalid triggerMode %d",
                  static_cast<int>(triggerMode));
      return false;
  }
}

std::uint32_t IQSweptController::AcquisitionTimeUs(std::int64_t frames) {
  // With 8178 samples a frame and a 112 MHz clock, 4 frames give 5 * 8178 / 112 = 365.09, returned
  // as 365.
  const double us = static_cast<double>(frames + 1) * 1e6 / static_cast<double>(FrameFooter::TICKS_PER_SECOND) *
                    static_cast<double>(kIQSweptFrameSamples);
  if (!(us > 0.0)) return 0;
  return us >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(us);
}

std::uint64_t IQSweptController::ResultQueueCapacity(double budgetUs, std::uint32_t timeUs) {
  if (timeUs == 0) return kIQSweptMaxQueue;
  // With a budget of 2000 us, 365 us gives 5.48 and so 5 results, 146 us gives 13.7 and is capped
  // at 10, and 5000 us gives 0.4, raised to 1.
  const double results = std::round(budgetUs / static_cast<double>(timeUs));
  if (!(results >= 1.0)) return 1;
  return results >= static_cast<double>(kIQSweptMaxQueue) ? kIQSweptMaxQueue : static_cast<std::uint64_t>(results);
}

std::unique_ptr<SweptAcquisitionConfig> IQSweptController::InitAcquisitionConfig(
    std::uint32_t index, const IQControllerAcquisitionConfig& config, std::unique_ptr<IQMeasurementConfig> measurement,
    bool changed, std::int32_t requiredLength, std::int32_t preTriggerLength) {
  auto acquisition = std::make_unique<SweptAcquisitionConfig>();
  acquisition->acquisitionId = static_cast<std::int32_t>(_acquisitionId);
  acquisition->measurementConfig = std::move(measurement);
  const SweptAcquisitionConfig* cached = _configCache[index].get();
  // For unchanged settings everything but the id and the measurement comes from the cache; the
  // lengths passed in are ignored and the gain is not asked for again.
  if (!changed && cached != nullptr) {
    acquisition->sampleCount = cached->sampleCount;
    acquisition->preTriggerSamples = cached->preTriggerSamples;
    acquisition->initialOffset = cached->initialOffset;
    acquisition->channelKey = cached->channelKey;
    acquisition->gainScaling = cached->gainScaling;
    acquisition->triggerFlag = cached->triggerFlag;
    return acquisition;
  }
  acquisition->sampleCount = IQSweptCount(requiredLength);
  acquisition->preTriggerSamples = IQSweptCount(preTriggerLength);
  acquisition->initialOffset = 0;
  acquisition->channelKey = SweptAcquisitionConfig::kReferenceChannel;
  acquisition->gainScaling = _dataManager->GetSampleGainScalingFactor(true) / kIQSweptFullScale;
  acquisition->triggerFlag = IsAcquisitionTriggerEnabled(config.triggerMode, index);
  // Cached before the caller adds its initial offset. Stored later, the offset would grow with
  // each reuse: 8178, then 16356.
  _configCache[index] = std::make_unique<SweptAcquisitionConfig>(*acquisition);
  return acquisition;
}

ReturnStatus IQSweptController::AcquireDataAtFrequencyImplementation(std::uint32_t index, double frequency, bool,
                                                                     bool last, IQControllerAcquisitionConfig& config,
                                                                     std::uint16_t statusBits) {
  if (index >= _configCache.size() || index >= config.PointCount()) return errorParameter;
  SweptConsumer* consumer = _dataManager->GetSweptConsumer();
  if (consumer == nullptr) return errorParameter;
  RFControlBase* rf = _dataManager->GetRFControl();
  cHW* hw = _dataManager->GetHW();
  if (rf != nullptr) rf->openTransaction();
  const bool sweepTuning = hw != nullptr && hw->GetSweepTuningMode();

  // The flag is read and cleared in one step before the entries go, so an invalidation arriving
  // during the clearing is kept for the next acquisition. The slots themselves remain, which keeps
  // index valid.
  if (_cacheInvalid.exchange(false)) {
    for (auto& entry : _configCache) entry.reset();
  }
  std::unique_ptr<IQMeasurementConfig> measurement;
  // The manager works on a copy, so a failed preparation leaves the cached entry as it was. An
  // empty slot, or a configuration of another kind, leads to a default one.
  if (const SweptAcquisitionConfig* cached = _configCache[index].get(); cached != nullptr) {
    if (const auto* held = dynamic_cast<const IQMeasurementConfig*>(cached->measurementConfig.get())) {
      measurement = std::make_unique<IQMeasurementConfig>(*held);
    }
  }
  if (!measurement) measurement = std::make_unique<IQMeasurementConfig>();

  double iqBandwidth = config.BandwidthAt(index);
  double centerFreq = frequency;
  std::uint16_t changeMask = statusBits;
  ReturnStatus preparation = noError;
  // Starts true, so the cached values are reused only if the manager clears it.
  bool changed = true;
  std::int32_t recordLength =
      static_cast<std::int32_t>(std::min<std::uint32_t>(config.recordLength, std::numeric_limits<std::int32_t>::max()));
  std::int32_t requiredLength = 0;
  std::int32_t preTriggerLength = 0;
  ReturnStatus status =
      _dataManager->ApplyWithNewFrameDescriptor(&iqBandwidth, &centerFreq, &changeMask, &preparation, &changed,
                                                measurement.get(), &recordLength, &requiredLength, &preTriggerLength);
  // The preparation's own status counts only when the call itself succeeded.
  if (status == noError) status = preparation;
  // The transaction stays open: the acquire thread closes it when the run ends.
  if (status != noError) return status;

  std::unique_ptr<SweptAcquisitionConfig> acquisition =
      InitAcquisitionConfig(index, config, std::move(measurement), changed, requiredLength, preTriggerLength);
  if (!sweepTuning && acquisition->sampleCount > kInitialOffsetThreshold) {
    // Batched acquisitions this long begin one frame late in the instrument.
    acquisition->initialOffset += static_cast<std::uint32_t>(kIQSweptFrameSamples);
    VYX_USB_LOG(LOG_SWEPT_IQ, "IQSweptController::InitAcquisitionConfig() Adding initial offset of %d adc samples",
                static_cast<int>(kIQSweptFrameSamples));
  }
  // For 40000 samples the offset of 8178 raises the total to 48178, and the rounded-up frame count
  // from 5 to 6.
  const std::int64_t samples =
      static_cast<std::int64_t>(acquisition->sampleCount) + static_cast<std::int64_t>(acquisition->initialOffset);
  const std::int64_t frames = (samples + kIQSweptFrameSamples - 1) / kIQSweptFrameSamples;
  // Read now, because the registration below moves the acquisition away.
  const bool triggered = acquisition->triggerFlag;
  consumer->SetCurrentFrameInfo(static_cast<std::int32_t>(frames), std::move(acquisition));

  if (triggered) {
    VYX_USB_LOG(LOG_SWEPT_IQ, "IQSweptController::AcquireDataAtFrequencyImplementation() : Closing transaction.");
    // Closed before the wait, so the transaction is not held open while this thread blocks.
    if (rf != nullptr) rf->closeTransaction();
    if (!consumer->WaitForTrigger()) {
      VYX_USB_LOG(LOG_SWEPT_IQ,
                  "IQSweptController::AcquireDataAtFrequencyImplementation() : WaitForTrigger failed for freq %fMHz.",
                  frequency / 1e6);
      status = errorDataNotReady;
    }
  } else {
    const std::uint32_t timeUs = AcquisitionTimeUs(frames);
    VYX_USB_LOG(LOG_SWEPT_IQ, "freq %1.6fMHz   totalIntegerAcqTimeInUs %d", frequency / 1e6,
                static_cast<int>(timeUs));
    if (timeUs != _lastAcquisitionTime) {
      _lastAcquisitionTime = timeUs;
      _resultQueue.SetMaxSize(ResultQueueCapacity(_acquisitionTimeBudget.load(), timeUs));
    }
    if (rf != nullptr) {
      if (sweepTuning) {
        // The last pause gives up 100 us to the reset: 365 us becomes a pause of 265. At 100 us or
        // less the subtraction would leave nothing or wrap, so the full pause is taken without a
        // reset.
        if (last && timeUs > kSyncTimerResetUs) {
          rf->PauseMicroseconds(timeUs - kSyncTimerResetUs);
          rf->ResetSyncTimer();
        } else {
          rf->PauseMicroseconds(timeUs);
        }
      } else {
        // The mailbox takes 16 bits, so a larger count is written as 65535 and not as its low
        // bits.
        rf->WriteScratchPadU16(kFrameCountMailbox, static_cast<unsigned>(std::min<std::int64_t>(frames, 0xFFFF)));
      }
    }
  }
  // In sweep tuning each acquisition that gets here closes its transaction; otherwise an
  // untriggered one leaves it open until the last.
  if ((last || sweepTuning) && rf != nullptr) rf->closeTransaction();
  return status;
}

}  // namespace VYX_API
