#pragma once
// Where the producer thread takes its frame groups from: the instrument's data endpoint
// (USBFrameSource) or a recording.  Only the producer thread calls it.  A source reports a
// loss of its data path through the disconnected flag and a reason code; the producer
// records it.
#include <atomic>

#include "api/manager/ReturnStatus.h"
#include "api/usb/IFrame.h"

namespace VYX_API {

// The client's data-transfer reset-event hook: asked whether a failed wait or re-queue is
// an expected reset rather than a loss of the instrument.  Null: no hook.
using ResetEventHook = bool (*)();

class IFrameSource {
 public:
  virtual ~IFrameSource() = default;
  // running: the producer's running flag, read while waiting.
  virtual void Start(const std::atomic<bool>* running) = 0;
  virtual void Stop() = 0;
  // The next group (check GetValid), or null when there is none this cycle.
  virtual IFrame* GetFrames(bool& disconnected, ReturnStatus& reason, ResetEventHook hook) = 0;
  // Gives the group back to the source (a USB transfer is queued again).
  virtual void ReleaseFrames(IFrame* group, bool& disconnected, ReturnStatus& reason,
                             ResetEventHook hook) = 0;
  // Whether the next GetFrames has its group at once (a live transfer that completed);
  // false by default.
  virtual bool GroupReady() { return false; }
  // After a live run stopped: every transfer queued for the run is given up with what it
  // holds and queued afresh, so that the next run's groups hold only the next run's frames
  // (nothing by default).
  virtual void RenewQueue() {}
};

}  // namespace VYX_API
