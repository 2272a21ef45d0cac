#pragma once
// Common fixture of the calibration-table tests: an engineering folder with
// its "_pelterra" folder, every log category on and no option set, the
// masks restored and the folder removed afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogBlockLayout.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {

class CalibTableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = vyx::os::engineeringRoot();
    std::filesystem::create_directories(root / "_pelterra");
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
    GlobalLogger& log = GLOGGER();
    savedLogMask = log.getCurrentLogMask();
    savedOptionMask = log.getCurrentOptionMask();
    log.setCurrentLogMask(~0ull);
    log.setCurrentOptionMask(0);
    log.resetLog();
  }
  void TearDown() override {
    GLOGGER().setCurrentLogMask(savedLogMask);
    GLOGGER().setCurrentOptionMask(savedOptionMask);
    std::error_code ec;
    std::filesystem::remove_all(root / "_pelterra", ec);
  }

  // The log text written since the last reset.
  static std::string Log() {
    std::vector<char> buf(LogBlock::kBlockSize);
    GLOGGER().dumpLogData(buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
  }

  std::filesystem::path root;
  std::uint64_t savedLogMask = 0, savedOptionMask = 0;
};

}  // namespace VYX_API::test
