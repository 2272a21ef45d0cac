#pragma once
// Figures shared by the tests that run the host against the emulated
// instrument's tone: what they ask the emulator for and the record that puts
// the tone on a bin.
#include <cstdint>

namespace VYX_API::test {

// The instrument's IF, where a tone at the centre frequency lands in the ADC data.
inline constexpr double kIFHz = 28e6;
// The emulated tone's peak amplitude the tests ask for, in ADC counts.
inline constexpr double kToneCounts = 8000.0;
// The tone's offset from the centre frequency: on a bin of kToneRecord.
inline constexpr double kToneOffsetHz = 1e6;
// 5,600 samples at 56 MS/s (40 MHz bandwidth): bins of 10 kHz, so tones 1 and
// 6 MHz off the centre lie on bins.
inline constexpr int kToneRecord = 5600;
// The path gain normalisation the tests give the fake calibration (dB).
inline constexpr double kPathGainNormDb = 6.0;
// The gap bits of an IQ stream block status, in the low (these data) and high
// (sticky) halves.
inline constexpr std::uint32_t kGapBits = 0x2 | 0x2000 | 0x4000;

}  // namespace VYX_API::test
