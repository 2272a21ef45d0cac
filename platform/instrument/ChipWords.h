#pragma once
// What the emulator's chip decoders share: a chip's register image as its words arrive, a
// field of a register word, and the reading of a chip's frequency (or why its words give
// none) with the fields it was read from in words.
#include <array>
#include <bitset>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace VYX_API::chipwords {

// One chip's frequency, or why its words do not give one.
struct Reading {
  bool decoded = false;
  double hz = 0.0;
  // The fields the frequency was read from, or the reason it was not.
  std::string fields;
};

// The registers of one chip, each with whether it was ever written.
template <std::size_t N>
struct RegisterImage {
  std::array<std::uint32_t, N> word{};
  std::bitset<N> written;
  void Put(std::size_t reg, std::uint32_t value) {
    if (reg >= N) return;
    word[reg] = value;
    written.set(reg);
  }
  // The first register of `needed` not written yet; -1 when all were.
  int Missing(std::initializer_list<int> needed) const {
    for (int reg : needed) {
      if (!written.test(static_cast<std::size_t>(reg))) return reg;
    }
    return -1;
  }
};

// `length` bits of `word` from bit `shift` up.
inline std::uint32_t Field(std::uint32_t word, unsigned shift, unsigned length) {
  return (word >> shift) & ((length >= 32 ? 0u : (1u << length)) - 1u);
}

// printf-style text (a reading's fields or reason; at most 319 characters).
inline std::string Text(const char* format, ...) {
  char buffer[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

inline Reading Fail(std::string why) {
  Reading r;
  r.fields = std::move(why);
  return r;
}

inline Reading Decoded(double hz, std::string fields) {
  Reading r;
  r.decoded = true;
  r.hz = hz;
  r.fields = std::move(fields);
  return r;
}

}  // namespace VYX_API::chipwords
