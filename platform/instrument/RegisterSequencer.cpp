/*
 * Cuts a packet into stretches that each carry the tick they are due at. Queue moves a running
 * tick forward by WaitEnd for each item, and m_freeAtTick carries the end of the last wait over to
 * the next packet.
 */
#include "platform/instrument/RegisterSequencer.h"

#include <algorithm>
#include <utility>

#include "platform/instrument/RegisterFile.h"

namespace VYX_API {

std::uint64_t RegisterSequencer::WaitEnd(const Item& item, std::uint64_t at) {
  // A raw word's address is half of its SPI data and could match a mailbox by chance.
  if (item.raw) return at;
  switch (RegisterFile::BaseAddress(item.address)) {
    case MAILBOX_PAUSE_US:
      return at + std::uint64_t{item.data} * TICKS_PER_US;
    case REG_PAUSE:
      return at + PAUSE_WRITE_US * TICKS_PER_US;
    case MAILBOX_SYNC_RESET:
      return at + SYNC_TURNAROUND_US * TICKS_PER_US;
    case MAILBOX_FRAME_COUNT: {
      // Counted from the first frame that begins at or after the item.
      const std::uint64_t first = (at + FRAME_TICKS - 1) / FRAME_TICKS;
      // At tick 8,179 the first frame is 2, so a count of 3 ends at 5 x 8,178 = 40,890.
      return (first + item.data) * FRAME_TICKS;
    }
    default:
      return at;
  }
}

void RegisterSequencer::Queue(const std::vector<Item>& items, std::uint64_t nextFrameTick,
                              std::vector<std::uint64_t>* ticks) {
  std::uint64_t at = std::max(m_freeAtTick, nextFrameTick);
  Stretch current{at, {}};
  if (ticks != nullptr) ticks->clear();
  for (const Item& item : items) {
    if (ticks != nullptr) ticks->push_back(at);
    current.items.push_back(item);
    const std::uint64_t end = WaitEnd(item, at);
    // A zero-length wait, such as a pause of 0 us, does not split the stretch.
    if (end == at) continue;
    m_pending.push_back(std::move(current));
    at = end;
    current = Stretch{at, {}};
  }
  if (!current.items.empty()) m_pending.push_back(std::move(current));
  m_freeAtTick = at;
}

}  // namespace VYX_API
