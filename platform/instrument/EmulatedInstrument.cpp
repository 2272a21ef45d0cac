/*
 * Sits between the USB endpoints and the simulated firmware of one instrument. A request yields a
 * reply from the firmware or a forced status, and injected faults may alter, drop or delay it
 * before it reaches the queue that IN transfers drain. Data reads pull frames from the firmware,
 * after those left over from an earlier stop. Faults are counters or switches that later transfers
 * consult. The bus's recursive lock guards this state, so public setters can also be called from
 * code that already holds it.
 */
#include "platform/instrument/EmulatedInstrument.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/LittleEndian.h"
#include "platform/instrument/OrlinNominalBlocks.h"
#include "platform/instrument/ProductInfoRecord.h"
#include "platform/instrument/SystemFileSystem.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

// Fills the firmware's storage before any transfer: the product record goes into block 0, then the
// nominal calibration. If the calibration cannot be obtained, the instrument still comes up,
// without it. m_faultStarted gets one flag per described fault, at the same index.
EmulatedInstrument::EmulatedInstrument(EmulatedBus& bus, const InstrumentSpec& spec)
    : m_bus(bus), m_spec(spec), m_firmware(spec, bus.Clock()), m_faultStarted(spec.faults.size(), false) {
  if (spec.AnswersCommands() && !spec.model.empty()) {
    m_firmware.Blocks().Store(
        0, ProductInfoRecord::Build(spec.model, spec.serial, spec.boardSerial, spec.options));
  }
  std::vector<FlashImageBuilder::File> files;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::string why;
  if (spec.nominalCalibration && spec.kind == InstrumentKind::Orlin) {
    // The Orlin series keeps its tables in calibration blocks, not in files.
    if (OrlinNominalBlocks::Read(spec, blocks, why)) {
      // The position of a table in the list decides its block number, so the order delivered by
      // Read matters.
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        m_firmware.Blocks().Store(OrlinNominalBlocks::FIRST_BLOCK + static_cast<int>(i), blocks[i]);
      }
    }
  } else if (spec.nominalCalibration && SystemFileSystem::NominalFiles(spec, files, why)) {
    SystemFileSystem::Lay(m_firmware.SystemFlash(), spec, files);
  }
}

bool EmulatedInstrument::LaySystemFiles(const std::vector<FlashImageBuilder::File>& files) {
  auto lock = m_bus.Lock();
  return SystemFileSystem::Lay(m_firmware.SystemFlash(), m_spec, files);
}

bool EmulatedInstrument::IsPresent() const {
  auto lock = m_bus.Lock();
  return m_present;
}

// Replies, late replies and held frames belong to the connection that ends here, while injected
// fault counts survive it. The new generation lets a caller that kept the earlier GenerationLocked
// value see that the instrument left, even if it is back by then.
void EmulatedInstrument::VanishLocked() {
  m_present = false;
  ++m_generation;
  m_replies.clear();
  m_delayed.clear();
  m_held.clear();
  m_heldNext = 0;
}

void EmulatedInstrument::Remove() {
  {
    auto lock = m_bus.Lock();
    // A rebooting instrument is absent but would return by itself, so removal must also cancel
    // that return. When neither flag is set it is already gone, and no second notice is raised.
    if (!m_present && !m_rebooting) return;
    m_rebooting = false;
    VanishLocked();
  }
  // Raised after the scope above has given up its hold on the lock and the state already says
  // absent.
  m_bus.RaiseRemoval(*this);
}

void EmulatedInstrument::Attach() {
  auto lock = m_bus.Lock();
  if (m_present) return;
  // Attaching during a reboot ends it early; a flag left set would make ProcessDueLocked power the
  // firmware on a second time.
  m_rebooting = false;
  m_present = true;
  m_firmware.PowerOn();
  m_bus.Wake().notify_all();
}

void EmulatedInstrument::LeaveBusLocked() {
  VanishLocked();
  m_rebooting = true;
  // Widened to 64 bits before multiplying, so a long reboot time cannot overflow. At 2,000,000 us
  // a rebootMs of 1500 gives a return at 3,500,000 us.
  m_returnAtUs = m_bus.Clock().NowUs() + std::uint64_t{m_spec.rebootMs} * 1000u;
}

void EmulatedInstrument::Reboot() {
  {
    auto lock = m_bus.Lock();
    if (!m_present) return;
    LeaveBusLocked();
  }
  m_bus.RaiseRemoval(*this);
}

// Only faults that had started are undone; one that never started leaves alone what a test
// injected itself. The frame count must be zero before the last call, which starts the faults with
// no delay.
void EmulatedInstrument::OpenedLocked() {
  for (std::size_t i = 0; i < m_spec.faults.size(); ++i) {
    if (m_faultStarted[i]) EndFaultLocked(m_spec.faults[i]);
    m_faultStarted[i] = false;
  }
  m_framesSinceOpen = 0;
  StartDueFaultsLocked();
}

// Reading the flag clears it, so one departure leads to one notice.
bool EmulatedInstrument::TakeRemovalNoticeLocked() {
  const bool due = m_removalNoticeDue;
  m_removalNoticeDue = false;
  return due;
}

void EmulatedInstrument::StartDueFaultsLocked() {
  for (std::size_t i = 0; i < m_spec.faults.size(); ++i) {
    const InstrumentSpec::DescribedFault& fault = m_spec.faults[i];
    // The frames that carry afterMs of samples, rounded up: 0 ms starts at the open.
    const std::uint64_t frames =
        (std::uint64_t{fault.afterMs} * (FrameGenerator::TICKS_PER_SECOND / 1000u) + FrameGenerator::SAMPLES - 1) /
        FrameGenerator::SAMPLES;
    // If a frame held 300 samples and a millisecond 1000 ticks, a 1 ms delay would need (1000 +
    // 299) / 300 = 4 frames. Presence is tested for each fault because a removal started earlier
    // in this loop takes the instrument away; the faults after it then wait for a later call.
    if (m_faultStarted[i] || m_framesSinceOpen < frames || !m_present) continue;
    m_faultStarted[i] = true;
    StartFaultLocked(fault);
  }
}

// Each fault switches on the injection the project's tests use (the calls above; the bus
// lock is recursive).  A removal raises its notice later, with the lock released.
void EmulatedInstrument::StartFaultLocked(const InstrumentSpec::DescribedFault& fault) {
  using Kind = InstrumentSpec::FaultKind;
  // The reply counters act only while above zero and have no value for "forever", so the largest
  // int stands in until EndFaultLocked sets them to 0.
  constexpr int UNTIL_ENDED = std::numeric_limits<int>::max();
  switch (fault.kind) {
    case Kind::LockLoss:
      m_firmware.SetLockStatus(static_cast<std::uint16_t>(m_firmware.LockStatus() & ~fault.lockBits));
      break;
    case Kind::Removal:
      // Reboot() would raise the notice at once, while the caller still holds the lock. The same
      // departure is made here and only flagged for later.
      LeaveBusLocked();
      m_removalNoticeDue = true;
      m_bus.MarkRemovalDueLocked();
      break;
    case Kind::DataStall:
      StallData(true);
      break;
    case Kind::DataFailure:
      FailNextDataBegins(1);
      break;
    case Kind::ShortReplies:
      TruncateNextReplies(UNTIL_ENDED, InstrumentSpec::SHORT_REPLY_WORDS);
      break;
    case Kind::CorruptReplies:
      CorruptNextReplies(Corruption::WrongSequence, UNTIL_ENDED);
      break;
  }
  m_bus.Wake().notify_all();
}

void EmulatedInstrument::EndFaultLocked(const InstrumentSpec::DescribedFault& fault) {
  using Kind = InstrumentSpec::FaultKind;
  switch (fault.kind) {
    case Kind::LockLoss:
      // Reverses the masking done at the start: with lock bits 0x2, a status of 0x7 became 0x5 and
      // is 0x7 again.
      m_firmware.SetLockStatus(static_cast<std::uint16_t>(m_firmware.LockStatus() | fault.lockBits));
      break;
    case Kind::Removal:  // over once the instrument is back
      break;
    case Kind::DataStall:
      StallData(false);
      break;
    case Kind::DataFailure:
      FailNextDataBegins(0);
      break;
    case Kind::ShortReplies:
      TruncateNextReplies(0, 0);
      break;
    case Kind::CorruptReplies:
      CorruptNextReplies(Corruption::WrongSequence, 0);
      break;
  }
}

void EmulatedInstrument::FailNextOpens(int count) {
  auto lock = m_bus.Lock();
  m_openFailures = count;
}

void EmulatedInstrument::FailNextOutTransfers(int count, std::uint32_t nt, std::uint32_t usbd) {
  auto lock = m_bus.Lock();
  m_outFault = {count, nt, usbd};
}

void EmulatedInstrument::FailNextInTransfers(int count, std::uint32_t nt, std::uint32_t usbd) {
  auto lock = m_bus.Lock();
  m_inFault = {count, nt, usbd};
}

std::vector<std::uint8_t> EmulatedInstrument::StatusReply(std::uint16_t sequence,
                                                          std::uint16_t command,
                                                          std::uint16_t status, std::uint16_t aux) {
  // Six words make 12 bytes, the byte count in the second word, which includes the whole reply.
  // Words go out low byte first, so sequence 0x1234 is sent as 34 12.
  const std::uint16_t words[] = {sequence, 12, command, status, aux, 0xFFFF};
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return bytes;
}

void EmulatedInstrument::QueueStaleReply(std::uint16_t command, std::uint16_t sequence) {
  auto lock = m_bus.Lock();
  // Goes straight to the back of the queue, past the corruption, truncation, drop and delay
  // applied to replies to real requests.
  m_replies.push_back(StatusReply(sequence, command, 0, 0));
  m_bus.Wake().notify_all();
}

void EmulatedInstrument::CorruptNextReplies(Corruption kind, int count) {
  auto lock = m_bus.Lock();
  m_corruption = kind;
  m_corruptCount = count;
}

void EmulatedInstrument::ForceStatus(std::uint16_t command, std::uint16_t status,
                                     std::uint16_t aux, int count, int skip) {
  auto lock = m_bus.Lock();
  // Replaces an earlier rule for the same command, including its remaining count and skip.
  m_forced[command] = {status, aux, count, skip};
}

void EmulatedInstrument::ClearForcedStatus() {
  auto lock = m_bus.Lock();
  m_forced.clear();
}

void EmulatedInstrument::DropNextReplies(int count) {
  auto lock = m_bus.Lock();
  m_dropCount = count;
}

void EmulatedInstrument::DelayNextReplies(int count, std::uint32_t delayMs) {
  auto lock = m_bus.Lock();
  m_delayCount = count;
  m_delayMs = delayMs;
}

void EmulatedInstrument::TruncateNextReplies(int count, std::size_t words) {
  auto lock = m_bus.Lock();
  m_truncateCount = count;
  m_truncateWords = words;
}

void EmulatedInstrument::StallData(bool stalled) {
  auto lock = m_bus.Lock();
  m_dataStalled = stalled;
  // Waiting reads must look again, since the stall decides whether their frames have a due time at
  // all.
  m_bus.Wake().notify_all();
}

void EmulatedInstrument::FailNextDataTransfers(int count, std::uint32_t nt, std::uint32_t usbd) {
  auto lock = m_bus.Lock();
  m_dataFault = {count, nt, usbd};
}

void EmulatedInstrument::ShortenNextDataTransfers(int count, std::size_t bytes) {
  auto lock = m_bus.Lock();
  m_shortCount = count;
  m_shortBytes = bytes;
}

void EmulatedInstrument::FailNextDataBegins(int count, std::uint32_t nt, std::uint32_t usbd) {
  auto lock = m_bus.Lock();
  m_beginFault = {count, nt, usbd};
}

void EmulatedInstrument::HoldFramesAtStop(std::size_t frames) {
  auto lock = m_bus.Lock();
  m_holdAtStop = frames;
}

void EmulatedInstrument::DropNextFrames(std::uint32_t count) {
  auto lock = m_bus.Lock();
  // Adds to the frames still to be dropped, whereas the other fault setters replace their count.
  m_dropFrames += count;
}

void EmulatedInstrument::LogDataTransfers(bool on) {
  auto lock = m_bus.Lock();
  m_logOn = on;
  m_logTransfers = 0;
  // Without a last ID the first logged frame cannot report a gap against frames from before the
  // log was on.
  m_logHaveLastId = false;
  m_log.clear();
}

std::vector<EmulatedInstrument::DataTransferRecord> EmulatedInstrument::TakeDataTransferLog() {
  auto lock = m_bus.Lock();
  std::vector<DataTransferRecord> out;
  // The swap empties the log but leaves the transfer number and last frame ID alone, so the next
  // batch continues the numbering and a gap between two batches is still reported.
  out.swap(m_log);
  return out;
}

std::size_t EmulatedInstrument::HeldFramesLocked() const {
  return (m_held.size() - m_heldNext) / FrameGenerator::FRAME_BYTES;
}

void EmulatedInstrument::HoldFramesLocked() {
  // Frames still undelivered from an earlier stop stay ahead of the new ones.
  m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(m_heldNext));
  m_heldNext = 0;
  // With 2 frames left over and m_holdAtStop at 3, the buffer grows to 5 frames and the new ones
  // start at the third place.
  const std::size_t at = m_held.size();
  m_held.resize(at + m_holdAtStop * FrameGenerator::FRAME_BYTES);
  for (std::size_t i = 0; i < m_holdAtStop; ++i) {
    m_firmware.NextFrame(m_held.data() + at + i * FrameGenerator::FRAME_BYTES);
  }
}

bool EmulatedInstrument::DataReadyLocked(std::size_t frames) const {
  // Held frames count as ready even when no run is active; 2 held frames leave a read of 3 waiting
  // for one from the firmware.
  return m_present && !m_dataStalled && HeldFramesLocked() + m_firmware.FramesAvailable() >= frames;
}

std::uint64_t EmulatedInstrument::DataDueUsLocked(std::size_t frames) const {
  if (!m_present || m_dataStalled) return std::numeric_limits<std::uint64_t>::max();
  const std::size_t held = HeldFramesLocked();
  if (held >= frames) return m_bus.Clock().NowUs();
  // The firmware is asked only for the frames that the held ones do not cover.
  return m_firmware.FramesDueUs(frames - held);
}

// Each call that returns true uses up one refusal, so ask once per begin. On false, status stays
// untouched.
bool EmulatedInstrument::TakeDataBeginFailureLocked(TransferStatus& status) {
  if (m_beginFault.count <= 0) return false;
  --m_beginFault.count;
  status = {false, m_beginFault.nt, m_beginFault.usbd};
  return true;
}

// Does not check that the frames are due; DataReadyLocked answers that. The order matters: frames
// are taken, counted and logged first, and only then can a fault discard or shorten the result, so
// the instrument's stream moves on even when the host gets nothing.
EmulatedInstrument::TransferStatus EmulatedInstrument::FillDataLocked(std::uint8_t* buffer,
                                                                     std::size_t length,
                                                                     std::size_t& actual) {
  const std::size_t frameBytes = FrameGenerator::FRAME_BYTES;
  // A read of two and a half frames takes two and reports two frames of bytes. A read below one
  // frame still uses up a whole one.
  const std::size_t frames = std::max<std::size_t>(1, length / frameBytes);
  m_frame.resize(frameBytes);
  actual = 0;
  // The frames kept in the FIFO at the last stop go first.
  auto next = [this, frameBytes](std::uint8_t* out) {
    if (HeldFramesLocked() > 0) {
      std::copy_n(m_held.begin() + static_cast<std::ptrdiff_t>(m_heldNext), frameBytes, out);
      m_heldNext += frameBytes;
      if (m_heldNext == m_held.size()) {
        m_held.clear();
        m_heldNext = 0;
      }
    } else {
      if (m_dropFrames > 0) m_dropped.resize(frameBytes);
      // Dropping waits until the held frames are used up, so the gap falls in the run's own
      // frames. With a count of 3, three frames are made and discarded and the fourth is
      // delivered.
      for (; m_dropFrames > 0; --m_dropFrames) m_firmware.NextFrame(m_dropped.data());
      m_firmware.NextFrame(out);
    }
  };
  for (std::size_t i = 0; i < frames; ++i) {
    if (length >= frameBytes) {
      next(buffer + i * frameBytes);
      actual += frameBytes;
    } else {
      next(m_frame.data());
      std::copy_n(m_frame.begin(), length, buffer);
      actual = length;
    }
  }
  m_framesSinceOpen += frames;
  // May take the instrument off the bus, which clears the held frames. This read already has its
  // data in the buffer and still completes.
  StartDueFaultsLocked();
  DataTransferRecord* record = nullptr;
  if (m_logOn) {
    // The frame ID sits in the footer of each frame; a short read of less than a frame
    // took the whole frame, kept in m_frame.
    record = &m_log.emplace_back();
    record->transfer = m_logTransfers++;
    record->frameIds.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      const std::uint8_t* f = length >= frameBytes ? buffer + i * frameBytes : m_frame.data();
      const std::uint32_t id = LittleEndian::Get32(f + frameBytes - 20);
      // Unsigned arithmetic keeps this right across the wrap: after ID 41, ID 45 gives 45 - 42 = 3
      // skipped, and after 0xFFFFFFFF, ID 0 gives 0.
      if (i == 0 && m_logHaveLastId) record->idsSkippedBefore = id - (m_logLastId + 1);
      record->frameIds.push_back(id);
      m_logLastId = id;
      m_logHaveLastId = true;
    }
  }
  if (m_dataFault.count > 0) {  // the frames were taken but lost on the wire
    --m_dataFault.count;
    // The record keeps the frame IDs and its byte count stays 0, which shows a test exactly which
    // frames the host missed.
    actual = 0;
    if (record) record->failed = true;
    return {false, m_dataFault.nt, m_dataFault.usbd};
  }
  if (m_shortCount > 0) {
    --m_shortCount;
    // A limit above the read's size changes nothing, yet the occasion is used up and marked as
    // shortened.
    actual = std::min(actual, m_shortBytes);
    if (record) record->shortened = true;
  }
  if (record) record->bytes = actual;
  return {true, UsbKitNtStatus::SUCCESS, UsbKitUsbdStatus::SUCCESS};
}

bool EmulatedInstrument::TakeOpenFailureLocked() {
  if (m_openFailures <= 0) return false;
  --m_openFailures;
  return true;
}

// Runs one request to completion and decides what becomes of its reply. The stages apply in a
// fixed order: corrupt, truncate, then drop or delay, so one reply can be both corrupted and
// truncated. Success only says that the request arrived; a dropped reply still returns it.
EmulatedInstrument::TransferStatus EmulatedInstrument::DeliverRequestLocked(
    const std::uint8_t* data, std::size_t length) {
  if (m_outFault.count > 0) {  // the request is lost on the wire
    --m_outFault.count;
    return {false, m_outFault.nt, m_outFault.usbd};
  }
  std::vector<std::uint8_t> reply;
  // Word 0 is the sequence and word 2 the command, low byte first. A request too short to contain
  // one reads as 0.
  const std::uint16_t sequence = length >= 2 ? static_cast<std::uint16_t>(data[0] | (data[1] << 8)) : 0;
  const std::uint16_t command = length >= 6 ? static_cast<std::uint16_t>(data[4] | (data[5] << 8)) : 0;
  // Noted before the request runs, because the stop can only be recognised by comparing before and
  // after.
  const bool wasRunning = m_firmware.Running();
  const auto forced = m_forced.find(command);
  // With skip 2 and count 1, two requests run as usual, the third gets the forced status and the
  // fourth runs again. A negative count is never decremented, so it lasts until cleared or
  // replaced.
  if (forced != m_forced.end() && forced->second.count != 0 && forced->second.skip > 0) {
    --forced->second.skip;
    reply = m_firmware.Execute(data, length);
  } else if (forced != m_forced.end() && forced->second.count != 0) {
    reply = StatusReply(sequence, command, forced->second.status, forced->second.aux);
    if (forced->second.count > 0) --forced->second.count;
  } else {
    reply = m_firmware.Execute(data, length);
  }
  // A run that stopped leaves the FIFO's frames behind, taken under the settings of now.
  if (wasRunning && !m_firmware.Running() && m_holdAtStop > 0) HoldFramesLocked();
  // Replies too short to hold a command word pass unchanged and do not use up the count.
  if (m_corruptCount > 0 && reply.size() >= 6) {
    --m_corruptCount;
    const std::size_t at = m_corruption == Corruption::WrongSequence ? 0 : 4;
    std::uint16_t w = static_cast<std::uint16_t>(reply[at] | (reply[at + 1] << 8));
    // Sequence 0x00FE becomes 0x01FE, wrong although its low byte still matches. A command maps
    // into 1 to 30 and never onto itself: 5 becomes 6 and 30 becomes 1.
    w = m_corruption == Corruption::WrongSequence ? static_cast<std::uint16_t>(w + 0x100)
                                                  : static_cast<std::uint16_t>(w % 30 + 1);
    reply[at] = static_cast<std::uint8_t>(w & 0xFF);
    reply[at + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  if (m_truncateCount > 0) {
    --m_truncateCount;
    // A 12-byte reply cut to 4 words keeps 8 bytes, and its count word is rewritten to 8. Below
    // two words there is no count word to rewrite; with zero words an empty reply is still queued.
    const std::size_t keep = std::min(reply.size() / 2, m_truncateWords);
    reply.resize(2 * keep);
    if (keep >= 2) {
      reply[2] = static_cast<std::uint8_t>((2 * keep) & 0xFF);
      reply[3] = static_cast<std::uint8_t>((2 * keep) >> 8);
    }
  }
  // Dropping comes before delaying, so a dropped reply does not use up a delay.
  if (m_dropCount > 0) {
    --m_dropCount;
  } else if (m_delayCount > 0) {
    --m_delayCount;
    // Keyed by arrival time; replies due at the same microsecond keep their request order.
    m_delayed.emplace(m_bus.Clock().NowUs() + std::uint64_t{m_delayMs} * 1000u, std::move(reply));
  } else {
    m_replies.push_back(std::move(reply));
  }
  m_bus.Wake().notify_all();
  return {true, UsbKitNtStatus::SUCCESS, UsbKitUsbdStatus::SUCCESS};
}

EmulatedInstrument::TransferStatus EmulatedInstrument::TakeReplyLocked(std::uint8_t* buffer,
                                                                      std::size_t capacity,
                                                                      std::size_t& length) {
  length = 0;
  if (m_inFault.count > 0) {  // the transfer fails and whatever it carried is lost
    --m_inFault.count;
    if (!m_replies.empty()) m_replies.pop_front();
    return {false, m_inFault.nt, m_inFault.usbd};
  }
  // Needs a waiting reply, so HasReplyLocked must be true beforehand; only the fault branch above
  // copes with an empty queue.
  std::vector<std::uint8_t> reply = std::move(m_replies.front());
  m_replies.pop_front();
  // The reply has already left the queue, so one that is too large is lost, with the buffer
  // unwritten and length 0.
  if (reply.size() > capacity) {
    return {false, UsbKitNtStatus::BUFFER_OVERFLOW, UsbKitUsbdStatus::BABBLE_DETECTED};
  }
  std::copy(reply.begin(), reply.end(), buffer);
  length = reply.size();
  return {true, UsbKitNtStatus::SUCCESS, UsbKitUsbdStatus::SUCCESS};
}

std::uint64_t EmulatedInstrument::NextEventUsLocked() const {
  std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
  // Leaving the bus cleared the late replies, so during a reboot the return is the only event.
  if (m_rebooting) next = m_returnAtUs;
  if (m_present && !m_delayed.empty()) next = std::min(next, m_delayed.begin()->first);
  return next;
}

// The return from reboot is handled first, then the late replies in order of arrival time. They
// join behind replies already waiting, so an answer to a later request can overtake a delayed one.
void EmulatedInstrument::ProcessDueLocked(std::uint64_t nowUs) {
  if (m_rebooting && nowUs >= m_returnAtUs) {
    m_rebooting = false;
    m_present = true;
    m_firmware.PowerOn();
  }
  while (m_present && !m_delayed.empty() && m_delayed.begin()->first <= nowUs) {
    m_replies.push_back(std::move(m_delayed.begin()->second));
    m_delayed.erase(m_delayed.begin());
  }
}

}  // namespace VYX_API
