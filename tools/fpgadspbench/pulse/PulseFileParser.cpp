/*
 * Turns text descriptors from a DescriptorStream into packed binary records in the caller's
 * buffer. ParsePulseFile reads four items per pulse, checks them against limits derived from the
 * sample clock, converts them through PulseRecord::Make and hands the filled part of the buffer to
 * BoardOps::WriteUSB. ReadPhaseContinuousBatch packs in the same way but leaves the sending to its
 * caller. The stream keeps its position between calls, so repeated calls walk through a file batch
 * by batch.
 */
#include "tools/fpgadspbench/pulse/PulseFileParser.h"

#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <cstdlib>

namespace vyx::fpgabench {

namespace {

constexpr double kLargestSampleCount = 4294967295.0;
constexpr double kLowestPowerDbfs = -60.0;

}  // namespace

std::int32_t ParsePulseFile(BoardOps& ops, okFrontPanel_HANDLE device, DescriptorStream& stream, unsigned char* buffer,
                            unsigned bufferLength, int pipe, std::uint32_t sampleClockHz) {
    std::FILE* out = ops.Out();
    // The division drops a remainder: 1024 bytes hold 32 records, 100 bytes hold 3.
    const unsigned capacity = bufferLength / PulseRecord::kBytes;
    // The longest time whose sample count still fits a 32-bit word; at 56 MHz about 76.7 s.
    const double maxTimeS = kLargestSampleCount / static_cast<double>(sampleClockHz);
    // The frequency bound is the clock taken as a signed number, halved.
    const std::int32_t halfClock = static_cast<std::int32_t>(sampleClockHz) / 2;
    unsigned count = 0;
    while (count < capacity) {
        double idleS = 0.0;
        double durationS = 0.0;
        std::int32_t frequencyHz = 0;
        double powerDbfs = 0.0;
        // A pulse that cannot be read whole ends the batch: its items are dropped, and the records
        // before it are still sent.
        if (!stream.ReadDouble(idleS) || !stream.ReadDouble(durationS) || !stream.ReadInt(frequencyHz) ||
            !stream.ReadDouble(powerDbfs))
            break;
        if (idleS < 0.0 || idleS > maxTimeS) {
            std::fprintf(out, "\nError: Pulse idle time %fs is out of range. Valid range is 0s to %fs.\n", idleS, maxTimeS);
            return -1;
        }
        if (durationS < 0.0 || durationS > maxTimeS) {
            std::fprintf(out, "\nError: Pulse duration %fs is out of range. Valid range is 0s to %fss.\n", durationS,
                         maxTimeS);
            return -1;
        }
        // Widened before taking the magnitude, because the lowest 32-bit integer has no positive
        // 32-bit counterpart.
        if (std::llabs(static_cast<long long>(frequencyHz)) > halfClock) {
            std::fprintf(out, "\nError: Pulse frequency %i Hz is out of range. Valid range is +/- %u Hz.\n", frequencyHz,
                         static_cast<unsigned>(halfClock));
            return -1;
        }
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(powerDbfs <= 0.0 && powerDbfs >= kLowestPowerDbfs)) {
            std::fprintf(out, "\nError: Pulse power %f dbFS is out of range. Valid range is 0 dBFS to -60 dBFS.\n",
                         powerDbfs);
            return -1;
        }
        PulseRecord::Make(sampleClockHz, idleS, durationS, frequencyHz, powerDbfs)
            .Store(buffer + static_cast<std::size_t>(count) * PulseRecord::kBytes);
        ++count;
    }
    return ops.WriteUSB(device, pipe, count * PulseRecord::kBytes, buffer, bufferLength);
}

unsigned ReadPhaseContinuousBatch(DescriptorStream& stream, unsigned char* buffer, unsigned maxRecords) {
    unsigned count = 0;
    while (count < maxRecords) {
        std::uint32_t a = 0, b = 0, c = 0;
        double amplitude = 0.0;
        bool flag = false;
        if (!stream.ReadUnsigned(a) || !stream.ReadUnsigned(b) || !stream.ReadUnsigned(c) ||
            !stream.ReadDouble(amplitude) || !stream.ReadBool(flag))
            break;
        // The offset is counted in whole records, so record 2 starts at byte 32.
        PhaseContinuousRecord::Make(a, b, c, amplitude, flag)
            .Store(buffer + static_cast<std::size_t>(count) * PhaseContinuousRecord::kBytes);
        ++count;
    }
    return count;
}

}  // namespace vyx::fpgabench
