// The device manager's swept IQ (auto-step mode): the configuration of the
// client's (or the spectrum measurement's) list of steps, the start, stop
// and pause of the embedded IQ swept controller, the hardware preparation of
// one step that the controller's acquire thread asks for under a new frame
// descriptor, the results it hands out, one per step, through the IQ block
// retrievals, and the sweep-timing statistics of the log.
//
// Threads: the configuration, the held result and the step index belong to
// the client's side (the client's thread, or the measurement manager's),
// which calls the retrievals through the IQ-retrieval gate; the preparation
// of a step runs on the controller's acquire thread.  Both sides meet in the
// controller (its own locks) and the swept consumer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "api/consumers/IQBlkAcqInfo.h"
#include "api/hardware/RFControlBase.h"
#include "api/manager/IQHeader.h"
#include "api/manager/SweptIQClientConfig.h"
#include "api/manager/cDataManager.h"
#include "api/swept/DecimatingDigitalSource.h"
#include "api/swept/IQMeasurementConfig.h"
#include "api/swept/SweptConsumer.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/ChannelCorrectionFilter.h"
#include "devices/common/cHW.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

namespace {

// The status of a retrieval that found no result for the step.
constexpr ReturnStatus kSweptNoResult = errorFailed;
// What GetIQAcqInfo reports as the status flags without a result.
constexpr std::uint32_t kSweptNoResultFlags = 303;

// Returns true for a count of zero or less without reading anything. It does not test the pointer,
// so the caller has to rule out null first.
bool SweptFinite(const double* values, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// The sweep-timing statistics of the log (LOG_SWEEP_TIME): one sweep is the
// run of rising step frequencies released by FinishedIQData; a sweep of as
// many steps as the one before it is timed and added to the averages.
// Process-wide, as the log is.
class SweepTimeStatistics {
 public:
  // A new configuration calls this while the sweep-time log is on, so that the averages of one
  // list of steps do not run into those of the next.
  void Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_counters = Counters{};
  }

  // One released step at hz; tgOn: the tracking generator is on (its own line).
  void Step(double hz, bool tgOn) {
    // With steps at 100, 110, 120 and 130 MHz, the four rising releases count 1 to 4. The next
    // release, at 100 MHz again, does not rise and so closes the sweep. A sweep is therefore timed
    // from the release of its first step to the release of the next sweep's first step.
    std::lock_guard<std::mutex> lock(m_lock);
    Counters& c = m_counters;
    const auto now = std::chrono::steady_clock::now();
    if (!c.started) {
      c.started = true;
      c.start = now;
    }
    // The spacing is sampled halfway through a sweep, judged by the length of the one before.
    // After a sweep of four steps half is 2, so the third step, 120 MHz after 110 MHz, gives 10
    // MHz. This has to run before steps and last move on.
    if (c.steps == c.half) c.stepHz = hz - c.last;
    if (hz > c.last) {
      ++c.steps;
    } else {
      EndSweep(c, hz, now, tgOn);
    }
    VYX_USB_LOG(LOG_CF, "CF:%13.6f MHz    Delta CF:%13.6f MHz", hz / 1e6, (hz - c.last) / 1e6);
    c.last = hz;
  }

 private:
  struct Counters {
    // Starts below any frequency from 0 Hz up, so that the first release counts as a rising step.
    double last = -1.0;  // Hz
    int steps = 0;
    int previousSteps = 0;
    int half = 0;
    double stepHz = 0.0;
    int sweeps = 0;
    double totalSpanMHz = 0.0;
    double totalMs = 0.0;
    bool started = false;
    std::chrono::steady_clock::time_point start{};
  };

  // Runs with m_lock held by Step. hz is the first step of the sweep that begins now, while c.last
  // is still the last step of the one that ends, so last must not be updated before this call.
  static void EndSweep(Counters& c, double hz, std::chrono::steady_clock::time_point now, bool tgOn) {
    if (c.steps > 1 && c.steps == c.previousSteps) {
      double spanMHz = (c.last - hz) / 1e6;
      // A span of 100 MHz or more is raised by 40 and cut to a multiple of ten: 8965 becomes 9005
      // and then 9000. Smaller spans are logged as they are.
      if (spanMHz >= 100.0) spanMHz = static_cast<double>((static_cast<long long>(spanMHz) + 40) / 10 * 10);
      // The lower bound keeps the divisions by ms and by the summed time from dividing by zero
      // when two releases fall on the same clock tick.
      const double ms = std::max(std::chrono::duration<double, std::milli>(now - c.start).count(), 1e-6);
      ++c.sweeps;
      c.totalSpanMHz += spanMHz;
      c.totalMs += ms;
      // One step count can stand for every sweep in the average, because a sweep of another length
      // clears the totals in the branch below.
      const double averageMsPerStep = c.totalMs / (static_cast<double>(c.sweeps) * c.steps);
      if (!tgOn) {
        // MHz divided by ms gives GHz/s directly, and 1000 / ms is the number of sweeps per
        // second.
        VYX_USB_LOG(LOG_SWEEP_TIME,
                    "%5d steps,%6.2f MHz,%5.0f ms,%6.3f ms/step,%5.1f GHz,%5.1f GHz/s [%4.1f Hz, %4.1f GHz/s %6.3f "
                    "ms/step avg %d]",
                    c.steps, c.stepHz / 1e6, ms, ms / c.steps, spanMHz / 1e3, spanMHz / ms, 1000.0 / ms,
                    c.totalSpanMHz / c.totalMs, averageMsPerStep, c.sweeps);
      } else {
        VYX_USB_LOG(LOG_SWEEP_TIME,
                    "%5d points, %9.6f MHz step,%6.0f ms,%6.3f ms/point, [%5.3f ms/point,%5.1f sweeps/s  avg %d]",
                    c.steps, c.stepHz / 1e6, ms, ms / c.steps, averageMsPerStep,
                    1000.0 * c.sweeps / c.totalMs, c.sweeps);
      }
    } else {
      // Reached by the first sweep, by a sweep whose length differs from the one before, and by a
      // list of a single step. Averages start again once two sweeps in a row have the same length.
      c.sweeps = 0;
      c.totalSpanMHz = 0.0;
      c.totalMs = 0.0;
    }
    c.previousSteps = c.steps;
    // The step that closed the old sweep is already the first of the new one, so the count
    // restarts at 1 and not at 0.
    c.steps = 1;
    c.half = c.previousSteps / 2;
    c.start = now;
  }

  std::mutex m_lock;
  Counters m_counters;
};

SweepTimeStatistics& SweepTimes() {
  // Never destroyed: a manager's thread may release a step while the process exits.
  static SweepTimeStatistics* const statistics = new SweepTimeStatistics();
  return *statistics;
}

}  // namespace

// ------------------------------------------------------------ configuration

ReturnStatus cDataManager::SweptIQSetConfig(bool enable, SweptIQClientConfig* config) {
  if (!enable || config == nullptr) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "Auto step mode - shutting down");
    // The sweep is stopped before its cache, held result and lists are dropped. The status of the
    // stop is not passed on: shutting down answers noError. m_sweptMode is left alone, so the
    // chosen mode still applies when the client configures a sweep again.
    SweptIQStop();
    m_iqSwept.ResetAcquisitionCache();
    m_sweptResult.reset();
    m_swept.reset();
    m_sweptNewConfig = false;
    m_sweptHandedOut = false;
    m_sweptContinuous = false;
    VYX_USB_LOG(LOG_VNA_DETAIL, "Auto step mode - shutting down, done.");
    return noError;
  }
  // Lists the client cannot have meant are refused before anything changes.
  if (config->newConfig && config->count > 0 &&
      (config->frequencies == nullptr || config->spans == nullptr || !SweptFinite(config->frequencies, config->count) ||
       !SweptFinite(config->spans, config->count) ||
       std::any_of(config->spans, config->spans + config->count, [](double span) { return !(span > 0.0); }))) {
    VYX_USB_LOG(LOG_ERROR, "DataManager::SweptIQSetConfig() : %d points without finite frequencies and positive spans.",
                config->count);
    return errorParameter;
  }
  if (!m_swept) VYX_USB_LOG(LOG_VNA_DETAIL, "Entering auto step mode");
  m_sweptNewConfig = config->newConfig;
  // A repeated configuration leaves a running sweep, the lists, the step index and the held result
  // as they are. It takes over just the current record length.
  if (!config->newConfig) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::SweptIQSetConfig() : is old controller config.");
    if (m_swept) m_swept->recordLength = m_recordLength;
    return noError;
  }
  if (UsbLogMaskSet(LOG_SWEEP_TIME)) SweepTimes().Reset();
  // Decided here and kept until the next new configuration or the shutdown. Sweep mode 1 with
  // trigger mode 0 runs continuously; the same sweep mode with trigger mode 1 does not, whatever
  // the option says.
  m_sweptContinuous = (m_sweptMode == 1 || VYX_USB_OPTION(OPT_AUTO_STEP_CONTINUOUS_MODE)) && m_triggerMode != 1;
  SweptIQStop();
  const bool triggered = m_triggerMode != 0;
  // Cached acquisitions are dropped when the trigger setting changes. Without an earlier
  // configuration the left side is false, so a first one with trigger mode 1 clears the cache too.
  // The comparison needs the old m_swept and so has to come before it is replaced below.
  if ((m_swept && m_swept->firstAcquisitionTriggered) != (m_triggerMode == 1)) m_iqSwept.ResetAcquisitionCache();
  m_sweptResult.reset();
  m_sweptHandedOut = false;

  SweptIQConfiguration made;
  if (config->count > 0) {
    // The lists are copied, so the client may free or reuse its arrays once the call returns.
    made.frequencies.assign(config->frequencies, config->frequencies + config->count);
    made.spans.assign(config->spans, config->spans + config->count);
  }
  made.recordLength = m_recordLength;
  made.index = 0;
  if (m_triggerMode != 0 && m_triggerMode != 1) {
    VYX_USB_LOG(LOG_VNA_DETAIL,
                "DataManager::SweptIQSetConfig() Unknown trigger mode, can't determine if all acq or first acq is "
                "triggered (assuming first acq mode).");
  }
  // Any trigger mode other than 0 sets this, so a mode that is neither 0 nor 1 is handled like
  // mode 1 here, as the log line above says.
  made.firstAcquisitionTriggered = triggered;
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::SweptIQSetConfig() : is new controller config.");
  for (std::size_t i = 0; i < made.frequencies.size(); ++i) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::SweptIQSetConfig() Point %d. CF = %fMHz", static_cast<int>(i),
                made.frequencies[i] / 1e6);
  }
  // A new configuration with a count of zero or less passes the check at the top and is refused
  // here. By then the running sweep has been stopped, and the earlier lists are dropped as well.
  if (made.frequencies.empty()) {
    m_swept.reset();
    VYX_USB_LOG(LOG_ERROR, "DataManager::SweptIQSetConfig() : No valid center frequencies.");
    return errorParameter;
  }
  m_swept = std::move(made);
  return noError;
}

// Stores the value unchecked. It takes effect with the next new configuration, where 1 asks for a
// continuous sweep; a sweep already configured keeps its behaviour.
ReturnStatus cDataManager::SetSweptIQMode(std::int32_t mode) {
  m_sweptMode = mode;
  return noError;
}

ReturnStatus cDataManager::GetSweptIQMode(std::int32_t* mode) {
  if (mode == nullptr) return errorParameter;
  *mode = m_sweptMode;
  return noError;
}

// Gives the caller its own copy of the configured steps, or an empty list when swept IQ is not
// configured. Later changes of the configuration do not reach a list handed out earlier.
SweptIQAcquisitionList cDataManager::SweptIQList() const {
  SweptIQAcquisitionList list;
  if (!m_swept) return list;
  list.centerFrequencies = m_swept->frequencies;
  list.iqBandwidths = m_swept->spans;
  list.recordLength = m_swept->recordLength > 0 ? static_cast<std::uint32_t>(m_swept->recordLength) : 0u;
  list.triggerMode = m_swept->firstAcquisitionTriggered ? SweptIQAcquisitionList::kTriggerFirstPoint
                                                        : SweptIQAcquisitionList::kTriggerNone;
  return list;
}

// The frequency of the step the client is due to read. Retrievals compare it with a result's
// centre frequency by plain equality, so a step's frequency has to travel from the list to the
// result without being rounded or recomputed. Without a configuration it is 0.0.
double cDataManager::SweptIQExpectedFreq() const {
  if (!m_swept || m_swept->frequencies.empty()) return 0.0;
  // Keeps the access inside the list for any index: a negative one counts as 0, and index 5 in a
  // list of 4 steps reads step 1.
  const std::size_t index = static_cast<std::size_t>(std::max(m_swept->index, 0)) % m_swept->frequencies.size();
  return m_swept->frequencies[index];
}

// ------------------------------------------------------------ start and stop

ReturnStatus cDataManager::SweptIQStartAcquisitions(SweptIQAcquisitionList& acquisitions, std::int32_t index) {
  // A continuous sweep is started once per configuration. Later calls just wake its consumer, and
  // answer noError even when no sweep is running. Code that ends a continuous sweep but keeps its
  // configuration must therefore set m_sweptNewConfig, as EndSweptIQForVna does, or the next run
  // would start nothing.
  if (m_sweptContinuous && !m_sweptNewConfig) {
    if (m_iqSwept.IsAcquiring()) {
      if (SweptConsumer* consumer = m_iqSwept.DrivenConsumer()) consumer->ResumeConsumer();
    }
    return noError;
  }
  // Without an RF control, or without the firmware flag, the controller is given groups of a
  // single step.
  const std::uint32_t group = m_rfControl && m_rfControl->IsFirmwareFlag238Set() ? kSweptBatchPoints : 1u;
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::SweptIQStartAcquisitions() Preparing to start acquisiitions.");
  m_sweptResult.reset();
  // A sweep of this configuration that runs already goes on where it is:
  // the run of every step of a trace asks for it again.
  if (m_iqSwept.IsAcquiring() && !m_sweptNewConfig) return noError;
  // The steps tune afresh: a plain run may have tuned the instrument since.
  m_sweptTunedFreq.SetChanged();
  const ReturnStatus status =
      m_iqSwept.StartAcquisitions(acquisitions, group, index > 0 ? static_cast<std::uint32_t>(index) : 0u);
  // From here on the next call counts as the same configuration, so it resumes or carries on
  // instead of starting over.
  m_sweptNewConfig = false;
  return status;
}

ReturnStatus cDataManager::SweptIQStop() {
  // Has to be read before the controller stops, since the answer decides below whether the USB
  // transfer belonged to a sweep. With no sweep active, the transfer of a plain run is left going.
  const bool swept = m_iqSwept.IsAcquiring();
  m_iqSwept.StopAcquisitions();
  // The instrument is left at a step's frequency: the next run tunes again.
  m_cachedCenterFreq.SetChanged();
  // The transfer a sweep ran on ends with it, so that the next run prepares
  // the instrument afresh (the tune, the level of its gain plan, the trigger).
  if (swept && _usb && _usb->GetRunState() && !_usb->Stop()) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: cDataManager::SweptIQStop _usb->Stop() failed");
    return kTransferError;
  }
  return noError;
}

// The queue length is capped at the largest 32-bit signed value before it is narrowed, so a huge
// count cannot turn negative.
ReturnStatus cDataManager::GetSweptIQQueueSize(std::int32_t* size) {
  if (size == nullptr) return errorParameter;
  *size = static_cast<std::int32_t>(std::min<std::uint64_t>(m_iqSwept.GetResultQueueSize(), 0x7FFFFFFF));
  return noError;
}

// Replaces the held result with the next one from the controller. A return of noError guarantees
// that m_sweptResult is set: a wait that runs out, or a fetch that succeeds without a result,
// becomes kSweptNoResult. The old result is gone even when the call fails.
ReturnStatus cDataManager::SweptIQGetResult(std::int32_t timeoutMs) {
  m_sweptResult.reset();
  // The controller waits for a result for as long as the sweep runs; the
  // wait is bounded here, so that no retrieval hangs on a paused sweep.
  bool ready = false;
  // A negative timeout counts as 0, which makes this a simple poll.
  ReturnStatus status = m_iqSwept.IsResultReady(&ready, std::max(timeoutMs, 0));
  if (status != noError) return status;
  if (!ready) return kSweptNoResult;
  status = m_iqSwept.GetResult(m_sweptResult, timeoutMs);
  if (m_sweptResult) return status;
  return status != noError ? status : kSweptNoResult;
}

// ------------------------------------------------------------ one step

ReturnStatus cDataManager::ApplyWithNewFrameDescriptor(double* iqBandwidth, double* centerFreq,
                                                       std::uint16_t* changeMask, ReturnStatus* status, bool* changed,
                                                       IQMeasurementConfig* config, std::int32_t* recordLength,
                                                       std::int32_t* requiredLength, std::int32_t* preTriggerLength) {
  if (iqBandwidth == nullptr || centerFreq == nullptr || changeMask == nullptr || status == nullptr ||
      changed == nullptr || config == nullptr || recordLength == nullptr || requiredLength == nullptr ||
      preTriggerLength == nullptr) {
    return errorParameter;
  }
  // The lambda holds this method's parameters by reference, so the sequencer has to run it before
  // this call returns.
  return m_sequencer.Apply(m_hw.get(), [&] {
    return PrepareHwForSweptIQAcquisition(*iqBandwidth, *centerFreq, *changeMask, status, changed, *config,
                                          *recordLength, requiredLength, preTriggerLength);
  });
}

// Tunes, checks the lock, applies the settings and, if anything relevant changed, rebuilds the
// step's measurement configuration. *status is written just for a missing lock or a generator
// error, so the caller has to preset it. The two length outputs are written when *changed comes
// back true and the call succeeds; otherwise the caller goes on with the values it already holds.
ReturnStatus cDataManager::PrepareHwForSweptIQAcquisition(double bandwidth, double cf, std::uint16_t changeMask,
                                                          ReturnStatus* status, bool* changed,
                                                          IQMeasurementConfig& config, std::int32_t recordLength,
                                                          std::int32_t* requiredLength,
                                                          std::int32_t* preTriggerLength) {
  const double digitalIFArgument = _simMode ? m_recordingIF : -1.0;
  // Two steps in a row at the same frequency share one tune. SweptIQStartAcquisitions marks the
  // value as changed to force the first tune of a sweep even when the frequency looks the same.
  if (m_sweptTunedFreq.value != cf || m_sweptTunedFreq.IsChanged()) {
    m_sweptTunedFreq.value = cf;
    VYX_USB_LOG(LOG_CF, "CF: %1.6f MHz", cf / 1e6);
    if (m_hw) m_hw->SetCenterFreq(cf, false, digitalIFArgument);
    m_refLevelRefresh = true;
    m_sweptTunedFreq.ClearChanged();
  }

  // A Bexel/Cazmir step checks the lock only when the consumer saw it lost.
  const int platform = m_rfControl ? m_rfControl->GetPlatformType() : -1;
  if (m_hw && !_simMode && !(platform == 1 && (changeMask & kSweptLockCheckBits) == 0)) {
    // Register writes gathered in a transaction go out when it closes, so it is closed before the
    // lock is polled; the tune could otherwise still be waiting to be sent. m_rfControl cannot be
    // null here, as platform would then be -1.
    if (platform == 1) m_rfControl->closeTransaction();
    bool locked = false;
    m_hw->CheckLo1LockStatus(&locked, kLo1LockTimeoutUs);
    // Each retry tunes to the same frequency again before checking, so there are at most
    // kLo1LockRetries + 1 checks. The flag is cleared each time so that an earlier answer cannot
    // be taken for the new one.
    for (int retry = 0; !locked && retry < kLo1LockRetries; ++retry) {
      m_hw->SetCenterFreq(cf, false, -1.0);
      locked = false;
      m_hw->CheckLo1LockStatus(&locked, kLo1LockTimeoutUs);
    }
    if (!locked) {
      // A missing lock does not end the step. It is reported through *status while the preparation
      // goes on, and the return value can still be noError.
      VYX_USB_LOG(LOG_ERROR, "ERROR: DataManager::SetCenterFreq(%1.6f MHz) failed to achieve LO lock.", cf / 1e6);
      *status = kLo1NotLocked;
    }
  }

  SetupBeforeRun();

  if (m_hw && m_hw->GetTgEnable()) {
    double tgHz = 0.0;
    // With the tracking generator on, its frequency must be readable. Unlike a missing lock, an
    // error here ends the step, and it is given both in *status and as the return value.
    const ReturnStatus tg = m_hw->GetTgFreq(&tgHz);
    if (tg != noError) {
      *status = tg;
      return tg;
    }
  }

  const double position = GetTriggerPositionPercent();
  VYX_USB_LOG(LOG_TRACE, "-cDataManager::GetTriggerPositionPercent()=%1.2f percent", position);
  double attenuation = 0.0;
  bool preamp = false;
  // Read after SetupBeforeRun, so that whatever it changes in the gain settings is part of the
  // comparison and of the recorded configuration.
  GetRFAttenuator(&attenuation);
  GetPreampEnable(&preamp);
  const std::uint64_t alignmentTick = static_cast<std::uint64_t>(m_alignmentTimeTicks);
  // Negative lengths become 0, just as MakeSweptIQMeasurementConfig stores them. If the two
  // differed, such a step would count as changed every time.
  const std::uint64_t records = recordLength > 0 ? static_cast<std::uint64_t>(recordLength) : 0u;

  *changed = !config.channelFilter || config.alignmentTick != alignmentTick || config.recordLength != records ||
             config.triggerPosition != position || config.frequency != cf || config.iqBandwidth != bandwidth ||
             config.referenceLevel != m_cachedRefLevel.value || config.rfAttenuation != attenuation ||
             config.preamplifier != preamp || VYX_USB_OPTION(OPT_FORCE_MSMT_CONFIG_CHANGE);
  // Building the channel filter is the costly part, so an unchanged step keeps its configuration.
  // A new setting that affects the filter or the lengths has to be added both to the comparison
  // above and to MakeSweptIQMeasurementConfig.
  if (*changed) {
    const double adcRate = m_limits.ADCSampleRate;
    const double digitalIF = m_hw ? m_hw->GetDigitalIFFreq() : 0.0;
    try {
      DecimatingDigitalSource source(digitalIF, bandwidth, adcRate);
      const double rate = source.GetSampFreq();
      m_iqSampleRate = rate;
      ChannelCorrectionBase* correction = m_calibration ? m_calibration->GetChannelCorrection() : nullptr;
      std::unique_ptr<ChannelCorrectionFilterBase> filter;
      if (correction != nullptr) {
        // The correction needs the decimated rate and the bandwidth before GetChannel, as the
        // filter is made for them.
        correction->SetSampleRateAndBandwidth(rate, bandwidth);
        VYX_USB_LOG(LOG_CHAN_CORR_TIME,
                    "DataManager::PrepareHwForSweptIQAcquisition() Computing Channel Filter freq=%1.6f MHz...",
                    cf / 1e6);
        correction->GetChannel(filter);
        VYX_USB_LOG(LOG_CHAN_CORR_TIME, "DataManager::PrepareHwForSweptIQAcquisition() Finished Computing Channel Filter...");
      }
      // Without a correction the samples go through as they are.
      if (!filter) filter = std::make_unique<ChannelCorrectionFilter>(false, 0, 1.0f);
      // The filter's delays count just in correction state 1; in other states no extra samples are
      // acquired for it. Negative delays are taken as 0.
      const std::int64_t totalDelay = m_correctionState == 1 ? std::max(filter->GetTotalDelay(), 0) : 0;
      const std::int64_t delay = m_correctionState == 1 ? std::max(filter->GetDelay(), 0) : 0;
      // Asks for enough ADC samples to fill the record after the filter's delay has been used up.
      // lead is the share of the delay alone.
      const std::int64_t required = source.GetRequiredOrigDataLen(static_cast<std::int64_t>(records) + totalDelay);
      const std::int64_t lead = source.GetRequiredOrigDataLen(totalDelay);
      // The trigger percentage applies to the record's own samples, without the lead. With
      // required 10000, lead 2000 and a position of 50 percent, the middle term is floor(8000 *
      // 0.01 * 50) = 4000. The ADC samples for the filter delay are added and the pre-charge time
      // is taken off, so the sum can be negative; the clamp below lets that through and caps it at
      // the required length.
      const std::int64_t preTrigger =
          source.GetRequiredOrigDataLen(delay) +
          static_cast<std::int64_t>(std::floor(static_cast<double>(required - lead) * 0.01 * position)) -
          source.GetPreChargeTime();
      if (required > std::numeric_limits<std::int32_t>::max()) {
        VYX_USB_LOG(LOG_ERROR, "ERROR: DataManager::PrepareHwForSweptIQAcquisition() record length %d needs %lld ADC samples",
                    recordLength, static_cast<long long>(required));
        // Refused before the lengths and the configuration are written, so both keep their old
        // values although *changed is already true.
        return errorParameter;
      }
      *requiredLength = static_cast<std::int32_t>(required);
      *preTriggerLength = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(preTrigger, std::numeric_limits<std::int32_t>::min(), required));
      MakeSweptIQMeasurementConfig(config, cf, digitalIF, bandwidth, m_cachedRefLevel.value, adcRate, recordLength,
                                   source.GetDecimation(), position, attenuation, preamp, alignmentTick,
                                   std::move(filter));
    } catch (const DSPL::DSPLException& e) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: DataManager::PrepareHwForSweptIQAcquisition() no IQ block of %1.1f Hz at %1.6f MHz: %s",
                  bandwidth, cf / 1e6, e.GetMessage() != nullptr ? e.GetMessage() : "");
      // Failures of the signal library become a status here instead of leaving through the acquire
      // thread. Exceptions of other types are not caught.
      return errorFailed;
    }
  }

  if (platform == 0) m_rfControl->PauseMicroseconds(kSweptOrlinStepPauseUs);
  return noError;
}

// Writes every field that PrepareHwForSweptIQAcquisition compares. One left out would keep its old
// value and could make each step look changed. The configuration takes over the filter.
void cDataManager::MakeSweptIQMeasurementConfig(IQMeasurementConfig& config, double cf, double digitalIF,
                                                double bandwidth, double refLevelDbm, double adcRate,
                                                std::int32_t recordLength, double decimation, double triggerPercent,
                                                double attenuationDb, bool preamp, std::uint64_t alignmentTick,
                                                std::unique_ptr<ChannelCorrectionFilterBase> filter) {
  config.frequency = cf;
  // This is the ADC rate before decimation; the rate after it is kept in m_iqSampleRate.
  config.sampleRate = adcRate;
  config.acquisitionFrequency = cf;
  config.digitalIFFrequency = digitalIF;
  config.iqBandwidth = bandwidth;
  config.referenceLevel = refLevelDbm;
  config.recordLength = recordLength > 0 ? static_cast<std::uint64_t>(recordLength) : 0u;
  config.decimation = decimation;
  config.triggerPosition = triggerPercent;
  config.rfAttenuation = attenuationDb;
  config.preamplifier = preamp;
  config.channelFilter = std::move(filter);
  config.alignmentTick = alignmentTick;
}

// ------------------------------------------------------------ results

ReturnStatus cDataManager::SweptIQTakeResult(const char* what) {
  // Header, acquisition info and samples of a step all come from the one held result, so a new one
  // is fetched just when none is held. The fetch does not wait: a client that has not waited for
  // data first may get kSweptNoResult.
  ReturnStatus status = noError;
  if (!m_sweptResult) status = SweptIQGetResult(0);
  if (m_sweptResult && status == noError) status = m_sweptResult->status;
  // An ADC overrange does not block a retrieval, so the samples are still handed out. The result
  // keeps its own status and flags.
  if (status == kADCOverrange) status = noError;
  if (status != noError) {
    VYX_USB_LOG(LOG_ERROR, "DataManager::%s() : IQ Data contains errors. %s", what, VYX_API::GetErrorString(status));
    // Answered once: the next retrieval takes the next result.
    m_sweptResult.reset();
  }
  return status;
}

// A timeout is not an error: it returns noError with *ready false. The pointer is written without
// a check, so it must not be null.
ReturnStatus cDataManager::SweptIQWaitForResult(std::int32_t timeoutMs, bool* ready) {
  VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::WaitForIQDataReady() : waiting for result for %fMHz",
              SweptIQExpectedFreq() / 1e6);
  // The consumer's error is asked for first, so that a failed sweep is reported at once and not as
  // a series of timeouts.
  if (m_sweptConsumer != nullptr) {
    const ReturnStatus code = m_sweptConsumer->GetStatusCode();
    if (code != noError) {
      *ready = false;
      VYX_USB_LOG(LOG_ERROR,
                  "DataManager::WaitForIQDataReady() : Consumer error code is set, returning error code %s which may "
                  "trigger a disconnect.",
                  VYX_API::GetErrorString(code));
      return code;
    }
  }
  const ReturnStatus status = m_iqSwept.IsResultReady(ready, timeoutMs);
  if (status != noError) {
    *ready = false;
    VYX_USB_LOG(LOG_ERROR, "DataManager::WaitForIQDataReady() : Error : %s", VYX_API::GetErrorString(status));
    return status;
  }
  VYX_USB_LOG(LOG_VNA_DETAIL, *ready ? "DataManager::WaitForIQDataReady() : data ready"
                                     : "DataManager::WaitForIQDataReady() : Timeout...");
  return noError;
}

ReturnStatus cDataManager::SweptIQHeader(IQHeader* header) {
  const ReturnStatus status = SweptIQTakeResult("GetIQHeader");
  if (status != noError) return status;
  const double expected = SweptIQExpectedFreq();
  if (!m_sweptResult) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQData() : Attempting to get empty IQ data.");
    return kSweptNoResult;
  }
  const IQResult& r = *m_sweptResult;
  // A result of another step is kept, not dropped. With steps at 100, 200 and 300 MHz and the 200
  // MHz result lost, the 300 MHz result is held while 200 is expected. The client gets an empty
  // header and NaN samples for 200, FinishedIQData moves on to 300, and the held result then fits.
  if (r.centerFrequency != expected) {
    *header = IQHeader{};
    header->centerFrequency = expected;
    VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQHeader() : returning invalid result, expected %fMHz, received %fMHz.",
                expected / 1e6, r.centerFrequency / 1e6);
    return noError;
  }
  header->centerFrequency = r.centerFrequency;
  header->iqBandwidth = r.iqBandwidth;
  header->acqStatus = r.statusFlags;
  header->timestamp = r.timestamp;
  header->frameId = r.firstFrameId;
  header->triggerIndex = r.triggerIndex;
  header->secondTriggerIndex = r.secondTriggerIndex;
  header->ppsIndex = r.ppsIndex;
  VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQHeader() : returning header for %fMHz.", r.centerFrequency / 1e6);
  return noError;
}

ReturnStatus cDataManager::SweptIQAcqInfo(IQBlkAcqInfo* info) {
  const ReturnStatus status = SweptIQTakeResult("GetIQAcqInfo");
  // A result with an error status has already been dropped by SweptIQTakeResult, so this one test
  // covers both a missing and a failed result.
  if (!m_sweptResult) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQAcqInfo() : Attempting to get empty IQ data. %s",
                VYX_API::GetErrorString(status != noError ? status : kSweptNoResult));
    *info = IQBlkAcqInfo{};
    info->acqStatus = kSweptNoResultFlags;
    return status != noError ? status : kSweptNoResult;
  }
  // A result of another step leaves the record as it was.
  const IQResult& r = *m_sweptResult;
  if (r.centerFrequency == SweptIQExpectedFreq()) {
    info->sample0Timestamp = r.firstSampleTimestamp;
    info->triggerSampleIndex = r.triggerSample;
    info->triggerTimestamp = r.triggerTimestamp;
    info->acqStatus = r.acquisitionStatus;
  }
  return noError;
}

ReturnStatus cDataManager::SweptIQData(DSPL::VecCplx32& out, std::int32_t length) {
  if (length < 1) return errorParameter;
  const ReturnStatus status = SweptIQTakeResult("GetIQData");
  if (status != noError) return status;
  if (!m_sweptResult) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQData() : Attempting to get empty IQ data.");
    return kSweptNoResult;
  }
  // Set for a mismatched result as well. FinishedIQData advances just after samples were handed
  // out, so without this a lost step would hold up the sweep for good.
  m_sweptHandedOut = true;
  IQResult& r = *m_sweptResult;
  const double expected = SweptIQExpectedFreq();
  if (r.centerFrequency != expected) {
    VYX_USB_LOG(LOG_VNA_DETAIL,
                "DataManager::GetIQData() : result Freq of %f MHz does not match expected Freq of %f MHz. Sending NAN "
                "result",
                r.centerFrequency / 1e6, expected / 1e6);
    // A step's record at most, as the client asks for one.
    const std::int64_t limit = m_swept && m_swept->recordLength > 0 ? m_swept->recordLength : r.samples.GetSize();
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(length, limit));
    out.Resize(n);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The client still gets a block of the usual length, marked as not valid: asking for 1000
    // samples with a record length of 800 gives 800 NaN pairs.
    for (std::int32_t i = 0; i < n; ++i) out[i] = DSPL::Cplx32{nan, nan};
    return noError;
  }
  // Never more than the record holds.
  const std::int32_t n = std::min<std::int32_t>(length, r.samples.GetSize());
  out.Resize(n);
  // The samples are copied and stay in the held result, so the client may read the same step again
  // until FinishedIQData releases it.
  std::copy_n(r.samples.DataPtr(), n, out.DataPtr());
  VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::GetIQData() : returning result for %fMHz.", r.centerFrequency / 1e6);
  return noError;
}

// Ends the client's work on one step and makes the next one expected. Calling it twice, or before
// any samples were read, does not advance the index, so no step is skipped by accident.
ReturnStatus cDataManager::FinishedIQData() {
  VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::FinishedIQData()");
  if (!m_swept) return noError;
  if (!m_sweptHandedOut) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "cDataManager::FinishedIQData() : No received result.");
    return noError;
  }
  m_sweptHandedOut = false;
  const double expected = SweptIQExpectedFreq();
  // A result that belongs to a later step stays held for it, and only steps with a matching result
  // enter the timing statistics.
  if (m_sweptResult && m_sweptResult->centerFrequency == expected) {
    VYX_USB_LOG(LOG_AUTOSTEP_FINISHED_IQ | LOG_VNA_DETAIL, "DataManager::FinishedIQData() : releasing result at %1.6f MHz",
                expected / 1e6);
    if (UsbLogMaskSet(LOG_SWEEP_TIME)) SweepTimes().Step(expected, m_hw && m_hw->GetTgEnable());
    m_sweptResult.reset();
  }
  const auto steps = static_cast<std::int32_t>(m_swept->frequencies.size());
  // Wraps to the first step after the last, as the sweep itself repeats: with 4 steps, index 3 is
  // followed by 0.
  m_swept->index = m_swept->index + 1 >= steps ? 0 : m_swept->index + 1;
  VYX_USB_LOG(LOG_VNA_DETAIL, "DataManager::FinishedIQData() : updating sweptIQResultIndex to %d", m_swept->index);
  return noError;
}

}  // namespace VYX_API
