/*
 * Takes register, control-line, scratch-pad, pause and accessor calls in place of hardware, and
 * keeps both the resulting state and a log of what was asked. Register writes made inside a
 * transaction wait in m_pending and reach registers and sentWrites when the transaction closes,
 * when a read flushes them or when a synchronized sleep begins; outside a transaction they go out
 * at once. The long run of Set and Get accessors shares one path: a setter goes through
 * RecordAccessor, and its getter asks AccessorValue under the setter's name. Accessors touch
 * neither the registers nor the queued writes.
 */
#include "api/tests/support/FakeRFControl.h"

#include <algorithm>
#include <cstdio>

namespace VYX_API::test {

// Looks up the last value recorded under a setter's name, or gives fallback when that setter has
// not been called. The key is plain text, so a name spelled differently from the one passed to
// RecordAccessor raises no error and quietly yields the fallback.
double FakeRFControl::AccessorValue(const std::string& setter, double fallback) const {
  const auto it = m_accessors.find(setter);
  return it == m_accessors.end() ? fallback : it->second;
}

// Counts calls in accessorCalls by exact name, including repeats with an unchanged value.
// AccessorValue reads a separate store that keeps just the last value, so the two answer different
// questions: after true, false, true the count is 3 and the value 1.
std::size_t FakeRFControl::AccessorCallCount(const std::string& name) const {
  return static_cast<std::size_t>(
      std::count_if(accessorCalls.begin(), accessorCalls.end(), [&](const AccessorCall& c) { return c.name == name; }));
}

// 16-bit and double entries live in separate maps, so the same id can hold one of each without
// either overwriting the other. An id that was not written reads as 0, and the lookup adds no
// entry. A write that is still in the scratch-pad queue is not visible here.
std::uint16_t FakeRFControl::ScratchPadU16(unsigned id) const {
  const auto it = m_scratchU16.find(id);
  return it == m_scratchU16.end() ? 0 : it->second;
}

double FakeRFControl::ScratchPadDouble(unsigned id) const {
  const auto it = m_scratchDouble.find(id);
  return it == m_scratchDouble.end() ? 0.0 : it->second;
}

// Common end of the Set accessors. The call is logged, then journaled if a journal is attached,
// and last stored under its name for AccessorValue. Nothing is compared with the earlier value, so
// a repeated setting is logged again.
void FakeRFControl::RecordAccessor(const char* name, double value) {
  accessorCalls.push_back({name, value});
  if (journal != nullptr) {
    char text[32];
    // %g prints whole numbers without a decimal point and rounds to six significant digits: true
    // gives "SetInputEnable(1)", 10.25 gives "(10.25)" and 12.3456789 gives "(12.3457)". The exact
    // value stays in accessorCalls and m_accessors.
    std::snprintf(text, sizeof text, "%g", value);
    journal->Add(std::string(name) + "(" + text + ")");
  }
  // Stored after the journal entry, and FakeJournal::Add runs its onEvent callback before
  // returning. Code in that callback therefore finds the call already in accessorCalls, while the
  // matching getter still answers with the previous value.
  m_accessors[name] = value;
}

// Last step of a plain register write, used by writeRegister directly or by closeTransaction for
// queued writes. sentWrites keeps the full 32-bit value, but the register holds its low 16 bits:
// sending 0x12345 logs 0x12345 and leaves 0x2345 to be read back.
void FakeRFControl::Send(std::uint32_t address, std::uint32_t value) {
  sentWrites.push_back({address, value});
  registers[address] = value & 0xFFFFu;
}

// Only notes the family number; registers, control lines and accessor values stay as they are.
void FakeRFControl::InitializeFamily(unsigned family) { initializedFamilies.push_back(family); }

ReturnStatus FakeRFControl::GetControlLine(unsigned line, unsigned* state) {
  // The line is checked before it is used to index controlLines, and on an error *state is left as
  // the caller had it.
  if (!IsControlLine(line) || state == nullptr) return errorParameter;
  *state = controlLines[line];
  return noError;
}

ReturnStatus FakeRFControl::GetControlLines(const unsigned* lines, unsigned* states, unsigned count) {
  // Null arrays are accepted together with a count of 0, in which case both loops are skipped and
  // the call succeeds.
  if (count > 0 && (lines == nullptr || states == nullptr)) return errorParameter;
  // All line numbers are checked before the first state is written, so a bad number at the end of
  // the list does not leave the caller with a half-filled states array.
  for (unsigned i = 0; i < count; ++i) {
    if (!IsControlLine(lines[i])) return errorParameter;
  }
  for (unsigned i = 0; i < count; ++i) states[i] = controlLines[lines[i]];
  return noError;
}

// Line states are 0 or 1, and any other value is refused. A refused call changes no state and
// leaves no entry in controlLineWrites, so that log holds accepted writes alone.
ReturnStatus FakeRFControl::SetControlLine(unsigned line, unsigned state) {
  if (!IsControlLine(line) || state > 1u) return errorParameter;
  controlLines[line] = state;
  controlLineWrites.push_back({line, state});
  return noError;
}

ReturnStatus FakeRFControl::SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) {
  if (count > 0 && (lines == nullptr || states == nullptr)) return errorParameter;
  // Checking the whole list first makes the call all or nothing: with lines {a, b} and states {1,
  // 2}, the 2 is rejected before line a is switched or logged.
  for (unsigned i = 0; i < count; ++i) {
    if (!IsControlLine(lines[i]) || states[i] > 1u) return errorParameter;
  }
  // Applied in list order. If a line appears twice, the later state remains in controlLines, while
  // controlLineWrites shows both steps. A batch is logged as single line writes, just as the same
  // calls to SetControlLine would be.
  for (unsigned i = 0; i < count; ++i) {
    controlLines[lines[i]] = states[i];
    controlLineWrites.push_back({lines[i], states[i]});
  }
  return noError;
}

// Returns at once without waiting. Microsecond pauses, timer resets and synchronized sleeps go
// into the same list, so their relative order can be checked. Unlike SynchronizedSleep, this pause
// does not send queued register writes.
void FakeRFControl::PauseMicroseconds(unsigned microseconds) {
  pauses.push_back({PauseKind::Microseconds, microseconds});
}

// Takes its place in the order of pauses; the 0 is a filler, since a reset has no duration.
void FakeRFControl::ResetSyncTimer() { pauses.push_back({PauseKind::ResetSyncTimer, 0}); }

void FakeRFControl::SynchronizedSleep(unsigned milliseconds) {
  // Queued writes leave before the wait, and an open transaction is reopened after it.
  const bool wasOpen = m_transactionOpen;
  // The earlier state has to be saved in wasOpen because closeTransaction clears the flag. Without
  // the reopening, writes after the sleep would go out one by one instead of being queued until
  // the caller's own close. With no transaction open, just the pause is recorded.
  if (wasOpen) closeTransaction();
  pauses.push_back({PauseKind::SynchronizedSleepMs, milliseconds});
  if (wasOpen) openTransaction();
}

// Logged at once even inside an open transaction, so its position relative to queued register
// writes is not recorded.
void FakeRFControl::SetFrameDescriptor(std::uint16_t descriptor) { frameDescriptors.push_back(descriptor); }

// The open state is a flag, not a depth count: a second open changes nothing, and the first close
// ends the transaction. Writes already queued are kept.
void FakeRFControl::openTransaction() { m_transactionOpen = true; }

// Sends the queued writes in the order they were made and files them as one batch in transactions.
// If two of them hit the same address, both appear in sentWrites and the later value stays in the
// register. A transaction with nothing queued leaves no batch, but it is still closed.
void FakeRFControl::closeTransaction() {
  if (!m_pending.empty()) {
    // This has to come before the move below, which hands the contents of m_pending to the log.
    for (const auto& w : m_pending) Send(w.address, w.value);
    transactions.push_back(std::move(m_pending));
    // A moved-from vector is valid but its contents are not specified, so it is cleared explicitly
    // before the next transaction adds to it.
    m_pending.clear();
  }
  m_transactionOpen = false;
}

// Drops the queued writes before they reach registers, sentWrites or transactions. It leaves the
// open flag alone, so in an open transaction later writes are still queued. The counter goes up
// even when nothing was waiting.
void FakeRFControl::discardTransaction() {
  m_pending.clear();
  ++discardedTransactions;
}

// Gives the stored value, or 0 for an address that holds nothing. Using find rather than the index
// operator keeps a read from adding the address to registers.
std::uint32_t FakeRFControl::readRegister(unsigned address) {
  // A read sends what is queued first, as the real layer does.
  if (m_transactionOpen) {
    // The flush splits the caller's transaction in the log: write A, read, write B, close ends up
    // as two batches, {A} and {B}. Reopening keeps B queued, and a read with nothing queued adds
    // no batch.
    closeTransaction();
    openTransaction();
  }
  const auto it = registers.find(address);
  return it == registers.end() ? 0u : it->second;
}

// Fills in the value of each entry from its address, with 0 for an unknown one. A negative count,
// or a null array with a positive count, returns false before any queued write is sent; a count of
// 0 succeeds.
bool FakeRFControl::readRegisters(RegisterEntry* entries, std::int32_t count, bool keepPendingWrites) {
  if (count < 0 || (count > 0 && entries == nullptr)) return false;
  // With keepPendingWrites the queue stays untouched and the values are those from before it. If a
  // register holds 1 and a write of 7 is queued, the caller reads 1 with the flag set and 7
  // without it, because the flush then comes first.
  if (m_transactionOpen && !keepPendingWrites) {
    closeTransaction();
    openTransaction();
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const auto it = registers.find(entries[i].address);
    entries[i].value = it == registers.end() ? 0u : it->second;
  }
  return true;
}

// Inside a transaction the write only joins the queue, so registers still shows the old value
// until a flush.
void FakeRFControl::writeRegister(unsigned address, unsigned value) {
  if (m_transactionOpen) {
    m_pending.push_back({address, value});
  } else {
    // Outside a transaction the write takes effect immediately and is logged as a batch of its
    // own. Two such writes therefore give two batches, where the same two inside a transaction
    // give one.
    Send(address, value);
    transactions.push_back({{address, value}});
  }
}

// Extracts a field by masking the register and shifting it down to bit 0. With mask 0xF0 and lsb
// 4, a register of 0x1234 gives 0x30 >> 4 = 3. A null field or an empty mask returns 0 before
// readRegister is reached, so such a call does not flush queued writes.
std::uint32_t FakeRFControl::readRegisterField(unsigned reg, const FieldDescriptor* field) {
  if (field == nullptr) return 0;
  const std::uint32_t mask = field->Mask();
  if (mask == 0u) return 0;
  // Shifting a 32-bit value by 32 or more is undefined in C++, and the remainder keeps the
  // distance within 0 to 31.
  return (readRegister(reg) & mask) >> (static_cast<unsigned>(field->lsb) % 32u);
}

// Changes one field and keeps the other bits of the register. The result goes straight into
// registers, even while a transaction is open, and shows up in fieldWrites rather than in
// sentWrites or transactions.
void FakeRFControl::writeRegisterField(unsigned reg, const FieldDescriptor* field, unsigned value) {
  if (field == nullptr) return;
  // Logged ahead of the mask check, so a write to a field with an empty mask can still be seen in
  // fieldWrites although no register changes.
  fieldWrites.push_back({reg, *field, value});
  const std::uint32_t mask = field->Mask();
  if (mask == 0u) return;  // a field the family does not have
  // The mask cuts off value bits that do not fit the field. With mask 0xF0 and lsb 4, writing 0x1A
  // shifts to 0x1A0 and is cut to 0xA0, which turns a register of 0x1234 into 0x12A4.
  const std::uint32_t shifted = (value << (static_cast<unsigned>(field->lsb) % 32u)) & mask;
  // The index operator creates a register not seen before with value 0, so its bits outside the
  // field start out clear.
  auto& r = registers[reg];
  r = ((r & ~mask) | shifted) & 0xFFFFu;
}

// Bulk words are kept as one entry per call. They do not pass through the register queue and have
// no effect on what readRegister returns.
void FakeRFControl::spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask,
                                      const std::vector<std::uint32_t>& words) {
  spiBulkWrites.push_back({deviceId, chipSelectMask, words});
}

// Takes effect at once, without waiting for the scratch-pad queue. In the log entry the first flag
// marks a double, and the second tells a queued write (true) from a direct one (false).
void FakeRFControl::WriteScratchPadDouble(unsigned id, double value) {
  m_scratchDouble[id] = value;
  scratchPadWrites.push_back({id, value, true, false});
}

void FakeRFControl::WriteScratchPadU16(unsigned id, unsigned value) {
  // Both the stored value and the logged one keep the low 16 bits, so they agree: 0x12345 is
  // stored as 0x2345 and logged as 9029.
  m_scratchU16[id] = static_cast<std::uint16_t>(value);
  scratchPadWrites.push_back({id, static_cast<double>(value & 0xFFFFu), false, false});
}

// Waits in m_scratchQueue, out of sight of ScratchPadDouble and scratchPadWrites, until
// CommitScratchPadQueue. This queue is independent of register transactions: opening or closing
// one does not touch it.
void FakeRFControl::WriteScratchPadDoubleQueue(unsigned id, double value) {
  m_scratchQueue.push_back({id, value, true, true});
}

void FakeRFControl::WriteScratchPadU16Queue(unsigned id, unsigned value) {
  // Masked here already, so the double in the queue is a whole number from 0 to 65535 and converts
  // back to 16 bits without loss at commit.
  m_scratchQueue.push_back({id, static_cast<double>(value & 0xFFFFu), false, true});
}

// Queued writes dropped here leave no trace, in contrast to discardTransaction, which counts its
// calls.
void FakeRFControl::ClearScratchPadQueue() { m_scratchQueue.clear(); }

// Applies the queue in the order it was filled, so for a repeated id of the same kind the last
// value wins while scratchPadWrites shows each write. The log position is that of the commit: a
// direct write made after queuing but before the commit comes first.
void FakeRFControl::CommitScratchPadQueue() {
  for (const auto& w : m_scratchQueue) {
    if (w.isDouble) {
      m_scratchDouble[w.id] = w.value;
    } else {
      m_scratchU16[w.id] = static_cast<std::uint16_t>(w.value);
    }
    scratchPadWrites.push_back(w);
  }
  // Emptied so that a second commit does not apply and log the same writes again.
  m_scratchQueue.clear();
}

// Pattern for the boolean setters below: true is recorded as 1.0 and false as 0.0 under the
// setter's own name. That text is also the key its getter uses, so renaming one means changing the
// string in both.
void FakeRFControl::SetExtRefSelect(bool enable) { RecordAccessor("SetExtRefSelect", static_cast<double>(enable)); }

// The second argument is the answer before the first Set call, here false. In the boolean getters
// the comparison with 0.0 turns the stored number back into a bool.
bool FakeRFControl::GetExtRefSelect() { return AccessorValue("SetExtRefSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetTGLockEn(bool enable) { RecordAccessor("SetTGLockEn", static_cast<double>(enable)); }

bool FakeRFControl::GetTGLockEn() { return AccessorValue("SetTGLockEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2LockEn(bool enable) { RecordAccessor("SetLO2LockEn", static_cast<double>(enable)); }

bool FakeRFControl::GetLO2LockEn() { return AccessorValue("SetLO2LockEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1LockEn(bool enable) { RecordAccessor("SetLO1LockEn", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1LockEn() { return AccessorValue("SetLO1LockEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1ClockLockEn(bool enable) { RecordAccessor("SetLO1ClockLockEn", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1ClockLockEn() { return AccessorValue("SetLO1ClockLockEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetRefClkLockEn(bool enable) { RecordAccessor("SetRefClkLockEn", static_cast<double>(enable)); }

bool FakeRFControl::GetRefClkLockEn() { return AccessorValue("SetRefClkLockEn", false ? 1.0 : 0.0) != 0.0; }

// The value is held under this name alone. SetLO1ClockLockEn and SetLO1ClockBypass have their own
// keys and do not follow it.
void FakeRFControl::SetLO1ClockEnable(bool enable) { RecordAccessor("SetLO1ClockEnable", static_cast<double>(enable)); }

void FakeRFControl::SetReferenceCountStart(bool enable) { RecordAccessor("SetReferenceCountStart", static_cast<double>(enable)); }

bool FakeRFControl::GetReferenceCountStart() { return AccessorValue("SetReferenceCountStart", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetReferenceCountEnable(bool enable) { RecordAccessor("SetReferenceCountEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetReferenceCountEnable() { return AccessorValue("SetReferenceCountEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set28VoltOutputEnable(bool enable) { RecordAccessor("Set28VoltOutputEnable", static_cast<double>(enable)); }

bool FakeRFControl::Get28VoltOutputEnable() { return AccessorValue("Set28VoltOutputEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set28VoltPowerEnable(bool enable) { RecordAccessor("Set28VoltPowerEnable", static_cast<double>(enable)); }

bool FakeRFControl::Get28VoltPowerEnable() { return AccessorValue("Set28VoltPowerEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLFAmpEnable(bool enable) { RecordAccessor("SetLFAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetLFAmpEnable() { return AccessorValue("SetLFAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetHBAmpEnable(bool enable) { RecordAccessor("SetHBAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetHBAmpEnable() { return AccessorValue("SetHBAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMEAmpEnable(bool enable) { RecordAccessor("SetMEAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMEAmpEnable() { return AccessorValue("SetMEAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetPreampEnable(bool enable) { RecordAccessor("SetPreampEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetPreampEnable() { return AccessorValue("SetPreampEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetInputEnable(bool enable) { RecordAccessor("SetInputEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetInputEnable() { return AccessorValue("SetInputEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetPreampSelect(bool enable) { RecordAccessor("SetPreampSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetPreampSelect() { return AccessorValue("SetPreampSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNrmSourceSelect(bool enable) { RecordAccessor("SetNrmSourceSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetNrmSourceSelect() { return AccessorValue("SetNrmSourceSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNrmSourceEnable(bool enable) { RecordAccessor("SetNrmSourceEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetNrmSourceEnable() { return AccessorValue("SetNrmSourceEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set20dBAttenSelect(bool enable) { RecordAccessor("Set20dBAttenSelect", static_cast<double>(enable)); }

bool FakeRFControl::Get20dBAttenSelect() { return AccessorValue("Set20dBAttenSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set20dBAttenEnable(bool enable) { RecordAccessor("Set20dBAttenEnable", static_cast<double>(enable)); }

bool FakeRFControl::Get20dBAttenEnable() { return AccessorValue("Set20dBAttenEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set5VEn(bool enable) { RecordAccessor("Set5VEn", static_cast<double>(enable)); }

bool FakeRFControl::Get5VEn() { return AccessorValue("Set5VEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::Set3_3VEn(bool enable) { RecordAccessor("Set3_3VEn", static_cast<double>(enable)); }

bool FakeRFControl::Get3_3VEn() { return AccessorValue("Set3_3VEn", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLFPathPowerUp(bool enable) { RecordAccessor("SetLFPathPowerUp", static_cast<double>(enable)); }

bool FakeRFControl::GetLFPathPowerUp() { return AccessorValue("SetLFPathPowerUp", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLFPathEnable(bool enable) { RecordAccessor("SetLFPathEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetLFPathEnable() { return AccessorValue("SetLFPathEnable", false ? 1.0 : 0.0) != 0.0; }

// Both overloads record under the same name, so GetFreqBandSelect returns the latest band
// whichever integer type the caller passed, and AccessorCallCount adds up the calls of both.
void FakeRFControl::SetFreqBandSelect(std::int32_t band) { RecordAccessor("SetFreqBandSelect", static_cast<double>(band)); }

void FakeRFControl::SetFreqBandSelect(std::uint8_t band) { RecordAccessor("SetFreqBandSelect", static_cast<double>(band)); }

unsigned FakeRFControl::GetFreqBandSelect() { return static_cast<unsigned>(AccessorValue("SetFreqBandSelect", static_cast<double>(0))); }

void FakeRFControl::SetDisableRefToLO1(bool enable) { RecordAccessor("SetDisableRefToLO1", static_cast<double>(enable)); }

bool FakeRFControl::GetDisableRefToLO1() { return AccessorValue("SetDisableRefToLO1", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFirstMixerEnable(bool enable) { RecordAccessor("SetFirstMixerEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetFirstMixerEnable() { return AccessorValue("SetFirstMixerEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFirstIFSelect(bool enable) { RecordAccessor("SetFirstIFSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetFirstIFSelect() { return AccessorValue("SetFirstIFSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1OutEnable(bool enable) { RecordAccessor("SetLO1OutEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1OutEnable() { return AccessorValue("SetLO1OutEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1Power(bool enable) { RecordAccessor("SetLO1Power", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1Power() { return AccessorValue("SetLO1Power", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIFPowerMode(bool enable) { RecordAccessor("SetIFPowerMode", static_cast<double>(enable)); }

bool FakeRFControl::GetIFPowerMode() { return AccessorValue("SetIFPowerMode", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIFPathEnable(bool enable) { RecordAccessor("SetIFPathEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetIFPathEnable() { return AccessorValue("SetIFPathEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2Enable(bool enable) { RecordAccessor("SetLO2Enable", static_cast<double>(enable)); }

bool FakeRFControl::GetLO2Enable() { return AccessorValue("SetLO2Enable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetSecondMixerEnable(bool enable) { RecordAccessor("SetSecondMixerEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetSecondMixerEnable() { return AccessorValue("SetSecondMixerEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIFPathSelect(bool enable) { RecordAccessor("SetIFPathSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetIFPathSelect() { return AccessorValue("SetIFPathSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetHighIFEnable(bool enable) { RecordAccessor("SetHighIFEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetHighIFEnable() { return AccessorValue("SetHighIFEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLowIFEnable(bool enable) { RecordAccessor("SetLowIFEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetLowIFEnable() { return AccessorValue("SetLowIFEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1SynthEnable(bool enable) { RecordAccessor("SetLO1SynthEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1SynthEnable() { return AccessorValue("SetLO1SynthEnable", false ? 1.0 : 0.0) != 0.0; }

bool FakeRFControl::GetLO2LowFreqPowerEnable() { return AccessorValue("SetLO2LowFreqPowerEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2LowFreqPowerEnable(bool enable) { RecordAccessor("SetLO2LowFreqPowerEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetIFAmp3Enable() { return AccessorValue("SetIFAmp3Enable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIFAmp3Enable(bool enable) { RecordAccessor("SetIFAmp3Enable", static_cast<double>(enable)); }

bool FakeRFControl::GetLO2HighFreqPowerEnable() { return AccessorValue("SetLO2HighFreqPowerEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2HighFreqPowerEnable(bool enable) { RecordAccessor("SetLO2HighFreqPowerEnable", static_cast<double>(enable)); }

void FakeRFControl::SetIFAmpEnable(bool enable) { RecordAccessor("SetIFAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetIFAmpEnable() { return AccessorValue("SetIFAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIFAmpLowPowerMode(bool enable) { RecordAccessor("SetIFAmpLowPowerMode", static_cast<double>(enable)); }

bool FakeRFControl::GetIFAmpLowPowerMode() { return AccessorValue("SetIFAmpLowPowerMode", false ? 1.0 : 0.0) != 0.0; }

bool FakeRFControl::GetNarrowIFFilterInputSelectNarrow() { return AccessorValue("SetNarrowIFFilterInputSelectNarrow", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNarrowIFFilterInputSelectNarrow(bool enable) { RecordAccessor("SetNarrowIFFilterInputSelectNarrow", static_cast<double>(enable)); }

bool FakeRFControl::GetNarrowIFFilterOutputSelectWide() { return AccessorValue("SetNarrowIFFilterOutputSelectWide", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNarrowIFFilterOutputSelectWide(bool enable) { RecordAccessor("SetNarrowIFFilterOutputSelectWide", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCIFSW2SelectMFC() { return AccessorValue("SetMFCIFSW2SelectMFC", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCIFSW2SelectMFC(bool enable) { RecordAccessor("SetMFCIFSW2SelectMFC", static_cast<double>(enable)); }

bool FakeRFControl::GetTGBandHighbandSelect() { return AccessorValue("SetTGBandHighbandSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetTGBandHighbandSelect(bool enable) { RecordAccessor("SetTGBandHighbandSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetTGMBHBSourceHighbandSelect() { return AccessorValue("SetTGMBHBSourceHighbandSelect", false ? 1.0 : 0.0) != 0.0; }

// Takes an int although the getter returns a bool. A select of 2 is logged as 2 in accessorCalls
// and the journal, while GetTGMBHBSourceHighbandSelect simply reports true for it.
void FakeRFControl::SetTGMBHBSourceHighbandSelect(int select) { RecordAccessor("SetTGMBHBSourceHighbandSelect", static_cast<double>(select)); }

// Answers 2 until a bridge has been set, so code that reads before writing does not see 0 here.
unsigned FakeRFControl::GetTGBridgeSelect() { return static_cast<unsigned>(AccessorValue("SetTGBridgeSelect", static_cast<double>(2))); }

void FakeRFControl::SetTGBridgeSelect(unsigned bridge) { RecordAccessor("SetTGBridgeSelect", static_cast<double>(bridge)); }

bool FakeRFControl::GetTGBridgeEnable() { return AccessorValue("SetTGBridgeEnable", false ? 1.0 : 0.0) != 0.0; }

// The unsigned argument is recorded as given; GetTGBridgeEnable reports true for any value other
// than 0.
void FakeRFControl::SetTGBridgeEnable(unsigned enable) { RecordAccessor("SetTGBridgeEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetNarrowTGLoopBWFilterEnable() { return AccessorValue("SetNarrowTGLoopBWFilterEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNarrowTGLoopBWFilterEnable(bool enable) { RecordAccessor("SetNarrowTGLoopBWFilterEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetTGCrossover() { return AccessorValue("SetTGCrossover", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetTGCrossover(bool enable) { RecordAccessor("SetTGCrossover", static_cast<double>(enable)); }

bool FakeRFControl::GetTGEnable() { return AccessorValue("SetTGEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetTGEnable(bool enable) { RecordAccessor("SetTGEnable", static_cast<double>(enable)); }

void FakeRFControl::SetTGVNASelect(bool enable) { RecordAccessor("SetTGVNASelect", static_cast<double>(enable)); }

bool FakeRFControl::GetTGVNASelect() { return AccessorValue("SetTGVNASelect", false ? 1.0 : 0.0) != 0.0; }

bool FakeRFControl::GetLO1ClockBypass() { return AccessorValue("SetLO1ClockBypass", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1ClockBypass(bool enable) { RecordAccessor("SetLO1ClockBypass", static_cast<double>(enable)); }

bool FakeRFControl::GetIF2LowSelect() { return AccessorValue("SetIF2LowSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetIF2LowSelect(bool enable) { RecordAccessor("SetIF2LowSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetFilterSelect2_4() { return AccessorValue("SetFilterSelect2_4", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFilterSelect2_4(bool enable) { RecordAccessor("SetFilterSelect2_4", static_cast<double>(enable)); }

bool FakeRFControl::GetFilter2_4OutSelect4() { return AccessorValue("SetFilter2_4OutSelect4", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFilter2_4OutSelect4(bool enable) { RecordAccessor("SetFilter2_4OutSelect4", static_cast<double>(enable)); }

bool FakeRFControl::GetFilter2_4InSelect2() { return AccessorValue("SetFilter2_4InSelect2", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFilter2_4InSelect2(bool enable) { RecordAccessor("SetFilter2_4InSelect2", static_cast<double>(enable)); }

bool FakeRFControl::GetFilter1_3OutSelect1() { return AccessorValue("SetFilter1_3OutSelect1", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFilter1_3OutSelect1(bool enable) { RecordAccessor("SetFilter1_3OutSelect1", static_cast<double>(enable)); }

bool FakeRFControl::GetFilter1_3InSelect3() { return AccessorValue("SetFilter1_3InSelect3", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetFilter1_3InSelect3(bool enable) { RecordAccessor("SetFilter1_3InSelect3", static_cast<double>(enable)); }

bool FakeRFControl::GetLO2RFHighbandSelect() { return AccessorValue("SetLO2RFHighbandSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2RFHighbandSelect(bool enable) { RecordAccessor("SetLO2RFHighbandSelect", static_cast<double>(enable)); }

unsigned FakeRFControl::GetLO1RfOutput() { return static_cast<unsigned>(AccessorValue("SetLO1RfOutput", static_cast<double>(0))); }

void FakeRFControl::SetLO1RfOutput(int output) { RecordAccessor("SetLO1RfOutput", static_cast<double>(output)); }

bool FakeRFControl::GetLO1RFLowbandSelect() { return AccessorValue("SetLO1RFLowbandSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1RFLowbandSelect(bool enable) { RecordAccessor("SetLO1RFLowbandSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetRFLowPathSelect() { return AccessorValue("SetRFLowPathSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetRFLowPathSelect(bool enable) { RecordAccessor("SetRFLowPathSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetMEAmpSelect() { return AccessorValue("SetMEAmpSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMEAmpSelect(bool enable) { RecordAccessor("SetMEAmpSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetBridgeSwitchSelect() { return AccessorValue("SetBridgeSwitchSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetBridgeSwitchSelect(bool enable) { RecordAccessor("SetBridgeSwitchSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetInputSwitchSelect() { return AccessorValue("SetInputSwitchSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetInputSwitchSelect(bool enable) { RecordAccessor("SetInputSwitchSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetPRBSOutputDisable() { return AccessorValue("SetPRBSOutputDisable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetPRBSOutputDisable(bool enable) { RecordAccessor("SetPRBSOutputDisable", static_cast<double>(enable)); }

bool FakeRFControl::GetPRBSHiResEnable() { return AccessorValue("SetPRBSHiResEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetPRBSHiResEnable(bool enable) { RecordAccessor("SetPRBSHiResEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetPRBSEnable() { return AccessorValue("SetPRBSEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetPRBSEnable(bool enable) { RecordAccessor("SetPRBSEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetNorm125MHzSelect() { return AccessorValue("SetNorm125MHzSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNorm125MHzSelect(bool enable) { RecordAccessor("SetNorm125MHzSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetNorm10MHzEnable() { return AccessorValue("SetNorm10MHzEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNorm10MHzEnable(bool enable) { RecordAccessor("SetNorm10MHzEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetInternalReferenceOut() { return AccessorValue("SetInternalReferenceOut", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetInternalReferenceOut(bool enable) { RecordAccessor("SetInternalReferenceOut", static_cast<double>(enable)); }

bool FakeRFControl::GetNormPRBSReset() { return AccessorValue("SetNormPRBSReset", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetNormPRBSReset(bool enable) { RecordAccessor("SetNormPRBSReset", static_cast<double>(enable)); }

// Recorded like any other setting; it has no influence on the SPI or register calls of this class,
// which return without waiting.
void FakeRFControl::SetSPITimeout(std::uint16_t timeout) { RecordAccessor("SetSPITimeout", static_cast<double>(timeout)); }

bool FakeRFControl::GetSelGps1PpsMode() { return AccessorValue("SetSelGps1PpsMode", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetSelGps1PpsMode(bool enable) { RecordAccessor("SetSelGps1PpsMode", static_cast<double>(enable)); }

unsigned FakeRFControl::GetTriggerMode() { return static_cast<unsigned>(AccessorValue("SetTriggerMode", static_cast<double>(0))); }

void FakeRFControl::SetTriggerMode(unsigned mode) { RecordAccessor("SetTriggerMode", static_cast<double>(mode)); }

void FakeRFControl::SetIFPowerComputation(bool enable) { RecordAccessor("SetIFPowerComputation", static_cast<double>(enable)); }

bool FakeRFControl::GetIFPowerComputation() { return AccessorValue("SetIFPowerComputation", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetTriggerTransition(unsigned transition) { RecordAccessor("SetTriggerTransition", static_cast<double>(transition)); }

// Starts at 1, unlike the trigger mode and the trigger source, which both read as 0 until they are
// set.
unsigned FakeRFControl::GetTriggerTransition() { return static_cast<unsigned>(AccessorValue("SetTriggerTransition", static_cast<double>(1))); }

void FakeRFControl::SetTriggerSource(unsigned source) { RecordAccessor("SetTriggerSource", static_cast<double>(source)); }

unsigned FakeRFControl::GetTriggerSource() { return static_cast<unsigned>(AccessorValue("SetTriggerSource", static_cast<double>(0))); }

void FakeRFControl::Set1PPsEnable(bool enable) { RecordAccessor("Set1PPsEnable", static_cast<double>(enable)); }

bool FakeRFControl::Get1PPsEnable() { return AccessorValue("Set1PPsEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetDataInv(bool enable) { RecordAccessor("SetDataInv", static_cast<double>(enable)); }

bool FakeRFControl::GetDataInv() { return AccessorValue("SetDataInv", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO2Band(bool high) { RecordAccessor("SetLO2Band", static_cast<double>(high)); }

bool FakeRFControl::GetLO2Band() { return AccessorValue("SetLO2Band", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1Clock2Disable(bool enable) { RecordAccessor("SetLO1Clock2Disable", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1Clock2Disable() { return AccessorValue("SetLO1Clock2Disable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1ClockInHighFreqPathSelect(bool enable) { RecordAccessor("SetLO1ClockInHighFreqPathSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1ClockInHighFreqPathSelect() { return AccessorValue("SetLO1ClockInHighFreqPathSelect", false ? 1.0 : 0.0) != 0.0; }

// The path selections are independent entries. Setting this one does not clear
// SetLO1OutMFCPathSelect, so both getters can report true at once, and a caller that switches
// paths has to write both.
void FakeRFControl::SetLO1OutFilteredPathSelect(bool enable) { RecordAccessor("SetLO1OutFilteredPathSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1OutFilteredPathSelect() { return AccessorValue("SetLO1OutFilteredPathSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetLO1OutMFCPathSelect(bool enable) { RecordAccessor("SetLO1OutMFCPathSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetLO1OutMFCPathSelect() { return AccessorValue("SetLO1OutMFCPathSelect", false ? 1.0 : 0.0) != 0.0; }

// Has no argument, so a constant 1.0 stands for the call and the journal shows
// "ClearMFCBandActive(1)". No other recorded accessor value is reset by it.
void FakeRFControl::ClearMFCBandActive() { RecordAccessor("ClearMFCBandActive", 1.0); }

void FakeRFControl::SetMFCHighBandPath(bool enable) { RecordAccessor("SetMFCHighBandPath", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCHighBandPath() { return AccessorValue("SetMFCHighBandPath", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCPowerSuppliesEnable(bool enable) { RecordAccessor("SetMFCPowerSuppliesEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCPowerSuppliesEnable() { return AccessorValue("SetMFCPowerSuppliesEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFC10dBEnable(bool enable, bool force) {
  RecordAccessor("SetMFC10dBEnable", static_cast<double>(enable));
  // A forced call leaves a second record under its own name, so the journal shows
  // "SetMFC10dBEnable(1)" followed by "SetMFC10dBEnable(force)(1)".
  // AccessorCallCount("SetMFC10dBEnable") still counts the call once. An unforced call does not
  // touch the value stored by an earlier forced one.
  if (force) RecordAccessor("SetMFC10dBEnable(force)", static_cast<double>(enable));
}

bool FakeRFControl::GetMFC10dBEnable() { return AccessorValue("SetMFC10dBEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFC10dBAttenuator(bool enable) { RecordAccessor("SetMFC10dBAttenuator", static_cast<double>(enable)); }

bool FakeRFControl::GetMFC10dBAttenuator() { return AccessorValue("SetMFC10dBAttenuator", false ? 1.0 : 0.0) != 0.0; }

// Kept apart from SetMFC10dBAttenuator by its key, so a test can tell which of the two was used.
void FakeRFControl::SetMFC10dBAttenuatorAlt(bool enable) { RecordAccessor("SetMFC10dBAttenuatorAlt", static_cast<double>(enable)); }

bool FakeRFControl::GetMFC10dBAttenuatorAlt() { return AccessorValue("SetMFC10dBAttenuatorAlt", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCHighBandSelect(bool enable) { RecordAccessor("SetMFCHighBandSelect", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCHighBandSelect() { return AccessorValue("SetMFCHighBandSelect", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCPreampEnable(bool enable) { RecordAccessor("SetMFCPreampEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCPreampEnable() { return AccessorValue("SetMFCPreampEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCMEAmpEnable(bool enable) { RecordAccessor("SetMFCMEAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCMEAmpEnable() { return AccessorValue("SetMFCMEAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCLOAmpEnable(bool enable) { RecordAccessor("SetMFCLOAmpEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCLOAmpEnable() { return AccessorValue("SetMFCLOAmpEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFC20dBSwitchEnable(bool enable) { RecordAccessor("SetMFC20dBSwitchEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFC20dBSwitchEnable() { return AccessorValue("SetMFC20dBSwitchEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFCPreampSwitchEnable(bool enable) { RecordAccessor("SetMFCPreampSwitchEnable", static_cast<double>(enable)); }

bool FakeRFControl::GetMFCPreampSwitchEnable() { return AccessorValue("SetMFCPreampSwitchEnable", false ? 1.0 : 0.0) != 0.0; }

void FakeRFControl::SetMFC20dBThruPreampSwitchOut(int path) { RecordAccessor("SetMFC20dBThruPreampSwitchOut", static_cast<double>(path)); }

// Reads 1 until set, and so does GetMFC20dBThruPreampPath, but the two are stored separately and
// setting one does not move the other.
int FakeRFControl::GetMFC20dBThruPreampSwitchOut() { return static_cast<int>(AccessorValue("SetMFC20dBThruPreampSwitchOut", static_cast<double>(1))); }

void FakeRFControl::SetMFC20dBThruPreampPath(int path) { RecordAccessor("SetMFC20dBThruPreampPath", static_cast<double>(path)); }

int FakeRFControl::GetMFC20dBThruPreampPath() { return static_cast<int>(AccessorValue("SetMFC20dBThruPreampPath", static_cast<double>(1))); }

// The level is stored as passed, without a range check or rounding to steps, and
// GetMFCRFAttenuatorLevel returns that same double.
void FakeRFControl::SetMFCRFAttenuatorLevel(double attenuationDb) { RecordAccessor("SetMFCRFAttenuatorLevel", attenuationDb); }

double FakeRFControl::GetMFCRFAttenuatorLevel() { return static_cast<double>(AccessorValue("SetMFCRFAttenuatorLevel", static_cast<double>(0.0))); }

void FakeRFControl::SetMfcPreselectorPath(int path) { RecordAccessor("SetMfcPreselectorPath", static_cast<double>(path)); }

int FakeRFControl::GetMfcPreselectorPath() { return static_cast<int>(AccessorValue("SetMfcPreselectorPath", static_cast<double>(1))); }

void FakeRFControl::SetMFCMidEngineAmpFilterBandSelect(int band) { RecordAccessor("SetMFCMidEngineAmpFilterBandSelect", static_cast<double>(band)); }

int FakeRFControl::GetMFCMidEngineAmpFilterBandSelect() { return static_cast<int>(AccessorValue("SetMFCMidEngineAmpFilterBandSelect", static_cast<double>(0))); }

void FakeRFControl::SetMfcLO1InputBandPath(int inputPath) { RecordAccessor("SetMfcLO1InputBandPath", static_cast<double>(inputPath)); }

int FakeRFControl::GetMfcLO1InputBandPath() { return static_cast<int>(AccessorValue("SetMfcLO1InputBandPath", static_cast<double>(0))); }

void FakeRFControl::SetMfcLO1X2BandPath(int x2Path) { RecordAccessor("SetMfcLO1X2BandPath", static_cast<double>(x2Path)); }

// The starting value differs among the path getters: 2 here, 1 for the preselector path and 0 for
// the LO1 input band. Changing one of these defaults changes what code sees when it compares the
// current path before switching.
int FakeRFControl::GetMfcLO1X2BandPath() { return static_cast<int>(AccessorValue("SetMfcLO1X2BandPath", static_cast<double>(2))); }

// A 16-bit code has at most five digits, so the journal text shows it exactly: 65535 appears as
// "SetMFCLOControlDAC(65535)".
void FakeRFControl::SetMFCLOControlDAC(std::uint16_t code) { RecordAccessor("SetMFCLOControlDAC", static_cast<double>(code)); }
}  // namespace VYX_API::test
