#pragma once
// The record that travels with every processing block of IQ streaming (one
// block of 65,536 ADC samples) from the first stage through the rings to the
// client or the file writer: where the block lies in time, what the frame
// footers said about it, where its triggers and 1PPS mark fall in output
// samples and how full the rings were.  A plain record copied by value.

#include <cstdint>

namespace VYX_API {

struct ProcBlockInfo {
  static constexpr int kMaxTriggers = 100;

  // Time stamp of the block's first output sample in ADC clocks (the first
  // 8,192-sample block's time stamp minus the rounded total delay).
  std::uint64_t timestamp;
  std::int64_t blockNumber;
  std::int32_t inputSamples;   // ADC samples (65,536)
  std::int32_t outputSamples;  // inputSamples / decimation
  std::uint8_t discontinuityBefore;
  std::uint8_t discontinuityInside;
  std::int32_t statusBit20Blocks;  // 8,192-sample blocks with footer bit 0x20
  std::int32_t overrangeBlocks;    // ... with footer bit 0x1 (ADC overrange)
  std::int32_t statusBlocks;       // ... with any of the footer bits 0x2, 0x4, 0x8
  std::int32_t ppsIndex;           // output samples from the block start; -1 none
  std::int32_t triggerCount;       // 0 .. kMaxTriggers
  std::int32_t triggerIndices[kMaxTriggers];  // output samples from the block start; -1 empty
  std::int32_t inputFill;          // input ring fill (samples) when the block was taken
  std::uint8_t inputOverflow;
  std::int32_t outputFill;         // output ring fill after the block was stored; -1 until then
  std::uint8_t outputOverflow;     // the previous output block was dropped

  // Every field zero, no 1PPS, no triggers, output fill not yet known.
  void Clear() {
    *this = ProcBlockInfo{};
    ppsIndex = -1;
    for (std::int32_t& t : triggerIndices) t = -1;
    outputFill = -1;
  }
};

}  // namespace VYX_API
