#pragma once
// The FPGA sequencer of the emulated instrument: while frames flow it carries
// out the items of a write packet in the time of the frame stream, so that
// one packet can hold several settings, each for its own stretch of frames.
// An item that starts a wait ends the stretch of the items before it:
//   - a pause: mailbox 195 (register 0x10C3) holds microseconds to wait, and
//     each write of the pause register 0x00 stands for 50 us;
//   - a frame count: mailbox 233 (register 0x10E9) waits until that many
//     whole frames have begun after it;
//   - a sync-timer reset: mailbox 188 (register 0x10BC) ends a program; the
//     sequencer takes the next packet no earlier than 100 us after it, the
//     turnaround the host allows for between its packets (it shortens the
//     pause before the reset by as much).
// The items after a wait take effect with the first frame that begins once
// the wait is over; a packet that arrives while a wait is still ahead of the
// stream queues behind it, as the instrument's sequencer takes packets in
// order.  The items between two waits take effect together: the
// frame-descriptor register, the tuning (scratch-pad double 4, the
// synthesizer words of single and bulk SPI transfers) and every other
// setting alike.
//
// Positions are sample ticks of the run (frame n begins at n x 8,178).  The
// sequencer only orders and times the items; the firmware applies them (its
// register file and hooks) when their time comes.  While no run is active
// nothing waits: a packet takes effect at once, and a stop completes what is
// still queued.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/instrument/EmulatorExport.h"

namespace VYX_API {

class EMULATOR_EXPORT RegisterSequencer {
 public:
  static constexpr std::uint16_t REG_PAUSE = 0x0000;
  static constexpr std::uint16_t MAILBOX_PAUSE_US = 0x10C3;     // word 195
  static constexpr std::uint16_t MAILBOX_FRAME_COUNT = 0x10E9;  // word 233
  static constexpr std::uint16_t MAILBOX_SYNC_RESET = 0x10BC;   // word 188
  static constexpr std::uint64_t SYNC_TURNAROUND_US = 100;
  static constexpr std::uint64_t PAUSE_WRITE_US = 50;
  static constexpr std::uint64_t TICKS_PER_US = 112;
  static constexpr std::uint64_t FRAME_TICKS = 8178;

  // One item of a write packet: a register write, or a raw bulk-SPI word
  // (address and data are its high and low halves) for bulk device `device`.
  struct Item {
    std::uint16_t address = 0;
    std::uint16_t data = 0;
    bool raw = false;
    std::uint8_t device = 0;
  };

  // The items of one packet arriving while frames flow; nextFrameTick: where
  // the next frame not yet produced begins.  The first stretch starts there,
  // or where the last queued wait ends when that is later.
  // ticks (may be null) receives the tick each item executes at, in item order.
  void Queue(const std::vector<Item>& items, std::uint64_t nextFrameTick,
             std::vector<std::uint64_t>* ticks = nullptr);
  // The stretches due by the frame beginning at frameTick, oldest first,
  // each handed to apply (a std::vector<Item> const&) and removed.
  template <class Apply>
  void TakeDue(std::uint64_t frameTick, Apply&& apply) {
    while (!m_pending.empty() && m_pending.front().atTick <= frameTick) {
      Stretch due = std::move(m_pending.front());
      m_pending.pop_front();
      apply(due.items);
    }
  }
  // Every stretch still queued, in order (a stop), and nothing waits any more.
  template <class Apply>
  void TakeAll(Apply&& apply) {
    TakeDue(~std::uint64_t{0}, apply);
    m_freeAtTick = 0;
  }
  // A new run: its stream starts at tick 0 and nothing is queued.
  void Restart() {
    m_pending.clear();
    m_freeAtTick = 0;
  }
  std::size_t Queued() const { return m_pending.size(); }
  // The oldest queued stretch: its tick and items (null: nothing queued), and taking it
  // alone (handed to apply as TakeDue does).
  const std::vector<Item>* Next(std::uint64_t* atTick) const {
    if (m_pending.empty()) return nullptr;
    *atTick = m_pending.front().atTick;
    return &m_pending.front().items;
  }
  template <class Apply>
  void TakeNext(Apply&& apply) {
    if (m_pending.empty()) return;
    Stretch due = std::move(m_pending.front());
    m_pending.pop_front();
    apply(due.items);
  }
  // Where the last queued wait ends (0: nothing waits).
  std::uint64_t FreeAtTick() const { return m_freeAtTick; }
  // The wait an item starts, as the tick it ends at when it executes at tick
  // `at`; `at` itself for an item that does not wait.
  static std::uint64_t WaitEnd(const Item& item, std::uint64_t at);

 private:
  struct Stretch {
    std::uint64_t atTick = 0;
    std::vector<Item> items;
  };
  std::deque<Stretch> m_pending;
  std::uint64_t m_freeAtTick = 0;
};

}  // namespace VYX_API
