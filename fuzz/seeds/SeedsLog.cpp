// Seeds of the log block header: the header as a logger leaves it after a
// few lines, and one that a creator left half made.
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "fuzz/LogBlockView.h"
#include "hostutil/GlobalLogger.h"

VYX_FUZZ_SEEDS(log_header) {
  {
    VYX_API::GlobalLogger log;
    log.setCurrentLogMask(~0ull);
    for (int i = 0; i < 3; ++i) log.logMessage(i == 0 ? 1 : 2, "seed line %d", i);
  }
  const unsigned char* block = vyx::fuzz::LogBlockBytes();
  std::vector<std::uint8_t> header(block, block + VYX_API::LogBlock::kRing);
  sink.Add("written", header);
  std::vector<std::uint8_t> half(header);
  std::fill(half.begin(), half.begin() + 64, 0);
  sink.Add("half_made", half);
}
