// Register write packets through the USB controller against the emulated
// instrument.
//
// ours:WriteRegisters/<n>       cUSBController::WriteRegisters with n items: one
//                               request and its reply per iteration.
// ref_rawkit:WriteRegisters/<n> the same packet built by hand and sent straight
//                               through the kit's endpoints (no controller): the
//                               emulator's own cost and the floor for ours.
//
// ours:CaptureMutexNestedPair  the named mutex alone, taken twice nested as a
//                               command takes it (part of host_us/cmd).
//
// Counters: cmds/s (round trips per second) and, for ours, host_us/cmd: the
// time per command outside the emulated backend (the tap times every call
// into it), i.e. the controller's own cost (packet building and checking,
// the named mutex, log-mask tests, the kit wrappers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/UsbKitTap.h"
#include "api/usb/UsbCaptureMutex.h"
#include "api/usb/cUSBController.h"
#include "hostutil/ScopedGlobalMutex.h"
#include "bench/BenchPrivatePrefix.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

struct Rig {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<EmulatedBus> bus;
  std::shared_ptr<test::UsbKitTap> tap;

  Rig() {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EmulatorConfig::Parse("bexel:B0000001", specs, error);
    bus = std::make_shared<EmulatedBus>(specs, clock);
    tap = std::make_shared<test::UsbKitTap>(std::make_shared<EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
  }
};

std::vector<RegisterEntry> Items(int n) {
  std::vector<RegisterEntry> items;
  for (int i = 0; i < n; ++i) items.push_back({0x0200u + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)});
  return items;
}

void Ours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rig rig;
  cUSBController usb(nullptr, rig.tap);
  if (usb.Connect(0) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  auto items = Items(n);
  const std::uint64_t kitBefore = rig.tap->Record().kitNs.load();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!usb.WriteRegisters(items.data(), n)) {
      state.SkipWithError("write failed");
      return;
    }
  }
  const double totalNs =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  const double kitNs = static_cast<double>(rig.tap->Record().kitNs.load() - kitBefore);
  const double commands = static_cast<double>(state.iterations());
  state.counters["cmds/s"] = benchmark::Counter(commands, benchmark::Counter::kIsRate);
  state.counters["host_us/cmd"] = (totalNs - kitNs) / commands / 1000.0;
  state.counters["kit_us/cmd"] = kitNs / commands / 1000.0;
}

void RefRawKit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rig rig;
  {
    cUSBController usb(nullptr, rig.tap);  // the same instrument state as ours: connected, large packets
    usb.Connect(0);
  }
  auto device = rig.tap->CreateDevice();
  device->Open(0);
  UsbKitEndpoint* out = device->CommandOutEndpoint();
  UsbKitEndpoint* in = device->CommandInEndpoint();
  std::vector<std::uint8_t> buffer(3072);
  std::uint16_t sequence = 0;
  for (auto _ : state) {
    std::vector<std::uint16_t> w = {sequence++, 0, 5, static_cast<std::uint16_t>(n)};
    for (int i = 0; i < n; ++i) {
      w.push_back(static_cast<std::uint16_t>(0x0200 + i));
      w.push_back(static_cast<std::uint16_t>(i));
    }
    w.push_back(0xFFFF);
    w[1] = static_cast<std::uint16_t>(2 * w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
      buffer[2 * i] = static_cast<std::uint8_t>(w[i]);
      buffer[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
    }
    std::int32_t length = w[1] < 1024 ? w[1] : 3072;
    std::int32_t capacity = 3072;
    if (!out->XferData(buffer.data(), length) || !in->XferData(buffer.data(), capacity) || buffer[6] != 0) {
      state.SkipWithError("raw transfer failed");
      return;
    }
  }
  state.counters["cmds/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What every command spends on "QVN_USB_CAPTURE" alone: the operation's lock
// and xferPacket's nested one.
void CaptureMutex(benchmark::State& state) {
  GlobalMutex* mutex = UsbCaptureMutex::Capture();
  if (mutex == nullptr) {
    state.SkipWithError("no mutex");
    return;
  }
  for (auto _ : state) {
    ScopedGlobalMutex outer(*mutex, "WriteRegisters");
    ScopedGlobalMutex inner(*mutex, "xferPacket");
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(CaptureMutex)->Name("ours:CaptureMutexNestedPair");
BENCHMARK(Ours)->Name("ours:WriteRegisters")->Arg(1)->Arg(253)->Arg(765);
BENCHMARK(RefRawKit)->Name("ref_rawkit:WriteRegisters")->Arg(1)->Arg(253)->Arg(765);
