/*
 * Opens one instrument of the bus at a time and hands out endpoints tied to that opening. Open
 * notes the instrument's generation and takes a fresh handle, and the endpoints go through
 * ConnectedLocked before each use to learn whether that same attachment still exists. State is
 * guarded by the bus lock, except the removal callback, which has its own lock so that it can be
 * copied and called without the bus lock.
 */
#include "platform/instrument/EmulatedDevice.h"

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatedInstrument.h"

namespace VYX_API {

namespace {

// Widens char by char without decoding, so a multi-byte character would become several wide ones.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

EmulatedDevice::EmulatedDevice(std::shared_ptr<EmulatedBus> bus) : m_bus(std::move(bus)) {
  m_bus->Register(this);
}

EmulatedDevice::~EmulatedDevice() {
  // Leaving the registry comes first, so that no removal notice can reach the object while it is
  // being torn down.
  m_bus->Unregister(this);
  Close();
}

void EmulatedDevice::Fail(std::uint32_t error, std::string text) {
  m_lastError = error;
  m_lastErrorText = std::move(text);
}

int EmulatedDevice::DeviceCount() {
  auto lock = m_bus->Lock();
  const int n = static_cast<int>(m_bus->EnumerateLocked().size());
  if (n == 0) Fail(UsbKitError::DEVICE_NOT_CONNECTED, "no instrument on the emulated bus");
  return n;
}

bool EmulatedDevice::Open(int index) {
  // Declared before the lock so that it is destroyed after it: the notices go out with the bus
  // lock released.
  EmulatedBus::DueRemovalScope notices(*m_bus);  // a fault may take it off the bus at the open
  auto lock = m_bus->Lock();
  // The earlier opening is dropped before the index is checked, so a failed Open leaves the device
  // closed.
  CloseLocked();
  const auto present = m_bus->EnumerateLocked();
  if (index < 0 || index >= static_cast<int>(present.size())) {
    Fail(UsbKitError::DEVICE_NOT_CONNECTED, "no device at index " + std::to_string(index));
    return false;
  }
  const auto& instrument = present[static_cast<std::size_t>(index)];
  if (instrument->TakeOpenFailureLocked()) {
    Fail(UsbKitError::GEN_FAILURE, "open of device " + std::to_string(index) + " failed (injected)");
    return false;
  }
  m_open = instrument;
  m_generation = instrument->GenerationLocked();
  m_handle = m_bus->NextHandleLocked();
  instrument->OpenedLocked();
  m_control = std::make_unique<EmulatedEndpoint>(*this, EmulatedEndpoint::Role::Control);
  // An instrument that does not answer commands gets the control endpoint alone, and the other
  // three getters return null.
  if (instrument->Spec().AnswersCommands()) {
    m_commandOut = std::make_unique<EmulatedEndpoint>(*this, EmulatedEndpoint::Role::CommandOut);
    m_commandIn = std::make_unique<EmulatedEndpoint>(*this, EmulatedEndpoint::Role::CommandIn);
    m_dataIn = std::make_unique<EmulatedEndpoint>(*this, EmulatedEndpoint::Role::DataIn);
  }
  // Despite its name, Fail is used here to clear the error and text of an earlier failure.
  Fail(UsbKitError::SUCCESS, {});
  return true;
}

// Each endpoint's destructor takes the bus lock again, which works because that lock is recursive.
// Endpoint pointers handed out earlier dangle after this.
void EmulatedDevice::CloseLocked() {
  m_dataIn.reset();
  m_commandIn.reset();
  m_commandOut.reset();
  m_control.reset();
  m_open.reset();
  m_handle = 0;
  m_generation = 0;
}

void EmulatedDevice::Close() {
  auto lock = m_bus->Lock();
  CloseLocked();
}

// Closes without reopening. The result says whether any instrument is on the bus, and the caller
// has to call Open again.
bool EmulatedDevice::Reset() {
  auto lock = m_bus->Lock();
  CloseLocked();
  return !m_bus->EnumerateLocked().empty();
}

bool EmulatedDevice::IsOpen() const {
  auto lock = m_bus->Lock();
  // The handle is cleared by CloseLocked and not by a removal, so this stays true for a vanished
  // instrument until the host closes it.
  return m_handle != 0;
}

UsbKitHandle EmulatedDevice::DeviceHandle() const {
  auto lock = m_bus->Lock();
  return m_handle;
}

std::uint16_t EmulatedDevice::VendorId() const {
  auto lock = m_bus->Lock();
  return m_open ? m_open->Spec().vendorId : 0;
}

std::uint16_t EmulatedDevice::ProductId() const {
  auto lock = m_bus->Lock();
  return m_open ? m_open->Spec().productId : 0;
}

std::wstring EmulatedDevice::SerialNumber() const {
  auto lock = m_bus->Lock();
  return m_open ? Widen(m_open->Spec().serial) : std::wstring();
}

std::wstring EmulatedDevice::Product() const {
  auto lock = m_bus->Lock();
  return m_open ? Widen(m_open->Spec().product) : std::wstring();
}

bool EmulatedDevice::IsSuperSpeed() const {
  auto lock = m_bus->Lock();
  return m_open && m_open->Spec().superSpeed;
}

UsbKitEndpoint* EmulatedDevice::DataInEndpoint() {
  auto lock = m_bus->Lock();
  return m_dataIn.get();
}

UsbKitEndpoint* EmulatedDevice::CommandInEndpoint() {
  auto lock = m_bus->Lock();
  return m_commandIn.get();
}

UsbKitEndpoint* EmulatedDevice::CommandOutEndpoint() {
  auto lock = m_bus->Lock();
  return m_commandOut.get();
}

UsbKitControlEndpoint* EmulatedDevice::ControlEndpoint() {
  auto lock = m_bus->Lock();
  return m_control.get();
}

void EmulatedDevice::SetRemovalCallback(UsbKitRemovalCallback callback) {
  std::lock_guard<std::mutex> guard(m_callbackLock);
  m_removal = std::move(callback);
}

std::uint32_t EmulatedDevice::LastError() const {
  auto lock = m_bus->Lock();
  return m_lastError;
}

std::string EmulatedDevice::LastErrorText() const {
  auto lock = m_bus->Lock();
  return m_lastErrorText;
}

EmulatedInstrument* EmulatedDevice::ConnectedLocked() {
  // Presence alone is not enough: an instrument that rebooted is present again, but its generation
  // no longer equals the one noted at Open, so the old opening stays dead.
  if (!m_open || !m_open->PresentLocked() || m_open->GenerationLocked() != m_generation) return nullptr;
  return m_open.get();
}

void EmulatedDevice::NotifyIfHolding(EmulatedInstrument& instrument) {
  UsbKitHandle handle = 0;
  {
    auto lock = m_bus->Lock();
    if (m_open.get() != &instrument) return;
    // The handle is copied under the bus lock and the callback under its own, then the call is
    // made with both released. The callback may therefore use this device, for example to close
    // it.
    handle = m_handle;
  }
  UsbKitRemovalCallback callback;
  {
    std::lock_guard<std::mutex> guard(m_callbackLock);
    callback = m_removal;
  }
  if (callback && handle != 0) callback(handle);
}

}  // namespace VYX_API
