// The flash file system as mounted from the instrument: the real controller
// on the fuzz backend; the input's first byte picks the variant, the rest is
// the script of replies (fuzz/UsbSession.h).  The host cache lives in this
// process's own ProgramData root.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "fuzz/UsbSession.h"
#include "platform/usbkit/FuzzBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string root = [] {
    const std::string r = vyx::fuzz::ScratchDir() + "/programdata";
    ::setenv("VYX_PROGRAMDATA", r.c_str(), 1);
    return r;
  }();
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t op = in.U8();
  auto script = std::make_shared<VYX_API::FuzzScript>();
  script->bytes = in.Rest();
  vyx::fuzz::RunFlashFsSession(std::make_shared<VYX_API::FuzzBackend>(script), op);
  // Each input starts from an empty host cache.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
