// The host cache norm.bin as ReadCache restores it into fresh live objects.
// A cache that restores fully writes again and restores from its own copy.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "fuzz/FuzzSupport.h"
#include "fuzz/NormCacheBench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vyx::fuzz::NormCacheBench bench;
  auto cache = bench.Cache();
  const std::filesystem::path path = cache.GetPath();
  FUZZ_CHECK(!path.empty());
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vyx::fuzz::NormCacheBench::Live live(bench);
  const auto status = cache.ReadCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager);
  if (status != 0) return 0;
  FUZZ_CHECK(cache.WriteCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager,
                              vyx::fuzz::NormCacheBench::kTemperature) == 0);
  vyx::fuzz::NormCacheBench::Live back(bench);
  const auto again = bench.Cache().ReadCache(back.constants, back.ifNorm, back.hdrNorm, bench.manager);
  FUZZ_CHECK(again == 0 || again == 3905);
  return 0;
}
