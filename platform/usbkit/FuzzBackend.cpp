/*
 * Stands in for a USB device by answering its reads from a byte script, or, when given an inner
 * backend, passes calls on and records the answers in the same format. The script is shared by the
 * backend, its devices and their endpoints, and has one read position, so a replay gives the
 * recorded answers only if reads finish in the recorded order. Commands sent out are remembered,
 * because a scripted reply can copy header bytes from the last one.
 */
#include "platform/usbkit/FuzzBackend.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace VYX_API {

// Appends one chunk: flags, length as two bytes with the low one first, then the data. A length of
// 300, if under the cap, is stored as 0x2C, 0x01. Data beyond kMaxChunkBytes is dropped, and Reply
// must read this same layout.
void FuzzScript::Add(std::uint8_t flags, const std::uint8_t* data, std::size_t length) {
  length = std::min(length, FuzzBackend::kMaxChunkBytes);
  bytes.push_back(flags);
  bytes.push_back(static_cast<std::uint8_t>(length));
  bytes.push_back(static_cast<std::uint8_t>(length >> 8));
  bytes.insert(bytes.end(), data, data + length);
}

namespace {

// Bit 7 of a USB endpoint address gives the direction: set means towards the host.
constexpr std::uint8_t kCommandOut = 0x01;
constexpr std::uint8_t kCommandIn = 0x81;
constexpr std::uint8_t kDataIn = 0x82;

// Keeps the buffer and its size from BeginDataXfer until FinishDataXfer, which is when a replay
// fills it.
class FuzzTransfer : public UsbKitTransfer {
 public:
  std::uint8_t* buffer = nullptr;
  std::int32_t length = 0;
};

// One endpoint: replays the script, or forwards to inner and records.
class FuzzEndpoint : public UsbKitControlEndpoint {
 public:
  FuzzEndpoint(std::shared_ptr<FuzzScript> script, std::uint8_t address, UsbKitEndpoint* inner)
      : m_script(std::move(script)), m_address(address), m_inner(inner) {}

  std::uint8_t Address() const override { return m_address; }
  UsbKitEndpointKind Kind() const override {
    return m_address == 0 ? UsbKitEndpointKind::Control : UsbKitEndpointKind::Bulk;
  }

  bool XferData(std::uint8_t* buffer, std::int32_t& length) override {
    if (!IsIn()) {
      // The command is kept before it is sent, so it counts even if the transfer fails. The full
      // list grows only while recording.
      if (m_address == kCommandOut && buffer != nullptr && length > 0) {
        m_script->lastCommand.assign(buffer, buffer + length);
        if (m_inner != nullptr) m_script->commands.push_back(m_script->lastCommand);
      }
      if (m_inner != nullptr) return m_inner->XferData(buffer, length);
      return Succeed();
    }
    if (m_inner != nullptr) {
      const bool ok = m_inner->XferData(buffer, length);
      Record(ok, buffer, length);
      return ok;
    }
    return Reply(buffer, length);
  }

  // A replay takes nothing from the script here; chunks are handed out in the order transfers are
  // finished, not begun. The buffer must stay valid until then.
  UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length, UsbKitOverlapped* overlapped) override {
    if (m_inner != nullptr) return m_inner->BeginDataXfer(buffer, length, overlapped);
    auto* t = new FuzzTransfer;
    t->buffer = buffer;
    t->length = length;
    if (overlapped != nullptr) overlapped->Bind(t);
    m_pending.push_back(t);
    return t;
  }
  bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) override {
    if (m_inner != nullptr) return m_inner->WaitForXfer(overlapped, timeoutMs);
    // Nothing to wait for: a scripted timeout shows up as a failed FinishDataXfer.
    return true;
  }
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer* context) override {
    if (m_inner != nullptr) {
      const bool ok = m_inner->FinishDataXfer(buffer, length, overlapped, context);
      Record(ok, buffer, length);
      return ok;
    }
    // The context must come from this endpoint's BeginDataXfer and be finished once only, as it is
    // deleted below.
    auto* t = static_cast<FuzzTransfer*>(context);
    // Unbound so that the overlapped does not keep a pointer to the deleted transfer.
    if (overlapped != nullptr && overlapped->Bound() == t) overlapped->Bind(nullptr);
    m_pending.remove(t);
    const bool cancelled = t == nullptr || m_aborted;
    std::int32_t capacity = t != nullptr ? t->length : 0;
    std::uint8_t* target = t != nullptr ? t->buffer : buffer;
    delete t;
    if (cancelled) {
      length = 0;
      // The abort lasts until the last pending transfer is finished. With two pending, the first
      // finish keeps the flag and the second clears it; a transfer begun in between is cancelled
      // too.
      m_aborted = !m_pending.empty() && m_aborted;
      return Fail(UsbKitNtStatus::CANCELLED, UsbKitUsbdStatus::CANCELED, UsbKitError::OPERATION_ABORTED);
    }
    // The size given to BeginDataXfer counts, not the one passed in here.
    length = capacity;
    return Reply(target, length);
  }
  void Abort() override {
    if (m_inner != nullptr) return m_inner->Abort();
    // With nothing pending the flag stays clear, or it would cancel a later transfer.
    if (!m_pending.empty()) m_aborted = true;
  }
  std::uint32_t TimeOut() const override { return m_inner != nullptr ? m_inner->TimeOut() : m_timeOut; }
  void SetTimeOut(std::uint32_t timeoutMs) override {
    if (m_inner != nullptr) m_inner->SetTimeOut(timeoutMs);
    m_timeOut = timeoutMs;
  }
  std::uint32_t NtStatus() const override { return m_inner != nullptr ? m_inner->NtStatus() : m_nt; }
  std::uint32_t UsbdStatus() const override { return m_inner != nullptr ? m_inner->UsbdStatus() : m_usbd; }
  std::uint32_t LastError() const override { return m_inner != nullptr ? m_inner->LastError() : m_error; }

  bool VendorRequest(UsbKitDirection direction, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                     std::uint8_t* data, std::int32_t& length) override {
    if (m_inner != nullptr) {
      // The cast holds only for the endpoint at address 0, whose inner one FuzzDevice::Open takes
      // from ControlEndpoint().
      auto* control = static_cast<UsbKitControlEndpoint*>(m_inner);
      const bool ok = control->VendorRequest(direction, request, value, index, data, length);
      if (direction == UsbKitDirection::DeviceToHost) Record(ok, data, length);
      return ok;
    }
    // Requests to the device use no chunk, just as recording adds none for them.
    if (direction == UsbKitDirection::HostToDevice) return Succeed();
    return Reply(data, length);
  }

  ~FuzzEndpoint() override {
    // Frees transfers that were begun but never finished.
    for (FuzzTransfer* t : m_pending) delete t;
  }

 private:
  // The next chunk into buffer (at most length bytes); length: the bytes moved.
  bool Reply(std::uint8_t* buffer, std::int32_t& length) {
    FuzzScript& s = *m_script;
    // A script that has run out answers every further read with a timeout and no bytes.
    if (s.position >= s.bytes.size()) {
      length = 0;
      return Fail(UsbKitNtStatus::IO_TIMEOUT, UsbKitUsbdStatus::TIMEOUT, UsbKitError::SEM_TIMEOUT);
    }
    const std::uint8_t flags = s.bytes[s.position++];
    std::size_t chunk = 0;
    // Missing length bytes count as zero, so a script may end anywhere.
    for (int k = 0; k < 2 && s.position < s.bytes.size(); ++k) chunk |= std::size_t{s.bytes[s.position++]} << (8 * k);
    // A length that claims more than the script still holds is cut to the rest.
    chunk = std::min(chunk, s.bytes.size() - s.position);
    const std::size_t capacity = buffer != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t moved = std::min(chunk, capacity);
    if (moved > 0) std::memcpy(buffer, s.bytes.data() + s.position, moved);
    // The whole chunk is passed over even if the buffer was smaller. With a chunk of 10 and room
    // for 4, 4 bytes are copied and the next read still starts at a flags byte.
    s.position += chunk;
    // Bytes 0, 1, 4 and 5 come from the last command, so the reply can match a command the script
    // could not know. Bytes 2 and 3 are left to the length patch.
    if ((flags & FuzzBackend::FLAG_PATCH_HEADER) != 0 && s.lastCommand.size() >= 6) {
      for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}})
        if (k < moved) buffer[k] = s.lastCommand[k];
    }
    // Stores the count of bytes moved, low byte first: 300 gives 0x2C in byte 2 and 0x01 in byte
    // 3.
    if ((flags & FuzzBackend::FLAG_PATCH_LENGTH) != 0) {
      if (moved > 2) buffer[2] = static_cast<std::uint8_t>(moved);
      if (moved > 3) buffer[3] = static_cast<std::uint8_t>(moved >> 8);
    }
    length = static_cast<std::int32_t>(moved);
    // A failing chunk has still delivered its bytes and length.
    if ((flags & FuzzBackend::FLAG_FAIL) != 0)
      return Fail(UsbKitNtStatus::IO_TIMEOUT, UsbKitUsbdStatus::TIMEOUT, UsbKitError::SEM_TIMEOUT);
    return Succeed();
  }
  // No patch flag is set, so recorded bytes replay as they were. Only the fact of a failure is
  // kept: on replay each one becomes a timeout.
  void Record(bool ok, const std::uint8_t* buffer, std::int32_t length) {
    const std::size_t n = buffer != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0;
    m_script->Add(ok ? 0 : FuzzBackend::FLAG_FAIL, buffer, n);
  }
  bool Succeed() {
    m_nt = UsbKitNtStatus::SUCCESS;
    m_usbd = UsbKitUsbdStatus::SUCCESS;
    m_error = UsbKitError::SUCCESS;
    return true;
  }
  bool Fail(std::uint32_t nt, std::uint32_t usbd, std::uint32_t error) {
    m_nt = nt;
    m_usbd = usbd;
    m_error = error;
    return false;
  }

  std::shared_ptr<FuzzScript> m_script;
  std::uint8_t m_address;
  // Borrowed from the inner device; null selects replay.
  UsbKitEndpoint* m_inner;
  std::list<FuzzTransfer*> m_pending;
  bool m_aborted = false;
  std::uint32_t m_timeOut = 1000;
  std::uint32_t m_nt = 0, m_usbd = 0, m_error = 0;
};

class FuzzDevice : public UsbKitDevice {
 public:
  FuzzDevice(std::shared_ptr<FuzzScript> script, std::unique_ptr<UsbKitDevice> inner)
      : m_script(std::move(script)), m_inner(std::move(inner)) {}

  int DeviceCount() override { return m_inner != nullptr ? m_inner->DeviceCount() : 1; }
  bool Open(int index) override {
    // Drops the old endpoints first, as they point into the inner device. The script position is
    // not rewound, so a reopened device goes on where it stopped.
    Close();
    if (m_inner != nullptr) {
      if (!m_inner->Open(index)) return false;
    } else if (index != 0) {
      // The only valid index, as DeviceCount gives 1 in a replay.
      return false;
    }
    m_open = true;
    m_commandOut = Make(kCommandOut, Inner(&UsbKitDevice::CommandOutEndpoint));
    m_commandIn = Make(kCommandIn, Inner(&UsbKitDevice::CommandInEndpoint));
    m_dataIn = Make(kDataIn, Inner(&UsbKitDevice::DataInEndpoint));
    m_control = Make(0, m_inner != nullptr ? m_inner->ControlEndpoint() : nullptr);
    return true;
  }
  void Close() override {
    if (m_inner != nullptr) m_inner->Close();
    m_open = false;
    m_commandOut.reset();
    m_commandIn.reset();
    m_dataIn.reset();
    m_control.reset();
  }
  bool Reset() override {
    // The device is left closed, so its endpoints are null until the next Open.
    Close();
    return m_inner != nullptr ? m_inner->Reset() : true;
  }
  bool IsOpen() const override { return m_open; }
  // Just a non-zero value while open, not a system handle.
  UsbKitHandle DeviceHandle() const override { return m_open ? reinterpret_cast<UsbKitHandle>(this) : 0; }
  std::uint16_t VendorId() const override {
    return m_inner != nullptr ? m_inner->VendorId() : (m_open ? USB_VID_VYX : 0);
  }
  std::uint16_t ProductId() const override {
    return m_inner != nullptr ? m_inner->ProductId() : (m_open ? USB_PID_BEXEL : 0);
  }
  std::wstring SerialNumber() const override {
    return m_inner != nullptr ? m_inner->SerialNumber() : (m_open ? L"B0000001" : L"");
  }
  std::wstring Product() const override {
    return m_inner != nullptr ? m_inner->Product() : (m_open ? L"VYXB06A" : L"");
  }
  bool IsSuperSpeed() const override { return m_inner != nullptr ? m_inner->IsSuperSpeed() : m_open; }
  UsbKitEndpoint* DataInEndpoint() override { return m_dataIn.get(); }
  UsbKitEndpoint* CommandInEndpoint() override { return m_commandIn.get(); }
  UsbKitEndpoint* CommandOutEndpoint() override { return m_commandOut.get(); }
  UsbKitControlEndpoint* ControlEndpoint() override { return m_control.get(); }
  void SetRemovalCallback(UsbKitRemovalCallback callback) override {
    if (m_inner != nullptr) m_inner->SetRemovalCallback(std::move(callback));
  }
  std::uint32_t LastError() const override { return m_inner != nullptr ? m_inner->LastError() : 0; }
  std::string LastErrorText() const override { return m_inner != nullptr ? m_inner->LastErrorText() : ""; }

 private:
  // A recording device lacks the endpoints its inner device lacks.
  std::unique_ptr<FuzzEndpoint> Make(std::uint8_t address, UsbKitEndpoint* inner) {
    if (m_inner != nullptr && inner == nullptr) return nullptr;
    return std::make_unique<FuzzEndpoint>(m_script, address, inner);
  }
  // Taking the getter as a member pointer puts the null check in one place. The control endpoint
  // has another return type, so Open checks that one itself.
  UsbKitEndpoint* Inner(UsbKitEndpoint* (UsbKitDevice::*get)()) {
    return m_inner != nullptr ? (m_inner.get()->*get)() : nullptr;
  }

  std::shared_ptr<FuzzScript> m_script;
  std::unique_ptr<UsbKitDevice> m_inner;
  bool m_open = false;
  // Declared after m_inner and so destroyed before it, while the inner endpoints still exist.
  std::unique_ptr<FuzzEndpoint> m_commandOut, m_commandIn, m_dataIn, m_control;
};

}  // namespace

FuzzBackend::FuzzBackend(std::shared_ptr<FuzzScript> script) : m_script(std::move(script)) {}

FuzzBackend::FuzzBackend(std::shared_ptr<FuzzScript> script, std::shared_ptr<UsbKitBackend> inner)
    : m_script(std::move(script)), m_inner(std::move(inner)) {}

std::unique_ptr<UsbKitDevice> FuzzBackend::CreateDevice() {
  // Without an inner backend the device gets a null inner device, which makes it replay.
  return std::make_unique<FuzzDevice>(m_script, m_inner != nullptr ? m_inner->CreateDevice() : nullptr);
}

}  // namespace VYX_API
