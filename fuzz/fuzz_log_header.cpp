// The shared log block's header (its first 16,384 bytes, before the ring)
// as another process may have left it: the input is written over it, then a
// new logger attaches and every operation runs.  Read-outs stay inside their
// buffers and NUL-terminated.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LogBlockView.h"
#include "hostutil/GlobalLogger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace VYX_API;
  unsigned char* block = vyx::fuzz::LogBlockBytes();
  const std::size_t n = size < LogBlock::kRing ? size : LogBlock::kRing;
  std::memcpy(block, data, n);
  if (size > LogBlock::kRing) {
    // What follows goes to the ring's start, where a reader may land.
    const std::size_t rest = std::min<std::size_t>(size - LogBlock::kRing, LogBlock::kRingSize);
    std::memcpy(block + LogBlock::kRing, data + LogBlock::kRing, rest);
  }
  GlobalLogger log;
  log.isSetCurrentLogMask(~0ull);
  log.logMessage(1, "fuzz line %d", 1);
  std::uint32_t lines = 0, errors = 0, version = 0;
  char last[400];
  if (log.getLogStats(&lines, &errors, last, sizeof last, &version)) FUZZ_CHECK(std::memchr(last, 0, sizeof last));
  char name[64];
  for (std::uint32_t bit : {0u, 63u, 100u, 163u, 299u, 300u})
    if (log.getMappedLogDescription(bit, name, sizeof name)) FUZZ_CHECK(std::memchr(name, 0, sizeof name));
  log.setMappedLogBit(5);
  log.isSetMappedLogBit(105);
  log.clearMappedLogBit(5);
  std::vector<char> out(64 * 1024, 'x');
  log.dumpLogData(out.data(), static_cast<int>(out.size()));
  FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) != nullptr);
  log.getCurrentLogMask();
  log.setDefaultLogMask();
  return 0;
}
