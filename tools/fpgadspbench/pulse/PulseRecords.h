#pragma once
// The records that the pulse-generator design takes from its input pipes,
// and the conversions that make them: the 15-bit fraction of an amplitude
// or scale, the scale word, the 32-byte pulse record and the 16-byte
// phase-continuous record.
#include <array>
#include <cstdint>

namespace vyx::fpgabench {

// The first 15 binary digits of a fraction, formed digit by digit: -1 below
// 0 or above 1, 0x8000 for exactly 1.
std::int32_t DoubleToQ15(double x);

inline constexpr std::uint32_t kDualScaleBit = 0x10000;
inline constexpr std::uint32_t kNegativeFrequencyBit = 0x10000;  // word 7 of a PulseRecord
inline constexpr std::uint32_t kPhaseContinueBit = 0x10000;      // word 3 of a PhaseContinuousRecord

// REG_SCALE: the fraction of the scale, with bit 16 for the dual commands.
std::uint32_t ScaleWord(double scale, bool dual);

// Eight little-endian words: 0-2 zero, 3 idle samples, 4 duration samples,
// 5 phase increment, 6 zero, 7 amplitude (bit 16: negative frequency).
struct PulseRecord {
    std::array<std::uint32_t, 8> words{};
    static constexpr unsigned kBytes = 32;

    // sampleClockHz: the descriptor file's clock; frequencyHz may be negative.
    static PulseRecord Make(std::uint32_t sampleClockHz, double idleS, double durationS, std::int32_t frequencyHz,
                            double powerDbfs);
    void Store(unsigned char* to) const;
};

// Four words: the three pass-through integers and the amplitude fraction
// with bit 16 for the flag.
struct PhaseContinuousRecord {
    std::array<std::uint32_t, 4> words{};
    static constexpr unsigned kBytes = 16;

    static PhaseContinuousRecord Make(std::uint32_t a, std::uint32_t b, std::uint32_t c, double amplitude, bool flag);
    void Store(unsigned char* to) const;
};

// round() half away from zero, taken as a 64-bit integer and cut to its low
// 32 bits; a value beyond the 64-bit range (or NaN) gives 0 rather than an
// undefined conversion.
std::uint32_t RoundedLow32(double value);

}  // namespace vyx::fpgabench
