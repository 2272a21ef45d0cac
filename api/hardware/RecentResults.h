#pragma once
// The last few results of a pure computation, keyed by its inputs: the
// synthesizer drivers and the hardware model keep their searches here so
// that a re-tune to a frequency tuned a moment ago does not repeat them.
// Inputs match bit for bit (so -0 and +0 differ and a NaN input finds its
// own entry), which keeps a stored result exactly what the computation
// would give.  The oldest entry makes room for a new one.  Not thread-safe:
// each owner guards it as it guards the rest of its state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace VYX_API {

template <std::size_t Inputs, class Result, std::size_t Capacity = 4>
class RecentResults {
 public:
  using Key = std::array<double, Inputs>;

  // The result stored for key, or null.
  const Result* Find(const Key& key) const {
    for (std::size_t i = 0; i < m_size; ++i) {
      if (SameBits(m_keys[i], key)) return &m_results[i];
    }
    return nullptr;
  }

  void Store(const Key& key, const Result& result) {
    m_keys[m_next] = key;
    m_results[m_next] = result;
    m_next = (m_next + 1) % Capacity;
    if (m_size < Capacity) ++m_size;
  }

  void Clear() { m_size = m_next = 0; }

 private:
  // Input by input, so that a key is given up at its first difference (the
  // frequency, mostly) rather than after all its bytes; written out as one
  // test per input (the compiler keeps a loop of a few inputs as a loop,
  // which costs a hit more than its comparisons).
  static bool SameBits(const Key& a, const Key& b) {
    return SameBitsOf(a, b, std::make_index_sequence<Inputs>{});
  }
  template <std::size_t... K>
  static bool SameBitsOf(const Key& a, const Key& b, std::index_sequence<K...>) {
    return (SameInput(a[K], b[K]) && ...);
  }
  static bool SameInput(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
  }

  std::array<Key, Capacity> m_keys{};
  std::array<Result, Capacity> m_results{};
  std::size_t m_size = 0;
  std::size_t m_next = 0;
};

}  // namespace VYX_API
