#pragma once
// The parsers of the two descriptor files: ParsePulseFile turns up to one
// buffer of pulses into PulseRecords, checking each pulse's range, and sends
// them to a pipe in one split block transfer; ReadPhaseContinuousBatch fills
// a buffer with PhaseContinuousRecords (no range checks).  Both go on where
// the previous call stopped.
#include "tools/fpgadspbench/board/BoardOps.h"
#include "tools/fpgadspbench/pulse/DescriptorStream.h"

#include <cstdint>

namespace vyx::fpgabench {

// Bytes sent (32 per record), 0 when no pulse was left, or -1 after a pulse
// out of range (with its line on ops' console; the records built before it
// in this call are not sent) or a failed transfer.
// buffer: bufferLength bytes, bufferLength / 32 records per call.
std::int32_t ParsePulseFile(BoardOps& ops, okFrontPanel_HANDLE device, DescriptorStream& stream, unsigned char* buffer,
                            unsigned bufferLength, int pipe, std::uint32_t sampleClockHz);

// The records read (at most maxRecords, 16 bytes each into buffer).
unsigned ReadPhaseContinuousBatch(DescriptorStream& stream, unsigned char* buffer, unsigned maxRecords);

}  // namespace vyx::fpgabench
