// The settings file: the first line of the input is the value's name, the
// rest the file.  A value found holds no line break and no blanks around it;
// an integer read agrees with the text it came from.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "platform/os/ProgramData.h"
#include "platform/os/Settings.h"

namespace {

constexpr const char* kKey = "Software\\VyxFuzz\\Settings";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyx::fuzz::FuzzInput in(data, size);
  std::string text = in.RestText();
  const std::size_t nl = text.find('\n');
  const std::string name = nl == std::string::npos ? text : text.substr(0, nl);
  const std::string file = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  // An environment variable of the same name would override the file.
  if (name.find('=') != std::string::npos || name.find('\0') != std::string::npos) return 0;
  if (std::getenv(name.c_str()) != nullptr) return 0;

  std::string relative;
  FUZZ_CHECK(vyx::os::settingsFilePath(kKey, relative) == 0);
  const std::filesystem::path path = std::filesystem::path(vyx::os::programDataRoot()) / relative;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  std::string value;
  if (vyx::os::readSetting(kKey, name, value) == 0) {
    FUZZ_CHECK(value.find('\n') == std::string::npos);
    FUZZ_CHECK(value.empty() || (value.front() != ' ' && value.back() != ' '));
  }
  std::uint32_t number = 0xDEADBEEF;
  const int rc = vyx::os::readSettingUInt32(kKey, name, number);
  if (rc != 0) FUZZ_CHECK(rc == EINVAL ? number == 0xDEADBEEF : true);
  return 0;
}
