#pragma once
// The lines the bench program prints after a command's result: the byte
// counts and largest samples of pulse creation, the playback results, the
// DAC test pattern result and the DAC gains.
#include <cstdint>
#include <cstdio>

namespace vyx::fpgabench {

// Threaded playback's failure result.
inline constexpr std::uint64_t kPlaybackFailed = ~std::uint64_t{0};

// "ABS(I_MAX):\t0x%X" and "ABS(Q_MAX):\t0x%X" (keys '3', '5').
void ReportIQMax(std::FILE* out, std::uint32_t iMax, std::uint32_t qMax);
// The DAC byte count, then the two largest samples (keys '2', '4').
void ReportDacBytesAndIQMax(std::FILE* out, std::uint64_t dacBytes, std::uint32_t iMax, std::uint32_t qMax);
// Key '8': the failure line for the all-ones result, else the byte count.
void ReportThreadedPlayback(std::FILE* out, std::uint64_t result);
// Key '9': the failure line when it failed, then always the byte count.
void ReportSingleThreadedPlayback(std::FILE* out, bool succeeded, std::uint64_t dacBytes);
// Advanced key 'A': the result line for a result of 0 or more.
void ReportTestPattern(std::FILE* out, std::int32_t result);
// Advanced key 'G'.
void ReportDacIQGain(std::FILE* out, std::uint32_t iGain, std::uint32_t qGain);

}  // namespace vyx::fpgabench
