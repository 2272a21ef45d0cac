/*
 * Collects the producer's frames into swept acquisitions and hands them over as channel records.
 * SetCurrentFrameInfo queues a registered acquisition; CopyFrame matches incoming frames to it by
 * descriptor, fills it and moves it to the result queue once it is whole. GetData and WaitForData
 * take a group with all channels of the run out of that queue and extract its samples after
 * releasing the mutex. The lengths of both queues throttle the acquire thread, and a pending retry
 * clears the scheduled work until the same acquisition is registered again. One recursive mutex
 * guards the queues, the current acquisition and the retry state.
 */
#include "api/swept/SweptConsumer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/manager/FrameDescriptorSequencer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbLog.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

namespace {

constexpr std::int64_t kSweptFrameSamples = static_cast<std::int64_t>(FrameFooter::SAMPLES_PER_FRAME);
constexpr std::int64_t kSweptFrameBytes = SweptAcquisition::kFrameBytes;
// Footer flag of a record that misses frames (or samples).
constexpr std::uint16_t kSweptMissingFrames = 0x0020;
// Counts above this are logged by the flow control and the hand-over.
constexpr std::size_t kQueueLogThreshold = 5;
// Time stamps of consecutive frames differ by one frame's samples; more
// than a thousand off means frames are missing.
constexpr std::uint64_t kStampStepMin = 7178;
constexpr std::uint64_t kStampStepMax = 9178;

const char* SweptChannelName(std::uint16_t key) {
  return key == SweptAcquisitionConfig::kReferenceChannel ? "Reference" : "Reflect";
}

// Used for log lines: a configured 2.4e9 shows as 2400, and a missing configuration as 0.
double SweptFrequencyMHz(const MeasurementConfigBase* config) {
  return config != nullptr ? config->frequency / 1e6 : 0.0;
}

double SweptFrequencyMHz(const SweptAcquisition& acquisition) {
  return SweptFrequencyMHz(acquisition.Config().measurementConfig.get());
}

// Put together byte by byte, low byte first, so the frame's alignment does not matter: 0x34
// followed by 0x12 gives 0x1234.
std::uint16_t SweptFrameDescriptorOf(const std::uint8_t* frame) {
  const std::uint8_t* at = frame + FrameFooter::DESCRIPTOR_OFFSET;
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The oldest frame of the ring as 16-bit words, left in the ring: in place
// where it lies in one piece at an even address, else copied to copy
// (kSweptFrameBytes bytes); null when less than a frame is stored.
const std::int16_t* SweptOldestFrame(const CircularBuffer<unsigned char>& ring, std::int16_t* copy) {
  const unsigned char* inPlace = nullptr;
  auto* bytes = reinterpret_cast<unsigned char*>(copy);
  const bool stored = ring.VisitOldest(
      static_cast<int>(kSweptFrameBytes), [&](const unsigned char* slots, std::int32_t done, std::int32_t count) {
        // Only a single piece that covers the whole frame can be used in place, and 16-bit reads
        // need an even address. Otherwise each piece is copied to its offset done, so pieces of
        // 10,000 and 6,384 bytes join into one frame of 16,384.
        if (done == 0 && count == kSweptFrameBytes && reinterpret_cast<std::uintptr_t>(slots) % alignof(std::int16_t) == 0) {
          inPlace = slots;
        } else {
          std::memcpy(bytes + done, slots, static_cast<std::size_t>(count));
        }
      });
  if (!stored) return nullptr;
  // A pointer into the ring is good only while the frame stays stored, so the caller must finish
  // with it before it skips the frame.
  return inPlace != nullptr ? reinterpret_cast<const std::int16_t*>(inPlace) : copy;
}

// An event position as the channel record stores it.
std::uint16_t SweptEventIndex(const std::optional<std::uint32_t>& position) {
  // An event at sample 0 is stored just like no event. A position of 70,000 is held at 65,535
  // instead of wrapping to 4,464.
  if (!position) return 0;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(*position, 0xFFFF));
}

}  // namespace

SweptConsumer::SweptConsumer(ConsumerSharedState* shared)
    : Consumer(shared), _logFrameIds(UsbLogMaskSet(LOG_FRAMEID)) {
  // Room reserved up front keeps the producer from reallocating the list under the mutex while it
  // holds no more than kDataListRoom entries.
  _dataList.reserve(kDataListRoom);
}

SweptConsumer::~SweptConsumer() = default;

// ---- the consumer interface ----

bool SweptConsumer::IsRunning() { return _running.load(); }

// Clears m_paused, which makes CopyFrame ignore frames. The pause that holds the acquire thread is
// the separate _paused and is not touched. The argument has no effect.
void SweptConsumer::ResetBuffers(bool) { m_paused.store(false); }

void SweptConsumer::SetBlockFrames(std::int32_t frames) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  SetBlockFramesLocked(frames);
}

void SweptConsumer::SetBlockFramesLocked(std::int32_t frames) {
  // An unchanged count leaves the queue limits and m_paused as they are; only a new one gets past
  // this line.
  if (frames == m_blockFrames.load()) return;
  if (frames == 0) {
    _maxScheduledAcquisitions = kDefaultQueueDepth;
    _maxCompletedAcquisitions = kDefaultQueueDepth;
    VYX_USB_LOG(LOG_MEAS_MNGR | LOG_VNA_DETAIL, "#Frames:%4d   max scheduled queue:%2d  max result queue:%2d", frames,
                static_cast<int>(_maxScheduledAcquisitions), static_cast<int>(_maxCompletedAcquisitions));
  } else {
    const double seconds = static_cast<double>(frames) * FrameFooter::SAMPLES_PER_FRAME /
                           static_cast<double>(FrameFooter::TICKS_PER_SECOND);
    // The limit is the number of whole acquisitions that fit into kPipelineSeconds, so 3.7 becomes
    // 3. The clamp keeps it at 1 or more: with a limit of 0, a running consumer would not be ready
    // for a long acquisition even with empty queues.
    const auto inTime = static_cast<std::int64_t>(kPipelineSeconds / seconds);
    const auto depth = static_cast<std::uint64_t>(
        std::clamp<std::int64_t>(inTime, 1, static_cast<std::int64_t>(kDefaultQueueDepth)));
    _maxScheduledAcquisitions = depth;
    _maxCompletedAcquisitions = depth;
    VYX_USB_LOG(LOG_MEAS_MNGR | LOG_VNA_DETAIL,
                "#Frames:%4d   max scheduled queue:%2d  max result queue:%2d   AcqTime: %1.3f msec   numAcqInTime: %d "
                "(for %1.0f msec)",
                frames, static_cast<int>(depth), static_cast<int>(depth), seconds * 1e3, static_cast<int>(inTime),
                kPipelineSeconds * 1e3);
  }
  ResetBuffers(true);
  m_blockFrames.store(frames);
}

// Descriptors run round a 16-bit circle, so newer means ahead by less than about half of it. An
// equal descriptor is not newer.
bool SweptConsumer::IsNewerDescriptor(std::uint16_t registered, std::uint16_t received) {
  // The far end of the half circle ahead of the registered descriptor; the
  // change marker 0xFFFF is never a descriptor.
  auto d = static_cast<std::uint16_t>(registered - 0x7FFF);
  // Happens for registered 0x7FFE, where the subtraction wraps to 0xFFFF.
  if (d == FrameDescriptorSequencer::kChanging) d = 0xFFFE;
  // Registered 100 gives d = 32,869, so 101 to 32,868 are newer. Registered 40,000 gives d =
  // 7,233, which lies past the wrap: the next line then takes values above 40,000 or below 7,233
  // as newer, so 5 is newer and 30,000 is older.
  if (d > registered) return received > registered && received < d;
  return received > registered || received < d;
}

// Decides whether a frame counts for the current acquisition and, if need be, makes a registered
// one current. CopyFrame calls this with _mutex held, so the lock taken here is a second level of
// the recursive mutex; threads woken from here go on only after CopyFrame has released its own.
bool SweptConsumer::ValidateFrameHeader(const std::uint8_t* frame) {
  if (frame == nullptr) return false;
  if (!m_descriptorCheck.load()) {
    // Every frame belongs to the acquisition being filled; without one, the
    // oldest registered acquisition takes it, whatever its descriptor.
    std::unique_lock<std::recursive_mutex> lock(_mutex);
    if (!_currentFrameDescriptor && !frameDescriptorList.empty()) {
      _currentFrameDescriptor = std::move(frameDescriptorList.front());
      frameDescriptorList.pop_front();
      lock.unlock();
      _dataCondition.notify_all();
      _pauseCondition.notify_all();
    }
    // True even when nothing is registered, so the caller has to test for a current acquisition
    // itself.
    return true;
  }
  const std::uint16_t received = SweptFrameDescriptorOf(frame);
  if (received == FrameDescriptorSequencer::kChanging) return false;  // the instrument is between settings

  std::unique_lock<std::recursive_mutex> lock(_mutex);
  if (_retryRequest) {
    // Nothing counts until the retried acquisition is registered again.
    DiscardPendingAcquisitionsLocked();
    return false;
  }
  if (_currentFrameDescriptor) {
    SweptAcquisition& current = *_currentFrameDescriptor;
    if (current.FrameDescriptor().frameDescriptor == received) return true;
    // The settings moved on before the current acquisition was complete.
    const SweptAcquisitionConfig& config = current.Config();
    VYX_USB_LOG(LOG_VNA_DETAIL | LOG_VNA,
                "SweptConsumer::ValidateFrameHeader() : Received ID %d, discarding incomplete _currentFrameDescriptor:: "
                "freq %1.6f MHz, ID %d, AcqID %d, %s, size %d (%d frames)",
                received, SweptFrequencyMHz(current), static_cast<int>(current.FrameDescriptor().frameDescriptor),
                config.acquisitionId, SweptChannelName(config.channelKey),
                static_cast<int>(SweptAcquisition::BytesForSamples(current.Trigger().samplesSeen)),
                static_cast<int>(current.Trigger().samplesSeen / FrameFooter::SAMPLES_PER_FRAME));
    // A granted retry drops the current acquisition and the whole list, so the loop below finds
    // nothing and the frame is refused. When the retries are used up, the incomplete acquisition
    // goes to _dataList instead, the list stays, and the loop looks for the received descriptor in
    // it.
    SetRetryAcquisitionIDLocked(static_cast<std::uint32_t>(config.acquisitionId));
    _currentFrameDescriptor.reset();
  }

  bool belongs = false;
  // The list is in order of registration. With 10 and 11 registered and 11 received, 10 was
  // missed: a granted retry of 10 empties the list and ends the loop, while a refused one removes
  // 10 alone and lets 11 become current.
  while (!frameDescriptorList.empty()) {
    const SweptAcquisition& front = *frameDescriptorList.front();
    const auto registered = static_cast<std::uint16_t>(front.FrameDescriptor().frameDescriptor);
    if (registered == received) {
      _currentFrameDescriptor = std::move(frameDescriptorList.front());
      frameDescriptorList.pop_front();
      belongs = true;
      break;
    }
    // Such a frame still carries earlier settings. It is refused, and the list is kept for the
    // frames to come.
    if (!IsNewerDescriptor(registered, received)) break;  // older than every registered acquisition
    // The front's frames went by unseen.
    const SweptAcquisitionConfig& config = front.Config();
    VYX_USB_LOG(LOG_VNA_DETAIL | LOG_VNA,
                "SweptConsumer::ValidateFrameHeader(): Dropped Acquisition(s), dropped %s frame ID %d AcqID %d with %d "
                "frames",
                SweptChannelName(config.channelKey), static_cast<int>(registered), config.acquisitionId,
                static_cast<int>(front.Frames()));
    SetRetryAcquisitionIDLocked(static_cast<std::uint32_t>(config.acquisitionId));  // may empty the list
    // After a granted retry the list is empty, and front and config refer to a destroyed
    // acquisition, so neither may be used past the call above.
    if (!frameDescriptorList.empty()) frameDescriptorList.pop_front();
  }
  if (_logFrameIds && _currentFrameDescriptor) {
    const SweptAcquisition& current = *_currentFrameDescriptor;
    const auto descriptor = static_cast<int>(current.FrameDescriptor().frameDescriptor);
    VYX_USB_LOG(LOG_FRAMEID, "SweptConsumer::ValidateFrameHeader() Looking for Desc:%5d[0x%04x] %s trigger", descriptor,
                static_cast<unsigned>(descriptor), current.Config().triggerFlag ? "with" : "without");
  }
  lock.unlock();
  _dataCondition.notify_all();
  _pauseCondition.notify_all();
  return belongs;
}

// Producer side. One lock spans the match, the copy and the completion, so that a reset or a pause
// on another thread cannot change the current acquisition between these steps.
void SweptConsumer::CopyFrame(const std::uint8_t* frame) {
  if (frame == nullptr) return;
  // Playback frames are not the instrument's answer to a registration.
  if (m_shared != nullptr && m_shared->pacingMode.load() != 0) return;
  if (m_paused.load()) return;
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!ValidateFrameHeader(frame)) return;
  // With the descriptor check off, a frame passes validation although no acquisition is there to
  // take it.
  if (!_currentFrameDescriptor || _currentFrameDescriptor->IsComplete()) return;
  _currentFrameDescriptor->AddFrame(frame);
  if (!_currentFrameDescriptor->IsComplete()) return;
  if (_currentFrameDescriptor->Config().triggerFlag) {
    // The flag stays set until WaitForTrigger takes it, so an event found before the acquire
    // thread starts waiting is not lost.
    _triggerFound = true;
    _triggerCondition.notify_all();
    VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::CopyFrame found trigger for acquisition %d",
                _currentFrameDescriptor->Config().acquisitionId);
  }
  CompleteCurrentAcquisitionLocked();
  _dataCondition.notify_all();
}

// ---- run control ----

ReturnStatus SweptConsumer::SetActive(const std::vector<std::uint16_t>& channelKeys) {
  {
    // Keys and run state change under one lock, so a thread that sees the run active also sees its
    // keys. Results already queued are kept.
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _channelKeys = channelKeys;
    if (!_running.load()) VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::SetActive() Starting Consumer.");
    _running.store(true);
  }
  _activeCondition.notify_all();
  return noError;
}

// Ends the run but keeps the queues, the current acquisition and the channel keys; Reset is the
// call that empties them.
bool SweptConsumer::Stop() {
  {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Changed under the mutex so that a thread which has just tested _running cannot go to sleep
    // after this change and miss the notification.
    _running.store(false);
    _dataCondition.notify_all();
  }
  _triggerCondition.notify_all();
  // A pause still waiting for its acknowledgement returns now.
  _pauseCondition.notify_all();
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::Stop()");
  return true;
}

ReturnStatus SweptConsumer::Reset() {
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  _running.store(false);
  // Returns at once when the count is already 0, which is why the buffer reset and both limits are
  // set again below.
  SetBlockFramesLocked(0);
  _channelKeys.clear();
  ResetBuffers(true);
  _dataList.clear();
  _retryRequest.reset();
  _maxScheduledAcquisitions = kDefaultQueueDepth;
  _maxCompletedAcquisitions = kDefaultQueueDepth;
  frameDescriptorList.clear();
  _currentFrameDescriptor.reset();
  lock.unlock();
  NotifyDataAndTrigger();
  _pauseCondition.notify_all();
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::Reset()");
  return noError;
}

void SweptConsumer::SetCurrentFrameInfo(std::int32_t frames, std::unique_ptr<SweptAcquisitionConfig> config) {
  // The checks and log lines below read the configuration, so there has to be one; a default one
  // carries the identifier -1.
  if (!config) config = std::make_unique<SweptAcquisitionConfig>();
  if (frames <= 0 || frames > kMaxFrames) {
    VYX_USB_LOG(LOG_ERROR, "SweptConsumer::SetCurrentFrameInfo() : AcqID %d with %d frames refused",
                config->acquisitionId, frames);
    return;
  }
  // The extra frames of a triggered acquisition count from here on, for the ring as well as for
  // the queue limits.
  const std::int32_t ringFrames = config->triggerFlag ? frames + kTriggerExtraFrames : frames;
  const std::uint16_t descriptor = m_shared != nullptr ? m_shared->currentFrameDescriptor.load() : 0;
  // The ring is made (and its memory committed) before the mutex is taken,
  // so that the producer thread is not held up by it.
  auto acquisition = std::make_unique<SweptAcquisition>(ringFrames, descriptor, std::move(config));
  const SweptAcquisitionConfig& made = acquisition->Config();

  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!_running.load()) return;
  // While a retry is pending, registrations that follow the failed acquisition are dropped. With 7
  // to be retried, 8 is ignored; registering 7 clears the request, and later ones are accepted
  // again.
  if (_retryRequest) {
    if (_retryRequest->acquisitionId != static_cast<std::uint32_t>(made.acquisitionId)) return;
    VYX_USB_LOG(LOG_VNA_DETAIL,
                "SweptConsumer::SetCurrentFrameInfo() : First Retry acquisition received ID %d, frameDesc %d (0x%04x), "
                "frame status %d",
                made.acquisitionId, descriptor, static_cast<unsigned>(descriptor), _retryRequest->statusBits);
    _retryRequest.reset();
  }
  SetBlockFramesLocked(ringFrames);
  VYX_USB_LOG(LOG_VNA_DETAIL | LOG_FRAMEID,
              "SweptConsumer::SetCurrentFrameInfo() : AcqID %d, Desc:%5d[0x%04x] freq: %1.6f MHz, %d bytes (%d frames), "
              "frameDescriptorList size %d",
              made.acquisitionId, descriptor, static_cast<unsigned>(descriptor), SweptFrequencyMHz(*acquisition),
              static_cast<int>(acquisition->RingBytes()), ringFrames, static_cast<int>(frameDescriptorList.size()));
  frameDescriptorList.push_back(std::move(acquisition));
}

bool SweptConsumer::ProcessingReady() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return ProcessingReadyLocked();
}

bool SweptConsumer::ProcessingReadyLocked() {
  const std::size_t completed = _dataList.size();
  const std::size_t scheduled = frameDescriptorList.size();
  // Both queues must be below their limits: with limits of 3, two completed and three scheduled
  // acquisitions are not ready.
  const bool ready = completed < _maxCompletedAcquisitions && scheduled < _maxScheduledAcquisitions;
  if (completed > kQueueLogThreshold || scheduled > kQueueLogThreshold) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::ProcessingReady() %s: Result Queue Size %d Schedule Queue Size %d",
                ready ? "Ready" : "Not Ready", static_cast<int>(completed), static_cast<int>(scheduled));
  }
  // This function is the predicate of WaitForProcessingReady, so merely testing readiness
  // acknowledges a requested pause.
  if (_pauseRequested.load()) {
    // The acquire thread is at a group boundary: it holds here, and the
    // acquisition being filled starts again once the run resumes.
    _pauseRequested.store(false);
    _paused.store(true);
    if (_currentFrameDescriptor) _currentFrameDescriptor->ResetCollected();
    _pauseCondition.notify_all();
  }
  // A stopped run passes even with full queues, so that a waiter not held by a pause wakes up and
  // learns of the end.
  return !_paused.load() && (ready || !_running.load());
}

bool SweptConsumer::WaitForProcessingReady() {
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  _dataCondition.wait(lock, [this] { return ProcessingReadyLocked(); });
  // Tells whether the run is still active: false means the wait ended because of a stop, not
  // because there is room.
  return _running.load();
}

bool SweptConsumer::WaitForActive() {
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  _activeCondition.wait(lock, [this] { return _running.load(); });
  return _running.load();
}

bool SweptConsumer::WaitForTrigger() {
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  // A retry request ends the wait too, since the acquisition whose trigger was awaited has been
  // discarded.
  _triggerCondition.wait(lock, [this] { return _triggerFound || !_running.load() || _retryRequest.has_value(); });
  const bool found = _triggerFound;
  // Taking the event clears it, so the next wait needs a new one.
  _triggerFound = false;
  return found;
}

std::optional<SweptRetryRequest> SweptConsumer::GetRetryAcquisition() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _retryRequest;
}

void SweptConsumer::ClearRetryAcquisition() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _retryRequest.reset();
}

// ---- retries and completion ----

void SweptConsumer::NotifyDataAndTrigger() {
  _dataCondition.notify_all();
  _triggerCondition.notify_all();
}

void SweptConsumer::DiscardPendingAcquisitionsLocked() {
  frameDescriptorList.clear();
  _currentFrameDescriptor.reset();
  NotifyDataAndTrigger();
}

// Grants or refuses another attempt. The first request for an identifier starts its count at 0 and
// is granted. With maxRetries 2, the second and third raise the count to 1 and 2, and the fourth
// is refused. A request for another identifier starts a new count with the same limit.
void SweptConsumer::SetRetryAcquisitionIDLocked(std::uint32_t acquisitionId) {
  bool granted = true;
  if (!_retryTracker) {
    _retryTracker = RetryTracker{acquisitionId, 0, kMaxRetries};
  } else if (_retryTracker->acquisitionId != acquisitionId) {
    _retryTracker = RetryTracker{acquisitionId, 0, _retryTracker->maxRetries};
  } else if (_retryTracker->retryCount < _retryTracker->maxRetries) {
    ++_retryTracker->retryCount;
  } else {
    granted = false;
  }
  if (!granted) {
    // The acquisition goes on as it is, and the sweep with it.
    VYX_USB_LOG(LOG_VNA_DETAIL | LOG_VNA,
                "SweptConsumer::SetRetryAcquisitionID() exceeded maximum number of retries for ID %d",
                static_cast<int>(acquisitionId));
    if (_currentFrameDescriptor) CompleteCurrentAcquisitionLocked();
    // The given-up acquisition is reported as completed at once. Clearing the last identifier
    // keeps the next completion from storing an older one over it.
    _previousCompletedAcquisitionId.store(static_cast<std::int32_t>(acquisitionId));
    _lastCompletedAcquisitionId.reset();
    _retryRequest.reset();
    return;
  }
  // Has to be read before the current acquisition is released below. When no frame of the
  // acquisition was ever matched there is none, and the status is 0.
  const std::uint16_t statusBits = _currentFrameDescriptor ? _currentFrameDescriptor->StoredStatusFlags() : 0;
  _retryRequest = SweptRetryRequest{acquisitionId, statusBits};
  frameDescriptorList.clear();
  _currentFrameDescriptor.reset();
  NotifyDataAndTrigger();
}

void SweptConsumer::CompleteCurrentAcquisitionLocked() {
  if (!_currentFrameDescriptor) return;
  const std::int32_t id = _currentFrameDescriptor->Config().acquisitionId;
  // An identifier moves to previous only when a different one completes, because the channels of
  // one acquisition share it. After 7, 7 and 8 have completed, previous is 7.
  if (_lastCompletedAcquisitionId && *_lastCompletedAcquisitionId != id) {
    _previousCompletedAcquisitionId.store(*_lastCompletedAcquisitionId);
  }
  _lastCompletedAcquisitionId = id;
  _dataList.push_back(std::move(_currentFrameDescriptor));
}

// ---- hand-over ----

bool SweptConsumer::TakeGroupLocked(Group& group, std::vector<std::uint16_t>& keys, std::size_t& left) {
  const std::size_t completed = _dataList.size();
  const std::size_t scheduled = frameDescriptorList.size();
  if (completed > kQueueLogThreshold || scheduled > kQueueLogThreshold) {
    const bool ready = completed < kDefaultQueueDepth && scheduled < kDefaultQueueDepth;
    VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::GetData() %s: Result Queue Size %d Schedule Queue Size %d",
                ready ? "Ready" : "Not Ready", static_cast<int>(completed), static_cast<int>(scheduled));
  }
  const std::size_t keyCount = _channelKeys.size();
  // Without keys the all_of test below would be true for any entry, so an empty key list must end
  // here.
  if (keyCount == 0 || completed < keyCount) return false;

  // Entries of one identifier in a row, by channel key (a later entry of a
  // key replaces an earlier one).
  std::map<std::uint16_t, std::size_t> found;
  std::int32_t groupId = -1;
  double groupMHz = 0.0;
  for (std::size_t i = 0; i < completed; ++i) {
    if (!_dataList[i]) {
      VYX_USB_LOG(LOG_ERROR, "SweptConsumer::GetData(): EMPTY _dataList element! _dataList size %d",
                  static_cast<int>(completed));
      return false;
    }
    const SweptAcquisition& entry = *_dataList[i];
    const std::int32_t id = entry.Config().acquisitionId;
    // With keys 0 and 1 and the entries 7/0, 8/0, 8/1 (identifier/key), the change to 8 drops what
    // was found of 7, and the third entry completes the group.
    if (!found.empty() && id != groupId) {
      VYX_USB_LOG(LOG_ERROR, "SweptConsumer::GetData(): Incomplete Data for frequency %1.6f MHz", groupMHz);
      found.clear();
    }
    if (found.empty()) {
      groupId = id;
      groupMHz = SweptFrequencyMHz(entry);
    }
    found[entry.Config().channelKey] = i;
    const bool whole = std::all_of(_channelKeys.begin(), _channelKeys.end(),
                                   [&found](std::uint16_t key) { return found.count(key) != 0; });
    if (!whole) continue;
    // Moving leaves null entries in _dataList. They all lie at or before i, so the erase below
    // removes them in the same locked step and no other thread sees them.
    for (const auto& [key, at] : found) group[key] = std::move(_dataList[at]);
    // Older incomplete groups and replaced entries go with the group's own.
    _dataList.erase(_dataList.begin(), _dataList.begin() + static_cast<std::ptrdiff_t>(i + 1));
    keys = _channelKeys;
    left = _dataList.size();
    // The result queue is shorter now, which may let the acquire thread schedule again.
    _dataCondition.notify_all();
    return true;
  }
  return false;
}

// Works on the group alone and on nothing the mutex guards, so it can run unlocked; left is passed
// in just for the log line.
bool SweptConsumer::BuildData(Group& group, const std::vector<std::uint16_t>& keys, std::size_t left,
                              std::unique_ptr<SweptAcquisitionData>& out) {
  bool extracted = false;
  bool first = true;
  for (auto& [key, acquisition] : group) {
    if (first) {
      out = std::make_unique<SweptAcquisitionData>();
      // The group's first entry gives up its measurement configuration; those of the other
      // channels go away with their acquisitions. The records follow the order of the run's keys,
      // not that of the group.
      out->Initialize(std::move(acquisition->Config().measurementConfig), keys);
      first = false;
    }
    SweptChannelRecord* record = out->FindChannel(key);
    if (record != nullptr) {  // a channel the run does not use has no record
      // Holds the outcome of the latest channel that has a record. A failure ends the loop, so the
      // result is false even when earlier channels were extracted.
      extracted = GetSweptSampleData(*acquisition, *record, acquisition->Config().gainScaling);
    }
    // Releases this channel's ring before the next channel is extracted.
    acquisition.reset();
    if (record != nullptr && !extracted) break;
  }
  if (!out) return false;
  out->UpdateComplete();
  if (out->complete) {
    VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::GetData() : Complete acquisition for frequency %1.6f MHz _dataList size %d",
                SweptFrequencyMHz(out->measurementConfig.get()), static_cast<int>(left));
  } else {
    VYX_USB_LOG(LOG_ERROR, "SweptConsumer::GetData(): Incomplete Data");
  }
  return extracted;
}

// Does not wait for data. True with a null out means that the run has ended. False means either
// that no whole group is queued, with out unchanged, or that the extraction failed, in which case
// the group is used up.
bool SweptConsumer::GetData(std::unique_ptr<SweptAcquisitionData>& out) {
  Group group;
  std::vector<std::uint16_t> keys;
  std::size_t left = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_running.load()) {
      out.reset();
      return true;  // the waiter sees the run has ended
    }
    if (!TakeGroupLocked(group, keys, left)) return false;
  }
  return BuildData(group, keys, left, out);
}

// Blocks until a group has been extracted or the run ends. A group whose extraction fails is gone,
// and the wait goes on with the next one.
bool SweptConsumer::WaitForData(std::unique_ptr<SweptAcquisitionData>& out) {
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::WaitForData() : Waiting for data...");
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  for (;;) {
    if (!_running.load()) {
      out.reset();
      return false;
    }
    Group group;
    std::vector<std::uint16_t> keys;
    std::size_t left = 0;
    if (TakeGroupLocked(group, keys, left)) {
      // The samples are extracted while the producer goes on filling.
      lock.unlock();
      // A stop during the extraction gives false although out has been filled.
      if (BuildData(group, keys, left, out)) return _running.load();
      // The queue is tested again before any wait, because a group may have been completed, and
      // its notification sent, while the mutex was free.
      lock.lock();
      continue;
    }
    // The wait gives up one level of the recursive mutex, so the caller must not hold it already,
    // or the producer could not get in.
    _dataCondition.wait(lock);
  }
}

// ---- pause ----

void SweptConsumer::PauseConsumer() {
  {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Set before the notification: an acquire thread in WaitForProcessingReady then tests its
    // condition again, and that test acknowledges the pause.
    _pauseRequested.store(true);
  }
  _dataCondition.notify_all();
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::PauseConsumer: Requesting pause acquisitions.");
  std::unique_lock<std::recursive_mutex> lock(_mutex);
  for (;;) {
    if (_currentFrameDescriptor && _currentFrameDescriptor->Config().triggerFlag) {
      // The acquire thread waits for this acquisition's trigger, not at a
      // group boundary: the pause holds it when it gets there.
      _paused.store(true);
      _pauseRequested.store(false);
    }
    if (!_running.load()) {
      // No run to hold (or it has just ended): nothing is waited for.
      _pauseRequested.store(false);
    }
    // Ends when the pause has been acknowledged or its request withdrawn, either by the checks
    // above or by ResumeConsumer.
    if (_paused.load() || !_pauseRequested.load()) break;
    // ValidateFrameHeader notifies this condition as well when it makes an acquisition current, so
    // a triggered one that starts in the meantime is noticed.
    _pauseCondition.wait(lock);
  }
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::PauseConsumer: Acquisitions paused.");
}

void SweptConsumer::ResumeConsumer() {
  {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Withdrawing the request too keeps a pause that was not yet acknowledged from taking hold
    // after the resume.
    _pauseRequested.store(false);
    _paused.store(false);
  }
  _dataCondition.notify_all();
  VYX_USB_LOG(LOG_VNA_DETAIL, "SweptConsumer::ResumeConsumer(): Acquisitions resumed.");
}

// ---- counts ----

std::size_t SweptConsumer::GetScheduledCount() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  // The acquisition being filled is in neither count: it has left this list and has not reached
  // the results.
  return frameDescriptorList.size();
}

std::size_t SweptConsumer::GetCompletedCount() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _dataList.size();
}

std::uint64_t SweptConsumer::GetMaxScheduledAcquisitions() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _maxScheduledAcquisitions;
}

std::uint64_t SweptConsumer::GetMaxCompletedAcquisitions() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _maxCompletedAcquisitions;
}

// ---- sample extraction ----

bool SweptConsumer::GetSweptSampleData(SweptAcquisition& acquisition, SweptChannelRecord& record, double scale,
                                       std::uint64_t* firstTimestamp) {
  // With this option the given scale is ignored, and 32,767 counts become 1.0.
  if (VYX_USB_OPTION(OPT_BYPASS_CW_ADJUST)) scale = 1.0 / 32767.0;
  const SweptTrigger& trigger = acquisition.Trigger();
  const SweptAcquisitionConfig& config = acquisition.Config();
  const bool triggered = trigger.triggerPosition.has_value();
  record.triggerIndex = SweptEventIndex(trigger.triggerPosition);
  record.secondTriggerIndex = SweptEventIndex(trigger.secondTriggerPosition);
  record.ppsIndex = SweptEventIndex(trigger.ppsPosition);
  // Counted in samples from the oldest stored frame. A trigger at 300 with 500 samples wanted
  // before it would give -200, so the start is held at 0.
  const std::int64_t start =
      triggered ? std::max<std::int64_t>(0, static_cast<std::int64_t>(*trigger.triggerPosition) - trigger.preTriggerSamples)
                : static_cast<std::int64_t>(config.initialOffset);
  // A trigger at 10,000 with 500 samples before it starts at 9,500: one frame of 8,178 samples is
  // skipped, and the record begins at sample 1,322 of the next.
  const std::int64_t framesToSkip = start / kSweptFrameSamples;
  const std::int64_t firstOffset = start - kSweptFrameSamples * framesToSkip;
  const auto count = static_cast<std::int64_t>(config.sampleCount);
  const std::int64_t needed = start + count - (triggered ? kSweptFrameSamples : 0);
  CircularBuffer<unsigned char>& ring = acquisition.Ring();
  // Count() is in bytes, two per sample, and includes the footers, so this is a coarse test; a
  // triggered record is also allowed to be one frame short. What is still missing after the loop
  // is filled with zeros there.
  if (ring.Count() < 2 * needed) return false;

  record.samples.Resize(static_cast<int>(count));
  record.statusFlags = 0;
  // Where a frame wraps round the ring's end (or starts at an odd byte) it
  // is copied out whole first.
  alignas(64) std::int16_t frameCopy[kSweptFrameBytes / 2];
  // Rounded up, so a partial frame at the end gets a pass of its own. It yields no frame, and the
  // extraction fails unless the record was full before.
  const std::int64_t frames = (ring.Count() + kSweptFrameBytes - 1) / kSweptFrameBytes;
  std::int64_t written = 0;
  std::uint32_t previousId = 0;
  std::uint64_t previousStamp = 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    const std::int16_t* frameWords = SweptOldestFrame(ring, frameCopy);
    if (frameWords == nullptr) return false;
    const FrameFooter footer = FrameFooter::Read(reinterpret_cast<const std::uint8_t*>(frameWords));
    // Skipped frames are read too, since the ring gives up its frames oldest first, and their
    // flags count as well.
    record.statusFlags = static_cast<std::uint16_t>(record.statusFlags | footer.status);
    if (i == 0) {
      record.timestamp = footer.timeStamp + 2 * static_cast<std::uint64_t>(config.initialOffset);
      record.firstFrameId = footer.frameId;
      record.triggerTimestamp = footer.timeStamp + (triggered ? *trigger.triggerPosition : 0);
      if (firstTimestamp != nullptr) *firstTimestamp = footer.timeStamp;
    } else if (i >= framesToSkip) {
      // The first frame used is compared with the last skipped one, if there is one; gaps further
      // back do not touch the record and are not tested. The 32-bit sum wraps, so 0 after
      // 0xFFFFFFFF is no gap.
      if (footer.frameId != previousId + 1) {
        record.statusFlags |= kSweptMissingFrames;
        VYX_USB_LOG(LOG_ERROR, "SweptConsumer::GetSweptSampleData(): Missing frames between ID %d and %d",
                    static_cast<int>(previousId), static_cast<int>(footer.frameId));
      }
      // Unsigned, so a time stamp that runs backwards gives a huge step and is flagged. One lost
      // frame gives about 16,356, which is also out of range.
      const std::uint64_t step = footer.timeStamp - previousStamp;
      if (step < kStampStepMin || step > kStampStepMax) {
        record.statusFlags |= kSweptMissingFrames;
        VYX_USB_LOG(LOG_ERROR,
                    "SweptConsumer::GetSweptSampleData(): Missing frames between timestamp %llu (frame ID %d) and %llu "
                    "(frame ID %d). Timestamp difference: %llu",
                    static_cast<unsigned long long>(previousStamp), static_cast<int>(previousId),
                    static_cast<unsigned long long>(footer.timeStamp), static_cast<int>(footer.frameId),
                    static_cast<unsigned long long>(step));
      }
    }
    if (i >= framesToSkip) {
      const std::int64_t from = i == framesToSkip ? firstOffset : 0;
      // For a start at 9,500 and 10,000 samples, the first frame used gives 8,178 - 1,322 = 6,856
      // and the next one the remaining 3,144.
      const std::int64_t n = std::min(kSweptFrameSamples - from, count - written);
      if (n > 0) {
        DSPL::TargetLib::Convert_16s32f_Scale64f(frameWords + from, record.samples.DataPtr(static_cast<int>(written)),
                                                 static_cast<int>(n), scale);
        written += n;
      }
    }
    // Done only after the conversion, because frameWords may point into the ring. The frames are
    // used up, so an acquisition can be extracted only once.
    ring.SkipFrame();
    previousId = footer.frameId;
    previousStamp = footer.timeStamp;
    // Frames after the end of the record stay unread, and their flags do not reach it.
    if (written >= count) break;
  }
  if (written < count) {
    // The ring ended before the record did: what is missing is zero and
    // flagged, not left over from an earlier record.
    std::memset(record.samples.DataPtr(static_cast<int>(written)), 0,
                static_cast<std::size_t>(count - written) * sizeof(float));
    record.statusFlags |= kSweptMissingFrames;
    VYX_USB_LOG(LOG_ERROR, "SweptConsumer::GetSweptSampleData(): AcqID %d holds %lld of its %lld samples",
                config.acquisitionId, static_cast<long long>(written), static_cast<long long>(count));
  }
  return true;
}

}  // namespace VYX_API
