#pragma once
// A point where a worker thread (a consumer's CopyFrame on the producer
// thread, a data callback on an output thread) stops until the test lets it
// go: the test reads a state the thread would otherwise move on from, or
// delays the thread as a loaded machine would.  Once released, the point
// lets every later pass through at once.  Each wait ends after 20 s, so that
// a failing test cannot hang on it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace VYX_API::test {

class ThreadHold {
 public:
  static constexpr std::chrono::seconds kLongestWait{20};

  // On the held thread: marks it held and waits until released.
  void Hold() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_held = true;
    m_changed.notify_all();
    m_changed.wait_for(lock, kLongestWait, [this] { return m_released; });
  }
  // On the test thread: waits until a thread is held; false after 20 s.
  bool Held() {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, kLongestWait, [this] { return m_held; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_held = false;
  bool m_released = false;
};

}  // namespace VYX_API::test
