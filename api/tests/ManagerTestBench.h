#pragma once
// Test bench of the device manager and the exported device functions: the
// emulated bus of USBTestBench behind its recording tap, installed as the
// process's device-layer factory (FakeDeviceLayerFactory) so that every
// manager the exports make runs the real controller against the emulator,
// with fake family objects, a recording consumer in every consumer slot and
// one journal of their calls.  The journal's
// entries carry the number of USB commands sent when the call came.  The
// bench deletes any manager left behind and restores the default factory,
// the option mask, the self-test level and the monitor's start at connect
// (off while it lives) when it goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/AuxMonitor.h"
#include "api/manager/PostLevel.h"
#include "api/manager/cDataManager.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDeviceLayerFactory.h"

namespace VYX_API::test {

class ManagerTestBench : public USBTestBench {
 public:
  explicit ManagerTestBench(const std::string& description = "bexel:B0000001") : USBTestBench(description) { Install(); }
  explicit ManagerTestBench(const std::vector<InstrumentSpec>& specs) : USBTestBench(specs) { Install(); }
  // The bus on busClock (real time, for runs whose frames must flow).
  ManagerTestBench(const std::string& description, std::shared_ptr<EmulatorClock> busClock)
      : USBTestBench(description, std::move(busClock)) {
    Install();
  }
  ~ManagerTestBench() {
    DEVICE_Disconnect();
    cDataManager::SetFactory(nullptr);
    GLOGGER().setCurrentOptionMask(0);
    PostLevel::Set(PostLevel::NONE);
    AuxMonitor::SetStartAtConnect(true);
  }

  // Command numbers of the packets sent so far, in order.
  std::vector<std::uint16_t> Commands() {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < Wire().Count(); ++i) {
      const std::vector<std::uint16_t> words = Wire().Words(i);
      if (words.size() > 2) out.push_back(words[2]);
    }
    return out;
  }
  // Index of the first packet with this command at or after position from; npos when none.
  std::size_t FindCommand(std::uint16_t command, std::size_t from = 0) {
    const std::vector<std::uint16_t> commands = Commands();
    for (std::size_t i = from; i < commands.size(); ++i) {
      if (commands[i] == command) return i;
    }
    return std::string::npos;
  }

  std::shared_ptr<FakeDeviceLayerFactory> factory;

 private:
  void Install() {
    StartLog(LOG_ERROR | LOG_CONNECTION | LOG_CONNECTION_ISSUES | LOG_TRACE);
    PostLevel::Set(PostLevel::NONE);
    // A running monitor polls on a thread of its own, which would interleave
    // its commands with a test's: a test that wants it switches it on.
    AuxMonitor::SetStartAtConnect(false);
    factory = std::make_shared<FakeDeviceLayerFactory>(tap, FakeClock());
    auto record = tap;
    factory->journal.probe = [record] { return record->Record().Count(); };
    cDataManager::SetFactory(factory);
  }
};

}  // namespace VYX_API::test
