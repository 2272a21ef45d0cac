#pragma once
// Pacing of the producer thread between two dispatched groups: a live stream runs wide open,
// real-time playback waits one group's duration.
namespace VYX_API {

class IThrottle {
 public:
  // True when the thread may dispatch the next group.
  virtual bool Wait() = 0;
  virtual ~IThrottle() = default;
};

}  // namespace VYX_API
