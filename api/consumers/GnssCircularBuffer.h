#pragma once

#include "api/consumers/CircularBuffer.h"

namespace VYX_API {

// The ring of the GNSS handler's event and character queues: a
// CircularBuffer<T> that can also look at its oldest element without
// removing it.
template <typename T>
class GnssCircularBuffer : public CircularBuffer<T> {
public:
  explicit GnssCircularBuffer(int n) : CircularBuffer<T>(n) {}

  // Copies the oldest element into out and leaves it stored; false when the
  // ring is empty or has fewer than 2 slots.
  bool PeekOldest(T& out) const {
    if (this->Capacity() < 2 || this->Count() == 0) {
      return false;
    }
    return this->Peek(&out, 1);
  }
};

}  // namespace VYX_API
