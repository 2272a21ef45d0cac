#pragma once
// The frame consumer of swept acquisitions.  The swept controller's acquire
// thread registers each acquisition (SetCurrentFrameInfo) before the
// instrument takes it, under the frame descriptor of the settings it was made
// with; the producer thread offers every frame (CopyFrame), which is matched
// to the registered acquisitions by its descriptor and fills the current
// one's ring; acquisitions whose frames never came become retry requests for
// the acquire thread; completed acquisitions are grouped by acquisition
// identifier and channel and handed to the controller's process thread
// (WaitForData) as SweptAcquisitionData records.  The consumer also carries
// the pipeline's flow control (how many acquisitions may be outstanding), the
// pause of DEVICE_Stop in swept-IQ mode, and the activation that starts and
// ends a run.
//
// One recursive mutex guards everything but the atomics: the producer
// thread, both controller threads and the client's threads meet here, and
// several operations call others while holding it.  Four condition
// variables wake the waiters: data (WaitForData, WaitForProcessingReady),
// active (WaitForActive), trigger (WaitForTrigger) and pause (PauseConsumer).
// Frame intake on the producer thread allocates nothing: every ring is made
// at registration.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "api/manager/Consumer.h"
#include "api/manager/ReturnStatus.h"
#include "api/swept/SweptAcquisition.h"
#include "api/swept/SweptAcquisitionConfig.h"
#include "api/swept/SweptAcquisitionData.h"
#include "api/swept/SweptChannelRecord.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

// An acquisition the consumer asks the controller to take again, with the OR
// of the footer status flags of what had arrived of it.
struct SweptRetryRequest {
  std::uint32_t acquisitionId = 0;
  std::uint16_t statusBits = 0;
};

class DEVICE_EXPORT SweptConsumer : public Consumer {
 public:
  static constexpr std::uint64_t kDefaultQueueDepth = 10;
  // How often one identifier is retried in a row before its partial data go on.
  static constexpr std::uint32_t kMaxRetries = 5;
  // The pipeline holds about this much acquisition time (s).
  static constexpr double kPipelineSeconds = 0.05;
  // Frames a triggered acquisition takes beyond those its record spans: its
  // trigger falls anywhere in its frame, and the history it keeps while it
  // waits starts up to a frame before the record's first sample.
  static constexpr std::int32_t kTriggerExtraFrames = 2;
  // Registrations of more frames than this are refused.
  static constexpr std::int32_t kMaxFrames = SweptAcquisition::kMaxFrames - kTriggerExtraFrames;
  // Completed acquisitions the hand-over list holds without allocating (the
  // flow control keeps far fewer waiting).
  static constexpr std::size_t kDataListRoom = 64;

  // shared: the device manager's record (not owned; outlives the consumer).
  explicit SweptConsumer(ConsumerSharedState* shared);
  ~SweptConsumer() override;

  // ---- the consumer interface (the producer thread and the device manager) ----
  // Whether the frame belongs to the current acquisition; makes the next
  // registered one current when its descriptor arrives and turns the
  // acquisitions whose frames were missed into a retry request.
  bool ValidateFrameHeader(const std::uint8_t* frame) override;
  // Frames per acquisition: sets the pipeline's depth (about 50 ms of
  // acquisitions, 1 to 10), then stores the count.
  void SetBlockFrames(std::int32_t frames) override;
  void CopyFrame(const std::uint8_t* frame) override;
  // Clears the base paused flag.
  void ResetBuffers(bool force) override;
  bool IsRunning() override;

  // ---- run control (the swept controller) ----
  // Starts a run with these channel keys (IQ {0}, VNA {0, 1}); 0.
  ReturnStatus SetActive(const std::vector<std::uint16_t>& channelKeys);
  // Ends the run: every wait for data, trigger or pause returns.  True.
  bool Stop();
  // Ends the run and drops every acquisition, the channel keys and the retry
  // request; the queue depth back to 10, the block-frame count to 0.  0.
  ReturnStatus Reset();
  // Registers the next acquisition: a ring of frames (kTriggerExtraFrames
  // more for a triggered one) under the frame descriptor current now.  Dropped while no run is active,
  // while a retry of another identifier is pending, and for a frame count
  // outside 1 to kMaxFrames (logged).
  void SetCurrentFrameInfo(std::int32_t frames, std::unique_ptr<SweptAcquisitionConfig> config);
  // Room for another group of acquisitions: fewer completed and fewer
  // scheduled acquisitions than the maxima (or no run), and not paused.  A
  // pending pause request is acknowledged here.
  bool ProcessingReady();
  // Waits until ProcessingReady; answers whether the run is still active.
  bool WaitForProcessingReady();
  // Waits until a run is active; answers that it is.
  bool WaitForActive();
  // Waits until a triggered acquisition completed (true), the run ended or a
  // retry is requested (false); clears the trigger-found flag.
  bool WaitForTrigger();
  std::optional<SweptRetryRequest> GetRetryAcquisition();
  // For the controller, when the requested identifier is no longer scheduled.
  void ClearRetryAcquisition();
  // The identifier completed before the most recent one (-1: none); the
  // controller forgets what it scheduled before it.
  std::int32_t GetPreviousCompletedAcquisitionId() const { return _previousCompletedAcquisitionId.load(); }

  // ---- hand-over (the controller's process thread) ----
  // Takes the oldest complete group of completed acquisitions (one per
  // channel key, of one identifier) into out, extracting the samples outside
  // the mutex.  True with out empty when no run is active; false when no
  // group was complete or an extraction failed.
  bool GetData(std::unique_ptr<SweptAcquisitionData>& out);
  // Waits until GetData answers true; answers whether the run is active.
  bool WaitForData(std::unique_ptr<SweptAcquisitionData>& out);

  // ---- pause (the device manager's DEVICE_Stop and DEVICE_Run) ----
  // Asks the acquire thread to hold before its next group and returns once
  // that is acknowledged: by ProcessingReady, at once while the current
  // acquisition waits for a trigger, and at once (or as soon as it happens)
  // when no run is active, so that a stop never hangs on a controller that
  // has gone.
  void PauseConsumer();
  void ResumeConsumer();

  // ---- counts for the controller's queue trace and for tests ----
  std::size_t GetScheduledCount();
  std::size_t GetCompletedCount();
  std::uint64_t GetMaxScheduledAcquisitions();
  std::uint64_t GetMaxCompletedAcquisitions();

  // Fills one channel record from a complete acquisition, reading its frames
  // out of its ring: the samples from the record's start (trigger position
  // less the pre-trigger samples, or the initial offset) times scale (in
  // double precision; 1/32,767 under the engineering option
  // OPT_BYPASS_CW_ADJUST), the footer flags, time stamps and event indices,
  // and status flag 0x20 where frame IDs or time stamps show missing frames.
  // False when the ring holds too little or a read fails.  firstTimestamp:
  // the first frame's time stamp when not null.
  static bool GetSweptSampleData(SweptAcquisition& acquisition, SweptChannelRecord& record, double scale,
                                 std::uint64_t* firstTimestamp = nullptr);

  // Whether received is newer than registered on the 16-bit descriptor
  // circle (half of it ahead counts as newer).
  static bool IsNewerDescriptor(std::uint16_t registered, std::uint16_t received);

 private:
  using AcquisitionPtr = std::unique_ptr<SweptAcquisition>;
  // The acquisitions of one identifier taken out of _dataList, by channel key.
  using Group = std::map<std::uint16_t, AcquisitionPtr>;

  struct RetryTracker {
    std::uint32_t acquisitionId = 0;
    std::uint32_t retryCount = 0;
    std::uint32_t maxRetries = kMaxRetries;
  };

  // Mutex held by the callers of the *Locked members.
  void SetBlockFramesLocked(std::int32_t frames);
  bool ProcessingReadyLocked();
  void DiscardPendingAcquisitionsLocked();
  void SetRetryAcquisitionIDLocked(std::uint32_t acquisitionId);
  void CompleteCurrentAcquisitionLocked();
  // Moves the oldest complete group out of _dataList; false when none is.
  bool TakeGroupLocked(Group& group, std::vector<std::uint16_t>& keys, std::size_t& left);
  // Builds out from a taken group (no lock held); whether the last
  // extraction succeeded.
  static bool BuildData(Group& group, const std::vector<std::uint16_t>& keys, std::size_t left,
                        std::unique_ptr<SweptAcquisitionData>& out);
  void NotifyDataAndTrigger();

  std::uint64_t _maxScheduledAcquisitions = kDefaultQueueDepth;
  std::uint64_t _maxCompletedAcquisitions = kDefaultQueueDepth;
  std::atomic<bool> _running{false};
  bool _logFrameIds;
  bool _triggerFound = false;
  std::atomic<bool> _pauseRequested{false};
  std::atomic<bool> _paused{false};
  // Registered acquisitions not yet started by frames, oldest first.
  std::deque<AcquisitionPtr> frameDescriptorList;
  // Completed acquisitions, oldest first.  A vector with room made at
  // construction: the producer thread appends here and must not allocate.
  std::vector<AcquisitionPtr> _dataList;
  std::vector<std::uint16_t> _channelKeys;
  // The acquisition being filled.
  AcquisitionPtr _currentFrameDescriptor;
  std::optional<SweptRetryRequest> _retryRequest;
  std::atomic<std::int32_t> _previousCompletedAcquisitionId{-1};
  std::optional<std::int32_t> _lastCompletedAcquisitionId;
  std::recursive_mutex _mutex;
  std::condition_variable_any _dataCondition;
  std::condition_variable_any _activeCondition;
  std::condition_variable_any _triggerCondition;
  std::condition_variable_any _pauseCondition;
  std::optional<RetryTracker> _retryTracker;
};

}  // namespace VYX_API
