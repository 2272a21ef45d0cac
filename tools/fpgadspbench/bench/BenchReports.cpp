/*
 * Turns command results into fixed output lines, leaving digit grouping and the KB figure to
 * ReportByteCount.
 */
#include "tools/fpgadspbench/bench/BenchReports.h"

#include "tools/fpgadspbench/bench/CountReport.h"

namespace vyx::fpgabench {

void ReportIQMax(std::FILE* out, std::uint32_t iMax, std::uint32_t qMax) {
    std::fprintf(out, "ABS(I_MAX):\t0x%X\n", iMax);
    std::fprintf(out, "ABS(Q_MAX):\t0x%X\n", qMax);
}

void ReportDacBytesAndIQMax(std::FILE* out, std::uint64_t dacBytes, std::uint32_t iMax, std::uint32_t qMax) {
    ReportByteCount(out, "DAC Bytes:\t", dacBytes);
    ReportIQMax(out, iMax, qMax);
}

void ReportThreadedPlayback(std::FILE* out, std::uint64_t result) {
    // Must be tested before printing, or the failure value would appear as a count of
    // 18,446,744,073,709,551,615 bytes.
    if (result == kPlaybackFailed) std::fputs("\nFile Playback failed.\n", out);
    else ReportByteCount(out, "\nDAC Bytes : ", result);
}

void ReportSingleThreadedPlayback(std::FILE* out, bool succeeded, std::uint64_t dacBytes) {
    // There is no return here: the count line follows a failure too, and shows 0 if nothing was
    // played.
    if (!succeeded) std::fputs("File Playback Failed.\n", out);
    ReportByteCount(out, "DAC Bytes : ", dacBytes);
}

void ReportTestPattern(std::FILE* out, std::int32_t result) {
    // A negative result prints nothing. The cast gives %X the unsigned argument it expects.
    if (result >= 0)
        std::fprintf(out, "Results: 0x%X (Non-zero bits represent an error on the 16-bit LVDS bus).\n",
                     static_cast<unsigned>(result));
}

void ReportDacIQGain(std::FILE* out, std::uint32_t iGain, std::uint32_t qGain) {
    std::fprintf(out, "\nDAC I Gain: 0x%X", iGain);
    std::fprintf(out, "\nDAC Q Gain: 0x%X\n", qGain);
}

}  // namespace vyx::fpgabench
