#pragma once
// The 28-byte footer at the end of every 16,384-byte instrument frame, read from and written
// back to the frame bytes at their fixed little-endian offsets.  The producer reads it to
// find events, GNSS bytes and gaps, and writes back the trigger marks and time stamps it
// changes; consumers read the descriptor, indices, flags and time stamp.  Bytes 0 to
// 16,355 hold 8,178 signed 16-bit little-endian samples.
#include <cstddef>
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT FrameFooter {
 public:
  static constexpr std::size_t FRAME_BYTES = 16384;
  static constexpr std::size_t SAMPLES_PER_FRAME = 8178;
  static constexpr std::uint64_t TICKS_PER_SECOND = 112000000;

  // Byte offsets from the start of the frame.
  static constexpr std::size_t INSTRUMENT_WORD_OFFSET = 16356;
  static constexpr std::size_t GNSS_BYTE_OFFSET = 16360;
  static constexpr std::size_t DESCRIPTOR_OFFSET = 16362;
  static constexpr std::size_t FRAME_ID_OFFSET = 16364;
  static constexpr std::size_t SECOND_TRIGGER_OFFSET = 16368;
  static constexpr std::size_t TRIGGER_OFFSET = 16370;
  static constexpr std::size_t PPS_OFFSET = 16372;
  static constexpr std::size_t STATUS_OFFSET = 16374;
  static constexpr std::size_t TIME_STAMP_OFFSET = 16376;

  // Status flags.
  static constexpr std::uint16_t STATUS_EVENT0 = 0x0001;
  static constexpr std::uint16_t STATUS_CONSUMER_BITS = 0x003E;  // passed on unchanged
  static constexpr std::uint16_t STATUS_PPS = 0x0040;
  static constexpr std::uint16_t STATUS_TRIGGER = 0x0080;
  static constexpr std::uint16_t STATUS_SECOND_TRIGGER = 0x0100;
  static constexpr std::uint16_t STATUS_GNSS = 0x0200;

  std::uint32_t instrumentWord = 0;  // opaque, passed through
  std::uint8_t gnssByte = 0;         // valid with STATUS_GNSS
  std::uint16_t descriptor = 0;
  std::uint32_t frameId = 0;
  std::uint16_t secondTriggerIndex = 0;  // valid with STATUS_SECOND_TRIGGER
  std::uint16_t triggerIndex = 0;        // 0..8,177, valid with STATUS_TRIGGER
  std::uint16_t ppsIndex = 0;            // valid with STATUS_PPS
  std::uint16_t status = 0;
  std::uint64_t timeStamp = 0;  // sample ticks at 112 MS/s of the first sample

  // frame: FRAME_BYTES bytes.
  static FrameFooter Read(const std::uint8_t* frame);
  // Writes every field back; the unused byte 16,361 is left as it is.
  void Write(std::uint8_t* frame) const;

  // Sample n (0..8,177) of a frame.
  static std::int16_t Sample(const std::uint8_t* frame, std::size_t n);
};

}  // namespace VYX_API
