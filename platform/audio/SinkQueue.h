#pragma once
// The buffers queued to a sink that plays them on a thread of its own:
// the owner pushes, the sink's thread takes the oldest, plays it and pops
// it; Stop drops what is queued and wakes the thread, which then leaves.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace vyx::audio {

class SinkQueue {
 public:
  struct Item {
    int id = -1;
    const std::int16_t* samples = nullptr;
    std::size_t count = 0;
  };

  // Accepts buffers again.
  void Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
    m_queue.clear();
  }
  // false when stopped.
  bool Push(const Item& item) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stop) return false;
      m_queue.push_back(item);
    }
    m_wake.notify_all();
    return true;
  }
  // Waits for the oldest buffer (true, it stays queued) or the stop (false).
  bool WaitFront(Item& item) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop) return false;
    item = m_queue.front();
    return true;
  }
  // Waits until the deadline; false when stopped meanwhile.
  bool SleepUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_until(lock, deadline, [this] { return m_stop; });
  }
  // Removes the oldest buffer; false when stopped (it is gone then anyway).
  bool Pop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop) return false;
    m_queue.pop_front();
    return true;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
      m_queue.clear();
    }
    m_wake.notify_all();
  }
  bool Stopping() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Item> m_queue;
  bool m_stop = true;
};

}  // namespace vyx::audio
