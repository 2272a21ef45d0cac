#pragma once
// The interface by which a data user receives instrument frames from the
// producer thread. Slot order (comments) is shared by every consumer; the
// base class Consumer gives the common bodies.

#include <cstdint>

namespace VYX_API {

class IConsumer {
 public:
  static constexpr int kSlotCount = 15;

  /*  0 */ virtual ~IConsumer() = default;
  /*  1 */ virtual void SetStatusCode(std::int32_t code) = 0;
  /*  2 */ virtual std::int32_t GetStatusCode() = 0;
  /*  3 */ virtual void SetDescriptorCheck(bool enabled) = 0;
  // frame: one 16,384-byte instrument frame.
  /*  4 */ virtual bool ValidateFrameHeader(const std::uint8_t* frame) = 0;
  /*  5 */ virtual void SetBlockFrames(std::int32_t frames) = 0;
  /*  6 */ virtual std::int32_t GetBlockFrames() = 0;
  /*  7 */ virtual void CopyFrame(const std::uint8_t* frame) = 0;
  /*  8 */ virtual void ResetBuffers(bool force) = 0;
  /*  9 */ virtual bool IsRunning() = 0;
  /* 10 */ virtual bool IsPaused() = 0;
  /* 11 */ virtual void ClearReady() = 0;
  /* 12 */ virtual void SetReady() = 0;
  /* 13 */ virtual bool IsReady() = 0;
  /* 14 */ virtual bool WaitForReady(std::int32_t timeoutMs) = 0;
};

}  // namespace VYX_API
