#pragma once
// A swept acquisition: one record at each point of a frequency list, point
// after point, starting again at the first point when the list is done,
// until it is stopped.  SweptController runs it as a pipeline between two
// threads of its own and the frame producer:
//
//   acquire thread  prepares the instrument for the next points and registers
//                   each acquisition with the swept consumer (the instance's
//                   AcquireDataAtFrequencyImplementation), in groups whose
//                   register writes leave together, re-acquiring what the
//                   consumer asks to be taken again;
//   producer        hands the frames to the swept consumer, which assembles
//                   them into completed acquisitions;
//   process thread  turns each completed acquisition into a Result (the
//                   processor) and puts it into the bounded result queue,
//                   from which the client's calls take it (GetResult).
//
// The device manager holds one controller per kind of sweep (swept IQ, VNA)
// for its whole life; both threads start with the controller and idle while
// no sweep runs.  StartAcquisitions and StopAcquisitions return only once
// both threads have changed state: they hand-shake through four condition
// variables on the controller's mutex.
//
// What the template asks of its parameters:
// - Processor derives from SweptProcessorBase<AcquisitionConfig, Result> and
//   is constructed from the DataManagerBase&.
// - Result is default-constructible, starts with the fields `status`
//   (ReturnStatus) and `statusFlags` (std::uint16_t), and tells the frequency
//   it was taken at (`double Frequency() const`, Hz) for the log.
// - AcquisitionConfig is copy-assignable and answers `PointCount()`,
//   `FrequencyAt(index)` (Hz), `QueueTraceLength()` (the record length of the
//   queue trace, 0 for none) and `Clear()` (what a stop empties and zeroes).
//
// An instance whose slots use members of its own calls ShutdownThreads() at
// the start of its destructor: once its part of the object is destroyed the
// threads must no longer reach its slots.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/SweptConsumer.h"
#include "api/swept/SweptErrorTally.h"
#include "api/swept/SweptProcessorBase.h"
#include "api/swept/UniquePtrCB.h"
#include "api/usb/UsbLog.h"
#include "devices/common/cHW.h"
#include "hostutil/GlobalLogger.h"

namespace VYX_API {

// The log categories of the controller's informational lines.
inline constexpr std::uint64_t kSweptControllerLog = LOG_SWEPT_IQ | LOG_VNA_DETAIL | LOG_VNA;

// One acquisition started and not yet known to be complete.
struct ScheduledAcquisition {
  double frequency = 0.0;  // Hz
  std::uint32_t frequencyIndex = 0;
  std::uint32_t acquisitionId = 0;
};

template <typename Processor, typename Result, typename AcquisitionConfig>
class SweptController {
 public:
  static constexpr ReturnStatus kNotActive = 3014;  // "Swept consumer not active"
  static constexpr ReturnStatus kTimeoutError = 3001;
  static constexpr std::uint64_t kResultQueueCapacity = 10;
  // A full result queue is tried again this often, so that a stop is seen
  // within a millisecond.
  static constexpr std::int32_t kPushTimeoutMs = 1;
  // Acquisitions of more frames than this are never batched.
  static constexpr std::int32_t kMaxBatchedFrames = 30;
  // GetResult without a time-out waits on the result queue this long at a
  // time, looking for a stop in between.
  static constexpr std::int32_t kResultWaitSliceMs = 10;
  // The schedule is kept to this many records: only acquisitions that the
  // consumer still holds can be retried, far fewer than this, but while
  // every acquisition fails none completes and nothing else trims it.
  static constexpr std::size_t kMaxScheduledRecords = 1024;

  // manager: the device manager (not owned; outlives the controller).
  // Starts the acquire thread, then the process thread; both wait for a
  // start.  A thread that cannot be made raises std::system_error.
  explicit SweptController(DataManagerBase& manager)
      : _dataManager(&manager), _acquisitionProcessor(manager), _resultQueue(kResultQueueCapacity) {
    _acquireDataThread = std::thread([this] { AcquireData(_acquisitionConfig); });
    try {
      _processDataThread = std::thread([this] { ProcessData(_acquisitionConfig); });
    } catch (...) {
      ShutdownThreads();
      throw;
    }
  }
  SweptController(const SweptController&) = delete;
  SweptController& operator=(const SweptController&) = delete;

  /* 0 */ virtual ~SweptController() { ShutdownThreads(); }
  // Starts the swept consumer's run for this kind of sweep; initialIndex:
  // out, an index the instance may suggest (the run starts at the one given
  // to StartAcquisitions).
  /* 1 */ virtual ReturnStatus ActivateConsumer(AcquisitionConfig& config, std::uint32_t& initialIndex) = 0;
  // Prepares and registers one acquisition at the point (frequency in Hz);
  // first and last: whether it opens and closes its group; statusBits: the
  // footer flags of the acquisition it takes again (0 for a new one).
  /* 2 */ virtual ReturnStatus AcquireDataAtFrequencyImplementation(std::uint32_t index, double frequency, bool first,
                                                                     bool last, AcquisitionConfig& config,
                                                                     std::uint16_t statusBits) = 0;
  // What the point needs before its acquisition waits for the consumer.
  /* 3 */ virtual ReturnStatus PrepareFrequency(double frequency, AcquisitionConfig& config, bool first) = 0;
  // What a run needs before its first acquisition.
  /* 4 */ virtual ReturnStatus PrepareAcquisitions(AcquisitionConfig& config) = 0;
  // Forgets what the instance keeps per point.
  /* 5 */ virtual ReturnStatus ResetAcquisitionCache() = 0;

  // Starts a sweep over a copy of config, in groups of groupSize (0 counts
  // as 1) acquisitions, at point initialIndex (point 0 when that is not in
  // the list).  302 when the manager has no swept consumer.  A sweep still
  // running is stopped first: its threads read the configuration.
  ReturnStatus StartAcquisitions(const AcquisitionConfig& config, std::uint32_t groupSize = 1,
                                 std::uint32_t initialIndex = 0) {
    SweptConsumer* consumer = _dataManager->GetSweptConsumer();
    if (consumer == nullptr) return errorParameter;
    if (!_stopped.load()) StopAcquisitions();
    _sweptConsumer.store(consumer);
    VYX_USB_LOG(kSweptControllerLog, "SweptController::StartAcquisitions() : Starting acquisitions");
    std::unique_lock<std::mutex> lock(_mutex);
    _acquisitionConfig = config;
    _groupSize = std::max<std::uint32_t>(groupSize, 1);
    _initialAcquisitionIndex.store(initialIndex);
    _stopped.store(false);
    WaitForThread(lock, false);
    return noError;
  }

  // Ends the sweep: the consumer resumed (a pause would hold the acquire
  // thread) and stopped, both threads waited for, then the consumer reset,
  // the processor's buffers released and every queue and list emptied.
  void StopAcquisitions() {
    VYX_USB_LOG(kSweptControllerLog, "SweptController::StopAcquisitions: Stopping acquisitions");
    SweptConsumer* consumer = _sweptConsumer.load();
    if (_acquireDataThread.joinable() && consumer != nullptr) consumer->ResumeConsumer();
    std::unique_lock<std::mutex> lock(_mutex);
    _stopped.store(true);
    if (consumer != nullptr) consumer->Stop();
    WaitForThread(lock, true);
    if (consumer != nullptr) consumer->Reset();
    _acquisitionProcessor.ReleaseBuffers();
    _resultQueue.Clear();
    _scheduledAcquisitions.clear();
    _acquisitionConfig.Clear();
    VYX_USB_LOG(kSweptControllerLog, "SweptController::StopAcquisitions() : Acquisitions stopped.");
  }

  // The next result into slot (the caller's): its status.  3014 at once when
  // no sweep runs.  Waits for a result until the sweep stops, then answers 0
  // with the slot empty; timeoutMs: how long one wait on the result queue
  // lasts before it is logged and tried again; 0 or less waits without that
  // log (blocking on the queue, looking for a stop every few milliseconds).
  ReturnStatus GetResult(std::unique_ptr<Result>& slot, std::int32_t timeoutMs) {
    if (_stopped.load()) {
      VYX_USB_LOG(kSweptControllerLog, "SweptController::GetResult() : Consumer not active.");
      return kNotActive;
    }
    const bool untimed = timeoutMs <= 0;
    const std::int32_t waitMs = untimed ? kResultWaitSliceMs : timeoutMs;
    while (!_stopped.load()) {
      if (slot) return slot->status;
      if (_resultQueue.Pop(slot, waitMs) == noError) {
        TraceQueues(0);
        VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() Read result for %f MHz",
                    slot->Frequency() / 1e6);
      } else if (!untimed) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::GetResult() : Timeout reading result queue, trying again...");
      }
    }
    if (slot) return slot->status;
    if (_stopped.load()) return noError;
    VYX_USB_LOG(LOG_ERROR, "SweptController::GetResult() : Timeout reading result queue.");
    return kTimeoutError;
  }

  // Whether a result waits in the queue (waiting up to timeoutMs for one):
  // 3014 (not ready) when no sweep runs, the consumer's status code when it
  // is in error, else 0.  302 for a null flag.
  ReturnStatus IsResultReady(bool* ready, std::int32_t timeoutMs) {
    if (ready == nullptr) return errorParameter;
    *ready = false;
    if (_stopped.load()) {
      VYX_USB_LOG(kSweptControllerLog, "SweptController::IsResultReady() : Consumer not active.");
      return kNotActive;
    }
    SweptConsumer* consumer = _sweptConsumer.load();
    if (consumer != nullptr) {
      const ReturnStatus code = consumer->GetStatusCode();
      if (code != noError) return code;
    }
    *ready = _resultQueue.WaitForData(timeoutMs);
    return noError;
  }

  // The results waiting in the result queue.
  std::uint64_t GetResultQueueSize() { return _resultQueue.Size(); }

  // Whether a sweep runs (started and not stopped).  Both kinds of sweep
  // fill the one swept consumer, so the device manager never lets them run
  // together.
  bool IsAcquiring() const { return !_stopped.load(); }

 protected:
  // The swept consumer of the running (or last) sweep; null before the first.
  SweptConsumer* GetConsumer() const { return _sweptConsumer.load(); }

  // Stops a sweep still running, then ends both threads and joins them, the
  // process thread first.  Called by the destructor, and first thing by the
  // destructor of an instance whose slots use its own members; a second call
  // does nothing.  Called from one of the controller's own threads it raises
  // std::system_error.
  void ShutdownThreads() {
    if (!_acquireDataThread.joinable() && !_processDataThread.joinable()) return;
    VYX_USB_LOG(kSweptControllerLog, "SweptController Destructor beginning.");
    if (!_stopped.load()) StopAcquisitions();
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _shutdown.store(true);
    }
    _processWakeCondition.notify_all();
    _acquireWakeCondition.notify_all();
    if (_processDataThread.joinable()) _processDataThread.join();
    if (_acquireDataThread.joinable()) _acquireDataThread.join();
  }

  // ---- the acquire thread ----

  void AcquireData(AcquisitionConfig& config) {
    while (AwaitStart(_acquireDataThreadStopped, _acquireStateCondition, _acquireWakeCondition, "AcquireData",
                      "_acquireDataThread", "SweptController::AcquireData() Stopping to wait.")) {
      std::uint32_t startIndex = 0;
      const ReturnStatus status = InitializeConsumer(config, startIndex);
      if (status != noError) {
        VYX_USB_LOG(LOG_ERROR, "SweptController::AcquireData : Consumer initialization failed : %s",
                    StatusText(status));
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(_mutex);
        PublishState(_acquireDataThreadStopped, _acquireStateCondition, "AcquireData", "_acquireDataThread");
      }
      Sweep(config, startIndex);
      VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData : AcquireData cleaning up hardware state.");
      if (RFControlBase* rf = _dataManager->GetRFControl()) rf->closeTransaction();
      if (cHW* hw = _dataManager->GetHW()) hw->SetSweepTuningMode(_savedSweepTuningMode);
      VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData : AcquireData stopped.");
    }
  }

  // Activates the consumer and readies a run; startIndex: out, the point the
  // run starts at.  Blocks until the consumer is active.
  ReturnStatus InitializeConsumer(AcquisitionConfig& config, std::uint32_t& startIndex) {
    SweptConsumer* consumer = _sweptConsumer.load();
    if (consumer == nullptr) return errorDataNotReady;
    const ReturnStatus status = ActivateConsumer(config, startIndex);
    if (status != noError) return status;
    _scheduledAcquisitions.clear();
    PrepareAcquisitions(config);
    const std::uint32_t initial = _initialAcquisitionIndex.load();
    startIndex = initial < config.PointCount() ? initial : 0;
    _singleAcquisitionMode = true;
    if (cHW* hw = _dataManager->GetHW()) _savedSweepTuningMode = hw->GetSweepTuningMode();
    VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData() Waiting for active...");
    consumer->WaitForActive();
    return noError;
  }

  // The passes over the point list of one run, until it is stopped or the
  // consumer no longer runs.
  void Sweep(AcquisitionConfig& config, std::uint32_t startIndex) {
    SweptConsumer* consumer = _sweptConsumer.load();
    const std::size_t points = config.PointCount();
    SweptErrorTally errors;
    bool first = true;
    std::uint32_t count = 0;
    if (points == 0) {
      // Nothing to acquire: the run holds until it is stopped.
      std::unique_lock<std::mutex> lock(_mutex);
      _acquireWakeCondition.wait(lock, [this] { return _stopped.load() || _shutdown.load(); });
      return;
    }
    while (!_stopped.load() && consumer->IsRunning()) {
      std::uint32_t index = startIndex;
      while (index < points && !_stopped.load()) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData() index %d", static_cast<int>(index));
        if (startIndex != 0) {
          VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData() changing initialAcquisitionIndex from %d to 0",
                      static_cast<int>(startIndex));
          startIndex = 0;
        }
        TrimScheduledAcquisitions();
        if (const std::optional<SweptRetryRequest> request = consumer->GetRetryAcquisition()) {
          const ReturnStatus retried = RetryAcquisitions(*request, config, index);
          count = 0;
          if (retried != noError) {
            errors.Report(retried, config.FrequencyAt(index), index, StatusText(retried));
            ++index;
            continue;
          }
        }
        const bool last = first || count >= _groupSize - 1;
        const ReturnStatus status =
            AcquireDataAtFrequency(index, config.FrequencyAt(index), count == 0, last, config, 0);
        if (first) {
          // The first acquisition tells how long acquisitions are: only short
          // ones are batched, and only where bulk SPI writes are supported.
          RFControlBase* rf = _dataManager->GetRFControl();
          const bool batching =
              rf != nullptr && rf->IsFirmwareFlag238Set() && consumer->GetBlockFrames() <= kMaxBatchedFrames;
          _singleAcquisitionMode = !batching;
          if (!batching) _groupSize = 1;
        }
        count = last ? 0 : count + 1;
        first = false;
        if (status != noError) {
          errors.Report(status, config.FrequencyAt(index), index, StatusText(status));
        }
        ++index;
      }
      startIndex = 0;
    }
    errors.EndRun();
  }

  // Acquires at one point: its preparation, the wait for the consumer's room
  // and the sweep-tuning mode at the start of a group, the schedule record,
  // the instance's acquisition, the mode restored at the end of the group.
  ReturnStatus AcquireDataAtFrequency(std::uint32_t index, double frequency, bool first, bool last,
                                      AcquisitionConfig& config, std::uint16_t statusBits) {
    ReturnStatus status = PrepareFrequency(frequency, config, first);
    if (_stopped.load() || status != noError) {
      VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData() : leaving AcquireDataAtFrequency()");
      return status;
    }
    cHW* hw = _dataManager->GetHW();
    if (first) {
      if (!_sweptConsumer.load()->WaitForProcessingReady()) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireData() : Timeout, leaving AcquireDataAtFrequency()");
        return kTimeoutError;
      }
      if (_stopped.load()) {
        VYX_USB_LOG(kSweptControllerLog,
                    "SweptController::AcquireData() : Stop detected, exiting AcquireDataAtFrequency early.");
        return noError;
      }
      if (hw != nullptr) {
        _savedSweepTuningMode = hw->GetSweepTuningMode();
        hw->SetSweepTuningMode(last ? true : _singleAcquisitionMode);
      }
    }
    _scheduledAcquisitions.push_back(ScheduledAcquisition{frequency, index, _acquisitionId});
    if (_scheduledAcquisitions.size() > kMaxScheduledRecords) _scheduledAcquisitions.pop_front();
    VYX_USB_LOG(kSweptControllerLog, "SweptController::AcquireDataAtFrequency() Acquiring data at index %d %fMHz",
                static_cast<int>(index), frequency / 1e6);
    status = AcquireDataAtFrequencyImplementation(index, frequency, first, last, config, statusBits);
    ++_acquisitionId;
    if (last && hw != nullptr) hw->SetSweepTuningMode(_savedSweepTuningMode);
    return status;
  }

  // Forgets the schedule before the consumer's previous completed
  // acquisition; that one and the later ones stay, so a retry can reach them.
  void TrimScheduledAcquisitions() {
    SweptConsumer* consumer = _sweptConsumer.load();
    if (consumer == nullptr) return;
    const std::int32_t previous = consumer->GetPreviousCompletedAcquisitionId();
    if (previous < 0) return;
    const auto found = std::find_if(
        _scheduledAcquisitions.begin(), _scheduledAcquisitions.end(),
        [previous](const ScheduledAcquisition& s) { return s.acquisitionId == static_cast<std::uint32_t>(previous); });
    if (found != _scheduledAcquisitions.end()) _scheduledAcquisitions.erase(_scheduledAcquisitions.begin(), found);
  }

  // Takes again the scheduled acquisitions from the requested one on, each
  // its own group, under the identifiers from the requested one upward; the
  // first with the request's status bits.  index: in, the point the sweep
  // was at; out, the point after the last one taken again.  A request for an
  // identifier no longer scheduled is cleared.  Repeats while the consumer
  // asks for more.
  ReturnStatus RetryAcquisitions(const SweptRetryRequest& request, AcquisitionConfig& config, std::uint32_t& index) {
    SweptConsumer* consumer = _sweptConsumer.load();
    const std::size_t points = config.PointCount();
    ReturnStatus status = noError;
    std::optional<SweptRetryRequest> pending = request;
    while (pending && !_stopped.load()) {
      const std::uint32_t id = pending->acquisitionId;
      const auto found =
          std::find_if(_scheduledAcquisitions.begin(), _scheduledAcquisitions.end(),
                       [id](const ScheduledAcquisition& s) { return s.acquisitionId == id; });
      if (found == _scheduledAcquisitions.end()) {
        consumer->ClearRetryAcquisition();
        pending = consumer->GetRetryAcquisition();
        status = noError;
        continue;
      }
      _acquisitionId = id;
      const std::vector<ScheduledAcquisition> again(found, _scheduledAcquisitions.end());
      _scheduledAcquisitions.clear();
      if (!consumer->WaitForProcessingReady()) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::RetryAcquisitions : timeout waiting for consumer to be ready");
      }
      if (RFControlBase* rf = _dataManager->GetRFControl()) rf->closeTransaction();
      std::uint16_t statusBits = pending->statusBits;
      VYX_USB_LOG(LOG_RETRY, "SweptController::Retrying acquisition at frequency %1.6f MHz with status bits %d",
                  again.front().frequency / 1e6, static_cast<int>(statusBits));
      if (statusBits == 0 && VYX_USB_OPTION(DUMP_LOG_ON_RETRY_STATUS_0)) {
        VYX_USB_LOG(LOG_ERROR, "LOG DUMP - Retry acq at freq %1.6f MHz, status bits %d", again.front().frequency / 1e6,
                    static_cast<int>(statusBits));
        GLOGGER().dumpLogToTimestampFile();
      }
      int retried = 0;
      for (const ScheduledAcquisition& record : again) {
        VYX_USB_LOG(kSweptControllerLog,
                    "SweptController::RetryAcquisitions() Retrying acquisition at frequency %1.6f MHz (count %d)",
                    record.frequency / 1e6, retried);
        status = AcquireDataAtFrequency(record.frequencyIndex, record.frequency, true, true, config, statusBits);
        pending = consumer->GetRetryAcquisition();
        if (status != noError || pending) {
          retried = 0;
          break;
        }
        index = record.frequencyIndex + 1;
        ++retried;
        statusBits = 0;
      }
      if (points != 0) index %= static_cast<std::uint32_t>(points);
    }
    return status;
  }

  // ---- the process thread ----

  void ProcessData(AcquisitionConfig& config) {
    while (AwaitStart(_processDataThreadStopped, _processStateCondition, _processWakeCondition, "ProcessData",
                      "_processDataThread", nullptr)) {
      if (SweptConsumer* consumer = _sweptConsumer.load()) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() WaitForActive.");
        consumer->WaitForActive();
        VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() WaitForActive complete");
      }
      {
        std::lock_guard<std::mutex> lock(_mutex);
        PublishState(_processDataThreadStopped, _processStateCondition, "ProcessData", "_processDataThread");
      }
      while (!_stopped.load()) {
        auto result = std::make_unique<Result>();
        result->status = _acquisitionProcessor.ProcessData(config, *result);
        VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() _acquisitionProcessor.ProcessData returned %d",
                    static_cast<int>(result->status));
        while (!_stopped.load()) {
          VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() Writing result for %f MHz",
                      result->Frequency() / 1e6);
          const ReturnStatus pushed = _resultQueue.Push(result, kPushTimeoutMs);
          TraceQueues(config.QueueTraceLength());
          if (pushed == noError) break;
          VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() Result queue full, trying again...");
        }
        // A result the stop left unpushed goes here.
      }
      VYX_USB_LOG(kSweptControllerLog, "SweptController::ProcessData() : Stopping processing.");
    }
  }

  // ---- start and stop ----

  // Wakes both threads and waits, on the mutex that lock holds, until both
  // report the wanted state (stopped: true).
  void WaitForThread(std::unique_lock<std::mutex>& lock, bool stopped) {
    if (!lock.owns_lock()) throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
    lock.unlock();
    _processWakeCondition.notify_one();
    _acquireWakeCondition.notify_one();
    lock.lock();
    VYX_USB_LOG(kSweptControllerLog, "SweptController::WaitForThread() : Waiting for threads to = %s",
                stopped ? "stop" : "start");
    _processStateCondition.wait(lock, [this, stopped] { return _processDataThreadStopped == stopped; });
    VYX_USB_LOG(kSweptControllerLog, "SweptController::WaitForThread() : Process thread %s. AcuireDataThreadStopped = %s",
                stopped ? "stopped" : "started", _acquireDataThreadStopped ? "true" : "false");
    _acquireStateCondition.wait(lock, [this, stopped] { return _acquireDataThreadStopped == stopped; });
    VYX_USB_LOG(kSweptControllerLog, "SweptController::WaitForThread() : Acquisition thread %s.",
                stopped ? "stopped" : "started");
  }

  // The first step of both threads: false once the controller shuts down
  // (the thread ends); while the sweep is stopped, publishes that and waits
  // for a start.  published, changed, wake: the thread's state, its
  // state-changed and its wake condition variable; function, member: its
  // names in the log; waitLine: logged before the wait (null: none).
  bool AwaitStart(bool& published, std::condition_variable& changed, std::condition_variable& wake,
                  const char* function, const char* member, const char* waitLine) {
    for (;;) {
      if (_shutdown.load()) {
        VYX_USB_LOG(kSweptControllerLog, "SweptController::%s: Exiting thread", function);
        return false;
      }
      if (!_stopped.load()) return true;
      std::unique_lock<std::mutex> lock(_mutex);
      PublishState(published, changed, function, member);
      if (waitLine != nullptr) VYX_USB_LOG(kSweptControllerLog, "%s", waitLine);
      wake.wait(lock, [this] { return !(_stopped.load() && !_shutdown.load()); });
    }
  }

  // A thread's state (stopped or running, as _stopped is now) published;
  // the caller holds the mutex.
  void PublishState(bool& published, std::condition_variable& changed, const char* function, const char* member) {
    published = _stopped.load();
    const char* state = published ? "stopped" : "running";
    VYX_USB_LOG(kSweptControllerLog, "SweptController::%s() %s : %s = %s.", function, state, member, state);
    changed.notify_one();
  }

  // The status text for a log line (the manager's table; never null).
  const char* StatusText(ReturnStatus status) {
    const char* text = _dataManager->GetErrorString(status);
    return text != nullptr ? text : VYX_API::GetErrorString(status);
  }

  // The queue trace: the pipeline's three queues at a push (with the record
  // length, when there is one) or a pop.
  void TraceQueues(std::uint32_t recordLength) {
    if (!UsbLogMaskSet(LOG_AUTOSTEP_Q)) return;
    SweptConsumer* consumer = _sweptConsumer.load();
    const int scheduled = consumer != nullptr ? static_cast<int>(consumer->GetScheduledCount()) : 0;
    const int completed = consumer != nullptr ? static_cast<int>(consumer->GetCompletedCount()) : 0;
    const int results = static_cast<int>(_resultQueue.Size());
    if (recordLength != 0) {
      VYX_USB_LOG(LOG_AUTOSTEP_Q, "#IQ samples:%6d   [QUEUES] sch: %2d     if: %2d    iq: %2d",
                  static_cast<int>(recordLength), scheduled, completed, results);
    } else {
      VYX_USB_LOG(LOG_AUTOSTEP_Q, "                     [QUEUES] sch: %2d     if: %2d    iq: %2d", scheduled, completed,
                  results);
    }
  }

  // ---- members ----

  // The identifier of the next acquisition (the acquire thread's).
  std::uint32_t _acquisitionId = 0;
  // The point the next run starts at.
  std::atomic<std::uint32_t> _initialAcquisitionIndex{0};
  std::thread _acquireDataThread;
  std::thread _processDataThread;
  // Written under the mutex; the loops read them without it.
  std::atomic<bool> _stopped{true};
  std::atomic<bool> _shutdown{false};
  // Each thread's published state (under the mutex).
  bool _processDataThreadStopped = true;
  bool _acquireDataThreadStopped = true;
  std::condition_variable _processWakeCondition;
  std::condition_variable _acquireWakeCondition;
  std::condition_variable _processStateCondition;
  std::condition_variable _acquireStateCondition;
  // Every acquisition a group of its own (set at each run's start, cleared
  // when the first acquisition allows batching); the hardware's sweep-tuning
  // mode saved by a group's first acquisition (the acquire thread's).
  bool _singleAcquisitionMode = true;
  bool _savedSweepTuningMode = true;
  DataManagerBase* _dataManager;  // not owned
  std::atomic<SweptConsumer*> _sweptConsumer{nullptr};  // not owned
  Processor _acquisitionProcessor;
  AcquisitionConfig _acquisitionConfig;
  std::uint32_t _groupSize = 1;
  // Guards the published states and the configuration while the threads
  // wait; the waits of start and stop are on it.
  std::mutex _mutex;
  UniquePtrCB<Result> _resultQueue;
  // The acquire thread's record of what it started.
  std::deque<ScheduledAcquisition> _scheduledAcquisitions;
};

}  // namespace VYX_API
