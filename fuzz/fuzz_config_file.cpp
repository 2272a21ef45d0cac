// The hardware configuration file: the input is the file of a fresh, enabled
// object on a fake hardware class (tables) without RF control (forced
// settings change nothing), read by Reload; then the settings record and
// the dump that every read writes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "api/hardware/ConfigFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/EngineeringDir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static VYX_API::test::FakeDataManager manager;
  static VYX_API::test::FakeHW hw{manager, nullptr};
  VYX_API::ConfigFile config(&hw, nullptr);
  const std::string settings = vyx::os::engineeringFilePath(config.SettingsPath());
  const std::string dump = vyx::os::engineeringFilePath(config.DumpPath());
  FUZZ_CHECK(!settings.empty() && !dump.empty());
  {
    std::ofstream f(settings, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  config.SetEnabled(true);
  config.Reload();
  VYX_API::HwConfigSettings record{};
  config.GetSettings(&record);
  std::error_code ec;
  std::filesystem::remove(settings, ec);
  std::filesystem::remove(dump, ec);
  return 0;
}
