#pragma once
// 64 x 64 -> 128-bit products and their division by a 64-bit divisor, in
// plain 64-bit arithmetic so that the 32-bit build (whose compiler has no
// 128-bit integer) computes the very same results as the 64-bit one.  For
// time-stamp conversions (ticks x nanoseconds / rate) whose product leaves
// 64 bits while the quotient does not.
#include <cstdint>

namespace vyx::os {

struct Wide128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
};

// The full product a * b.
constexpr Wide128 MulWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 * (2^32 - 1), it never overflows.
  const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return Wide128{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
}

struct WideQuotient {
  Wide128 quotient;
  std::uint64_t remainder = 0;
};

// n / d and n % d for d > 0 (d = 0 gives an all-ones quotient and n's low
// word as remainder, never a trap).
constexpr WideQuotient DivWide(Wide128 n, std::uint64_t d) {
  if (d == 0) return WideQuotient{Wide128{~std::uint64_t{0}, ~std::uint64_t{0}}, n.lo};
  WideQuotient out;
  out.quotient.hi = n.hi / d;
  // Long division of (n.hi % d : n.lo) by d, one bit at a time; r < d holds
  // throughout, and a carry out of r's top bit means r + carry >= d.
  std::uint64_t r = n.hi % d;
  std::uint64_t q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (r >> 63) != 0;
    r = (r << 1) | ((n.lo >> bit) & 1u);
    q <<= 1;
    if (carry || r >= d) {
      r -= d;
      q |= 1u;
    }
  }
  out.quotient.lo = q;
  out.remainder = r;
  return out;
}

// a * b / d with the quotient's low 64 bits (the whole quotient where it
// fits), and the remainder in *remainder when asked for.
constexpr std::uint64_t MulDiv(std::uint64_t a, std::uint64_t b, std::uint64_t d,
                               std::uint64_t* remainder = nullptr) {
  const WideQuotient q = DivWide(MulWide(a, b), d);
  if (remainder != nullptr) *remainder = q.remainder;
  return q.quotient.lo;
}

}  // namespace vyx::os
