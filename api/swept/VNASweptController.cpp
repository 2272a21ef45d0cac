/*
 * Turns each sweep point into a tuned instrument and a pair of queued captures. ActivateConsumer
 * records the generator's band before the sweep, PrepareFrequency tunes a point, and
 * AcquireDataAtFrequencyImplementation then reads back what the tuning gave to derive the tone,
 * record length and settle time. That order matters, because the tone and the band comparison are
 * taken from the generator's current settings. The band fields carry the comparison from one point
 * to the next.
 */
#include "api/swept/VNASweptController.h"

#include <cmath>
#include <limits>

#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/VNAAcquisitionList.h"
#include "api/swept/VNAMeasurementConfig.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbLog.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"

namespace VYX_API {

namespace {

constexpr std::int64_t kVNAFrameSamples = static_cast<std::int64_t>(FrameFooter::SAMPLES_PER_FRAME);
// Full-scale ADC counts: the records are in full-scale units.
constexpr double kVNAFullScale = 32767.0;

}  // namespace

VNASweptController::VNASweptController(DataManagerBase& manager) : SweptController(manager) {}

VNASweptController::~VNASweptController() {
  // The threads call the slots, which use this part of the object.
  ShutdownThreads();
}

VNASweptController::CaptureTiming VNASweptController::Timing(std::int32_t sampleCount) {
  CaptureTiming t;
  // The lead is added in microseconds and the sum turned back into samples: 11,200 samples are 100
  // us, 120 us with the lead, so 13,440 in total. The added 0.5 makes the cast round to nearest.
  const double total = (static_cast<double>(sampleCount) * 1e6 / kSampleRateHz + kLeadUs) * 1e-6 * kSampleRateHz + 0.5;
  t.totalSamples = static_cast<std::int32_t>(total);
  // Rounds up to whole frames. The sum is made in 64 bits so that adding nearly a frame cannot
  // overflow.
  t.frames = static_cast<std::int32_t>((static_cast<std::int64_t>(t.totalSamples) + kVNAFrameSamples - 1) /
                                       kVNAFrameSamples);
  // The limit is applied while the time is still a double, before the cast to an integer.
  const double us = static_cast<double>(t.frames + 1) * static_cast<double>(kVNAFrameSamples) * 1e6 / kSampleRateHz;
  t.acquisitionTimeUs = us > static_cast<double>(kMaxTimeUs) ? kMaxTimeUs : static_cast<std::int32_t>(us);
  return t;
}

std::int32_t VNASweptController::SamplesForIFBandwidth(double ifbwHz) {
  // A 1 kHz bandwidth gives 112,000 samples. The negated comparison also catches NaN and infinity,
  // so a zero bandwidth ends at the largest count. A bandwidth above 224 MHz rounds to 0, which
  // the acquisition refuses.
  const double samples = kSampleRateHz / ifbwHz + 0.5;
  if (!(samples < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(samples);
}

ReturnStatus VNASweptController::ActivateConsumer(VNAControllerAcquisitionConfig&, std::uint32_t&) {
  SweptConsumer* consumer = _dataManager->GetSweptConsumer();
  if (consumer == nullptr) return errorParameter;
  cHW* hw = _dataManager->GetHW();
  const TgSettings* tg = hw != nullptr ? hw->GetTgSettings() : nullptr;
  // The first point is compared with this snapshot, so it gets the extra settle time if tuning to
  // it changes the band. Without generator settings the state counts as outside both bands.
  _lastLowBand = tg != nullptr && tg->DerivedFromLO1 ? 1 : 0;
  _lastHighRange = tg != nullptr ? tg->Above6800MHz : 0;
  return consumer->SetActive({SweptAcquisitionConfig::kReferenceChannel, SweptAcquisitionConfig::kReflectChannel});
}

ReturnStatus VNASweptController::AcquireDataAtFrequencyImplementation(std::uint32_t, double frequency, bool, bool,
                                                                      VNAControllerAcquisitionConfig& config,
                                                                      std::uint16_t) {
  cHW* hw = _dataManager->GetHW();
  if (hw == nullptr) return errorNotSupported;
  const FreqSettings* tuning = hw->GetHWSettings();
  double tgFrequency = 0.0;
  if (const ReturnStatus status = hw->GetTgFreq(&tgFrequency); status != noError) return status;
  const TgSettings* tg = hw->GetTgSettings();
  if (tg == nullptr) return errorNotSupported;
  const double digitalIF = tuning != nullptr ? tuning->DigitalIFFreq : hw->GetDigitalIFFreq();
  // With a digital IF of 28 MHz and a generator 150 Hz above its request, the tone is expected at
  // 28,000,150 Hz. The processor's single-bin estimate is made at exactly this frequency.
  const double tone = digitalIF + (tg->ActualFreq - tg->RequestedFreq);

  std::int32_t sampleCount = config.defaultSampleCount;
  double ifbw = 0.0;
  // A bandwidth that is absent, not positive or not finite leaves the configured default count in
  // place.
  if (hw->GetVNAIFBandwidth(tg->IntegerBoundaryOffset, &ifbw) && ifbw > 0.0 && std::isfinite(ifbw)) {
    sampleCount = SamplesForIFBandwidth(ifbw);
    VYX_USB_LOG(LOG_VNA, "IBS: ReqFreq = %.6f MHz, offsetIBS = %.2f Hz, Nsamples = %d (Default: %d)",
                tg->RequestedFreq / 1e6, tg->IntegerBoundaryOffset, static_cast<int>(sampleCount),
                static_cast<int>(config.defaultSampleCount));
  }
  if (sampleCount < 1) return errorParameter;
  const CaptureTiming timing = Timing(sampleCount);

  VNAAcquisitionList list;
  // The reference goes first because the processor corrects the phase for a reflection capture
  // that follows it. Each capture owns its own measurement configuration, with equal values in
  // both.
  for (const std::uint16_t key : {SweptAcquisitionConfig::kReferenceChannel, SweptAcquisitionConfig::kReflectChannel}) {
    auto capture = std::make_unique<SweptAcquisitionConfig>();
    capture->acquisitionId = static_cast<std::int32_t>(_acquisitionId);
    capture->measurementConfig = std::make_unique<VNAMeasurementConfig>(frequency, kSampleRateHz, tone, tgFrequency);
    capture->initialOffset = kInitialOffset;
    // Taking the skipped samples off again leaves the wanted count: 13,440 - 2,240 = 11,200. The
    // count is at least 1 here, so the unsigned subtraction cannot wrap.
    capture->sampleCount = static_cast<std::uint32_t>(timing.totalSamples) - kInitialOffset;
    capture->preTriggerSamples = 0;
    capture->gainScaling = 1.0 / kVNAFullScale;
    capture->channelKey = key;
    capture->triggerFlag = false;
    list.acquisitions.push_back(std::move(capture));
  }

  // Leaving or entering a band of the tracking generator needs time to
  // settle; moving within the low band does not.
  const std::uint8_t lowBand = tg->DerivedFromLO1 ? 1 : 0;
  const std::int32_t highRange = tg->Above6800MHz;
  // Low band to low band is no change even if the high-range value differs. Otherwise a difference
  // in either value counts, for example low band 0 to 1, or high range 0 to 1 outside the low
  // band.
  const bool bandChanged =
      !(_lastLowBand != 0 && lowBand != 0) && (_lastLowBand != lowBand || _lastHighRange != highRange);
  std::uint32_t settleUs = config.settleTimeUs;
  if (bandChanged) settleUs += kBandChangeSettleUs;
  // Stored before the captures are queued and whatever status that gives, since the generator has
  // already been tuned to this band.
  _lastLowBand = lowBand;
  _lastHighRange = highRange;
  // The instrument's pause is 16 bits: a longer settle time waits the longest it can.
  const auto settle = static_cast<std::uint16_t>(settleUs > 0xFFFFu ? 0xFFFFu : settleUs);
  return _dataManager->AcquireVNAData(list, settle, timing.acquisitionTimeUs, timing.frames);
}

ReturnStatus VNASweptController::PrepareFrequency(double frequency, VNAControllerAcquisitionConfig&, bool) {
  return _dataManager->SetCenterFreq(frequency, false, -1.0);
}

ReturnStatus VNASweptController::PrepareAcquisitions(VNAControllerAcquisitionConfig&) {
  _dataManager->Run(false);
  return noError;
}

ReturnStatus VNASweptController::ResetAcquisitionCache() { return noError; }

}  // namespace VYX_API
