#pragma once
// What the playback frame source tells the device manager that owns the
// producer: the playback position in percent of the file (from the source's
// notifier thread, at most every 100 ms) and the end of playback (from the
// producer thread, once per end).  The manager keeps the replay-complete flag
// and calls the client's playback callbacks; both calls must be safe from any
// thread.
#include <cstdint>

namespace VYX_API {

class IPlaybackListener {
 public:
  virtual ~IPlaybackListener() = default;
  virtual void PlaybackPosition(std::int32_t percent) = 0;
  virtual void PlaybackCompleted() = 0;
};

}  // namespace VYX_API
