#pragma once
// The GNSS handler's ring of external navigation text: client threads append
// the NMEA text of an outside receiver (Orlin instruments have none of their
// own), the handler's thread takes it, and neither waits for the other.
//
// One writer at a time (the handler serialises its writers) and one reader.
// A ring of n slots keeps the newest n - 1 characters: a writer that finds it
// full overwrites the oldest.  The writer never touches the reader's index;
// instead every character carries its position in the stream, so the reader
// sees what was overwritten under it and skips it: it announces a position
// before it fills the slot, and the reader, after copying, drops every
// character whose slot a writer may have reached meanwhile.  The slots are
// atomic characters, so a copy that races a writer reads either character,
// never a torn value, and the check discards it.  The order rests on the
// slots themselves: a character is stored with release after its
// announcement and loaded with acquire before the reader looks at the
// announcements, so a reader that copied a new character also sees it
// announced (plain moves on x86, and an order the thread sanitizer follows,
// which it does not for stand-alone fences).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VYX_API {

class GNSSHandlerTextRing {
 public:
  // slots: at least 2; the ring keeps slots - 1 characters.
  explicit GNSSHandlerTextRing(std::size_t slots)
      : m_slotCount(std::max<std::size_t>(slots, 2)), m_slots(new std::atomic<char>[m_slotCount]) {
    for (std::size_t i = 0; i < m_slotCount; ++i) m_slots[i].store('\0', std::memory_order_relaxed);
  }
  GNSSHandlerTextRing(const GNSSHandlerTextRing&) = delete;
  GNSSHandlerTextRing& operator=(const GNSSHandlerTextRing&) = delete;

  // Characters kept at most.
  std::size_t Capacity() const { return m_slotCount - 1; }

  // Writer: appends length characters of text.  Of a text longer than the
  // ring only its last Capacity() characters can survive, so only they are written.
  void Append(const char* text, std::size_t length) {
    if (length > Capacity()) {
      text += length - Capacity();
      length = Capacity();
    }
    std::uint64_t position = m_written.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < length; ++i, ++position) {
      m_claimed.store(position + 1, std::memory_order_relaxed);
      m_slots[position % m_slotCount].store(text[i], std::memory_order_release);
      m_written.store(position + 1, std::memory_order_release);
    }
  }

  // Reader: appends up to maxCount of the oldest characters kept to out and
  // removes them; the number appended.  What one call appends is always a
  // run of consecutive characters of the stream.
  std::size_t Take(std::string& out, std::size_t maxCount) {
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    std::uint64_t first = m_read;
    if (written - first > Capacity()) first = written - Capacity();
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(written - first, maxCount));
    const std::size_t base = out.size();
    out.resize(base + count);
    for (std::size_t i = 0; i < count; ++i) {
      out[base + i] = m_slots[(first + i) % m_slotCount].load(std::memory_order_acquire);
    }
    // Positions below claimed - slots may have been overwritten while they were copied.
    const std::uint64_t claimed = m_claimed.load(std::memory_order_relaxed);
    const std::uint64_t valid = claimed > m_slotCount ? claimed - m_slotCount : 0;
    std::size_t skip = 0;
    if (valid > first) skip = static_cast<std::size_t>(std::min<std::uint64_t>(valid - first, count));
    out.erase(base, skip);
    m_read = first + count;
    return count - skip;
  }

  // Reader: forgets every character written so far.
  void Clear() { m_read = m_written.load(std::memory_order_acquire); }

 private:
  const std::size_t m_slotCount;
  std::unique_ptr<std::atomic<char>[]> m_slots;
  std::atomic<std::uint64_t> m_claimed{0};  // positions a writer has begun to fill
  std::atomic<std::uint64_t> m_written{0};  // positions filled
  std::uint64_t m_read = 0;                 // the reader's next position
};

}  // namespace VYX_API
