#pragma once
// A USB device kit backend that sits between the host and another backend
// (the emulated instrument) and records what crosses the command endpoints:
// every command bulk-out transfer as sent (bytes and length), the capacity
// of every command bulk-in read, and the time spent inside the wrapped
// backend's transfers.  Tests use it to check the wire format the host
// produces; the benchmarks use the times to separate the host's cost from
// the emulator's.  Header-only, so the benchmarks can use it without the test
// support library.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/usbkit/UsbKitBackend.h"
#include "platform/usbkit/UsbKitDevice.h"
#include "platform/usbkit/UsbKitEndpoint.h"

namespace VYX_API::test {

struct UsbKitTapRecord {
  std::mutex lock;
  std::vector<std::vector<std::uint8_t>> sent;  // command bulk-out transfers, as sent
  std::vector<std::thread::id> senders;         // the thread that sent each of them
  std::vector<std::int32_t> readCapacities;     // command bulk-in reads, capacity asked for
  std::atomic<std::uint64_t> kitNs{0};          // time inside the wrapped backend's command transfers
  // CPU time of the calling threads inside every call into the wrapped
  // backend's endpoints, the data endpoint's (frame generation) included,
  // and inside the device's open check (which the host asks at every
  // exported call, and the emulated one answers under the lock its frame
  // generation holds).
  std::atomic<std::uint64_t> kitCpuNs{0};
  bool recordPackets = true;                    // off in the benchmark

  // Words of sent transfer i (little-endian pairs).
  std::vector<std::uint16_t> Words(std::size_t i) {
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::uint16_t> w;
    const auto& b = sent.at(i);
    for (std::size_t k = 0; k + 1 < b.size(); k += 2) w.push_back(static_cast<std::uint16_t>(b[k] | (b[k + 1] << 8)));
    return w;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return sent.size();
  }
  // Whether transfer i was sent by the calling thread.
  bool SentByThisThread(std::size_t i) {
    std::lock_guard<std::mutex> g(lock);
    return senders.at(i) == std::this_thread::get_id();
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    sent.clear();
    senders.clear();
    readCapacities.clear();
  }
};

class UsbKitTapEndpoint : public UsbKitEndpoint {
 public:
  // out: a command bulk-out endpoint; data: the data endpoint, which is only
  // timed.
  UsbKitTapEndpoint(UsbKitEndpoint* inner, std::shared_ptr<UsbKitTapRecord> record, bool out, bool data = false)
      : m_inner(inner), m_record(std::move(record)), m_out(out), m_data(data) {}

  static std::uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(t.tv_nsec);
  }
  // call() on the wrapped endpoint, its CPU time counted.
  template <typename Call>
  decltype(auto) Timed(Call call) {
    const std::uint64_t start = ThreadCpuNs();
    auto result = call();
    m_record->kitCpuNs += ThreadCpuNs() - start;
    return result;
  }

  std::uint8_t Address() const override { return m_inner->Address(); }
  UsbKitEndpointKind Kind() const override { return m_inner->Kind(); }
  bool XferData(std::uint8_t* buffer, std::int32_t& length) override {
    if (m_record->recordPackets && !m_data) {
      std::lock_guard<std::mutex> g(m_record->lock);
      if (m_out) {
        m_record->sent.emplace_back(buffer, buffer + std::max(length, 0));
        m_record->senders.push_back(std::this_thread::get_id());
      } else {
        m_record->readCapacities.push_back(length);
      }
    }
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Timed([&] { return m_inner->XferData(buffer, length); });
    if (!m_data) {
      m_record->kitNs += static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    }
    return ok;
  }
  UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length, UsbKitOverlapped* overlapped) override {
    return Timed([&] { return m_inner->BeginDataXfer(buffer, length, overlapped); });
  }
  bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) override {
    return Timed([&] { return m_inner->WaitForXfer(overlapped, timeoutMs); });
  }
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer* context) override {
    return Timed([&] { return m_inner->FinishDataXfer(buffer, length, overlapped, context); });
  }
  void Abort() override {
    Timed([&] {
      m_inner->Abort();
      return true;
    });
  }
  std::uint32_t TimeOut() const override { return m_inner->TimeOut(); }
  void SetTimeOut(std::uint32_t timeoutMs) override { m_inner->SetTimeOut(timeoutMs); }
  std::uint32_t NtStatus() const override { return m_inner->NtStatus(); }
  std::uint32_t UsbdStatus() const override { return m_inner->UsbdStatus(); }
  std::uint32_t LastError() const override { return m_inner->LastError(); }

 private:
  UsbKitEndpoint* m_inner;
  std::shared_ptr<UsbKitTapRecord> m_record;
  bool m_out;
  bool m_data;
};

class UsbKitTapDevice : public UsbKitDevice {
 public:
  UsbKitTapDevice(std::unique_ptr<UsbKitDevice> inner, std::shared_ptr<UsbKitTapRecord> record)
      : m_inner(std::move(inner)), m_record(std::move(record)) {}

  int DeviceCount() override { return m_inner->DeviceCount(); }
  bool Open(int index) override { return m_inner->Open(index); }
  void Close() override { m_inner->Close(); }
  bool Reset() override { return m_inner->Reset(); }
  bool IsOpen() const override {
    const std::uint64_t start = UsbKitTapEndpoint::ThreadCpuNs();
    const bool open = m_inner->IsOpen();
    m_record->kitCpuNs += UsbKitTapEndpoint::ThreadCpuNs() - start;
    return open;
  }
  UsbKitHandle DeviceHandle() const override { return m_inner->DeviceHandle(); }
  std::uint16_t VendorId() const override { return m_inner->VendorId(); }
  std::uint16_t ProductId() const override { return m_inner->ProductId(); }
  std::wstring SerialNumber() const override { return m_inner->SerialNumber(); }
  std::wstring Product() const override { return m_inner->Product(); }
  bool IsSuperSpeed() const override { return m_inner->IsSuperSpeed(); }
  UsbKitEndpoint* DataInEndpoint() override { return Wrap(m_inner->DataInEndpoint(), false, true); }
  UsbKitEndpoint* CommandInEndpoint() override { return Wrap(m_inner->CommandInEndpoint(), false); }
  UsbKitEndpoint* CommandOutEndpoint() override { return Wrap(m_inner->CommandOutEndpoint(), true); }
  UsbKitControlEndpoint* ControlEndpoint() override { return m_inner->ControlEndpoint(); }
  void SetRemovalCallback(UsbKitRemovalCallback callback) override { m_inner->SetRemovalCallback(std::move(callback)); }
  std::uint32_t LastError() const override { return m_inner->LastError(); }
  std::string LastErrorText() const override { return m_inner->LastErrorText(); }

 private:
  UsbKitEndpoint* Wrap(UsbKitEndpoint* inner, bool out, bool data = false) {
    if (inner == nullptr) return nullptr;
    // The producer asks for the data endpoint while the controller may abort it.
    std::lock_guard<std::mutex> g(m_wrapLock);
    auto& slot = m_wrappers[{inner, data ? 2 : (out ? 1 : 0)}];
    if (!slot) slot = std::make_unique<UsbKitTapEndpoint>(inner, m_record, out, data);
    return slot.get();
  }

  std::unique_ptr<UsbKitDevice> m_inner;
  std::shared_ptr<UsbKitTapRecord> m_record;
  // One wrapper per endpoint the wrapped kit handed out and use (command
  // in, command out, data); an endpoint that a later open re-creates at the
  // same address reuses the wrapper of that use (a re-created bulk-out
  // endpoint can take the address a bulk-in one had, and must not be
  // recorded as a read).
  std::map<std::pair<UsbKitEndpoint*, int>, std::unique_ptr<UsbKitTapEndpoint>> m_wrappers;
  std::mutex m_wrapLock;
};

class UsbKitTap : public UsbKitBackend {
 public:
  explicit UsbKitTap(std::shared_ptr<UsbKitBackend> inner)
      : m_inner(std::move(inner)), m_record(std::make_shared<UsbKitTapRecord>()) {}

  std::string Name() const override { return "tap:" + m_inner->Name(); }
  bool IsAvailable() const override { return m_inner->IsAvailable(); }
  std::string StatusText() const override { return m_inner->StatusText(); }
  std::unique_ptr<UsbKitDevice> CreateDevice() override {
    return std::make_unique<UsbKitTapDevice>(m_inner->CreateDevice(), m_record);
  }

  UsbKitTapRecord& Record() { return *m_record; }

 private:
  std::shared_ptr<UsbKitBackend> m_inner;
  std::shared_ptr<UsbKitTapRecord> m_record;
};

}  // namespace VYX_API::test
