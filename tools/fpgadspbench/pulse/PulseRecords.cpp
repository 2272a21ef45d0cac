/*
 * Converts physical pulse values into the fixed-point words of the records and serialises them.
 * The Make functions fill the word arrays through DoubleToQ15 and RoundedLow32, and the Store
 * functions write them out through storeWords. Nothing here reports a range error beyond
 * DoubleToQ15's -1, so limits have to be checked before Make.
 */
#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vyx::fpgabench {

namespace {

constexpr double kTwoTo32 = 4294967296.0;
// This is 2^63, which a double holds exactly; the largest int64 value would itself round up to it.
constexpr double kInt64Bound = 9223372036854775808.0;

// Shifting out each byte fixes the order whatever the host's endianness, and to needs no
// alignment: 0x12345678 is stored as 78 56 34 12.
void storeWords(const std::uint32_t* words, unsigned count, unsigned char* to) {
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t w = words[i];
        to[4 * i] = static_cast<unsigned char>(w);
        to[4 * i + 1] = static_cast<unsigned char>(w >> 8);
        to[4 * i + 2] = static_cast<unsigned char>(w >> 16);
        to[4 * i + 3] = static_cast<unsigned char>(w >> 24);
    }
}

}  // namespace

std::int32_t DoubleToQ15(double x) {
    if (x < 0.0 || x > 1.0) return -1;
    if (x == 1.0) return 0x8000;
    std::int32_t q = 0;
    // Each doubling moves the next binary digit in front of the point. 0.75 becomes 1.5 (sets
    // 0x4000), then 1.0 (sets 0x2000), giving 0x6000; digits after the fifteenth are cut, not
    // rounded.
    for (std::int32_t bit = 0x4000; bit != 0; bit >>= 1) {
        x += x;
        if (x >= 1.0) {
            q |= bit;
            x -= 1.0;
        }
    }
    return q;
}

std::uint32_t ScaleWord(double scale, bool dual) {
    // 1.0 with dual gives 0x18000. A scale outside 0 to 1 turns the -1 into 0xFFFFFFFF.
    const auto word = static_cast<std::uint32_t>(DoubleToQ15(scale));
    return dual ? word | kDualScaleBit : word;
}

std::uint32_t RoundedLow32(double value) {
    const double r = std::round(value);
    if (!(r > -kInt64Bound && r < kInt64Bound)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
}

PulseRecord PulseRecord::Make(std::uint32_t sampleClockHz, double idleS, double durationS, std::int32_t frequencyHz,
                              double powerDbfs) {
    const double clock = static_cast<double>(sampleClockHz);
    const std::int64_t magnitude = std::llabs(static_cast<long long>(frequencyHz));
    PulseRecord r;
    r.words[3] = RoundedLow32(clock * idleS);
    r.words[4] = RoundedLow32(clock * durationS);
    // The fraction of a turn per sample in units of 2^-32: 7 MHz at 56 MHz is 1/8, or 536870912.
    // The sign travels separately in word 7.
    r.words[5] = RoundedLow32(kTwoTo32 * static_cast<double>(magnitude) / clock);
    // Decibels to an amplitude ratio: -20 gives 0.1 and the word 0xCCC, 0 gives exactly 0x8000.
    // That leaves bit 16 free for the sign.
    r.words[7] = static_cast<std::uint32_t>(DoubleToQ15(std::pow(10.0, powerDbfs / 20.0)));
    if (frequencyHz < 0) r.words[7] |= kNegativeFrequencyBit;
    return r;
}

void PulseRecord::Store(unsigned char* to) const { storeWords(words.data(), 8, to); }

PhaseContinuousRecord PhaseContinuousRecord::Make(std::uint32_t a, std::uint32_t b, std::uint32_t c, double amplitude,
                                                  bool flag) {
    PhaseContinuousRecord r;
    r.words[0] = a;
    r.words[1] = b;
    r.words[2] = c;
    r.words[3] = static_cast<std::uint32_t>(DoubleToQ15(amplitude));
    if (flag) r.words[3] |= kPhaseContinueBit;
    return r;
}

void PhaseContinuousRecord::Store(unsigned char* to) const { storeWords(words.data(), 4, to); }

}  // namespace vyx::fpgabench
