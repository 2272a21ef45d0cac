#pragma once
// The one record of the device manager that the producer thread and every
// consumer point to. Each field has one writer (the frame descriptor: the
// frame-descriptor sequencer; pacing mode and producer-stopped flag: the
// producer thread; the allocate-buffers flag: the client) and is read by the
// others without a lock, so every field is a lock-free atomic word of the
// width of its value.

#include <atomic>
#include <cstdint>

namespace VYX_API {

struct ConsumerSharedState {
  // Consumers make their full-size rings at construction when set.
  std::atomic<std::uint8_t> allocateBuffers{0};
  // 0 live stream, 1 real-time playback, 2 fast playback with a skip,
  // 3 fast playback without a skip.
  std::atomic<std::int32_t> pacingMode{0};
  // Set by the producer's disconnect, cleared whenever it dispatches a group.
  std::atomic<std::uint8_t> producerStopped{0};
  // The descriptor under which the present settings were applied; never 0xFFFF.
  std::atomic<std::uint16_t> currentFrameDescriptor{0};
};

static_assert(std::atomic<std::uint16_t>::is_always_lock_free, "frame descriptor must be a lock-free word");
static_assert(std::atomic<std::int32_t>::is_always_lock_free, "pacing mode must be a lock-free word");

}  // namespace VYX_API
