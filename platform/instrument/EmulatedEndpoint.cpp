/*
 * Carries the transfers of one endpoint between the host and the open instrument. Reads go into a
 * queue, and PumpLocked completes them from the head as replies or frames become ready; requests
 * to the instrument are delivered at once. An overlapped transfer runs through BeginDataXfer,
 * WaitForXfer and FinishDataXfer, and the last of these must be called to collect the result.
 * XferData uses the same queue and wait for a synchronous read. The bus lock guards the queue, the
 * spare contexts and the last status.
 */
#include "platform/instrument/EmulatedEndpoint.h"

#include <algorithm>
#include <limits>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatedDevice.h"
#include "platform/instrument/EmulatedInstrument.h"
#include "platform/instrument/FrameGenerator.h"
#include "platform/usbkit/UsbKitTypes.h"

namespace VYX_API {

namespace {
// As a time-out this value means no deadline at all; WaitLocked tests for it before computing one.
constexpr std::uint32_t FOREVER = 0xFFFFFFFFu;
constexpr std::uint8_t REBOOT_REQUEST = 0x80;
}  // namespace

EmulatedEndpoint::EmulatedEndpoint(EmulatedDevice& device, Role role)
    : m_device(device), m_role(role) {}

EmulatedEndpoint::~EmulatedEndpoint() {
  // Contexts the host did not collect die with the endpoint (a synchronous read's lives
  // on its caller's stack and is never pending here once the read returns).
  auto lock = m_device.Bus().Lock();
  for (Transfer* t : m_pending) delete t;
  m_pending.clear();
}

// A spare context is overwritten with a default one, so no completion flag, buffer or status of
// its earlier transfer carries over.
EmulatedEndpoint::Transfer* EmulatedEndpoint::NewTransferLocked() {
  if (m_spare.empty()) return new Transfer();
  Transfer* t = m_spare.back().release();
  m_spare.pop_back();
  *t = Transfer();
  return t;
}

// Takes ownership. The context must already be out of m_pending, or the destructor would delete it
// a second time.
void EmulatedEndpoint::RecycleLocked(Transfer* t) {
  // The spare list (and its capacity) grows to the most contexts ever out at once.
  m_spare.emplace_back(t);
}

// Bit 7 of a USB endpoint address gives the direction: 0x81 and 0x82 are IN, 0x01 is OUT.
std::uint8_t EmulatedEndpoint::Address() const {
  switch (m_role) {
    case Role::Control: return 0x00;
    case Role::CommandOut: return 0x01;
    case Role::CommandIn: return 0x81;
    case Role::DataIn: return 0x82;
  }
  return 0;
}

UsbKitEndpointKind EmulatedEndpoint::Kind() const {
  return m_role == Role::Control ? UsbKitEndpointKind::Control : UsbKitEndpointKind::Bulk;
}

std::uint32_t EmulatedEndpoint::TimeOut() const {
  auto lock = m_device.Bus().Lock();
  return m_timeoutMs;
}

void EmulatedEndpoint::SetTimeOut(std::uint32_t timeoutMs) {
  auto lock = m_device.Bus().Lock();
  m_timeoutMs = timeoutMs;
}

std::uint32_t EmulatedEndpoint::NtStatus() const {
  auto lock = m_device.Bus().Lock();
  return m_nt;
}

std::uint32_t EmulatedEndpoint::UsbdStatus() const {
  auto lock = m_device.Bus().Lock();
  return m_usbd;
}

std::uint32_t EmulatedEndpoint::LastError() const {
  auto lock = m_device.Bus().Lock();
  return m_lastError;
}

// Completed transfers stay queued until they are collected, so they are skipped here.
std::size_t EmulatedEndpoint::PendingLocked() const {
  return static_cast<std::size_t>(
      std::count_if(m_pending.begin(), m_pending.end(), [](const Transfer* t) { return !t->done; }));
}

void EmulatedEndpoint::SetStatusLocked(std::uint32_t nt, std::uint32_t usbd, std::uint32_t lastError) {
  m_nt = nt;
  m_usbd = usbd;
  m_lastError = lastError;
}

void EmulatedEndpoint::SetInvalidLocked() {
  SetStatusLocked(UsbKitNtStatus::INVALID_PARAMETER, UsbKitUsbdStatus::INVALID_PARAMETER,
                  UsbKitError::INVALID_PARAMETER);
}

EmulatedInstrument* EmulatedEndpoint::ConnectedOrFailLocked() {
  // Due events run first, so that a reboot or return whose time has come is seen by the connection
  // check.
  m_device.Bus().ProcessDueLocked();
  EmulatedInstrument* instrument = m_device.ConnectedLocked();
  if (instrument == nullptr) {
    SetStatusLocked(UsbKitNtStatus::DEVICE_NOT_CONNECTED, UsbKitUsbdStatus::DEVICE_GONE,
                    UsbKitError::DEVICE_NOT_CONNECTED);
  }
  return instrument;
}

// Records the result in the transfer alone. The endpoint's own status changes later, when the
// transfer is collected, so queued transfers do not overwrite each other's results.
void EmulatedEndpoint::CompleteLocked(Transfer& t, std::uint32_t nt, std::uint32_t usbd,
                                      std::uint32_t error) {
  t.done = true;
  t.nt = nt;
  t.usbd = usbd;
  t.lastError = error;
}

void EmulatedEndpoint::PumpLocked() {
  m_device.Bus().ProcessDueLocked();
  EmulatedInstrument* instrument = m_device.ConnectedLocked();
  for (Transfer* t : m_pending) {
    if (t->done) continue;
    // With the instrument gone, every unfinished transfer is completed as disconnected, so waits
    // end instead of running to their time-out.
    if (instrument == nullptr) {
      CompleteLocked(*t, UsbKitNtStatus::DEVICE_NOT_CONNECTED, UsbKitUsbdStatus::DEVICE_GONE,
                     UsbKitError::DEVICE_NOT_CONNECTED);
      continue;
    }
    std::size_t got = 0;
    EmulatedInstrument::TransferStatus s;
    // Each waiting read takes one reply, and the loop goes on, so two queued reads can take two
    // replies in a single pass.
    if (m_role == Role::CommandIn && instrument->HasReplyLocked()) {
      s = instrument->TakeReplyLocked(t->buffer, static_cast<std::size_t>(t->length), got);
    } else if (m_role == Role::DataIn && instrument->DataReadyLocked(FramesFor(*t))) {
      s = instrument->FillDataLocked(t->buffer, static_cast<std::size_t>(t->length), got);
    } else {
      // Going on past the first read that is not ready could let a shorter one behind it overtake
      // and receive data that belongs to the earlier buffer.
      break;  // reads complete in queue order
    }
    t->actual = static_cast<std::int32_t>(got);
    CompleteLocked(*t, s.nt, s.usbd, s.ok ? UsbKitError::SUCCESS : UsbKitError::GEN_FAILURE);
  }
}

// Counts the whole frames that fit the buffer, but at least one: a length of two and a half frames
// gives 2, half a frame gives 1. Without the minimum a short read would wait for zero frames.
std::size_t EmulatedEndpoint::FramesFor(const Transfer& t) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(t.length) / FrameGenerator::FRAME_BYTES);
}

// Tells a waiter when the oldest unfinished data read can be filled. The maximum value means there
// is nothing to wait for; other roles get it too, as replies are covered by the bus's own events.
std::uint64_t EmulatedEndpoint::NextDataEventUsLocked() {
  if (m_role != Role::DataIn) return std::numeric_limits<std::uint64_t>::max();
  EmulatedInstrument* instrument = m_device.ConnectedLocked();
  const auto head = std::find_if(m_pending.begin(), m_pending.end(), [](const Transfer* t) { return !t->done; });
  if (instrument == nullptr || head == m_pending.end()) return std::numeric_limits<std::uint64_t>::max();
  return instrument->DataDueUsLocked(FramesFor(**head));
}

template <typename Ready>
bool EmulatedEndpoint::WaitLocked(std::unique_lock<std::recursive_mutex>& lock,
                                  std::uint32_t timeoutMs, Ready ready) {
  EmulatedBus& bus = m_device.Bus();
  const std::uint64_t start = bus.Clock().NowUs();
  // The product is computed in 64 bits: 1500 ms becomes 1,500,000 us, while a long time-out in 32
  // bits would wrap after about 71 minutes.
  const std::uint64_t deadline = timeoutMs == FOREVER ? std::numeric_limits<std::uint64_t>::max()
                                                      : start + std::uint64_t{timeoutMs} * 1000u;
  for (;;) {
    // Pumping before looking at the deadline lets a time-out of 0 still succeed when the data is
    // already there.
    PumpLocked();
    if (ready()) return true;
    if (bus.Clock().NowUs() >= deadline) return false;
    const std::uint64_t next = std::min(bus.NextEventUsLocked(), NextDataEventUsLocked());
    // Sleeps until the earlier of the deadline and the next known event, then goes round again. An
    // early wake, such as the notification from Abort or a removal, costs just one more pass.
    bus.Clock().WaitUntil(lock, bus.Wake(), std::min(deadline, next));
  }
}

bool EmulatedEndpoint::XferData(std::uint8_t* buffer, std::int32_t& length) {
  // Must stand before the lock, so that its destructor raises removal notices once the lock is
  // released.
  EmulatedBus::DueRemovalScope notices(m_device.Bus());  // a fill may start a removal
  auto lock = m_device.Bus().Lock();
  const std::int32_t requested = length;
  // Cleared before any check, so that every failure up to the wait reports zero bytes. The
  // requested size is kept aside for the transfer.
  length = 0;
  if (m_role == Role::Control || buffer == nullptr || requested < 0) {
    SetInvalidLocked();
    return false;
  }
  EmulatedInstrument* instrument = ConnectedOrFailLocked();
  if (instrument == nullptr) return false;
  // A write needs no queue: the instrument takes the request within this call, and the length is
  // all or nothing.
  if (m_role == Role::CommandOut) {
    const auto s = instrument->DeliverRequestLocked(buffer, static_cast<std::size_t>(requested));
    SetStatusLocked(s.nt, s.usbd, s.ok ? UsbKitError::SUCCESS : UsbKitError::GEN_FAILURE);
    if (s.ok) length = requested;
    return s.ok;
  }
  // IN: a synchronous read is an overlapped read that is waited for under the time-out.
  Transfer t;
  t.owner = this;
  t.buffer = buffer;
  t.length = requested;
  // The queue now points at a stack object, so it has to be taken out again before either return
  // below.
  m_pending.push_back(&t);
  const bool completed = WaitLocked(lock, m_timeoutMs, [&t] { return t.done; });
  // Removed before the outcome is examined, so that a timed-out read cannot be filled later
  // through a dangling pointer. It is searched for afresh because the queue may have changed
  // during the wait.
  m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), &t), m_pending.end());
  if (!completed) {
    SetStatusLocked(UsbKitNtStatus::IO_TIMEOUT, UsbKitUsbdStatus::TIMEOUT, UsbKitError::SEM_TIMEOUT);
    return false;
  }
  SetStatusLocked(t.nt, t.usbd, t.lastError);
  length = t.actual;
  return t.nt == UsbKitNtStatus::SUCCESS;
}

UsbKitTransfer* EmulatedEndpoint::BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                                UsbKitOverlapped* overlapped) {
  EmulatedBus::DueRemovalScope notices(m_device.Bus());  // a fill may start a removal
  auto lock = m_device.Bus().Lock();
  // An overlapped that is still bound belongs to a transfer not yet collected, and reusing it
  // would lose track of that one. Unlike XferData, a length of 0 is refused here.
  if (m_role == Role::Control || buffer == nullptr || length <= 0 || overlapped == nullptr ||
      overlapped->Bound() != nullptr) {
    SetInvalidLocked();
    return nullptr;
  }
  EmulatedInstrument* instrument = ConnectedOrFailLocked();
  if (instrument == nullptr) return nullptr;
  EmulatedInstrument::TransferStatus refused;
  // Asked for data reads alone. A refusal returns before a context is created, so there is nothing
  // to collect.
  if (m_role == Role::DataIn && instrument->TakeDataBeginFailureLocked(refused)) {
    SetStatusLocked(refused.nt, refused.usbd, UsbKitError::GEN_FAILURE);
    return nullptr;
  }
  Transfer* t = NewTransferLocked();
  t->owner = this;
  t->buffer = buffer;
  t->length = length;
  // The write is finished at this point but still joins the queue as done, so the host collects it
  // with FinishDataXfer like a read.
  if (m_role == Role::CommandOut) {
    const auto s = instrument->DeliverRequestLocked(buffer, static_cast<std::size_t>(length));
    t->actual = s.ok ? length : 0;
    CompleteLocked(*t, s.nt, s.usbd, s.ok ? UsbKitError::SUCCESS : UsbKitError::GEN_FAILURE);
  }
  m_pending.push_back(t);
  overlapped->Bind(t);
  // Pending is reported even when the transfer is already complete; its real result arrives with
  // FinishDataXfer.
  SetStatusLocked(UsbKitNtStatus::PENDING, UsbKitUsbdStatus::PENDING, UsbKitError::IO_PENDING);
  // Fills the new read at once when a reply or enough frames are already waiting.
  PumpLocked();
  return t;
}

bool EmulatedEndpoint::WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) {
  EmulatedBus::DueRemovalScope notices(m_device.Bus());  // a fill may start a removal
  auto lock = m_device.Bus().Lock();
  auto* t = overlapped != nullptr ? static_cast<Transfer*>(overlapped->Bound()) : nullptr;
  // A transfer begun on another endpoint is refused, since pumping this queue would never complete
  // it.
  if (t == nullptr || t->owner != this) {
    SetInvalidLocked();
    return false;
  }
  // A time-out leaves the transfer queued and bound, so it can be waited for again or finished.
  // True means completed, not successful: a failed or cancelled transfer also ends the wait.
  if (!WaitLocked(lock, timeoutMs, [t] { return t->done; })) {
    SetStatusLocked(UsbKitNtStatus::PENDING, UsbKitUsbdStatus::PENDING, UsbKitError::SEM_TIMEOUT);
    return false;
  }
  return true;
}

bool EmulatedEndpoint::FinishDataXfer(std::uint8_t*, std::int32_t& length,
                                      UsbKitOverlapped* overlapped, UsbKitTransfer* context) {
  EmulatedBus::DueRemovalScope notices(m_device.Bus());  // a fill may start a removal
  auto lock = m_device.Bus().Lock();
  length = 0;
  auto* t = static_cast<Transfer*>(context);
  // The context is looked up by address before it is read, so one that is null or no longer queued
  // is rejected without being dereferenced.
  const auto it = std::find(m_pending.begin(), m_pending.end(), t);
  if (t == nullptr || it == m_pending.end()) {
    SetInvalidLocked();
    return false;
  }
  PumpLocked();
  // Finishing does not wait. A transfer still incomplete after one last pump is cancelled, so
  // WaitForXfer has to come first when the data is wanted.
  if (!t->done) {
    CompleteLocked(*t, UsbKitNtStatus::CANCELLED, UsbKitUsbdStatus::CANCELED,
                   UsbKitError::OPERATION_ABORTED);
  }
  m_pending.erase(std::find(m_pending.begin(), m_pending.end(), t));
  SetStatusLocked(t->nt, t->usbd, t->lastError);
  length = t->actual;
  const bool ok = t->nt == UsbKitNtStatus::SUCCESS;
  // Unbinding makes the overlapped usable for another BeginDataXfer. It is left alone when it is
  // bound to a different transfer.
  if (overlapped != nullptr && overlapped->Bound() == t) overlapped->Bind(nullptr);
  // Status and length were copied out above, because the context may be handed to the next
  // transfer from here on.
  RecycleLocked(t);
  return ok;
}

// Cancelled transfers stay in the queue and keep their contexts until FinishDataXfer collects each
// one. Those already done keep their results.
void EmulatedEndpoint::Abort() {
  auto lock = m_device.Bus().Lock();
  bool hadPending = false;
  for (Transfer* t : m_pending) {
    if (t->done) continue;
    hadPending = true;
    CompleteLocked(*t, UsbKitNtStatus::CANCELLED, UsbKitUsbdStatus::CANCELED,
                   UsbKitError::OPERATION_ABORTED);
  }
  // The kit reports "I/O pending" while the cancelled transfers wait to be collected.
  if (hadPending) SetStatusLocked(UsbKitNtStatus::CANCELLED, UsbKitUsbdStatus::CANCELED, UsbKitError::IO_PENDING);
  // Wakes threads blocked in WaitLocked, which then find their transfer done.
  m_device.Bus().Wake().notify_all();
}

bool EmulatedEndpoint::VendorRequest(UsbKitDirection direction, std::uint8_t request,
                                     std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                                     std::int32_t& length) {
  EmulatedInstrument* rebooting = nullptr;
  {
    auto lock = m_device.Bus().Lock();
    const std::int32_t requested = length;
    length = 0;
    if (m_role != Role::Control || requested < 0 || (requested > 0 && data == nullptr)) {
      SetInvalidLocked();
      return false;
    }
    EmulatedInstrument* instrument = ConnectedOrFailLocked();
    if (instrument == nullptr) return false;
    // The one vendor request the firmware knows: 0x80, value 0, index 0, no data, host to
    // device: reboot.  Anything else stalls.
    if (direction != UsbKitDirection::HostToDevice || request != REBOOT_REQUEST || value != 0 ||
        index != 0 || requested != 0) {
      // Clearing length before the checks means a stalled request also reports zero bytes moved.
      SetStatusLocked(UsbKitNtStatus::UNSUCCESSFUL, UsbKitUsbdStatus::STALL_PID, UsbKitError::GEN_FAILURE);
      return false;
    }
    // Success is recorded while the instrument is still connected, as the reboot itself gives no
    // status back to the host.
    SetStatusLocked(UsbKitNtStatus::SUCCESS, UsbKitUsbdStatus::SUCCESS, UsbKitError::SUCCESS);
    rebooting = instrument;
  }
  // Runs outside the block above, so this function no longer holds the bus lock when the reboot
  // starts and removal handling can take its locks in order.
  rebooting->Reboot();  // after the status stage: the device leaves the bus
  return true;
}

}  // namespace VYX_API
