#pragma once
// The samples of one channel of a completed swept acquisition and what the
// frames' footers said about them.  Time stamps count ADC sample clocks
// (112 MHz) in the instrument's time base; indices count ADC samples from the
// first sample the acquisition kept.
#include <cstdint>

#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

struct SweptChannelRecord {
  // OR of the footer status flags of every frame read, plus 0x20 when frames
  // were missing.
  std::uint16_t statusFlags = 0;
  // The first stored frame's time stamp + 2 x the initial offset.
  alignas(8) std::uint64_t timestamp = 0;
  std::uint32_t firstFrameId = 0;
  // Event positions: 0 when none was found, 0xFFFF from 65,535 on.
  std::uint16_t triggerIndex = 0;
  std::uint16_t secondTriggerIndex = 0;
  std::uint16_t ppsIndex = 0;
  // The first stored frame's time stamp + the trigger position (the time
  // stamp alone without a trigger).
  alignas(8) std::uint64_t triggerTimestamp = 0;
  // The record: ADC counts x gain scaling.
  DSPL::VecReal32 samples;
};

}  // namespace VYX_API
