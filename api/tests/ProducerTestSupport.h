// Test fixtures of the producer's footer work on hand-built frame groups: a group of
// consecutive frames in host memory, and a reference time with the instrument's tick
// arithmetic (112,000,000 ticks per second, halves of a tick rounded up).
#pragma once

#include <cstdint>
#include <vector>

#include "api/usb/BasicFrame.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/IFrame.h"
#include "api/usb/ITimeReference.h"

namespace VYX_API::test {

// A group of consecutive frames in host memory, starting at time stamp t0.
class HostGroup : public BasicFrame {
 public:
  HostGroup(int frames, std::uint64_t t0) : BasicFrame(frames) {
    SetValid(true);
    for (int i = 0; i < frames; ++i) {
      FrameFooter f;
      f.frameId = static_cast<std::uint32_t>(i);
      f.timeStamp = t0 + 8178ull * static_cast<std::uint64_t>(i);
      SetFooter(i, f);
    }
  }
  std::uint8_t* Frame(int i) { return GetData() + static_cast<std::size_t>(i) * FRAME_BYTES; }
  FrameFooter Footer(int i) { return FrameFooter::Read(Frame(i)); }
  void SetFooter(int i, const FrameFooter& f) { f.Write(Frame(i)); }
};

// The reference point (seconds, nanoseconds) <-> time stamp, at `rate` ticks per second,
// converted in unsigned 64-bit arithmetic as the manager's reference time does it (so a
// nanosecond difference whose product with the rate leaves 64 bits comes out wrong).
class TickReference : public ITimeReference {
 public:
  TickReference(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                std::uint64_t rate = 112000000)
      : m_seconds(seconds), m_nanoseconds(nanoseconds), m_timestamp(timestamp), m_rate(rate) {}

  std::int64_t ReferenceSeconds() override { return m_seconds; }
  std::uint64_t TimestampFromTime(std::int64_t seconds, std::uint64_t nanoseconds) override {
    constexpr std::uint64_t NS = 1000000000u;
    const std::uint64_t borrow = nanoseconds < m_nanoseconds ? 1 : 0;
    const std::uint64_t deltaNs = nanoseconds + borrow * NS - m_nanoseconds;
    const std::uint64_t m = deltaNs * m_rate;
    return m_timestamp + m / NS + (m % NS > 499999999u ? 1 : 0) +
           static_cast<std::uint64_t>(seconds - static_cast<std::int64_t>(borrow) - m_seconds) * m_rate;
  }

 private:
  std::int64_t m_seconds;
  std::uint64_t m_nanoseconds;
  std::uint64_t m_timestamp;
  std::uint64_t m_rate;
};

}  // namespace VYX_API::test
