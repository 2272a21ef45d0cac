// Test bench of the frame path: an emulated Bexel instrument on a manual clock (waits jump
// to their deadline, nothing sleeps), a kit device object holding it open, its data
// endpoint as the frame source sees it (RecordingConsumer is the consumer its tests use).  The command packets are
// built here from the protocol's words, independent of the host's controller.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/manager/ConsumerSharedState.h"
#include "api/tests/Eventually.h"
#include "api/tests/support/RecordingConsumer.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbKitDataEndpoint.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace VYX_API::test {

// Bytes of one frame.
inline constexpr std::uint64_t kFrame = 16384;

class FrameTestBench {
 public:
  FrameTestBench() {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_TRUE(EmulatorConfig::Parse("bexel:B0001", specs, error)) << error;
    clock = std::make_shared<ManualClock>();
    bus = std::make_shared<EmulatedBus>(specs, clock);
    backend = std::make_unique<EmulatorBackend>(bus);
    device = backend->CreateDevice();
    EXPECT_TRUE(device->Open(0));
    data = std::make_unique<UsbKitDataEndpoint>(*device);
  }

  EmulatedInstrument& Instrument() { return bus->Instrument(0); }

  // Sends one command (words after the command, 0xFFFF added) and returns the reply status.
  std::uint16_t Command(std::uint16_t command, std::vector<std::uint16_t> args = {}) {
    std::vector<std::uint16_t> w = {m_sequence++, 0, command};
    w.insert(w.end(), args.begin(), args.end());
    w.push_back(0xFFFF);
    w[1] = static_cast<std::uint16_t>(2 * w.size());
    std::vector<std::uint8_t> out;
    for (std::uint16_t x : w) {
      out.push_back(static_cast<std::uint8_t>(x));
      out.push_back(static_cast<std::uint8_t>(x >> 8));
    }
    std::int32_t length = static_cast<std::int32_t>(out.size());
    if (!device->CommandOutEndpoint()->XferData(out.data(), length)) return 0xEEEE;
    std::vector<std::uint8_t> in(1024);
    std::int32_t got = 1024;
    if (!device->CommandInEndpoint()->XferData(in.data(), got) || got < 8) return 0xEEEE;
    return static_cast<std::uint16_t>(in[6] | (in[7] << 8));
  }
  void Run() { EXPECT_EQ(Command(1), 0); }
  void StopData() { EXPECT_EQ(Command(2), 0); }
  void WriteRegister(std::uint16_t address, std::uint16_t value) { EXPECT_EQ(Command(5, {1, address, value}), 0); }

  std::shared_ptr<ManualClock> clock;
  std::shared_ptr<EmulatedBus> bus;
  std::unique_ptr<EmulatorBackend> backend;
  std::unique_ptr<UsbKitDevice> device;
  std::unique_ptr<UsbKitDataEndpoint> data;

 private:
  std::uint16_t m_sequence = 1;
};

}  // namespace VYX_API::test
