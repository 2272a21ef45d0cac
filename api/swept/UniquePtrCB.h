#pragma once
// Bounded blocking queue of owned objects between the swept controller's
// process thread (Push) and the client's calls (Pop, WaitForData).  Every
// operation holds the queue's own lock, so Size, FreeSpace and GetMaxSize
// may be asked from any thread.  A wait's time-out is one deadline: a wake-up
// that finds nothing to do waits only for what is left of it.
//
// Time-outs are in milliseconds; 0 or less only looks at the present state.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "api/manager/ReturnStatus.h"

namespace VYX_API {

template <typename T>
class UniquePtrCB {
 public:
  // The status of a wait that ran out (the platform's time-out code).
  static constexpr ReturnStatus kTimeout = 1460;
  static constexpr std::uint64_t kDefaultCapacity = 10;

  UniquePtrCB() = default;
  explicit UniquePtrCB(std::uint64_t capacity) : m_capacity(capacity) {}
  UniquePtrCB(const UniquePtrCB&) = delete;
  UniquePtrCB& operator=(const UniquePtrCB&) = delete;
  virtual ~UniquePtrCB() = default;

  // Appends item, waiting once (up to timeoutMs) for room when the queue is
  // full.  0, the queue owning the item (item empty); kTimeout when there is
  // still no room, the item left with the caller.
  virtual ReturnStatus Push(std::unique_ptr<T>& item, std::int32_t timeoutMs) {
    bool wakeReaders = false;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      if (!HasRoomLocked()) {
        ++m_writersWaiting;
        if (timeoutMs > 0) m_notFull.wait_for(lock, std::chrono::milliseconds(timeoutMs));
        --m_writersWaiting;
        if (!HasRoomLocked()) return kTimeout;
      }
      m_items.push_back(std::move(item));
      wakeReaders = m_readersWaiting != 0;
    }
    if (wakeReaders) m_notEmpty.notify_all();
    return noError;
  }

  // Moves the oldest item into slot (deleting what slot held), waiting up to
  // timeoutMs for one; kTimeout, slot untouched, when none came.
  virtual ReturnStatus Pop(std::unique_ptr<T>& slot, std::int32_t timeoutMs) {
    bool wakeWriter = false;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      if (!WaitForItemLocked(lock, timeoutMs)) return kTimeout;
      slot = std::move(m_items.front());
      m_items.pop_front();
      wakeWriter = m_writersWaiting != 0;
    }
    if (wakeWriter) m_notFull.notify_one();
    return noError;
  }

  // Deletes every item.
  virtual void Clear() {
    std::deque<std::unique_ptr<T>> gone;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      gone.swap(m_items);
    }
  }

  // A writer already waiting sees the new capacity only when its wait ends.
  virtual void SetMaxSize(std::uint64_t capacity) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_capacity = capacity;
  }

  virtual std::uint64_t GetMaxSize() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_capacity;
  }

  virtual std::uint64_t Size() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size();
  }

  // Capacity less the items held; 0 when they are more than the capacity.
  virtual std::uint64_t FreeSpace() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size() >= m_capacity ? 0 : m_capacity - m_items.size();
  }

  // Whether items are present, waiting up to timeoutMs for one.
  virtual bool WaitForData(std::int32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return WaitForItemLocked(lock, timeoutMs);
  }

 private:
  bool HasRoomLocked() const { return m_items.size() < m_capacity; }

  // Waits on not-empty until an item is there or the deadline passes.
  bool WaitForItemLocked(std::unique_lock<std::mutex>& lock, std::int32_t timeoutMs) {
    if (m_items.empty() && timeoutMs > 0) {
      ++m_readersWaiting;
      m_notEmpty.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_items.empty(); });
      --m_readersWaiting;
    }
    return !m_items.empty();
  }

  // Callers waiting for an item and for room (counts, so that one waiter's
  // time-out does not hide another).
  std::uint64_t m_readersWaiting = 0;
  std::uint64_t m_writersWaiting = 0;
  std::deque<std::unique_ptr<T>> m_items;
  std::uint64_t m_capacity = kDefaultCapacity;
  std::condition_variable m_notEmpty;
  std::condition_variable m_notFull;
  std::mutex m_lock;
};

}  // namespace VYX_API
