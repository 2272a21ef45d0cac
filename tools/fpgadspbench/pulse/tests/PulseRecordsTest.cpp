// The fraction conversion, the scale word and the two record encodings
// against values worked out by hand.
#include "tools/fpgadspbench/pulse/PulseRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyx::fpgabench {
namespace {

// The fraction is cut, not rounded: 0.3 * 32768 = 9830.4 gives 9830, or 0x2666. Exactly 1.0 is
// still valid as 0x8000, while the next double above it and the negative -0.1 give -1. Negative
// zero counts as 0.
TEST(DoubleToQ15, DigitByDigitWithTheEndsOfTheRange) {
    const struct {
        double x;
        std::int32_t q;
    } cases[] = {
        {1.0, 0x8000},  {1.5, -1},      {-0.1, -1},         {0.0, 0},           {0.5, 0x4000},
        {0.1, 0x0CCC},  {0.75, 0x6000}, {1.0 / 32768, 1},   {0.99999, 0x7FFF},  {-0.0, 0},
        {std::nextafter(1.0, 2.0), -1}, {std::nextafter(1.0, 0.0), 0x7FFF}, {0.3, 0x2666},
    };
    for (const auto& c : cases) EXPECT_EQ(DoubleToQ15(c.x), c.q) << c.x;
}

// The dual bit is 0x10000, just above the largest valid fraction 0x8000. The -1 of an invalid
// fraction becomes a word of all ones.
TEST(DoubleToQ15, ScaleWordCarriesTheDualBit) {
    EXPECT_EQ(ScaleWord(1.0, false), 0x8000u);
    EXPECT_EQ(ScaleWord(0.5, true), 0x14000u);
    EXPECT_EQ(ScaleWord(1.5, false), 0xFFFFFFFFu);
}

// 2^32 + 7.5 rounds to 2^32 + 8 and keeps 8. Doubles near 1e30 are multiples of 2^47, so their low
// 32 bits are zero; NaN also gives 0.
TEST(RoundedLow32, HalvesAwayFromZeroAndTheLow32BitsKept) {
    EXPECT_EQ(RoundedLow32(2.5), 3u);
    EXPECT_EQ(RoundedLow32(2.4999), 2u);
    EXPECT_EQ(RoundedLow32(-2.5), 0xFFFFFFFDu);
    EXPECT_EQ(RoundedLow32(4294967296.0 + 7.5), 8u);
    EXPECT_EQ(RoundedLow32(std::nan("")), 0u);
    EXPECT_EQ(RoundedLow32(1e30), 0u);
}

TEST(PulseRecord, WordsOfAPulse) {
    // 56 MHz: 1 us idle is 56 samples, 0.5 us 28, 7 MHz an eighth of 2^32.
    const PulseRecord r = PulseRecord::Make(56000000, 1e-6, 0.5e-6, 7000000, -20.0);
    EXPECT_EQ(r.words[0], 0u);
    EXPECT_EQ(r.words[1], 0u);
    EXPECT_EQ(r.words[2], 0u);
    EXPECT_EQ(r.words[3], 56u);
    EXPECT_EQ(r.words[4], 28u);
    EXPECT_EQ(r.words[5], 0x20000000u);
    EXPECT_EQ(r.words[6], 0u);
    EXPECT_EQ(r.words[7], 0x0CCCu);
    unsigned char bytes[32];
    r.Store(bytes);
    // The words are stored low byte first: word 3 starts at byte 12, and the top byte of word 5 is
    // byte 23.
    EXPECT_EQ(bytes[12], 56);
    EXPECT_EQ(bytes[23], 0x20);
    EXPECT_EQ(bytes[28], 0xCC);
    EXPECT_EQ(bytes[29], 0x0C);
}

// The sign leaves the frequency word: it holds the magnitude 3, and bit 16 of the scale word marks
// the negative value beside 0x8000 for 0 dBFS.
TEST(PulseRecord, NegativeFrequencyIdleZeroAndRoundingHalfAway) {
    // 3 Hz at 8 Hz: 2^32 * 3 / 8 exactly; 0.0625 s at 8 Hz is 0.5 sample -> 1.
    const PulseRecord r = PulseRecord::Make(8, 0.0, 0.0625, -3, 0.0);
    EXPECT_EQ(r.words[3], 0u);
    EXPECT_EQ(r.words[4], 1u);
    EXPECT_EQ(r.words[5], 0x60000000u);
    EXPECT_EQ(r.words[7], 0x18000u);
}

TEST(PhaseContinuousRecord, PassThroughWordsAndTheFlag) {
    const PhaseContinuousRecord r = PhaseContinuousRecord::Make(1, 0xFFFFFFFF, 7, 0.5, true);
    EXPECT_EQ(r.words[0], 1u);
    EXPECT_EQ(r.words[1], 0xFFFFFFFFu);
    EXPECT_EQ(r.words[2], 7u);
    EXPECT_EQ(r.words[3], 0x14000u);
    EXPECT_EQ(PhaseContinuousRecord::Make(0, 0, 0, 1.5, false).words[3], 0xFFFFFFFFu);
    // The flag makes no difference to the all-ones word of an invalid scale.
    EXPECT_EQ(PhaseContinuousRecord::Make(0, 0, 0, 1.5, true).words[3], 0xFFFFFFFFu);
    EXPECT_EQ(PhaseContinuousRecord::Make(0, 0, 0, 0.25, false).words[3], 0x2000u);
}

}  // namespace
}  // namespace vyx::fpgabench
