#pragma once
// Counts every heap allocation of the benchmark program (operator new in all
// its plain forms), so that a benchmark can report the allocations of its
// hot path.  The global operators are replaced here: include this header in
// exactly one source file of a program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// The replacement pairs malloc with free throughout; g++ cannot see that
// across the inlined global operators and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace BenchSupport {

inline std::atomic<std::uint64_t> g_allocations{0};

// Allocations made so far by the whole program.
inline std::uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace BenchSupport

void* operator new(std::size_t n) {
  BenchSupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
