#pragma once
// The points a VNA measurement's frequency callback delivers (on the
// measurement worker), kept for the test thread that waits for a whole sweep.
// The callback itself stays a plain function of the test's own file, which
// hands its arguments to Append.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VYX_API::test {

struct VnaPointLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<double> freqs, re, im;

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    freqs.clear();
    re.clear();
    im.clear();
  }
  // count points: freqs (Hz) and the reflection's real and imaginary parts.
  void Append(std::int32_t count, const double* f, const double* r, const double* i) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::int32_t k = 0; k < count; ++k) {
      freqs.push_back(f[k]);
      re.push_back(r[k]);
      im.push_back(i[k]);
    }
    changed.notify_all();
  }
  // Whether `points` points came within `giveUp`.
  bool WaitForPoints(std::size_t points, std::chrono::seconds giveUp) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, giveUp, [&] { return freqs.size() >= points; });
  }
};

}  // namespace VYX_API::test
