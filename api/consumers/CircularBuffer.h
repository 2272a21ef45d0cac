#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

// Checks of operand sizes that the ring's own callers control.  They stay out
// of the hot path of release builds and are on in debug and sanitizer builds.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VYX_RING_CHECK(cond)                                                        \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: ring operand check failed: %s\n", __FILE__,      \
                   __LINE__, #cond);                                                \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
#else
#define VYX_RING_CHECK(cond) ((void)0)
#endif

namespace VYX_API {

// Fixed-size ring of elements of type T between a producer-side callback and a
// consumer's worker thread (or between two workers).
//
// The ring has no lock of its own: its owner serialises every operation with
// a mutex of its own, one thread writing and one reading.  The ring never
// blocks.  Bulk operations are all or nothing and never overwrite: a write
// that does not fit or a read of more than is stored returns false and leaves
// the ring unchanged; the owner checks Space() or Count() and deals with a
// shortage itself.  Push() is the one operation that overwrites (a full ring
// drops its oldest element).
//
// One slot always stays empty, so a ring of `capacity` slots stores at most
// capacity - 1 elements; the ring is empty exactly when both indexes are
// equal.  The indexes are read and written as single indivisible values, so
// an owner may call Count() without its lock as a hint at the top of a worker
// loop; the decision to take data is made again by the locked operation.
//
// Elements are moved as plain bytes, at most two block copies per transfer.
template <typename T>
class CircularBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "ring elements are copied as plain bytes");

public:
  // n: usable size in elements; the ring gets n + 1 slots.  A size that
  // cannot be allocated raises std::bad_alloc (std::bad_array_new_length for
  // a negative or too large n).  The slots are zeroed here, so that the
  // memory is committed before the ring is used: a stream's first lap round
  // rings of hundreds of megabytes would otherwise take a page fault every
  // few thousand samples and fall behind its input.
  explicit CircularBuffer(int n)
      : m_buffer(AllocateSlots(SlotCount(n))), m_capacity(n + 1), m_read(0), m_write(0) {}

  virtual ~CircularBuffer() = default;

  CircularBuffer(const CircularBuffer&) = delete;
  CircularBuffer& operator=(const CircularBuffer&) = delete;

  // Copies n elements from src in behind the newest; false (and nothing
  // written) when n <= 0 or n > Space().
  bool Write(const T* src, int n) {
    if (n <= 0 || n > Space()) {
      return false;
    }
    const std::int32_t w = m_write.load(std::memory_order_relaxed);
    Transfer(w, n, [src](T* slots, std::int32_t done, std::int32_t count) {
      CopyElements(slots, src + done, count);
    });
    m_write.store(Advance(w, n), std::memory_order_relaxed);
    return true;
  }

  // For the ring's one writer, whose free slots no other operation touches:
  // hands the n free slots behind the newest element to
  // fill(T* slots, elementsDone, count), in at most two pieces, without
  // storing anything; Commit(n) then stores them.  The owner may fill without
  // its lock while the reader goes on reading; only Write(), Push() and
  // Clear() must not run between the two.  False (and nothing visited) when
  // n <= 0 or n > Space().
  template <typename Fill>
  bool FillFree(int n, Fill fill) {
    if (n <= 0 || n > Space()) {
      return false;
    }
    Transfer(m_write.load(std::memory_order_relaxed), n, fill);
    return true;
  }

  // Stores the n elements that FillFree() put behind the newest; false (and
  // nothing stored) when n <= 0 or n > Space().
  bool Commit(int n) {
    if (n <= 0 || n > Space()) {
      return false;
    }
    m_write.store(Advance(m_write.load(std::memory_order_relaxed), n), std::memory_order_relaxed);
    return true;
  }

  // Hands the n oldest elements in place to
  // visit(const T* slots, elementsDone, count), in at most two pieces,
  // without removing them (Skip(n) does); false (and nothing visited) when
  // n <= 0 or fewer than n are stored.
  template <typename Visit>
  bool VisitOldest(int n, Visit visit) const {
    if (n <= 0 || Count() < n) {
      return false;
    }
    Transfer(m_read.load(std::memory_order_relaxed), n,
             [&visit](const T* slots, std::int32_t done, std::int32_t count) { visit(slots, done, count); });
    return true;
  }

  // Copies the n oldest elements to dst and removes them; false (and nothing
  // read) when n <= 0 or fewer than n are stored.
  bool Read(T* dst, int n) {
    if (!Peek(dst, n)) {
      return false;
    }
    m_read.store(Advance(m_read.load(std::memory_order_relaxed), n), std::memory_order_relaxed);
    return true;
  }

  // As Read(), but the elements stay stored.
  bool Peek(T* dst, int n) const {
    if (n <= 0 || Count() < n) {
      return false;
    }
    CopyOut(dst, m_read.load(std::memory_order_relaxed), n);
    return true;
  }

  // Copies n elements that begin `offset` elements after the oldest, without
  // removing anything.  False when n <= 0, offset < 0, offset + n >= Capacity()
  // or fewer than n elements are stored.  The caller keeps offset + n within
  // the stored data (checked in debug and sanitizer builds only).
  bool PeekAt(T* dst, int n, int offset) const {
    if (n <= 0 || offset < 0 ||
        static_cast<std::int64_t>(offset) + n >= static_cast<std::int64_t>(m_capacity) ||
        Count() < n) {
      return false;
    }
    VYX_RING_CHECK(static_cast<std::int64_t>(offset) + n <= Count());
    CopyOut(dst, Advance(m_read.load(std::memory_order_relaxed), offset), n);
    return true;
  }

  // Removes the n oldest elements when n > 0 and at least n are stored;
  // otherwise does nothing.
  void Skip(int n) {
    if (n > 0 && Count() >= n) {
      m_read.store(Advance(m_read.load(std::memory_order_relaxed), n), std::memory_order_relaxed);
    }
  }

  // Empties the ring; the next write starts at slot 0.
  void Clear() {
    m_read.store(0, std::memory_order_relaxed);
    m_write.store(0, std::memory_order_relaxed);
  }

  // Stores one element behind the newest; a full ring drops its oldest.
  void Push(const T& item) {
    const std::int32_t w = m_write.load(std::memory_order_relaxed);
    CopyElements(m_buffer.get() + w, &item, 1);
    const std::int32_t next = Advance(w, 1);
    m_write.store(next, std::memory_order_relaxed);
    const std::int32_t r = m_read.load(std::memory_order_relaxed);
    if (next == r) {
      m_read.store(Advance(r, 1), std::memory_order_relaxed);
    }
  }

  // The element k places before the write index: k = 1 is the newest, k = 2
  // the one before.  The caller checks 1 <= k <= Count() first.
  const T& Newest(int k) const {
    VYX_RING_CHECK(k >= 1 && k <= Count());
    const std::int32_t w = m_write.load(std::memory_order_relaxed);
    const std::int32_t back = k % m_capacity;
    const std::int32_t slot = (w >= back) ? w - back : m_capacity - (back - w);
    return m_buffer[slot];
  }

  // ---- whole instrument frames, for a byte ring (T = unsigned char) ----
  // A frame is 16,384 bytes whose last 28 bytes are its footer.
  static constexpr int kFrameBytes = 16384;
  static constexpr int kFrameFooterBytes = 28;

  // Appends one frame (kFrameBytes bytes at frame); false (nothing written)
  // when fewer than kFrameBytes bytes are free.  A ring sized for exactly n
  // frames therefore takes its n-th frame.
  bool WriteFrame(const unsigned char* frame)
    requires std::is_same_v<T, unsigned char>
  {
    return Write(frame, kFrameBytes);
  }

  // Copies the oldest frame to out (kFrameBytes bytes) and removes it; false
  // (nothing read) when less than a frame is stored.
  bool ReadFrame(unsigned char* out)
    requires std::is_same_v<T, unsigned char>
  {
    return Read(out, kFrameBytes);
  }

  // Removes the oldest frame; false (nothing removed) when less than a frame
  // is stored.
  bool SkipFrame()
    requires std::is_same_v<T, unsigned char>
  {
    if (Count() < kFrameBytes) {
      return false;
    }
    Skip(kFrameBytes);
    return true;
  }

  // Copies the kFrameFooterBytes bytes that begin `position` bytes after the
  // oldest stored byte (wrapping round the end of the slots) to footer,
  // without removing anything; the footer of stored frame k sits at
  // k * kFrameBytes + kFrameBytes - kFrameFooterBytes.  False (nothing
  // copied) when position < 0 or those bytes are not all stored.
  bool PeekFooter(unsigned char* footer, std::int64_t position) const
    requires std::is_same_v<T, unsigned char>
  {
    if (position < 0 || position + kFrameFooterBytes > Count()) {
      return false;
    }
    return PeekAt(footer, kFrameFooterBytes, static_cast<int>(position));
  }

  // Number of stored elements.
  std::int32_t Count() const {
    const std::int32_t r = m_read.load(std::memory_order_relaxed);
    const std::int32_t w = m_write.load(std::memory_order_relaxed);
    return (w >= r) ? w - r : m_capacity - r + w;
  }

  // Number of elements that can still be written.
  std::int32_t Space() const { return m_capacity - 1 - Count(); }

  // Number of slots (one more than the usable size).
  std::int32_t Capacity() const { return m_capacity; }

private:
  // Copies n elements starting at slot `from` to dst, in at most two pieces.
  void CopyOut(T* dst, std::int32_t from, std::int32_t n) const {
    Transfer(from, n, [dst](const T* slots, std::int32_t done, std::int32_t count) {
      CopyElements(dst + done, slots, count);
    });
  }

  // Visits the n slots from slot `from` on in at most two pieces (up to the
  // end of the array, then from slot 0): copy(firstSlot, elementsDone, count).
  template <typename CopyPiece>
  void Transfer(std::int32_t from, std::int32_t n, CopyPiece copy) const {
    const std::int32_t toEnd = m_capacity - from;
    if (toEnd < n) {
      copy(m_buffer.get() + from, 0, toEnd);
      copy(m_buffer.get(), toEnd, n - toEnd);
    } else {
      copy(m_buffer.get() + from, 0, n);
    }
  }

  // (pos + n) modulo capacity for 0 <= pos < capacity and 0 <= n < capacity,
  // without overflowing 32 bits.
  std::int32_t Advance(std::int32_t pos, std::int32_t n) const {
    const std::int32_t toEnd = m_capacity - pos;
    return (n >= toEnd) ? n - toEnd : pos + n;
  }

  static std::size_t SlotCount(int n) {
    if (n < 0 || n == std::numeric_limits<int>::max()) {
      throw std::bad_array_new_length();
    }
    return static_cast<std::size_t>(n) + 1;
  }

  static void CopyElements(T* dst, const T* src, std::int32_t n) {
    std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src),
                static_cast<std::size_t>(n) * sizeof(T));
  }

  // The slots, zeroed.  A ring of several huge pages (2 MiB) is laid on
  // whole ones and asks for them: a stream's rings are hundreds of
  // megabytes, each block copied in and out of them touches hundreds of
  // small pages, and the address translations of those, missed at every
  // lap, cost about a tenth of a copy.  (Without huge pages the request
  // changes nothing.)  Smaller rings start on a cache line.
  struct SlotsDeleter {
    void operator()(T* p) const { std::free(p); }
  };
  static constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;
  static T* AllocateSlots(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    const std::size_t align = bytes >= 2 * kHugePageBytes ? kHugePageBytes : 64;
    const std::size_t rounded = (bytes + align - 1) / align * align;
    void* slots = std::aligned_alloc(align, rounded);
    if (slots == nullptr) throw std::bad_alloc();
    if (align == kHugePageBytes) (void)::madvise(slots, rounded, MADV_HUGEPAGE);
    std::memset(slots, 0, bytes);
    return static_cast<T*>(slots);
  }
  std::unique_ptr<T[], SlotsDeleter> m_buffer;  // the slots, m_capacity elements
  const std::int32_t m_capacity;      // number of slots
  std::atomic<std::int32_t> m_read;   // slot of the oldest stored element
  std::atomic<std::int32_t> m_write;  // slot that the next element goes to
};

}  // namespace VYX_API
