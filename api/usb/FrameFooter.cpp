/*
 * Converts between the footer bytes of a frame in memory and a plain struct, so that callers can
 * examine and change fields without handling offsets or byte order.
 */
#include "api/usb/FrameFooter.h"

#include "api/flash/FlashBytes.h"

namespace VYX_API {

namespace {
using flashbytes::Get16;
using flashbytes::Get32;
using flashbytes::Get64;
using flashbytes::Put16;
using flashbytes::Put32;
using flashbytes::Put64;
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

// Every field is stored, changed or not, so the object should come from Read of the same frame; a
// freshly built one would overwrite the footer with zeros.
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

// Sample 8,177 takes bytes 16,354 and 16,355, the last before the footer. The cast restores the
// sign: 0xFFFF gives -1.
std::int16_t FrameFooter::Sample(const std::uint8_t* frame, std::size_t n) {
  return static_cast<std::int16_t>(Get16(frame + 2 * n));
}

}  // namespace VYX_API
