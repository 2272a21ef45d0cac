#include "platform/os/WideMath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vyx::os::DivWide;
using vyx::os::MulDiv;
using vyx::os::MulWide;
using vyx::os::Wide128;

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// Products whose partial sums carry between the 32-bit columns, worked out
// with exact big-integer arithmetic.
TEST(WideMath, ProductsCarryAcrossTheHalves) {
  struct Case {
    std::uint64_t a, b, hi, lo;
  };
  const Case cases[] = {
      {kAllOnes, kAllOnes, 0xFFFFFFFFFFFFFFFEull, 1},
      {0x9E3779B97F4A7C15ull, 851, 0x20D, 0xF269A3A2249A79CFull},
      {0xFFFFFFFF00000001ull, 0xFFFFFFFFull, 0xFFFFFFFEull, 0x1FFFFFFFFull},
      {1ull << 32, 1ull << 32, 1, 0},
      {0, kAllOnes, 0, 0},
  };
  for (const Case& c : cases) {
    const Wide128 p = MulWide(c.a, c.b);
    EXPECT_EQ(p.hi, c.hi) << std::hex << c.a << " * " << c.b;
    EXPECT_EQ(p.lo, c.lo) << std::hex << c.a << " * " << c.b;
  }
}

TEST(WideMath, DivisionGivesTheWholeQuotientAndTheRemainder) {
  // A quotient of more than 64 bits.
  const auto q = DivWide(Wide128{0x123456789ABCDEF0ull, 0x0FEDCBA987654321ull}, 0x1000000007ull);
  EXPECT_EQ(q.quotient.hi, 0x1234567u);
  EXPECT_EQ(q.quotient.lo, 0x892C5F91B4FB72EAull);
  EXPECT_EQ(q.remainder, 0xD94851EBBull);
  // A divisor with its top bit set: the shifted remainder leaves 64 bits.
  const auto top = DivWide(MulWide(kAllOnes, kAllOnes), kAllOnes);
  EXPECT_EQ(top.quotient.hi, 0u);
  EXPECT_EQ(top.quotient.lo, kAllOnes);
  EXPECT_EQ(top.remainder, 0u);
  const auto nearTop = DivWide(Wide128{0x7FFFFFFFFFFFFFFFull, kAllOnes}, 0x8000000000000001ull);
  EXPECT_EQ(nearTop.quotient.lo, 0xFFFFFFFFFFFFFFFEull);
  EXPECT_EQ(nearTop.remainder, 1u);
}

TEST(WideMath, MulDivOfTimeStampConversions) {
  struct Case {
    std::uint64_t a, b, d, quotient, remainder;
  };
  const Case cases[] = {
      // The fraction of a second: almost a whole second's ticks in nanoseconds.
      {111999999, 1000000000, 112000000, 999999991, 8000000},
      // Ticks of a process that has run for ten years (the product leaves 64 bits).
      {112000000, 315360000000ull, 1000, 35320320000000000ull, 0},
      // A quotient beyond 64 bits keeps its low word, as a wrapping conversion does.
      {(1ull << 63) + 12345, 112000000, 1000, 1382640000, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t remainder = kAllOnes;
    EXPECT_EQ(MulDiv(c.a, c.b, c.d, &remainder), c.quotient) << c.a << " * " << c.b << " / " << c.d;
    EXPECT_EQ(remainder, c.remainder) << c.a << " * " << c.b << " / " << c.d;
  }
  EXPECT_EQ(MulDiv(5, 7, 0), kAllOnes) << "a zero divisor answers without a trap";
}

#ifdef __SIZEOF_INT128__
// Where the compiler has a 128-bit integer (the 64-bit build), the helpers
// agree with it over a spread of operands.
TEST(WideMath, AgreesWithTheCompilersWideIntegers) {
  using U128 = unsigned __int128;
  std::uint64_t state = 0x243F6A8885A308D3ull;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state ^ (state >> 29);
  };
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t a = next() >> (i % 64), b = next() >> ((i / 64) % 64);
    std::uint64_t d = next() >> (i % 61);
    if (d == 0) d = 1;
    const U128 exact = static_cast<U128>(a) * b;
    const Wide128 p = MulWide(a, b);
    ASSERT_EQ(p.hi, static_cast<std::uint64_t>(exact >> 64)) << a << " * " << b;
    ASSERT_EQ(p.lo, static_cast<std::uint64_t>(exact)) << a << " * " << b;
    const auto q = DivWide(p, d);
    ASSERT_EQ(q.quotient.hi, static_cast<std::uint64_t>((exact / d) >> 64)) << a << " * " << b << " / " << d;
    ASSERT_EQ(q.quotient.lo, static_cast<std::uint64_t>(exact / d)) << a << " * " << b << " / " << d;
    ASSERT_EQ(q.remainder, static_cast<std::uint64_t>(exact % d)) << a << " * " << b << " / " << d;
  }
}
#endif

}  // namespace
