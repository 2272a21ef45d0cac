// The flash file system as mounted from the instrument, with the host cache
// as another session left it: the input's first byte picks the variant, then
// the cache's recently-used list (MRU.bin) and its directory copy
// (CacheIndex), each a u16 length and bytes (empty: no such file), then the
// fuzz backend's script of replies (fuzz/UsbSession.h).  The cache lives in
// this process's own ProgramData root, emptied after every input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "api/flash/CacheSettings.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/UsbSession.h"
#include "platform/usbkit/FuzzBackend.h"

namespace {

void Put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string root = [] {
    const std::string r = vyx::fuzz::ScratchDir() + "/programdata";
    ::setenv("VYX_PROGRAMDATA", r.c_str(), 1);
    return r;
  }();
  vyx::fuzz::FuzzInput in(data, size);
  const std::uint8_t op = in.U8();
  const std::vector<std::uint8_t> mru = in.Block();
  const std::vector<std::uint8_t> index = in.Block();
  VYX_API::CacheSettings cache;
  if (!mru.empty() && !cache.Root().empty()) Put(cache.Root() + VYX_API::CacheSettings::kMruFile, mru);
  std::string folder;
  if (!index.empty() && cache.CachePath(folder, vyx::fuzz::kFuzzModel, vyx::fuzz::kFuzzSerial, false) == 0)
    Put(folder + VYX_API::FlashFileSystem::kCacheIndex, index);
  auto script = std::make_shared<VYX_API::FuzzScript>();
  script->bytes = in.Rest();
  vyx::fuzz::RunFlashFsSession(std::make_shared<VYX_API::FuzzBackend>(script), op);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
