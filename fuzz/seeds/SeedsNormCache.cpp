// Seeds of norm.bin: the cache WriteCache writes after a small alignment.
#include "fuzz/FuzzSeeds.h"
#include "fuzz/NormCacheBench.h"

VYX_FUZZ_SEEDS(norm_cache) {
  vyx::fuzz::NormCacheBench bench;
  vyx::fuzz::NormCacheBench::Live live(bench);
  bench.Fill(live);
  auto cache = bench.Cache();
  if (cache.WriteCache(live.constants, live.ifNorm, live.hdrNorm, bench.manager,
                       vyx::fuzz::NormCacheBench::kTemperature) != 0)
    return;
  sink.Add("aligned", vyx::fuzz::ReadFileBytes(cache.GetPath()));
}
