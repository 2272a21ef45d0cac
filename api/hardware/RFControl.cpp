/*
 * Turns register, field, scratch-pad, SPI and control-line operations into address/value pairs and
 * hands them to the USB controller's register channel. Inside a transaction the writes gather in
 * one shared queue that leaves as a packet, or as several when it outgrows the packet limit;
 * outside one a write leaves at once. openTransaction takes a recursive lock and keeps it until
 * the same thread calls closeTransaction, so other threads' locked operations wait in between.
 * Operations that name registers through the register map need the family set-up first and give up
 * with a log line without it. The family's chip objects are owned here and deleted together.
 */
#include "api/hardware/RFControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "api/hardware/IControllerServices.h"
#include "api/hardware/IRegisterChannel.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/USBControllerChannel.h"
#include "api/hardware/iGPS.h"
#include "api/manager/DataManagerBase.h"
#include "api/usb/cUSBControlBase.h"
#include "api/usb/cUSBController.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/cDefinitions.h"
#include "api/hardware/RFControlLog.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"

namespace VYX_API {

namespace {

// Takes the pointer by reference so the caller's member itself becomes null: a second release is
// then a no-op, and a getter answers null instead of a dangling pointer. Deleting a null pointer
// does nothing, so objects that were not created need no check.
template <class T>
void DeleteAndClear(T*& object) {
  delete object;
  object = nullptr;
}

// How a control line may be used.
enum class LineAccess : std::uint8_t { None, ReadWrite, ActiveLow, Pulse, ReadOnly };

// Describes one line as a bit of a register. registerWord is a position, not an address; MapWord
// resolves it on each use, which lets the table stay constant although the register map arrives
// only with the family set-up.
struct ControlLine {
  int registerWord;  // position of the module register in the register map
  std::uint16_t mask;
  LineAccess access;
};

// Line numbers index the table directly as line minus 1000, so an unused number such as 1003 keeps
// an empty entry; removing it would shift the lines behind it. Several lines share a bit: 1033 to
// 1038 and 1065 to 1070 name the same six bits, so setting one of a pair changes the state read
// for the other.
constexpr unsigned kFirstControlLine = 1000;
constexpr unsigned kLastControlLine = 1070;

constexpr int kPwr = RegisterMapWords::kMfcPowerControl;        // 0x280A
constexpr int kSts = RegisterMapWords::kMfcStatus;              // 0x280C
constexpr int kSw = RegisterMapWords::kMfcSwitchControl;        // 0x2820
constexpr int kAtt = RegisterMapWords::kMfcRFAttenuator;        // 0x2822
constexpr int kPre = RegisterMapWords::kMfcPreselectorControl;  // 0x2824
constexpr int kMe = RegisterMapWords::kMfcMidEngineControl;     // 0x2826
constexpr int kLo = RegisterMapWords::kMfcLO1PathControl;       // 0x2828
// Two-letter forms that keep the table below at four entries per row.
constexpr LineAccess RW = LineAccess::ReadWrite;
constexpr LineAccess AL = LineAccess::ActiveLow;
constexpr LineAccess PU = LineAccess::Pulse;
constexpr LineAccess RO = LineAccess::ReadOnly;

// Lines 1000 to 1070 in order.
constexpr ControlLine kControlLines[kLastControlLine - kFirstControlLine + 1] = {
    {kSw, 0x8, RW},     {kPwr, 0x100, RW},  {kPwr, 0x20, RW},   {0, 0, LineAccess::None},  // 1000-1003
    {kPwr, 0x40, RW},   {kPwr, 0x80, RW},   {kPwr, 0x8, RW},    {kSw, 0x400, RW},          // 1004-1007
    {kSw, 0x1000, RW},  {kLo, 0x1, RW},     {kLo, 0x2, RW},     {kLo, 0x4, RW},            // 1008-1011
    {kLo, 0x8, RW},     {kLo, 0x10, RW},    {kLo, 0x20, RW},    {kSw, 0x4000, RW},         // 1012-1015
    {kSw, 0x200, RW},   {kSw, 0x2000, RW},  {kMe, 0x1, RW},     {kMe, 0x2, RW},            // 1016-1019
    {kMe, 0x4, RW},     {kMe, 0x8, RW},     {kMe, 0x10, RW},    {kMe, 0x20, RW},           // 1020-1023
    {kMe, 0x40, RW},    {kMe, 0x80, RW},    {kMe, 0x100, RW},   {kMe, 0x200, RW},          // 1024-1027
    {kPre, 0x1, RW},    {kPre, 0x2, RW},    {kPre, 0x4, RW},    {kPre, 0x8, RW},           // 1028-1031
    {kPre, 0x8000, RW}, {kMe, 0x400, RW},   {kMe, 0x800, RW},   {kMe, 0x1000, RW},         // 1032-1035
    {kMe, 0x2000, RW},  {kMe, 0x4000, RW},  {kMe, 0x8000, RW},  {kSw, 0x100, RW},          // 1036-1039
    {kSw, 0x800, RW},   {kLo, 0x40, RW},    {kLo, 0x80, RW},    {kLo, 0x400, RW},          // 1040-1043
    {kLo, 0x800, RW},   {kLo, 0x1000, RW},  {kLo, 0x2000, RW},  {kSw, 0x1, PU},            // 1044-1047
    {kSw, 0x2, PU},     {kAtt, 0x10, AL},   {kAtt, 0x1, AL},    {kAtt, 0x2, AL},           // 1048-1051
    {kAtt, 0x4, AL},    {kAtt, 0x8, AL},    {kSw, 0x4, RW},     {kSts, 0x4, RO},           // 1052-1055
    {kSts, 0x2, RO},    {kSts, 0x1, RO},    {kPwr, 0x10, RW},   {kPwr, 0x2, RW},           // 1056-1059
    {kPwr, 0x1, RW},    {kSts, 0x8, RO},    {kSts, 0x4, RO},    {kSts, 0x1, RO},           // 1060-1063
    {kSts, 0x8, RO},    {kMe, 0x400, RW},   {kMe, 0x800, RW},   {kMe, 0x1000, RW},         // 1064-1067
    {kMe, 0x2000, RW},  {kMe, 0x4000, RW},  {kMe, 0x8000, RW},                             // 1068-1070
};

// The table entry of a line, or null for a number that names no line.
const ControlLine* FindControlLine(unsigned line) {
  // The range test comes before the subtraction is used as an index; a smaller number would wrap
  // around as unsigned and reach far outside the table.
  if (line < kFirstControlLine || line > kLastControlLine) return nullptr;
  const ControlLine& entry = kControlLines[line - kFirstControlLine];
  return entry.access == LineAccess::None ? nullptr : &entry;
}

}  // namespace

// Finds the register interface of a controller. One that implements it is used directly; a live
// cUSBController gets an adapter that holder owns, so the returned pointer is good only as long as
// holder keeps it. Anything else, a null controller included, gives null.
IRegisterChannel* RFControl::RegisterChannelOf(cUSBControlBase* controller,
                                               std::unique_ptr<IRegisterChannel>& holder) {
  if (auto* own = dynamic_cast<IRegisterChannel*>(controller)) return own;
  if (auto* live = dynamic_cast<cUSBController*>(controller)) {
    holder = std::make_unique<USBControllerChannel>(*live);
    return holder.get();
  }
  return nullptr;
}

// The RegisterChannelOf call fills m_ownChannel while m_registers is being initialised. Members
// are initialised in declaration order, so m_ownChannel has to be declared ahead of m_registers,
// or its own initialisation would come after the adapter was stored in it.
RFControl::RFControl(DataManagerBase* manager, cUSBControlBase* controller)
    : m_manager(manager),
      m_usb(controller),
      m_registers(RegisterChannelOf(controller, m_ownChannel)),
      m_services(dynamic_cast<IControllerServices*>(controller)),
      m_sleepMs([](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
  // The services may sit on the adapter rather than on the controller. With no adapter the cast of
  // a null pointer gives null again, so m_services can stay null.
  if (m_services == nullptr) m_services = dynamic_cast<IControllerServices*>(m_ownChannel.get());
  // Construction still completes without a channel: later writes are dropped with an error line
  // and reads report failure.
  if (m_registers == nullptr) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::RFControl - the USB controller carries no register traffic");
  }
}

RFControl::~RFControl() { ReleaseFamilyObjects(); }

// Deletes the objects of the current family and leaves their pointers null, so it can run again,
// as the destructor does after an earlier release. Pointers handed out by the getters dangle from
// here on.
void RFControl::ReleaseFamilyObjects() {
  DeleteAndClear(m_product);
  DeleteAndClear(m_controlRegisters);
  DeleteAndClear(m_definitions);
  DeleteAndClear(m_ifADC);
  for (iADC*& adc : m_monitorADC) DeleteAndClear(adc);
  DeleteAndClear(m_tempSensor);
  DeleteAndClear(m_tempSensor2);
  DeleteAndClear(m_refOscDAC);
  DeleteAndClear(m_auxDAC1);
  DeleteAndClear(m_auxDAC2);
  DeleteAndClear(m_clockGenerator);
  DeleteAndClear(m_lo1);
  DeleteAndClear(m_lo1ClockSynth);
  DeleteAndClear(m_lo1Pll);
  DeleteAndClear(m_lo2);
  DeleteAndClear(m_tgLO);
  DeleteAndClear(m_ifGain);
  DeleteAndClear(m_lfGain);
  DeleteAndClear(m_ifAttenuator);
  DeleteAndClear(m_rfAttenuator);
  DeleteAndClear(m_rfAttenuator2);
  DeleteAndClear(m_stepAttenuator);
  DeleteAndClear(m_voltageMonitor);
  DeleteAndClear(m_gnssReceiver);
  DeleteAndClear(m_externalSigGen);
}

// ---- cached capabilities, series objects, chip getters ----

int RFControl::GetPlatformType() {
  // Before the definitions exist the default applies. The answer selects how PauseMicroseconds and
  // ResetSyncTimer work: the value 1 means the FPGA handles pauses and the sync timer through the
  // mailbox.
  return m_definitions != nullptr ? m_definitions->lockQueryMode : cDefinitions::kDefaultLockQueryMode;
}
std::uint8_t RFControl::GetPCBRevision() { return m_pcbRevision; }
int RFControl::GetFX3Version() { return m_fx3Version; }
bool RFControl::IsMFCPresent() { return m_mfcPresent; }
bool RFControl::IsMFC18GHzModule() { return m_mfc18GHzModule; }
int RFControl::GetLOArchitecture() { return m_loArchitecture; }
bool RFControl::IsFirmwareFlag238Set() { return m_firmwareFlag238; }
bool RFControl::GetTGEnableState() { return m_tgEnabled; }

int RFControl::GetDigitalPathDelaySamples() {
  RFC_LOG(LOG_HW, "RFControl::GetDigitalPathDelaySamples");
  return m_product != nullptr ? static_cast<int>(m_product->GetDigitalPathDelaySamples()) : 0;
}

double RFControl::ReadTemp() {
  RFC_LOG(LOG_HW, "RFControl::ReadTemp");
  // Without a product object the answer is 0.0, which a caller can't tell from a measured zero.
  return m_product != nullptr ? m_product->ReadTemp() : 0.0;
}

bool RFControl::IsSPIReadbackEnabled() { return m_spiReadbackEnabled; }
bool RFControl::SaveFX3Log() { return m_usb != nullptr && m_usb->SaveFX3Log(); }
cControlRegisters* RFControl::GetControlRegisters() { return m_controlRegisters; }

// This getter and those down to GetExternalSigGen lend out pointers that RFControl owns. Callers
// must not delete them or keep them past ReleaseFamilyObjects, and must expect null when no such
// object is held.
iADC* RFControl::GetIFADC() { return m_ifADC; }
iADC* RFControl::GetMonitorADC1() { return m_monitorADC[0]; }
iADC* RFControl::GetMonitorADC2() { return m_monitorADC[1]; }
iADC* RFControl::GetMonitorADC3() { return m_monitorADC[2]; }
iADC* RFControl::GetMonitorADC4() { return m_monitorADC[3]; }
iADC* RFControl::GetMonitorADC5() { return m_monitorADC[4]; }
iTempSense* RFControl::GetTempSensor() { return m_tempSensor; }
iTempSense* RFControl::GetTempSensor2() { return m_tempSensor2; }
iDAC* RFControl::GetRefOscDAC() { return m_refOscDAC; }
iDAC* RFControl::GetAuxDAC1() { return m_auxDAC1; }
iDAC* RFControl::GetAuxDAC2() { return m_auxDAC2; }
iLO* RFControl::GetLO1() { return m_lo1; }
iLO* RFControl::GetLO1ClockSynth() { return m_lo1ClockSynth; }
iLO* RFControl::GetLO1Pll() { return m_lo1Pll; }
iLO* RFControl::GetLO2() { return m_lo2; }
iLO* RFControl::GetTGLO() { return m_tgLO; }
iGain* RFControl::GetIFGain() { return m_ifGain; }
iGain* RFControl::GetLFGain() { return m_lfGain; }
iAttenuator* RFControl::GetIFAttenuator() { return m_ifAttenuator; }
iAttenuator* RFControl::GetRFAttenuator() { return m_rfAttenuator; }
iAttenuator* RFControl::GetRFAttenuator2() { return m_rfAttenuator2; }
iAttenuator* RFControl::GetStepAttenuator() { return m_stepAttenuator; }
iVoltSense* RFControl::GetVoltageMonitor() { return m_voltageMonitor; }
iCGen* RFControl::GetClockGenerator() { return m_clockGenerator; }
iLO* RFControl::GetExternalSigGen() { return m_externalSigGen; }

// ---- helpers ----

std::int64_t RFControl::RegistersPerPacket() {
  // A missing channel, or one that reports zero or a negative size, gets the default. The limit is
  // therefore positive as long as the default is, which the packet splitting relies on.
  const std::int64_t limit = m_registers != nullptr ? m_registers->RegistersPerPacket() : 0;
  return limit > 0 ? limit : kDefaultRegistersPerPacket;
}

// Answers false in each case, so a caller can log the problem and pass on the failure in one
// expression.
bool RFControl::ReportNoRegisterMap(const char* op) {
  RFC_LOG(LOG_ERROR, "ERROR: RFControl::%s - no register map before the family set-up", op);
  return false;
}

// ---- transactions and whole registers ----

void RFControl::openTransaction() {
  // Opens are not counted. A second open by the same thread takes no further lock and keeps the
  // words already queued, and the first closeTransaction ends the transaction for both.
  if (!OwnsTransaction()) {
    // Held until this thread closes the transaction.
    m_lock.lock();
    // Relaxed order is enough: a thread can find its own id here only if it stored that id itself,
    // and the queue is protected by the mutex.
    m_transactionOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }
  BeginQueue();
}

// Starts queueing without touching the lock or the owner, so the caller must already hold the
// lock. It does not empty the queue, which is why a repeated open loses nothing.
void RFControl::BeginQueue() {
  RFC_LOG(LOG_TRANSACTION, "RFControl::openTransaction()");
  m_transactionOpen = true;
  // The controller settles its packet size when it connects, never inside a
  // transaction: read once here, not for every queued word.
  m_transactionLimit = RegistersPerPacket();
}

// Sends what is queued and gives up the lock that openTransaction took. It must run on the thread
// that opened the transaction, since only that thread can unlock the mutex.
void RFControl::closeTransaction() {
  if (!OwnsTransaction()) {
    // No transaction of this thread's: another thread's is waited for, and
    // what is left to close is an empty queue.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SendQueue();
    return;
  }
  SendQueue();
  // The owner is cleared before the unlock. The other way round, another thread could take the
  // lock and store its id, and this line would then erase it.
  m_transactionOwner.store(std::thread::id{}, std::memory_order_relaxed);
  m_lock.unlock();
}

// Sends the queue as one packet and ends queueing, but keeps lock and owner. Callers that send in
// the middle of a transaction must therefore call BeginQueue afterwards, or the writes that follow
// leave one by one.
void RFControl::SendQueue() {
  RFC_LOG(LOG_TRANSACTION, "RFControl::closeTransaction() - Transaction size = %d registers",
          static_cast<int>(m_transactionQueue.size()));
  if (m_transactionOpen && !m_transactionQueue.empty()) {
    if (m_registers != nullptr) {
      // The controller logs a failed transfer; a write has no result to carry it.
      NoteWriteResult(m_registers->WriteRegisters(m_transactionQueue.data(),
                                                  static_cast<std::int32_t>(m_transactionQueue.size())));
    } else {
      RFC_LOG(LOG_ERROR, "ERROR: RFControl::closeTransaction - %d register writes dropped, no USB controller",
              static_cast<int>(m_transactionQueue.size()));
      NoteWriteResult(false);
    }
  }
  // The queue is emptied whether or not the transfer worked: a failed packet is reported through
  // NoteWriteResult and not sent again.
  m_transactionQueue.clear();
  m_transactionOpen = false;
  RFC_LOG(LOG_TRANSACTION, "RFControl::closeTransaction() - Transaction Complete");
}

// Forces a packet boundary and leaves a transaction open in both branches. An owner sends and
// restarts without releasing the lock, so no other thread gets in between; a caller without a
// transaction ends up owning a new one and has to close it.
void RFControl::CycleTransaction() {
  if (OwnsTransaction()) {
    SendQueue();
    BeginQueue();
  } else {
    closeTransaction();
    openTransaction();
  }
}

// Drops the queued writes only. The transaction stays open and its lock held, so closeTransaction
// is still due. Packets that already left because the queue was full can't be taken back.
void RFControl::discardTransaction() {
  OperationLock lock(*this);
  if (m_transactionOpen && !m_transactionQueue.empty()) {
    RFC_LOG(LOG_TRANSACTION, "RFControl::discardTransaction() - Transaction size = %d registers DISCARDED",
            static_cast<int>(m_transactionQueue.size()));
    m_transactionQueue.clear();
  }
}

void RFControl::writeRegister(unsigned address, unsigned value) {
  // Also makes a single write wait until another thread's transaction is closed, so it can't slip
  // into that thread's queue.
  OperationLock lock(*this);
  QueueWrite(address, value);
}

// Handles a write that needs more than a plain append: it starts a new packet when the open one is
// full, or sends the pair at once when no transaction is open. The caller must hold the lock.
void RFControl::QueueWriteOutsidePacket(unsigned address, unsigned value) {
  if (m_transactionOpen) {
    const std::int64_t limit = m_transactionLimit;
    // With a limit of 3, the fourth write sends the first three and becomes the first word of the
    // next packet. A long transaction is thus not one unit on the bus, though its order is kept.
    if (static_cast<std::int64_t>(m_transactionQueue.size()) >= limit) {
      RFC_LOG(LOG_TRANSACTION,
              "RFControl::writeRegister - Maximum transaction size reached(%d reg writes). Closing and re-opening "
              "transaction.",
              static_cast<int>(limit));
      SendQueue();
      RFC_LOG(LOG_TRANSACTION, "RFControl::writeRegister - Re-opening transaction.");
      BeginQueue();
    }
    m_transactionQueue.push_back(RegisterEntry{address, value});
    return;
  }
  RegisterEntry pair{address, value};
  if (m_registers != nullptr) {
    NoteWriteResult(m_registers->WriteRegisters(&pair, 1));
  } else {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::writeRegister(0x%04X) - dropped, no USB controller", address & 0xFFFFu);
    NoteWriteResult(false);
  }
}

// Reads one register in order with the writes queued before it. Success gives the low 16 bits,
// failure gives kRegisterReadFailed, which callers must test before using the value.
std::uint32_t RFControl::readRegister(unsigned address) {
  OperationLock lock(*this);
  const bool reopen = m_transactionOpen;
  // Queued writes go out first, otherwise the read would see the state before them. The lock stays
  // held throughout, so no other thread's write falls between the packet and the read.
  if (reopen) SendQueue();
  RegisterEntry entry{address, kRegisterReadFailed};
  const bool ok = m_registers != nullptr && m_registers->ReadRegisters(&entry, 1);
  // Queueing resumes before the result is checked, so a failed read leaves the caller's
  // transaction open too.
  if (reopen) BeginQueue();
  if (!ok) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::readRegister - Failed USB read of register 0x%04X", address & 0xFFFFu);
    return kRegisterReadFailed;
  }
  return entry.value & 0xFFFFu;
}

// Reads a list in one transfer and fills the entries' values in place. Unlike readRegister it does
// not mask them to 16 bits. With keepPendingWrites the queue stays unsent, so the values may
// predate writes the caller has already queued.
bool RFControl::readRegisters(RegisterEntry* entries, std::int32_t count, bool keepPendingWrites) {
  if (entries == nullptr) {
    RFC_LOG(LOG_ERROR, "RFControl::readRegisters() - Invalid parameter");
    return false;
  }
  if (count <= 0) {
    RFC_LOG(LOG_ERROR, "RFControl::readRegisters(%d) - Unexpected count", count);
    return false;
  }
  OperationLock lock(*this);
  const bool reopen = !keepPendingWrites && m_transactionOpen;
  if (reopen) {
    RFC_LOG(LOG_TRANSACTION, "RFControl::readRegisters - Closing transaction to read %d registers", count);
    SendQueue();
  }
  const bool ok = m_registers != nullptr && m_registers->ReadRegisters(entries, count);
  if (!ok) {
    RFC_LOG(LOG_ERROR, "RFControl::readRegisters - Failed USB read of %d registers, first register addr = 0x%04X",
            count, entries[0].address & 0xFFFFu);
  }
  if (reopen) {
    RFC_LOG(LOG_TRANSACTION, "RFControl::readRegisters - Re-opening transaction.");
    BeginQueue();
  }
  return ok;
}

// Freezes a counter wider than one register and assembles it from consecutive 16-bit words, lowest
// first: 0x5678 followed by 0x1234 gives 0x12345678. At most four words fit the result. The caller
// should hold the lock across the call, as both callers here do, so that another thread can't
// latch again between two words.
bool RFControl::LatchAndReadWords(int latchField, int firstWord, int count, std::uint64_t* value) {
  const FieldDescriptor latch = MapField(latchField);
  // The latch has to precede the reads. Even when it is only queued, the first readRegister sends
  // the queue before reading.
  writeRegisterField(MapWord(RegisterMapWords::kCaptureControl), &latch, 1);
  std::uint64_t combined = 0;
  for (int word = 0; word < count; ++word) {
    const std::uint32_t part = readRegister(MapWord(firstWord + word));
    // Leaves *value untouched, so a partly read number never reaches the caller.
    if (part == kRegisterReadFailed) return false;
    combined |= static_cast<std::uint64_t>(part) << (16 * word);
  }
  *value = combined;
  return true;
}

std::uint64_t RFControl::GetFPGaTimeStamp() {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::GetFPGaTimeStamp");
  std::uint64_t stamp = 0;
  if (!HaveRegisterMap("GetFPGaTimeStamp") ||
      !LatchAndReadWords(RegisterMapWords::kTimeStampLatchField, RegisterMapWords::kTimeStampWord0, 4, &stamp)) {
    return kTimeStampReadFailed;
  }
  return stamp;
}

std::uint32_t RFControl::GetFrameID() {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::GetFrameID");
  std::uint64_t frameId = 0;
  if (!HaveRegisterMap("GetFrameID") ||
      !LatchAndReadWords(RegisterMapWords::kFrameIdLatchField, RegisterMapWords::kFrameIdLow, 2, &frameId)) {
    return kRegisterReadFailed;
  }
  return static_cast<std::uint32_t>(frameId);
}

// Judges whether the data interface is running by whether the frame id moves within
// kGpifBusyIntervalMs. The lock is held across the sleep, so other threads' locked register
// operations wait that long.
bool RFControl::CheckIfBusyGPIF() {
  OperationLock lock(*this);
  const std::uint32_t startFrame = GetFrameID();
  std::this_thread::sleep_for(std::chrono::milliseconds(kGpifBusyIntervalMs));
  const std::uint32_t endFrame = GetFrameID();
  if (startFrame == kRegisterReadFailed || endFrame == kRegisterReadFailed) {
    // A frame id that could not be read proves nothing about the data interface.
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::CheckIfBusyGPIF() - frame id could not be read");
    return false;
  }
  if (startFrame == endFrame) return false;
  // The larger minus the smaller avoids an unsigned wrap when the id went backwards. The delta
  // serves the log line only; the answer depends on the ids being different.
  const std::uint32_t delta = startFrame > endFrame ? startFrame - endFrame : endFrame - startFrame;
  RFC_LOG(LOG_INFO_ALL, "RFControl::CheckIfBusyGPIF() = TRUE  startFrame: %u, endFrame: %u, delta: %u", startFrame,
          endFrame, delta);
  return true;
}

// ---- scratch-pad mailbox and test register ----

void RFControl::WriteScratchPadU16(unsigned id, unsigned value) {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::WriteScratchPadU16(reg=0x%04x, val=0x%x) (%d)", id, value & 0xFFFFu, value);
  // The id is combined with the base by OR, not added, so it must not use bits that the base
  // occupies. Only the low 16 bits of the value are sent: 0x12345 arrives as 0x2345.
  QueueWrite(id | kScratchPadBase, value & 0xFFFFu);
}

std::uint16_t RFControl::ReadScratchPadU16(unsigned id) {
  const std::uint32_t raw = readRegister(id | kScratchPadBase);
  const auto value = static_cast<std::uint16_t>(raw & 0xFFFFu);
  if (raw == kRegisterReadFailed) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::ReadScratchPadU16(reg=0x%04x) - read failed, answering 0x%x", id, value);
    return value;
  }
  RFC_LOG(LOG_HW, "RFControl::ReadScratchPadU16(reg=0x%04x)=0x%x (%d)", id, value, value);
  return value;
}

void RFControl::WriteScratchPadDouble(unsigned id, double value) {
  RFC_LOG(LOG_HW, "RFControl::WriteScratchPadDouble(reg=%d, val=%f)", id, value);
  // One lock covers the words of the double, so another thread can't write into the middle of the
  // value.
  OperationLock lock(*this);
  for (const RegisterEntry& word : ScratchPadDoubleWords(id, value)) QueueWrite(word.address, word.value);
}

double RFControl::ReadScratchPadDouble(unsigned id) {
  // Takes no lock and leaves an open transaction alone: it reads through the
  // device manager's controller, and only while an instrument is there.
  cUSBControlBase* usb = m_manager != nullptr ? m_manager->GetUSBController() : nullptr;
  // Owns the temporary adapter when the manager's controller is not the one this object was built
  // with. It has to outlive the loop below, because channel may point into it.
  std::unique_ptr<IRegisterChannel> holder;
  IRegisterChannel* channel = usb == m_usb ? m_registers : RegisterChannelOf(usb, holder);
  if (channel == nullptr || !(m_manager->GetSimMode() || channel->IsConnected())) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::ReadScratchPadDouble(%d) - not connected", id);
    return 0.0;
  }
  // Word 0 holds the lowest 16 bits. For 1.0, whose bits are 0x3FF0000000000000, words 0 to 2 are
  // 0 and word 3 is 0x3FF0.
  std::uint64_t bits = 0;
  for (unsigned word = 0; word < 4u; ++word) {
    RegisterEntry entry{(id | kScratchPadBase) + word, 0};
    if (!channel->ReadRegisters(&entry, 1)) {
      RFC_LOG(LOG_ERROR, "ERROR: RFControl::ReadScratchPadDouble(%d) - word %u not read, taken as 0", id, word);
      continue;
    }
    bits |= static_cast<std::uint64_t>(entry.value & 0xFFFFu) << (16u * word);
  }
  double value = 0.0;
  // The bits are copied, not converted: a cast from the integer would give its numeric value
  // instead of the stored double.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Only stages the word in a separate scratch-pad queue. Nothing joins the register traffic until
// CommitScratchPadQueue, and ClearScratchPadQueue drops what is staged.
void RFControl::WriteScratchPadU16Queue(unsigned id, unsigned value) {
  OperationLock lock(*this);
  QueueScratchPadU16(lock, id, value);
}

void RFControl::WriteScratchPadDoubleQueue(unsigned id, double value) {
  OperationLock lock(*this);
  QueueScratchPadDouble(lock, id, value);
}

// Moves the staged words into the register traffic in their order and empties the staging queue.
// With a transaction open they are sent along with it; otherwise each word leaves as a write of
// its own.
void RFControl::CommitScratchPadQueue() {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "CommitScratchPadQueue() reg size = %d", static_cast<int>(m_scratchPadQueue.size()));
  const std::size_t n = m_scratchPadQueue.size();
  // An exact fit counts as fitting: with a limit of 100 and 90 words queued, 10 staged words are
  // appended, while 11 take the loop, which splits them at the packet limit.
  if (m_transactionOpen && static_cast<std::int64_t>(m_transactionQueue.size() + n) <= m_transactionLimit) {
    // All of it fits the open packet: one append in place of a check per word.
    m_transactionQueue.Append(m_scratchPadQueue.begin(), m_scratchPadQueue.end());
  } else {
    for (const RegisterEntry& pair : m_scratchPadQueue) QueueWrite(pair.address, pair.value);
  }
  ClearScratchPad(lock);
}

void RFControl::ClearScratchPadQueue() {
  OperationLock lock(*this);
  ClearScratchPad(lock);
}

void RFControl::WriteTestRegister(unsigned value) {
  RFC_LOG(LOG_HW, "RFControl::WriteTestRegister(%d)", value & 0xFFFFu);
  if (!HaveRegisterMap("WriteTestRegister")) return;
  writeRegister(MapWord(RegisterMapWords::kTestRegister), value & 0xFFFFu);
}

std::uint32_t RFControl::ReadTestRegister() {
  RFC_LOG(LOG_HW, "RFControl::ReadTestRegister");
  if (!HaveRegisterMap("ReadTestRegister")) return kRegisterReadFailed;
  return readRegister(MapWord(RegisterMapWords::kTestRegister));
}

// ---- register fields ----

std::uint32_t RFControl::readRegisterField(unsigned reg, const FieldDescriptor* field) {
  if (field == nullptr) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::readRegisterField(0x%04X) - no field descriptor", reg & 0xFFFFu);
    return kRegisterReadFailed;
  }
  OperationLock lock(*this);
  const std::uint32_t value = readRegister(reg);
  if (value == kRegisterReadFailed) return kRegisterReadFailed;
  // The mask applies at the field's place in the register and the shift then brings it down to bit
  // 0: 0x1234 with mask 0x00F0 and lsb 4 gives 3. The modulo keeps the shift below 32, since
  // shifting a 32-bit value by 32 or more is undefined.
  return (value & field->Mask()) >> (static_cast<unsigned>(field->lsb) % 32u);
}

void RFControl::writeRegisterField(unsigned reg, const FieldDescriptor* field, unsigned value) {
  if (field == nullptr) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::writeRegisterField(0x%04X) - no field descriptor", reg & 0xFFFFu);
    return;
  }
  if (!HaveRegisterMap("writeRegisterField")) return;
  OperationLock lock(*this);
  QueueFieldWrite(lock, reg, *field, value);
}

// ---- frame descriptor and trigger settings ----

void RFControl::SetFrameDescriptor(std::uint16_t descriptor) {
  RFC_LOG(LOG_HW, "RFControl::SetFrameDescriptor - Updating Frame Descriptor to: %d , Hex: 0x%08x", descriptor,
          static_cast<unsigned>(descriptor));
  if (!HaveRegisterMap("SetFrameDescriptor")) return;
  // Written on each call; unlike the trigger settings below, no cached value suppresses a repeat.
  writeRegister(MapWord(RegisterMapWords::kFrameDescriptor), descriptor);
}

// Decides whether a setting has to reach the hardware. An invalid cache forces the write even when
// the value matches, which is how a setting gets sent again after a failed packet. The cache
// itself is left for the caller to update.
bool RFControl::NeedsWrite(CachedWord& cache, std::uint32_t value, const char* name) {
  const bool write = !cache.valid || cache.value != value;
  RFC_LOG(LOG_HW, "RFControl::%s(%d:%c)", name, static_cast<int>(value), write ? 'T' : 'F');
  return write;
}

void RFControl::SetIFPowerComputation(bool enable) {
  if (!HaveRegisterMap("SetIFPowerComputation")) return;
  OperationLock lock(*this);
  if (!NeedsWrite(m_ifPowerComputation, enable ? 1u : 0u, "SetIFPowerComputation")) return;
  // The cache first: a write packet that fails invalidates it again.
  m_ifPowerComputation = CachedWord{enable ? 1u : 0u, true};
  const FieldDescriptor field = MapField(RegisterMapWords::kIFPowerComputationField);
  writeRegisterField(MapWord(RegisterMapWords::kTriggerControl), &field, enable ? 1u : 0u);
}

void RFControl::WriteTriggerLevel(CachedWord& cache, std::uint32_t level, int lowWord, int highWord,
                                  const char* name) {
  if (!HaveRegisterMap(name)) return;
  OperationLock lock(*this);
  // Without definitions, or with a limit of zero or below, the clamp is 0 and each level becomes
  // 0. Testing the sign first keeps a negative limit from turning into a huge unsigned one.
  const std::int32_t limit = m_definitions != nullptr ? m_definitions->maxIFPowerTriggerLevel : 0;
  const std::uint32_t clamp = limit > 0 ? static_cast<std::uint32_t>(limit) : 0u;
  level = std::min(level, clamp);
  // Compared after clamping, so two requests above the limit count as the same level and the
  // second sends nothing.
  if (!NeedsWrite(cache, level, name)) return;
  // Stored before the writes: outside a transaction they leave at once, and a failure reported by
  // them would be overwritten if the cache were marked valid afterwards.
  cache = CachedWord{level, true};
  // The level spans two 16-bit registers: 0x12345 goes out as 0x2345 low and 0x1 high.
  writeRegister(MapWord(lowWord), level & 0xFFFFu);
  writeRegister(MapWord(highWord), level >> 16);
}

void RFControl::SetIFPowerTriggerLevelHigh(std::uint32_t level) {
  WriteTriggerLevel(m_ifPowerTriggerHigh, level, RegisterMapWords::kIFPowerTriggerHighLow,
                    RegisterMapWords::kIFPowerTriggerHighHigh, "SetIFPowerTriggerLevelHigh");
}

void RFControl::SetIFPowerTriggerLevelLow(std::uint32_t level) {
  WriteTriggerLevel(m_ifPowerTriggerLow, level, RegisterMapWords::kIFPowerTriggerLowLow,
                    RegisterMapWords::kIFPowerTriggerLowHigh, "SetIFPowerTriggerLevelLow");
}

void RFControl::SetTriggerDelay(std::uint32_t samples) {
  if (!HaveRegisterMap("SetTriggerDelay")) return;
  OperationLock lock(*this);
  if (!NeedsWrite(m_triggerDelay, samples, "SetTriggerDelay")) return;
  m_triggerDelay = CachedWord{samples, true};
  writeRegister(MapWord(RegisterMapWords::kTriggerDelay), samples);
}

// ---- SPI ----

bool RFControl::spiWriteRegister(unsigned chipSelectMask, std::uint32_t word) {
  OperationLock lock(*this);
  RFC_LOG(LOG_HW, "RFControl::spiWriteRegister - Bitmask: 0x%08x, Value: 0x%08x", chipSelectMask, word);
  if (!HaveRegisterMap("spiWriteRegister")) return true;
  // The 32-bit word is split over two data registers: 0x12345678 puts 0x5678 in the low one and
  // 0x1234 in the high one.
  QueueWrite(MapWord(RegisterMapWords::kSpiDataLow), word & 0xFFFFu);
  QueueWrite(MapWord(RegisterMapWords::kSpiDataHigh), word >> 16);
  // The control write starts the transfer, so it goes last.
  QueueWrite(MapWord(RegisterMapWords::kSpiControl), chipSelectMask);
  return true;
}

// Sends a readback request over SPI and fetches the 32-bit answer from the two readback registers.
// It works inside or outside a caller's transaction, but sends the caller's pending writes on the
// way.
std::uint32_t RFControl::readbackSPIShadowRegister(unsigned chipSelectMask, unsigned subaddress) {
  RFC_LOG(LOG_HW, "RFControl::readbackSPIShadowRegister - Bitmask: 0x%08x, subaddress: 0x%08x", chipSelectMask,
          subaddress);
  if (!HaveRegisterMap("readbackSPIShadowRegister")) return kRegisterReadFailed;
  OperationLock lock(*this);
  // Noted before openTransaction, which sets the flag. It decides whether the transaction is
  // closed here or left for the caller.
  const bool callerTransaction = m_transactionOpen;
  openTransaction();
  writeRegister(MapWord(RegisterMapWords::kSpiDataLow), subaddress & 0xFFFFu);
  writeRegister(MapWord(RegisterMapWords::kSpiDataHigh), subaddress >> 16);
  // The control write comes last because it starts the transfer with the data registers already
  // loaded. Bit 0x8000 is what sets this request apart from the plain write in spiWriteRegister.
  writeRegister(MapWord(RegisterMapWords::kSpiControl), chipSelectMask | 0x8000u);
  RegisterEntry readback[2] = {{MapWord(RegisterMapWords::kSpiReadbackLow), 0},
                               {MapWord(RegisterMapWords::kSpiReadbackHigh), 0}};
  // The false argument matters: the three writes are still queued, and reading without sending
  // them first would return the registers' earlier content.
  const bool ok = readRegisters(readback, 2, false);
  if (!callerTransaction) closeTransaction();
  if (!ok) return kRegisterReadFailed;
  return ((readback[1].value & 0xFFFFu) << 16) | (readback[0].value & 0xFFFFu);
}

void RFControl::spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask,
                                  const std::vector<std::uint32_t>& words) {
  // One lock spans the list, so the words of two threads can't mix even when they are sent one by
  // one.
  OperationLock lock(*this);
  QueueSpiWords(lock, deviceId, chipSelectMask, words.data(), words.size());
}

// Sends a list of SPI words either as one block, addressed by deviceId, or singly through
// spiWriteRegister, addressed by chipSelectMask; both must therefore name the same chip. The
// unnamed lock parameter makes the caller show that it holds the register lock.
void RFControl::QueueSpiWordsOutsidePacket(const OperationLock&, std::uint8_t deviceId, std::uint16_t chipSelectMask,
                                           const std::uint32_t* words, std::size_t count) {
  const std::int64_t n = static_cast<std::int64_t>(count);
  if (n == 0) return;
  // The block form needs an open transaction as well as the enable flag, since the block is built
  // in the transaction queue.
  const bool bulk = m_transactionOpen && m_bulkSpiEnabled;
  const std::int64_t limit = bulk ? m_transactionLimit : RegistersPerPacket();
  // The header carries the count in 8 bits and the block must fit one packet;
  // a longer list goes word by word rather than be cut or miscounted.
  if (bulk && (n > 0xFF || n + 1 > limit)) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::spiWriteRegisters - %d words do not fit one bulk block, sent one by one",
            static_cast<int>(n));
  }
  if (!bulk || n > 0xFF || n + 1 > limit) {
    for (std::size_t i = 0; i < count; ++i) spiWriteRegister(chipSelectMask, words[i]);
    return;
  }
  // A block must not straddle two packets. With a limit of 100, 90 words queued and a block of 9
  // plus its header, the sum reaches 100 and the queue is sent first. If the queue is empty,
  // SendQueue transfers nothing and the block simply starts the packet.
  if (static_cast<std::int64_t>(m_transactionQueue.size()) + n + 1 >= limit) {
    // (An open transaction here is this thread's own: it holds the lock.)
    SendQueue();
    BeginQueue();
  }
  AppendSpiBlock(deviceId, words, count);
}

// ---- pauses and synchronised sleeps ----

void RFControl::PauseMicroseconds(unsigned microseconds) {
  if (microseconds == 0) return;
  OperationLock lock(*this);
  // Remembered because both the chunk loop and the dummy writes open a transaction that has to be
  // closed here unless it was the caller's.
  const bool callerTransaction = m_transactionOpen;
  // The mailbox carries 16 bits, so 70000 in one piece would arrive as 4464. kPauseChunkUs must
  // not exceed 65535 for the split to prevent that.
  if (microseconds > kPauseChunkUs) {
    // Each chunk leaves in a packet of its own.
    unsigned remain = microseconds;
    while (remain > 0) {
      const unsigned chunk = std::min(remain, kPauseChunkUs);
      RFC_LOG(LOG_DIAG_TIMING, "PauseMicroseconds: %d remain", remain);
      // The chunk is no larger than kPauseChunkUs, so this call takes one of the other branches
      // and the recursion goes one level deep.
      PauseMicroseconds(chunk);
      CycleTransaction();
      remain -= chunk;
    }
  } else if (GetPlatformType() == 1) {
    // The FPGA sequencer pauses in the stream of register writes.
    WriteScratchPadU16(kMailboxPauseUs, microseconds);
  } else {
    if (!HaveRegisterMap("PauseMicroseconds")) return;
    // Rounds up so the pause is not cut short: if one write took 5 us, 12 us would need (12 + 4) /
    // 5 = 3 writes.
    const unsigned dummyWrites = (microseconds + kDummyWritePauseUs - 1) / kDummyWritePauseUs;
    openTransaction();
    const unsigned pauseRegister = MapWord(RegisterMapWords::kPauseRegister);
    for (unsigned i = 0; i < dummyWrites; ++i) writeRegister(pauseRegister, 0);
  }
  if (!callerTransaction) closeTransaction();
}

void RFControl::ResetSyncTimer() {
  if (GetPlatformType() == 1) WriteScratchPadU16(kMailboxSyncTimerReset, 0);
}

// Lets the queued writes take effect and then waits on the host, with the lock held so that no
// other thread's locked register operation falls into the wait.
void RFControl::SynchronizedSleep(unsigned milliseconds) {
  OperationLock lock(*this);
  const bool wasOpen = m_transactionOpen;
  // Queued ahead of SendQueue, so the timer reset is the last word of the pending writes and
  // leaves with them right before the wait starts.
  ResetSyncTimer();
  // Closed without giving up the lock: the sleep holds it throughout.
  SendQueue();
  RFC_LOG(LOG_SLEEP, "Start SynchronizedSleep(%d)", milliseconds);
  if (m_synchronizedWait) {
    m_synchronizedWait(milliseconds);
  } else {
    WaitOnSteadyClock(milliseconds);
  }
  // Only queueing is resumed. Owner and lock were never given up, so the caller's closeTransaction
  // still matches its open.
  if (wasOpen) BeginQueue();
  RFC_LOG(LOG_SLEEP, "Done  SynchronizedSleep(%d)", milliseconds);
}

void RFControl::SetSynchronizedWait(SynchronizedWait wait) {
  // Under the lock: a sleep in progress finishes on the wait it started with.
  OperationLock lock(*this);
  m_synchronizedWait = std::move(wait);
}

// Waits at least the requested time: elapsed time is cut to whole milliseconds, so a wait of 5
// ends only once 5 full ones have passed. The loop body runs once even for 0.
void RFControl::WaitOnSteadyClock(unsigned milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  std::int64_t elapsedMs = 0;
  do {
    // Short waits poll with a register read, because a 1 ms sleep may overrun noticeably. The
    // value read is not used, and a failed read does not end the wait.
    if (milliseconds < kSyncSleepPollBelowMs) {
      readRegister(0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  } while (elapsedMs < static_cast<std::int64_t>(milliseconds));
}

// ---- control lines ----

ReturnStatus RFControl::GetControlLine(unsigned line, unsigned* state) { return GetControlLines(&line, state, 1); }

// Reads the states of several lines in one transfer. Arguments are checked before the hardware is
// touched, and states is written only after a successful read, so it keeps its content on an
// error. A count of 0 succeeds without a read if the register map is there.
ReturnStatus RFControl::GetControlLines(const unsigned* lines, unsigned* states, unsigned count) {
  OperationLock lock(*this);
  if (count > kMaxControlLineReads) return errorParameter;
  if (count > 0 && (lines == nullptr || states == nullptr)) return errorParameter;
  if (!HaveRegisterMap("GetControlLines")) return errorFailed;
  std::vector<RegisterEntry> entries;
  entries.reserve(count);
  // One entry per requested line, even where lines share a register; that keeps entry i matched to
  // states[i] below.
  for (unsigned i = 0; i < count; ++i) {
    const ControlLine* entry = FindControlLine(lines[i]);
    if (entry == nullptr) return errorParameter;
    entries.push_back(RegisterEntry{MapWord(entry->registerWord), 0});
  }
  if (count == 0) return noError;
  // Straight to the controller: a pending transaction is neither sent nor closed.
  if (m_registers == nullptr || !m_registers->ReadRegisters(entries.data(), static_cast<std::int32_t>(count))) {
    RFC_LOG(LOG_ERROR, "ERROR: RFControl::GetControlLines - Failed USB read of %u control lines", count);
    return errorFailed;
  }
  for (unsigned i = 0; i < count; ++i) {
    const ControlLine& entry = *FindControlLine(lines[i]);
    const std::uint32_t value = entry.access == LineAccess::ActiveLow ? ~entries[i].value : entries[i].value;
    states[i] = (value & entry.mask) != 0 ? 1u : 0u;
  }
  return noError;
}

// Checks a request without touching the hardware, which lets SetControlLines test a whole list
// first. Unknown and read-only lines are refused, and a pulse line accepts only 1, as its return
// to 0 is part of the pulse. Other lines take any nonzero state as on.
ReturnStatus RFControl::CheckControlLineWrite(unsigned line, unsigned state) {
  const ControlLine* entry = FindControlLine(line);
  if (entry == nullptr || entry->access == LineAccess::ReadOnly) return errorParameter;
  if (entry->access == LineAccess::Pulse && state != 1) return errorParameter;
  return noError;
}

ReturnStatus RFControl::SetControlLine(unsigned line, unsigned state) {
  OperationLock lock(*this);
  const ReturnStatus status = CheckControlLineWrite(line, state);
  if (status != noError) return status;
  if (!HaveRegisterMap("SetControlLine")) return errorFailed;
  const ControlLine& entry = *FindControlLine(line);
  const unsigned reg = MapWord(entry.registerWord);
  // Writing the mask to the set or clear address changes just that line's bit. No read of the
  // register is needed, so a line can be switched from within a transaction without sending its
  // queue.
  const unsigned setAlias = MapWord(RegisterMapWords::kSetAlias);
  const unsigned clearAlias = MapWord(RegisterMapWords::kClearAlias);
  if (entry.access == LineAccess::Pulse) {
    writeRegister(reg | setAlias, entry.mask);
    // The pause travels in the register stream between the two writes. A sleep on the host would
    // not separate them inside an open transaction, where both edges leave in the same packet.
    WriteScratchPadU16(kMailboxSequencerPauseMs, kControlLinePulseMs);
    writeRegister(reg | clearAlias, entry.mask);
    return noError;
  }
  // The comparison works as an exclusive or: state 1 sets the bit of a normal line but clears that
  // of an active-low one, and state 0 does the reverse.
  const bool raise = (state != 0) != (entry.access == LineAccess::ActiveLow);
  writeRegister(reg | (raise ? setAlias : clearAlias), entry.mask);
  return noError;
}

ReturnStatus RFControl::SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) {
  OperationLock lock(*this);
  if (count > 0 && (lines == nullptr || states == nullptr)) return errorParameter;
  // The whole list is checked before the first write, so a bad entry at the end can't leave the
  // earlier lines already switched.
  for (unsigned i = 0; i < count; ++i) {
    const ReturnStatus status = CheckControlLineWrite(lines[i], states[i]);
    if (status != noError) {
      RFC_LOG(LOG_ERROR, "ERROR: RFControl::SetControlLines - line %u state %u refused, no line written", lines[i],
              states[i]);
      return status;
    }
  }
  if (!HaveRegisterMap("SetControlLines")) return errorFailed;
  openTransaction();
  // The status can be ignored: the loop above has accepted each line and state, and the register
  // map was checked just before. Lines are written in list order, so for a repeated line the last
  // state wins.
  for (unsigned i = 0; i < count; ++i) SetControlLine(lines[i], states[i]);
  closeTransaction();
  return noError;
}

}  // namespace VYX_API
