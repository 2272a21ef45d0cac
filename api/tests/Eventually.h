#pragma once
// Waiting for what another thread brings about, with a bound that only keeps
// a broken build from hanging.
#include <chrono>
#include <thread>

namespace VYX_API::test {

// Polls cond every millisecond for at most timeoutMs of real time; false when
// it never held.
template <typename Cond>
bool Eventually(Cond cond, int timeoutMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace VYX_API::test
