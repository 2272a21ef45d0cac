#include "api/usb/FrameFooter.h"

namespace VYX_API {

namespace {

std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
         (std::uint32_t{at[3]} << 24);
}

std::uint64_t Get64(const std::uint8_t* at) {
  return std::uint64_t{Get32(at)} | (std::uint64_t{Get32(at + 4)} << 32);
}

void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put64(std::uint8_t* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

FrameFooter FrameFooter::Read(const std::uint8_t* frame) {
  FrameFooter f;
  f.instrumentWord = Get32(frame + INSTRUMENT_WORD_OFFSET);
  f.gnssByte = frame[GNSS_BYTE_OFFSET];
  f.descriptor = Get16(frame + DESCRIPTOR_OFFSET);
  f.frameId = Get32(frame + FRAME_ID_OFFSET);
  f.secondTriggerIndex = Get16(frame + SECOND_TRIGGER_OFFSET);
  f.triggerIndex = Get16(frame + TRIGGER_OFFSET);
  f.ppsIndex = Get16(frame + PPS_OFFSET);
  f.status = Get16(frame + STATUS_OFFSET);
  f.timeStamp = Get64(frame + TIME_STAMP_OFFSET);
  return f;
}

void FrameFooter::Write(std::uint8_t* frame) const {
  Put32(frame + INSTRUMENT_WORD_OFFSET, instrumentWord);
  frame[GNSS_BYTE_OFFSET] = gnssByte;
  Put16(frame + DESCRIPTOR_OFFSET, descriptor);
  Put32(frame + FRAME_ID_OFFSET, frameId);
  Put16(frame + SECOND_TRIGGER_OFFSET, secondTriggerIndex);
  Put16(frame + TRIGGER_OFFSET, triggerIndex);
  Put16(frame + PPS_OFFSET, ppsIndex);
  Put16(frame + STATUS_OFFSET, status);
  Put64(frame + TIME_STAMP_OFFSET, timeStamp);
}

std::int16_t FrameFooter::Sample(const std::uint8_t* frame, std::size_t n) {
  return static_cast<std::int16_t>(Get16(frame + 2 * n));
}

}  // namespace VYX_API
