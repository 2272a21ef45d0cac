// The named accessors of RFControl: identity reads, lock queries and the
// one-field switches, enables and selects of both families, each through the
// field's entry in the series register map (never a register number of its
// own), and the few that forward to the series product or to the USB
// controller.

#include <utility>

#include "api/hardware/IControllerServices.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cDefinitions.h"

namespace VYX_API {

namespace {

using W = RegisterMapWords;

// Lock queries go to the series product on this platform.
constexpr int kProductLockPlatform = 1;
// PCB revisions from which the LO2 power enables are active low.
constexpr std::uint8_t kFirstActiveLowLO2PowerRevision = 3;

}  // namespace

// ---- the accessor shape ----

void RFControl::SetMillisecondSleep(MillisecondSleep sleep) { m_sleepMs = std::move(sleep); }

// Shared body of the one-field setters. The trace line comes before the map check, so a call made
// without a register map still shows in the log although its write is dropped. Nothing is
// returned, so the caller learns of neither outcome. With logValue set, SetTriggerMode(3) logs
// "RFControl::SetTriggerMode(3)"; without it the value stays out of the line.
void RFControl::WriteNamedField(const char* name, int registerWord, int fieldWord, unsigned value, bool logValue) {
  if (logValue) {
    RFC_LOG(LOG_HW, "RFControl::%s(%d)", name, static_cast<int>(value));
  } else {
    RFC_LOG(LOG_HW, "RFControl::%s", name);
  }
  if (!HaveRegisterMap(name)) return;
  // Straight to the queue: writeRegisterField would check the map again.
  OperationLock lock(*this);
  // QueueFieldWrite takes the lock object as an argument, so the lock has to exist before the
  // field can be queued. It is released when this method returns.
  QueueFieldWrite(lock, MapWord(registerWord), MapField(fieldWord), value);
}

// Shared body of the logged field reads. A missing map and a failed transfer both come back as
// kRegisterReadFailed, so callers that return the raw value hand that marker on and their own
// callers must compare against it.
std::uint32_t RFControl::ReadNamedField(const char* name, int registerWord, int fieldWord) {
  RFC_LOG(LOG_HW, "RFControl::%s", name);
  if (!HaveRegisterMap(name)) return kRegisterReadFailed;
  // The descriptor needs a named local because readRegisterField takes it by address.
  const FieldDescriptor field = MapField(fieldWord);
  return readRegisterField(MapWord(registerWord), &field);
}

// Turns a field into a yes/no answer. A nonzero value counts as set, also in a field wider than
// one bit. The failure marker is ruled out first, so a failed read answers false instead of being
// taken for a field value.
bool RFControl::NamedFieldSet(const char* name, int registerWord, int fieldWord) {
  const std::uint32_t value = ReadNamedField(name, registerWord, fieldWord);
  return value != kRegisterReadFailed && value != 0u;
}

// Counterpart for fields whose 0 means "on". This is not the negation of NamedFieldSet: a field of
// 0 gives true here and false there, a field of 1 the reverse, but a failed read gives false in
// both. Writing !NamedFieldSet(...) instead would report a failed read as "on".
bool RFControl::NamedFieldClear(const char* name, int registerWord, int fieldWord) {
  const std::uint32_t value = ReadNamedField(name, registerWord, fieldWord);
  return value != kRegisterReadFailed && value == 0u;
}

// Raises and lowers a start bit in the reference control register. The lock spans both writes, so
// another thread that takes it cannot slip an operation in between the two edges.
void RFControl::PulseReadbackStart(const char* name, int fieldWord) {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::%s", name);
  if (!HaveRegisterMap(name)) return;
  const FieldDescriptor field = MapField(fieldWord);
  const unsigned reg = MapWord(W::kReferenceControl);
  // The order matters: 1 then 0 gives the pulse and leaves the field at 0, so that the next call
  // can raise it again.
  writeRegisterField(reg, &field, 1);
  writeRegisterField(reg, &field, 0);
}

// Joins two registers into one 32-bit value under one lock, so that both halves belong together.
// It does not check the register map itself; callers do that before passing map words in. If the
// low half fails, the high half is not read.
std::uint32_t RFControl::ReadRegisterPair(int lowWord, int highWord) {
  OperationLock lock(*this);
  const std::uint32_t low = readRegister(MapWord(lowWord));
  if (low == kRegisterReadFailed) return kRegisterReadFailed;
  const std::uint32_t high = readRegister(MapWord(highWord));
  if (high == kRegisterReadFailed) return kRegisterReadFailed;
  // The low word is not masked, so it is taken to be 16 bits wide. A low word of 0x5678 and a high
  // word of 0x1234 give 0x12345678.
  return low | (high << 16);
}

// After a failed delivery the cached values no longer prove what the device holds, so they are
// dropped. A delivered write leaves them as they are.
void RFControl::NoteWriteResult(bool delivered) {
  if (!delivered) InvalidateWriteThroughCaches();
}

// Clears the validity flags but not the cached values, which therefore must not be used without
// looking at their flag. The lock makes the flags drop together for other threads that hold it
// while they consult the caches.
void RFControl::InvalidateWriteThroughCaches() {
  OperationLock lock(*this);
  m_ifPowerTriggerHigh.valid = false;
  m_ifPowerTriggerLow.valid = false;
  m_triggerDelay.valid = false;
  m_ifPowerComputation.valid = false;
  m_mfcBandCacheValid = false;
  m_mfcBandPathKnown = false;
}

// ---- identity and capabilities ----

void RFControl::PowerDownRFPaths() {
  // The safe state is defined by the series product; without one this call does nothing and
  // reports nothing.
  if (m_product != nullptr) m_product->SetRFSafeState();
}

// Returns the raw field, so a failed read reaches the caller as kRegisterReadFailed and must be
// told apart from a real code.
unsigned RFControl::GetProjectCode() { return ReadNamedField("GetProjectCode", W::kProjectCode, W::kProjectCodeField); }

// Asks the device and returns the answer without storing it. IsPCBRevisionAbove2 and the LO2 power
// accessors go by m_pcbRevision, which this call does not change.
unsigned RFControl::QueryPCBRevision() {
  return ReadNamedField("QueryPCBRevision", W::kBoardIdentity, W::kPCBRevisionField);
}

// Same answer as NamedFieldSet but without the trace line for the read; the name in op is used for
// the map check. It suits board queries that would otherwise fill the log.
bool RFControl::UnloggedFieldSet(const char* op, int registerWord, int fieldWord) {
  if (!HaveRegisterMap(op)) return false;
  const FieldDescriptor field = MapField(fieldWord);
  const std::uint32_t value = readRegisterField(MapWord(registerWord), &field);
  return value != kRegisterReadFailed && value != 0u;
}

bool RFControl::Is3GHzBoard() { return UnloggedFieldSet("Is3GHzBoard", W::kBoardIdentity, W::kIs3GHzBoardField); }

bool RFControl::IsTGPresent() { return UnloggedFieldSet("IsTGPresent", W::kBoardIdentity, W::kTGPresentField); }

// Major and minor revision are fields of the same register but are fetched by separate reads, and
// either can return kRegisterReadFailed on its own.
unsigned RFControl::GetFWMajorRev() {
  return ReadNamedField("GetFWMajorRev", W::kFirmwareRevision, W::kFWMajorRevField);
}

unsigned RFControl::GetFWMinorRev() {
  return ReadNamedField("GetFWMinorRev", W::kFirmwareRevision, W::kFWMinorRevField);
}

// Builds a 64-bit serial from four 16-bit words, lowest word first. One failed word discards the
// whole serial: the result is then kFpgaSerialReadFailed and not a partly filled number.
std::uint64_t RFControl::GetFPGASerial() {
  // One lock across the four reads: another thread's traffic cannot fall
  // between the words of one serial number.
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::GetFPGASerial");
  if (!HaveRegisterMap("GetFPGASerial")) return kFpgaSerialReadFailed;
  std::uint64_t serial = 0;
  for (int word = 0; word < 4; ++word) {
    // The field entries of successive words lie three map words apart, while their register
    // entries lie one apart. For word 2 this takes the field at kFpgaSerialField0 + 6 and the
    // register at kFpgaSerialWord0 + 2.
    const FieldDescriptor field = MapField(W::kFpgaSerialField0 + 3 * word);
    const std::uint32_t value = readRegisterField(MapWord(W::kFpgaSerialWord0 + word), &field);
    if (value == kRegisterReadFailed) return kFpgaSerialReadFailed;
    // The cast must come before the shift, because shifting a 32-bit value by 32 or 48 is
    // undefined. Words 0x1111, 0x2222, 0x3333 and 0x4444 in reading order give 0x4444333322221111.
    serial |= static_cast<std::uint64_t>(value) << (16 * word);
  }
  return serial;
}

// Packs the controller version into one integer, so that version 1.7 becomes 107. The packing is
// unambiguous while the minor number stays below 100. A result of 0 stands for no services object
// or a failed query.
int RFControl::QueryFX3Version() {
  RFC_LOG(LOG_HW, "RFControl::QueryFX3Version");
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  if (m_services == nullptr || !m_services->GetVersion(&major, &minor)) return 0;
  return major * 100 + minor;
}

// Uses the stored revision, so it causes no register traffic. The limit of 3 is the same one from
// which the LO2 power enables change polarity.
bool RFControl::IsPCBRevisionAbove2() { return m_pcbRevision >= 3; }

// Without a services object the answer is false, the same as for a model that is not high band.
bool RFControl::IsMFCModel() { return m_services != nullptr && m_services->IsHighBandModel(); }

// ---- locks and reference ----

bool RFControl::GetLastLockWaitResult() { return m_services != nullptr && m_services->GetLastLockWaitResult(); }

// A mask of 0 is returned both when the controller reports no bits and when there is no services
// object to ask.
std::uint16_t RFControl::GetLastLockWaitMask() {
  return m_services != nullptr ? m_services->GetLastLockWaitMask() : std::uint16_t{0};
}

// This overload goes to the series product whatever the platform type is, and it does not look at
// the external LO1 option. Callers who want those two cases handled use the overload without
// arguments.
bool RFControl::LO1Locked(bool checkTg, bool checkLo1Clock) {
  RFC_LOG(LOG_HW, "RFControl::LO1Locked(bool checkTg)");
  return m_product != nullptr && m_product->LO1Locked(checkTg, checkLo1Clock);
}

// The order of the tests decides the answer. With an external LO1 the result is true at once,
// before logging or hardware access. On the product platform the product decides, with both extra
// checks off. Elsewhere the status register decides, and there LO1 and LO2 must both be locked for
// true.
bool RFControl::LO1Locked() {
  if (GLOGGER().isSetCurrentOptionMask(OPT_USE_EXTERNAL_LO1)) return true;
  RFC_LOG(LOG_HW, "RFControl::LO1Locked()");
  if (GetPlatformType() == kProductLockPlatform) return m_product != nullptr && m_product->LO1Locked(false, false);
  if (!HaveRegisterMap("LO1Locked")) return false;
  // One read of the whole status register, both bits from the same moment.
  const std::uint32_t status = readRegister(MapWord(W::kLockStatus));
  if (status == kRegisterReadFailed) return false;
  // Masks are applied to the one status word here instead of calling NamedFieldSet twice, which
  // would read the register twice and could mix two moments.
  const std::uint32_t lo1 = MapField(W::kLO1LockedField).Mask();
  const std::uint32_t lo2 = MapField(W::kLO2LockedField).Mask();
  // The tests for a zero mask are needed because (status & 0) == 0 holds for any status, so a
  // field absent from the map would count as locked. With masks 0x1 and 0x2, a status of 0x3 gives
  // true and 0x1 gives false.
  return lo1 != 0u && lo2 != 0u && (status & lo1) == lo1 && (status & lo2) == lo2;
}

// The product branch logs for itself because NamedFieldSet already logs on the register branch;
// either way one trace line with the method's name results. The external LO1 option plays no part
// here.
bool RFControl::LO2Locked() {
  if (GetPlatformType() == kProductLockPlatform) {
    RFC_LOG(LOG_HW, "RFControl::LO2Locked");
    return m_product != nullptr && m_product->LO2Locked();
  }
  return NamedFieldSet("LO2Locked", W::kLockStatus, W::kLO2LockedField);
}

// This and LO1ClockLocked have no register path to fall back on, so without a series product they
// answer false on either platform type.
bool RFControl::LO1VcoLocked() {
  RFC_LOG(LOG_HW, "RFControl::LO1VcoLocked");
  return m_product != nullptr && m_product->LO1VcoLocked();
}

bool RFControl::LO1ClockLocked() {
  RFC_LOG(LOG_HW, "RFControl::LO1ClockLocked");
  return m_product != nullptr && m_product->LO1ClockLocked();
}

// The architecture gate comes before the logged read, so on other architectures the call leaves
// neither a trace line nor register traffic.
bool RFControl::LO1ClockLockedSticky() {
  if (!LoArchitectureIs(1)) return false;
  return NamedFieldSet("LO1ClockLockedSticky", W::kLockStatus, W::kLO1ClockLockedStickyField);
}

// On an architecture other than 1 the request is dropped silently. The other lock enables further
// down have no such gate.
void RFControl::SetLO1ClockLockEn(bool enable) {
  if (!LoArchitectureIs(1)) return;
  WriteNamedField("SetLO1ClockLockEn", W::kLockEnable, W::kLO1ClockLockEnField, enable ? 1u : 0u);
}

// False can mean that the enable is off, that the architecture is not 1, or that the read failed.
bool RFControl::GetLO1ClockLockEn() {
  if (!LoArchitectureIs(1)) return false;
  return NamedFieldSet("GetLO1ClockLockEn", W::kLockEnable, W::kLO1ClockLockEnField);
}

// ---- trigger and data control (the trigger caches live beside the register layer) ----

unsigned RFControl::GetTriggerMode() {
  return ReadNamedField("GetTriggerMode", W::kTriggerControl, W::kTriggerModeField);
}

// The mode is passed on as given; this method makes no range check of its own, so the caller must
// keep it within what the field can hold.
void RFControl::SetTriggerMode(unsigned mode) {
  WriteNamedField("SetTriggerMode", W::kTriggerControl, W::kTriggerModeField, mode);
}

// The final false keeps the value out of the trace line, which then holds the method name alone.
void RFControl::SetTriggerTransition(unsigned transition) {
  WriteNamedField("SetTriggerTransition", W::kTriggerControl, W::kTriggerTransitionField, transition, false);
}

unsigned RFControl::GetTriggerTransition() {
  return ReadNamedField("GetTriggerTransition", W::kTriggerControl, W::kTriggerTransitionField);
}

void RFControl::SetTriggerSource(unsigned source) {
  WriteNamedField("SetTriggerSource", W::kTriggerControl, W::kTriggerSourceField, source);
}

// Source, mode and transition are fields of one trigger control register but are read one by one,
// so three calls do not form a snapshot of a single moment.
unsigned RFControl::GetTriggerSource() {
  return ReadNamedField("GetTriggerSource", W::kTriggerControl, W::kTriggerSourceField);
}

// ---- forwarders to the series product ----

void RFControl::SetLFAmpEnable(bool enable) {
  // Logged before the null test, so the request is traced even when no product is there to carry
  // it out. The other forwarding setters in this group do the same.
  RFC_LOG(LOG_HW, "RFControl::SetLFAmpEnable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetLFAmpEnable(enable);
}

// False covers both an amplifier that is off and the absence of a series product; the other
// forwarding getters are to be read in the same way.
bool RFControl::GetLFAmpEnable() {
  RFC_LOG(LOG_HW, "RFControl::GetLFAmpEnable");
  return m_product != nullptr && m_product->GetLFAmpEnable();
}

void RFControl::SetMEAmpEnable(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetMEAmpEnable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetMEAmpEnable(enable);
}

bool RFControl::GetMEAmpEnable() {
  RFC_LOG(LOG_HW, "RFControl::GetMEAmpEnable");
  return m_product != nullptr && m_product->GetMEAmpEnable();
}

// The write goes through the series product, while GetPreampEnable reads the front-end register
// field directly. A product that switches the preamplifier must therefore keep that field in step
// for the two to agree.
void RFControl::SetPreampEnable(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetPreampEnable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetPreampEnable(enable);
}

void RFControl::SetInputEnable(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetInputEnable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetInputEnable(enable);
}

bool RFControl::GetInputEnable() {
  RFC_LOG(LOG_HW, "RFControl::GetInputEnable");
  return m_product != nullptr && m_product->GetInputEnable();
}

// Enabling the source is left to the product, whereas SetNrmSourceSelect writes its field through
// the register map. Neither call triggers the other.
void RFControl::SetNrmSourceEnable(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetNrmSourceEnable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetNrmSourceEnable(enable);
}

bool RFControl::GetNrmSourceEnable() {
  RFC_LOG(LOG_HW, "RFControl::GetNrmSourceEnable");
  return m_product != nullptr && m_product->GetNrmSourceEnable();
}

// Selecting the amplifier path and enabling the amplifier are separate requests to the product;
// this method does not imply SetMEAmpEnable.
void RFControl::SetMEAmpSelect(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetMEAmpSelect(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetMEAmpSelect(enable);
}

bool RFControl::GetMEAmpSelect() {
  RFC_LOG(LOG_HW, "RFControl::GetMEAmpSelect");
  return m_product != nullptr && m_product->GetMEAmpSelect();
}

void RFControl::SetLO2Enable(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::SetLO2Enable(%d)", enable ? 1 : 0);
  if (m_product != nullptr) m_product->SetLO2Enable(enable);
}

bool RFControl::GetLO2Enable() {
  RFC_LOG(LOG_HW, "RFControl::GetLO2Enable");
  return m_product != nullptr && m_product->GetLO2Enable();
}

// ---- accessors with more than one field write or a gate ----

void RFControl::Set3_3VEn(bool enable) {
  RFC_LOG(LOG_HW, "RFControl::Set3_3VEn(%d)", enable ? 1 : 0);
  // Stored before the controller is asked and kept even if the switch fails, so Get3_3VEn reports
  // the last request and not a confirmed state.
  m_3_3VEnable = enable;
  // The null test comes first, so a missing services object is logged as the same error as a
  // refused switch.
  if (m_services == nullptr || !m_services->Set3_3VEn(enable)) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::Set3_3VEn(%d) - the USB controller did not switch the 3.3 V enable",
            enable ? 1 : 0);
  }
  // Not under the register lock: other threads' register traffic goes on
  // while the supplies settle.
  if (m_sleepMs) m_sleepMs(k3_3VSettleMs);
}

// Answers from memory without asking the controller, so it works without a services object.
bool RFControl::Get3_3VEn() {
  RFC_LOG(LOG_HW, "RFControl::Get3_3VEn");
  return m_3_3VEnable;
}

// Stores the value and sends nothing to the device.
void RFControl::SetSPITimeout(std::uint16_t timeout) {
  RFC_LOG(LOG_HW, "RFControl::SetSPITimeout(%d)", static_cast<int>(timeout));
  m_spiTimeout = timeout;
}

// The flag m_tgEnabled follows the request whether or not the register write could be queued.
// GetTGEnable reads the register field instead, so the two answer different questions.
void RFControl::SetTGEnable(bool enable) {
  WriteNamedField("SetTGEnable", W::kTrackingGenerator, W::kTGEnableField, enable ? 1u : 0u);
  m_tgEnabled = enable;
}

// The lock is held across both field writes so that other threads do not see the band changed
// without its source. WriteNamedField takes the lock again on the same thread, so this relies on
// OperationLock being re-entrant.
void RFControl::SetTGBandHighbandSelect(bool enable) {
  OperationLock lock(*this);
  WriteNamedField("SetTGBandHighbandSelect", W::kTrackingGenerator, W::kTGBandHighbandSelectField, enable ? 1u : 0u);
  // Leaving the high band also forces the source select to 1. Entering it leaves the source select
  // as it was, so a caller that needs a particular source there must set it afterwards.
  if (!enable) SetTGMBHBSourceHighbandSelect(1);
}

// Any nonzero argument is reduced to 1, so -1 or 2 selects the same source as 1.
void RFControl::SetTGMBHBSourceHighbandSelect(int select) {
  WriteNamedField("SetTGMBHBSourceHighbandSelect", W::kTrackingGenerator, W::kTGMBHBSourceHighbandSelectField,
                  select != 0 ? 1u : 0u);
}

unsigned RFControl::GetTGBridgeSelect() {
  return ReadNamedField("GetTGBridgeSelect", W::kTrackingGenerator, W::kTGBridgeSelectField);
}

void RFControl::SetTGBridgeSelect(unsigned bridge) {
  WriteNamedField("SetTGBridgeSelect", W::kTrackingGenerator, W::kTGBridgeSelectField, bridge);
}

// Writes the same value to two fields of the tracking generator register, under one lock so that
// they change together. Callers need to set both or the two halves would disagree, which is why
// the second write lives here.
void RFControl::SetTGBridgeEnable(unsigned enable) {
  OperationLock lock(*this);
  // Keeps the low eight bits: 0x103 becomes 0x03, and 0x100 becomes 0.
  const unsigned value = enable & 0xFFu;
  WriteNamedField("SetTGBridgeEnable", W::kTrackingGenerator, W::kTGBridgeEnableField, value);
  // WriteNamedField returns nothing when the map is missing, so the check is repeated before
  // MapField and MapWord are used directly.
  if (!HaveRegisterMap("SetTGBridgeEnable")) return;
  const FieldDescriptor second = MapField(W::kTGBridgeEnableSecondField);
  writeRegisterField(MapWord(W::kTrackingGenerator), &second, value);
}

// Compares with exactly 1 instead of using NamedFieldSet, so a field value of 3 answers false
// although it is nonzero. The second enable field is not looked at.
bool RFControl::GetTGBridgeEnable() {
  return ReadNamedField("GetTGBridgeEnable()", W::kTrackingGenerator, W::kTGBridgeEnableField) == 1u;
}

// Starts a measurement that GetTGVcoReadback collects later. Neither method waits for it to
// finish, so the time between the two calls is up to the caller.
void RFControl::StartTGVcoReadback() { PulseReadbackStart("StartTGVcoReadback", W::kStartTGVcoReadbackField); }

std::uint32_t RFControl::GetTGVcoReadback() {
  RFC_LOG(LOG_HW, "RFControl::GetTGVcoReadback");
  // Checked here because ReadRegisterPair looks up its map words without checking for a map.
  if (!HaveRegisterMap("GetTGVcoReadback")) return kRegisterReadFailed;
  return ReadRegisterPair(W::kTGVcoReadbackLow, W::kTGVcoReadbackHigh);
}

// Pulses a different field of the same reference control register as the tracking generator
// readback. The pulse must come before GetLO1VcoReadback for that call to return a new result.
void RFControl::StartLO1VcoReadback() { PulseReadbackStart("StartLO1VcoReadback", W::kStartLO1VcoReadbackField); }

std::uint32_t RFControl::GetLO1VcoReadback() {
  RFC_LOG(LOG_HW, "RFControl::GetLO1VcoReadback");
  if (!HaveRegisterMap("GetLO1VcoReadback")) return kRegisterReadFailed;
  return ReadRegisterPair(W::kLO1VcoReadbackLow, W::kLO1VcoReadbackHigh);
}

// From PCB revision 3 on the field is active low, and the comparison with activeLow flips the bit
// accordingly. Revision 2 writes 1 for on and 0 for off; revision 3 writes 0 for on and 1 for off.
// The stored revision must therefore be right before the first call.
void RFControl::SetLO2LowFreqPowerEnable(bool enable) {
  const bool activeLow = m_pcbRevision >= kFirstActiveLowLO2PowerRevision;
  WriteNamedField("SetLO2LowFreqPowerEnable", W::kIFControl, W::kLO2LowFreqPowerEnableField,
                  enable != activeLow ? 1u : 0u);
}

// Undoes the polarity of the setter. The active-low branch uses NamedFieldClear and not a negated
// NamedFieldSet, so a failed read is not reported as power on.
bool RFControl::GetLO2LowFreqPowerEnable() {
  if (m_pcbRevision >= kFirstActiveLowLO2PowerRevision) {
    return NamedFieldClear("GetLO2LowFreqPowerEnable", W::kIFControl, W::kLO2LowFreqPowerEnableField);
  }
  return NamedFieldSet("GetLO2LowFreqPowerEnable", W::kIFControl, W::kLO2LowFreqPowerEnableField);
}

// Has its own field but the same polarity rule as the low-frequency enable. Switching one on does
// not switch the other off, so the caller decides which of them are powered.
void RFControl::SetLO2HighFreqPowerEnable(bool enable) {
  const bool activeLow = m_pcbRevision >= kFirstActiveLowLO2PowerRevision;
  WriteNamedField("SetLO2HighFreqPowerEnable", W::kIFControl, W::kLO2HighFreqPowerEnableField,
                  enable != activeLow ? 1u : 0u);
}

// The revision limit must stay equal to the one in the setter; otherwise the reported state would
// be inverted for the revisions in between.
bool RFControl::GetLO2HighFreqPowerEnable() {
  if (m_pcbRevision >= kFirstActiveLowLO2PowerRevision) {
    return NamedFieldClear("GetLO2HighFreqPowerEnable", W::kIFControl, W::kLO2HighFreqPowerEnableField);
  }
  return NamedFieldSet("GetLO2HighFreqPowerEnable", W::kIFControl, W::kLO2HighFreqPowerEnableField);
}

// The argument is negated on its way to the field: SetLO2Band(true) writes 0 and SetLO2Band(false)
// writes 1. The trace line carries the name SetLO2RFHighbandSelect, since the write goes through
// that method.
void RFControl::SetLO2Band(bool high) { SetLO2RFHighbandSelect(!high); }

bool RFControl::GetLO2Band() {
  // The negated high-band select; a failed read answers false, not "high".
  return NamedFieldClear("GetLO2RFHighbandSelect", W::kPathSwitches, W::kLO2RFHighbandSelectField);
}

// Uses the same register field as SetLO1OutFilteredPathSelect, which is the accessor for
// architecture 2. The gate keeps calls meant for other architectures from moving the filter path
// there.
void RFControl::SetLO1RfOutput(int output) {
  if (LoArchitectureIs(2)) return;
  WriteNamedField("SetLO1RfOutput", W::kPathSwitches, W::kLO1OutFilteredPathSelectField, output != 0 ? 1u : 0u);
}

// On architecture 2 the answer is a fixed 0 without a register read; elsewhere a failed read
// returns kRegisterReadFailed.
unsigned RFControl::GetLO1RfOutput() {
  if (LoArchitectureIs(2)) return 0;
  return ReadNamedField("GetLO1RfOutput", W::kPathSwitches, W::kLO1OutFilteredPathSelectField);
}

void RFControl::SetLO1OutFilteredPathSelect(bool enable) {
  if (!LoArchitectureFrom(2)) return;
  // Logs the value the caller asked for. When the bypass option is set, the value written can
  // differ from it.
  RFC_LOG(LOG_HW, "RFControl::SetLO1OutFilteredPathSelect(%d)", enable ? 1 : 0);
  if (!HaveRegisterMap("SetLO1OutFilteredPathSelect")) return;
  // The option overrides a request to use the filter but not a request to leave it: enable with
  // bypass writes 0, enable without bypass writes 1, and a disable writes 0 in both cases.
  const bool bypass = GLOGGER().isSetCurrentOptionMask(OPT_FORCE_BYPASS_LO1_FILTER_PATH);
  const FieldDescriptor field = MapField(W::kLO1OutFilteredPathSelectField);
  writeRegisterField(MapWord(W::kPathSwitches), &field, enable && !bypass ? 1u : 0u);
}

// Reads the field itself, so after an enable that the bypass option overrode it answers false.
bool RFControl::GetLO1OutFilteredPathSelect() {
  if (!LoArchitectureFrom(2)) return false;
  return NamedFieldSet("GetLO1OutFilteredPathSelect", W::kPathSwitches, W::kLO1OutFilteredPathSelectField);
}

// The bypass belongs to architecture 1 and the request is ignored elsewhere, while the
// high-frequency clock input and second clock accessors below use the gate for architecture 2
// onwards.
void RFControl::SetLO1ClockBypass(bool enable) {
  if (!LoArchitectureIs(1)) return;
  WriteNamedField("SetLO1ClockBypass", W::kPathSwitches, W::kLO1ClockBypassField, enable ? 1u : 0u);
}

bool RFControl::GetLO1ClockBypass() {
  if (!LoArchitectureIs(1)) return false;
  return NamedFieldSet("GetLO1ClockBypass", W::kPathSwitches, W::kLO1ClockBypassField);
}

void RFControl::SetLO1ClockInHighFreqPathSelect(bool enable) {
  if (!LoArchitectureFrom(2)) return;
  WriteNamedField("SetLO1ClockInHighFreqPathSelect", W::kPathSwitches, W::kLO1ClockInHighFreqPathSelectField,
                  enable ? 1u : 0u);
}

bool RFControl::GetLO1ClockInHighFreqPathSelect() {
  if (!LoArchitectureFrom(2)) return false;
  return NamedFieldSet("GetLO1ClockInHighFreqPathSelect", W::kPathSwitches, W::kLO1ClockInHighFreqPathSelectField);
}

// The sense is "disable": true writes 1 and turns the second clock off.
void RFControl::SetLO1Clock2Disable(bool enable) {
  if (!LoArchitectureFrom(2)) return;
  WriteNamedField("SetLO1Clock2Disable", W::kPathSwitches, W::kLO1Clock2DisableField, enable ? 1u : 0u);
}

bool RFControl::GetLO1Clock2Disable() {
  // Where the gate excludes this control, the second clock counts as disabled, so the default is
  // true, unlike the false of the neighbouring getters. A failed read still answers false.
  if (!LoArchitectureFrom(2)) return true;
  return NamedFieldSet("GetLO1Clock2Disable", W::kPathSwitches, W::kLO1Clock2DisableField);
}

// ---- one-field accessors ----

void RFControl::SetExtRefSelect(bool enable) {
  WriteNamedField("SetExtRefSelect", W::kReferenceSelect, W::kExtRefSelectField, enable ? 1u : 0u);
}
// Like most getters in this section, it asks the device on each call and does not remember what
// the setter was given. False can also mean a missing map or a failed read.
bool RFControl::GetExtRefSelect() {
  return NamedFieldSet("GetExtRefSelect", W::kReferenceSelect, W::kExtRefSelectField);
}
// The lock enables are separate fields of one register, and changing one leaves the others to
// their own setters. They are distinct from the lock state, which TGLocked and LO2Locked take from
// the status register.
void RFControl::SetTGLockEn(bool enable) {
  WriteNamedField("SetTGLockEn", W::kLockEnable, W::kTGLockEnField, enable ? 1u : 0u);
}
bool RFControl::GetTGLockEn() { return NamedFieldSet("GetTGLockEn", W::kLockEnable, W::kTGLockEnField); }
void RFControl::SetLO2LockEn(bool enable) {
  WriteNamedField("SetLO2LockEn", W::kLockEnable, W::kLO2LockEnField, enable ? 1u : 0u);
}
bool RFControl::GetLO2LockEn() { return NamedFieldSet("GetLO2LockEn", W::kLockEnable, W::kLO2LockEnField); }
void RFControl::SetLO1LockEn(bool enable) {
  WriteNamedField("SetLO1LockEn", W::kLockEnable, W::kLO1LockEnField, enable ? 1u : 0u);
}
bool RFControl::GetLO1LockEn() { return NamedFieldSet("GetLO1LockEn", W::kLockEnable, W::kLO1LockEnField); }
void RFControl::SetRefClkLockEn(bool enable) {
  WriteNamedField("SetRefClkLockEn", W::kLockEnable, W::kRefClkLockEnField, enable ? 1u : 0u);
}
bool RFControl::GetRefClkLockEn() { return NamedFieldSet("GetRefClkLockEn", W::kLockEnable, W::kRefClkLockEnField); }
// Writes a level, not a pulse: after true the start field stays at 1 until this is called with
// false. PulseReadbackStart, in contrast, lowers its bit itself.
void RFControl::SetReferenceCountStart(bool enable) {
  WriteNamedField("SetReferenceCountStart", W::kReferenceCount, W::kReferenceCountStartField, enable ? 1u : 0u);
}
bool RFControl::GetReferenceCountStart() {
  return NamedFieldSet("GetReferenceCountStart", W::kReferenceCount, W::kReferenceCountStartField);
}
void RFControl::SetReferenceCountEnable(bool enable) {
  WriteNamedField("SetReferenceCountEnable", W::kReferenceCount, W::kReferenceCountEnableField, enable ? 1u : 0u);
}
bool RFControl::GetReferenceCountEnable() {
  return NamedFieldSet("GetReferenceCountEnable", W::kReferenceCount, W::kReferenceCountEnableField);
}
// Overflow and done are read by separate calls, so the two answers may come from different
// moments. A failed read looks like "no overflow".
bool RFControl::GetReferenceCountOverflow() {
  return NamedFieldSet("GetReferenceCountOverflow", W::kReferenceCount, W::kReferenceCountOverflowField);
}
// False also results from a failed read, so a loop that waits for this to become true needs a
// limit of its own.
bool RFControl::GetReferenceCountDone() {
  return NamedFieldSet("GetReferenceCountDone", W::kReferenceCount, W::kReferenceCountDoneField);
}
void RFControl::SetDataInv(bool enable) {
  WriteNamedField("SetDataInv", W::kTriggerControl, W::kDataInvField, enable ? 1u : 0u);
}
bool RFControl::GetDataInv() { return NamedFieldSet("GetDataInv", W::kTriggerControl, W::kDataInvField); }
void RFControl::Set1PPsEnable(bool enable) {
  WriteNamedField("Set1PPsEnable", W::kTriggerControl, W::k1PPsEnableField, enable ? 1u : 0u);
}
bool RFControl::Get1PPsEnable() { return NamedFieldSet("Get1PPsEnable", W::kTriggerControl, W::k1PPsEnableField); }
void RFControl::SetSelGps1PpsMode(bool enable) {
  WriteNamedField("SetSelGps1PpsMode", W::kTriggerControl, W::kSelGps1PpsModeField, enable ? 1u : 0u);
}
bool RFControl::GetSelGps1PpsMode() {
  return NamedFieldSet("GetSelGps1PpsMode", W::kTriggerControl, W::kSelGps1PpsModeField);
}
// Reads the field from the device and does not consult the cached m_ifPowerComputation, so it
// stays usable after the caches were invalidated.
bool RFControl::GetIFPowerComputation() {
  return NamedFieldSet("GetIFPowerComputation", W::kTriggerControl, W::kIFPowerComputationField);
}
bool RFControl::RefClkLocked() { return NamedFieldSet("RefClkLocked", W::kLockStatus, W::kRefClkLockedField); }
// The sticky flag sits in a register of its own, apart from the live RefClkLocked bit, so
// comparing the two takes two reads.
bool RFControl::RefClkLockedSticky() {
  return NamedFieldSet("RefClkLockedSticky", W::kReferenceSticky, W::kRefClkLockedStickyField);
}
// Goes to the status register on every platform type, without the product branch that LO2Locked
// has.
bool RFControl::TGLocked() { return NamedFieldSet("TGLocked", W::kLockStatus, W::kTGLockedField); }
// The 28 V switches share a register with the reference counter but are fields of their own.
// Output and power are independent here, and no order between them is enforced.
void RFControl::Set28VoltOutputEnable(bool enable) {
  WriteNamedField("Set28VoltOutputEnable", W::kReferenceCount, W::k28VoltOutputEnableField, enable ? 1u : 0u);
}
bool RFControl::Get28VoltOutputEnable() {
  return NamedFieldSet("Get28VoltOutputEnable", W::kReferenceCount, W::k28VoltOutputEnableField);
}
void RFControl::Set28VoltPowerEnable(bool enable) {
  WriteNamedField("Set28VoltPowerEnable", W::kReferenceCount, W::k28VoltPowerEnableField, enable ? 1u : 0u);
}
bool RFControl::Get28VoltPowerEnable() {
  return NamedFieldSet("Get28VoltPowerEnable", W::kReferenceCount, W::k28VoltPowerEnableField);
}
// This supply is switched through the register map, so it needs a map but no services object.
// Unlike Set3_3VEn it does not wait for the supply to settle; a caller that depends on that must
// wait itself.
void RFControl::Set5VEn(bool enable) {
  WriteNamedField("Set5VEn", W::kFiveVoltEnable, W::kFiveVoltEnableField, enable ? 1u : 0u);
}
bool RFControl::Get5VEn() { return NamedFieldSet("Get5VEn", W::kFiveVoltEnable, W::kFiveVoltEnableField); }
// Power-up and path enable are two separate steps; this one does not enable the path, and
// SetLFPathEnable does not power it.
void RFControl::SetLFPathPowerUp(bool enable) {
  WriteNamedField("SetLFPathPowerUp", W::kLFPath, W::kLFPathPowerUpField, enable ? 1u : 0u);
}
bool RFControl::GetLFPathPowerUp() { return NamedFieldSet("GetLFPathPowerUp", W::kLFPath, W::kLFPathPowerUpField); }
void RFControl::SetLFPathEnable(bool enable) {
  WriteNamedField("SetLFPathEnable", W::kLFPath, W::kLFPathEnableField, enable ? 1u : 0u);
}
bool RFControl::GetLFPathEnable() { return NamedFieldSet("GetLFPathEnable", W::kLFPath, W::kLFPathEnableField); }
void RFControl::SetHBAmpEnable(bool enable) {
  WriteNamedField("SetHBAmpEnable", W::kFrontEnd, W::kHBAmpEnableField, enable ? 1u : 0u);
}
bool RFControl::GetHBAmpEnable() { return NamedFieldSet("GetHBAmpEnable", W::kFrontEnd, W::kHBAmpEnableField); }
// Needs the register map but no series product, although SetPreampEnable works through the
// product.
bool RFControl::GetPreampEnable() { return NamedFieldSet("GetPreampEnable", W::kFrontEnd, W::kPreampEnableField); }
void RFControl::SetPreampSelect(bool enable) {
  WriteNamedField("SetPreampSelect", W::kFrontEnd, W::kPreampSelectField, enable ? 1u : 0u);
}
bool RFControl::GetPreampSelect() { return NamedFieldSet("GetPreampSelect", W::kFrontEnd, W::kPreampSelectField); }
void RFControl::SetNrmSourceSelect(bool enable) {
  WriteNamedField("SetNrmSourceSelect", W::kFrontEnd, W::kNrmSourceSelectField, enable ? 1u : 0u);
}
bool RFControl::GetNrmSourceSelect() {
  return NamedFieldSet("GetNrmSourceSelect", W::kFrontEnd, W::kNrmSourceSelectField);
}
// The select field has normal polarity, with 1 for selected, while the enable field of the same
// attenuator is inverted.
void RFControl::Set20dBAttenSelect(bool enable) {
  WriteNamedField("Set20dBAttenSelect", W::kFrontEnd, W::k20dBAttenSelectField, enable ? 1u : 0u);
}
bool RFControl::Get20dBAttenSelect() {
  return NamedFieldSet("Get20dBAttenSelect", W::kFrontEnd, W::k20dBAttenSelectField);
}
// Active low: enable true writes 0 and false writes 1. A register dump showing 1 in this field
// therefore means the attenuator is not enabled.
void RFControl::Set20dBAttenEnable(bool enable) {
  WriteNamedField("Set20dBAttenEnable", W::kFrontEnd, W::k20dBAttenEnableField, enable ? 0u : 1u);
}
// Uses NamedFieldClear to match the inverted write, so 0 reads back as enabled and a failed read
// as not enabled.
bool RFControl::Get20dBAttenEnable() {
  return NamedFieldClear("Get20dBAttenEnable", W::kFrontEnd, W::k20dBAttenEnableField);
}
// The switch selects from here on mostly share the path switch register. Rerouting a signal with
// several of them takes several writes, with intermediate routes in between unless the caller
// holds the lock across them.
void RFControl::SetBridgeSwitchSelect(bool enable) {
  WriteNamedField("SetBridgeSwitchSelect", W::kPathSwitches, W::kBridgeSwitchSelectField, enable ? 1u : 0u);
}
bool RFControl::GetBridgeSwitchSelect() {
  return NamedFieldSet("GetBridgeSwitchSelect", W::kPathSwitches, W::kBridgeSwitchSelectField);
}
void RFControl::SetInputSwitchSelect(bool enable) {
  WriteNamedField("SetInputSwitchSelect", W::kPathSwitches, W::kInputSwitchSelectField, enable ? 1u : 0u);
}
bool RFControl::GetInputSwitchSelect() {
  return NamedFieldSet("GetInputSwitchSelect", W::kPathSwitches, W::kInputSwitchSelectField);
}
void RFControl::SetRFLowPathSelect(bool enable) {
  WriteNamedField("SetRFLowPathSelect", W::kPathSwitches, W::kRFLowPathSelectField, enable ? 1u : 0u);
}
bool RFControl::GetRFLowPathSelect() {
  return NamedFieldSet("GetRFLowPathSelect", W::kPathSwitches, W::kRFLowPathSelectField);
}
// True writes 1 and cuts the reference off from LO1, so the argument has the opposite sense of the
// enable setters around it.
void RFControl::SetDisableRefToLO1(bool enable) {
  WriteNamedField("SetDisableRefToLO1", W::kConverterControl, W::kDisableRefToLO1Field, enable ? 1u : 0u);
}
bool RFControl::GetDisableRefToLO1() {
  return NamedFieldSet("GetDisableRefToLO1", W::kConverterControl, W::kDisableRefToLO1Field);
}
void RFControl::SetFirstMixerEnable(bool enable) {
  WriteNamedField("SetFirstMixerEnable", W::kConverterControl, W::kFirstMixerEnableField, enable ? 1u : 0u);
}
bool RFControl::GetFirstMixerEnable() {
  return NamedFieldSet("GetFirstMixerEnable", W::kConverterControl, W::kFirstMixerEnableField);
}
void RFControl::SetFirstIFSelect(bool enable) {
  WriteNamedField("SetFirstIFSelect", W::kConverterControl, W::kFirstIFSelectField, enable ? 1u : 0u);
}
bool RFControl::GetFirstIFSelect() {
  return NamedFieldSet("GetFirstIFSelect", W::kConverterControl, W::kFirstIFSelectField);
}
// Output, power and synthesizer of LO1 are three independent fields of the converter control
// register. Enabling the output does not power LO1 or start its synthesizer; the caller sequences
// them.
void RFControl::SetLO1OutEnable(bool enable) {
  WriteNamedField("SetLO1OutEnable", W::kConverterControl, W::kLO1OutEnableField, enable ? 1u : 0u);
}
bool RFControl::GetLO1OutEnable() {
  return NamedFieldSet("GetLO1OutEnable", W::kConverterControl, W::kLO1OutEnableField);
}
void RFControl::SetLO1Power(bool enable) {
  WriteNamedField("SetLO1Power", W::kConverterControl, W::kLO1PowerField, enable ? 1u : 0u);
}
bool RFControl::GetLO1Power() { return NamedFieldSet("GetLO1Power", W::kConverterControl, W::kLO1PowerField); }
void RFControl::SetLO1SynthEnable(bool enable) {
  WriteNamedField("SetLO1SynthEnable", W::kConverterControl, W::kLO1SynthEnableField, enable ? 1u : 0u);
}
bool RFControl::GetLO1SynthEnable() {
  return NamedFieldSet("GetLO1SynthEnable", W::kConverterControl, W::kLO1SynthEnableField);
}
// Here true stands for the low band, whereas SetLO2RFHighbandSelect uses true for the high band.
// Code that handles both oscillators must not pass one flag to both unchanged.
void RFControl::SetLO1RFLowbandSelect(bool enable) {
  WriteNamedField("SetLO1RFLowbandSelect", W::kPathSwitches, W::kLO1RFLowbandSelectField, enable ? 1u : 0u);
}
bool RFControl::GetLO1RFLowbandSelect() {
  return NamedFieldSet("GetLO1RFLowbandSelect", W::kPathSwitches, W::kLO1RFLowbandSelectField);
}
// Inverted like the attenuator enable: true writes 0 to the field and false writes 1.
void RFControl::SetLO1ClockEnable(bool enable) {
  WriteNamedField("SetLO1ClockEnable", W::kReferenceControl, W::kLO1ClockEnableField, enable ? 0u : 1u);
}
void RFControl::SetIFPowerMode(bool enable) {
  WriteNamedField("SetIFPowerMode", W::kIFControl, W::kIFPowerModeField, enable ? 1u : 0u);
}
bool RFControl::GetIFPowerMode() { return NamedFieldSet("GetIFPowerMode", W::kIFControl, W::kIFPowerModeField); }
void RFControl::SetIFPathEnable(bool enable) {
  WriteNamedField("SetIFPathEnable", W::kIFControl, W::kIFPathEnableField, enable ? 1u : 0u);
}
bool RFControl::GetIFPathEnable() { return NamedFieldSet("GetIFPathEnable", W::kIFControl, W::kIFPathEnableField); }
void RFControl::SetSecondMixerEnable(bool enable) {
  WriteNamedField("SetSecondMixerEnable", W::kIFControl, W::kSecondMixerEnableField, enable ? 1u : 0u);
}
bool RFControl::GetSecondMixerEnable() {
  return NamedFieldSet("GetSecondMixerEnable", W::kIFControl, W::kSecondMixerEnableField);
}
void RFControl::SetIFPathSelect(bool enable) {
  WriteNamedField("SetIFPathSelect", W::kIFControl, W::kIFPathSelectField, enable ? 1u : 0u);
}
bool RFControl::GetIFPathSelect() { return NamedFieldSet("GetIFPathSelect", W::kIFControl, W::kIFPathSelectField); }
// High and low IF have separate enables and neither setter clears the other, so changing over
// takes one call to each.
void RFControl::SetHighIFEnable(bool enable) {
  WriteNamedField("SetHighIFEnable", W::kConverterControl, W::kHighIFEnableField, enable ? 1u : 0u);
}
bool RFControl::GetHighIFEnable() {
  return NamedFieldSet("GetHighIFEnable", W::kConverterControl, W::kHighIFEnableField);
}
void RFControl::SetLowIFEnable(bool enable) {
  WriteNamedField("SetLowIFEnable", W::kConverterControl, W::kLowIFEnableField, enable ? 1u : 0u);
}
bool RFControl::GetLowIFEnable() { return NamedFieldSet("GetLowIFEnable", W::kConverterControl, W::kLowIFEnableField); }
void RFControl::SetIFAmp3Enable(bool enable) {
  WriteNamedField("SetIFAmp3Enable", W::kIFControl, W::kIFAmp3EnableField, enable ? 1u : 0u);
}
bool RFControl::GetIFAmp3Enable() { return NamedFieldSet("GetIFAmp3Enable", W::kIFControl, W::kIFAmp3EnableField); }
void RFControl::SetIFAmpEnable(bool enable) {
  WriteNamedField("SetIFAmpEnable", W::kIFControl, W::kIFAmpEnableField, enable ? 1u : 0u);
}
bool RFControl::GetIFAmpEnable() { return NamedFieldSet("GetIFAmpEnable", W::kIFControl, W::kIFAmpEnableField); }
// Changes the amplifier's mode and leaves its enable field alone, so it does not turn the
// amplifier on.
void RFControl::SetIFAmpLowPowerMode(bool enable) {
  WriteNamedField("SetIFAmpLowPowerMode", W::kIFControl, W::kIFAmpLowPowerModeField, enable ? 1u : 0u);
}
bool RFControl::GetIFAmpLowPowerMode() {
  return NamedFieldSet("GetIFAmpLowPowerMode", W::kIFControl, W::kIFAmpLowPowerModeField);
}
void RFControl::SetNarrowIFFilterInputSelectNarrow(bool enable) {
  WriteNamedField("SetNarrowIFFilterInputSelectNarrow", W::kIFFilterControl, W::kNarrowIFFilterInputSelectNarrowField,
                  enable ? 1u : 0u);
}
bool RFControl::GetNarrowIFFilterInputSelectNarrow() {
  return NamedFieldSet("GetNarrowIFFilterInputSelectNarrow", W::kIFFilterControl,
                       W::kNarrowIFFilterInputSelectNarrowField);
}
// The sense is opposite to the input select: 1 stands for wide here and for narrow there. Narrow
// at both ends therefore takes input true and output false, and passing the same flag to both
// would set the ends differently.
void RFControl::SetNarrowIFFilterOutputSelectWide(bool enable) {
  WriteNamedField("SetNarrowIFFilterOutputSelectWide", W::kIFFilterControl, W::kNarrowIFFilterOutputSelectWideField,
                  enable ? 1u : 0u);
}
bool RFControl::GetNarrowIFFilterOutputSelectWide() {
  return NamedFieldSet("GetNarrowIFFilterOutputSelectWide", W::kIFFilterControl,
                       W::kNarrowIFFilterOutputSelectWideField);
}
void RFControl::SetIF2LowSelect(bool enable) {
  WriteNamedField("SetIF2LowSelect", W::kPathSwitches, W::kIF2LowSelectField, enable ? 1u : 0u);
}
bool RFControl::GetIF2LowSelect() { return NamedFieldSet("GetIF2LowSelect", W::kPathSwitches, W::kIF2LowSelectField); }
// This is the field that SetLO2Band writes with the argument negated, so the later of the two
// calls wins. SetLO2Band(true) has the same effect as calling this with false.
void RFControl::SetLO2RFHighbandSelect(bool enable) {
  WriteNamedField("SetLO2RFHighbandSelect", W::kPathSwitches, W::kLO2RFHighbandSelectField, enable ? 1u : 0u);
}
bool RFControl::GetLO2RFHighbandSelect() {
  return NamedFieldSet("GetLO2RFHighbandSelect", W::kPathSwitches, W::kLO2RFHighbandSelectField);
}
void RFControl::SetFilterSelect2_4(bool enable) {
  WriteNamedField("SetFilterSelect2_4", W::kPathSwitches, W::kFilterSelect2_4Field, enable ? 1u : 0u);
}
bool RFControl::GetFilterSelect2_4() {
  return NamedFieldSet("GetFilterSelect2_4", W::kPathSwitches, W::kFilterSelect2_4Field);
}
// The output switch is named for filter 4 and the input switch for filter 2, so the two ends need
// opposite values. Filter 4 takes output true and input false; filter 2 takes output false and
// input true.
void RFControl::SetFilter2_4OutSelect4(bool enable) {
  WriteNamedField("SetFilter2_4OutSelect4", W::kPathSwitches, W::kFilter2_4OutSelect4Field, enable ? 1u : 0u);
}
bool RFControl::GetFilter2_4OutSelect4() {
  return NamedFieldSet("GetFilter2_4OutSelect4", W::kPathSwitches, W::kFilter2_4OutSelect4Field);
}
void RFControl::SetFilter2_4InSelect2(bool enable) {
  WriteNamedField("SetFilter2_4InSelect2", W::kPathSwitches, W::kFilter2_4InSelect2Field, enable ? 1u : 0u);
}
bool RFControl::GetFilter2_4InSelect2() {
  return NamedFieldSet("GetFilter2_4InSelect2", W::kPathSwitches, W::kFilter2_4InSelect2Field);
}
// Same crossed pairing for the other two filters: filter 1 takes output true and input false,
// filter 3 takes output false and input true.
void RFControl::SetFilter1_3OutSelect1(bool enable) {
  WriteNamedField("SetFilter1_3OutSelect1", W::kPathSwitches, W::kFilter1_3OutSelect1Field, enable ? 1u : 0u);
}
bool RFControl::GetFilter1_3OutSelect1() {
  return NamedFieldSet("GetFilter1_3OutSelect1", W::kPathSwitches, W::kFilter1_3OutSelect1Field);
}
void RFControl::SetFilter1_3InSelect3(bool enable) {
  WriteNamedField("SetFilter1_3InSelect3", W::kPathSwitches, W::kFilter1_3InSelect3Field, enable ? 1u : 0u);
}
bool RFControl::GetFilter1_3InSelect3() {
  return NamedFieldSet("GetFilter1_3InSelect3", W::kPathSwitches, W::kFilter1_3InSelect3Field);
}
// Reports the register field and not m_tgEnabled, so it can differ from the last request if that
// write did not get through.
bool RFControl::GetTGEnable() { return NamedFieldSet("GetTGEnable", W::kTrackingGenerator, W::kTGEnableField); }
bool RFControl::GetTGBandHighbandSelect() {
  return NamedFieldSet("GetTGBandHighbandSelect", W::kTrackingGenerator, W::kTGBandHighbandSelectField);
}
// Can read true without a direct call to its setter, because SetTGBandHighbandSelect(false) also
// writes 1 to this field.
bool RFControl::GetTGMBHBSourceHighbandSelect() {
  return NamedFieldSet("GetTGMBHBSourceHighbandSelect", W::kTrackingGenerator, W::kTGMBHBSourceHighbandSelectField);
}
void RFControl::SetNarrowTGLoopBWFilterEnable(bool enable) {
  WriteNamedField("SetNarrowTGLoopBWFilterEnable", W::kTrackingGenerator, W::kNarrowTGLoopBWFilterEnableField,
                  enable ? 1u : 0u);
}
bool RFControl::GetNarrowTGLoopBWFilterEnable() {
  return NamedFieldSet("GetNarrowTGLoopBWFilterEnable", W::kTrackingGenerator, W::kNarrowTGLoopBWFilterEnableField);
}
// Active low: true writes 0. The getter reads the field with NamedFieldClear to match, and a
// change to one polarity must be made in both.
void RFControl::SetTGCrossover(bool enable) {
  WriteNamedField("SetTGCrossover", W::kTrackingGenerator, W::kTGCrossoverField, enable ? 0u : 1u);
}
bool RFControl::GetTGCrossover() {
  return NamedFieldClear("GetTGCrossover", W::kTrackingGenerator, W::kTGCrossoverField);
}
// Inverted in the same way as the crossover, so 0 in the register stands for selected.
void RFControl::SetTGVNASelect(bool enable) {
  WriteNamedField("SetTGVNASelect", W::kTrackingGenerator, W::kTGVNASelectField, enable ? 0u : 1u);
}
bool RFControl::GetTGVNASelect() {
  return NamedFieldClear("GetTGVNASelect", W::kTrackingGenerator, W::kTGVNASelectField);
}
// Straight polarity for a disabling field: true writes 1 and turns the output off. It is separate
// from SetPRBSEnable, so both have to be set suitably for an output.
void RFControl::SetPRBSOutputDisable(bool enable) {
  WriteNamedField("SetPRBSOutputDisable", W::kReferenceControl, W::kPRBSOutputDisableField, enable ? 1u : 0u);
}
bool RFControl::GetPRBSOutputDisable() {
  return NamedFieldSet("GetPRBSOutputDisable", W::kReferenceControl, W::kPRBSOutputDisableField);
}
void RFControl::SetPRBSHiResEnable(bool enable) {
  WriteNamedField("SetPRBSHiResEnable", W::kReferenceControl, W::kPRBSHiResEnableField, enable ? 1u : 0u);
}
bool RFControl::GetPRBSHiResEnable() {
  return NamedFieldSet("GetPRBSHiResEnable", W::kReferenceControl, W::kPRBSHiResEnableField);
}
void RFControl::SetPRBSEnable(bool enable) {
  WriteNamedField("SetPRBSEnable", W::kReferenceControl, W::kPRBSEnableField, enable ? 1u : 0u);
}
bool RFControl::GetPRBSEnable() { return NamedFieldSet("GetPRBSEnable", W::kReferenceControl, W::kPRBSEnableField); }
void RFControl::SetNorm125MHzSelect(bool enable) {
  WriteNamedField("SetNorm125MHzSelect", W::kReferenceControl, W::kNorm125MHzSelectField, enable ? 1u : 0u);
}
bool RFControl::GetNorm125MHzSelect() {
  return NamedFieldSet("GetNorm125MHzSelect", W::kReferenceControl, W::kNorm125MHzSelectField);
}
void RFControl::SetNorm10MHzEnable(bool enable) {
  WriteNamedField("SetNorm10MHzEnable", W::kReferenceControl, W::kNorm10MHzEnableField, enable ? 1u : 0u);
}
bool RFControl::GetNorm10MHzEnable() {
  return NamedFieldSet("GetNorm10MHzEnable", W::kReferenceControl, W::kNorm10MHzEnableField);
}
// Lives in the same reference control register as the readback start bits; because writes go by
// field, it can be set without starting a readback.
void RFControl::SetInternalReferenceOut(bool enable) {
  WriteNamedField("SetInternalReferenceOut", W::kReferenceControl, W::kInternalReferenceOutField, enable ? 1u : 0u);
}
bool RFControl::GetInternalReferenceOut() {
  return NamedFieldSet("GetInternalReferenceOut", W::kReferenceControl, W::kInternalReferenceOutField);
}
// Sets the reset field to a level and leaves it there. A caller that wants a reset pulse has to
// make two calls, one for each level.
void RFControl::SetNormPRBSReset(bool enable) {
  WriteNamedField("SetNormPRBSReset", W::kReferenceControl, W::kNormPRBSResetField, enable ? 1u : 0u);
}
bool RFControl::GetNormPRBSReset() {
  return NamedFieldSet("GetNormPRBSReset", W::kReferenceControl, W::kNormPRBSResetField);
}

}  // namespace VYX_API
