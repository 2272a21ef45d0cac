#pragma once
// The device manager on the emulated Orlin instrument for the calibration self-test
// tests: the nominal calibration set, the real RF control and IQ block consumer and the
// default Orlin objects; the synchronised waits summed (and moving the manual clock when
// the bus runs on it); the engineering folder made; the tests reached through the
// engine's slot 213.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "devices/common/CalibrationBase.h"
#include "devices/orlin/cCalibrationOrlin.h"
#include "platform/instrument/SystemClock.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {

// The manager on the emulated Orlin instrument with the default Orlin objects.
class OrlinSelfTestRig {
 public:
  // realTime: frames flow at the live rate (for the tests that capture); else the
  // manual clock, which the synchronised waits move.
  OrlinSelfTestRig(const std::string& description, bool realTime)
      : bench(description, realTime ? std::shared_ptr<EmulatorClock>(std::make_shared<SystemClock>())
                                    : std::shared_ptr<EmulatorClock>()) {
    bench.factory->realRFControl = true;
    bench.factory->defaultOrlinObjects = true;
    bench.factory->defaultOrlinCalibration = true;
    bench.factory->realIQConsumer = true;
    bench.factory->orlinLockPollClock = [this] { return m_lockClockUs += 1000; };
    auto clock = bench.clock;
    bench.factory->synchronizedWait = [this, clock, realTime](unsigned ms) {
      waitedMs += ms;
      if (!realTime) clock->AdvanceMs(ms);
    };
  }
  void Connect() {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    engine = dynamic_cast<VYXOrlin_API::cCalibrationOrlin*>(cDataManager::Current()->GetCalibration());
    ASSERT_NE(engine, nullptr);
    std::filesystem::create_directories(vyx::os::engineeringRoot());
    std::filesystem::permissions(vyx::os::engineeringRoot(), std::filesystem::perms::owner_all);
  }
  ReturnStatus Run(std::int32_t test) { return engine->RunCalibrationSelfTest(test, 0, 0.0, 0.0); }
  CalibrationBlocks& Blocks() { return bench.Firmware().Blocks(); }

  ManagerTestBench bench;
  VYXOrlin_API::cCalibrationOrlin* engine = nullptr;
  std::uint64_t waitedMs = 0;

 private:
  std::int64_t m_lockClockUs = 0;
};

inline std::string SelfTestFileText(const char* windowsPath) {
  std::ifstream in(vyx::os::engineeringFilePath(windowsPath), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace VYX_API::test
