#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

namespace VYX_API {

template <typename T>
class CircularBuffer2;

// Large byte ring with its own lock, whose reads and writes wait, with a
// time-out, for data or for space.  It carries whole recorded frames from the
// producer thread to the file writer thread of raw-frame recording: one
// writer and one reader.
//
// One byte always stays empty, so a ring of `n + 1` bytes stores at most n.
// Each side records what it waits for (the reader need, the writer need); the
// other side wakes it only when that need is met, and always after releasing
// the lock.  The lock is recursive: Write and Read call Count() and Space(),
// which take it again.
template <>
class CircularBuffer2<unsigned char> {
public:
  static constexpr std::uint32_t STATUS_OK = 0;
  // The operating system's time-out error code.
  static constexpr std::uint32_t WAIT_TIMEOUT_STATUS = 1460;
  // A time-out with all bits set waits without limit.
  static constexpr unsigned INFINITE_TIMEOUT_MS = 0xFFFFFFFFu;
  // 512 MiB usable: the ring is 536,870,913 bytes.
  static constexpr std::uint64_t DEFAULT_USABLE_BYTES = std::uint64_t{512} << 20;

  // usableBytes: bytes the ring can hold; it allocates one more.  A size that
  // cannot be allocated raises std::bad_alloc.
  explicit CircularBuffer2(std::uint64_t usableBytes = DEFAULT_USABLE_BYTES)
      : m_start(new unsigned char[ByteCount(usableBytes)]),
        m_end(m_start.get() + usableBytes + 1),
        m_write(m_start.get()),
        m_read(m_start.get()) {}

  virtual ~CircularBuffer2() = default;

  CircularBuffer2(const CircularBuffer2&) = delete;
  CircularBuffer2& operator=(const CircularBuffer2&) = delete;

  // Writes the bytes [begin, end).  When there is too little space it waits
  // once on the space condition for up to timeoutMs (without limit for
  // INFINITE_TIMEOUT_MS) and returns WAIT_TIMEOUT_STATUS, with the ring
  // unchanged, when the space is still missing after that wait.  A range that
  // can never fit (more than the usable size) is refused at once with
  // WAIT_TIMEOUT_STATUS instead of waiting for space that cannot appear.
  virtual std::uint32_t Write(const unsigned char* begin, const unsigned char* end,
                              unsigned timeoutMs) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    const std::ptrdiff_t signedLen = end - begin;
    if (signedLen < 0 || static_cast<std::uint64_t>(signedLen) > UsableBytes()) {
      return WAIT_TIMEOUT_STATUS;
    }
    const auto len = static_cast<std::uint64_t>(signedLen);
    if (Space() < len) {
      m_writerNeed = len;
      if (timeoutMs == INFINITE_TIMEOUT_MS) {
        // A wait without limit ends only when the space is there.
        while (Space() < len) {
          m_spaceCondition.wait(lock);
        }
      } else {
        m_spaceCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs));
        if (Space() < len) {
          m_writerNeed = 0;
          return WAIT_TIMEOUT_STATUS;
        }
      }
    }
    m_writerNeed = 0;
    m_write = Transfer(m_write, len, [begin](unsigned char* ring, std::uint64_t done, std::uint64_t n) {
      std::memcpy(ring, begin + done, n);
    });
    UnlockAndWake(lock, m_readerNeed, Count(), m_dataCondition);
    return STATUS_OK;
  }

  // Reads `length` bytes into dst.  While too little is stored it waits on
  // the data condition, each wait up to the full timeoutMs (without limit for
  // INFINITE_TIMEOUT_MS); it returns WAIT_TIMEOUT_STATUS, with the ring
  // unchanged, when a wait times out and the data is still missing.  A length
  // above the usable size can never be met and is refused at once.
  virtual std::uint32_t Read(unsigned char* dst, unsigned length, unsigned timeoutMs) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    if (length > UsableBytes()) {
      return WAIT_TIMEOUT_STATUS;
    }
    while (Count() < length) {
      m_readerNeed = length;
      if (timeoutMs == INFINITE_TIMEOUT_MS) {
        m_dataCondition.wait(lock);
      } else if (m_dataCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs)) ==
                     std::cv_status::timeout &&
                 Count() < length) {
        m_readerNeed = 0;
        return WAIT_TIMEOUT_STATUS;
      }
    }
    m_readerNeed = 0;
    m_read = Transfer(m_read, length, [dst](unsigned char* ring, std::uint64_t done, std::uint64_t n) {
      std::memcpy(dst + done, ring, n);
    });
    UnlockAndWake(lock, m_writerNeed, Space(), m_spaceCondition);
    return STATUS_OK;
  }

  // Empties the ring.  A writer waiting for space that is now there is woken,
  // so that it does not wait on for a read that an empty ring never gets.
  virtual void Clear() {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    m_write = m_start.get();
    m_read = m_start.get();
    UnlockAndWake(lock, m_writerNeed, Space(), m_spaceCondition);
  }

  // Bytes stored.
  virtual std::uint64_t Count() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_write >= m_read) {
      return static_cast<std::uint64_t>(m_write - m_read);
    }
    return static_cast<std::uint64_t>((m_end - m_start.get()) - (m_read - m_write));
  }

  // Bytes that can still be written.
  virtual std::uint64_t Space() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto size = static_cast<std::uint64_t>(m_end - m_start.get());
    if (m_write == m_read) {
      return size - 1;
    }
    if (m_write < m_read) {
      return static_cast<std::uint64_t>(m_read - m_write) - 1;
    }
    return size - static_cast<std::uint64_t>(m_write - m_read) - 1;
  }

private:
  static std::size_t ByteCount(std::uint64_t usableBytes) {
    if (usableBytes >= std::numeric_limits<std::size_t>::max()) {
      throw std::bad_array_new_length();
    }
    return static_cast<std::size_t>(usableBytes) + 1;
  }

  std::uint64_t UsableBytes() const { return static_cast<std::uint64_t>(m_end - m_start.get()) - 1; }

  // Moves len bytes between the ring, from position pos on, and the caller's
  // flat buffer, in at most two pieces (up to the end of the buffer, then
  // from its start); copy(ringPtr, bytesDone, n) moves one piece.  Returns the
  // position after the last byte.
  template <typename CopyPiece>
  unsigned char* Transfer(unsigned char* pos, std::uint64_t len, CopyPiece copy) {
    if (len == 0) {
      return pos;
    }
    const auto toEnd = static_cast<std::uint64_t>(m_end - pos);
    if (toEnd < len) {
      copy(pos, 0, toEnd);
      copy(m_start.get(), toEnd, len - toEnd);
      return m_start.get() + (len - toEnd);
    }
    copy(pos, 0, len);
    pos += len;
    return pos == m_end ? m_start.get() : pos;
  }

  // Releases the lock and then, when the other side waits (need != 0) and
  // what it waits for is there, wakes it.
  static void UnlockAndWake(std::unique_lock<std::recursive_mutex>& lock, std::uint64_t need,
                            std::uint64_t available, std::condition_variable_any& condition) {
    const bool wake = need != 0 && available >= need;
    lock.unlock();
    if (wake) {
      condition.notify_one();
    }
  }

  std::unique_ptr<unsigned char[]> m_start;     // first byte of the buffer
  unsigned char* m_end;                         // one past the last byte
  unsigned char* m_write;                       // where the next byte is written
  unsigned char* m_read;                        // oldest stored byte
  std::uint64_t m_readerNeed = 0;               // bytes a waiting reader needs; 0: none waits
  std::uint64_t m_writerNeed = 0;               // free bytes a waiting writer needs; 0: none waits
  std::condition_variable_any m_dataCondition;  // a reader waits here for data
  std::condition_variable_any m_spaceCondition; // a writer waits here for space
  mutable std::recursive_mutex m_lock;          // guards every field above
};

}  // namespace VYX_API
